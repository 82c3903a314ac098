// Program loads as a MIDI program change makes them on the audio thread: the
// bank file is read and parsed, and the program's values are applied. And the
// start of a bank with one program of very many children, up to what the
// reader takes: the time per MiB stays the same as the file grows (linear).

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

/** Starts a bank (the processor then loads program 0) whose one program holds
    state.range (0) copies of the unit, as a hand-made or hostile file might. */
void startBankOfManyChildren (benchmark::State& state, const char* unit)
{
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("kestrum-bench-", "", false);
    folder.createDirectory();
    const auto file = folder.getChildFile ("Kestrum.programs");

    {
        juce::FileOutputStream out (file);
        out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<Kestrum>\r\n  <Program ID=\"0\" Name=\"Big\">\r\n";
        const auto chunk = juce::String::repeatedString (unit, 1024);
        for (int i = 0; i < state.range (0); i += 1024)
            out << chunk;
        out << "\r\n  </Program>\r\n</Kestrum>\r\n";
    }

    const auto mebibytes = (double) file.getSize() / (1024.0 * 1024.0);

    for (auto _ : state)
    {
        kestrum::test::BankTestProcessor processor;
        auto& bank = processor.createBank (folder);

        if (bank.getNumPrograms() != 1 || ! bank.loadProgram (0))
            state.SkipWithError ("bank not read");
    }

    state.counters["fileMiB"] = mebibytes;
    state.counters["ms_per_MiB"] = benchmark::Counter (mebibytes / 1000.0, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    folder.deleteRecursively();
}

void BM_Start_ParameterChildren (benchmark::State& state) { startBankOfManyChildren (state, "<Parameter ID=\"sld_Volume\" Name=\"Volume\" Value=\"0.5\"/>"); }
void BM_Start_EmptyParameterChildren (benchmark::State& state) { startBankOfManyChildren (state, "<Parameter/>"); }
void BM_Start_TextBetweenChildren (benchmark::State& state) { startBankOfManyChildren (state, "x<a/>"); }
} // namespace

BENCHMARK (BM_LoadProgram_FactoryBank)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_LoadProgram_128Programs)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_Start_ParameterChildren)->Arg (75000)->Arg (300000)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_Start_EmptyParameterChildren)->Arg (250000)->Arg (1000000)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_Start_TextBetweenChildren)->Arg (250000)->Arg (1000000)->Unit (benchmark::kMillisecond);
