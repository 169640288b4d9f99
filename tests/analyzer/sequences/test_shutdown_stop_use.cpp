// The shutdown and stop-use sequences through the board model, with the manual clock.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "analyzer/command_catalogue.h"
#include "analyzer/reagent.h"
#include "analyzer/sequences/process_values.h"
#include "analyzer/sequences/shutdown_sequence.h"
#include "analyzer/sequences/startup_store.h"
#include "analyzer/sequences/stop_use_sequence.h"
#include "core/ado_conn.h"
#include "core/app_settings.h"
#include "fixture.h"
#include "platform/sys/clock.h"
#include "platform/sys/debug_output.h"
#include "tools/boardsim/board_model.h"

using namespace analyzer;

namespace {

// Records every host callback so the tests can check the frames sent, the status texts, the
// progress values, the message box texts and how often the screen closed; none of the callbacks
// acts on anything.
struct ShutdownRecorder : ShutdownHost {
  void Send(const CommandFrame& f) override { sent.push_back(f); }
  void ShowStatus(const std::string& t) override { statuses.push_back(t); }
  void SetProgress(int p) override { progress.push_back(p); }
  void Message(const std::string& t, BoxIcon) override { messages.push_back(t); }
  void Close() override { ++closes; }
  std::vector<CommandFrame> sent;
  std::vector<std::string> statuses, messages;
  std::vector<int> progress;
  int closes = 0;
};

// Answers every frame in `sent` from index `answered` on through the board model and feeds each
// reply byte to the sequence on port 4. `answered` persists across calls, so a frame is never
// answered twice. A reply can make the sequence append a new frame, and the loop re-reads
// `sent.size()`, so a whole chain (leave sample mode, then power down) is answered in one call.
template <class Sequence>
void Answer(boardsim::BoardModel& model, const std::vector<CommandFrame>& sent, size_t& answered, Sequence& seq) {
  while (answered < sent.size()) {
    // The frame is copied, not referenced: feeding replies can push a new frame into `sent`, and a
    // reallocation would leave a reference dangling.
    const CommandFrame f = sent[answered++];
    for (const auto& e : model.OnFrame(f, true))
      for (uint8_t b : e.bytes) seq.OnSerialByte(b, 4);
  }
}

// `rowid desc limit 1` picks the most recently inserted Shut Down row, which is the current run's
// when earlier rows exist.
std::string ShutdownResult() {
  return RawScalar("select Result from SysLog where Event='Shut Down' order by rowid desc limit 1");
}

class ShutdownTest : public ::testing::Test {
 protected:
  SequenceFolder folder;
  CADOConn conn;
  ShutdownRecorder host;
  boardsim::BoardModel model;
  // Index of the next frame in `host.sent` that Answer has not yet answered.
  size_t answered = 0;
};

// Runs once with language 0 and once with language 1. The expected stored values differ: the Shut
// Down result is 正常 for 0 and OK for 1, and the power-down parameter byte is 1 for 0 and 0 for 1.
TEST_F(ShutdownTest, BoardConfirmsPowerDown) {
  for (int lang : {0, 1}) {
    ResetProcessValues();
    AppSettings.LanguageIndex = static_cast<uint8_t>(lang);
    RawExec("delete from SysLog");
    RawExec("update Statistic set TotalTime = 100");
    SampleCounters.RunningMinutes = 25;
    // A fresh recorder and board model on each pass keep the second language's frames, closes and
    // progress apart from the first's.
    ShutdownRecorder h;
    ShutdownSequence seq(h, &conn);
    seq.Begin();
    // Volumes and running time are saved before any reply.
    EXPECT_EQ(RawCount("select TotalTime from Statistic"), 125);
    EXPECT_NEAR(std::stod(RawScalar("select CleanerVol from SysSetting")), 1000.0 - 12.65, 0.01);
    // The Shut Down row is stored at once too; the board's confirmation leaves it as it is.
    EXPECT_EQ(RawScalar("select Result from SysLog where Event in ('Shut Down','关机')"), lang == 0 ? "正常" : "OK");
    size_t n = 0;
    boardsim::BoardModel m;
    Answer(m, h.sent, n, seq);
    // Two frames: the leave-sample-mode command sent by Begin, then the power-down sent once its
    // acknowledgement arrived.
    ASSERT_EQ(h.sent.size(), 2u);
    // Byte 2 of a frame is the command and byte 3 its parameter; byte 1 is the frame class, as
    // checked elsewhere.
    EXPECT_EQ(h.sent[1][2], cmd::PowerDown);
    EXPECT_EQ(h.sent[1][3], lang == 0 ? 1 : 0);
    EXPECT_TRUE(m.poweredDown());
    EXPECT_EQ(h.closes, 1);
    // A confirmed shutdown ends with progress 21, while one that times out ends with 23.
    EXPECT_EQ(h.progress.back(), 21);
    EXPECT_EQ(RawScalar("select Result from SysLog where Event in ('Shut Down','关机')"), lang == 0 ? "正常" : "OK");
    // The last step's timer does not close it a second time.
    sys::Clock::Advance(30 * 13000);
    seq.Poll(sys::Clock::TickMs());
    EXPECT_EQ(h.closes, 1);
  }
}

// With no reply at all, 21 step periods take the sequence to step 22 with the screen still open.
// The 22nd period closes it, stores the no-reply result and raises progress to 23.
TEST_F(ShutdownTest, SilentBoardClosesAfterTheLastStepWithNoReplyRecorded) {
  ShutdownSequence seq(host, &conn);
  seq.Begin();
  for (int i = 0; i < 21; ++i) {
    sys::Clock::Advance(ShutdownSequence::StepPeriodMs(1));
    seq.Poll(sys::Clock::TickMs());
  }
  EXPECT_EQ(host.closes, 0);
  EXPECT_EQ(seq.step(), 22);
  sys::Clock::Advance(ShutdownSequence::StepPeriodMs(1));
  seq.Poll(sys::Clock::TickMs());
  EXPECT_EQ(host.closes, 1);
  EXPECT_EQ(ShutdownResult(), "No reply from the analyzer");
  EXPECT_EQ(host.progress.back(), 23);
}

// The model refuses the next leave-sample-mode command. The refusal writes a Sample test row at
// once, and when the step timer runs out that fault, not the no-reply text, becomes the Shut Down
// result.
TEST_F(ShutdownTest, NeedleFaultIsLoggedAndBecomesTheOutcome) {
  model.RefuseNext(cmd::LeaveSampleMode, 0);
  ShutdownSequence seq(host, &conn);
  seq.Begin();
  Answer(model, host.sent, answered, seq);
  EXPECT_EQ(RawScalar("select Result from SysLog where Event='Sample test'"), "Needle malfunction");
  for (int i = 0; i < 22; ++i) {
    sys::Clock::Advance(ShutdownSequence::StepPeriodMs(1));
    seq.Poll(sys::Clock::TickMs());
  }
  EXPECT_EQ(host.closes, 1);
  EXPECT_EQ(ShutdownResult(), "Needle malfunction");
}

// Frames are built by hand here: the leave acknowledgement is intact, and the sixth Frame argument
// set to true gives the power-down acknowledgement a bad check byte. The result is one warning
// box, one close, and the warning text as the stored result.
TEST_F(ShutdownTest, DamagedConfirmationWarnsAndStillCloses) {
  ShutdownSequence seq(host, &conn);
  seq.Begin();
  for (uint8_t b : Frame(FrameClassCommand, cmd::LeaveSampleMode, kReplyDone)) seq.OnSerialByte(b, 4);
  for (uint8_t b : Frame(FrameClassCommand, cmd::PowerDown, kReplyDone, 0, true)) seq.OnSerialByte(b, 4);
  EXPECT_EQ(host.closes, 1);
  ASSERT_EQ(host.messages.size(), 1u);
  EXPECT_EQ(host.messages[0], "Front end command check error!");
  EXPECT_EQ(ShutdownResult(), "Front end command check error!");
}

TEST_F(ShutdownTest, DamagedLeaveReplyIsStillAnsweredWithPowerDown) {
  // The board has left its working state even when the check byte of its answer was hit: the
  // power-down still follows.
  ShutdownSequence seq(host, &conn);
  seq.Begin();
  for (uint8_t b : Frame(FrameClassCommand, cmd::LeaveSampleMode, kReplyDone, 0, true)) seq.OnSerialByte(b, 4);
  ASSERT_EQ(host.sent.size(), 2u);
  EXPECT_EQ(host.sent[1][1], FrameClassCommand);
  EXPECT_EQ(host.sent[1][2], cmd::PowerDown);
  EXPECT_TRUE(host.messages.empty());
  EXPECT_EQ(host.closes, 0);  // the power-down confirmation ends it
}

// A byte on port 5 is rejected with -1. Then 10000 bytes of i*7, wrapping modulo 256, are pushed
// on port 4. A valid acknowledgement afterwards must still be recognised and answered with the
// power-down.
TEST_F(ShutdownTest, JunkNeverOverrunsTheFrameBufferAndOtherPortsAreRefused) {
  ShutdownSequence seq(host, &conn);
  seq.Begin();
  EXPECT_EQ(seq.OnSerialByte(0x7E, 5), -1);
  for (int i = 0; i < 10000; ++i) seq.OnSerialByte(static_cast<uint8_t>(i * 7), 4);
  for (uint8_t b : Frame(FrameClassCommand, cmd::LeaveSampleMode, kReplyDone)) seq.OnSerialByte(b, 4);
  EXPECT_EQ(host.sent.back()[2], cmd::PowerDown);
}

// ShutdownDotsCount is a global that carries the dot count between runs. Starting from 5, the
// three one-second polls show 5, 6 and then 1 dot, so the count wraps after 6. The value left
// behind, 2, is the next count to show.
TEST_F(ShutdownTest, StatusDotsCycleAndCarryOver) {
  ShutdownDotsCount = 5;
  ShutdownSequence seq(host, &conn);
  seq.Begin();
  for (int i = 0; i < 3; ++i) {
    sys::Clock::Advance(1000);
    seq.Poll(sys::Clock::TickMs());
  }
  ASSERT_GE(host.statuses.size(), 4u);
  EXPECT_EQ(host.statuses[1], "Performing the shut-down procedure.....");
  EXPECT_EQ(host.statuses[2], "Performing the shut-down procedure......");
  EXPECT_EQ(host.statuses[3], "Performing the shut-down procedure.");
  EXPECT_EQ(ShutdownDotsCount, 2);
}

// 1200 rows are inserted in one statement. The shutdown adds its own row, but the count is still
// 1200 afterwards, so one existing row was removed to make room.
TEST_F(ShutdownTest, SystemLogLosesOneRowAtShutdown) {
  std::string sql = "insert into SysLog values";
  for (int i = 0; i < 1200; ++i) sql += std::string(i ? "," : "") + "('2025-01-01','10:00:00','Logon','x')";
  RawExec(sql);
  ShutdownSequence seq(host, &conn);
  seq.Begin();
  Answer(model, host.sent, answered, seq);
  EXPECT_EQ(RawCount("select count(*) from SysLog"), 1200);
}

// ---- Stop use ------------------------------------------------------------------------------

struct StopRecorder : StopUseHost {
  // Records the stop-use host callbacks; `prompt`, `ok` and `cancel` keep only the last value set,
  // while the frames and messages accumulate.
  void Send(const CommandFrame& f) override { sent.push_back(f); }
  void SetPrompt(const std::string& t) override { prompt = t; }
  void EnableOk(bool e) override { ok = e; }
  void EnableCancel(bool e) override { cancel = e; }
  void Message(const std::string& t, BoxIcon) override { messages.push_back(t); }
  void ShutdownPc() override { ++shutdowns; }
  void Close() override { ++closes; }
  std::vector<CommandFrame> sent;
  std::vector<std::string> messages;
  std::string prompt;
  bool ok = false, cancel = false;
  int shutdowns = 0, closes = 0;
};

class StopUseTest : public ::testing::Test {
 protected:
  SequenceFolder folder;
  CADOConn conn;
  StopRecorder host;
  boardsim::BoardModel model;
  size_t answered = 0;
};

// Each OK sends one drain and switches OK and Cancel off, and its acknowledgement moves the step
// on. After the third, the PC is switched off once and the screen closes once. TotalTime becomes
// 10 + 5 = 15.
TEST_F(StopUseTest, ThreeStepsThenSavesAndSwitchesOff) {
  RawExec("update SysSetting set AutoCleanTime=200");
  RawExec("update Statistic set TotalTime = 10");
  Soak.DeviceTestTimes = 37;
  Soak.SetSoakTimes = 200;
  Soak.TestsSinceAutoClean = 9;
  SampleCounters.RunningMinutes = 5;
  // The third argument says whether a serial port is available; with false, as in the test further
  // on, OK sends nothing.
  StopUseSequence seq(host, &conn, true);
  seq.Begin();
  EXPECT_EQ(seq.autoCleanTime(), 200);
  EXPECT_EQ(host.prompt, "Please take out the tubes from diluent,cleanser and lyse container,then click OK");
  for (int step = 0; step < 3; ++step) {
    seq.OnOk();
    EXPECT_FALSE(host.ok);
    EXPECT_FALSE(host.cancel);
    seq.OnCancel();  // refused while the board works
    EXPECT_EQ(host.closes, 0);
    if (step == 2) {
      // The soak values are written when the third OK is pressed, before that drain is
      // acknowledged: the start stamp from the manual clock in unpadded form, DeviceTestTimes 37,
      // and the count of tests since auto clean reset to 0.
      EXPECT_EQ(RawScalar("select SoakDaysStartDate from SysSetting"), "2026-3-5 9:30:0");
      EXPECT_EQ(RawCount("select DeviceTestTimes from SysSetting"), 37);
      EXPECT_EQ(Soak.TestsSinceAutoClean, 0);
    }
    Answer(model, host.sent, answered, seq);
    EXPECT_EQ(seq.step(), step + 1);
    EXPECT_FALSE(host.cancel);  // Cancel stays off once the procedure has begun
  }
  EXPECT_EQ(host.sent.size(), 3u);
  EXPECT_EQ(host.shutdowns, 1);
  EXPECT_EQ(host.closes, 1);
  EXPECT_EQ(RawCount("select TotalTime from Statistic"), 15);
  EXPECT_EQ(RawScalar("select Result from SysLog where Event='Shut Down'"), "OK");
}

TEST_F(StopUseTest, CancelBeforeTheFirstOkSendsNothing) {
  StopUseSequence seq(host, &conn, true);
  seq.Begin();
  seq.OnCancel();
  EXPECT_EQ(host.closes, 1);
  EXPECT_TRUE(host.sent.empty());
}

// After kReplyTimeoutMs with no acknowledgement, one message is shown, OK and Cancel are enabled
// again and the step stays 0. Cancel then closes the screen without switching the PC off.
TEST_F(StopUseTest, MissingAcknowledgementEndsInAMessageAndTheScreenCanBeLeft) {
  StopUseSequence seq(host, &conn, true);
  seq.Begin();
  seq.OnOk();
  sys::Clock::Advance(StopUseSequence::kReplyTimeoutMs);
  seq.Poll(sys::Clock::TickMs());
  ASSERT_EQ(host.messages.size(), 1u);
  EXPECT_TRUE(host.ok);
  EXPECT_TRUE(host.cancel);
  EXPECT_EQ(seq.step(), 0);
  seq.OnCancel();
  EXPECT_EQ(host.closes, 1);
  EXPECT_EQ(host.shutdowns, 0);
}

TEST_F(StopUseTest, WithoutAPortOkOnlyTellsTheOperator) {
  StopUseSequence seq(host, &conn, false);
  seq.Begin();
  seq.OnOk();
  EXPECT_TRUE(host.sent.empty());
  EXPECT_EQ(host.messages.size(), 1u);
  seq.OnCancel();
  EXPECT_EQ(host.closes, 1);
}

// One OK was pressed, so a drain is awaiting its acknowledgement. A diluent report of 0 shows
// nothing and 1 shows the shortage box. A PrimeAll acknowledgement with a bad check byte shows the
// check-error box in the expected text.
TEST_F(StopUseTest, SensorReportsAndDamagedFrames) {
  StopUseSequence seq(host, &conn, true);
  seq.Begin();
  seq.OnOk();
  struct Case {
    std::vector<uint8_t> frame;
    const char* message;  // null: nothing shown
  } cases[] = {
      {Frame(FrameClassStatus, status::DiluentSensor, 0), nullptr},
      {Frame(FrameClassStatus, status::DiluentSensor, 1), "Diluent not enough!"},
      {Frame(FrameClassCommand, cmd::PrimeAll, kReplyDone, 0, true), "前端命令校验错！"},
  };
  // The message list is cleared before each case, so each expectation sees only that frame's
  // boxes.
  for (const Case& c : cases) {
    host.messages.clear();
    for (uint8_t b : c.frame) seq.OnSerialByte(b, 4);
    if (c.message) {
      ASSERT_EQ(host.messages.size(), 1u);
      EXPECT_EQ(host.messages[0], c.message);
    } else {
      EXPECT_TRUE(host.messages.empty());
    }
  }
  EXPECT_EQ(seq.step(), 0);  // the damaged acknowledgement did not advance
}

TEST_F(StopUseTest, ShortageIsALogLineBeforeTheBoxInChineseOnly) {
  // The diluent report of the stop-use screen, and a lyse report through the shared sensor
  // handling (the reserve switched off: an empty report means exhausted at once).
  const float reviseVol = Reagents().volumes().ReviseVol;
  // With ReviseVol 0 the reserve is off. The original value is saved and restored after the loop
  // because Reagents() persists across tests.
  Reagents().volumes().ReviseVol = 0;
  struct Case {
    int language;
    std::vector<uint8_t> frame;
    const char* text;
    bool logged;
  } cases[] = {
      {0, Frame(FrameClassStatus, status::DiluentSensor, 1), "稀释液余量不足！", true},
      {1, Frame(FrameClassStatus, status::DiluentSensor, 1), "Diluent not enough!", false},
      {0, Frame(FrameClassStatus, status::LyseSensor, 1), "溶血剂余量不足！", true},
      {2, Frame(FrameClassStatus, status::LyseSensor, 1), "Lisante insuficiente!", false},
  };
  for (const Case& c : cases) {
    // The language decides both the box text and whether a log line is written: only language 0
    // logs the shortage.
    AppSettings.LanguageIndex = static_cast<uint8_t>(c.language);
    StopUseSequence seq(host, &conn, true);
    seq.Begin();
    seq.OnOk();
    host.messages.clear();
    std::vector<std::string> logged;
    std::vector<size_t> boxesBeforeLog;
    // Stderr output is switched off while the capture runs. At each log line the callback records
    // how many boxes had been shown, so a recorded 0 proves the log line came before the box.
    sys::SetDebugOutputToStderr(false);
    sys::SetDebugOutputCapture([&](const std::string& l) {
      logged.push_back(l);
      boxesBeforeLog.push_back(host.messages.size());
    });
    for (uint8_t b : c.frame) seq.OnSerialByte(b, 4);
    sys::SetDebugOutputCapture(nullptr);
    sys::SetDebugOutputToStderr(true);
    ASSERT_EQ(host.messages.size(), 1u) << c.text;
    EXPECT_EQ(host.messages[0], c.text);
    int lines = 0;
    for (size_t i = 0; i < logged.size(); ++i) {
      if (logged[i].find(c.text) == std::string::npos) continue;
      ++lines;
      EXPECT_EQ(boxesBeforeLog[i], 0u) << c.text;  // written before the box
    }
    EXPECT_EQ(lines, c.logged ? 1 : 0) << c.text;
  }
  AppSettings.LanguageIndex = 1;
  Reagents().volumes().ReviseVol = reviseVol;
}

}  // namespace

namespace {

// The four ways the board model's answer to a command is delivered in these tests: once, twice,
// replaced by another command's acknowledgement, or not at all.
enum class BoardAnswer { Once, Twice, Other, None };
const BoardAnswer kAnswers[] = {BoardAnswer::Once, BoardAnswer::Twice, BoardAnswer::Other, BoardAnswer::None};
const char* AnswerName(BoardAnswer a) {
  return a == BoardAnswer::Once ? "once" : a == BoardAnswer::Twice ? "twice" : a == BoardAnswer::Other ? "another" : "none";
}

// Feeds the board model's answer to `frame` as told; `other` is the acknowledgement given in
// place of it.
template <class Sequence>
void AnswerAs(boardsim::BoardModel& model, const CommandFrame& frame, BoardAnswer answer, uint8_t other, Sequence& seq) {
  // OnFrame is called for every kind of answer, so the model's own state advances as if it had
  // received the frame even when its replies are dropped or replaced.
  std::vector<std::vector<uint8_t>> replies;
  for (const auto& e : model.OnFrame(frame, true)) replies.push_back(e.bytes);
  if (answer == BoardAnswer::Twice) replies.insert(replies.end(), replies.begin(), replies.end());
  if (answer == BoardAnswer::None) replies.clear();
  // Other discards the model's replies and feeds only a done acknowledgement for the command
  // `other`.
  if (answer == BoardAnswer::Other) replies = {Frame(FrameClassCommand, other, kReplyDone)};
  for (const auto& r : replies)
    for (uint8_t b : r) seq.OnSerialByte(b, 4);
}

}  // namespace

// Each of the two shutdown steps answered once, twice, with the other step's acknowledgement
// or not at all: the power-down goes out once and only after AA 91 was acknowledged, the screen
// closes once, and one Shut Down row tells what happened.
TEST_F(ShutdownTest, OnlyTheAnswerToTheCommandSentMovesTheShutdownOn) {
  // `steps[1 - step]` is the other step's command, so the acknowledgement given in its place is
  // the one this step must ignore.
  const uint8_t steps[] = {cmd::LeaveSampleMode, cmd::PowerDown};
  for (int step = 0; step < 2; ++step) {
    for (BoardAnswer answer : kAnswers) {
      SCOPED_TRACE(std::string(step == 0 ? "AA 91" : "AA A1") + " answered " + AnswerName(answer));
      ResetProcessValues();
      RawExec("delete from SysLog");
      ShutdownRecorder h;
      boardsim::BoardModel m;
      ShutdownSequence seq(h, &conn);
      seq.Begin();
      // `h.sent.size()` is re-read on each pass, so the power-down, if the sequence sends it while
      // the first answer is fed, is answered in the same loop.
      for (size_t i = 0; i < h.sent.size(); ++i) {
        // Only the frame at index `step` gets the answer under test; every other frame is answered
        // once.
        const BoardAnswer a = static_cast<int>(i) == step ? answer : BoardAnswer::Once;
        AnswerAs(m, h.sent[i], a, steps[1 - step], seq);
      }
      // Polling stops as soon as the screen has closed; kLastStep periods bound the wait for the
      // no-reply case.
      for (int i = 0; i < ShutdownSequence::kLastStep && h.closes == 0; ++i) {
        sys::Clock::Advance(ShutdownSequence::StepPeriodMs(1));
        seq.Poll(sys::Clock::TickMs());
      }
      const bool answered = answer == BoardAnswer::Once || answer == BoardAnswer::Twice;
      std::vector<std::string> expected = {"AA 91"};
      // AA A1 goes out when AA 91 was acknowledged: always when the power-down is the step under
      // test, otherwise only when the answer was Once or Twice.
      if (step == 1 || answered) expected.push_back("AA A1");
      std::vector<std::string> sent;
      for (const auto& f : h.sent) sent.push_back(CommandName(f));
      EXPECT_EQ(sent, expected);
      EXPECT_EQ(h.closes, 1);
      EXPECT_EQ(RawCount("select count(*) from SysLog where Event='Shut Down'"), 1);
      EXPECT_EQ(ShutdownResult(), answered ? "OK" : "No reply from the analyzer");
      EXPECT_EQ(h.progress.back(), answered ? 21 : 23);
    }
  }
}

// The three drains of the stop-use procedure, each answered once, twice, with another
// command's acknowledgement or not at all: the procedure moves one step per acknowledgement
// of the drain just sent, and an unanswered drain ends in the no-reply message.
TEST_F(StopUseTest, OnlyTheAcknowledgementOfTheDrainSentMovesTheProcedureOn) {
  // Drains before the one under test are answered once. For the drain under test, a PrimeDiluent
  // acknowledgement stands in as the wrong answer.
  for (int step = 0; step < 3; ++step) {
    for (BoardAnswer answer : kAnswers) {
      SCOPED_TRACE("drain " + std::to_string(step + 1) + " answered " + AnswerName(answer));
      ResetProcessValues();
      RawExec("delete from SysLog");
      StopRecorder h;
      boardsim::BoardModel m;
      StopUseSequence seq(h, &conn, true);
      seq.Begin();
      for (int i = 0; i <= step; ++i) {
        seq.OnOk();
        // Each OK must send exactly one new drain, so after i+1 presses there are i+1 frames.
        ASSERT_EQ(h.sent.size(), static_cast<size_t>(i + 1));
        AnswerAs(m, h.sent.back(), i == step ? answer : BoardAnswer::Once, cmd::PrimeDiluent, seq);
      }
      const bool answered = answer == BoardAnswer::Once || answer == BoardAnswer::Twice;
      EXPECT_EQ(seq.step(), answered ? step + 1 : step);
      EXPECT_EQ(seq.waiting(), !answered);
      EXPECT_EQ(h.shutdowns, answered && step == 2 ? 1 : 0);
      EXPECT_EQ(RawCount("select count(*) from SysLog where Event='Shut Down'"), answered && step == 2 ? 1 : 0);
      // An unanswered drain leaves the sequence waiting. The reply timeout ends the wait with one
      // message, re-enables both buttons and keeps the step where it was.
      if (!answered) {
        sys::Clock::Advance(StopUseSequence::kReplyTimeoutMs);
        seq.Poll(sys::Clock::TickMs());
        EXPECT_FALSE(seq.waiting());
        EXPECT_EQ(h.messages.size(), 1u);
        EXPECT_TRUE(h.ok);
        EXPECT_TRUE(h.cancel);
        EXPECT_EQ(seq.step(), step);
      }
    }
  }
}

namespace {

// Returns the Result of every Shut Down row in insertion order by splitting the '|'-joined string.
// An empty joined string gives an empty list.
std::vector<std::string> ShutdownRows() {
  std::vector<std::string> rows;
  const std::string all = RawScalar(
      "select group_concat(Result, '|') from (select Result from SysLog where Event='Shut Down' order by rowid)");
  size_t start = 0;
  while (!all.empty()) {
    const size_t bar = all.find('|', start);
    rows.push_back(all.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
    if (bar == std::string::npos) break;
    start = bar + 1;
  }
  return rows;
}

}  // namespace

// The Shut Down row is stored when the screen opens, so a power cut while the board powers down
// leaves an orderly shutdown recorded; the outcome then updates that row.
TEST_F(ShutdownTest, TheShutDownRowIsStoredAtOnceAndTheOutcomeUpdatesIt) {
  enum class End { Confirmed, NoReply, NeedleFault, DamagedConfirmation };
  struct Case {
    End end;
    const char* result;
    int sampleTestRows;
  } cases[] = {
      {End::Confirmed, "OK", 0},
      {End::NoReply, "No reply from the analyzer", 0},
      {End::NeedleFault, "Needle malfunction", 1},
      {End::DamagedConfirmation, "Front end command check error!", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.result);
    ResetProcessValues();
    RawExec("delete from SysLog");
    RawExec("insert into SysLog values('2026-03-05','08:00:00','Startup','Normal')");
    ShutdownRecorder h;
    ShutdownSequence seq(h, &conn);
    // The stamp is taken from the manual clock before Begin, in the same form as `Date||'
    // '||Time`, so the comparison checks that the row keeps the time the screen opened.
    const sys::LocalTime opened = sys::Clock::Now();
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%d-%02d-%02d %02d:%02d:%02d", opened.year, opened.month, opened.day,
                  opened.hour, opened.minute, opened.second);
    seq.Begin();
    EXPECT_EQ(ShutdownRows(), std::vector<std::string>{"OK"});
    EXPECT_EQ(RawScalar("select Date||' '||Time from SysLog where Event='Shut Down'"), stamp);
    {
      // The power goes now: the next start finds the shutdown row and adds no abnormal one.
      sys::Clock::Advance(60000);
      RecordingHost startHost;
      StartupSequence next(startHost, {}, &conn);
      RawExec("create table SysLogCopy as select * from SysLog");
      next.WriteStartupLog();
      EXPECT_EQ(RawCount("select count(*) from SysLog where Result='Abnormal'"), 0);
      RawExec("delete from SysLog");
      RawExec("insert into SysLog select * from SysLogCopy");
      RawExec("drop table SysLogCopy");
      StartupLogWritten = 0;
    }
    switch (c.end) {
      case End::Confirmed:
        for (uint8_t b : Frame(FrameClassCommand, cmd::LeaveSampleMode, kReplyDone)) seq.OnSerialByte(b, 4);
        for (uint8_t b : Frame(FrameClassCommand, cmd::PowerDown, kReplyDone)) seq.OnSerialByte(b, 4);
        break;
      case End::NoReply:
        break;
      case End::NeedleFault:
        // A fault-class frame for the leave command is the needle fault, which writes one Sample
        // test row.
        for (uint8_t b : Frame(FrameClassFault, cmd::LeaveSampleMode, 0)) seq.OnSerialByte(b, 4);
        break;
      case End::DamagedConfirmation:
        for (uint8_t b : Frame(FrameClassCommand, cmd::LeaveSampleMode, kReplyDone)) seq.OnSerialByte(b, 4);
        for (uint8_t b : Frame(FrameClassCommand, cmd::PowerDown, kReplyDone, 0, true)) seq.OnSerialByte(b, 4);
        break;
    }
    // The clock is driven until the screen closes. For the confirmed and damaged cases it is
    // already closed, so no step timer runs.
    for (int i = 0; i < ShutdownSequence::kLastStep && h.closes == 0; ++i) {
      sys::Clock::Advance(ShutdownSequence::StepPeriodMs(1));
      seq.Poll(sys::Clock::TickMs());
    }
    EXPECT_EQ(h.closes, 1);
    // Only one Shut Down row exists and its result is the outcome, so the outcome updated the row
    // stored at Begin rather than adding a new one.
    EXPECT_EQ(ShutdownRows(), std::vector<std::string>{c.result});
    EXPECT_EQ(RawScalar("select Date||' '||Time from SysLog where Event='Shut Down'"), stamp);
    EXPECT_EQ(RawCount("select count(*) from SysLog where Event='Sample test' and Result='Needle malfunction'"),
              c.sampleTestRows);
  }
}

// Every way a run ends saves its running minutes once and leaves one Shut Down row per
// shutdown: the termination signal that the power-off sends after the shutdown or the stop-use
// screen adds neither minutes nor a row of its own.
TEST_F(ShutdownTest, RunningTimeIsSavedOncePerRunHoweverItEnds) {
  // Totals start at 100 with 25 running minutes. Each ending adds those 25 once, giving 125. With
  // stop-use followed by a shutdown after 30 more minutes, only the new 30 are added, giving 155.
  enum class Way { ShutdownThenSignal, StopUseThenSignal, StopUseThenLaterShutdown, SignalOnly };
  struct Case {
    Way way;
    const char* name;
    int totalTime;
    std::vector<std::string> rows;
  } cases[] = {
      {Way::ShutdownThenSignal, "shutdown, then the signal", 125, {"OK"}},
      {Way::StopUseThenSignal, "stop-use, then the signal", 125, {"OK"}},
      // The PC stays on; 30 more minutes, then an orderly shutdown: only the new minutes added.
      {Way::StopUseThenLaterShutdown, "stop-use, later a shutdown", 155, {"OK", "OK"}},
      {Way::SignalOnly, "the signal alone", 125, {"Ended by the system"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetProcessValues();
    RawExec("delete from SysLog");
    RawExec("update Statistic set TotalTime = 100");
    SampleCounters.RunningMinutes = 25;
    // Each lambda builds its own recorder and board model and runs its sequence to the end: the
    // shutdown until it closes, the stop-use through three acknowledged drains until the PC is
    // switched off.
    auto shutdown = [&] {
      ShutdownRecorder h;
      boardsim::BoardModel m;
      size_t n = 0;
      ShutdownSequence seq(h, &conn);
      seq.Begin();
      Answer(m, h.sent, n, seq);
      EXPECT_EQ(h.closes, 1);
    };
    auto stopUse = [&] {
      StopRecorder h;
      boardsim::BoardModel m;
      size_t n = 0;
      StopUseSequence seq(h, &conn, true);
      seq.Begin();
      for (int i = 0; i < 3; ++i) {
        seq.OnOk();
        Answer(m, h.sent, n, seq);
      }
      EXPECT_EQ(h.shutdowns, 1);
    };
    switch (c.way) {
      case Way::ShutdownThenSignal: shutdown(); SaveOnTermination(conn); break;
      case Way::StopUseThenSignal: stopUse(); SaveOnTermination(conn); break;
      case Way::StopUseThenLaterShutdown:
        stopUse();
        SampleCounters.RunningMinutes += 30;
        shutdown();
        break;
      // A signal with no screen before it stores the Ended by the system row and the running
      // minutes itself.
      case Way::SignalOnly: SaveOnTermination(conn); break;
    }
    EXPECT_EQ(RawCount("select TotalTime from Statistic"), c.totalTime);
    EXPECT_EQ(ShutdownRows(), c.rows);
  }
}

// A termination signal before the start-up has read the store (during the core start-up)
// must not write the placeholders of the volumes over the stored values; once they were read,
// it saves them. The sample counters are never its to write: each result was counted with its
// row.
TEST_F(ShutdownTest, TerminationBeforeTheStoreWasReadOverwritesNoCountersOrVolumes) {
  // The pass with `read` false leaves the placeholder volumes in memory, and the stored
  // 1000/100/200 must survive the signal. The pass with `read` true loads the store through a
  // separate connection and books one diluent prime. That gives 1000 − 24.74 = 975.26 diluent,
  // with the other volumes unchanged.
  for (bool read : {false, true}) {
    SCOPED_TRACE(read ? "after the start-up read the store" : "before");
    ResetProcessValues();
    RawExec("delete from SysLog");
    RawExec("update SysSetting set DiluentVol=1000, LyseVol=100, CleanerVol=200");
    RawExec("update Statistic set TotalTime=100, SampleCountToday=7, SampleCountAll=900");
    Reagents().volumes() = ReagentVolumes{};  // -10000, -1000, -1000 before loading
    if (read) {
      CADOConn prep;
      StartupStoreValues v;
      PrepareStartupStore(prep, v);
      prep.Disconnect();
      Reagents().Book(ReagentOperation::PrimeDiluent);  // 24.74 mL
    }
    SaveOnTermination(conn);
    EXPECT_EQ(RawScalar("select printf('%.2f/%.2f/%.2f', DiluentVol, LyseVol, CleanerVol) from SysSetting"),
              read ? "975.26/100.00/200.00" : "1000.00/100.00/200.00");
    // SampleCountAll stays 900 and TotalTime stays 100 in both passes; the signal writes neither
    // here.
    EXPECT_EQ(RawCount("select SampleCountAll from Statistic"), 900);
    EXPECT_EQ(RawCount("select TotalTime from Statistic"), 100);
    EXPECT_EQ(ShutdownRows(), std::vector<std::string>{"Ended by the system"});
  }
}
