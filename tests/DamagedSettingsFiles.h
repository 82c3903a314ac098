#pragma once

// Damaged, odd and hostile settings files, each as a way to make it at a path:
// the global-settings file (Kestrum.globals) and the standalone program's
// settings file (Kestrum.settings) as a careless user, a full disk or an
// attacker leaves them. Shared by the in-process tests and the tests of the
// built program.

#include <juce_core/juce_core.h>

#include <functional>
#include <utility>
#include <vector>

namespace kestrum::test
{
/** What reading a damaged settings file comes to. */
enum class SettingsFault
{
    wholeFileRefused, ///< read as missing; the file is moved aside
    valueRefused,     ///< read without `key`; a copy of the file is kept aside
    valueKept         ///< an odd value under `key`, read and written back as it is
};

struct DamagedSettingsFile
{
    const char* what;
    std::function<void (const juce::File& path)> make;
    SettingsFault fault;
    const char* key = nullptr;
};

/** Keys and values in the order they are stored. */
using SettingsPairs = std::vector<std::pair<juce::String, juce::String>>;

/** The cases of Kestrum.globals. Where a value is refused, "GlobalTuning" is
    "13" beside it (442 Hz), to show that the rest of the file is read. */
std::vector<DamagedSettingsFile> damagedGlobalsFiles();

/** The cases of Kestrum.settings. Where a value is refused or kept, "windowX"
    is "123" beside it, to show that the rest of the file is read. */
std::vector<DamagedSettingsFile> damagedStandaloneSettingsFiles();

/** The XML form of juce::PropertiesFile, with every value as an attribute
    (written as given: no escaping). */
juce::MemoryBlock propertiesXml (const SettingsPairs& pairs);

/** JUCE's binary form ("PROP", the number of keys, each key and value closed
    by a zero byte). */
juce::MemoryBlock propertiesBinary (const SettingsPairs& pairs);

/** JUCE's compressed form: "CPRP" and the binary form after its mark, in a
    zlib stream. */
juce::MemoryBlock propertiesCompressed (const SettingsPairs& pairs);

/** A compressed settings file whose one value, "filterState", is the given
    number of bytes of 'A' (gigabytes in a file of a few megabytes). */
juce::MemoryBlock compressedFileOfHugeValue (juce::int64 valueBytes);

void writeBytes (const juce::File& path, const juce::MemoryBlock& bytes);
} // namespace kestrum::test
