// An HTML page, whatever its text, shown by the HTML text view without a window
// (the page text is checked as UTF-8 first, as every outside text is).

#include "FuzzSupport.h"
#include "core/XmlInputGuard.h"
#include "widgets/QorHtmlTextEdit.h"

#include <cstdint>

namespace
{
/** The view with web links kept from the browser. */
class View : public QorHtmlTextEdit
{
protected:
    void openWebLink (const juce::String&) override {}
};

View* view = nullptr;
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    kestrum::fuzz::initialiseEnvironment();
    view = new View();
    view->setSize (600, 400);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size > 1 << 20 || ! XmlInputGuard::isValidUtf8 (data, size))
        return 0;

    view->clear (true);
    view->setHtml (juce::String::fromUTF8 (reinterpret_cast<const char*> (data), (int) size));
    return 0;
}
