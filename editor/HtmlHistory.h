#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class QorHtmlTextEdit;

/** The page history of the manual view: which embedded page is on show, the pages the
    user came from and how far each was scrolled when the user left it.

    The editor owns one and points it at its help view; link clicks open pages through
    it and the back button returns along it. Pages are embedded files named by file name
    ("help.htm"); a page that is not embedded is remembered but leaves the view as it
    was. Message thread only; it owns nothing but its list.
*/
class HtmlHistory
{
public:
    struct Entry
    {
        juce::String page;
        int scrollY = 0;
    };

    /** Shows an embedded page from its top; unless fromHistory, remembers the scroll
        position of the page on show and appends the new page to the history. */
    void openPage (const juce::String& page, bool fromHistory);

    /** Returns to the previous page and, in mobile style, to where it was scrolled.
        Does nothing with only one page in the history. */
    void goBack();

    /** The view's current vertical scroll position: that of the outer viewport in
        mobile style, otherwise that of the text editor's own viewport. */
    static int getScrollY (QorHtmlTextEdit& view);

    /** The help view; not owned, null when the layout has none. */
    QorHtmlTextEdit* view = nullptr;

    /** Oldest first; the last entry is the page on show. */
    juce::Array<Entry> pages;
};
