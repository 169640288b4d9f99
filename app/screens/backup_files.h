#pragma once
// The file work of backup and restore, apart from the screen: the data store files are copied
// through the engine's own backup interface, so a copy is always a consistent database (also
// while other connections write, and with the write-ahead log folded in); the other files are
// copied whole. Every copy that fails is listed.
#include <optional>
#include <string>
#include <vector>

#include "app/screens/unlisted_set_check.h"

struct CopyOutcome {
  std::vector<std::string> copied;   // destination paths written
  std::vector<std::string> failed;   // "<source> -> <destination>: <reason>"
  std::vector<std::string> failedFiles;  // the destination (or folder) of each failure
  std::vector<std::string> missing;  // restore sources that do not exist
  bool folderFailed = false;         // the backup folder could not be made
  bool liveFolder = false;           // the backup folder is the one of the live files: refused
  bool folderInUse = false;          // another backup writes into the backup folder: refused
  // A restore from a folder without a manifest whose raw records could not be checked against
  // their results: nothing was changed; the operator is asked, and the restore runs again with
  // the answer.
  std::optional<UnlistedSetCheck> unchecked;
  bool ok() const { return !folderFailed && !liveFolder && !folderInUse && failed.empty() && missing.empty() && !unchecked; }
};

// What the operator is told when another backup writes into `folder` (CopyOutcome::folderInUse).
std::string BackupFolderInUseText(int language, const std::string& folder);

// Copies a database file consistently into `to` (replacing it), page by page through the
// engine. When `from` or `to` is the live store, the live connections of the program are held
// off (the data store lock) while the copy runs; a copy between other files holds no lock.
// False with the reason when `from` is no database or `to` cannot be written, and for a
// stand-alone copy (not the live store) also when its log cannot be folded into the file.
bool CopyDatabase(const std::string& from, const std::string& to, std::string* error, bool standAlone = true);

// True when `folder` is the program folder or the folder of the live store (by identity, not by
// spelling).
bool HoldsLiveFiles(const std::string& programFolder, const std::string& folder);

// Backup into `folder` (made when missing, with its missing parents): every *.mdb, TD.dat and TDI.dat (as the
// program reads them, a committed rewrite finished first) and Setting.ini of the program folder,
// as one set (backup_set.h): a backup that fails leaves the previous one whole. A folder holding
// the live files is refused and nothing is copied, and so is one another backup writes into (it
// holds the folder's lock, which this one holds while it runs). Of the folder's files a backup
// removes only the staged files it wrote itself, when its set was not made. The set is first staged in a folder of its
// own in the program folder ("BackupStaging.<n>"), the store's and the raw files' locks held
// for that alone; the backup folder is written from the staged copies with no lock held, and
// the staging folder is removed whatever the outcome.
CopyOutcome BackupProgramFiles(const std::string& programFolder, const std::string& folder);

// Clears the staging folders a backup left in the program folder (a power cut, a kill) and no
// backup of this process still uses: each one's staged files, then the folder. A folder of that
// name holding anything a backup does not stage keeps it, and stays. Called at start-up and
// before every backup.
void ClearStaleBackupStaging(const std::string& programFolder);

// Restore from `folder`: vantorium.mdb, TDI.dat, TD.dat and Setting.ini, each found without
// regard to letter case, all four or none. Refused, with nothing changed, when a file is missing
// or not the one the backup's manifest names, the store is damaged or not this program's, or
// the raw files do not hold every result's own record (restore_check.h). A folder without a
// manifest is refused also when raw records of other counts sit under its results' keys, and
// when that cannot be checked it is restored only with `uncheckedAccepted` (unlisted_set_check.h).
// The files are copied beside the live ones first and then switched; the database goes in last
// through the engine, never by overwriting the live file under an open connection. A store the
// start left as it is (the engine may not be able to read it at all) is replaced as a file
// instead, its log kept aside until the switch is done. When any step fails the live files are
// as they were.
CopyOutcome RestoreProgramFiles(const std::string& programFolder, const std::string& folder,
                                bool uncheckedAccepted = false);

// The file that stands while a restore switches the live files: "RestoreSwitch.marker" in the
// program folder.
extern const char* const kRestoreSwitchMarker;

// What a start-up found of a restore cut off (a power cut, a kill) in an earlier run.
enum class CutRestore {
  kNone,      // none was cut off
  kFinished,  // its switch had begun: finished now, the backup's files are in place
  kDropped,   // cut off before its switch: the live files are as they were, its copies removed
  kFailed,    // its switch could not be finished now (tried again at the next start)
};

// At start-up, before the settings or the store are read: a restore whose switch was cut off
// (a power cut, a kill) is finished from the copies it staged beside the live files; one cut
// off before its switch leaves the live files and its copies are removed. False with the
// reason when a step could not be made (the marker stays for the next start). What was found
// in *found.
// The store is put in place by the engine's copy into the live file, or, when the engine cannot
// use the live store (left as it is by this run's start; `atStart`, before any connection holds
// it: failing the start's check), replaced as a file with the staged copy.
bool FinishInterruptedRestore(const std::string& programFolder, std::string* error = nullptr,
                              CutRestore* found = nullptr, bool atStart = false);

// The note a backup keeps in the program folder from before it writes into its backup folder
// until it has ended there, whatever its outcome: "BackupRunning.marker", holding that folder.
extern const char* const kBackupRunningMarker;

// At start-up: the backup folder of a backup the end of an earlier run cut off (its note is
// removed), or "" when there was none. The backup folder itself is not touched (it may be a
// disk that is not there or does not answer): its next backup settles what was left there.
std::string TakeCutOffBackup(const std::string& programFolder);
