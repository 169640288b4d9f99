// The count cycle driven by the board model: whole samples, third counts, damaged frames,
// time-outs and the link supervision, on the manual program clock.
#include <dlfcn.h>
#include <link.h>
#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "analyzer/frame.h"
#include "core/zentil_binding.h"
#include "measurement/count_cycle.h"
#include "measurement/result_intake.h"
#include "measurement/run_result.h"
#include "measurement/zentil_call.h"
#include "platform/sys/clock.h"
#include "platform/sys/dynlib.h"
#include "program_folder.h"
#include "tools/boardsim/board_model.h"

using namespace measurement;
using analyzer::CommandFrame;

namespace {

std::vector<uint8_t> Bytes(const CommandFrame& f) { return std::vector<uint8_t>(f.begin(), f.end()); }

std::string Name(const CommandFrame& f) {
  char b[16];
  std::snprintf(b, sizeof b, "%02X %02X", f[1], f[2]);
  return b;
}

// A screen that passes every frame to the board model and feeds the model's answers back, one
// frame at a time, after the handler that sent the command has returned.
class ModelHost : public CountCycleHost {
 public:
  boardsim::BoardModel board{boardsim::BoardOptions{0, 0, false, 1}};
  CountCycle cycle{*this};
  std::vector<CommandFrame> sent;
  std::deque<std::vector<uint8_t>> pendingToScreen;
  std::vector<std::string> errors;
  std::vector<CycleStatus> statuses;
  std::vector<EndOfTestReport> ends;
  std::vector<bool> processed;  // thirdCount of each result processing
  int timeouts = 0, reopens = 0;
  bool writeFailed = false;
  KeyDecision decision = KeyDecision::Start;
  int bloodMode = 0;
  // Scripted quick values per count (WBC, RBC, PLT); without a script all counts agree.
  std::vector<CountValues> script;

  bool damageEndReply = false;  // every reply to AA 11 arrives damaged

  void SendFrame(const CommandFrame& f) override {
    sent.push_back(f);
    if (damageEndReply && f[1] == 0xAA && f[2] == 0x11) board.CorruptNext(boardsim::Target::Ack, 100);
    for (auto& e : board.OnFrame(f, analyzer::CommandFrameValid(f))) pendingToScreen.push_back(e.bytes);
  }
  bool LastWriteFailed() override { return writeFailed; }
  void ReopenPort() override { ++reopens; }
  int BloodMode() override { return bloodMode; }
  bool ReadCountTimes(uint8_t* w, uint8_t* r) override {
    *w = 50;
    *r = 60;
    return true;
  }
  KeyDecision OnKeyPress() override { return decision; }
  void ShowStatus(CycleStatus s) override { statuses.push_back(s); }
  void ShowChecksumError(const std::string& m) override { errors.push_back(m); }
  CountValues ComputeQuickValues(int count, const HistogramBuffers&, const CountInputs&) override {
    if (count - 1 < static_cast<int>(script.size())) return script[count - 1];
    return CountValues{5.0f, 4.5f, 200.0f, ZentilStatus::Computed};
  }
  void ProcessRunResult(bool third) override { processed.push_back(third); }
  void OnEndOfTest(const EndOfTestReport& r) override { ends.push_back(r); }
  void OnTimeout() override { ++timeouts; }
  std::vector<bool> noAnswers;  // each notice that the analyzer does not answer, and its end
  void OnNoAnswer(bool waiting) override { noAnswers.push_back(waiting); }
  int resetGiveUps = 0, keysWhileRinsing = 0, dispensed = 0;
  void OnResetGivenUp() override { ++resetGiveUps; }
  void OnKeyWhileRinsing() override { ++keysWhileRinsing; }
  void OnKeyRefused(KeyRefusal why) override { refusals.push_back(why); }
  std::vector<KeyRefusal> refusals;
  void OnDiluentDispensed() override { ++dispensed; }

  // Delivers what the board has sent so far (and what that causes) to the cycle.
  void Pump() {
    while (!pendingToScreen.empty()) {
      std::vector<uint8_t> bytes = std::move(pendingToScreen.front());
      pendingToScreen.pop_front();
      cycle.OnBytes(bytes.data(), bytes.size());
    }
  }
  void Deliver(const std::vector<uint8_t>& bytes) {
    cycle.OnBytes(bytes.data(), bytes.size());
    Pump();
  }
  void EnterSampleMode() {
    cycle.SendCommand(0xAA, 0x90);
    Pump();
  }
  void PressKey() {
    for (auto& e : board.PressCountKey()) pendingToScreen.push_back(e.bytes);
    Pump();
  }
  // The board stops answering; the key frame is sent by hand.
  void PressKeyOnSilentBoard() {
    board.SetSilent(true);
    Deliver(Bytes(analyzer::BuildCommandFrame(0xCC, 0xFF)));
  }
  int SentTimes(const std::string& name) const {
    int n = 0;
    for (const CommandFrame& f : sent) n += Name(f) == name ? 1 : 0;
    return n;
  }
  std::vector<std::string> SentNames(size_t from = 0) const {
    std::vector<std::string> v;
    for (size_t i = from; i < sent.size(); ++i) v.push_back(Name(sent[i]));
    return v;
  }
};

class CountCycleTest : public ::testing::Test {
 protected:
  void SetUp() override { sys::Clock::UseManual(sys::LocalTime{2026, 12, 9, 8, 15, 30, 0, 3}); }
  void TearDown() override { sys::Clock::UseReal(); }
  MeasurementFolder folder{false};  // trace files land here
  ModelHost host;
};

const std::vector<std::string> kOneCount = {"BB 04", "BB 01", "BB 02", "BB 03"};

std::vector<std::string> Join(std::initializer_list<std::vector<std::string>> parts) {
  std::vector<std::string> v;
  for (const auto& p : parts) v.insert(v.end(), p.begin(), p.end());
  return v;
}

}  // namespace

TEST_F(CountCycleTest, TwoAgreeingCountsMakeOneSample) {
  host.EnterSampleMode();
  ASSERT_TRUE(host.cycle.ready());
  const size_t from = host.sent.size();
  host.PressKey();
  EXPECT_EQ(host.SentNames(from),
            Join({{"AA 01"}, kOneCount, {"AA 00"}, kOneCount, {"AA 11", "CC 80"}}));
  const CommandFrame& start = host.sent[from];
  EXPECT_EQ(start[3], 50);  // count times from the engineering settings
  EXPECT_EQ(start[4], 60);
  EXPECT_EQ(host.processed, std::vector<bool>{false});
  ASSERT_EQ(host.ends.size(), 1u);
  EXPECT_FLOAT_EQ(host.ends[0].apertureSeconds, 4.0f);
  EXPECT_EQ(host.cycle.state(), CycleState::Idle);
  EXPECT_FALSE(host.cycle.resultPending());
  EXPECT_FALSE(host.cycle.countTimerRunning());
  EXPECT_TRUE(host.cycle.ready());  // the temperature reply
  EXPECT_EQ(host.cycle.hgbBlank(), host.board.lastCount().hgbBlank);
  // The histograms of both counts were kept rounded.
  EXPECT_EQ(host.cycle.count(1).wbc[60], host.board.lastCount().wbc[60]);
  EXPECT_EQ(host.cycle.count(2).plt[20], host.board.lastCount().plt[20]);
  EXPECT_EQ(host.statuses.front(), CycleStatus::Ready);
  EXPECT_EQ(host.statuses[1], CycleStatus::Testing);
}

TEST_F(CountCycleTest, DisagreeingCountsAskForAThird) {
  host.script = {{5.0f, 4.5f, 200.0f, ZentilStatus::Computed}, {5.5f, 4.5f, 200.0f, ZentilStatus::Computed}};
  host.board.SetApertureTenths(31);
  host.EnterSampleMode();
  const size_t from = host.sent.size();
  host.PressKey();
  EXPECT_EQ(host.SentNames(from),
            Join({{"AA 01"}, kOneCount, {"AA 00"}, kOneCount, {"AA 00"}, kOneCount, {"AA 11", "CC 80"}}));
  EXPECT_TRUE(host.cycle.marks().channel[CountWbc]);
  EXPECT_FALSE(host.cycle.marks().channel[CountPlt]);
  EXPECT_EQ(host.processed, std::vector<bool>{true});
  ASSERT_EQ(host.ends.size(), 1u);
  EXPECT_FLOAT_EQ(host.ends[0].apertureSeconds, 3.1f);  // (31 + 31 + 31) / 3
  EXPECT_TRUE(host.ends[0].thirdCount);
}

// The quick values and the result computed with the built library, noting how many loads the
// binding had made before each call.
class LibraryHost : public ModelHost {
 public:
  std::vector<uint64_t> loadsAtCall;
  std::vector<uint64_t> loadsBegunAtCall;
  // Loads begun when each count's last histogram is asked for (a load ahead runs on a thread of
  // its own, so it may not be done yet).
  std::vector<uint64_t> loadsBegunAtPltRequest;
  std::vector<ZentilStatus> statuses;
  void SendFrame(const CommandFrame& f) override {
    if (Name(f) == "BB 03") loadsBegunAtPltRequest.push_back(ZentilLoadsBegun());
    ModelHost::SendFrame(f);
  }
  CountValues ComputeQuickValues(int count, const HistogramBuffers& h, const CountInputs& in) override {
    const CountValues v = CountCycleHost::ComputeQuickValues(count, h, in);
    loadsAtCall.push_back(ZentilLoadCount());
    loadsBegunAtCall.push_back(ZentilLoadsBegun());
    statuses.push_back(v.status);
    if (count - 1 < static_cast<int>(script.size())) return script[count - 1];
    return v;
  }
  void ProcessRunResult(bool third) override {
    ModelHost::ProcessRunResult(third);
    const CountValues v = ComputeCountValues(CountInputs{}, cycle.histograms());
    loadsAtCall.push_back(ZentilLoadCount());
    loadsBegunAtCall.push_back(ZentilLoadsBegun());
    statuses.push_back(v.status);
  }
};

// Clock ticks apart: a change of a file in the same tick of the file system's clock as the one
// before leaves its times as they were.
namespace {
void FileClockTick() { std::this_thread::sleep_for(std::chrono::milliseconds(50)); }
}  // namespace

TEST_F(CountCycleTest, TheEndOfACountLoadsTheLibraryOnceForItsQuickValuesAndItsResult) {
  // A copy of its own, settled at once, so that the library kept loaded is what serves.
  const std::string library = folder.file("libZentilOnce.so");
  std::filesystem::copy_file(BuiltZentilPath(), library);
  sys::SetPrivateCopySettleTime(std::chrono::milliseconds(0));
  FileClockTick();
  SetZentilLibraryPath(library);
  const uint64_t firstLoads = ZentilLoadCount();
  const struct {
    const char* what;
    std::vector<CountValues> script;  // empty: the counts agree
    // Loads made by each call since the sample's first call: the library loaded by the first
    // call ever is kept while its file stays as it was, so no later call loads it again.
    std::vector<uint64_t> loadsAfterFirst;
  } cases[] = {
      {"two counts", {}, {0, 0, 0}},
      {"a third count",
       {{5.0f, 4.5f, 200.0f, ZentilStatus::Computed}, {5.5f, 4.5f, 200.0f, ZentilStatus::Computed}},
       {0, 0, 0}},
  };
  for (const auto& c : cases) {
    LibraryHost h;
    h.script = c.script;
    h.EnterSampleMode();
    h.PressKey();
    ASSERT_EQ(h.processed.size(), 1u) << c.what;
    ASSERT_EQ(h.loadsAtCall.size(), c.loadsAfterFirst.size()) << c.what;
    for (size_t i = 0; i < h.loadsAtCall.size(); ++i) {
      EXPECT_EQ(h.loadsAtCall[i] - h.loadsAtCall[0], c.loadsAfterFirst[i]) << c.what << ", call " << i;
      EXPECT_EQ(h.statuses[i], ZentilStatus::Computed) << c.what << ", call " << i;
    }
    // Each count's load was begun before its last histogram was asked for, so none begins at the
    // count's end: the first call of each count's end finds the loads begun as they were then.
    ASSERT_EQ(h.loadsBegunAtPltRequest.size(), c.script.empty() ? 2u : 3u) << c.what;
    for (size_t i = 0; i < h.loadsBegunAtPltRequest.size(); ++i)
      EXPECT_EQ(h.loadsBegunAtPltRequest[i], h.loadsBegunAtCall[i]) << c.what << ", count " << i + 1;
  }
  EXPECT_EQ(ZentilLoadCount() - firstLoads, 1u) << "one load for both samples";
  sys::SetPrivateCopySettleTime(std::chrono::seconds(30));
  SetZentilLibraryPath("");
}

// Without the library there are no quick values, and the board's events cannot stand for them:
// every sample takes its third count, whatever its counts, so that it is judged with all three
// when it is computed. Each count's command goes out once, and each count's HGB readings reach
// the result processing.
TEST_F(CountCycleTest, WithoutTheLibraryEverySampleTakesAThirdCount) {
  struct Case {
    const char* what;
    float wbcScale, pltScale;  // of the second count's blood against the first's
  } cases[] = {
      {"equal counts", 1.0f, 1.0f},
      {"3 % more white cells", 1.03f, 1.0f},
      {"a quarter more platelets", 1.0f, 1.25f},
  };
  SetZentilLibraryPath(folder.file("no-such-library.so"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The board counts the same blood every time, but the second (and any later) count of a
    // blood changed after the first.
    struct ChangingHost : LibraryHost {
      float wbcScale = 1, pltScale = 1;
      std::vector<std::pair<uint16_t, uint16_t>> readings;  // each count's, as the run header gave them
      RunInputs inputs;
      void OnHgbReadings(uint16_t blank, uint16_t sample) override { readings.emplace_back(blank, sample); }
      void OnCountValues(int count, const CountValues&) override {
        if (count != 1) return;
        boardsim::BloodProfile p = board.CurrentProfileData();
        p.wbc *= wbcScale;
        p.plt *= pltScale;
        p.hgb *= 1.1f;
        board.SetCustomProfile(p);
      }
      void ProcessRunResult(bool third) override {
        LibraryHost::ProcessRunResult(third);
        cycle.FillRunInputs(inputs);
      }
    } h;
    h.wbcScale = c.wbcScale;
    h.pltScale = c.pltScale;
    h.EnterSampleMode();
    const size_t from = h.sent.size();
    h.PressKey();
    EXPECT_EQ(h.SentNames(from),
              Join({{"AA 01"}, kOneCount, {"AA 00"}, kOneCount, {"AA 00"}, kOneCount, {"AA 11", "CC 80"}}));
    EXPECT_EQ(h.processed, std::vector<bool>{true});
    EXPECT_EQ(h.statuses.front(), ZentilStatus::LibraryMissing);
    ASSERT_EQ(h.readings.size(), 3u);
    EXPECT_NE(h.readings[0], h.readings[1]);  // the blood's HGB changed after count 1
    for (int k = 0; k < 2; ++k) {
      EXPECT_EQ(h.inputs.hgb[k].blank, h.readings[k].first) << k;
      EXPECT_EQ(h.inputs.hgb[k].sample, h.readings[k].second) << k;
    }
    EXPECT_EQ(*h.inputs.count.hgbBlank, h.readings[2].first);  // the last count's
    EXPECT_EQ(*h.inputs.count.hgbSample, h.readings[2].second);
  }
  SetZentilLibraryPath("");
}

TEST_F(CountCycleTest, DamagedHistogramIsAskedForAgain) {
  host.EnterSampleMode();
  host.board.CorruptNext(boardsim::Target::Wbc, 2);
  const size_t from = host.sent.size();
  host.PressKey();
  EXPECT_EQ(host.SentNames(from),
            Join({{"AA 01", "BB 04", "BB 01", "5A 01", "5A 01", "BB 02", "BB 03", "AA 00"}, kOneCount,
                  {"AA 11", "CC 80"}}));
  EXPECT_EQ(host.cycle.resendRequests(), 2);
  EXPECT_TRUE(host.errors.empty());
  const std::string trace = FileBytes(folder.file("checksum.txt"));
  EXPECT_EQ(trace.substr(0, 4), "\r\nR ");
  EXPECT_NE(trace.find("WBCchkHigh="), std::string::npos);
}

TEST_F(CountCycleTest, TenResendsThenTheMessageAndTheTimeOut) {
  host.EnterSampleMode();
  host.board.CorruptNext(boardsim::Target::Plt, 11);
  host.PressKey();
  EXPECT_EQ(host.cycle.resendRequests(), 10);
  EXPECT_EQ(host.errors, std::vector<std::string>{"PLT data checksum error！"});
  EXPECT_EQ(host.cycle.state(), CycleState::Histograms);
  EXPECT_TRUE(host.processed.empty());

  sys::Clock::Advance(CountCycle::kCountTimeoutMs - 1);
  host.cycle.Tick();
  EXPECT_EQ(host.timeouts, 0);
  sys::Clock::Advance(1);
  const size_t from = host.sent.size();
  host.cycle.Tick();
  EXPECT_EQ(host.timeouts, 1);
  ASSERT_EQ(host.SentNames(from), std::vector<std::string>{"AA FF"});
  EXPECT_EQ(host.cycle.state(), CycleState::Aborted);
  host.Pump();  // the board's reset reply
  EXPECT_EQ(host.cycle.state(), CycleState::Idle);
  EXPECT_TRUE(host.cycle.ready());
}

TEST_F(CountCycleTest, DamagedStartAcknowledgementWaitsForTheTimeOut) {
  host.EnterSampleMode();
  host.board.CorruptNext(boardsim::Target::Ack, 100);  // from here every acknowledgement is damaged
  host.PressKey();
  // The start acknowledgement used up the allowance: stuck until the time-out.
  EXPECT_EQ(host.cycle.state(), CycleState::Starting);
  EXPECT_EQ(host.errors, std::vector<std::string>{"execute instruction checksum error！"});
}

TEST_F(CountCycleTest, EndOfTestReplyDamagedBeyondTheAllowance) {
  host.EnterSampleMode();
  host.damageEndReply = true;
  host.PressKey();
  EXPECT_EQ(host.processed.size(), 1u);
  EXPECT_EQ(host.cycle.resendRequests(), 10);
  EXPECT_EQ(host.errors, std::vector<std::string>{"Test finish instruction checksum error！"});
  EXPECT_EQ(host.cycle.state(), CycleState::Idle);
  EXPECT_FALSE(host.cycle.countTimerRunning());  // no time-out after a finished test
  ASSERT_EQ(host.ends.size(), 1u);               // the test ends (the screen's buttons come back)
  EXPECT_FALSE(host.ends[0].readings);           // with no aperture readings from a damaged reply
  sys::Clock::Advance(CountCycle::kCountTimeoutMs);
  host.cycle.Tick();
  EXPECT_EQ(host.timeouts, 0);
  EXPECT_TRUE(host.cycle.ready());
}

TEST_F(CountCycleTest, KeyOnlyWhenReadyAndAccepted) {
  host.PressKey();  // not in sample mode
  EXPECT_TRUE(host.sent.empty());
  host.EnterSampleMode();
  host.cycle.SetRinseRunning(true);
  size_t from = host.sent.size();
  host.PressKey();
  EXPECT_EQ(host.sent.size(), from);
  host.cycle.SetRinseRunning(false);
  host.decision = KeyDecision::Ignore;
  host.PressKey();
  EXPECT_EQ(host.sent.size(), from);
  EXPECT_TRUE(host.cycle.ready());

  host.decision = KeyDecision::DispenseDiluent;
  host.bloodMode = 2;
  host.PressKey();
  EXPECT_EQ(host.SentNames(from), std::vector<std::string>{"AA A2"});
  EXPECT_TRUE(host.cycle.ready());  // AA A2 FF
  EXPECT_EQ(host.statuses.back(), CycleStatus::Ready);

  host.decision = KeyDecision::Start;
  from = host.sent.size();
  host.PressKey();
  EXPECT_EQ(host.SentNames(from).front(), "AA 02");  // pre-diluted start
  EXPECT_EQ(host.SentNames(from).back(), "CC 80");
}

TEST_F(CountCycleTest, StartAcknowledgementOfAnotherModeIsNotTaken) {
  host.EnterSampleMode();
  host.PressKeyOnSilentBoard();
  EXPECT_EQ(host.cycle.state(), CycleState::Starting);
  const size_t from = host.sent.size();
  host.Deliver(Bytes(analyzer::BuildCommandFrame(0xAA, 0x03, 0xFF)));
  EXPECT_EQ(host.sent.size(), from);
  EXPECT_EQ(host.cycle.state(), CycleState::Starting);
  host.Deliver(Bytes(analyzer::BuildCommandFrame(0xAA, 0x04, 0xFF)));
  EXPECT_EQ(host.SentNames(from), std::vector<std::string>{"BB 04"});
  EXPECT_EQ(host.cycle.state(), CycleState::Header);
}

TEST_F(CountCycleTest, BufferNeverOverrunsAndShortHeadersAreNotRead) {
  host.EnterSampleMode();
  host.PressKeyOnSilentBoard();
  host.Deliver(Bytes(analyzer::BuildCommandFrame(0xAA, 0x01, 0xFF)));
  ASSERT_EQ(host.cycle.state(), CycleState::Header);
  // Junk that keeps starting frames and ends in 0xE7, longer than any buffer.
  std::vector<uint8_t> junk;
  for (int i = 0; i < 5000; ++i) junk.push_back(i % 7 == 0 ? 0x7E : static_cast<uint8_t>(0xBB + i));
  junk.push_back(0xE7);
  host.Deliver(junk);
  EXPECT_LE(host.cycle.pendingBytes(), analyzer::FullCollector::kCapacity);
  // A run header announcing a length too short to hold its readings: dropped unread.
  const uint16_t before = host.cycle.hgbBlank();
  host.Deliver({0x7E, 0xBB, 0x04, 0x00, 0x03, 0xE7});
  EXPECT_EQ(host.cycle.hgbBlank(), before);
  EXPECT_EQ(host.cycle.state(), CycleState::Header);
  // A good header is still taken after all that.
  host.Deliver(analyzer::BuildRunHeader(3000, 0));
  EXPECT_EQ(host.cycle.state(), CycleState::Histograms);
  EXPECT_EQ(host.cycle.hgbBlank(), 3000);
  EXPECT_EQ(host.cycle.hgbSample(), 1);  // 0 is read as 1
}

TEST_F(CountCycleTest, WatchdogAsksAgainForAFrameBrokenOff) {
  host.EnterSampleMode();
  host.PressKeyOnSilentBoard();
  host.Deliver({0x7E, 0xAA, 0x01});  // broken off
  const size_t from = host.sent.size();
  for (int i = 0; i < 3; ++i) {
    sys::Clock::Advance(CountCycle::kWatchdogMs);
    host.cycle.Tick();
  }
  EXPECT_EQ(host.reopens, 1);
  EXPECT_EQ(host.SentNames(from), std::vector<std::string>{"5A 01"});
  EXPECT_EQ(host.cycle.pendingBytes(), 0u);
}

TEST_F(CountCycleTest, HistogramWithADoubledByteIsAskedForAgainByTheWatchdog) {
  // The frame arrives one byte longer than it announces and is dropped by the collector; the
  // link then falls quiet. Two quiet watchdog ticks later the port is reopened, the frame is
  // asked for again and the sample completes, long before the count time-out.
  const boardsim::Target targets[] = {boardsim::Target::Wbc, boardsim::Target::Rbc, boardsim::Target::Plt};
  for (const boardsim::Target t : targets) {
    ModelHost h;
    h.EnterSampleMode();
    h.board.DoubleByteNext(t);
    h.PressKey();
    ASSERT_EQ(h.cycle.state(), CycleState::Histograms) << static_cast<int>(t);
    const size_t from = h.sent.size();
    for (int tick = 1; tick <= 3; ++tick) {
      sys::Clock::Advance(CountCycle::kWatchdogMs);
      h.cycle.Tick();
      // The first tick still saw the frame's bytes, the second the first quiet one.
      EXPECT_EQ(h.reopens, tick == 3 ? 1 : 0) << static_cast<int>(t) << " tick " << tick;
    }
    ASSERT_GT(h.sent.size(), from);
    EXPECT_EQ(Name(h.sent[from]), "5A 01");
    h.Pump();
    EXPECT_EQ(h.timeouts, 0);
    EXPECT_EQ(h.processed, std::vector<bool>{false}) << static_cast<int>(t);
    ASSERT_EQ(h.ends.size(), 1u) << static_cast<int>(t);
    EXPECT_EQ(h.cycle.state(), CycleState::Idle);
    // The watchdog's request does not use up the allowance for damaged frames.
    EXPECT_EQ(h.cycle.resendRequests(), 0);
  }
}

// A histogram request that is not answered by its frame is sent again within a few seconds,
// whether the line is quiet, answers the watchdog's 5A 01 with another frame (the board repeats
// a key report), or floods junk; after the allowance the count is given up with the time-out's
// message, far below the 120 s count time-out.
namespace {

enum class Withheld { Quiet, WrongAnswerToResend, JunkFlood };

// Runs the clock on in 500 ms steps for `ms`, feeding junk on every step when asked.
void RunClock(ModelHost& h, int64_t ms, bool junk) {
  for (int64_t t = 0; t < ms; t += 500) {
    if (junk) h.Deliver({0x7E, 0x13, 0x00, 0x55, 0x7E, 0xCC, 0x21, 0x42});
    sys::Clock::Advance(500);
    h.cycle.Tick();
  }
}

}  // namespace

TEST_F(CountCycleTest, HistogramRequestNotAnsweredIsSentAgainThenTheCountEnds) {
  struct Case {
    const char* name;
    Withheld how;
  } cases[] = {{"quiet line", Withheld::Quiet},
               {"5A 01 answered by a repeated key report", Withheld::WrongAnswerToResend},
               {"junk flood", Withheld::JunkFlood}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ModelHost h;
    h.EnterSampleMode();
    h.PressKeyOnSilentBoard();
    h.Deliver(Bytes(analyzer::BuildCommandFrame(0xAA, 0x01, 0xFF)));
    h.Deliver(analyzer::BuildRunHeader(3000, 2000));
    ASSERT_EQ(h.SentNames().back(), "BB 01");
    const size_t from = h.sent.size();
    if (c.how == Withheld::WrongAnswerToResend) {
      // The WBC frame is broken off; the watchdog asks for it and gets the key report again.
      const std::vector<uint16_t> bins(256, 9);
      std::vector<uint8_t> wbc = analyzer::BuildHistogramFrame(analyzer::ChannelWbc, bins);
      wbc.resize(100);
      h.Deliver(wbc);
      RunClock(h, 3 * CountCycle::kWatchdogMs, false);
      ASSERT_EQ(h.SentNames(from), std::vector<std::string>{"5A 01"});
      h.Deliver(Bytes(analyzer::BuildCommandFrame(0xCC, 0xFF)));
    }
    const size_t before = h.sent.size();
    EXPECT_TRUE(h.noAnswers.empty());
    RunClock(h, CountCycle::kRequestRetryMs, c.how == Withheld::JunkFlood);
    EXPECT_EQ(h.SentNames(before), std::vector<std::string>{"BB 01"});
    EXPECT_EQ(h.timeouts, 0);
    // The screen is told within seconds that the analyzer does not answer.
    EXPECT_EQ(h.noAnswers, std::vector<bool>{true});
    // Still nothing: asked twice more; at the next deadline (28 s after the request, far below
    // the count's 120 s) the count is given up with the time-out's message and the board reset.
    RunClock(h, 2 * CountCycle::kRequestRetryMs, c.how == Withheld::JunkFlood);
    EXPECT_EQ(h.SentNames(before), (std::vector<std::string>{"BB 01", "BB 01", "BB 01"}));
    EXPECT_EQ(h.timeouts, 0);
    RunClock(h, CountCycle::kRequestRetryMs, c.how == Withheld::JunkFlood);
    EXPECT_EQ(h.SentNames(before), (std::vector<std::string>{"BB 01", "BB 01", "BB 01", "AA FF"}));
    EXPECT_EQ(h.timeouts, 1);
    EXPECT_EQ(h.cycle.state(), CycleState::Aborted);
    EXPECT_EQ(h.noAnswers, std::vector<bool>{true});
  }
}

// Whether `library` is loaded in this process now, from its file or from a private copy of it (a
// file of the same name in a folder of the process's copies, or a memory file named after it,
// loaded through its descriptor), without loading it.
bool LoadedNow(const std::string& library) {
  struct Look {
    std::string path, copyName, fileName;
    bool found = false;
  } look{library, "/memfd:" + std::filesystem::path(library).filename().string(),
         "/" + std::filesystem::path(library).filename().string()};
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void* data) {
        Look& l = *static_cast<Look*>(data);
        const std::string name = info->dlpi_name != nullptr ? info->dlpi_name : "";
        std::error_code ec;
        const std::string target =
            name.rfind("/proc/self/fd/", 0) == 0 ? std::filesystem::read_symlink(name, ec).string() : "";
        const bool keptCopy = name.find("/quorvex-kept-libs-") != std::string::npos && name.size() > l.fileName.size() &&
                              name.compare(name.size() - l.fileName.size(), l.fileName.size(), l.fileName) == 0;
        if (name == l.path || keptCopy || target.rfind(l.copyName, 0) == 0) l.found = true;
        return 0;
      },
      &look);
  return look.found;
}

// The library loaded for a count's end once its WBC histogram came is unloaded when the count ends
// without its other histograms; the next sample loads it for each of its counts.
TEST_F(CountCycleTest, CountThatEndsBeforeItsLastHistogramLeavesTheLibraryUnloaded) {
  // A copy of its own: this program is linked with the built library, which stays loaded. Its
  // private copy is kept once, then the file changes within the settle time (the test's clock
  // stands days away from the file's change time, so a settle time longer than that says so):
  // each use loads the kept copy, which stands for the file as it last settled, and nothing keeps
  // it loaded from one use to the next.
  const std::string library = folder.file("libZentilCopy.so");
  std::filesystem::copy_file(BuiltZentilPath(), library);
  {
    sys::DynamicLibrary once;
    ASSERT_TRUE(once.LoadPrivateCopy(library)) << once.Error();
  }
  FileClockTick();
  std::filesystem::last_write_time(library, std::filesystem::last_write_time(library) + std::chrono::seconds(2));
  sys::SetPrivateCopySettleTime(std::chrono::hours(24 * 365 * 10));
  SetZentilLibraryPath(library);
  ASSERT_FALSE(LoadedNow(library));
  {
    ModelHost h;
    h.EnterSampleMode();
    h.PressKeyOnSilentBoard();
    h.Deliver(Bytes(analyzer::BuildCommandFrame(0xAA, 0x01, 0xFF)));
    h.Deliver(analyzer::BuildRunHeader(3000, 2000));
    h.Deliver(analyzer::BuildHistogramFrame(analyzer::ChannelWbc, std::vector<uint16_t>(256, 9)));
    ASSERT_EQ(h.SentNames().back(), "BB 02");
    // The load ahead runs on a thread of its own: it is looked for until it is there.
    bool loaded = LoadedNow(library);
    for (int i = 0; i < 2000 && !loaded; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      loaded = LoadedNow(library);
    }
    EXPECT_TRUE(loaded);
    RunClock(h, CountCycle::kCountTimeoutMs, false);
    ASSERT_EQ(h.timeouts, 1);
    EXPECT_FALSE(LoadedNow(library));
  }
  const uint64_t before = ZentilLoadCount();
  LibraryHost next;
  next.EnterSampleMode();
  next.PressKey();
  ASSERT_EQ(next.processed.size(), 1u);
  EXPECT_EQ(next.statuses, std::vector<ZentilStatus>(3, ZentilStatus::Computed));
  EXPECT_EQ(ZentilLoadCount() - before, 2u);
  EXPECT_FALSE(LoadedNow(library));
  sys::SetPrivateCopySettleTime(std::chrono::seconds(30));
  SetZentilLibraryPath("");
}

// The library stays loaded from one sample to the next while its file stays as it was; whatever
// else became of the file, the next sample loads it as it is on disk then (once, for both its
// counts), or finds it missing. Of the changes that make the kept library false, these are the
// ones a library's update makes (the rest are dynlib's tests).
TEST_F(CountCycleTest, ALibraryChangedOnDiskIsNoticedAtTheNextSample) {
  namespace fs = std::filesystem;
  const struct {
    const char* what;
    std::function<void(const std::string& library)> change;
    ZentilStatus status;  // of the next sample's calls
    uint64_t loads;       // made by the next sample
  } cases[] = {
      {"unchanged", [](const std::string&) {}, ZentilStatus::Computed, 0},
      {"replaced by another file",
       [](const std::string& library) {
         fs::copy_file(BuiltZentilPath(), library + ".new");
         fs::rename(library + ".new", library);
       },
       ZentilStatus::Computed, 1},
      {"written again (a newer time)",
       [](const std::string& library) {
         fs::last_write_time(library, fs::last_write_time(library) + std::chrono::seconds(2));
       },
       ZentilStatus::Computed, 1},
      {"the same bytes copied onto it, its time put back",
       [](const std::string& library) {
         const fs::file_time_type time = fs::last_write_time(library);
         fs::copy_file(BuiltZentilPath(), library, fs::copy_options::overwrite_existing);
         fs::last_write_time(library, time);
       },
       ZentilStatus::Computed, 1},
      {"removed", [](const std::string& library) { fs::remove(library); }, ZentilStatus::LibraryMissing, 0},
  };
  sys::SetPrivateCopySettleTime(std::chrono::milliseconds(0));
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string library = folder.file("libZentilKept" + std::to_string(n++) + ".so");
    fs::copy_file(BuiltZentilPath(), library);
    FileClockTick();
    SetZentilLibraryPath(library);
    {
      LibraryHost first;
      first.EnterSampleMode();
      first.PressKey();
      ASSERT_EQ(first.processed.size(), 1u);
      EXPECT_EQ(first.statuses, std::vector<ZentilStatus>(3, ZentilStatus::Computed));
    }
    EXPECT_TRUE(LoadedNow(library)) << "kept for the next sample";
    FileClockTick();
    c.change(library);
    FileClockTick();
    const uint64_t before = ZentilLoadCount();
    LibraryHost next;
    next.EnterSampleMode();
    next.PressKey();
    ASSERT_EQ(next.processed.size(), 1u);
    ASSERT_FALSE(next.statuses.empty());
    for (ZentilStatus s : next.statuses) EXPECT_EQ(s, c.status);
    EXPECT_EQ(ZentilLoadCount() - before, c.loads);
    EXPECT_EQ(LoadedNow(library), c.status == ZentilStatus::Computed);
  }
  sys::SetPrivateCopySettleTime(std::chrono::seconds(30));
  SetZentilLibraryPath("");
}

TEST_F(CountCycleTest, HistogramSentAgainOnRequestCompletesTheSample) {
  host.EnterSampleMode();
  host.board.DropNext(boardsim::Target::Rbc);  // the first RBC frame never reaches the PC
  host.PressKey();
  ASSERT_EQ(host.cycle.state(), CycleState::Histograms);
  const size_t from = host.sent.size();
  for (int64_t t = 0; t < CountCycle::kRequestRetryMs && host.sent.size() == from; t += 500) {
    sys::Clock::Advance(500);
    host.cycle.Tick();
  }
  EXPECT_EQ(host.SentNames(from), std::vector<std::string>{"BB 02"});
  host.Pump();
  EXPECT_EQ(host.processed, std::vector<bool>{false});
  EXPECT_EQ(host.ends.size(), 1u);
  EXPECT_EQ(host.timeouts, 0);
  EXPECT_EQ(host.cycle.count(1).rbc[80], host.board.lastCount().rbc[80]);
}

// Between counts a key report cut on the line is asked for again; what comes back is no key press,
// the operator is told to press again, and that press counts.
TEST_F(CountCycleTest, KeyReportCutInIdleIsAskedForAgain) {
  host.EnterSampleMode();
  ASSERT_TRUE(host.cycle.ready());
  std::vector<uint8_t> key;
  for (auto& e : host.board.PressCountKey()) key = e.bytes;  // the board remembers it as its last frame
  key.resize(6);
  const size_t from = host.sent.size();
  host.Deliver(key);
  EXPECT_TRUE(host.cycle.NeedsTicks());
  for (int i = 0; i < 3; ++i) {
    sys::Clock::Advance(CountCycle::kWatchdogMs);
    host.cycle.Tick();
  }
  ASSERT_FALSE(host.SentNames(from).empty());
  EXPECT_EQ(host.SentNames(from).front(), "5A 01");
  host.Pump();
  // The key report it brings again is the answer, no key press (it may be one the screen let pass
  // long before): no count starts, and the operator is told to press the key again.
  EXPECT_EQ(host.SentNames(from).size(), 1u);
  EXPECT_EQ(host.refusals, std::vector<KeyRefusal>{KeyRefusal::NotReady});
  host.PressKey();
  host.Pump();
  EXPECT_EQ(host.SentNames(from)[1], "AA 01");
  EXPECT_EQ(host.processed.size(), 1u);
  // Nothing on its way any more: between counts the watchdog stops.
  for (int i = 0; i < 3; ++i) {
    sys::Clock::Advance(CountCycle::kWatchdogMs);
    host.cycle.Tick();
  }
  EXPECT_FALSE(host.cycle.NeedsTicks());
}

// A fault report ends a running count through the time-out path; between counts it arms
// nothing, so a later command never wakes a stale deadline.
TEST_F(CountCycleTest, FaultTimeoutOnlyEndsARunningCount) {
  host.EnterSampleMode();
  host.cycle.StartFaultTimeout(500);
  EXPECT_FALSE(host.cycle.countTimerRunning());
  sys::Clock::Advance(5000);
  host.cycle.SendCommand(0xAA, 0x91);  // any later command (here: leave sample mode)
  host.Pump();
  host.cycle.Tick();
  EXPECT_EQ(host.timeouts, 0);
  EXPECT_NE(host.SentNames().back(), "AA FF");

  host.cycle.SendCommand(0xAA, 0x90);
  host.Pump();
  host.PressKeyOnSilentBoard();
  host.cycle.StartFaultTimeout(500);
  sys::Clock::Advance(499);
  host.cycle.Tick();
  EXPECT_EQ(host.timeouts, 0);
  sys::Clock::Advance(1);
  host.cycle.Tick();
  EXPECT_EQ(host.timeouts, 1);
  EXPECT_EQ(host.SentNames().back(), "AA FF");
}

TEST_F(CountCycleTest, FailedWriteIsSentAgain) {
  host.EnterSampleMode();
  host.writeFailed = true;
  host.PressKeyOnSilentBoard();
  const size_t from = host.sent.size();
  sys::Clock::Advance(CountCycle::kResendCheckMs);
  host.cycle.Tick();
  ASSERT_EQ(host.sent.size(), from + 2);
  EXPECT_EQ(host.sent[from], CommandFrame{});
  EXPECT_EQ(Name(host.sent[from + 1]), "AA 01");
}

// The board's acknowledgement of a command of the count is lost on the line (or cut to its first
// byte with a key report behind it, so that no frame is left half received for the link
// watchdog). When it is the board's
// last frame it is asked for with 5A 01 at the operation's first deadline, and the count goes on.
// Where the board's last frame may be a key report (before a start's acknowledgement, or a key
// pressed after the lost one) 5A 01 would bring the key report again, as a key press of its own:
// the temperature is asked for instead, whose answer proves nothing of the operation (a board may
// answer it while it works), so nothing brings the acknowledgement back and the sample is named
// lost at the count's 120 s; after the end-of-test command the stored result ends as finished at
// 60 s. The command itself is never sent again.
namespace {

class CuttingHost : public ModelHost {
 public:
  uint8_t cutCommand = 0;  // AA cutCommand's replies are lost
  int cuts = 0;            // how many of them
  bool keyAfterCut = false;  // cut to its first byte, and the operator's key report after it
  int silenceAfter = -1;   // AA silenceAfter is taken by the board, which then says nothing more
  void SendFrame(const CommandFrame& f) override {
    if (silenceAfter >= 0 && f[1] == 0xAA && f[2] == silenceAfter) {
      sent.push_back(f);
      board.SetSilent(true);
      return;
    }
    const bool cut = cuts > 0 && f[1] == 0xAA && f[2] == cutCommand;
    if (cut) {
      --cuts;
      board.DropNext(boardsim::Target::Ack);
    }
    ModelHost::SendFrame(f);
    if (cut && keyAfterCut) {
      // Cut to its first byte, the key report right behind it.
      pendingToScreen.push_back({0x7E});
      for (auto& e : board.PressCountKey()) pendingToScreen.push_back(e.bytes);
    }
  }
};

}  // namespace

TEST_F(CountCycleTest, LostAcknowledgementIsAskedForWhenItIsTheBoardsLastFrame) {
  // First deadlines by hand: a real analyzer's time with a margin, a count adding the longer
  // count time (6.0 s): a next count at 20 + 6 = 26 s, the end of test at 20 s, a start at 36 s.
  const struct {
    const char* name;
    uint8_t command;
    bool keyAfter;
    int64_t deadlineMs;
    bool recovered;
  } cases[] = {{"next count", 0x00, false, 26000, true},
               {"end of test", 0x11, false, 20000, true},
               {"start (the key report the frame before it)", 0x01, false, 36000, true},
               {"next count, the key pressed after it", 0x00, true, 26000, false},
               {"end of test, the key pressed after it", 0x11, true, 20000, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CuttingHost h;
    h.cutCommand = c.command;
    h.cuts = 1;
    h.keyAfterCut = c.keyAfter;
    h.EnterSampleMode();
    h.PressKey();
    char name[8];
    std::snprintf(name, sizeof name, "AA %02X", c.command);
    ASSERT_EQ(h.SentTimes(name), 1);
    const size_t before = h.sent.size();
    RunClock(h, c.deadlineMs - 500, false);
    EXPECT_EQ(h.sent.size(), before) << "asked before its time";
    RunClock(h, 500, false);
    ASSERT_EQ(h.sent.size(), before + 1);
    // The board's last frame asked for again, whatever it is: a key report it brings is no press.
    EXPECT_EQ(Name(h.sent.back()), "5A 01");
    h.Pump();
    if (c.recovered) {
      EXPECT_EQ(h.timeouts, 0);
      EXPECT_EQ(h.processed, std::vector<bool>{false});
      ASSERT_EQ(h.ends.size(), 1u);
      EXPECT_TRUE(h.ends[0].readings);
      EXPECT_FLOAT_EQ(h.ends[0].apertureSeconds, 4.0f);  // the readings of the recovered reply
      // Recovered within the operation's time: the screen never said the analyzer does not answer.
      EXPECT_TRUE(h.noAnswers.empty());
      // Both counts kept are counts the board sent for this sample.
      EXPECT_EQ(h.cycle.count(2).wbc[60], h.board.lastCount().wbc[60]);
    } else {
      // 5A 01 brought the key report pressed after the acknowledgement: the board answers in turn,
      // so it is done and the acknowledgement lost. Given up then, at the first deadline, not at the
      // operation's longest time: the board reset, no data asked for.
      ASSERT_EQ(h.sent.size(), before + 2);
      EXPECT_EQ(Name(h.sent.back()), "AA FF");
      RunClock(h, c.command == 0x11 ? 60000 : CountCycle::kCountTimeoutMs, false);
      h.Pump();
      if (c.command == 0x11) {
        EXPECT_EQ(h.timeouts, 0);
        EXPECT_EQ(h.processed, std::vector<bool>{false});
        ASSERT_EQ(h.ends.size(), 1u);
        EXPECT_FALSE(h.ends[0].readings);
      } else {
        EXPECT_EQ(h.timeouts, 1);
        EXPECT_TRUE(h.ends.empty());
      }
    }
    EXPECT_EQ(h.SentTimes(name), 1);
    EXPECT_EQ(h.SentTimes("AA 01"), 1);
    EXPECT_EQ(h.cycle.state(), CycleState::Idle);
    EXPECT_TRUE(h.cycle.ready());
  }
}

// The board takes the command and then says nothing at all: the command is never sent again;
// its acknowledgement is asked for once (5A 01) and not again while that question is unanswered,
// and once the operation's
// longest time has passed since the command the wait is given up, far before the count's 120 s:
// a start or a next count loses the sample (the time-out's path, the board reset); after the
// end-of-test command the test ends as finished (its result is stored) with the notice that the
// analyzer does not answer, never as a timed-out one, and the board is reset as well.
TEST_F(CountCycleTest, CountCommandNeverAcknowledgedIsGivenUpAtTheOperationsLongestTime) {
  const struct {
    const char* name;
    uint8_t command;
    bool finished;  // the result was processed before the command
    const char* question;
  } cases[] = {{"start", 0x01, false, "5A 01"}, {"next count", 0x00, false, "5A 01"},
               {"end of test", 0x11, true, "5A 01"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CuttingHost h;
    h.silenceAfter = c.command;
    h.EnterSampleMode();
    h.PressKey();
    char name[8];
    std::snprintf(name, sizeof name, "AA %02X", c.command);
    ASSERT_EQ(h.SentTimes(name), 1);
    const size_t before = h.sent.size();
    const int64_t giveUpMs = c.finished ? CountCycle::kEndOfTestLongestMs : CountCycle::kOperationLongestMs;
    RunClock(h, giveUpMs - 500, false);
    EXPECT_TRUE(h.noAnswers.empty());
    ASSERT_EQ(h.sent.size(), before + 1);
    EXPECT_EQ(Name(h.sent.back()), c.question);
    EXPECT_EQ(h.timeouts, 0);
    EXPECT_TRUE(h.ends.empty());
    EXPECT_EQ(h.cycle.state(), c.finished ? CycleState::Finishing : c.command == 0x01 ? CycleState::Starting
                                                                                      : CycleState::NextCount);
    RunClock(h, 500, false);
    // Sent once in all, whatever came of it; the board is reset.
    EXPECT_EQ(h.SentTimes(name), 1);
    EXPECT_EQ(h.SentTimes("AA 01"), 1);
    EXPECT_EQ(h.SentNames().back(), "AA FF");
    if (c.finished) {
      EXPECT_EQ(h.noAnswers, std::vector<bool>{true});
      EXPECT_EQ(h.timeouts, 0);
      EXPECT_EQ(h.processed, std::vector<bool>{false});
      ASSERT_EQ(h.ends.size(), 1u);
      EXPECT_FALSE(h.ends[0].readings);
      EXPECT_EQ(h.statuses.back(), CycleStatus::Restoring);
      EXPECT_FALSE(h.cycle.resultPending());
      EXPECT_EQ(h.cycle.state(), CycleState::Idle);
      EXPECT_TRUE(h.cycle.resetAwaited());
      EXPECT_FALSE(h.cycle.ready());
      // The silent board does not answer the reset either: after its allowance (sent again three
      // times, 7 s each) the cycle is ready, says so, and tells the screen.
      RunClock(h, 4 * CountCycle::kRequestRetryMs, false);
      EXPECT_TRUE(h.cycle.ready());
      EXPECT_EQ(h.statuses.back(), CycleStatus::Ready);
      EXPECT_EQ(h.resetGiveUps, 1);
    } else {
      EXPECT_EQ(h.timeouts, 1);
      EXPECT_TRUE(h.processed.empty());
      EXPECT_TRUE(h.ends.empty());
      EXPECT_EQ(h.cycle.state(), CycleState::Aborted);
    }
    // Nothing more when the count's own time-out would come.
    const int timeouts = h.timeouts;
    const size_t ends = h.ends.size();
    RunClock(h, CountCycle::kCountTimeoutMs, false);
    EXPECT_EQ(h.timeouts, timeouts);
    EXPECT_EQ(h.ends.size(), ends);
  }
}

// The board as an analyzer meets it: each operation of the count is acknowledged only when the
// board has done it, after about 1, 5, 14, 20 or 40 s, on a line that keeps the board's order
// and answers 5A 01 with the last frame that went out. Whatever the delay: the board is asked
// to start once, count again once and end the test once; the one result is made of the counts
// of that aspiration; and nothing says that the analyzer does not answer while it works within
// its time.
namespace {

class TimedHost : public ModelHost {
 public:
  struct OnLine {
    int64_t dueMs;
    std::vector<uint8_t> bytes;
  };
  std::deque<OnLine> line;
  // The counts the board made, in its order, and how often it aspirated.
  std::vector<CountHistograms> boardCounts;
  int aspirations = 0;

  TimedHost() { board = boardsim::BoardModel(boardsim::BoardOptions{0, 0, true, 3}); }
  void SendFrame(const CommandFrame& f) override {
    sent.push_back(f);
    board.SetTime(sys::Clock::TickMs());
    Queue(board.OnFrame(f, analyzer::CommandFrameValid(f)));
    const bool start = f[1] == 0xAA && f[2] == 0x01;
    if (start) ++aspirations;
    if (start || (f[1] == 0xAA && f[2] == 0x00)) boardCounts.push_back(Rounded(board.lastCount()));
  }
  void Key() {
    board.SetTime(sys::Clock::TickMs());
    Queue(board.PressCountKey());
  }
  void Deliver() {
    while (!line.empty() && line.front().dueMs <= sys::Clock::TickMs()) {
      const std::vector<uint8_t> bytes = std::move(line.front().bytes);
      line.pop_front();
      cycle.OnBytes(bytes.data(), bytes.size());
    }
  }
  // Runs the clock in 100 ms steps until the cycle is idle and ready with nothing on the line,
  // or `ms` have passed.
  void RunUntilIdle(int64_t ms) {
    for (int64_t t = 0; t < ms; t += 100) {
      Deliver();
      if (t > 0 && line.empty() && cycle.state() == CycleState::Idle && cycle.ready()) return;
      sys::Clock::Advance(100);
      Deliver();
      cycle.Tick();
    }
  }

 private:
  void Queue(std::vector<boardsim::Emission> out) {
    const int64_t now = sys::Clock::TickMs();
    for (auto& e : out) {
      const int64_t due = std::max(now + e.delayMs, line.empty() ? now : line.back().dueMs);
      line.push_back({due, std::move(e.bytes)});
    }
  }
  static CountHistograms Rounded(const boardsim::CountData& c) {
    CountHistograms h{};
    for (size_t i = 0; i < c.wbc.size() && i < 256; ++i) h.wbc[i] = c.wbc[i];
    for (size_t i = 0; i < c.rbc.size() && i < 256; ++i) h.rbc[i] = c.rbc[i];
    for (size_t i = 0; i < c.plt.size() && i < 128; ++i) h.plt[i] = c.plt[i];
    return h;
  }
};

bool SameCount(const CountHistograms& a, const CountHistograms& b) {
  for (int i = 0; i < 256; ++i)
    if (a.wbc[i] != b.wbc[i] || a.rbc[i] != b.rbc[i]) return false;
  for (int i = 0; i < 128; ++i)
    if (a.plt[i] != b.plt[i]) return false;
  return true;
}

}  // namespace

TEST_F(CountCycleTest, SlowAcknowledgementsNeverRepeatAnOperation) {
  const struct {
    const char* name;
    uint8_t command;
  } operations[] = {{"start", 0x01}, {"next count", 0x00}, {"end of test", 0x11}};
  const int delaysMs[] = {1000, 5000, 14000, 20000, 40000};
  for (const auto& op : operations) {
    for (int delay : delaysMs) {
      SCOPED_TRACE(std::string(op.name) + " acknowledged after " + std::to_string(delay) + " ms");
      TimedHost h;
      h.board.SetAckDelay(op.command, delay);
      h.cycle.SendCommand(0xAA, 0x90);
      h.RunUntilIdle(1000);
      ASSERT_TRUE(h.cycle.ready());
      const int64_t keyAt = sys::Clock::TickMs();
      h.Key();
      h.RunUntilIdle(CountCycle::kCountTimeoutMs);
      EXPECT_LT(sys::Clock::TickMs() - keyAt, CountCycle::kCountTimeoutMs);
      EXPECT_EQ(h.SentTimes("AA 01"), 1);
      EXPECT_EQ(h.SentTimes("AA 00"), 1);
      EXPECT_EQ(h.SentTimes("AA 11"), 1);
      EXPECT_EQ(h.aspirations, 1);
      EXPECT_EQ(h.timeouts, 0);
      EXPECT_TRUE(h.noAnswers.empty());
      ASSERT_EQ(h.processed, std::vector<bool>{false});
      ASSERT_EQ(h.boardCounts.size(), 2u);
      EXPECT_TRUE(SameCount(h.cycle.count(1), h.boardCounts[0]));
      EXPECT_TRUE(SameCount(h.cycle.count(2), h.boardCounts[1]));
      EXPECT_FALSE(SameCount(h.boardCounts[0], h.boardCounts[1]));  // the two counts are told apart
      ASSERT_EQ(h.ends.size(), 1u);
      EXPECT_TRUE(h.ends[0].readings);
      EXPECT_EQ(h.cycle.state(), CycleState::Idle);
    }
  }
}

// The board at a real analyzer's timing over several samples: every sample is one aspiration,
// two counts and one end, each result of its own aspiration, with no notice on the way.
TEST_F(CountCycleTest, RealBoardTimingCountsEachSampleOnce) {
  TimedHost h;
  h.board.SetRealTiming();
  h.cycle.SendCommand(0xAA, 0x90);
  h.RunUntilIdle(1000);
  for (int sample = 1; sample <= 3; ++sample) {
    SCOPED_TRACE(sample);
    h.boardCounts.clear();
    h.Key();
    h.RunUntilIdle(CountCycle::kCountTimeoutMs);
    EXPECT_EQ(h.aspirations, sample);
    EXPECT_EQ(h.processed.size(), static_cast<size_t>(sample));
    ASSERT_EQ(h.boardCounts.size(), 2u);
    EXPECT_TRUE(SameCount(h.cycle.count(1), h.boardCounts[0]));
    EXPECT_TRUE(SameCount(h.cycle.count(2), h.boardCounts[1]));
    EXPECT_EQ(h.SentTimes("AA 00"), sample);
    EXPECT_EQ(h.SentTimes("AA 11"), sample);
  }
  EXPECT_EQ(h.timeouts, 0);
  EXPECT_TRUE(h.noAnswers.empty());
  // A board at work within a real analyzer's time is asked nothing about its operations: the
  // temperature only once after each test, as its readiness.
  EXPECT_EQ(h.SentTimes("5A 01"), 0);
  EXPECT_EQ(h.SentTimes("CC 80"), 3);
}

// A fault report after the end-of-test command ends the test without the reply: its result is
// stored already, so it is never booked as timed out.
TEST_F(CountCycleTest, FaultAfterTheEndOfTestCommandDoesNotTimeOutAStoredResult) {
  CuttingHost h;
  h.cutCommand = 0x11;
  h.cuts = 1;
  h.EnterSampleMode();
  h.PressKey();
  ASSERT_EQ(h.cycle.state(), CycleState::Finishing);
  h.cycle.StartFaultTimeout(500);
  RunClock(h, 500, false);
  h.Pump();
  EXPECT_EQ(h.timeouts, 0);
  ASSERT_EQ(h.ends.size(), 1u);
  EXPECT_FALSE(h.ends[0].readings);
  EXPECT_EQ(h.cycle.state(), CycleState::Idle);
}

// After a time-out (here the half second after a fault report) the board's reset answer, whatever
// its status byte, or a temperature report that answers no question, makes the cycle idle and
// ready for the count key again.
TEST_F(CountCycleTest, AnyResetAnswerOrATemperatureReportEndsTheAbort) {
  struct Case {
    const char* name;
    std::vector<uint8_t> answer;  // what the board sends after the abort
  } cases[] = {
      {"reset done, status FF", Bytes(analyzer::BuildCommandFrame(0xAA, 0xFF, 0xFF))},
      {"reset answer with status 00", Bytes(analyzer::BuildCommandFrame(0xAA, 0xFF, 0x00))},
      {"reset answer with status 01", Bytes(analyzer::BuildCommandFrame(0xAA, 0xFF, 0x01))},
      {"temperature report", Bytes(analyzer::BuildCommandFrame(0xCC, 0x80, 0x01, 0x55))},
      {"temperature report with a damaged check byte", {0x7E, 0xCC, 0x80, 0x01, 0x55, 0, 0, 0, 0, 0, 0, 0, 0x00, 0xE7}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ModelHost h;
    h.EnterSampleMode();
    h.PressKeyOnSilentBoard();  // the start is never acknowledged
    h.cycle.StartFaultTimeout(500);
    sys::Clock::Advance(500);
    h.cycle.Tick();
    ASSERT_EQ(h.cycle.state(), CycleState::Aborted);
    ASSERT_EQ(h.SentNames().back(), "AA FF");
    h.Deliver(c.answer);
    EXPECT_EQ(h.cycle.state(), CycleState::Idle);
    EXPECT_TRUE(h.cycle.ready());
    // The count key works again.
    h.board.SetSilent(false);
    const size_t from = h.sent.size();
    h.PressKey();
    ASSERT_FALSE(h.SentNames(from).empty());
    EXPECT_EQ(h.SentNames(from).front(), "AA 01");
    EXPECT_EQ(h.processed.size(), 1u);
  }
}

// The reset after a time-out that the board never answers (lost, or damaged beyond the
// allowance) is sent again; after the allowance the cycle takes the count key again.
TEST_F(CountCycleTest, UnansweredResetIsSentAgainThenTheCycleIsIdle) {
  host.EnterSampleMode();
  host.PressKeyOnSilentBoard();
  sys::Clock::Advance(CountCycle::kCountTimeoutMs);
  host.cycle.Tick();
  ASSERT_EQ(host.cycle.state(), CycleState::Aborted);
  const size_t from = host.sent.size();
  for (int i = 0; i < CountCycle::kRequestRetries + 1; ++i) {
    sys::Clock::Advance(CountCycle::kRequestRetryMs);
    host.cycle.Tick();
  }
  EXPECT_EQ(host.SentNames(from), (std::vector<std::string>{"AA FF", "AA FF", "AA FF"}));
  EXPECT_EQ(host.cycle.state(), CycleState::Idle);
  EXPECT_TRUE(host.cycle.ready());
  EXPECT_EQ(host.timeouts, 1);
  // The screen is told once that the reset was given up (it says so and can be left).
  EXPECT_EQ(host.resetGiveUps, 1);
}

// A sample-mode reply (AA 90 FF) or a diluent reply (AA A2 FF) that arrives while a count runs,
// or while the reset after it is awaited, is a late one: the cycle stays where it is, is not
// ready and shows no "Ready".
TEST_F(CountCycleTest, LateSampleModeOrDiluentReplyChangesNothingOfARunningCount) {
  const std::vector<uint8_t> startAck = Bytes(analyzer::BuildCommandFrame(0xAA, 0x01, 0xFF));
  const std::vector<uint8_t> header = analyzer::BuildRunHeader(3000, 2000);
  const std::vector<uint8_t> wbc = analyzer::BuildHistogramFrame(analyzer::ChannelWbc, std::vector<uint16_t>(256, 5));
  const std::vector<uint8_t> rbc = analyzer::BuildHistogramFrame(analyzer::ChannelRbc, std::vector<uint16_t>(256, 6));
  const std::vector<uint8_t> plt = analyzer::BuildHistogramFrame(analyzer::ChannelPlt, std::vector<uint16_t>(128, 7));
  struct Case {
    const char* name;
    std::vector<std::vector<uint8_t>> before;  // what the board had answered of the count
    bool timedOut;                              // the count has timed out, its reset unanswered
    CycleState state;
  } cases[] = {
      {"start", {}, false, CycleState::Starting},
      {"run header", {startAck}, false, CycleState::Header},
      {"histograms", {startAck, header}, false, CycleState::Histograms},
      {"second count", {startAck, header, wbc, rbc, plt}, false, CycleState::NextCount},
      {"reset after a time-out", {}, true, CycleState::Aborted},
  };
  const struct {
    const char* name;
    std::vector<uint8_t> frame;
  } replies[] = {{"AA 90 FF", Bytes(analyzer::BuildCommandFrame(0xAA, 0x90, 0xFF))},
                 {"AA A2 FF", Bytes(analyzer::BuildCommandFrame(0xAA, 0xA2, 0xFF))}};
  for (const auto& r : replies) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(r.name) + " during the " + c.name);
      ModelHost h;
      h.EnterSampleMode();
      h.PressKeyOnSilentBoard();
      for (const auto& b : c.before) h.Deliver(b);
      if (c.timedOut) {
        sys::Clock::Advance(CountCycle::kCountTimeoutMs);
        h.cycle.Tick();
      }
      ASSERT_EQ(h.cycle.state(), c.state);
      const size_t statuses = h.statuses.size();
      h.Deliver(r.frame);
      EXPECT_EQ(h.cycle.state(), c.state);
      EXPECT_FALSE(h.cycle.ready());
      EXPECT_EQ(h.statuses.size(), statuses);
      EXPECT_EQ(h.dispensed, 0);
      EXPECT_TRUE(h.cycle.sampleMode());
    }
  }
}

// A count key press while a rinse runs starts nothing; the screen is told, so it can say why.
TEST_F(CountCycleTest, KeyWhileARinseRunsStartsNothingAndIsTold) {
  host.EnterSampleMode();
  host.cycle.SetRinseRunning(true);
  const size_t from = host.sent.size();
  host.PressKey();
  EXPECT_EQ(host.sent.size(), from);
  EXPECT_EQ(host.keysWhileRinsing, 1);
  EXPECT_EQ(host.cycle.state(), CycleState::Idle);
  host.cycle.SetRinseRunning(false);
  host.PressKey();
  EXPECT_EQ(host.SentNames(from).front(), "AA 01");
  EXPECT_EQ(host.keysWhileRinsing, 1);
  EXPECT_EQ(host.processed.size(), 1u);
}

// The resets given up on are forgotten once the board has answered what was asked after them (the
// next count's start, its run header): the board answers in turn, so a reset answer coming after
// those is a reset the board was not asked for, which ends that count with the time-out's
// message; the histogram still owed for it is never taken for the sample after.
TEST_F(CountCycleTest, LateAnswerOfAResetGivenUpOnEndsTheNextCountWithItsMessage) {
  host.EnterSampleMode();
  host.PressKeyOnSilentBoard();
  sys::Clock::Advance(CountCycle::kCountTimeoutMs);
  host.cycle.Tick();
  RunClock(host, (CountCycle::kRequestRetries + 1) * CountCycle::kRequestRetryMs, false);
  ASSERT_EQ(host.cycle.state(), CycleState::Idle);
  ASSERT_TRUE(host.cycle.ready());
  ASSERT_EQ(host.timeouts, 1);
  // The next sample, answered by hand up to its WBC request: its key press resets the board (its
  // state unknown since the reset given up) and is refused, the operator told that the analyzer is
  // back; it is not kept, so the reset's answer starts nothing; the key pressed again counts.
  host.Deliver(Bytes(analyzer::BuildCommandFrame(0xCC, 0xFF)));
  ASSERT_EQ(host.SentNames().back(), "AA FF");
  EXPECT_EQ(host.refusals, std::vector<KeyRefusal>{KeyRefusal::BoardBack});
  host.Deliver(Bytes(analyzer::BuildCommandFrame(0xAA, 0xFF, 0xFF)));
  ASSERT_EQ(host.SentNames().back(), "AA FF");
  host.Deliver(Bytes(analyzer::BuildCommandFrame(0xCC, 0xFF)));
  ASSERT_EQ(host.SentNames().back(), "AA 01");
  host.Deliver(Bytes(analyzer::BuildCommandFrame(0xAA, 0x01, 0xFF)));
  host.Deliver(analyzer::BuildRunHeader(3000, 2000));
  ASSERT_EQ(host.cycle.state(), CycleState::Histograms);
  const size_t from = host.sent.size();
  host.Deliver(Bytes(analyzer::BuildCommandFrame(0xAA, 0xFF, 0xFF)));  // the late answer
  EXPECT_EQ(host.timeouts, 2);
  EXPECT_EQ(host.SentNames(from), std::vector<std::string>{"AA FF"});
  EXPECT_EQ(host.cycle.state(), CycleState::Aborted);
  host.Deliver(analyzer::BuildHistogramFrame(analyzer::ChannelWbc, std::vector<uint16_t>(256, 7)));
  host.Deliver(Bytes(analyzer::BuildCommandFrame(0xAA, 0xFF, 0xFF)));  // the answer to this reset
  ASSERT_EQ(host.cycle.state(), CycleState::Idle);
  host.board.SetSilent(false);
  host.PressKey();
  ASSERT_EQ(host.processed.size(), 1u);
  EXPECT_EQ(host.cycle.count(1).wbc[60], host.board.lastCount().wbc[60]);
  EXPECT_NE(host.cycle.count(1).wbc[60], 7);
  EXPECT_EQ(host.timeouts, 2);
}

namespace {

// A board whose answers to the temperature question are held back by the test.
class HeldTemperatureHost : public ModelHost {
 public:
  void SendFrame(const CommandFrame& f) override {
    if (f[1] == 0xCC && f[2] == 0x80) {
      sent.push_back(f);
      return;
    }
    ModelHost::SendFrame(f);
  }
};

}  // namespace

// Questions still out when their wait ends (given up, timed out, cut off by a reset) are remembered,
// and their answers taken as theirs when they come, in the board's order: the temperature asked
// about a start never ends the reset's wait after the time-out, the start's own late
// acknowledgement and the answers to the resets given up never start or end the next count.
TEST_F(CountCycleTest, AnswersToQuestionsStillOutAreNeverTakenForAnotherWait) {
  const std::vector<uint8_t> temperature = Bytes(analyzer::BuildCommandFrame(0xCC, 0x80, 0x01, 0x55));
  const std::vector<uint8_t> startAck = Bytes(analyzer::BuildCommandFrame(0xAA, 0x01, 0xFF));
  const std::vector<uint8_t> resetAck = Bytes(analyzer::BuildCommandFrame(0xAA, 0xFF, 0xFF));
  const std::vector<uint8_t> key = Bytes(analyzer::BuildCommandFrame(0xCC, 0xFF));
  {
    SCOPED_TRACE("the question about a start, answered after the time-out");
    ModelHost h;
    h.EnterSampleMode();
    h.PressKeyOnSilentBoard();
    RunClock(h, WaitDeadlineMs(CycleWait::CountStart, 50, 60), false);
    ASSERT_EQ(h.SentNames().back(), "5A 01");  // the board's last frame, the key report, asked for again
    RunClock(h, CountCycle::kCountTimeoutMs - WaitDeadlineMs(CycleWait::CountStart, 50, 60), false);
    ASSERT_EQ(h.cycle.state(), CycleState::Aborted);
    const size_t from = h.sent.size();
    h.Deliver(startAck);
    h.Deliver(key);  // the key report 5A 01 brings: its answer, no key press
    EXPECT_EQ(h.cycle.state(), CycleState::Aborted);
    EXPECT_FALSE(h.cycle.ready());
    EXPECT_TRUE(h.refusals.empty());
    h.Deliver(key);  // a press: starts nothing, the board has not answered the reset
    EXPECT_EQ(h.refusals, std::vector<KeyRefusal>{KeyRefusal::NotReady});
    EXPECT_EQ(h.SentNames(from), std::vector<std::string>{});
    h.Deliver(resetAck);
    EXPECT_EQ(h.cycle.state(), CycleState::Idle);
    EXPECT_TRUE(h.cycle.ready());
    EXPECT_EQ(h.SentTimes("AA 01"), 1);
  }
  {
    SCOPED_TRACE("the readiness asked after a test, answered once the next count was cut off");
    HeldTemperatureHost h;
    h.EnterSampleMode();
    h.PressKey();
    ASSERT_EQ(h.processed.size(), 1u);
    ASSERT_EQ(h.SentNames().back(), "CC 80");
    RunClock(h, CountCycle::kReadyDelayMs, false);  // ready by the delay
    ASSERT_TRUE(h.cycle.ready());
    h.board.SetSilent(true);
    h.Deliver(key);
    h.cycle.StartFaultTimeout(500);
    RunClock(h, 500, false);
    ASSERT_EQ(h.cycle.state(), CycleState::Aborted);
    h.Deliver(temperature);
    EXPECT_EQ(h.cycle.state(), CycleState::Aborted);
    EXPECT_FALSE(h.cycle.ready());
  }
  {
    SCOPED_TRACE("the answers to a start and its resets given up, before the next count's");
    ModelHost h;
    h.EnterSampleMode();
    h.PressKeyOnSilentBoard();
    RunClock(h, CountCycle::kCountTimeoutMs, false);
    RunClock(h, (CountCycle::kRequestRetries + 1) * CountCycle::kRequestRetryMs, false);
    ASSERT_EQ(h.resetGiveUps, 1);
    ASSERT_TRUE(h.cycle.ready());
    // The board's state is unknown: the key press resets it and is refused.
    h.Deliver(key);
    ASSERT_EQ(h.SentNames().back(), "AA FF");
    ASSERT_EQ(h.SentTimes("AA 01"), 1);
    EXPECT_EQ(h.refusals, std::vector<KeyRefusal>{KeyRefusal::BoardBack});
    // The board answers again, in turn: the first start, the temperature, the four resets given
    // up (the first of them ends the reset awaited, and starts nothing), the fifth reset.
    h.Deliver(startAck);
    h.Deliver(temperature);
    EXPECT_EQ(h.SentTimes("AA 01"), 1);
    h.Deliver(resetAck);
    EXPECT_EQ(h.cycle.state(), CycleState::Idle);
    EXPECT_TRUE(h.cycle.ready());
    for (int i = 0; i < 4; ++i) h.Deliver(resetAck);
    EXPECT_EQ(h.SentTimes("AA 01"), 1);
    EXPECT_EQ(h.SentTimes("BB 04"), 0);
    // Pressed again at "Ready": the sample is counted, with the board's answers to its own questions.
    h.board.SetSilent(false);
    h.PressKey();
    EXPECT_EQ(h.SentTimes("AA 01"), 2);
    EXPECT_EQ(h.timeouts, 1);
    EXPECT_EQ(h.processed.size(), 1u);
    EXPECT_EQ(h.cycle.state(), CycleState::Idle);
  }
}

// A reset asked between counts (the screen's fault stop) holds the count key until its answer:
// a key report meanwhile starts nothing, so the answer never ends a count begun after it.
TEST_F(CountCycleTest, KeyWhileAResetIsUnansweredStartsNothing) {
  host.EnterSampleMode();
  host.board.SetSilent(true);
  host.cycle.SendCommand(0xAA, 0xFF);
  EXPECT_FALSE(host.cycle.ready());
  const size_t from = host.sent.size();
  host.Deliver(Bytes(analyzer::BuildCommandFrame(0xCC, 0xFF)));
  host.Deliver(Bytes(analyzer::BuildCommandFrame(0xCC, 0x80, 0x01, 0x55)));  // a temperature report
  host.Deliver(Bytes(analyzer::BuildCommandFrame(0xCC, 0xFF)));
  EXPECT_EQ(host.sent.size(), from);
  EXPECT_EQ(host.cycle.state(), CycleState::Idle);
  host.Deliver(Bytes(analyzer::BuildCommandFrame(0xAA, 0xFF, 0xFF)));
  EXPECT_TRUE(host.cycle.ready());
  host.board.SetSilent(false);
  host.PressKey();
  EXPECT_EQ(host.SentNames(from).front(), "AA 01");
  EXPECT_EQ(host.processed.size(), 1u);
}

// A reset answer is acted on only after its check: a damaged one is asked for again.
TEST_F(CountCycleTest, DamagedResetAnswerIsAskedForAgain) {
  host.EnterSampleMode();
  host.PressKeyOnSilentBoard();
  sys::Clock::Advance(CountCycle::kCountTimeoutMs);
  host.cycle.Tick();
  ASSERT_EQ(host.cycle.state(), CycleState::Aborted);
  const size_t from = host.sent.size();
  host.Deliver({0x7E, 0xAA, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0, 0x12, 0xE7});
  EXPECT_EQ(host.SentNames(from), std::vector<std::string>{"5A 01"});
  EXPECT_EQ(host.cycle.state(), CycleState::Aborted);
  EXPECT_FALSE(host.cycle.ready());
  host.Deliver(Bytes(analyzer::BuildCommandFrame(0xAA, 0xFF, 0xFF)));
  EXPECT_EQ(host.cycle.state(), CycleState::Idle);
  EXPECT_TRUE(host.cycle.ready());
}

// A reset answer the PC did not ask for (the board reset itself) ends a running count as a
// failed one: the time-out's message, the board reset again, and the replies the board still
// owed for that sample are not taken for the next one. In idle it changes nothing.
TEST_F(CountCycleTest, UnaskedResetEndsARunningCountAndNothingInIdle) {
  const std::vector<uint8_t> resetDone = Bytes(analyzer::BuildCommandFrame(0xAA, 0xFF, 0xFF));
  const std::vector<uint16_t> oldBins(256, 7);
  const std::vector<uint8_t> oldWbc = analyzer::BuildHistogramFrame(analyzer::ChannelWbc, oldBins);
  struct Case {
    const char* name;
    std::vector<std::vector<uint8_t>> before;  // what the board had answered when it reset
  } cases[] = {
      {"waiting for the start acknowledgement", {}},
      {"waiting for the run header", {Bytes(analyzer::BuildCommandFrame(0xAA, 0x01, 0xFF))}},
      {"waiting for the WBC histogram",
       {Bytes(analyzer::BuildCommandFrame(0xAA, 0x01, 0xFF)), analyzer::BuildRunHeader(3000, 2000)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ModelHost h;
    h.EnterSampleMode();
    h.PressKeyOnSilentBoard();
    for (const auto& b : c.before) h.Deliver(b);
    const size_t from = h.sent.size();
    h.Deliver(resetDone);
    EXPECT_EQ(h.timeouts, 1);
    EXPECT_EQ(h.SentNames(from), std::vector<std::string>{"AA FF"});
    EXPECT_EQ(h.cycle.state(), CycleState::Aborted);
    EXPECT_FALSE(h.cycle.countTimerRunning());
    // The histogram the board owed for the abandoned sample arrives late: not taken.
    h.Deliver(oldWbc);
    EXPECT_EQ(h.cycle.state(), CycleState::Aborted);
    h.Deliver(resetDone);  // the answer to our reset
    EXPECT_EQ(h.cycle.state(), CycleState::Idle);
    EXPECT_TRUE(h.cycle.ready());
    // The next sample is built from its own histograms.
    h.board.SetSilent(false);
    h.PressKey();
    ASSERT_EQ(h.processed.size(), 1u);
    EXPECT_EQ(h.cycle.count(1).wbc[60], h.board.lastCount().wbc[60]);
    EXPECT_NE(h.cycle.count(1).wbc[60], 7);
    EXPECT_EQ(h.timeouts, 1);
  }
  // Idle: no message, nothing sent, still ready.
  host.EnterSampleMode();
  const size_t from = host.sent.size();
  host.Deliver(resetDone);
  EXPECT_EQ(host.sent.size(), from);
  EXPECT_EQ(host.timeouts, 0);
  EXPECT_TRUE(host.cycle.ready());
  EXPECT_EQ(host.cycle.state(), CycleState::Idle);
}

// Outside the count the acknowledgements are taken without their check byte.
TEST_F(CountCycleTest, DamagedAcknowledgementsOutsideACountAreApplied) {
  // Sample mode: a damaged AA 90 FF still lets the count key start a count.
  host.board.CorruptNext(boardsim::Target::Ack);
  host.EnterSampleMode();
  EXPECT_TRUE(host.cycle.sampleMode());
  // Diluent: a damaged AA A2 FF still makes the screen ready.
  host.decision = KeyDecision::DispenseDiluent;
  host.bloodMode = 2;
  host.board.CorruptNext(boardsim::Target::Ack);
  host.PressKey();
  EXPECT_EQ(host.SentNames().back(), "AA A2");
  EXPECT_TRUE(host.cycle.ready());
  EXPECT_EQ(host.statuses.back(), CycleStatus::Ready);
  host.decision = KeyDecision::Start;
  const size_t from = host.sent.size();
  host.PressKey();
  EXPECT_EQ(host.SentNames(from).front(), "AA 02");
  EXPECT_EQ(host.processed.size(), 1u);
}

TEST_F(CountCycleTest, TemperatureReportDuringACountDoesNotMakeItReady) {
  host.EnterSampleMode();
  host.PressKeyOnSilentBoard();
  host.Deliver(Bytes(analyzer::BuildCommandFrame(0xCC, 0x80, 0x01, 0x55)));
  EXPECT_EQ(host.cycle.state(), CycleState::Starting);
  EXPECT_FALSE(host.cycle.ready());
}

TEST(Aperture, MeanInTenthsThenSeconds) {
  EXPECT_FLOAT_EQ(ApertureSeconds(30, 31, 0, false), 3.0f);
  EXPECT_FLOAT_EQ(ApertureSeconds(30, 31, 33, true), 3.1f);
  EXPECT_EQ(JudgeAperture(3.1f, 3.0f, 1.0f), ApertureWarning::Clogged);
  EXPECT_EQ(JudgeAperture(3.0f, 3.0f, 1.0f), ApertureWarning::None);
  EXPECT_EQ(JudgeAperture(0.9f, 3.0f, 1.0f), ApertureWarning::AirBubble);
}

// The board left the sample-mode change unanswered (it was silent): the screen says that the
// analyzer does not answer. Given up like any operation, it owes a reset: the board's next frame
// whose check holds (its late answer included) has the board reset first, and sample mode asked
// again, once, at the reset's answer; that answer makes the cycle ready. A damaged frame does not,
// nor a frame after the screen left sample mode itself. A key report that brought the board back
// starts nothing: the operator is told to press again.
TEST_F(CountCycleTest, SampleModeGivenUpIsAskedAgainWhenTheBoardSpeaksAgain) {
  std::vector<uint8_t> key = Bytes(analyzer::BuildCommandFrame(0xCC, 0xFF));
  std::vector<uint8_t> damagedKey = key;
  damagedKey[12] ^= 0x5A;
  const struct {
    const char* name;
    std::vector<uint8_t> frame;
    bool leftSampleMode;  // the screen sent AA 91 after the give-up
    int resets, asksAgain;
    bool ready;
    std::vector<KeyRefusal> refusals;
  } cases[] = {{"key report", key, false, 1, 1, true, {KeyRefusal::BoardBack}},
               {"temperature report", Bytes(analyzer::BuildCommandFrame(0xCC, 0x80, 0x01, 0x00)), false, 1, 1, true, {}},
               {"damaged key report", damagedKey, false, 0, 0, false, {}},
               {"late answer", Bytes(analyzer::BuildCommandFrame(0xAA, 0x90, 0xFF)), false, 1, 1, true, {}},
               {"after leaving sample mode", key, true, 0, 0, false, {KeyRefusal::NotReady}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ModelHost h;
    h.board.SetSilent(true);
    h.EnterSampleMode();
    sys::Clock::Advance(RuleOf(CycleWait::SampleMode).deadlineMs + 1);
    h.cycle.Tick();
    ASSERT_EQ(h.noAnswers, std::vector<bool>{true});
    h.board.SetSilent(false);
    if (c.leftSampleMode) {
      h.cycle.SendCommand(0xAA, 0x91);
      h.pendingToScreen.clear();  // its answer is not what this case is about
    }
    const size_t from = h.sent.size();
    h.Deliver(c.frame);  // and the board's answers to what it is asked then
    EXPECT_EQ(h.SentTimes("AA FF"), c.resets);
    EXPECT_EQ(h.SentTimes("AA 90") - 1, c.asksAgain);
    if (c.resets > 0) { EXPECT_EQ(h.SentNames(from).front(), "AA FF"); }
    EXPECT_EQ(h.cycle.ready() && h.cycle.sampleMode(), c.ready);
    EXPECT_EQ(h.SentTimes("AA 01"), 0);
    EXPECT_EQ(h.refusals, c.refusals);
    if (c.ready) { EXPECT_EQ(h.noAnswers, (std::vector<bool>{true, false})); }
  }
}
