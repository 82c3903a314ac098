// A bank file, whatever its bytes, opened by a program bank that then loads,
// stores, renames and deletes programs in it.

#include "FuzzSupport.h"
#include "BankTestProcessor.h"

#include <cstdint>

namespace
{
juce::File folder;
kestrum::test::BankTestProcessor* processor = nullptr;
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
    const auto bankFile = folder.getChildFile ("Kestrum.programs");
    folder.getChildFile ("Kestrum.programs.bak").deleteFile();

    // replaceWithData deletes the file for no bytes: an empty file is made instead.
    if (size == 0)
    {
        bankFile.deleteFile();
        bankFile.create();
    }
    else
        bankFile.replaceWithData (data, size);

    auto& bank = processor->createBank (folder);

    for (int i = 0; i < juce::jmin (3, bank.getNumPrograms()); ++i)
        bank.loadProgram (i);

    // Writing goes back through the file this input made.
    bankFile.replaceWithData (data, size);
    bank.saveProgram ("Fuzz");
    bank.setProgramAttribute (0, "Name", "Renamed");
    bank.deleteProgram (0);
    return 0;
}
