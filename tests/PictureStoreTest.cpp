/*
 * Checks that PictureStore decodes raw image bytes into a juce::Image and hands back the same
 * image for the same input. It also checks that bytes which fail to decode count as held entries,
 * so a repeat does not add another.
 */
#include <gtest/gtest.h>

#include "core/EmbeddedResources.h"
#include "widgets/PictureStore.h"

TEST (PictureStore, DecodesEachPictureOnceAndRemembersWhatDoesNotDecode)
{
    int pngSize = 0, jpegSize = 0;
    const char* png = getEmbeddedResource ("KQ_bg_png", pngSize);
    const char* jpeg = getEmbeddedResource ("drawbars_jpg", jpegSize);
    ASSERT_NE (png, nullptr);
    ASSERT_NE (jpeg, nullptr);
    const char notAPicture[] = "not a picture at all";

    PictureStore store;

    // The cases run in order against one store, so heldAfterwards is cumulative. Repeats of the
    // PNG or the bad bytes add nothing, and a null pointer with size 0 is neither decoded nor
    // held.
    const struct
    {
        const char* what;
        const void* data;
        int size;
        bool decodes;
        int heldAfterwards;
    } cases[] = {
        { "a PNG", png, pngSize, true, 1 },
        { "the same PNG again", png, pngSize, true, 1 },
        { "a JPEG", jpeg, jpegSize, true, 2 },
        { "bytes that are no picture", notAPicture, (int) sizeof (notAPicture), false, 3 },
        { "the same bytes again", notAPicture, (int) sizeof (notAPicture), false, 3 },
        { "no bytes", nullptr, 0, false, 3 },
    };

    juce::Image firstPng;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto picture = store.get (c.data, c.size);
        EXPECT_EQ (picture.isValid(), c.decodes);
        EXPECT_EQ (store.getNumPictures(), c.heldAfterwards);

        if (c.data == png)
        {
            if (firstPng.isNull())
                firstPng = picture;

            // juce::Image equality compares the shared image data, so this passes only if the
            // store returns the image it kept.
            EXPECT_TRUE (picture == firstPng) << "the same decoded pixels, not a second decoding";
        }
    }
}
