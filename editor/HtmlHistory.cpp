/*
 * Keeps the manual view's page history: openPage stores how far the page on show was scrolled,
 * appends the new page and loads its embedded text into the view. goBack drops the last entry and
 * reopens the one before through openPage with fromHistory set, so going back never adds to the
 * list.
 */
#include "editor/HtmlHistory.h"

#include "editor/PluginUI.h"
#include "widgets/QorHtmlTextEdit.h"

namespace
{
// The text editor's scrolling viewport is found as its first child of type Viewport; getScrollY
// reports 0 when there is none.
juce::Viewport* findTextEditorViewport (juce::TextEditor& editor)
{
    for (auto* child : editor.getChildren())
        if (auto* viewport = dynamic_cast<juce::Viewport*> (child))
            return viewport;

    return nullptr;
}
} // namespace

int HtmlHistory::getScrollY (QorHtmlTextEdit& htmlView)
{
    if (htmlView.mobileStyle)
        return htmlView.viewport.getViewPositionY();

    if (auto* viewport = findTextEditorViewport (htmlView.getTextEditor()))
        return viewport->getViewPositionY();

    return 0;
}

void HtmlHistory::openPage (const juce::String& page, bool fromHistory)
{
    if (! fromHistory)
    {
        if (! pages.isEmpty() && view != nullptr)
            pages.getReference (pages.size() - 1).scrollY = getScrollY (*view);

        pages.add ({ page, 0 });
    }

    if (view == nullptr)
        return;

    const auto text = PluginUI::loadEmbeddedText (page);

    if (text.isEmpty())
        return;

    view->clear (true);
    view->setHtml (text);
    view->getTextEditor().moveCaretToTop (false);

    if (view->mobileStyle)
        view->viewport.setViewPosition (0, 0);
}

void HtmlHistory::goBack()
{
    if (pages.size() <= 1)
        return;

    pages.removeLast();
    const auto entry = pages.getLast();
    openPage (entry.page, true);

    // openPage has just scrolled the view to the top, so the remembered position can only be
    // applied afterwards, and only in mobile style.
    if (view != nullptr && view->mobileStyle)
        view->viewport.setViewPosition (0, entry.scrollY);
}
