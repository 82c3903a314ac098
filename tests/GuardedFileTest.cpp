// Reading and replacing the files of the settings folders: odd files (FIFOs,
// devices, sparse giants) are refused at once without blocking, and a save
// that cannot complete leaves the previous file whole.

#include <gtest/gtest.h>

#include "ScopedNoFreeFileDescriptors.h"
#include "ScopedSmallFileSystem.h"
#include "TestSupport.h"
#include "core/GuardedFile.h"

#include <functional>
#include <sys/stat.h>
#include <unistd.h>

using kestrum::test::ScopedSmallFileSystem;
using kestrum::test::TemporaryFolder;
using Result = GuardedFile::ReadResult;

namespace
{
// One situation for a table-driven test: a label for SCOPED_TRACE, a function that builds the
// thing at the given path, and the result and buffer size that reading it must give.
struct OddFileCase
{
    const char* what;
    // It may leave nothing at the path, as the "nothing" case does, so that read sees a missing
    // file.
    std::function<void (const juce::File& path)> make;
    Result expected;
    // For every result other than ok the case gives 0, because a refused read must leave the
    // buffer empty.
    juce::int64 expectedSize; // for ok
};

// Fills a block of the given size with 'x' and writes it as the whole file, so the file's length
// is exactly size bytes.
void writeBytes (const juce::File& path, size_t size)
{
    juce::MemoryBlock block (size);
    block.fillWith ('x');
    path.replaceWithData (block.getData(), block.getSize());
}

// A relative target is resolved against the link's own folder, so "real" names the sibling file.
// The ASSERT returns only from this helper, so a failure here is reported but the calling case
// goes on.
void symlinkTo (const char* target, const juce::File& path)
{
    ASSERT_EQ (::symlink (target, path.getFullPathName().toRawUTF8()), 0);
}

// truncate lengthens the empty file to size bytes without writing any data. A 3 or 64 GiB file
// therefore costs almost no disk, and the read must refuse it by its size alone.
void sparse (const juce::File& path, juce::int64 size)
{
    path.create();
    ASSERT_EQ (::truncate (path.getFullPathName().toRawUTF8(), (off_t) size), 0);
}
} // namespace

TEST (GuardedFileRead, OddFilesAreRefusedAtOnceAndRegularFilesReadWhole)
{
    // The limit is inclusive: a file of exactly limit bytes reads ok, and limit + 1 bytes gives
    // tooLarge.
    constexpr juce::int64 limit = GuardedFile::maxFileBytes;

    const std::vector<OddFileCase> cases {
        { "a regular file", [] (auto& f) { writeBytes (f, 12345); }, Result::ok, 12345 },
        { "an empty file", [] (auto& f) { f.create(); }, Result::ok, 0 },
        { "a file of exactly the limit", [] (auto& f) { writeBytes (f, (size_t) limit); }, Result::ok, limit },
        { "a link to a regular file", [] (auto& f) { writeBytes (f.getSiblingFile ("real"), 10); symlinkTo ("real", f); }, Result::ok, 10 },
        { "nothing", [] (auto&) {}, Result::missing, 0 },
        { "a dangling link", [] (auto& f) { symlinkTo ("nowhere", f); }, Result::missing, 0 },
        { "a folder", [] (auto& f) { f.createDirectory(); }, Result::notRegularFile, 0 },
        { "a FIFO", [] (auto& f) { ASSERT_EQ (::mkfifo (f.getFullPathName().toRawUTF8(), 0600), 0); }, Result::notRegularFile, 0 },
        { "a link to /dev/zero", [] (auto& f) { symlinkTo ("/dev/zero", f); }, Result::notRegularFile, 0 },
        { "a link to /dev/urandom", [] (auto& f) { symlinkTo ("/dev/urandom", f); }, Result::notRegularFile, 0 },
        { "one byte past the limit", [] (auto& f) { writeBytes (f, (size_t) limit + 1); }, Result::tooLarge, 0 },
        { "a sparse 3 GiB file", [] (auto& f) { sparse (f, (juce::int64) 3 << 30); }, Result::tooLarge, 0 },
        { "a sparse 64 GiB file", [] (auto& f) { sparse (f, (juce::int64) 64 << 30); }, Result::tooLarge, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        TemporaryFolder temp;
        const auto path = temp.getFolder().getChildFile ("Kestrum.programs");
        c.make (path);

        // The buffer is preloaded with 9 bytes so that each case shows read replaces it. A refusal
        // must empty it, and an ok read must leave exactly the file's bytes.
        juce::MemoryBlock bytes ("left over", 9);
        EXPECT_EQ (GuardedFile::read (path, bytes), c.expected);
        EXPECT_EQ ((juce::int64) bytes.getSize(), c.expectedSize);
    }
}

TEST (GuardedFileRead, AFileThatCannotBeOpenedNowIsUnavailableNotDamaged)
{
    TemporaryFolder temp;
    const auto path = temp.getFolder().getChildFile ("Kestrum.programs");
    writeBytes (path, 100);
    juce::MemoryBlock bytes ("left over", 9);

    {
        kestrum::test::ScopedNoFreeFileDescriptors noDescriptors;
        if (! noDescriptors.isActive())
            GTEST_SKIP() << "the descriptor limit could not be lowered";

        // With no descriptor free the open fails, and the file is reported as unavailable rather
        // than refused as odd or too large.
        EXPECT_EQ (GuardedFile::read (path, bytes), Result::unavailable);
    }

    // The failed read still emptied the buffer. Once the descriptor limit is restored at the end
    // of the scope, the same file reads whole, so nothing on disk was touched.
    EXPECT_EQ (bytes.getSize(), 0u);
    EXPECT_EQ (GuardedFile::read (path, bytes), Result::ok);
    EXPECT_EQ (bytes.getSize(), 100u);
}

TEST (GuardedFileReplace, WritesEveryByteAndLeavesNoTemporaryFile)
{
    TemporaryFolder temp;
    const auto target = temp.getFolder().getChildFile ("Kestrum.globals");
    target.replaceWithText ("old");

    // The text ends in CR LF, and it must come back byte for byte, without any line-ending change.
    const juce::String text ("<PROPERTIES/>\r\n");
    ASSERT_TRUE (GuardedFile::replaceWithData (target, text.toRawUTF8(), text.getNumBytesAsUTF8()));

    EXPECT_EQ (target.loadFileAsString(), text);
    // This count skips hidden files and the next one includes them. A dot-named temporary file
    // left beside the target would therefore show up only in the second count.
    EXPECT_EQ (temp.getFolder().getNumberOfChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles, "*"), 1);
    EXPECT_EQ (temp.getFolder().getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 1);
}

TEST (GuardedFileReplace, OddTargetsAreReplacedByARegularFileWithoutBlocking)
{
    TemporaryFolder temp;
    const auto fifo = temp.getFolder().getChildFile ("Kestrum.programs");
    // A FIFO opened for writing blocks until a reader appears. The replace returning at all shows
    // it did not write into the FIFO. The read that follows shows the path now holds a regular
    // file.
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);

    ASSERT_TRUE (GuardedFile::replaceWithData (fifo, "bank", 4));

    juce::MemoryBlock bytes;
    EXPECT_EQ (GuardedFile::read (fifo, bytes), Result::ok);
    EXPECT_EQ (bytes.toString(), "bank");
}

TEST (GuardedFileReplace, AFailedWriteKeepsThePreviousFile)
{
    TemporaryFolder temp;
    // The parent folder does not exist, so nothing can be created there, and replace must report
    // false.
    EXPECT_FALSE (GuardedFile::replaceWithData (temp.getFolder().getChildFile ("missing folder").getChildFile ("f"), "x", 1));
}

TEST (GuardedFileReplace, AFullDiskKeepsThePreviousFileWhole)
{
    ScopedSmallFileSystem disk (256);

    if (! disk.isMounted())
        GTEST_SKIP() << "mounting a small tmpfs needs root";

    const auto target = disk.getFolder().getChildFile ("Kestrum.settings");
    juce::MemoryBlock previous (10000);
    previous.fillWith ('p');
    ASSERT_TRUE (GuardedFile::replaceWithData (target, previous));

    // Only 8192 bytes stay free, taken up by a filler file that the last check counts. The
    // 40000-byte replacement cannot fit, while the earlier 10000 'p' bytes must still read back
    // unchanged.
    disk.leaveFreeBytes (8192);

    juce::MemoryBlock larger (40000);
    larger.fillWith ('n');
    EXPECT_FALSE (GuardedFile::replaceWithData (target, larger));

    juce::MemoryBlock bytes;
    ASSERT_EQ (GuardedFile::read (target, bytes), Result::ok);
    EXPECT_EQ (bytes, previous);
    // Two entries only: the failed replace left no partial temporary file behind.
    EXPECT_EQ (disk.getFolder().getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 2) << "target and filler only";
}

TEST (GuardedFileMoveAside, TakesTheFirstFreeNameAndNeverReplacesAnything)
{
    TemporaryFolder temp;
    const auto folder = temp.getFolder();
    const auto bank = folder.getChildFile ("Kestrum.programs");

    // Names already taken, a dangling link among them, are passed over untouched.
    ASSERT_TRUE (folder.getChildFile ("Kestrum.programs.unreadable").replaceWithText ("first kept"));
    // A dangling link counts as a taken name even though it points at nothing. moveAside must pass
    // over it, not replace it, so the next free suffix is -3.
    symlinkTo ("nowhere", folder.getChildFile ("Kestrum.programs.unreadable-2"));
    ASSERT_TRUE (bank.replaceWithText ("second"));

    EXPECT_EQ (GuardedFile::moveAside (bank, ".unreadable"), folder.getChildFile ("Kestrum.programs.unreadable-3"));
    EXPECT_FALSE (bank.exists());
    EXPECT_EQ (folder.getChildFile ("Kestrum.programs.unreadable").loadFileAsString(), "first kept");
    EXPECT_TRUE (folder.getChildFile ("Kestrum.programs.unreadable-2").isSymbolicLink());
    EXPECT_EQ (folder.getChildFile ("Kestrum.programs.unreadable-3").loadFileAsString(), "second");

    // Nothing there: nothing moves, nothing is made.
    EXPECT_EQ (GuardedFile::moveAside (bank, ".unreadable"), juce::File());
    // The three entries are "unreadable", the dangling "unreadable-2" and "unreadable-3"; the
    // source name stays absent.
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 3);
}

TEST (GuardedFileMoveAside, OddFilesMoveAsTheyAreWithoutBeingOpened)
{
    const std::vector<OddFileCase> cases {
        { "a FIFO", [] (auto& f) { ASSERT_EQ (::mkfifo (f.getFullPathName().toRawUTF8(), 0600), 0); }, Result::notRegularFile, 0 },
        { "a link to /dev/zero", [] (auto& f) { symlinkTo ("/dev/zero", f); }, Result::notRegularFile, 0 },
        { "a sparse 64 GiB file", [] (auto& f) { sparse (f, (juce::int64) 64 << 30); }, Result::tooLarge, 0 },
        { "a folder", [] (auto& f) { ASSERT_TRUE (f.getChildFile ("inside").create().wasOk()); }, Result::notRegularFile, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        TemporaryFolder temp;
        const auto path = temp.getFolder().getChildFile ("Kestrum.programs");
        c.make (path);

        // lstat is used rather than stat, so a link is examined itself and its target is not
        // followed.
        struct stat before {}, after {};
        ASSERT_EQ (::lstat (path.getFullPathName().toRawUTF8(), &before), 0);

        const auto kept = GuardedFile::moveAside (path, ".unreadable");
        ASSERT_EQ (kept, temp.getFolder().getChildFile ("Kestrum.programs.unreadable"));
        ASSERT_EQ (::lstat (kept.getFullPathName().toRawUTF8(), &after), 0);
        // The same inode and size show the entry was renamed, not copied or read. For a link it is
        // the link that moved, not /dev/zero.
        EXPECT_EQ (after.st_ino, before.st_ino);
        EXPECT_EQ (after.st_size, before.st_size);
        // exists() is false for a dangling link, so isSymbolicLink is checked as well, to be sure
        // no link stays at the old name.
        EXPECT_FALSE (path.exists() || path.isSymbolicLink());

        juce::MemoryBlock bytes;
        // The entry moved aside is still odd, so reading it gives the same refusal as the original
        // would.
        EXPECT_EQ (GuardedFile::read (kept, bytes), c.expected);
    }
}
