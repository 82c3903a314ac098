// The engine against a plain, literal model of the same steps: every sample of
// a scripted performance must match bit for bit, whether the engine renders
// sample by sample or in blocks of any size.

#include <gtest/gtest.h>

#include <ostream>

#include "ReferenceOrgan.h"
#include "core/OrganSynth.h"

#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace
{
using kestrum::test::ReferenceOrgan;

// One scripted change, applied to both models before the sample at index sample is rendered.
struct Event
{
    int sample;
    // Makes the same change on the synth and on the reference, so the two can differ only through
    // their own rendering.
    std::function<void (OrganSynth&, ReferenceOrgan&)> apply;
};

Event note (int sample, int midiNote) // note on
{
    return {sample, [midiNote] (OrganSynth& s, ReferenceOrgan& r)
            {
                s.getEngine ().noteOn (midiNote);
                r.noteOn (midiNote);
            }};
}

Event release (int sample, int midiNote, int velocity)
{
    return {sample, [midiNote, velocity] (OrganSynth& s, ReferenceOrgan& r)
            {
                s.getEngine ().noteOff (midiNote, velocity);
                r.noteOff (midiNote, velocity);
            }};
}

// Sets a parameter by id on the synth and calls the matching setter on the reference. A wrong
// pairing of id and setter makes the two models diverge.
Event control (int sample, std::string id, float x, std::function<void (ReferenceOrgan&)> onReference)
{
    return {sample, [id, x, onReference] (OrganSynth& s, ReferenceOrgan& r)
            {
                s.setParameter (id, x);
                onReference (r);
            }};
}

// Events are applied in list order. The runner applies every event whose sample is at or before
// the current position and stops at the first one that is later.
std::vector<Event> performance ()
{
    std::vector<Event> events;
    auto add = [&] (Event e) { events.push_back (std::move (e)); };

    add (note (0, 60));
    add (note (0, 64));
    add (note (0, 67));
    add (note (0, 40));
    add (release (300, 64, 100)); // released while still travelling down
    add (control (500, "btn_VIB", 1.0f, [] (ReferenceOrgan& r) { r.setVibratoOn (true); }));
    add (control (500, "sld_VibDepth", 0.8f, [] (ReferenceOrgan& r) { r.setVibratoDepth (0.8f); }));
    add (control (501, "sld_VibRate", 0.3f, [] (ReferenceOrgan& r) { r.setVibratoRate (0.3f); }));
    add (control (900, "sld_Leakage", 0.5f, [] (ReferenceOrgan& r) { r.setLeakage (0.5f); }));
    add (note (950, 64)); // pressed again while travelling up

    // These samples are out of order. Notes 30 to 34 land at samples 1200 to 1204, one per sample,
    // and notes 35 to 100 are all applied at 1204, when the runner reaches them. Both models still
    // get each event at the same sample.
    for (int n = 30; n <= 100; ++n) // the whole manual, and notes beyond it
        add (note (1200 + (n % 5), n));

    add (control (1999, "sld_DB_16", 0.0f, [] (ReferenceOrgan& r) { r.setDrawbar (0, 0.0f); }));

    // Every third key from 36 to 96 is released, even notes at velocity 0 and odd notes at 127, so
    // both silent and full release clicks occur.
    for (int n = 36; n <= 96; n += 3)
        add (release (2100, n, n % 2 == 0 ? 0 : 127));

    add (control (2300, "sld_DB_s", 0.2f, [] (ReferenceOrgan& r) { r.setDrawbar (4, 0.2f); }));
    add (control (2301, "sld_DB_m", 0.9f, [] (ReferenceOrgan& r) { r.setDrawbar (5, 0.9f); }));

    for (int n = 36; n <= 96; n += 6)
        add (note (2600, n));

    add (control (3000, "sld_TuneE", 0.0f, [] (ReferenceOrgan& r) { r.setNoteTune (4, 0.0f); }));
    add (control (3000, "sld_TuneA", 1.0f, [] (ReferenceOrgan& r) { r.setNoteTune (9, 1.0f); }));
    add (control (3001, "sld_TuneC", 0.49f, [] (ReferenceOrgan& r) { r.setNoteTune (0, 0.49f); }));
    add (control (3100, "sld_DB_16", 1.0f, [] (ReferenceOrgan& r) { r.setDrawbar (0, 1.0f); }));
    // reset is not a setParameter call, so it is built as a raw Event.
    add ({3500, [] (OrganSynth& s, ReferenceOrgan& r)
          {
              s.getEngine ().reset ();
              r.reset ();
          }});
    add (note (3600, 72));
    add (note (3600, 96));
    add (note (3600, 36));
    add (control (3600, "sld_KeyClick", 0.0f, [] (ReferenceOrgan& r) { r.setKeyClick (0.0f); }));
    add (control (3700, "sld_Pedal", 0.3f, [] (ReferenceOrgan& r) { r.setPedal (0.3f); }));
    add (release (4000, 72, 64));
    add (release (4000, 36, 64));
    add (control (5000, "sld_Leakage", 0.0f, [] (ReferenceOrgan& r) { r.setLeakage (0.0f); }));
    add (control (5200, "btn_VIB", 0.0f, [] (ReferenceOrgan& r) { r.setVibratoOn (false); }));
    add (note (5300, 50));
    return events;
}

// The last event is at sample 5300, so 1100 samples render with no change after it.
constexpr int kTotalSamples = 6400;

/** Plays the performance on both models; block sizes cycle through blockSizes
    (a size of 1 uses renderSample). Returns the index of the first differing
    sample, or -1. Runs on a fresh thread so both random generators start at 1. */
int firstMismatch (float sampleRate, float tuningHz, std::vector<int> blockSizes)
{
    // -2 marks that the comparison never ran. It is distinct from -1 and from any sample index.
    int result = -2;

    std::thread (
        [&]
        {
            OrganSynth synth (sampleRate, tuningHz);
            ReferenceOrgan reference (sampleRate, tuningHz);
            const auto events = performance ();
            std::vector<float> engineOut ((size_t) kTotalSamples), referenceOut ((size_t) kTotalSamples);
            size_t nextEvent = 0;
            size_t nextSize = 0;
            int position = 0;

            while (position < kTotalSamples)
            {
                while (nextEvent < events.size () && events[nextEvent].sample <= position)
                    events[nextEvent++].apply (synth, reference);

                const int nextEventSample = nextEvent < events.size () ? events[nextEvent].sample : kTotalSamples;
                // A block never crosses the next event. For example, with blocks of 512 and the
                // first later event at 300, the first block is 300 samples long.
                int count = std::min (blockSizes[nextSize++ % blockSizes.size ()], nextEventSample - position);
                // The count is also clamped to the samples left and to at least 1.
                count = std::max (1, std::min (count, kTotalSamples - position));

                // Size 1 takes the renderSample path, so a mixed list of block sizes exercises
                // both paths in one run.
                if (count == 1)
                    engineOut[(size_t) position] = synth.getEngine ().renderSample ();
                else
                    synth.getEngine ().renderBlock (engineOut.data () + position, count);

                // The reference always renders one sample at a time, whatever block size the
                // engine uses.
                for (int i = 0; i < count; ++i)
                    referenceOut[(size_t) (position + i)] = reference.renderSample ();

                position += count;
            }

            result = -1;

            for (int i = 0; i < kTotalSamples; ++i)
            {
                // This is a bitwise comparison: +0 and -0 count as different, and identical NaNs
                // count as equal.
                if (std::memcmp (&engineOut[(size_t) i], &referenceOut[(size_t) i], sizeof (float)) != 0)
                {
                    result = i;
                    break;
                }
            }
        })
        .join ();

    return result;
}

struct Case
{
    float sampleRate;
    float tuningHz;
    std::vector<int> blockSizes;
};

void PrintTo (const Case& c, std::ostream* os)
{
    *os << c.sampleRate << " Hz, A4 = " << c.tuningHz << " Hz";
}

class OrganEngineMatchesReference : public ::testing::TestWithParam<Case>
{
};

TEST_P (OrganEngineMatchesReference, EverySampleIsIdentical)
{
    const auto& c = GetParam ();
    EXPECT_EQ (firstMismatch (c.sampleRate, c.tuningHz, c.blockSizes), -1);
}

// Block lists are cycled once per render call. The 32000 Hz case covers a rate at which the top
// tone is silent.
INSTANTIATE_TEST_SUITE_P (RatesTuningsAndBlockSizes, OrganEngineMatchesReference,
                          ::testing::Values (Case{48000.0f, 440.0f, {1}}, Case{48000.0f, 440.0f, {512}},
                                             Case{44100.0f, 440.0f, {8, 1, 13, 7, 64, 3}}, Case{44100.0f, 430.0f, {16}},
                                             Case{96000.0f, 450.0f, {5, 9}}, Case{32000.0f, 440.0f, {8}}));

// All 85 tone tables are compared, each at indices 0 through its length, which includes the extra
// end sample.
TEST (OrganEngineMatchesReference, TablesAreIdentical)
{
    for (const float rate : {44100.0f, 48000.0f})
    {
        OrganEngine engine (rate, 440.0f);
        ReferenceOrgan reference (rate, 440.0f);
        const auto& state = engine.getPimpl ();

        for (int t = 0; t < 85; ++t)
        {
            ASSERT_EQ (state.toneTableLength[t], reference.tableLength[t]) << "tone " << t;

            for (int i = 0; i <= state.toneTableLength[t]; ++i)
                ASSERT_EQ (state.toneTableSample (t, i), reference.tables[t][(size_t) i])
                    << "tone " << t << " at " << i;
        }

        ASSERT_EQ (state.humLength, reference.humLength);

        for (int i = 0; i < state.humLength; ++i)
            ASSERT_EQ (state.humTable[(size_t) i], reference.hum[(size_t) i]) << "hum at " << i;
    }
}
} // namespace
