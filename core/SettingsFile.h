#pragma once

#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>

#include <functional>
#include <memory>

/** A settings file of the program: the processor's global settings
    (Kestrum.globals) and the standalone application's settings
    (Kestrum.settings). A juce::PropertySet kept in a file of the form
    juce::PropertiesFile writes, and saved a given time after its last change.

    Files written by juce::PropertiesFile read as it reads them: its XML form (a
    "PROPERTIES" root with one "VALUE" element per key, the value in a "val"
    attribute or, when it is XML, as the element's child) and its binary forms,
    plain ("PROP") and compressed ("CPRP"). The file may come from anywhere, so
    it is read only through GuardedFile (a regular file within the size limit,
    without blocking) and XmlInputGuard (JUCE's own parser never sees it); the
    compressed form is never inflated past the same size limit; and a file with
    more keys, longer key names or more markup than the limits below is refused,
    so that every later lookup stays cheap (juce::PropertySet looks keys up one
    by one) and memory stays a small multiple of the file's size.

    A file that is refused is treated as missing: the settings stay as they were
    (empty at construction), and the file is kept aside under a name of its own,
    "<name>.unreadable" (then "<name>.unreadable-2", and so on; an earlier kept
    file is never replaced), so that nothing the user had is deleted. When it
    cannot be moved, it is left where it is and this object never writes over it.

    The owner may also check each value as it is read (ValueCheck): a value it
    refuses is left out, as if the file did not hold it, and a copy of the whole
    file is kept aside the same way, since the next save no longer holds it.

    Always written in the XML form, as juce::PropertiesFile with XML storage
    writes it, through GuardedFile::replaceWithData: the old file is replaced only
    once the new one is complete, so a full disk leaves it whole. A value is
    written as a child element only when it is XML that reads back as exactly the
    same text (which is what juce::PropertySet::setValue makes of an element),
    and otherwise as the attribute's text, so every value reads back unchanged.

    Thread-safe: reading, writing and every value operation hold the set's lock.
    The delayed save runs on the message thread; the destructor stops it and
    writes pending changes, so nothing of this object outlives it. */
class SettingsFile : public juce::PropertySet, private juce::Timer
{
public:
    /** The most "VALUE" entries a file may hold. */
    static constexpr int maxKeys = 256;

    /** The longest key name a file may hold, in characters. */
    static constexpr int maxKeyLength = 256;

    /** The most "<" a file in the XML form may hold: far above the elements of
        maxKeys values with an audio device setup each. */
    static constexpr int maxMarkup = 16384;

    /** What reload found. */
    enum class LoadResult
    {
        loaded,        ///< the file was read
        valuesRefused, ///< the file was read without the values the check refused; a copy is at getKeptAsideFile()
        missing,       ///< no file, or an empty one
        keptAside,     ///< refused and moved to getKeptAsideFile()
        refused,       ///< refused and left in place (it could not be moved); never written over
        unavailable    ///< it could not be read now (no descriptor left, no access, a disk error):
                       ///< left in place and never written over by this object
    };

    /** Tells whether a value read from the file may be used (true) or is left out. */
    using ValueCheck = std::function<bool (const juce::String& key, const juce::String& value)>;

    /** Reads the file (see reload). millisecondsBeforeSaving: the delay between
        a change and its save; 0 saves at once, a negative value never saves by
        itself. valueCheck, when given, checks every value read. */
    SettingsFile (const juce::File& file, int millisecondsBeforeSaving, ValueCheck valueCheck = {});

    /** Stops the delayed save and writes pending changes. */
    ~SettingsFile() override;

    const juce::File& getFile() const noexcept { return file; }

    /** Reads the file again: every key it holds is set (others stay), without
        counting as a change. A refused file is kept aside. */
    LoadResult reload();

    /** Where the last refused file (or the copy of a file with refused values)
        was kept; none when nothing was kept aside. */
    juce::File getKeptAsideFile() const;

    /** Writes the file now; false when it could not be written completely (the
        previous file is then as it was). */
    bool save();

    /** Writes the file when anything changed since the last write. */
    bool saveIfNeeded();

    bool needsToBeSaved() const;

    /** The value as an element, read by parseValue (this hides the unguarded
        juce::PropertySet::getXmlValue); nullptr when absent or refused. */
    std::unique_ptr<juce::XmlElement> getXmlValue (juce::StringRef keyName) const;

    /** A value that may hold XML, read by XmlInputGuard within the markup limit
        of a file; nullptr when it is refused or not XML. */
    static std::unique_ptr<juce::XmlElement> parseValue (const juce::String& value);

    /** The keys and values of a settings file's bytes in any of its three forms;
        false when they are refused. */
    static bool parse (const void* data, size_t numBytes, juce::StringPairArray& keysAndValues);

    /** The bytes of the XML form, exactly as juce::PropertiesFile writes them. */
    static juce::MemoryBlock write (const juce::StringPairArray& keysAndValues);

protected:
    void propertyChanged() override;

private:
    void timerCallback() override;

    /** The XML form, with values that are XML written as elements (as far as
        they fit) or every value as text. */
    static juce::MemoryBlock writeXml (const juce::StringPairArray& keysAndValues, bool xmlValuesAsElements);

    /** Moves a refused file to a new "unreadable" name beside it
        (GuardedFile::moveAside); the new file, or none when it could not be moved. */
    static juce::File keepAside (const juce::File& refused);

    /** Keeps a copy of the file, whose bytes are given, under a new
        "unreadable" name beside it; the copy, or none. */
    static juce::File keepCopyAside (const juce::File& original, const juce::MemoryBlock& bytes);

    const juce::File file;
    const int millisecondsBeforeSaving;
    const ValueCheck valueCheck;
    bool needsWriting = false;
    bool mayWrite = true;
    juce::File keptAside;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SettingsFile)
};
