#include "GuardedFile.h"

#include <cwchar>
#include <filesystem>
#include <system_error>

GuardedFile::ReadResult GuardedFile::read (const juce::File& file, juce::MemoryBlock& bytes, juce::int64 maxBytes)
{
    bytes.reset();

    if (file == juce::File())
        return ReadResult::missing;

    const auto result = readPlatformFile (file, bytes, maxBytes);

    if (result != ReadResult::ok)
        bytes.reset();

    return result;
}

bool GuardedFile::replaceWithData (const juce::File& target, const void* data, size_t numBytes)
{
    if (target == juce::File() || (data == nullptr && numBytes > 0))
        return false;

    juce::TemporaryFile temporary (target, juce::TemporaryFile::useHiddenFile);

    {
        juce::FileOutputStream out (temporary.getFile());

        if (! out.openedOk())
            return false;

        if (numBytes > 0 && ! out.write (data, numBytes))
            return false;

        // flush() writes the buffer and syncs the file to the disk, but does not
        // report a buffer that was only partly written; the size check below does.
        out.flush();

        if (out.getStatus().failed())
            return false;
    }

    return temporary.getFile().getSize() == (juce::int64) numBytes && temporary.overwriteTargetFileWithTemporary();
}

bool GuardedFile::replaceWithData (const juce::File& target, const juce::MemoryBlock& bytes)
{
    return replaceWithData (target, bytes.getData(), bytes.getSize());
}

juce::File GuardedFile::asideName (const juce::File& file, const juce::String& suffix, int number)
{
    return file.getSiblingFile (file.getFileName() + suffix + (number > 1 ? "-" + juce::String (number) : juce::String()));
}

juce::File GuardedFile::moveAside (const juce::File& file, const juce::String& suffix)
{
    if (file == juce::File())
        return {};

    for (int number = 1; number <= maxAsideNumber; ++number)
    {
        const auto target = asideName (file, suffix, number);

        if (renameWithoutReplacing (file, target))
            return target;

        // Only a name that is taken is worth another try.
        if (! target.exists() && ! target.isSymbolicLink())
            return {};
    }

    return {};
}

juce::File GuardedFile::copyAside (const juce::File& file, const juce::String& suffix, const juce::MemoryBlock& bytes)
{
    namespace fs = std::filesystem;

    if (file == juce::File())
        return {};

    const auto pathOf = [] (const juce::File& f) { return fs::u8path (f.getFullPathName().toStdString()); };
    const auto from = pathOf (file);

    for (int number = 1; number <= maxAsideNumber; ++number)
    {
        const auto kept = asideName (file, suffix, number);
        const auto to = pathOf (kept);
        std::error_code error;

        // A link never replaces what is there.
        fs::create_hard_link (from, to, error);

        if (! error)
            return kept;

        if (error == std::errc::file_exists || fs::exists (fs::symlink_status (to, error)))
            continue;

        // No hard links here: a copy of the bytes.
        return replaceWithData (kept, bytes) ? kept : juce::File();
    }

    return {};
}

#if ! (JUCE_LINUX || JUCE_BSD || JUCE_MAC)

// Windows: the settings folders hold no FIFOs or device nodes, so a file that
// exists and is not a folder is read through JUCE's stream, within the limit.
GuardedFile::ReadResult GuardedFile::readPlatformFile (const juce::File& file, juce::MemoryBlock& bytes, juce::int64 maxBytes)
{
    if (! file.exists())
        return ReadResult::missing;

    if (! file.existsAsFile())
        return ReadResult::notRegularFile;

    // A file that exists and cannot be opened or read is locked by another
    // program, out of reach or on a failing disk: it may be whole.
    juce::FileInputStream in (file);

    if (! in.openedOk())
        return ReadResult::unavailable;

    const auto size = in.getTotalLength();

    if (size < 0 || size > maxBytes)
        return size < 0 ? ReadResult::unavailable : ReadResult::tooLarge;

    bytes.setSize ((size_t) size);

    if (size > 0 && in.read (bytes.getData(), (int) size) != (int) size)
        return ReadResult::unavailable;

    return ReadResult::ok;
}

// The C runtime's rename never replaces an existing file on Windows.
bool GuardedFile::renameWithoutReplacing (const juce::File& source, const juce::File& target)
{
    return ::_wrename (source.getFullPathName().toWideCharPointer(), target.getFullPathName().toWideCharPointer()) == 0;
}

#endif
