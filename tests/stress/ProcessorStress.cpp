// Drives one processor from two threads at once, for ThreadSanitizer.
//
// The audio thread renders blocks, as a host does with the processor's
// callback lock held, and feeds them notes, control changes and program
// changes. Meanwhile the message thread does what the editor and the host do:
// moves parameters, stores, deletes and loads programs, restores the factory
// bank, gets and sets the plug-in state, changes the global settings, reads the
// meter and delivers the posted messages. A second instance on the same
// settings folder stores into the shared bank, marks programs and reloads its
// list on a thread of its own, as a host may call an instance from another
// thread. The settings folder is a temporary one.
// Usage: KestrumTsanStress [seconds] (default 30).
//
// The program itself checks only that the output stays finite and that both
// threads made progress; races are ThreadSanitizer's to report (it makes the
// process exit with its own error code when it found any).

#include "core/ParameterSpec.h"
#include "core/PluginProjectAudioProcessor.h"
#include "core/ProgramBank.h"
#include "TestSupport.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <thread>

namespace
{
// Controllers that the parameter table maps, and two it ignores.
constexpr int kControllers[] = {7, 11, 12, 13, 14, 15, 16, 17, 31, 40, 41, 42, 43, 44, 45, 91, 93, 1, 64};

// What each thread must at least have done for the run to count.
constexpr int minimumSteps = 100;
constexpr long minimumBlocks = 100;

struct Counts
{
    std::atomic<long> blocks{0}, programChanges{0}, nonFinite{0}, otherInstanceSteps{0};
};

void renderBlocks (PluginProjectAudioProcessor& processor, Counts& counts, const std::atomic<bool>& stop)
{
    juce::Random random (1);
    juce::AudioBuffer<float> buffer (2, 256);

    while (! stop.load())
    {
        juce::MidiBuffer midi;

        for (int n = random.nextInt (6); --n >= 0;)
        {
            const int note = 30 + random.nextInt (72);

            switch (random.nextInt (10))
            {
                case 0:
                case 1:
                case 2:
                    midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) (1 + random.nextInt (127))), 0);
                    break;
                case 3:
                case 4:
                    midi.addEvent (juce::MidiMessage::noteOff (1, note, (juce::uint8) random.nextInt (128)), 0);
                    break;
                case 5:
                    if (random.nextInt (8) == 0)
                    {
                        midi.addEvent (juce::MidiMessage::programChange (1, random.nextInt (8)), 0);
                        ++counts.programChanges;
                    }
                    break;
                default:
                {
                    const int cc = kControllers[random.nextInt ((int) std::size (kControllers))];
                    midi.addEvent (juce::MidiMessage::controllerEvent (1, cc, random.nextInt (128)), 0);
                    break;
                }
            }
        }

        if (random.nextInt (200) == 0)
            midi.addEvent (juce::MidiMessage::allNotesOff (1), 0);

        const int numSamples = 1 + random.nextInt (256);
        buffer.setSize (2, numSamples, false, false, true);

        {
            const juce::ScopedLock lock (processor.getCallbackLock());
            processor.processBlock (buffer, midi);
        }

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < numSamples; ++i)
                if (! std::isfinite (buffer.getSample (c, i)))
                    ++counts.nonFinite;

        ++counts.blocks;
        std::this_thread::yield();
    }
}

/** What a second instance does to the shared bank from a thread of its own. */
void useTheBankFromAnotherInstance (PluginProjectAudioProcessor& processor, Counts& counts, const std::atomic<bool>& stop)
{
    juce::Random random (3);
    auto& bank = processor.getProgramBank();

    while (! stop.load())
    {
        switch (random.nextInt (3))
        {
            case 0:
                bank.saveProgram ("Other " + juce::String (random.nextInt (3)));
                break;
            case 1:
                bank.setProgramAttribute (random.nextInt (juce::jmax (1, bank.getNumPrograms())), "Favorite",
                                          juce::String (random.nextInt (2)));
                break;
            default:
                bank.loadBank();
                break;
        }

        ++counts.otherInstanceSteps;
        std::this_thread::yield();
    }
}

/** One step of what the editor and the host do on the message thread. */
void messageThreadStep (PluginProjectAudioProcessor& processor, juce::Random& random, int step)
{
    auto& bank = processor.getProgramBank();
    const auto& parameters = processor.getParameters();

    switch (random.nextInt (12))
    {
        case 0:
        case 1:
        case 2:
            parameters[random.nextInt (parameters.size())]->setValueNotifyingHost (random.nextFloat());
            break;
        case 3:
            if (bank.getNumPrograms() < 12)
                bank.saveProgram ("Stress " + juce::String (step % 5));
            else
                bank.deleteProgram (random.nextInt (bank.getNumPrograms()));
            break;
        case 4:
            if (bank.getNumPrograms() > 1)
                bank.deleteProgram (random.nextInt (bank.getNumPrograms()));
            break;
        case 5:
            if (random.nextInt (4) == 0)
                bank.restoreFactoryBank();
            break;
        case 6:
            processor.setCurrentProgram (random.nextInt (juce::jmax (1, bank.getNumPrograms())));
            break;
        case 7:
        {
            juce::MemoryBlock state;
            processor.getStateInformation (state);
            processor.setStateInformation (state.getData(), (int) state.getSize());
            break;
        }
        case 8:
        {
            const char* keys[] = {"ReceiveMidiPC", "ReceiveMidiCC"};
            processor.setGlobalSetting (keys[random.nextInt (2)], random.nextInt (4) == 0 ? "0" : "1");
            processor.setGlobalSetting ("MidiChannel", random.nextInt (4) == 0 ? "2" : "17");
            break;
        }
        case 9:
            if (random.nextInt (10) == 0)
                processor.setGlobalSetting ("GlobalTuning", juce::String (1 + random.nextInt (21)));
            break;
        case 10:
            processor.getMeterLevelForUi();
            bank.getPrograms();
            bank.getCurrentProgramName();
            break;
        default:
            kestrum::test::pumpMessages (1);
            break;
    }
}
} // namespace

int main (int argc, char* argv[])
{
    const double seconds = argc > 1 ? juce::jmax (1.0, juce::String (argv[1]).getDoubleValue()) : 30.0;

    juce::ScopedJuceInitialiser_GUI juce;
    kestrum::test::ScopedTemporaryHome home;
    int steps = 0;
    Counts counts;

    {
        PluginProjectAudioProcessor processor, otherInstance;
        processor.setPlayConfigDetails (0, 2, 44100.0, 256);
        processor.prepareToPlay (44100.0, 256);

        std::atomic<bool> stop{false};
        std::thread audio ([&] { renderBlocks (processor, counts, stop); });
        std::thread other ([&] { useTheBankFromAnotherInstance (otherInstance, counts, stop); });

        juce::Random random (2);
        const auto start = juce::Time::getMillisecondCounterHiRes();
        const auto end = start + seconds * 1000.0;
        // The run lasts the given time and, on a slow or loaded machine, until both
        // threads have done enough to count (within a generous deadline).
        const auto deadline = end + kestrum::test::generousDeadlineMs * 6.0;
        const auto enoughDone = [&] {
            return steps > minimumSteps && counts.blocks > minimumBlocks && counts.otherInstanceSteps > minimumSteps;
        };

        for (auto now = start; now < end || (! enoughDone() && now < deadline);
             now = juce::Time::getMillisecondCounterHiRes())
            messageThreadStep (processor, random, steps++);

        stop = true;
        audio.join();
        other.join();
        kestrum::test::deliverPostedMessages();
        processor.removeAllActionListeners();
        otherInstance.removeAllActionListeners();
    }

    std::printf ("%d message-thread steps, %ld blocks, %ld MIDI program changes, %ld non-finite samples, "
                 "%ld steps of the other instance\n",
                 steps, counts.blocks.load(), counts.programChanges.load(), counts.nonFinite.load(),
                 counts.otherInstanceSteps.load());

    const bool ok = steps > minimumSteps && counts.blocks > minimumBlocks && counts.otherInstanceSteps > minimumSteps
                    && counts.nonFinite == 0;
    return ok ? 0 : 1;
}
