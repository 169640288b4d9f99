// Where the store really is: the locks that keep a second program off the files a link leads to,
// and the start-up's proof that the engine can write the store (its log and index included), as
// another user would find it.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/app_startup.h"
#include "core/data_store.h"
#include "platform/db/connection.h"
#include "platform/sys/single_instance.h"
#include "tests/support/program_folder.h"

namespace fs = std::filesystem;

namespace {

std::string Slash(const fs::path& p) { return p.string() + "/"; }

void Touch(const fs::path& p) {
  fs::create_directories(p.parent_path());
  std::FILE* f = std::fopen(p.c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fclose(f);
}

// Program folders side by side under one scratch folder (its real path: the places compare real
// paths).
class StoreLockPlaceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::canonical(scratch_.path());
    for (const char* f : {"A/Vantorium.mdb", "A/TDI.dat", "A/TD.dat", "C/lab.mdb"}) Touch(root_ / f);
    for (const char* f : {"B", "D"}) fs::create_directories(root_ / f);
  }
  fs::path root_;
  support::ScratchProgramFolder scratch_{"quorvex_place_", /*withDataStore=*/false};
};

TEST_F(StoreLockPlaceTest, TheDataIsLockedWhereTheLinksLeadAndASecondProgramThereIsRefused) {
  struct Case {
    const char* name;
    std::vector<std::pair<const char*, const char*>> links;  // in B and D: name -> target below root
    std::vector<std::string> places;                      // B's, as folder + name
    std::string refusedLock;                              // what D is refused on, B running ("": none)
  } cases[] = {
      {"no links", {}, {}, ""},
      {"the store is A's", {{"B/Vantorium.mdb", "A/Vantorium.mdb"}, {"D/Vantorium.mdb", "A/Vantorium.mdb"}},
       {"A/Vantorium"}, "A/Vantorium.lock"},
      {"the raw data file is A's", {{"B/TD.dat", "A/TD.dat"}, {"D/TD.dat", "A/TD.dat"}}, {"A/Vantorium"},
       "A/Vantorium.lock"},
      {"both raw files and the store are A's",
       {{"B/Vantorium.mdb", "A/Vantorium.mdb"}, {"B/TDI.dat", "A/TDI.dat"}, {"D/TDI.dat", "A/TDI.dat"}},
       {"A/Vantorium"}, "A/Vantorium.lock"},
      {"a store of another name elsewhere", {{"B/Vantorium.mdb", "C/lab.mdb"}, {"D/Vantorium.mdb", "C/lab.mdb"}},
       {"C/lab.mdb"}, "C/lab.mdb.lock"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const char* folder : {"B", "D"})
      for (const auto& e : fs::directory_iterator(root_ / folder)) fs::remove(e.path());
    for (const auto& [link, target] : c.links) fs::create_symlink(root_ / target, root_ / link);
    std::vector<std::string> places;
    for (const StoreLockPlace& p : LinkedStoreLockPlaces(Slash(root_ / "B"))) places.push_back(p.folder + p.name);
    std::vector<std::string> expected;
    for (const std::string& p : c.places) expected.push_back(Slash(root_) + p);
    EXPECT_EQ(places, expected);

    // B runs: its own folder's lock and the linked ones.
    sys::SingleInstance own;
    ASSERT_EQ(AcquireStoreLock(own, Slash(root_ / "B")), StoreLock::kTaken);
    std::vector<std::unique_ptr<sys::SingleInstance>> bLocks;
    std::string lockFile, reason;
    ASSERT_EQ(AcquireLinkedStoreLocks(bLocks, Slash(root_ / "B"), &lockFile, &reason), StoreLock::kTaken);
    // D, another program folder on the same files, is refused; so is A's own program, when the
    // files are A's.
    std::vector<std::unique_ptr<sys::SingleInstance>> dLocks;
    const StoreLock d = AcquireLinkedStoreLocks(dLocks, Slash(root_ / "D"), &lockFile, &reason);
    if (c.refusedLock.empty()) {
      EXPECT_EQ(d, StoreLock::kTaken);
    } else {
      EXPECT_EQ(d, StoreLock::kInUse);
      EXPECT_EQ(lockFile, Slash(root_) + c.refusedLock);
    }
    sys::SingleInstance a;
    EXPECT_EQ(AcquireStoreLock(a, Slash(root_ / "A")),
              c.refusedLock.rfind("A/", 0) == 0 ? StoreLock::kInUse : StoreLock::kTaken);
    a.Release();
    // Once B has ended, D runs.
    bLocks.clear();
    own.Release();
    dLocks.clear();
    EXPECT_EQ(AcquireLinkedStoreLocks(dLocks, Slash(root_ / "D"), &lockFile, &reason), StoreLock::kTaken);
  }
}

// ProveStoreWritable run as another user (nobody) in a child process; "" when the store can be
// written, else what it named.
std::string ProvedAsNobody(const std::string& store) {
  int out[2];
  if (pipe(out) != 0) return "no pipe";
  const pid_t pid = fork();
  if (pid == 0) {
    close(out[0]);
    if (setgid(65534) != 0 || setuid(65534) != 0) _exit(9);
    std::string what;
    const std::string said = ProveStoreWritable(store, &what) ? "" : "refused: " + what;
    if (write(out[1], said.data(), said.size()) < 0) _exit(8);
    _exit(0);
  }
  close(out[1]);
  std::string said;
  char buf[512];
  for (ssize_t n; (n = read(out[0], buf, sizeof buf)) > 0;) said.append(buf, static_cast<size_t>(n));
  close(out[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "child failed";
  return said;
}

// A store file every user may write passes the look at its file alone; the engine also needs its
// log and index beside it. Run as another user: a folder that user cannot write (no log can be
// made), and another user's log and index (0644) beside the store, are refused naming them;
// a folder and companions the user may write pass.
TEST(StoreWritableProof, AStoreWhoseLogCannotBeMadeOrWrittenIsRefusedNamingIt) {
  if (getuid() != 0) GTEST_SKIP() << "needs to start a process as another user";
  support::ScratchProgramFolder scratch("quorvex_proof_", /*withDataStore=*/false);
  const fs::path folder = fs::canonical(scratch.path());
  ASSERT_EQ(chmod(folder.c_str(), 0755), 0);
  const std::string store = (folder / "Vantorium.mdb").string();
  {
    db::Connection c;
    db::OpenOptions o;
    o.create = true;
    ASSERT_TRUE(c.Open(store, o));
    ASSERT_TRUE(c.Execute("create table T (X INTEGER); insert into T values (1)"));
  }
  ASSERT_FALSE(fs::exists(store + "-wal"));
  ASSERT_EQ(chmod(store.c_str(), 0666), 0);

  // The folder is root's, 0755: nobody may write the file but make nothing beside it.
  EXPECT_EQ(ProvedAsNobody(store), "refused: " + folder.string() + ": Permission denied");
  EXPECT_FALSE(fs::exists(store + "-wal"));

  // A folder anyone may write, with root's log and index beside the store (left by a connection
  // of root's that closed without folding them in, made 0644). No connection of this process is
  // open when the child starts: it must not inherit one.
  ASSERT_EQ(chmod(folder.c_str(), 0777), 0);
  {
    db::Connection root;
    ASSERT_TRUE(root.Open(store));
    ASSERT_TRUE(root.Execute("insert into T values (2)"));
    root.LeaveLogAtClose();
  }
  ASSERT_EQ(chmod((store + "-wal").c_str(), 0644), 0);
  ASSERT_EQ(chmod((store + "-shm").c_str(), 0644), 0);
  EXPECT_EQ(ProvedAsNobody(store), "refused: " + store + "-wal: Permission denied");
  ASSERT_EQ(chmod((store + "-wal").c_str(), 0666), 0);
  EXPECT_EQ(ProvedAsNobody(store), "refused: " + store + "-shm: Permission denied");
  ASSERT_EQ(chmod((store + "-shm").c_str(), 0666), 0);
  EXPECT_EQ(ProvedAsNobody(store), "");
  // Nothing of the refusals changed the store: both rows are there.
  db::Connection check;
  ASSERT_TRUE(check.Open(store));
  auto rs = check.OpenRecordset("select count(*) as N from T");
  ASSERT_TRUE(rs->IsOpen());
  EXPECT_EQ(rs->Field("N").AsText(), "2");
}

}  // namespace
