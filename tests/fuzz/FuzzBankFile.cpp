// A bank file and its backup, whatever their bytes, opened by a program bank
// that then loads, stores, renames and deletes programs in it. The input is the
// bank file; when it holds the line "--backup--", what follows that line is the
// backup. After the start and after a store, no program of a readable bank or
// of a backup the start took is missing from the folder, and a file that could
// not be read is still there byte for byte: otherwise the harness aborts.

#include "FuzzSupport.h"
#include "BankTestProcessor.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace
{
juce::File folder;
kestrum::test::BankTestProcessor* processor = nullptr;

const char separator[] = "\n--backup--\n";

void writeFile (const juce::File& file, const void* data, size_t size)
{
    // replaceWithData deletes the file for no bytes: an empty file is made instead.
    file.deleteFile();
    file.create();

    if (size > 0)
        file.replaceWithData (data, size);
}

/** The program names when the bytes read as a bank, with a flag saying so. */
juce::StringArray programNamesOf (const juce::MemoryBlock& bytes, bool& isBank)
{
    juce::StringArray names;
    const auto root = XmlInputGuard::parse (bytes.getData(), bytes.getSize());
    isBank = root != nullptr && root->getTagName().equalsIgnoreCase ("Kestrum");

    if (isBank)
        for (auto* program : root->getChildWithTagNameIterator ("Program"))
            names.add (program->getStringAttribute ("Name"));

    return names;
}

/** Aborts unless the folder still holds what this file held: its programs
    when it read as a bank (and `programsMustStay`), else its very bytes. */
void expectKept (const juce::MemoryBlock& original, bool present, bool programsMustStay)
{
    if (! present)
        return;

    bool isBank = false;
    const auto names = programNamesOf (original, isBank);
    juce::StringArray inFolder;
    bool bytesFound = false;

    for (const auto& file : folder.findChildFiles (juce::File::findFiles, false))
    {
        juce::MemoryBlock content;

        if (! file.loadFileAsData (content))
            continue;

        // (JUCE's comparison hands memcmp the null data of an empty block.)
        bytesFound = bytesFound || (content.getSize() == original.getSize() && (original.isEmpty() || content == original));
        bool contentIsBank = false;
        inFolder.addArray (programNamesOf (content, contentIsBank));
    }

    if (isBank)
    {
        if (programsMustStay)
            for (const auto& name : names)
                if (! inFolder.contains (name))
                    std::abort();
    }
    else if (! bytesFound)
    {
        std::abort();
    }
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    folder = kestrum::fuzz::initialiseEnvironment().getChildFile ("bank");
    folder.createDirectory();
    processor = new kestrum::test::BankTestProcessor();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    for (const auto& file : folder.findChildFiles (juce::File::findFiles, false))
        file.deleteFile();

    const auto bankFile = folder.getChildFile ("Kestrum.programs");
    const auto backupFile = folder.getChildFile ("Kestrum.programs.bak");

    // The bank, and the backup when the input names one.
    const auto* end = data + size;
    const auto* at = std::search (data, end, separator, separator + std::strlen (separator));
    const juce::MemoryBlock bank (data, (size_t) (at - data));
    const bool hasBackup = at != end;
    juce::MemoryBlock backup;

    if (hasBackup)
    {
        backup.append (at + std::strlen (separator), (size_t) (end - at) - std::strlen (separator));
        writeFile (backupFile, backup.getData(), backup.getSize());
    }

    writeFile (bankFile, bank.getData(), bank.getSize());

    bool bankIsBank = false;
    programNamesOf (bank, bankIsBank);

    auto& programBank = processor->createBank (folder);

    for (int i = 0; i < juce::jmin (3, programBank.getNumPrograms()); ++i)
        programBank.loadProgram (i);

    // The backup's programs must stay when the start took them instead of an
    // unreadable bank; a readable bank's always.
    expectKept (bank, true, true);
    expectKept (backup, hasBackup, ! bankIsBank);

    // Writing goes back through the file this input made.
    writeFile (bankFile, bank.getData(), bank.getSize());
    programBank.saveProgram ("Fuzz");
    expectKept (bank, true, true);

    programBank.setProgramAttribute (0, "Name", "Renamed");
    programBank.deleteProgram (0);
    return 0;
}
