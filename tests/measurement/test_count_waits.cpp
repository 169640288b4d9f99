// Every wait the count cycle runs, walked against the board model on a line that keeps the
// board's order, with the awaited reply lost, late, refused or damaged, with every other wait's
// reply arriving instead, with a key press and with a stopping fault. For each: no operation is
// sent twice, the wait ends within its time, the cycle can count again afterwards, and every
// aspiration ends in a result or a named loss.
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

enum class Trouble { Lost, LostThenKey, Late, Refused, Damaged, Stray, KeyPress, Fault };
const char* TroubleName(Trouble t) {
  switch (t) {
    case Trouble::Lost: return "lost";
    case Trouble::LostThenKey: return "lost, the analyzer's key pressed after it";
    case Trouble::Late: return "late";
    case Trouble::Refused: return "refused";
    case Trouble::Damaged: return "damaged";
    case Trouble::Stray: return "stray";
    case Trouble::KeyPress: return "key press";
    case Trouble::Fault: return "fault";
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
// board's faults: a stopping fault resets the board, any other ends the count half a second
// later.
class WalkHost : public CountCycleHost {
 public:
  boardsim::BoardModel board{boardsim::BoardOptions{0, 0, true, 5}};
  CountCycle cycle{*this};
  std::vector<std::string> sent;
  KeyDecision decision = KeyDecision::Start;
  int starts = 0, results = 0, timeouts = 0, lost = 0, dispenses = 0, dispenseEnds = 0;
  // Called with every command and the board's answer to it, before the answer goes on the line.
  std::function<void(const CommandFrame&, std::vector<boardsim::Emission>&)> disturb;

  WalkHost() { board.SetTime(0); }
  void SendFrame(const CommandFrame& f) override {
    sent.push_back(Name(f));
    board.SetTime(sys::Clock::TickMs());
    std::vector<boardsim::Emission> out = board.OnFrame(f, analyzer::CommandFrameValid(f));
    if (disturb) disturb(f, out);
    Queue(std::move(out));
  }
  bool ReadCountTimes(uint8_t* w, uint8_t* r) override {
    *w = 50;
    *r = 60;
    return true;
  }
  KeyDecision OnKeyPress() override {
    if (decision == KeyDecision::Start) ++starts;
    if (decision == KeyDecision::DispenseDiluent) ++dispenses;
    return decision;
  }
  void ProcessRunResult(bool) override { ++results; }
  void OnTimeout() override { ++timeouts; }
  void OnCountAbandoned(bool finished) override { lost += finished ? 0 : 1; }
  void OnDiluentDispensed() override { ++dispenseEnds; }
  void OnDiluentNotDispensed(bool) override { ++dispenseEnds; }
  void OnBoardReport(const analyzer::CollectedFrame& f) override {
    if (f.cls() != analyzer::FrameClassFault) return;
    const uint8_t c = f.command();
    if (c == 0x61 || c == 0x63 || c == 0x90 || c == 0x91)
      cycle.SendCommand(analyzer::FrameClassCommand, analyzer::cmd::Reset);
    else if (c != 0x60 && c != 0x62)
      cycle.StartFaultTimeout(500);
  }

  void Key() {
    board.SetTime(sys::Clock::TickMs());
    Queue(board.PressCountKey());
  }
  void Inject(std::vector<uint8_t> bytes) { Queue({{0, std::move(bytes)}}); }
  void Step(int64_t ms) {
    Deliver();
    sys::Clock::Advance(ms);
    Deliver();
    cycle.Tick();
    Deliver();
  }
  bool Settled() const {
    return line_.empty() && cycle.state() == CycleState::Idle && cycle.ready() && cycle.openWait() == CycleWait::None;
  }
  int Sent(const std::string& name) const { return static_cast<int>(std::count(sent.begin(), sent.end(), name)); }

 private:
  struct OnLine {
    int64_t dueMs;
    std::vector<uint8_t> bytes;
  };
  void Queue(std::vector<boardsim::Emission> out) {
    const int64_t now = sys::Clock::TickMs();
    for (auto& e : out) {
      const int64_t due = std::max(now + e.delayMs, line_.empty() ? now : line_.back().dueMs);
      line_.push_back({due, std::move(e.bytes)});
    }
  }
  void Deliver() {
    while (!line_.empty() && line_.front().dueMs <= sys::Clock::TickMs()) {
      const std::vector<uint8_t> bytes = std::move(line_.front().bytes);
      line_.pop_front();
      cycle.OnBytes(bytes.data(), bytes.size());
    }
  }
  std::deque<OnLine> line_;
};

// The command whose reply the walk disturbs, for each wait, and how the wait is opened.
struct WaitCase {
  CycleWait wait;
  const char* command;
};
const WaitCase kWaits[] = {
    {CycleWait::CountStart, "AA 01"}, {CycleWait::NextCount, "AA 00"}, {CycleWait::EndOfTest, "AA 11"},
    {CycleWait::RunHeader, "BB 04"},  {CycleWait::Histogram, "BB 01"}, {CycleWait::Reset, "AA FF"},
    {CycleWait::Dispense, "AA A2"},   {CycleWait::SampleMode, "AA 90"},
};

// The longest a wait may stay open: its give-up for an operation asked about, its allowance of
// requests sent again, its deadline otherwise; plus one more deadline where the trouble itself
// sends the command once more (a fault stop during the reset's wait) and a tick.
int64_t LongestOpenMs(CycleWait w) {
  const WaitRule& r = RuleOf(w);
  const int64_t deadline = WaitDeadlineMs(w, 50, 60);
  int64_t ms = r.lost == OnLost::AskBoard ? r.giveUpMs : r.lost == OnLost::SendAgain ? (r.retries + 1) * deadline : deadline;
  return ms + deadline + 200;
}

class CountWaits : public ::testing::Test {
 protected:
  void SetUp() override { sys::Clock::UseManual(sys::LocalTime{2026, 12, 9, 8, 15, 30, 0, 3}); }
  void TearDown() override { sys::Clock::UseReal(); }
  MeasurementFolder folder{false};
};

// One walk: the wait opened, its reply disturbed as `trouble` says (for a stray reply, `stray`
// arrives in its place first), then the clock runs until the cycle has settled.
void Walk(const WaitCase& wc, Trouble trouble, CycleWait stray) {
  WalkHost h;
  h.cycle.SendCommand(0xAA, 0x90);
  for (int i = 0; i < 10 && !h.Settled(); ++i) h.Step(100);
  ASSERT_TRUE(h.Settled());
  bool hit = false;
  int64_t openedAt = -1, keyAt = -1;
  const int64_t deadline = WaitDeadlineMs(wc.wait, 50, 60);
  h.disturb = [&](const CommandFrame& f, std::vector<boardsim::Emission>& out) {
    if (hit || Name(f) != wc.command) return;
    hit = true;
    openedAt = sys::Clock::TickMs();
    switch (trouble) {
      case Trouble::Lost: out.clear(); break;
      case Trouble::LostThenKey:
        // The board's last frame is then the key report, not the reply.
        out.clear();
        keyAt = sys::Clock::TickMs() + 1000;
        break;
      case Trouble::Late:
        for (auto& e : out) e.delayMs += static_cast<int>(deadline + 3000);
        break;
      case Trouble::Refused: out = {{0, Frame(0xDD, f[2], {0x02})}}; break;
      case Trouble::Damaged:
        for (auto& e : out) e.bytes[e.bytes.size() - 2] ^= 0x5A;
        break;
      case Trouble::Stray: out.insert(out.begin(), {0, ReplyOf(stray)}); break;
      case Trouble::KeyPress: out.insert(out.begin(), {0, Frame(0xCC, 0xFF)}); break;
      case Trouble::Fault: out.insert(out.begin(), {0, Frame(0xDD, 0x63)}); break;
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
  const size_t histogramsBefore = static_cast<size_t>(h.Sent("BB 02"));
  for (int64_t t = 0; t < 300000 && !(closedAt >= 0 && h.Settled()); t += 100) {
    if (keyAt >= 0 && sys::Clock::TickMs() >= keyAt) {
      keyAt = -1;
      h.Key();
    }
    h.Step(100);
    if (closedAt < 0 && hit && (h.cycle.openWait() != wc.wait ||
                                (wc.wait == CycleWait::Histogram && static_cast<size_t>(h.Sent("BB 02")) > histogramsBefore)))
      closedAt = sys::Clock::TickMs();
    EXPECT_FALSE(h.cycle.WaitsWithoutDeadline()) << "at " << t << " ms";
  }
  ASSERT_TRUE(hit);
  ASSERT_GE(closedAt, 0) << "the wait never ended";
  EXPECT_LE(closedAt - openedAt, LongestOpenMs(wc.wait));
  // An operation done whose acknowledgement was lost (also behind a key report) is found out
  // from the board at its first deadline: the sample goes on.
  if (RuleOf(wc.wait).lost == OnLost::AskBoard && (trouble == Trouble::Lost || trouble == Trouble::LostThenKey)) {
    EXPECT_LE(closedAt - openedAt, deadline + 500);
    EXPECT_EQ(h.timeouts + h.lost, 0);
  }
  ASSERT_TRUE(h.Settled()) << "the cycle did not come back to the count key";
  // No operation twice: one start per key press taken, at most two next counts and one end
  // per start, one dispense per key press that asked for it.
  EXPECT_EQ(h.Sent("AA 01"), h.starts);
  EXPECT_LE(h.Sent("AA 00"), 2 * h.starts);
  EXPECT_LE(h.Sent("AA 11"), h.starts);
  EXPECT_EQ(h.Sent("AA A2"), h.dispenses);
  EXPECT_EQ(h.dispenseEnds, h.dispenses);
  // Every aspiration ends in a result or a loss the screen names (the time-out's or a fault
  // stop's).
  EXPECT_EQ(h.results + h.timeouts + h.lost, h.starts);
  // And the next sample is counted.
  h.disturb = nullptr;
  h.decision = KeyDecision::Start;
  const int results = h.results;
  h.Key();
  for (int i = 0; i < 600 && !(h.results > results && h.Settled()); ++i) h.Step(100);
  EXPECT_EQ(h.results, results + 1);
  EXPECT_TRUE(h.Settled());
}

}  // namespace

TEST_F(CountWaits, EveryWaitEndsWhateverItsReplyDoes) {
  const Trouble troubles[] = {Trouble::Lost,    Trouble::LostThenKey, Trouble::Late, Trouble::Refused,
                              Trouble::Damaged, Trouble::KeyPress,    Trouble::Fault};
  for (const WaitCase& wc : kWaits) {
    for (Trouble t : troubles) {
      SCOPED_TRACE(std::string(WaitName(wc.wait)) + ", reply " + TroubleName(t));
      Walk(wc, t, CycleWait::None);
    }
    size_t n = 0;
    const WaitRule* rules = WaitRules(&n);
    for (size_t i = 0; i < n; ++i) {
      if (rules[i].wait == wc.wait || rules[i].wait == CycleWait::None) continue;
      SCOPED_TRACE(std::string(WaitName(wc.wait)) + ", stray reply of " + WaitName(rules[i].wait));
      Walk(wc, Trouble::Stray, rules[i].wait);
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
  // Deadlines by hand: 7 s, a count adding the longer count time (6.0 s); the dispense is given
  // up at 30 s, an operation that counts at 120 s (the count's allowance), the end of test at 60 s.
  EXPECT_EQ(WaitDeadlineMs(CycleWait::NextCount, 50, 60), 13000);
  EXPECT_EQ(WaitDeadlineMs(CycleWait::EndOfTest, 50, 60), 7000);
  EXPECT_EQ(RuleOf(CycleWait::Dispense).giveUpMs, 30000);
  EXPECT_EQ(RuleOf(CycleWait::CountStart).giveUpMs, 120000);
  EXPECT_EQ(RuleOf(CycleWait::NextCount).giveUpMs, 120000);
  EXPECT_EQ(RuleOf(CycleWait::EndOfTest).giveUpMs, 60000);
}
