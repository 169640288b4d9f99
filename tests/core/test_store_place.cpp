// Where the store really is: the locks on the store's and the raw files themselves that keep a
// second program off them whatever path leads there, and the start-up's proof that the engine can write the store (its log and index included), as
// another user would find it.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mount.h>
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

// Program folders side by side under one scratch folder: A's holds the store and the raw files.
class StoreFileLockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::canonical(scratch_.path());
    for (const char* f : {"A/Vantorium.mdb", "A/TDI.dat", "A/TD.dat"}) Touch(root_ / f);
    for (const char* f : {"B", "D"}) fs::create_directories(root_ / f);
  }
  fs::path root_;
  support::ScratchProgramFolder scratch_{"quorvex_place_", /*withDataStore=*/false};
};

enum class Link { kHard, kSymbolic, kBindMount };

// A second program folder reaches the first one's files whatever the path: through a hard link
// or a symbolic link of the store or of a raw data file alone, or the whole folder bind-mounted.
// While a program of one folder runs, a program of the other is refused, named by what it meets
// (its own folder's lock for a bind mount, where the folder is the same; else the file it
// reaches); once the first has ended it runs.
TEST_F(StoreFileLockTest, ASecondProgramOnTheSameFilesIsRefusedWhateverThePath) {
  struct Case {
    const char* name;
    Link link;
    std::vector<const char*> files;  // of A's, reached from B and D ("": the folder itself)
    const char* refused;             // what D meets: "" none, "Vantorium.lock", or the file's name
  } cases[] = {
      {"no links", Link::kHard, {}, ""},
      {"the store hard-linked", Link::kHard, {"Vantorium.mdb"}, "Vantorium.mdb"},
      {"the store linked", Link::kSymbolic, {"Vantorium.mdb"}, "Vantorium.mdb"},
      {"the raw data file hard-linked alone", Link::kHard, {"TD.dat"}, "TD.dat"},
      {"the raw index file linked alone", Link::kSymbolic, {"TDI.dat"}, "TDI.dat"},
      {"both raw files hard-linked", Link::kHard, {"TDI.dat", "TD.dat"}, "TDI.dat"},
      {"the program folder bind-mounted", Link::kBindMount, {""}, "Vantorium.lock"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<fs::path> mounted;
    bool made = true;
    for (const char* folder : {"B", "D"}) {
      const fs::path at = root_ / folder;
      for (const char* f : c.files) {
        if (c.link == Link::kBindMount) {
          made = made && mount((root_ / "A").c_str(), at.c_str(), nullptr, MS_BIND, nullptr) == 0;
          if (made) mounted.push_back(at);
        } else if (c.link == Link::kHard) {
          fs::create_hard_link(root_ / "A" / f, at / f);
        } else {
          fs::create_symlink(root_ / "A" / f, at / f);
        }
      }
    }
    if (!made) {
      std::printf("[ SKIPPED  ] %s: a bind mount needs privileges this test has not\n", c.name);
    } else {
      // B runs: its own folder's lock and its files'.
      sys::SingleInstance bOwn;
      StoreFileLocks bFiles;
      std::string refusedFile;
      ASSERT_EQ(AcquireStoreLock(bOwn, Slash(root_ / "B")), StoreLock::kTaken);
      ASSERT_EQ(bFiles.Take(Slash(root_ / "B"), &refusedFile), StoreLock::kTaken);
      // D, and A's own program when the files are A's, meet what B holds.
      for (const char* other : {"D", "A"}) {
        SCOPED_TRACE(other);
        const bool shared = *c.refused != '\0';
        sys::SingleInstance own;
        StoreFileLocks files;
        refusedFile.clear();
        const StoreLock folderLock = AcquireStoreLock(own, Slash(root_ / other));
        const StoreLock fileLocks = folderLock == StoreLock::kTaken ? files.Take(Slash(root_ / other), &refusedFile)
                                                                     : StoreLock::kTaken;
        if (!shared) {
          EXPECT_EQ(folderLock, StoreLock::kTaken);
          EXPECT_EQ(fileLocks, StoreLock::kTaken);
        } else if (std::string(c.refused) == "Vantorium.lock") {
          EXPECT_EQ(folderLock, StoreLock::kInUse);
        } else {
          EXPECT_EQ(folderLock, StoreLock::kTaken);
          EXPECT_EQ(fileLocks, StoreLock::kInUse);
          EXPECT_EQ(refusedFile, Slash(root_ / other) + c.refused);
        }
      }
      // Once B has ended, D runs.
      bFiles.Release();
      bOwn.Release();
      sys::SingleInstance dOwn;
      StoreFileLocks dFiles;
      EXPECT_EQ(AcquireStoreLock(dOwn, Slash(root_ / "D")), StoreLock::kTaken);
      EXPECT_EQ(dFiles.Take(Slash(root_ / "D"), &refusedFile), StoreLock::kTaken);
    }
    for (const fs::path& at : mounted) EXPECT_EQ(umount(at.c_str()), 0);
    for (const char* folder : {"B", "D"})
      for (const auto& e : fs::directory_iterator(root_ / folder)) fs::remove(e.path());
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
