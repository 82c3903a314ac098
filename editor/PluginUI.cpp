/*
 * Builds the instrument's pages from a layout XML text and sends user changes on the resulting
 * controls to one callback. buildFromXml reads the Product root, buildPanel turns each named Panel
 * into a tab page, and buildParameter with buildControl turns each Parameter child of that panel
 * into a control, where its restriction, type element and images allow it. Built controls go into
 * an owned list for their kind, and most take the parameter ID as their component id. Slider,
 * button and combo listeners and the per-control lambdas all pass through report, which calls
 * onValueChanged with the product code, that id and a value; keyboard notes go to onMidiMessage
 * instead. setParameterValue works the other way: it moves the controls of an id without
 * notification, so a pushed value is not reported back.
 */
#include "editor/PluginUI.h"

#include <cstring>
#include <vector>

#include "core/EmbeddedResources.h"
#include "standalone/SettingsComponent.h"
#include "widgets/QorCustomKnob.h"
#include "widgets/QorCustomSlider.h"
#include "widgets/QorRockerSwitch.h"

namespace
{
/** The first child element whose tag equals name, ignoring case. (XmlElement's own
    lookup asserts on a tag that differs only in case.) */
const juce::XmlElement* findChildIgnoringCase (const juce::XmlElement& parent, const juce::String& name)
{
    // Only direct children are searched and text nodes are skipped; if two children share a tag,
    // the later one is never returned.
    for (auto* child : parent.getChildIterator())
        if (! child->isTextElement() && child->getTagName().equalsIgnoreCase (name))
            return child;

    return nullptr;
}

// When the attribute is absent, defaultText is parsed in its place, so a caller that passes a
// default gets that colour for a layout that omits the attribute.
juce::Colour colourAttribute (const juce::XmlElement& e, const char* name, const char* defaultText = "")
{
    return juce::Colour::fromString (e.getStringAttribute (name, defaultText));
}

/** Applies a colour attribute only when its text is not empty. */
template <typename Apply>
void applyColourIfSet (const juce::XmlElement& e, const char* name, Apply&& apply)
{
    // Unlike colourAttribute, an absent or empty attribute leaves the control's current colour
    // untouched, because apply is then never called.
    const auto text = e.getStringAttribute (name);

    if (text.isNotEmpty())
        apply (juce::Colour::fromString (text));
}

/** The bytes of the embedded file named like "menu.png" (resource name "menu_png"), or
    nullptr when there is none or it is empty. */
const char* findEmbeddedFile (const juce::String& fileName, int& size)
{
    // size is reset first so that a caller reading it after a nullptr return sees 0 rather than a
    // stale value.
    size = 0;

    if (fileName.isEmpty())
        return nullptr;

    // Dots become underscores and hyphens are dropped. For example, "knob-big.png" becomes
    // "knob-big_png" and then "knobbig_png".
    const auto resourceName = fileName.replace (".", "_").removeCharacters ("-");
    const char* data = getEmbeddedResource (resourceName.toRawUTF8(), size);
    // A resource that exists but has zero bytes counts as missing.
    return size > 0 ? data : nullptr;
}

/** True for data that starts like a TrueType or OpenType font or font collection. JUCE's
    typeface loader on Linux crashes on data that FreeType cannot open, so nothing else
    is handed to it. */
bool looksLikeFontFile (const char* data, int size)
{
    // Null data and anything shorter than 12 bytes are rejected before any bytes are compared.
    if (data == nullptr || size < 12)
        return false;

    // Only the first four bytes are compared, against each tag in turn.
    for (const char* tag : { "\0\1\0\0", "true", "OTTO", "ttcf" })
        if (std::memcmp (data, tag, 4) == 0)
            return true;

    return false;
}

/** Calls set on every component of the list whose component id is id. */
template <typename ComponentType, typename Set>
void setEach (juce::OwnedArray<ComponentType>& list, const juce::String& id, Set&& set)
{
    // Every match is set, not just the first, so several controls that share an id all move
    // together.
    for (auto* c : list)
        if (c->getComponentID() == id)
            set (*c);
}

// The SpecialFunction value of a Panel that marks the standalone device-settings page.
constexpr const char* audioMidiSettingsFunction = "AudioMidiSettings";
} // namespace

//==============================================================================
PluginUI::QorTabbedComponent::QorTabbedComponent()
    : juce::TabbedComponent (juce::TabbedButtonBar::TabsAtTop)
{
}

// The name comparison is exact and case-sensitive, and the first tab with that name wins. If no
// tab matches, the result is nullptr.
juce::Component* PluginUI::QorTabbedComponent::getTabContentComponentByName (const juce::String& name)
{
    const auto names = getTabNames();

    for (int i = 0; i < names.size(); ++i)
        if (names[i] == name)
            return getTabContentComponent (i);

    return nullptr;
}

void PluginUI::QorTabbedComponent::currentTabChanged (int newCurrentTabIndex, const juce::String& newCurrentTabName)
{
    // JUCE's tab-change notification is forwarded only if a handler is set; without one it is
    // dropped.
    if (onCurrentTabChanged)
        onCurrentTabChanged (newCurrentTabIndex, newCurrentTabName);
}

//==============================================================================
PluginUI::ClickableLabel::ClickableLabel (const juce::String& name, const juce::String& labelText)
    : juce::Label (name, labelText)
{
    // The pointing-hand cursor shows that the label reacts to clicks.
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

void PluginUI::ClickableLabel::mouseUp (const juce::MouseEvent& e)
{
    // The callback fires on mouse release, not on press, and only if one is set.
    if (onClick)
        onClick (e);
}

//==============================================================================
PluginUI::PluginUI()
{
    // The tabbed component is created first, so that buildPanel can add pages to it later.
    tabs = std::make_unique<QorTabbedComponent>();
    addAndMakeVisible (*tabs);
    tabs->setColour (juce::TabbedComponent::outlineColourId, juce::Colour (0x00000000));
    // Only the new index is forwarded to onTabChanged; the tab name is dropped.
    tabs->onCurrentTabChanged = [this] (int newIndex, const juce::String&)
    {
        if (onTabChanged)
            onTabChanged (newIndex);
    };

    // These colours go on the shared look-and-feel member; the child controls of the PluginUI use
    // it unless they carry one of their own.
    lookAndFeel.setColour (juce::ScrollBar::thumbColourId, juce::Colour (0xffa0a0a8));
    lookAndFeel.setColour (juce::TextButton::buttonColourId, juce::Colour (0xff000000));
    lookAndFeel.setColour (juce::ComboBox::backgroundColourId, juce::Colour (0xfa101010));
    lookAndFeel.setColour (juce::PopupMenu::backgroundColourId, juce::Colour (0xfa101010));
    // The PluginUI itself uses the shared look-and-feel, so children with no look-and-feel of
    // their own inherit these colours.
    setLookAndFeel (&lookAndFeel);

    lookAndFeel.setColour (juce::TooltipWindow::outlineColourId, juce::Colour (0xff2d0f02));
    lookAndFeel.setColour (juce::TooltipWindow::backgroundColourId, juce::Colour (0xffe2dd20));
    lookAndFeel.setColour (juce::TooltipWindow::textColourId, juce::Colour (0xff101010));
    // The tooltip window is not a child of this component, so it is given the look-and-feel
    // directly in order to pick up the tooltip colours.
    tooltipWindow.setLookAndFeel (&lookAndFeel);

    // Every keyboard built later shares keyboardState, so this single registration routes notes
    // from any of them to handleNoteOn and handleNoteOff.
    keyboardState.addListener (this);
}

PluginUI::~PluginUI()
{
    // This undoes the constructor's registration before the keyboard state member is destroyed.
    keyboardState.removeListener (this);
    // JUCE expects a look-and-feel to be detached from the components that use it before it is
    // destroyed. The tooltip window and this component are detached first.
    tooltipWindow.setLookAndFeel (nullptr);
    setLookAndFeel (nullptr);

    // buildSlider gives each plain slider the member look-and-feel explicitly, so each entry of
    // sliders is detached as well.
    for (auto* slider : sliders)
        slider->setLookAndFeel (nullptr);

    // The members go in reverse order: the viewport lets go of the device settings, then
    // the lists from shadows back to panels, so that shadowers and captions leave before
    // the controls they serve and the pages last.
    audioMidiSettingsViewport.setViewedComponent (nullptr, false);
}

//==============================================================================
juce::String PluginUI::getPlatformText()
{
    // Each matching word is added with a trailing space. For example, the standalone app on
    // Windows gives "Standalone Windows ", while a plug-in on Linux gives no word at all.
    juce::String text;

    if (juce::JUCEApplicationBase::isStandaloneApp())
        text << "Standalone ";

    const auto os = juce::SystemStats::getOperatingSystemType();

    // Android and iOS must match exactly; Mac and Windows are tested as flag bits, so any variant
    // of those systems counts.
    if (os == juce::SystemStats::Android)
        text << "Android ";
    else if (os == juce::SystemStats::iOS)
        text << "iOS ";
    else if ((os & juce::SystemStats::MacOSX) != 0)
        text << "Mac ";
    else if ((os & juce::SystemStats::Windows) != 0)
        text << "Windows ";

    return text;
}

bool PluginUI::isHiddenByRestriction (const juce::XmlElement& restriction, const juce::String& platformText)
{
    // The parameter starts hidden, so a restriction whose ShowIf matches nothing hides it.
    bool hidden = true;

    // Tokens are split at whitespace, and quoted text stays together. Each token is a substring
    // test against the platform text.
    for (auto& token : juce::StringArray::fromTokens (restriction.getStringAttribute ("ShowIf"), true))
        if (platformText.contains (token.trim()))
            hidden = false;

    // HideIf is checked after ShowIf, so it overrides it. For example, ShowIf="Windows" with
    // HideIf="Standalone" on "Standalone Windows " is first shown and then hidden.
    for (auto& token : juce::StringArray::fromTokens (restriction.getStringAttribute ("HideIf"), true))
        if (platformText.contains (token.trim()))
            hidden = true;

    return hidden;
}

PluginUI::ShadowSettings PluginUI::parseShadow (const juce::String& text)
{
    // The text is split at commas into colour, radius, x offset and y offset. For example,
    // "<colour>,6,2,3" gives radius 6 and offset (2, 3).
    const auto parts = juce::StringArray::fromTokens (text, ",", "");
    ShadowSettings shadow;
    shadow.colour = juce::Colour::fromString (parts[0]);
    shadow.radius = parts[1].getIntValue();
    shadow.offset = { parts[2].getIntValue(), parts[3].getIntValue() };
    return shadow;
}

double PluginUI::slideSelectorValue (int frameIndex, int frameCount)
{
    // Below two frames there is no step to divide by (frameCount - 1 would be 0), so the value is
    // 0.
    if (frameCount < 2)
        return 0.0;

    // The frame index is spread over 0..1. For example, frame 2 of 5 gives 2 / 4 = 0.5, and the
    // last frame, 4, gives 1.0.
    return (double) frameIndex / (double) (frameCount - 1);
}

juce::Image PluginUI::loadEmbeddedImage (const juce::String& fileName, bool& found)
{
    int size = 0;
    const char* data = findEmbeddedFile (fileName, size);
    // found lets callers tell a missing resource apart from the empty image returned in that case.
    found = data != nullptr;

    if (! found)
        return {};

    // The raw bytes and their size go to pictures, which produces the image.
    return pictures->get (data, size);
}

juce::String PluginUI::loadEmbeddedText (const juce::String& fileName)
{
    int size = 0;
    const char* data = findEmbeddedFile (fileName, size);

    if (data == nullptr)
        return {};

    // Each byte becomes one character of the same value, so a multi-byte UTF-8 sequence turns into
    // several characters. Reading stops at the first zero byte.
    std::vector<juce::juce_wchar> characters;
    // The extra slot holds the terminating zero added after the loop.
    characters.reserve ((size_t) size + 1);

    for (int i = 0; i < size && data[i] != 0; ++i)
        characters.push_back ((juce::juce_wchar) (juce::uint8) data[i]);

    // CharPointer_UTF32 reads up to a zero, so the terminator is required.
    characters.push_back (0);
    return juce::String (juce::CharPointer_UTF32 (characters.data()));
}

//==============================================================================
void PluginUI::buildFromXml (const juce::String& layoutXmlText)
{
    // If parsing fails or the root is not Product, the function returns with nothing built and the
    // size unchanged.
    auto root = juce::XmlDocument::parse (layoutXmlText);

    // The root tag is compared ignoring case, while Panel and Parameter tags further down must
    // match exactly.
    if (root == nullptr || ! root->getTagName().equalsIgnoreCase ("Product"))
        return;

    productCode = root->getStringAttribute ("Code");
    productName = root->getStringAttribute ("Name");
    // Width and Height set this component's size; a missing attribute gives 0. Later builders read
    // getWidth and getHeight from it.
    setSize (root->getIntAttribute ("Width"), root->getIntAttribute ("Height"));

    // Without a MainWindow element the product code and size are still set, but no pages are
    // built.
    auto* mainWindow = findChildIgnoringCase (*root, "MainWindow");

    if (mainWindow == nullptr)
        return;

    for (auto* panel : mainWindow->getChildIterator())
        if (panel->getTagName() == "Panel")
            buildPanel (*panel);

    // Only named panels that were actually built are counted. With a single page, a tab bar depth
    // of 0 hides the tab strip.
    if (panels.size() == 1)
        tabs->setTabBarDepth (0);
}

void PluginUI::buildPanel (const juce::XmlElement& panel)
{
    const auto specialFunction = panel.getStringAttribute ("SpecialFunction");
    const bool isAudioMidiSettings = specialFunction == audioMidiSettingsFunction;

    // Outside the standalone app the device-settings panel is skipped completely, including its
    // tab and parameters.
    if (isAudioMidiSettings && ! juce::JUCEApplicationBase::isStandaloneApp())
        return;

    // The tabbed component keeps no tab for an empty name while it would still pair the
    // page with the next tab: a nameless panel is left out with its parameters.
    const auto name = panel.getStringAttribute ("Name");

    if (name.isEmpty())
        return;

    // The page takes the panel's ID as its component id and is owned by panels.
    auto* page = panels.add (new juce::Component (panel.getStringAttribute ("ID")));
    page->setDescription ("Panel: " + name);
    // The false argument keeps the tabbed component from deleting the page, which panels already
    // owns.
    tabs->addTab (name, colourAttribute (panel, "Color"), page, false);

    bool found = false;
    // The background is optional. It is sized to the image itself, not to the page.
    const auto background = loadEmbeddedImage (panel.getStringAttribute ("Background"), found);

    if (found)
    {
        auto* picture = panelBackgrounds.add (new juce::ImageComponent());
        picture->setImage (background);
        picture->setBounds (0, 0, background.getWidth(), background.getHeight());
        // The background is added before any control, so controls added later are drawn on top of
        // it.
        page->addAndMakeVisible (picture);
    }

    // Device settings are built only for the panel that carries the special function.
    if (isAudioMidiSettings)
    {
        // A second device-settings panel keeps only its page, tab and background.
        if (deviceSettingsPageBuilt)
            return;

        // The flag is set before building, so only the first such panel gets the settings
        // component.
        deviceSettingsPageBuilt = true;
        buildAudioMidiSettingsPage (panel, *page);
    }

    // The platform text is computed once per panel and shared by all its parameters' restriction
    // checks.
    const auto platformText = getPlatformText();

    // Only children tagged exactly Parameter are built; any other child element is ignored.
    for (auto* parameter : panel.getChildIterator())
        if (parameter->getTagName() == "Parameter")
            buildParameter (*parameter, *page, platformText);
}

std::unique_ptr<juce::Component> PluginUI::createDeviceSettingsComponent()
{
    // The standalone application's device settings: the plug-in holder of the running
    // application creates them here. Without a holder there are none, and the page keeps
    // only its close button.
    if (auto* holder = QorStandalone::StandalonePluginHolder::getInstance())
        return holder->createSettingsComponent();

    return {};
}

void PluginUI::buildAudioMidiSettingsPage (const juce::XmlElement& panel, juce::Component& page)
{
    // This can be null; the close button below is still built if the panel asks for it.
    audioMidiSettings = createDeviceSettingsComponent();

    if (audioMidiSettings != nullptr)
        showDeviceSettings (panel, page);

    // The close button has a fixed place and size. Its click reaches report through buttonClicked
    // under the id btn_CloseAudioMidiSettingsPanel.
    if (panel.getBoolAttribute ("WithCloseButton", false))
    {
        auto* close = textButtons.add (new juce::TextButton ("CLOSE"));
        page.addAndMakeVisible (close);
        close->setComponentID ("btn_CloseAudioMidiSettingsPanel");
        close->setBounds (10, 10, 80, 30);
        close->addListener (this);
        close->setColour (juce::TextButton::buttonColourId, juce::Colour (0x00000000));
    }
}

void PluginUI::showDeviceSettings (const juce::XmlElement& panel, juce::Component& page)
{
    // The settings are 690 px tall, which can exceed the viewport, so the viewport scrolls them
    // vertically.
    audioMidiSettings->setBounds (0, 0, getWidth() - 20, 690);
    // The panel's Color becomes the window background colour of the look-and-feel that the
    // settings component uses.
    audioMidiSettings->getLookAndFeel().setColour (juce::ResizableWindow::backgroundColourId,
                                                   colourAttribute (panel, "Color"));

    // The viewport is inset 10 px on every side of this component's area.
    audioMidiSettingsViewport.setBounds (10, 10, getWidth() - 20, getHeight() - 20);
    // With false, the viewport does not own the settings; audioMidiSettings does, and the
    // destructor detaches it first.
    audioMidiSettingsViewport.setViewedComponent (audioMidiSettings.get(), false);
    // Both scroll bars are hidden, and scrolling without a bar is allowed only vertically, for
    // example by dragging as set on the next line.
    audioMidiSettingsViewport.setScrollBarsShown (false, false, true, false);
    audioMidiSettingsViewport.setScrollOnDragMode (juce::Viewport::ScrollOnDragMode::all);
    page.addAndMakeVisible (audioMidiSettingsViewport);

    // ContentColor is optional; when present it recolours the combo boxes, lists, menus and
    // buttons inside the settings.
    applyColourIfSet (panel, "ContentColor",
                      [this] (juce::Colour c)
                      {
                          auto& laf = audioMidiSettings->getLookAndFeel();
                          laf.setColour (juce::ComboBox::backgroundColourId, c);
                          laf.setColour (juce::ListBox::backgroundColourId, c);
                          laf.setColour (juce::PopupMenu::backgroundColourId, c);
                          laf.setColour (juce::TextButton::buttonColourId, c);
                      });
}

void PluginUI::buildParameter (const juce::XmlElement& parameter, juce::Component& page,
                               const juce::String& platformText)
{
    // A restriction is checked before anything else is read, so a hidden parameter builds nothing,
    // not even a group.
    if (auto* restriction = findChildIgnoringCase (parameter, "Restriction"))
        if (isHiddenByRestriction (*restriction, platformText))
            return;

    ParameterAttributes p;
    p.id = parameter.getStringAttribute ("ID");
    p.label = parameter.getStringAttribute ("Label");
    // When absent, LabelColor falls back to the given colour text and LabelSize to 15. The size is
    // read as text and converted, so fractional sizes are kept.
    p.labelColour = colourAttribute (parameter, "LabelColor", "0xFFFFFFFF");
    p.labelSize = (float) parameter.getStringAttribute ("LabelSize", "15").getDoubleValue();
    p.type = parameter.getStringAttribute ("Type");
    p.x = parameter.getIntAttribute ("PosX");
    p.y = parameter.getIntAttribute ("PosY");
    p.width = parameter.getIntAttribute ("Width");
    p.height = parameter.getIntAttribute ("Height");

    // Groups need no range and no type element, so they leave before those are read.
    if (p.type == "Group")
    {
        buildGroup (p, page);
        return;
    }

    // A missing Min, Max or Step reads as 0, so a slider type without Min and Max fails the range
    // check in buildControl.
    p.minimum = parameter.getDoubleAttribute ("Min");
    p.maximum = parameter.getDoubleAttribute ("Max");
    p.step = parameter.getDoubleAttribute ("Step");
    p.defaultValue = parameter.getDoubleAttribute ("Default");
    p.shadow = parameter.getStringAttribute ("Shadow");

    // The type element is the child whose tag equals Type, for example an ImgKnob child under
    // Type="ImgKnob". An empty Type gives nullptr.
    buildControl (p, p.type.isEmpty() ? nullptr : findChildIgnoringCase (parameter, p.type), parameter, page);
}

void PluginUI::buildGroup (const ParameterAttributes& p, juce::Component& page)
{
    auto* group = groups.add (new juce::GroupComponent (p.id, p.label));
    group->setColour (juce::GroupComponent::textColourId, p.labelColour);
    group->setColour (juce::GroupComponent::outlineColourId, p.labelColour.darker (0.8f));
    page.addAndMakeVisible (group);
    group->setBounds (p.bounds());
}

void PluginUI::buildControl (const ParameterAttributes& p, const juce::XmlElement* typeElement,
                             const juce::XmlElement& parameter, juce::Component& page)
{
    const auto& type = p.type;

    // The only type that reads no type element.
    if (type == "ToggleButton")
    {
        buildToggleButton (p, page);
        return;
    }

    // Every other type needs its type element; a parameter without one builds nothing.
    if (typeElement == nullptr)
        return;

    // A slider needs a range to move in: an empty or reversed one (or a negative step)
    // would leave it without any value it could show.
    const bool isSlider = type == "ImgKnob" || type == "ImgSlider" || type == "Slider" || type == "CustomSlider"
                          || type == "CustomKnob";

    // For example, Min 0, Max 1 and Step 0.01 pass, and Step 0 (continuous) passes too. Min and
    // Max both 0, as happens when both are absent, are rejected.
    if (isSlider && ! (p.maximum > p.minimum && p.step >= 0.0))
        return;

    const auto& e = *typeElement;

    // A type that matches none of these names builds nothing.
    if (type == "ImgKnob")
        buildImgKnob (p, e, page);
    else if (type == "ImgButton")
        buildImgButton (p, e, page);
    else if (type == "SingleImgButton")
        buildSingleImgButton (p, e, page);
    else if (type == "ImgSlider")
        buildImgSlider (p, e, page);
    else if (type == "Slider")
        buildSlider (p, e, page);
    else if (type == "CustomSlider")
        buildCustomSlider (p, e, page);
    else if (type == "CustomKnob")
        buildCustomKnob (p, e, page);
    else if (type == "ComboBox")
        buildComboBox (p, e, page);
    else if (type == "CustomComboBox")
        buildCustomComboBox (p, e, page);
    else if (type == "RadioButton")
        buildRadioButton (p, e, page);
    else if (type == "TextButton")
        buildTextButton (p, e, page);
    else if (type == "Label")
        buildLabel (p, e, parameter, page);
    else if (type == "NeedleVuMeter")
        buildNeedleVuMeter (p, e, page);
    else if (type == "HtmlView")
        buildHtmlView (p, e, page);
    else if (type == "TextEditor")
        buildTextEditor (p, e, page);
    else if (type == "ImgAnimation")
        buildImgAnimation (p, e, page);
    else if (type == "RockerSwitch")
        buildRockerSwitch (p, e, page);
    else if (type == "PadXY")
        buildPadXY (p, e, page);
    else if (type == "Keyboard")
        buildKeyboard (p, e, page);
    else if (type == "TableList")
        buildTableList (p, e, page);
    else if (type == "ImgSlideSelector")
        buildImgSlideSelector (p, e, page);
    else if (type == "TextField")
        buildTextField (p, e, page);
    else if (type == "vuMeter")
        buildVuMeter (p, e, page);
    else if (type == "SlideMenu")
        buildSlideMenu (p, e, page);
}

//==============================================================================
void PluginUI::commonSetup (juce::Component& control, const ParameterAttributes& p, juce::Component& page)
{
    // The component id is what setParameterValue and report match on; the label becomes the
    // component name.
    page.addAndMakeVisible (control);
    control.setComponentID (p.id);
    control.setName (p.label);
}

void PluginUI::sliderSetup (juce::Slider& slider, const ParameterAttributes& p, int dragSensitivity)
{
    // Alt+double-click returns the slider to its default value.
    slider.setDoubleClickReturnValue (true, p.defaultValue, juce::ModifierKeys::altModifier);
    // The range is set before the value, so the default is applied against the final range.
    slider.setRange (p.minimum, p.maximum, p.step);
    slider.setValue (p.defaultValue, juce::dontSendNotification);
    // Drag sensitivity is the number of pixels for a full-range drag. Callers base it on the
    // control's larger side.
    slider.setMouseDragSensitivity (dragSensitivity);
    // The listener is added last, so PluginUI only hears changes made after setup.
    slider.addListener (this);
}

void PluginUI::addCaption (juce::Component& control, const ParameterAttributes& p, juce::Component& page,
                           bool onLeft, juce::Justification justification)
{
    // A caption has no component id, so findLabel cannot find it by the parameter's id. It is
    // still counted in labels.
    auto* caption = labels.add (new juce::Label ({}, p.label));
    caption->setColour (juce::Label::textColourId, p.labelColour);
    caption->setFont (juce::Font (p.labelSize, juce::Font::plain));
    caption->setJustificationType (justification);
    page.addAndMakeVisible (caption);
    // The attached caption follows the control, placed to its left when onLeft is true and above
    // it otherwise.
    caption->attachToComponent (&control, onLeft);
}

void PluginUI::addShadow (juce::Component& control, const ParameterAttributes& p, juce::Path shape)
{
    // Without a Shadow attribute, no shadower is created.
    if (p.shadow.isEmpty())
        return;

    const auto s = parseShadow (p.shadow);
    // The shadower is owned by shadows and follows the given control.
    shadows.add (new QorDropShadower (&control, s.colour, s.radius, s.offset, std::move (shape)));
}

juce::Font PluginUI::makeFont (const juce::XmlElement& e, int height) const
{
    juce::Font font;
    int size = 0;

    // The embedded FontFace is used only if its bytes look like a font file and the typeface is
    // created; otherwise the default font stays.
    if (const char* data = findEmbeddedFile (e.getStringAttribute ("FontFace"), size); looksLikeFontFile (data, size))
        if (auto typeface = juce::Typeface::createSystemTypefaceFor (data, (size_t) size))
            font = juce::Font (typeface);

    // The height is at least 8. For example, a 10 px control passes 10 - 4 = 6, which becomes 8.
    return font.withHeight ((float) juce::jmax (8, height));
}

//==============================================================================
void PluginUI::buildImgKnob (const ParameterAttributes& p, const juce::XmlElement& e, juce::Component& page)
{
    bool found = false;
    const auto strip = loadEmbeddedImage (e.getStringAttribute ("KnobImage"), found);

    // Without its strip image the knob is not built, so its id has no control.
    if (! found)
        return;

    auto* knob = imgKnobs.add (
        new ImgRotaryKnob (strip, e.getIntAttribute ("Frames"), e.getStringAttribute ("Action") == "Reversed"));
    commonSetup (*knob, p, page);
    knob->setBounds (p.bounds());
    // For example, a 60x60 knob gets sensitivity 128, while a 200x60 one gets 200.
    sliderSetup (*knob, p, juce::jmax (128, juce::jmax (p.width, p.height)));
    knob->setEnabled (! e.getBoolAttribute ("Disabled", false));
}

void PluginUI::buildImgButton (const ParameterAttributes& p, const juce::XmlElement& e, juce::Component& page)
{
    bool found = false;
    const auto strip = loadEmbeddedImage (e.getStringAttribute ("ButtonImage"), found);

    if (! found)
        return;

    // A latch button reports its toggle state through buttonClicked. Any other type reports 0.0 on
    // every click through onClick.
    const bool latch = e.getStringAttribute ("ButtonType") == "Latch";
    auto* button = imgButtons.add (new ImgToggleButton (strip, e.getIntAttribute ("Frames"), latch,
                                                        e.getStringAttribute ("Action") == "Reversed"));
    commonSetup (*button, p, page);
    button->setBounds (p.bounds());

    if (latch)
        button->addListener (this);
    else
        button->onClick = [this, id = p.id] { report (id, 0.0); };
}

void PluginUI::buildSingleImgButton (const ParameterAttributes& p, const juce::XmlElement& e,
                                     juce::Component& page)
{
    bool found = false;
    const auto picture = loadEmbeddedImage (e.getStringAttribute ("ButtonImage"), found);

    if (! found)
        return;

    auto* button = singleImgButtons.add (
        new SingleFrameImgButton (picture, (float) e.getDoubleAttribute ("Opacity", 1.0)));
    commonSetup (*button, p, page);
    button->setBounds (p.bounds());
    button->onClick = [this, id = p.id] { report (id, 0.0); };

    // With Mouse false, the button lets clicks pass through, so mouse clicks never trigger its
    // onClick.
    if (! e.getBoolAttribute ("Mouse", true))
        button->setInterceptsMouseClicks (false, false);
}

void PluginUI::buildImgSlider (const ParameterAttributes& p, const juce::XmlElement& e, juce::Component& page)
{
    bool found = false;
    const auto handle = loadEmbeddedImage (e.getStringAttribute ("SliderImage"), found);

    // The handle image is required; without it the slider is not built.
    if (! found)
        return;

    auto* slider = imgSliders.add (new ImgVerticalSlider());
    commonSetup (*slider, p, page);
    slider->setBounds (p.bounds());
    slider->setSliderImage (handle);
    // Unlike the other sliders, the sensitivity here is clamped to 1..128. For example, 40x200
    // gives 128 and 20x60 gives 60.
    sliderSetup (*slider, p, juce::jlimit (1, 128, juce::jmax (p.width, p.height)));

    bool backgroundFound = false;
    const auto background = loadEmbeddedImage (e.getStringAttribute ("SliderBackground"), backgroundFound);

    if (backgroundFound)
        slider->setBackgroundImage (background);

    // The shadow here is drawn under the handle through the slider itself, not by a
    // QorDropShadower.
    if (p.shadow.isNotEmpty())
    {
        const auto s = parseShadow (p.shadow);
        slider->setHandleShadow (juce::DropShadow (s.colour, s.radius, s.offset));
    }
}

void PluginUI::buildSlider (const ParameterAttributes& p, const juce::XmlElement& e, juce::Component& page)
{
    // No commonSetup here: the slider is added, named and given its id by hand, because its bounds
    // depend on the orientation.
    auto* slider = sliders.add (new juce::Slider());
    page.addAndMakeVisible (slider);

    const auto orientation = e.getStringAttribute ("Orientation");
    const bool vertical = orientation == "Vertical";

    // IncDec and Vertical are the only special values; anything else, including nothing, gives a
    // horizontal slider.
    if (orientation == "IncDec")
        slider->setSliderStyle (juce::Slider::IncDecButtons);
    else if (vertical)
        slider->setSliderStyle (juce::Slider::LinearVertical);
    else
        slider->setSliderStyle (juce::Slider::LinearHorizontal);

    slider->setComponentID (p.id);
    slider->setName (p.label);
    sliderSetup (*slider, p, juce::jmax (128, juce::jmax (p.width, p.height)));

    // A continuous slider (Step 0) shows two decimals in its text box.
    if (p.step == 0.0)
        slider->setNumDecimalPlacesToDisplay (2);

    slider->setColour (juce::Slider::thumbColourId, juce::Colour (0xffffffff));
    slider->setColour (juce::Slider::textBoxOutlineColourId, juce::Colour (0x00000000));
    slider->setColour (juce::Slider::trackColourId, juce::Colour (0xff555555));
    slider->setColour (juce::Slider::backgroundColourId, juce::Colour (0xff555555));
    // This explicit look-and-feel is why the destructor detaches each entry of sliders.
    slider->setLookAndFeel (&lookAndFeel);

    if (vertical)
    {
        slider->setBounds (p.bounds());
        // A vertical slider has no text box, and its caption sits above it.
        slider->setTextBoxStyle (juce::Slider::NoTextBox, false, p.width, 30);
        addCaption (*slider, p, page, false);
    }
    else
    {
        // LabelWidth pixels at the left are kept free for the caption. For example, PosX 100,
        // Width 300 and LabelWidth 80 put the slider at x 180 with width 220.
        const int labelWidth = e.getIntAttribute ("LabelWidth");
        slider->setBounds (p.x + labelWidth, p.y, p.width - labelWidth, p.height);
        slider->setTextBoxStyle (juce::Slider::TextBoxRight, false, 40, p.height);
        // The caption goes to the left unless ShowLabel is exactly "Top".
        addCaption (*slider, p, page, e.getStringAttribute ("ShowLabel") != "Top");
    }
}

void PluginUI::buildCustomSlider (const ParameterAttributes& p, const juce::XmlElement& e, juce::Component& page)
{
    // The custom slider takes its size in the constructor, so only its position is set below.
    auto* slider = new QorCustomSlider (p.width, p.height, e.getBoolAttribute ("MobileStyle", false));
    sliders.add (slider);
    page.addAndMakeVisible (slider);
    slider->setTopLeftPosition (p.x, p.y);
    slider->setComponentID (p.id);
    slider->setName (p.label);
    sliderSetup (*slider, p, juce::jmax (128, juce::jmax (p.width, p.height)));
    slider->setSliderColour (colourAttribute (e, "Color"));
    addShadow (*slider, p);
    // LabelPosition defaults to Top, which puts the caption above; any other value puts it on the
    // left.
    addCaption (*slider, p, page, e.getStringAttribute ("LabelPosition", "Top") != "Top");
}

void PluginUI::buildCustomKnob (const ParameterAttributes& p, const juce::XmlElement& e, juce::Component& page)
{
    // The knob also receives the parameter id in its constructor.
    auto* knob = new QorCustomKnob (p.id);
    sliders.add (knob);
    page.addAndMakeVisible (knob);
    knob->setBounds (p.bounds());
    knob->setComponentID (p.id);
    knob->setName (p.label);
    sliderSetup (*knob, p, juce::jmax (128, juce::jmax (p.width, p.height)));

    applyColourIfSet (e, "BackgroundColor", [knob] (juce::Colour c)
                      { knob->setKnobColour (juce::Slider::backgroundColourId, c); });
    applyColourIfSet (e, "OutlineColor", [knob] (juce::Colour c)
                      { knob->setKnobColour (juce::Slider::textBoxOutlineColourId, c); });
    applyColourIfSet (e, "NotchColor", [knob] (juce::Colour c)
                      { knob->setKnobColour (juce::Slider::thumbColourId, c); });

    // A text box below the knob appears only when ShowTextBox is set.
    if (e.getBoolAttribute ("ShowTextBox", false))
        knob->setTextBoxStyle (juce::Slider::TextBoxBelow, false, p.width, 20);

    const auto innerLabel = e.getStringAttribute ("InnerLabel");

    if (innerLabel.isNotEmpty())
        knob->setInnerLabel (innerLabel);

    // The shadow follows the knob's own shape instead of its bounds.
    addShadow (*knob, p, knob->getShadowShape());
    addCaption (*knob, p, page, e.getStringAttribute ("LabelPosition", "Top") != "Top",
                juce::Justification::centred);
}

void PluginUI::buildComboBox (const ParameterAttributes& p, const juce::XmlElement& e, juce::Component& page)
{
    auto* combo = comboBoxes.add (new juce::ComboBox());
    commonSetup (*combo, p, page);
    combo->setBounds (p.bounds());
    // Any Editable value containing "true", in any case, makes the text editable.
    combo->setEditableText (e.getStringAttribute ("Editable").containsIgnoreCase ("true"));
    combo->setLookAndFeel (&lookAndFeel);
    combo->addListener (this);

    for (auto* item : e.getChildIterator())
    {
        if (item->getTagName() != "Item")
            continue;

        // The combo box takes no item without an id or a text.
        const auto text = item->getStringAttribute ("Text");
        const auto itemId = item->getIntAttribute ("ID");

        // JUCE's ComboBox uses id 0 for "nothing selected", so an Item with ID 0, or with no ID,
        // is skipped, as is one with no text.
        if (itemId != 0 && text.isNotEmpty())
            combo->addItem (text, itemId);
    }

    // The default value is truncated to an item id, so 2.9 selects id 2. The selection is set
    // silently.
    combo->setSelectedId ((int) p.defaultValue, juce::dontSendNotification);
    addCaption (*combo, p, page, e.getStringAttribute ("LabelPosition", "Top") != "Top");
}

void PluginUI::buildCustomComboBox (const ParameterAttributes& p, const juce::XmlElement& e,
                                    juce::Component& page)
{
    // DrawArrow defaults to true and MenuMode to false.
    auto* combo = customComboBoxes.add (new QorCustomComboBox (e.getIntAttribute ("AnimationTime"),
                                                               e.getBoolAttribute ("DrawArrow", true),
                                                               e.getBoolAttribute ("MenuMode", false)));
    commonSetup (*combo, p, page);
    combo->setBounds (p.bounds());

    applyColourIfSet (e, "BackgroundColor", [combo] (juce::Colour c)
                      { combo->setColour (juce::ComboBox::backgroundColourId, c); });
    applyColourIfSet (e, "LabelBackgroundColor", [combo] (juce::Colour c)
                      { combo->setColour (juce::Label::backgroundColourId, c); });
    applyColourIfSet (e, "TextColor", [combo] (juce::Colour c)
                      { combo->setColour (juce::ComboBox::textColourId, c); });
    applyColourIfSet (e, "OutlineColor", [combo] (juce::Colour c)
                      { combo->setColour (juce::ComboBox::outlineColourId, c); });

    // A zero or missing ItemWidth or ItemHeight leaves the combo's own setting.
    if (const int itemWidth = e.getIntAttribute ("ItemWidth"); itemWidth > 0)
        combo->setItemWidth (itemWidth);

    if (const int itemHeight = e.getIntAttribute ("ItemHeight"); itemHeight > 0)
        combo->setItemHeight (itemHeight);

    combo->setForceOpenBelow (e.getBoolAttribute ("ForceOpenBelow", false));
    combo->setFont (makeFont (e, p.height - 4));
    // A custom combo reports its selected id through this lambda rather than through
    // comboBoxChanged.
    combo->onChange = [this, combo, id = p.id] { report (id, combo->getSelectedId()); };

    // Unlike buildComboBox, every Item is added here without checking its id or text.
    for (auto* item : e.getChildIterator())
        if (item->getTagName() == "Item")
            combo->addItem (item->getStringAttribute ("Text"), item->getIntAttribute ("ID"), juce::Colour());

    combo->setSelectedId ((int) p.defaultValue);
    addShadow (*combo, p);

    // Here LabelPosition has no default, so only an explicit "Top" puts the caption above; an
    // absent value puts it on the left.
    if (p.label.isNotEmpty())
        addCaption (*combo, p, page, e.getStringAttribute ("LabelPosition") != "Top");
}

void PluginUI::buildToggleButton (const ParameterAttributes& p, juce::Component& page)
{
    // The button text is the parameter label. Clicks report 1 or 0 through buttonClicked.
    auto* button = toggleButtons.add (new juce::ToggleButton (p.label));
    commonSetup (*button, p, page);
    button->setBounds (p.bounds());
    button->addListener (this);
    // Any default above 0 starts the button on.
    button->setToggleState (p.defaultValue > 0.0, juce::dontSendNotification);
}

void PluginUI::buildRadioButton (const ParameterAttributes& p, const juce::XmlElement& e, juce::Component& page)
{
    auto* button = textButtons.add (new juce::TextButton (p.label));
    page.addAndMakeVisible (button);
    // Buttons that share a GroupID form a radio group, so turning one on turns the others off.
    button->setRadioGroupId (e.getIntAttribute ("GroupID"));
    button->setClickingTogglesState (true);
    button->setComponentID (p.id);
    button->setName (p.label);
    button->setBounds (p.bounds());
    button->addListener (this);
    button->setToggleState (p.defaultValue > 0.0, juce::dontSendNotification);

    // Edge="Left" leaves only the right edge connected, and Edge="Right" only the left. Any other
    // value, including none, connects both, as for a middle button.
    const auto edge = e.getStringAttribute ("Edge");
    int connected = 0;

    if (! edge.startsWithIgnoreCase ("Left"))
        connected |= juce::Button::ConnectedOnLeft;

    if (! edge.startsWithIgnoreCase ("Right"))
        connected |= juce::Button::ConnectedOnRight;

    button->setConnectedEdges (connected);

    // Each optional colour also sets a contrasting text colour, so the label stays readable on
    // that background.
    applyColourIfSet (e, "OffColor",
                      [button] (juce::Colour c)
                      {
                          button->setColour (juce::TextButton::buttonColourId, c);
                          button->setColour (juce::TextButton::textColourOffId, c.contrasting (1.0f));
                      });
    applyColourIfSet (e, "OnColor",
                      [button] (juce::Colour c)
                      {
                          button->setColour (juce::TextButton::buttonOnColourId, c);
                          button->setColour (juce::TextButton::textColourOnId, c.contrasting (1.0f));
                      });
}

void PluginUI::buildTextButton (const ParameterAttributes& p, const juce::XmlElement& e, juce::Component& page)
{
    auto* button = textButtons.add (new juce::TextButton (p.label));
    commonSetup (*button, p, page);
    button->setBounds (p.bounds());
    button->addListener (this);
    // Color is applied unconditionally here, not through applyColourIfSet.
    button->setColour (juce::TextButton::buttonColourId, colourAttribute (e, "Color"));
    addShadow (*button, p);
}

void PluginUI::buildLabel (const ParameterAttributes& p, const juce::XmlElement& e,
                           const juce::XmlElement& parameter, juce::Component& page)
{
    // The label text is the Parameter element's text content, trimmed, with tabs removed.
    const auto text = parameter.getAllSubText().trim().removeCharacters ("\t");
    // A label without an ID gets one numbered by the current size of labels, which includes
    // captions. With three entries so far it becomes "_unnamed_label_3".
    const auto id = p.id.isNotEmpty() ? p.id : "_unnamed_label_" + juce::String (labels.size());

    juce::Label* label = nullptr;

    // With Mouse true the label reports 0.0 on mouse release; otherwise it lets clicks pass to
    // whatever lies beneath it.
    if (e.getBoolAttribute ("Mouse", false))
    {
        auto* clickable = new ClickableLabel (id, text);
        clickable->onClick = [this, id] (const juce::MouseEvent&) { report (id, 0.0); };
        label = clickable;
    }
    else
    {
        label = new juce::Label (id, text);
        label->setInterceptsMouseClicks (false, false);
    }

    // The component id is what findLabel looks for.
    label->setComponentID (id);
    labels.add (label);
    page.addAndMakeVisible (label);
    label->setBounds (p.bounds());

    auto font = makeFont (e, p.height - 4);
    const auto style = e.getStringAttribute ("Style");

    // Bold and italic are changed only when Style is present; "Bold Italic" sets both.
    if (style.isNotEmpty())
    {
        font.setBold (style.containsIgnoreCase ("Bold"));
        font.setItalic (style.containsIgnoreCase ("Italic"));
    }

    label->setFont (font);
    label->setColour (juce::Label::textColourId, colourAttribute (e, "Color"));

    // Only a Justify value containing Centered changes the label's justification.
    if (e.getStringAttribute ("Justify").containsIgnoreCase ("Centered"))
        label->setJustificationType (juce::Justification::centred);
}

void PluginUI::buildNeedleVuMeter (const ParameterAttributes& p, const juce::XmlElement& e,
                                   juce::Component& page)
{
    bool backgroundFound = false;
    const auto background = loadEmbeddedImage (e.getStringAttribute ("BackgroundImage"), backgroundFound);
    bool found = false;
    const auto needle = loadEmbeddedImage (e.getStringAttribute ("NeedleImage"), found);

    // The needle image is required; the background may be missing.
    if (! found)
        return;

    auto* meter = needleVuMeters.add (new NeedleVuMeter (background, needle, e.getIntAttribute ("Frames")));
    commonSetup (*meter, p, page);
    meter->setBounds (p.bounds());
    // The meter starts at 0.
    meter->setValue (0.0f);
}

void PluginUI::buildHtmlView (const ParameterAttributes& p, const juce::XmlElement& e, juce::Component& page)
{
    // An HTML view has no commonSetup, so its name is not set.
    auto* view = htmlViews.add (new QorHtmlTextEdit());
    page.addAndMakeVisible (view);
    view->setComponentID (p.id);
    view->setBounds (p.bounds());

    const bool mobileStyle = e.getBoolAttribute ("MobileStyle", false);
    view->setBackgroundColour (colourAttribute (e, "Color", "0xFF000000"));
    // Mobile style turns URL hints off.
    view->setShowUrlHints (! mobileStyle);
    view->getTextEditor().setScrollbarsShown (e.getBoolAttribute ("Scroll", true));
    view->setMobileStyle (mobileStyle);

    const auto html = loadEmbeddedText (e.getStringAttribute ("src"));

    // An absent or empty src file leaves the view as constructed.
    if (html.isNotEmpty())
    {
        view->clear (false);
        view->setHtml (html);
        // The caret is moved to 0 so the view opens at the top of the document.
        view->getTextEditor().setCaretPosition (0);
    }
}

void PluginUI::buildTextEditor (const ParameterAttributes& p, const juce::XmlElement& e, juce::Component& page)
{
    auto* editor = textEditors.add (new juce::TextEditor (p.id));
    page.addAndMakeVisible (editor);
    editor->setComponentID (p.id);
    editor->setBounds (p.bounds());
    editor->setColour (juce::TextEditor::backgroundColourId, colourAttribute (e, "Color"));
    editor->setMultiLine (true, true);

    const bool readOnly = e.getBoolAttribute ("ReadOnly", false);
    // In a read-only editor, Return does not start a new line.
    editor->setReturnKeyStartsNewLine (! readOnly);
    editor->setReadOnly (readOnly);
}

void PluginUI::buildImgAnimation (const ParameterAttributes& p, const juce::XmlElement& e, juce::Component& page)
{
    bool found = false;
    const auto strip = loadEmbeddedImage (e.getStringAttribute ("AnimationImage"), found);

    if (! found)
        return;

    auto* animation = animations.add (new ImgAnimation (strip, e.getIntAttribute ("Frames")));
    commonSetup (*animation, p, page);
    animation->setBounds (p.bounds());
    // The animation starts at position 0.
    animation->setPosition (0.0f);
}

void PluginUI::buildRockerSwitch (const ParameterAttributes& p, const juce::XmlElement& e, juce::Component& page)
{
    // The rocker is kept in toggleButtons, so setParameterValue and buttonClicked treat it like a
    // toggle button.
    auto* rocker = new QorRockerSwitch (p.label);
    toggleButtons.add (rocker);
    commonSetup (*rocker, p, page);
    rocker->setBounds (p.bounds());
    rocker->addListener (this);
    rocker->setToggleState (p.defaultValue > 0.0, juce::dontSendNotification);
    rocker->setLabels (e.getStringAttribute ("OffLabel", "OFF"), e.getStringAttribute ("OnLabel", "ON"));
    // Each of the three colours falls back to its given text when its attribute is absent.
    rocker->setColours (colourAttribute (e, "BackgroundColor", "0x00000000"),
                        colourAttribute (e, "SwitchColor", "0xFFA0A0A0"),
                        colourAttribute (e, "BackTextColorgroundColor", "0xFF000000"));
    addShadow (*rocker, p, rocker->getShadowShape());

    if (p.label.isNotEmpty())
        addCaption (*rocker, p, page, e.getStringAttribute ("LabelPosition", "Top") != "Top");
}

//==============================================================================
void PluginUI::buildPadXY (const ParameterAttributes& p, const juce::XmlElement& e, juce::Component& page)
{
    bool hasBackground = false, found = false;
    const auto background = loadEmbeddedImage (e.getStringAttribute ("BackgroundImage"), hasBackground);
    const auto knobImage = loadEmbeddedImage (e.getStringAttribute ("KnobImage"), found);

    // The knob image is required; the background is optional.
    if (! found)
        return;

    auto* pad = padXYs.add (new QorPadXY (background, knobImage, e.getIntAttribute ("MarginX"),
                                          e.getIntAttribute ("MarginY")));
    commonSetup (*pad, p, page);
    pad->setBounds (p.bounds());
    // The pad reports under two other ids instead of its own: each move reports X under
    // ParameterID_X and then Y under ParameterID_Y.
    pad->onChange = [this, idX = e.getStringAttribute ("ParameterID_X"), idY = e.getStringAttribute ("ParameterID_Y")] (
                        float x, float y) {
        report (idX, x);
        report (idY, y);
    };
    // The pad starts centred.
    pad->setValues (0.5f, 0.5f);
}

void PluginUI::buildKeyboard (const ParameterAttributes& p, const juce::XmlElement& e, juce::Component& page)
{
    // All keyboards share keyboardState, whose listener is this PluginUI, so their notes reach
    // handleNoteOn and handleNoteOff.
    auto* keyboard =
        keyboards.add (new MidiKeyboardWithOverlays (keyboardState, juce::KeyboardComponentBase::horizontalKeyboard));
    page.addAndMakeVisible (keyboard);
    keyboard->setComponentID (p.id);
    keyboard->setBounds (p.bounds());

    // JUCE's keyboard takes notes 0..127, lowest first; a range outside is brought into it.
    const int startNote = juce::jlimit (0, 127, e.getIntAttribute ("StartNote"));
    // The end note is kept between the start note and 127. For example, StartNote 36 with no
    // EndNote gives the range 36..36, and StartNote 200 gives 127..127.
    const int endNote = juce::jlimit (startNote, 127, e.getIntAttribute ("EndNote"));
    keyboard->setAvailableRange (startNote, endNote);
    keyboard->setScrollButtonsVisible (e.getBoolAttribute ("Scroll", false));

    const auto white = colourAttribute (e, "WhiteColor");
    keyboard->setColour (juce::MidiKeyboardComponent::whiteNoteColourId, white);
    keyboard->setColour (juce::MidiKeyboardComponent::mouseOverKeyOverlayColourId, juce::Colour (0x00ffffff));
    keyboard->setColour (juce::MidiKeyboardComponent::keyDownOverlayColourId, white.darker (0.4f));
    keyboard->setColour (juce::KeyboardComponentBase::upDownButtonBackgroundColourId,
                         white.darker (0.4f).withAlpha (0.75f));

    // The keyboard plays on its channel (1..16; an absent or wrong one counts as 1) and
    // shows the notes of that channel.
    const int channel = juce::jlimit (1, 16, e.getIntAttribute ("Channel"));
    keyboard->setMidiChannel (channel);
    // Only the bit for that channel is set. For example, channel 1 gives 1 and channel 10 gives 1
    // << 9 = 512.
    keyboard->setMidiChannelsToDisplay (1 << (channel - 1));

    // Fewer than one visible note counts as the default 15; a keyboard without width keeps
    // JUCE's key width.
    const int visibleNotes = e.getIntAttribute ("VisibleNotes", 15);
    // For example, Width 600 with no VisibleNotes gives 600 / 15 = 40 px per key; VisibleNotes 0
    // also falls back to 15.
    const auto keyWidth = (float) p.width / (float) (visibleNotes >= 1 ? visibleNotes : 15);

    if (keyWidth > 0.0f)
    {
        keyboard->setKeyWidth (keyWidth);
        // Scroll buttons are half a key wide, but at least 1 px.
        keyboard->setScrollButtonWidth (juce::jmax (1, (int) (keyWidth * 0.5f)));
    }

    keyboard->setBlackNoteLengthProportion (0.61f);
    // The view opens at key 60 whatever StartNote is.
    keyboard->setLowestVisibleKey (60);
}

void PluginUI::buildTableList (const ParameterAttributes& p, const juce::XmlElement& e, juce::Component& page)
{
    auto* table = tableLists.add (new QorTableList());
    table->setComponentID (p.id);
    page.addAndMakeVisible (table);
    table->setBounds (p.bounds());

    table->setHeaderHeight (e.getIntAttribute ("HeaderHeight"));
    table->setRowHeight (e.getIntAttribute ("RowHeight"));

    const auto selection = e.getStringAttribute ("AllowSelection");
    // "Single" gives mode 1 and "Multi" gives 2, compared ignoring case; anything else gives 0.
    table->setSelectionMode (selection.equalsIgnoreCase ("Single") ? 1 : (selection.equalsIgnoreCase ("Multi") ? 2 : 0));

    table->setMobileStyle (e.getBoolAttribute ("MobileStyle", false));
    table->getTableListBox().setColour (juce::ListBox::backgroundColourId,
                                        colourAttribute (e, "BackgroundColor", "0xFF000000"));
    table->setReadOnly (e.getBoolAttribute ("ReadOnly", false));

    // Columns are added in document order; other children are ignored.
    for (auto* column : e.getChildIterator())
        if (column->getTagName() == "Column")
            table->addColumn (column->getStringAttribute ("Title"), column->getIntAttribute ("Width"),
                              column->getBoolAttribute ("Sortable", false), column->getStringAttribute ("ToolTip"));
}

void PluginUI::buildImgSlideSelector (const ParameterAttributes& p, const juce::XmlElement& e, juce::Component& page)
{
    bool found = false;
    const auto strip = loadEmbeddedImage (e.getStringAttribute ("SlideImage"), found);

    if (! found)
        return;

    auto* selector = slideSelectors.add (new QorImageSlideSelector (strip, e.getIntAttribute ("Frames")));
    commonSetup (*selector, p, page);
    selector->setBounds (p.bounds());
    // The reported value is the index spread over 0..1 by slideSelectorValue, not the raw frame
    // index. The callback's own argument is ignored.
    selector->onChange = [this, selector, id = p.id] (int) {
        report (id, slideSelectorValue (selector->getIndex(), selector->getFrameCount()));
    };

    // With Mouse false, clicks pass through the selector.
    if (! e.getBoolAttribute ("Mouse", true))
        selector->setInterceptsMouseClicks (false, false);

    if (e.getBoolAttribute ("ShowArrows", false))
        selector->showArrows (colourAttribute (e, "ArrowColor"));
}

void PluginUI::buildTextField (const ParameterAttributes& p, const juce::XmlElement& e, juce::Component& page)
{
    // The text field takes its size in the constructor, so only its position is set. It is added
    // without commonSetup.
    auto* field = textFields.add (
        new TextFieldWithLabel (p.id, p.label, {}, e.getIntAttribute ("LabelWidth"), p.width, p.height));
    page.addAndMakeVisible (field);
    field->setComponentID (p.id);
    field->setTopLeftPosition (p.x, p.y);
}

void PluginUI::buildVuMeter (const ParameterAttributes& p, const juce::XmlElement& e, juce::Component& page)
{
    auto* meter = vuMeters.add (new QorVuMeter2());
    commonSetup (*meter, p, page);
    meter->setBounds (p.bounds());
    meter->setBackgroundColour (colourAttribute (e, "Color"));
    // Green, Yellow and Red give the segment counts of the meter.
    meter->setSegments (e.getIntAttribute ("Green"), e.getIntAttribute ("Yellow"), e.getIntAttribute ("Red"));
    meter->setLinearScale (e.getBoolAttribute ("LinearScale", false));
    meter->setReversed (e.getBoolAttribute ("Reversed", false));
    meter->setHoldPeak (e.getBoolAttribute ("HoldPeak", false));
    meter->setHoldTime (e.getIntAttribute ("HoldTime"));
    meter->setRange ((float) e.getDoubleAttribute ("dbMin"), (float) e.getDoubleAttribute ("dbMax"));
}

void PluginUI::buildSlideMenu (const ParameterAttributes& p, const juce::XmlElement& e, juce::Component& page)
{
    // The menu covers the whole PluginUI area. PosX and PosY are not used; Width and Height set
    // the panel size.
    auto* menu = slideMenus.add (new QorSlideMenu (page.getWidth(), page.getHeight(), p.label));
    commonSetup (*menu, p, page);
    menu->setBounds (0, 0, getWidth(), getHeight());

    menu->setBackgroundColour (colourAttribute (e, "Color"));
    // ItemHeight defaults to 30, ItemSpacing to 0 and AnimationTime to 250.
    menu->setItemHeight (e.getIntAttribute ("ItemHeight", 30), e.getIntAttribute ("ItemSpacing"));
    menu->setAnimationTime (e.getIntAttribute ("AnimationTime", 250));
    menu->setPanelSize (p.width, p.height);

    for (auto* item : e.getChildIterator())
        if (item->getTagName() == "Item")
            menu->addItem (item->getStringAttribute ("Text"), item->getIntAttribute ("ID"),
                           item->getStringAttribute ("Shortcut"));
}

//==============================================================================
void PluginUI::setParameterValue (const juce::String& id, double value)
{
    // Buttons are on for any value above 0. For example, 0.5 turns a toggle on and 0 turns it off.
    const bool on = value > 0.0;
    const auto setToggle = [on] (juce::Button& b) { b.setToggleState (on, juce::dontSendNotification); };
    const auto setSlider = [value] (juce::Slider& s) { s.setValue (value, juce::dontSendNotification); };

    // Every list is scanned, so one id can move controls of several kinds. The JUCE setters are
    // called with dontSendNotification, so report is not called.
    setEach (imgButtons, id, setToggle);
    setEach (toggleButtons, id, setToggle);
    setEach (textButtons, id, setToggle);
    setEach (imgKnobs, id, setSlider);
    setEach (imgSliders, id, setSlider);
    setEach (sliders, id, setSlider);
    // Combo values are truncated to an item id, so 2.9 selects id 2.
    setEach (comboBoxes, id, [value] (juce::ComboBox& c) { c.setSelectedId ((int) value, juce::dontSendNotification); });
    setEach (customComboBoxes, id, [value] (QorCustomComboBox& c) { c.setSelectedId ((int) value); });
    setEach (needleVuMeters, id, [value] (NeedleVuMeter& m) { m.setValue ((float) value); });
    setEach (slideSelectors, id, [value] (QorImageSlideSelector& s) { s.setValue (value); });
    setEach (animations, id, [value] (ImgAnimation& a) { a.setPosition ((float) value); });
    setEach (vuMeters, id, [value] (QorVuMeter2& m) { m.setLevel (value); });
}

void PluginUI::showPanel (const juce::String& name)
{
    auto& bar = tabs->getTabbedButtonBar();
    int found = -1;

    // If several tabs share the name, the last one wins. An unknown name leaves the current tab as
    // it is.
    for (int i = 0; i < bar.getNumTabs(); ++i)
        if (bar.getTabNames()[i] == name)
            found = i;

    if (found >= 0)
        bar.setCurrentTabIndex (found);
}

juce::Label* PluginUI::findLabel (const juce::String& id)
{
    // Only labels whose component id was set match, which means label parameters and not captions.
    for (auto* label : labels)
        if (label->getComponentID() == id)
            return label;

    return nullptr;
}

juce::Component* PluginUI::findComponentByID (const juce::String& id, juce::Component* within, int startIndex)
{
    // The search begins at within, or at this PluginUI when within is null.
    auto* c = within != nullptr ? within : this;

    while (c != nullptr)
    {
        // Only direct children of the current component are compared.
        for (auto* child : c->getChildren())
            if (child->getComponentID() == id)
                return child;

        // The search stops with nullptr once startIndex reaches the child count of the current
        // component.
        if (startIndex >= c->getNumChildComponents())
            return nullptr;

        // When nothing matches, the search goes one level down into the child at startIndex and
        // raises the index by one for that level. For example, starting at 0 it searches child 0,
        // then child 1 of child 0, and so on.
        c = c->getChildComponent (startIndex);
        ++startIndex;
    }

    return nullptr;
}

//==============================================================================
void PluginUI::paint (juce::Graphics&)
{
}

void PluginUI::resized()
{
    // While this component is hidden the tabs keep their old bounds until the next resize while
    // visible.
    if (isVisible())
        tabs->setBounds (getLocalBounds());
}

void PluginUI::report (const juce::String& id, double value)
{
    // Without a handler the change is dropped. The product code goes with every report.
    if (onValueChanged)
        onValueChanged (productCode, id, value);
}

void PluginUI::sliderValueChanged (juce::Slider* slider)
{
    // Every slider that sliderSetup registered reports here, under its component id, with its
    // current value.
    report (slider->getComponentID(), slider->getValue());
}

void PluginUI::buttonClicked (juce::Button* button)
{
    // Buttons report 1 for on and 0 for off. A text button whose clicks do not toggle therefore
    // reports 0.
    report (button->getComponentID(), button->getToggleState() ? 1.0 : 0.0);
}

void PluginUI::comboBoxChanged (juce::ComboBox* comboBox)
{
    // The value is the selected item id, not its index in the list.
    report (comboBox->getComponentID(), (double) comboBox->getSelectedId());
}

void PluginUI::handleNoteOn (juce::MidiKeyboardState*, int midiChannel, int midiNoteNumber, float velocity)
{
    handleNote (true, midiChannel, midiNoteNumber, velocity);
}

void PluginUI::handleNoteOff (juce::MidiKeyboardState*, int midiChannel, int midiNoteNumber, float velocity)
{
    handleNote (false, midiChannel, midiNoteNumber, velocity);
}

void PluginUI::handleNote (bool isNoteOn, int midiChannel, int midiNoteNumber, float velocity)
{
    // Without a handler, notes from the on-screen keyboards are ignored.
    if (! onMidiMessage)
        return;

    // The channel is 1-based and the mask keeps it in one nibble. For example, a note-on on
    // channel 3 gives 0x90 + 2 = 0x92.
    const int status = (isNoteOn ? 0x90 : 0x80) + ((midiChannel - 1) & 0x0f);
    // Velocity arrives in 0..1 and is scaled and truncated to 0..127, so 0.5 becomes 63.
    const int velocityByte = juce::jlimit (0, 127, (int) (velocity * 127.0f));
    // The note number is masked to seven bits, so it always fits a MIDI data byte.
    onMidiMessage (juce::MidiMessage (status, midiNoteNumber & 0x7f, velocityByte));
}
