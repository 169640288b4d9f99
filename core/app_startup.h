#pragma once
// The start-up steps of the application core, each a plain function over the process-wide
// values, and the part of the start-up sequence that needs no window: program folder, product
// information, clean-up of the previous run's files, the Chinese edition, Setting.ini, and the
// data store (created when missing, upgraded, first settings read). The screens of the start-up
// (start-up screen, printer port, board port check, main menu) are run by the application object.
#include <memory>
#include <string>
#include <vector>

#include "platform/sys/file_owner_lock.h"
#include "platform/sys/single_instance.h"

class CADOConn;

// Installs the crash handler: a fault writes a cc_*.dmp report with a backtrace into the program
// folder (the previous run's reports are cleaned up by CleanUpStartupFiles).
bool InstallCrashDumps();

// "Quorvex.EXE" (platform flag 1) or "QX-4150.EXE" (0): the name of the single-instance lock.
std::string SingleInstanceName();

// Takes the single-instance lock for the life of `lock`. False when another copy holds it (the
// caller then ends silently); an error taking the lock lets the program run.
bool AcquireSingleInstance(sys::SingleInstance& lock, const std::string& folder = std::string());

// The lock of the program folder's data (the store, the count note, the raw files, Setting.ini):
// "Vantorium.lock" in `folder`, held for the life of `lock`. The single-instance lock is one per
// user session; this one keeps a program of another session or user (sudo, an autostart) off
// data another program uses. A program that did not take it writes nothing into the folder.
inline constexpr const char* kStoreLockName = "Vantorium";
enum class StoreLock {
  kTaken,        // this program holds it
  kInUse,        // another program holds it
  kNotAFile,     // a link, a folder or anything but a plain file stands under the lock's name
  kUnopenable,   // the lock file is there and this user cannot open it: whether it is held cannot
                 // be told, so the program does not run on the store
  kReadOnly,     // the program folder is on a read-only file system
  kUnprotected,  // no lock can be had (a file system without locks, a folder where the lock file
                 // cannot be made): the program runs, told that its data is not protected
};
// Takes the lock; every outcome but kTaken is written as a log line.
StoreLock AcquireStoreLock(sys::SingleInstance& lock, const std::string& folder);

// The store and the raw data files of a program folder may be reached from another program
// folder too (a hard link, a symbolic link, a bind mount): a program of that folder is another
// copy using this data store. Each of them is locked on the file itself (sys::FileOwnerLock,
// known by its device and inode, whatever path leads to it) for the life of this object.
class StoreFileLocks {
 public:
  static constexpr int kFiles = 3;  // Vantorium.mdb, TDI.dat, TD.dat
  // Locks each of the files of `programFolder` that is there and not held yet (a file made later,
  // the store a start makes, is locked by the next call). A lock held on a file that is no longer
  // the one at its name (renamed over by a rewrite or a restore) moves to the file now there: it
  // is taken on that one before the old one is let go (and kept when another program holds the
  // new one). kInUse, with *refusedFile naming it (the path in the program folder), when another
  // program holds one; else kTaken (a file that
  // cannot be opened or locked is left, with a log line: the store's own checks tell the rest).
  StoreLock Take(const std::string& programFolder, std::string* refusedFile);
  // Closing the locks' descriptors drops the engine's process-associated locks on the store:
  // only once no connection of the process is open on it.
  void Release();

 private:
  sys::FileOwnerLock locks_[kFiles];
};

// The locks the running program holds on its store and raw files (null once it lets go of them),
// for whatever replaces or makes one of those files while it runs (a rewrite of the raw pair, a
// first count, a restore): LockReplacedStoreFiles then moves the locks onto the files now at
// their names, in the same step. UI thread, at the start and the end of the run.
void SetHeldStoreFileLocks(StoreFileLocks* locks, const std::string& programFolder);
// Lets go of `locks` as the held ones, when they are (not another program object's, in a test).
void LetGoOfHeldStoreFileLocks(StoreFileLocks* locks);
// Takes the held locks over to the files now at their names (StoreFileLocks::Take); nothing when
// none are held. The callers replace those files under the raw files' lock (the start-up before
// any other thread uses them), which keeps two of them from moving the locks at once. kInUse,
// with *refusedFile naming it, when another program holds one of them (a file this program
// found missing at its start and another made through a link): nothing is to be written into it.
StoreLock LockReplacedStoreFiles(std::string* refusedFile = nullptr);

// Why a program ends at once when another one uses its program folder's data; empty for a
// language outside 0..4.
std::string StoreInUseText(int language, const std::string& folder);
// Why a count's raw record, or a change of the raw files, was not written: another program holds
// the raw data file `file` (its path in the program folder). One line, for the message line.
std::string RawFileInUseText(int language, const std::string& file);
// Why a program ends at once when its lock file is not a plain file (`lockFile`, its path).
std::string StoreLockNotAFileText(int language, const std::string& lockFile);
// Why a program ends at once when its lock file cannot be opened (`lockFile`, its path; `reason`,
// the system's).
std::string StoreLockUnopenableText(int language, const std::string& lockFile, const std::string& reason);
// Why a program ends at once when its program folder (`folder`) is read-only.
std::string StoreReadOnlyText(int language, const std::string& folder);
// What the operator is told when the program runs with its data unprotected (`lockFile`, the
// lock file's path).
std::string StoreUnprotectedText(int language, const std::string& lockFile);

// The language index (0..4) kept in the data store `storePath`, read without changing anything
// on the disk (the store is another program's); -1 when it cannot be read.
int StoredLanguage(const std::string& storePath);

// The operator's language written where a program turned away from the program folder's data can
// read it: the store lock's file ("language=N" after the holder's process id), which every user
// can read whatever the umask of the holder, when the store itself cannot be. The program sets
// the lock it holds (null when it lets go); NoteOperatorLanguage writes AppSettings.LanguageIndex
// in it on the file writer's thread, at the start-up and when the operator changes the language.
// UI thread only.
void SetHeldStoreLock(sys::SingleInstance* lock);
void NoteOperatorLanguage();
// The language of the system's locale (LC_ALL, LC_MESSAGES, then LANG, the first one set):
// Chinese, English, Spanish, French or Ukrainian; -1 for any other.
int LanguageOfSystemLocale();
// The language (and the edition) a program turned away from the program folder's data speaks:
// the one the lock's holder noted in `lockFile` (empty: none to read), else the one kept in the
// store `storePath` when this user can read it, else the system's, else English. Sets
// AppSettings.ChineseEdition and AppSettings.LanguageIndex.
void TakeLanguageOfATurnedAwayProgram(const std::string& lockFile, const std::string& storePath);

// Product name from ProduceInfo\Produceinfo.ver, "Module"/"Name" (at most 100 characters, default
// " "); left as it is when the file is missing or the text read is empty.
void ReadProduceInfo();

// Deletes the previous run's lock and trace files ("Vantorium.ldb", "serialdata.txt",
// "sampletestdata.txt") and, when the program folder holds more than 5 "*.dmp" files, all of
// them. Returns the number of dump files deleted.
int CleanUpStartupFiles();

// The temporary files that crash-safe replacements of `files` (full paths: Setting.ini, the
// count note, the LIS control counter …) left beside them when their program was killed or lost
// the power in the middle of one: removed, with a log line each, when that program no longer
// runs. Returns the names removed.
std::vector<std::string> DropReplaceLeftovers(const std::vector<std::string>& files);

// 1 when the user's language is Chinese (LC_ALL, LC_MESSAGES or LANG starting with "zh").
int ChineseEditionFromSystemLanguage();

// The Chinese edition as Setting.ini [Setting] SOFTWAREVERSION decides it: a non-empty value
// is read as a whole number and only 1 means the Chinese edition; without the file or with an
// empty value `current` stays.
int ChineseEditionFromSettings(int current);

// The international edition has no Chinese screens: there a Chinese language index (also the
// index before the store's language is read) is English. The Chinese edition keeps its index.
void FitLanguageToEdition();

// Puts [LIS] and [COMMUNITY] of Setting.ini (core/lis_settings_file) into LisLinkState, each
// key read as a whole number where it is one (defaults when the file or a key is missing). [ReagentCalcCoef] belongs to the reagent account (analyzer/reagent.h).
void ReadStartupSettings();

// Opens the data store on `conn` (creating it first when the file is missing), adds the columns
// an older file lacks and reads the first settings. A store that fails its check
// (core/store_check.h) is left as it is instead (LeaveStoreAsItIs), `conn` not connected, the
// operator told why. False when no data store could be reached (already reported to the
// operator).
bool OpenAndUpgradeDataStore(CADOConn& conn);

// The steps above in the start-up's order, from the program folder to the first settings, with
// the shared dialog font made from the layout scale (CheckScreenSize runs before). The
// connection stays open for the rest of the start-up.
bool RunCoreStartup(CADOConn& conn);

// A number read the way the program reads texts from its settings: leading blanks, an optional
// sign, then as much of a decimal number as there is, in the C locale; 0 when there is none.
double ParseLeadingNumber(const std::string& text);
// The same for a whole number, held to the int range.
int ParseLeadingInt(const std::string& text);

// The help file of a language (program folder + name): "Quorvex.chm", "QuorvexEN.chm",
// "QuorvexSP.chm", "QuorvexFH.chm", "QuorvexUA.chm"; English for an index outside 0..4.
std::string HelpFilePath(int language);

// The title of the help viewer's window: the product name and the analyzer's name in the
// language, so F1 can raise an open help window instead of opening a second one.
std::string HelpWindowTitle(int language);

// The start-up's port failure messages; null for a language outside 0..4 (nothing is shown).
const char* PrinterPortFailedText(int language);
const char* BoardPortFailedText(int language);

// The last step of the program's exit: when the shutdown asked for it (AppSettings.PowerOffFlag),
// switch the PC off. Returns whether it was asked.
bool PowerOffIfRequested();

// The 22 tables of the data store.
extern const char* const kDataStoreTables[22];
