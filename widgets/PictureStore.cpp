/*
 * Looks a picture up by its data pointer and byte count, and decodes and stores it only when the
 * key is new.
 */
#include "PictureStore.h"

juce::Image PictureStore::get (const void* data, int size)
{
    // Null or empty input gives a null image without adding an entry.
    if (data == nullptr || size <= 0)
        return {};

    const auto key = std::make_pair (data, size);

    if (const auto found = pictures.find (key); found != pictures.end())
        return found->second;

    auto picture = juce::ImageFileFormat::loadFrom (data, (size_t) size);
    pictures.emplace (key, picture);
    return picture;
}
