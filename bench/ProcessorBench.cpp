// The audio processor's block: MIDI events, then engine, delay, reverb and
// output stage for every sample, as a host or the standalone player runs it.

#include <benchmark/benchmark.h>

#include "core/PluginProjectAudioProcessor.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <vector>

namespace juce
{
// The message loop step of JUCE's Linux message thread.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace
{
constexpr double kSampleRate = 48000.0;
constexpr int kBlockSize = 256;

/** A processor whose settings live in a temporary home folder. */
struct BenchProcessor
{
    BenchProcessor()
    {
        home.createDirectory();
        previousHome = std::getenv ("HOME") != nullptr ? std::getenv ("HOME") : "";
        setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
        processor = std::make_unique<PluginProjectAudioProcessor>();
        processor->setPlayConfigDetails (0, 2, kSampleRate, kBlockSize);
        processor->prepareToPlay (kSampleRate, kBlockSize);
    }

    ~BenchProcessor()
    {
        processor.reset();
        setenv ("HOME", previousHome.toRawUTF8(), 1);
        home.deleteRecursively();
    }

    juce::File home = juce::File::getSpecialLocation (juce::File::tempDirectory)
                          .getNonexistentChildFile ("kestrum-bench-", "", false);
    juce::String previousHome;
    std::unique_ptr<PluginProjectAudioProcessor> processor;
};

void holdKeys (PluginProjectAudioProcessor& processor, int numKeys)
{
    juce::AudioBuffer<float> buffer (2, kBlockSize);
    juce::MidiBuffer midi;

    for (int k = 0; k < numKeys; ++k)
        midi.addEvent (juce::MidiMessage::noteOn (1, 36 + (k * 61 / juce::jmax (1, numKeys)) % 61, (juce::uint8) 100), 0);

    processor.processBlock (buffer, midi);

    // Let the contacts settle so the steady cost is measured.
    juce::MidiBuffer none;
    for (int i = 0; i < 200; ++i)
        processor.processBlock (buffer, none);
}

/** CPU time per second of audio (ms) and the 99th-percentile block time (us). */
void BM_ProcessBlock (benchmark::State& state)
{
    BenchProcessor bench;
    auto& processor = *bench.processor;
    holdKeys (processor, (int) state.range (0));

    juce::AudioBuffer<float> buffer (2, kBlockSize);
    juce::MidiBuffer midi;
    std::vector<double> blockMicroseconds;
    blockMicroseconds.reserve (1 << 20);

    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        processor.processBlock (buffer, midi);
        const auto end = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
        blockMicroseconds.push_back (std::chrono::duration<double, std::micro> (end - start).count());
    }

    std::sort (blockMicroseconds.begin(), blockMicroseconds.end());
    const auto blocks = blockMicroseconds.size();
    double total = 0;
    for (auto t : blockMicroseconds)
        total += t;

    const double audioSeconds = (double) blocks * kBlockSize / kSampleRate;
    state.counters["cpu_ms_per_audio_s"] = (total / 1000.0) / audioSeconds;
    state.counters["p99_block_us"] = blocks > 0 ? blockMicroseconds[(blocks * 99) / 100] : 0.0;
    state.counters["keys"] = (double) state.range (0);
}

/** The block that carries a MIDI program change: the bank file is read and
    parsed and all stored values applied before the block renders. */
void BM_ProgramChangeBlock (benchmark::State& state)
{
    BenchProcessor bench;
    auto& processor = *bench.processor;
    holdKeys (processor, 8);

    juce::AudioBuffer<float> buffer (2, kBlockSize);
    int program = 0;

    for (auto _ : state)
    {
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::programChange (1, program), 0);
        processor.processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
        program = (program + 1) % 5;

        // Deliver the queued action messages now and then so they do not pile up.
        state.PauseTiming();
        while (juce::dispatchNextMessageOnSystemQueue (true))
        {
        }
        state.ResumeTiming();
    }
}
} // namespace

BENCHMARK (BM_ProcessBlock)->Arg (0)->Arg (1)->Arg (8)->Arg (61)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_ProgramChangeBlock)->Unit (benchmark::kMicrosecond);
