// Building the shipped layout: part of opening the editor, on the message thread. An editor
// opened while no other is open decodes every picture; one opened beside another finds
// them in the picture store the open editors share.

#include <benchmark/benchmark.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include "core/EmbeddedResources.h"
#include "editor/PluginUI.h"
#include "widgets/PictureStore.h"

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

// Every picture decoded again: the store goes with each build's PluginUI.
void BM_Layout_BuildShipped_PicturesDecoded (benchmark::State& state)
{
    const auto layout = shippedLayout();

    for (auto _ : state)
        buildOnce (layout);
}

// The pictures already in the store (another editor is open and holds it).
void BM_Layout_BuildShipped_PicturesCached (benchmark::State& state)
{
    const auto layout = shippedLayout();
    const juce::SharedResourcePointer<PictureStore> openEditorsPictures;
    buildOnce (layout);

    for (auto _ : state)
        buildOnce (layout);
}
} // namespace

BENCHMARK (BM_Layout_BuildShipped_PicturesDecoded)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_Layout_BuildShipped_PicturesCached)->Unit (benchmark::kMillisecond);
