// Per-sample cost of the sound chain (engine, stereo delay, reverb, output
// stage) and the cost of building it for a sample rate.

#include <benchmark/benchmark.h>

#include "core/OrganSynth.h"
#include "core/OutputStage.h"
#include "core/ParameterSpec.h"
#include "core/StereoDelay.h"
#include "core/TankReverb.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <memory>

namespace
{
// Holds the four stages in the order the audio passes through them, all built for the same sample
// rate; the benchmarks reach into its public members to drive single stages.
struct SoundChain
{
    explicit SoundChain (float sampleRate)
        : synth (sampleRate, 440.0f)
        , delay (sampleRate)
        , reverb (sampleRate)
        , output (sampleRate)
    {
        // Every parameter at its default, as the processor sends them after a rebuild.
        for (const auto& spec : kParameterSpecs)
        {
            // Each spec's id and default go to all four objects alike; the loop does not pick a
            // stage per id.
            synth.setParameter (spec.id, spec.defaultValue);
            delay.setParameter (spec.id, spec.defaultValue);
            reverb.setParameter (spec.id, spec.defaultValue);
            output.setParameter (spec.id, spec.defaultValue);
        }
    }

    // Per-sample path: the engine's mono sample feeds the delay, which splits it into left and
    // right; the reverb and output stage then work in place on that pair before it is stored.
    void render (float* left, float* right, int numSamples)
    {
        auto& engine = synth.getEngine ();

        for (int i = 0; i < numSamples; ++i)
        {
            float l, r;
            delay.processSample (engine.renderSample (), l, r);
            reverb.processSample (l, r);
            output.processSample (l, r);
            left[i] = l;
            right[i] = r;
        }
    }

    // Block path over the same buffers: the engine fills left, the delay reads left as its mono
    // input and writes both channels (left in place), then the reverb and output stage process the
    // pair in place.
    void renderBlocks (float* left, float* right, int numSamples)
    {
        synth.getEngine ().renderBlock (left, numSamples);
        delay.processBlock (left, left, right, numSamples);
        reverb.processBlock (left, right, numSamples);
        output.processBlock (left, right, numSamples);
    }

    OrganSynth synth;
    StereoDelay delay;
    TankReverb reverb;
    OutputStage output;
};

// Samples per timed call; the stack arrays in the benchmarks are this size.
constexpr int blockSize = 512;

// blockWise picks renderBlocks or render at compile time, so both variants share the same setup
// and counters.
template <bool blockWise> void chainBenchmark (benchmark::State& state)
{
    juce::ScopedNoDenormals noDenormals;
    const int numKeys = (int) state.range (0);
    auto chain = std::make_unique<SoundChain> (48000.0f);

    // Keys start at MIDI note 36. With 61 keys, every note from 36 to 96 sounds; otherwise k*7 mod
    // 61 spreads them, e.g. 8 keys give offsets 0, 7, 14 … 49, notes 36 to 85.
    for (int k = 0; k < numKeys; ++k)
        chain->synth.getEngine ().noteOn (36 + (numKeys == 61 ? k : (k * 7) % 61));

    float left[blockSize], right[blockSize];

    // Let the keys reach full travel and the smoothers settle.
    for (int i = 0; i < 100; ++i)
        chain->render (left, right, blockSize);

    for (auto _ : state)
    {
        if constexpr (blockWise)
            chain->renderBlocks (left, right, blockSize);
        else
            chain->render (left, right, blockSize);

        benchmark::DoNotOptimize (left);
        benchmark::DoNotOptimize (right);
        benchmark::ClobberMemory ();
    }

    // Each iteration counts blockSize samples as items.
    state.SetItemsProcessed (state.iterations () * blockSize);
    // kIsRate divides the total sample count by the measured time, and kInvert turns that rate
    // into time per sample.
    state.counters["ns_per_sample"] = benchmark::Counter ((double) state.iterations () * blockSize,
                                                          benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
// The chain driven one sample at a time through every object in turn.
void BM_ChainPerSample (benchmark::State& state)
{
    chainBenchmark<false> (state);
}
BENCHMARK (BM_ChainPerSample)->Arg (0)->Arg (1)->Arg (8)->Arg (61)->Unit (benchmark::kMicrosecond);

// The same samples, each object processing the whole block before the next.
void BM_ChainBlockWise (benchmark::State& state)
{
    chainBenchmark<true> (state);
}
BENCHMARK (BM_ChainBlockWise)->Arg (0)->Arg (1)->Arg (8)->Arg (61)->Unit (benchmark::kMicrosecond);

void BM_ChainConstruction (benchmark::State& state)
{
    // The argument is the sample rate; the timing covers both construction and destruction of the
    // whole chain, since the unique_ptr is freed at the end of each iteration.
    const float sampleRate = (float) state.range (0);

    for (auto _ : state)
    {
        auto chain = std::make_unique<SoundChain> (sampleRate);
        benchmark::DoNotOptimize (chain.get ());
    }
}
BENCHMARK (BM_ChainConstruction)->Arg (44100)->Arg (48000)->Arg (96000)->Arg (192000)->Unit (benchmark::kMillisecond);
} // namespace

namespace
{
// The objects one at a time, block-wise, to show where the chain's time goes.
void BM_EngineAlone (benchmark::State& state)
{
    juce::ScopedNoDenormals noDenormals;
    const int numKeys = (int) state.range (0);
    SoundChain chain (48000.0f);

    for (int k = 0; k < numKeys; ++k)
        chain.synth.getEngine ().noteOn (36 + (numKeys == 61 ? k : (k * 7) % 61));

    float out[blockSize];

    // A warm-up of 100 blocks, 51200 samples (about 1.07 s at 48 kHz), runs before timing starts.
    for (int i = 0; i < 100; ++i)
        chain.synth.getEngine ().renderBlock (out, blockSize);

    for (auto _ : state)
    {
        chain.synth.getEngine ().renderBlock (out, blockSize);
        benchmark::DoNotOptimize (out);
        benchmark::ClobberMemory ();
    }

    state.counters["ns_per_sample"] = benchmark::Counter ((double) state.iterations () * blockSize,
                                                          benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK (BM_EngineAlone)->Arg (0)->Arg (1)->Arg (8)->Arg (61)->Unit (benchmark::kMicrosecond);

void BM_EffectsAlone (benchmark::State& state)
{
    juce::ScopedNoDenormals noDenormals;
    SoundChain chain (48000.0f);
    float left[blockSize], right[blockSize], input[blockSize];

    // A fixed pattern: (i*37)%101 scaled by 0.001 gives values from 0 to 0.1, e.g. i=3 gives
    // 111%101=10, so 0.01.
    for (int i = 0; i < blockSize; ++i)
        input[i] = (float) ((i * 37) % 101) * 0.001f;

    for (auto _ : state)
    {
        // Cases 1 to 3 copy the input again each iteration because those stages overwrite left and
        // right in place; case 0 writes the delay's output straight from the input.
        switch (state.range (0))
        {
            case 0:
                chain.delay.processBlock (input, left, right, blockSize);
                break;
            case 1:
                std::copy (input, input + blockSize, left);
                std::copy (input, input + blockSize, right);
                chain.reverb.processBlock (left, right, blockSize);
                break;
            case 2:
                std::copy (input, input + blockSize, left);
                std::copy (input, input + blockSize, right);
                chain.output.processBlock (left, right, blockSize);
                break;
            default:
                std::copy (input, input + blockSize, left);
                std::copy (input, input + blockSize, right);

                // Case 3 runs the reverb sample by sample over the same data as case 1, to compare
                // with its block path.
                for (int i = 0; i < blockSize; ++i)
                    chain.reverb.processSample (left[i], right[i]);

                break;
        }

        benchmark::DoNotOptimize (left);
        benchmark::DoNotOptimize (right);
        benchmark::ClobberMemory ();
    }

    state.counters["ns_per_sample"] = benchmark::Counter ((double) state.iterations () * blockSize,
                                                          benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
// 0 = stereo delay, 1 = reverb, 2 = output stage, 3 = reverb one sample at a time
BENCHMARK (BM_EffectsAlone)->Arg (0)->Arg (1)->Arg (2)->Arg (3)->Unit (benchmark::kMicrosecond);
} // namespace
