#pragma once

#include <juce_graphics/juce_graphics.h>

#include <map>
#include <utility>

/** The decoded pictures of embedded files (PNG or JPEG), shared by everything on
    screen that shows them: the layout's pages and controls and the manual's pictures.

    Each picture is decoded on its first use and kept for as long as the store lives.
    Its users hold it through juce::SharedResourcePointer<PictureStore>: the layout
    reader (PluginUI) and every HTML view. So the pictures are decoded once while any
    editor is open, shared by all the open editors of a process, and go with the last
    of them; nothing of the store outlives the editors or runs in the background
    (unlike JUCE's image cache, whose clean-up timer a host unloading the plug-in
    could otherwise catch running).

    Message thread only; allocates nothing on the audio thread because it is never
    used there. */
class PictureStore
{
public:
    PictureStore() = default;

    /** The picture coded in the size bytes at data: decoded on the first call for this
        data and size, the same image on later calls. A null image when the bytes do
        not decode (remembered too). The bytes must stay valid while the store lives,
        as embedded data does. */
    juce::Image get (const void* data, int size);

    /** How many pictures the store holds. */
    int getNumPictures() const noexcept { return (int) pictures.size(); }

private:
    std::map<std::pair<const void*, int>, juce::Image> pictures;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PictureStore)
};
