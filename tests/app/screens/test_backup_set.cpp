// A backup is one whole set or none: a backup that fails at any step (or runs out of disk)
// leaves the previous backup whole, a backup taken while a delete's rewrite is still pending
// copies the pair the program reads, and a restore takes a set only when every result has its
// own raw record.
#include <gtest/gtest.h>

#include <linux/capability.h>
#include <sched.h>
#include <sys/syscall.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "analyzer/raw_test_data.h"
#include "analyzer/raw_test_data_rewrite.h"
#include "app/screens/backup_files.h"
#include "app/screens/backup_set.h"
#include "core/ado_conn.h"
#include "platform/sys/debug_output.h"
#include "tests/support/io_faults.h"
#include "tests/support/program_folder.h"
#include "counted_results.h"

namespace fs = std::filesystem;

namespace {

using counted::KeyOf;
using counted::RecordOf;

void Put(const fs::path& p, const std::string& bytes) { std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes; }

// A restore made by an operator who accepts a set that cannot be checked: the results these tests
// store carry no divider lines, so a folder without a manifest is asked about, for that reason
// alone, and goes in on Yes; a folder with its manifest is never asked about.
CopyOutcome RestoreAccepting(const std::string& dir, const fs::path& folder) {
  CopyOutcome out = RestoreProgramFiles(dir, folder.string());
  if (out.unchecked) {
    EXPECT_FALSE(fs::exists(folder / kBackupManifest));
    EXPECT_EQ(out.unchecked->unchecked, UncheckedReason::NoLinesStored);
    out = RestoreProgramFiles(dir, folder.string(), true);
  }
  return out;
}

class BackupSet : public ::testing::Test {
 protected:
  // The program's state: results first..last, each with its raw record (record, then row), and
  // the settings `settings`.
  void MakeLive(int first, int last, const std::string& settings) {
    for (const char* f : {"TD.dat", "TDI.dat", "TDTemp.dat", "TDITemp.dat", "TDCommit.dat"}) fs::remove(folder.path() / f);
    support::ExecSql("delete from Person");
    CADOConn conn;
    for (int n = first; n <= last; ++n) counted::SaveCount(conn, dir, n);
    folder.write("Setting.ini", "[Setting]\nFROM=" + settings + "\n");
  }

  // The live results, each checked against its own raw record ("1,2,3").
  std::string LiveResults(const std::string& where) { return counted::RowsWithTheirRecords(dir, where); }
  std::string LiveSettings() { return support::FileBytes(folder.file("Setting.ini")); }

  std::vector<std::string> Names(const fs::path& p) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(p)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  // The backup folder holds the old set (results 1-3, settings "old"), written by this program or,
  // without its manifest, by an earlier one; the program holds results 1-6 and settings "new".
  // Each backup failing in `fail` is followed by a restore, which must bring back one whole set:
  // the new one when the backup said so, else the old one (or the new one, when only the last
  // renames failed and the manifest already named it).
  void EachFailureLeavesAWholeSet(bool earlierProgram,
                                  const std::function<void(const std::function<void()>& reset,
                                                           const std::function<bool(std::string*)>& backup,
                                                           const std::function<void(const std::string&, bool)>& check)>&
                                      fail) {
    MakeLive(1, 3, "old");
    ASSERT_TRUE(BackupProgramFiles(dir, pristine.string()).ok());
    if (earlierProgram) fs::remove(pristine / kBackupManifest);
    auto reset = [&] {
      fs::remove_all(backup);
      fs::copy(pristine, backup);
      MakeLive(1, 6, "new");
    };
    auto run = [&](std::string* error) {
      const CopyOutcome out = BackupProgramFiles(dir, backup.string());
      if (!out.failed.empty()) *error = out.failed[0];
      return out.ok();
    };
    auto check = [&](const std::string& where, bool saidDone) {
      MakeLive(7, 8, "other");  // the restore has something to replace
      const CopyOutcome out = RestoreAccepting(dir, backup);
      EXPECT_TRUE(out.ok()) << where << ": " << (out.failed.empty() ? "" : out.failed[0]);
      const std::string rows = LiveResults(where), settings = LiveSettings();
      const bool isNew = rows == "1,2,3,4,5,6";
      EXPECT_TRUE(isNew || rows == "1,2,3") << where << ": " << rows;
      EXPECT_EQ(settings, std::string("[Setting]\nFROM=") + (isNew ? "new" : "old") + "\n") << where;
      if (saidDone) {
        EXPECT_TRUE(isNew) << where;
      }
      // The next backup into the folder settles whatever was left and succeeds.
      const CopyOutcome next = BackupProgramFiles(dir, backup.string());
      EXPECT_TRUE(next.ok()) << where << ": " << (next.failed.empty() ? "" : next.failed[0]);
      for (const std::string& name : Names(backup))
        EXPECT_EQ(name.find(kBackupStagedSuffix), std::string::npos) << where << ": " << name << " is left";
    };
    fail(reset, run, check);
  }

  // A copy of `pristine` changed by `spoil`: a restore from it takes results 1-6 with the settings
  // "new" when `accepted`, else it leaves the live results 7-8 and settings "other".
  struct Spoilt {
    const char* name;
    std::function<void()> spoil;
    bool accepted;
  };
  void RestoreEach(const std::vector<Spoilt>& cases, const std::function<void(const Spoilt&)>& more) {
    for (const Spoilt& c : cases) {
      fs::remove_all(backup);
      fs::copy(pristine, backup);
      c.spoil();
      MakeLive(7, 8, "other");
      const CopyOutcome out = RestoreAccepting(dir, backup);
      EXPECT_EQ(out.ok(), c.accepted) << c.name << ": " << (out.failed.empty() ? "" : out.failed[0]);
      EXPECT_EQ(LiveResults(c.name), c.accepted ? "1,2,3,4,5,6" : "7,8") << c.name;
      EXPECT_EQ(LiveSettings(), c.accepted ? "[Setting]\nFROM=new\n" : "[Setting]\nFROM=other\n") << c.name;
      more(c);
    }
  }

  support::ScratchProgramFolder folder{"quorvex_backup_set_"};
  const std::string dir = folder.folder();
  const fs::path backup = folder.path() / "backup";
  const fs::path pristine = folder.path() / "pristine";
};

// A backup removes only what it wrote itself in its run, known by what it recorded as it wrote
// it; whatever else the folder holds stays byte for byte, whoever made it and whatever its name:
// another program's files (a download's "x.part" on the same stick, names like a log's beside
// it), and what a cut backup of this program left (temporary files of its copies and manifest,
// engine files beside a store's copy, a staged file of another letter case): those are cleared by
// hand (docs/store.md). A staged file of the set's own name is the backup's to write: its copy
// takes the name's place. A backup that fails before its set is made removes its own staged
// files, and only those.
TEST_F(BackupSet, ABackupRemovesOnlyWhatItWroteItself) {
  // A program that no longer runs: a child that has ended and been waited for.
  const pid_t child = fork();
  if (child == 0) _exit(0);
  ASSERT_GT(child, 0);
  waitpid(child, nullptr, 0);
  const std::string gone = std::to_string(child), running = std::to_string(getpid());
  const std::vector<std::string> kept = {
      "x.part", "x.part-wal", "movie.mkv.part", "notes.txt.part.tmp" + gone + "_0", "x.part.tmp" + gone + "_1",
      "TD.dat.part.tmp" + running + "_4000000000", "Vantorium.mdb.part-wal", "TD.dat.part-wal",
      "Vantorium.mdb.part.tmp" + gone + "_3", "TDI.dat.part.tmp" + gone + "_0", "Backup.manifest.tmp" + gone + "_2"};
  // Names are told apart without regard to letter case, as on the program's disk.
  const std::vector<std::string> setNames = {"Vantorium.mdb.part", "TD.dat.part", "setting.ini.part"};
  struct Case {
    const char* name;
    bool fails;  // the copy of TDI.dat into the backup folder fails
  };
  for (const Case& c : {Case{"a backup made", false}, Case{"a backup failing before its set is made", true}}) {
    SCOPED_TRACE(c.name);
    MakeLive(1, 2, "live");
    fs::remove_all(backup);
    fs::create_directories(backup);
    for (const std::string& name : kept) Put(backup / name, "not this backup's " + name);
    for (const std::string& name : setNames) Put(backup / name, "cut " + name);
    CopyOutcome out;
    {
      support::IoFaults faults;
      if (c.fails) faults.Add({sys::IoOp::Rename, (backup / "TDI.dat.part.tmp").string(), 1, support::IoFaults::Error(EIO), 1});
      out = BackupProgramFiles(dir, backup.string());
    }
    EXPECT_EQ(out.ok(), !c.fails) << (out.failed.empty() ? "" : out.failed[0]);
    for (const std::string& name : kept)
      EXPECT_EQ(support::FileBytes((backup / name).string()), "not this backup's " + name) << name;
    std::vector<std::string> expected = kept;
    // The settings' staged file, written over in the letter case it had, takes that name's case.
    if (!c.fails)
      for (const char* name : {kBackupManifest, "setting.ini", "TD.dat", "TDI.dat", "Vantorium.mdb"})
        expected.push_back(name);
    std::sort(expected.begin(), expected.end());
    // The staged files of the set's names were this backup's own copies: renamed when the set was
    // made, removed when it was not.
    EXPECT_EQ(Names(backup), expected);
  }
}

// Two backups into one folder at once, the other one in this program's process-id namespace or
// in another (whose process ids mean nothing here, its own often being low numbers that run here
// as other processes): the backup that finds the folder held by the other is refused before it
// writes or removes anything, and the other's staged files and temporary copies stay byte for
// byte; once the other has ended, the backup is made and the other's temporary copies still stay.
TEST_F(BackupSet, TwoBackupsIntoOneFolderNeitherRemovesTheOthersWork) {
  MakeLive(1, 2, "live");
  fs::create_directories(backup);
  ASSERT_TRUE(BackupProgramFiles(dir, backup.string()).ok());
  const std::vector<std::string> previous = Names(backup);
  for (const bool otherNamespace : {false, true}) {
    SCOPED_TRACE(otherNamespace ? "another process-id namespace" : "the same process-id namespace");
    int ready[2], done[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(done), 0);
    const pid_t other = fork();
    ASSERT_GE(other, 0);
    if (other == 0) {
      // The other backup: it holds the folder, has staged a file of its set and is copying the
      // next one (a temporary file named after its process id, as its own namespace numbers it).
      pid_t inner = 0;
      if (otherNamespace && unshare(CLONE_NEWPID) == 0) {
        inner = fork();
        if (inner < 0) _exit(2);
        if (inner > 0) {
          int status = 0;
          waitpid(inner, &status, 0);
          _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 3);
        }
      }
      // Without a namespace of its own (no privilege to make one), a process id that does not
      // run here stands for it.
      const std::string id = otherNamespace ? std::to_string(inner == 0 && getpid() != 1 ? 999999 : getpid())
                                            : std::to_string(getpid());
      const int held = open(backup.c_str(), O_RDONLY | O_DIRECTORY);
      if (held < 0 || flock(held, LOCK_EX | LOCK_NB) != 0) _exit(4);
      Put(backup / "Vantorium.mdb.part", "the other backup's store");
      Put(backup / ("TD.dat.part.tmp" + id + "_0"), "the other backup's copy in progress");
      char r = 'r';
      if (write(ready[1], &r, 1) != 1 || read(done[0], &r, 1) != 1) _exit(5);
      _exit(0);
    }
    char r = 0;
    ASSERT_EQ(read(ready[0], &r, 1), 1);
    std::vector<std::string> theirs;
    for (const std::string& name : Names(backup))
      if (std::find(previous.begin(), previous.end(), name) == previous.end()) theirs.push_back(name);
    ASSERT_EQ(theirs.size(), 2u);
    MakeLive(1, 3, "while another writes");
    const CopyOutcome refused = BackupProgramFiles(dir, backup.string());
    EXPECT_TRUE(refused.folderInUse);
    EXPECT_FALSE(refused.ok());
    EXPECT_TRUE(refused.failed.empty() && refused.copied.empty());
    std::vector<std::string> both = previous;
    both.insert(both.end(), theirs.begin(), theirs.end());
    std::sort(both.begin(), both.end());
    EXPECT_EQ(Names(backup), both);
    EXPECT_EQ(support::FileBytes((backup / "Vantorium.mdb.part").string()), "the other backup's store");
    ASSERT_EQ(write(done[1], &r, 1), 1);
    int status = 0;
    waitpid(other, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    for (int fd : {ready[0], ready[1], done[0], done[1]}) close(fd);
    // The other has ended (its lock with it): the next backup is made. Its own staged store took
    // the place of the other's; the other's temporary copy is left for the hand that clears it.
    const CopyOutcome made = BackupProgramFiles(dir, backup.string());
    EXPECT_TRUE(made.ok()) << (made.failed.empty() ? "" : made.failed[0]);
    const std::string copy = theirs[0] == "Vantorium.mdb.part" ? theirs[1] : theirs[0];
    EXPECT_EQ(support::FileBytes((backup / copy).string()), "the other backup's copy in progress");
    std::vector<std::string> after = previous;
    after.push_back(copy);
    std::sort(after.begin(), after.end());
    EXPECT_EQ(Names(backup), after);
    fs::remove(backup / copy);
  }
}

// A backup folder whose lock cannot be had (its file system offers no locks, or the folder
// cannot be opened to lock it) is written into all the same, with nothing keeping another backup
// off: the log says so, naming the folder and the system's reason.
TEST_F(BackupSet, ABackupIntoAFolderItCannotLockSaysSoInTheLog) {
  MakeLive(1, 2, "live");
  const std::string notKeptOff = ": another backup into it is not kept off";
  struct Case {
    const char* name;
    const char* reason;  // the system's words in the line
    std::function<void(const std::function<void()>& backUp)> around;
  } cases[] = {
      {"a file system without locks", "No locks available",
       [&](const std::function<void()>& backUp) {
         support::IoFaults faults;
         faults.Add({sys::IoOp::Lock, backup.string(), 1, support::IoFaults::Error(ENOLCK), -1});
         backUp();
       }},
      // A folder this user may write but not read: the superuser's override of the permissions
      // is put down on this thread for the backup.
      {"a folder that cannot be opened", "Permission denied",
       [&](const std::function<void()>& backUp) {
         fs::permissions(backup, fs::perms::owner_write | fs::perms::owner_exec);
         __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
         __user_cap_data_struct saved[2] = {}, lowered[2] = {};
         ASSERT_EQ(syscall(SYS_capget, &header, saved), 0);
         lowered[0] = saved[0];
         lowered[1] = saved[1];
         lowered[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
         ASSERT_EQ(syscall(SYS_capset, &header, lowered), 0);
         backUp();
         EXPECT_EQ(syscall(SYS_capset, &header, saved), 0);
         fs::permissions(backup, fs::perms::owner_all);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(backup);
    fs::create_directories(backup);
    std::vector<std::string> log;
    sys::SetDebugOutputCapture([&log](const std::string& l) { log.push_back(l); });
    c.around([&] { BackupProgramFiles(dir, backup.string()); });
    sys::SetDebugOutputCapture(nullptr);
    const auto told = std::find_if(log.begin(), log.end(), [&](const std::string& l) {
      return l.find(backup.string()) != std::string::npos && l.find(c.reason) != std::string::npos &&
             l.size() > notKeptOff.size() && l.compare(l.size() - notKeptOff.size(), notKeptOff.size(), notKeptOff) == 0;
    });
    EXPECT_NE(told, log.end());
  }
}

// Every write, flush and rename of the backup fails in turn (a full disk, an I/O error, a short
// write). Over a backup of an earlier program the full disk below walks every write as well.
TEST_F(BackupSet, EachFailingStepLeavesTheOldSetOrTheNewOne) {
  EachFailureLeavesAWholeSet(false, [](auto reset, auto backup, auto check) {
    support::EachStepFailing(reset, backup,
                             [&](const std::string& where, bool ok, const std::string&) { check(where, ok); });
  });
}

// The disk fills up: from the n-th write of the backup on, every write fails with ENOSPC.
TEST_F(BackupSet, AFullDiskLeavesTheOldSet) {
  for (bool earlier : {false, true}) {
    SCOPED_TRACE(earlier ? "over a backup of an earlier program" : "over a backup of this program");
    EachFailureLeavesAWholeSet(earlier, [](auto reset, auto backup, auto check) {
      size_t writes = 0;
      {
        reset();
        support::IoFaults listing;
        std::string error;
        ASSERT_TRUE(backup(&error)) << error;
        for (const support::IoStep& s : listing.Steps()) writes += s.op == sys::IoOp::Write;
      }
      ASSERT_GT(writes, 3u);
      for (size_t n = 1; n <= writes; ++n) {
        reset();
        std::string error;
        bool ok = false;
        {
          support::IoFaults full;
          full.Add({sys::IoOp::Write, "", static_cast<int>(n), support::IoFaults::Error(ENOSPC), -1});
          ok = backup(&error);
        }
        EXPECT_FALSE(ok) << "disk full from write " << n;
        check("disk full from write " + std::to_string(n), ok);
      }
    });
  }
}

// A delete's rewrite committed, its index renamed, its data file not: the program reads the new
// index with the new data file (TDTemp.dat). The backup finishes the rewrite first or, when the
// rename keeps failing, copies that pair; it takes only the files of the set.
TEST_F(BackupSet, ABackupWithACommittedRewritePendingCopiesThePairTheProgramReads) {
  for (bool renameFails : {false, true}) {
    const std::string where = renameFails ? "the rewrite's rename fails" : "the rewrite is finished";
    fs::remove_all(backup);
    MakeLive(1, 6, "new");
    analyzer::SetRawRewriteCheckpoint([](const char* step) { return std::string(step) != "index-renamed"; });
    EXPECT_FALSE(analyzer::RemoveRawRecords(dir, {KeyOf(2), KeyOf(3)}));
    analyzer::SetRawRewriteCheckpoint(nullptr);
    support::ExecSql("delete from Person where SampleNo in ('2','3')");
    ASSERT_TRUE(fs::exists(folder.path() / analyzer::kRawCommitMarker)) << where;
    ASSERT_TRUE(fs::exists(folder.path() / analyzer::kRawDataTemp)) << where;
    {
      support::IoFaults faults;
      if (renameFails) faults.Add({sys::IoOp::Rename, analyzer::kRawDataTemp, 1, support::IoFaults::Error(EIO), -1});
      const CopyOutcome out = BackupProgramFiles(dir, backup.string());
      ASSERT_TRUE(out.ok()) << where << ": " << (out.failed.empty() ? "" : out.failed[0]);
    }
    EXPECT_EQ(fs::exists(folder.path() / analyzer::kRawCommitMarker), renameFails) << where;
    EXPECT_EQ(Names(backup), (std::vector<std::string>{kBackupManifest, "Setting.ini", "TD.dat", "TDI.dat", "Vantorium.mdb"}))
        << where;
    // The data file of the backup holds the kept records 1, 4, 5, 6 in the index's order.
    EXPECT_EQ(support::FileBytes((backup / "TD.dat").string()),
              RecordOf(1) + RecordOf(4) + RecordOf(5) + RecordOf(6))
        << where;
    ASSERT_TRUE(analyzer::RecoverRawRewrite(dir)) << where;
    MakeLive(7, 8, "other");
    const CopyOutcome back = RestoreProgramFiles(dir, backup.string());
    ASSERT_TRUE(back.ok()) << where << ": " << (back.failed.empty() ? "" : back.failed[0]);
    EXPECT_EQ(LiveResults(where), "1,4,5,6") << where;
  }
}

// What a restore takes from a folder without a manifest (a backup of an earlier program): every
// result's own raw record must be there; rows without a count need none.
TEST_F(BackupSet, ARestoreChecksThatEveryResultHasItsOwnRawRecord) {
  MakeLive(1, 6, "new");
  CADOConn conn;
  // A patient entered before the count: no result, no raw record.
  ASSERT_EQ(conn.Execute(std::string("insert into Person (SampleNo, TestDate, Name) values ('9', '") + counted::kDate +
                         "', 'waiting')"),
            1);
  ASSERT_TRUE(BackupProgramFiles(dir, pristine.string()).ok());
  fs::remove(pristine / kBackupManifest);
  auto index = [](std::vector<int> samples) {
    std::string s;
    for (int n : samples) {
      std::string rec = KeyOf(n);
      rec.resize(analyzer::kRawIndexRecordSize, '\0');
      s += rec;
    }
    return s;
  };
  auto data = [](std::vector<int> samples) {
    std::string s;
    for (int n : samples) s += RecordOf(n);
    return s;
  };
  const std::vector<Spoilt> cases = {
      {"the set as written", [] {}, true},
      {"the index of an older backup: results 4-6 have no record",
       [&] { Put(backup / "TDI.dat", index({1, 2, 3})); }, false},
      {"the index and data of an older backup", [&] {
         Put(backup / "TDI.dat", index({1, 2, 3}));
         Put(backup / "TD.dat", data({1, 2, 3}));
       },
       false},
      {"a result indexed twice", [&] { Put(backup / "TDI.dat", index({1, 2, 3, 4, 5, 6, 4})); }, false},
      {"an index record with bytes after its key", [&] {
         std::string i = index({1, 2, 3, 4, 5, 6});
         i[5 * analyzer::kRawIndexRecordSize + 20] = 'x';
         Put(backup / "TDI.dat", i);
       },
       false},
      {"the new index with the data file from before a delete of two",
       [&] {
         Put(backup / "TDI.dat", index({1, 2, 3, 4, 5, 6}));
         Put(backup / "TD.dat", data({1, 7, 2, 8, 3, 4, 5, 6}));
       },
       false},
      {"one data record more than the index (a write cut off before its index record)",
       [&] { Put(backup / "TD.dat", data({1, 2, 3, 4, 5, 6, 7})); }, true},
      {"records without a result (a delete whose rewrite failed)",
       [&] {
         Put(backup / "TDI.dat", index({1, 2, 7, 3, 4, 5, 6}));
         Put(backup / "TD.dat", data({1, 2, 7, 3, 4, 5, 6}));
       },
       true},
  };
  RestoreEach(cases, [](const Spoilt& c) {
    EXPECT_EQ(support::QueryText("select Name from Person where SampleNo='9'"), c.accepted ? "waiting" : "") << c.name;
  });
}

// With its manifest a backup is checked file by file: a file changed or swapped after the backup
// is named; a set whose renames were cut off is found under its staged names.
TEST_F(BackupSet, ARestoreTakesTheFilesTheManifestNames) {
  MakeLive(1, 6, "new");
  ASSERT_TRUE(BackupProgramFiles(dir, pristine.string()).ok());
  const std::string oldIndex = support::FileBytes((pristine / "TDI.dat").string());
  const std::vector<Spoilt> cases = {
      {"the settings changed after the backup", [&] { Put(backup / "Setting.ini", "[Setting]\nFROM=later\n"); }, false},
      {"a store copied in from elsewhere", [&] { fs::copy_file(DatabasePath(), backup / "Vantorium.mdb", fs::copy_options::overwrite_existing); }, false},
      {"a damaged manifest", [&] { Put(backup / kBackupManifest, "Quorvex backup set 1\nnot a line\n"); }, false},
      {"the index renamed in, the rest still staged",
       [&] {
         for (const char* f : {"TD.dat", "Setting.ini", "Vantorium.mdb"}) {
           fs::rename(backup / f, backup / (std::string(f) + kBackupStagedSuffix));
         }
         Put(backup / "TD.dat", "older data");
         Put(backup / "Setting.ini", "[Setting]\nFROM=old\n");
       },
       true},
  };
  RestoreEach(cases, [](const Spoilt&) {});
  EXPECT_EQ(support::FileBytes(folder.file("TDI.dat")), oldIndex);
}

}  // namespace
