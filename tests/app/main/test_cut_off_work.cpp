// The built program started after a restore and a backup were cut off (a power cut in the middle
// of each): the start says what became of them, in a box (its English in the debug log) and in the
// system log, and leaves nothing of them behind in the program folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "program_run.h"
#include "tests/support/program_folder.h"

using program_run::ProgramCopy;
using program_run::Sqlite;
using program_run::WaitEnd;
using program_run::WaitFor;

namespace {

constexpr const char* kBackupRunningMarker = "BackupRunning.marker";

TEST(CutOffWorkAtStart, ARestoreCutOffBeforeItsSwitchAndABackupCutOffAreToldAtTheNextStart) {
  ProgramCopy program;
  pid_t pid = program_run::Start(program, {"--offscreen", "--seconds", "6"});
  ASSERT_GT(pid, 0);
  ASSERT_EQ(WaitEnd(pid, 60), 0);
  // What the cuts left: a restore's staged copy (cut before its switch) and a backup's note.
  const std::string backupFolder = "/media/usb/QuorvexData";
  std::ofstream(program.file("TD.dat.restore")) << "staged raw data";
  std::ofstream(program.file(kBackupRunningMarker)) << backupFolder << "\n";

  const std::string log = program.file("debug.txt");
  pid = program_run::Start(program, {"--offscreen", "--seconds", "8"}, "", "", "", {.debugLog = log});
  ASSERT_GT(pid, 0);
  const auto logged = [&](const std::string& text) { return support::FileBytes(log).find(text) != std::string::npos; };
  EXPECT_TRUE(WaitFor(
      [&] {
        return logged("The data recovery cut off when the program last ended had not changed anything yet and was "
                      "dropped") &&
               logged("The backup into this folder was cut off when the program last ended:\n" + backupFolder);
      },
      60))
      << support::FileBytes(log);
  EXPECT_EQ(WaitEnd(pid, 60), 0);
  EXPECT_EQ(Sqlite(program.store(), "select Result from SysLog where Event='Recovery'"), "Cut off, dropped")
      << Sqlite(program.store(), "select * from SysLog");
  EXPECT_EQ(Sqlite(program.store(), "select Result from SysLog where Event='Backup'"), "Cut off: " + backupFolder);
  EXPECT_FALSE(std::filesystem::exists(program.file("TD.dat.restore")));
  EXPECT_FALSE(std::filesystem::exists(program.file(kBackupRunningMarker)));
}

}  // namespace
