// The shipped layout "MainUI.xml" through the real layout reader, as the plug-in and as
// the standalone application build it: every control with its class, place, caption and
// shadow, the pictures and settings the controls carry, and pictures of the pages.

#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "PluginUITestSupport.h"
#include "TestSupport.h"
#include "WidgetTestTools.h"
#include "core/ParameterSpec.h"
#include "widgets/QorCustomKnob.h"
#include "widgets/QorCustomSlider.h"
#include "widgets/QorRockerSwitch.h"

using namespace kestrum::test;

namespace
{
using KindCheck = bool (*) (const juce::Component*);

// One control the shipped layout must produce: its page, id, exact class, bounds, caption text,
// and whether a shadow stands behind it.
struct ExpectedControl
{
    const char* page;
    const char* id;
    // Points at isExactly<T>, so a subclass of the expected class fails the check too.
    KindCheck kind;
    juce::Rectangle<int> bounds;
    const char* caption = nullptr; // nullptr: no caption
    // true requires exactly one shadower with the bounds worked out in expectControl; false
    // requires none.
    bool shadow = false;
};

// Short names for the exact-class checks used most in the table below.
const KindCheck singleImg = &isExactly<SingleFrameImgButton>;
const KindCheck customCombo = &isExactly<QorCustomComboBox>;
const KindCheck customKnob = &isExactly<QorCustomKnob>;
const KindCheck customSlider = &isExactly<QorCustomSlider>;
const KindCheck imgKnob = &isExactly<ImgRotaryKnob>;

// Every control of the shipped layout, in document order (the heading label of SETTINGS
// is named after the nine captions of MAIN made before it).
const std::vector<ExpectedControl> kShippedControls {
    { "MAIN", "btn_OpenMenu", singleImg, { 356, 20, 32, 32 } },
    { "MAIN", "cmb_SelectProgram", customCombo, { 392, 20, 240, 32 } },
    { "MAIN", "btn_Write", singleImg, { 638, 20, 32, 32 } },
    { "MAIN", "btn_Prev", singleImg, { 672, 20, 32, 32 } },
    { "MAIN", "btn_Next", singleImg, { 710, 20, 32, 32 } },
    { "MAIN", "cmb_FileMenu", customCombo, { 356, 22, 34, 34 } },
    { "MAIN", "btn_Help", singleImg, { 920, 85, 40, 40 } },
    { "MAIN", "btn_Settings", singleImg, { 970, 85, 40, 40 } },
    { "MAIN", "sld_Volume", customKnob, { 865, 78, 50, 50 }, "" },
    { "MAIN", "sld_DB_16", imgKnob, { 27, 138, 63, 352 } },
    { "MAIN", "sld_DB_8", imgKnob, { 94, 138, 63, 352 } },
    { "MAIN", "sld_DB_4", imgKnob, { 161, 138, 63, 352 } },
    { "MAIN", "sld_DB_IV", imgKnob, { 228, 138, 63, 352 } },
    { "MAIN", "sld_DB_s", imgKnob, { 358, 138, 63, 352 } },
    { "MAIN", "sld_DB_m", imgKnob, { 425, 138, 63, 352 } },
    { "MAIN", "btn_VIB", &isExactly<ImgToggleButton>, { 560, 234, 41, 129 } },
    { "MAIN", "sld_DelayLevel", customSlider, { 700, 220, 150, 30 }, "DELAY LEVEL", true },
    { "MAIN", "sld_DelayTime", customSlider, { 700, 280, 150, 30 }, "TIME", true },
    { "MAIN", "sld_DelayFeedback", customSlider, { 700, 340, 150, 30 }, "REPEAT", true },
    { "MAIN", "sld_DelaySpread", customSlider, { 700, 400, 150, 30 }, "SPREAD", true },
    { "MAIN", "sld_ReverbLevel", customSlider, { 860, 220, 150, 30 }, "REVERB LEVEL", true },
    { "MAIN", "sld_ReverbDecay", customSlider, { 860, 280, 150, 30 }, "DECAY", true },
    { "MAIN", "sld_ReverbDamp", customSlider, { 860, 340, 150, 30 }, "DAMP", true },
    { "MAIN", "sld_ReverbSize", customSlider, { 860, 400, 150, 30 }, "SIZE", true },

    { "SETTINGS", "_unnamed_label_9", &isExactly<juce::Label>, { 5, 5, 400, 30 } },
    { "SETTINGS", "btn_Settings_close", singleImg, { 978, 5, 40, 40 } },
    { "SETTINGS", "cmb_GlobalTuning", customCombo, { 10, 100, 200, 30 }, "Global Tuning:" },
    { "SETTINGS", "cmb_MidiChannel", customCombo, { 10, 170, 200, 30 }, "MIDI Channel:" },
    { "SETTINGS", "btn_ReceiveMidiPC", &isExactly<QorRockerSwitch>, { 10, 240, 200, 30 }, "Receive Program Change:" },
    { "SETTINGS", "btn_ReceiveMidiCC", &isExactly<QorRockerSwitch>, { 10, 310, 200, 30 }, "Receive Control Change:" },
    { "SETTINGS", "sld_TuneC", customKnob, { 300, 200, 60, 60 }, "" },
    { "SETTINGS", "sld_TuneD", customKnob, { 400, 200, 60, 60 }, "" },
    { "SETTINGS", "sld_TuneE", customKnob, { 500, 200, 60, 60 }, "" },
    { "SETTINGS", "sld_TuneF", customKnob, { 600, 200, 60, 60 }, "" },
    { "SETTINGS", "sld_TuneG", customKnob, { 700, 200, 60, 60 }, "" },
    { "SETTINGS", "sld_TuneA", customKnob, { 800, 200, 60, 60 }, "" },
    { "SETTINGS", "sld_TuneB", customKnob, { 900, 200, 60, 60 }, "" },
    { "SETTINGS", "sld_TuneCs", customKnob, { 350, 130, 60, 60 }, "" },
    { "SETTINGS", "sld_TuneDs", customKnob, { 450, 130, 60, 60 }, "" },
    { "SETTINGS", "sld_TuneFs", customKnob, { 650, 130, 60, 60 }, "" },
    { "SETTINGS", "sld_TuneGs", customKnob, { 750, 130, 60, 60 }, "" },
    { "SETTINGS", "sld_TuneAs", customKnob, { 850, 130, 60, 60 }, "" },
    { "SETTINGS", "sld_VibRate", customKnob, { 300, 370, 80, 80 }, "Vibrato Rate" },
    { "SETTINGS", "sld_VibDepth", customKnob, { 450, 370, 80, 80 }, "Vibrato Depth" },
    { "SETTINGS", "sld_Leakage", customKnob, { 600, 370, 80, 80 }, "Leakage" },
    { "SETTINGS", "sld_KeyClick", customKnob, { 750, 370, 80, 80 }, "Key Click" },
    { "SETTINGS", "sld_Pedal", customKnob, { 900, 370, 80, 80 }, "Pedal" },

    { "HELP", "lbl_VersionInfo", &isExactly<juce::Label>, { 5, 10, 300, 22 } },
    { "HELP", "btn_Help_back", singleImg, { 820, 10, 24, 24 } },
    { "HELP", "btn_Help_search", singleImg, { 860, 10, 24, 24 } },
    { "HELP", "btn_Help_next", singleImg, { 900, 10, 24, 24 } },
    { "HELP", "btn_Help_close", singleImg, { 978, 5, 40, 40 } },
    { "HELP", "text_Help", &isExactly<QorHtmlTextEdit>, { 5, 60, 1014, 448 } },
};

// Built only by the standalone application, so it is kept out of kShippedControls, and the plug-in
// test checks that it is absent.
const ExpectedControl kDeviceSettingsButton { "SETTINGS", "btn_OpenDeviceSettings", &isExactly<juce::TextButton>,
                                              { 10, 430, 140, 30 } };

/** How many components with this id lie on any page. */
int countOnPages (PluginUI& ui, const juce::String& id)
{
    int n = 0;

    // Only direct children of each page are counted, not components nested inside them.
    for (auto* page : ui.panels)
        for (auto* child : page->getChildren())
            n += child->getComponentID() == id ? 1 : 0;

    return n;
}

// Checks one control: its class, its bounds, that its id appears once across all pages, its
// caption, and its shadow.
void expectControl (BuiltUI& b, const ExpectedControl& e)
{
    SCOPED_TRACE (e.id);
    auto* c = b.control (e.page, e.id);
    ASSERT_NE (c, nullptr);
    // On a wrong class the actual type name is printed.
    EXPECT_TRUE (e.kind (c)) << typeid (*c).name();
    EXPECT_EQ (c->getBounds(), e.bounds);
    EXPECT_EQ (countOnPages (b.ui, e.id), 1);

    const auto captions = b.captionsOf (c);

    if (e.caption == nullptr)
    {
        // A nullptr caption means no caption label at all. "" means a caption with empty text, as
        // the knobs have.
        EXPECT_TRUE (captions.empty());
    }
    else
    {
        ASSERT_EQ (captions.size(), 1u);
        EXPECT_EQ (captions[0]->getText(), e.caption);
        EXPECT_FALSE (captions[0]->isAttachedOnLeft()); // every caption of the layout sits above
        // The caption's bottom touches the control's top, under the same parent.
        EXPECT_EQ (captions[0]->getBottom(), c->getY());
        EXPECT_EQ (captions[0]->getParentComponent(), c->getParentComponent());
    }

    // A shadower stands behind its control, grown by the radius and moved by the offset.
    int shadowsFound = 0;

    // For a 150 × 30 slider at 700, 220 the shadower must be at 691, 211 with size 170 × 50: moved
    // by 1, then grown by 10 on each side.
    for (auto* s : b.ui.shadows)
        if (s->getParentComponent() == c->getParentComponent()
            && s->getBounds() == c->getBounds().translated (1, 1).expanded (10))
            ++shadowsFound;

    EXPECT_EQ (shadowsFound, e.shadow ? 1 : 0);
}

void expectPages (BuiltUI& b, const juce::StringArray& names)
{
    // Tab names must come in this order, and each tab shows the matching panel, described as
    // "Panel: " followed by its name.
    EXPECT_EQ (b.ui.tabs->getTabNames(), names);
    ASSERT_EQ (b.ui.panels.size(), names.size());

    for (int i = 0; i < names.size(); ++i)
    {
        EXPECT_EQ (b.ui.tabs->getTabContentComponent (i), b.ui.panels[i]);
        EXPECT_EQ (b.ui.panels[i]->getDescription(), "Panel: " + names[i]);
    }
}
} // namespace

TEST (PluginUIShippedLayout, PluginBuildsThreePagesWithEveryControlInPlace)
{
    // With the plug-in process marker the interface is built as the plug-in, so no device-settings
    // page or button appears.
    ScopedPluginProcess plugin;
    BuiltUI b (shippedLayoutText());

    EXPECT_EQ (b.ui.getBounds(), juce::Rectangle<int> (0, 0, 1024, 512));
    EXPECT_EQ (b.ui.tabs->getBounds(), b.ui.getLocalBounds());
    EXPECT_EQ (b.ui.productCode, "");
    EXPECT_EQ (b.ui.productName, "Qor Plugin");
    expectPages (b, { "MAIN", "SETTINGS", "HELP" });

    const juce::StringArray ids { "panel_main", "panel_settings", "panel_help" };
    const juce::Array<juce::Colour> tabColours { juce::Colour (0xff000000), juce::Colour (0xff33312d),
                                                 juce::Colour (0xff202020) };

    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ (b.ui.panels[i]->getName(), ids[i]);
        EXPECT_EQ (b.ui.tabs->getTabBackgroundColour (i), tabColours[i]);
    }

    for (auto& e : kShippedControls)
        expectControl (b, e);

    EXPECT_EQ (b.control ("SETTINGS", kDeviceSettingsButton.id), nullptr);
    // No audio and MIDI settings component exists in the plug-in.
    EXPECT_EQ (b.ui.audioMidiSettings, nullptr);

    // Nothing else was made: the controls above, 2 groups, 1 background, 8 shadows, and the
    // two labels with 30 captions.
    EXPECT_EQ (b.ui.groups.size(), 2);
    EXPECT_EQ (b.ui.panelBackgrounds.size(), 1);
    EXPECT_EQ (b.ui.shadows.size(), 8);
    // 32 labels: the heading and version labels plus 30 captions. There are 9 on MAIN (the volume
    // knob and eight effect sliders), 4 for the SETTINGS combo boxes and rockers, 12 for the
    // tuning knobs, and 5 for the other knobs.
    EXPECT_EQ (b.ui.labels.size(), 2 + 9 + 4 + 12 + 5);
    // Every listed control except the two labels, which sit in labels instead. A control missing
    // from these lists, or in two of them, would throw the sum off.
    EXPECT_EQ (b.ui.singleImgButtons.size() + b.ui.customComboBoxes.size() + b.ui.sliders.size()
                   + b.ui.imgKnobs.size() + b.ui.imgButtons.size() + b.ui.toggleButtons.size()
                   + b.ui.textButtons.size() + b.ui.htmlViews.size(),
               (int) kShippedControls.size() - 2);
    // Building the layout reports nothing.
    EXPECT_TRUE (b.reports.empty());
}

TEST (PluginUIShippedLayout, StandaloneAddsTheDeviceSettingsPageAndButton)
{
    // Without the plug-in marker the build is the standalone one, which adds a fourth page.
    BuiltUI b (shippedLayoutText());
    expectPages (b, { "MAIN", "SETTINGS", "HELP", "DEVICE SETTINGS" });
    EXPECT_EQ (b.ui.panels[3]->getName(), "panel_device_settings");
    EXPECT_EQ (b.ui.tabs->getTabBackgroundColour (3), juce::Colour (0xff000000));

    for (auto& e : kShippedControls)
        expectControl (b, e);

    expectControl (b, kDeviceSettingsButton);
    auto* openButton = dynamic_cast<juce::TextButton*> (b.control ("SETTINGS", kDeviceSettingsButton.id));
    ASSERT_NE (openButton, nullptr);
    EXPECT_EQ (openButton->getButtonText(), "Device Settings");
    // The open button's colour is black at low alpha.
    EXPECT_EQ (openButton->findColour (juce::TextButton::buttonColourId), juce::Colour (0x20000000));

    auto* close = dynamic_cast<juce::TextButton*> (b.control ("DEVICE SETTINGS", "btn_CloseAudioMidiSettingsPanel"));
    ASSERT_NE (close, nullptr);
    EXPECT_EQ (close->getButtonText(), "CLOSE");
    EXPECT_EQ (close->getBounds(), juce::Rectangle<int> (10, 10, 80, 30));
    EXPECT_EQ (close->findColour (juce::TextButton::buttonColourId), juce::Colour (0x00000000));

    // The device-settings page is shown through the tab bar like any other.
    b.ui.showPanel ("DEVICE SETTINGS");
    // showPanel selects the fourth tab, whose content is the page holding CLOSE.
    EXPECT_EQ (b.ui.tabs->getCurrentTabIndex(), 3);
    EXPECT_EQ (b.ui.tabs->getCurrentContentComponent(), close->getParentComponent());
    close->triggerClick();
    EXPECT_TRUE (deliverPostedMessages());
    // Once posted messages are delivered, the click reports the button's id with value 0 and an
    // empty first field.
    EXPECT_EQ (b.reports, (std::vector<Report> { { "", "btn_CloseAudioMidiSettingsPanel", 0.0 } }));
}

TEST (PluginUIShippedLayout, ControlsCarryTheirPicturesSettingsAndDefaults)
{
    ScopedPluginProcess plugin;
    BuiltUI b (shippedLayoutText());

    // The MAIN page's picture lies under everything.
    auto* main = b.page ("MAIN");
    ASSERT_NE (main, nullptr);
    ASSERT_EQ (b.ui.panelBackgrounds.size(), 1);
    // Child 0 is drawn first, so the background lies under every other control on MAIN.
    EXPECT_EQ (main->getChildComponent (0), b.ui.panelBackgrounds[0]);
    EXPECT_EQ (b.ui.panelBackgrounds[0]->getBounds(), juce::Rectangle<int> (0, 0, 1024, 512));
    EXPECT_TRUE (b.ui.panelBackgrounds[0]->getImage().isValid());

    // Drawbars: ten-frame reversed strips, pulled out fully, drawn as frame 0.
    ASSERT_EQ (b.ui.imgKnobs.size(), 6);

    for (auto* drawbar : b.ui.imgKnobs)
    {
        SCOPED_TRACE (drawbar->getComponentID());
        EXPECT_TRUE (drawbar->getFilmstrip().getImage().isValid());
        EXPECT_EQ (drawbar->getFilmstrip().getFrameCount(), 10);
        EXPECT_TRUE (drawbar->isReversed());
        // The value 1 shows as frame 0 because the strips run reversed.
        EXPECT_EQ (drawbar->getValue(), 1.0);
        EXPECT_EQ (drawbar->getCurrentFrame(), 0);
        // The drag sensitivity of 352 equals the drawbar height, so a drag over the full height
        // sweeps the whole range.
        EXPECT_EQ (drawbar->getMouseDragSensitivity(), 352);
        EXPECT_TRUE (drawbar->isDoubleClickReturnEnabled());
        // A double-click returns the drawbar to 1, fully pulled out.
        EXPECT_EQ (drawbar->getDoubleClickReturnValue(), 1.0);
        EXPECT_TRUE (drawbar->isEnabled());
    }

    auto* vib = dynamic_cast<ImgToggleButton*> (b.control ("MAIN", "btn_VIB"));
    ASSERT_NE (vib, nullptr);
    // The VIB button latches, uses a two-frame strip, and starts off.
    EXPECT_TRUE (vib->isLatch());
    EXPECT_EQ (vib->getFilmstrip().getFrameCount(), 2);
    EXPECT_FALSE (vib->getToggleState());

    const std::map<juce::String, float> opacities { { "btn_OpenMenu", 0.75f }, { "btn_Write", 0.75f },
                                                    { "btn_Prev", 0.75f },     { "btn_Next", 0.75f },
                                                    { "btn_Help", 0.5f },      { "btn_Settings", 0.5f } };

    for (auto& [id, opacity] : opacities)
    {
        auto* button = dynamic_cast<SingleFrameImgButton*> (b.control ("MAIN", id));
        ASSERT_NE (button, nullptr) << id;
        EXPECT_EQ (button->getOpacity(), opacity) << id;
    }

    // Effect sliders: brick-red bars at their defaults, a full sweep over 150 pixels.
    const std::map<juce::String, double> sliderDefaults {
        { "sld_DelayLevel", 0.0 },  { "sld_DelayTime", 0.6 },   { "sld_DelayFeedback", 0.4 }, { "sld_DelaySpread", 1.0 },
        { "sld_ReverbLevel", 0.3 }, { "sld_ReverbDecay", 0.5 }, { "sld_ReverbDamp", 0.5 },    { "sld_ReverbSize", 0.5 }
    };

    for (auto& [id, value] : sliderDefaults)
    {
        auto* slider = dynamic_cast<QorCustomSlider*> (b.control ("MAIN", id));
        ASSERT_NE (slider, nullptr) << id;
        EXPECT_EQ (slider->getSliderColour(), juce::Colour (0xff9d3c2b)) << id;
        EXPECT_EQ (slider->getValue(), value) << id;
        // 150 matches the slider width, as the comment above says.
        EXPECT_EQ (slider->getMouseDragSensitivity(), 150) << id;
        EXPECT_EQ (slider->getMinimum(), 0.0);
        EXPECT_EQ (slider->getMaximum(), 1.0);

        auto captions = b.captionsOf (slider);
        ASSERT_EQ (captions.size(), 1u);
        EXPECT_EQ (captions[0]->findColour (juce::Label::textColourId), juce::Colour (0xffe5e5e5));
        EXPECT_EQ (captions[0]->getFont().getHeight(), 15.0f);
    }

    // Knobs: colours, inner labels, defaults.
    struct KnobCase
    {
        const char* page;
        const char* id;
        juce::uint32 disc, notch;
        const char* inner;
        double value;
    };

    const KnobCase knobs[] = {
        { "MAIN", "sld_Volume", 0xff888084, 0xff282020, "VOL", 0.0 },
        { "SETTINGS", "sld_TuneC", 0xff303030, 0xff909098, "C", 0.5 },
        { "SETTINGS", "sld_TuneCs", 0xff303030, 0xff909098, "C#", 0.5 },
        { "SETTINGS", "sld_TuneAs", 0xff303030, 0xff909098, "A#", 0.5 },
        { "SETTINGS", "sld_Leakage", 0xff303030, 0xff909098, "", 0.0 },
        { "SETTINGS", "sld_Pedal", 0xff9d3c2b, 0xff909098, "", 1.0 },
    };

    for (auto& k : knobs)
    {
        auto* knob = dynamic_cast<QorCustomKnob*> (b.control (k.page, k.id));
        ASSERT_NE (knob, nullptr) << k.id;
        EXPECT_EQ (knob->getKnobColour (juce::Slider::backgroundColourId), juce::Colour (k.disc)) << k.id;
        EXPECT_EQ (knob->getKnobColour (juce::Slider::thumbColourId), juce::Colour (k.notch)) << k.id;
        // "OutlineColor" is empty: the knob keeps its own rim colour.
        EXPECT_EQ (knob->getKnobColour (juce::Slider::textBoxOutlineColourId), juce::Colour (0xff606060)) << k.id;
        EXPECT_EQ (knob->getInnerLabel(), k.inner) << k.id;
        EXPECT_EQ (knob->getValue(), k.value) << k.id;
        // A drag of 128 pixels sweeps a knob's whole range.
        EXPECT_EQ (knob->getMouseDragSensitivity(), 128) << k.id;
    }

    auto vibRateCaption = b.captionsOf (b.control ("SETTINGS", "sld_VibRate"));
    ASSERT_EQ (vibRateCaption.size(), 1u);
    // The Vibrato Rate caption is centred.
    EXPECT_EQ (vibRateCaption[0]->getJustificationType(), juce::Justification (juce::Justification::centred));

    // Combo boxes: items, shown text, colours.
    auto* fileMenu = dynamic_cast<QorCustomComboBox*> (b.control ("MAIN", "cmb_FileMenu"));
    ASSERT_NE (fileMenu, nullptr);
    const std::vector<std::pair<int, juce::String>> fileItems {
        { 1, "Initialize Program" }, { 2, "Delete Program" }, { 3, "Reload Factory Bank" },
        { 0, "-" },                  { 10, "User's Manual" }, { 11, "About" }
    };
    // Six entries, including the separator "-", whose id is 0.
    ASSERT_EQ (fileMenu->getNumItems(), (int) fileItems.size());

    for (int i = 0; i < fileMenu->getNumItems(); ++i)
    {
        EXPECT_EQ (fileMenu->getItem (i)->itemId, fileItems[(size_t) i].first);
        EXPECT_EQ (fileMenu->getItem (i)->getText(), fileItems[(size_t) i].second);
    }

    // 150 ms, the same delay the teardown test below waits past.
    EXPECT_EQ (fileMenu->getAnimationTime(), 150);
    EXPECT_EQ (fileMenu->findColour (juce::ComboBox::backgroundColourId), juce::Colour (0xf8222220));
    EXPECT_EQ (fileMenu->findColour (juce::Label::backgroundColourId), juce::Colour (0x00000000));
    EXPECT_EQ (fileMenu->findColour (juce::ComboBox::textColourId), juce::Colour (0xffa0a0a0));
    EXPECT_EQ (fileMenu->findColour (juce::ComboBox::outlineColourId), juce::Colour (0xff808080));

    auto* programs = dynamic_cast<QorCustomComboBox*> (b.control ("MAIN", "cmb_SelectProgram"));
    ASSERT_NE (programs, nullptr);
    EXPECT_EQ (programs->getNumItems(), 0);
    EXPECT_EQ (programs->getText(), "");
    // The program list's inner label background is opaque, unlike the File menu's transparent one.
    EXPECT_EQ (programs->findColour (juce::Label::backgroundColourId), juce::Colour (0xff2d2c29));

    auto* tuning = dynamic_cast<QorCustomComboBox*> (b.control ("SETTINGS", "cmb_GlobalTuning"));
    auto* channel = dynamic_cast<QorCustomComboBox*> (b.control ("SETTINGS", "cmb_MidiChannel"));
    ASSERT_NE (tuning, nullptr);
    ASSERT_NE (channel, nullptr);
    EXPECT_EQ (tuning->getNumItems(), 21);
    EXPECT_EQ (tuning->getItem (0)->getText(), "A = 430 Hz");
    EXPECT_EQ (tuning->getItem (20)->getText(), "A = 450 Hz");
    // 21 entries run from 430 to 450 Hz; id 11 is selected and shows the 440 Hz default.
    EXPECT_EQ (tuning->getSelectedId(), 11);
    EXPECT_EQ (tuning->getText(), "A = 440 Hz (default)");
    EXPECT_EQ (tuning->findColour (juce::ComboBox::textColourId), juce::Colour (0xffd8d0d0));
    // "BackgroundColor" is empty: the list keeps the colour of the UI's look and feel, which
    // reaches the page while it is shown.
    b.ui.showPanel ("SETTINGS");
    EXPECT_EQ (tuning->findColour (juce::ComboBox::backgroundColourId), juce::Colour (0xfa101010));
    EXPECT_EQ (channel->getNumItems(), 17);
    // The MIDI channel list shows OMNI.
    EXPECT_EQ (channel->getText(), "OMNI");

    auto tuningCaption = b.captionsOf (tuning);
    ASSERT_EQ (tuningCaption.size(), 1u);
    EXPECT_EQ (tuningCaption[0]->findColour (juce::Label::textColourId), juce::Colour (0xffc8c8ca));

    // Rocker switches: on ("YES").
    for (auto* id : { "btn_ReceiveMidiPC", "btn_ReceiveMidiCC" })
    {
        auto* rocker = dynamic_cast<QorRockerSwitch*> (b.control ("SETTINGS", id));
        ASSERT_NE (rocker, nullptr) << id;
        // Both rockers start on.
        EXPECT_TRUE (rocker->getToggleState()) << id;
    }

    // Groups: titles, colours, no component id.
    ASSERT_EQ (b.ui.groups.size(), 2);
    EXPECT_EQ (b.ui.groups[0]->getText(), "TOP OCTAVE OSCILLATOR TUNINGS");
    EXPECT_EQ (b.ui.groups[0]->getBounds(), juce::Rectangle<int> (250, 85, 750, 200));
    EXPECT_EQ (b.ui.groups[1]->getText(), "OTHER SETTINGS");
    EXPECT_EQ (b.ui.groups[1]->getBounds(), juce::Rectangle<int> (250, 300, 750, 200));

    for (auto* group : b.ui.groups)
    {
        EXPECT_EQ (group->getComponentID(), "");
        EXPECT_EQ (group->findColour (juce::GroupComponent::textColourId), juce::Colour (0xffc8c8ca));
        // The outline colour is the text colour darkened by 0.8.
        EXPECT_EQ (group->findColour (juce::GroupComponent::outlineColourId), juce::Colour (0xffc8c8ca).darker (0.8f));
    }

    // The heading label and the version label.
    auto* heading = b.ui.findLabel ("_unnamed_label_9");
    ASSERT_NE (heading, nullptr);
    EXPECT_EQ (heading->getText(), "GLOBAL AND SOUND SETTINGS");
    EXPECT_EQ (heading->getFont().getHeight(), 26.0f);
    EXPECT_EQ (heading->findColour (juce::Label::textColourId), juce::Colour (0xffb0b0b0));
    EXPECT_EQ (heading->getJustificationType(), juce::Justification (juce::Justification::centredLeft));
    bool clicksHere = true, clicksInside = true;
    heading->getInterceptsMouseClicks (clicksHere, clicksInside);
    // The heading ignores clicks on itself; whether its children take clicks is not checked.
    EXPECT_FALSE (clicksHere);

    auto* version = b.ui.findLabel ("lbl_VersionInfo");
    ASSERT_NE (version, nullptr);
    EXPECT_EQ (version->getText(), "User's manual");

    // The manual view: empty, transparent, mobile style, no scroll bars of its own.
    auto* help = dynamic_cast<QorHtmlTextEdit*> (b.control ("HELP", "text_Help"));
    ASSERT_NE (help, nullptr);
    // The manual view starts empty, with its hint hidden.
    EXPECT_TRUE (help->mobileStyle);
    EXPECT_FALSE (help->getTextEditor().areScrollbarsShown());
    EXPECT_TRUE (help->getTextEditor().isEmpty());
    EXPECT_FALSE (help->isHintVisible());
}

TEST (PluginUIShippedLayout, EveryParameterHasOneControlAndTheMenuSymbolOpensTheFileMenu)
{
    ScopedPluginProcess plugin;
    // In PluginUI coordinates the File menu starts at y 22 and the menu picture at y 20. So (360,
    // 30) lies in both and finds the File menu on top, while (361, 21) lies above the menu and
    // finds the picture.
    BuiltUI b (shippedLayoutText());

    for (auto& row : kParameterSpecs)
    {
        // An id on no page, or on two, gives a count other than 1.
        int n = countOnPages (b.ui, row.id);
        EXPECT_EQ (n, 1) << row.id;
    }

    // The File menu lies over the menu picture and takes the click (PluginUI coordinates).
    EXPECT_EQ (b.ui.getComponentAt (360, 30), b.control ("MAIN", "cmb_FileMenu"));
    // Its top two rows leave the picture's top edge free.
    EXPECT_EQ (b.ui.getComponentAt (361, 21), b.control ("MAIN", "btn_OpenMenu"));
}

TEST (PluginUIShippedLayout, PicturesOfThePages)
{
    // The pictures go to layout-pictures in the build folder, each replacing any earlier file of
    // the same name.
    const auto folder = juce::File (KESTRUM_BINARY_DIR).getChildFile ("layout-pictures");
    folder.createDirectory();

    struct PageCase
    {
        bool standalone;
        const char* name;
        const char* file;
        juce::Point<int> blankSpot; // in PluginUI coordinates
        juce::Colour blank;         // transparent: not checked
    };

    // The SETTINGS, HELP and DEVICE SETTINGS pages show their tab colour; MAIN its picture.
    const PageCase pages[] = {
        { false, "MAIN", "main", { 1000, 490 }, {} },
        { false, "SETTINGS", "settings", { 600, 30 }, juce::Colour (0xff33312d) },
        { false, "HELP", "help", { 600, 30 }, juce::Colour (0xff202020) },
        { true, "SETTINGS", "settings-standalone", { 600, 30 }, juce::Colour (0xff33312d) },
        { true, "DEVICE SETTINGS", "device-settings", { 600, 300 }, juce::Colour (0xff000000) },
    };

    for (auto& p : pages)
    {
        SCOPED_TRACE (p.file);
        std::unique_ptr<ScopedPluginProcess> plugin;

        // Only plug-in cases create the plug-in marker, so standalone cases build the four-page
        // version.
        if (! p.standalone)
            plugin = std::make_unique<ScopedPluginProcess>();

        BuiltUI b (shippedLayoutText());
        b.ui.showPanel (p.name);
        const auto image = snapshot (b.ui);
        EXPECT_EQ (image.getBounds(), juce::Rectangle<int> (0, 0, 1024, 512));

        // A transparent colour marks MAIN, whose spot is not checked because that page shows its
        // picture.
        if (! p.blank.isTransparent())
        {
            EXPECT_TRUE (pixelIs (image, p.blankSpot.x, p.blankSpot.y, p.blank));
        }

        juce::File file = folder.getChildFile (juce::String (p.file) + ".png");
        // The old picture is deleted first because FileOutputStream appends to an existing file.
        file.deleteFile();
        juce::FileOutputStream out (file);
        ASSERT_TRUE (out.openedOk());
        juce::PNGImageFormat().writeImageToStream (image, out);
    }
}

TEST (PluginUIShippedLayout, LookAndFeelAndTooltipColours)
{
    // A bare PluginUI with no layout already carries its look-and-feel colours, and its tooltip
    // window shares them.
    PluginUI ui;
    const std::pair<int, juce::uint32> colours[] = {
        { juce::ScrollBar::thumbColourId, 0xffa0a0a8 },          { juce::TextButton::buttonColourId, 0xff000000 },
        { juce::ComboBox::backgroundColourId, 0xfa101010 },      { juce::PopupMenu::backgroundColourId, 0xfa101010 },
        { juce::TooltipWindow::outlineColourId, 0xff2d0f02 },    { juce::TooltipWindow::backgroundColourId, 0xffe2dd20 },
        { juce::TooltipWindow::textColourId, 0xff101010 },
    };

    for (auto& [id, colour] : colours)
    {
        EXPECT_EQ (ui.findColour (id), juce::Colour (colour)) << std::hex << id;
        EXPECT_EQ (ui.tooltipWindow.findColour (id), juce::Colour (colour)) << std::hex << id;
    }

    EXPECT_EQ (&ui.getLookAndFeel(), &ui.lookAndFeel);
    // The tab outline is fully transparent.
    EXPECT_EQ (ui.tabs->findColour (juce::TabbedComponent::outlineColourId), juce::Colour (0x00000000));
    EXPECT_EQ (ui.tabs->getOrientation(), juce::TabbedButtonBar::TabsAtTop);
    // Without a layout the interface has empty bounds.
    EXPECT_EQ (ui.getBounds(), juce::Rectangle<int>());
}

TEST (PluginUIShippedLayout, TornDownWithOpenListsAndAnyPageShown)
{
    // No plug-in marker is made, so each case builds the standalone version, where DEVICE SETTINGS
    // exists.
    for (auto* pageName : { "MAIN", "SETTINGS", "HELP", "DEVICE SETTINGS" })
    {
        SCOPED_TRACE (pageName);
        auto b = std::make_unique<BuiltUI> (shippedLayoutText());
        auto* fileMenu = dynamic_cast<QorCustomComboBox*> (b->control ("MAIN", "cmb_FileMenu"));
        ASSERT_NE (fileMenu, nullptr);
        // The File menu's list is opened before the page changes, so it may still be opening while
        // its page is hidden.
        fileMenu->showList();
        b->ui.showPanel (pageName);

        // The tuning list is opened too, whenever its combo box is found.
        if (auto* tuning = dynamic_cast<QorCustomComboBox*> (b->control ("SETTINGS", "cmb_GlobalTuning")))
            tuning->showList();

        pumpMessages (20); // torn down with the lists part of the way open
        b.reset();
        EXPECT_TRUE (waitPast (200)); // the combo boxes' delayed calls (150 ms) find nothing left
    }
}
