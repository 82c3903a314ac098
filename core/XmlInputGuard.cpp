#include "XmlInputGuard.h"

#include "core/GuardedFile.h"

#include <pugixml.hpp>

#include <cstring>
#include <limits>
#include <vector>

namespace
{
/** Processing instructions and document type declarations are kept as nodes
    so that they can be refused; comments are dropped, as JUCE drops them.
    Attribute values keep their white space as written (JUCE does not fold it),
    line ends in text become "\n" (as JUCE makes them). */
constexpr unsigned int parseOptions = pugi::parse_cdata | pugi::parse_escapes | pugi::parse_eol
                                      | pugi::parse_declaration | pugi::parse_doctype | pugi::parse_pi;

/** A text from the parser as a juce::String; false when it is not valid UTF-8
    (a character reference can name a surrogate, which the parser encodes). */
bool toJuceString (const char* text, juce::String& result)
{
    const auto numBytes = std::strlen (text);

    if (! XmlInputGuard::isValidUtf8 (text, numBytes))
        return false;

    result = juce::String::fromUTF8 (text, (int) numBytes);
    return true;
}

/** The name of an element or attribute, when juce::XmlElement accepts it. */
bool toXmlName (const char* text, juce::String& result)
{
    return toJuceString (text, result) && juce::XmlElement::isValidXmlName (result);
}

/** Copies the attributes, keeping the first of duplicate names (the one
    JUCE's getters find). */
bool copyAttributes (const pugi::xml_node& source, juce::XmlElement& target)
{
    int count = 0;

    for (auto attribute = source.first_attribute(); attribute; attribute = attribute.next_attribute())
    {
        if (++count > XmlInputGuard::maxAttributesPerElement)
            return false;

        juce::String name, value;

        if (! toXmlName (attribute.name(), name) || ! toJuceString (attribute.value(), value))
            return false;

        if (! target.hasAttribute (name))
            target.setAttribute (name, value);
    }

    return true;
}

/** Builds the element tree of the parsed document the way JUCE's parser builds
    it: runs of text merged and dropped when they hold only white space, each
    CDATA section a text element of its own. Works through an explicit list of
    elements still to fill, never by recursion. nullptr when anything in the
    document is refused. */
std::unique_ptr<juce::XmlElement> convert (const pugi::xml_node& documentElement)
{
    struct Pending
    {
        pugi::xml_node source;
        juce::XmlElement* target;
        int depth;
    };

    juce::String rootName;

    if (! toXmlName (documentElement.name(), rootName))
        return {};

    auto root = std::make_unique<juce::XmlElement> (rootName);
    std::vector<Pending> pending { { documentElement, root.get(), 1 } };
    std::vector<juce::XmlElement*> children;

    while (! pending.empty())
    {
        const auto item = pending.back();
        pending.pop_back();

        if (item.depth > XmlInputGuard::maxDepth || ! copyAttributes (item.source, *item.target))
            return {};

        children.clear();
        juce::String text;
        bool inText = false;

        const auto endText = [&]
        {
            if (inText && text.containsNonWhitespaceChars())
                children.push_back (juce::XmlElement::createTextElement (text));

            text.clear();
            inText = false;
        };

        // Elements made below are owned by `children` until they are added to
        // their parent, so a refusal half way must free them.
        const auto refuse = [&]
        {
            for (auto* child : children)
                delete child;

            return std::unique_ptr<juce::XmlElement>();
        };

        for (auto node = item.source.first_child(); node; node = node.next_sibling())
        {
            switch (node.type())
            {
                case pugi::node_pcdata:
                {
                    juce::String part;

                    if (! toJuceString (node.value(), part))
                        return refuse();

                    text += part;
                    inText = true;
                    break;
                }

                case pugi::node_cdata:
                {
                    endText();
                    juce::String part;

                    if (! toJuceString (node.value(), part))
                        return refuse();

                    children.push_back (juce::XmlElement::createTextElement (part));
                    break;
                }

                case pugi::node_element:
                {
                    endText();
                    juce::String name;

                    if (item.depth >= XmlInputGuard::maxDepth || ! toXmlName (node.name(), name))
                        return refuse();

                    auto* child = new juce::XmlElement (name);
                    children.push_back (child);
                    pending.push_back ({ node, child, item.depth + 1 });
                    break;
                }

                case pugi::node_comment:
                    break;

                case pugi::node_null:
                case pugi::node_document:
                case pugi::node_pi:
                case pugi::node_declaration:
                case pugi::node_doctype:
                default:
                    return refuse();
            }
        }

        endText();

        // Prepending from the back keeps the order and costs nothing per child
        // (appending walks the whole list each time).
        for (auto it = children.rbegin(); it != children.rend(); ++it)
            item.target->prependChildElement (*it);

        children.clear();
    }

    return root;
}
} // namespace

bool XmlInputGuard::isValidUtf8 (const void* data, size_t numBytes) noexcept
{
    const auto* p = static_cast<const unsigned char*> (data);
    const auto* end = p + numBytes;

    while (p < end)
    {
        const auto lead = *p++;

        if (lead < 0x80)
            continue;

        int following = 0;
        juce::uint32 codePoint = 0, smallest = 0;

        if ((lead & 0xe0) == 0xc0)
        {
            following = 1;
            codePoint = lead & 0x1fu;
            smallest = 0x80;
        }
        else if ((lead & 0xf0) == 0xe0)
        {
            following = 2;
            codePoint = lead & 0x0fu;
            smallest = 0x800;
        }
        else if ((lead & 0xf8) == 0xf0)
        {
            following = 3;
            codePoint = lead & 0x07u;
            smallest = 0x10000;
        }
        else
        {
            return false; // a continuation byte without a lead, or 0xf8 and above
        }

        if (end - p < following)
            return false;

        for (int i = 0; i < following; ++i)
        {
            const auto c = *p++;

            if ((c & 0xc0) != 0x80)
                return false;

            codePoint = (codePoint << 6) | (c & 0x3fu);
        }

        if (codePoint < smallest || codePoint > 0x10ffff || (codePoint >= 0xd800 && codePoint <= 0xdfff))
            return false;
    }

    return true;
}

std::unique_ptr<juce::XmlElement> XmlInputGuard::parse (const void* data, size_t numBytes)
{
    if (data == nullptr)
        return {};

    // The text ends at its first zero byte, as it does for a juce::String.
    if (const auto* zero = std::memchr (data, 0, numBytes))
        numBytes = (size_t) (static_cast<const char*> (zero) - static_cast<const char*> (data));

    if (numBytes == 0 || ! isValidUtf8 (data, numBytes))
        return {};

    pugi::xml_document document;

    if (document.load_buffer (data, numBytes, parseOptions, pugi::encoding_utf8).status != pugi::status_ok)
        return {};

    pugi::xml_node documentElement;

    for (auto node = document.first_child(); node; node = node.next_sibling())
    {
        if (node.type() == pugi::node_pi || node.type() == pugi::node_doctype)
            return {};

        if (node.type() == pugi::node_element && ! documentElement)
            documentElement = node;
    }

    if (! documentElement)
        return {};

    return convert (documentElement);
}

std::unique_ptr<juce::XmlElement> XmlInputGuard::parse (const juce::String& text)
{
    return parse (text.toRawUTF8(), text.getNumBytesAsUTF8());
}

std::unique_ptr<juce::XmlElement> XmlInputGuard::parseFile (const juce::File& file)
{
    juce::MemoryBlock bytes;

    if (GuardedFile::read (file, bytes) != GuardedFile::ReadResult::ok)
        return {};

    return parse (bytes.getData(), bytes.getSize());
}

std::unique_ptr<juce::XmlElement> XmlInputGuard::parseStateBlob (const void* data, int sizeInBytes)
{
    constexpr juce::uint32 magicXmlNumber = 0x21324356;

    if (data == nullptr || sizeInBytes <= 8 || juce::ByteOrder::littleEndianInt (data) != magicXmlNumber)
        return {};

    const auto length = (int) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));

    if (length <= 0)
        return {};

    return parse (static_cast<const char*> (data) + 8, (size_t) juce::jmin (sizeInBytes - 8, length));
}

int XmlInputGuard::getIntAttribute (const juce::XmlElement& element, juce::StringRef attributeName, int defaultValue)
{
    if (! element.hasAttribute (attributeName))
        return defaultValue;

    auto p = element.getStringAttribute (attributeName).getCharPointer().findEndOfWhitespace();
    const bool negative = *p == '-';

    if (negative)
        ++p;

    // Held one past the largest int, which the end of the range then absorbs.
    constexpr auto limit = (juce::int64) std::numeric_limits<int>::max() + 1;
    juce::int64 value = 0;

    for (auto c = p.getAndAdvance(); c >= '0' && c <= '9'; c = p.getAndAdvance())
        value = juce::jmin (limit, value * 10 + (juce::int64) (c - '0'));

    if (negative)
        value = -value;

    return (int) juce::jlimit ((juce::int64) std::numeric_limits<int>::min(), (juce::int64) std::numeric_limits<int>::max(), value);
}
