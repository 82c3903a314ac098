#include "XmlInputGuard.h"

#include "core/GuardedFile.h"

#include <pugixml.hpp>

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>
#include <unordered_map>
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
bool toJuceString (const char* text, size_t numBytes, juce::String& result)
{
    if (! XmlInputGuard::isValidUtf8 (text, numBytes))
        return false;

    result = juce::String::fromUTF8 (text, (int) numBytes);
    return true;
}

bool toJuceString (const char* text, juce::String& result)
{
    return toJuceString (text, std::strlen (text), result);
}

/** The tag and attribute names of one document. Each distinct name is checked
    and turned into a juce::Identifier once: JUCE keeps every name of an element
    or attribute in its global string pool, whose insertion cost grows with the
    number of names it holds, so a document may use only so many. */
class NameTable
{
public:
    /** False when the name is not one juce::XmlElement accepts, or is one too many. */
    bool find (const char* text, juce::Identifier& result)
    {
        const std::string_view key (text);

        if (const auto found = names.find (key); found != names.end())
        {
            result = found->second;
            return true;
        }

        juce::String name;

        if ((int) names.size() >= XmlInputGuard::maxDistinctNames
            || ! toJuceString (key.data(), key.size(), name)
            || ! juce::XmlElement::isValidXmlName (name))
            return false;

        result = juce::Identifier (name);
        names.emplace (key, result);
        return true;
    }

private:
    // The keys point into the parsed document, which outlives the table.
    std::unordered_map<std::string_view, juce::Identifier> names;
};

/** Copies the attributes, keeping the first of duplicate names (the one
    JUCE's getters find). */
bool copyAttributes (const pugi::xml_node& source, juce::XmlElement& target, NameTable& names)
{
    // Names are pooled, so a name already set is found by its text pointer.
    std::array<const void*, XmlInputGuard::maxAttributesPerElement> set {};
    size_t count = 0;

    for (auto attribute = source.first_attribute(); attribute; attribute = attribute.next_attribute())
    {
        juce::Identifier name;
        juce::String value;

        if (count == set.size() || ! names.find (attribute.name(), name) || ! toJuceString (attribute.value(), value))
            return false;

        const void* key = name.getCharPointer().getAddress();

        if (std::find (set.begin(), set.begin() + (std::ptrdiff_t) count, key) != set.begin() + (std::ptrdiff_t) count)
            continue;

        set[count++] = key;
        target.setAttribute (name, value);
    }

    return true;
}

bool isTextOrComment (const pugi::xml_node& node)
{
    return node.type() == pugi::node_pcdata || node.type() == pugi::node_comment;
}

/** Builds the element tree of the parsed document the way JUCE's parser builds
    it: runs of text merged (also across comments, which are dropped) and
    dropped when they hold only white space, each CDATA section a text element
    of its own. nullptr when anything in the document is refused.

    Depth first, through a stack as deep as the nesting (at most maxDepth),
    never by recursion. Each element's children are visited from the last to
    the first and prepended, which costs the same for every child (appending
    walks the whole list). Each node of the parsed document is removed once it
    has been converted, so the parser's memory is given back while JUCE's tree
    grows and the two are never held whole at the same time. */
std::unique_ptr<juce::XmlElement> convert (pugi::xml_node documentElement)
{
    struct Level
    {
        pugi::xml_node source;
        pugi::xml_node next; // the child to visit next, walking backwards
        juce::XmlElement* target;
    };

    NameTable names;
    juce::Identifier rootName;

    if (! names.find (documentElement.name(), rootName))
        return {};

    // Every element made is in the tree at once, so a refusal half way frees all.
    auto root = std::make_unique<juce::XmlElement> (rootName);

    if (! copyAttributes (documentElement, *root, names))
        return {};

    std::vector<Level> levels { { documentElement, documentElement.last_child(), root.get() } };
    std::string text;

    while (! levels.empty())
    {
        auto& level = levels.back();
        const auto node = level.next;

        if (! node)
        {
            const auto done = level.source;
            levels.pop_back();
            done.parent().remove_child (done);
            continue;
        }

        switch (node.type())
        {
            case pugi::node_pcdata:
            case pugi::node_comment:
            {
                auto first = node;

                while (isTextOrComment (first.previous_sibling()))
                    first = first.previous_sibling();

                level.next = first.previous_sibling();
                text.clear();
                bool hasText = false;

                for (auto part = first; part;)
                {
                    if (part.type() == pugi::node_pcdata)
                    {
                        text += part.value();
                        hasText = true;
                    }

                    const auto following = part == node ? pugi::xml_node() : part.next_sibling();
                    level.source.remove_child (part);
                    part = following;
                }

                juce::String merged;

                if (hasText && ! toJuceString (text.data(), text.size(), merged))
                    return {};

                if (merged.containsNonWhitespaceChars())
                    level.target->prependChildElement (juce::XmlElement::createTextElement (merged));

                break;
            }

            case pugi::node_cdata:
            {
                juce::String part;

                if (! toJuceString (node.value(), part))
                    return {};

                level.target->prependChildElement (juce::XmlElement::createTextElement (part));
                level.next = node.previous_sibling();
                level.source.remove_child (node);
                break;
            }

            case pugi::node_element:
            {
                juce::Identifier name;

                if ((int) levels.size() >= XmlInputGuard::maxDepth || ! names.find (node.name(), name))
                    return {};

                auto* child = new juce::XmlElement (name);
                level.target->prependChildElement (child);
                level.next = node.previous_sibling();

                if (! copyAttributes (node, *child, names))
                    return {};

                levels.push_back ({ node, node.last_child(), child }); // `level` is not used after this
                break;
            }

            case pugi::node_null:
            case pugi::node_document:
            case pugi::node_pi:
            case pugi::node_declaration:
            case pugi::node_doctype:
            default:
                return {};
        }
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

bool XmlInputGuard::isWithinNodeLimits (const void* data, size_t numBytes) noexcept
{
    // Every element, end tag, comment and CDATA section opens with "<", every
    // attribute holds "=".
    const auto* text = static_cast<const char*> (data);
    const auto* end = text + numBytes;
    return std::count (text, end, '<') <= maxMarkup && std::count (text, end, '=') <= maxAttributes;
}

std::unique_ptr<juce::XmlElement> XmlInputGuard::parse (const void* data, size_t numBytes)
{
    if (data == nullptr)
        return {};

    // The text ends at its first zero byte, as it does for a juce::String.
    if (const auto* zero = std::memchr (data, 0, numBytes))
        numBytes = (size_t) (static_cast<const char*> (zero) - static_cast<const char*> (data));

    if (numBytes == 0 || ! isValidUtf8 (data, numBytes) || ! isWithinNodeLimits (data, numBytes))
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
