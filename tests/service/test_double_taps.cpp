// Every button of the service screens that talk to the board, tapped twice in quick succession
// through the framework's input (a real double click on the offscreen display) against the
// board simulator: each tap acts once at most (the frames the board gets, the screens opened),
// every box that follows closes with one tap, and one tap on Exit then closes the screen.
#include <cctype>
#include <cstdio>

#include "analyzer/command_catalogue.h"
#include "controls/message_box_dlg.h"
#include "core/app_settings.h"
#include "platform/ui/app.h"
#include "platform/ui/messages.h"
#include "service/adjust_download.h"
#include "service/debug_sel.h"
#include "service/engineering_adjust.h"
#include "service/engineering_debug.h"
#include "service/mech_check.h"
#include "service/mech_check_dlg.h"
#include "service/service_sel.h"
#include "service/valves_check_dlg.h"
#include "service_fixture.h"

using namespace service;
using analyzer::FrameClassCommand;

namespace {

enum class On { Menu, DebugPage, Mechanics, Valves, Adjust };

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
  std::vector<uint8_t> withheld = {};        // acknowledgements (AA xx FF) the board holds back
  bool silent = false;                       // the board answers nothing at all
  std::vector<Box> boxes = {};               // the boxes the double tap brings, in turn
  std::vector<uint8_t> answered = {};        // then the withheld acknowledgements arrive
  std::vector<Box> afterAnswers = {};
  int64_t waitMs = 0;                        // then program time runs (a wait is given up)
  std::vector<Box> afterWait = {};
  std::vector<std::string> frames = {};      // every frame the board got before Exit
  std::vector<std::string> children = {};    // the menu's screens opened
};

void PrintTo(const Row& row, std::ostream* os) { *os << row.name; }

const std::string kNotFinished = "Operation not finished!";
const std::string kFinished = "Operation finished!";
const std::string kDrainPipelineQuestion =
    "Take out the Reagent probes from the diluent, cleanser and lyse bottle,then click OK";

std::vector<Row> MenuRows() {
  using S = CServiceSel;
  const std::string noReply = NoReplyText(1);
  // An operation's second tap finds it running and is refused; the operation then ends on its
  // own acknowledgement. A button that opens a screen opens it once for each tap.
  return {
      {.name = "Prime", .screen = On::Menu, .button = S::kPrimeId, .children = {"CReagentSel:1", "CReagentSel:1"}},
      {.name = "Drain Chambers", .screen = On::Menu, .button = S::kDrainChambersId, .withheld = {0x20},
       .boxes = {{kNotFinished}}, .answered = {0x20}, .afterAnswers = {{kFinished}}, .frames = {"AA 20"}},
      {.name = "Clean Chambers", .screen = On::Menu, .button = S::kCleanChambersId, .withheld = {0x40},
       .boxes = {{kNotFinished}}, .answered = {0x40}, .afterAnswers = {{kFinished}}, .frames = {"AA 40"}},
      // The question opens on the first tap; the second lands on the screen beneath it.
      {.name = "Drain pipeline", .screen = On::Menu, .button = S::kDrainPipelineId, .withheld = {0x30},
       .boxes = {{kDrainPipelineQuestion}}, .answered = {0x30}, .afterAnswers = {{kFinished}}, .frames = {"AA 30"}},
      {.name = "Back Flush", .screen = On::Menu, .button = S::kBackFlushId, .withheld = {0x10},
       .boxes = {{kNotFinished}}, .answered = {0x10}, .afterAnswers = {{kFinished}}, .frames = {"AA 10"}},
      // After its acknowledgement the pulse sends the eight gains (answered by the board).
      {.name = "High voltage pulse", .screen = On::Menu, .button = S::kPulseId, .withheld = {0x53},
       .boxes = {{kNotFinished}}, .answered = {0x53}, .afterAnswers = {{kFinished}},
       .frames = {"AA 53", "AA 80", "AA 81", "AA 82", "AA 83", "AA 84", "AA 85", "AA 86", "AA 87"}},
      {.name = "Remove Blockage", .screen = On::Menu, .button = S::kRemoveBlockageId, .withheld = {0x52},
       .boxes = {{kNotFinished}}, .answered = {0x52}, .afterAnswers = {{kFinished}}, .frames = {"AA 52"}},
      {.name = "Machine Reset", .screen = On::Menu, .button = S::kResetId, .withheld = {0xFF},
       .boxes = {{kNotFinished}}, .answered = {0xFF}, .afterAnswers = {{kFinished}}, .frames = {"AA FF"}},
      // A silent board: the reset is given up at the menu's deadline.
      {.name = "Machine Reset, silent board", .screen = On::Menu, .button = S::kResetId, .silent = true,
       .boxes = {{kNotFinished}}, .waitMs = MaintenanceMenu::kOperationTimeoutMs + 1000, .afterWait = {{noReply}},
       .frames = {"AA FF"}},
      {.name = "Conc. Cleanser Soaking, cancelled", .screen = On::Menu, .button = S::kSoakId,
       .boxes = {{"Execute soaking procedure?", kCancel}}},
      {.name = "Replace Reagent", .screen = On::Menu, .button = S::kReplaceId, .children = {"CReagentSel:2", "CReagentSel:2"}},
      {.name = "Stop Use", .screen = On::Menu, .button = S::kStopUseId, .children = {"CStop", "CStop"}},
      {.name = "Check Mechanics", .screen = On::Menu, .button = S::kMechanicsId,
       .children = {"CMechCheckDlg", "CMechCheckDlg"}},
      {.name = "Debug", .screen = On::Menu, .button = S::kDebugId, .children = {"CDebugSel", "CDebugSel"}},
      {.name = "Engineering adjust", .screen = On::Menu, .button = S::kAdjustId,
       .children = {"CEngineeringAdjust", "CEngineeringAdjust"}},
  };
}

std::vector<Row> DebugPageRows() {
  using P = CService;
  const std::string noReply = NoReplyText(1);
  const int64_t wait = EngineeringDebug::kReplyTimeoutMs + 1000;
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
  // A needle position waits for its acknowledgement: the second tap sends nothing, and the
  // silent board's wait is given up once.
  const char* const needles[5] = {"EF 09", "EF 10", "EF 11", "EF 12", "EF 13"};
  for (int i = 0; i < 5; ++i)
    rows.push_back({.name = needles[i], .screen = On::DebugPage, .button = P::kNeedleSendIds[i], .silent = true,
                    .waitMs = wait, .afterWait = {{noReply}}, .frames = {needles[i]}});
  rows.push_back({.name = "Machine Reset", .screen = On::DebugPage, .button = P::kResetId, .silent = true,
                  .waitMs = wait, .afterWait = {{noReply}}, .frames = {"AA FF"}});
  // The pressure target turns its own button off until it is answered.
  rows.push_back({.name = "Pressure Send", .screen = On::DebugPage, .button = P::kPressureSendId, .silent = true,
                  .waitMs = wait, .afterWait = {{noReply}}, .frames = {"EF 08"}});
  // A repeat test of 0 counts does nothing; Stop with no test running neither.
  rows.push_back({.name = "Test Start, 0 counts", .screen = On::DebugPage, .button = P::kTestStartId, .silent = true});
  rows.push_back({.name = "Test Stop", .screen = On::DebugPage, .button = P::kTestStopId, .silent = true});
  return rows;
}

std::vector<Row> MechanicsRows() {
  using M = CMechCheckDlg;
  const std::string noReply = NoReplyText(1);
  const int64_t wait = MechCheck::kReplyTimeoutMs + 1000;
  std::vector<Row> rows;
  // A check goes out on every tap; the silent board's wait is given up once.
  const int checks[4] = {M::kNeedleId, M::kCarriageId, M::kLiquidSyringeId, M::kPressureSyringeId};
  const char* const names[4] = {"Needle", "Carriage", "Liquid syringe", "Pressure syringe"};
  for (int i = 0; i < 4; ++i) {
    const std::string f = "AA 6" + std::to_string(i);
    rows.push_back({.name = names[i], .screen = On::Mechanics, .button = checks[i], .silent = true, .waitMs = wait,
                    .afterWait = {{noReply}}, .frames = {f, f}});
  }
  // A valve goes out on every tap; "All Valves" refuses a second run while one is unanswered.
  for (int v = 1; v <= 11; ++v) {
    char f[8];
    std::snprintf(f, sizeof f, "AA %02X", 0x70 + v - 1);
    rows.push_back({.name = "Valve " + std::to_string(v), .screen = On::Valves, .button = CValvesCheckDlg::kFirstValveId + v - 1,
                    .silent = true, .waitMs = wait, .afterWait = {{noReply}}, .frames = {f, f}});
  }
  rows.push_back({.name = "All Valves", .screen = On::Valves, .button = CValvesCheckDlg::kAllValvesId, .silent = true,
                  .boxes = {{kNotFinished}}, .waitMs = wait, .afterWait = {{noReply}}, .frames = {"AA 7B"}});
  return rows;
}

std::vector<Row> AdjustRows() {
  using A = CEngineeringAdjust;
  // Update starts the download again from its first step on each tap.
  return {
      {.name = "Update", .screen = On::Adjust, .button = A::kUpdateId, .silent = true,
       .waitMs = AdjustDownload::kAckTimeoutMs + 1000, .afterWait = {{NoReplyText(1)}}, .frames = {"AA 80", "AA 80"}},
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
      if (!s.RunUntil([&] { return s.MessageBox() != nullptr; }, 3000)) {
        seen.boxes.push_back("<no box>");
        continue;
      }
      ui::Window* box = s.MessageBox();
      const ui::WindowHandle handle = box->Handle();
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

  static ui::Point CenterOf(ui::TestDriver& s, int id) {
    ui::Window* w = s.Find(id);
    ui::Point p;
    if (w) ui::RunOnUiThread([&] { p = w->GetWindowRect().Center(); });
    return p;
  }

  // The double tap and what follows it, on a screen that is up.
  void Work(ui::TestDriver& s, const Row& row, Seen& seen) {
    s.DoubleClickAt(CenterOf(s, row.button));
    TakeEach(s, row.boxes, seen);
    for (uint8_t command : row.answered) Arrives(s, Frame(FrameClassCommand, command, 0xFF));
    TakeEach(s, row.afterAnswers, seen);
    if (row.waitMs > 0) s.Advance(row.waitMs);
    TakeEach(s, row.afterWait, seen);
    // Nothing more comes: no box, and no frame beyond those expected.
    sim.WaitForReceived(row.frames.size(), 3000);
    if (s.RunUntil([&] { return s.MessageBox() != nullptr; }, 300)) TakeEach(s, {{}}, seen);
    seen.frames = SimCommands();
    sim.SetSilent(false);
  }

  // One tap on Exit closes the screen (the debug page first resets a board it moved).
  template <class Screen>
  static bool ExitCloses(ui::TestDriver& s, Screen& screen) {
    s.Press(ui::IDCANCEL);
    return s.RunUntil([&] { return screen.IsEnded(); }, 3000);
  }

  Seen Run(const Row& row, std::vector<std::string>& children) {
    Seen seen;
    for (uint8_t command : row.withheld) sim.WithholdNext(command);
    sim.SetSilent(row.silent);
    switch (row.screen) {
      case On::Menu: {
        CServiceSel screen(nullptr);
        screen.SetChildRunner([&](const std::string& name) {
          children.push_back(name);
          return ui::IDCANCEL;
        });
        EXPECT_TRUE(d.RunScript([&] { screen.DoModal(); },
                                [&](ui::TestDriver& s) {
                                  Work(s, row, seen);
                                  seen.ended = ExitCloses(s, screen);
                                },
                                60000));
        break;
      }
      case On::DebugPage: {
        CDebugSel screen(nullptr);
        EXPECT_TRUE(d.RunScript([&] { screen.DoModal(); },
                                [&](ui::TestDriver& s) {
                                  Work(s, row, seen);
                                  seen.ended = ExitCloses(s, screen);
                                },
                                60000));
        break;
      }
      case On::Mechanics:
      case On::Valves: {
        CMechCheckDlg screen(nullptr);
        EXPECT_TRUE(d.RunScript([&] { screen.DoModal(); },
                                [&](ui::TestDriver& s) {
                                  if (row.screen == On::Valves) s.Press(CMechCheckDlg::kValvesId);
                                  Work(s, row, seen);
                                  if (row.screen == On::Valves) s.Press(ui::IDCANCEL);
                                  seen.ended = ExitCloses(s, screen);
                                },
                                60000));
        break;
      }
      case On::Adjust: {
        CEngineeringAdjust screen(nullptr);
        EXPECT_TRUE(d.RunScript([&] { screen.DoModal(); },
                                [&](ui::TestDriver& s) {
                                  Work(s, row, seen);
                                  seen.ended = ExitCloses(s, screen);
                                },
                                60000));
        break;
      }
    }
    return seen;
  }

};

std::vector<Row> AllRows() {
  std::vector<Row> rows;
  for (auto part : {MenuRows, DebugPageRows, MechanicsRows, AdjustRows})
    for (Row& r : part()) rows.push_back(std::move(r));
  return rows;
}

class EveryServiceButton : public DoubleTapTest, public ::testing::WithParamInterface<Row> {};

TEST_P(EveryServiceButton, ActsOncePerTapAndEveryBoxClosesWithOneTap) {
  const Row& row = GetParam();
  if (row.screen == On::Menu) AppSettings.UserLevel = 2;  // the engineer's buttons are shown
  if (row.screen == On::Adjust) {
    AppSettings.UserLevel = 3;  // Set Default is the factory's
    folder.write("Setting.ini", "[AdjustParas]\n");
  }
  std::vector<std::string> children;
  const Seen seen = Run(row, children);
  std::vector<std::string> boxes;
  for (const auto* list : {&row.boxes, &row.afterAnswers, &row.afterWait})
    for (const Box& b : *list) boxes.push_back(b.text);
  EXPECT_EQ(seen.boxes, boxes);
  for (const std::string& text : seen.stuck) ADD_FAILURE() << "one tap left this box open: " << text;
  EXPECT_EQ(seen.frames, row.frames);
  EXPECT_EQ(children, row.children);
  EXPECT_TRUE(seen.ended) << "one tap on Exit did not close the screen";
}

std::string RowName(const ::testing::TestParamInfo<Row>& info) {
  const char* const screens[] = {"Menu", "Debug", "Mechanics", "Valves", "Adjust"};
  std::string name = screens[static_cast<int>(info.param.screen)];
  name += "_";
  for (char c : info.param.name)
    if (std::isalnum(static_cast<unsigned char>(c))) name += c;
  return name;
}

INSTANTIATE_TEST_SUITE_P(DoubleTap, EveryServiceButton, ::testing::ValuesIn(AllRows()), RowName);

}  // namespace
