// The shipped layout "MainUI.xml": read with JUCE's XML classes, as the layout
// reader reads it, and compared element by element with the published layout.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <vector>

#include "EmbeddedFileTable.h"
#include "core/EmbeddedResources.h"
#include "core/ParameterSpec.h"

namespace
{
using Attributes = std::vector<std::pair<juce::String, juce::String>>;

// Checks the shipped MainUI.xml layout against expectations written out in this test. The builders
// place, range and control, and the wrappers for each kind of control, assemble ExpectedParameter
// records: a Parameter element's attributes plus the tag and attributes of its single type child.
// expectedMainPage, expectedSettingsPage and expectedHelpPage hold those records in file order.
// The LayoutFile fixture parses the file in SetUp and keeps the root and the four Panel elements
// that every test reads. Tests compare attributes as maps or as ordered lists, and check list
// items, label text, restrictions, the embedded copy and every file name the layout mentions.
struct ExpectedParameter
{
    Attributes parameter; // every attribute of the Parameter element
    juce::String type;    // the type element's tag; empty for a "Group"
    // Attributes of the type child, compared as a map so their order in the file is free; empty
    // when type is empty.
    Attributes typeElement;
};

// Takes a by value and appends b, so entries of a come first; duplicate names are kept here, and
// toMap later keeps the last one.
Attributes concat (Attributes a, const Attributes& b)
{
    a.insert (a.end (), b.begin (), b.end ());
    return a;
}

// The six attributes every control starts with; juce::String(int) writes numbers in decimal, so 32
// becomes "32" and must match the file's text exactly.
Attributes place (const char* id, const char* type, int x, int y, int w, int h)
{
    return {{"ID", id},
            {"Type", type},
            {"PosX", juce::String (x)},
            {"PosY", juce::String (y)},
            {"Width", juce::String (w)},
            {"Height", juce::String (h)}};
}

// Passed as text rather than numbers because the file is compared as strings: "1.0" and "1" are
// different expectations.
Attributes range (const char* min, const char* max, const char* step, const char* def)
{
    return {{"Min", min}, {"Max", max}, {"Step", step}, {"Default", def}};
}

// The type tag is taken from the "Type" entry of position (the last one if there were several);
// with none it stays empty and no type child is checked. Attributes come out as position, then
// values, then further.
ExpectedParameter control (Attributes position, Attributes values, Attributes further, Attributes typeElement)
{
    juce::String type;
    for (auto& [name, value] : position)
        if (name == "Type")
            type = value;

    return {concat (concat (position, values), further), type, std::move (typeElement)};
}

// Square image button with an all-zero range and an empty Label.
ExpectedParameter imageButton (const char* id, int x, int y, int size, const char* picture, const char* opacity)
{
    return control (place (id, "SingleImgButton", x, y, size, size), range ("0", "0", "0", "0"), {{"Label", ""}},
                    {{"ButtonImage", picture}, {"Opacity", opacity}});
}

// Every drawbar sits at y 138 with a 63 by 352 size, so only x and the strip image vary; the strip
// has ten frames played reversed.
ExpectedParameter drawbar (const char* id, int x, const char* strip)
{
    return control (place (id, "ImgKnob", x, 138, 63, 352), range ("0", "1.0", "0", "1.0"), {{"Label", ""}},
                    {{"KnobImage", strip}, {"Frames", "10"}, {"Action", "Reversed"}});
}

// 150 by 30 slider ranging 0 to 1 with step 0, the default given per slider, a shadow and the same
// fill colour for all.
ExpectedParameter effectSlider (const char* id, int x, int y, const char* def, const char* caption)
{
    return control (place (id, "CustomSlider", x, y, 150, 30), range ("0", "1", "0", def),
                    {{"Label", caption}, {"LabelColor", "0xFFE5E5E5"}, {"Shadow", "0x80000000,10,1,1"}},
                    {{"Color", "0xFF9D3C2B"}});
}

// Square knob, 0 to 1 with step 0; OutlineColor is always written as an empty value.
ExpectedParameter knob (const char* id, int x, int y, int size, const char* def, const char* caption,
                        const char* captionColour, const char* colour, const char* notch, const char* innerLabel)
{
    return control (
        place (id, "CustomKnob", x, y, size, size), range ("0", "1", "0", def),
        {{"Label", caption}, {"LabelColor", captionColour}},
        {{"BackgroundColor", colour}, {"OutlineColor", ""}, {"NotchColor", notch}, {"InnerLabel", innerLabel}});
}

// 60-pixel knob defaulting to 0.5, with no caption and the note name as its inner label.
ExpectedParameter tuningKnob (const char* id, int x, int y, const char* note)
{
    return knob (id, x, y, 60, "0.5", "", "0xFFE3E8C8", "0xFF303030", "0xFF909098", note);
}

// A Group has an empty ID and is 750 by 200 at x 250; its type field is left empty, so the page
// test expects it to have no child element at all.
ExpectedParameter group (int y, const char* title)
{
    return {concat (place ("", "Group", 250, y, 750, 200), {{"Label", title}, {"LabelColor", "0xFFC8C8CA"}}), {}, {}};
}

// Type attributes shared by the global tuning and MIDI channel boxes on the settings page.
const Attributes kSettingsComboType{{"LabelPosition", "Top"},    {"BackgroundColor", ""}, {"LabelBackgroundColor", ""},
                                    {"TextColor", "0xFFD8D0D0"}, {"OutlineColor", ""},    {"DrawArrow", "False"},
                                    {"AnimationTime", "150"},    {"ItemWidth", "200"},    {"ItemHeight", "26"}};

// Order matters: entry i is compared with the i-th Parameter of panel 0; the list has 24 entries,
// matching expectedCounts.
std::vector<ExpectedParameter> expectedMainPage ()
{
    return {
        imageButton ("btn_OpenMenu", 356, 20, 32, "menu.png", "0.75"),
        control (place ("cmb_SelectProgram", "CustomComboBox", 392, 20, 240, 32), range ("1", "1", "1", "1"),
                 {{"Label", ""}},
                 {{"LabelPosition", ""},
                  {"BackgroundColor", "0xF022202A"},
                  {"LabelBackgroundColor", "0xFF2D2C29"},
                  {"TextColor", "0xFFA2A0AA"},
                  {"OutlineColor", "0xFF50585A"},
                  {"AnimationTime", "150"},
                  {"DrawArrow", "False"},
                  {"ItemWidth", "240"},
                  {"ItemHeight", "30"}}),
        imageButton ("btn_Write", 638, 20, 32, "add_w64.png", "0.75"),
        imageButton ("btn_Prev", 672, 20, 32, "arrow_left_w128.png", "0.75"),
        imageButton ("btn_Next", 710, 20, 32, "arrow_right_w128.png", "0.75"),
        control (place ("cmb_FileMenu", "CustomComboBox", 356, 22, 34, 34), range ("1", "1", "1", "1"), {{"Label", ""}},
                 {{"LabelPosition", ""},
                  {"MenuMode", "True"},
                  {"BackgroundColor", "0xF8222220"},
                  {"LabelBackgroundColor", "0x00000000"},
                  {"TextColor", "0xFFA0A0A0"},
                  {"OutlineColor", "0xFF808080"},
                  {"AnimationTime", "150"},
                  {"DrawArrow", "False"},
                  {"ItemWidth", "220"},
                  {"ItemHeight", "30"}}),
        imageButton ("btn_Help", 920, 85, 40, "text_w256.png", "0.5"),
        imageButton ("btn_Settings", 970, 85, 40, "gears_w128.png", "0.5"),
        knob ("sld_Volume", 865, 78, 50, "0.0", "", "0xFFE3E8C8", "0xFF888084", "0xFF282020", "VOL"),
        drawbar ("sld_DB_16", 27, "KQ_16.png"),
        drawbar ("sld_DB_8", 94, "KQ_8.png"),
        drawbar ("sld_DB_4", 161, "KQ_4.png"),
        drawbar ("sld_DB_IV", 228, "KQ_IV.png"),
        drawbar ("sld_DB_s", 358, "KQ_s.png"),
        drawbar ("sld_DB_m", 425, "KQ_m.png"),
        control (place ("btn_VIB", "ImgButton", 560, 234, 41, 129), range ("0", "1.0", "0", "0.0"), {{"Label", ""}},
                 {{"ButtonImage", "KQ_v.png"}, {"ButtonType", "Latch"}, {"Frames", "2"}}),
        effectSlider ("sld_DelayLevel", 700, 220, "0.0", "DELAY LEVEL"),
        effectSlider ("sld_DelayTime", 700, 280, "0.6", "TIME"),
        effectSlider ("sld_DelayFeedback", 700, 340, "0.4", "REPEAT"),
        effectSlider ("sld_DelaySpread", 700, 400, "1.0", "SPREAD"),
        effectSlider ("sld_ReverbLevel", 860, 220, "0.3", "REVERB LEVEL"),
        effectSlider ("sld_ReverbDecay", 860, 280, "0.5", "DECAY"),
        effectSlider ("sld_ReverbDamp", 860, 340, "0.5", "DAMP"),
        effectSlider ("sld_ReverbSize", 860, 400, "0.5", "SIZE"),
    };
}

// 26 entries: six controls, a group, twelve tuning knobs, a second group, five knobs and the
// device settings button. The first Label has an empty ID, so its text is checked by position.
std::vector<ExpectedParameter> expectedSettingsPage ()
{
    return {
        control (place ("", "Label", 5, 5, 400, 30), range ("0", "0", "0", "0"), {{"Label", ""}},
                 {{"Color", "0xFFB0B0B0"}, {"Style", ""}, {"Mouse", "False"}}),
        imageButton ("btn_Settings_close", 978, 5, 40, "cancel_w128.png", "0.75"),
        control (place ("cmb_GlobalTuning", "CustomComboBox", 10, 100, 200, 30), range ("1", "21", "1", "11"),
                 {{"Label", "Global Tuning:"}, {"LabelColor", "0xFFC8C8CA"}}, kSettingsComboType),
        control (place ("cmb_MidiChannel", "CustomComboBox", 10, 170, 200, 30), range ("1", "17", "1", "17"),
                 {{"Label", "MIDI Channel:"}, {"LabelColor", "0xFFC8C8CA"}}, kSettingsComboType),
        control (place ("btn_ReceiveMidiPC", "RockerSwitch", 10, 240, 200, 30), range ("0", "1", "1", "1"),
                 {{"Label", "Receive Program Change:"}, {"LabelColor", "0xFFC8C8CA"}},
                 {{"OnLabel", "YES"}, {"OffLabel", "NO"}}),
        control (place ("btn_ReceiveMidiCC", "RockerSwitch", 10, 310, 200, 30), range ("0", "1", "1", "1"),
                 {{"Label", "Receive Control Change:"}, {"LabelColor", "0xFFC8C8CA"}},
                 {{"OnLabel", "YES"}, {"OffLabel", "NO"}}),
        group (85, "TOP OCTAVE OSCILLATOR TUNINGS"),
        tuningKnob ("sld_TuneC", 300, 200, "C"),
        tuningKnob ("sld_TuneD", 400, 200, "D"),
        tuningKnob ("sld_TuneE", 500, 200, "E"),
        tuningKnob ("sld_TuneF", 600, 200, "F"),
        tuningKnob ("sld_TuneG", 700, 200, "G"),
        tuningKnob ("sld_TuneA", 800, 200, "A"),
        tuningKnob ("sld_TuneB", 900, 200, "B"),
        tuningKnob ("sld_TuneCs", 350, 130, "C#"),
        tuningKnob ("sld_TuneDs", 450, 130, "D#"),
        tuningKnob ("sld_TuneFs", 650, 130, "F#"),
        tuningKnob ("sld_TuneGs", 750, 130, "G#"),
        tuningKnob ("sld_TuneAs", 850, 130, "A#"),
        group (300, "OTHER SETTINGS"),
        knob ("sld_VibRate", 300, 370, 80, "0.5", "Vibrato Rate", "0xFFE5E5E5", "0xFF303030", "0xFF909098", ""),
        knob ("sld_VibDepth", 450, 370, 80, "0.5", "Vibrato Depth", "0xFFE5E5E5", "0xFF303030", "0xFF909098", ""),
        knob ("sld_Leakage", 600, 370, 80, "0.0", "Leakage", "0xFFE5E5E5", "0xFF303030", "0xFF909098", ""),
        knob ("sld_KeyClick", 750, 370, 80, "0.5", "Key Click", "0xFFE5E5E5", "0xFF303030", "0xFF909098", ""),
        knob ("sld_Pedal", 900, 370, 80, "1.0", "Pedal", "0xFFE5E5E5", "0xFF9D3C2B", "0xFF909098", ""),
        control (place ("btn_OpenDeviceSettings", "TextButton", 10, 430, 140, 30), range ("0", "0", "0", "0"),
                 {{"Label", "Device Settings"}}, {{"Color", "0x20000000"}}),
    };
}

// Six entries for the help page, ending with the HTML view that fills the page below the buttons.
std::vector<ExpectedParameter> expectedHelpPage ()
{
    return {
        control (place ("lbl_VersionInfo", "Label", 5, 10, 300, 22), range ("0", "0", "0", "0"), {{"Label", ""}},
                 {{"Color", "0xFFB0B0B0"}, {"Style", ""}, {"Mouse", "False"}}),
        imageButton ("btn_Help_back", 820, 10, 24, "arrow_left_w128.png", "0.75"),
        imageButton ("btn_Help_search", 860, 10, 24, "search_w256.png", "0.75"),
        imageButton ("btn_Help_next", 900, 10, 24, "arrow_right_w128.png", "0.75"),
        imageButton ("btn_Help_close", 978, 5, 40, "cancel_w128.png", "0.75"),
        control (place ("text_Help", "HtmlView", 5, 60, 1014, 448), range ("0", "0", "0", "0"), {{"Label", ""}},
                 {{"Color", "0x00000000"}, {"src", ""}, {"Scroll", "false"}, {"MobileStyle", "true"}}),
    };
}

// Collapses the list into a map, so comparisons ignore order; a repeated name keeps its last
// value.
std::map<juce::String, juce::String> toMap (const Attributes& attributes)
{
    std::map<juce::String, juce::String> map;
    for (auto& [name, value] : attributes)
        map[name] = value;
    return map;
}

// Reads every attribute of the element into a map for order-free comparison with toMap's result.
std::map<juce::String, juce::String> attributesOf (const juce::XmlElement& element)
{
    std::map<juce::String, juce::String> map;
    for (int i = 0; i < element.getNumAttributes (); ++i)
        map[element.getAttributeName (i)] = element.getAttributeValue (i);
    return map;
}

// Keeps file order, for the panel check where attribute order is part of the expectation.
Attributes orderedAttributesOf (const juce::XmlElement& element)
{
    Attributes list;
    for (int i = 0; i < element.getNumAttributes (); ++i)
        list.emplace_back (element.getAttributeName (i), element.getAttributeValue (i));
    return list;
}

// Looks only at direct children, not deeper; the pointers stay owned by the parsed tree and are
// valid while root lives.
std::vector<const juce::XmlElement*> childrenTagged (const juce::XmlElement& parent, const juce::String& tag)
{
    std::vector<const juce::XmlElement*> found;
    for (auto* child : parent.getChildIterator ())
        if (child->hasTagName (tag))
            found.push_back (child);
    return found;
}

// JUCE's getIntAttribute returns 0 for a missing ID, so a separator without an ID and one with ID
// "0" read the same.
std::vector<std::pair<int, juce::String>> itemsOf (const juce::XmlElement& typeElement)
{
    std::vector<std::pair<int, juce::String>> items;
    for (auto* item : childrenTagged (typeElement, "Item"))
        items.emplace_back (item->getIntAttribute ("ID"), item->getStringAttribute ("Text"));
    return items;
}

class LayoutFile : public ::testing::Test
{
protected:
    // Each ASSERT ends the test early, because every later step dereferences what the previous one
    // produced.
    void SetUp () override
    {
        fileBytes = kestrum::test::loadResourceFile ("MainUI.xml");
        // The bytes are kept for the byte-level test as well as parsed here.
        ASSERT_GT (fileBytes.getSize (), 0u) << "resources/MainUI.xml is missing or empty";

        // root owns the whole tree; panels and every pointer the tests collect point into it.
        root = juce::XmlDocument::parse (fileBytes.toString ());
        ASSERT_NE (root, nullptr) << "MainUI.xml does not parse";

        auto* mainWindow = root->getChildByName ("MainWindow");
        ASSERT_NE (mainWindow, nullptr);
        panels = childrenTagged (*mainWindow, "Panel");
        // Requiring exactly four lets tests index panels[0] to panels[3] directly: main, settings,
        // help, device settings.
        ASSERT_EQ (panels.size (), 4u);
    }

    // Parameters of one panel in file order; panel is an index into panels.
    std::vector<const juce::XmlElement*> parametersOf (size_t panel) const
    {
        return childrenTagged (*panels[panel], "Parameter");
    }

    /** The single Parameter element whose "ID" is id, on any page. */
    const juce::XmlElement* findParameter (const juce::String& id) const
    {
        // Stays null when no page has the id; a second match records a failure and the later
        // element is returned.
        const juce::XmlElement* found = nullptr;
        for (size_t p = 0; p < panels.size (); ++p)
            for (auto* parameter : parametersOf (p))
                if (parameter->getStringAttribute ("ID") == id)
                {
                    EXPECT_EQ (found, nullptr) << "two controls with the id " << id;
                    found = parameter;
                }
        return found;
    }

    // Raw file contents as loaded in SetUp.
    juce::MemoryBlock fileBytes;
    // Parsed tree owning every element that panels and the tests point to.
    std::unique_ptr<juce::XmlElement> root;
    // The Panel children of MainWindow in file order.
    std::vector<const juce::XmlElement*> panels;
};
} // namespace

TEST_F (LayoutFile, IsPlainAsciiWithTheXmlDeclarationAndMatchesTheEmbeddedCopy)
{
    // The declaration must start the file with these exact quotes and casing.
    const juce::String declaration ("<?xml version=\"1.0\" encoding=\"utf-8\"?>");
    EXPECT_TRUE (fileBytes.toString ().startsWith (declaration));

    // Only newline and printable ASCII pass, so tabs, carriage returns, a byte-order mark or any
    // byte of 0x7f and above fail at the first offending offset.
    auto* bytes = static_cast<const unsigned char*> (fileBytes.getData ());
    for (size_t i = 0; i < fileBytes.getSize (); ++i)
    {
        const auto b = bytes[i];
        ASSERT_TRUE (b == '\n' || (b >= 0x20 && b < 0x7f)) << "byte " << int (b) << " at offset " << i;
    }

    // Parsed again through an XmlDocument object because only it reports the last parse error,
    // which must be empty.
    auto document = juce::XmlDocument (fileBytes.toString ());
    EXPECT_NE (document.getDocumentElement (), nullptr);
    EXPECT_TRUE (document.getLastParseError ().isEmpty ()) << document.getLastParseError ();

    // size is filled in by the lookup; -1 is its value if nothing is written.
    int size = -1;
    auto* embedded = getEmbeddedResource ("MainUI_xml", size);
    ASSERT_NE (embedded, nullptr) << "MainUI.xml is not embedded";
    // The embedded copy must match the file in length and every byte.
    ASSERT_EQ (size_t (size), fileBytes.getSize ());
    EXPECT_EQ (std::memcmp (embedded, fileBytes.getData (), fileBytes.getSize ()), 0);
    // Reads one byte past the content, which must be a terminating zero.
    EXPECT_EQ (embedded[size], 0) << "the embedded text is not zero-terminated";
}

TEST_F (LayoutFile, RootIsTheProductWithTheEditorSize)
{
    EXPECT_EQ (root->getTagName (), "Product");
    // Exactly these four attributes; the map comparison ignores their order.
    EXPECT_EQ (attributesOf (*root),
               (toMap ({{"Name", "Qor Plugin"}, {"Code", ""}, {"Width", "1024"}, {"Height", "512"}})));
    // MainWindow is the root's only child element.
    EXPECT_EQ (root->getNumChildElements (), 1);
    // Panel children must account for all of MainWindow's child elements.
    EXPECT_EQ (childrenTagged (*root->getChildByName ("MainWindow"), "Panel").size (),
               size_t (root->getChildByName ("MainWindow")->getNumChildElements ()))
        << "MainWindow holds something other than panels";
}

TEST_F (LayoutFile, FourPanelsWithTheirAttributesInOrder)
{
    // Lists compared in order, so the attribute order inside each Panel is checked here too.
    const std::vector<Attributes> expected{
        {{"ID", "panel_main"}, {"Name", "MAIN"}, {"Background", "KQ_bg.png"}, {"Color", "0xFF000000"}},
        {{"ID", "panel_settings"}, {"Name", "SETTINGS"}, {"Background", ""}, {"Color", "0xFF33312D"}},
        {{"ID", "panel_help"}, {"Name", "HELP"}, {"Background", ""}, {"Color", "0xFF202020"}},
        {{"ID", "panel_device_settings"},
         {"Name", "DEVICE SETTINGS"},
         {"Background", ""},
         {"Color", "0xFF000000"},
         {"SpecialFunction", "AudioMidiSettings"},
         {"WithCloseButton", "True"},
         {"AllowMobile", "True"},
         {"ContentColor", "0xFF323230"}},
    };

    for (size_t p = 0; p < expected.size (); ++p)
        EXPECT_EQ (orderedAttributesOf (*panels[p]), expected[p]) << "panel " << p;

    // As the reader sees them: the close button is on, the page is the device page.
    EXPECT_TRUE (panels[3]->getBoolAttribute ("WithCloseButton"));
    // The device settings page holds no child elements.
    EXPECT_EQ (panels[3]->getNumChildElements (), 0);
}

TEST_F (LayoutFile, EveryPageHoldsItsControlsAttributeByAttribute)
{
    // One table per panel, in panel order; the device page expects none.
    const std::vector<std::vector<ExpectedParameter>> pages{
        expectedMainPage (), expectedSettingsPage (), expectedHelpPage (), {}};
    // The first ASSERT checks the tables themselves, so a builder list edited without updating
    // these counts fails before any file comparison.
    const size_t expectedCounts[] = {24, 26, 6, 0};

    for (size_t p = 0; p < pages.size (); ++p)
    {
        const auto parameters = parametersOf (p);
        ASSERT_EQ (pages[p].size (), expectedCounts[p]);
        ASSERT_EQ (parameters.size (), expectedCounts[p]) << "page " << p;
        // The panel's child count equals its Parameter count, so it holds no child of another
        // kind.
        EXPECT_EQ (panels[p]->getNumChildElements (), int (expectedCounts[p])) << "page " << p;

        for (size_t i = 0; i < parameters.size (); ++i)
        {
            const auto& expected = pages[p][i];
            const auto& element = *parameters[i];
            // Parameters are numbered from 1 in the trace message.
            SCOPED_TRACE ("page " + std::to_string (p) + ", parameter " + std::to_string (i + 1) + " (" +
                          element.getStringAttribute ("ID").toStdString () + ")");

            EXPECT_EQ (attributesOf (element), toMap (expected.parameter));

            // Expected children: one type element when a type is set, plus the Restriction of the
            // device settings button; combo box Items sit inside the type element and are not
            // counted here.
            int expectedChildren = 0;
            if (expected.type.isNotEmpty ())
            {
                auto typeElements = childrenTagged (element, expected.type);
                // The type child must appear exactly once under its tag.
                ASSERT_EQ (typeElements.size (), 1u) << "type element " << expected.type;
                EXPECT_EQ (attributesOf (*typeElements[0]), toMap (expected.typeElement));
                ++expectedChildren;
            }

            if (element.getStringAttribute ("ID") == "btn_OpenDeviceSettings")
                ++expectedChildren; // its Restriction

            EXPECT_EQ (element.getNumChildElements (), expectedChildren);
        }
    }
}

// Counts each Parameter whose ID findParameterIndex recognises, and requires such controls to sit
// on the MAIN or SETTINGS page.
TEST_F (LayoutFile, EveryTableParameterHasExactlyOneControlOnTheMainOrSettingsPage)
{
    std::map<juce::String, int> count;
    for (size_t p = 0; p < panels.size (); ++p)
        for (auto* parameter : parametersOf (p))
            if (findParameterIndex (parameter->getStringAttribute ("ID")) >= 0)
            {
                EXPECT_LT (p, 2u) << parameter->getStringAttribute ("ID") << " outside MAIN and SETTINGS";
                ++count[parameter->getStringAttribute ("ID")];
            }

    // Each spec id must be counted exactly once; operator[] adds a zero entry for an id the layout
    // lacks, which this check then reports.
    for (auto& spec : kParameterSpecs)
        EXPECT_EQ (count[spec.id], 1) << spec.id;

    // With every spec present once, any extra entry here would be a recognised id not among
    // kParameterSpecs.
    EXPECT_EQ (count.size (), size_t (kNumParameters));
}

TEST_F (LayoutFile, ListsHoldTheirItemsInOrder)
{
    using Items = std::vector<std::pair<int, juce::String>>;

    // Null when the parameter or its type child is missing; getChildByName returns the first child
    // with that tag.
    auto typeElementOf = [this] (const char* id, const char* type) -> const juce::XmlElement*
    {
        auto* parameter = findParameter (id);
        return parameter != nullptr ? parameter->getChildByName (type) : nullptr;
    };

    auto* fileMenu = typeElementOf ("cmb_FileMenu", "CustomComboBox");
    ASSERT_NE (fileMenu, nullptr);
    // The separator "-" carries ID 0, and the manual and About entries jump to IDs 10 and 11.
    EXPECT_EQ (itemsOf (*fileMenu), (Items{{1, "Initialize Program"},
                                           {2, "Delete Program"},
                                           {3, "Reload Factory Bank"},
                                           {0, "-"},
                                           {10, "User's Manual"},
                                           {11, "About"}}));

    Items tunings;
    // Item n reads A = 429+n Hz: n = 1 gives 430, n = 21 gives 450, and n = 11, the range default,
    // is 440 with "(default)" added.
    for (int n = 1; n <= 21; ++n)
        tunings.emplace_back (n, n == 11 ? juce::String ("A = 440 Hz (default)")
                                         : "A = " + juce::String (429 + n) + " Hz");
    auto* globalTuning = typeElementOf ("cmb_GlobalTuning", "CustomComboBox");
    ASSERT_NE (globalTuning, nullptr);
    EXPECT_EQ (itemsOf (*globalTuning), tunings);
    // Checks the generated list itself, so an off-by-one in the loop cannot match the file by
    // accident.
    EXPECT_EQ (tunings.front ().second, "A = 430 Hz");
    EXPECT_EQ (tunings.back ().second, "A = 450 Hz");

    Items channels;
    // Channels 1 to 16 then 17 for OMNI, which is the box's range maximum and default.
    for (int n = 1; n <= 16; ++n)
        channels.emplace_back (n, "Channel " + juce::String (n));
    channels.emplace_back (17, "OMNI");
    auto* midiChannel = typeElementOf ("cmb_MidiChannel", "CustomComboBox");
    ASSERT_NE (midiChannel, nullptr);
    EXPECT_EQ (itemsOf (*midiChannel), channels);

    // The program box is filled by the editor; the list types hold nothing but items.
    auto* programBox = typeElementOf ("cmb_SelectProgram", "CustomComboBox");
    ASSERT_NE (programBox, nullptr);
    // No items are written in the file for the program box.
    EXPECT_EQ (programBox->getNumChildElements (), 0);
    // Each list's child count equals its Item count, so nothing but Items sits inside.
    for (auto* list : {fileMenu, globalTuning, midiChannel})
        EXPECT_EQ (size_t (list->getNumChildElements ()), itemsOf (*list).size ());
}

TEST_F (LayoutFile, LabelsCarryTheirTextAsContent)
{
    // getAllSubText joins all text beneath the element; trim strips the ends and removeCharacters
    // drops tabs inside the text.
    auto textOf = [] (const juce::XmlElement& parameter)
    { return parameter.getAllSubText ().trim ().removeCharacters ("\t"); };

    // The settings page's first Parameter is the unnamed Label, found by position since its ID is
    // empty.
    auto settings = parametersOf (1);
    ASSERT_FALSE (settings.empty ());
    EXPECT_EQ (textOf (*settings[0]), "GLOBAL AND SOUND SETTINGS");

    auto* versionInfo = findParameter ("lbl_VersionInfo");
    ASSERT_NE (versionInfo, nullptr);
    EXPECT_EQ (textOf (*versionInfo), "User's manual");
}

TEST_F (LayoutFile, OnlyTheDeviceSettingsButtonIsRestrictedToTheStandaloneApplication)
{
    // Every Restriction child of any Parameter on any page is counted.
    int restrictions = 0;
    for (size_t p = 0; p < panels.size (); ++p)
        for (auto* parameter : parametersOf (p))
            for (auto* restriction : childrenTagged (*parameter, "Restriction"))
            {
                ++restrictions;
                EXPECT_EQ (parameter->getStringAttribute ("ID"), "btn_OpenDeviceSettings");
                // The restriction must have exactly one attribute, ShowIf with the value
                // Standalone.
                EXPECT_EQ (attributesOf (*restriction), (toMap ({{"ShowIf", "Standalone"}})));
            }

    EXPECT_EQ (restrictions, 1);
}

TEST_F (LayoutFile, EveryFileItNamesIsAnEmbeddedFile)
{
    // Attributes that name an embedded file in any control type of the format.
    const std::set<juce::String> fileAttributes{"Background",       "KnobImage",       "ButtonImage", "SliderImage",
                                                "SliderBackground", "BackgroundImage", "NeedleImage", "AnimationImage",
                                                "SlideImage",       "FontFace",        "src"};

    std::set<juce::String> named;
    // Held in a std::function so the lambda can call itself for each child, covering the root and
    // all its descendants.
    std::function<void (const juce::XmlElement&)> visit = [&] (const juce::XmlElement& element)
    {
        for (int i = 0; i < element.getNumAttributes (); ++i)
        {
            const auto name = element.getAttributeName (i);
            const auto value = element.getAttributeValue (i);
            // The true argument makes matching ignore case, so "MENU.PNG" would count as well.
            const bool looksLikeFile = value.matchesWildcard ("*.png", true) || value.matchesWildcard ("*.jpg", true) ||
                                       value.matchesWildcard ("*.htm", true) || value.matchesWildcard ("*.xml", true);

            // Empty values, such as the empty Background of three panels or the HTML view's src,
            // are skipped.
            if (value.isNotEmpty () && (fileAttributes.count (name) > 0 || looksLikeFile))
            {
                EXPECT_TRUE (kestrum::test::isEmbeddedFileName (value)) << name << "=\"" << value << "\"";
                // A set, so images used twice, like arrow_left_w128.png and cancel_w128.png,
                // appear once.
                named.insert (value);
            }
        }

        for (auto* child : element.getChildIterator ())
            visit (*child);
    };
    visit (*root);

    const std::set<juce::String> expected{"KQ_bg.png",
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
                                          "search_w256.png"};
    // Exact equality: the layout must name all sixteen files and no other.
    EXPECT_EQ (named, expected);
}
