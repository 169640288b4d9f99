#include "measurement/count_cycle.h"

#include <algorithm>
#include <cstdio>
#include <optional>

#include "analyzer/command_catalogue.h"
#include "analyzer/sequences/process_values.h"
#include "analyzer/serial_trace.h"
#include "measurement/run_result.h"
#include "measurement/trace_records.h"
#include "measurement/zentil_call.h"
#include "platform/sys/clock.h"
#include "platform/sys/file_ops.h"
#include "platform/sys/program_dir.h"

namespace measurement {

using analyzer::CheckedFrame;
using analyzer::CollectedFrame;
using analyzer::FrameKind;
namespace cmd = analyzer::cmd;

float ApertureSeconds(uint8_t b4, uint8_t b5, uint8_t b6, bool thirdCount) {
  const int mean = thirdCount ? (b4 + b5 + b6) / 3 : (b4 + b5) / 2;
  return static_cast<float>(mean) / 10.0f;
}

ApertureWarning JudgeAperture(float seconds, float blockTime, float leakTime) {
  if (seconds > blockTime) return ApertureWarning::Clogged;
  if (seconds < leakTime) return ApertureWarning::AirBubble;
  return ApertureWarning::None;
}

// The waits of the table that the cycle runs itself; the rinse and the wake-up are the screens'.
static bool CycleRuns(CycleWait w) {
  return w != CycleWait::None && w != CycleWait::SampleMode && w != CycleWait::Rinse && w != CycleWait::Wake;
}

bool AwaitsReply(uint8_t cls, uint8_t command, int bloodMode) { return CycleRuns(WaitOf(cls, command, bloodMode)); }

bool IsCountOperation(uint8_t cls, uint8_t command, int bloodMode) {
  const CycleWait w = WaitOf(cls, command, bloodMode);
  return w == CycleWait::CountStart || w == CycleWait::NextCount || w == CycleWait::EndOfTest;
}

int64_t ReplyDeadlineMs(uint8_t cls, uint8_t command, int bloodMode, uint8_t wbcTenths, uint8_t rbcTenths) {
  return WaitDeadlineMs(WaitOf(cls, command, bloodMode), wbcTenths, rbcTenths);
}

void CountCycle::SendCommand(uint8_t cls, uint8_t command, bool withCountTimes) {
  // A frame asked for again whose kind is not known (one broken off on the line) brings whatever
  // came; the temperature asked for from outside a wait is the board's readiness.
  Send(cls, command, withCountTimes, cls == analyzer::FrameClassResend ? Asked::Resend : Asked::Readiness);
}

void CountCycle::Send(uint8_t cls, uint8_t command, bool withCountTimes, Asked why, FrameSign echo,
                      FrameSign alsoAck) {
  collector_.Clear();
  uint8_t p1 = 0, p2 = 0;
  if (withCountTimes) {
    uint8_t w = wbcTimeTenths_, r = rbcTimeTenths_;
    if (host_.ReadCountTimes(&w, &r)) {
      wbcTimeTenths_ = w;
      rbcTimeTenths_ = r;
    }
    p1 = wbcTimeTenths_;
    p2 = rbcTimeTenths_;
  }
  lastSent_ = analyzer::BuildCommandFrame(cls, command, p1, p2);
  const int64_t now = sys::Clock::TickMs();
  const CycleWait w = WaitOf(cls, command, host_.BloodMode());
  // A reset ends whatever the board was doing: a count (its sample lost), a dispense (booked,
  // for the board may have dispensed). The reset's wait is the one open from here on.
  if (w == CycleWait::Reset && CountRunning()) AbandonCount();
  if (w == CycleWait::Reset && wait_ == CycleWait::Dispense) EndDispense(DispenseEnd::Reset);
  // Sample mode asked for or left: a sample-mode change given up before is no longer the question.
  if (cls == analyzer::FrameClassCommand && (command == cmd::EnterSampleMode || command == cmd::LeaveSampleMode))
    sampleModeLost_ = false;
  if (w == CycleWait::SampleMode) {
    if (sampleModeDeadline_ < 0) sampleModeDeadline_ = now + WaitDeadlineMs(w, 0, 0);
  } else if (CycleRuns(w)) {
    // A new wait starts its own allowance; the same one sent again keeps counting. Another
    // command sent meanwhile (a report's query, a probe) leaves the wait as it is.
    if (w != wait_ || waitCommand_ != command || waitDeadline_ < 0) {
      ++waitSerial_;
      waitRetries_ = 0;
      waitSentMs_ = now;
      Answered();  // the wait before it was answered
    }
    wait_ = w;
    waitClass_ = cls;
    waitCommand_ = command;
    waitDeadline_ = now + WaitDeadlineMs(w, wbcTimeTenths_, rbcTimeTenths_);
  } else if (cls == analyzer::FrameClassResend && waitDeadline_ >= 0 && RuleOf(wait_).lost == OnLost::SendAgain) {
    // The frame asked for again is the answer awaited: its deadline starts again.
    waitDeadline_ = now + WaitDeadlineMs(wait_, wbcTimeTenths_, rbcTimeTenths_);
  }
  if (w == CycleWait::Reset) {
    resetOwed_ = false;
    // Until its answer (or the give-up) the board is not ready: a key report that arrives
    // meanwhile starts nothing, so the reset's answer never ends a count begun after it. The
    // screen says "Restoring..." meanwhile, not "Ready" with every button off.
    resetAsked_ = true;
    ready_ = false;
    if (!restoring_) {
      restoring_ = true;
      host_.ShowStatus(CycleStatus::Restoring);
    }
  }
  // Every frame the board answers is a question in flight until its answer comes.
  const bool question = cls == analyzer::FrameClassResend ||
                        (cls == analyzer::FrameClassStatus && command == analyzer::status::Temperature);
  if (CycleRuns(w) || question) {
    Question q;
    q.cls = cls;
    q.command = command;
    q.why = CycleRuns(w) ? Asked::Wait : why;
    q.wait = waitSerial_;
    q.askedMs = now;
    q.echo = echo;
    q.alsoAck = alsoAck;
    ledger_.Ask(q);
  }
  replySeen_ = false;
  host_.SendFrame(lastSent_);
  resendDeadline_ = now + kResendCheckMs;
}

void CountCycle::CloseWait() {
  // Answers to what the closed wait asked change nothing from here on.
  if (wait_ != CycleWait::None) ++waitSerial_;
  wait_ = CycleWait::None;
  waitDeadline_ = -1;
}

bool CountCycle::Acts(const Question& q, const FrameSign& s) const {
  switch (q.why) {
    case Asked::Resend:
      // The frame asked for again, whatever it is, but never a key press: a key report brought
      // again (one the screen let pass, one broken off on the line) is the answer, not a press.
      return !s.IsKeyReport();
    case Asked::Readiness:
      // The board's readiness after a test: once a count has started since, it ends nothing.
      return q.wait == waitSerial_;
    case Asked::Wait:
      // Any reset's answer ends the reset awaited: the board answers in turn, so it has taken
      // every reset asked before, and takes the one awaited before anything asked after it.
      return q.wait == waitSerial_ ||
             (q.cls == analyzer::FrameClassCommand && q.command == cmd::Reset && wait_ == CycleWait::Reset);
    case Asked::Probe:
      // The board's last frame again changes nothing; the operation's own acknowledgement brought
      // again is taken while the operation is awaited.
      return q.wait == waitSerial_ && q.alsoAck.known() && s == q.alsoAck;
  }
  return false;
}

CycleWait CountCycle::openWait() const {
  if (wait_ != CycleWait::None) return wait_;
  if (sampleModeDeadline_ >= 0) return CycleWait::SampleMode;
  if (!noRinseRunning_) return CycleWait::Rinse;
  return CycleWait::None;
}

int64_t CountCycle::waitDeadlineMs() const {
  if (wait_ != CycleWait::None) return waitDeadline_;
  return sampleModeDeadline_;
}

bool CountCycle::WaitsWithoutDeadline() const {
  // A count running, or a wait of the cycle's open, with nothing armed that ends it: the count's
  // own time-out covers the count, the wait's deadline the wait.
  const bool count = CountRunning() || state_ == CycleState::Aborted;
  if (count && countDeadline_ < 0 && waitDeadline_ < 0) return true;
  if (wait_ != CycleWait::None && waitDeadline_ < 0 && countDeadline_ < 0) return true;
  // In sample mode and idle, not ready only while something is awaited that makes it ready.
  // A sample-mode change asked, or given up (asked again once the board speaks), makes it ready.
  return !ready_ && sampleMode_ && state_ == CycleState::Idle && wait_ == CycleWait::None && readyDeadline_ < 0 &&
         sampleModeDeadline_ < 0 && !sampleModeLost_;
}

void CountCycle::AbandonCount() {
  // The board is reset while it works on the sample (a fault stopped it): no acknowledgement or
  // data of that count is taken from here on, and the reset's wait is the one open.
  library_.Release();
  countDeadline_ = -1;
  watchdogNext_ = -1;
  CloseWait();
  noAnswer_ = false;
  collector_.Clear();
  for (bool& r : received_) r = false;
  // After the end-of-test command the result is stored: the test is over without its reply.
  const bool finished = state_ == CycleState::Finishing;
  resultPending_ = false;
  if (finished) host_.OnResultPending(false);
  host_.OnCountAbandoned(finished);
  countNumber_ = 1;
  state_ = CycleState::Aborted;
}

void CountCycle::OnByte(uint8_t byte) {
  if (host_.DiscardBoardInput()) {
    collector_.Clear();
    return;
  }
  if (byte == analyzer::kFrameStart || collector_.Count() > 0) {
    byteSeen_ = true;
    replySeen_ = true;
    // Between counts the link watchdog runs while a frame is on its way, so a key report cut
    // on the line is asked for again as it is during a count.
    if (watchdogNext_ < 0 && state_ == CycleState::Idle) {
      watchdogNext_ = sys::Clock::TickMs() + kWatchdogMs;
      prevByteSeen_ = true;
    }
  }
  const CollectedFrame f = collector_.Feed(byte);
  if (!f) return;
  // The ledger first: an answer to a question is that question's, never a key press, a reset's
  // answer or the end of another wait.
  const FrameSign sign = SignOf(f);
  ledger_.Expire(sys::Clock::TickMs());
  const std::optional<Question> q = ledger_.Answer(f);
  lastFrame_ = sign;
  // A refusal answers the command refused, and is a fault report all the same: the screen sees it.
  const bool refusal = sign.kind == FrameKind::Command && sign.cls == analyzer::FrameClassFault;
  if (q && !refusal && !Acts(*q, sign)) {
    // The answer of a wait given up changes nothing, but the analyzer answers again: a notice that
    // it does not is taken back (a wait still open says so again at its next deadline).
    if (q->why == Asked::Wait && f.checksumOk) Answered();
    // The question about an operation answered with another frame than its acknowledgement: the
    // board answers in turn, so it is done with the operation, and the acknowledgement was lost
    // with a frame after it (a key report) that 5A 01 brings instead. Nothing brings it back: the
    // operation is given up now, not at its longest time.
    if (q->why == Asked::Probe && f.checksumOk && q->wait == waitSerial_ && wait_ != CycleWait::None &&
        RuleOf(wait_).lost == OnLost::AskBoard)
      GiveUpWait();
    // A key report that answers a question is no key press. One asked for again because it was
    // broken off on the line is the operator's: told to press again. One that 5A 01 brought about
    // an operation is the board's repetition of a press already taken (or made during the count),
    // and tells nothing, unless the board's state is unknown: it is reset, and the press refused.
    if (sign.IsKeyReport() && f.checksumOk && (q->why != Asked::Probe || boardUnknown_)) RefuseKey();
  } else {
    Handle(f);
  }
  if (f.checksumOk) AskSampleModeAgain();
}

void CountCycle::AskSampleModeAgain() {
  // The board never said it entered sample mode (it was silent when the screen opened): it
  // answers again now, so it is asked again, or the count key would be ignored for good. Not while
  // anything else is awaited: the answer to that comes first.
  if (!sampleModeLost_ || state_ != CycleState::Idle || resetAsked_ || wait_ != CycleWait::None) return;
  // The sample-mode change was given up: the board is reset first, and asked again at its answer.
  if (resetOwed_) {
    ResetAfterGiveUp();
    return;
  }
  SendCommand(analyzer::FrameClassCommand, cmd::EnterSampleMode);
}

bool CountCycle::Checked(const CollectedFrame& f, CheckedFrame which) {
  if (f.checksumOk) return true;
  TraceBytes(f.bytes.data(), f.bytes.size(), analyzer::kChecksumFile, 1);
  TraceText(analyzer::ChecksumLogLine(which, f), analyzer::kChecksumFile, 1);
  if (resend_.TryRequest()) {
    Send(analyzer::FrameClassResend, 0x01, false, Asked::Resend, SignOf(f));
  } else {
    // Ten requests in this test: the count stays where it is until its time-out (a wait without
    // a count, the reset's, keeps its own deadline).
    if (countDeadline_ >= 0) waitDeadline_ = -1;
    host_.ShowChecksumError(analyzer::ChecksumMessage(which, host_.Language()));
  }
  return false;
}

void CountCycle::Handle(const CollectedFrame& f) {
  const int mode = host_.BloodMode();
  switch (f.kind) {
    case FrameKind::RunHeader:
      if (state_ != CycleState::Header) break;
      if (!Checked(f, CheckedFrame::RunHeader)) return;
      {
        const analyzer::RunHeader h = analyzer::ParseRunHeader(f.bytes);
        analyzer::RunHeaderValue = h.hgbBlank;
        hgbSample_ = h.hgbSample;
        host_.OnHgbReadings(analyzer::RunHeaderValue, hgbSample_);
      }
      expectedChannel_ = analyzer::ChannelWbc;
      state_ = CycleState::Histograms;
      SendCommand(analyzer::FrameClassData, analyzer::data::WbcHistogram);
      return;
    case FrameKind::Histogram:
      if (state_ != CycleState::Histograms || f.channel() != expectedChannel_) break;
      OnHistogram(f);
      return;
    case FrameKind::Command:
      break;
    default:
      return;
  }
  if (f.kind != FrameKind::Command) {
    collector_.Clear();
    return;
  }
  const uint8_t cls = f.cls(), command = f.command();
  if (cls == analyzer::FrameClassStatus && command == analyzer::status::CountKey) {
    OnKey(f);
    return;
  }
  if (cls == analyzer::FrameClassCommand) {
    // An acknowledgement of its own after a wait was given up: the analyzer answers again, and
    // a notice that it does not is taken back.
    if (wait_ == CycleWait::None && f.checksumOk) Answered();
    const bool startAck = command == analyzer::StartCommandForBloodMode(mode) || command == cmd::BlankCount;
    if (startAck && state_ == CycleState::Starting) {
      if (!Checked(f, CheckedFrame::StartAck)) return;
      state_ = CycleState::Header;
      SendCommand(analyzer::FrameClassData, analyzer::data::RunHeader);
      return;
    }
    if (command == cmd::NextCount && state_ == CycleState::NextCount) {
      if (!Checked(f, CheckedFrame::NextCountAck)) return;
      state_ = CycleState::Header;
      SendCommand(analyzer::FrameClassData, analyzer::data::RunHeader);
      return;
    }
    if (command == cmd::EndOfCount && state_ == CycleState::Finishing) {
      OnEndOfTestReply(f);
      return;
    }
    if (command == cmd::Reset) {
      OnResetDone(f);
      return;
    }
    // The other acknowledgements are applied without their check byte: a damaged one must not
    // leave the screen waiting for a reply the board has already given.
    if (f.status() == analyzer::kReplyDone) {
      // A reply that comes late (to an AA 90 sent before the count key, after a wake-up, a
      // rinse or the maintenance menu) changes nothing of a count that runs, of a reset or a
      // dispense awaited: the cycle is ready only when all are over.
      // Given up before, it is answered late: the reset owed goes out first, and the change is
      // asked again at its answer.
      const bool idle = state_ == CycleState::Idle && !resetAsked_ && wait_ == CycleWait::None && !resetOwed_;
      if (command == cmd::EnterSampleMode) {
        sampleMode_ = true;
        sampleModeDeadline_ = -1;
        if (idle) {
          Answered();
          ready_ = true;
          host_.ShowStatus(CycleStatus::Ready);
        }
      } else if (command == cmd::DispenseDiluent) {
        // Only the dispense awaited: a late or repeated reply books nothing again.
        if (wait_ == CycleWait::Dispense) EndDispense(DispenseEnd::Dispensed);
        return;
      }
    }
  }
  if (cls == analyzer::FrameClassFault && command == cmd::DispenseDiluent && wait_ == CycleWait::Dispense) {
    // Refused: nothing was dispensed. The fault's own box follows.
    EndDispense(DispenseEnd::Refused);
  }
  // A temperature report ends the ready delay after a test, and the wait for the board after an
  // abort; during a count, or while a reset asked between counts is unanswered, it changes
  // nothing.
  if (cls == analyzer::FrameClassStatus && command == analyzer::status::Temperature &&
      ((state_ == CycleState::Idle && !resetAsked_ && wait_ == CycleWait::None) || state_ == CycleState::Aborted)) {
    // After an abort the board reports as an idle board does: what it was asked before the reset
    // is not to be answered any more.
    if (state_ == CycleState::Aborted) ledger_.ForgetBeforeLast(analyzer::FrameClassCommand, cmd::Reset);
    BackToIdle();
  }
  host_.OnBoardReport(f);
}

void CountCycle::EndDispense(DispenseEnd how) {
  CloseWait();
  const bool givenUp = how == DispenseEnd::GivenUp || how == DispenseEnd::Reset;
  if (!givenUp) Answered();
  if (how == DispenseEnd::GivenUp) {
    // The board never said it was done, and may dispense still: on every screen that dispenses
    // it is reset before the next count, and until it answers the screen waits for it. The reset
    // goes out before the screen is told, so a box the screen opens then does not hold it back.
    ResetAfterGiveUp();
    if (!noAnswer_) {
      noAnswer_ = true;
      host_.OnNoAnswer(true);
    }
    host_.OnOperationGivenUp(CycleWait::Dispense);
  } else if (how != DispenseEnd::Reset) {
    ready_ = true;
    host_.ShowStatus(CycleStatus::Ready);
  }
  // Cut off by a reset (a fault stopped the board), the cycle waits for that reset's answer.
  if (how == DispenseEnd::Dispensed)
    host_.OnDiluentDispensed();
  else
    host_.OnDiluentNotDispensed(givenUp);
}

bool CountCycle::CountRunning() const {
  return state_ != CycleState::Idle && state_ != CycleState::Aborted;
}

void CountCycle::OnResetDone(const CollectedFrame& f) {
  if (!resetAsked_) {
    // The board reset itself: whatever count it ran is gone, and replies it still owed for it
    // must not be taken for the next sample. A running count ends as a failed one, with the
    // time-out's message and the board reset once more; after the end-of-test command the test
    // ends as finished (its result is stored); in idle the frame changes nothing. A frame that
    // fails its check is no such report.
    collector_.Clear();
    if (!f.checksumOk) return;
    boardUnknown_ = false;
    if (state_ == CycleState::Finishing)
      EndTestWithoutReply(false);
    else if (CountRunning())
      Timeout();
    return;
  }
  if (!f.checksumOk) {
    // Only a reset answer whose check holds ends the wait; a damaged one is asked for again.
    const FrameSign sign = SignOf(f);
    collector_.Clear();
    if (resend_.TryRequest()) Send(analyzer::FrameClassResend, 0x01, false, Asked::Resend, sign);
    return;
  }
  // The reset is done whatever its status byte says: the board's state is known again.
  Answered();
  boardUnknown_ = false;
  BackToIdle();
  host_.OnBoardReport(f);
}

void CountCycle::BackToIdle(bool resetGivenUp) {
  library_.Release();
  // The reset the cycle sent is over. Answered, the board is ready, or, when its sample mode is
  // still to be asked for, ready once it has answered that (asked at once). Given up, nothing is
  // awaited any more: whatever the board still owes (its sample mode too), the screen waits no
  // longer and can be left, and the board's next key press has it reset and asked again first.
  ready_ = resetGivenUp || !sampleModeLost_;
  if (restoring_) {
    restoring_ = false;
    if (ready_) host_.ShowStatus(CycleStatus::Ready);
  }
  // Whatever ended the wait (the answer, a temperature report, the give-up), no reset is awaited;
  // a late answer to one is still the ledger's.
  resetAsked_ = false;
  state_ = CycleState::Idle;
  countNumber_ = 1;
  countDeadline_ = -1;
  readyDeadline_ = -1;
  watchdogNext_ = -1;
  CloseWait();
}

void CountCycle::OnKey(const CollectedFrame& f) {
  if (ready_ && sampleMode_ && !noRinseRunning_ && state_ == CycleState::Idle && f.checksumOk) {
    host_.OnKeyWhileRinsing();
    return;
  }
  // A press is taken now or not at all: one the cycle cannot take is refused and told, and
  // nothing of it is kept for later.
  if (!TakesKey()) {
    if (f.checksumOk) RefuseKey();
    return;
  }
  ArmForKey();
  if (!f.checksumOk) {
    // Traced, and not asked for again: what 5A 01 brings back would be the answer to that
    // question, never a press (and, should the board not repeat it, the operator's next press
    // would be taken for that answer). The operator presses again.
    TraceBytes(f.bytes.data(), f.bytes.size(), analyzer::kChecksumFile, 1);
    TraceText(analyzer::ChecksumLogLine(CheckedFrame::CountKey, f), analyzer::kChecksumFile, 1);
    host_.OnKeyRefused(KeyRefusal::NotReady);
    return;
  }
  TakeKey();
}

void CountCycle::RefuseKey() {
  // During a count the screen says "Testing..." already; a screen that tells the press all the
  // same (its message line may be saying something else, such as that an answer is late) does.
  if (CountRunning()) {
    host_.OnKeyWhileCounting();
    return;
  }
  // A press from a board whose state is unknown (its reset given up) or that never said it
  // entered sample mode shows it answering again: it is reset (or asked for sample mode) before
  // anything else, and the operator presses again once the screen shows "Ready".
  const bool back = boardUnknown_ || sampleModeLost_;
  if (boardUnknown_ && !resetAsked_)
    ResetAfterGiveUp();
  else
    AskSampleModeAgain();
  host_.OnKeyRefused(back ? KeyRefusal::BoardBack : KeyRefusal::NotReady);
}

void CountCycle::ArmForKey() {
  watchdogNext_ = sys::Clock::TickMs() + kWatchdogMs;
  byteSeen_ = prevByteSeen_ = true;
  resend_.Reset();
}

void CountCycle::TakeKey() { Begin(host_.OnKeyPress()); }

bool CountCycle::StartKeyed(KeyDecision decision) {
  if (decision == KeyDecision::Ignore || !TakesKey()) return false;
  ArmForKey();
  Begin(decision);
  return true;
}

void CountCycle::Begin(KeyDecision decision) {
  if (decision != KeyDecision::Ignore) ++keyStarts_;
  switch (decision) {
    case KeyDecision::Ignore:
      return;
    case KeyDecision::DispenseDiluent:
      host_.ShowStatus(CycleStatus::AddingDiluent);
      ready_ = false;
      SendCommand(analyzer::FrameClassCommand, cmd::DispenseDiluent);
      return;
    case KeyDecision::Start:
      break;
  }
  ready_ = false;
  host_.ShowStatus(CycleStatus::Testing);
  repeatCount_ = false;
  marks_ = DisagreementMarks{};
  quick_ = QuickValues{};
  for (bool& r : received_) r = false;
  countNumber_ = 1;
  state_ = CycleState::Starting;
  SendCommand(analyzer::FrameClassCommand, analyzer::StartCommandForBloodMode(host_.BloodMode()), true);
  countDeadline_ = sys::Clock::TickMs() + kCountTimeoutMs;
  collector_.Clear();
}

void CountCycle::OnHistogram(const CollectedFrame& f) {
  const uint8_t ch = f.channel();
  const CheckedFrame which = ch == analyzer::ChannelWbc   ? CheckedFrame::WbcHistogram
                             : ch == analyzer::ChannelRbc ? CheckedFrame::RbcHistogram
                                                          : CheckedFrame::PltHistogram;
  if (!Checked(f, which)) return;
  const std::vector<float> bins = analyzer::ParseHistogramFloats(f.bytes);
  float* target = ch == analyzer::ChannelWbc ? buffers_.wbc : ch == analyzer::ChannelRbc ? buffers_.rbc : buffers_.plt;
  const size_t n = analyzer::HistogramBinCount(ch);
  for (size_t i = 0; i < n && i < bins.size(); ++i) target[i] = bins[i];
  received_[ch - 1] = true;
  if (ch == analyzer::ChannelWbc) {
    expectedChannel_ = analyzer::ChannelRbc;
    SendCommand(analyzer::FrameClassData, analyzer::data::RbcHistogram);
    // The count's end is the library's next use: it is loaded (or the one kept loaded is found
    // current) while the RBC and PLT frames are on the line, not after their last byte.
    library_.Load(ZentilLibraryPath());
  } else if (ch == analyzer::ChannelRbc) {
    expectedChannel_ = analyzer::ChannelPlt;
    SendCommand(analyzer::FrameClassData, analyzer::data::PltHistogram);
  } else {
    EndOfCount();
  }
}

CountInputs CountCycle::MakeCountInputs() {
  CountInputs in;
  host_.FillCountInputs(in);  // calibration factors; the rest is the cycle's
  in.bloodMode = host_.BloodMode();
  in.wbcTimeTenths = wbcTimeTenths_;
  in.hgbBlank = &analyzer::RunHeaderValue;
  in.hgbSample = &hgbSample_;
  return in;
}

void CountCycle::EndOfCount() {
  // The end of a count is one use of the library: its quick values and, when the test ends
  // with it, the result are computed with one look at the library's file (one load at most).
  const ZentilUse use(ZentilLibraryPath(), library_);
  library_.Release();  // one loaded for a library no longer named
  if (countNumber_ == 1 || countNumber_ == 2) {
    const int n = countNumber_;
    counts_[n - 1] = RoundCount(buffers_);
    countHgb_[n - 1] = HgbReadings{analyzer::RunHeaderValue, hgbSample_};
    const CountValues v = host_.ComputeQuickValues(n, buffers_, MakeCountInputs());
    RecordCount(quick_, n, v.wbc, v.rbc, v.plt, v.status == ZentilStatus::Computed);
    host_.OnCountValues(n, v);
    if (n == 2) {
      marks_ = host_.CompareFirstCounts(quick_);
      if (!marks_.any()) {
        EndTest();
        return;
      }
      repeatCount_ = true;
    }
    for (bool& r : received_) r = false;
    countNumber_ = n + 1;
    state_ = CycleState::NextCount;
    SendCommand(analyzer::FrameClassCommand, cmd::NextCount);
    return;
  }
  EndTest();
}

void CountCycle::EndTest() {
  state_ = CycleState::Finishing;
  SendCommand(analyzer::FrameClassCommand, cmd::EndOfCount);
  resultPending_ = true;
  host_.OnResultPending(true);
  host_.ShowStatus(CycleStatus::FinishTesting);
  if (received_[0] && received_[1] && received_[2]) {
    host_.ProcessRunResult(repeatCount_);
    for (bool& r : received_) r = false;
  }
  countNumber_ = 1;
}

void CountCycle::OnEndOfTestReply(const CollectedFrame& f) {
  const int requestsBefore = resend_.Used();
  const bool ok = Checked(f, CheckedFrame::EndOfCountAck);
  // A damaged reply is asked for again while the allowance lasts; after that the test ends
  // without the aperture readings (its result is already stored).
  if (!ok && resend_.Used() > requestsBefore) return;
  if (!ok) {
    EndTestWithoutReply(true);
    return;
  }
  Answered();
  EndTestCommon(true);
  EndOfTestReport report;
  report.thirdCount = repeatCount_;
  report.apertureSeconds = ApertureSeconds(f.bytes[4], f.bytes[5], f.bytes[6], repeatCount_);
  host_.OnEndOfTest(report);
  BackToReady();
}

void CountCycle::EndTestCommon(bool replied) {
  host_.ShowStatus(CycleStatus::Ready);
  countDeadline_ = -1;
  watchdogNext_ = -1;
  CloseWait();
  resultPending_ = false;
  // Without a reply a result already written stays pending for the screen until its own timer
  // ends it.
  if (replied) host_.OnResultPending(false);
}

void CountCycle::EndTestWithoutReply(bool replied) {
  // The result (when all histograms came) is stored already: the test ends as finished, only
  // without the aperture readings; it is never booked as timed out.
  EndTestCommon(replied);
  EndOfTestReport report;
  report.thirdCount = repeatCount_;
  report.readings = false;
  host_.OnEndOfTest(report);
  BackToReady();
}

void CountCycle::GiveUpTest() {
  // The board never said it was done: it is reset before the next count, as after a time-out,
  // and the cycle waits for that answer instead of its readiness. The reset goes out before the
  // screen is told or ends the test, so neither a box nor a rinse it starts then holds it back.
  EndTestCommon(false);
  library_.Release();
  collector_.Clear();
  state_ = CycleState::Idle;
  readyDeadline_ = -1;
  ResetAfterGiveUp();
  if (!noAnswer_) {
    noAnswer_ = true;
    host_.OnNoAnswer(true);
  }
  host_.OnOperationGivenUp(CycleWait::EndOfTest);
  EndOfTestReport report;
  report.thirdCount = repeatCount_;
  report.readings = false;
  host_.OnEndOfTest(report);
  analyzer::DeleteSerialTrace();
}

void CountCycle::ResetAfterGiveUp() {
  // The wait before the reset's was given up, not answered: the notice that the analyzer does not
  // answer stays until the board answers the reset.
  const bool notice = noAnswer_;
  noAnswer_ = false;
  SendCommand(analyzer::FrameClassCommand, cmd::Reset);
  noAnswer_ = notice;
}

void CountCycle::BackToReady() {
  library_.Release();
  collector_.Clear();
  state_ = CycleState::Idle;
  CloseWait();
  if (!noRinseRunning_) {
    ready_ = true;
  } else {
    SendCommand(analyzer::FrameClassStatus, analyzer::status::Temperature);
    readyDeadline_ = sys::Clock::TickMs() + kReadyDelayMs;
  }
  analyzer::DeleteSerialTrace();
}

void CountCycle::Answered() {
  if (!noAnswer_) return;
  noAnswer_ = false;
  host_.OnNoAnswer(false);
}

void CountCycle::Timeout() {
  // Ended by the count's own deadline or by its wait's give-up alike. Questions still out stay in
  // the ledger: their answers, when they come, are theirs.
  library_.Release();
  noAnswer_ = false;  // the time-out's message takes the place of the no-answer notice
  countDeadline_ = -1;
  watchdogNext_ = -1;
  CloseWait();
  analyzer::CopySerialTraceToLog(host_.TimeoutTraceName());
  // A result already written stays pending for the screen until its own timer ends it.
  resultPending_ = false;
  countNumber_ = 1;
  for (bool& r : received_) r = false;
  // The board did not finish the count: it is reset on every screen (a board left jammed loses
  // every later count), before the screen is told, so a box the screen opens does not hold the
  // reset back.
  state_ = CycleState::Aborted;
  SendCommand(analyzer::FrameClassCommand, cmd::Reset);
  collector_.Clear();
  host_.OnTimeout();
}

uint16_t CountCycle::hgbBlank() const { return analyzer::RunHeaderValue; }

void CountCycle::StartFaultTimeout(int64_t ms) {
  // A fault report between counts has no count to end: arming the deadline then would let it
  // fire at the next command, booking and resetting as for a count that never ran.
  if (!CountRunning()) return;
  countDeadline_ = sys::Clock::TickMs() + ms;
}

void CountCycle::Tick() {
  const int64_t now = sys::Clock::TickMs();
  if (countDeadline_ >= 0 && now >= countDeadline_) {
    // After the end-of-test command the counts are done and the result processed: the test
    // ends without the board's reply, not as a failed count.
    if (state_ == CycleState::Finishing)
      GiveUpTest();
    else
      Timeout();
  }
  if (readyDeadline_ >= 0 && now >= readyDeadline_) {
    readyDeadline_ = -1;
    ready_ = true;
  }
  while (watchdogNext_ >= 0 && now >= watchdogNext_) {
    watchdogNext_ += kWatchdogMs;
    // A frame broken off (bytes held), or dropped as longer than it announced (a byte doubled
    // on the line), is asked for again once the link has been quiet for two ticks.
    if (!byteSeen_ && !prevByteSeen_ && collector_.Unfinished() && resend_.Used() < 11) {
      host_.ReopenPort();
      collector_.Clear();
      SendCommand(analyzer::FrameClassResend, 0x01);
    }
    prevByteSeen_ = byteSeen_;
    byteSeen_ = false;
    if (state_ == CycleState::Idle && !collector_.Unfinished()) {
      watchdogNext_ = -1;  // nothing left on its way between counts
      break;
    }
  }
  if (sampleModeDeadline_ >= 0 && now >= sampleModeDeadline_) {
    // The board did not say it entered sample mode: the screen says it does not answer (and
    // can be left); a late reply makes the cycle ready and takes the notice back.
    sampleModeDeadline_ = -1;
    sampleModeLost_ = true;
    // Given up like any operation: the board is reset before it is asked again, once it speaks
    // (a board silent since the screen opened would leave the reset unanswered for its whole
    // allowance, and the screen waiting for it).
    resetOwed_ = true;
    if (!noAnswer_) {
      noAnswer_ = true;
      host_.OnNoAnswer(true);
    }
    host_.OnOperationGivenUp(CycleWait::SampleMode);
  }
  if (waitDeadline_ >= 0 && now >= waitDeadline_) {
    const WaitRule& rule = RuleOf(wait_);
    if (rule.lost == OnLost::AskBoard) {
      OperationOverdue(now);
    } else if (rule.lost == OnLost::SendAgain && waitRetries_ < rule.retries) {
      // The requested frame did not come: the line was quiet, or answered with something else
      // (a repeated report, junk). The screen says so at once; the request is sent again.
      if (!noAnswer_) {
        noAnswer_ = true;
        host_.OnNoAnswer(true);
      }
      ++waitRetries_;
      SendCommand(waitClass_, waitCommand_);
    } else {
      GiveUpWait();
    }
  }
  if (resendDeadline_ >= 0 && now >= resendDeadline_) {
    resendDeadline_ = -1;
    if (host_.LastWriteFailed() && !replySeen_) {
      host_.SendFrame(analyzer::CommandFrame{});
      host_.SendFrame(lastSent_);
    }
  }
}

void CountCycle::OperationOverdue(int64_t now) {
  // Sending the operation again would make the board aspirate, count or dispense once more. Its
  // acknowledgement may have been lost on the line: 5A 01 brings the board's last frame, which is
  // the acknowledgement once it went out and nothing followed it (and carries the end of test's
  // readings). Only the acknowledgement says that the operation is done: the answer to any other
  // question may come while the board still works on it.
  const int64_t giveUp = waitSentMs_ + RuleOf(wait_).giveUpMs;
  if (now >= giveUp) {
    GiveUpWait();
    return;
  }
  // One question at a time: while it is unanswered the board is at work (it answers in turn),
  // and asking again tells nothing more.
  // Whatever 5A 01 brings is the ledger's answer to it: a key report brought again is no key
  // press, and anything but the acknowledgement says the acknowledgement was lost.
  if (!ledger_.Out(waitSerial_, Asked::Probe))
    Send(analyzer::FrameClassResend, 0x01, false, Asked::Probe, lastFrame_, AckSign(waitCommand_));
  waitDeadline_ = std::min(now + kProbeRepeatMs, giveUp);
}

void CountCycle::GiveUpWait() {
  // Questions still out stay in the ledger: their answers, when they come, change nothing.
  switch (RuleOf(wait_).end) {
    case GiveUpEnd::LoseCount:
      CloseWait();
      Timeout();
      return;
    case GiveUpEnd::FinishTest:
      GiveUpTest();
      return;
    case GiveUpEnd::Idle:
      // The reset was never answered: the screen can be left rather than wait for ever, and is
      // told so; the next key press resets the board and is refused. A late answer is the
      // reset's own.
      boardUnknown_ = true;
      BackToIdle(true);
      host_.OnResetGivenUp();
      return;
    case GiveUpEnd::BookAndReset:
      EndDispense(DispenseEnd::GivenUp);
      return;
    case GiveUpEnd::BookAndReady:  // the screens' own waits (the rinse, the wake-up)
      CloseWait();
      return;
  }
}

void CountCycle::FillRunInputs(RunInputs& in) {
  in.count = MakeCountInputs();
  in.counts[0] = counts_[0];
  in.counts[1] = counts_[1];
  in.hgb[0] = countHgb_[0];
  in.hgb[1] = countHgb_[1];
  in.quick = quick_;
  in.thirdCount = repeatCount_;
}

}  // namespace measurement
