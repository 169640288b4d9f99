// The test screen's buttons and count key as one function of what the screen is doing, and the
// screen over the board simulator where a reply came out of turn or a report was printed again:
// a late wake-up reply during a count gives back no button and sends nothing; a report printed
// again decides no soak reminder and no rinse again; after a count lost under a new number
// nothing of the previous sample is printed, retested or written under that number; an Exit click
// that raced the count key's question is dropped before the question shows.
#include <mutex>
#include <string>
#include <vector>

#include "analyzer/board_port.h"
#include "analyzer/command_catalogue.h"
#include "analyzer/frame.h"
#include "analyzer/sequences/process_values.h"
#include "analyzer/serial_port.h"
#include "controls/message_box_dlg.h"
#include "counted_sample.h"
#include "measurement/count_waits.h"
#include "measurement/patient/person_info.h"
#include "measurement/screen/screen_buttons.h"
#include "measurement/screen/sample_test_screen_texts.h"
#include "platform/ui/app.h"
#include "platform/ui/message_box.h"
#include "printing/thermal_printer.h"

using namespace measurement;

namespace {

// Each state the screen can be in, and the buttons worked out by hand from
// each button's refusals: Exit and Service refuse while the board is not ready ("Test in
// progress!") or a rinse runs and wait out the first seconds and the wake-up; ReTest refuses
// while the board is not ready; a count disables Mode, ReTest, Diluent, Print, Exit and Service;
// a report job disables Mode, ReTest, Profile, Print, Exit and Service; the stored result may be
// printed before the end of test; ReTest and Print need a result counted for the shown sample
// (none before the first count, none after a count lost under a new number) and Diluent its
// instruction screen; the key counts only when the board is idle, ready, in sample mode and no
// rinse runs.
TEST(TestScreenButtonRule, EachStateOffersWhatItsButtonsWouldDo) {
  struct Case {
    const char* name;
    TestScreenState state;
    // mode retest diluent profile print service exit key
    std::vector<bool> expected;
  };
  auto st = [](auto change) {
    TestScreenState s;  // idle, ready, in sample mode, whole blood
    s.shownResult = true;  // the shown sample's result is held
    s.diluentScreen = true;
    change(s);
    return s;
  };
  const Case cases[] = {
      {"idle and ready", st([](TestScreenState&) {}), {1, 1, 0, 1, 1, 1, 1, 1}},
      {"idle in pre-diluted mode", st([](TestScreenState& s) { s.preDiluted = true; }), {1, 1, 1, 1, 1, 1, 1, 1}},
      {"a count runs", st([](TestScreenState& s) { s.counting = true; s.ready = false; s.preDiluted = true; }),
       {0, 0, 0, 1, 0, 0, 0, 0}},
      {"result stored, end of test awaited", st([](TestScreenState& s) { s.finishing = true; s.ready = false; }),
       {0, 0, 0, 1, 1, 0, 0, 0}},
      {"the board settles after a count", st([](TestScreenState& s) { s.ready = false; }), {1, 0, 0, 1, 1, 0, 0, 0}},
      {"reset after a fault awaited", st([](TestScreenState& s) { s.resetAwaited = true; s.ready = false; }),
       {0, 0, 0, 1, 0, 0, 0, 0}},
      {"automatic rinse", st([](TestScreenState& s) { s.rinse = true; }), {1, 1, 0, 1, 1, 0, 0, 0}},
      {"a report prints", st([](TestScreenState& s) { s.reportPrinting = true; }), {0, 0, 0, 0, 0, 0, 0, 1}},
      {"a report prints during a count", st([](TestScreenState& s) { s.reportPrinting = true; s.counting = true; s.ready = false; }),
       {0, 0, 0, 0, 0, 0, 0, 0}},
      {"first seconds of the screen", st([](TestScreenState& s) { s.startupPause = true; }), {1, 1, 0, 1, 1, 0, 0, 1}},
      {"stand-by and wake-up", st([](TestScreenState& s) { s.standBy = true; }), {1, 1, 0, 1, 1, 0, 0, 0}},
      {"wake-up given up, the board may still rinse", st([](TestScreenState& s) { s.boardRestoring = true; }),
       {1, 1, 0, 1, 1, 0, 0, 1}},
      {"not yet in sample mode", st([](TestScreenState& s) { s.sampleMode = false; }), {1, 1, 0, 1, 1, 1, 1, 0}},
      {"a box over the screen", st([](TestScreenState& s) { s.modalOpen = true; }), {0, 0, 0, 0, 0, 0, 0, 1}},
      {"being left", st([](TestScreenState& s) { s.leaving = true; }), {0, 0, 0, 0, 0, 0, 0, 0}},
      {"no result of the shown sample", st([](TestScreenState& s) { s.shownResult = false; }),
       {1, 0, 0, 1, 0, 1, 1, 1}},
      {"no result of the shown sample, pre-diluted",
       st([](TestScreenState& s) { s.shownResult = false; s.preDiluted = true; }), {1, 0, 1, 1, 0, 1, 1, 1}},
      {"no result of the shown sample, the board settles",
       st([](TestScreenState& s) { s.shownResult = false; s.ready = false; }), {1, 0, 0, 1, 0, 0, 0, 0}},
      {"pre-diluted without the diluent screen",
       st([](TestScreenState& s) { s.preDiluted = true; s.diluentScreen = false; }), {1, 1, 0, 1, 1, 1, 1, 1}},
      {"a result is being saved, the end of test awaited",
       st([](TestScreenState& s) { s.saving = true; s.finishing = true; s.ready = false; }), {0, 0, 0, 0, 0, 0, 0, 0}},
      {"a result is being saved, the board ready", st([](TestScreenState& s) { s.saving = true; }),
       {0, 0, 0, 0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TestScreenButtons b = TestScreenButtonsFor(c.state);
    EXPECT_EQ((std::vector<bool>{b.mode, b.retest, b.diluent, b.profile, b.print, b.service, b.exit, b.countKey}),
              c.expected);
  }
}

// The status line says "Ready" only where the key would count, whatever the screen is doing:
// every combination of the state's flags is looked at.
TEST(TestScreenButtonRule, ReadyIsShownOnlyWhereTheKeyCounts) {
  bool TestScreenState::*const flags[] = {
      &TestScreenState::counting,     &TestScreenState::finishing,      &TestScreenState::resetAwaited,
      &TestScreenState::ready,        &TestScreenState::sampleMode,     &TestScreenState::rinse,
      &TestScreenState::reportPrinting, &TestScreenState::standBy,      &TestScreenState::boardRestoring,
      &TestScreenState::startupPause, &TestScreenState::modalOpen,      &TestScreenState::leaving,
      &TestScreenState::preDiluted,   &TestScreenState::shownResult,    &TestScreenState::diluentScreen,
      &TestScreenState::saving,       &TestScreenState::boardBack,      &TestScreenState::dispensing,
      &TestScreenState::keyHeld};
  const size_t n = sizeof flags / sizeof flags[0];
  size_t readyShown = 0;
  for (uint32_t bits = 0; bits < (1u << n); ++bits) {
    TestScreenState s;
    for (size_t i = 0; i < n; ++i) s.*flags[i] = (bits >> i) & 1u;
    const TestScreenButtons b = TestScreenButtonsFor(s);
    if (b.status != TestScreenStatus::Ready) continue;
    ++readyShown;
    ASSERT_TRUE(b.countKey) << "state bits " << bits;
  }
  EXPECT_GT(readyShown, 0u);
}

// The table of waits says what the screen allows while each wait is open; the screen's buttons
// come from the one rule. For each wait, the state it puts the screen in (worked out from what
// the screen does while it waits) must give what the table says.
TEST(TestScreenButtonRule, TheTableOfWaitsSaysWhatTheButtonRuleGives) {
  auto state = [](CycleWait w) {
    TestScreenState s;
    switch (w) {
      case CycleWait::None: break;
      case CycleWait::CountStart:
      case CycleWait::NextCount:
      case CycleWait::RunHeader:
      case CycleWait::Histogram: s.counting = true; s.ready = false; break;
      case CycleWait::EndOfTest: s.finishing = true; s.ready = false; break;
      case CycleWait::Reset: s.resetAwaited = true; s.ready = false; break;
      case CycleWait::Dispense: s.ready = false; s.preDiluted = true; break;
      case CycleWait::SampleMode: s.sampleMode = false; break;
      case CycleWait::Rinse: s.rinse = true; break;
      case CycleWait::Wake: s.standBy = true; break;
    }
    return s;
  };
  size_t count = 0;
  const WaitRule* rules = WaitRules(&count);
  for (size_t i = 0; i < count; ++i) {
    SCOPED_TRACE(rules[i].name);
    const TestScreenButtons b = TestScreenButtonsFor(state(rules[i].wait));
    EXPECT_EQ(b.countKey, rules[i].allows.countKey);
    EXPECT_EQ(b.exit, rules[i].allows.leave);
    EXPECT_EQ(b.service, rules[i].allows.leave);
    EXPECT_EQ(b.mode, rules[i].allows.mode);
  }
}

// The same for the waits on the program's own store: while a result is being saved (the board
// ready again after its end of test, the state in which the screen would otherwise take
// everything), the rule gives what the store wait's row says.
TEST(TestScreenButtonRule, TheTableOfStoreWaitsSaysWhatTheButtonRuleGives) {
  size_t count = 0;
  const StoreWaitRule* rules = StoreWaitRules(&count);
  ASSERT_GT(count, 0u);
  for (size_t i = 0; i < count; ++i) {
    SCOPED_TRACE(rules[i].name);
    EXPECT_EQ(&RuleOf(rules[i].wait), &rules[i]);
    EXPECT_GT(rules[i].tellAfterMs, 0);
    TestScreenState s;
    s.shownResult = true;
    s.saving = true;
    const TestScreenButtons b = TestScreenButtonsFor(s);
    EXPECT_EQ(b.countKey, rules[i].allows.countKey);
    EXPECT_EQ(b.exit, rules[i].allows.leave);
    EXPECT_EQ(b.service, rules[i].allows.leave);
    EXPECT_EQ(b.mode, rules[i].allows.mode);
  }
}

// The control and calibrator run screens: Exit refuses while a sample is on the board or a rinse
// runs; the result buttons refuse while a sample is on the board; both while a box the screen
// posted waits or stands.
TEST(RunScreenButtonRule, ExitWaitsForTheSampleAndTheRinseTheResultButtonsForTheSample) {
  const struct {
    RunScreenState state;
    bool exit, results;
  } cases[] = {
      {{false, false, false}, true, true},
      {{true, false, false}, false, false},
      {{false, true, false}, false, true},
      {{false, false, true}, false, false},
      {{false, false, false, true}, false, false},
  };
  for (const auto& c : cases) {
    const RunScreenButtons b = RunScreenButtonsFor(c.state);
    EXPECT_EQ(b.exit, c.exit);
    EXPECT_EQ(b.results, c.results);
  }
}

class ScreenButtons : public CountedSampleTest {
 protected:
  void TearDown() override {
    PrinterSetOutput(nullptr);
    PrinterResetState();
    CountedSampleTest::TearDown();
  }
};

// The wake-up after a stand-by is not answered within the wake timer's 40 s, so the timer ends
// it; a count starts, and only then does the board's wake-up reply come (AA 54 FF, put on the
// line at once). It gives back neither Exit nor Service and sends no AA 90 in the middle of the
// count.
TEST_F(ScreenButtons, ALateWakeUpReplyDuringACountGivesBackNoButtonAndSendsNothing) {
  Sql("update SysSetting set DormancyTime=1");
  CSampleTest screen(nullptr);
  screen.SetStandByRunner([] { return 0; });
  bool exitDuring = true, serviceDuring = true, counting = false;
  size_t before = 0, sampleModes = 99;
  ASSERT_TRUE(d.RunScript([&] { screen.DoModal(); },
                          [&](ui::TestDriver& s) {
                            ASSERT_TRUE(WaitReady(s, screen));
                            s.Advance(3100);
                            sim.WithholdNext(analyzer::cmd::Wake);
                            s.Advance(62000);  // stand-by, then the wake-up
                            ASSERT_TRUE(s.RunUntil([&] { return ReceivedSince(0, "AA 54"); }, 3000));
                            s.Advance(40100);  // the wake timer ends the stand-by
                            ASSERT_TRUE(s.RunUntil([&] { return !screen.standBy() && screen.ready(); }, 3000));
                            // The count's start is never acknowledged: the count stays on the board.
                            sim.WithholdNext(0x01);
                            sim.PressCountKey();
                            counting = s.RunUntil([&] { return screen.cycle().state() == CycleState::Starting; }, 20000);
                            before = sim.ReceivedCount();
                            sim.SendRawNow(Frame(0xAA, analyzer::cmd::Wake, {0xFF}));
                            s.RunUntil([] { return false; }, 300);
                            exitDuring = s.Enabled(IDC_EXIT);
                            serviceDuring = s.Enabled(IDC_SERVICE);
                            sampleModes = ReceivedTimes(before, "AA 90");
                            // The count ends by its time-out; the screen is left.
                            s.Advance(CountCycle::kCountTimeoutMs + 1000);
                            s.RunUntil([&] { return screen.ready() && s.Enabled(IDC_EXIT); }, 5000);
                            Leave(s, screen);
                          }));
  EXPECT_TRUE(counting);
  EXPECT_FALSE(exitDuring);
  EXPECT_FALSE(serviceDuring);
  EXPECT_EQ(sampleModes, 0u);
  EXPECT_TRUE(screen.IsEnded());
}

// The maintenance menu runs; the board port does not open again after it. The screen says so,
// stays without a link, and can still be left with Exit.
TEST_F(ScreenButtons, AfterTheMaintenanceMenuAScreenWithoutItsPortCanBeLeft) {
  CSampleTest screen(nullptr);
  const std::string lost = File("no-such-port");
  screen.SetServiceRunner([&lost] {
    ::setenv("QUORVEX_COM4", lost.c_str(), 1);  // the port is gone while the menu runs
    return 0;
  });
  std::string box;
  bool exitEnabled = false;
  ASSERT_TRUE(d.RunScript([&] { screen.DoModal(); },
                          [&](ui::TestDriver& s) {
                            ASSERT_TRUE(WaitReady(s, screen));
                            s.Advance(3100);
                            s.Press(IDC_SERVICE);
                            ASSERT_TRUE(s.RunUntil([&] { return s.MessageBox() != nullptr; }, 3000));
                            box = s.MessageBoxText();
                            s.AnswerMessageBox(ui::IDOK);
                            s.RunUntil([&] { return s.Enabled(IDC_EXIT); }, 1000);
                            exitEnabled = s.Enabled(IDC_EXIT);
                            s.Press(IDC_EXIT);
                            s.Advance(1600);
                            s.RunUntil([&] { return screen.IsEnded(); }, 3000);
                          }));
  EXPECT_EQ(box, "Failed to initialize communications COM4 port!");
  EXPECT_TRUE(screen.serviceOpen());
  EXPECT_TRUE(exitEnabled);
  EXPECT_TRUE(screen.IsEnded());
}

// A printer that takes every byte at once, and counts the reports it was sent.
class PaperPrinter : public ThermalOutput {
 public:
  size_t Send(const uint8_t* data, size_t len, int, bool* timedOut) override {
    std::lock_guard<std::mutex> l(m_);
    bytes_.append(reinterpret_cast<const char*>(data), len);
    *timedOut = false;
    return len;
  }
  // Every report begins with ESC 'U' 1.
  size_t Reports() {
    std::lock_guard<std::mutex> l(m_);
    const std::string start("\x1bU\x01", 3);
    size_t n = 0;
    for (size_t at = bytes_.find(start); at != std::string::npos; at = bytes_.find(start, at + 1)) ++n;
    return n;
  }

 private:
  std::mutex m_;
  std::string bytes_;
};

// The soak reminder and the automatic rinse are decided once per count, at its end: a report
// printed again afterwards (three times) shows no reminder and asks no rinse again, and each
// Print press prints.
TEST_F(ScreenButtons, AReportPrintedAgainDecidesNoReminderAndNoRinseAgain) {
  const struct {
    const char* name;
    const char* settings;
    const char* box;  // what the count's end says or asks
    int answer;
  } cases[] = {
      {"soak reminder due", "IsOpenSoakTips=1, SetSoakTimes=1, DeviceTestTimes=0, AutoCleanTime=0",
       "To ensure that the instrument continues to work effectively, please execute", ui::IDOK},
      {"rinse due, declined", "IsOpenSoakTips=0, AutoCleanTime=1", "System will rinse automatically", ui::IDCANCEL},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Sql("delete from Person");
    Sql(std::string("update SysSetting set PrintInstant=0, Printer=0, PrintFormat=1, ") + c.settings);
    analyzer::Soak = {};
    PaperPrinter paper;
    PrinterSetOutput(&paper);
    CSampleTest screen(nullptr);
    std::string atEnd;
    std::vector<std::string> afterPrints;
    size_t before = 0;
    ASSERT_TRUE(d.RunScript([&] { screen.DoModal(); },
                            [&](ui::TestDriver& s) {
                              ASSERT_TRUE(WaitReady(s, screen));
                              s.Advance(3100);
                              sim.PressCountKey();
                              ASSERT_TRUE(s.RunUntil([&] { return s.MessageBox() != nullptr; }, 15000));
                              atEnd = s.MessageBoxText();
                              s.AnswerMessageBox(c.answer);
                              ASSERT_TRUE(s.RunUntil([&] { return screen.ready() && s.Enabled(IDC_PRINT); }, 15000));
                              before = sim.ReceivedCount();
                              for (int i = 0; i < 3; ++i) {
                                s.Press(IDC_PRINT);
                                s.RunUntil([&] { return !screen.reportPrinting(); }, 30000);
                                screen.WaitForPrintJob(30000);
                                if (s.RunUntil([&] { return s.MessageBox() != nullptr; }, 500)) {
                                  afterPrints.push_back(s.MessageBoxText());
                                  s.AnswerMessageBox(c.answer);
                                }
                              }
                              Leave(s, screen);
                            }));
    PrinterSetOutput(nullptr);
    EXPECT_EQ(atEnd.rfind(c.box, 0), 0u) << atEnd;
    EXPECT_EQ(afterPrints, std::vector<std::string>{});
    EXPECT_EQ(paper.Reports(), 3u);
    EXPECT_EQ(ReceivedTimes(before, "AA 40"), 0u);
    EXPECT_TRUE(screen.IsEnded());
  }
}


// Sample 1 is counted (leukocytosis) and printed; sample 2's start is never acknowledged, its
// count is given up and the reset answered. The screen now shows number 2 and still holds
// sample 1's values: Print and ReTest are off, and a press that comes all the same prints
// nothing and is refused as for a sample without a result. Profile stays on for sample 2's
// patient, and a new group chosen there writes none of sample 1's values into sample 2's row.
// The same with sample 2's patient entered before its count (as an order would bring it).
// (The numbers are read from the screen: an entered patient's row may move the day's first one.)
TEST_F(ScreenButtons, AfterALostCountNothingOfThePreviousSampleGoesOutUnderTheShownNumber) {
  const struct {
    const char* name;
    const char* patient;  // sample 2's patient, entered before its count
  } cases[] = {
      {"no patient entered", nullptr},
      {"sample 2's patient entered", "Olena Pchilka"},
  };
  sim.UseProgramClock();
  sim.SetProfile(boardsim::Profile::Leukocytosis);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Sql("delete from Person");
    Sql("delete from SysLog");
    Sql("update SysSetting set PrintInstant=0, Printer=0, PrintFormat=1, IsOpenSoakTips=0, AutoCleanTime=0");
    PaperPrinter paper;
    PrinterSetOutput(&paper);
    CSampleTest screen(nullptr);
    bool printBefore = false, retestBefore = false;
    bool printAfter = true, retestAfter = true, profileAfter = false, printingAfterPress = true;
    size_t reportsBefore = 0;
    std::string first, second, shownNo, shownName, firstWbc;
    std::vector<std::string> boxes;
    size_t from = 0;
    ASSERT_TRUE(d.RunScript([&] { screen.DoModal(); },
                            [&](ui::TestDriver& s) {
                              ASSERT_TRUE(RunBoard(s, 5000, [&] { return screen.ready() && screen.cycle().sampleMode(); }));
                              s.Advance(3100);
                              first = s.Text(IDC_SAMPLE_NO);
                              second = std::to_string(std::stoi(first) + 1);
                              sim.PressCountKey();
                              ASSERT_TRUE(RunBoard(s, CountCycle::kCountTimeoutMs, [&] {
                                return screen.hasResult() == 1 && screen.cycle().state() == CycleState::Idle &&
                                       screen.ready();
                              }));
                              firstWbc = Scalar("select WBC from Person where SampleNo='" + first + "'");
                              printBefore = s.Enabled(IDC_PRINT);
                              retestBefore = s.Enabled(IDC_RETEST);
                              s.Press(IDC_PRINT);
                              s.RunUntil([&] { return !screen.reportPrinting(); }, 30000);
                              screen.WaitForPrintJob(30000);
                              reportsBefore = paper.Reports();
                              if (c.patient)
                                Sql("insert into Person (SampleNo, TestDate, TestTime, Name) values ('" + second + "', '" +
                                    Today() + "', '08:00:00', '" + c.patient + "')");
                              // Sample 2: the start is never acknowledged; the count is given up
                              // and the board reset.
                              from = sim.ReceivedCount();
                              sim.WithholdNext(0x01);
                              sim.PressCountKey();
                              ASSERT_TRUE(RunBoard(
                                  s, CountCycle::kCountTimeoutMs + CountCycle::kOperationLongestMs,
                                  [&] {
                                    return ReceivedSince(from, "AA FF") && screen.ready() &&
                                           screen.cycle().state() == CycleState::Idle;
                                  },
                                  1000));
                              shownNo = s.Text(IDC_SAMPLE_NO);
                              shownName = s.Text(IDC_NAME);
                              printAfter = s.Enabled(IDC_PRINT);
                              retestAfter = s.Enabled(IDC_RETEST);
                              profileAfter = s.Enabled(IDC_PROFILE);
                              for (int id : {IDC_PRINT, IDC_RETEST}) {
                                ForcePress(s, screen, id);
                                if (s.RunUntil([&] { return s.MessageBox() != nullptr; }, 3000)) {
                                  boxes.push_back(s.MessageBoxText());
                                  s.AnswerMessageBox(ui::IDOK);
                                }
                              }
                              printingAfterPress = screen.reportPrinting();
                              screen.WaitForPrintJob(30000);
                              // A new group for sample 2 on the patient screen.
                              s.Press(IDC_PROFILE);
                              ASSERT_TRUE(s.RunUntil([&] { return ui::FindWindow("", "Sample profile") != nullptr; }, 3000));
                              s.Find(IDC_PI_GROUP)->SendMessage(ui::CB_SETCURSEL, 1);
                              s.Press(ui::IDOK);
                              ASSERT_TRUE(s.RunUntil([&] { return ui::FindWindow("", "Sample profile") == nullptr; }));
                              Leave(s, screen);
                            }));
    PrinterSetOutput(nullptr);
    EXPECT_TRUE(printBefore);
    EXPECT_TRUE(retestBefore);
    EXPECT_EQ(reportsBefore, 1u);
    EXPECT_EQ(shownNo, second);
    EXPECT_EQ(shownName, c.patient ? c.patient : "");
    EXPECT_FALSE(printAfter);
    EXPECT_FALSE(retestAfter);
    EXPECT_TRUE(profileAfter);
    EXPECT_EQ(boxes, (std::vector<std::string>{"No sample!", "No sample!"}));
    EXPECT_FALSE(printingAfterPress);
    EXPECT_EQ(paper.Reports(), 1u) << "only sample 1's own report";
    // Sample 2's row holds no value; sample 1's is as its count stored it.
    EXPECT_EQ(Scalar("select count(*) from Person where SampleNo='" + second + "' and WBC is not null"), "0");
    // Nor any other of the twenty values, its warning or its abnormal mark (the held result has them all).
    {
      std::string anyValue;
      for (const char* col : {"LYMA", "MONA", "GRAA", "LYMP", "MONP", "GRAP", "RBC", "HGB", "MCHC", "MCH", "MCV",
                              "RDWCV", "RDWSD", "HCT", "PLT", "MPV", "PDW", "PCT", "PLCR", "Warning"})
        anyValue += std::string(anyValue.empty() ? "" : " or ") + col + " is not null";
      EXPECT_EQ(Scalar("select count(*) from Person where SampleNo='" + second + "' and (" + anyValue +
                       " or coalesce(Abnormal, 0) <> 0)"),
                "0");
    }
    EXPECT_EQ(Scalar("select WBC from Person where SampleNo='" + first + "'"), firstWbc);
    EXPECT_NE(firstWbc, "");
    if (c.patient) {
      EXPECT_EQ(Scalar("select Name from Person where SampleNo='" + second + "'"), c.patient);
    }
    EXPECT_EQ(Scalar("select count(*) from SysLog where Result='Sample " + second + " was not counted'"), "1");
    EXPECT_TRUE(screen.IsEnded());
  }
}

// The count key raises the existing sample's question, posted to be shown once the key's frame is
// handled. An Exit click that raced the key, handled before the question's turn, is dropped
// unsaid (the question is what the operator reads next): the screen is not left under the
// question, and the answer counts as the press would have. Until the question shows, the buttons
// are off as under any box over the screen.
TEST_F(ScreenButtons, AClickHandledBeforeThePostedQuestionShowsIsDropped) {
  CSampleTest screen(nullptr);
  bool exitBefore = false, exitWhileWaiting = true, counted = false;
  std::string question, line;
  size_t from = 0, leavesUnderQuestion = 99;
  ASSERT_TRUE(d.RunScript([&] { screen.DoModal(); },
                          [&](ui::TestDriver& s) {
                            ASSERT_TRUE(WaitReady(s, screen));
                            s.Advance(3100);
                            Sql("insert into Person (SampleNo, TestDate, TestTime, WBC) values ('1','" + Today() +
                                "','08:00:00','5.00')");
                            exitBefore = s.Enabled(IDC_EXIT);
                            from = sim.ReceivedCount();
                            // The key's frame, then the click, each handled at once, before what the
                            // frame posted.
                            s.RunUntil([&] {
                              for (uint8_t b : Frame(analyzer::FrameClassStatus, analyzer::status::CountKey))
                                screen.SendMessage(analyzer::kSerialByteMessage, b, analyzer::kBoardPortNumber);
                              exitWhileWaiting = screen.GetDlgItem(IDC_EXIT)->IsWindowEnabled();
                              screen.SendMessage(ui::WM_COMMAND, ui::MakeWParam(IDC_EXIT, ui::BN_CLICKED));
                              return true;
                            });
                            ASSERT_TRUE(s.RunUntil([&] { return s.MessageBox() != nullptr; }, 3000));
                            question = s.MessageBoxText();
                            line = s.Text(IDC_MESSAGE);
                            leavesUnderQuestion = ReceivedTimes(from, "AA 91");
                            s.AnswerMessageBox(MessageBoxButtonForAnswer(ui::MB_YESNOCANCEL, ui::IDYES));
                            counted = s.RunUntil(
                                [&] {
                                  return screen.hasResult() == 1 && screen.ready() &&
                                         screen.cycle().state() == CycleState::Idle;
                                },
                                15000);
                            Leave(s, screen);
                          }));
  EXPECT_TRUE(exitBefore);
  EXPECT_FALSE(exitWhileWaiting);
  EXPECT_EQ(question, "Sample 1 existed, if retest, new result will cover previous result,skip?");
  EXPECT_EQ(line, "");
  EXPECT_EQ(leavesUnderQuestion, 0u);
  EXPECT_TRUE(counted);
  EXPECT_EQ(ReceivedTimes(from, "AA 01"), 1u);
  EXPECT_EQ(Scalar("select count(*) from Person where SampleNo='2'"), "1");
  EXPECT_TRUE(screen.IsEnded());
}

}  // namespace
