// Building the shipped layout: part of opening the editor, on the message thread. The first
// opening decodes every picture; later ones find them in JUCE's image cache.

#include <benchmark/benchmark.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include "core/EmbeddedResources.h"
#include "editor/PluginUI.h"

namespace
{
juce::String shippedLayout()
{
    int size = 0;
    const char* data = getEmbeddedResource ("MainUI_xml", size);
    return juce::String::fromUTF8 (data, size);
}

void buildOnce (const juce::String& layout)
{
    PluginUI ui;
    ui.setVisible (true);
    ui.tabs->setTabBarDepth (0);
    ui.buildFromXml (layout);
    benchmark::DoNotOptimize (ui.panels.size());
}

// Every picture decoded again: the cache is emptied before each build.
void BM_Layout_BuildShipped_PicturesDecoded (benchmark::State& state)
{
    const auto layout = shippedLayout();

    for (auto _ : state)
    {
        state.PauseTiming();
        juce::ImageCache::releaseUnusedImages();
        state.ResumeTiming();
        buildOnce (layout);
    }
}

// The pictures already in the image cache (the editor opened before).
void BM_Layout_BuildShipped_PicturesCached (benchmark::State& state)
{
    const auto layout = shippedLayout();
    buildOnce (layout);

    for (auto _ : state)
        buildOnce (layout);
}
} // namespace

BENCHMARK (BM_Layout_BuildShipped_PicturesDecoded)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_Layout_BuildShipped_PicturesCached)->Unit (benchmark::kMillisecond);
