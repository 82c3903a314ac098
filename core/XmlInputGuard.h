#pragma once

#include <juce_core/juce_core.h>

#include <memory>

/** Parses XML text that comes from outside the program (the bank file, a host's
    saved state, the standalone application's saved state).

    JUCE's parser recurses once per nesting level and expands entities that a
    document type declaration defines, so a small hostile text can exhaust the
    stack. Every text is therefore checked before it reaches the parser: it is
    refused when it holds a document type or entity declaration ("<!DOCTYPE",
    "<!ENTITY", in any letter case) or nests elements deeper than maxDepth. The
    texts this program writes nest three levels and carry no declarations. */
class XmlInputGuard
{
public:
    /** The deepest element nesting accepted (the root counts as level 1). */
    static constexpr int maxDepth = 16;

    /** True when the text holds no declaration and nests no deeper than maxDepth. */
    static bool isSafeToParse (const juce::String& text);

    /** The document element of the text, or nullptr when the text is refused or
        does not parse. No external entity is ever resolved. */
    static std::unique_ptr<juce::XmlElement> parse (const juce::String& text);

    /** The text of a file (empty when it cannot be read), parsed as above. */
    static std::unique_ptr<juce::XmlElement> parseFile (const juce::File& file);

    /** The XML element held in a state blob written by
        juce::AudioProcessor::copyXmlToBinary (magic number, length, UTF-8 text),
        read by the same rules as juce::AudioProcessor::getXmlFromBinary, but with
        the text checked before it is parsed. nullptr when the blob is too short,
        carries another magic number, a zero or negative length, or a text that
        is refused or does not parse. */
    static std::unique_ptr<juce::XmlElement> parseStateBlob (const void* data, int sizeInBytes);
};
