/*
 * Sets up and tears down the screen tests, saves screenshots, and asks from a forked child whether
 * another process would meet a write lock on one byte of a file.
 */
#include "screen_fixture.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "analyzer/sequences/process_values.h"
#include "core/data_store.h"
#include "core/screen_registry.h"
#include "app/screens/vantorium_dlg.h"
#include "controls/message_box_dlg.h"
#include "controls/skin_loader.h"
#include "platform/ui/message_box.h"
#include "platform/ui/resources.h"

namespace fs = std::filesystem;

void ScreenTest::SetUp() {
  // The whole settings are saved so that TearDown undoes every change a test makes, including the
  // program folder set below.
  saved_ = AppSettings;
  program_ = std::make_unique<support::ScratchProgramFolder>("quorvex_screens_", /*withDataStore=*/false);
  folder_ = program_->path();
  AppSettings.ProgramFolder = folder_.string() + "/";
  AppSettings.LanguageIndex = 1;
  AppSettings.LayoutScale = 1.25f;
  AppSettings.LargeScreen = 1;
  AppSettings.UserLevel = 0;
  AppSettings.ProductName = "QX-4150";
  // These are process globals that would otherwise carry over from the test before.
  analyzer::SampleCounters = {};
  MainMenuState = {};
  ASSERT_TRUE(CreateDataStoreIfMissing());
  Write("ProduceInfo/Produceinfo.ver",
        "[Module]\nName=QX-4150\n[EN]\nProduceName=Auto Hematology Analyzer\nVersion=V2.1\n"
        "FrontVersion=Front-end\nAlgorithms=Algorithm\nCompany=Quorvex Instruments\nCopyRight=All Rights Reserved\n");
  ASSERT_TRUE(ui::TestDriver::Start(800, 600));
  ui::Resources::Clear();
  RegisterSkinBitmaps("/nonexistent/");
  InstallProgramMessageBox();
  RegisterCoreScreens();
}

void ScreenTest::TearDown() {
  ui::SetMessageBoxHandler({});
  // Settings are restored only after the driver stops, and the scratch folder is removed last.
  ui::TestDriver::Stop();
  AppSettings = saved_;
  program_.reset();
}

void ScreenTest::Shot(const std::string& name) {
  const fs::path dir = fs::current_path() / "png";
  fs::create_directories(dir);
  d.SaveScreenshot((dir / (name + ".png")).string());
}

bool OwnerLockMetByAnotherProgram(const std::string& path) {
  const pid_t pid = fork();
  // The child's exit codes are 0 for a lock reported, 1 for free, 2 when the file does not open,
  // and 3 when the query fails. Only 0 counts as met.
  if (pid == 0) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) _exit(2);
    struct flock l = {};
    l.l_type = F_WRLCK;
    l.l_whence = SEEK_SET;
    l.l_start = 0x40000000 + 512;
    l.l_len = 1;
    if (fcntl(fd, F_OFD_GETLK, &l) != 0) _exit(3);
    _exit(l.l_type == F_UNLCK ? 1 : 0);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
