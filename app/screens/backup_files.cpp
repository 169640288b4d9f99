#include "app/screens/backup_files.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <mutex>
#include <optional>
#include <set>
#include <utility>

#include "analyzer/raw_rewrite_queue.h"
#include "analyzer/raw_test_data.h"
#include "analyzer/raw_test_data_rewrite.h"
#include "app/screens/backup_set.h"
#include "app/screens/restore_check.h"
#include "core/ado_conn.h"
#include "core/app_settings.h"
#include "core/app_startup.h"
#include "core/store_check.h"
#include "core/write_log.h"
#include "measurement/kept_limits.h"
#include "platform/db/connection.h"
#include "platform/db/fault_vfs.h"
#include "platform/sys/atomic_file.h"
#include "platform/sys/file_io.h"
#include "platform/sys/file_ops.h"
#include "platform/sys/path_map.h"
#include "platform/sys/timed_lock.h"

namespace fs = std::filesystem;

namespace {

std::string Join(const std::string& folder, const std::string& name) {
  if (!folder.empty() && folder.back() == '/') return folder + name;
  return folder + "/" + name;
}

struct Handle {
  sqlite3* db = nullptr;
  ~Handle() {
    if (db) sqlite3_close_v2(db);
  }
};

bool CopyWhole(const std::string& from, const std::string& to, std::string* error) {
  // The copy is written beside the destination and renamed, so it never leaves half a file.
  return sys::CopyFile(from, to, false, error);
}

void Record(CopyOutcome& out, bool ok, const std::string& from, const std::string& to, const std::string& error) {
  if (ok) {
    out.copied.push_back(to);
    return;
  }
  out.failed.push_back((from.empty() ? to : from + " -> " + to) + ": " + error);
  out.failedFiles.push_back(to);
}

// The staging folders of backups in the program folder, one per backup: "BackupStaging.<n>".
constexpr const char* kStagingPrefix = "BackupStaging.";

// The staging folders of the backups running in this process (a backup given up may still be
// waiting on its backup folder while the next one runs): never cleared as stale.
std::mutex g_stagingLock;
std::set<std::string> g_stagingInUse;

bool IsStagingName(const std::string& name) {
  const size_t n = std::strlen(kStagingPrefix);
  return name.size() > n && name.compare(0, n, kStagingPrefix) == 0 &&
         name.find_first_not_of("0123456789", n) == std::string::npos;
}

// Whether a backup stages a file of this name: a store (with the engine's files beside it), the
// raw-data pair, the settings, or the temporary file of a copy of one of them.
bool IsStagedFileName(const std::string& name) {
  if (sys::WildcardMatch("*.mdb", name) || sys::WildcardMatch("*.mdb-*", name) || sys::WildcardMatch("*.mdb.tmp*", name))
    return true;
  for (const std::string base : {analyzer::kRawDataFile, analyzer::kRawIndexFile, "Setting.ini"})
    if (name == base || name.rfind(base + ".tmp", 0) == 0) return true;
  return false;
}

// Removes the files a backup staged in `folder`, then the folder when nothing else is in it.
// Only what a backup makes is removed: a folder holding anything else keeps it, and itself.
void ClearStaging(const fs::path& folder) {
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(folder, ec)) {
    const fs::file_status st = entry.symlink_status(ec);
    if ((fs::is_regular_file(st) || fs::is_symlink(st)) && IsStagedFileName(entry.path().filename().string()))
      fs::remove(entry.path(), ec);  // a link goes itself, never what it points at
  }
  fs::remove(folder, ec);  // fails, leaving it, when something else is in it
}

// The staging folder of one backup, registered as in use while it lives and cleared at its end,
// whatever the backup's outcome.
class StagingFolder {
 public:
  explicit StagingFolder(const std::string& programFolder) : programFolder_(programFolder) {}
  ~StagingFolder() {
    if (name_.empty()) return;
    std::lock_guard<std::mutex> g(g_stagingLock);
    ClearStaging(path_);
    g_stagingInUse.erase(name_);
  }
  StagingFolder(const StagingFolder&) = delete;
  StagingFolder& operator=(const StagingFolder&) = delete;

  // Makes a new, empty folder (a name in use or taken by something left is passed over).
  bool Make(std::string* error) {
    std::lock_guard<std::mutex> g(g_stagingLock);
    for (int n = 1; n <= 100; ++n) {
      const std::string name = kStagingPrefix + std::to_string(n);
      if (g_stagingInUse.count(name)) continue;
      std::error_code ec;
      const std::string path = Join(programFolder_, name);
      sys::NoteWatchedStep(path);
      if (fs::create_directory(path, ec)) {
        g_stagingInUse.insert(name);
        name_ = name;
        path_ = path;
        return true;
      }
      // A name taken by something that is not a folder (a file, a link) is passed over as well.
      if (ec == std::errc::file_exists) continue;
      if (ec) {
        *error = path + ": cannot make the folder the backup is staged in: " + ec.message();
        return false;
      }
    }
    *error = programFolder_ + ": no folder to stage the backup in: " + kStagingPrefix + "1 to 100 are taken";
    return false;
  }
  const std::string& Path() const { return path_; }

 private:
  std::string programFolder_, name_, path_;
};

// The backup's note in the program folder (kBackupRunningMarker), from before it writes into
// its backup folder until it has ended there, whatever its outcome: one a start finds names a
// backup the program's end cut off.
class RunningNote {
 public:
  explicit RunningNote(const std::string& programFolder)
      : programFolder_(programFolder), path_(Join(programFolder, kBackupRunningMarker)) {}
  ~RunningNote() {
    if (!written_) return;
    std::error_code ec;
    fs::remove(path_, ec);
    sys::SyncFolder(programFolder_);  // else named once more after a power cut: harmless
  }
  RunningNote(const RunningNote&) = delete;
  RunningNote& operator=(const RunningNote&) = delete;
  bool Write(const std::string& backupFolder, std::string* error) {
    written_ = sys::WriteFileAtomic(path_, backupFolder + "\n", error);
    return written_;
  }

 private:
  std::string programFolder_, path_;
  bool written_ = false;
};

struct StagedItem {
  StagedItem(std::string from_, std::string name_) : from(std::move(from_)), name(std::move(name_)) {}
  std::string from, name;
  bool staged = false;
  std::string error;  // why it was not
};

// Stages the set in `staging`: every store, the raw-data pair and the settings; nothing else (a
// rewrite's temporary files and marker are no part of it). The raw files stay as they are from
// before the store is copied until they are copied too: no count, no rewrite after a delete
// comes between, so every row copied has its raw record in the copy. A committed rewrite is
// finished first; the pair copied is the one the program reads. Rewrites still queued after
// deletes are done first, so the copy holds no record of a deleted row. The locks are held for
// copies within the program folder only.
std::vector<StagedItem> StageBackupSet(const std::string& programFolder, const std::string& staging) {
  std::vector<StagedItem> items;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(programFolder, ec)) {
    const std::string name = entry.path().filename().string();
    if (entry.is_regular_file() && sys::WildcardMatch("*.mdb", name)) items.emplace_back(Join(programFolder, name), name);
  }
  const size_t stores = items.size();
  auto stage = [&](StagedItem& item, bool isStore) {
    const std::string to = Join(staging, item.name);
    item.staged = isStore ? CopyDatabase(item.from, to, &item.error) : CopyWhole(item.from, to, &item.error);
    // The failure is the program folder's (full, not answering): named, so that it is not taken
    // for the backup folder's, which the failure list names as the file's destination.
    if (!item.staged && item.error.find(staging) == std::string::npos) item.error = to + ": " + item.error;
  };
  analyzer::FinishRawRewrites();
  {
    std::lock_guard<sys::RecursiveTimedLock> raw(analyzer::RawFilesLock());
    const analyzer::RawPairPaths pair = analyzer::SettledRawPair(programFolder);
    // Missing raw files (nothing counted yet) are left out, as before.
    if (sys::FileExists(pair.data)) items.emplace_back(pair.data, analyzer::kRawDataFile);
    if (sys::FileExists(pair.index)) items.emplace_back(pair.index, analyzer::kRawIndexFile);
    for (size_t i = 0; i < items.size(); ++i) stage(items[i], i < stores);
  }
  items.emplace_back(sys::ResolveCase(Join(programFolder, "Setting.ini")), "Setting.ini");
  stage(items.back(), false);
  return items;
}

}  // namespace

bool CopyDatabase(const std::string& from, const std::string& to, std::string* error, bool standAlone) {
  Handle src, dst;
  auto fail = [&](sqlite3* db, const char* what) {
    if (error) *error = std::string(what) + (db ? std::string(": ") + sqlite3_errmsg(db) : std::string());
    return false;
  };
  // Opened by the engine, an empty file beside a log that holds bytes would lose that log.
  for (const std::string& file : {from, to})
    if (db::EmptyBesideALog(file)) {
      if (error) *error = file + ": it is empty, and the log beside it holds data";
      return false;
    }
  std::error_code ec;
  const bool fromLive = fs::equivalent(from, DatabasePath(), ec);
  // Any other source (a backup's copy, one staged for a restore) is read as a file that does not
  // change: nothing is made or left beside it, and a read-only medium reads the same.
  const int opened = fromLive ? sqlite3_open_v2(from.c_str(), &src.db, SQLITE_OPEN_READONLY, nullptr)
                              : db::OpenFileAlone(from, &src.db);
  if (opened != SQLITE_OK) return fail(src.db, "cannot open the source");
  // A file that is not a database fails here, before anything is written.
  if (sqlite3_exec(src.db, "select count(*) from sqlite_master", nullptr, nullptr, nullptr) != SQLITE_OK)
    return fail(src.db, "the source is not a database");
  if (sqlite3_open_v2(to.c_str(), &dst.db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, db::FaultSeamVfs()) !=
      SQLITE_OK)
    return fail(dst.db, "cannot open the destination");
  sqlite3_busy_timeout(dst.db, 5000);
  sqlite3_busy_timeout(src.db, 5000);
  // The program's connections are held off only from a copy of or into the live store: one
  // between other files (a restore reading a backup folder) never keeps a screen from the store
  // while it waits on their disk.
  const bool live = fromLive || fs::equivalent(to, DatabasePath(), ec);
  std::unique_lock<sys::RecursiveTimedLock> hold(DbLock(), std::defer_lock);
  if (live && !LockStoreWrites(hold)) {
    if (error) *error = StoreNotAnsweringText();
    return false;
  }
  sqlite3_backup* b = sqlite3_backup_init(dst.db, "main", src.db, "main");
  if (!b) return fail(dst.db, "cannot start the copy");
  const int step = sqlite3_backup_step(b, -1);
  sqlite3_backup_finish(b);
  if (step != SQLITE_DONE) return fail(dst.db, "the copy failed");
  // Fold the log into the file so the copy stands on its own: a copy that is to be renamed or
  // taken elsewhere is nothing without it. (In the live store the log is the store's own.)
  const int folded = sqlite3_wal_checkpoint_v2(dst.db, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
  if (standAlone && folded != SQLITE_OK) return fail(dst.db, "the copy could not be written out");
  return true;
}

std::string BackupFolderInUseText(int language, const std::string& folder) {
  return PickText(language, "备份失败！", "Backup failed!", "¡Error en la copia de seguridad!", "Échec de la sauvegarde!",
                  "Помилка резервного копіювання!") +
         std::string("\n") +
         PickText(language,
                  "另一个备份（本程序或另一个程序的）正在写入此文件夹，其中的内容未作任何更改。请在它结束后重试。",
                  "Another backup (of this program or another) is being written into this folder; nothing in it "
                  "was changed. Try again once it has ended.",
                  "Otra copia de seguridad (de este programa o de otro) se está escribiendo en esta carpeta; no se "
                  "cambió nada en ella. Inténtelo de nuevo cuando haya terminado.",
                  "Une autre sauvegarde (de ce programme ou d'un autre) est en cours d'écriture dans ce "
                  "dossier\u00A0; rien n'y a été changé. Réessayez quand elle sera terminée.",
                  "Інша резервна копія (цієї або іншої програми) зараз записується в цю папку; у ній нічого не "
                  "змінено. Спробуйте ще раз, коли вона завершиться.") +
         "\n" + folder;
}

bool HoldsLiveFiles(const std::string& programFolder, const std::string& folder) {
  std::error_code ec;
  for (const std::string& liveFolder : {programFolder, fs::path(DatabasePath()).parent_path().string()})
    if (fs::equivalent(folder, liveFolder, ec)) return true;
  return false;
}

void ClearStaleBackupStaging(const std::string& programFolder) {
  std::lock_guard<std::mutex> g(g_stagingLock);
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(programFolder, ec)) {
    const std::string name = entry.path().filename().string();
    // A real folder of the staging's name (a link of that name is left, and what it points at)
    // that no backup of this process uses.
    if (IsStagingName(name) && fs::is_directory(entry.symlink_status(ec)) && !g_stagingInUse.count(name))
      ClearStaging(entry.path());
  }
}

CopyOutcome BackupProgramFiles(const std::string& programFolder, const std::string& folder) {
  CopyOutcome out;
  // Copied over themselves the live files would be lost: the store's copy is renamed over the
  // file an open connection uses and its log files are removed.
  if (HoldsLiveFiles(programFolder, folder)) {
    out.liveFolder = true;
    return out;
  }
  if (!sys::IsDirectory(folder)) {
    // The folder and whatever of its path is missing (the default folder on a fresh machine has
    // no parent yet). A new folder survives a power cut once the folder holding it is flushed.
    std::vector<std::string> made;
    sys::NoteWatchedStep(folder);
    bool ok = sys::CreateFolders(folder, nullptr, &made);
    for (const std::string& m : made) {
      const std::string parent = fs::path(m).parent_path().string();
      ok = ok && sys::SyncFolder(parent.empty() ? "." : parent);
    }
    if (!ok) {
      out.folderFailed = true;
      return out;
    }
  }
  // One backup writes into a folder at a time: a folder another backup holds (of this program or
  // another, whatever its process ids) is refused before anything is written there. The lock is
  // the folder's own, held while this backup lives.
  // A folder that cannot be opened for it is written into unguarded, as one without locks.
  sys::File writing;
  const sys::File::Lock held =
      writing.Open(folder, O_RDONLY | O_DIRECTORY) ? writing.TryLock() : sys::File::Lock::kNoLocking;
  if (held == sys::File::Lock::kHeld) {
    out.folderInUse = true;
    return out;
  }
  if (held == sys::File::Lock::kNoLocking) WriteLog(writing.ErrorText() + ": another backup into it is not kept off");
  // Noted before anything is written into the backup folder, so a cut is named at the next start.
  std::string error;
  RunningNote note(programFolder);
  if (!note.Write(folder, &error)) {
    out.failed.push_back(error);
    out.failedFiles.push_back(programFolder);
    return out;
  }
  // A set whose switch was cut off is put in place first: its staged files are about to be reused.
  if (!SettleBackupFolder(folder, &error)) {
    out.failed.push_back(folder + ": " + error);
    out.failedFiles.push_back(folder);
    return out;
  }
  // The set is staged in the program folder first, under the locks that hold the writers off,
  // and written into the backup folder from there with no lock held: a backup folder that stops
  // answering keeps the backup waiting, never a screen that reads the store or a count that
  // stores one. The staged copies go whatever happens.
  ClearStaleBackupStaging(programFolder);
  StagingFolder staging(programFolder);
  if (!staging.Make(&error)) {
    out.failed.push_back(error);
    out.failedFiles.push_back(programFolder);
    return out;
  }
  const std::vector<StagedItem> items = StageBackupSet(programFolder, staging.Path());

  // Each file is made beside the old one under its staged name and measured.
  std::vector<BackupSetFile> set;
  std::vector<std::string> made;  // the staged files this backup wrote: the only ones it removes
  for (const StagedItem& item : items) {
    // A staged file of the name in another letter case (one a cut left) is the one written over.
    const std::string to = Join(folder, item.name), part = sys::ResolveCase(to + kBackupStagedSuffix);
    BackupSetFile file;
    file.name = item.name;
    error = item.error;
    bool ok = item.staged && CopyWhole(Join(staging.Path(), item.name), part, &error);
    if (ok) made.push_back(part);
    if (ok) ok = MeasureBackupFile(part, &file, &error);
    if (ok) set.push_back(file);
    Record(out, ok, item.from, to, error);
  }
  // Every staged file durable with its folder entry, the manifest makes them the backup; then
  // they take their names. Short of the manifest, the previous backup stands whole.
  bool committed = false;
  if (out.failed.empty()) {
    committed = sys::SyncFolder(folder, &error) && WriteBackupManifest(folder, set, &error);
    if (!committed) Record(out, false, "", Join(folder, kBackupManifest), error);
  }
  if (committed && !SettleBackupFolder(folder, &error)) {
    // The set is the backup, but a file still waits under its staged name: named in the failure.
    out.failed.push_back(error);
    for (const StagedItem& item : items)
      if (sys::FileExists(Join(folder, item.name) + kBackupStagedSuffix)) out.failedFiles.push_back(Join(folder, item.name));
  }
  if (!out.failed.empty()) {
    out.copied.clear();
    // The manifest may stand though its write failed (its folder's flush did): the set it names
    // takes its names. Of the staged files this backup wrote, those of no set made go; the rest
    // of the folder is not this backup's.
    SettleBackupFolder(folder, nullptr);
    std::vector<BackupSetFile> manifest;
    bool present = false;
    if (!ReadBackupManifest(folder, &manifest, &present, nullptr)) manifest.clear();
    std::error_code ec;
    for (const std::string& part : made) {
      const std::string name = fs::path(part).filename().string();
      const std::string file = name.substr(0, name.size() - std::strlen(kBackupStagedSuffix));
      if (LocateBackupFile(folder, manifest, file, nullptr) != sys::ResolveCase(part)) fs::remove(part, ec);
    }
  }
  return out;
}

namespace {

// The store, the raw-data index and data files, and the settings: restored all together or not
// at all, so that kept results never sit on another store's histograms.
const char* const kRestoreNames[4] = {"vantorium.mdb", "TDI.dat", "TD.dat", "Setting.ini"};
constexpr const char* kStagedSuffix = ".restore";

// How many results the store at `path` holds (rows with a computed result, as the raw records
// are kept for); false with the reason when it cannot be read.
bool CountStoredResults(const std::string& path, long long* count, std::string* why) {
  Handle db;
  sqlite3_stmt* st = nullptr;
  if (db::OpenFileAlone(path, &db.db) != SQLITE_OK ||
      sqlite3_prepare_v2(db.db, "select count(*) from Person where coalesce(WBC,'')<>''", -1, &st, nullptr) !=
          SQLITE_OK) {
    *why = path + ": cannot read the results: " + sqlite3_errmsg(db.db);
    return false;
  }
  const bool ok = sqlite3_step(st) == SQLITE_ROW;
  if (ok) *count = sqlite3_column_int64(st, 0);
  else *why = path + ": cannot read the results: " + sqlite3_errmsg(db.db);
  sqlite3_finalize(st);
  return ok;
}

void RemoveQuietly(const std::string& path) {
  std::error_code ec;
  fs::remove(path, ec);
}

void RemoveDatabaseFiles(const std::string& path) {
  RemoveQuietly(path);
  RemoveQuietly(path + "-wal");
  RemoveQuietly(path + "-shm");
  RemoveQuietly(path + "-journal");
}

// A rename that puts a file back is tried again once: giving up there would leave the program
// without its file.
bool RenameBack(const std::string& from, const std::string& to) {
  return sys::RenameFile(from, to) || sys::RenameFile(from, to);
}

std::string MarkerPath(const std::string& programFolder) { return Join(programFolder, kRestoreSwitchMarker); }

// The engine's files beside a store: its log, the log's shared index and its rollback journal.
constexpr const char* kStoreCompanions[3] = {"-wal", "-shm", "-journal"};

// The file the engine reads for the store at `path` (a link followed), beside which it keeps
// its log; `path` itself when that cannot be told.
std::string StoreFileOf(const std::string& path) {
  std::error_code ec;
  const fs::path real = fs::canonical(path, ec);
  return ec ? path : real.string();
}

// Puts the staged copy of a store in place of the live one as a file, through the crash-safe
// replacement (written beside the file a link leads to, then renamed over it): for a store the
// start could not use, which the engine cannot copy into page by page (not a database, a zeroed
// first page, an empty file beside a log) and must not even open. The live store's log, index
// and journal belong to the file replaced, and a log left beside the new file would be read into
// it: they are kept aside as ".old" first, put back when the replacement fails, and removed
// with the other files kept aside once the switch is done (DropKeptAside). A cut before
// the rename is finished by the next start from the staged copy: the switch's marker stands.
bool ReplaceStoreFile(const std::string& staged, const std::string& live, std::string* error) {
  const std::string real = StoreFileOf(live);
  std::vector<std::string> aside;
  auto putBack = [&] {
    for (const std::string& log : aside) RenameBack(log + ".old", log);
  };
  for (const char* tail : kStoreCompanions) {
    const std::string log = real + tail;
    if (!sys::FileExists(log)) continue;
    RemoveQuietly(log + ".old");
    if (!sys::RenameFile(log, log + ".old", error)) {
      putBack();
      return false;
    }
    aside.push_back(log);
  }
  struct stat before {};
  const bool had = ::stat(live.c_str(), &before) == 0;
  if (!sys::CopyFile(staged, live, false, error)) {
    // The copy may have taken the name with only its folder's flush failing: the old file is
    // gone then, and its log must not come back beside the new one, which would read it in. The
    // callers' next flush makes it durable or fails.
    struct stat now {};
    if (had && ::stat(live.c_str(), &now) == 0 && (now.st_dev != before.st_dev || now.st_ino != before.st_ino))
      return true;
    putBack();
    return false;
  }
  return true;
}

// The staged copy of raw file or settings file i (1..3) left in the folder, whatever the letter
// case of the live file it was named after; "" when there is none.
std::string StagedLeft(const std::string& programFolder, int i) {
  const std::string p = sys::ResolveCase(Join(programFolder, std::string(kRestoreNames[i]) + kStagedSuffix));
  return sys::FileExists(p) && !sys::IsDirectory(p) ? p : std::string();
}

// Whether a restore cut off before its marker left its copies beside the live files: then it
// is dropped. The files it keeps aside as ".old" exist only while its marker stands (they go
// before it), so without the marker a ".old" file is none of its own (an administrator's copy of
// Setting.ini kept by hand) and tells nothing of a restore.
CutRestore RestoreLeftovers(const std::string& programFolder) {
  if (sys::FileExists(DatabasePath() + kStagedSuffix)) return CutRestore::kDropped;
  for (int i = 1; i < 4; ++i)
    if (!StagedLeft(programFolder, i).empty()) return CutRestore::kDropped;
  return CutRestore::kNone;
}

// The copies a restore stages beside the live files.
void DropRestoreCopies(const std::string& programFolder) {
  RemoveDatabaseFiles(DatabasePath() + kStagedSuffix);
  for (int i = 1; i < 4; ++i) RemoveQuietly(sys::ResolveCase(Join(programFolder, kRestoreNames[i])) + kStagedSuffix);
}

// The files a switch keeps aside as ".old" (the live raw files and settings, and the logs of a
// store replaced as a file): its marker names a switch, and so these, until they are gone.
void DropKeptAside(const std::string& programFolder) {
  for (const char* tail : kStoreCompanions) RemoveQuietly(StoreFileOf(DatabasePath()) + tail + ".old");
  for (int i = 1; i < 4; ++i) RemoveQuietly(sys::ResolveCase(Join(programFolder, kRestoreNames[i])) + ".old");
}

}  // namespace

const char* const kRestoreSwitchMarker = "RestoreSwitch.marker";

bool FinishInterruptedRestore(const std::string& programFolder, std::string* error, CutRestore* found,
                              bool atStart) {
  CutRestore ignored;
  CutRestore& what = found ? *found : ignored;
  what = CutRestore::kNone;
  if (!sys::FileExists(MarkerPath(programFolder))) {
    // A restore cut off before its switch: the live files are the old ones, its copies go.
    what = RestoreLeftovers(programFolder);
    DropRestoreCopies(programFolder);
    return true;
  }
  what = CutRestore::kFailed;
  // A reader or the first count of the raw files (and the locks they move) waits for the switch.
  std::lock_guard<sys::RecursiveTimedLock> raw(analyzer::RawFilesLock());
  // The switch had begun: every staged file still waiting takes its place, then the store.
  for (int i = 1; i < 4; ++i) {
    const std::string staged = StagedLeft(programFolder, i);
    if (staged.empty()) continue;  // already in place
    if (!sys::RenameFile(staged, staged.substr(0, staged.size() - std::strlen(kStagedSuffix)), error)) return false;
  }
  if (!sys::SyncFolder(programFolder, error)) return false;
  // The raw files the program locks are the backup's now.
  LockReplacedStoreFiles();
  const std::string stagedStore = DatabasePath() + kStagedSuffix;
  if (sys::FileExists(stagedStore)) {
    // A store the engine could not use is replaced as a file: the store left as it is by this
    // run's start, or, before any connection holds it, one that fails the start's check.
    const bool asFile = StoreLeftAsItIs() || (atStart && CheckStoreFile(DatabasePath()).fault != StoreFault::kNone);
    const bool copied = asFile ? ReplaceStoreFile(stagedStore, DatabasePath(), error)
                               : CopyDatabase(stagedStore, DatabasePath(), error, false);
    if (asFile && copied) LockReplacedStoreFiles();
    measurement::ForgetKeptLimits();  // the store's limits may be the backup's now
    if (!copied) return false;
    // Gone durably before the marker: it is never copied again over rows stored later.
    RemoveDatabaseFiles(stagedStore);
    if (!sys::SyncFolder(programFolder, error)) return false;
  }
  // What the switch kept aside goes while its marker still names it, then the marker.
  DropRestoreCopies(programFolder);
  DropKeptAside(programFolder);
  if (!sys::SyncFolder(programFolder, error)) return false;
  RemoveQuietly(MarkerPath(programFolder));
  if (!sys::SyncFolder(programFolder, error)) return false;
  what = CutRestore::kFinished;
  return true;
}

const char* const kBackupRunningMarker = "BackupRunning.marker";

std::string TakeCutOffBackup(const std::string& programFolder) {
  const std::string marker = Join(programFolder, kBackupRunningMarker);
  std::string folder;
  if (!sys::FileExists(marker)) return folder;
  sys::ReadWholeFile(marker, &folder, nullptr);
  if (!folder.empty() && folder.back() == '\n') folder.pop_back();
  RemoveQuietly(marker);
  sys::SyncFolder(programFolder);  // else told once more at the start after a power cut
  return folder.empty() ? std::string("?") : folder;
}

CopyOutcome RestoreProgramFiles(const std::string& programFolder, const std::string& folder, bool uncheckedAccepted) {
  CopyOutcome out;
  std::string from[4], live[4];
  // A backup of this program names its set in its manifest; each file is the one written (under
  // its name or, when the backup's renames were cut off, its staged one). A folder without a
  // manifest, from an earlier program, is taken by its content: its raw records are compared
  // with their results.
  std::vector<BackupSetFile> manifest;
  bool haveManifest = false;
  std::string why;
  if (!ReadBackupManifest(folder, &manifest, &haveManifest, &why)) {
    out.failed.push_back(why);
    return out;
  }
  for (int i = 0; i < 4; ++i) {
    from[i] = sys::ResolveCase(Join(folder, kRestoreNames[i]));
    const bool there = sys::FileExists(from[i]) && !sys::IsDirectory(from[i]);
    if (haveManifest &&
        (there || sys::FileExists(sys::ResolveCase(Join(folder, std::string(kRestoreNames[i]) + kBackupStagedSuffix))))) {
      from[i] = LocateBackupFile(folder, manifest, kRestoreNames[i], &why);
      if (from[i].empty()) out.failed.push_back(why);
    } else if (!there) {
      out.missing.push_back(Join(folder, kRestoreNames[i]));
    }
    live[i] = i == 0 ? DatabasePath() : sys::ResolveCase(Join(programFolder, kRestoreNames[i]));
  }
  // A backup made before the first count holds no raw files (there were none to copy): with a
  // store of no results it is restored with an empty pair; one whose store holds results lacks
  // their records and is refused, the two files named.
  bool noRawPair = out.failed.empty() && out.missing.size() == 2 && out.missing[0] == Join(folder, kRestoreNames[1]) &&
                   out.missing[1] == Join(folder, kRestoreNames[2]);
  for (const BackupSetFile& f : manifest)  // a set that names them and lost them is no such backup
    if (sys::WildcardMatch(kRestoreNames[1], f.name) || sys::WildcardMatch(kRestoreNames[2], f.name)) noRawPair = false;
  if (noRawPair && IsProgramStore(from[0], &why)) {
    long long results = -1;
    if (!CountStoredResults(from[0], &results, &why)) {
      out.failed.push_back(why);
      return out;
    }
    if (results == 0) out.missing.clear();
  }
  if (!out.missing.empty() || !out.failed.empty()) return out;

  // 1. The backup is checked before anything is written: the store, and every result's own raw
  // record.
  if (!IsProgramStore(from[0], &why)) {
    out.failed.push_back(from[0] + ": " + why);
    return out;
  }
  if (!noRawPair &&
      (!RawFilesFit(from[1], from[2], &why) || !ResultsHaveTheirRecords(from[0], from[1], from[2], &why))) {
    out.failed.push_back(why);
    return out;
  }
  if (!haveManifest && !noRawPair) {
    const UnlistedSetCheck check = CheckRecordsAgainstRows(from[0], from[1], from[2]);
    if (check.verdict == UnlistedSetVerdict::Mismatch) {
      out.failed.push_back(check.why);
      return out;
    }
    if (check.verdict == UnlistedSetVerdict::Unverifiable && !uncheckedAccepted) {
      out.unchecked = check;
      return out;
    }
  }
  // An earlier restore whose switch was cut off is settled first: its files are about to be reused.
  if (!FinishInterruptedRestore(programFolder, &why)) {
    out.failed.push_back(why);
    return out;
  }

  // 2. Copies beside the live files, made durable with their folder entries; a failure here
  // has changed nothing.
  std::string staged[4];
  for (int i = 0; i < 4; ++i) staged[i] = live[i] + kStagedSuffix;
  auto dropStaged = [&] {
    RemoveDatabaseFiles(staged[0]);
    for (int i = 1; i < 4; ++i) RemoveQuietly(staged[i]);
  };
  for (int i = 0; i < 4; ++i) {
    std::string error;
    const bool emptyRaw = noRawPair && (i == 1 || i == 2);
    const bool ok = i == 0     ? CopyDatabase(from[i], staged[i], &error)
                    : emptyRaw ? sys::WriteFileAtomic(staged[i], "", &error)
                               : CopyWhole(from[i], staged[i], &error);
    if (!ok) {
      out.failed.push_back(from[i] + " -> " + staged[i] + ": " + error);
      dropStaged();
      return out;
    }
  }
  // 3. The marker: from the moment it is durable until it is removed, a start-up finishes the
  // switch from the staged copies (a power cut in the middle of it never leaves new raw files
  // with the old store).
  std::string error;
  const std::string marker = MarkerPath(programFolder);
  if (!sys::SyncFolder(programFolder, &error) || !sys::WriteFileAtomic(marker, "restore\n", &error)) {
    RemoveQuietly(marker);
    out.failed.push_back(error);
    dropStaged();
    return out;
  }

  // 4. The files switch: each live file is kept aside as ".old" while the new one takes its
  // place; the store goes in last, through the engine in one transaction (open connections see
  // the old store or the new one, never a torn one). Any failure puts the old files back.
  analyzer::NoteRawPairReplaced();
  bool hadOld[4] = {false, false, false, false};
  int switched = 1;  // files 1 .. switched-1 are in place
  bool ok = true;
  // A reader of the raw records (it takes no lock) waits until both files are the backup's, or,
  // when the switch is undone, the old ones again.
  std::unique_lock<sys::RecursiveTimedLock> rawLock(analyzer::RawFilesLock());
  std::optional<analyzer::RawPairChange> rawSwitch(std::in_place);
  for (int i = 1; i < 4 && ok; ++i) {
    const std::string old = live[i] + ".old";
    RemoveQuietly(old);
    hadOld[i] = sys::FileExists(live[i]);
    if (hadOld[i] && !sys::RenameFile(live[i], old, &error)) {
      hadOld[i] = false;
      ok = false;
      break;
    }
    if (!sys::RenameFile(staged[i], live[i], &error)) {
      if (hadOld[i]) RenameBack(old, live[i]);
      ok = false;
      break;
    }
    switched = i + 1;
  }
  // The renames are made durable before the store changes: after the store nothing can fail.
  // A store the start left as it is was found unfit for the engine (it may not be a database at
  // all): it is replaced as a file, and the threads' connections open the new file at their next
  // read. A sound one takes the copy through the engine, under the connections that hold it.
  const bool storeAsFile = StoreLeftAsItIs();
  if (ok)
    ok = sys::SyncFolder(programFolder, &error) && (storeAsFile ? ReplaceStoreFile(staged[0], live[0], &error)
                                                                : CopyDatabase(staged[0], live[0], &error, false));
  // The program's locks go with the names, onto the backup's files (or back onto the old ones
  // when the switch is undone below).
  LockReplacedStoreFiles();
  // The store's limits may be the backup's now (the copy goes into the live file, which stays the
  // same file on disk): what a count keeps of them is read again.
  measurement::ForgetKeptLimits();
  if (!ok) {
    // Undone so that the marker still finds every staged copy: each new file goes back to its
    // staged name before the old one returns, and the marker goes only after that.
    bool undone = true;
    for (int i = switched - 1; i >= 1; --i) {
      if (!RenameBack(live[i], staged[i])) {
        undone = false;
        break;
      }
      if (hadOld[i] && !RenameBack(live[i] + ".old", live[i])) {
        out.failed.push_back(live[i] + ": the old file is kept as " + live[i] + ".old");
        undone = false;
        break;
      }
    }
    LockReplacedStoreFiles();
    out.failed.insert(out.failed.begin(), error);
    if (!undone) {
      out.failed.push_back("the restore is finished at the next start");
      return out;
    }
    RemoveQuietly(marker);
    if (!sys::SyncFolder(programFolder) && !sys::SyncFolder(programFolder)) {
      // The marker may come back after a power cut: its staged copies stay for it.
      out.failed.push_back("the restore may be finished at the next start");
      return out;
    }
    dropStaged();
    return out;
  }
  rawSwitch.reset();
  rawLock.unlock();
  // 5. Done. The staged store goes first and durably: a marker that a power cut brings back
  // must never copy it over rows stored after the restore. Then the marker, then the old files.
  for (int i = 1; i < 4; ++i) out.copied.push_back(live[i]);
  out.copied.insert(out.copied.begin(), live[0]);
  RemoveDatabaseFiles(staged[0]);
  if (!sys::SyncFolder(programFolder, &error) && !sys::SyncFolder(programFolder, &error)) {
    out.failed.push_back("the restored files are in place but could not be made durable: " + error);
    return out;
  }
  // The files kept aside go while the marker names them: one left by a cut is the next start's
  // to remove, and no ".old" file outlives the marker (a start finds none of a restore without it).
  for (int i = 1; i < 4; ++i)
    if (hadOld[i]) RemoveQuietly(live[i] + ".old");
  if (storeAsFile)
    for (const char* tail : kStoreCompanions) RemoveQuietly(StoreFileOf(live[0]) + tail + ".old");
  dropStaged();
  if (!sys::SyncFolder(programFolder) && !sys::SyncFolder(programFolder)) return out;  // a marker left is harmless now
  RemoveQuietly(marker);
  sys::SyncFolder(programFolder);
  return out;
}
