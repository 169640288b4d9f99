// Binding a library entry point for one call: what runs and what is reported for a library that
// is missing, an entry point that is missing, and one that is found.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "core/zentil_binding.h"
#include "platform/sys/clock.h"
#include "platform/sys/dynlib.h"
#include "tests/support/program_folder.h"

namespace {

TEST(ZentilBinding, ReportsWhatWasFoundAndCallsOnlyAFoundEntry) {
  // The C maths library stands in for the algorithm library: it is always there.
  const struct {
    const char* library;
    const char* entry;
    ZentilCallStatus status;
  } cases[] = {
      {"libm.so.6", "cos", ZentilCallStatus::Computed},
      {"libm.so.6", "NoSuchEntryPoint", ZentilCallStatus::EntryMissing},
      {"/nonexistent/libZentil.so", "AlgorithmMain", ZentilCallStatus::LibraryMissing},
      {"", "AlgorithmMain", ZentilCallStatus::LibraryMissing},
  };
  for (const auto& c : cases) {
    int calls = 0;
    double value = -1.0;
    const ZentilCallStatus status = WithZentilEntry<double (*)(double)>(c.library, c.entry, [&](double (*fn)(double)) {
      ++calls;
      value = fn(0.0);
    });
    EXPECT_EQ(status, c.status) << c.library << " " << c.entry;
    EXPECT_EQ(calls, c.status == ZentilCallStatus::Computed ? 1 : 0) << c.library << " " << c.entry;
    if (calls == 1) {
      EXPECT_EQ(value, 1.0);
    }
  }
}

TEST(ZentilBinding, ACallMayBindAgainAfterTheFirstReturned) {
  // The lock is released on every path, so calls one after the other never wait for each other.
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(CallZentilEntry("/nonexistent/libZentil.so", "AlgorithmMain", [](void*) {}),
              ZentilCallStatus::LibraryMissing);
    EXPECT_EQ(CallZentilEntry("libm.so.6", "NoSuchEntryPoint", [](void*) {}), ZentilCallStatus::EntryMissing);
    EXPECT_EQ(CallZentilEntry("libm.so.6", "cos", [](void*) {}), ZentilCallStatus::Computed);
  }
}

TEST(ZentilBinding, AUseLoadsItsLibraryOnceForAllItsCallsOnItsThread) {
  const uint64_t before = ZentilLoadCount();
  {
    const ZentilUse use("libm.so.6");
    for (int i = 0; i < 3; ++i) {
      double value = -1.0;
      EXPECT_EQ(WithZentilEntry<double (*)(double)>("libm.so.6", "cos", [&](double (*fn)(double)) { value = fn(0.0); }),
                ZentilCallStatus::Computed);
      EXPECT_EQ(value, 1.0);
    }
    EXPECT_EQ(CallZentilEntry("libm.so.6", "NoSuchEntryPoint", [](void*) {}), ZentilCallStatus::EntryMissing);
    EXPECT_EQ(ZentilLoadCount() - before, 1u);
    // Another library, and another thread, bind for each call as without a use.
    EXPECT_EQ(CallZentilEntry("libc.so.6", "abs", [](void*) {}), ZentilCallStatus::Computed);
    std::thread other([] { EXPECT_EQ(CallZentilEntry("libm.so.6", "cos", [](void*) {}), ZentilCallStatus::Computed); });
    other.join();
    EXPECT_EQ(ZentilLoadCount() - before, 3u);
  }
  // The use has ended: the next call loads again.
  EXPECT_EQ(CallZentilEntry("libm.so.6", "cos", [](void*) {}), ZentilCallStatus::Computed);
  EXPECT_EQ(ZentilLoadCount() - before, 4u);
}

TEST(ZentilBinding, AUseWhoseLibraryIsMissingTriesAgainAtEachCall) {
  const uint64_t before = ZentilLoadCount();
  const ZentilUse use("/nonexistent/libZentil.so");
  for (int i = 0; i < 2; ++i) {
    int calls = 0;
    EXPECT_EQ(CallZentilEntry("/nonexistent/libZentil.so", "AlgorithmMain", [&](void*) { ++calls; }),
              ZentilCallStatus::LibraryMissing);
    EXPECT_EQ(calls, 0);
  }
  EXPECT_EQ(ZentilLoadCount(), before);
  {
    // A use inside it for another library: each serves its own library's calls.
    const ZentilUse inner("libm.so.6");
    EXPECT_EQ(CallZentilEntry("libm.so.6", "cos", [](void*) {}), ZentilCallStatus::Computed);
    EXPECT_EQ(CallZentilEntry("libm.so.6", "sin", [](void*) {}), ZentilCallStatus::Computed);
    EXPECT_EQ(CallZentilEntry("/nonexistent/libZentil.so", "AlgorithmMain", [](void*) {}),
              ZentilCallStatus::LibraryMissing);
  }
  EXPECT_EQ(ZentilLoadCount() - before, 1u);
}

TEST(ZentilBinding, AUseTakesOverWhatWasLoadedAheadForItsLibraryOnly) {
  const uint64_t before = ZentilLoadCount();
  ZentilPreload ahead;
  ahead.Load("libm.so.6");
  ahead.Load("libm.so.6");  // held already
  EXPECT_TRUE(ahead.Holds("libm.so.6"));
  EXPECT_EQ(ZentilLoadCount() - before, 1u);
  {
    // A use of another library leaves it held and loads its own.
    const ZentilUse other("libc.so.6", ahead);
    EXPECT_EQ(CallZentilEntry("libc.so.6", "abs", [](void*) {}), ZentilCallStatus::Computed);
    EXPECT_TRUE(ahead.Holds("libm.so.6"));
    EXPECT_EQ(ZentilLoadCount() - before, 2u);
  }
  {
    const ZentilUse use("libm.so.6", ahead);
    EXPECT_FALSE(ahead.Holds("libm.so.6"));
    double value = -1.0;
    EXPECT_EQ(WithZentilEntry<double (*)(double)>("libm.so.6", "cos", [&](double (*fn)(double)) { value = fn(0.0); }),
              ZentilCallStatus::Computed);
    EXPECT_EQ(value, 1.0);
    EXPECT_EQ(ZentilLoadCount() - before, 2u);
  }
  // A library that cannot be loaded is not held; the use then reports it at its call.
  ahead.Load("/nonexistent/libZentil.so");
  EXPECT_FALSE(ahead.Holds("/nonexistent/libZentil.so"));
  const ZentilUse missing("/nonexistent/libZentil.so", ahead);
  EXPECT_EQ(CallZentilEntry("/nonexistent/libZentil.so", "AlgorithmMain", [](void*) {}),
            ZentilCallStatus::LibraryMissing);
  // Another library loaded ahead replaces the one held; Release lets it go.
  ahead.Load("libm.so.6");
  ahead.Load("libc.so.6");
  EXPECT_FALSE(ahead.Holds("libm.so.6"));
  EXPECT_TRUE(ahead.Holds("libc.so.6"));
  ahead.Release();
  EXPECT_FALSE(ahead.Holds("libc.so.6"));
  EXPECT_EQ(ZentilLoadCount() - before, 4u);
}

// The load ahead runs on a thread of its own: the caller goes on while the library is loaded, even
// while a call of the library holds the call lock on the caller's own thread.
TEST(ZentilBinding, ALoadAheadDoesNotHoldItsCaller) {
  ZentilPreload ahead;
  EXPECT_EQ(CallZentilEntry("libc.so.6", "abs", [&](void*) { ahead.Load("libm.so.6"); }), ZentilCallStatus::Computed);
  EXPECT_TRUE(ahead.Holds("libm.so.6"));
  const ZentilUse use("libm.so.6", ahead);
  const uint64_t before = ZentilLoadCount();
  EXPECT_EQ(CallZentilEntry("libm.so.6", "cos", [](void*) {}), ZentilCallStatus::Computed);
  EXPECT_EQ(ZentilLoadCount(), before) << "the use runs on what was loaded ahead";
}

// A folder of its own for a library file, removed with what is in it at the end.
class LibraryFolder {
 public:
  LibraryFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "qxbind-XXXXXX").string();
    if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  ~LibraryFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  std::string file(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// `from` written over `to` in place, as a copy onto it does (the same inode, truncated and written
// again).
void WriteOver(const std::string& from, const std::string& to) {
  std::ifstream in(from, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::ofstream out(to, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

using NameProc = const char* (*)();

// The name the library at `library` gives of itself through a call, or what the call reported.
std::string CalledName(const std::string& library) {
  std::string name;
  const ZentilCallStatus status =
      WithZentilEntry<NameProc>(library, "QxTestName", [&](NameProc fn) { name = fn(); });
  return status == ZentilCallStatus::Computed ? name : "not computed";
}

// The library is loaded once and kept from one use to the next (a count does not pay the loader
// again) while its file stays as it was; what makes the kept one false has the next use load the
// file as it is then: here written over in place (the kinds of change are dynlib's tests), and
// removed. A use under way keeps running what it found while another thread loads the new file.
TEST(ZentilBinding, TheLibraryStaysLoadedFromUseToUseUntilItsFileChanges) {
  namespace fs = std::filesystem;
  const auto tick = [] { std::this_thread::sleep_for(std::chrono::milliseconds(50)); };  // the file system's clock
  sys::SetPrivateCopySettleTime(std::chrono::milliseconds(0));
  LibraryFolder folder;
  const std::string library = folder.file("libQxKept.so");
  fs::copy_file(QX_TESTLIB_A, library);
  tick();

  const uint64_t before = ZentilLoadCount();
  for (int i = 0; i < 3; ++i) EXPECT_EQ(CalledName(library), "qx-testlib");
  {
    const ZentilUse use(library);
    EXPECT_EQ(CalledName(library), "qx-testlib");
    ZentilPreload ahead;
    ahead.Load(library);
    EXPECT_TRUE(ahead.Holds(library));
  }
  EXPECT_EQ(ZentilLoadCount() - before, 1u) << "loaded by the first call only";

  tick();
  WriteOver(QX_TESTLIB_B, library);
  {
    const ZentilUse use(library);
    EXPECT_EQ(CalledName(library), "qx-testlib-other");
    EXPECT_EQ(ZentilLoadCount() - before, 2u);
    tick();
    WriteOver(QX_TESTLIB_A, library);
    std::thread other([&] { EXPECT_EQ(CalledName(library), "qx-testlib"); });
    other.join();
    EXPECT_EQ(ZentilLoadCount() - before, 3u);
    EXPECT_EQ(CalledName(library), "qx-testlib-other") << "the use runs on what it found";
  }
  EXPECT_EQ(CalledName(library), "qx-testlib");
  EXPECT_EQ(ZentilLoadCount() - before, 3u);

  fs::remove(library);
  EXPECT_EQ(CalledName(library), "not computed");
  fs::copy_file(QX_TESTLIB_B, library);
  tick();
  EXPECT_EQ(CalledName(library), "qx-testlib-other");
  EXPECT_EQ(ZentilLoadCount() - before, 4u);
  sys::SetPrivateCopySettleTime(std::chrono::seconds(30));
}

// The library file written over in place in two pieces (a copy that pauses), with uses in the gap
// and after the last piece, each within the settle time (30 s) of the file's last change: no use
// runs what the file holds then. A use runs the library as it last settled, loaded by the use
// before, or, where none was loaded, finds the library missing. Once the change lies the settle
// time away, a use loads the new library, which then stays loaded from use to use.
TEST(ZentilBinding, AUseNeverRunsALibraryFileBeingWrittenInPlace) {
  namespace fs = std::filesystem;
  const auto tick = [] { std::this_thread::sleep_for(std::chrono::milliseconds(50)); };  // the file system's clock
  // The new library is no longer than the old: the parts its headers, written first, name lie
  // within the file.
  const size_t next = fs::file_size(QX_TESTLIB_A);
  ASSERT_LE(next, fs::file_size(QX_TESTLIB_B));
  for (const bool usedBefore : {true, false}) {
    SCOPED_TRACE(usedBefore ? "the old library used before" : "no use before");
    LibraryFolder folder;
    const std::string library = folder.file("libQxWritten.so");
    fs::copy_file(QX_TESTLIB_B, library);
    const std::string during = usedBefore ? "qx-testlib-other" : "not computed";
    if (usedBefore) {
      support::ClockFromChange(library, 86400);
      EXPECT_EQ(CalledName(library), "qx-testlib-other");
    }
    tick();
    support::WritePieceInPlace(QX_TESTLIB_A, library, 0, next / 2);
    support::ClockFromChange(library, 15);
    EXPECT_EQ(CalledName(library), during) << "the copy paused for 15 s";
    support::WritePieceInPlace(QX_TESTLIB_A, library, next / 2, next);
    support::ClockFromChange(library, 0);
    EXPECT_EQ(CalledName(library), during) << "the copy just ended";

    support::ClockFromChange(library, 31);
    const uint64_t before = ZentilLoadCount();
    EXPECT_EQ(CalledName(library), "qx-testlib");
    EXPECT_EQ(CalledName(library), "qx-testlib");
    EXPECT_EQ(ZentilLoadCount() - before, 1u) << "loaded once, then kept loaded";
  }
  sys::Clock::UseReal();
}

}  // namespace
