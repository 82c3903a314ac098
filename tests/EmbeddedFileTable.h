#pragma once

// The file names of the 24 files carried inside the program, as the layout,
// the manual and the code name them. Tests check names they find against it.

#include <juce_core/juce_core.h>

#include <array>

namespace kestrum::test
{
inline const std::array<const char*, 24> kEmbeddedFileNames{
    "MainUI.xml",
    "FactoryBank.xml",
    "help.htm",
    "KQ_bg.png",
    "KQ_16.png",
    "KQ_8.png",
    "KQ_4.png",
    "KQ_IV.png",
    "KQ_s.png",
    "KQ_m.png",
    "KQ_v.png",
    "menu.png",
    "add_w64.png",
    "arrow_left_w128.png",
    "arrow_right_w128.png",
    "text_w256.png",
    "gears_w128.png",
    "cancel_w128.png",
    "search_w256.png",
    "drawbars.jpg",
    "effects.jpg",
    "text_b256.png",
    "del_w64.png",
    "icon1024.png",
};

inline bool isEmbeddedFileName (const juce::String& fileName)
{
    for (auto* name : kEmbeddedFileNames)
        if (fileName == name)
            return true;

    return false;
}

/** The bytes of a file below the source tree's resources folder. */
inline juce::MemoryBlock loadResourceFile (const juce::String& fileName)
{
    juce::MemoryBlock data;
    juce::File (KESTRUM_SOURCE_DIR).getChildFile ("resources").getChildFile (fileName).loadFileAsData (data);
    return data;
}
} // namespace kestrum::test
