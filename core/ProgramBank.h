#pragma once

#include <functional>
#include <memory>

#include <juce_audio_processors/juce_audio_processors.h>

#include "core/Program.h"
#include "core/SharedFileLock.h"
#include "core/StringValueBinding.h"

/** The program store: a list of programs in memory, sorted by id, backed by the
    bank file "<bankName>.programs" in the settings folder.

    The file is the truth: loading a program parses the file again, and every
    change parses the file, edits the element tree (elements and attributes this
    code does not know survive) and writes the whole tree back through a
    temporary file, then reloads the list. A program is addressed by its position
    in the sorted list (its program index).

    Every operation holds bankLock, a re-entrant lock, from start to end, so a
    MIDI program change loading a program on the audio thread never overlaps a
    store, delete, rename or restore made on the message thread.

    The bank file and its backup are shared by every instance in every process
    that uses the folder. Every read-change-write of them (the start, loadBank,
    store, delete, rename, factory restore, and with them the backup taking a
    bank's place and files kept aside) first takes fileLock, a SharedFileLock on
    "<bankName>.programs.lock" beside the bank, and only then bankLock, so the
    audio thread never waits while another process holds the folder. A write
    that cannot get it within lockTimeoutMilliseconds fails as any failed write
    does, changing nothing. Without it (no lock file can be made or opened
    there, or the time ran out) the bank is still read and listed, and nothing
    is written. Loading a program only reads and takes no fileLock, so a MIDI
    program change never waits for another process; every write replaces the
    file whole, so a reader never sees half a bank.

    Text read from the bank file or a saved state goes through XmlInputGuard, and
    stored values are applied clamped to 0..1 (negative values mark text-valued
    entries and are skipped, as are values that are not finite). Reading the
    programs and applying their values take time linear in the file's length.

    No operation loses a program that was in a readable bank or backup. A bank
    file or backup that cannot be read (not XML, refused by the reader, not a
    regular file, too large) is never written over: before anything takes its
    place it is moved to "<bankName>.programs.unreadable" (or
    ".programs.bak.unreadable"), or the first of those names with "-2", "-3",
    ... that is free. When the bank file cannot be read, or is missing at a
    start, and the backup holds a bank, the backup's bytes become the bank.
    A bank whose root is another element is copied to the backup as any bank
    is, unless the backup holds a bank; it is then kept aside too. Nothing is
    written that the reader would refuse. */
class ProgramBank
{
public:
    /** Loads the bank from folder/<bankName>.programs; when that fails (first
        start, unreadable file or foreign root) and the backup holds no bank,
        writes the factory bank in its place. Temporary files that an
        interrupted write left beside the bank file or its backup, older than a
        minute, are removed first. The parameters are not owned and must
        outlive the bank; their index in the processor selects their row of
        kParameterSpecs. The whole start holds the folder's lock. */
    ProgramBank (const juce::File& folder,
                 const juce::String& bankName,
                 const juce::Array<juce::AudioProcessorParameter*>& parameters);

    /** The bank name for a product: its name with every space replaced by "-". */
    static juce::String bankNameForProduct (const juce::String& productName);

    /** The longest a write (and a start) waits for another holder of the
        folder's lock: far longer than any store takes, short enough that a
        stuck or hostile holder only fails the write. */
    static constexpr int lockTimeoutMilliseconds = 5000;

    /** Rebuilds the list from the file. When the file is missing, unreadable or
        has another root and the backup holds a bank, the backup takes its place
        (an unreadable or foreign file is kept aside) and is loaded. Otherwise
        returns false, after storing "DEFAULT PROGRAM" (which starts a new bank
        unless the file has another root) when the backup holds no bank.
        Without the folder's lock it only reads: a bank file that does not
        hold a bank leaves the list empty and returns false. */
    bool loadBank();

    /** Applies the stored values of the program at this index, read from the file,
        and makes it current. Returns false, changing nothing, when the index is
        outside the list or the file no longer holds that program. */
    bool loadProgram (int index);

    /** Stores the current parameter values under this name: overwrites the
        program of that name in the file, or appends a new program whose id is
        free both in the list and in the file. Backs up the bank file first.
        When the bank file is missing or unreadable (it is then kept aside),
        the store goes into the backup's bank when the backup holds one,
        otherwise into a new bank. Returns
        the current program index (overwrite; the overwritten program's index
        when no program of the list is current) or the new program's index
        (append), or -1 when nothing was stored: the file has another root or
        cannot be moved aside, the backup's bank could not take its place, the
        folder's lock could not be had, a new program would need an id past the largest
        int, the written bank would be larger than the reader takes, the backup
        failed, or the write failed. */
    int saveProgram (const juce::String& name);

    /** Removes the program at this index from the file (no backup). When that
        empties the bank, resets the parameters and stores "DEFAULT PROGRAM".
        The current index is not changed. Returns true when the program was
        removed; false, changing nothing, also without the folder's lock. */
    bool deleteProgram (int index);

    /** Sets one attribute of the program's element in the file (an existing
        attribute keeps its place) and reloads the list; no backup. Returns false
        when nothing was written (index outside the list, program not in the file,
        not a valid XML attribute name, the written bank would be larger than
        the reader takes, no folder lock, write failed). */
    bool setProgramAttribute (int index, const juce::String& attributeName, const juce::String& value);

    /** Sets every parameter to its table default; list, file and current index
        stay as they are. */
    void initializeProgram();

    /** Backs up the bank file (an unreadable one is kept aside instead),
        replaces it by the embedded factory bank byte for byte and reloads the
        list; the current index is not changed. Returns false, writing nothing,
        when the resource is missing, the folder's lock could not be had or the
        backup failed, and false when the write failed. */
    bool restoreFactoryBank();

    /** "PROGRAMS NOT LOADED!" for an empty list, "Empty Program" at or past the
        end, an empty name for a negative index, otherwise the program's name. */
    juce::String getProgramName (int index) const;

    /** "PROGRAMS NOT LOADED!" for an empty list, otherwise the name at the current
        index (empty when that lies outside the list). */
    juce::String getCurrentProgramName() const;

    /** The index of the program last loaded; -1 until one is loaded. */
    int getCurrentProgramIndex() const;

    /** A copy of the list, ascending by id. */
    juce::Array<Program> getPrograms() const;

    /** The number of programs in the list (no copy; fit for the audio thread). */
    int getNumPrograms() const;

    /** One more than the largest id in the list, counting from -1; the largest
        int when the list holds it (that id is then taken: no new program can be
        stored, and saveProgram returns -1). */
    int getNextFreeProgramId() const;

    /** A "NEW PROGRAM" record with the next free id and the table defaults. */
    Program createDefaultProgram() const;

    /** The plug-in state as XML text: the bank's root with one Program element
        (the current program's name and "ProgramIndex") holding every parameter's
        current value. The bank file is not touched. */
    juce::String getStateAsXml() const;

    /** Applies a state written by getStateAsXml: selects its "ProgramIndex" when
        it lies within the list (without loading that program) and applies its
        values. Returns the Program element's "Name"; empty, changing nothing,
        when the text is refused, does not parse, has another root or holds no
        Program element. */
    juce::String setStateFromXml (const juce::String& xmlText);

    /** Adds a text value to carry with programs and the state (none by default). */
    void addStringValueBinding (const StringValueBinding& binding);

    juce::File getBankFile() const { return bankFile; }
    juce::File getBackupFile() const { return backupFile; }
    juce::File getLockFile() const { return fileLock.getLockFile(); }

private:
    /** The row id of a processor parameter (by its index), empty when outside the table. */
    static juce::String getRowId (const juce::AudioProcessorParameter& parameter);

    /** What a bank file or backup holds, with the bytes read and their tree. */
    struct BankFileContent
    {
        enum Kind
        {
            missing,    ///< nothing at the path
            bank,       ///< XML whose root is the bank
            foreign,    ///< XML with another root
            unreadable, ///< anything else: not XML, refused, not a regular file, too large
            unavailable ///< a file that could not be read now (GuardedFile's unavailable): left
                        ///< as it is, and nothing is written in its place or from it
        };

        Kind kind = missing;
        juce::MemoryBlock bytes;
        std::unique_ptr<juce::XmlElement> root;
    };

    void removeStaleTemporaryFiles();
    /** loadBank's work, under bankLock; writes only when mayWrite (the
        folder's lock is held). The writing operations, which hold that lock,
        reload their list through here. */
    bool loadBankFromFile (bool mayWrite);
    bool hasBankRoot (const juce::XmlElement& root) const;
    juce::XmlElement* findProgramElementById (const juce::XmlElement& root, int id) const;
    void applyProgramValues (const juce::XmlElement& programElement);
    BankFileContent readBankFile (const juce::File& file) const;
    /** Moves the file to a name of its own beside it, never over another file. */
    bool keepAside (const juce::File& file) const;
    /** When the backup holds a bank: keeps what the bank file holds (unless it
        is missing) and writes the backup's bytes in its place; `content` then
        holds the backup's, or is missing when the write failed. Returns
        whether the backup holds a bank, or may (it could not be read now);
        changes nothing when it does not or may. */
    bool takeBankFromBackup (BankFileContent& content);
    /** The backup step of a store and a factory restore: a bank is copied to
        the backup, a foreign file too unless the backup holds a bank, and an
        unreadable one is kept aside. Never replaces a backup that holds no bank. */
    bool backUpBankFile (const BankFileContent& content);
    bool replaceBackupFile (const juce::MemoryBlock& bytes);
    /** The tree as the bank file's text; empty when the reader would refuse
        that text (larger than the size limit, or more markup than it takes). */
    static juce::MemoryBlock toBankText (const juce::XmlElement& root);
    /** False, writing nothing, for an empty text. */
    bool writeBankFile (const juce::MemoryBlock& text);
    /** Parses the bank file, lets `edit` change the element of the program at
        `index` (its root passed along), writes the file and reloads the list.
        False when the index names no program or the file cannot be read or written. */
    bool editProgramElement (int index, const std::function<void (juce::XmlElement& root, juce::XmlElement& program)>& edit);

    juce::Array<StringValueBinding> stringValueBindings;
    juce::File folder;
    juce::String bankName;
    juce::File bankFile;
    juce::File backupFile;
    juce::Array<juce::AudioProcessorParameter*> parameters;
    juce::Array<Program> programs;
    int currentProgramIndex = -1;
    bool storingDefaultProgram = false;
    SharedFileLock fileLock;
    mutable juce::CriticalSection bankLock;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ProgramBank)
};
