// The store's file has one owner: the engine's connections. The locks the engine takes on it
// belong to the process, and any close of the file elsewhere in the process would drop them all;
// another program's write would then take itself for the store's last user and fold the log in
// and delete it under the program's connections. Every operation of the program that touches the
// live store (the start-up's check, the check after a restore, a backup, a restore) leaves those
// locks held, and Data Recovery replaces a store the start-up left as it is.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "analyzer/raw_test_data.h"
#include "analyzer/raw_test_data_rewrite.h"
#include "analyzer/reagent.h"
#include "analyzer/sequences/raw_orphans.h"
#include "analyzer/sequences/results_purge.h"
#include "app/screens/backup_files.h"
#include "core/ado_conn.h"
#include "core/app_startup.h"
#include "core/store_check.h"
#include "platform/db/connection.h"
#include "counted_results.h"
#include "recover_on_screen.h"
#include "screen_fixture.h"
#include "tests/support/store_damage.h"

namespace fs = std::filesystem;

namespace {

// Whether a process other than this one finds the engine's shared lock bytes of the store held
// (by this process's connections): a child asks the system whether it could lock them for writing.
bool StoreLockedForAnotherProcess(const std::string& store) {
  const pid_t pid = fork();
  if (pid == 0) {
    const int fd = open(store.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) _exit(2);
    struct flock l = {};
    l.l_type = F_WRLCK;
    l.l_whence = SEEK_SET;
    l.l_start = 0x40000000 + 2;  // the engine's shared range
    l.l_len = 510;
    if (fcntl(fd, F_GETLK, &l) != 0) _exit(3);
    _exit(l.l_type == F_UNLCK ? 1 : 0);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Another program's ordinary write: the engine's command-line shell opens the store, writes a row
// and closes, as a viewer or a copy tool does. Its close folds the log in and removes it when it
// finds itself the store's last user.
bool AnotherProgramWrites(const std::string& store, const std::string& sql) {
  const pid_t pid = fork();
  if (pid == 0) {
    const int null = open("/dev/null", O_WRONLY);
    if (null >= 0) dup2(null, 1);
    execlp("sqlite3", "sqlite3", store.c_str(), sql.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A thread that keeps its connection to the store (a save worker's, the LIS link's) until the end.
class KeepingThread {
 public:
  KeepingThread() {
    thread_ = std::thread([this] {
      CADOConn conn;
      conn.OpenRecordset("select count(*) from SysLog");
      const bool read = conn.RecordsetOpen();
      conn.CloseRecordset();
      std::unique_lock<std::mutex> l(m_);
      read_ = read;
      started_ = true;
      cv_.notify_all();
      cv_.wait(l, [this] { return end_; });
    });
    std::unique_lock<std::mutex> l(m_);
    cv_.wait(l, [this] { return started_; });
  }
  ~KeepingThread() {
    {
      std::lock_guard<std::mutex> l(m_);
      end_ = true;
      cv_.notify_all();
    }
    thread_.join();
  }
  bool Read() const { return read_; }

 private:
  std::mutex m_;
  std::condition_variable cv_;
  bool started_ = false, end_ = false, read_ = false;
  std::thread thread_;
};

class StoreOwnerTest : public BackupFolderTest {
 protected:
  void TearDown() override {
    LeaveStoreAsItIs("");
    analyzer::Reagents().SetStore(nullptr);
    BackupFolderTest::TearDown();
  }
};

TEST_F(StoreOwnerTest, NoOperationOnTheLiveStoreLetsAnotherProgramTakeItsLogAway) {
  Sql("insert into SysLog values('2026-12-13','08:00:00','Backed up','one')");
  const std::string store = DatabasePath();
  // This thread's connection and another thread's, both kept.
  CADOConn here;
  ASSERT_EQ(here.Execute("insert into SysLog values('2026-12-13','08:01:00','Kept','here')"), 1);
  KeepingThread other;
  ASSERT_TRUE(other.Read());
  ASSERT_TRUE(StoreLockedForAnotherProcess(store)) << "the premise: the connections hold the store";

  const struct {
    const char* name;
    std::function<bool()> run;
  } operations[] = {
      {"the start-up's check", [&] { return CheckStoreFile(store).fault == StoreFault::kNone; }},
      {"the check after a restore", [] { return CheckLiveStore().fault == StoreFault::kNone; }},
      {"a backup", [&] { return BackupProgramFiles(Folder().string() + "/", backup.string()).ok(); }},
      {"a restore", [&] { return RestoreProgramFiles(Folder().string() + "/", backup.string()).ok(); }},
  };
  for (const auto& op : operations) {
    SCOPED_TRACE(op.name);
    EXPECT_TRUE(op.run());
    EXPECT_TRUE(StoreLockedForAnotherProcess(store));
  }

  // Another program writes and closes: the program's connections still hold the store, so the
  // log stays where they find it, and what they write next is in the store.
  ASSERT_TRUE(AnotherProgramWrites(store, "insert into SysLog values('2026-12-13','09:00:00','Outside','viewer')"));
  EXPECT_TRUE(fs::exists(store + "-wal"));
  EXPECT_TRUE(fs::exists(store + "-shm"));
  ASSERT_EQ(here.Execute("insert into SysLog values('2026-12-13','09:01:00','After','here')"), 1);
  db::Connection fresh;
  ASSERT_TRUE(fresh.Open(store, {.readOnly = true})) << fresh.LastError();
  auto rs = fresh.OpenRecordset("select group_concat(Event, ',') from (select Event from SysLog order by Time)");
  ASSERT_TRUE(rs->IsOpen()) << fresh.LastError();
  EXPECT_EQ(rs->Field(0).AsText(), "Backed up,Kept,Outside,After");
  rs->Close();
  fresh.Close();
  EXPECT_EQ(Scalar("pragma integrity_check"), "ok");
}

// The start-up left the store as it is (a damaged page): every thread's connection only looks
// into it. Data Recovery replaces it all the same, then does what a sound start does: the reagent
// account takes up the store, and its bookings reach it. The backup holds 500 mL of diluent; two
// counts (17.97 mL each in volume mode) leave 500 - 2 x 17.97 = 464.06 mL.
TEST_F(StoreOwnerTest, DataRecoveryReplacesAStoreLeftAsItIsWhileTheThreadsLookIntoIt) {
  Sql("update SysSetting set DiluentVol=500, ReagentAlarmType=0");
  Sql("insert into SysLog values('2026-12-13','08:00:00','Before','backup')");
  ASSERT_TRUE(BackupProgramFiles(Folder().string() + "/", backup.string()).ok());
  ForgetThreadStoreConnection();
  ASSERT_TRUE(support::DamageTablePage(File("Vantorium.mdb"), "Person"));
  ASSERT_EQ(CheckStoreFile(File("Vantorium.mdb")).fault, StoreFault::kDamaged);
  // As the start on the damaged store left it: the account in memory, the store looked into.
  LeaveStoreAsItIs(StoreNotWrittenText(1));
  analyzer::Reagents().SetStore(nullptr);
  analyzer::Reagents().volumes().DiluentVol = 10000.0f;
  analyzer::Reagents().volumes().ReagentAlarmType = 0;
  CADOConn look;
  look.OpenRecordset("select count(*) from SysLog");
  ASSERT_TRUE(look.RecordsetOpen()) << look.LastError();
  look.CloseRecordset();
  KeepingThread other;
  ASSERT_TRUE(other.Read());

  EXPECT_EQ(RecoverOnScreen(d, backup.string()), "Recovery finished!");
  EXPECT_FALSE(StoreLeftAsItIs());
  analyzer::Reagents().Book(analyzer::ReagentOperation::SampleWholeOrPeripheral);
  analyzer::Reagents().Book(analyzer::ReagentOperation::SampleWholeOrPeripheral);
  EXPECT_NEAR(analyzer::Reagents().volumes().DiluentVol, 464.06, 0.005);
  EXPECT_NEAR(std::stod(Scalar("select DiluentVol from SysSetting")), 464.06, 0.005);
  EXPECT_EQ(Scalar("pragma integrity_check"), "ok");
  EXPECT_EQ(Scalar("select group_concat(Event || '|' || Result) from SysLog"), "Before|backup,Recovery|Finished");
}

// The file a path leads to, by its inode: a file put in place under the name is another one.
ino_t InodeOf(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

bool StopAtCommit(const char* step) { return std::strcmp(step, "committed") != 0; }

// Whatever replaces the raw pair while the program runs (or its start, after the locks are taken)
// takes the program's locks over to the files now under the names, in the same step: another
// program that reaches them (a link from its own folder) meets the lock on the new files, not
// only on the ones they replaced. The first count's new files are locked as they are made.
TEST_F(StoreOwnerTest, TheLocksGoWithTheFilesWhateverPutsNewOnesInPlace) {
  const std::string dir = Folder().string() + "/";
  const std::string store = DatabasePath(), tdi = File("TDI.dat"), td = File("TD.dat");
  // Two results with their records, as counted.
  const auto counted = [&] {
    ForgetThreadStoreConnection();
    Sql("delete from Person");
    for (const std::string& f : {tdi, td}) fs::remove(f);
    CADOConn conn;
    counted::SaveCount(conn, dir, 1);
    counted::SaveCount(conn, dir, 2);
  };
  counted();
  ASSERT_TRUE(BackupProgramFiles(dir, backup.string()).ok());
  // A restore cut in its switch, as a power cut leaves it: the backup's copies staged beside the
  // live files, the marker standing.
  const auto cutRestore = [&] {
    for (const char* name : {"TDI.dat", "TD.dat", "Setting.ini"})
      fs::copy_file(backup / name, File(std::string(name) + ".restore"), fs::copy_options::overwrite_existing);
    fs::copy_file(backup / "Vantorium.mdb", store + ".restore", fs::copy_options::overwrite_existing);
    std::ofstream(File(kRestoreSwitchMarker)) << "restore\n";
  };
  // The start finishing a restore cut in its switch.
  const auto finishRestore = [&] {
    CutRestore found = CutRestore::kNone;
    std::string error;
    EXPECT_TRUE(FinishInterruptedRestore(dir, &error, &found, true)) << error;
    EXPECT_EQ(found, CutRestore::kFinished);
  };
  const struct {
    const char* name;
    std::function<void()> before;  // the state the step meets, before the locks are taken
    std::function<void()> step;
    bool storeReplaced;
  } steps[] = {
      {"a delete's rewrite", counted, [&] { EXPECT_TRUE(analyzer::RemoveRawRecords(dir, {counted::KeyOf(1)})); },
       false},
      {"deleting every result", counted, [&] { EXPECT_TRUE(analyzer::ClearRawRecords(dir)); }, false},
      {"a purge", counted,
       [&] {
         CADOConn conn;
         int rows = 2;
         EXPECT_EQ(analyzer::PurgeOldestDay(conn, rows, dir), 2);
       },
       false},
      {"the start-up's sweep of a record of no result",
       [&] {
         counted();
         const std::string record = counted::RecordOf(3);
         ASSERT_EQ(analyzer::WriteRawRecord(dir, counted::KeyOf(3), reinterpret_cast<const uint8_t*>(record.data())),
                   analyzer::RawWrite::Written);
       },
       [&] {
         CADOConn conn;
         EXPECT_EQ(analyzer::RemoveOrphanRawRecords(conn, dir), 1);
       },
       false},
      {"a rewrite cut after its commit, finished",
       [&] {
         counted();
         analyzer::SetRawRewriteCheckpoint(&StopAtCommit);
         EXPECT_FALSE(analyzer::RemoveRawRecords(dir, {counted::KeyOf(2)}));
         analyzer::SetRawRewriteCheckpoint(nullptr);
       },
       [&] { EXPECT_TRUE(analyzer::RecoverRawRewrite(dir)); }, false},
      {"a restore", counted, [&] { EXPECT_TRUE(RestoreProgramFiles(dir, backup.string()).ok()); }, false},
      {"a restore cut in its switch, finished at the start",
       [&] {
         counted();
         cutRestore();
       },
       finishRestore,
       false},
      {"a restore cut in its switch, finished at the start on a store that is not one",
       [&] {
         counted();
         cutRestore();
         ForgetThreadStoreConnection();
         std::ofstream(store, std::ios::binary | std::ios::trunc) << std::string(8192, 'q');
       },
       finishRestore,
       true},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.name);
    s.before();
    StoreFileLocks locks;
    ASSERT_EQ(locks.Take(dir, nullptr), StoreLock::kTaken);
    SetHeldStoreFileLocks(&locks, dir);
    const ino_t oldIndex = InodeOf(tdi), oldData = InodeOf(td), oldStore = InodeOf(store);
    ASSERT_TRUE(OwnerLockMetByAnotherProgram(tdi) && OwnerLockMetByAnotherProgram(td));
    s.step();
    // The premise: new files are under the names.
    EXPECT_NE(InodeOf(tdi), oldIndex);
    EXPECT_NE(InodeOf(td), oldData);
    EXPECT_EQ(InodeOf(store) != oldStore, s.storeReplaced);
    for (const std::string& f : {store, tdi, td}) EXPECT_TRUE(OwnerLockMetByAnotherProgram(f)) << f;
    SetHeldStoreFileLocks(nullptr, std::string());
    ForgetThreadStoreConnection();
  }

  // The first count of a folder without raw files makes them, locked at once.
  StoreFileLocks locks;
  for (const std::string& f : {tdi, td}) fs::remove(f);
  ASSERT_EQ(locks.Take(dir, nullptr), StoreLock::kTaken);
  SetHeldStoreFileLocks(&locks, dir);
  {
    CADOConn conn;
    counted::SaveCount(conn, dir, 4);
  }
  for (const std::string& f : {tdi, td}) EXPECT_TRUE(OwnerLockMetByAnotherProgram(f)) << f;
  SetHeldStoreFileLocks(nullptr, std::string());
}

}  // namespace
