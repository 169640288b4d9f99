/*
 * Tests for the platform file layer: case-insensitive wildcard matching, creating and listing
 * folders, copies that keep the source's permissions, whole-file atomic replacement, removal of
 * the temporary files a cut-off replacement leaves behind, and debug output sent to a file and to
 * a capture callback. Each test works inside a testutil::TempDir, and paths are built with its "/"
 * operator. To get a real leftover file, a forked child is stopped in the middle of ReplaceFile.
 * The leftover test then surrounds that file with hand-made names, so it shows exactly which names
 * RemoveReplaceLeftovers accepts.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "platform/sys/atomic_file.h"
#include "platform/sys/debug_output.h"
#include "platform/sys/file_io.h"
#include "platform/sys/file_ops.h"
#include "temp_dir.h"

namespace {

// The cases show how matching works. Letter case is ignored, as "CC_1.DMP" matches "cc_*.dmp". The
// whole name must match, so "cc_1.dmp.bak" fails. "?" takes exactly one character. An empty
// pattern matches only an empty name.
TEST(Wildcard, Matches) {
  struct Case {
    const char* pattern;
    const char* name;
    bool match;
  } cases[] = {
      {"*", "anything", true},          {"cc_*.dmp", "cc_1234.dmp", true}, {"cc_*.dmp", "CC_1.DMP", true},
      {"cc_*.dmp", "cc_1.dmp.bak", false}, {"*.mdb", "Vantorium.mdb", true}, {"*.mdb", "mdb", false},
      {"?.txt", "a.txt", true},         {"?.txt", "ab.txt", false},      {"a*b*c", "aXbYc", true},
      {"a*b*c", "aXbY", false},         {"", "", true},                  {"", "x", false},
  };
  for (const auto& c : cases) EXPECT_EQ(sys::WildcardMatch(c.pattern, c.name), c.match) << c.pattern << " " << c.name;
}

TEST(FileOps, FoldersCopiesListingAndDeletes) {
  testutil::TempDir dir;
  std::string error;
  // CreateFolder makes one level only, so a missing parent makes it fail and fill error.
  EXPECT_FALSE(sys::CreateFolder(dir / "a/b", &error)) << "parent missing";
  EXPECT_FALSE(error.empty());
  // Backslashes and a trailing separator are accepted. The lookup on the next line ignores case,
  // so "quorvexdata/2026" finds the folder made here.
  EXPECT_TRUE(sys::CreateFolders(dir / "QuorvexData\\2026\\", &error)) << error;
  EXPECT_TRUE(sys::IsDirectory(dir / "quorvexdata/2026"));
  EXPECT_TRUE(sys::CreateFolder(dir / "QuorvexData")) << "an existing folder is fine";
  // Only the folders it made are named, the outermost first, so their entries can be flushed.
  std::vector<std::string> made;
  // "QuorvexData/2026" already exists, so only "a" and "a/b" are reported.
  EXPECT_TRUE(sys::CreateFolders(dir / "QuorvexData/2026/a/b", &error, &made)) << error;
  EXPECT_EQ(made, (std::vector<std::string>{dir / "QuorvexData/2026/a", dir / "QuorvexData/2026/a/b"}));
  made.clear();
  dir.Write("plain", "a file");
  // A plain file in the path makes the call fail. The error names the path, and made stays empty
  // because no folder was created.
  EXPECT_FALSE(sys::CreateFolders(dir / "plain/x", &error, &made)) << "a file where a folder should be";
  EXPECT_NE(error.find("plain/x"), std::string::npos) << error;
  EXPECT_TRUE(made.empty());

  dir.Write("Vantorium.mdb", std::string(200000, 'x'));
  // The mode is set to 0600 so the copy's mode check below can tell that it comes from the source.
  chmod((dir / "Vantorium.mdb").c_str(), 0600);
  // The source is named in a different case and the destination uses a backslash. The third
  // argument true refuses an existing destination, as the failing copy two lines down shows; false
  // overwrites it.
  ASSERT_TRUE(sys::CopyFile(dir / "vantorium.MDB", dir / "QuorvexData\\Vantorium.mdb", true, &error)) << error;
  EXPECT_EQ(dir.Read("QuorvexData/Vantorium.mdb").size(), 200000u);
  struct stat st;
  ASSERT_EQ(stat((dir / "QuorvexData/Vantorium.mdb").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u) << "permissions follow the source";
  EXPECT_FALSE(sys::CopyFile(dir / "Vantorium.mdb", dir / "QuorvexData/Vantorium.mdb", true, &error));
  dir.Write("Vantorium.mdb", "new");
  EXPECT_TRUE(sys::CopyFile(dir / "Vantorium.mdb", dir / "QuorvexData/Vantorium.mdb", false, &error));
  EXPECT_EQ(dir.Read("QuorvexData/Vantorium.mdb"), "new");
  // A missing source fails without creating the destination.
  EXPECT_FALSE(sys::CopyFile(dir / "missing.mdb", dir / "x.mdb", false, &error));
  EXPECT_FALSE(dir.Exists("x.mdb"));

  dir.Write("cc_11.dmp", "");
  dir.Write("CC_12.DMP", "");
  // Matching ignores case. The expected order is byte order, where "CC_12.DMP" comes before
  // "cc_11.dmp".
  EXPECT_EQ(sys::ListFolder(dir.path(), "cc_*.dmp"), (std::vector<std::string>{"CC_12.DMP", "cc_11.dmp"}));
  for (const auto& n : sys::ListFolder(dir.path(), "cc_*.dmp")) EXPECT_TRUE(sys::DeleteFile(dir / n));
  EXPECT_TRUE(sys::ListFolder(dir.path(), "cc_*.dmp").empty());
  // A second delete of the same file fails.
  EXPECT_FALSE(sys::DeleteFile(dir / "cc_11.dmp", &error));
  // Listing a missing folder gives an empty list rather than an error.
  EXPECT_TRUE(sys::ListFolder(dir / "no-such-folder").empty());
  EXPECT_TRUE(sys::FileExists(dir / "VANTORIUM.mdb"));
  EXPECT_FALSE(sys::FileExists(""));
}

TEST(AtomicFile, ReplacesWholeAndReportsFailures) {
  testutil::TempDir dir;
  std::string error, content;
  // The second content is read back exactly, so the first write left nothing behind.
  ASSERT_TRUE(sys::WriteFileAtomic(dir / "f.txt", "first"));
  ASSERT_TRUE(sys::WriteFileAtomic(dir / "f.txt", "second, longer"));
  ASSERT_TRUE(sys::ReadWholeFile(dir / "f.txt", &content));
  EXPECT_EQ(content, "second, longer");
  // Through a link, the file it points to is replaced and the link kept.
  std::filesystem::create_directories(dir / "real");
  // The link's target does not exist yet, so the write must create it through the link.
  std::filesystem::create_symlink(dir / "real/Setting.ini", dir / "Setting.ini");
  ASSERT_TRUE(sys::WriteFileAtomic(dir / "Setting.ini", "[A]\n"));
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "Setting.ini"));
  EXPECT_EQ(dir.Read("real/Setting.ini"), "[A]\n");
  // A missing parent folder makes the write fail with an error.
  EXPECT_FALSE(sys::WriteFileAtomic(dir / "none/f.txt", "x", &error));
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(sys::ReadWholeFile(dir / "none.txt", &content, &error));
}

// A process that ran a replacement of `path` and was killed in the middle of writing it (after
// some of its bytes): its temporary file is left, under its process id. Returns that id (the
// process has ended and been reaped).
pid_t KilledInTheMiddleOfAReplace(const std::string& path) {
  const pid_t pid = fork();
  if (pid == 0) {
    // _exit inside the writer ends the child after 13 bytes are written, before any rename or
    // clean-up. It also skips the child's exit handlers.
    sys::ReplaceFile(path, [](sys::File& out, std::string*) {
      out.WriteAll("Quorvex count", 13);
      _exit(0);  // killed here: no rename, no clean-up
      return true;
    });
    // Reached only if ReplaceFile returns.
    _exit(1);
  }
  int status = 0;
  // Reaping the child means its id no longer names a running process, which is what makes its
  // leftover removable.
  waitpid(pid, &status, 0);
  return pid;
}

TEST(AtomicFile, LeftoversOfAReplacementCutOffAreRemovedAndNothingElse) {
  testutil::TempDir dir;
  const std::string file = "CountInProgress.txt";
  const pid_t dead = KilledInTheMiddleOfAReplace(dir / file);
  // Named after the file and the process (the counter after it is the process's own).
  const std::vector<std::string> left = sys::ListFolder(dir.path(), file + ".tmp" + std::to_string(dead) + "_*");
  ASSERT_EQ(left.size(), 1u) << "the cut-off write left no temporary file where expected";
  const std::string leftover = left[0];
  dir.Write(file, "the note itself");
  const std::string deadPid = std::to_string(dead), ownPid = std::to_string(getpid());
  // A name is removed only if it is exactly the file's name, then ".tmp", the digits of an ended
  // process's id, "_", and digits. The file part must match in case, and the id must not belong to
  // a running process, such as this one.
  struct Case {
    std::string name;
    bool removed;
  } cases[] = {
      {file + ".tmp" + deadPid + "_17", true},       // a later write of the same program
      {file + ".tmp" + ownPid + "_3", false},        // a write of a program still running
      {file, false},                                  // the note
      {file + ".tmp", false},
      {file + ".tmp" + deadPid, false},
      {file + ".tmp" + deadPid + "_", false},
      {file + ".tmp_" + deadPid, false},
      {file + ".tmp" + deadPid + "_4x", false},
      {file + ".tmpx" + deadPid + "_4", false},
      {file + ".tmp-" + deadPid + "_4", false},
      {"countinprogress.txt.tmp" + deadPid + "_0", false},  // another file's, whatever the case
      {"Setting.ini.tmp" + deadPid + "_0", false},
      {"x" + file + ".tmp" + deadPid + "_0", false},
      {file + ".bak.tmp" + deadPid + "_0", false},
  };
  for (const Case& c : cases)
    if (c.name != file) dir.Write(c.name, "x");
  // Bearing the name but not a file: a folder, and a link (neither it nor its target goes).
  std::filesystem::create_directory(dir / (file + ".tmp" + deadPid + "_21"));
  dir.Write("target.txt", "kept");
  std::filesystem::create_symlink(dir / "target.txt", dir / (file + ".tmp" + deadPid + "_22"));

  std::string error;
  // The order of the returned names is not relied on, so both lists are sorted before comparing.
  std::vector<std::string> removed = sys::RemoveReplaceLeftovers(dir / file, &error);
  EXPECT_EQ(error, "");
  std::sort(removed.begin(), removed.end());
  std::vector<std::string> expected{leftover};
  for (const Case& c : cases)
    if (c.removed) expected.push_back(c.name);
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(removed, expected);
  EXPECT_FALSE(dir.Exists(leftover));
  for (const Case& c : cases) EXPECT_EQ(dir.Exists(c.name), !c.removed) << c.name;
  EXPECT_TRUE(std::filesystem::is_directory(dir / (file + ".tmp" + deadPid + "_21")));
  EXPECT_TRUE(std::filesystem::is_symlink(dir / (file + ".tmp" + deadPid + "_22")));
  EXPECT_EQ(dir.Read("target.txt"), "kept");
  EXPECT_EQ(dir.Read(file), "the note itself");

  // Nothing left: nothing removed, no error; a folder that is not there is an error.
  EXPECT_TRUE(sys::RemoveReplaceLeftovers(dir / file, &error).empty());
  // A missing folder gives an empty result and an error naming the failure.
  EXPECT_TRUE(sys::RemoveReplaceLeftovers(dir / "none/CountInProgress.txt", &error).empty());
  EXPECT_NE(error.find("cannot open the folder"), std::string::npos) << error;
}

TEST(DebugOutput, LinesReachTheFileAndTheCapture) {
  testutil::TempDir dir;
  std::vector<std::string> seen;
  // Turning off stderr leaves the file and the capture as the only outputs to check.
  sys::SetDebugOutputToStderr(false);
  sys::SetDebugOutputCapture([&](const std::string& l) { seen.push_back(l); });
  std::string error;
  ASSERT_TRUE(sys::SetDebugOutputFile(dir / "debug.log", &error)) << error;
  EXPECT_TRUE(sys::DebugOutput("2026-01-05 08:00:00 Test time out"));
  // The trailing "\r\n" is dropped. The capture gets the bare line and the file ends it with "\n".
  EXPECT_TRUE(sys::DebugOutput("second line\r\n"));
  // An empty path closes the log, so it can be read in full below.
  ASSERT_TRUE(sys::SetDebugOutputFile(""));
  EXPECT_FALSE(sys::SetDebugOutputFile(dir / "no/such/folder/debug.log", &error));
  EXPECT_FALSE(error.empty());
  // Both settings are set through free functions, so they are restored here to leave later tests
  // unaffected.
  sys::SetDebugOutputCapture(nullptr);
  sys::SetDebugOutputToStderr(true);
  EXPECT_EQ(dir.Read("debug.log"), "2026-01-05 08:00:00 Test time out\nsecond line\n");
  EXPECT_EQ(seen, (std::vector<std::string>{"2026-01-05 08:00:00 Test time out", "second line"}));
}

}  // namespace
