#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <sstream>
#include <thread>

#include "platform/sys/clock.h"
#include "platform/sys/dynlib.h"
#include "platform/sys/program_dir.h"
#include "temp_dir.h"
#include "tests/support/child_process.h"
#include "tests/support/program_folder.h"

namespace {

TEST(DynamicLibrary, LoadsLooksUpCallsAndUnloads) {
  sys::DynamicLibrary lib;
  ASSERT_TRUE(lib.Load(QXSYS_TESTLIB)) << lib.Error();
  auto add = lib.Function<int (*)(int, int)>("QxTestAdd");
  ASSERT_NE(add, nullptr) << lib.Error();
  EXPECT_EQ(add(2, 40), 42);
  EXPECT_EQ(lib.Symbol("NoSuchFunction"), nullptr);
  EXPECT_NE(lib.Error().find("NoSuchFunction"), std::string::npos) << lib.Error();
  EXPECT_TRUE(lib.Unload());
  EXPECT_FALSE(lib.IsLoaded());
  EXPECT_EQ(lib.Symbol("QxTestAdd"), nullptr);
  EXPECT_TRUE(lib.Unload()) << "a second unload is harmless";
}

TEST(DynamicLibrary, FindsTheSystemMathLibrary) {
  sys::DynamicLibrary lib;
  ASSERT_TRUE(lib.Load("libm.so.6")) << lib.Error();
  auto cosine = lib.Function<double (*)(double)>("cos");
  ASSERT_NE(cosine, nullptr);
  EXPECT_DOUBLE_EQ(cosine(0.0), 1.0);
}

TEST(DynamicLibrary, WindowsNameFindsTheLibraryInTheProgramFolder) {
  testutil::TempDir dir;
  std::filesystem::copy_file(QXSYS_TESTLIB, dir / "libQxTest.so");
  sys::SetProgramDir(dir.path());
  sys::DynamicLibrary lib;
  const bool loaded = lib.Load("QxTest.dll");
  sys::SetProgramDir("");
  ASSERT_TRUE(loaded) << lib.Error();
  EXPECT_EQ(lib.Path(), dir / "libQxTest.so");
  auto name = lib.Function<const char* (*)()>("QxTestName");
  ASSERT_NE(name, nullptr);
  EXPECT_STREQ(name(), "qx-testlib");
}

TEST(DynamicLibrary, ReportsWhyALoadFailed) {
  testutil::TempDir dir;
  dir.Write("libBroken.so", "this is not a shared object");
  struct Case {
    std::string name;
    std::string expectInError;
  } cases[] = {
      {"NoSuchLibraryAnywhere.dll", "NoSuchLibraryAnywhere"},
      {dir / "libBroken.so", "libBroken.so"},
      {dir / "missing.so", "missing.so"},
      {"", "no library name"},
  };
  for (const auto& c : cases) {
    sys::DynamicLibrary lib;
    EXPECT_FALSE(lib.Load(c.name)) << c.name;
    EXPECT_FALSE(lib.IsLoaded());
    EXPECT_NE(lib.Error().find(c.expectInError), std::string::npos) << c.name << ": " << lib.Error();
  }
}

// A loaded library is still the file on disk only while the name leads to the same path and the
// file there has the device, inode, size and time it had when it was loaded.
TEST(DynamicLibrary, StillOnDiskOnlyWhileTheNameLeadsToTheFileThatWasLoaded) {
  namespace fs = std::filesystem;
  struct Case {
    const char* what;
    std::function<void(const fs::path& dir)> change;
    bool still;        // looked for by the name it was loaded by
    bool stillByPath;  // looked for by the path it was loaded from
  } cases[] = {
      {"nothing changed", [](const fs::path&) {}, true, true},
      {"replaced by another file",
       [](const fs::path& dir) {
         fs::copy_file(QXSYS_TESTLIB, dir / "next.so");
         fs::rename(dir / "next.so", dir / "QxTest.so");
       },
       false, false},
      {"a newer time",
       [](const fs::path& dir) {
         fs::last_write_time(dir / "QxTest.so", fs::last_write_time(dir / "QxTest.so") + std::chrono::seconds(2));
       },
       false, false},
      {"removed", [](const fs::path& dir) { fs::remove(dir / "QxTest.so"); }, false, false},
      // The name's first choice in the program folder appears: a load now takes that one.
      {"a file the name prefers", [](const fs::path& dir) { fs::copy_file(QXSYS_TESTLIB, dir / "libQxTest.so"); },
       false, true},
  };
  for (const Case& c : cases) {
    testutil::TempDir dir;
    fs::copy_file(QXSYS_TESTLIB, dir / "QxTest.so");
    sys::SetProgramDir(dir.path());
    sys::DynamicLibrary lib;
    ASSERT_TRUE(lib.Load("QxTest.dll")) << lib.Error();
    ASSERT_EQ(lib.Path(), dir / "QxTest.so");
    EXPECT_TRUE(lib.StillOnDisk("QxTest.dll")) << c.what;
    c.change(dir.path());
    EXPECT_EQ(lib.StillOnDisk("QxTest.dll"), c.still) << c.what;
    EXPECT_EQ(lib.StillOnDisk(dir / "QxTest.so"), c.stillByPath) << c.what << ", by its path";
    lib.Unload();
    EXPECT_FALSE(lib.StillOnDisk("QxTest.dll")) << c.what << ", unloaded";
    sys::SetProgramDir("");
  }
  // A library the system's search found has no file known here.
  sys::DynamicLibrary system;
  ASSERT_TRUE(system.Load("libm.so.6")) << system.Error();
  EXPECT_FALSE(system.StillOnDisk("libm.so.6"));
}

// `from` written over `to` in place, as a copy onto it does (the same inode, truncated and written
// again); `length` bytes of it when given, as a copy caught before its end leaves the file.
void WriteOver(const std::string& from, const std::string& to, std::streamsize length = -1) {
  std::ifstream in(from, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (length >= 0) bytes.resize(static_cast<size_t>(length));
  std::ofstream out(to, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A library loaded from a private copy keeps running what was loaded while its file is written over
// in place, another build copied onto it or the file cut to nothing; a load meanwhile takes what is
// on disk then, beside the one still held. A mapping of the file itself would show the new bytes
// (another name, or a fault past the file's new end).
TEST(DynamicLibrary, APrivateCopyRunsWhatWasLoadedWhateverIsWrittenOverItsFile) {
  testutil::TempDir dir;
  std::filesystem::copy_file(QXSYS_TESTLIB, dir / "QxTest.so");
  sys::SetProgramDir(dir.path());
  // The clock a day after every change of the file here: each has settled when it is loaded.
  sys::Clock::UseManual(sys::FromUnixSeconds(sys::Clock::UnixSeconds() + 86400));
  using NameProc = const char* (*)();
  sys::DynamicLibrary first, second, third;
  ASSERT_TRUE(first.LoadPrivateCopy("QxTest.dll")) << first.Error();
  EXPECT_EQ(first.Path(), dir / "QxTest.so");
  const NameProc firstName = first.Function<NameProc>("QxTestName");
  ASSERT_NE(firstName, nullptr);

  WriteOver(QXSYS_TESTLIB_OTHER, dir / "QxTest.so");
  EXPECT_STREQ(firstName(), "qx-testlib");
  ASSERT_TRUE(second.LoadPrivateCopy("QxTest.dll")) << second.Error();
  const NameProc secondName = second.Function<NameProc>("QxTestName");
  ASSERT_NE(secondName, nullptr);
  EXPECT_STREQ(secondName(), "qx-testlib-other");

  WriteOver(QXSYS_TESTLIB, dir / "QxTest.so", 0);
  EXPECT_STREQ(firstName(), "qx-testlib");
  EXPECT_STREQ(secondName(), "qx-testlib-other");
  EXPECT_EQ(first.Function<int (*)(int, int)>("QxTestAdd")(2, 40), 42);
  EXPECT_FALSE(third.LoadPrivateCopy("QxTest.dll"));
  EXPECT_NE(third.Error().find(dir / "QxTest.so"), std::string::npos) << third.Error();
  EXPECT_TRUE(first.Unload());
  EXPECT_STREQ(secondName(), "qx-testlib-other");
  sys::SetProgramDir("");
  sys::Clock::UseReal();
}

// The file the loader mapped for `symbol`: what a profiler or a crash report names.
std::string MappedFile(void* symbol) {
  Dl_info info{};
  return dladdr(symbol, &info) != 0 && info.dli_fname != nullptr ? info.dli_fname : "";
}

std::string Bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A private copy is a file of its own holding the whole library (its symbols too), kept for the
// next loads while the library file stays as it was, and made anew when the file was written over
// or when the copy itself was touched.
TEST(DynamicLibrary, APrivateCopyIsAWholeFileKeptWhileTheLibraryStaysAsItWas) {
  testutil::TempDir dir;
  const std::string library = dir / "QxTest.so";
  std::filesystem::copy_file(QXSYS_TESTLIB, library);
  using NameProc = const char* (*)();
  const auto loadedName = [&](sys::DynamicLibrary& lib, std::string& mapped) -> std::string {
    if (!lib.LoadPrivateCopy(library)) return "not loaded: " + lib.Error();
    const auto name = lib.Function<NameProc>("QxTestName");
    if (name == nullptr) return "no QxTestName";
    mapped = MappedFile(reinterpret_cast<void*>(name));
    return name();
  };
  sys::SetPrivateCopySettleTime(std::chrono::milliseconds(0));
  // Clock ticks apart from the file's creation and from each write below.
  const auto tick = [] { std::this_thread::sleep_for(std::chrono::milliseconds(50)); };
  tick();

  sys::DynamicLibrary a, b, c, d;
  std::string first, kept, other, again;
  EXPECT_EQ(loadedName(a, first), "qx-testlib");
  ASSERT_FALSE(first.empty());
  EXPECT_NE(first, library);
  EXPECT_EQ(first.substr(first.rfind('/')), "/QxTest.so") << first;
  EXPECT_EQ(Bytes(first), Bytes(QXSYS_TESTLIB)) << "the whole library, symbols and all";
  EXPECT_TRUE(a.Unload());
  EXPECT_EQ(loadedName(b, kept), "qx-testlib");
  EXPECT_EQ(kept, first) << "the file unchanged: its copy is loaded again";

  tick();
  WriteOver(QXSYS_TESTLIB_OTHER, library);
  EXPECT_EQ(loadedName(c, other), "qx-testlib-other");
  EXPECT_NE(other, first);
  EXPECT_FALSE(std::filesystem::exists(first)) << "the copy of what the file held before is let go";
  EXPECT_STREQ(b.Function<NameProc>("QxTestName")(), "qx-testlib") << "what was loaded keeps running";

  // The copy itself written to (its owner may): it is not loaded again as it is.
  EXPECT_TRUE(c.Unload());
  {
    std::filesystem::permissions(other, std::filesystem::perms::owner_all);
    std::ofstream spoil(other, std::ios::binary | std::ios::in);
    spoil.seekp(0);
    spoil.write("\0\0\0\0", 4);
  }
  EXPECT_EQ(loadedName(d, again), "qx-testlib-other");
  EXPECT_NE(again, other);
  sys::SetPrivateCopySettleTime(std::chrono::seconds(30));
}

// What a library loaded from its kept copy is judged current by (a caller keeps it loaded while it
// is): every change that could leave other bytes in the file, or another file under the name, makes
// it not current. The subtlest: the same bytes written over in place with the modification time put
// back, which only the change time tells.
TEST(DynamicLibrary, AKeptCopyIsCurrentUntilTheFileOrTheCopyChanges) {
  namespace fs = std::filesystem;
  // Clock ticks apart from the file's creation and from each change below: a change in the same
  // tick of the file system's clock leaves the times as they were (the settle time covers that).
  const auto tick = [] { std::this_thread::sleep_for(std::chrono::milliseconds(50)); };
  struct Case {
    const char* what;
    std::function<void(const fs::path& dir, const std::string& copy)> change;
    bool current;
  } cases[] = {
      {"nothing changed", [](const fs::path&, const std::string&) {}, true},
      {"another build written over it in place",
       [](const fs::path& dir, const std::string&) { WriteOver(QXSYS_TESTLIB_OTHER, dir / "QxTest.so"); }, false},
      {"the same bytes written over it, its modification time put back",
       [](const fs::path& dir, const std::string&) {
         const fs::file_time_type time = fs::last_write_time(dir / "QxTest.so");
         WriteOver(QXSYS_TESTLIB, dir / "QxTest.so");
         fs::last_write_time(dir / "QxTest.so", time);
         ASSERT_EQ(fs::last_write_time(dir / "QxTest.so"), time);
       },
       false},
      {"replaced by another file",
       [](const fs::path& dir, const std::string&) {
         fs::copy_file(QXSYS_TESTLIB, dir / "next.so");
         fs::rename(dir / "next.so", dir / "QxTest.so");
       },
       false},
      {"removed", [](const fs::path& dir, const std::string&) { fs::remove(dir / "QxTest.so"); }, false},
      {"a file the name prefers", [](const fs::path& dir, const std::string&) {
         fs::copy_file(QXSYS_TESTLIB, dir / "libQxTest.so");
       }, false},
      {"the copy itself written to",
       [](const fs::path&, const std::string& copy) {
         fs::permissions(copy, fs::perms::owner_all);
         std::ofstream spoil(copy, std::ios::binary | std::ios::in);
         spoil.seekp(0);
         spoil.write("\0\0\0\0", 4);
       },
       false},
      // A load now takes the same kept copy, standing for the file as it last settled.
      {"written over in place within the settle time",
       [](const fs::path& dir, const std::string&) {
         sys::SetPrivateCopySettleTime(std::chrono::hours(1));
         WriteOver(QXSYS_TESTLIB_OTHER, dir / "QxTest.so");
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testutil::TempDir dir;
    fs::copy_file(QXSYS_TESTLIB, dir / "QxTest.so");
    sys::SetProgramDir(dir.path());
    sys::SetPrivateCopySettleTime(std::chrono::milliseconds(0));
    tick();
    sys::DynamicLibrary lib;
    ASSERT_TRUE(lib.LoadPrivateCopy("QxTest.dll")) << lib.Error();
    EXPECT_TRUE(lib.KeptCopyStillCurrent("QxTest.dll"));
    EXPECT_TRUE(lib.KeptCopyStillCurrent(dir / "QxTest.so")) << "by its path";
    tick();
    c.change(dir.path(), MappedFile(lib.Symbol("QxTestAdd")));
    EXPECT_EQ(lib.KeptCopyStillCurrent("QxTest.dll"), c.current);
    lib.Unload();
    EXPECT_FALSE(lib.KeptCopyStillCurrent("QxTest.dll")) << "unloaded";
    sys::SetPrivateCopySettleTime(std::chrono::seconds(30));
    sys::SetProgramDir("");
  }
  // Loaded from its own file, or found by the system's search: nothing to judge by.
  testutil::TempDir dir;
  fs::copy_file(QXSYS_TESTLIB, dir / "QxTest.so");
  sys::DynamicLibrary plain, system;
  ASSERT_TRUE(plain.Load(dir / "QxTest.so")) << plain.Error();
  EXPECT_FALSE(plain.KeptCopyStillCurrent(dir / "QxTest.so"));
  ASSERT_TRUE(system.LoadPrivateCopy("libm.so.6")) << system.Error();
  EXPECT_FALSE(system.KeptCopyStillCurrent("libm.so.6"));
}

// The kept copy stands while the file is unchanged, whatever the clock says: with the program's
// clock a day behind the file's last change (a clock set back, a file from a machine whose clock
// ran ahead) or a day after it, the next load takes the kept copy, which stays current, and a write
// over the file still makes a new one. Only a clock within the settle time (30 s) of the change, on
// either side, finds the file changed too recently to be copied: with no copy kept, it is refused.
TEST(DynamicLibrary, AKeptCopyHoldsWhateverTheClockSays) {
  namespace fs = std::filesystem;
  const auto tick = [] { std::this_thread::sleep_for(std::chrono::milliseconds(50)); };
  using NameProc = const char* (*)();
  const auto changeTime = [](const std::string& path) {
    struct stat st {};
    EXPECT_EQ(stat(path.c_str(), &st), 0);
    return static_cast<int64_t>(st.st_ctim.tv_sec);
  };
  const struct {
    const char* what;
    int64_t clockFromChange;  // seconds
    bool kept;
  } cases[] = {
      {"the clock a day behind the file's change", -86400, true},
      {"the clock a day after it", 86400, true},
      {"the clock 31 s after it", 31, true},
      {"the clock 29 s behind it", -29, false},
      {"the clock at it", 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    testutil::TempDir dir;
    const std::string library = dir / "QxTest.so";
    fs::copy_file(QXSYS_TESTLIB, library);
    sys::Clock::UseManual(sys::FromUnixSeconds(changeTime(library) + c.clockFromChange));
    sys::DynamicLibrary a, b, c2;
    if (!c.kept) {
      EXPECT_FALSE(a.LoadPrivateCopy(library));
      EXPECT_NE(a.Error().find("may still be being written"), std::string::npos) << a.Error();
      continue;
    }
    ASSERT_TRUE(a.LoadPrivateCopy(library)) << a.Error();
    const std::string first = MappedFile(a.Symbol("QxTestAdd"));
    EXPECT_TRUE(a.KeptCopyStillCurrent(library));
    a.Unload();
    ASSERT_TRUE(b.LoadPrivateCopy(library)) << b.Error();
    EXPECT_EQ(MappedFile(b.Symbol("QxTestAdd")), first) << "loaded again from its kept copy";
    EXPECT_TRUE(b.KeptCopyStillCurrent(library));

    tick();
    WriteOver(QXSYS_TESTLIB_OTHER, library);
    sys::Clock::UseManual(sys::FromUnixSeconds(changeTime(library) + c.clockFromChange));
    EXPECT_FALSE(b.KeptCopyStillCurrent(library)) << "the file written over";
    ASSERT_TRUE(c2.LoadPrivateCopy(library)) << c2.Error();
    EXPECT_STREQ(c2.Function<NameProc>("QxTestName")(), "qx-testlib-other");
    EXPECT_NE(MappedFile(c2.Symbol("QxTestAdd")), first);
    EXPECT_TRUE(c2.KeptCopyStillCurrent(library));
  }
  sys::Clock::UseReal();
}

// A library written over in place piece by piece, with loads in the gaps between the pieces: the
// file then holds the new library's first bytes and the old one's last, and a look at it between
// two writes finds it unchanged. No load runs such a mix: while the file's last change is within
// the settle time (30 s, on either side of the clock), a load takes the copy of the library as it
// last settled, byte for byte, or, where none was kept, is refused with the reason; once the change
// lies the settle time away, a load takes the new library whole and keeps its copy from then on.
TEST(DynamicLibrary, ALibraryBeingWrittenInPlaceIsNeverLoadedHalfWritten) {
  namespace fs = std::filesystem;
  using NameProc = const char* (*)();
  // The new library is no longer than the old: its headers, written first, find every part they
  // name within the file, so only a look at its times can tell the mix.
  const std::string oldBytes = Bytes(QXSYS_TESTLIB_OTHER), newBytes = Bytes(QXSYS_TESTLIB);
  ASSERT_LE(newBytes.size(), oldBytes.size());
  const auto tick = [] { std::this_thread::sleep_for(std::chrono::milliseconds(50)); };  // the file system's clock
  const struct {
    const char* what;
    size_t pieces;    // the new library is written in this many pieces
    int64_t gap;      // seconds from the last piece's change to the load after it
    bool keptBefore;  // the old library was loaded, and its copy kept, before the writing began
  } cases[] = {
      {"a copy that pauses halfway for 15 s", 2, 15, true},
      {"a copy that pauses halfway for 15 s, nothing kept", 2, 15, false},
      {"a steady slow writer", 8, 0, true},
      {"a steady slow writer, nothing kept", 8, 0, false},
      {"pauses of 29 s with the clock behind the file", 3, -29, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    testutil::TempDir dir;
    const std::string library = dir / "QxTest.so";
    fs::copy_file(QXSYS_TESTLIB_OTHER, library);
    if (c.keptBefore) {
      support::ClockFromChange(library, 86400);
      sys::DynamicLibrary before;
      ASSERT_TRUE(before.LoadPrivateCopy(library)) << before.Error();
      ASSERT_TRUE(before.KeptCopyStillCurrent(library));
    }
    tick();
    for (size_t p = 0; p < c.pieces; ++p) {
      support::WritePieceInPlace(QXSYS_TESTLIB, library, newBytes.size() * p / c.pieces,
                                 newBytes.size() * (p + 1) / c.pieces);
      support::ClockFromChange(library, c.gap);
      sys::DynamicLibrary inGap;
      const bool loaded = inGap.LoadPrivateCopy(library);
      EXPECT_EQ(loaded, c.keptBefore) << "after piece " << p + 1 << ": " << inGap.Error();
      if (loaded) {
        const std::string ran = Bytes(MappedFile(inGap.Symbol("QxTestAdd")));
        EXPECT_TRUE(ran == oldBytes) << "after piece " << p + 1 << ": "
                                     << (ran == newBytes ? "the new library" : "a mix of the two");
        EXPECT_STREQ(inGap.Function<NameProc>("QxTestName")(), "qx-testlib-other");
        EXPECT_FALSE(inGap.KeptCopyStillCurrent(library)) << "it stands for a file that changed";
      } else {
        EXPECT_NE(inGap.Error().find("may still be being written"), std::string::npos) << inGap.Error();
        EXPECT_NE(inGap.Error().find(library), std::string::npos) << inGap.Error();
      }
    }
    ASSERT_EQ(Bytes(library), newBytes);

    // Settled: the new library, whole, and its copy kept.
    support::ClockFromChange(library, c.gap < 0 ? -31 : 31);
    sys::DynamicLibrary settled, next;
    ASSERT_TRUE(settled.LoadPrivateCopy(library)) << settled.Error();
    const std::string copy = MappedFile(settled.Symbol("QxTestAdd"));
    EXPECT_EQ(Bytes(copy), newBytes);
    EXPECT_STREQ(settled.Function<NameProc>("QxTestName")(), "qx-testlib");
    EXPECT_TRUE(settled.KeptCopyStillCurrent(library));
    settled.Unload();
    ASSERT_TRUE(next.LoadPrivateCopy(library)) << next.Error();
    EXPECT_EQ(MappedFile(next.Symbol("QxTestAdd")), copy) << "its copy is kept";
  }
  sys::Clock::UseReal();
}

// With the memory file system mounted so that its files may not run (noexec, a common hardening),
// the copy is kept in the next folder whose files may run (the temporary folder): the next load
// takes it again and it stays current, where a copy in memory would be made at every load. Run in
// a process of its own, in a mount namespace where /dev/shm is mounted so.
TEST(DynamicLibrary, AKeptCopyIsKeptWhereItMayRunWhenTheMemoryFileSystemIsNoexec) {
  namespace fs = std::filesystem;
  const std::string library = QXSYS_TESTLIB;
  support::ClockFromChange(library, 86400);  // the file settled
  const auto mayRun = [](const std::string& path) {
    struct statvfs v {};
    return statvfs(path.c_str(), &v) == 0 && (v.f_flag & ST_NOEXEC) == 0;
  };
  const support::ChildEnd end = support::InAProcessOfItsOwn([&](std::string* said) {
    struct statvfs shm {};
    if (statvfs("/dev/shm", &shm) != 0 || unshare(CLONE_NEWNS) != 0 ||
        mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        mount("/dev/shm", "/dev/shm", nullptr, MS_BIND, nullptr) != 0 ||
        mount(nullptr, "/dev/shm", nullptr,
              MS_REMOUNT | MS_BIND | MS_NOEXEC | ((shm.f_flag & ST_NOSUID) != 0 ? MS_NOSUID : 0) |
                  ((shm.f_flag & ST_NODEV) != 0 ? MS_NODEV : 0),
              nullptr) != 0 || mayRun("/dev/shm"))
      return 91;
    const char* tmp = std::getenv("TMPDIR");
    if ((tmp == nullptr || !mayRun(tmp)) && !mayRun("/tmp")) return 92;
    sys::DynamicLibrary first, second;
    if (!first.LoadPrivateCopy(library)) {
      *said = first.Error();
      return 1;
    }
    const std::string copy = MappedFile(first.Symbol("QxTestAdd"));
    first.Unload();
    if (!second.LoadPrivateCopy(library)) {
      *said = second.Error();
      return 1;
    }
    *said = copy + "\n" + MappedFile(second.Symbol("QxTestAdd")) + "\n" +
            (second.KeptCopyStillCurrent(library) ? "current" : "not current") + "\n" +
            (mayRun(copy) ? "may run" : "may not run");
    second.Unload();
    // The process ends without its own end: its folder of copies is removed here.
    if (copy.find("/quorvex-kept-libs-") != std::string::npos) fs::remove_all(fs::path(copy).parent_path().parent_path());
    return 0;
  });
  sys::Clock::UseReal();
  if (end.status == 91 || end.status == 92) {
    GTEST_SKIP() << (end.status == 91 ? "no mount namespace with /dev/shm noexec can be made here"
                                      : "no temporary folder here lets its files run");
  }
  ASSERT_EQ(end.status, 0) << end.said;
  std::istringstream lines(end.said);
  std::string copy, again, current, runs;
  std::getline(lines, copy);
  std::getline(lines, again);
  std::getline(lines, current);
  std::getline(lines, runs);
  EXPECT_NE(copy.find("/quorvex-kept-libs-"), std::string::npos) << "a kept copy, not one in memory: " << copy;
  EXPECT_NE(copy.rfind("/dev/shm/", 0), 0u) << copy;
  EXPECT_EQ(again, copy) << "loaded again from its kept copy";
  EXPECT_EQ(current, "current");
  EXPECT_EQ(runs, "may run");
}

// A process that ended without removing its copies (killed, or the power cut) leaves their folder:
// the next process of the same user that keeps a copy removes it, and never a folder whose owner
// still runs, whatever the id in its name means where the look is made (a program in another pid
// namespace sharing the memory folder has ids of its own): an owner holds its folder locked while
// it runs. A link by such a name is neither followed nor removed, and a folder of the earlier
// release (another name, no lock) is left alone.
TEST(DynamicLibrary, CopiesLeftByAnEndedProcessAreRemovedByTheNext) {
  namespace fs = std::filesystem;
  testutil::TempDir dir;
  const std::string library = dir / "QxLeft.so";
  fs::copy_file(QXSYS_TESTLIB, library);
  // The clock a day after the files' changes, in this process and the children it forks.
  sys::Clock::UseManual(sys::FromUnixSeconds(sys::Clock::UnixSeconds() + 86400));
  constexpr char kNoPidNamespace[] = "no pid namespace";
  // A child process loads the library and says where its copy was; `otherPidNamespace`: the
  // child is the first process of a pid namespace of its own, where no id of this one names a
  // process.
  const auto childLoads = [&](bool endAbruptly, bool otherPidNamespace = false) -> std::string {
    int pipeFds[2];
    if (pipe(pipeFds) != 0) return "";
    const pid_t pid = fork();
    if (pid == 0) {
      close(pipeFds[0]);
      if (otherPidNamespace) {
        // The next process forked is the namespace's first; this one waits for it.
        if (unshare(CLONE_NEWPID) != 0) {
          const ssize_t said = write(pipeFds[1], kNoPidNamespace, std::strlen(kNoPidNamespace));
          _exit(said < 0 ? 1 : 0);
        }
        const pid_t first = fork();
        if (first != 0) {
          if (first > 0) waitpid(first, nullptr, 0);
          _exit(0);
        }
      }
      sys::DynamicLibrary lib;
      std::string mapped;
      if (lib.LoadPrivateCopy(library)) mapped = MappedFile(lib.Symbol("QxTestAdd"));
      const ssize_t written = write(pipeFds[1], mapped.data(), mapped.size());
      close(pipeFds[1]);
      if (endAbruptly || written < 0) _exit(0);  // nothing of the process's own end runs
      lib.Unload();
      exit(0);
    }
    close(pipeFds[1]);
    std::string mapped;
    char buffer[512];
    ssize_t n;
    while ((n = read(pipeFds[0], buffer, sizeof buffer)) > 0) mapped.append(buffer, static_cast<size_t>(n));
    close(pipeFds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return mapped;
  };
  // This process's own copy is of another file: a child keeps its copies in a folder of its own.
  fs::copy_file(QXSYS_TESTLIB, dir / "QxMine.so");
  sys::DynamicLibrary mine;
  ASSERT_TRUE(mine.LoadPrivateCopy(dir / "QxMine.so")) << mine.Error();
  const std::string own = MappedFile(mine.Symbol("QxTestAdd"));
  // Where the folders of copies are: the copy is in a folder of its own in this process's folder.
  const fs::path base = fs::path(own).parent_path().parent_path().parent_path();
  const std::string named = (base / "quorvex-kept-libs-").string();
  // An id that names no process here: a child's, ended and reaped.
  const pid_t gone = fork();
  if (gone == 0) _exit(0);
  ASSERT_GT(gone, 0);
  waitpid(gone, nullptr, 0);
  // The folder of a program that runs in another pid namespace, its id meaning nothing here: it
  // holds the folder locked (locked before the folder takes its name, so no sweep meanwhile finds
  // it unlocked).
  const std::string held = named + std::to_string(gone) + "-HELDBY";
  std::string making = (base / "quorvex-test-XXXXXX").string();
  ASSERT_NE(mkdtemp(making.data()), nullptr);
  const int holder = open(making.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(holder, 0);
  ASSERT_EQ(flock(holder, LOCK_EX | LOCK_NB), 0);
  // As a folder of copies is: a folder a copy, the copy in it.
  fs::create_directory(making + "/1");
  std::ofstream(making + "/1/copy.so") << "in use";
  ASSERT_EQ(rename(making.c_str(), held.c_str()), 0);
  // The folder of a program in another pid namespace that ended without removing it: its id
  // names a process that runs here (this one).
  const std::string endedElsewhere = named + std::to_string(getpid()) + "-ENDED";
  fs::create_directories(endedElsewhere + "/1");
  std::ofstream(endedElsewhere + "/1/copy.so") << "left";
  // The folder of a program of the earlier release, which named its folders otherwise and locked
  // none: it may run beside this one (its id means nothing either way), so it is not this one's to
  // judge.
  const std::string earlier = (base / ("quorvex-libs-" + std::to_string(gone) + "-EARLIER")).string();
  fs::create_directories(earlier + "/1");
  std::ofstream(earlier + "/1/copy.so") << "in use by the earlier release";
  // A link by the name of a folder of copies.
  const std::string link = named + std::to_string(gone) + "-LINKED";
  fs::create_directory(dir / "linked");
  std::ofstream(dir / "linked/copy.so") << "not a copy";
  fs::create_directory_symlink(dir / "linked", link);

  const std::string left = childLoads(true);
  ASSERT_FALSE(left.empty());
  EXPECT_NE(left, own);
  EXPECT_TRUE(fs::exists(left)) << "an abrupt end removes nothing";
  const std::string next = childLoads(false);
  ASSERT_FALSE(next.empty());
  EXPECT_FALSE(fs::exists(left)) << "the next process removed what the ended one left";
  EXPECT_FALSE(fs::exists(endedElsewhere)) << "and what one ended elsewhere left";
  EXPECT_FALSE(fs::exists(next)) << "a process that ends as it should removes its own";
  EXPECT_TRUE(fs::exists(own)) << "the copies of a process still running stay";
  EXPECT_TRUE(fs::exists(held + "/1/copy.so")) << "and those of one whose id means nothing here";
  EXPECT_TRUE(fs::exists(earlier + "/1/copy.so")) << "and those of a program of the earlier release";
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_TRUE(fs::exists(dir / "linked/copy.so"));
  // A look from another pid namespace, where neither this process's id nor any other names one.
  const std::string elsewhere = childLoads(false, true);
  if (elsewhere == kNoPidNamespace) {
    std::cout << "no pid namespace can be made here: the look from one is not made\n";
  } else {
    EXPECT_NE(elsewhere.find("/quorvex-kept-libs-"), std::string::npos) << elsewhere;
    EXPECT_TRUE(fs::exists(own)) << "a look from another pid namespace leaves the copies of a process running";
    EXPECT_TRUE(fs::exists(held + "/1/copy.so"));
  }
  // The other program ends: its lock goes with it, and the next process removes its folder.
  close(holder);
  EXPECT_FALSE(childLoads(false).empty());
  EXPECT_FALSE(fs::exists(held));
  EXPECT_TRUE(fs::exists(own));
  EXPECT_EQ(mine.Function<int (*)(int, int)>("QxTestAdd")(2, 40), 42);
  std::error_code ec;
  for (const std::string& made : {held, endedElsewhere, earlier, link}) fs::remove_all(made, ec);
  sys::Clock::UseReal();
}

// A copy onto the library caught before its end leaves the first bytes of the new file: such a
// file is never loaded (the loader would map past its end), and the reason is given. The linker
// writes the table of sections last, so every length short of the whole is refused.
TEST(DynamicLibrary, APrivateCopyOfALibraryCutShortIsRefused) {
  const auto whole = static_cast<std::streamsize>(std::filesystem::file_size(QXSYS_TESTLIB));
  // The clock a day after the files' changes: each has settled, and only its bytes are judged.
  sys::Clock::UseManual(sys::FromUnixSeconds(sys::Clock::UnixSeconds() + 86400));
  const struct {
    std::streamsize length;
    const char* why;
  } cases[] = {
      {0, "not a shared library"},
      {16, "not a shared library"},  // within the first header
      {70, "program headers"},       // the first header, not its program headers
      {whole / 2, "cut short"},
      {whole - 1, "section table"},
      {whole, nullptr},
  };
  for (const auto& c : cases) {
    testutil::TempDir dir;
    WriteOver(QXSYS_TESTLIB, dir / "QxTest.so", c.length);
    sys::DynamicLibrary lib;
    const bool loaded = lib.LoadPrivateCopy(dir / "QxTest.so");
    EXPECT_EQ(loaded, c.why == nullptr) << c.length << ": " << lib.Error();
    if (c.why == nullptr) {
      EXPECT_EQ(lib.Function<int (*)(int, int)>("QxTestAdd")(2, 40), 42);
    } else {
      EXPECT_NE(lib.Error().find(c.why), std::string::npos) << c.length << ": " << lib.Error();
      EXPECT_NE(lib.Error().find(dir / "QxTest.so"), std::string::npos) << lib.Error();
    }
  }
  sys::Clock::UseReal();
  // A library the system's search finds is loaded from its own file.
  sys::DynamicLibrary system;
  ASSERT_TRUE(system.LoadPrivateCopy("libm.so.6")) << system.Error();
  EXPECT_DOUBLE_EQ(system.Function<double (*)(double)>("cos")(0.0), 1.0);
}

}  // namespace
