// The store's file has one owner: the engine's connections. The locks the engine takes on it
// belong to the process, and any close of the file elsewhere in the process would drop them all;
// another program's write would then take itself for the store's last user and fold the log in
// and delete it under the program's connections. Every operation of the program that touches the
// live store (the start-up's check, the check after a restore, a backup, a restore) leaves those
// locks held, and Data Recovery replaces a store the start-up left as it is.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "analyzer/reagent.h"
#include "app/screens/backup_files.h"
#include "core/ado_conn.h"
#include "core/store_check.h"
#include "platform/db/connection.h"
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

}  // namespace
