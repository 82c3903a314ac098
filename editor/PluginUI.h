#pragma once

#include <functional>

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "widgets/ImgAnimation.h"
#include "widgets/ImgRotaryKnob.h"
#include "widgets/ImgToggleButton.h"
#include "widgets/ImgVerticalSlider.h"
#include "widgets/MidiKeyboardWithOverlays.h"
#include "widgets/NeedleVuMeter.h"
#include "widgets/PictureStore.h"
#include "widgets/QorCustomComboBox.h"
#include "widgets/QorDropShadower.h"
#include "widgets/QorHtmlTextEdit.h"
#include "widgets/QorImageSlideSelector.h"
#include "widgets/QorPadXY.h"
#include "widgets/QorSlideMenu.h"
#include "widgets/QorTableList.h"
#include "widgets/QorVuMeter2.h"
#include "widgets/SingleFrameImgButton.h"
#include "widgets/TextFieldWithLabel.h"

/** The instrument's user interface, built from a layout XML text.

    buildFromXml reads the layout once: one page (a tab of `tabs`) per "Panel" element
    and at most one control per "Parameter" element. The PluginUI owns everything it
    creates, one owned list per kind of component, and is the single road between the
    controls and the rest of the program: every user change is reported through
    onValueChanged (product code, component id, value), and setParameterValue moves
    every control that carries a component id without a report following. It knows
    nothing of parameters, programs or the processor; controls and parameters meet only
    through equal ids.

    Message thread only: the editor creates it, calls buildFromXml once on a visible
    PluginUI, and drives pages and values; JUCE delivers the listener calls here. A
    layout with faults yields the part of the interface that could be built; nothing
    is reported. */
class PluginUI : public juce::Component
    , public juce::Slider::Listener
    , public juce::Button::Listener
    , public juce::ComboBox::Listener
    , public juce::MidiKeyboardState::Listener
{
public:
    /** The page holder: tabs at the top, one tab per built panel. The pages belong to
        the PluginUI's panels list, not to the tabbed component. */
    class QorTabbedComponent : public juce::TabbedComponent
    {
    public:
        QorTabbedComponent();

        /** Called with the new index and name whenever the current tab changes. */
        std::function<void (int, const juce::String&)> onCurrentTabChanged;

        /** The page of the first tab named exactly name, or nullptr. */
        juce::Component* getTabContentComponentByName (const juce::String& name);

        void currentTabChanged (int newCurrentTabIndex, const juce::String& newCurrentTabName) override;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QorTabbedComponent)
    };

    /** A label that calls onClick on each mouse release. */
    class ClickableLabel : public juce::Label
    {
    public:
        ClickableLabel (const juce::String& name, const juce::String& labelText);

        std::function<void (const juce::MouseEvent&)> onClick;

        void mouseUp (const juce::MouseEvent& e) override;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ClickableLabel)
    };

    /** The parts of a "Shadow" text: colour, blur radius and offset. */
    struct ShadowSettings
    {
        juce::Colour colour;
        int radius = 0;
        juce::Point<int> offset;
    };

    PluginUI();
    ~PluginUI() override;

    /** Builds pages and controls from a layout text. Made for one call on a fresh,
        visible PluginUI; a text that does not parse or whose root is not "Product"
        builds nothing. */
    void buildFromXml (const juce::String& layoutXmlText);

    /** Sets every control whose component id is id, by the control's kind,
        without notification, so that no report follows. */
    void setParameterValue (const juce::String& id, double value);

    /** Makes the (last) page whose tab name is exactly name the current page. */
    void showPanel (const juce::String& name);

    /** The first label (or caption) created with this component id, or nullptr. */
    juce::Label* findLabel (const juce::String& id);

    /** The first direct child of `within` (the PluginUI when null) with this component
        id; otherwise the search goes on in child startIndex with startIndex + 1. */
    juce::Component* findComponentByID (const juce::String& id, juce::Component* within = nullptr,
                                        int startIndex = 0);

    /** The platform words that layout restrictions test: "Standalone " in the standalone
        application, then "Android ", "iOS ", "Mac " or "Windows " for those systems. */
    static juce::String getPlatformText();

    /** True when a "Restriction" element hides its parameter on a platform with the given
        platform words: a ShowIf token found in the text shows it, a HideIf token found
        hides it again; a restriction without a matching ShowIf hides it. */
    static bool isHiddenByRestriction (const juce::XmlElement& restriction, const juce::String& platformText);

    /** Reads a "Shadow" text: colour, radius, x offset, y offset separated by commas;
        a missing part reads as 0 (transparent for the colour). */
    static ShadowSettings parseShadow (const juce::String& text);

    /** The value a slide selector reports for a frame: index / (frameCount - 1), or 0
        for a strip of fewer than two frames. */
    static double slideSelectorValue (int frameIndex, int frameCount);

    /** The picture of an embedded file named like "menu.png", from the pictures shared
        by the open editors (decoded on first use); a null image when no such file is
        embedded or it does not decode. found tells which of the two it was. */
    juce::Image loadEmbeddedImage (const juce::String& fileName, bool& found);

    /** The text of an embedded file up to its first zero byte, one character per byte;
        empty when no such file is embedded. */
    static juce::String loadEmbeddedText (const juce::String& fileName);

    void paint (juce::Graphics& g) override;
    void resized() override;

    void sliderValueChanged (juce::Slider* slider) override;
    void buttonClicked (juce::Button* button) override;
    void comboBoxChanged (juce::ComboBox* comboBox) override;
    void handleNoteOn (juce::MidiKeyboardState* source, int midiChannel, int midiNoteNumber, float velocity) override;
    void handleNoteOff (juce::MidiKeyboardState* source, int midiChannel, int midiNoteNumber, float velocity) override;

    /** Called with the new page index whenever the current page changes. */
    std::function<void (int)> onTabChanged;
    /** The single user-change callback: (product code, component id, value). */
    std::function<void (const juce::String&, const juce::String&, double)> onValueChanged;
    /** Notes played on a "Keyboard" control. */
    std::function<void (const juce::MidiMessage&)> onMidiMessage;

    juce::String productCode;
    juce::String productName;

    std::unique_ptr<QorTabbedComponent> tabs;
    juce::LookAndFeel_V4 lookAndFeel;
    juce::MidiKeyboardState keyboardState;

    // Every created component, by kind. Captions and shadowers point at controls in
    // earlier lists, so the reverse order of destruction removes them first.
    juce::OwnedArray<juce::Component> panels;
    juce::OwnedArray<juce::GroupComponent> groups;
    juce::OwnedArray<ImgRotaryKnob> imgKnobs;
    juce::OwnedArray<ImgToggleButton> imgButtons;
    juce::OwnedArray<SingleFrameImgButton> singleImgButtons;
    juce::OwnedArray<ImgVerticalSlider> imgSliders;
    juce::OwnedArray<juce::Slider> sliders;
    juce::OwnedArray<juce::ComboBox> comboBoxes;
    juce::OwnedArray<QorCustomComboBox> customComboBoxes;
    juce::OwnedArray<juce::ToggleButton> toggleButtons;
    juce::OwnedArray<juce::TextButton> textButtons;
    juce::OwnedArray<juce::Label> labels;
    juce::OwnedArray<juce::ImageComponent> panelBackgrounds;
    juce::OwnedArray<QorPadXY> padXYs;
    juce::OwnedArray<NeedleVuMeter> needleVuMeters;
    juce::OwnedArray<QorHtmlTextEdit> htmlViews;
    juce::OwnedArray<QorTableList> tableLists;
    juce::OwnedArray<QorImageSlideSelector> slideSelectors;
    juce::OwnedArray<TextFieldWithLabel> textFields;
    juce::OwnedArray<juce::TextEditor> textEditors;
    juce::OwnedArray<MidiKeyboardWithOverlays> keyboards;
    juce::OwnedArray<QorVuMeter2> vuMeters;
    juce::OwnedArray<ImgAnimation> animations;
    juce::OwnedArray<QorSlideMenu> slideMenus;
    juce::OwnedArray<QorDropShadower> shadows;

    std::unique_ptr<juce::Component> audioMidiSettings;
    juce::Viewport audioMidiSettingsViewport;
    juce::TooltipWindow tooltipWindow { nullptr };

private:
    /** The attributes that every "Parameter" element carries, as read. */
    struct ParameterAttributes
    {
        juce::String id, label, type;
        juce::Colour labelColour;
        float labelSize = 15.0f;
        int x = 0, y = 0, width = 0, height = 0;
        double minimum = 0.0, maximum = 0.0, step = 0.0, defaultValue = 0.0;
        juce::String shadow;

        juce::Rectangle<int> bounds() const { return { x, y, width, height }; }
    };

    void buildPanel (const juce::XmlElement& panel);
    void buildAudioMidiSettingsPage (const juce::XmlElement& panel, juce::Component& page);
    std::unique_ptr<juce::Component> createDeviceSettingsComponent();
    void showDeviceSettings (const juce::XmlElement& panel, juce::Component& page);
    void buildParameter (const juce::XmlElement& parameter, juce::Component& page, const juce::String& platformText);
    void buildGroup (const ParameterAttributes& p, juce::Component& page);

    // The type dispatch: one branch per layout Type, each calling one build method.
    void buildControl (const ParameterAttributes& p, const juce::XmlElement* typeElement,
                       const juce::XmlElement& parameter, juce::Component& page);

    void buildImgKnob (const ParameterAttributes& p, const juce::XmlElement& e, juce::Component& page);
    void buildImgButton (const ParameterAttributes& p, const juce::XmlElement& e, juce::Component& page);
    void buildSingleImgButton (const ParameterAttributes& p, const juce::XmlElement& e, juce::Component& page);
    void buildImgSlider (const ParameterAttributes& p, const juce::XmlElement& e, juce::Component& page);
    void buildSlider (const ParameterAttributes& p, const juce::XmlElement& e, juce::Component& page);
    void buildCustomSlider (const ParameterAttributes& p, const juce::XmlElement& e, juce::Component& page);
    void buildCustomKnob (const ParameterAttributes& p, const juce::XmlElement& e, juce::Component& page);
    void buildComboBox (const ParameterAttributes& p, const juce::XmlElement& e, juce::Component& page);
    void buildCustomComboBox (const ParameterAttributes& p, const juce::XmlElement& e, juce::Component& page);
    void buildToggleButton (const ParameterAttributes& p, juce::Component& page);
    void buildRadioButton (const ParameterAttributes& p, const juce::XmlElement& e, juce::Component& page);
    void buildTextButton (const ParameterAttributes& p, const juce::XmlElement& e, juce::Component& page);
    void buildLabel (const ParameterAttributes& p, const juce::XmlElement& e, const juce::XmlElement& parameter,
                     juce::Component& page);
    void buildNeedleVuMeter (const ParameterAttributes& p, const juce::XmlElement& e, juce::Component& page);
    void buildHtmlView (const ParameterAttributes& p, const juce::XmlElement& e, juce::Component& page);
    void buildTextEditor (const ParameterAttributes& p, const juce::XmlElement& e, juce::Component& page);
    void buildImgAnimation (const ParameterAttributes& p, const juce::XmlElement& e, juce::Component& page);
    void buildRockerSwitch (const ParameterAttributes& p, const juce::XmlElement& e, juce::Component& page);

    // The control types that the shipped layout does not use.
    void buildPadXY (const ParameterAttributes& p, const juce::XmlElement& e, juce::Component& page);
    void buildKeyboard (const ParameterAttributes& p, const juce::XmlElement& e, juce::Component& page);
    void buildTableList (const ParameterAttributes& p, const juce::XmlElement& e, juce::Component& page);
    void buildImgSlideSelector (const ParameterAttributes& p, const juce::XmlElement& e, juce::Component& page);
    void buildTextField (const ParameterAttributes& p, const juce::XmlElement& e, juce::Component& page);
    void buildVuMeter (const ParameterAttributes& p, const juce::XmlElement& e, juce::Component& page);
    void buildSlideMenu (const ParameterAttributes& p, const juce::XmlElement& e, juce::Component& page);

    // Building blocks shared by the control types.
    void commonSetup (juce::Component& control, const ParameterAttributes& p, juce::Component& page);
    void sliderSetup (juce::Slider& slider, const ParameterAttributes& p, int dragSensitivity);
    void addCaption (juce::Component& control, const ParameterAttributes& p, juce::Component& page, bool onLeft,
                     juce::Justification justification = juce::Justification::centredLeft);
    void addShadow (juce::Component& control, const ParameterAttributes& p, juce::Path shape = {});
    juce::Font makeFont (const juce::XmlElement& e, int height) const;

    void report (const juce::String& id, double value);
    void handleNote (bool isNoteOn, int midiChannel, int midiNoteNumber, float velocity);

    bool deviceSettingsPageBuilt = false;

    /** The decoded pictures, held as long as this PluginUI lives. */
    juce::SharedResourcePointer<PictureStore> pictures;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginUI)
};
