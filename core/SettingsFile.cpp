#include "SettingsFile.h"

#include "core/GuardedFile.h"
#include "core/XmlInputGuard.h"

#include <cstring>
#include <vector>

namespace
{
// The marks and names of juce::PropertiesFile's forms.
constexpr juce::uint32 plainMagic = juce::ByteOrder::makeInt ('P', 'R', 'O', 'P');
constexpr juce::uint32 compressedMagic = juce::ByteOrder::makeInt ('C', 'P', 'R', 'P');
const char* const fileTag = "PROPERTIES";
const char* const valueTag = "VALUE";
const char* const nameAttribute = "name";
const char* const valueAttribute = "val";

/** How a value that is XML is held as text (juce::PropertySet::setValue). */
juce::XmlElement::TextFormat valueFormat()
{
    return juce::XmlElement::TextFormat().singleLine().withoutHeader();
}

int countMarkup (const char* text, size_t numBytes, int limit)
{
    int count = 0;

    for (const auto* end = text + numBytes;
         (text = static_cast<const char*> (std::memchr (text, '<', (size_t) (end - text)))) != nullptr; ++text)
        if (++count > limit)
            break;

    return count;
}

/** The number of element levels, the element itself counting as one; worked
    through a list, never by recursion. */
int depthOf (const juce::XmlElement& element)
{
    std::vector<std::pair<const juce::XmlElement*, int>> pending { { &element, 1 } };
    int deepest = 0;

    while (! pending.empty())
    {
        const auto [current, depth] = pending.back();
        pending.pop_back();
        deepest = juce::jmax (deepest, depth);

        for (auto* child : current->getChildIterator())
            if (! child->isTextElement())
                pending.push_back ({ child, depth + 1 });
    }

    return deepest;
}

/** True when JUCE's writer can put the element on one line (the form of an
    XML value) without failing. It cannot when an element follows text: the
    writer then indents that element and writes line ends that a single line
    does not have (a null text, read as a string, so the program crashes) as
    soon as that element has an element child that does not follow text, ends
    with an element, or has attributes that run past its line length. */
bool isWritableOnOneLine (const juce::XmlElement& root)
{
    const auto lineWrapLength = (size_t) valueFormat().lineWrapLength;

    // The bytes JUCE's writer takes for an attribute: space, name, =, the
    // escaped value in quotes (measured by the writer itself).
    const auto attributeLength = [] (const juce::XmlElement& element, int index)
    {
        juce::XmlElement probe ("p");
        probe.setAttribute (element.getAttributeName (index), element.getAttributeValue (index));
        return probe.toString (valueFormat()).getNumBytesAsUTF8() - 4; // less "<p" and "/>"
    };

    std::vector<std::pair<const juce::XmlElement*, bool>> pending { { &root, false } };

    while (! pending.empty())
    {
        const auto [element, indented] = pending.back();
        pending.pop_back();

        if (indented)
        {
            size_t lineLength = 0;

            for (int i = 0; i < element->getNumAttributes(); ++i)
            {
                if (lineLength > lineWrapLength)
                    return false;

                lineLength += attributeLength (*element, i);
            }
        }

        bool afterText = false, anyChild = false;

        for (auto* child : element->getChildIterator())
        {
            anyChild = true;

            if (child->isTextElement())
            {
                afterText = true;
                continue;
            }

            if (indented && ! afterText)
                return false;

            pending.push_back ({ child, afterText });
            afterText = false;
        }

        if (indented && anyChild && ! afterText)
            return false;
    }

    return true;
}

/** The binary form after its mark: the number of keys, then each key and its
    value as UTF-8 text closed by a zero byte, and nothing after them. */
bool parseBinary (const char* data, size_t numBytes, juce::StringPairArray& properties)
{
    if (numBytes < 4)
        return false;

    const auto count = (int) juce::ByteOrder::littleEndianInt (data);

    if (count < 0 || count > SettingsFile::maxKeys)
        return false;

    size_t position = 4;

    const auto readText = [&] (juce::String& text)
    {
        const auto* start = data + position;
        const auto* zero = static_cast<const char*> (std::memchr (start, 0, numBytes - position));

        if (zero == nullptr || ! XmlInputGuard::isValidUtf8 (start, (size_t) (zero - start)))
            return false;

        text = juce::String::fromUTF8 (start, (int) (zero - start));
        position += (size_t) (zero - start) + 1;
        return true;
    };

    for (int i = 0; i < count; ++i)
    {
        juce::String key, value;

        if (! readText (key) || ! readText (value) || key.length() > SettingsFile::maxKeyLength)
            return false;

        // juce::PropertiesFile skips an empty key.
        if (key.isNotEmpty())
            properties.set (key, value);
    }

    return position == numBytes;
}

/** The compressed form's zlib stream, inflated to at most the size of the
    largest file read; false when it holds more. The whole room is reserved at
    once but only what is written into it is ever touched, so the memory taken
    is what the stream holds. */
bool inflate (const char* data, size_t numBytes, juce::MemoryBlock& result)
{
    juce::MemoryInputStream compressed (data, numBytes, false);
    juce::GZIPDecompressorInputStream inflated (&compressed, false, juce::GZIPDecompressorInputStream::zlibFormat);

    constexpr auto limit = (size_t) GuardedFile::maxFileBytes;
    result.setSize (limit + 1, false);
    size_t size = 0;

    for (;;)
    {
        const auto numRead = inflated.read (static_cast<char*> (result.getData()) + size,
                                            (int) juce::jmin ((size_t) 65536, limit + 1 - size));

        if (numRead <= 0)
            break;

        size += (size_t) numRead;

        if (size > limit)
        {
            result.reset();
            return false;
        }
    }

    result.setSize (size, false);
    return true;
}

/** The XML form, read as juce::PropertiesFile reads it (tags compared without
    case, a "VALUE" without a name skipped, a child element taking the place of
    the "val" attribute), within the limits. */
bool parseXml (const char* data, size_t numBytes, juce::StringPairArray& properties)
{
    if (countMarkup (data, numBytes, SettingsFile::maxMarkup) > SettingsFile::maxMarkup)
        return false;

    const auto root = XmlInputGuard::parse (data, numBytes);

    if (root == nullptr || ! root->getTagName().equalsIgnoreCase (fileTag))
        return false;

    int count = 0;

    for (auto* element : root->getChildIterator())
    {
        if (! element->getTagName().equalsIgnoreCase (valueTag))
            continue;

        if (++count > SettingsFile::maxKeys)
            return false;

        const auto name = element->getStringAttribute (nameAttribute);

        if (name.length() > SettingsFile::maxKeyLength)
            return false;

        if (name.isEmpty())
            continue;

        // A value that JUCE's writer cannot put on one line: the file is one
        // that juce::PropertiesFile could not read either.
        const auto* child = element->getFirstChildElement();

        if (child != nullptr && ! isWritableOnOneLine (*child))
            return false;

        properties.set (name, child != nullptr ? child->toString (valueFormat())
                                               : element->getStringAttribute (valueAttribute));
    }

    return true;
}

/** The element a value is written as: only XML that reads back as exactly the
    same text, fits below the file's two levels and within what is left of the
    file's markup; otherwise none, and the value is written as text. */
std::unique_ptr<juce::XmlElement> elementWrittenFor (const juce::String& value, int& markupLeft)
{
    if (! value.startsWithChar ('<'))
        return {};

    const auto markup = countMarkup (value.toRawUTF8(), value.getNumBytesAsUTF8(), markupLeft);

    if (markup > markupLeft)
        return {};

    auto element = XmlInputGuard::parse (value);

    if (element == nullptr || depthOf (*element) > XmlInputGuard::maxDepth - 2 || ! isWritableOnOneLine (*element)
        || element->toString (valueFormat()) != value)
        return {};

    markupLeft -= markup;
    return element;
}
} // namespace

SettingsFile::SettingsFile (const juce::File& fileToUse, int delayBeforeSaving, ValueCheck check)
    : PropertySet (false),
      file (fileToUse),
      millisecondsBeforeSaving (delayBeforeSaving),
      valueCheck (std::move (check))
{
    reload();
}

SettingsFile::~SettingsFile()
{
    stopTimer();
    saveIfNeeded();
}

SettingsFile::LoadResult SettingsFile::reload()
{
    juce::MemoryBlock bytes;
    const auto readResult = GuardedFile::read (file, bytes);
    const juce::ScopedLock sl (getLock());

    if (readResult == GuardedFile::ReadResult::missing ||
        (readResult == GuardedFile::ReadResult::ok && bytes.isEmpty()))
    {
        mayWrite = true;
        return LoadResult::missing;
    }

    // The file may be whole: it is neither kept aside nor written over.
    if (readResult == GuardedFile::ReadResult::unavailable)
    {
        mayWrite = false;
        return LoadResult::unavailable;
    }

    juce::StringPairArray loaded (false);

    if (readResult == GuardedFile::ReadResult::ok && parse (bytes.getData(), bytes.getSize(), loaded))
    {
        auto& all = getAllProperties();
        bool anyRefused = false;

        for (int i = 0; i < loaded.size(); ++i)
        {
            const auto& key = loaded.getAllKeys()[i];
            const auto& value = loaded.getAllValues()[i];

            if (valueCheck == nullptr || valueCheck (key, value))
                all.set (key, value);
            else
                anyRefused = true;
        }

        mayWrite = true;

        if (! anyRefused)
            return LoadResult::loaded;

        // The next save leaves the refused values out: the file as it was is kept.
        if (const auto copy = keepCopyAside (file, bytes); copy != juce::File())
            keptAside = copy;

        return LoadResult::valuesRefused;
    }

    const auto kept = keepAside (file);
    mayWrite = kept != juce::File();

    if (! mayWrite)
        return LoadResult::refused;

    keptAside = kept;
    return LoadResult::keptAside;
}

juce::File SettingsFile::getKeptAsideFile() const
{
    const juce::ScopedLock sl (getLock());
    return keptAside;
}

bool SettingsFile::save()
{
    const juce::ScopedLock sl (getLock());
    stopTimer();

    if (! mayWrite || file == juce::File() || file.isDirectory() ||
        ! file.getParentDirectory().createDirectory().wasOk())
        return false;

    if (! GuardedFile::replaceWithData (file, write (getAllProperties())))
        return false;

    needsWriting = false;
    return true;
}

bool SettingsFile::saveIfNeeded()
{
    const juce::ScopedLock sl (getLock());
    return ! needsWriting || save();
}

bool SettingsFile::needsToBeSaved() const
{
    const juce::ScopedLock sl (getLock());
    return needsWriting;
}

std::unique_ptr<juce::XmlElement> SettingsFile::getXmlValue (juce::StringRef keyName) const
{
    return parseValue (getValue (keyName));
}

std::unique_ptr<juce::XmlElement> SettingsFile::parseValue (const juce::String& value)
{
    if (countMarkup (value.toRawUTF8(), value.getNumBytesAsUTF8(), maxMarkup) > maxMarkup)
        return {};

    return XmlInputGuard::parse (value);
}

bool SettingsFile::parse (const void* data, size_t numBytes, juce::StringPairArray& keysAndValues)
{
    keysAndValues.clear();

    if (data == nullptr || (juce::int64) numBytes > GuardedFile::maxFileBytes)
        return false;

    const auto* bytes = static_cast<const char*> (data);
    bool parsed = false;

    if (numBytes >= 4 && juce::ByteOrder::littleEndianInt (bytes) == plainMagic)
    {
        parsed = parseBinary (bytes + 4, numBytes - 4, keysAndValues);
    }
    else if (numBytes >= 4 && juce::ByteOrder::littleEndianInt (bytes) == compressedMagic)
    {
        juce::MemoryBlock inflated;
        parsed = inflate (bytes + 4, numBytes - 4, inflated) &&
                 parseBinary (static_cast<const char*> (inflated.getData()), inflated.getSize(), keysAndValues);
    }
    else
    {
        parsed = parseXml (bytes, numBytes, keysAndValues);
    }

    if (! parsed)
        keysAndValues.clear();

    return parsed;
}

juce::MemoryBlock SettingsFile::write (const juce::StringPairArray& keysAndValues)
{
    auto bytes = writeXml (keysAndValues, true);

    // Values that are elements each fit, but together they may still make a
    // file that the reader refuses (the XML reader's own limits count every
    // name and mark of the file): then every value is written as text.
    juce::StringPairArray reread (false);

    if (! parse (bytes.getData(), bytes.getSize(), reread))
        bytes = writeXml (keysAndValues, false);

    return bytes;
}

juce::MemoryBlock SettingsFile::writeXml (const juce::StringPairArray& keysAndValues, bool xmlValuesAsElements)
{
    const auto& keys = keysAndValues.getAllKeys();
    const auto& values = keysAndValues.getAllValues();

    // What the file's own markup takes ("<?xml", the root's two tags, two per
    // value) is set apart first; the rest is for values written as elements.
    int markupLeft = maxMarkup - 3 - 2 * keysAndValues.size();
    std::vector<std::unique_ptr<juce::XmlElement>> elements ((size_t) keysAndValues.size());

    for (int i = 0; i < keysAndValues.size() && xmlValuesAsElements; ++i)
        elements[(size_t) i] = elementWrittenFor (values[i], markupLeft);

    juce::XmlElement document (fileTag);

    // Built from the back: prepending costs nothing per element, appending
    // walks the whole list each time.
    for (int i = keysAndValues.size(); --i >= 0;)
    {
        auto* entry = new juce::XmlElement (valueTag);
        entry->setAttribute (nameAttribute, keys[i]);

        if (auto& element = elements[(size_t) i])
            entry->addChildElement (element.release());
        else
            entry->setAttribute (valueAttribute, values[i]);

        document.prependChildElement (entry);
    }

    juce::MemoryBlock bytes;
    {
        juce::MemoryOutputStream out (bytes, false);
        document.writeTo (out, {});
    }
    return bytes;
}

void SettingsFile::propertyChanged()
{
    needsWriting = true;

    if (millisecondsBeforeSaving > 0)
        startTimer (millisecondsBeforeSaving);
    else if (millisecondsBeforeSaving == 0)
        saveIfNeeded();
}

void SettingsFile::timerCallback()
{
    saveIfNeeded();
}

namespace
{
/** Appended to the name of a file kept aside. */
const char* const keptFileSuffix = ".unreadable";
} // namespace

juce::File SettingsFile::keepAside (const juce::File& refused)
{
    return GuardedFile::moveAside (refused, keptFileSuffix);
}

juce::File SettingsFile::keepCopyAside (const juce::File& original, const juce::MemoryBlock& bytes)
{
    return GuardedFile::copyAside (original, keptFileSuffix, bytes);
}
