#include "qc_screen_fixture.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "analyzer/reagent.h"
#include "analyzer/sequences/process_values.h"
#include "controls/message_box_dlg.h"
#include "controls/skin_loader.h"
#include "core/screen_registry.h"
#include "core/value_format.h"
#include "measurement/result_courier.h"
#include "measurement/zentil_call.h"
#include "qc/qc_run_screen.h"
#include "tests/support/screen_pixels.h"
#include "platform/sys/clock.h"
#include "platform/ui/message_box.h"
#include "platform/ui/resources.h"

namespace fs = std::filesystem;

void QcScreenTest::SetUp() {
  // The whole settings struct is saved first, so TearDown can restore every field changed below.
  saved_ = AppSettings;
  program_ = std::make_unique<support::ScratchProgramFolder>("quorvex_qc_");
  AppSettings.ProgramFolder = program_->folder();
  AppSettings.LanguageIndex = 1;
  AppSettings.LayoutScale = 1.25f;
  AppSettings.LargeScreen = 1;
  AppSettings.ProductName = "QX-4150";
  analyzer::Soak = {};
  analyzer::Soak.IsOpenSoakTips = 0;
  // The reagent volumes are reset to defaults before the three volumes are set, so no value
  // carries over from an earlier test.
  analyzer::Reagents().volumes() = analyzer::ReagentVolumes{};
  analyzer::Reagents().volumes().DiluentVol = 5000.0f;
  analyzer::Reagents().volumes().LyseVol = 500.0f;
  analyzer::Reagents().volumes().CleanerVol = 500.0f;
  // Detaches the reagents from any backing store.
  analyzer::Reagents().SetStore(nullptr);
  UnitDecimals = {2, 1, 2, 0, 1, 1, 1, 0, 1, 1, 0, 1, 3, 1};
  Sql("update SysSetting set IsOpenSoakTips=0, AutoCleanTime=0, Printer=0");
  measurement::SetZentilLibraryPath(support::BuiltZentilPath());
  // A failed ASSERT here ends SetUp early, but TearDown still runs. That is why TearDown tests
  // sim_ for null before stopping it.
  ASSERT_TRUE(ui::TestDriver::Start(800, 600));
  ui::Resources::Clear();
  RegisterSkinBitmaps("/nonexistent/");
  InstallProgramMessageBox();
  boardsim::SimulatorOptions o;
  o.board.noise = false;  // equal counts: no third count unless a test asks for one
  sim_ = std::make_unique<boardsim::Simulator>(o);
  ASSERT_TRUE(sim_->Start().ok());
  ::setenv("QUORVEX_COM4", sim_->DevicePath().c_str(), 1);
}

void QcScreenTest::TearDown() {
  // A count's save ends with the test, as at the program's end (the courier's kept connection).
  measurement::TheResultCourier().Stop();
  if (sim_) sim_->Stop();
  ::unsetenv("QUORVEX_COM4");
  ui::SetMessageBoxHandler({});
  ui::TestDriver::Stop();
  measurement::SetZentilLibraryPath("");
  // Settings are restored only after everything that could read them has stopped, and the program
  // folder is released last.
  AppSettings = saved_;
  program_.reset();
}

void QcScreenTest::Shot(const std::string& name) {
  const fs::path dir = fs::current_path() / "png";
  fs::create_directories(dir);
  d.SaveScreenshot((dir / (name + ".png")).string());
}

std::vector<std::string> QcScreenTest::Received() const {
  std::vector<std::string> out;
  for (const analyzer::CommandFrame& f : sim_->Received()) {
    char buf[8];
    // Formats bytes 1 and 2 of each frame as two hex pairs, such as "AA 11"; the 8-byte buffer
    // holds the 5 characters and the terminator.
    std::snprintf(buf, sizeof buf, "%02X %02X", f[1], f[2]);
    out.push_back(buf);
  }
  return out;
}

std::string QcScreenTest::Today() {
  const sys::LocalTime t = sys::Clock::Now();
  // Gives the date in the same YYYY-MM-DD form the tests insert into TestDate.
  return StrPrintf("%d-%.2d-%.2d", t.year, t.month, t.day);
}

std::vector<std::string> QcScreenTest::DrainBoxes(ui::TestDriver& s, int64_t ms) {
  std::vector<std::string> texts;
  // Each wait gets the full `ms` again. The loop therefore ends only after one window of `ms`
  // passes with no box.
  while (s.RunUntil([&] { return s.MessageBox() != nullptr; }, ms)) {
    texts.push_back(s.MessageBoxText());
    s.AnswerMessageBox(ui::IDOK);
  }
  return texts;
}

std::vector<draw::Color> QcScreenTest::LabelPixels(ui::TestDriver& s, ui::Window* dialog, int id) {
  const ui::Rect r = support::ControlScreenRect(dialog, id);
  const draw::Bitmap shot = s.Screen();
  std::vector<draw::Color> px;
  // Collects pixels row by row over the control's screen rectangle. Two captures compare equal
  // only when they come from the same rectangle.
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x) px.push_back(shot.GetPixel(x, y));
  return px;
}

void QcScreenTest::ExpectOpaqueReadOut(ui::TestDriver& s, ui::Window* dialog, int id, const std::function<void()>& away,
                                       const std::function<void()>& back, const std::string& what) {
  const std::string before = s.Text(id);
  const std::vector<draw::Color> first = LabelPixels(s, dialog, id);
  const ui::Rect r = support::ControlScreenRect(dialog, id);
  ASSERT_FALSE(r.IsEmpty()) << what;
  // Checks one pixel inside the top-left corner against the read-out background colour.
  EXPECT_EQ(s.Screen().GetPixel(r.left + 1, r.top + 1), draw::RGB(190, 198, 201)) << what;
  away();
  EXPECT_NE(s.Text(id), before) << what << ": the move must change the text";
  back();
  EXPECT_EQ(s.Text(id), before) << what;
  EXPECT_TRUE(LabelPixels(s, dialog, id) == first) << what << ": the old text shows under the new one";
}

QcScreenTest::BoxLeftStanding QcScreenTest::PressAndLeaveTheBoxStanding(ui::TestDriver& s, qc::QcRunScreen& screen,
                                                                        const std::string& storedSql) {
  BoxLeftStanding r;
  // Records how many frames had arrived before the key, so `underBox` holds only the frames from
  // the key press on.
  const size_t atKey = Received().size();
  sim_->PressCountKey();
  if (!s.RunUntil([&] { return s.MessageBox() != nullptr; }, 15000)) {
    ADD_FAILURE() << "the run raised no box";
    // With no box, the result keeps its defaults, and idleUnderBox stays false.
    return r;
  }
  r.storedUnderBox = Scalar(storedSql);
  // Seven steps of 10000 ms put 70 s of program time under the standing box.
  for (int i = 0; i < 7; ++i) s.Advance(10000);
  r.idleUnderBox = s.RunUntil(
      [&] { return screen.cycle().ready() && screen.cycle().state() == measurement::CycleState::Idle; }, 5000);
  r.line = s.Text(qc::IDC_QC_RUN_MESSAGE);
  const std::vector<std::string> rx = Received();
  r.underBox.assign(rx.begin() + static_cast<std::ptrdiff_t>(atKey), rx.end());
  // Boxes are answered only after the frames and the message line are read under the standing box.
  r.boxes = DrainBoxes(s, 1000);
  return r;
}

void QcScreenTest::ExpectTheBoxHeldNeitherTheBoardNorTheRun(const BoxLeftStanding& r) {
  EXPECT_EQ(r.storedUnderBox, "1");
  EXPECT_TRUE(r.idleUnderBox);
  EXPECT_EQ(r.line, "");
  // Exactly one "AA 11" frame and no "AA FF" frame may arrive while the box stands.
  EXPECT_EQ(std::count(r.underBox.begin(), r.underBox.end(), "AA 11"), 1);
  EXPECT_EQ(std::count(r.underBox.begin(), r.underBox.end(), "AA FF"), 0);
}
