#pragma once

#include <juce_core/juce_core.h>

#include "core/GuardedFile.h"

#include <memory>

/** Reads XML that comes from outside the program: the bank file and its backup,
    a host's saved state, the global-settings file and the standalone
    application's settings file.

    JUCE's own parser is not made for hostile text: it recurses once per nesting
    level, can loop for ever on some malformed documents and reads past the end
    of a text cut inside a UTF-8 sequence. Outside text is therefore never given
    to it. The bytes are checked as UTF-8 first, then parsed by pugixml (an
    iterative parser made for untrusted input) and converted, without recursion,
    into the juce::XmlElement tree that JUCE's parser would have built for the
    same document, so every reader above works on JUCE's classes unchanged.

    A document is refused ("does not parse") when its bytes are not well-formed
    UTF-8, when it is not well-formed XML, when it holds a document type
    declaration or a processing instruction other than the XML declaration,
    when it nests deeper than maxDepth, when an element carries more than
    maxAttributesPerElement attributes, when it holds more markup or
    attributes than maxMarkup and maxAttributes allow or more distinct names
    than maxDistinctNames, or when a tag or attribute name is not one that
    juce::XmlElement accepts. Everything juce::XmlElement::writeTo produces
    within these limits (every file and state this program or JUCE's
    PropertiesFile writes) is accepted and gives the same element tree as
    JUCE's parser. Parsing and building the tree take time linear in the
    length of the text.

    Stateless and thread-safe: any thread may call it (the audio thread does, for
    a MIDI program change), though it allocates while it parses. */
class XmlInputGuard
{
public:
    /** The deepest element nesting accepted (the root counts as level 1). */
    static constexpr int maxDepth = 16;

    /** The most attributes one element may carry. */
    static constexpr int maxAttributesPerElement = 256;

    /** The most "<" a document may hold (each element, end tag, comment and
        CDATA section opens with one) and the most "=" (each attribute holds
        one), counted before parsing: one of each per 16 bytes of the largest
        settings file (GuardedFile::maxFileBytes). A bank of that size holds about one element per 75
        bytes and three attributes per element. They bound the memory a parse
        takes to about 12 times that size (190 MB), whatever the text. */
    static constexpr int maxMarkup = (int) (GuardedFile::maxFileBytes / 16);
    static constexpr int maxAttributes = (int) (GuardedFile::maxFileBytes / 16);

    /** The most distinct tag and attribute names a document may use: JUCE keeps
        every such name in its global string pool, whose cost per new name
        grows with the number of names it holds. */
    static constexpr int maxDistinctNames = 4096;

    /** True when the text holds no more "<" than maxMarkup and no more "="
        than maxAttributes (a text beyond them is refused before parsing). */
    static bool isWithinNodeLimits (const void* data, size_t numBytes) noexcept;

    /** True when the bytes are well-formed UTF-8: no truncated or overlong
        sequence, no surrogate, nothing above U+10FFFF. */
    static bool isValidUtf8 (const void* data, size_t numBytes) noexcept;

    /** The document element of the UTF-8 text (which ends at its first zero
        byte, if any), or nullptr when the text is refused or does not parse.
        No external entity or file is ever read. */
    static std::unique_ptr<juce::XmlElement> parse (const void* data, size_t numBytes);

    /** The same for a text already held as a juce::String. */
    static std::unique_ptr<juce::XmlElement> parse (const juce::String& text);

    /** The same for the bytes of a file; nullptr when it cannot be read (see
        GuardedFile::read: only a regular file within the size limit is read). */
    static std::unique_ptr<juce::XmlElement> parseFile (const juce::File& file);

    /** The XML element held in a state blob written by
        juce::AudioProcessor::copyXmlToBinary (magic number, length, UTF-8 text),
        read by the rules of juce::AudioProcessor::getXmlFromBinary: nullptr when
        the blob is 8 bytes or shorter, carries another magic number, a zero
        length or one with its top bit set, or a text that is refused or does
        not parse. */
    static std::unique_ptr<juce::XmlElement> parseStateBlob (const void* data, int sizeInBytes);

    /** An integer attribute read like juce::XmlElement::getIntAttribute (leading
        blanks, an optional minus sign, decimal digits), except that a number
        outside the range of int is held at its nearest end instead of wrapping
        round. defaultValue when the attribute is missing. */
    static int getIntAttribute (const juce::XmlElement& element, juce::StringRef attributeName, int defaultValue = 0);
};
