#pragma once
// The count cycle of the test screen as a state machine: bytes from the board, ticks of the
// program clock and the screen's answers go in; command frames and calls to the screen come
// out. One sample: key press, start, then per count the run header and the WBC, RBC and PLT
// histograms; two counts, a third when the first two disagree; the end-of-test command, the
// result processing and the board's end-of-test reply with the aperture readings.
//
// Everything runs on the thread that feeds it (the screen's user-interface thread).
#include <array>
#include <cstdint>
#include <string>

#include "analyzer/frame.h"
#include "analyzer/frame_collector.h"
#include "analyzer/resend.h"
#include "core/zentil_binding.h"
#include "measurement/count_waits.h"
#include "measurement/histograms.h"
#include "measurement/question_ledger.h"
#include "measurement/repeat_agreement.h"
#include "measurement/result_intake.h"

namespace measurement {

struct RunInputs;

enum class CycleState {
  Idle,        // waiting for the count key (when ready)
  Starting,    // start command sent
  Header,      // run header requested
  Histograms,  // histograms requested in turn
  NextCount,   // AA 00 sent
  Finishing,   // AA 11 sent, result processed
  Aborted,     // time-out: AA FF sent
};

// Restoring: the board is reset (after a time-out, a fault, an operation given up: a dispense,
// an end of test); nothing is taken until it answers.
enum class CycleStatus { Ready, Testing, FinishTesting, AddingDiluent, Restoring };

// The screen's decision at a count key press (after its own checks: rinse window, stand-by,
// the existing-sample question, the pre-diluted prompt).
enum class KeyDecision { Ignore, Start, DispenseDiluent };

// Why the cycle did not take a count key press. A press is taken at once or not at all: nothing
// of it is kept, so no count starts later by itself.
enum class KeyRefusal {
  NotReady,   // the screen was not showing "Ready" (a reset, a dispense, the board's readiness awaited)
  BoardBack,  // the press showed a board that had not answered: it is brought back, the key is to be pressed again
  UnderBox,   // a box awaited the operator's answer (a board fault's): it is read first, the key pressed again
};

// What the board's end-of-test reply said about the apertures.
enum class ApertureWarning { None, Clogged, AirBubble };
// Mean pressure time in seconds: (b4 + b5) / 2, or (b4 + b5 + b6) / 3 after a third count, in
// integer division, then divided by 10.
float ApertureSeconds(uint8_t b4, uint8_t b5, uint8_t b6, bool thirdCount);
ApertureWarning JudgeAperture(float seconds, float blockTime, float leakTime);

struct EndOfTestReport {
  float apertureSeconds = 0.0f;
  bool thirdCount = false;
  // False when the test ended without the board's good reply (damaged beyond the resend
  // allowance, or not answered in time): there are no aperture readings to judge.
  bool readings = true;
};

// Whether the cycle waits for the board's answer to this command: the data requests, the
// commands of a count (start, next count, end of test), the reset and the diluent dispense
// (the waits of count_waits.h that the cycle runs itself).
bool AwaitsReply(uint8_t cls, uint8_t command, int bloodMode);
// Whether the command makes the board work on the sample (start a count, count again, end the
// test): the board acknowledges it only when done, and it is sent once and never again, for a
// second one would aspirate or count once more.
bool IsCountOperation(uint8_t cls, uint8_t command, int bloodMode);
// How long the answer to an awaited command may take before it is asked for again (a data
// request or the reset sent again, an operation asked about): a count is acknowledged once
// counted, so its commands add the longer of the two count times.
int64_t ReplyDeadlineMs(uint8_t cls, uint8_t command, int bloodMode, uint8_t wbcTenths, uint8_t rbcTenths);

// The screen's side of the cycle. Defaults do nothing, so a test implements what it watches.
class CountCycleHost {
 public:
  virtual ~CountCycleHost() = default;
  // Queues a frame on the board port.
  virtual void SendFrame(const analyzer::CommandFrame& frame) = 0;
  // Whether the port's last write failed (the resend check sends the frame again).
  virtual bool LastWriteFailed() { return false; }
  // Closes and re-opens the board port (the link watchdog saw a frame broken off).
  virtual void ReopenPort() {}
  // Bytes are dropped while the patient screen holds a question open.
  virtual bool DiscardBoardInput() { return false; }
  virtual int Language() { return 1; }
  virtual int BloodMode() { return 0; }
  // The count times (tenths of a second) to send with a start command; false keeps the last.
  virtual bool ReadCountTimes(uint8_t* wbcTenths, uint8_t* rbcTenths) { return false; }
  // The screen's checks at a count key press.
  virtual KeyDecision OnKeyPress() { return KeyDecision::Start; }
  virtual void ShowStatus(CycleStatus status) {}
  // A frame still failed its check after ten resend requests in this test.
  virtual void ShowChecksumError(const std::string& message) {}
  // The HGB readings of a run header (for the engineering display).
  virtual void OnHgbReadings(uint16_t blank, uint16_t sample) {}
  // Quick values of a count. The default computes them through the library.
  virtual CountValues ComputeQuickValues(int count, const HistogramBuffers& histograms, const CountInputs& inputs) {
    return ComputeCountValues(inputs, histograms);
  }
  // The rest of the count inputs (calibration factors); the cycle fills mode, time and HGB.
  virtual void FillCountInputs(CountInputs& inputs) {}
  virtual void OnCountValues(int count, const CountValues& values) {}
  // Result processing after the last count. The cycle's data (FillRunInputs) are valid here.
  virtual void ProcessRunResult(bool thirdCount) {}
  // The test has ended: the end-of-test reply arrived (or, without `readings`, it could not be
  // had). Reagents, aperture warning, soak reminder and rinse are the screen's.
  virtual void OnEndOfTest(const EndOfTestReport& report) {}
  // A step passed its deadline without the board's answer (true): the screen says the
  // analyzer does not answer; the awaited answer came after all (false): it takes that back.
  // A data request, the reset or the sample-mode change says so at its first deadline; an
  // operation of the count or the dispense only when it is given up at its longest time (a lost
  // count then says "Test time out" instead); the analyzer answering again takes it back.
  virtual void OnNoAnswer(bool waiting) {}
  // The reset (after a time-out, a fault or an unasked reset) was never answered: the cycle has
  // given it up. The screen says so and can be left; the next key press resets the board first.
  virtual void OnResetGivenUp() {}
  // An operation of the board's (the end of test, the dispense, the sample-mode change) was given
  // up unanswered: the board is reset before anything else (the reset is on its way when this is
  // called; for the sample-mode change, once the board speaks again). The screen names it. A
  // count's start, next count or data given up is told by OnTimeout.
  virtual void OnOperationGivenUp(CycleWait wait) {}
  // The count key was pressed while a rinse runs: no count starts, and the screen says why.
  virtual void OnKeyWhileRinsing() {}
  // A count key press the cycle could not take at once: it is dropped, and the screen says why.
  virtual void OnKeyRefused(KeyRefusal why) {}
  // A count key press during a count: dropped (the status says the count runs).
  virtual void OnKeyWhileCounting() {}
  // The count timed out: the screen shows "Test time out" and books the aborted count. The reset
  // that follows it is on its way when this is called, so a box the screen opens does not hold it.
  virtual void OnTimeout() {}
  // The name the serial trace is copied under (after the date and time) on a time-out.
  virtual std::string TimeoutTraceName() { return "Timeout_serialdata.txt"; }
  // Whether counts 1 and 2 disagree (a mark orders a third count). The sample count's rules by
  // default; a control count compares PLT by its own rule, calibration its calibrator counts by
  // rules of its own.
  virtual DisagreementMarks CompareFirstCounts(const QuickValues& q) { return CheckFirstTwoCounts(q); }
  // The diluent dispensing finished (AA A2 FF, or the board known to be done with it).
  virtual void OnDiluentDispensed() {}
  // The diluent dispense ended without its acknowledgement: refused by the board (DD A2: not
  // dispensed; the cycle is ready again and shows "Ready"), or given up at its longest time or cut
  // off by a reset (`givenUp`: the board may have dispensed it, so it is booked). A dispense given
  // up is followed by a reset on every screen (the board may be at work still): the cycle shows
  // "Restoring..." and takes nothing until the board has answered it or it is given up; the
  // reset is on its way when this is called.
  virtual void OnDiluentNotDispensed(bool givenUp) {}
  // A reset was sent while a count ran (a fault stopped the board): the count is over and the
  // cycle waits for the reset's answer. Before the end-of-test command (`finished` false) the
  // sample is lost and the screen names it; after it the result is stored and the test ended
  // without the board's reply.
  virtual void OnCountAbandoned(bool finished) {}
  // A finished test's result is pending: set when the end-of-test command goes out, cleared by
  // its reply (and by a time-out). The test screen publishes it to the patient screen.
  virtual void OnResultPending(bool pending) {}
  // Every other frame the board sends (sensor, temperature, fault and rinse reports).
  virtual void OnBoardReport(const analyzer::CollectedFrame& frame) {}
};

class CountCycle {
 public:
  static constexpr int64_t kCountTimeoutMs = 120000;
  static constexpr int64_t kReadyDelayMs = 3000;
  static constexpr int64_t kWatchdogMs = 2000;
  static constexpr int64_t kResendCheckMs = 1000;
  // Every wait the cycle enters is a row of count_waits.h: its deadline, what happens when its
  // reply is lost (a request sent again, an operation's acknowledgement asked for with 5A 01,
  // never the operation sent again) and how it is given up.
  static constexpr int64_t kRequestRetryMs = kProbeRepeatMs;
  static constexpr int kRequestRetries = 3;
  // The longest an analyzer takes over one operation of a count (aspirating and counting, or
  // draining and rinsing after the last count), with a margin.
  static constexpr int64_t kOperationLongestMs = measurement::kOperationLongestMs;
  static constexpr int64_t kEndOfTestLongestMs = measurement::kEndOfTestLongestMs;

  explicit CountCycle(CountCycleHost& host) : host_(host) {}

  // One byte from the board.
  void OnByte(uint8_t byte);
  void OnBytes(const uint8_t* bytes, size_t n) {
    for (size_t i = 0; i < n; ++i) OnByte(bytes[i]);
  }
  // Runs the timers that are due on the program clock. Call it often (every tick of a window
  // timer, or after advancing a manual clock).
  void Tick();

  // Sends a command frame: clears the receive buffer, puts the count times into parameter bytes
  // 3 and 4 when asked, keeps a copy for the resend check.
  void SendCommand(uint8_t cls, uint8_t command, bool withCountTimes = false);

  // State the screen sets from the board's other reports.
  void SetSampleMode(bool on) { sampleMode_ = on; }
  void SetRinseRunning(bool running) { noRinseRunning_ = !running; }
  void SetReady(bool ready) { ready_ = ready; }
  // A board fault during a count: the count ends through the time-out path after `ms`. Between
  // counts it does nothing.
  void StartFaultTimeout(int64_t ms = 500);

  CycleState state() const { return state_; }
  bool ready() const { return ready_; }
  bool sampleMode() const { return sampleMode_; }
  bool resultPending() const { return resultPending_; }
  int countNumber() const { return countNumber_; }
  bool thirdCount() const { return repeatCount_; }
  const DisagreementMarks& marks() const { return marks_; }
  const QuickValues& quickValues() const { return quick_; }
  const CountHistograms& count(int n) const { return counts_[n - 1]; }
  HistogramBuffers& histograms() { return buffers_; }
  // The blank reading is the one process-wide value of the last run header (start-up blank,
  // sample, calibration and QC counts alike).
  uint16_t hgbBlank() const;
  uint16_t hgbSample() const { return hgbSample_; }
  uint8_t wbcTimeTenths() const { return wbcTimeTenths_; }
  int resendRequests() const { return resend_.Used(); }
  size_t pendingBytes() const { return collector_.Count(); }
  bool countTimerRunning() const { return countDeadline_ >= 0; }
  // The wait that is open (count_waits.h): the cycle's own (a count's operation or data, the
  // reset, the dispense, the sample-mode change, in that order), else the rinse while one runs;
  // None when the cycle waits for nothing but the count key.
  CycleWait openWait() const;
  // When the open wait is next acted on (asked again, asked about or given up), on the program
  // clock; -1 when no wait of the cycle's is open or it waits on the count's own time-out.
  int64_t waitDeadlineMs() const;
  // Whether the cycle waits for the board without any deadline armed that would end the wait
  // (never so: every wait of the table has one).
  bool WaitsWithoutDeadline() const;
  // A reset this cycle sent (after a time-out, a fault or for its screen) is not yet answered
  // nor given up.
  bool resetAwaited() const { return resetAsked_; }
  // The board must answer again before a press counts: its reset or its sample-mode change was
  // given up unanswered. A press then has it reset (or asked for sample mode) and is refused.
  bool boardBack() const { return boardUnknown_ || sampleModeLost_; }
  // Whether a count key press now would be taken (a count or a dispense starts, as the screen
  // decides): the one rule the key's handling and what the screen shows both follow.
  bool TakesKey() const {
    return ready_ && sampleMode_ && noRinseRunning_ && state_ == CycleState::Idle && !boardBack();
  }
  // The screen's question at a count key press is answered (a box posted at the press, so the
  // board's bytes are read while it stands; the press itself went no further): the count or the
  // dispense starts as the press would have started it, if a press would be taken now. Meanwhile
  // the cycle waited as it waits for the count key, with no deadline armed. False: nothing starts
  // (the board was reset or stopped meanwhile), and the operator is to press again.
  bool StartKeyed(KeyDecision decision);
  // How many count key presses (or answers to the questions they raised) have begun a count or a
  // dispense. A screen that tells a refused press once the boxes over it are answered compares it
  // with its value at the refusal: a count begun meanwhile has made the press the refusal would
  // ask for.
  uint64_t keyStarts() const { return keyStarts_; }
  // Whether any of the cycle's deadlines is armed: the screen keeps ticking it until none is.
  bool NeedsTicks() const {
    return countDeadline_ >= 0 || readyDeadline_ >= 0 || watchdogNext_ >= 0 || resendDeadline_ >= 0 ||
           waitDeadline_ >= 0 || sampleModeDeadline_ >= 0;
  }

  // The cycle's part of the result processing inputs: counts, quick values, third count, the
  // HGB readings (pointing into the cycle) and the count inputs.
  void FillRunInputs(RunInputs& inputs);
  CountInputs MakeCountInputs();

 private:
  void Handle(const analyzer::CollectedFrame& f);
  bool Checked(const analyzer::CollectedFrame& f, analyzer::CheckedFrame which);
  void OnKey(const analyzer::CollectedFrame& f);
  // The count key taken: the screen decides, the count or the dispense starts.
  void TakeKey();
  // The link watchdog and the resend allowance of a press taken.
  void ArmForKey();
  // What the screen decided at a press (at once, or with its question's answer).
  void Begin(KeyDecision decision);
  void OnHistogram(const analyzer::CollectedFrame& f);
  void EndOfCount();
  void EndTest();
  void OnEndOfTestReply(const analyzer::CollectedFrame& f);
  // The parts of a test's end with and without the board's reply.
  // `replied`: a reply came, damaged beyond the resend allowance.
  void EndTestCommon(bool replied);
  void EndTestWithoutReply(bool replied);
  // The end of test was never acknowledged (given up, or the count's deadline or a fault came
  // first): the test ends as finished and the board is reset before the next count.
  void GiveUpTest();
  // The board never said it was done with an operation given up: it is reset, "Restoring..."
  // until the reset is answered or given up.
  void ResetAfterGiveUp();
  // An awaited answer came: a no-answer notice shown is taken back.
  void Answered();
  void BackToReady();
  // The board is idle again (its reset answer, or a temperature report after an abort), or its
  // reset was given up (`resetGivenUp`): then the screen can be left whatever else is owed.
  void BackToIdle(bool resetGivenUp = false);
  void Timeout();
  // The board's reset answer: it ends only a reset this cycle (or its screen) asked for.
  void OnResetDone(const analyzer::CollectedFrame& f);
  // A count between the key press and the end-of-test reply.
  bool CountRunning() const;
  // A frame came from the board after its sample-mode change was given up: it is asked again.
  void AskSampleModeAgain();
  // The acknowledgement of the operation awaited is overdue: ask the board for it.
  void OperationOverdue(int64_t now);
  // A count key press the cycle cannot take now: dropped, told, and a board of unknown state
  // reset.
  void RefuseKey();
  // How the diluent dispense ended.
  enum class DispenseEnd {
    Dispensed,  // acknowledged
    Refused,    // DD A2: nothing dispensed
    GivenUp,    // no acknowledgement by its longest time: booked, then the board is reset
    Reset,      // a reset sent meanwhile (a fault stop) ended it: booked, that reset awaited
  };
  void EndDispense(DispenseEnd how);
  // Sends a frame and keeps it in the ledger of questions when the board answers it.
  void Send(uint8_t cls, uint8_t command, bool withCountTimes, Asked why, FrameSign echo = {},
            FrameSign alsoAck = {});
  // Whether an answer taken off the ledger goes on to the handlers (the frame it asked for, the
  // answer to a wait still open) or changes nothing (a probe's, a closed wait's).
  bool Acts(const Question& q, const FrameSign& s) const;
  // A reset goes out while a count runs: the count is over.
  void AbandonCount();
  // The open wait of the cycle's own passed its last deadline.
  void GiveUpWait();
  void CloseWait();

  CountCycleHost& host_;
  QuestionLedger ledger_;
  // The board's last frame as the cycle saw it: the answer 5A 01 would bring. A key report asked
  // for again is the ledger's answer, never a key press.
  FrameSign lastFrame_;
  // Counts the waits opened and closed: a question belongs to the wait that was open when it was
  // asked, and its answer acts only while that wait is still open.
  uint64_t waitSerial_ = 0;
  // A reset the cycle sent (after a time-out, a fault, an operation given up) is awaited:
  // "Restoring..." until it ends.
  bool restoring_ = false;
  // A reset was given up and none answered since: the board's state is unknown, so the next key
  // press resets it and is refused (made false by the board's answer to a reset).
  bool boardUnknown_ = false;
  analyzer::FullCollector collector_;
  analyzer::ResendCounter resend_;
  CycleState state_ = CycleState::Idle;
  bool ready_ = false, sampleMode_ = false, noRinseRunning_ = true, resultPending_ = false;
  bool resetAsked_ = false;  // AA FF sent, its answer not yet taken
  bool noAnswer_ = false;    // the screen says the analyzer does not answer
  int countNumber_ = 1;
  bool repeatCount_ = false;
  uint8_t expectedChannel_ = analyzer::ChannelWbc;
  bool received_[3] = {false, false, false};
  DisagreementMarks marks_;
  QuickValues quick_;
  CountHistograms counts_[2];
  HgbReadings countHgb_[2];  // the HGB readings of counts 1 and 2
  HistogramBuffers buffers_;
  uint16_t hgbSample_ = 1;
  uint8_t wbcTimeTenths_ = 50, rbcTimeTenths_ = 50;
  // The algorithm library, loaded for the count's end as soon as the count's first histogram has
  // come; released with a count that ends otherwise.
  ZentilPreload library_;

  analyzer::CommandFrame lastSent_{};
  bool byteSeen_ = false, prevByteSeen_ = false, replySeen_ = false;
  int64_t countDeadline_ = -1, readyDeadline_ = -1, watchdogNext_ = -1, resendDeadline_ = -1;
  // The wait that is open (one of the table's rows the cycle runs), the command that opened it,
  // its next deadline, how often it was asked again, and when its command was first sent.
  CycleWait wait_ = CycleWait::None;
  uint8_t waitClass_ = 0, waitCommand_ = 0;
  int64_t waitDeadline_ = -1;
  int waitRetries_ = 0;
  int64_t waitSentMs_ = 0;
  // The sample-mode change (AA 90) is a wait of its own beside the others: it never replaces a
  // count's wait, and a count's never replaces it.
  int64_t sampleModeDeadline_ = -1;
  // The last sample-mode change passed its deadline unanswered: the board's next frame has it
  // asked again, after a reset (`resetOwed_`, made false when the reset goes out).
  bool sampleModeLost_ = false;
  bool resetOwed_ = false;
  uint64_t keyStarts_ = 0;
};

}  // namespace measurement
