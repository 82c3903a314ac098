// The editor on the message thread: opening it (construction through the first complete
// paint of the MAIN page), one "UpdateParameter=" message, a full "UpdateUI", and the
// 33 ms timer's tick with the editor idle (the tick and the repaint of the logo it asks for).
// Run under a display (xvfb-run); the processor keeps its files in a temporary home.

#include <benchmark/benchmark.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include "core/PluginProjectAudioProcessor.h"
#include "editor/PluginProjectAudioProcessorEditor.h"
#include "widgets/CQorLogo.h"
#include "TestSupport.h"

#include <memory>

namespace
{
struct EditorFixture
{
    EditorFixture()
    {
        processor.setPlayConfigDetails (0, 2, 44100.0, 256);
        processor.prepareToPlay (44100.0, 256);
    }

    std::unique_ptr<PluginProjectAudioProcessorEditor> open()
    {
        return std::unique_ptr<PluginProjectAudioProcessorEditor> (
            dynamic_cast<PluginProjectAudioProcessorEditor*> (processor.createEditor()));
    }

    kestrum::test::ScopedTemporaryHome home;
    PluginProjectAudioProcessor processor;
};

void BM_Editor_OpenAndPaintMain (benchmark::State& state)
{
    EditorFixture fixture;
    juce::Image target (juce::Image::ARGB, 1024, 512, true);

    for (auto _ : state)
    {
        auto editor = fixture.open();
        juce::Graphics g (target);
        editor->paintEntireComponent (g, true);
        benchmark::DoNotOptimize (target.getPixelAt (512, 256));

        state.PauseTiming();
        editor.reset();
        state.ResumeTiming();
    }
}

void BM_Editor_UpdateParameterMessage (benchmark::State& state)
{
    EditorFixture fixture;
    auto editor = fixture.open();
    const juce::String message ("UpdateParameter=0");

    for (auto _ : state)
        editor->actionListenerCallback (message);
}

void BM_Editor_UpdateUI (benchmark::State& state)
{
    EditorFixture fixture;
    auto editor = fixture.open();

    for (auto _ : state)
        editor->actionListenerCallback ("UpdateUI");
}

void BM_Editor_IdleTimerTick (benchmark::State& state)
{
    EditorFixture fixture;
    auto editor = fixture.open();
    auto& logo = editor->getLogo();
    const auto logoArea = editor->getLocalArea (&logo, logo.getLocalBounds());
    juce::Image target (juce::Image::ARGB, 1024, 512, true);

    for (auto _ : state)
    {
        editor->timerCallback();

        // What the repaint costs: the editor drawn again within the logo's area.
        juce::Graphics g (target);
        g.reduceClipRegion (logoArea);
        editor->paintEntireComponent (g, true);
    }
}
} // namespace

BENCHMARK (BM_Editor_OpenAndPaintMain)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_Editor_UpdateParameterMessage)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_Editor_UpdateUI)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_Editor_IdleTimerTick)->Unit (benchmark::kMicrosecond);
