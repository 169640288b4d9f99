// The debug page, the mechanics and valve checks and the adjustment download with an operation the
// board answers in time, never answers (nor the reset after it), or answers only after it was given
// up; the analyzer's count key pressed while it runs and while the reset is out. For each: the board
// is reset before the operator is told, the words name the operation, nothing else goes to the
// board until the reset is answered or given up, no frame is sent twice, and the screen takes
// commands again afterwards. The deadlines are the table of waits' own.
#include <algorithm>
#include <functional>
#include <memory>
#include <set>

#include "analyzer/command_catalogue.h"
#include "core/app_settings.h"
#include "service/adjust_download.h"
#include "service/engineering_debug.h"
#include "service/mech_check.h"
#include "service/service_waits.h"
#include "service_fixture.h"

using namespace service;
using analyzer::FrameClassCommand;
using analyzer::FrameClassDebug;
using analyzer::FrameClassStatus;

namespace {

// The operator's side of every one of these screens, noting how many frames had gone out when
// each message was shown.
class BoardSide : public Recorder, public DebugPageHost, public MechanicsHost {
 public:
  void Message(const std::string& text, analyzer::BoxIcon icon) override {
    Recorder::Message(text, icon);
    sentAtMessage.push_back(sent.size());
  }
  void SetSwitchCaption(int, bool) override {}
  void EnableSwitches(bool) override {}
  void EnableTestStart(bool) override {}
  void EnablePressureSend(bool) override {}
  void EnableExit(bool) override {}
  void ShowPressure(const std::string&) override {}
  void ShowPollTime(const std::string&) override {}
  void StartPoll() override {}
  void StopPoll() override {}
  void SetTestCount(const std::string&) override {}
  void ResetExitFields() override {}
  void ClosePage() override { ++closed; }
  void ClosePrompt() override {}
  void SetResult(int, const std::string&) override {}
  std::vector<size_t> sentAtMessage;
  int closed = 0;
};

NeedleTexts ZeroNeedles() {
  NeedleTexts t;
  for (auto& p : t.pos) p = "0";
  return t;
}

AdjustValues SomeValues() {
  AdjustValues v;
  for (int i = 0; i < 8; ++i) v.pot[i] = static_cast<uint8_t>(10 + i);
  for (int i = 0; i < 4; ++i) v.para[i] = static_cast<uint8_t>(20 + i);
  v.fpressure = 2300;
  v.apressure = 2335;
  return v;
}

// One screen's sequence, driven the same way whatever it is.
struct Screen {
  std::unique_ptr<ServiceSequence> seq;
  std::function<bool()> free;  // takes a command again
  void Feed(const std::vector<uint8_t>& bytes) { ::Feed(*seq, bytes); }
  void Advance(int64_t ms) { AdvanceAndPoll(*seq, ms); }
};

struct Operation {
  const char* name;  // the words the operator is told
  ServiceScreen screen;
  // Builds the screen and has the operator start it (answering what comes before the step that
  // is withheld); returns the screen.
  std::function<Screen(BoardSide&)> start;
  // The same button pressed again.
  std::function<void(Screen&)> again;
  uint8_t cls, command;  // the step the board leaves unanswered
  bool isReset;          // the operation is a reset itself
};

Screen DebugPage(BoardSide& side, const std::function<void(EngineeringDebug&)>& press) {
  auto page = std::make_unique<EngineeringDebug>(side, nullptr);
  EngineeringDebug* p = page.get();
  press(*p);
  return Screen{std::move(page), [p, &side] { return (p->commandIdle() && !p->waiting()) || side.closed > 0; }};
}

Screen Mechanics(BoardSide& side, const std::function<void(MechCheck&)>& press) {
  auto check = std::make_unique<MechCheck>(side);
  MechCheck* m = check.get();
  press(*m);
  return Screen{std::move(check), [m] { return m->idle(); }};
}

Screen Download(BoardSide& side, int answered) {
  auto dl = std::make_unique<AdjustDownload>(side, nullptr);
  AdjustDownload* d = dl.get();
  d->Start(SomeValues());
  for (int i = 0; i < answered; ++i) ::Feed(*d, Frame(FrameClassCommand, side.sent.back()[2], 0xFF));
  return Screen{std::move(dl), [d] { return !d->running(); }};
}

EngineeringDebug& Page(Screen& s) { return static_cast<EngineeringDebug&>(*s.seq); }
MechCheck& Mech(Screen& s) { return static_cast<MechCheck&>(*s.seq); }

const Operation kOperations[] = {
    {"Needle position 1", ServiceScreen::DebugPage,
     [](BoardSide& b) { return DebugPage(b, [](EngineeringDebug& p) { p.OnNeedleSend(0, ZeroNeedles()); }); },
     [](Screen& s) { Page(s).OnNeedleSend(0, ZeroNeedles()); }, FrameClassDebug, 0x09, false},
    {"Needle position 5", ServiceScreen::DebugPage,
     [](BoardSide& b) { return DebugPage(b, [](EngineeringDebug& p) { p.OnNeedleSend(4, ZeroNeedles()); }); },
     [](Screen& s) { Page(s).OnNeedleSend(4, ZeroNeedles()); }, FrameClassDebug, 0x13, false},
    {"Pressure target", ServiceScreen::DebugPage,
     [](BoardSide& b) { return DebugPage(b, [](EngineeringDebug& p) { p.OnPressureSend("2300", "0", ZeroNeedles()); }); },
     [](Screen& s) { Page(s).OnPressureSend("2300", "0", ZeroNeedles()); }, FrameClassDebug, 0x08, false},
    {"Repeat test", ServiceScreen::DebugPage,
     [](BoardSide& b) { return DebugPage(b, [](EngineeringDebug& p) { p.OnTestStart("1"); }); },
     [](Screen& s) { Page(s).OnTestStart("1"); }, FrameClassCommand, 0x90, false},
    {"Repeat test", ServiceScreen::DebugPage,
     [](BoardSide& b) {
       return DebugPage(b, [](EngineeringDebug& p) {
         p.OnTestStart("1");
         ::Feed(p, Frame(FrameClassCommand, 0x90, 0xFF));
       });
     },
     [](Screen& s) { Page(s).OnTestStart("1"); }, FrameClassCommand, 0x01, false},
    {"Repeat test", ServiceScreen::DebugPage,
     [](BoardSide& b) {
       return DebugPage(b, [](EngineeringDebug& p) {
         p.OnTestStart("1");
         ::Feed(p, Frame(FrameClassCommand, 0x90, 0xFF));
         ::Feed(p, Frame(FrameClassCommand, 0x01, 0xFF));
       });
     },
     [](Screen& s) { Page(s).OnTestStart("1"); }, FrameClassCommand, 0x11, false},
    {"Machine Reset", ServiceScreen::DebugPage,
     [](BoardSide& b) { return DebugPage(b, [](EngineeringDebug& p) { p.OnMachineReset(); }); },
     [](Screen& s) { Page(s).OnMachineReset(); }, FrameClassCommand, 0xFF, true},
    {"Exit after a step", ServiceScreen::DebugPage,
     [](BoardSide& b) {
       return DebugPage(b, [](EngineeringDebug& p) {
         p.OnStep(0, 0, "3");
         p.OnExit(ZeroNeedles());
       });
     },
     [](Screen& s) { Page(s).OnExit(ZeroNeedles()); }, FrameClassCommand, 0xFF, true},
    {"Needle", ServiceScreen::Mechanics, [](BoardSide& b) { return Mechanics(b, [](MechCheck& m) { m.SendCheck(0); }); },
     [](Screen& s) { Mech(s).SendCheck(0); }, FrameClassCommand, 0x60, false},
    {"Pressure Syringe", ServiceScreen::Mechanics,
     [](BoardSide& b) { return Mechanics(b, [](MechCheck& m) { m.SendCheck(3); }); },
     [](Screen& s) { Mech(s).SendCheck(3); }, FrameClassCommand, 0x63, false},
    {"Valve 3", ServiceScreen::Mechanics, [](BoardSide& b) { return Mechanics(b, [](MechCheck& m) { m.SendValve(3); }); },
     [](Screen& s) { Mech(s).SendValve(3); }, FrameClassCommand, 0x72, false},
    {"All Valves", ServiceScreen::Mechanics,
     [](BoardSide& b) { return Mechanics(b, [](MechCheck& m) { m.SendAllValves(); }); },
     [](Screen& s) { Mech(s).SendAllValves(); }, FrameClassCommand, 0x7B, false},
    {"Update", ServiceScreen::AdjustDownload, [](BoardSide& b) { return Download(b, 0); },
     [](Screen& s) { static_cast<AdjustDownload&>(*s.seq).Start(SomeValues()); }, FrameClassCommand, 0x80, false},
    {"Update", ServiceScreen::AdjustDownload, [](BoardSide& b) { return Download(b, 9); },
     [](Screen& s) { static_cast<AdjustDownload&>(*s.seq).Start(SomeValues()); }, FrameClassCommand, 0x89, false},
    {"Update", ServiceScreen::AdjustDownload, [](BoardSide& b) { return Download(b, 13); },
     [](Screen& s) { static_cast<AdjustDownload&>(*s.seq).Start(SomeValues()); }, FrameClassCommand, 0xB3, false},
};

enum class Fate { Answered, Withheld, Late };
const char* FateName(Fate f) { return f == Fate::Answered ? "answered" : f == Fate::Withheld ? "withheld" : "late"; }

std::string Name(uint8_t cls, uint8_t command) {
  char b[8];
  std::snprintf(b, sizeof b, "%02X %02X", cls, command);
  return b;
}

TEST(BoardGiveUps, EveryOperationGivenUpIsResetBeforeAnythingElseAndTold) {
  AppSettings.LanguageIndex = 1;
  SequenceFolder folder;
  const std::vector<uint8_t> key = Frame(FrameClassStatus, 0xFF);
  const std::string resetUnanswered = "No reply from the analyzer to the reset; the screen can be left!";
  for (const Operation& op : kOperations) {
    const ServiceWaitRule* rule = ServiceWaitOf(op.screen, op.cls, op.command);
    const ServiceWaitRule* resetRule = ServiceWaitOf(op.screen, FrameClassCommand, 0xFF, /*afterGiveUp=*/true);
    ASSERT_NE(rule, nullptr) << op.name;
    ASSERT_NE(resetRule, nullptr) << op.name;
    EXPECT_EQ(rule->end, op.isReset ? ServiceGiveUp::TellNoSecondReset : ServiceGiveUp::ResetThenTell) << op.name;
    for (Fate fate : {Fate::Answered, Fate::Withheld, Fate::Late}) {
      SCOPED_TRACE(std::string(op.name) + " (" + Name(op.cls, op.command) + "), " + FateName(fate));
      BoardSide b;
      Screen s = op.start(b);
      ASSERT_FALSE(b.sent.empty());
      ASSERT_EQ(CommandName(b.sent.back()), Name(op.cls, op.command));
      const size_t atStart = b.sent.size();
      const size_t messagesAtStart = b.messages.size();
      s.Feed(key);
      s.Advance(rule->deadlineMs - 1);
      s.Feed(key);
      EXPECT_EQ(b.sent.size(), atStart) << "sent before the deadline";
      EXPECT_EQ(b.messages.size(), messagesAtStart);
      EXPECT_FALSE(s.free());
      if (fate == Fate::Answered) {
        for (int i = 0; i < 16 && !s.free(); ++i) s.Feed(Frame(b.sent.back()[1], b.sent.back()[2], 0xFF));
        EXPECT_TRUE(s.free());
        const std::vector<std::string> sent = b.Commands();
        EXPECT_EQ(std::count(sent.begin(), sent.end(), "AA FF"), op.isReset ? 1 : 0);
        for (const std::string& m : b.messages) EXPECT_EQ(m.find("No reply"), std::string::npos) << m;
        continue;
      }
      s.Advance(1);
      if (op.isReset) {
        // The reset itself unanswered: no second one; the screen takes commands again (an exit
        // that waited closes) and says it can be left.
        EXPECT_EQ(b.sent.size(), atStart);
        ASSERT_EQ(b.messages.size(), messagesAtStart + 1);
        EXPECT_EQ(b.messages.back(), resetUnanswered);
        EXPECT_TRUE(s.free());
        s.Feed(Frame(FrameClassCommand, 0xFF, 0xFF));  // late: changes nothing
        EXPECT_EQ(b.sent.size(), atStart);
        continue;
      }
      // Given up: the reset went out first, then the operator was told which operation.
      ASSERT_EQ(b.sent.size(), atStart + 1);
      EXPECT_EQ(b.Commands().back(), "AA FF");
      ASSERT_EQ(b.messages.size(), messagesAtStart + 1);
      EXPECT_EQ(b.messages.back(), GivenUpBox(op.name));
      EXPECT_EQ(b.sentAtMessage.back(), atStart + 1);
      EXPECT_FALSE(s.free());
      // Keys, the same button and a late answer meanwhile: nothing goes to the board.
      s.Feed(key);
      op.again(s);
      if (fate == Fate::Late) s.Feed(Frame(op.cls, op.command, 0xFF));
      EXPECT_EQ(b.sent.size(), atStart + 1);
      EXPECT_FALSE(s.free());
      if (fate == Fate::Late) {
        s.Feed(Frame(FrameClassCommand, 0xFF, 0xFF));  // the reset's answer
        EXPECT_TRUE(s.free());
        EXPECT_NE(b.LastMessage(), resetUnanswered);
      } else {
        s.Advance(resetRule->deadlineMs - 1);
        EXPECT_FALSE(s.free());
        s.Advance(1);
        EXPECT_EQ(b.LastMessage(), resetUnanswered);
        EXPECT_TRUE(s.free());
      }
      EXPECT_EQ(b.sent.size(), atStart + 1) << "a second reset";
      const std::vector<std::string> sent = b.Commands();
      EXPECT_EQ(std::set<std::string>(sent.begin(), sent.end()).size(), sent.size()) << "a frame sent twice";
      // The screen takes the operation again.
      op.again(s);
      EXPECT_EQ(b.sent.size(), atStart + 2);
    }
  }
}

// The table has a row for every wait these screens open, with its deadline and what is seen.
TEST(BoardGiveUps, TheTableOfWaitsNamesEveryServiceWait) {
  size_t n = 0;
  const ServiceWaitRule* rules = ServiceWaitRules(&n);
  ASSERT_GT(n, 0u);
  for (size_t i = 0; i < n; ++i) {
    EXPECT_GT(rules[i].deadlineMs, 0) << rules[i].name;
    EXPECT_FALSE(rules[i].seen.empty()) << rules[i].name;
  }
  // By hand: a needle position 10 s, a mechanics check 60 s, a download step 10 s, a maintenance
  // operation 180 s, the repeat test's steps a count's 120 s, the reset after a give-up 28 s.
  EXPECT_EQ(ServiceWaitOf(ServiceScreen::DebugPage, FrameClassDebug, 0x11)->deadlineMs, 10000);
  EXPECT_EQ(ServiceWaitOf(ServiceScreen::DebugPage, FrameClassCommand, 0x01)->deadlineMs, 120000);
  EXPECT_EQ(ServiceWaitOf(ServiceScreen::Mechanics, FrameClassCommand, 0x7A)->deadlineMs, 60000);
  EXPECT_EQ(ServiceWaitOf(ServiceScreen::AdjustDownload, FrameClassCommand, 0xB2)->deadlineMs, 10000);
  EXPECT_EQ(ServiceWaitOf(ServiceScreen::MaintenanceMenu, FrameClassCommand, 0x20)->deadlineMs, 180000);
  for (ServiceScreen screen : {ServiceScreen::MaintenanceMenu, ServiceScreen::DebugPage, ServiceScreen::Mechanics,
                               ServiceScreen::AdjustDownload})
    EXPECT_EQ(ServiceWaitOf(screen, FrameClassCommand, 0xFF, true)->deadlineMs, 28000);
  // A status question opens no wait.
  EXPECT_EQ(ServiceWaitOf(ServiceScreen::DebugPage, FrameClassStatus, 0x81), nullptr);
}

}  // namespace
