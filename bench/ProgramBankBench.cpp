// Program loads as a MIDI program change makes them on the audio thread: the
// bank file is read and parsed, and the program's values are applied.

#include <benchmark/benchmark.h>

#include <juce_audio_processors/juce_audio_processors.h>

#include "tests/BankTestProcessor.h"

namespace
{
struct BankOnDisk
{
    explicit BankOnDisk (int numPrograms)
    {
        folder.createDirectory();
        auto& bank = processor.createBank (folder);

        if (numPrograms > 5)
        {
            // Copies of the factory programs under new ids fill the bank.
            auto root = juce::parseXML (bank.getBankFile());
            for (int id = 5; id < numPrograms; ++id)
            {
                auto* copy = new juce::XmlElement (*root->getChildElement (id % 5));
                copy->setAttribute ("ID", id);
                copy->setAttribute ("Name", "Program " + juce::String (id));
                root->addChildElement (copy);
            }

            root->writeTo (bank.getBankFile());
            bank.loadBank();
        }
    }

    ~BankOnDisk() { folder.deleteRecursively(); }

    juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("kestrum-bench-", "", false);
    kestrum::test::BankTestProcessor processor;
};

void loadPrograms (benchmark::State& state, int numPrograms)
{
    BankOnDisk disk (numPrograms);
    auto& bank = disk.processor.getBank();

    if (bank.getNumPrograms() != numPrograms)
    {
        state.SkipWithError ("bank not built");
        return;
    }

    state.counters["fileBytes"] = (double) bank.getBankFile().getSize();
    int index = 0;

    for (auto _ : state)
    {
        benchmark::DoNotOptimize (bank.loadProgram (index));
        index = (index + 1) % numPrograms;
    }
}

void BM_LoadProgram_FactoryBank (benchmark::State& state) { loadPrograms (state, 5); }
void BM_LoadProgram_128Programs (benchmark::State& state) { loadPrograms (state, 128); }
} // namespace

BENCHMARK (BM_LoadProgram_FactoryBank)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_LoadProgram_128Programs)->Unit (benchmark::kMicrosecond);
