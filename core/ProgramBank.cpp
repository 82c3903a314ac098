#include "ProgramBank.h"

#include "core/EmbeddedResources.h"
#include "core/GuardedFile.h"
#include "core/XmlInputGuard.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
const char* const defaultProgramName = "DEFAULT PROGRAM";
const char* const notLoadedName = "PROGRAMS NOT LOADED!";
const char* const emptyProgramName = "Empty Program";

/** Appended to the name of a bank file or backup that is kept aside. */
const char* const keptFileSuffix = ".unreadable";

/** A temporary file older than this cannot belong to a write still under way. */
const juce::RelativeTime staleTemporaryFileAge = juce::RelativeTime::minutes (1);

/** A stored value as it may reach a parameter: text-valued entries (negative
    values) and values that are not finite are skipped, the rest is held to 0..1. */
bool toApplicableValue (double storedValue, float& value) noexcept
{
    const auto narrowed = (float) storedValue;

    if (! std::isfinite (narrowed) || narrowed < 0.0f)
        return false;

    value = juce::jmin (narrowed, 1.0f);
    return true;
}
} // namespace

ProgramBank::ProgramBank (const juce::File& folderToUse,
                          const juce::String& bankNameToUse,
                          const juce::Array<juce::AudioProcessorParameter*>& parametersToUse)
    : folder (folderToUse),
      bankName (bankNameToUse),
      bankFile (folderToUse.getChildFile (bankNameToUse + ".programs")),
      backupFile (folderToUse.getChildFile (bankNameToUse + ".programs.bak")),
      parameters (parametersToUse),
      fileLock (folderToUse.getChildFile (bankNameToUse + ".programs.lock"))
{
    // The whole start decides under the folder's lock, so instances starting
    // together see each other's result: one of them starts the bank.
    const SharedFileLock::ScopedHold hold (fileLock, lockTimeoutMilliseconds);
    const juce::ScopedLock sl (bankLock);

    if (! hold.isHeld())
    {
        loadBankFromFile (false);
        return;
    }

    removeStaleTemporaryFiles();

    // Not over a backup that holds a bank whose place could not be taken, nor
    // beside one that could not be read now (a bank file that could not be read
    // is never written over: the restore's backup step refuses it).
    if (! loadBankFromFile (true))
    {
        const auto backupKind = readBankFile (backupFile).kind;

        if (backupKind != BankFileContent::bank && backupKind != BankFileContent::unavailable)
            restoreFactoryBank();
    }
}

void ProgramBank::removeStaleTemporaryFiles()
{
    // The names juce::TemporaryFile gives beside the bank file and its backup:
    // ".Kestrum_temp1a2b3c.programs", ".Kestrum.programs_temp1a2b3c.bak".
    const auto patterns = "." + bankFile.getFileNameWithoutExtension() + "_temp*" + bankFile.getFileExtension() + ";"
                          + "." + backupFile.getFileNameWithoutExtension() + "_temp*" + backupFile.getFileExtension();
    const auto oldest = juce::Time::getCurrentTime() - staleTemporaryFileAge;

    for (const auto& file : folder.findChildFiles (juce::File::findFiles, false, patterns))
        if (file.getLastModificationTime() < oldest)
            file.deleteFile();
}

juce::String ProgramBank::bankNameForProduct (const juce::String& productName)
{
    return productName.replaceCharacter (' ', '-');
}

juce::String ProgramBank::getRowId (const juce::AudioProcessorParameter& parameter)
{
    const auto index = parameter.getParameterIndex();
    return juce::isPositiveAndBelow (index, kNumParameters) ? kParameterSpecs[(size_t) index].id : juce::String();
}

bool ProgramBank::hasBankRoot (const juce::XmlElement& root) const
{
    return root.getTagName().equalsIgnoreCase (bankName);
}

juce::XmlElement* ProgramBank::findProgramElementById (const juce::XmlElement& root, int id) const
{
    const juce::String idText (id);

    for (auto* child : root.getChildIterator())
        if (child->hasAttribute ("ID") && child->getStringAttribute ("ID") == idText)
            return child;

    return nullptr;
}

void ProgramBank::applyProgramValues (const juce::XmlElement& programElement)
{
    // The children with each parameter's id, in document order, found in one
    // pass over the children, then applied parameter by parameter.
    juce::HashMap<juce::String, int> parameterIndexByRowId;

    for (int i = 0; i < parameters.size(); ++i)
        if (const auto rowId = getRowId (*parameters.getUnchecked (i)); rowId.isNotEmpty())
            parameterIndexByRowId.set (rowId, i);

    std::vector<std::vector<const juce::XmlElement*>> matches ((size_t) parameters.size());

    for (auto* child : programElement.getChildIterator())
    {
        const auto id = child->getStringAttribute ("ID");

        if (id.isNotEmpty() && parameterIndexByRowId.contains (id))
            matches[(size_t) parameterIndexByRowId[id]].push_back (child);
    }

    for (int i = 0; i < parameters.size(); ++i)
    {
        auto* parameter = parameters.getUnchecked (i);
        const auto rowId = getRowId (*parameter);

        for (const auto* child : matches[(size_t) i])
        {
            float value = 0.0f;

            if (toApplicableValue (child->getDoubleAttribute ("Value"), value))
                parameter->setValueNotifyingHost (value);

            for (auto& binding : stringValueBindings)
                if (binding.id == rowId && binding.setValue != nullptr)
                    binding.setValue (child->getStringAttribute ("ValueString"));
        }
    }
}

ProgramBank::BankFileContent ProgramBank::readBankFile (const juce::File& file) const
{
    BankFileContent content;
    const auto result = GuardedFile::read (file, content.bytes);

    if (result == GuardedFile::ReadResult::missing)
        return content;

    content.kind = result == GuardedFile::ReadResult::unavailable ? BankFileContent::unavailable
                                                                  : BankFileContent::unreadable;

    if (result != GuardedFile::ReadResult::ok)
        return content;

    content.root = XmlInputGuard::parse (content.bytes.getData(), content.bytes.getSize());

    if (content.root != nullptr)
        content.kind = hasBankRoot (*content.root) ? BankFileContent::bank : BankFileContent::foreign;

    return content;
}

bool ProgramBank::keepAside (const juce::File& file) const
{
    // A folder was put there on purpose: it stays, and what needs its place fails.
    return ! file.isDirectory() && GuardedFile::moveAside (file, keptFileSuffix) != juce::File();
}

bool ProgramBank::takeBankFromBackup (BankFileContent& content)
{
    auto backup = readBankFile (backupFile);

    // A backup that cannot be read now may hold the user's programs: nothing
    // takes the bank's place, and nothing new is started beside it.
    if (backup.kind == BankFileContent::unavailable)
        return true;

    if (backup.kind != BankFileContent::bank)
        return false;

    // The file in the bank's place is kept. When it cannot be moved and is still
    // there, another instance starting at the same time may have kept it already
    // and put the backup's bank in its place: what is there now is read again.
    if (content.kind != BankFileContent::missing && ! keepAside (bankFile)
        && (bankFile.exists() || bankFile.isSymbolicLink()))
    {
        content = readBankFile (bankFile);
        return true;
    }

    content = {};

    if (GuardedFile::replaceWithData (bankFile, backup.bytes))
        content = std::move (backup);

    return true;
}

bool ProgramBank::replaceBackupFile (const juce::MemoryBlock& bytes)
{
    // Only a backup that holds a bank is replaced; anything else is kept.
    const auto backup = readBankFile (backupFile);

    if (backup.kind == BankFileContent::unavailable)
        return false;

    if (backup.kind != BankFileContent::missing && backup.kind != BankFileContent::bank && ! keepAside (backupFile))
        return false;

    return GuardedFile::replaceWithData (backupFile, bytes);
}

bool ProgramBank::backUpBankFile (const BankFileContent& content)
{
    switch (content.kind)
    {
        case BankFileContent::missing:
            return true;

        case BankFileContent::bank:
            return replaceBackupFile (content.bytes);

        case BankFileContent::foreign:
            // Copied like a bank, unless that would cost the one backup that holds a bank.
            if (readBankFile (backupFile).kind != BankFileContent::bank)
                return replaceBackupFile (content.bytes);

            return keepAside (bankFile);

        case BankFileContent::unavailable:
            return false;

        case BankFileContent::unreadable:
        default:
            return keepAside (bankFile);
    }
}

juce::MemoryBlock ProgramBank::toBankText (const juce::XmlElement& root)
{
    juce::MemoryBlock text;

    {
        juce::MemoryOutputStream out (text, false);
        root.writeTo (out, juce::XmlElement::TextFormat());
    }

    // The written form can be longer than the text that was read (indentation,
    // escapes): a bank the reader would refuse is never written.
    if ((juce::int64) text.getSize() > GuardedFile::maxFileBytes || ! XmlInputGuard::isWithinNodeLimits (text.getData(), text.getSize()))
        text.reset();

    return text;
}

bool ProgramBank::writeBankFile (const juce::MemoryBlock& text)
{
    return ! text.isEmpty() && GuardedFile::replaceWithData (bankFile, text);
}

bool ProgramBank::loadBank()
{
    const SharedFileLock::ScopedHold hold (fileLock, lockTimeoutMilliseconds);
    return loadBankFromFile (hold.isHeld());
}

bool ProgramBank::loadBankFromFile (bool mayWrite)
{
    const juce::ScopedLock sl (bankLock);

    programs.clearQuick();

    auto content = readBankFile (bankFile);

    // A bank file that could not be read now is left as it is, and so is the
    // rest of the folder: the list stays empty and stores fail until it reads.
    // Without the folder's lock nothing takes its place either.
    if (content.kind == BankFileContent::unavailable || (! mayWrite && content.kind != BankFileContent::bank))
        return false;

    // A bank file that is missing, unreadable or foreign never costs the
    // programs of a backup that holds a bank: the backup takes its place.
    const bool backupHoldsBank = content.kind != BankFileContent::bank && takeBankFromBackup (content);

    if (content.kind != BankFileContent::bank)
    {
        // No new bank beside a backup that holds one (its place could not be
        // taken, as on a full disk); once only: the store reloads through here.
        if (! backupHoldsBank && ! storingDefaultProgram)
        {
            const juce::ScopedValueSetter<bool> storing (storingDefaultProgram, true);
            saveProgram (defaultProgramName);
        }

        return false;
    }

    juce::Array<Program> loaded;

    for (auto* child : content.root->getChildIterator())
        if (child->getTagName() == "Program")
            loaded.add (Program::fromXml (*child));

    std::stable_sort (loaded.begin(), loaded.end(), [] (const Program& a, const Program& b) { return a.id < b.id; });
    programs.swapWith (loaded);
    return true;
}

bool ProgramBank::loadProgram (int index)
{
    const juce::ScopedLock sl (bankLock);

    if (! juce::isPositiveAndBelow (index, programs.size()))
        return false;

    const auto id = programs.getReference (index).id;
    const auto content = readBankFile (bankFile);

    if (content.kind != BankFileContent::bank)
        return false;

    const auto* programElement = findProgramElementById (*content.root, id);

    if (programElement == nullptr)
        return false;

    applyProgramValues (*programElement);
    currentProgramIndex = index;
    return true;
}

int ProgramBank::saveProgram (const juce::String& name)
{
    const SharedFileLock::ScopedHold hold (fileLock, lockTimeoutMilliseconds);

    if (! hold.isHeld())
        return -1;

    const juce::ScopedLock sl (bankLock);

    auto content = readBankFile (bankFile);

    // A missing or unreadable bank file: the backup, when it holds a bank,
    // takes its place (an unreadable file is kept), and no new bank is ever
    // started beside it; otherwise an unreadable file is kept aside and a new
    // bank started. A foreign one is never written into.
    if (content.kind == BankFileContent::missing || content.kind == BankFileContent::unreadable)
    {
        if (takeBankFromBackup (content))
        {
            if (content.kind != BankFileContent::bank)
                return -1;
        }
        else if (content.kind == BankFileContent::unreadable && keepAside (bankFile))
        {
            content = {};
        }
    }

    if (content.kind != BankFileContent::bank && content.kind != BankFileContent::missing)
        return -1;

    auto root = content.kind == BankFileContent::bank ? std::move (content.root)
                                                      : std::make_unique<juce::XmlElement> (bankName);

    juce::XmlElement* programElement = nullptr;

    for (auto* child : root->getChildIterator())
    {
        if (child->hasAttribute ("Name") && child->getStringAttribute ("Name") == name)
        {
            programElement = child;
            break;
        }
    }

    const bool overwrite = programElement != nullptr;
    const auto overwrittenId = overwrite ? XmlInputGuard::getIntAttribute (*programElement, "ID") : 0;

    if (! overwrite)
    {
        // Other instances share the file: the new id must be free there too.
        // Ids are not reused, so a bank that holds the largest int is full.
        auto largestId = -1;

        for (const auto& program : programs)
            largestId = juce::jmax (largestId, program.id);

        for (auto* child : root->getChildIterator())
            if (child->hasAttribute ("ID"))
                largestId = juce::jmax (largestId, XmlInputGuard::getIntAttribute (*child, "ID"));

        if (largestId == std::numeric_limits<int>::max())
            return -1;

        const auto newId = largestId + 1;

        programElement = root->createNewChildElement ("Program");
        programElement->setAttribute ("ID", newId);
        programElement->setAttribute ("Name", name);
        programElement->setAttribute ("Description", juce::String());
        programElement->setAttribute ("Favorite", 0);
        programElement->setAttribute ("ProgramChange", -1);
    }

    // The first child of each display name, found in one pass over the children.
    juce::HashMap<juce::String, juce::XmlElement*> elementByDisplayName;

    for (auto* parameter : parameters)
        if (getRowId (*parameter).isNotEmpty())
            elementByDisplayName.set (parameter->getName (9999), nullptr);

    for (auto* child : programElement->getChildIterator())
    {
        if (! child->hasAttribute ("Name"))
            continue;

        const auto childName = child->getStringAttribute ("Name");

        if (elementByDisplayName.contains (childName) && elementByDisplayName[childName] == nullptr)
            elementByDisplayName.set (childName, child);
    }

    for (auto* parameter : parameters)
    {
        const auto rowId = getRowId (*parameter);

        if (rowId.isEmpty())
            continue;

        const auto displayName = parameter->getName (9999);
        auto* parameterElement = elementByDisplayName[displayName];

        if (parameterElement == nullptr)
        {
            parameterElement = programElement->createNewChildElement ("Parameter");
            parameterElement->setAttribute ("ID", rowId);
            parameterElement->setAttribute ("Name", displayName);
            elementByDisplayName.set (displayName, parameterElement);
        }

        parameterElement->setAttribute ("Value", (double) parameter->getValue());

        for (auto& binding : stringValueBindings)
        {
            if (binding.id == rowId)
            {
                parameterElement->setAttribute ("ValueString", binding.getValue != nullptr ? binding.getValue() : juce::String());
                parameterElement->setAttribute ("Value", -1);
            }
        }
    }

    // The tree is let go before the backup is looked at and the file reloaded,
    // so no two trees of a large bank are held at once.
    auto text = toBankText (*root);
    root.reset();

    if (text.isEmpty() || ! backUpBankFile (content) || ! writeBankFile (text))
        return -1;

    content = {};
    text.reset();
    loadBankFromFile (true);

    if (! overwrite)
        return programs.size() - 1; // the new program has the largest id

    if (juce::isPositiveAndBelow (currentProgramIndex, programs.size()))
        return currentProgramIndex;

    // Nothing valid is current: report the stored program, not a failure.
    for (int i = 0; i < programs.size(); ++i)
        if (programs.getReference (i).id == overwrittenId)
            return i;

    return 0;
}

bool ProgramBank::deleteProgram (int index)
{
    const SharedFileLock::ScopedHold hold (fileLock, lockTimeoutMilliseconds);

    if (! hold.isHeld())
        return false;

    const juce::ScopedLock sl (bankLock);

    if (! editProgramElement (index, [] (juce::XmlElement& root, juce::XmlElement& program)
                              { root.removeChildElement (&program, true); }))
        return false;

    if (programs.isEmpty())
    {
        initializeProgram();
        saveProgram (defaultProgramName);
    }

    return true;
}

bool ProgramBank::setProgramAttribute (int index, const juce::String& attributeName, const juce::String& value)
{
    // A name that is not a valid XML name would make the whole file unreadable.
    if (! juce::XmlElement::isValidXmlName (attributeName))
        return false;

    const SharedFileLock::ScopedHold hold (fileLock, lockTimeoutMilliseconds);

    if (! hold.isHeld())
        return false;

    const juce::ScopedLock sl (bankLock);

    return editProgramElement (index, [&] (juce::XmlElement&, juce::XmlElement& program)
                               { program.setAttribute (attributeName, value); });
}

bool ProgramBank::editProgramElement (int index,
                                      const std::function<void (juce::XmlElement&, juce::XmlElement&)>& edit)
{
    const juce::ScopedLock sl (bankLock);

    if (! juce::isPositiveAndBelow (index, programs.size()))
        return false;

    auto content = readBankFile (bankFile);

    if (content.kind != BankFileContent::bank)
        return false;

    auto* programElement = findProgramElementById (*content.root, programs.getReference (index).id);

    if (programElement == nullptr)
        return false;

    edit (*content.root, *programElement);
    const auto text = toBankText (*content.root);
    content = {};

    if (! writeBankFile (text))
        return false;

    loadBankFromFile (true);
    return true;
}

void ProgramBank::initializeProgram()
{
    const juce::ScopedLock sl (bankLock);

    const auto defaults = createDefaultProgram();

    for (auto* parameter : parameters)
    {
        const auto rowId = getRowId (*parameter);

        for (const auto& entry : defaults.parameters)
            if (entry.id == rowId)
                parameter->setValueNotifyingHost (entry.defaultValue);
    }
}

bool ProgramBank::restoreFactoryBank()
{
    const SharedFileLock::ScopedHold hold (fileLock, lockTimeoutMilliseconds);

    if (! hold.isHeld())
        return false;

    const juce::ScopedLock sl (bankLock);

    int size = 0;
    const auto* data = getEmbeddedResource ("FactoryBank_xml", size);

    if (data == nullptr || size <= 0)
        return false;

    auto content = readBankFile (bankFile);
    content.root.reset();

    if (! backUpBankFile (content) || ! GuardedFile::replaceWithData (bankFile, data, (size_t) size))
        return false;

    content = {};

    loadBankFromFile (true);
    return true;
}

juce::String ProgramBank::getProgramName (int index) const
{
    const juce::ScopedLock sl (bankLock);

    if (programs.isEmpty())
        return notLoadedName;

    if (index >= programs.size())
        return emptyProgramName;

    if (index < 0)
        return {};

    return programs.getReference (index).name;
}

juce::String ProgramBank::getCurrentProgramName() const
{
    const juce::ScopedLock sl (bankLock);

    if (programs.isEmpty())
        return notLoadedName;

    if (! juce::isPositiveAndBelow (currentProgramIndex, programs.size()))
        return {};

    return programs.getReference (currentProgramIndex).name;
}

int ProgramBank::getCurrentProgramIndex() const
{
    const juce::ScopedLock sl (bankLock);
    return currentProgramIndex;
}

juce::Array<Program> ProgramBank::getPrograms() const
{
    const juce::ScopedLock sl (bankLock);
    return programs;
}

int ProgramBank::getNumPrograms() const
{
    const juce::ScopedLock sl (bankLock);
    return programs.size();
}

int ProgramBank::getNextFreeProgramId() const
{
    const juce::ScopedLock sl (bankLock);

    int largest = -1;

    for (const auto& program : programs)
        largest = juce::jmax (largest, program.id);

    // Saturates: the largest int is returned when it is taken, and a store refuses it.
    return largest == std::numeric_limits<int>::max() ? largest : largest + 1;
}

Program ProgramBank::createDefaultProgram() const
{
    const juce::ScopedLock sl (bankLock);

    Program program;
    program.id = getNextFreeProgramId();
    program.name = "NEW PROGRAM";
    program.description = "New empty program";
    program.favorite = false;
    program.programChange = -1;

    for (const auto& row : kParameterSpecs)
        program.parameters.add (row);

    return program;
}

juce::String ProgramBank::getStateAsXml() const
{
    const juce::ScopedLock sl (bankLock);

    juce::XmlElement root (bankName);
    auto* programElement = root.createNewChildElement ("Program");
    programElement->setAttribute ("ID", 0);
    programElement->setAttribute ("Name", getCurrentProgramName());
    programElement->setAttribute ("Description", juce::String());
    programElement->setAttribute ("Favorite", 0);
    programElement->setAttribute ("ProgramChange", -1);
    programElement->setAttribute ("ProgramIndex", currentProgramIndex);

    for (auto* parameter : parameters)
    {
        const auto rowId = getRowId (*parameter);

        if (rowId.isEmpty())
            continue;

        auto* parameterElement = programElement->createNewChildElement ("Parameter");
        parameterElement->setAttribute ("ID", rowId);
        parameterElement->setAttribute ("Name", parameter->getName (9999));
        parameterElement->setAttribute ("Value", (double) parameter->getValue());

        for (auto& binding : stringValueBindings)
        {
            if (binding.id == rowId)
            {
                parameterElement->setAttribute ("ValueString", binding.getValue != nullptr ? binding.getValue() : juce::String());
                parameterElement->setAttribute ("Value", -1);
            }
        }
    }

    return root.toString();
}

juce::String ProgramBank::setStateFromXml (const juce::String& xmlText)
{
    const juce::ScopedLock sl (bankLock);

    const auto root = XmlInputGuard::parse (xmlText);

    if (root == nullptr || ! hasBankRoot (*root))
        return {};

    const juce::XmlElement* programElement = nullptr;

    for (auto* child : root->getChildIterator())
    {
        if (child->getTagName().equalsIgnoreCase ("Program"))
        {
            programElement = child;
            break;
        }
    }

    if (programElement == nullptr)
        return {};

    const auto programIndex = XmlInputGuard::getIntAttribute (*programElement, "ProgramIndex", 0);

    if (juce::isPositiveAndBelow (programIndex, programs.size()))
        currentProgramIndex = programIndex;

    applyProgramValues (*programElement);
    return programElement->getStringAttribute ("Name");
}

void ProgramBank::addStringValueBinding (const StringValueBinding& binding)
{
    const juce::ScopedLock sl (bankLock);
    stringValueBindings.add (binding);
}
