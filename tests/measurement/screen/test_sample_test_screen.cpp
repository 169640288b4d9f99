// The test screen over the board simulator: a whole sample from the count key to the shown
// values and the stored row, the existing-sample question, the count key's questions left
// standing over the board's bytes, the count time-out, stand-by and wake, the reagent warning,
// and the buttons' refusals.
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "analyzer/reagent.h"
#include "core/app_settings.h"
#include "core/screen_registry.h"
#include "measurement/result_globals.h"
#include "measurement/screen/restore_dlg.h"
#include "measurement/screen/sample_globals.h"
#include "measurement/screen/sample_test_screen.h"
#include "controls/message_box_dlg.h"
#include "platform/ui/keys.h"
#include "platform/ui/message_box.h"
#include "platform/ui/messages.h"
#include "screen_fixture.h"

using namespace measurement;
namespace fs = std::filesystem;

namespace {

class SampleScreen : public TestScreenTest {
 protected:
  // Waits until the board has put the screen into sample mode and it shows "Ready".
  bool WaitReady(ui::TestDriver& s, CSampleTest& screen) {
    return s.RunUntil([&] { return screen.ready() && screen.cycle().sampleMode(); }, 20000);
  }
  // Waits until a count has ended and the screen is ready again.
  bool WaitCounted(ui::TestDriver& s, CSampleTest& screen, int results) {
    return s.RunUntil(
        [&] { return screen.hasResult() >= results && screen.cycle().state() == CycleState::Idle && screen.ready(); },
        15000) || (Dump(screen), false);
  }
  void Dump(CSampleTest& screen) {
    std::string all;
    for (const std::string& r : Received()) all += r + ", ";
    ADD_FAILURE() << "state " << static_cast<int>(screen.cycle().state()) << " ready " << screen.ready()
                  << " results " << screen.hasResult() << " received " << all;
  }
  void Leave(ui::TestDriver& s, CSampleTest& screen) {
    s.Press(IDC_EXIT);
    s.Advance(1600);
    s.RunUntil([&] { return screen.IsEnded(); }, 3000);
  }
};

TEST_F(SampleScreen, NormalSampleFromKeyPressToShownValuesAndStoredRow) {
  CSampleTest screen(nullptr);
  std::string status, wbc, plt, sampleNo, unit, box;
  bool mode = false, exitDuring = true;
  // The board answers the count on the program's clock: Exit is looked at while the count runs,
  // however busy the machine is.
  sim.UseProgramClock();
  sim.SetCountDelay(2000);
  ASSERT_TRUE(d.RunScript([&] { screen.DoModal(); },
                          [&](ui::TestDriver& s) {
                            ASSERT_TRUE(RunBoard(s, 5000, [&] { return screen.ready() && screen.cycle().sampleMode(); }));
                            sim.PressCountKey();
                            ASSERT_TRUE(s.RunUntil([&] { return screen.cycle().state() != CycleState::Idle; }, 20000));
                            exitDuring = s.Enabled(IDC_EXIT);
                            ASSERT_TRUE(RunBoard(s, 15000, [&] {
                              return screen.hasResult() >= 1 && screen.cycle().state() == CycleState::Idle &&
                                     screen.ready();
                            }));
                            status = s.Text(IDC_STATUS);
                            wbc = s.Text(kValueIds[0]);
                            plt = s.Text(kValueIds[15]);
                            unit = s.Text(kUnitIds[0]);
                            sampleNo = s.Text(IDC_SAMPLE_NO);
                            mode = s.Enabled(IDC_MODE);
                            if (s.MessageBox()) {
                              box = s.MessageBoxText();
                              s.AnswerMessageBox(ui::IDOK);
                            }
                            Shot("sample_test_normal_en");
                            Leave(s, screen);
                          }));
  EXPECT_TRUE(screen.IsEnded());
  EXPECT_EQ(box, "");
  EXPECT_FALSE(exitDuring);
  EXPECT_TRUE(mode);
  EXPECT_EQ(status, "Ready");
  EXPECT_EQ(sampleNo, "1");
  EXPECT_EQ(unit, "10^9/L");
  ASSERT_NE(screen.lastResult(), nullptr);
  const RunResult& r = *screen.lastResult();
  EXPECT_EQ(r.save, SaveStatus::Inserted);
  EXPECT_FALSE(screen.cycle().thirdCount());
  EXPECT_EQ(wbc, r.shownTexts[0]);
  EXPECT_EQ(plt, r.shownTexts[15]);
  const boardsim::BloodProfile& p = boardsim::ProfileData(boardsim::Profile::Normal);
  EXPECT_NEAR(std::stof(wbc), p.wbc, p.wbc * 0.15);
  EXPECT_NEAR(std::stof(plt), p.plt, p.plt * 0.2);
  // The row as stored: the sample of today with the shown values and the blood mode.
  EXPECT_EQ(Scalar("select count(*) from Person where SampleNo='1' and TestDate='" + Today() + "'"), "1");
  EXPECT_EQ(Scalar("select WBC from Person where SampleNo='1'"), r.storedTexts[0]);
  EXPECT_EQ(Scalar("select BloodType from Person where SampleNo='1'"), "Whole blood");
  EXPECT_EQ(CurrentSample.SampleNo, "1");
  EXPECT_FLOAT_EQ(CurrentResult[0], r.values.values[0]);
  // The board saw the whole cycle: start, header and histograms twice, end of test, and the
  // leave-sample-mode of Exit.
  const std::vector<std::string> rx = Received();
  EXPECT_EQ(std::count(rx.begin(), rx.end(), "AA 01"), 1);
  EXPECT_EQ(std::count(rx.begin(), rx.end(), "BB 04"), 2);
  EXPECT_EQ(std::count(rx.begin(), rx.end(), "AA 00"), 1);
  EXPECT_EQ(std::count(rx.begin(), rx.end(), "AA 11"), 1);
  EXPECT_EQ(rx.back(), "AA 91");
  // A count of whole blood is booked.
  EXPECT_NEAR(analyzer::Reagents().volumes().DiluentVol, 5000.0f - 17.97f, 0.01f);
}

TEST_F(SampleScreen, ExistingSampleQuestion) {
  struct Case {
    const char* name;
    std::vector<int> answers;  // to the questions, in order (0: the Escape key)
    bool counts;               // a count starts
    std::string number;        // the number shown (and counted)
  } cases[] = {
      {"skip both, count the third", {ui::IDYES, ui::IDYES}, true, "3"},
      {"overwrite the first", {ui::IDNO}, true, "1"},
      {"skip, then give up", {ui::IDYES, ui::IDCANCEL}, false, "1"},
      {"Escape gives up and overwrites nothing", {0}, false, "1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Sql("delete from Person");
    CSampleTest screen(nullptr);
    std::vector<std::string> questions;
    std::string shown;
    size_t before = 0;
    ASSERT_TRUE(d.RunScript([&] { screen.DoModal(); },
                            [&](ui::TestDriver& s) {
                              ASSERT_TRUE(WaitReady(s, screen));
                              // Results of samples 1 and 2 arrive after the screen opened.
                              for (int n : {1, 2})
                                Sql("insert into Person (SampleNo, TestDate, TestTime, WBC) values ('" +
                                    std::to_string(n) + "','" + Today() + "','08:00:00','5.00')");
                              before = sim.ReceivedCount();
                              sim.PressCountKey();
                              for (int answer : c.answers) {
                                ASSERT_TRUE(s.RunUntil([&] { return s.MessageBox() != nullptr; }, 3000));
                                questions.push_back(s.MessageBoxText());
                                if (answer == 0) s.Key(ui::VK_ESCAPE);
                                else s.AnswerMessageBox(MessageBoxButtonForAnswer(ui::MB_YESNOCANCEL, answer));
                              }
                              if (c.counts) ASSERT_TRUE(WaitCounted(s, screen, 1));
                              else s.RunUntil([] { return false; }, 300);
                              shown = s.Text(IDC_SAMPLE_NO);
                              Leave(s, screen);
                            }));
    EXPECT_EQ(questions.front(), "Sample 1 existed, if retest, new result will cover previous result,skip?");
    if (questions.size() > 1) {
      EXPECT_EQ(questions[1], "Sample 2 existed, if retest, new result will cover previous result,skip?");
    }
    EXPECT_EQ(shown, c.number);
    EXPECT_EQ(ReceivedSince(before, "AA 01"), c.counts);
    if (c.counts) {
      EXPECT_NE(Scalar("select WBC from Person where SampleNo='" + c.number + "'"), "5.00");
      EXPECT_EQ(Scalar("select count(*) from Person where SampleNo='" + c.number + "'"), "1");
    } else {
      EXPECT_EQ(NextSampleNo, 1);
      EXPECT_EQ(Scalar("select WBC from Person where SampleNo='1'"), "5.00");
    }
  }
}

// The count key's questions left standing 70 s, the board on the program clock: each comes once
// the key's frame is handled, so the board's bytes are read while it stands (a second press under
// it is refused and told at once, on the message line, the question still up) and nothing goes to
// the board meanwhile. Its answer then acts once: the count it starts is counted and stored once,
// with no reset and nothing given up; a count it drops starts nothing.
// What the board reports then, after the refused press: a fault that stops it without closing the
// screen has its box posted behind the question, and the answer starts nothing a press would not
// (the press would be refused under that box): nothing goes to the board, no number is skipped,
// the refusal is told, and the key pressed once the fault's box is answered asks again and counts.
// A reagent shortage reported under the question is still on the message line once the count the
// answer started is over (the line as it stood at the press goes as ever); so is one reported
// before such a fault, whose text, and then the answer's refusal, took its place on the line: the
// press that asks again did not show it.
enum class KeyQuestion { ExistingSample, Prediluted, NoNumberLeft };
enum class UnderQuestion { Nothing, Fault, Shortage, ShortageThenFault };
struct KeyQuestionCase {
  const char* name;
  KeyQuestion question;
  int answer;          // IDYES, IDNO, IDOK or IDCANCEL
  const char* counts;  // the sample number counted, "" for none
  UnderQuestion under = UnderQuestion::Nothing;
};
const KeyQuestionCase kKeyQuestionCases[] = {
    {"ExistingSampleSkipped", KeyQuestion::ExistingSample, ui::IDYES, "2"},
    {"ExistingSampleCountedAgain", KeyQuestion::ExistingSample, ui::IDNO, "1"},
    {"ExistingSampleCancelled", KeyQuestion::ExistingSample, ui::IDCANCEL, ""},
    {"PredilutedOk", KeyQuestion::Prediluted, ui::IDOK, "1"},
    {"PredilutedCancelled", KeyQuestion::Prediluted, ui::IDCANCEL, ""},
    {"NoNumberLeft", KeyQuestion::NoNumberLeft, ui::IDYES, ""},
    {"ExistingSampleSkippedUnderAFault", KeyQuestion::ExistingSample, ui::IDYES, "2", UnderQuestion::Fault},
    {"ExistingSampleCountedAgainUnderAFault", KeyQuestion::ExistingSample, ui::IDNO, "1", UnderQuestion::Fault},
    {"PredilutedOkUnderAFault", KeyQuestion::Prediluted, ui::IDOK, "1", UnderQuestion::Fault},
    {"NoNumberLeftUnderAFault", KeyQuestion::NoNumberLeft, ui::IDYES, "", UnderQuestion::Fault},
    {"ExistingSampleSkippedUnderAShortage", KeyQuestion::ExistingSample, ui::IDYES, "2", UnderQuestion::Shortage},
    {"ExistingSampleSkippedUnderAShortageThenAFault", KeyQuestion::ExistingSample, ui::IDYES, "2",
     UnderQuestion::ShortageThenFault},
};
const char* const kFaultUnderQuestion = "Liquid syringe abnormal!";  // DD 01 02

class KeyQuestionStanding : public SampleScreen, public ::testing::WithParamInterface<KeyQuestionCase> {
 protected:
  void SetUp() override {
    SampleScreen::SetUp();
    sim.UseProgramClock();
  }
};

TEST_P(KeyQuestionStanding, ReadsTheBoardUnderItAndActsOnceOnItsAnswer) {
  const KeyQuestionCase& c = GetParam();
  const bool fault = c.under == UnderQuestion::Fault || c.under == UnderQuestion::ShortageThenFault;
  const bool shortage = c.under == UnderQuestion::Shortage || c.under == UnderQuestion::ShortageThenFault;
  auto store = [&](const std::string& number) {
    Sql("insert into Person (SampleNo, TestDate, TestTime, WBC) values ('" + number + "','" + Today() + "','08:00:00','5.00')");
  };
  if (c.question == KeyQuestion::Prediluted) Sql("update SysSetting set IsModelChangePrompt=1");
  if (c.question == KeyQuestion::NoNumberLeft) {
    // Today's highest numbers are taken: the next count is 99999999 again, asked about.
    store("99999998");
    store("99999999");
  }
  CSampleTest screen(nullptr);
  std::string question, line, after, lineAfter, questionAgain, lineAfterRefusal;
  bool stoodAtPress = false, settled = false;
  std::vector<std::string> boxes, sentWhileStanding;
  size_t before = 0, startsUnderFaultBox = 0;
  const std::string start = c.question == KeyQuestion::Prediluted ? "AA 02" : "AA 01";
  const int answer =
      c.question == KeyQuestion::Prediluted ? c.answer : MessageBoxButtonForAnswer(ui::MB_YESNOCANCEL, c.answer);
  ASSERT_TRUE(d.RunScript([&] { screen.DoModal(); },
                          [&](ui::TestDriver& s) {
                            ASSERT_TRUE(RunBoard(s, 10000, [&] { return screen.ready() && screen.cycle().sampleMode(); }));
                            if (c.question == KeyQuestion::Prediluted) {
                              s.Press(IDC_MODE);
                              s.Press(IDC_MODE);
                            }
                            s.Advance(3100);
                            if (c.question == KeyQuestion::ExistingSample) store("1");
                            before = sim.ReceivedCount();
                            sim.PressCountKey();
                            ASSERT_TRUE(RunBoard(s, 5000, [&] { return s.MessageBox() != nullptr; }, 100));
                            question = s.MessageBoxText();
                            RunBoard(s, 70000, [] { return false; });
                            sim.PressCountKey();
                            RunBoard(s, 5000, [&] { return s.Text(IDC_MESSAGE) != ""; }, 100);
                            line = s.Text(IDC_MESSAGE);
                            stoodAtPress = s.MessageBox() != nullptr && s.MessageBoxText() == question;
                            const std::vector<std::string> all = Received();
                            sentWhileStanding.assign(all.begin() + static_cast<long>(before), all.end());
                            if (shortage) {
                              sim.SendRaw(Frame(0xCC, 0x85, {1}));
                              ASSERT_TRUE(RunBoard(s, 5000, [&] { return s.Text(IDC_MESSAGE) == "Diluent not enough"; }, 100));
                            }
                            if (fault) {
                              sim.SendRaw(Frame(0xDD, 0x01, {0x02}));
                              ASSERT_TRUE(RunBoard(s, 5000, [&] { return s.Text(IDC_MESSAGE) == kFaultUnderQuestion; }, 100));
                            }
                            s.AnswerMessageBox(answer);
                            // Every box the answer brings is answered as it comes, until the count is
                            // in (or, for none, the board has had time to start one).
                            const auto answerBoxes = [&](bool counting) {
                              bool done = false;
                              for (int guard = 0; guard < 5 && !done; ++guard) {
                                done = RunBoard(s, 90000, [&] {
                                         return s.MessageBox() != nullptr ||
                                                (counting && screen.hasResult() == 1 && screen.ready() &&
                                                 screen.cycle().state() == CycleState::Idle);
                                       }) && s.MessageBox() == nullptr;
                                if (!counting && s.MessageBox() == nullptr) done = true;
                                if (s.MessageBox() != nullptr) {
                                  boxes.push_back(s.MessageBoxText());
                                  if (boxes.back() == kFaultUnderQuestion) startsUnderFaultBox = ReceivedTimes(before, start);
                                  s.AnswerMessageBox(ui::IDOK);
                                }
                              }
                              return done;
                            };
                            const bool counts = std::string(c.counts) != "";
                            if (fault) {
                              // The answer counted nothing: the fault's box read, the key is pressed
                              // again, the same question comes, and the same answer counts.
                              ASSERT_TRUE(answerBoxes(false));
                              lineAfterRefusal = s.Text(IDC_MESSAGE);
                              sim.PressCountKey();
                              ASSERT_TRUE(RunBoard(s, 5000, [&] { return s.MessageBox() != nullptr; }, 100));
                              questionAgain = s.MessageBoxText();
                              s.AnswerMessageBox(answer);
                            }
                            settled = answerBoxes(counts);
                            lineAfter = s.Text(IDC_MESSAGE);
                            Leave(s, screen);
                          }));
  switch (c.question) {
    case KeyQuestion::ExistingSample:
      EXPECT_EQ(question, "Sample 1 existed, if retest, new result will cover previous result,skip?");
      break;
    case KeyQuestion::Prediluted: EXPECT_EQ(question, "Are you sure to test in Pre-diluted mode?"); break;
    case KeyQuestion::NoNumberLeft:
      EXPECT_EQ(question, "Sample 99999999 existed, if retest, new result will cover previous result,skip?");
      break;
  }
  EXPECT_TRUE(stoodAtPress);
  EXPECT_EQ(line, "The key press was not taken: answer the box on the screen, then press the key again!");
  EXPECT_EQ(sentWhileStanding, std::vector<std::string>{});
  EXPECT_TRUE(settled);
  std::vector<std::string> expectedBoxes;
  if (fault) expectedBoxes.push_back(kFaultUnderQuestion);
  if (c.question == KeyQuestion::NoNumberLeft)
    expectedBoxes.push_back("Sample no. cannot exceed 99999999! Choose the number with Profile.");
  EXPECT_EQ(boxes, expectedBoxes);
  if (fault) {
    EXPECT_EQ(startsUnderFaultBox, 0u);
    EXPECT_EQ(lineAfterRefusal, line);
    EXPECT_EQ(questionAgain, question);
  }
  const bool counted = std::string(c.counts) != "";
  EXPECT_EQ(ReceivedTimes(before, start), counted ? 1u : 0u);
  EXPECT_EQ(ReceivedTimes(before, "AA 11"), counted ? 1u : 0u);
  EXPECT_EQ(ReceivedTimes(before, "AA FF"), 0u);
  if (counted) {
    // Stored once, under the number the answer chose; the message line holds no give-up.
    EXPECT_EQ(Scalar(std::string("select count(*) from Person where SampleNo='") + c.counts + "'"), "1");
    EXPECT_NE(Scalar(std::string("select WBC from Person where SampleNo='") + c.counts + "'"), "5.00");
    EXPECT_EQ(lineAfter, shortage ? "Diluent not enough" : "");
  } else {
    EXPECT_EQ(Scalar("select count(*) from Person where WBC<>'5.00'"), "0");
    EXPECT_EQ(lineAfter, line);
  }
  EXPECT_TRUE(screen.IsEnded());
}

INSTANTIATE_TEST_SUITE_P(CountKey, KeyQuestionStanding, ::testing::ValuesIn(kKeyQuestionCases),
                         [](const ::testing::TestParamInfo<KeyQuestionCase>& i) { return std::string(i.param.name); });

TEST_F(SampleScreen, PatientDataEnteredBeforeTheCountIsShownAndKept) {
  CSampleTest screen(nullptr);
  std::string name, sex, age, question;
  ASSERT_TRUE(d.RunScript([&] { screen.DoModal(); },
                          [&](ui::TestDriver& s) {
                            ASSERT_TRUE(WaitReady(s, screen));
                            // A profile without a result: no question, its patient shown at the key.
                            Sql("insert into Person (SampleNo, TestDate, TestTime, Name, Sex, Age, AgeUnit, ReferValue) "
                                "values ('1','" + Today() + "','08:00:00','Olena Kovalenko','Female',35,'Y','Adult female')");
                            sim.PressCountKey();
                            ASSERT_TRUE(WaitCounted(s, screen, 1));
                            if (s.MessageBox()) question = s.MessageBoxText();
                            name = s.Text(IDC_NAME);
                            sex = s.Text(IDC_SEX);
                            age = s.Text(IDC_AGE);
                            Leave(s, screen);
                          }));
  EXPECT_EQ(question, "");
  EXPECT_EQ(name, "Olena Kovalenko");
  EXPECT_EQ(sex, "Female");
  EXPECT_EQ(age, "35 years");
  ASSERT_NE(screen.lastResult(), nullptr);
  EXPECT_EQ(screen.lastResult()->save, SaveStatus::Updated);
  EXPECT_EQ(screen.lastResult()->referValue, "Adult female");
  EXPECT_EQ(Scalar("select Name from Person where SampleNo='1'"), "Olena Kovalenko");
  EXPECT_EQ(Scalar("select WBC from Person where SampleNo='1'"), screen.lastResult()->storedTexts[0]);
  EXPECT_EQ(CurrentSample.Name, "Olena Kovalenko");
  EXPECT_EQ(CurrentSample.Age, "35 years");
}

TEST_F(SampleScreen, CountTimeOutKeepsTheTraceAndAbortsTheBoard) {
  CSampleTest screen(nullptr);
  std::string message, status, noAnswer;
  size_t before = 0;
  bool modeEnabled = false, exitEnabled = false, serviceEnabled = false;
  ASSERT_TRUE(d.RunScript([&] { screen.DoModal(); },
                          [&](ui::TestDriver& s) {
                            ASSERT_TRUE(WaitReady(s, screen));
                            // The start is never acknowledged: the board works on it for ever.
                            sim.WithholdNext(0x01);
                            before = sim.ReceivedCount();
                            sim.PressCountKey();
                            ASSERT_TRUE(s.RunUntil([&] { return sim.ReceivedCount() > before; }, 3000));
                            // The board may work on a count this long: nothing is said.
                            s.Advance(CountCycle::kOperationLongestMs - 1000);
                            noAnswer = s.Text(IDC_MESSAGE);
                            // Past the operation's longest time, neither the acknowledgement nor
                            // an answer to whether the board is done: the count is given up.
                            s.Advance(1500);
                            ASSERT_TRUE(s.RunUntil([&] { return screen.ready(); }, 3000));
                            message = s.Text(IDC_MESSAGE);
                            status = s.Text(IDC_STATUS);
                            modeEnabled = s.Enabled(IDC_MODE);
                            exitEnabled = s.Enabled(IDC_EXIT);
                            serviceEnabled = s.Enabled(IDC_SERVICE);
                            Leave(s, screen);
                          }));
  EXPECT_EQ(noAnswer, "");
  // The time-out's warning beside the number of the sample lost, in the line and the system log.
  EXPECT_EQ(message, "No.:1 | Test time out");
  EXPECT_EQ(Scalar("select count(*) from SysLog where Event='Sample test' and Result='Sample 1 was not counted'"), "1");
  EXPECT_EQ(status, "Ready");
  EXPECT_TRUE(screen.alarmShown());
  // Once the board has answered the reset the screen is idle: every button is back, Mode too
  // (a count that timed out in the wrong blood mode is counted again in the right one).
  EXPECT_TRUE(modeEnabled);
  EXPECT_TRUE(exitEnabled);
  EXPECT_TRUE(serviceEnabled);
  EXPECT_TRUE(ReceivedSince(before, "AA FF"));
  // One start: the board was asked about it (its last frame asked for again, once, the jammed board
  // never answering; a key report it brought would be that question's answer, no key press), never
  // for a second aspiration.
  EXPECT_EQ(ReceivedTimes(before, "AA 01"), 1u);
  EXPECT_EQ(ReceivedTimes(before, "5A 01"), 1u);
  EXPECT_EQ(Scalar("select Result from SysLog where Event='Sample test'"), "Test time out");
  bool copied = false;
  for (const auto& e : fs::directory_iterator(folder_ / "Log"))
    copied |= e.path().filename().string().ends_with("Timeout_serialdata.txt") && fs::file_size(e.path()) > 0;
  EXPECT_TRUE(copied);
  // The aborted count is booked as a count.
  EXPECT_NEAR(analyzer::Reagents().volumes().DiluentVol, 5000.0f - 17.97f, 0.01f);
  EXPECT_EQ(screen.hasResult(), 0);
}

TEST_F(SampleScreen, StandByAfterTheIdleTimeAndWakeByTheCountKey) {
  Sql("update SysSetting set DormancyTime=1");
  CSampleTest screen(nullptr);
  std::string top, restoring;
  bool exitDuringWake = true, standByDuringWake = false;
  size_t beforeStandBy = 0, beforeWake = 0;
  ASSERT_TRUE(d.RunScript([&] { screen.DoModal(); },
                          [&](ui::TestDriver& s) {
                            ASSERT_TRUE(WaitReady(s, screen));
                            s.Advance(3100);  // the start-up pause of Exit and Service
                            beforeStandBy = sim.ReceivedCount();
                            s.Advance(55000);
                            EXPECT_FALSE(screen.standBy());
                            s.Advance(7000);
                            ASSERT_TRUE(s.RunUntil([&] { return screen.standBy(); }, 3000));
                            EXPECT_TRUE(ReceivedSince(beforeStandBy, "AA 91"));
                            beforeWake = sim.ReceivedCount();
                            // The board's wake-up reply is lost: the 40 s wake timer ends it.
                            sim.DropNext(boardsim::Target::Ack);
                            sim.PressCountKey();
                            ASSERT_TRUE(s.RunUntil([&] { return s.Find(IDC_RESTORE_TEXT) != nullptr; }, 3000));
                            restoring = s.Text(IDC_RESTORE_TEXT);
                            exitDuringWake = s.Enabled(IDC_EXIT);
                            standByDuringWake = screen.standBy();
                            s.Advance(40100);
                            ASSERT_TRUE(s.RunUntil([&] { return !screen.standBy(); }, 3000));
                            ASSERT_TRUE(WaitReady(s, screen));
                            // The wake-up given up holds Exit back until the board answers the
                            // sample mode, on its own time: the screen is left once Exit is
                            // offered (pressed before, the press was refused and the screen
                            // stayed open).
                            ASSERT_TRUE(s.RunUntil([&] { return screen.Buttons().exit; }, 30000));
                            Leave(s, screen);
                          }));
  EXPECT_EQ(restoring, "Restoring...");
  EXPECT_FALSE(exitDuringWake);
  EXPECT_TRUE(standByDuringWake);
  EXPECT_TRUE(ReceivedSince(beforeWake, "AA 54"));
  EXPECT_TRUE(ReceivedSince(beforeWake, "AA 90"));
  EXPECT_FALSE(ReceivedSince(beforeWake, "AA 01"));  // the key only woke the analyzer
  EXPECT_TRUE(screen.IsEnded());
}

TEST_F(SampleScreen, IdleClockStopsWhileDormancyIsOffOrAPointerMoves) {
  Sql("update SysSetting set DormancyTime=1");
  CSampleTest screen(nullptr);
  ASSERT_TRUE(d.RunScript([&] { screen.DoModal(); },
                          [&](ui::TestDriver& s) {
                            ASSERT_TRUE(WaitReady(s, screen));
                            s.Advance(30000);
                            const ui::Rect r = screen.GetWindowRect();
                            s.MoveTo({r.left + 300, r.top + 300});
                            s.MoveTo({r.left + 301, r.top + 300});  // a real move restarts the clock
                            s.Advance(45000);
                            EXPECT_FALSE(screen.standBy());
                            EXPECT_LT(screen.idleMs(), 50000u);
                            Leave(s, screen);
                          }));
}

TEST_F(SampleScreen, ReagentShortageIsShownAndCountingGoesOn) {
  analyzer::Reagents().volumes().DiluentVol = 29.9f;
  analyzer::Reagents().volumes().CleanerVol = 10.0f;  // exactly the minimum: enough
  CSampleTest screen(nullptr);
  std::string atOpen, afterCount;
  ASSERT_TRUE(d.RunScript([&] { screen.DoModal(); },
                          [&](ui::TestDriver& s) {
                            ASSERT_TRUE(WaitReady(s, screen));
                            atOpen = s.Text(IDC_MESSAGE);
                            sim.PressCountKey();
                            ASSERT_TRUE(WaitCounted(s, screen, 1));
                            afterCount = s.Text(IDC_MESSAGE);
                            Leave(s, screen);
                          }));
  EXPECT_EQ(atOpen, "Diluent not enough");
  EXPECT_EQ(afterCount, "Diluent not enough");
  EXPECT_EQ(screen.hasResult(), 1);
}

TEST_F(SampleScreen, ButtonRefusalsAndModeFactors) {
  Sql("delete from CalibrationCoef");
  Sql("insert into CalibrationCoef (BloodType, WBC) values (0, 1.2)");
  CSampleTest screen(nullptr);
  std::vector<std::string> boxes;
  std::vector<float> wbcFactor;
  std::vector<std::string> modes;
  std::vector<bool> beforeACount, diluentByMode;
  RegisterScreen("CSpitDiluent", nullptr);  // the diluent instruction screen is not there
  ASSERT_TRUE(d.RunScript([&] { screen.DoModal(); },
                          [&](ui::TestDriver& s) {
                            ASSERT_TRUE(WaitReady(s, screen));
                            wbcFactor.push_back(screen.calibrationFactors()[0]);
                            // Nothing counted yet: ReTest and Print are off; a press that comes
                            // all the same is refused.
                            beforeACount = {s.Enabled(IDC_RETEST), s.Enabled(IDC_PRINT)};
                            for (int id : {IDC_RETEST, IDC_PRINT}) {
                              ForcePress(s, screen, id);
                              if (s.RunUntil([&] { return s.MessageBox() != nullptr; }, 3000)) {
                                boxes.push_back(s.MessageBoxText());
                                s.AnswerMessageBox(ui::IDOK);
                              }
                            }
                            for (int i = 0; i < 3; ++i) {
                              s.Press(IDC_MODE);
                              modes.push_back(s.Text(IDC_BLOOD_MODE));
                              wbcFactor.push_back(screen.calibrationFactors()[0]);
                              diluentByMode.push_back(s.Enabled(IDC_DILUENT));
                            }
                            s.Advance(3100);
                            sim.DropNext(boardsim::Target::Ack);
                            sim.PressCountKey();
                            ASSERT_TRUE(s.RunUntil([&] { return !screen.ready(); }, 20000));
                            s.Press(IDC_EXIT);  // disabled during a count: nothing happens
                            boxes.push_back(s.MessageBox() ? s.MessageBoxText() : "");
                            EXPECT_FALSE(screen.IsEnded());
                            sim.SendRaw({0x7E, 0xDD, 0x02, 0x07, 0, 0, 0, 0, 0, 0, 0, 0, 0xD8, 0xE7});  // abort it
                            for (int i = 0; i < 20 && !screen.ready(); ++i) {
                              s.RunUntil([&] { return screen.ready(); }, 100);
                              s.Advance(600);
                            }
                            ASSERT_TRUE(s.RunUntil([&] { return screen.ready(); }, 3000));
                            Leave(s, screen);
                          }));
  EXPECT_EQ(beforeACount, (std::vector<bool>{false, false}));
  EXPECT_EQ(boxes, (std::vector<std::string>{"No sample!", "No sample!", ""}));
  EXPECT_EQ(modes, (std::vector<std::string>{"Peripheral blood", "Pre-diluted blood", "Whole blood"}));
  // Without its instruction screen Diluent is off in every mode, pre-diluted too.
  EXPECT_EQ(diluentByMode, (std::vector<bool>{false, false, false}));
  // Modes without their own row count with 1.0, not with the factor of the mode before.
  EXPECT_EQ(wbcFactor, (std::vector<float>{1.2f, 1.0f, 1.0f, 1.2f}));
  EXPECT_TRUE(screen.IsEnded());
}

}  // namespace
