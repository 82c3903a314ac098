// Entry point of the unit tests. The tests run on the process's main thread,
// which is JUCE's message thread, inside a JUCE environment that behaves like
// an application (so JUCE installs its X error handlers when a display is used).

#include <gtest/gtest.h>

#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "TestSupport.h"

namespace
{
juce::JUCEApplicationBase* createNoApplication()
{
    return nullptr;
}
} // namespace

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);

    // Listing the tests (done at build time) needs no JUCE at all.
    if (::testing::GTEST_FLAG (list_tests))
        return RUN_ALL_TESTS();

    juce::JUCEApplicationBase::createInstance = &createNoApplication;
    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
