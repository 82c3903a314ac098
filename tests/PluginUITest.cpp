// The layout reader on small layouts: the value traffic in both directions for every kind
// of control, restrictions, the readers of shadow, colour, number and boolean texts,
// pages and look-ups, and faulty layouts that build what they can.

#include <gtest/gtest.h>

#include <functional>

#include "PluginUITestSupport.h"
#include "TestSupport.h"
#include "WidgetTestTools.h"
#include "widgets/QorCustomKnob.h"
#include "widgets/QorCustomSlider.h"
#include "widgets/QorRockerSwitch.h"

using namespace kestrum::test;

namespace
{
// One control of every kind that reports or takes values.
const juce::String kControls = parameterWith (
    R"(ID="sld_knob" Type="ImgKnob" PosX="0" PosY="0" Width="63" Height="352" Min="0" Max="1" Default="0.5")",
    R"(<ImgKnob KnobImage="KQ_16.png" Frames="10"/>)")
    + parameterWith (R"(ID="sld_fader" Type="ImgSlider" PosX="70" PosY="0" Width="40" Height="300" Max="1")",
                     R"(<ImgSlider SliderImage="menu.png"/>)")
    + parameterWith (R"(ID="sld_plain" Type="Slider" PosX="120" PosY="0" Width="200" Height="30" Max="1")",
                     "<Slider/>")
    + parameterWith (R"(ID="sld_bar" Type="CustomSlider" PosX="120" PosY="50" Width="150" Height="30" Max="1")",
                     R"(<CustomSlider Color="0xFF9D3C2B"/>)")
    + parameterWith (R"(ID="sld_round" Type="CustomKnob" PosX="120" PosY="100" Width="50" Height="50" Max="1")",
                     "<CustomKnob/>")
    + parameterWith (R"(ID="btn_latch" Type="ImgButton" PosX="200" PosY="100" Width="41" Height="129")",
                     R"(<ImgButton ButtonImage="KQ_v.png" ButtonType="Latch" Frames="2"/>)")
    + parameterWith (R"(ID="btn_moment" Type="ImgButton" PosX="250" PosY="100" Width="41" Height="129")",
                     R"(<ImgButton ButtonImage="KQ_v.png" Frames="2"/>)")
    + parameterWith (R"(ID="btn_single" Type="SingleImgButton" PosX="300" PosY="100" Width="32" Height="32")",
                     R"(<SingleImgButton ButtonImage="menu.png"/>)")
    + parameterWith (R"(ID="cmb_plain" Type="ComboBox" PosX="340" PosY="100" Width="100" Height="30" Default="1")",
                     R"(<ComboBox><Item ID="1" Text="One"/><Item ID="2" Text="Two"/><Item ID="3" Text="Three"/></ComboBox>)")
    + parameterWith (
        R"(ID="cmb_custom" Type="CustomComboBox" PosX="340" PosY="150" Width="100" Height="30" Default="1")",
        R"(<CustomComboBox><Item ID="1" Text="One"/><Item ID="2" Text="Two"/><Item ID="3" Text="Three"/></CustomComboBox>)")
    + parameterWith (R"(ID="btn_toggle" Type="ToggleButton" Label="Toggle" PosX="450" PosY="0" Width="80" Height="30")")
    + parameterWith (R"(ID="btn_rocker" Type="RockerSwitch" PosX="450" PosY="40" Width="100" Height="30")",
                     "<RockerSwitch/>")
    + parameterWith (R"(ID="btn_text" Type="TextButton" Label="Go" PosX="450" PosY="80" Width="80" Height="30")",
                     R"(<TextButton Color="0xFF202020"/>)")
    + parameterWith (R"(ID="btn_radioA" Type="RadioButton" Label="A" PosX="450" PosY="120" Width="40" Height="30" Default="1")",
                     R"(<RadioButton GroupID="7" Edge="Left"/>)")
    + parameterWith (R"(ID="btn_radioB" Type="RadioButton" Label="B" PosX="490" PosY="120" Width="40" Height="30")",
                     R"(<RadioButton GroupID="7" Edge="Right"/>)")
    + parameterWith (R"(ID="lbl_click" Type="Label" PosX="450" PosY="160" Width="100" Height="20")",
                     R"(<Label Mouse="True" Color="0xFFFFFFFF">Click me</Label>)")
    + parameterWith (R"(ID="vu_needle" Type="NeedleVuMeter" PosX="450" PosY="200" Width="63" Height="35")",
                     R"(<NeedleVuMeter NeedleImage="KQ_16.png" Frames="10"/>)")
    + parameterWith (R"(ID="ani_strip" Type="ImgAnimation" PosX="520" PosY="200" Width="63" Height="35")",
                     R"(<ImgAnimation AnimationImage="KQ_16.png" Frames="10"/>)")
    + parameterWith (R"(ID="text_view" Type="HtmlView" PosX="0" PosY="360" Width="300" Height="100")",
                     "<HtmlView/>")
    + parameterWith (R"(ID="txe_notes" Type="TextEditor" PosX="320" PosY="360" Width="300" Height="100")",
                     R"(<TextEditor ReadOnly="yes"/>)");

// Test fixture that builds a single page named VALUES from kControls. BuiltUI supplies the built
// ui, the collected reports and the look-ups control, page and captionsOf. Every case creates its
// own ControlsUI, so no control state or report carries over from an earlier case.
struct ControlsUI : BuiltUI
{
    ControlsUI()
        : BuiltUI (layoutWith (panelWith ("VALUES", kControls)))
    {
    }

    // Finds the control with this id on the VALUES page and casts it to T. An unknown id or a
    // control of another class is recorded as a failure that names the id.
    template <typename T>
    T& get (const char* id)
    {
        // dynamic_cast gives null both when no control has this id and when the control is not a
        // T, so one check covers both cases.
        auto* c = dynamic_cast<T*> (control ("VALUES", id));
        EXPECT_NE (c, nullptr) << id;
        return *c;
    }

    // The centre is taken in the component's own coordinates, which is where click aims. For the
    // 41 by 129 image buttons this gives (20, 64).
    juce::Point<float> centreOf (juce::Component& c) { return c.getLocalBounds().getCentre().toFloat(); }
};

// One user action paired with the exact, ordered list of reports it must produce. A missing
// report, an extra report or a wrong order all fail the comparison.
struct UserChangeCase
{
    const char* name;
    std::function<void (ControlsUI&)> act;
    std::vector<Report> expected;
};

// Each entry acts on a control the way a user would: slider values are set with synchronous
// notification, and buttons are clicked or triggered. The expected reports show which controls
// report a fixed value instead of a toggled one. The momentary image button, the single-picture
// button, the text button and the label always report 0.
const std::vector<UserChangeCase> kUserChanges {
    { "image knob", [] (ControlsUI& u) { u.get<juce::Slider> ("sld_knob").setValue (0.25, juce::sendNotificationSync); },
      { { "KQ", "sld_knob", 0.25 } } },
    { "image fader", [] (ControlsUI& u) { u.get<juce::Slider> ("sld_fader").setValue (0.75, juce::sendNotificationSync); },
      { { "KQ", "sld_fader", 0.75 } } },
    { "plain slider",
      [] (ControlsUI& u) { u.get<juce::Slider> ("sld_plain").setValue (0.125, juce::sendNotificationSync); },
      { { "KQ", "sld_plain", 0.125 } } },
    { "bar slider", [] (ControlsUI& u) { u.get<juce::Slider> ("sld_bar").setValue (0.5, juce::sendNotificationSync); },
      { { "KQ", "sld_bar", 0.5 } } },
    { "round knob", [] (ControlsUI& u) { u.get<juce::Slider> ("sld_round").setValue (1.0, juce::sendNotificationSync); },
      { { "KQ", "sld_round", 1.0 } } },
    { "latching image button, twice",
      [] (ControlsUI& u)
      {
          // Two clicks on the latching button report on (1.0) and then off (0.0), so each click
          // flips it.
          auto& b = u.get<ImgToggleButton> ("btn_latch");
          click (b, u.centreOf (b));
          click (b, u.centreOf (b));
      },
      { { "KQ", "btn_latch", 1.0 }, { "KQ", "btn_latch", 0.0 } } },
    { "momentary image button, twice",
      [] (ControlsUI& u)
      {
          // Unlike the latch, the momentary button reports 0.0 on both clicks, so its report never
          // toggles.
          auto& b = u.get<ImgToggleButton> ("btn_moment");
          click (b, u.centreOf (b));
          click (b, u.centreOf (b));
      },
      { { "KQ", "btn_moment", 0.0 }, { "KQ", "btn_moment", 0.0 } } },
    { "single-picture button",
      [] (ControlsUI& u)
      {
          auto& b = u.get<SingleFrameImgButton> ("btn_single");
          click (b, u.centreOf (b));
      },
      { { "KQ", "btn_single", 0.0 } } },
    { "combo box", [] (ControlsUI& u) { u.get<juce::ComboBox> ("cmb_plain").setSelectedId (3, juce::sendNotificationSync); },
      { { "KQ", "cmb_plain", 3.0 } } },
    { "custom combo box, item picked",
      [] (ControlsUI& u)
      {
          // The list must be shown before an item can be clicked. Item 1 is the second entry,
          // whose id is 2, and that id is what gets reported.
          auto& combo = u.get<QorCustomComboBox> ("cmb_custom");
          combo.showList();
          auto& item = *combo.getItem (1);
          click (item, u.centreOf (item));
          // Posted messages are delivered before the reports are compared, so anything the click
          // queued has been handled by then.
          EXPECT_TRUE (deliverPostedMessages());
      },
      { { "KQ", "cmb_custom", 2.0 } } },
    { "toggle button",
      [] (ControlsUI& u)
      {
          // juce::Button::triggerClick works through a posted message, so nothing is reported
          // until deliverPostedMessages has run.
          u.get<juce::ToggleButton> ("btn_toggle").triggerClick();
          EXPECT_TRUE (deliverPostedMessages());
      },
      { { "KQ", "btn_toggle", 1.0 } } },
    { "rocker switch",
      [] (ControlsUI& u)
      {
          auto& r = u.get<QorRockerSwitch> ("btn_rocker");
          click (r, u.centreOf (r));
      },
      { { "KQ", "btn_rocker", 1.0 } } },
    { "text button: clicks do not toggle",
      [] (ControlsUI& u)
      {
          // The report is 0.0 because clicking a text button does not toggle it. TypeSettings
          // checks getClickingTogglesState for the same button.
          u.get<juce::TextButton> ("btn_text").triggerClick();
          EXPECT_TRUE (deliverPostedMessages());
      },
      { { "KQ", "btn_text", 0.0 } } },
    { "second radio button turns the first off",
      [] (ControlsUI& u)
      {
          // btn_radioA starts on because its Default is "1" and it shares group 7 with btn_radioB.
          // Clicking B reports A turning off first, then B turning on.
          u.get<juce::TextButton> ("btn_radioB").triggerClick();
          EXPECT_TRUE (deliverPostedMessages());
      },
      { { "KQ", "btn_radioA", 0.0 }, { "KQ", "btn_radioB", 1.0 } } },
    { "clickable label",
      [] (ControlsUI& u)
      {
          // The label is clickable because its element has Mouse="True". A click reports 0.0, and
          // the label's text stays unchanged.
          auto& l = u.get<juce::Label> ("lbl_click");
          click (l, u.centreOf (l));
      },
      { { "KQ", "lbl_click", 0.0 } } },
};

// A value sent to one id through setParameterValue, paired with a check that reads the resulting
// state back from a control. The control checked need not be the one that was set.
struct SetCase
{
    const char* name;
    const char* id;
    double value;
    std::function<void (ControlsUI&)> check;
};

// Builds a check that the control with this id, looked up as type T, has the given toggle state.
template <typename T>
std::function<void (ControlsUI&)> toggleIs (const char* id, bool on)
{
    return [id, on] (ControlsUI& u) { EXPECT_EQ (u.get<T> (id).getToggleState(), on) << id; };
}

// Builds a check that the slider with this id holds exactly v, within EXPECT_DOUBLE_EQ's tolerance
// of a few units in the last place.
std::function<void (ControlsUI&)> sliderIs (const char* id, double v)
{
    return [id, v] (ControlsUI& u) { EXPECT_DOUBLE_EQ (u.get<juce::Slider> (id).getValue(), v) << id; };
}

// Buttons count any value above 0 as on: 0.5 turns latch and toggle on, while 0 and -0.5 turn
// radio A off. Combo boxes drop the fraction, so 2.9 selects id 2. The 10-frame needle shows frame
// 4 at 0.5, and the animation shows frame 9 at 1.0. A label's text is never replaced. An unknown
// id changes nothing: the knob keeps its Default of 0.5.
const std::vector<SetCase> kSets {
    { "image knob", "sld_knob", 0.3, sliderIs ("sld_knob", 0.3) },
    { "image fader", "sld_fader", 0.6, sliderIs ("sld_fader", 0.6) },
    { "plain slider", "sld_plain", 0.7, sliderIs ("sld_plain", 0.7) },
    { "bar slider", "sld_bar", 0.2, sliderIs ("sld_bar", 0.2) },
    { "round knob", "sld_round", 0.9, sliderIs ("sld_round", 0.9) },
    { "latch at 0.5 is on", "btn_latch", 0.5, toggleIs<ImgToggleButton> ("btn_latch", true) },
    { "toggle at 0.5 is on", "btn_toggle", 0.5, toggleIs<juce::ToggleButton> ("btn_toggle", true) },
    { "rocker at 1 is on", "btn_rocker", 1.0, toggleIs<QorRockerSwitch> ("btn_rocker", true) },
    { "text button at 1 is on", "btn_text", 1.0, toggleIs<juce::TextButton> ("btn_text", true) },
    { "radio at 0 is off", "btn_radioA", 0.0, toggleIs<juce::TextButton> ("btn_radioA", false) },
    { "radio at a negative value is off", "btn_radioA", -0.5, toggleIs<juce::TextButton> ("btn_radioA", false) },
    { "combo box truncates 2.9", "cmb_plain", 2.9,
      [] (ControlsUI& u) { EXPECT_EQ (u.get<juce::ComboBox> ("cmb_plain").getSelectedId(), 2); } },
    { "custom combo box truncates 2.9", "cmb_custom", 2.9,
      [] (ControlsUI& u)
      {
          // The custom combo box must show the item's text "Two" as well as its id, so a selection
          // made by value also updates what is displayed.
          EXPECT_EQ (u.get<QorCustomComboBox> ("cmb_custom").getSelectedId(), 2);
          EXPECT_EQ (u.get<QorCustomComboBox> ("cmb_custom").getText(), "Two");
      } },
    { "needle meter", "vu_needle", 0.5,
      [] (ControlsUI& u) { EXPECT_EQ (u.get<NeedleVuMeter> ("vu_needle").getCurrentFrame(), 4); } },
    { "animation", "ani_strip", 1.0,
      [] (ControlsUI& u) { EXPECT_EQ (u.get<ImgAnimation> ("ani_strip").getCurrentFrame(), 9); } },
    { "a label is never set", "lbl_click", 1.0,
      [] (ControlsUI& u) { EXPECT_EQ (u.get<juce::Label> ("lbl_click").getText(), "Click me"); } },
    { "an unknown id sets nothing", "sld_nothing", 0.1, sliderIs ("sld_knob", 0.5) },
};
} // namespace

// The list starts empty and is compared whole after the action. Any extra report, such as a second
// one from a single click, makes the case fail.
TEST (PluginUIValues, EachUserChangeReportsOnce)
{
    for (auto& c : kUserChanges)
    {
        // SCOPED_TRACE adds the case name to any failure inside the loop body, because all the
        // cases run within this one test.
        SCOPED_TRACE (c.name);
        ControlsUI u;
        ASSERT_TRUE (u.reports.empty());
        c.act (u);
        EXPECT_EQ (u.reports, c.expected);
    }
}

// Values sent in from outside must change the controls without sending anything back. Reporting
// them would echo each value to its sender.
TEST (PluginUIValues, SetParameterValueSetsWithoutReport)
{
    for (auto& c : kSets)
    {
        SCOPED_TRACE (c.name);
        ControlsUI u;
        // Start from the opposite state where the case sets a button off.
        u.ui.setParameterValue ("btn_radioA", 1.0);
        u.ui.setParameterValue (c.id, c.value);
        c.check (u);
        EXPECT_TRUE (u.reports.empty());
    }
}

// Three controls share one id: two on page ONE and one on page TWO. One setParameterValue call
// must reach all three. The sliders list holds them in build order, so the two ONE controls come
// first and the TWO slider is at index 2.
TEST (PluginUIValues, OneIdOnSeveralControlsSetsThemAll)
{
    const auto shared = parameterWith (
        R"(ID="sld_shared" Type="CustomSlider" PosX="0" PosY="0" Width="150" Height="30" Max="1")", "<CustomSlider/>");
    const auto knob = parameterWith (
        R"(ID="sld_shared" Type="CustomKnob" PosX="0" PosY="50" Width="50" Height="50" Max="1")", "<CustomKnob/>");
    BuiltUI b (layoutWith (panelWith ("ONE", shared + knob) + panelWith ("TWO", shared)));

    // CustomSlider and CustomKnob both end up in the sliders list, which is why page TWO's slider
    // sits at index 2.
    ASSERT_EQ (b.ui.sliders.size(), 3);
    b.ui.setParameterValue ("sld_shared", 0.4);

    for (auto* s : b.ui.sliders)
        EXPECT_DOUBLE_EQ (s->getValue(), 0.4);

    EXPECT_TRUE (b.reports.empty());

    // The look-ups take the first: the control on the first page.
    EXPECT_EQ (b.ui.findComponentByID ("sld_shared", b.page ("ONE")), b.ui.sliders[0]);
    // Starting from page TWO, the look-up can only find that page's own slider, the third in the
    // list.
    EXPECT_EQ (b.ui.findComponentByID ("sld_shared", b.page ("TWO")), b.ui.sliders[2]);
}

// Note events of the on-screen keyboard state are passed to onMidiMessage as MIDI messages. Events
// that arrive while no callback is set are lost rather than queued.
TEST (PluginUIValues, NotesOfTheKeyboardStateBecomeMidiMessages)
{
    PluginUI ui;
    std::vector<juce::MidiMessage> notes;

    ui.keyboardState.noteOn (1, 60, 1.0f); // nobody listens yet: dropped
    ui.onMidiMessage = [&notes] (const juce::MidiMessage& m) { notes.push_back (m); };
    ui.keyboardState.noteOn (2, 64, 0.5f);
    ui.keyboardState.noteOff (2, 64, 0.25f);

    ASSERT_EQ (notes.size(), 2u);
    // A status byte of 0x91 is a note-on on MIDI channel 2, which is 0x90 plus (2 - 1). 0x81 below
    // is the matching note-off.
    EXPECT_EQ (notes[0].getRawData()[0], 0x91);
    EXPECT_EQ (notes[0].getNoteNumber(), 64);
    EXPECT_EQ (notes[0].getVelocity(), 63); // int (0.5 x 127), truncated
    EXPECT_EQ (notes[1].getRawData()[0], 0x81);
    // The note-off velocity is 0.25 x 127 = 31.75, truncated to 31 in the same way as the note-on
    // velocity.
    EXPECT_EQ (notes[1].getVelocity(), 31);
}

// Reports reach the list through onValueChanged. With the callback cleared, a user change must be
// dropped quietly.
TEST (PluginUIValues, ReportsWithoutAListenerAreDropped)
{
    ControlsUI u;
    u.ui.onValueChanged = nullptr;
    u.get<juce::Slider> ("sld_bar").setValue (0.5, juce::sendNotificationSync);
    EXPECT_TRUE (u.reports.empty());
}

// The expected values fit index / (frames - 1): 2 of 5 gives 2/4 = 0.5, 3 of 5 gives 0.75, and 1
// of 2 gives 1.0. With one frame or none the divisor would be zero or negative, and the result is
// 0.0 instead.
TEST (PluginUIValues, SlideSelectorValueNeverDividesByZero)
{
    struct Case
    {
        int index, frames;
        double expected;
    };

    // EXPECT_EQ compares the doubles exactly. That holds here because each expected value is
    // exactly representable.
    for (auto c : { Case { 2, 5, 0.5 }, Case { 3, 5, 0.75 }, Case { 1, 2, 1.0 }, Case { 0, 1, 0.0 }, Case { 0, 0, 0.0 } })
        EXPECT_EQ (PluginUI::slideSelectorValue (c.index, c.frames), c.expected) << c.index << " of " << c.frames;
}

//==============================================================================
TEST (PluginUIRestrictions, TokensOfShowIfAndHideIf)
{
    struct Case
    {
        const char* showIf;
        const char* hideIf;
        const char* platform;
        bool hidden;
    };

    // A token matches when it occurs anywhere in the platform text, which is case-sensitive and
    // ends in a blank. Blanks split ShowIf into tokens, and quotes keep a token whole. An empty
    // token matches every text, so a doubled or trailing blank shows the control everywhere. A
    // matching HideIf hides the control even when ShowIf matches. A missing or empty ShowIf hides
    // it.
    const Case cases[] = {
        { "Standalone", nullptr, "Standalone ", false },
        { "Standalone", nullptr, "", true },
        { "Standalone", nullptr, "Windows ", true },
        { "Windows", "Standalone", "Standalone Windows ", true }, // HideIf wins
        { "Windows", "Standalone", "Windows ", false },
        { nullptr, "Mac", "Windows ", true },                     // no ShowIf: hidden everywhere
        { nullptr, nullptr, "Standalone ", true },
        { "Win", nullptr, "Windows ", false },                     // substring
        { "standalone", nullptr, "Standalone ", true },            // case-sensitive
        { "Mac  Android", nullptr, "Windows ", false },            // a doubled blank makes an empty token
        { "Mac ", nullptr, "", false },                            // so does a trailing one
        { "Mac Android", nullptr, "Windows ", true },
        { "Mac Windows", nullptr, "Windows ", false },
        { "\"Stand alone\"", nullptr, "Standalone ", true },        // quoted tokens stay together
        { "", nullptr, "Windows ", true },
    };

    // Each case builds a new element and sets only the attributes it names. This way "attribute
    // absent" stays distinct from "attribute empty".
    for (auto& c : cases)
    {
        juce::XmlElement restriction ("Restriction");

        if (c.showIf != nullptr)
            restriction.setAttribute ("ShowIf", c.showIf);

        if (c.hideIf != nullptr)
            restriction.setAttribute ("HideIf", c.hideIf);

        EXPECT_EQ (PluginUI::isHiddenByRestriction (restriction, c.platform), c.hidden)
            << "ShowIf " << (c.showIf ? c.showIf : "-") << ", HideIf " << (c.hideIf ? c.hideIf : "-") << " on \""
            << c.platform << "\"";
    }
}

// These platform words are the ones the restriction tokens are matched against.
TEST (PluginUIRestrictions, PlatformWordsOfThisProcess)
{
    // On Linux only the standalone application has a platform word.
    EXPECT_EQ (PluginUI::getPlatformText(), "Standalone ");
    // While this object lives, the process counts as a plug-in, and the platform text becomes
    // empty.
    ScopedPluginProcess plugin;
    EXPECT_EQ (PluginUI::getPlatformText(), "");
}

// A restriction is read from the child element even when the element name is written in lower
// case. btn_notStandalone is never built, because its ShowIf is empty. btn_hideWins is hidden in
// both cases, because "Stand" occurs in "Standalone ". btn_emptyToken is built in both, because
// "Mac  iOS" contains an empty token.
TEST (PluginUIRestrictions, RestrictedParametersInTheReader)
{
    // Makes a small toggle button with the given id and puts the restriction text inside its
    // parameter.
    const auto restricted = [] (const char* id, const char* restriction)
    {
        return parameterWith (juce::String ("ID=\"") + id + R"(" Type="ToggleButton" Label="x" Width="10" Height="10")",
                              restriction);
    };

    const auto layout = layoutWith (panelWith (
        "P", restricted ("btn_standalone", R"(<Restriction ShowIf="Standalone"/>)")
                 + restricted ("btn_notStandalone", R"(<Restriction ShowIf="" HideIf="Standalone"/>)")
                 + restricted ("btn_lowerCaseElement", R"(<restriction ShowIf="Standalone"/>)")
                 + restricted ("btn_hideWins", R"(<Restriction ShowIf="Standalone" HideIf="Stand"/>)")
                 + restricted ("btn_emptyToken", R"(<Restriction ShowIf="Mac  iOS"/>)")
                 + restricted ("btn_free", "")));

    struct Case
    {
        bool standalone;
        juce::StringArray built;
    };

    // Expected ids are listed in build order, the order in which toggleButtons is filled.
    for (auto& c : { Case { true, { "btn_standalone", "btn_lowerCaseElement", "btn_emptyToken", "btn_free" } },
                     Case { false, { "btn_emptyToken", "btn_free" } } })
    {
        SCOPED_TRACE (c.standalone ? "standalone" : "plug-in");
        // plugin is declared before b, so the UI is destroyed while the process still counts as a
        // plug-in. The plug-in state then ends with the iteration.
        std::unique_ptr<ScopedPluginProcess> plugin;

        if (! c.standalone)
            plugin = std::make_unique<ScopedPluginProcess>();

        BuiltUI b (layout);
        juce::StringArray built;

        for (auto* t : b.ui.toggleButtons)
            built.add (t->getComponentID());

        EXPECT_EQ (built, c.built);
    }
}

//==============================================================================
TEST (PluginUIReading, ShadowTexts)
{
    struct Case
    {
        const char* text;
        juce::uint32 colour;
        int radius, x, y;
    };

    // A shadow text is colour, radius, x and y, separated by commas. Missing parts are 0. Each
    // number is read from its leading digits, so " 4 " gives 4 and "3px" gives 3, while "x" gives
    // 0. The colour is read as hex with or without "0x". An empty colour part gives transparent
    // black, so ",5" yields radius 5.
    const Case cases[] = {
        { "0x80000000,10,1,1", 0x80000000, 10, 1, 1 },
        { "0xFF000000", 0xff000000, 0, 0, 0 },
        { "", 0x00000000, 0, 0, 0 },
        { ",5", 0x00000000, 5, 0, 0 },
        { "0xFF112233, 4 , -2,3px", 0xff112233, 4, -2, 3 },
        { "FF112233,x,2", 0xff112233, 0, 2, 0 },
    };

    for (auto& c : cases)
    {
        const auto s = PluginUI::parseShadow (c.text);
        EXPECT_EQ (s.colour, juce::Colour (c.colour)) << c.text;
        EXPECT_EQ (s.radius, c.radius) << c.text;
        EXPECT_EQ (s.offset, juce::Point<int> (c.x, c.y)) << c.text;
    }
}

TEST (PluginUIReading, ColourNumberAndBooleanTexts)
{
    // A captioned slider whose numbers all carry trailing junk, with the caption colour text
    // varied per id.
    const auto caption = [] (const char* id, const char* colour)
    {
        return parameterWith (juce::String ("ID=\"") + id + R"(" Type="CustomSlider" Label="c" LabelColor=")" + colour
                                  + R"(" Width="150px" Height="30.9" PosX="10abc" PosY="x" Max="1" Default="0.6abc")",
                              "<CustomSlider/>");
    };
    // A label whose element carries the given Mouse attribute text, or no attribute when the text
    // is empty.
    const auto label = [] (const char* id, const char* mouse)
    {
        return parameterWith (juce::String ("ID=\"") + id + R"(" Type="Label" Width="100" Height="20")",
                              juce::String ("<Label ") + mouse + ">text</Label>");
    };
    // A text editor whose ReadOnly attribute is set to the given text.
    const auto editor = [] (const char* id, const char* readOnly)
    {
        return parameterWith (juce::String ("ID=\"") + id + R"(" Type="TextEditor" Width="100" Height="50")",
                              juce::String ("<TextEditor ReadOnly=\"") + readOnly + "\"/>");
    };

    BuiltUI b (layoutWith (panelWith (
        "P", caption ("sld_full", "0xFFE5E5E5") + caption ("sld_six", "E5E5E5") + caption ("sld_empty", "")
                 + caption ("sld_junk", "zz#80ff0000!") + label ("lbl_true", R"(Mouse="True")")
                 + label ("lbl_yes", R"(Mouse=" yes")") + label ("lbl_false", R"(Mouse="False")")
                 + label ("lbl_one", R"(Mouse="1")") + label ("lbl_absent", "") + editor ("txe_no", "no")
                 + editor ("txe_t", "t"))));

    // Eight hex digits keep their alpha. The six digits "E5E5E5" give alpha 0, so that caption is
    // fully transparent. An empty colour text gives transparent black. The junk text still yields
    // 0x80ff0000.
    const std::map<juce::String, juce::uint32> captionColours {
        { "sld_full", 0xffe5e5e5 }, { "sld_six", 0x00e5e5e5 }, { "sld_empty", 0x00000000 }, { "sld_junk", 0x80ff0000 }
    };

    for (auto& [id, colour] : captionColours)
    {
        auto* slider = b.control ("P", id);
        ASSERT_NE (slider, nullptr) << id;
        // Numbers read their leading digits: "150px", "30.9" as an integer, "10abc", "x".
        EXPECT_EQ (slider->getBounds(), juce::Rectangle<int> (10, 0, 150, 30)) << id;
        // Default="0.6abc" is read as 0.6, just as the sizes are read from their leading digits.
        EXPECT_DOUBLE_EQ (dynamic_cast<juce::Slider*> (slider)->getValue(), 0.6) << id;
        auto captions = b.captionsOf (slider);
        ASSERT_EQ (captions.size(), 1u);
        EXPECT_EQ (captions[0]->findColour (juce::Label::textColourId), juce::Colour (colour)) << id;
    }

    // Mouse counts "True", " yes" with its leading blank, and "1" as true. "False" or a missing
    // attribute gives a plain label. isExactly checks the exact class, so a subclass of
    // ClickableLabel would not count.
    const std::map<juce::String, bool> clickable { { "lbl_true", true },   { "lbl_yes", true },
                                                   { "lbl_false", false }, { "lbl_one", true },
                                                   { "lbl_absent", false } };

    for (auto& [id, isClickable] : clickable)
        EXPECT_EQ (isExactly<PluginUI::ClickableLabel> (b.control ("P", id)), isClickable) << id;

    // ReadOnly="t" is enough to make the editor read-only. A read-only editor also stops the
    // return key from starting a new line, but it stays multi-line.
    auto* notReadOnly = dynamic_cast<juce::TextEditor*> (b.control ("P", "txe_no"));
    auto* readOnly = dynamic_cast<juce::TextEditor*> (b.control ("P", "txe_t"));
    ASSERT_NE (notReadOnly, nullptr);
    ASSERT_NE (readOnly, nullptr);
    EXPECT_FALSE (notReadOnly->isReadOnly());
    EXPECT_TRUE (notReadOnly->getReturnKeyStartsNewLine());
    EXPECT_TRUE (readOnly->isReadOnly());
    EXPECT_FALSE (readOnly->getReturnKeyStartsNewLine());
    EXPECT_TRUE (readOnly->isMultiLine());
}

// Labels without an ID are named _unnamed_label_ followed by a counter, and captions advance that
// counter too. The label's own text is used and its Label attribute is ignored. Lines are trimmed
// and joined with "\n". Style and Justify words are matched regardless of case.
TEST (PluginUIReading, LabelsTextStyleAndNames)
{
    const auto layout = layoutWith (panelWith (
        "P",
        parameterWith (R"(Type="Label" Width="200" Height="30" Label="not used")",
                       "\n\t\t<Label Style=\"bOLD and ITALIC\" Justify=\"centered\" Color=\"0xFF102030\">\n\t\tFirst "
                       "line\n\t\tSecond line\n\t</Label>\n")
            + parameterWith (R"(ID="sld_c" Type="CustomKnob" Width="50" Height="50" Max="1" Label="cap")", "<CustomKnob/>")
            + parameterWith (R"(Type="Label" Width="200" Height="10")", R"(<Label Style="Italic">x</Label>)")
            + parameterWith (R"(ID="lbl_twin" Type="Label" Width="20" Height="20")", "<Label>first</Label>")
            + parameterWith (R"(ID="lbl_twin" Type="Label" Width="20" Height="20")", "<Label>second</Label>")));
    BuiltUI b (layout);

    // The first label has no ID, so it gets counter 0.
    auto* first = b.ui.findLabel ("_unnamed_label_0");
    ASSERT_NE (first, nullptr);
    EXPECT_EQ (first->getText(), "First line\nSecond line");
    EXPECT_TRUE (first->getFont().isBold());
    EXPECT_TRUE (first->getFont().isItalic());
    // The font is 26 high in a 30-high label. The italic label below is 8 high in a 10-high label.
    EXPECT_EQ (first->getFont().getHeight(), 26.0f);
    EXPECT_EQ (first->getJustificationType(), juce::Justification (juce::Justification::centred));
    EXPECT_EQ (first->findColour (juce::Label::textColourId), juce::Colour (0xff102030));

    // The knob's caption counts: the next unnamed label is number 2.
    auto* second = b.ui.findLabel ("_unnamed_label_2");
    ASSERT_NE (second, nullptr);
    EXPECT_FALSE (second->getFont().isBold());
    EXPECT_TRUE (second->getFont().isItalic());
    EXPECT_EQ (second->getFont().getHeight(), 8.0f);

    // When two labels share an id, findLabel returns the first one built. The look-up is
    // case-sensitive, so "lbl_Twin" finds nothing.
    ASSERT_NE (b.ui.findLabel ("lbl_twin"), nullptr);
    EXPECT_EQ (b.ui.findLabel ("lbl_twin")->getText(), "first");
    EXPECT_EQ (b.ui.findLabel ("lbl_Twin"), nullptr);
    // Captions have no id: the empty id finds the first of them.
    EXPECT_EQ (b.ui.findLabel (""), b.captionsOf (b.control ("P", "sld_c"))[0]);
}

// The page named by src is loaded into the editor, and the caret is left at the start.
// Scroll="false" hides the scrollbars. The id is kept as the component ID and the name is left
// empty.
TEST (PluginUIReading, HtmlViewShowsItsEmbeddedPage)
{
    BuiltUI b (layoutWith (panelWith (
        "P", parameterWith (R"(ID="text_view" Type="HtmlView" Width="400" Height="300")",
                            R"(<HtmlView src="help.htm" Color="0xFF102030" Scroll="false"/>)"))));
    auto* view = dynamic_cast<QorHtmlTextEdit*> (b.control ("P", "text_view"));
    ASSERT_NE (view, nullptr);
    EXPECT_FALSE (view->getTextEditor().isEmpty());
    EXPECT_EQ (view->getTextEditor().getCaretPosition(), 0);
    EXPECT_FALSE (view->getTextEditor().areScrollbarsShown());
    EXPECT_FALSE (view->mobileStyle);
    EXPECT_EQ (view->getComponentID(), "text_view");
    EXPECT_EQ (view->getName(), "");
}

TEST (PluginUIReading, CaptionPlacesAndSliderSettings)
{
    const auto layout = layoutWith (panelWith (
        "P",
        parameterWith (R"(ID="sld_inc" Type="Slider" Label="Gain" PosX="10" PosY="10" Width="200" Height="30" Max="1")",
                       R"(<Slider LabelWidth="60"/>)")
            + parameterWith (
                R"(ID="sld_vert" Type="Slider" Label="Up" PosX="10" PosY="100" Width="40" Height="200" Max="1" Step="0.1")",
                R"(<Slider Orientation="Vertical"/>)")
            + parameterWith (R"(ID="sld_fader" Type="ImgSlider" PosX="300" PosY="10" Width="40" Height="300" Max="1")",
                             R"(<ImgSlider SliderImage="menu.png"/>)")
            + parameterWith (R"(ID="cmb_left" Type="CustomComboBox" Label="L" PosX="400" PosY="10" Width="100" Height="30")",
                             "<CustomComboBox/>")
            + parameterWith (R"(ID="cmb_top" Type="CustomComboBox" Label="T" PosX="400" PosY="60" Width="100" Height="10")",
                             R"(<CustomComboBox LabelPosition="Top"/>)")
            + parameterWith (R"(ID="cmb_none" Type="CustomComboBox" PosX="400" PosY="100" Width="100" Height="30")",
                             "<CustomComboBox/>")
            + parameterWith (R"(ID="cmb_edit" Type="ComboBox" Label="E" PosX="400" PosY="150" Width="100" Height="30")",
                             R"(<ComboBox Editable="TRUE"><Item ID="0" Text="zero"/><Item ID="4" Text=""/><Item ID="5" Text="five"/></ComboBox>)")
            + parameterWith (R"(ID="cmb_one" Type="ComboBox" PosX="400" PosY="200" Width="100" Height="30")",
                             R"(<ComboBox Editable="1" LabelPosition="Left"/>)")
            + parameterWith (R"(ID="btn_r1" Type="RadioButton" Label="a" Width="10" Height="10")",
                             R"(<RadioButton Edge="left" OffColor="0xFFFFFFFF" OnColor="0xFF000000"/>)")
            + parameterWith (R"(ID="btn_r2" Type="RadioButton" Label="b" Width="10" Height="10")", "<RadioButton/>")));
    BuiltUI b (layout);

    auto* inc = dynamic_cast<juce::Slider*> (b.control ("P", "sld_inc"));
    ASSERT_NE (inc, nullptr);
    // LabelWidth reserves room for the caption at the left. The slider moves right by 60 and
    // shrinks by 60: (10 + 60, 10, 200 - 60, 30) = (70, 10, 140, 30).
    EXPECT_EQ (inc->getBounds(), juce::Rectangle<int> (70, 10, 140, 30));
    EXPECT_EQ (inc->getTextBoxPosition(), juce::Slider::TextBoxRight);
    EXPECT_EQ (inc->getNumDecimalPlacesToDisplay(), 2);
    ASSERT_EQ (b.captionsOf (inc).size(), 1u);
    EXPECT_TRUE (b.captionsOf (inc)[0]->isAttachedOnLeft());

    auto* vert = dynamic_cast<juce::Slider*> (b.control ("P", "sld_vert"));
    ASSERT_NE (vert, nullptr);
    // A vertical orientation gives no text box, and its caption is not attached on the left.
    EXPECT_EQ (vert->getSliderStyle(), juce::Slider::LinearVertical);
    EXPECT_EQ (vert->getTextBoxPosition(), juce::Slider::NoTextBox);
    EXPECT_FALSE (b.captionsOf (vert)[0]->isAttachedOnLeft());
    EXPECT_EQ (vert->getMouseDragSensitivity(), 200);

    // The image fader's drag sensitivity is 128, while the vertical plain slider above has 200.
    EXPECT_EQ (dynamic_cast<juce::Slider*> (b.control ("P", "sld_fader"))->getMouseDragSensitivity(), 128);

    struct ComboCaption
    {
        const char* id;
        int captions;
        bool onLeft;
    };

    // A custom combo box puts its caption on the left unless LabelPosition is Top, and it has no
    // caption without a Label. A plain ComboBox puts its caption off the left by default.
    // LabelPosition="Left" gives it a left caption even when the parameter has no Label.
    for (auto c : { ComboCaption { "cmb_left", 1, true }, ComboCaption { "cmb_top", 1, false },
                    ComboCaption { "cmb_none", 0, false }, ComboCaption { "cmb_edit", 1, false },
                    ComboCaption { "cmb_one", 1, true } })
    {
        auto captions = b.captionsOf (b.control ("P", c.id));
        ASSERT_EQ ((int) captions.size(), c.captions) << c.id;

        if (c.captions > 0)
        {
            EXPECT_EQ (captions[0]->isAttachedOnLeft(), c.onLeft) << c.id;
        }
    }

    auto* edit = dynamic_cast<juce::ComboBox*> (b.control ("P", "cmb_edit"));
    ASSERT_NE (edit, nullptr);
    // Editable accepts "TRUE" in any case, but cmb_one shows that "1" does not make a combo box
    // editable. The Mouse attribute of labels reads "1" differently.
    EXPECT_TRUE (edit->isTextEditable());
    EXPECT_EQ (edit->getNumItems(), 1); // no item with id 0 or an empty text
    EXPECT_EQ (edit->getItemText (0), "five");
    EXPECT_FALSE (dynamic_cast<juce::ComboBox*> (b.control ("P", "cmb_one"))->isTextEditable());

    auto* r1 = dynamic_cast<juce::TextButton*> (b.control ("P", "btn_r1"));
    auto* r2 = dynamic_cast<juce::TextButton*> (b.control ("P", "btn_r2"));
    ASSERT_NE (r1, nullptr);
    ASSERT_NE (r2, nullptr);
    // Edge="left" in lower case leaves r1 joined on its right side only. r2 has no Edge and is
    // joined on both sides.
    EXPECT_FALSE (r1->isConnectedOnLeft());
    EXPECT_TRUE (r1->isConnectedOnRight());
    EXPECT_TRUE (r2->isConnectedOnLeft());
    EXPECT_TRUE (r2->isConnectedOnRight());
    EXPECT_EQ (r1->findColour (juce::TextButton::textColourOffId), juce::Colour (0xff000000));
    EXPECT_EQ (r1->findColour (juce::TextButton::textColourOnId), juce::Colour (0xffffffff));
    // A radio button's clicks toggle its state, unlike a text button's.
    EXPECT_TRUE (r1->getClickingTogglesState());
}

TEST (PluginUIReading, TypeSettings)
{
    const auto layout = layoutWith (panelWith (
        "P",
        parameterWith (R"(ID="sld_off" Type="ImgKnob" PosX="10" Width="63" Height="352" Max="1" Default="0.25")",
                       R"(<ImgKnob KnobImage="KQ_16.png" Frames="10" Disabled="True"/>)")
            + parameterWith (R"(ID="sld_steps" Type="Slider" PosX="100" Width="120" Height="30" Min="1" Max="5" Step="1")",
                             R"(<Slider Orientation="IncDec"/>)")
            + parameterWith (R"(ID="sld_box" Type="CustomKnob" PosX="100" PosY="100" Width="60" Height="60" Max="1")",
                             R"(<CustomKnob ShowTextBox="true" LabelPosition="Left"/>)")
            + parameterWith (R"(ID="btn_go" Type="TextButton" Label="Go" PosX="300" PosY="100" Width="80" Height="30")"
                             R"( Shadow="0x40000000,4,2,3")",
                             R"(<TextButton Color="0xFF336699"/>)")
            + parameterWith (R"(ID="btn_r" Type="RadioButton" Label="R" PosX="300" PosY="200" Width="40" Height="30" Default="0.2")",
                             R"(<RadioButton GroupID="3"/>)")
            + parameterWith (R"(ID="btn_t" Type="ToggleButton" Label="Tick" PosX="300" PosY="250" Width="80" Height="30" Default="-1")")
            + parameterWith (R"(ID="vu_n" Type="NeedleVuMeter" PosX="400" Width="63" Height="35")",
                             R"(<NeedleVuMeter BackgroundImage="menu.png" NeedleImage="KQ_16.png" Frames="10"/>)")));
    BuiltUI b (layout);

    // Disabled="True" disables the image knob without reversing it, and it still takes its Default
    // of 0.25.
    auto* off = dynamic_cast<ImgRotaryKnob*> (b.control ("P", "sld_off"));
    ASSERT_NE (off, nullptr);
    EXPECT_FALSE (off->isEnabled());
    EXPECT_FALSE (off->isReversed());
    EXPECT_EQ (off->getValue(), 0.25);

    auto* steps = dynamic_cast<juce::Slider*> (b.control ("P", "sld_steps"));
    ASSERT_NE (steps, nullptr);
    // Orientation "IncDec" gives step buttons. The range is 1 to 5 with step 1.
    EXPECT_EQ (steps->getSliderStyle(), juce::Slider::IncDecButtons);
    EXPECT_EQ (steps->getInterval(), 1.0);
    EXPECT_EQ (steps->getValue(), 1.0); // "Default" 0 lies below the range
    EXPECT_EQ (steps->findColour (juce::Slider::trackColourId), juce::Colour (0xff555555));
    // The slider uses the UI's shared look-and-feel, whose track colour is 0xff555555.
    EXPECT_EQ (&steps->getLookAndFeel(), &b.ui.lookAndFeel);

    auto* box = dynamic_cast<QorCustomKnob*> (b.control ("P", "sld_box"));
    ASSERT_NE (box, nullptr);
    // ShowTextBox="true" puts an editable text box below the knob. LabelPosition="Left" sets the
    // caption's side separately.
    EXPECT_EQ (box->getTextBoxPosition(), juce::Slider::TextBoxBelow);
    EXPECT_TRUE (box->isTextBoxEditable());
    ASSERT_EQ (b.captionsOf (box).size(), 1u);
    EXPECT_TRUE (b.captionsOf (box)[0]->isAttachedOnLeft());

    auto* go = dynamic_cast<juce::TextButton*> (b.control ("P", "btn_go"));
    ASSERT_NE (go, nullptr);
    EXPECT_EQ (go->getButtonText(), "Go");
    EXPECT_EQ (go->findColour (juce::TextButton::buttonColourId), juce::Colour (0xff336699));
    EXPECT_FALSE (go->getClickingTogglesState());
    ASSERT_EQ (b.ui.shadows.size(), 1);
    // The shadow covers the button moved by the offset and widened by the radius. (300, 100, 80,
    // 30) moved by (2, 3) becomes (302, 103, 80, 30), and expanding by 4 gives (298, 99, 88, 38).
    EXPECT_EQ (b.ui.shadows[0]->getBounds(), go->getBounds().translated (2, 3).expanded (4));

    auto* radio = dynamic_cast<juce::TextButton*> (b.control ("P", "btn_r"));
    ASSERT_NE (radio, nullptr);
    EXPECT_EQ (radio->getRadioGroupId(), 3);
    // Default 0.2 is above 0, so the radio button starts on. The toggle's Default of -1 leaves it
    // off.
    EXPECT_TRUE (radio->getToggleState()); // Default above 0

    auto* tick = dynamic_cast<juce::ToggleButton*> (b.control ("P", "btn_t"));
    ASSERT_NE (tick, nullptr);
    EXPECT_EQ (tick->getButtonText(), "Tick");
    EXPECT_FALSE (tick->getToggleState());

    auto* needle = dynamic_cast<NeedleVuMeter*> (b.control ("P", "vu_n"));
    ASSERT_NE (needle, nullptr);
    // The needle starts at frame 0 of its 10-frame strip. Building the whole page sends no report.
    EXPECT_EQ (needle->getCurrentFrame(), 0);
    EXPECT_EQ (needle->getFilmstrip().getFrameCount(), 10);
    EXPECT_TRUE (b.reports.empty());
}

//==============================================================================
TEST (PluginUIPages, ShowPanelLookUpsAndTabChanges)
{
    const auto label = [] (const char* id)
    {
        return parameterWith (juce::String ("ID=\"") + id + R"(" Type="Label" Width="20" Height="20")",
                              "<Label>x</Label>");
    };
    // Two pages share the name SETTINGS, and each page holds one label so look-ups can tell the
    // pages apart.
    BuiltUI b (layoutWith (panelWith ("MAIN", label ("lbl_a")) + panelWith ("SETTINGS", label ("lbl_b"))
                           + panelWith ("SETTINGS", label ("lbl_c"))));
    std::vector<int> changes;
    // onTabChanged receives the new tab index. It is set after building, so only the showPanel
    // calls below are recorded.
    b.ui.onTabChanged = [&changes] (int index) { changes.push_back (index); };

    EXPECT_EQ (b.ui.tabs->getCurrentTabIndex(), 0);
    b.ui.showPanel ("SETTINGS"); // the last of two wins
    EXPECT_EQ (b.ui.tabs->getCurrentTabIndex(), 2);
    // Page names are case-sensitive, and an unknown name leaves the current tab alone. Neither
    // call changes the tab, so neither adds an entry to changes.
    b.ui.showPanel ("settings");
    b.ui.showPanel ("NOWHERE");
    EXPECT_EQ (b.ui.tabs->getCurrentTabIndex(), 2);
    b.ui.showPanel ("MAIN");
    // Only real changes are recorded: to index 2, then back to 0.
    EXPECT_EQ (changes, (std::vector<int> { 2, 0 }));

    // The page by name is the first; page coordinates start one pixel right of the UI's.
    EXPECT_EQ (b.ui.tabs->getTabContentComponentByName ("SETTINGS"), b.ui.panels[1]);
    EXPECT_EQ (b.ui.tabs->getTabContentComponentByName ("Settings"), nullptr);
    // The default 640 by 480 UI gives each page a 638 by 479 area.
    EXPECT_EQ (b.ui.panels[0]->getBounds(), juce::Rectangle<int> (1, 0, 638, 479));

    // findComponentByID: direct children of the start, then one path downward.
    EXPECT_EQ (b.ui.findComponentByID ("lbl_a", b.page ("MAIN")), b.ui.findLabel ("lbl_a"));
    // lbl_b sits on another page, which is not below MAIN, so it is not found.
    EXPECT_EQ (b.ui.findComponentByID ("lbl_b", b.page ("MAIN")), nullptr);
    EXPECT_EQ (b.ui.findComponentByID ("lbl_a", b.page ("MAIN"), 5), b.ui.findLabel ("lbl_a"));
    // From the UI: tabs (child 0) then its child 1, which is the shown page.
    EXPECT_EQ (b.ui.findComponentByID ("lbl_a"), b.ui.findLabel ("lbl_a"));
    // The downward path from the UI runs through whichever page is shown. After this switch, lbl_a
    // is out of reach and lbl_c on the shown second SETTINGS page is found.
    b.ui.showPanel ("SETTINGS");
    EXPECT_EQ (b.ui.findComponentByID ("lbl_a"), nullptr);
    EXPECT_EQ (b.ui.findComponentByID ("lbl_c"), b.ui.findLabel ("lbl_c"));
}

TEST (PluginUIPages, OnePageHidesTheTabBarAndHiddenUIDoesNotLayOut)
{
    BuiltUI one (layoutWith (panelWith ("ONLY", "")), false);
    // With one page the tab bar takes no space. With two it is 30 deep.
    EXPECT_EQ (one.ui.tabs->getTabBarDepth(), 0);

    BuiltUI two (layoutWith (panelWith ("A", "") + panelWith ("B", "")), false);
    EXPECT_EQ (two.ui.tabs->getTabBarDepth(), 30);

    // A PluginUI built directly gets the layout's 640 by 480 size, but its tabs keep empty bounds,
    // so no layout has happened.
    PluginUI hidden;
    hidden.buildFromXml (layoutWith (panelWith ("A", "")));
    EXPECT_EQ (hidden.getBounds(), juce::Rectangle<int> (0, 0, 640, 480));
    EXPECT_EQ (hidden.tabs->getBounds(), juce::Rectangle<int>());
}

//==============================================================================
namespace
{
// A broken or unusual layout paired with what must still come out of it: the UI's bounds, the page
// names in order, and the number of built controls.
struct FaultyCase
{
    const char* name;
    juce::String text;
    juce::Rectangle<int> size;
    juce::StringArray pages;
    int controls; // components in the control lists
};

// Adds up the sizes of every control list, including groups and shadows, so anything built on any
// page is counted once per list entry.
int countControls (PluginUI& ui)
{
    return ui.groups.size() + ui.imgKnobs.size() + ui.imgButtons.size() + ui.singleImgButtons.size()
           + ui.imgSliders.size() + ui.sliders.size() + ui.comboBoxes.size() + ui.customComboBoxes.size()
           + ui.toggleButtons.size() + ui.textButtons.size() + ui.labels.size() + ui.needleVuMeters.size()
           + ui.htmlViews.size() + ui.textEditors.size() + ui.animations.size() + ui.shadows.size();
}

// A minimal toggle that always builds. It is placed after doubtful parameters to show that reading
// continued past them.
const juce::String kToggle = parameterWith (R"(ID="btn_ok" Type="ToggleButton" Label="ok" Width="10" Height="10")");

// A parameter with id "x", a caption, a range and a shadow, using the given Type and type element.
// Each case only varies the type and its element.
juce::String typed (const char* type, const char* content)
{
    return parameterWith (juce::String (R"(ID="x" Label="cap" Width="50" Height="50" Max="1" Shadow="0xFF000000,2" Type=")")
                              + type + "\"",
                          content);
}

// Text that is not a Product layout gives empty bounds and no pages. The root and MainWindow names
// are found in any case, but Panel, Parameter and the Type attribute must match exactly, while a
// type element is found in any case. Controls whose required picture, type element or range is
// missing are skipped, and so is a nameless panel with its controls. Missing optional pictures and
// fonts are tolerated. Two device-settings panels are both kept in the standalone process.
const std::vector<FaultyCase> kFaultyLayouts {
    { "not XML", "<Product Width=\"10\" Height=\"10\"><MainWindow>", {}, {}, 0 },
    { "empty text", "", {}, {}, 0 },
    { "another root", "<Layout Width=\"10\" Height=\"10\"/>", {}, {}, 0 },
    { "root in lower case", layoutWith (panelWith ("P", kToggle), "width=\"1\" Width=\"30\" Height=\"20\"").replace ("Product", "product"),
      { 0, 0, 30, 20 }, { "P" }, 1 },
    { "no main window", "<Product Width=\"30\" Height=\"20\"><Panel Name=\"P\"/></Product>", { 0, 0, 30, 20 }, {}, 0 },
    { "main window in another case", "<Product Width=\"30\" Height=\"20\"><mainWINDOW><Panel Name=\"P\"/></mainWINDOW></Product>",
      { 0, 0, 30, 20 }, { "P" }, 0 },
    { "panel in lower case", layoutWith ("<panel Name=\"P\">" + kToggle + "</panel>" + panelWith ("Q", "")),
      { 0, 0, 640, 480 }, { "Q" }, 0 },
    { "parameter in another case and text between elements",
      layoutWith (panelWith ("P", "some text <parameter Type=\"ToggleButton\"/>" + kToggle + "<Other/>")),
      { 0, 0, 640, 480 }, { "P" }, 1 },
    { "unknown type", layoutWith (panelWith ("P", typed ("Knob", "<Knob/>") + kToggle)), { 0, 0, 640, 480 }, { "P" }, 1 },
    { "type in another case", layoutWith (panelWith ("P", typed ("customknob", "<CustomKnob/>"))), { 0, 0, 640, 480 },
      { "P" }, 0 },
    { "type element in another case is found",
      layoutWith (panelWith ("P", typed ("CustomKnob", "<customKNOB/>"))), { 0, 0, 640, 480 }, { "P" }, 3 },
    { "missing required picture",
      layoutWith (panelWith ("P", typed ("ImgKnob", R"(<ImgKnob KnobImage="nothere.png"/>)")
                                      + typed ("ImgButton", "<ImgButton/>")
                                      + typed ("SingleImgButton", R"(<SingleImgButton ButtonImage="menu.jpg"/>)")
                                      + typed ("ImgSlider", R"(<ImgSlider SliderImage=""/>)")
                                      + typed ("NeedleVuMeter", R"(<NeedleVuMeter BackgroundImage="menu.png"/>)")
                                      + typed ("ImgAnimation", R"(<ImgAnimation AnimationImage="KQ-16.png"/>)"))),
      { 0, 0, 640, 480 }, { "P" }, 0 },
    { "missing optional pictures and font",
      layoutWith (panelWith ("P", typed ("ImgSlider", R"(<ImgSlider SliderImage="menu.png" SliderBackground="no.png"/>)")
                                      + typed ("NeedleVuMeter", R"(<NeedleVuMeter BackgroundImage="no.png" NeedleImage="KQ_v.png" Frames="2"/>)")
                                      + typed ("Label", R"(<Label FontFace="no.ttf">t</Label>)")
                                      + typed ("HtmlView", R"(<HtmlView src="no.htm"/>)")
                                      + typed ("Label", R"(<Label FontFace="menu.png">not a font</Label>)"))),
      { 0, 0, 640, 480 }, { "P" }, 5 },
    { "a picture that does not decode",
      layoutWith (panelWith ("P", typed ("ImgKnob", R"(<ImgKnob KnobImage="MainUI.xml" Frames="3"/>)"),
                             R"(Background="help.htm")")),
      { 0, 0, 640, 480 }, { "P" }, 1 },
    { "missing type element",
      layoutWith (panelWith ("P", typed ("CustomKnob", "") + typed ("CustomSlider", "<CustomKnob/>")
                                      + typed ("Label", "just text") + typed ("ComboBox", "") + typed ("RockerSwitch", "")
                                      + typed ("TextButton", "") + typed ("HtmlView", "") + kToggle)),
      { 0, 0, 640, 480 }, { "P" }, 1 },
    { "slider without a range",
      layoutWith (panelWith ("P", parameterWith (R"(ID="a" Type="CustomSlider" Width="50" Height="10")", "<CustomSlider/>")
                                      + parameterWith (R"(ID="b" Type="CustomKnob" Width="50" Height="50" Min="1" Max="0")", "<CustomKnob/>")
                                      + parameterWith (R"(ID="c" Type="Slider" Width="50" Height="50" Max="1" Step="-1")", "<Slider/>")
                                      + parameterWith (R"(ID="d" Type="ImgSlider" Max="1")", R"(<ImgSlider SliderImage="menu.png"/>)"))),
      { 0, 0, 640, 480 }, { "P" }, 1 },
    { "nameless panel",
      layoutWith (panelWith ("A", kToggle) + "<Panel ID=\"p\" Name=\"\">" + kToggle + "</Panel>" + panelWith ("B", kToggle)),
      { 0, 0, 640, 480 }, { "A", "B" }, 2 },
    { "device settings twice",
      layoutWith (panelWith ("D1", kToggle, R"(SpecialFunction="AudioMidiSettings" WithCloseButton="yes")")
                  + panelWith ("D2", kToggle, R"(SpecialFunction="AudioMidiSettings" WithCloseButton="yes")")),
      { 0, 0, 640, 480 }, { "D1", "D2" }, 2 },
};
} // namespace

TEST (PluginUIFaultyLayouts, BuildWhatCanBeBuilt)
{
    for (auto& c : kFaultyLayouts)
    {
        SCOPED_TRACE (c.name);
        BuiltUI b (c.text);
        // Setting the current size again forces a fresh layout over whatever was built, however
        // partial.
        b.ui.setSize (b.ui.getWidth(), b.ui.getHeight()); // still usable
        EXPECT_EQ (b.ui.getBounds(), c.size);
        EXPECT_EQ (b.ui.tabs->getTabNames(), c.pages);
        // The panels list and the tabs must agree in count and order, even when pages were
        // skipped.
        EXPECT_EQ (b.ui.panels.size(), c.pages.size());

        for (int i = 0; i < c.pages.size(); ++i)
            EXPECT_EQ (b.ui.tabs->getTabContentComponent (i), b.ui.panels[i]);

        // Reading a faulty layout must not report any value either.
        EXPECT_EQ (countControls (b.ui), c.controls);
        EXPECT_TRUE (b.reports.empty());
    }
}

// In a plug-in, a page with SpecialFunction="AudioMidiSettings" is left out together with its
// controls. The pages on either side remain, and no toggle or text button is built.
TEST (PluginUIFaultyLayouts, DeviceSettingsPanelInThePlugInIsLeftOut)
{
    ScopedPluginProcess plugin;
    BuiltUI b (layoutWith (panelWith ("A", "") + panelWith ("D", kToggle, R"(SpecialFunction="AudioMidiSettings")")
                           + panelWith ("B", "")));
    EXPECT_EQ (b.ui.tabs->getTabNames(), juce::StringArray ({ "A", "B" }));
    EXPECT_EQ (b.ui.toggleButtons.size(), 0);
    EXPECT_EQ (b.ui.textButtons.size(), 0);
}
