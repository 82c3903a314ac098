#pragma once

// A deliberately plain model of the organ engine, written step by step from the
// engine's description (separate tone tables of 2 L computed samples, all 85
// tones every sample, every key visited every sample, its own random
// generator). The optimised engine must produce exactly the same samples.

#include <cstdint>
#include <vector>

namespace kestrum::test
{
class ReferenceOrgan
{
public:
    ReferenceOrgan (float sampleRate, float tuningHz);

    void noteOn (int midiNote);
    void noteOff (int midiNote, int velocity);
    void reset ();
    float renderSample ();

    void setDrawbar (int index, float x);
    void setVibratoOn (bool on) { vibratoOn = on; }
    void setNoteTune (int k, float x);
    void setVibratoRate (float x);
    void setVibratoDepth (float x);
    void setLeakage (float x);
    void setKeyClick (float x);
    void setPedal (float x) { pedal = x; }

    struct Filter
    {
        float g = 0, feedback = 0, y1 = 0, y2 = 0;
        void configure (float k, float q, float rateFactor);
        float step (float x);
    };

    struct Smoother
    {
        float value = 0, coefficient = 0.99f, inputWeight = 1.0f - 0.99f;
        float step (float x);
    };

    float sampleRate, rateFactor;
    float noteFrequency[128];
    int tableLength[85];
    std::vector<float> tables[85];
    std::vector<float> hum;
    int humLength = 0, humPosition = 0;
    float phase[12] = {}, phaseIncrement[12];
    float tone[85] = {};
    int mixture[49][4];
    bool keyDown[61] = {};
    float keyTravel[61] = {}, keyAttackRate[61] = {}, keyReleaseRate[61] = {};
    float contactThreshold[61][4] = {}, contactLevel[61][4] = {};
    float contactRamp;
    bool contactClick = false, releaseClick = false;
    int clickPosition = 0, clickLength = 0;
    float clickAmount = 0.55f, clickGain = 0.0055f, releaseClickGain = 0, clickOffset = 0;
    float heldKeys = 0, sagTarget = 1, vibratoDepth = 0.015f;
    bool vibratoOn = false;
    float drawbar[6] = {0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f};
    float pedal = 1.0f, humLevel = 0, toneLeakLevel = 0;
    float lfoPhase = 0, lfoIncrement = 0, lfoInverseRate, sine[513];
    Filter sineFilter, lowCutFilter, bassFilter, noiseFilter;
    double noiseState = 19.19191919191919;
    Smoother pedalSmoother, sagSmoother;
    std::uint32_t randomState = 1;

private:
    float random ();
    float noise ();
    void updateClickGain ();
};
} // namespace kestrum::test
