#include "XmlInputGuard.h"

#include <cstring>

namespace
{
bool startsWith (const char* p, const char* end, const char* literal) noexcept
{
    for (; *literal != 0; ++p, ++literal)
        if (p >= end || *p != *literal)
            return false;

    return true;
}

bool startsWithIgnoringCase (const char* p, const char* end, const char* upperCaseLiteral) noexcept
{
    for (; *upperCaseLiteral != 0; ++p, ++upperCaseLiteral)
    {
        if (p >= end)
            return false;

        auto c = *p;
        if (c >= 'a' && c <= 'z')
            c = (char) (c - 'a' + 'A');

        if (c != *upperCaseLiteral)
            return false;
    }

    return true;
}

/** Moves p past the next occurrence of the terminator; to end when there is none. */
const char* skipPast (const char* p, const char* end, const char* terminator) noexcept
{
    for (; p < end; ++p)
        if (startsWith (p, end, terminator))
            return p + std::strlen (terminator);

    return end;
}

bool holdsDeclaration (const char* p, const char* end) noexcept
{
    for (; p < end; ++p)
        if (*p == '<' && p + 1 < end && p[1] == '!'
            && (startsWithIgnoringCase (p + 2, end, "DOCTYPE") || startsWithIgnoringCase (p + 2, end, "ENTITY")))
            return true;

    return false;
}

bool isWhitespace (char c) noexcept
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

/** The deepest element nesting of the text, following the tokens the way JUCE's
    parser reads them (comments, processing instructions and CDATA sections are
    skipped, quoted attribute values may hold any character). Stops counting as
    soon as the limit is passed. Where the text is malformed the count errs on the
    high side: JUCE's parser stops at the first error. */
int deepestNesting (const char* p, const char* end, int limit) noexcept
{
    int depth = 0, deepest = 0;

    while (p < end)
    {
        if (*p != '<')
        {
            ++p;
            continue;
        }

        if (startsWith (p, end, "<!--"))
        {
            p = skipPast (p + 4, end, "-->");
            continue;
        }

        if (startsWith (p, end, "<?"))
        {
            p = skipPast (p + 2, end, "?>");
            continue;
        }

        if (startsWith (p, end, "<![CDATA["))
        {
            p = skipPast (p + 9, end, "]]>");
            continue;
        }

        if (startsWith (p, end, "</"))
        {
            depth = juce::jmax (0, depth - 1);
            p = skipPast (p + 2, end, ">");
            continue;
        }

        if (startsWith (p, end, "<!"))
        {
            p = skipPast (p + 2, end, ">");
            continue;
        }

        // An opening tag: read up to its end, respecting quoted values.
        deepest = juce::jmax (deepest, ++depth);

        if (deepest > limit)
            return deepest;

        ++p;

        while (p < end)
        {
            const auto c = *p;

            if (isWhitespace (c))
            {
                ++p;
            }
            else if (startsWith (p, end, "<!--"))
            {
                p = skipPast (p + 4, end, "-->");
            }
            else if (startsWith (p, end, "<?"))
            {
                p = skipPast (p + 2, end, "?>");
            }
            else if (c == '"' || c == '\'')
            {
                ++p;
                while (p < end && *p != c)
                    ++p;
                ++p;
            }
            else if (startsWith (p, end, "/>"))
            {
                --depth;
                p += 2;
                break;
            }
            else if (c == '>')
            {
                ++p;
                break;
            }
            else
            {
                ++p;
            }
        }
    }

    return deepest;
}
} // namespace

bool XmlInputGuard::isSafeToParse (const juce::String& text)
{
    const auto* begin = text.toRawUTF8();
    const auto* end = begin + std::strlen (begin);

    return ! holdsDeclaration (begin, end) && deepestNesting (begin, end, maxDepth) <= maxDepth;
}

std::unique_ptr<juce::XmlElement> XmlInputGuard::parse (const juce::String& text)
{
    if (text.isEmpty() || ! isSafeToParse (text))
        return {};

    // Parsed from the text alone: the document has no source to resolve an
    // external entity against.
    juce::XmlDocument document (text);
    return document.getDocumentElement();
}

std::unique_ptr<juce::XmlElement> XmlInputGuard::parseFile (const juce::File& file)
{
    return parse (file.loadFileAsString());
}

std::unique_ptr<juce::XmlElement> XmlInputGuard::parseStateBlob (const void* data, int sizeInBytes)
{
    constexpr juce::uint32 magicXmlNumber = 0x21324356;

    if (data == nullptr || sizeInBytes <= 8 || juce::ByteOrder::littleEndianInt (data) != magicXmlNumber)
        return {};

    const auto length = (int) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));

    if (length <= 0)
        return {};

    return parse (juce::String::fromUTF8 (static_cast<const char*> (data) + 8, juce::jmin (sizeInBytes - 8, length)));
}
