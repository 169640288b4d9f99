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

}  // namespace
