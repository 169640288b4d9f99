// The maintenance menu: the operations and their replies, the gain chain, the reagent booked,
// refusals, damaged frames, the soak with its count-down, and the time-outs that keep the menu
// leavable; first on the menu's logic, then on the screen against the board simulator.
#include <algorithm>
#include <cmath>

#include "analyzer/board_port.h"
#include "analyzer/command_catalogue.h"
#include "analyzer/reagent.h"
#include "analyzer/sequences/process_values.h"
#include "core/ado_conn.h"
#include "core/app_settings.h"
#include "platform/ui/messages.h"
#include "service/maintenance_menu.h"
#include "service/service_sel.h"
#include "service_fixture.h"

using namespace service;
using analyzer::FrameClassCommand;
using analyzer::FrameClassFault;
using analyzer::FrameClassStatus;

namespace {

class MenuHost : public Recorder, public MaintenanceHost {
 public:
  void SetProgress(const std::string& t) override { progress = t; }
  void SetCountdown(const std::string& t) override { countdown = t; }
  bool AskOkCancel(const std::string& t) override {
    questions.push_back(t);
    return answer;
  }
  void StartSoakTimer() override { timer = true; }
  void StopSoakTimer() override { timer = false; }
  std::string progress, countdown;
  std::vector<std::string> questions;
  bool answer = true;
  bool timer = false;
};

class MenuTest : public ::testing::Test {
 protected:
  void SetUp() override { conn.Connect(); }
  void TearDown() override { conn.Disconnect(); }
  void Reply(uint8_t cls, uint8_t command, uint8_t p1 = 0xFF, bool bad = false) {
    Feed(menu, Frame(cls, command, p1, 0, bad));
  }
  SequenceFolder folder;
  CADOConn conn;
  MenuHost host;
  MaintenanceMenu menu{host, &conn};
};

TEST_F(MenuTest, MachineResetSendsItsFrameAndItsAcknowledgementEndsTheWait) {
  AppSettings.LanguageIndex = 1;
  menu.OnMachineReset();
  ASSERT_EQ(host.sent.size(), 1u);
  EXPECT_EQ(Hex(host.sent[0]), "7E AA FF 00 00 00 00 00 00 00 00 00 55 E7");
  EXPECT_FALSE(menu.idle());
  Reply(FrameClassCommand, 0xFF);
  EXPECT_TRUE(menu.idle());
  EXPECT_EQ(host.messages, (std::vector<std::string>{"Operation finished!"}));
}

TEST_F(MenuTest, EachOperationSendsItsCommandShowsItsTextAndEndsOnItsOwnAcknowledgement) {
  struct Case {
    void (MaintenanceMenu::*press)();
    uint8_t command;
    const char* progress;
  } cases[] = {
      {&MaintenanceMenu::OnDrainChambers, 0x20, "Draining Chambers,please wait..."},
      {&MaintenanceMenu::OnBackFlush, 0x10, "Back Flush,please wait..."},
      {&MaintenanceMenu::OnRemoveBlockage, 0x52, "Remove clogging,please wait..."},
      {&MaintenanceMenu::OnDrainPipeline, 0x30, "Draining pipeline,please wait..."},
      {&MaintenanceMenu::OnCleanChambers, 0x40, "Cleaning chambers,please wait..."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.progress);
    MenuHost h;
    MaintenanceMenu m(h, &conn);
    (m.*c.press)();
    ASSERT_EQ(h.sent.size(), 1u);
    EXPECT_EQ(h.sent[0][1], FrameClassCommand);
    EXPECT_EQ(h.sent[0][2], c.command);
    EXPECT_EQ(h.progress, c.progress);
    // An acknowledgement of another command is not this operation's end.
    Feed(m, Frame(FrameClassCommand, static_cast<uint8_t>(c.command == 0x40 ? 0x20 : 0x40), 0xFF));
    EXPECT_FALSE(m.idle());
    EXPECT_TRUE(h.messages.empty());
    Feed(m, Frame(FrameClassCommand, c.command, 0xFF));
    EXPECT_TRUE(m.idle());
    EXPECT_EQ(h.progress, "");
    EXPECT_EQ(h.LastMessage(), "Operation finished!");
  }
}

TEST_F(MenuTest, ASecondPressWhileBusyIsRefusedAndSendsNothing) {
  menu.OnDrainChambers();
  menu.OnDrainChambers();
  EXPECT_EQ(host.sent.size(), 1u);
  EXPECT_EQ(host.messages, (std::vector<std::string>{"Operation not finished!"}));
  EXPECT_FALSE(menu.CanExit());
}

namespace {
// Notes how many frames had gone out when each message was shown.
class OrderHost : public MenuHost {
 public:
  void Message(const std::string& text, analyzer::BoxIcon icon) override {
    MenuHost::Message(text, icon);
    sentAtMessage.push_back(sent.size());
  }
  std::vector<size_t> sentAtMessage;
};
}  // namespace

// A frame that fails its check is told and the board is told of it, but nothing is taken from
// it: it may be the operation's acknowledgement, or a status report sent while the board still
// drains. The operation stays awaited: a second operation (or Exit) is refused meanwhile, so
// nothing goes to a board still at work, and only the operation's own acknowledgement ends it.
// An acknowledgement that was itself the damaged frame leaves the operation to its time: given
// up then, the reset goes out before the operator is told.
TEST_F(MenuTest, ADamagedFrameIsToldAndLeavesTheOperationAwaited) {
  AppSettings.LanguageIndex = 1;
  const struct {
    const char* name;
    uint8_t cls, command, status;
  } frames[] = {{"a status report", FrameClassStatus, 0x84, 0x00}, {"the acknowledgement", FrameClassCommand, 0x20, 0xFF}};
  for (const auto& f : frames) {
    SCOPED_TRACE(f.name);
    OrderHost h;
    MaintenanceMenu m(h, &conn);
    m.OnDrainChambers();
    Feed(m, Frame(f.cls, f.command, f.status, 0, /*bad=*/true));
    EXPECT_EQ(h.messages, (std::vector<std::string>{"Checksum error"}));
    ASSERT_EQ(h.sent.size(), 2u);
    EXPECT_EQ(Hex(h.sent[1]), "7E DD 00 00 00 00 00 00 00 00 00 00 DD E7");
    EXPECT_FALSE(m.idle());
    m.OnDrainChambers();  // the second Drain: refused, nothing sent
    EXPECT_FALSE(m.CanExit());
    EXPECT_EQ(h.Commands(), (std::vector<std::string>{"AA 20", "DD 00"}));
    EXPECT_EQ(h.messages, (std::vector<std::string>{"Checksum error", "Operation not finished!", "Operation not finished!"}));
    if (f.cls == FrameClassStatus) {
      // The drain's own acknowledgement finishes it.
      Feed(m, Frame(FrameClassCommand, 0x20, 0xFF));
      EXPECT_TRUE(m.idle());
      EXPECT_EQ(h.LastMessage(), "Operation finished!");
      EXPECT_EQ(h.sent.size(), 2u);
    } else {
      AdvanceAndPoll(m, MaintenanceMenu::kOperationTimeoutMs);
      EXPECT_EQ(h.Commands(), (std::vector<std::string>{"AA 20", "DD 00", "AA FF"}));
      EXPECT_EQ(h.LastMessage(), GivenUpBox("Drain Chambers"));
      EXPECT_EQ(h.sentAtMessage.back(), 3u);  // the reset went out first
      Feed(m, Frame(FrameClassCommand, 0xFF, 0xFF));
      EXPECT_TRUE(m.idle());
    }
    EXPECT_TRUE(m.CanExit());
  }
}

// An operation the board does not answer in time is given up: the board is reset before the
// operator is told (so the box holds nothing back), and the message names the operation. The
// menu takes nothing else until the reset is answered; a reset not answered either is given up in
// its turn, said, and the menu can be left or used again.
TEST_F(MenuTest, AnOperationNeverAnsweredIsFollowedByAResetBeforeTheMessage) {
  AppSettings.LanguageIndex = 1;
  for (const bool resetAnswered : {true, false}) {
    SCOPED_TRACE(resetAnswered ? "the reset answered" : "the reset not answered either");
    OrderHost h;
    MaintenanceMenu m(h, &conn);
    m.OnBackFlush();
    AdvanceAndPoll(m, MaintenanceMenu::kOperationTimeoutMs - 1000);
    EXPECT_FALSE(m.idle());
    EXPECT_TRUE(h.messages.empty());
    AdvanceAndPoll(m, 1000);
    EXPECT_EQ(h.Commands(), (std::vector<std::string>{"AA 10", "AA FF"}));
    ASSERT_EQ(h.messages.size(), 1u);
    EXPECT_EQ(h.messages[0], GivenUpBox("Back Flush"));
    EXPECT_EQ(h.sentAtMessage[0], 2u);  // the reset went out first
    EXPECT_FALSE(m.idle());
    m.OnDrainChambers();  // refused while the reset is awaited
    EXPECT_EQ(h.sent.size(), 2u);
    if (resetAnswered) {
      Feed(m, Frame(FrameClassCommand, 0xFF, 0xFF));
      EXPECT_EQ(h.messages.size(), 2u);  // only the refusal: no "Operation finished!"
    } else {
      AdvanceAndPoll(m, MaintenanceMenu::kResetTimeoutMs);
      EXPECT_EQ(h.LastMessage(), "No reply from the analyzer to the reset; the menu can be left!");
    }
    EXPECT_TRUE(m.idle());
    EXPECT_TRUE(m.CanExit());
    m.OnDrainChambers();
    EXPECT_EQ(h.Commands().back(), "AA 20");
  }
}

// Every operation of the menu, its answer withheld, answered only after its deadline, or answered
// in time, with the analyzer's count key pressed while it runs and after it. Whatever the board
// does: a key report starts nothing; an operation given up is told, by its name, only once the
// reset after it is on its way, and nothing but that reset goes to the board until the reset is
// answered; an operation answered in time is followed by no reset.
TEST_F(MenuTest, EveryOperationGivenUpIsResetBeforeAnythingElseAndTold) {
  AppSettings.LanguageIndex = 1;
  const struct {
    const char* name;
    void (MaintenanceMenu::*start)();
    uint8_t command;
  } operations[] = {{"Drain Chambers", &MaintenanceMenu::OnDrainChambers, 0x20},
                    {"Clean Chambers", &MaintenanceMenu::OnCleanChambers, 0x40},
                    {"Drain pipeline", &MaintenanceMenu::OnDrainPipeline, 0x30},
                    {"Back Flush", &MaintenanceMenu::OnBackFlush, 0x10},
                    {"Remove Blockage", &MaintenanceMenu::OnRemoveBlockage, 0x52},
                    {"High voltage pulse", &MaintenanceMenu::OnHighVoltagePulse, 0x53},
                    {"Machine Reset", &MaintenanceMenu::OnMachineReset, 0xFF}};
  enum class Fate { Answered, Withheld, Late };
  const std::vector<uint8_t> key = Frame(FrameClassStatus, 0xFF);
  analyzer::Reagents().volumes().ReagentAlarmType = 1;  // no volume check before cleaning
  for (const auto& op : operations) {
    for (Fate fate : {Fate::Answered, Fate::Withheld, Fate::Late}) {
      SCOPED_TRACE(std::string(op.name) + (fate == Fate::Answered ? ", answered" : fate == Fate::Withheld ? ", withheld" : ", late"));
      OrderHost h;
      MaintenanceMenu m(h, &conn);
      (m.*op.start)();
      ASSERT_FALSE(h.sent.empty());
      EXPECT_EQ(h.sent[0][2], op.command);
      Feed(m, key);
      AdvanceAndPoll(m, 5000);
      Feed(m, key);
      EXPECT_EQ(h.sent.size(), 1u) << "a key report made the menu send something";
      if (fate == Fate::Answered) {
        Feed(m, Frame(FrameClassCommand, op.command, 0xFF));
        // The pulse sends its gains after it, each answered in turn.
        for (int i = 0; i < 8 && !m.idle(); ++i) Feed(m, Frame(FrameClassCommand, h.sent.back()[2], 0xFF));
        EXPECT_TRUE(m.idle());
        const std::vector<std::string> sent = h.Commands();
        EXPECT_EQ(std::count(sent.begin(), sent.end(), "AA FF"), op.command == 0xFF ? 1 : 0);
        EXPECT_EQ(h.LastMessage(), "Operation finished!");
        continue;
      }
      const size_t before = h.sent.size();
      AdvanceAndPoll(m, MaintenanceMenu::kOperationTimeoutMs);
      if (op.command == 0xFF) {
        // The machine reset is the reset: unanswered, it is not followed by another one; the
        // menu says so and can be left or used again.
        EXPECT_EQ(h.sent.size(), before);
        ASSERT_EQ(h.messages.size(), 1u);
        EXPECT_EQ(h.messages[0], "No reply from the analyzer to the reset; the menu can be left!");
        EXPECT_TRUE(m.idle());
        continue;
      }
      ASSERT_EQ(h.sent.size(), before + 1);
      EXPECT_EQ(h.Commands().back(), "AA FF");
      ASSERT_EQ(h.messages.size(), 1u);
      EXPECT_EQ(h.messages[0], GivenUpBox(op.name));
      EXPECT_EQ(h.sentAtMessage[0], before + 1);
      // Keys and buttons meanwhile: nothing goes to the board.
      Feed(m, key);
      m.OnDrainChambers();
      // A late answer (the machine reset's is the reset's own).
      if (fate == Fate::Late && op.command != 0xFF) Feed(m, Frame(FrameClassCommand, op.command, 0xFF));
      EXPECT_EQ(h.sent.size(), before + 1);
      EXPECT_FALSE(m.idle());
      Feed(m, Frame(FrameClassCommand, 0xFF, 0xFF));  // the reset's answer
      EXPECT_TRUE(m.idle());
      EXPECT_NE(h.LastMessage(), "Operation finished!");
    }
  }
}

TEST_F(MenuTest, ARefusedCommandIsSentAgainAFewTimesThenReported) {
  menu.OnDrainPipeline();
  // Five repeats are allowed; the sixth refusal ends the operation with a message.
  for (int i = 0; i < 5; ++i) {
    Reply(FrameClassFault, 0x30, 0xFF);
    ASSERT_EQ(host.sent.size(), static_cast<size_t>(i + 2));
    EXPECT_EQ(Hex(host.sent.back()), "7E AA 30 00 00 00 00 00 00 00 00 00 9A E7");
    EXPECT_FALSE(menu.idle());
  }
  Reply(FrameClassFault, 0x30, 0xFF);
  EXPECT_EQ(host.sent.size(), 6u);
  EXPECT_TRUE(menu.idle());
  EXPECT_EQ(host.LastMessage(), RefusedText(1));
}

TEST_F(MenuTest, ARefusalOfACommandThatIsNotRepeatedOnlyEndsTheWait) {
  menu.OnRemoveBlockage();
  Reply(FrameClassFault, 0x52, 0xFF);
  EXPECT_EQ(host.sent.size(), 1u);
  EXPECT_TRUE(menu.idle());
  EXPECT_TRUE(host.messages.empty());
}

TEST_F(MenuTest, TheHighVoltagePulseSendsTheEightStoredGainsInTurn) {
  RawExec("update EngineeringAdjust set ZYDW1=10,ZYDW2=11,ZYDW3=12,ZYDW4=2454,MKDYDW1=14,MKDYDW2=15,MKDYDW3=16,"
          "MKDYDW4=17");
  menu.Load();
  menu.OnHighVoltagePulse();
  EXPECT_EQ(host.sent.back()[2], 0x53);
  Reply(FrameClassCommand, 0x53);
  const uint8_t expected[8] = {10, 11, 12, 2454 & 0xFF, 14, 15, 16, 17};
  for (int i = 0; i < 8; ++i) {
    ASSERT_EQ(host.sent.size(), static_cast<size_t>(i + 2));
    EXPECT_EQ(host.sent.back()[2], 0x80 + i);
    EXPECT_EQ(host.sent.back()[3], expected[i]);
    EXPECT_TRUE(host.messages.empty());
    EXPECT_FALSE(menu.idle());
    Reply(FrameClassCommand, static_cast<uint8_t>(0x80 + i));
  }
  EXPECT_EQ(host.messages, (std::vector<std::string>{"Operation finished!"}));
  EXPECT_TRUE(menu.idle());
}

TEST_F(MenuTest, RemoveBlockageAndCleanChambersBookTheirReagent) {
  analyzer::ReagentVolumes& v = analyzer::Reagents().volumes();
  v.DiluentVol = 500.0f;
  v.CleanerVol = 200.0f;
  menu.OnRemoveBlockage();
  Reply(FrameClassCommand, 0x52);
  EXPECT_NEAR(v.DiluentVol, 500.0 - 17.74, 1e-3);
  EXPECT_NEAR(v.CleanerVol, 200.0 - 11.52, 1e-3);
  v.DiluentVol = 500.0f;
  v.CleanerVol = 200.0f;
  menu.OnCleanChambers();
  Reply(FrameClassCommand, 0x40);
  EXPECT_NEAR(v.DiluentVol, 500.0 - 17.68, 1e-3);
  EXPECT_NEAR(v.CleanerVol, 200.0 - 11.55, 1e-3);
}

// Clean chambers ended without its acknowledgement: given up (time-out, its answer damaged and
// then the time-out, coupler fault) it is booked once, for the board may have cleaned, and its
// late acknowledgement adds nothing; refused by the board it was not done and is not booked.
TEST_F(MenuTest, CleanChambersGivenUpIsBookedOnceAndARefusalIsNot) {
  enum End { TimeOut, Damaged, Coupler, Refused };
  struct Case {
    End end;
    bool booked;
  };
  const Case cases[] = {{TimeOut, true}, {Damaged, true}, {Coupler, true}, {Refused, false}};
  analyzer::ReagentVolumes& v = analyzer::Reagents().volumes();
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.end));
    v.DiluentVol = 500.0f;
    v.CleanerVol = 200.0f;
    menu.OnCleanChambers();
    switch (c.end) {
      case TimeOut:
        AdvanceAndPoll(menu, MaintenanceMenu::kOperationTimeoutMs);
        Reply(FrameClassCommand, 0xFF);  // the reset after the give-up, answered
        break;
      case Damaged:
        Reply(FrameClassCommand, 0x40, 0xFF, /*bad=*/true);
        AdvanceAndPoll(menu, MaintenanceMenu::kOperationTimeoutMs);
        Reply(FrameClassCommand, 0xFF);  // the reset after the give-up, answered
        break;
      case Coupler: Reply(FrameClassFault, 0xA8, 0x02); break;
      case Refused: Reply(FrameClassFault, 0x40, 0x01); break;
    }
    ASSERT_TRUE(menu.idle());
    Reply(FrameClassCommand, 0x40);  // the late acknowledgement
    // 17.68 mL of diluent and 11.55 mL of cleanser when booked.
    EXPECT_NEAR(v.DiluentVol, c.booked ? 500.0 - 17.68 : 500.0, 1e-3);
    EXPECT_NEAR(v.CleanerVol, c.booked ? 200.0 - 11.55 : 200.0, 1e-3);
    EXPECT_NE(host.LastMessage(), "Operation finished!");
  }
}

TEST_F(MenuTest, CleanChambersChecksTheCountedVolumesInVolumeModeOnly) {
  analyzer::ReagentVolumes& v = analyzer::Reagents().volumes();
  v.DiluentVol = 20.0f;
  v.CleanerVol = 30.0f;
  v.ReagentAlarmType = 0;
  menu.OnCleanChambers();
  EXPECT_TRUE(host.sent.empty());
  EXPECT_EQ(host.messages, (std::vector<std::string>{"Diluent not enough!"}));
  v.CleanerVol = 10.0f;
  menu.OnCleanChambers();
  EXPECT_EQ(host.LastMessage(), "Diluent Cleanser not enough!");
  v.ReagentAlarmType = 1;
  menu.OnCleanChambers();
  ASSERT_EQ(host.sent.size(), 1u);
  EXPECT_EQ(host.sent[0][2], 0x40);
}

TEST_F(MenuTest, TheEngineerButtonsAskForTheEngineerLevel) {
  const struct {
    uint8_t level;
    bool allowed;
  } cases[] = {{0, false}, {1, false}, {2, true}, {3, true}};
  for (const auto& c : cases) {
    MenuHost h;
    MaintenanceMenu m(h, &conn);
    AppSettings.UserLevel = c.level;
    EXPECT_EQ(m.Allowed({MenuCheck::Busy, MenuCheck::Level, MenuCheck::Soaking}), c.allowed) << int(c.level);
    EXPECT_EQ(h.messages.empty(), c.allowed);
    if (!c.allowed) {
      EXPECT_EQ(h.messages[0], "Your identity doesn't have this authority!");
    }
  }
}

TEST_F(MenuTest, SensorReportsWarnWithoutEndingTheOperation) {
  menu.OnDrainChambers();
  Reply(FrameClassStatus, 0x85, 0x01);
  EXPECT_EQ(host.messages, (std::vector<std::string>{"Diluent not enough!"}));
  EXPECT_FALSE(menu.idle());
  Reply(FrameClassStatus, 0x85, 0x00);
  EXPECT_EQ(host.messages.size(), 1u);
  EXPECT_FALSE(menu.idle());
}

TEST_F(MenuTest, ACouplerFaultIsShownAndEndsTheOperation) {
  menu.OnDrainChambers();
  Reply(FrameClassFault, 0xA8, 0x03);
  EXPECT_EQ(host.messages, (std::vector<std::string>{"The optical coupler of carriage abnormal"}));
  EXPECT_TRUE(menu.idle());
}

TEST_F(MenuTest, TheSoakDrainsWaitsForTheCleanserBackFlushesCountsDownAndCleans) {
  analyzer::Soak.IsOpenSoakTips = 1;
  analyzer::Soak.DeviceTestTimes = 57;
  analyzer::Soak.SetSoakTimes = 30;
  analyzer::Soak.TestsSinceAutoClean = 9;
  RawExec("update SysSetting set AutoCleanTime = 30, DeviceTestTimes = 57");
  menu.Load();
  menu.OnSoak();
  EXPECT_EQ(host.questions, (std::vector<std::string>{"Execute soaking procedure?"}));
  EXPECT_EQ(host.progress, "Executing soaking procedure...");
  EXPECT_EQ(host.Commands(), (std::vector<std::string>{"AA 20"}));
  EXPECT_FALSE(menu.CanExit());
  Reply(FrameClassCommand, 0x20);
  EXPECT_EQ(host.LastMessage(), "Please dispense 2ml of Concentrated Cleanser in each counting chamber.");
  EXPECT_EQ(host.Commands(), (std::vector<std::string>{"AA 20", "AA 10"}));
  EXPECT_EQ(host.progress, "Executing soaking procedure...");  // the back flush text is not shown
  Reply(FrameClassCommand, 0x10);
  EXPECT_TRUE(host.timer);
  host.messages.clear();
  EXPECT_FALSE(menu.CanExit());
  EXPECT_EQ(host.messages, (std::vector<std::string>{"Soaking operation not finished!"}));
  menu.OnSoakTick();
  EXPECT_EQ(host.countdown, "00: 9:59");
  for (int i = 1; i < 600; ++i) menu.OnSoakTick();
  EXPECT_EQ(host.countdown, "00: 0: 0");
  EXPECT_EQ(host.sent.size(), 2u);
  menu.OnSoakTick();  // the 601st tick ends the count-down
  EXPECT_FALSE(host.timer);
  EXPECT_EQ(host.Commands().back(), "AA 40");
  EXPECT_EQ(host.progress, "Cleaning chambers,please wait...");
  Reply(FrameClassCommand, 0x40);
  EXPECT_FALSE(menu.soaking());
  EXPECT_TRUE(menu.idle());
  EXPECT_EQ(host.LastMessage(), "Operation finished!");
  EXPECT_EQ(analyzer::Soak.DeviceTestTimes, 0u);
  EXPECT_EQ(analyzer::Soak.SoakDaysStartDate, "2026-3-5 9:30:0");
  EXPECT_EQ(RawScalar("select DeviceTestTimes from SysSetting"), "0");
  EXPECT_EQ(RawScalar("select SoakDaysStartDate from SysSetting"), "2026-3-5 9:30:0");
  EXPECT_EQ(analyzer::Soak.TestsSinceAutoClean, 0);
}

TEST_F(MenuTest, ASoakWithTheRemindersOffLeavesTheSoakRecordAlone) {
  analyzer::Soak.IsOpenSoakTips = 0;
  analyzer::Soak.DeviceTestTimes = 57;
  RawExec("update SysSetting set DeviceTestTimes = 57, SoakDaysStartDate = '2026-1-1 1:1:1'");
  menu.OnSoak();
  Reply(FrameClassCommand, 0x20);
  Reply(FrameClassCommand, 0x10);
  for (int i = 0; i < 601; ++i) menu.OnSoakTick();
  Reply(FrameClassCommand, 0x40);
  EXPECT_FALSE(menu.soaking());
  EXPECT_EQ(analyzer::Soak.DeviceTestTimes, 57u);
  EXPECT_EQ(RawScalar("select DeviceTestTimes from SysSetting"), "57");
  EXPECT_EQ(RawScalar("select SoakDaysStartDate from SysSetting"), "2026-1-1 1:1:1");
}

// A frame during the soak's count-down: a damaged one is told and leaves the soak running, its
// rinse sent at the end; a coupler fault (the board has stopped) is told and ends the soak: the
// count-down stops and no rinse goes to the stopped board, however many ticks still come.
TEST_F(MenuTest, AFrameDuringTheCountDownEndsTheSoakOnlyWhenTheBoardStopped) {
  const struct {
    const char* name;
    std::vector<uint8_t> frame;
    std::string told;
    bool soaking;  // after the frame
    std::vector<std::string> sent;  // after the soak's drain and back flush
  } cases[] = {
      {"damaged", Frame(FrameClassStatus, 0x84, 0x00, 0, /*badCheck=*/true), "Checksum error", true, {"DD 00", "AA 40"}},
      {"coupler fault", Frame(FrameClassFault, 0xA8, 0x03), "The optical coupler of carriage abnormal", false, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MenuHost h;
    MaintenanceMenu m{h, &conn};
    m.OnSoak();
    Feed(m, Frame(FrameClassCommand, 0x20, 0xFF));
    Feed(m, Frame(FrameClassCommand, 0x10, 0xFF));
    m.OnSoakTick();
    Feed(m, c.frame);
    EXPECT_EQ(h.LastMessage(), c.told);
    EXPECT_EQ(m.soaking(), c.soaking);
    EXPECT_EQ(h.timer, c.soaking);
    for (int i = 1; i < 601; ++i) m.OnSoakTick();
    const std::vector<std::string> all = h.Commands();
    EXPECT_EQ(std::vector<std::string>(all.begin() + 2, all.end()), c.sent);
  }
}

TEST_F(MenuTest, ASoakWhoseBoardStopsAnsweringCanBeLeft) {
  menu.OnSoak();
  AdvanceAndPoll(menu, MaintenanceMenu::kOperationTimeoutMs);
  EXPECT_FALSE(menu.soaking());
  // Left once the board has answered the reset after the give-up, or that reset is given up too.
  AdvanceAndPoll(menu, MaintenanceMenu::kResetTimeoutMs);
  EXPECT_TRUE(menu.CanExit());
}

TEST_F(MenuTest, CancelledQuestionsSendNothing) {
  host.answer = false;
  menu.OnSoak();
  menu.OnDrainPipeline();
  EXPECT_TRUE(host.sent.empty());
  EXPECT_FALSE(menu.soaking());
}

// ---- The screen against the board simulator.

class MenuScreenTest : public ServiceScreenTest {};

TEST_F(MenuScreenTest, DrainChambersRunsOnTheBoardAndTheMenuCloses) {
  CServiceSel screen(nullptr);
  std::string box;
  ASSERT_TRUE(d.RunScript([&] { screen.DoModal(); },
                          [&](ui::TestDriver& s) {
                            s.Press(CServiceSel::kDrainChambersId);
                            box = TakeBox(s);
                            s.Press(ui::IDCANCEL);
                          }));
  EXPECT_EQ(box, "Operation finished!");
  EXPECT_TRUE(screen.IsEnded());
  EXPECT_EQ(SimCommands(), (std::vector<std::string>{"AA 20"}));
}

TEST_F(MenuScreenTest, ASilentBoardKeepsTheMenuOnlyUntilTheTimeOut) {
  sim.SetSilent(true);
  CServiceSel screen(nullptr);
  std::string refused, timedOut, resetTimedOut;
  ASSERT_TRUE(d.RunScript([&] { screen.DoModal(); },
                          [&](ui::TestDriver& s) {
                            s.Press(CServiceSel::kBackFlushId);
                            s.Press(ui::IDCANCEL);
                            refused = TakeBox(s);
                            s.Advance(MaintenanceMenu::kOperationTimeoutMs + 1000);
                            timedOut = TakeBox(s);
                            s.Advance(MaintenanceMenu::kResetTimeoutMs + 1000);
                            resetTimedOut = TakeBox(s);
                            s.Press(ui::IDCANCEL);
                          }));
  EXPECT_EQ(refused, "Operation not finished!");
  EXPECT_EQ(timedOut, GivenUpBox("Back Flush"));
  EXPECT_EQ(resetTimedOut, "No reply from the analyzer to the reset; the menu can be left!");
  EXPECT_TRUE(screen.IsEnded());
}

// A second Drain, or Exit, while the drain runs is refused; the board's answer comes while the
// refusal is open. The refusal stays the box on top until it is answered, "Operation finished!"
// follows it, and the one Exit tap after that closes the menu.
TEST_F(MenuScreenTest, TheOutcomeOfAnOperationFollowsTheRefusalItMadeStale) {
  for (int secondTap : {CServiceSel::kDrainChambersId, int{ui::IDCANCEL}}) {
    SCOPED_TRACE(secondTap);
    sim.WithholdNext(0x20);
    CServiceSel screen(nullptr);
    std::vector<std::string> boxes;
    ASSERT_TRUE(d.RunScript([&] { screen.DoModal(); },
                            [&](ui::TestDriver& s) {
                              s.Press(CServiceSel::kDrainChambersId);
                              s.Press(secondTap);
                              ASSERT_TRUE(s.RunUntil([&] { return s.MessageBox() != nullptr; }, 3000));
                              Acknowledges(s, 0x20);
                              boxes = TakeBoxes(s);
                              s.Press(ui::IDCANCEL);
                              s.RunUntil([&] { return screen.IsEnded(); }, 1000);
                            }));
    EXPECT_EQ(boxes, (std::vector<std::string>{"Operation not finished!", "Operation finished!"}));
    EXPECT_TRUE(screen.IsEnded());
  }
}

// Clean chambers and remove blockage answered only after the menu's deadline: given up with
// "No reply" naming the operation (the board reset), the reagent the board may have used is booked then and stored, and the late
// answer shows nothing and books nothing more.
TEST_F(MenuScreenTest, AnOperationGivenUpIsBookedOnceAndItsLateAnswerBooksNothing) {
  struct Case {
    int button;
    uint8_t command;
    const char* stored;  // DiluentVol/LyseVol/CleanerVol: 10000, 1000, 1000 less the operation's use
  };
  const Case cases[] = {
      {CServiceSel::kCleanChambersId, 0x40, "9982.32/1000.00/988.45"},   // 17.68 mL diluent, 11.55 cleanser
      {CServiceSel::kRemoveBlockageId, 0x52, "9982.26/1000.00/988.48"},  // 17.74 and 11.52
  };
  const char* kVolumes = "select printf('%.2f/%.2f/%.2f', DiluentVol, LyseVol, CleanerVol) from SysSetting";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    ResetProcessValues();
    analyzer::Reagents().SetStore(&analyzer::DataStoreReagentStore());
    sim.WithholdNext(c.command);
    CServiceSel screen(nullptr);
    std::string given, atGiveUp, afterLate;
    std::vector<std::string> lateBoxes;
    ASSERT_TRUE(d.RunScript([&] { screen.DoModal(); },
                            [&](ui::TestDriver& s) {
                              s.Press(c.button);
                              s.Advance(MaintenanceMenu::kOperationTimeoutMs + 1000);
                              given = TakeBox(s);
                              atGiveUp = RawScalar(kVolumes);
                              Acknowledges(s, c.command);
                              lateBoxes = TakeBoxes(s);
                              afterLate = RawScalar(kVolumes);
                              s.Press(ui::IDCANCEL);
                            },
                            60000));
    EXPECT_EQ(given, MaintenanceMenu::UnansweredText(c.command, 1));
    EXPECT_EQ(atGiveUp, c.stored);
    EXPECT_TRUE(lateBoxes.empty());
    EXPECT_EQ(afterLate, c.stored);
    EXPECT_TRUE(screen.IsEnded());
  }
  analyzer::Reagents().SetStore(nullptr);
}

// The operation's acknowledgement arrives damaged: the checksum box, and the operation stays
// awaited (Exit refused), for nothing of a damaged frame is taken. At its time it is given up:
// the reset goes out before the operator is told, and the menu can be left at its answer.
TEST_F(MenuScreenTest, ADamagedAcknowledgementIsToldAndTheOperationEndsAtItsTimeWithAReset) {
  sim.CorruptNext(boardsim::Target::Ack);
  CServiceSel screen(nullptr);
  std::vector<std::string> boxes;
  bool freed = false;
  ASSERT_TRUE(d.RunScript([&] { screen.DoModal(); },
                          [&](ui::TestDriver& s) {
                            s.Press(CServiceSel::kRemoveBlockageId);
                            boxes.push_back(TakeBox(s));
                            sim.WaitForReceived(2, 3000);
                            s.Press(ui::IDCANCEL);
                            boxes.push_back(TakeBox(s));
                            s.Advance(MaintenanceMenu::kOperationTimeoutMs + 1000);
                            boxes.push_back(TakeBox(s));
                            freed = s.RunUntil([&] { return screen.menu()->idle(); }, 3000);
                            s.Press(ui::IDCANCEL);
                          }));
  EXPECT_EQ(boxes, (std::vector<std::string>{"Checksum error", "Operation not finished!",
                                             GivenUpBox("Remove Blockage")}));
  EXPECT_TRUE(freed);
  EXPECT_EQ(SimCommands(), (std::vector<std::string>{"AA 52", "DD 00", "AA FF"}));
  EXPECT_TRUE(screen.IsEnded());
}

TEST_F(MenuScreenTest, TheEngineerButtonsAreShownToEngineersOnly) {
  for (uint8_t level : {1, 2}) {
    AppSettings.UserLevel = level;
    CServiceSel screen(nullptr);
    bool debugVisible = false, adjustVisible = false;
    ASSERT_TRUE(d.RunScript([&] { screen.DoModal(); },
                            [&](ui::TestDriver& s) {
                              debugVisible = s.Visible(CServiceSel::kDebugId);
                              adjustVisible = s.Visible(CServiceSel::kAdjustId);
                              s.Press(ui::IDCANCEL);
                            }));
    EXPECT_EQ(debugVisible, level == 2);
    EXPECT_EQ(adjustVisible, level == 2);
  }
}

TEST_F(MenuScreenTest, AChildScreenRunsWithoutTheMenusPortAndTheMenuTalksAgainAfterwards) {
  CServiceSel screen(nullptr);
  std::vector<std::string> children;
  bool portFreeDuringChild = false;
  screen.SetChildRunner([&](const std::string& name) {
    children.push_back(name);
    // The board port is free for the child: another owner can open it.
    analyzer::CSerialPort other;
    portFreeDuringChild = analyzer::OpenBoardPort(other, analyzer::ByteSink{}) == 1;
    other.Close();
    return ui::IDCANCEL;
  });
  std::string box;
  ASSERT_TRUE(d.RunScript([&] { screen.DoModal(); },
                          [&](ui::TestDriver& s) {
                            s.Press(CServiceSel::kMechanicsId);
                            s.Press(CServiceSel::kDrainChambersId);
                            box = TakeBox(s);
                            s.Press(ui::IDCANCEL);
                          }));
  EXPECT_EQ(children, (std::vector<std::string>{"CMechCheckDlg"}));
  EXPECT_TRUE(portFreeDuringChild);
  EXPECT_EQ(box, "Operation finished!");
}

TEST_F(MenuScreenTest, InSensorModeTheMenuAsksForTheReagentsHalfASecondAfterOpening) {
  AppSettings.ReagentAlarmType = 1;
  analyzer::Reagents().volumes().ReagentAlarmType = 1;
  CServiceSel screen(nullptr);
  size_t before = 99, after = 0;
  ASSERT_TRUE(d.RunScript([&] { screen.DoModal(); },
                          [&](ui::TestDriver& s) {
                            before = sim.ReceivedCount();
                            s.Advance(500);
                            sim.WaitForReceived(1, 3000);
                            after = sim.ReceivedCount();
                            s.Press(ui::IDCANCEL);
                          }));
  EXPECT_EQ(before, 0u);
  EXPECT_EQ(after, 1u);
  EXPECT_EQ(SimCommands(), (std::vector<std::string>{"AA AA"}));
}

TEST_F(MenuScreenTest, TheSoakRunsOnTheBoardWithItsTenMinuteCountDown) {
  analyzer::Soak.IsOpenSoakTips = 1;
  CServiceSel screen(nullptr);
  std::vector<std::string> boxes;
  std::string firstTick, refusedDuringCountDown;
  ASSERT_TRUE(d.RunScript([&] { screen.DoModal(); },
                          [&](ui::TestDriver& s) {
                            s.Press(CServiceSel::kSoakId);
                            boxes.push_back(TakeBox(s));  // the question, answered OK
                            boxes.push_back(TakeBox(s));  // dispense the cleanser
                            s.RunUntil([&] { return screen.menu()->idle(); }, 3000);
                            s.Advance(1000);
                            firstTick = s.Text(CServiceSel::kCountdownId);
                            s.Press(CServiceSel::kDrainChambersId);
                            refusedDuringCountDown = TakeBox(s);
                            s.Advance(600000);
                            boxes.push_back(TakeBox(s));
                            s.Press(ui::IDCANCEL);
                          }));
  EXPECT_EQ(boxes, (std::vector<std::string>{"Execute soaking procedure?",
                                             "Please dispense 2ml of Concentrated Cleanser in each counting chamber.",
                                             "Operation finished!"}));
  EXPECT_EQ(firstTick, "00: 9:59");
  EXPECT_EQ(refusedDuringCountDown, "Soaking operation not finished!");
  EXPECT_EQ(SimCommands(), (std::vector<std::string>{"AA 20", "AA 10", "AA 40"}));
  EXPECT_EQ(RawScalar("select DeviceTestTimes from SysSetting"), "0");
  EXPECT_TRUE(screen.IsEnded());
}

}  // namespace
