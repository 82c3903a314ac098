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
      parameters (parametersToUse)
{
    const juce::ScopedLock sl (bankLock);

    removeStaleTemporaryFiles();

    if (! loadBank())
        restoreFactoryBank();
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
    for (auto* parameter : parameters)
    {
        const auto rowId = getRowId (*parameter);

        if (rowId.isEmpty())
            continue;

        for (auto* child : programElement.getChildIterator())
        {
            if (child->getStringAttribute ("ID") != rowId)
                continue;

            float value = 0.0f;

            if (toApplicableValue (child->getDoubleAttribute ("Value"), value))
                parameter->setValueNotifyingHost (value);

            for (auto& binding : stringValueBindings)
                if (binding.id == rowId && binding.setValue != nullptr)
                    binding.setValue (child->getStringAttribute ("ValueString"));
        }
    }
}

bool ProgramBank::backUpBankFile()
{
    if (! bankFile.existsAsFile())
        return true;

    // Copied beside the backup first, so a copy that fails leaves the old backup.
    juce::TemporaryFile temporary (backupFile, juce::TemporaryFile::useHiddenFile);

    return bankFile.copyFileTo (temporary.getFile())
           && temporary.getFile().getSize() == bankFile.getSize()
           && temporary.overwriteTargetFileWithTemporary();
}

bool ProgramBank::writeBankFile (const juce::XmlElement& root)
{
    juce::MemoryOutputStream text;
    root.writeTo (text, juce::XmlElement::TextFormat());
    return GuardedFile::replaceWithData (bankFile, text.getData(), text.getDataSize());
}

bool ProgramBank::loadBank()
{
    const juce::ScopedLock sl (bankLock);

    programs.clearQuick();

    const auto root = XmlInputGuard::parseFile (bankFile);

    if (root == nullptr || ! hasBankRoot (*root))
    {
        saveProgram (defaultProgramName);
        return false;
    }

    juce::Array<Program> loaded;

    for (auto* child : root->getChildIterator())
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
    const auto root = XmlInputGuard::parseFile (bankFile);

    if (root == nullptr || ! hasBankRoot (*root))
        return false;

    const auto* programElement = findProgramElementById (*root, id);

    if (programElement == nullptr)
        return false;

    applyProgramValues (*programElement);
    currentProgramIndex = index;
    return true;
}

int ProgramBank::saveProgram (const juce::String& name)
{
    const juce::ScopedLock sl (bankLock);

    std::unique_ptr<juce::XmlElement> root;

    if (bankFile.existsAsFile())
    {
        // A file that cannot be read is never replaced by a new bank.
        root = XmlInputGuard::parseFile (bankFile);

        if (root == nullptr || ! hasBankRoot (*root))
            return -1;
    }
    else
    {
        root = std::make_unique<juce::XmlElement> (bankName);
    }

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

    for (auto* parameter : parameters)
    {
        const auto rowId = getRowId (*parameter);

        if (rowId.isEmpty())
            continue;

        const auto displayName = parameter->getName (9999);
        juce::XmlElement* parameterElement = nullptr;

        for (auto* child : programElement->getChildIterator())
        {
            if (child->hasAttribute ("Name") && child->getStringAttribute ("Name") == displayName)
            {
                parameterElement = child;
                break;
            }
        }

        if (parameterElement == nullptr)
        {
            parameterElement = programElement->createNewChildElement ("Parameter");
            parameterElement->setAttribute ("ID", rowId);
            parameterElement->setAttribute ("Name", displayName);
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

    if (! backUpBankFile() || ! writeBankFile (*root))
        return -1;

    loadBank();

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
    const juce::ScopedLock sl (bankLock);

    // A name that is not a valid XML name would make the whole file unreadable.
    if (! juce::XmlElement::isValidXmlName (attributeName))
        return false;

    return editProgramElement (index, [&] (juce::XmlElement&, juce::XmlElement& program)
                               { program.setAttribute (attributeName, value); });
}

bool ProgramBank::editProgramElement (int index,
                                      const std::function<void (juce::XmlElement&, juce::XmlElement&)>& edit)
{
    const juce::ScopedLock sl (bankLock);

    if (! juce::isPositiveAndBelow (index, programs.size()))
        return false;

    const auto root = XmlInputGuard::parseFile (bankFile);

    if (root == nullptr || ! hasBankRoot (*root))
        return false;

    auto* programElement = findProgramElementById (*root, programs.getReference (index).id);

    if (programElement == nullptr)
        return false;

    edit (*root, *programElement);

    if (! writeBankFile (*root))
        return false;

    loadBank();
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
    const juce::ScopedLock sl (bankLock);

    int size = 0;
    const auto* data = getEmbeddedResource ("FactoryBank_xml", size);

    if (data == nullptr || size <= 0)
        return false;

    if (! backUpBankFile() || ! GuardedFile::replaceWithData (bankFile, data, (size_t) size))
        return false;

    loadBank();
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
