/*
 * Builds a test audio processor whose parameters come from kParameterSpecs and whose state and
 * program calls go straight to a ProgramBank. createBank must run before any state or program
 * call, since each of them dereferences the bank. Every parameter change is recorded under a lock,
 * and tests collect what the listeners saw with takeNotifiedValues.
 */
#pragma once

// A plain audio processor holding the instrument's 33 parameters (made from the
// parameter table by the processor's creation rule) and a program bank, with the
// state calls written the way the instrument's processor makes them. Header-only
// so the benchmarks can use it too.

#include <juce_audio_processors/juce_audio_processors.h>

#include "core/ParameterSpec.h"
#include "core/ProgramBank.h"
#include "core/XmlInputGuard.h"

#include <memory>
#include <vector>

namespace kestrum::test
{
class BankTestProcessor : public juce::AudioProcessor, private juce::AudioProcessorParameter::Listener
{
public:
    BankTestProcessor()
        : AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true))
    {
        for (const auto& row : kParameterSpecs)
        {
            // A row is stepped when its id starts with cmb or btn or its maximum exceeds 1; e.g.
            // maxValue 4 gives the values 0, 1, 2, 3 and 4, while other rows span 0 to 1 in steps
            // of 0.001.
            const bool discrete = row.id.startsWith ("cmb") || row.id.startsWith ("btn") || row.maxValue > 1.0f;
            const auto range = discrete ? juce::NormalisableRange<float> (0.0f, row.maxValue, 1.0f, 1.0f)
                                        : juce::NormalisableRange<float> (0.0f, 1.0f, 0.001f, 1.0f);

            auto parameter = std::make_unique<juce::AudioProcessorValueTreeState::Parameter> (
                juce::ParameterID { row.id, 0 },
                row.name,
                range,
                row.defaultValue,
                juce::AudioProcessorValueTreeStateParameterAttributes().withDiscrete (discrete));

            // The processor listens to each parameter, and addParameter takes ownership, hence
            // release.
            parameter->addListener (this);
            addParameter (parameter.release());
        }
    }

    ~BankTestProcessor() override
    {
        // bank is declared before notifiedLock and notified, so it would otherwise be destroyed
        // after them; resetting here destroys it while both still exist.
        bank.reset();
    }

    /** Makes the bank for this folder (which must exist) the way the processor does. */
    ProgramBank& createBank (const juce::File& folder)
    {
        bank = std::make_unique<ProgramBank> (folder, ProgramBank::bankNameForProduct ("Kestrum"), getParameters());
        return *bank;
    }

    ProgramBank& getBank() { return *bank; }

    float value (int row) const { return getParameters()[row]->getValue(); }
    float value (const char* id) const { return value (findParameterIndex (id)); }
    // v is a normalised value, and setValueNotifyingHost also reaches parameterValueChanged.
    void set (const char* id, float v) { getParameters()[findParameterIndex (id)]->setValueNotifyingHost (v); }

    /** Every (row, value) that the parameters passed to their listeners. */
    std::vector<std::pair<int, float>> takeNotifiedValues()
    {
        const juce::ScopedLock sl (notifiedLock);
        auto result = std::move (notified);
        // A moved-from vector is valid but unspecified, so clear leaves it definitely empty.
        notified.clear();
        return result;
    }

    // Counts only setStateInformation calls whose data parsed.
    int programChangedMessages = 0;

    //==============================================================================
    void getStateInformation (juce::MemoryBlock& destData) override
    {
        // When the bank's XML does not parse, destData is left untouched.
        if (auto xml = XmlInputGuard::parse (bank->getStateAsXml()))
            copyXmlToBinary (*xml, destData);
    }

    void setStateInformation (const void* data, int sizeInBytes) override
    {
        const auto xml = XmlInputGuard::parseStateBlob (data, sizeInBytes);

        if (xml == nullptr)
            return;

        bank->setStateFromXml (xml->toString());
        ++programChangedMessages;
    }

    int getNumPrograms() override { return bank->getNumPrograms(); }
    int getCurrentProgram() override { return bank->getCurrentProgramIndex(); }
    void setCurrentProgram (int index) override { bank->loadProgram (index); }
    const juce::String getProgramName (int index) override { return bank->getProgramName (index); }
    void changeProgramName (int index, const juce::String& name) override { bank->setProgramAttribute (index, "Name", name); }

    const juce::String getName() const override { return "Kestrum"; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&) override { buffer.clear(); }
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }

private:
    void parameterValueChanged (int parameterIndex, float newValue) override
    {
        const juce::ScopedLock sl (notifiedLock);
        // The index is the parameter's position in kParameterSpecs order, as added in the
        // constructor.
        notified.emplace_back (parameterIndex, newValue);
    }

    void parameterGestureChanged (int, bool) override {}

    std::unique_ptr<ProgramBank> bank;
    juce::CriticalSection notifiedLock;
    std::vector<std::pair<int, float>> notified;
};
} // namespace kestrum::test
