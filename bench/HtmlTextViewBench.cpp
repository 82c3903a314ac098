// Rendering a manual-sized page (about 9 KB of the page subset, with headings, lists, bold and
// italic runs, line breaks and pictures) into the HTML text view, as the editor does when it opens.

#include <benchmark/benchmark.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include "widgets/QorHtmlTextEdit.h"

#include <map>

namespace
{
/** The view with pictures of the manual's sizes standing in for the embedded files. */
class BenchView : public QorHtmlTextEdit
{
public:
    BenchView()
    {
        addPicture ("add_w64_png", 64, 64);
        addPicture ("menu_png", 128, 128);
        addPicture ("drawbars_jpg", 615, 367, true);
        addPicture ("effects_jpg", 330, 261, true);
        addPicture ("gears_w128_png", 128, 128);
    }

protected:
    const char* findEmbeddedFile (const juce::String& resourceName, int& sizeInBytes) override
    {
        const auto found = files.find (resourceName);

        if (found == files.end())
        {
            sizeInBytes = 0;
            return nullptr;
        }

        sizeInBytes = (int) found->second.getSize();
        return static_cast<const char*> (found->second.getData());
    }

private:
    void addPicture (const juce::String& name, int width, int height, bool jpeg = false)
    {
        juce::Image image (juce::Image::ARGB, width, height, true);
        juce::Graphics g (image);
        g.setGradientFill (juce::ColourGradient (juce::Colours::darkgrey, 0.0f, 0.0f, juce::Colours::orange,
                                                 (float) width, (float) height, false));
        g.fillAll();

        juce::MemoryOutputStream stream;
        juce::PNGImageFormat png;
        juce::JPEGImageFormat jpg;
        (jpeg ? static_cast<juce::ImageFileFormat&> (jpg) : png).writeImageToStream (image, stream);
        files[name] = stream.getMemoryBlock();
    }

    std::map<juce::String, juce::MemoryBlock> files;
};

/** How often a sentence carries an italic or bold word: every markEvery-th sentence. */
int markEvery = 4;
int sentenceCount = 0;

/** Plain sentences of manual prose; some carry an italic or bold word, as a manual marks a
    term now and then. */
juce::String paragraph (int sentences)
{
    static const char* const words[] = { "the",     "organ",   "drawbar", "sound",   "register", "program",
                                         "vibrato", "setting", "key",     "click",   "tone",     "divider",
                                         "octave",  "delay",   "reverb",  "control", "level",    "page" };
    juce::String text;
    int w = 0;

    for (int s = 0; s < sentences; ++s)
    {
        text << "This";
        const auto marked = (sentenceCount++ % markEvery == 0);

        for (int i = 0; i < 11; ++i)
        {
            const auto* word = words[(w++ * 7 + s) % (int) std::size (words)];

            if (marked && i == 5)
                text << ' ' << (s % 2 == 0 ? "<i>" : "<b>") << word << (s % 2 == 0 ? "</i>" : "</b>");
            else
                text << ' ' << word;
        }

        text << ".\r\n";
    }

    return text;
}

/** A page with the structure of the user's manual, about 9 KB long. */
juce::String manualPage()
{
    sentenceCount = 0;
    juce::String page;
    page << "<h2>Kestrum User's Manual</h2>\r\n"
         << paragraph (9) << "<br><b>Background:</b> " << paragraph (8) << "<br>\r\n<h4>Main features</h4>\r\n<ul>\r\n";

    for (int i = 0; i < 12; ++i)
        page << "<li>" << paragraph (1) << "</li>\r\n";

    page << "</ul>\r\n<h4>MAIN SCREEN</h4>\r\n"
         << paragraph (10) << "<br><img src=\"add_w64.png\" width=\"32\"> " << paragraph (2)
         << "<br><img src=\"menu.png\" width=\"32\"> " << paragraph (2) << "<ul>\r\n";

    for (int i = 0; i < 6; ++i)
        page << "<li>" << paragraph (1) << "</li>\r\n";

    page << "</ul>\r\n<img src=\"drawbars.jpg\" width=\"500\"><br>" << paragraph (10) << "<img src=\"effects.jpg\"><br>"
         << paragraph (5) << "<ul>\r\n";

    for (int i = 0; i < 5; ++i)
        page << "<li>" << paragraph (1) << "</li>\r\n";

    page << "</ul>\r\n<img src=\"gears_w128.png\" width=\"32\"> " << paragraph (2)
         << "<h4>GLOBAL AND SOUND SETTINGS</h4>\r\n"
         << paragraph (6) << "<h4>Global Settings</h4>\r\n"
         << paragraph (8) << "<ul>\r\n";

    for (int i = 0; i < 4; ++i)
        page << "<li><b>Setting " << i << "</b>: " << paragraph (1) << "</li>\r\n";

    page << "</ul>\r\n<h4>Extra Sound Parameters</h4>\r\n" << paragraph (10) << "<h4>Midi Control Map</h4>\r\n<ul>\r\n";

    for (auto cc : { 7, 11, 12, 13, 14, 15, 16, 17, 31, 93, 40, 41, 42, 91, 43, 44, 45 })
        page << "<li>CC#" << cc << " Parameter name " << cc << "</li>\r\n";

    page << "</ul>\r\n";
    return page;
}

void renderManualPage (benchmark::State& state, bool mobileStyle, int markedSentenceInterval)
{
    markEvery = markedSentenceInterval;
    const auto page = manualPage();
    BenchView view;
    view.setBounds (0, 0, 1014, 448);
    view.setMobileStyle (mobileStyle);

    for (auto _ : state)
    {
        view.clear (true);
        view.setHtml (page);
        benchmark::DoNotOptimize (view.getContentHeight());
    }

    state.counters["pageBytes"] = (double) page.getNumBytesAsUTF8();
    state.counters["characters"] = (double) view.getTextEditor().getTotalNumChars();
    state.counters["pictures"] = (double) view.getImages().size();
    state.counters["insertions"] = (double) view.getStyledRuns().size();
}

// The manual page as the help viewer shows it (mobile style) and in a plain view.
void BM_HtmlTextView_ManualPage (benchmark::State& state)
{
    renderManualPage (state, false, 4);
}

void BM_HtmlTextView_ManualPageMobileStyle (benchmark::State& state)
{
    renderManualPage (state, true, 4);
}

// A page of the same size with a bold or italic word in every sentence: many more style changes.
void BM_HtmlTextView_HeavilyMarkedPage (benchmark::State& state)
{
    renderManualPage (state, true, 1);
}
} // namespace

BENCHMARK (BM_HtmlTextView_ManualPage)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_HtmlTextView_ManualPageMobileStyle)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_HtmlTextView_HeavilyMarkedPage)->Unit (benchmark::kMillisecond);
