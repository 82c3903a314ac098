#pragma once

#include <juce_core/juce_core.h>

/** Reads and replaces the files of the settings folders (the program bank and
    its backup, the global settings, the standalone application's settings
    file), which may be damaged, odd or hostile.

    Reading never blocks and never takes more than a bounded amount of memory:
    only a regular file is read (a FIFO, a device, a socket or a link to one of
    them is refused without being waited on), and only when it is no larger than
    the limit, so a sparse or endless file cannot exhaust memory.

    Moving aside keeps a file that cannot be used under a name of its own,
    never over another file.

    Replacing writes the new bytes to a hidden temporary file beside the target,
    flushes them to the disk, checks that every byte arrived and only then moves
    the temporary file over the target: a failed or short write (a full disk)
    leaves the previous file whole.

    Stateless and thread-safe; both operations allocate and touch the disk, so
    they are not for the audio thread's inner loop (a MIDI program change reads
    the bank file through here, as it always has). */
class GuardedFile
{
public:
    /** The largest settings file read: far above any real bank (a program takes
        about 2.5 KB, so this holds several thousand) and any settings file. */
    static constexpr juce::int64 maxFileBytes = 16 * 1024 * 1024;

    enum class ReadResult
    {
        ok,             ///< the whole file is in the block
        missing,        ///< nothing at that path
        notRegularFile, ///< a folder, FIFO, device or socket (also through a link)
        tooLarge,       ///< more bytes than the limit
        unreadable,     ///< something that cannot be opened as a file (a loop of links, a socket)
        unavailable     ///< a file that could not be read now (no descriptor or memory left, no
                        ///< access, a disk error, locked by another program): it may be whole
    };

    /** Reads the whole file into bytes (emptied first). */
    static ReadResult read (const juce::File& file, juce::MemoryBlock& bytes, juce::int64 maxBytes = maxFileBytes);

    /** Replaces the target's content with these bytes through a temporary file
        beside it; true only when every byte was written and flushed and the
        target was replaced. On false the target is as it was. */
    static bool replaceWithData (const juce::File& target, const void* data, size_t numBytes);

    /** The same for a block of bytes. */
    static bool replaceWithData (const juce::File& target, const juce::MemoryBlock& bytes);

    /** Moves whatever the path holds (a file, a link, a FIFO, a folder) to the
        first of the names path + suffix, path + suffix + "-2", "-3", ... that
        nothing holds, never replacing anything there (also when another
        process takes a name at the same moment), and returns where it went.
        File() when it could not be moved; it then stays where it was. */
    static juce::File moveAside (const juce::File& file, const juce::String& suffix);

    /** Keeps the file's present content under the first free name of those
        moveAside takes, leaving the file where it is: a second hard link where
        the file system has them (a later replace leaves the link's bytes
        alone), else a copy of these bytes (what was read from the file).
        File() when nothing could be kept. */
    static juce::File copyAside (const juce::File& file, const juce::String& suffix, const juce::MemoryBlock& bytes);

private:
    /** Far more than a folder ever holds; a folder full of them keeps the file where it is. */
    static constexpr int maxAsideNumber = 1000;

    /** The name number (1, 2, ...) of those moveAside takes: path + suffix, then "-2", "-3", ... */
    static juce::File asideName (const juce::File& file, const juce::String& suffix, int number);

    /** The platform's read of a path that may name anything. */
    static ReadResult readPlatformFile (const juce::File& file, juce::MemoryBlock& bytes, juce::int64 maxBytes);

    /** The platform's rename that fails, changing nothing, when the target exists. */
    static bool renameWithoutReplacing (const juce::File& source, const juce::File& target);
};
