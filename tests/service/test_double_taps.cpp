// Every button of the service screens, tapped twice in quick succession through the framework's
// input (a real double click on the offscreen display), against the board simulator: each tap
// acts once at most (the frames the board gets, the screens and programs started, the settings
// switched), every box that follows closes with one tap, and one tap on Exit then closes the
// screen.
#include <cctype>
#include <cstdio>
#include <functional>

#include "analyzer/command_catalogue.h"
#include "analyzer/sequences/process_values.h"
#include "controls/message_box_dlg.h"
#include "core/app_settings.h"
#include "measurement/mid_results.h"
#include "platform/ui/app.h"
#include "platform/ui/input.h"
#include "platform/ui/messages.h"
#include "service/adjust_download.h"
#include "service/back_door.h"
#include "service/back_door2.h"
#include "service/debug_sel.h"
#include "service/engineering_adjust.h"
#include "service/engineering_debug.h"
#include "service/mech_check.h"
#include "service/mech_check_dlg.h"
#include "service/service_sel.h"
#include "service/service_tools.h"
#include "service/spit_diluent.h"
#include "service/valves_check_dlg.h"
#include "service_fixture.h"

using namespace service;
using analyzer::FrameClassCommand;

namespace {

enum class On { Menu, DebugPage, HiddenPage, Mechanics, Valves, Adjust, Tools, Diluent };

constexpr int kOk = IDC_MESSAGE_BOX_BUTTON1;
constexpr int kCancel = IDC_MESSAGE_BOX_BUTTON2;  // of an OK/Cancel question

struct Box {
  std::string text;
  int answer = kOk;
};

struct Row {
  std::string name;
  On screen;
  int button;
  int before = 0;                            // a button tapped once before the double tap
  std::vector<uint8_t> withheld = {};        // acknowledgements (AA xx FF) the board holds back
  bool silent = false;                       // the board answers nothing at all
  std::vector<Box> boxes = {};               // the boxes the double tap brings, in turn
  std::vector<uint8_t> answered = {};        // then the withheld acknowledgements arrive
  std::vector<Box> afterAnswers = {};
  int64_t waitMs = 0;                        // then program time runs (a wait is given up)
  std::vector<Box> afterWait = {};
  std::vector<std::string> frames = {};      // every frame the board got before Exit
  std::vector<std::string> started = {};     // screens opened, programs started, backups run
  std::function<std::string()> probe = {};   // a setting the button switches, read afterwards
  std::string state = {};
  bool opensScreen = false;                  // the first tap opened a screen: its Exit is tapped
  bool closesScreen = false;                 // the button is the screen's own way out
};

void PrintTo(const Row& row, std::ostream* os) { *os << row.name; }

const std::string kNotFinished = "Operation not finished!";
const std::string kFinished = "Operation finished!";
// An operation given up: the board is reset and the operation named; that reset unanswered too.
std::string GivenUp(const std::string& name) {
  return GivenUpBox(name);
}
const std::string kResetUnanswered = "No reply from the analyzer to the reset; the screen can be left!";
const std::string kDrainPipelineQuestion =
    "Take out the Reagent probes from the diluent, cleanser and lyse bottle,then click OK";

std::vector<Row> MenuRows() {
  using S = CServiceSel;
  // A double tap on a button that starts something acts once: the second tap is held back. The
  // operation then ends on its own acknowledgement; a screen opens once.
  return {
      {.name = "Prime", .screen = On::Menu, .button = S::kPrimeId, .started = {"CReagentSel:1"}},
      {.name = "Drain Chambers", .screen = On::Menu, .button = S::kDrainChambersId, .withheld = {0x20},
       .answered = {0x20}, .afterAnswers = {{kFinished}}, .frames = {"AA 20"}},
      {.name = "Clean Chambers", .screen = On::Menu, .button = S::kCleanChambersId, .withheld = {0x40},
       .answered = {0x40}, .afterAnswers = {{kFinished}}, .frames = {"AA 40"}},
      // The question opens on the first tap; the second lands on the screen beneath it.
      {.name = "Drain pipeline", .screen = On::Menu, .button = S::kDrainPipelineId, .withheld = {0x30},
       .boxes = {{kDrainPipelineQuestion}}, .answered = {0x30}, .afterAnswers = {{kFinished}}, .frames = {"AA 30"}},
      {.name = "Back Flush", .screen = On::Menu, .button = S::kBackFlushId, .withheld = {0x10},
       .answered = {0x10}, .afterAnswers = {{kFinished}}, .frames = {"AA 10"}},
      // After its acknowledgement the pulse sends the eight gains (answered by the board).
      {.name = "High voltage pulse", .screen = On::Menu, .button = S::kPulseId, .withheld = {0x53},
       .answered = {0x53}, .afterAnswers = {{kFinished}},
       .frames = {"AA 53", "AA 80", "AA 81", "AA 82", "AA 83", "AA 84", "AA 85", "AA 86", "AA 87"}},
      {.name = "Remove Blockage", .screen = On::Menu, .button = S::kRemoveBlockageId, .withheld = {0x52},
       .answered = {0x52}, .afterAnswers = {{kFinished}}, .frames = {"AA 52"}},
      {.name = "Machine Reset", .screen = On::Menu, .button = S::kResetId, .withheld = {0xFF},
       .answered = {0xFF}, .afterAnswers = {{kFinished}}, .frames = {"AA FF"}},
      // A silent board: the reset is given up at the menu's deadline.
      {.name = "Machine Reset, silent board", .screen = On::Menu, .button = S::kResetId, .silent = true,
       .waitMs = MaintenanceMenu::kOperationTimeoutMs + 1000,
       .afterWait = {{"No reply from the analyzer to the reset; the menu can be left!"}}, .frames = {"AA FF"}},
      {.name = "Conc. Cleanser Soaking, cancelled", .screen = On::Menu, .button = S::kSoakId,
       .boxes = {{"Execute soaking procedure?", kCancel}}},
      {.name = "Replace Reagent", .screen = On::Menu, .button = S::kReplaceId,
       .started = {"CReagentSel:2"}},
      {.name = "Stop Use", .screen = On::Menu, .button = S::kStopUseId, .started = {"CStop"}},
      {.name = "Check Mechanics", .screen = On::Menu, .button = S::kMechanicsId,
       .started = {"CMechCheckDlg"}},
      {.name = "Debug", .screen = On::Menu, .button = S::kDebugId, .started = {"CDebugSel"}},
      {.name = "Engineering adjust", .screen = On::Menu, .button = S::kAdjustId,
       .started = {"CEngineeringAdjust"}},
  };
}

std::vector<Row> MenuWhileDrainingRows() {
  using S = CServiceSel;
  // While a drain runs every button is refused on the first tap (the pipeline's question comes
  // first); the second tap lands on the refusal or on the screen beneath it. Nothing more goes to
  // the board, and the drain still ends on its own acknowledgement.
  const std::pair<int, const char*> buttons[14] = {
      {S::kPrimeId, "Prime"}, {S::kDrainChambersId, "Drain Chambers"}, {S::kCleanChambersId, "Clean Chambers"},
      {S::kDrainPipelineId, "Drain pipeline"}, {S::kBackFlushId, "Back Flush"}, {S::kPulseId, "High voltage pulse"},
      {S::kRemoveBlockageId, "Remove Blockage"}, {S::kResetId, "Machine Reset"}, {S::kSoakId, "Soaking"},
      {S::kReplaceId, "Replace Reagent"}, {S::kStopUseId, "Stop Use"}, {S::kMechanicsId, "Check Mechanics"},
      {S::kDebugId, "Debug"}, {S::kAdjustId, "Engineering adjust"}};
  std::vector<Row> rows;
  for (const auto& [id, name] : buttons) {
    std::vector<Box> boxes = {{kNotFinished}};
    if (id == S::kDrainPipelineId) boxes.insert(boxes.begin(), Box{kDrainPipelineQuestion});
    rows.push_back({.name = std::string(name) + " while draining", .screen = On::Menu, .button = id,
                    .before = S::kDrainChambersId, .withheld = {0x20}, .boxes = boxes, .answered = {0x20},
                    .afterAnswers = {{kFinished}}, .frames = {"AA 20"}});
  }
  return rows;
}

std::vector<Row> DebugPageRows() {
  using P = CService;
  const int64_t wait = EngineeringDebug::kReplyTimeoutMs + 1000;
  // The operation's wait, then the reset's after it.
  const int64_t waitAndReset = EngineeringDebug::kReplyTimeoutMs + ServiceSequence::kResetAfterGiveUpMs + 1000;
  std::vector<Row> rows;
  // The switches and the motors' steps go out on every tap, unanswered or not.
  const char* const switches[3] = {"60V Output", "Power Saving Mode", "Motor Enable"};
  for (int i = 0; i < 3; ++i) {
    const std::string f = "EF 0" + std::to_string(i);
    rows.push_back({.name = switches[i], .screen = On::DebugPage, .button = P::kSwitchIds[i], .silent = true,
                    .frames = {f, f}});
  }
  const char* const motors[4] = {"X-axis Stepping", "Z-axis Stepping", "Injector Stepping", "Pressure pump Stepping"};
  for (int m = 0; m < 4; ++m) {
    const std::string f = "EF 0" + std::to_string(3 + m);
    rows.push_back({.name = motors[m], .screen = On::DebugPage, .button = P::kStepButtonIds[m], .silent = true,
                    .frames = {f, f}});
  }
  // A needle position goes out once (the second tap of a double tap is held back), and the silent
  // board's wait is given up once, reset once, and that reset given up.
  const char* const needles[5] = {"EF 09", "EF 10", "EF 11", "EF 12", "EF 13"};
  for (int i = 0; i < 5; ++i)
    rows.push_back({.name = "Needle position " + std::to_string(i + 1), .screen = On::DebugPage,
                    .button = P::kNeedleSendIds[i], .silent = true, .waitMs = waitAndReset,
                    .afterWait = {{GivenUp("Needle position " + std::to_string(i + 1))}, {kResetUnanswered}},
                    .frames = {needles[i], "AA FF"}});
  rows.push_back({.name = "Machine Reset", .screen = On::DebugPage, .button = P::kResetId, .silent = true,
                  .waitMs = wait, .afterWait = {{kResetUnanswered}}, .frames = {"AA FF"}});
  // The pressure target turns its own button off until it is answered.
  rows.push_back({.name = "Pressure Send", .screen = On::DebugPage, .button = P::kPressureSendId, .silent = true,
                  .waitMs = waitAndReset, .afterWait = {{GivenUp("Pressure target")}, {kResetUnanswered}},
                  .frames = {"EF 08", "AA FF"}});
  // A repeat test of 0 counts does nothing; Stop with no test running neither.
  rows.push_back({.name = "Test Start, 0 counts", .screen = On::DebugPage, .button = P::kTestStartId, .silent = true});
  rows.push_back({.name = "Test Stop", .screen = On::DebugPage, .button = P::kTestStopId, .silent = true});
  return rows;
}

std::vector<Row> HiddenPageRows() {
  // A switch tapped twice is switched twice: back where it was.
  return {
      {.name = "Intermediate results", .screen = On::HiddenPage, .button = CBackDoor::kMidResultsId,
       .probe = [] { return std::to_string(measurement::ShowMidResults); }, .state = "0"},
      {.name = "Soak reminder", .screen = On::HiddenPage, .button = CBackDoor::kSoakTipsId,
       .probe = [] { return std::to_string(analyzer::Soak.IsOpenSoakTips); }, .state = "0"},
      {.name = "Histogram adjustment", .screen = On::HiddenPage, .button = CBackDoor::kHistogramId,
       .probe = [] { return RawScalar("select IsOpenAjustHistogram from SysSetting"); }, .state = "0"},
      // The box opens on the first tap; the second lands on the screen beneath it.
      {.name = "Save", .screen = On::HiddenPage, .button = CBackDoor::kSaveId, .boxes = {{"Data saved!"}}},
  };
}

std::vector<Row> ToolsRows() {
  using T = CBackDoor2;
  return {
      {.name = "Explorer", .screen = On::Tools, .button = T::kExplorerId,
       .started = {"C:\\WINDOWS\\Explorer.exe"}},
      {.name = "Backup", .screen = On::Tools, .button = T::kBackupId, .started = {"backup 1"}},
      {.name = "Recovery", .screen = On::Tools, .button = T::kRecoveryId, .started = {"backup 2"}},
      // The question opens on the first tap; the second lands on its text.
      {.name = "Update back-end, cancelled", .screen = On::Tools, .button = T::kUpdateBackId,
       .boxes = {{"The running program will be closed,are you sure?", kCancel}}},
      // The notice's OK stands where the button was, but the second tap does not reach the notice
      // the first one opened: one tap of its own closes it.
      {.name = "Update front-end without a file", .screen = On::Tools, .button = T::kUpdateFrontId,
       .boxes = {{"No update file found!"}}},
      // The instruction's one button closes it on the first tap.
      {.name = "Exit", .screen = On::Diluent, .button = ui::IDOK, .closesScreen = true},
  };
}

std::vector<Row> MechanicsRows() {
  using M = CMechCheckDlg;
  const int64_t wait = MechCheck::kReplyTimeoutMs + ServiceSequence::kResetAfterGiveUpMs + 1000;
  std::vector<Row> rows;
  // A check goes out once (the second tap of a double tap is held back). The silent board's wait
  // is given up once, reset once, and that reset given up.
  const int checks[4] = {M::kNeedleId, M::kCarriageId, M::kLiquidSyringeId, M::kPressureSyringeId};
  const char* const names[4] = {"Needle", "Carriage", "Liquid Syringe", "Pressure Syringe"};
  for (int i = 0; i < 4; ++i) {
    const std::string f = "AA 6" + std::to_string(i);
    rows.push_back({.name = names[i], .screen = On::Mechanics, .button = checks[i], .silent = true,
                    .waitMs = wait, .afterWait = {{GivenUp(names[i])}, {kResetUnanswered}},
                    .frames = {f, "AA FF"}});
  }
  // The valve check opens on the first tap; the second lands on it where no valve button is.
  rows.push_back({.name = "Valves", .screen = On::Mechanics, .button = M::kValvesId, .opensScreen = true});
  // A valve goes out once (the second tap of a double tap is held back), "All Valves" too.
  for (int v = 1; v <= 11; ++v) {
    char f[8];
    std::snprintf(f, sizeof f, "AA %02X", 0x70 + v - 1);
    const std::string name = "Valve " + std::to_string(v);
    rows.push_back({.name = name, .screen = On::Valves, .button = CValvesCheckDlg::kFirstValveId + v - 1,
                    .silent = true, .waitMs = wait,
                    .afterWait = {{GivenUp(name)}, {kResetUnanswered}}, .frames = {f, "AA FF"}});
  }
  rows.push_back({.name = "All Valves", .screen = On::Valves, .button = CValvesCheckDlg::kAllValvesId, .silent = true,
                  .waitMs = wait, .afterWait = {{GivenUp("All Valves")}, {kResetUnanswered}},
                  .frames = {"AA 7B", "AA FF"}});
  return rows;
}

std::vector<Row> AdjustRows() {
  using A = CEngineeringAdjust;
  // Update acts once per double tap: AA 80 goes out once.
  return {
      {.name = "Update", .screen = On::Adjust, .button = A::kUpdateId, .silent = true,
       .waitMs = AdjustDownload::kAckTimeoutMs + ServiceSequence::kResetAfterGiveUpMs + 1000,
       .afterWait = {{GivenUp("Update")}, {kResetUnanswered}}, .frames = {"AA 80", "AA FF"}},
      // The box opens on the first tap; the second lands on the screen beneath it.
      {.name = "Set Default", .screen = On::Adjust, .button = A::kSetDefaultId, .boxes = {{"Data saved!"}}},
      {.name = "Read Default", .screen = On::Adjust, .button = A::kReadDefaultId},
  };
}

class DoubleTapTest : public ServiceScreenTest {
 protected:
  // What one row saw.
  struct Seen {
    std::vector<std::string> boxes;
    std::vector<std::string> stuck;  // boxes that one tap on their button left open
    std::vector<std::string> frames;
    bool ended = false;
  };

  // Waits for each box in turn, answers it with one tap and notes whether that closed it (one
  // that stayed is ended by hand, so the row goes on).
  static void TakeEach(ui::TestDriver& s, const std::vector<Box>& expected, Seen& seen) {
    for (const Box& b : expected) {
      if (!s.RunUntil([&] { return s.MessageBox() != nullptr; }, 10000)) {
        seen.boxes.push_back("<no box>");
        continue;
      }
      const ui::WindowHandle handle = s.MessageBox()->Handle();
      seen.boxes.push_back(s.MessageBoxText());
      s.AnswerMessageBox(b.answer);
      bool open = false;
      ui::RunOnUiThread([&] { open = ui::Window::FromHandle(handle) != nullptr; });
      if (!open) continue;
      seen.stuck.push_back(seen.boxes.back());
      ui::RunOnUiThread([&] {
        if (auto* dlg = dynamic_cast<ui::Dialog*>(ui::Window::FromHandle(handle))) dlg->EndDialog(ui::IDCANCEL);
      });
      s.Settle();
    }
  }

  static ui::Point CenterOf(ui::Window* w) {
    ui::Point p;
    if (w) ui::RunOnUiThread([&] { p = w->GetWindowRect().Center(); });
    return p;
  }

  // The double tap and what follows it, on a screen that is up.
  void Work(ui::TestDriver& s, const Row& row, ui::Window* button, Seen& seen) {
    EXPECT_NE(button, nullptr);
    if (toldDoubleClick_ && button) {
      // The two presses, with the double-click notification a button that asks for double clicks
      // sends between them: the screen's own handlers keep it from acting, whatever the framework
      // makes of the second press.
      const ui::Point p = CenterOf(button);
      s.ClickAt(p);
      ui::RunOnUiThread([&] {
        if (ui::Window* parent = button->GetParent())
          parent->PostMessage(ui::WM_COMMAND, ui::MakeWParam(button->GetDlgCtrlID(), ui::BN_DOUBLECLICKED),
                              static_cast<ui::LParam>(button->Handle()));
      });
      s.Settle();
      ui::InputEvent e;
      e.pt = p;
      e.kind = ui::InputEvent::Kind::MouseDown;
      e.clicks = 2;
      ui::InjectInput(e);
      s.Settle();
      e.kind = ui::InputEvent::Kind::MouseUp;
      ui::InjectInput(e);
      s.Settle();
    } else {
      s.DoubleClickAt(CenterOf(button));
    }
    TakeEach(s, row.boxes, seen);
    for (uint8_t command : row.answered) Acknowledges(s, command);
    TakeEach(s, row.afterAnswers, seen);
    if (row.waitMs > 0) s.Advance(row.waitMs);
    TakeEach(s, row.afterWait, seen);
    // Nothing more comes: no box, and no frame beyond those expected.
    sim.WaitForReceived(row.frames.size(), 10000);
    if (s.RunUntil([&] { return s.MessageBox() != nullptr; }, 300)) TakeEach(s, {{}}, seen);
    seen.frames = SimCommands();
    sim.SetSilent(false);
  }

  // Runs the screen; `control` finds a control of it by id, `open` and `close` go to and from
  // the part of it that holds the row's button. Exit then closes it with one tap (the debug page
  // first resets a board it moved), unless the row's button closed it.
  template <class Screen>
  void Drive(Screen& screen, const Row& row, Seen& seen,
             const std::function<ui::Window*(ui::TestDriver&, int)>& control,
             const std::function<void(ui::TestDriver&)>& open = {},
             const std::function<void(ui::TestDriver&)>& close = {}) {
    EXPECT_TRUE(d.RunScript([&] { screen.DoModal(); },
                            [&](ui::TestDriver& s) {
                              if (open) open(s);
                              if (row.before) s.Press(control(s, row.before));
                              Work(s, row, control(s, row.button), seen);
                              if (row.opensScreen) s.Press(ui::IDCANCEL);
                              if (close) close(s);
                              if (!row.closesScreen) s.Press(control(s, ui::IDCANCEL));
                              seen.ended = s.RunUntil([&] { return screen.IsEnded(); }, 3000);
                            },
                            60000));
  }

  static ui::Window* Found(ui::TestDriver& s, int id) { return s.Find(id); }

  // A screen whose buttons are found by id, with nothing to open before the row's button.
  template <class Screen>
  void DrivePlain(const Row& row, Seen& seen) {
    Screen screen(nullptr);
    Drive(screen, row, seen, Found);
  }

  Seen Run(const Row& row) {
    Seen seen;
    for (uint8_t command : row.withheld) sim.WithholdNext(command);
    sim.SetSilent(row.silent);
    switch (row.screen) {
      case On::Menu: {
        CServiceSel screen(nullptr);
        screen.SetChildRunner([&](const std::string& name) {
          started.push_back(name);
          return ui::IDCANCEL;
        });
        Drive(screen, row, seen, Found);
        break;
      }
      case On::HiddenPage: {
        CDebugSel screen(nullptr);
        Drive(screen, row, seen,
              [&](ui::TestDriver&, int id) {
                ui::Window* w = nullptr;
                ui::RunOnUiThread([&] { w = screen.page2()->GetDlgItem(id); });
                return w;
              },
              [&](ui::TestDriver& s) { s.RunUntil([&] { return screen.SelectTab(1), true; }); });
        break;
      }
      case On::Valves: {
        CMechCheckDlg screen(nullptr);
        Drive(screen, row, seen, Found, [](ui::TestDriver& s) { s.Press(CMechCheckDlg::kValvesId); },
              [](ui::TestDriver& s) { s.Press(ui::IDCANCEL); });
        break;
      }
      case On::DebugPage: DrivePlain<CDebugSel>(row, seen); break;
      case On::Mechanics: DrivePlain<CMechCheckDlg>(row, seen); break;
      case On::Adjust: DrivePlain<CEngineeringAdjust>(row, seen); break;
      case On::Tools: DrivePlain<CBackDoor2>(row, seen); break;
      case On::Diluent: DrivePlain<CSpitDiluent>(row, seen); break;
    }
    return seen;
  }

  // The screens opened, programs started and backups run, in turn.
  std::vector<std::string> started;
  // The double tap is told to the screen as a double-click notification as well.
  bool toldDoubleClick_ = false;
};

std::vector<Row> AllRows() {
  std::vector<Row> rows;
  for (auto part :
       {MenuRows, MenuWhileDrainingRows, DebugPageRows, HiddenPageRows, MechanicsRows, AdjustRows, ToolsRows})
    for (Row& r : part()) rows.push_back(std::move(r));
  return rows;
}

class EveryServiceButton : public DoubleTapTest, public ::testing::WithParamInterface<Row> {
 protected:
  void Check(bool toldDoubleClick);
};

// The table twice: once as the framework delivers a double tap, and once with the double-click
// notification told to the screen between the two presses, which only the screens' handlers
// ignore.
TEST_P(EveryServiceButton, ActsOncePerTapAndEveryBoxClosesWithOneTap) { Check(false); }
TEST_P(EveryServiceButton, IgnoresADoubleClickNotification) { Check(true); }

void EveryServiceButton::Check(bool toldDoubleClick) {
  toldDoubleClick_ = toldDoubleClick;
  const Row& row = GetParam();
  if (row.screen == On::Menu) AppSettings.UserLevel = 2;  // the engineer's buttons are shown
  if (row.screen == On::Adjust) {
    AppSettings.UserLevel = 3;  // Set Default is the factory's
    folder.write("Setting.ini", "[AdjustParas]\n");
  }
  measurement::ShowMidResults = 0;
  analyzer::Soak.IsOpenSoakTips = 0;
  RawExec("update SysSetting set IsOpenAjustHistogram = 0");
  SetToolLauncher(
      [&](const std::string& file, std::string*) {
        started.push_back(file);
        return true;
      },
      [](const std::string&, std::string*) { return true; });
  SetBackupRunner([&](int mode) {
    started.push_back("backup " + std::to_string(mode));
    return ui::IDOK;
  });
  const Seen seen = Run(row);
  UsePlatformToolLauncher();
  SetBackupRunner(nullptr);
  std::vector<std::string> boxes;
  for (const auto* list : {&row.boxes, &row.afterAnswers, &row.afterWait})
    for (const Box& b : *list) boxes.push_back(b.text);
  EXPECT_EQ(seen.boxes, boxes);
  for (const std::string& text : seen.stuck) ADD_FAILURE() << "one tap left this box open: " << text;
  EXPECT_EQ(seen.frames, row.frames);
  EXPECT_EQ(started, row.started);
  if (row.probe) {
    EXPECT_EQ(row.probe(), row.state);
  }
  EXPECT_TRUE(seen.ended) << "one tap on Exit did not close the screen";
}

std::string RowName(const ::testing::TestParamInfo<Row>& info) {
  const char* const screens[] = {"Menu", "Debug", "Hidden", "Mechanics", "Valves", "Adjust", "Tools", "Diluent"};
  std::string name = screens[static_cast<int>(info.param.screen)];
  name += "_";
  for (char c : info.param.name)
    if (std::isalnum(static_cast<unsigned char>(c))) name += c;
  return name;
}

INSTANTIATE_TEST_SUITE_P(DoubleTap, EveryServiceButton, ::testing::ValuesIn(AllRows()), RowName);

}  // namespace
