// Renders the real editor's pages and overlays to PNG files: the MAIN, SETTINGS and HELP
// pages, the save overlay, a File menu question and the about screen, each at the
// editor's size of 1024 x 512. Needs an X display (run it under xvfb-run; see
// tools/make-screenshots.sh). The processor keeps its files in a temporary home, so
// the pictures show the factory bank and the default settings.
//
// Usage: KestrumScreenshots <output folder>

#include <juce_gui_basics/juce_gui_basics.h>

#include "core/PluginProjectAudioProcessor.h"
#include "editor/PluginProjectAudioProcessorEditor.h"
#include "editor/PluginUI.h"
#include "TestSupport.h"

#include <functional>
#include <iostream>
#include <memory>

namespace
{
struct Shot
{
    const char* file;
    std::function<void (PluginProjectAudioProcessorEditor&)> prepare;
};

bool writePng (const juce::Image& image, const juce::File& file)
{
    file.deleteFile();
    juce::FileOutputStream out (file);
    return out.openedOk() && juce::PNGImageFormat().writeImageToStream (image, out);
}

/** A held chord, so that the logo takes the colour of a sounding instrument. */
void playChord (PluginProjectAudioProcessor& processor)
{
    juce::MidiBuffer midi;
    for (int note : { 48, 55, 60, 64, 67 })
        midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), 0);

    juce::AudioBuffer<float> buffer (2, 256);
    for (int block = 0; block < 100; ++block)
    {
        processor.processBlock (buffer, midi);
        midi.clear();
    }
}

int renderAll (const juce::File& folder)
{
    kestrum::test::ScopedTemporaryHome home;
    PluginProjectAudioProcessor processor;
    processor.setPlayConfigDetails (0, 2, 44100.0, 256);
    processor.prepareToPlay (44100.0, 256);

    const Shot shots[] = {
        { "main.png", [&] (auto& editor) { processor.setCurrentProgram (0); playChord (processor); editor.timerCallback(); } },
        { "settings.png", [] (auto& editor) { editor.controlValueChanged ({}, "btn_Settings", 0.0); } },
        { "help.png", [] (auto& editor) { editor.controlValueChanged ({}, "btn_Help", 0.0); } },
        { "save-overlay.png", [] (auto& editor) { editor.controlValueChanged ({}, "btn_Write", 0.0); } },
        { "dialog.png", [] (auto& editor) { editor.controlValueChanged ({}, "cmb_FileMenu", 3.0); } },
        { "about.png", [] (auto& editor) { editor.showAboutScreen(); } },
    };

    int failures = 0;

    for (const auto& shot : shots)
    {
        // A fresh editor for every picture, shown on the display as a host would.
        std::unique_ptr<juce::AudioProcessorEditor> made (processor.createEditor());
        auto& editor = dynamic_cast<PluginProjectAudioProcessorEditor&> (*made);
        editor.addToDesktop (0);
        editor.setVisible (true);
        kestrum::test::waitPast (200);

        // Fades, list animations and delayed steps come to rest, also on a loaded machine.
        shot.prepare (editor);
        kestrum::test::waitPast (700);
        kestrum::test::waitFor ([] { return ! juce::Desktop::getInstance().getAnimator().isAnimating(); });

        const auto image = editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f);
        const auto file = folder.getChildFile (shot.file);

        if (writePng (image, file))
            std::cout << file.getFullPathName() << "\n";
        else
            ++failures;
    }

    return failures == 0 ? 0 : 1;
}

juce::JUCEApplicationBase* createNoApplication()
{
    return nullptr;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc < 2)
    {
        std::cerr << "usage: KestrumScreenshots <output folder>\n";
        return 2;
    }

    if (! kestrum::test::hasDisplay())
    {
        std::cerr << "KestrumScreenshots needs an X display (run it under xvfb-run)\n";
        return 2;
    }

    const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]);
    folder.createDirectory();

    juce::JUCEApplicationBase::createInstance = &createNoApplication;
    juce::ScopedJuceInitialiser_GUI juce;
    return renderAll (folder);
}
