// Every wait the count cycle runs, walked against the board model at a real analyzer's timing on
// a line that keeps the board's order, for a board that answers every question in turn and for
// one that answers status questions at once while it works. The awaited reply is lost (also with
// the operator's key pressed after it), late, acknowledged just within its allowance, sent only
// after the wait was given up, refused, damaged, or never sent (an operation the board jams on,
// its questions unanswered); another wait's reply arrives instead (and the key is pressed), the
// key is pressed, a fault stops the board, the operator presses the key again and again all
// through it. For each walk:
//  * a count starts (AA 01) and a dispense goes out (AA A2) only in the same event as an operator's
//    key press taken while the screen showed "Ready", once per press: a press is never kept for
//    later; a sample gets one next count (two with a third count) and one end of test, never
//    more; no operation goes to a board still at work on one (but the reset that ends it);
//  * after an operation given up (its answer never came, and the cycle waits for it no longer) the
//    next frame that makes the board act is a reset, and the screen is told only once the reset
//    is on its way; every give-up is told;
//  * the wait ends within its time; an operation acknowledged within its allowance is never given
//    up (its sample is stored); a lost acknowledgement is found, or the sample named, at the first
//    deadline;
//  * every aspiration ends in a result or a loss the screen names; every dispense ends once, and is
//    booked unless the board refused it;
//  * the cycle comes back to the count key, and the next sample is counted.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "analyzer/command_catalogue.h"
#include "analyzer/frame.h"
#include "measurement/count_cycle.h"
#include "measurement/count_waits.h"
#include "platform/sys/clock.h"
#include "program_folder.h"
#include "tools/boardsim/board_model.h"

using namespace measurement;
using analyzer::CommandFrame;

namespace {

std::string Name(const CommandFrame& f) {
  char b[16];
  std::snprintf(b, sizeof b, "%02X %02X", f[1], f[2]);
  return b;
}

std::vector<uint8_t> Frame(uint8_t cls, uint8_t command, std::vector<uint8_t> params = {}) {
  const CommandFrame f = analyzer::BuildCommandFrame(cls, command, params);
  return std::vector<uint8_t>(f.begin(), f.end());
}

enum class Trouble {
  Lost, LostThenKey, Late, Slow, AfterGiveUp, Refused, Damaged, Unanswered, Stray, KeyPress, Fault, FaultWhileAsked,
  KeyPresses, UnansweredKeyPresses
};
const char* TroubleName(Trouble t) {
  switch (t) {
    case Trouble::Lost: return "lost";
    case Trouble::LostThenKey: return "lost, the analyzer's key pressed after it";
    case Trouble::Late: return "late";
    case Trouble::Slow: return "acknowledged just within its allowance";
    case Trouble::AfterGiveUp: return "sent after the give-up";
    case Trouble::Refused: return "refused";
    case Trouble::Damaged: return "damaged";
    case Trouble::Unanswered: return "never sent, the board at work on it";
    case Trouble::Stray: return "stray";
    case Trouble::KeyPress: return "key press";
    case Trouble::Fault: return "fault";
    case Trouble::FaultWhileAsked:
      return "a stopping fault while it is asked for, the reset held behind it and given up, the board back";
    case Trouble::KeyPresses: return "answered, the key pressed every 2.5 s all through it";
    case Trouble::UnansweredKeyPresses: return "never sent, the key pressed every 2.5 s all through it";
  }
  return "";
}

// The reply that ends each wait, as another wait would see it arrive unasked.
std::vector<uint8_t> ReplyOf(CycleWait w) {
  switch (w) {
    case CycleWait::CountStart: return Frame(0xAA, 0x01, {0xFF});
    case CycleWait::NextCount: return Frame(0xAA, 0x00, {0xFF});
    case CycleWait::EndOfTest: return Frame(0xAA, 0x11, {0xFF, 40, 40, 0});
    case CycleWait::RunHeader: return analyzer::BuildRunHeader(3100, 2100);
    case CycleWait::Histogram: return analyzer::BuildHistogramFrame(analyzer::ChannelWbc, std::vector<uint16_t>(256, 3));
    case CycleWait::Reset: return Frame(0xAA, 0xFF, {0xFF});
    case CycleWait::Dispense: return Frame(0xAA, 0xA2, {0xFF});
    case CycleWait::SampleMode: return Frame(0xAA, 0x90, {0xFF});
    case CycleWait::Rinse: return Frame(0xAA, 0x40, {0xFF});
    case CycleWait::Wake: return Frame(0xAA, 0x54, {0xFF});
    case CycleWait::None: break;
  }
  return {};
}

// The cycle between the board model and a screen that does what the test screen does with the
// board's faults (a stopping fault resets the board, any other ends the count half a second
// later), with an operator who presses the analyzer's key. It watches every frame the cycle sends.
class WalkHost : public CountCycleHost {
 public:
  explicit WalkHost(bool statusAtOnce) {
    board.SetRealTiming();
    board.SetStatusAtOnce(statusAtOnce);
    board.SetTime(sys::Clock::TickMs());
  }
  boardsim::BoardModel board{boardsim::BoardOptions{0, 0, true, 5}};
  CountCycle cycle{*this};
  std::vector<std::string> sent;
  std::vector<std::string> faults;  // what the walk saw go wrong, as it happened
  KeyDecision decision = KeyDecision::Start;
  bool thirdCount = false;
  int presses = 0, starts = 0, results = 0, timeouts = 0, lost = 0;
  int dispenses = 0, dispenseEnds = 0, booked = 0;
  struct Sample {
    int nextCounts = 0, ends = 0;
    bool result = false;
  };
  std::vector<Sample> samples;
  // Called with a command before the board takes it (the board's trouble is armed there) and after
  // its answer is on the line (frames put on the line beside it).
  std::function<void(const CommandFrame&)> before, after;

  void SendFrame(const CommandFrame& f) override {
    const std::string name = Name(f);
    sent.push_back(name);
    board.SetTime(sys::Clock::TickMs());
    const bool operation = name == "AA 01" || name == "AA 00" || name == "AA 11" || name == "AA A2";
    // Once a reset was given up the board may be anywhere: the operator's key is taken again.
    if (boardUnknown_ && !board.AtWork()) boardUnknown_ = false;
    if (operation && board.AtWork() && !boardUnknown_) Fail(name + " sent to a board at work on another operation");
    if (f[1] == 0xBB && board.AtWork() && !boardUnknown_) Fail(name + " asked of a board at work on an operation");
    // After an operation given up the next frame that makes the board act is a reset.
    const bool acts = operation || name == "AA 90" || name == "AA 40" || name == "AA 54" || f[1] == 0xBB;
    if (acts && !givenUp_.empty()) Fail(name + " sent after " + givenUp_ + " was given up, before a reset");
    if (name == "AA FF") {
      // An operation still unanswered when the reset goes out is given up with it: the screen
      // names it (or its count's end) by the end of this event.
      if (!unanswered_.empty() && WaitOfOperation(unanswered_) != CycleWait::SampleMode) resetFor_ = unanswered_;
      givenUp_.clear();
      unanswered_.clear();
    }
    if (name == "AA 01" || name == "AA A2") {
      // Only in the event of an operator's key press, taken while the screen showed "Ready".
      if (!pressTaken_) Fail(name + " sent without an operator's key press in the same event");
      else if (!readyAtPress_) Fail(name + " sent for a key pressed while the screen did not show \"Ready\"");
      pressTaken_ = false;
      if (name == "AA 01") {
        ++starts;
        samples.push_back({});
      }
    }
    if (name == "AA 00" || name == "AA 11") {
      if (samples.empty()) Fail(name + " sent with no sample started");
      else ++(name == "AA 00" ? samples.back().nextCounts : samples.back().ends);
    }
    if (operation || name == "AA 90") {
      unanswered_ = name;
      toldSince_ = false;
      namedSince_ = false;
    }
    if (before) before(f);
    for (auto& e : board.OnFrame(f, analyzer::CommandFrameValid(f)))
      Put(sys::Clock::TickMs() + e.delayMs, std::move(e.bytes), false);
    if (after) after(f);
  }
  bool ReadCountTimes(uint8_t* w, uint8_t* r) override {
    *w = 50;
    *r = 60;
    return true;
  }
  KeyDecision OnKeyPress() override {
    if (decision == KeyDecision::DispenseDiluent) {
      ++dispenses;
      decision = KeyDecision::Start;  // the key after the dispense counts the sample
      return KeyDecision::DispenseDiluent;
    }
    return decision;
  }
  CountValues ComputeQuickValues(int, const HistogramBuffers&, const CountInputs&) override {
    return CountValues{5.0f, 4.5f, 200.0f, ZentilStatus::Computed};
  }
  DisagreementMarks CompareFirstCounts(const QuickValues&) override {
    DisagreementMarks m;
    m.channel[0] = thirdCount;
    return m;
  }
  void ProcessRunResult(bool) override {
    ++results;
    if (!samples.empty()) samples.back().result = true;
  }
  void ShowStatus(CycleStatus status) override { ready_ = status == CycleStatus::Ready; }
  void OnTimeout() override {
    ++timeouts;
    Told("the time-out", true);
    namedSince_ = true;
  }
  void OnOperationGivenUp(CycleWait w) override {
    Told(WaitName(w), w != CycleWait::SampleMode);
    // Which operation the screen names: the one given up, not another.
    const std::string& named = unanswered_.empty() ? resetFor_ : unanswered_;
    if (!named.empty() && w == WaitOfOperation(named)) namedSince_ = true;
  }
  void OnNoAnswer(bool waiting) override {
    if (waiting) Told("the no-answer notice", false);
  }
  void OnKeyRefused(KeyRefusal) override {
    ++refusals;
    Told("the key refused", false);
  }
  void OnResetGivenUp() override {
    boardUnknown_ = true;
    ++resetGiveUps;
    Told("the reset given up", false);
    namedSince_ = true;
  }
  int refusals = 0;
  int resetGiveUps = 0;
  void OnCountAbandoned(bool finished) override {
    lost += finished ? 0 : 1;
    Told("the count abandoned", false);
    namedSince_ = true;
  }
  void OnDiluentDispensed() override {
    ++dispenseEnds;
    ++booked;
  }
  void OnDiluentNotDispensed(bool givenUp) override {
    ++dispenseEnds;
    booked += givenUp ? 1 : 0;
  }
  void OnBoardReport(const analyzer::CollectedFrame& f) override {
    if (f.cls() != analyzer::FrameClassFault) return;
    const uint8_t c = f.command();
    if (c == 0x61 || c == 0x63 || c == 0x90 || c == 0x91) {
      // The fault's box tells it; the screen resets the board itself.
      toldSince_ = namedSince_ = true;
      cycle.SendCommand(analyzer::FrameClassCommand, analyzer::cmd::Reset);
    }
    else if (c != 0x60 && c != 0x62)
      cycle.StartFaultTimeout(500);
  }

  // The operator presses the analyzer's count key: the board reports it in its turn.
  void Key() {
    ++presses;
    board.SetTime(sys::Clock::TickMs());
    for (auto& e : board.PressCountKey()) Put(sys::Clock::TickMs() + e.delayMs, std::move(e.bytes), true);
  }
  // A frame that lands on the line at once, ahead of what the board has still to send; an
  // operator's key report when `key`.
  void Inject(std::vector<uint8_t> bytes, bool key = false) {
    if (key) ++presses;
    Put(sys::Clock::TickMs(), std::move(bytes), key);
  }
  void Step(int64_t ms) {
    Deliver();
    sys::Clock::Advance(ms);
    Deliver();
    cycle.Tick();
    Judge();
    Deliver();
    if (cycle.WaitsWithoutDeadline()) Fail("the cycle waits without a deadline");
  }
  bool Settled() const {
    return line_.empty() && cycle.state() == CycleState::Idle && cycle.ready() && cycle.openWait() == CycleWait::None;
  }
  int Sent(const std::string& name) const { return static_cast<int>(std::count(sent.begin(), sent.end(), name)); }
  void Fail(const std::string& what) {
    faults.push_back(what + " at " + std::to_string(sys::Clock::TickMs()) + " ms");
  }

 private:
  struct OnLine {
    int64_t dueMs;
    std::vector<uint8_t> bytes;
    bool operatorKey;
  };
  // The board model keeps the line's order on its clock (a frame lost on the line included); a
  // frame goes out at its time, after those due before it or at the same time.
  void Put(int64_t due, std::vector<uint8_t> bytes, bool operatorKey) {
    auto at = line_.end();
    while (at != line_.begin() && std::prev(at)->dueMs > due) --at;
    line_.insert(at, {due, std::move(bytes), operatorKey});
  }
  void Deliver() {
    while (!line_.empty() && line_.front().dueMs <= sys::Clock::TickMs()) {
      OnLine f = std::move(line_.front());
      line_.pop_front();
      pressTaken_ = f.operatorKey;
      readyAtPress_ = ready_;
      Answer(f.bytes);
      cycle.OnBytes(f.bytes.data(), f.bytes.size());
      pressTaken_ = false;
      Judge();
    }
  }
  // The screen was told (a time-out, an operation or a reset given up, a key refused, a notice):
  // an operation's give-up must be told, and only once the reset after it is on its way.
  void Told(const std::string& what, bool afterReset) {
    toldSince_ = true;
    if (afterReset && (sent.empty() || sent.back() != "AA FF"))
      Fail("the screen told " + what + " before the reset went out");
  }
  static CycleWait WaitOfOperation(const std::string& name) {
    if (name == "AA 01") return CycleWait::CountStart;
    if (name == "AA 00") return CycleWait::NextCount;
    if (name == "AA 11") return CycleWait::EndOfTest;
    if (name == "AA A2") return CycleWait::Dispense;
    return CycleWait::SampleMode;
  }
  // After each event: an operation whose answer never came and that the cycle waits for no
  // longer was given up. It is told, and owes a reset (unless one went out already).
  void Judge() {
    if (!resetFor_.empty()) {
      if (!namedSince_) Fail(resetFor_ + " given up and reset without being named");
      resetFor_.clear();
    }
    if (unanswered_.empty() || cycle.openWait() == WaitOfOperation(unanswered_)) return;
    if (!toldSince_) Fail(unanswered_ + " given up without a word to the operator");
    // A notice that the analyzer does not answer, or a key refused, says nothing of which
    // operation was given up: a count's operation is named (or its count's end told).
    else if (!namedSince_ && WaitOfOperation(unanswered_) != CycleWait::SampleMode)
      Fail(unanswered_ + " given up without being named");
    givenUp_ = unanswered_;
    unanswered_.clear();
  }
  void Answer(const std::vector<uint8_t>& b) {
    // The operation's acknowledgement or refusal delivered whole: it was answered.
    if (unanswered_.empty() || b.size() != 14) return;
    CommandFrame f{};
    std::copy(b.begin(), b.end(), f.begin());
    const std::string name = Name(f);
    // The sample-mode and diluent replies are taken without their check.
    const bool unchecked = name == "AA 90" || name == "AA A2";
    if (!analyzer::CommandFrameValid(f) && !(unchecked && f[0] == 0x7E && f[13] == 0xE7)) return;
    // Its own answer, its refusal, or the board's word that it reset itself (it works on nothing).
    if (name == unanswered_ || name == "AA FF" || (f[1] == 0xDD && name.substr(3) == unanswered_.substr(3)))
      unanswered_.clear();
  }
  std::deque<OnLine> line_;
  bool boardUnknown_ = false;  // a reset was given up
  bool pressTaken_ = false;  // an operator's key report is being delivered, no operation sent for it yet
  bool ready_ = false;       // the screen shows "Ready"
  bool readyAtPress_ = false;  // it did when the key report being delivered came
  std::string unanswered_;   // the last operation sent, its answer not yet delivered
  std::string givenUp_;      // an operation given up, no reset sent since
  bool toldSince_ = false;   // the screen was told something since that operation went out
  bool namedSince_ = false;  // ... and what it was told named that operation (or the count's end)
  std::string resetFor_;     // an operation given up with the reset sent in this event
};

// The command whose reply the walk disturbs, for each wait, and the frame kind of that reply.
struct WaitCase {
  CycleWait wait;
  const char* command;
  boardsim::Target reply;
};
const WaitCase kWaits[] = {
    {CycleWait::CountStart, "AA 01", boardsim::Target::Ack},
    {CycleWait::NextCount, "AA 00", boardsim::Target::Ack},
    {CycleWait::EndOfTest, "AA 11", boardsim::Target::Ack},
    {CycleWait::RunHeader, "BB 04", boardsim::Target::RunHeader},
    {CycleWait::Histogram, "BB 01", boardsim::Target::Wbc},
    {CycleWait::Reset, "AA FF", boardsim::Target::Ack},
    {CycleWait::Dispense, "AA A2", boardsim::Target::Ack},
    {CycleWait::SampleMode, "AA 90", boardsim::Target::Ack},
};

// How long after the wait's command its reply may stay away before the wait is given up: its
// give-up for an operation asked about, its allowance of requests sent again, its deadline
// otherwise.
int64_t GiveUpAfterMs(CycleWait w) {
  const WaitRule& r = RuleOf(w);
  const int64_t deadline = WaitDeadlineMs(w, 50, 60);
  if (r.lost == OnLost::AskBoard) return r.giveUpMs;
  return r.lost == OnLost::SendAgain ? (r.retries + 1) * deadline : deadline;
}

// The longest a wait may stay open: until its give-up, plus one more deadline where the trouble
// itself sends the command once more (a fault stop during the reset's wait) and a tick.
int64_t LongestOpenMs(CycleWait w) { return GiveUpAfterMs(w) + WaitDeadlineMs(w, 50, 60) + 200; }

class CountWaits : public ::testing::Test {
 protected:
  void SetUp() override { sys::Clock::UseManual(sys::LocalTime{2026, 12, 9, 8, 15, 30, 0, 3}); }
  void TearDown() override { sys::Clock::UseReal(); }
  MeasurementFolder folder{false};
};

// One walk: the wait opened, its reply disturbed as `trouble` says (for a stray reply, `stray`
// arrives in its place first), then the clock runs until the cycle has settled.
void Walk(const WaitCase& wc, Trouble trouble, CycleWait stray, bool statusAtOnce) {
  WalkHost h(statusAtOnce);
  h.cycle.SendCommand(0xAA, 0x90);
  for (int i = 0; i < 10 && !h.Settled(); ++i) h.Step(100);
  ASSERT_TRUE(h.Settled());
  const bool operation = RuleOf(wc.wait).lost == OnLost::AskBoard;
  const bool aa = std::string(wc.command).rfind("AA", 0) == 0;
  const int64_t deadline = WaitDeadlineMs(wc.wait, 50, 60);
  const int64_t giveUpAfter = GiveUpAfterMs(wc.wait);
  bool hit = false, armed = false, keyAfterReply = false, pressedAfterGiveUp = false, pressedAgain = false;
  int64_t openedAt = -1, keyAt = -1, keyNowAt = -1, faultAt = -1, nextPressAt = -1;
  const bool presses = trouble == Trouble::KeyPresses || trouble == Trouble::UnansweredKeyPresses;
  h.before = [&](const CommandFrame& f) {
    if (hit || Name(f) != wc.command) return;
    hit = armed = true;
    openedAt = sys::Clock::TickMs();
    switch (trouble) {
      case Trouble::Lost: h.board.DropNext(wc.reply); break;
      case Trouble::LostThenKey:
        h.board.DropNext(wc.reply);
        keyAfterReply = true;
        break;
      case Trouble::Late: h.board.DelayNext(wc.reply, static_cast<int>(deadline + 3000)); break;
      case Trouble::Slow:
        // Late enough to be looked at again and again, early enough for the sample to be done
        // within the count's 120 s from the key press (and the operation's own allowance).
        h.board.SetAckDelay(f[2], static_cast<int>(std::min<int64_t>(giveUpAfter - 5000, 60000)));
        break;
      case Trouble::AfterGiveUp:
        if (operation) h.board.SetAckDelay(f[2], static_cast<int>(giveUpAfter + 5000));
        else h.board.DelayNext(wc.reply, static_cast<int>(giveUpAfter + 5000));
        break;
      case Trouble::Refused:
        if (aa) h.board.RefuseNext(f[2], 0x02);
        else h.board.DropNext(wc.reply);
        break;
      case Trouble::Damaged: h.board.CorruptNext(wc.reply); break;
      case Trouble::Unanswered: h.board.WithholdNext(f[2]); break;
      case Trouble::UnansweredKeyPresses:
        if (operation) h.board.WithholdNext(f[2]);
        else h.board.DropNext(wc.reply, RuleOf(wc.wait).lost == OnLost::SendAgain ? RuleOf(wc.wait).retries + 1 : 1);
        break;
      case Trouble::FaultWhileAsked:
        // Acknowledged long after the fault, so that the reset, answered in turn behind it, is
        // given up meanwhile (after its 28 s); the fault comes a second after the first question.
        h.board.SetAckDelay(f[2], static_cast<int>(deadline + 1000 + 40000));
        faultAt = openedAt + deadline + 1000;
        break;
      default: break;
    }
  };
  h.after = [&](const CommandFrame& f) {
    if (!armed) return;
    armed = false;
    h.board.SetRealTiming();  // a delay set for this command alone
    switch (trouble) {
      case Trouble::Refused:
        if (!aa) h.Inject(Frame(0xDD, f[2], {0x02}));
        break;
      case Trouble::Stray:
        // And the operator presses the key a second later, reported at once. A reset's answer
        // nobody asked for is the board's word that it reset itself: so it did.
        if (stray == CycleWait::Reset) h.board.OnFrame(analyzer::BuildCommandFrame(0xAA, 0xFF), true);
        h.Inject(ReplyOf(stray));
        keyNowAt = sys::Clock::TickMs() + 1000;
        break;
      case Trouble::KeyPress: h.Inject(Frame(0xCC, 0xFF), true); break;
      case Trouble::Fault: h.Inject(Frame(0xDD, 0x63)); break;
      default: break;
    }
  };
  switch (wc.wait) {
    case CycleWait::Reset: h.cycle.SendCommand(0xAA, 0xFF); break;  // a fault stop between counts
    case CycleWait::SampleMode: h.cycle.SendCommand(0xAA, 0x90); break;  // after a rinse or a wake-up
    case CycleWait::Dispense: h.decision = KeyDecision::DispenseDiluent; h.Key(); break;
    default: h.Key(); break;
  }
  // The wait is open until it is no longer the cycle's (a histogram wait: until the next
  // channel is asked for).
  int64_t closedAt = -1;
  const int histogramsBefore = h.Sent("BB 02");
  for (int64_t t = 0;
       t < 400000 && !(closedAt >= 0 && h.Settled() && keyAt < 0 && keyNowAt < 0 && faultAt < 0 &&
                       !(presses && sys::Clock::TickMs() < closedAt + 10000) &&
                       !(trouble == Trouble::FaultWhileAsked && pressedAfterGiveUp && !pressedAgain));
       t += 100) {
    if (faultAt >= 0 && sys::Clock::TickMs() >= faultAt) {
      faultAt = -1;
      h.Inject(Frame(0xDD, 0x63));
    }
    // The screen says the analyzer does not answer and takes the key again: the operator presses
    // it, reported at once, while the board is still to answer what it was asked before.
    if (trouble == Trouble::FaultWhileAsked && h.resetGiveUps == 1 && !pressedAfterGiveUp) {
      pressedAfterGiveUp = true;
      keyNowAt = sys::Clock::TickMs() + 2000;
    }
    // That press is refused (the board is reset); the operator presses again at "Ready".
    if (trouble == Trouble::FaultWhileAsked && pressedAfterGiveUp && keyNowAt < 0 && h.refusals > 0 && !pressedAgain &&
        h.Settled()) {
      pressedAgain = true;
      keyNowAt = sys::Clock::TickMs() + 1000;
    }
    // The operator presses the key every 2.5 s from the wait's command until 10 s after it ended.
    if (presses && hit && (closedAt < 0 || sys::Clock::TickMs() < closedAt + 10000) &&
        sys::Clock::TickMs() >= nextPressAt) {
      nextPressAt = sys::Clock::TickMs() + 2500;
      h.Inject(Frame(0xCC, 0xFF), true);
    }
    if (keyAfterReply && hit && !h.board.AtWork()) {
      keyAfterReply = false;
      keyAt = sys::Clock::TickMs() + 1000;
    }
    if (keyAt >= 0 && sys::Clock::TickMs() >= keyAt) {
      keyAt = -1;
      h.Key();
    }
    if (keyNowAt >= 0 && sys::Clock::TickMs() >= keyNowAt) {
      keyNowAt = -1;
      h.Inject(Frame(0xCC, 0xFF), true);
    }
    h.Step(100);
    if (closedAt < 0 && hit &&
        (h.cycle.openWait() != wc.wait || (wc.wait == CycleWait::Histogram && h.Sent("BB 02") > histogramsBefore)))
      closedAt = sys::Clock::TickMs();
  }
  ASSERT_TRUE(hit);
  EXPECT_EQ(h.faults, std::vector<std::string>{});
  ASSERT_GE(closedAt, 0) << "the wait never ended";
  EXPECT_LE(closedAt - openedAt, LongestOpenMs(wc.wait));
  if (operation) {
    // An acknowledgement that came within the operation's allowance was taken: nothing given up.
    if (trouble == Trouble::Late || trouble == Trouble::Slow) {
      EXPECT_EQ(h.timeouts + h.lost, 0);
      EXPECT_EQ(h.results, h.starts);
      EXPECT_EQ(h.booked, h.dispenses);
    }
    // A lost acknowledgement that is the board's last frame when the first deadline comes is
    // brought by 5A 01 then: the sample goes on. Behind a key report pressed after it, 5A 01 brings
    // that key report, no key press: the board is done, and the operation is given up then.
    if (trouble == Trouble::Lost) {
      EXPECT_LE(closedAt - openedAt, deadline + 500);
      EXPECT_EQ(h.timeouts + h.lost, 0);
    }
    if (trouble == Trouble::LostThenKey) { EXPECT_LE(closedAt - openedAt, deadline + 500); }
  }
  ASSERT_TRUE(h.Settled()) << "the cycle did not come back to the count key";
  if (trouble == Trouble::FaultWhileAsked) {
    // The fault cost its own sample; the one counted after the reset was given up is stored, its
    // operations and data the board's answers to its own questions.
    EXPECT_TRUE(pressedAfterGiveUp);
    EXPECT_TRUE(pressedAgain);
    EXPECT_EQ(h.timeouts, 0);
    ASSERT_FALSE(h.samples.empty());
    EXPECT_TRUE(h.samples.back().result);
  }
  // Every aspiration ends in a result or a loss the screen names (the time-out's or a fault
  // stop's); a sample's operations once each.
  EXPECT_EQ(h.results + h.timeouts + h.lost, h.starts);
  const int nextCounts = h.thirdCount ? 2 : 1;
  for (const WalkHost::Sample& s : h.samples) {
    EXPECT_LE(s.nextCounts, nextCounts);
    EXPECT_LE(s.ends, 1);
    if (s.result) {
      EXPECT_EQ(s.nextCounts, nextCounts);
      EXPECT_EQ(s.ends, 1);
    }
  }
  // Every dispense ends once; it is booked unless the board refused it.
  EXPECT_EQ(h.dispenseEnds, h.dispenses);
  const bool refusedDispense = wc.wait == CycleWait::Dispense && trouble == Trouble::Refused;
  EXPECT_EQ(h.booked, h.dispenses - (refusedDispense ? 1 : 0));
  // And the next sample is counted.
  h.before = h.after = nullptr;
  h.decision = KeyDecision::Start;
  const int results = h.results;
  // A press the screen refuses (the board's state unknown after a reset given up) is pressed
  // again once it shows "Ready".
  for (int press = 0; press < 3 && h.results == results; ++press) {
    const int refusals = h.refusals;
    h.Key();
    for (int i = 0; i < 1500 && !(h.results > results && h.Settled()) && !(h.refusals > refusals && h.Settled());
         ++i)
      h.Step(100);
  }
  EXPECT_EQ(h.results, results + 1);
  EXPECT_TRUE(h.Settled());
  EXPECT_EQ(h.faults, std::vector<std::string>{});
}

}  // namespace

TEST_F(CountWaits, EveryWaitEndsWhateverItsReplyDoes) {
  const Trouble troubles[] = {Trouble::Lost,       Trouble::LostThenKey,    Trouble::Late,
                              Trouble::Slow,       Trouble::AfterGiveUp,    Trouble::Refused,
                              Trouble::Damaged,    Trouble::Unanswered,     Trouble::KeyPress,
                              Trouble::Fault,      Trouble::FaultWhileAsked, Trouble::KeyPresses,
                              Trouble::UnansweredKeyPresses};
  for (const bool atOnce : {false, true}) {
    const std::string board = atOnce ? "a board answering status at once, " : "a board answering in turn, ";
    for (const WaitCase& wc : kWaits) {
      const bool operation = RuleOf(wc.wait).lost == OnLost::AskBoard;
      for (Trouble t : troubles) {
        // Only an operation takes the board's time, just within its allowance or for ever.
        if (!operation && (t == Trouble::Slow || t == Trouble::Unanswered || t == Trouble::FaultWhileAsked)) continue;
        SCOPED_TRACE(board + WaitName(wc.wait) + ", reply " + TroubleName(t));
        Walk(wc, t, CycleWait::None, atOnce);
      }
      size_t n = 0;
      const WaitRule* rules = WaitRules(&n);
      for (size_t i = 0; i < n; ++i) {
        if (rules[i].wait == wc.wait || rules[i].wait == CycleWait::None) continue;
        SCOPED_TRACE(board + WaitName(wc.wait) + ", stray reply of " + WaitName(rules[i].wait));
        Walk(wc, Trouble::Stray, rules[i].wait, atOnce);
      }
    }
  }
}

// The table covers every command that opens a wait, and nothing else opens one.
TEST(CountWaitTable, EveryWaitHasItsRowAndItsCommands) {
  size_t n = 0;
  const WaitRule* rules = WaitRules(&n);
  ASSERT_EQ(n, 11u);
  for (size_t i = 0; i < n; ++i) {
    EXPECT_EQ(&RuleOf(rules[i].wait), &rules[i]);
    if (rules[i].wait == CycleWait::None) continue;
    EXPECT_GT(rules[i].deadlineMs, 0) << rules[i].name;
    EXPECT_FALSE(rules[i].seen.empty()) << rules[i].name;
  }
  // By blood mode: only that mode's start (and the blank count) is a count start.
  EXPECT_EQ(WaitOf(0xAA, 0x01, 0), CycleWait::CountStart);
  EXPECT_EQ(WaitOf(0xAA, 0x02, 0), CycleWait::None);
  EXPECT_EQ(WaitOf(0xAA, 0x02, 2), CycleWait::CountStart);
  EXPECT_EQ(WaitOf(0xAA, 0xA2, 2), CycleWait::Dispense);
  EXPECT_EQ(WaitOf(0xAA, 0x04, 1), CycleWait::CountStart);
  EXPECT_EQ(WaitOf(0xBB, 0x03, 0), CycleWait::Histogram);
  EXPECT_EQ(WaitOf(0xCC, 0x80, 0), CycleWait::None);
  EXPECT_EQ(WaitOf(0x5A, 0x01, 0), CycleWait::None);
  EXPECT_EQ(WaitOf(0xAA, 0xAA, 0), CycleWait::None);
  // Deadlines by hand: a data request 7 s; an operation's acknowledgement is first asked for after
  // a real analyzer's time with a margin, a count adding the longer count time (6.0 s): a start at
  // 36 s, a next count at 26 s, the end of test at 20 s, the dispense at 15 s. The dispense is
  // given up at 30 s, an operation that counts at 120 s (the count's allowance), the end of test
  // at 60 s.
  EXPECT_EQ(WaitDeadlineMs(CycleWait::RunHeader, 50, 60), 7000);
  EXPECT_EQ(WaitDeadlineMs(CycleWait::CountStart, 50, 60), 36000);
  EXPECT_EQ(WaitDeadlineMs(CycleWait::NextCount, 50, 60), 26000);
  EXPECT_EQ(WaitDeadlineMs(CycleWait::EndOfTest, 50, 60), 20000);
  EXPECT_EQ(WaitDeadlineMs(CycleWait::Dispense, 50, 60), 15000);
  EXPECT_EQ(RuleOf(CycleWait::Dispense).giveUpMs, 30000);
  EXPECT_EQ(RuleOf(CycleWait::CountStart).giveUpMs, 120000);
  EXPECT_EQ(RuleOf(CycleWait::NextCount).giveUpMs, 120000);
  EXPECT_EQ(RuleOf(CycleWait::EndOfTest).giveUpMs, 60000);
  // A dispense given up is booked and the board reset before the next count.
  EXPECT_EQ(RuleOf(CycleWait::Dispense).end, GiveUpEnd::BookAndReset);
}
