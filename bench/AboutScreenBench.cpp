// One frame of the about screen: the whole 512 x 256 fractal is computed again at every paint,
// about 30 times a second while the screen shows, on the message thread.

#include <benchmark/benchmark.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include "widgets/QorAnimatedAboutScreen.h"

namespace
{
void BM_AboutScreen_Frame (benchmark::State& state)
{
    QorAnimatedAboutScreen screen;
    screen.setSize (1024, 512);
    screen.showCredits();
    juce::Image target (juce::Image::RGB, 1024, 512, true);

    for (auto _ : state)
    {
        juce::Graphics g (target);
        screen.paint (g);
    }
}
} // namespace

BENCHMARK (BM_AboutScreen_Frame)->Unit (benchmark::kMillisecond);
