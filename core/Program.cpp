/*
 * Builds one Program from a Program element of the bank file, keeping each Parameter child as an
 * entry in document order.
 */
#include "Program.h"

#include "core/XmlInputGuard.h"

Program Program::fromXml (const juce::XmlElement& programElement)
{
    Program program;
    program.id = XmlInputGuard::getIntAttribute (programElement, "ID");
    program.name = programElement.getStringAttribute ("Name");
    program.description = programElement.getStringAttribute ("Description");
    program.favorite = programElement.getBoolAttribute ("Favorite", false);
    program.programChange = XmlInputGuard::getIntAttribute (programElement, "ProgramChange");

    // Sized once: a program may hold very many children.
    program.parameters.ensureStorageAllocated (programElement.getNumChildElements());

    for (auto* child : programElement.getChildIterator())
    {
        if (child->getTagName() != "Parameter")
            continue;

        // Fields the element does not supply keep the ParameterSpec defaults: range 0..1, midiCC
        // -1, reserved 0, 0 and 127.
        ParameterSpec entry;
        entry.id = child->getStringAttribute ("ID");
        entry.name = child->getStringAttribute ("Name");
        // A negative value marks an entry whose state is in ValueString; the bank skips such
        // values when applying a program.
        entry.defaultValue = (float) child->getDoubleAttribute ("Value");
        entry.valueString = child->getStringAttribute ("ValueString");
        program.parameters.add (entry);
    }

    return program;
}
