#pragma once

// Helpers for the tests of the layout reader: a built PluginUI that records its reports,
// the shipped layout text, and a switch that makes the test process look like a plug-in.

#include <typeinfo>
#include <vector>

#include <juce_gui_basics/juce_gui_basics.h>

#include "core/EmbeddedResources.h"
#include "editor/PluginUI.h"

namespace kestrum::test
{
/** One call of PluginUI::onValueChanged. */
struct Report
{
    juce::String productCode, id;
    double value = 0.0;

    bool operator== (const Report& other) const
    {
        return productCode == other.productCode && id == other.id && value == other.value;
    }
};

inline std::ostream& operator<< (std::ostream& os, const Report& r)
{
    return os << "(" << r.productCode << ", " << r.id << ", " << r.value << ")";
}

/** The test process counts as the standalone application (its main sets JUCE's
    application factory); for its lifetime this makes it count as a plug-in. */
class ScopedPluginProcess
{
public:
    ScopedPluginProcess() { juce::JUCEApplicationBase::createInstance = nullptr; }
    ~ScopedPluginProcess() { juce::JUCEApplicationBase::createInstance = previous; }

private:
    juce::JUCEApplicationBase::CreateInstanceFunction previous = juce::JUCEApplicationBase::createInstance;
};

inline juce::String shippedLayoutText()
{
    int size = 0;
    const char* data = getEmbeddedResource ("MainUI_xml", size);
    return juce::String::fromUTF8 (data, size);
}

/** A visible PluginUI built from a layout text, its tab bar hidden as the editor hides
    it, recording every report. */
struct BuiltUI
{
    explicit BuiltUI (const juce::String& layoutText, bool hideTabBar = true)
    {
        ui.setVisible (true);

        if (hideTabBar)
            ui.tabs->setTabBarDepth (0);

        ui.onValueChanged = [this] (const juce::String& code, const juce::String& id, double value)
        { reports.push_back ({ code, id, value }); };
        ui.buildFromXml (layoutText);
    }

    juce::Component* page (const juce::String& name) { return ui.tabs->getTabContentComponentByName (name); }

    /** The component with this id lying directly on the named page. */
    juce::Component* control (const juce::String& pageName, const juce::String& id)
    {
        auto* p = page (pageName);
        return p == nullptr ? nullptr : ui.findComponentByID (id, p, 0);
    }

    /** The captions attached to a control. */
    std::vector<juce::Label*> captionsOf (const juce::Component* control)
    {
        std::vector<juce::Label*> result;

        for (auto* label : ui.labels)
            if (label->getAttachedComponent() == control)
                result.push_back (label);

        return result;
    }

    PluginUI ui;
    std::vector<Report> reports;
};

template <typename T>
bool isExactly (const juce::Component* c)
{
    return c != nullptr && typeid (*c) == typeid (T);
}

/** A layout text of one "Product" with the given panels. */
inline juce::String layoutWith (const juce::String& panels, const juce::String& productAttributes =
                                                                   "Code=\"KQ\" Name=\"Test\" Width=\"640\" Height=\"480\"")
{
    return "<?xml version=\"1.0\"?>\n<Product " + productAttributes + "><MainWindow>" + panels
           + "</MainWindow></Product>";
}

/** A panel element named name holding the given parameter elements. */
inline juce::String panelWith (const juce::String& name, const juce::String& parameters,
                               const juce::String& attributes = {})
{
    return "<Panel ID=\"panel_" + name.toLowerCase() + "\" Name=\"" + name + "\" " + attributes + ">" + parameters
           + "</Panel>";
}

/** A parameter element: its attributes and its content (usually the type element). */
inline juce::String parameterWith (const juce::String& attributes, const juce::String& content = {})
{
    return "<Parameter " + attributes + ">" + content + "</Parameter>";
}
} // namespace kestrum::test
