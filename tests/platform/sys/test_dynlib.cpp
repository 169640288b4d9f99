#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <functional>

#include "platform/sys/dynlib.h"
#include "platform/sys/program_dir.h"
#include "temp_dir.h"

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

}  // namespace
