/*
 * Implements the TestScreenTest fixture. SetUp gives each test its own temporary program folder
 * with reset settings, counters and reagent volumes and a fresh data store, then starts the
 * offscreen test driver, the board simulator and an LIS pseudo-terminal, and points QUORVEX_COM4
 * and QUORVEX_COM1 at them; TearDown stops these and removes the folder. The helpers open a new
 * database connection on each call, turn the simulator's received frames into "class command" hex
 * strings that ReceivedSince and ReceivedTimes scan from a given position, and step the manual
 * clock while the board answers.
 */
#include "screen_fixture.h"

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "analyzer/reagent.h"
#include "analyzer/sequences/process_values.h"
#include "core/ado_conn.h"
#include "core/data_store.h"
#include "core/value_format.h"
#include "controls/message_box_dlg.h"
#include "controls/skin_loader.h"
#include "measurement/result_courier.h"
#include "measurement/zentil_call.h"
#include "platform/db/connection.h"
#include "platform/sys/clock.h"
#include "platform/sys/program_dir.h"
#include "platform/ui/message_box.h"
#include "platform/ui/messages.h"
#include "platform/ui/resources.h"

namespace fs = std::filesystem;

boardsim::SimulatorOptions TestScreenTest::Options() {
  boardsim::SimulatorOptions o;
  o.board.noise = false;  // two equal counts: no third count
  return o;
}

void TestScreenTest::SetUp() {
  // The whole settings block is copied here and written back in TearDown, so a test's changes
  // never reach the next test.
  saved_ = AppSettings;
  static std::atomic<int> counter{0};
  // The process id and a per-process counter keep folders apart between test programs run side by
  // side and between tests in one run, for example the suffix _4711_2 for the third test of
  // process 4711.
  folder_ = fs::temp_directory_path() / ("quorvex_testscreen_" + std::to_string(getpid()) + "_" +
                                         std::to_string(counter++));
  // Clears anything left under the same name by an earlier process that had the same id.
  fs::remove_all(folder_);
  fs::create_directories(folder_);
  sys::SetProgramDir(folder_.string());
  AppSettings.ProgramFolder = folder_.string() + "/";
  AppSettings.LanguageIndex = 1;
  AppSettings.LayoutScale = 1.25f;
  AppSettings.LargeScreen = 1;
  AppSettings.ProductName = "QX-4150";
  // These globals live across tests in one process, so each one is reset before the screen reads
  // it.
  analyzer::SampleCounters = {};
  analyzer::Soak = {};
  analyzer::Soak.IsOpenSoakTips = 0;
  analyzer::StartupBlankEvaluated = 0;
  analyzer::BoardParametersSent = 0;
  analyzer::Reagents().volumes() = analyzer::ReagentVolumes{};
  analyzer::Reagents().volumes().DiluentVol = 5000.0f;
  analyzer::Reagents().volumes().LyseVol = 500.0f;
  analyzer::Reagents().volumes().CleanerVol = 500.0f;
  analyzer::Reagents().SetStore(nullptr);
  // Decimals are set directly here rather than read from the store.
  UnitDecimals = {2, 1, 2, 0, 1, 1, 1, 0, 1, 1, 0, 1, 3, 1};
  // A failed ASSERT here leaves SetUp at once, before the driver, simulator or LIS line are
  // started.
  ASSERT_TRUE(CreateDataStoreIfMissing());
  Sql("update SysSetting set IsOpenSoakTips=0, AutoCleanTime=0");
  measurement::SetZentilLibraryPath(std::string(QUORVEX_PROGRAM_DIR) + "/libZentil.so");
  ASSERT_TRUE(ui::TestDriver::Start(800, 600));
  ui::Resources::Clear();
  RegisterSkinBitmaps("/nonexistent/");
  InstallProgramMessageBox();
  ASSERT_TRUE(sim.Start().ok());
  sim.SetApertureTenths(40);  // 4.0 s: between the leak and the block time of a new store
  ::setenv("QUORVEX_COM4", sim.DevicePath().c_str(), 1);
  // The LIS pseudo-terminal must exist before its slave path can go into QUORVEX_COM1.
  ASSERT_TRUE(lisLine_.Create().ok());
  ::setenv("QUORVEX_COM1", lisLine_.SlavePath().c_str(), 1);
}

void TestScreenTest::TearDown() {
  // The courier's worker ends with the test, as at the program's end: its kept connection to this
  // test's store closes before the folder goes.
  measurement::TheResultCourier().Stop();
  sim.Stop();
  ::unsetenv("QUORVEX_COM4");
  ::unsetenv("QUORVEX_COM1");
  lisLine_.Close();
  ui::SetMessageBoxHandler({});
  ui::TestDriver::Stop();
  measurement::SetZentilLibraryPath("");
  AppSettings = saved_;
  sys::SetProgramDir("");
  std::error_code ec;
  // The error_code overload keeps a folder that cannot be removed from throwing out of TearDown.
  fs::remove_all(folder_, ec);
}

// Each call opens its own connection. A failed ASSERT returns only from this helper, and its
// message carries the error and the statement.
void TestScreenTest::Sql(const std::string& sql) {
  db::Connection c;
  ASSERT_TRUE(c.Open(DatabasePath())) << c.LastError();
  ASSERT_TRUE(c.Execute(sql)) << c.LastError() << "\n" << sql;
}

std::string TestScreenTest::Scalar(const std::string& sql) {
  db::Connection c;
  // Failures come back as text in angle brackets and a query with no rows as "", so EXPECT_EQ on
  // the result shows the reason.
  if (!c.Open(DatabasePath())) return "<no database>";
  auto rs = c.OpenRecordset(sql);
  if (!rs->IsOpen()) return "<" + rs->LastError() + ">";
  if (rs->IsEOF()) return "";
  return rs->Field(0).AsText();
}

void TestScreenTest::ForcePress(ui::TestDriver& s, ui::Window& screen, int id) {
  s.RunUntil([&] {
    // The click is posted as WM_COMMAND from inside a predicate that returns true at once, so the
    // button's enabled state is never checked.
    screen.PostMessage(ui::WM_COMMAND, ui::MakeWParam(static_cast<unsigned>(id), ui::BN_CLICKED));
    return true;
  });
}

void TestScreenTest::Shot(const std::string& name) {
  const fs::path dir = fs::current_path() / "png";
  fs::create_directories(dir);
  d.SaveScreenshot((dir / (name + ".png")).string());
}

std::vector<std::string> TestScreenTest::Received() const {
  std::vector<std::string> out;
  for (const analyzer::CommandFrame& f : sim.Received()) {
    char buf[8];
    // Bytes 1 and 2 of each frame become, for example, "AA 90"; these five characters and the
    // terminator fit in the 8-byte buffer.
    std::snprintf(buf, sizeof buf, "%02X %02X", f[1], f[2]);
    out.push_back(buf);
  }
  return out;
}

bool TestScreenTest::ReceivedSince(size_t from, const std::string& name) const {
  const std::vector<std::string> all = Received();
  // A `from` at or past the end finds nothing; the list is rebuilt on every call.
  for (size_t i = from; i < all.size(); ++i)
    if (all[i] == name) return true;
  return false;
}

size_t TestScreenTest::ReceivedTimes(size_t from, const std::string& name) const {
  const std::vector<std::string> all = Received();
  size_t n = 0;
  for (size_t i = from; i < all.size(); ++i) n += all[i] == name ? 1 : 0;
  return n;
}

std::string TestScreenTest::Today() {
  const sys::LocalTime t = sys::Clock::Now();
  // Taken from the program clock, so under the manual clock it follows Advance; month and day are
  // padded to two digits.
  return StrPrintf("%d-%.2d-%.2d", t.year, t.month, t.day);
}

bool TestScreenTest::RunBoard(ui::TestDriver& s, int64_t ms, const std::function<bool()>& done, int64_t stepMs) {
  // With ms 1000 and stepMs 500, `done` is checked after 0, 500 and 1000 ms of clock advance and
  // the result is false after the third check. Each round first waits up to 2 s of real time for
  // the board's output, then allows 20 ms for `done`.
  for (int64_t t = 0;; t += stepMs) {
    sim.WaitSent(2000);
    if (s.RunUntil(done, 20)) return true;
    if (t >= ms) return false;
    s.Advance(stepMs);
  }
}
