#pragma once
// Every wait of the count cycle, written down once: what each waits for, how long, what a
// lost, late, refused, damaged or stray reply does, how it is given up, what the operator then
// sees and what the screen lets the operator do meanwhile. The count cycle opens a wait only
// through this table (WaitOf) and runs its deadline and give-up from the row; the screens read
// the rinse's and the wake-up's rows for their own timers. A command that has no row opens no
// wait.
#include <cstdint>
#include <string_view>

namespace measurement {

enum class CycleWait {
  None,
  CountStart,  // AA 01/02/03 (the blood mode's) or AA 04: aspirate and count
  NextCount,   // AA 00: count the same sample again
  EndOfTest,   // AA 11: drain and rinse after the last count; the aperture readings
  RunHeader,   // BB 04
  Histogram,   // BB 01, BB 02, BB 03
  Reset,       // AA FF after a time-out, a fault or an unasked reset
  Dispense,    // AA A2: diluent for a pre-diluted sample
  SampleMode,  // AA 90
  Rinse,       // AA 40: the automatic rinse (the screens' own wait)
  Wake,        // AA 54: the wake-up rinse after stand-by (the test screen's own wait)
};

// What the cycle does when the awaited reply has not come by the deadline.
enum class OnLost {
  // Sent again (the same request, repeating nothing on the board), up to `retries` times; then
  // given up.
  SendAgain,
  // An operation is never sent again. Its acknowledgement is asked for: 5A 01 brings the board's
  // last frame, the acknowledgement itself once it went out and nothing followed it. Only the
  // acknowledgement ends the wait as done; the answer to another question (the temperature) may
  // come while the board still works, and proves nothing. A key report brought again is the
  // question's answer, never a key press; since the board answers 5A 01 in its turn, any answer
  // but the acknowledgement says the board is done and the acknowledgement was lost: the
  // operation is given up then. One question at a time, looked at again every kProbeRepeatMs;
  // given up at `giveUpMs` after the command at the latest.
  AskBoard,
  // Nothing to ask: given up at the deadline.
  GiveUp,
};

// How a wait ends when it is given up. Every operation given up (LoseCount, FinishTest,
// BookAndReset, and the sample-mode change) is followed by a reset before anything else goes to
// the board and before the screen is told, on every screen.
enum class GiveUpEnd {
  LoseCount,     // the sample is lost: reset, the count booked, the sample named on the screen and in the log
  // The result is stored already: the test ends as finished, without the aperture readings; the
  // board is reset before the next count ("Restoring..." until it answers).
  FinishTest,
  Idle,          // the cycle takes the count key again; the screen says the analyzer does not answer
  BookAndReady,  // the board may have done it: booked, the screen says the analyzer does not answer
  // As BookAndReady, and the board is reset before the next count (as after a count's time-out):
  // until it answers the reset (or the reset is given up) the screen says "Restoring..." and
  // Exit, Service and Mode wait.
  BookAndReset,
};

// What the test screen lets the operator do while the wait is open, as its one button rule
// (TestScreenButtonsFor) decides it for the state the wait puts the screen in; a test holds the
// two together.
struct WaitAllows {
  bool countKey;     // a key report starts a count
  bool leave;        // Exit and Service
  bool mode;         // Mode (with it Diluent, and ReTest while the board is ready)
};

struct WaitRule {
  CycleWait wait;
  std::string_view name;
  std::string_view awaits;  // the reply that ends it
  int64_t deadlineMs;       // after the command (plus the longer count time where `countTime`)
  bool countTime;
  OnLost lost;
  int retries;              // SendAgain: how often
  int64_t giveUpMs;         // AskBoard: after the command; 0: at the last deadline
  std::string_view late;     // a reply after the give-up
  std::string_view refused;  // the board's refusal DD <command> code
  std::string_view damaged;  // the reply fails its check
  std::string_view stray;    // another wait's reply, a key report or a fault while it is open
  GiveUpEnd end;
  std::string_view seen;     // what the operator sees when it is given up
  WaitAllows allows;
};

// The count's waits on the program's own store, beside the board's: the screen opens them itself
// and runs their notice from the row. The board goes on meanwhile; only what would read or
// change what is being stored waits.
enum class StoreWait {
  ResultSave,  // a counted sample's raw record, row and X-B QC entry, written off the screen's thread
};

struct StoreWaitRule {
  StoreWait wait;
  std::string_view name;
  std::string_view awaits;     // what ends it
  int64_t tellAfterMs;         // the operator is told this long after it began, while it lasts
  std::string_view told;       // what the operator is told then, and when it is taken back
  std::string_view givenUp;    // how it is given up, or why never
  std::string_view meanwhile;  // what the screen still takes, and what waits for its end
  std::string_view leaving;    // Exit, the program's end, a store restore
  WaitAllows allows;
};

// Every store wait, in the order of the enum.
const StoreWaitRule* StoreWaitRules(size_t* count);
const StoreWaitRule& RuleOf(StoreWait wait);

// A save that has not ended this long after it began is told: the program's disk does not answer.
inline constexpr int64_t kResultSaveTellMs = 5000;

// Every wait, in the order of the enum (None first).
const WaitRule* WaitRules(size_t* count);
const WaitRule& RuleOf(CycleWait wait);
// The wait a command opens (None: it opens none).
CycleWait WaitOf(uint8_t cls, uint8_t command, int bloodMode);
// The deadline of the rule, counts adding the longer of the two count times (tenths of a second).
int64_t WaitDeadlineMs(CycleWait wait, uint8_t wbcTenths, uint8_t rbcTenths);
const char* WaitName(CycleWait wait);

// An operation whose acknowledgement is overdue is looked at again this often.
inline constexpr int64_t kProbeRepeatMs = 7000;
// An operation's acknowledgement is asked for only once the board has had the time a real
// analyzer takes over the operation, with a margin (aspirating, diluting and counting about 25 s,
// counting again 18 s, draining and rinsing 14 s, dispensing 9 s): a board at work within its
// time is asked nothing. A start and a next count add the longer count time.
inline constexpr int64_t kStartAskMs = 30000;
inline constexpr int64_t kNextCountAskMs = 20000;
inline constexpr int64_t kEndOfTestAskMs = 20000;
inline constexpr int64_t kDispenseAskMs = 15000;
// The longest an analyzer is allowed over an operation that counts (aspirating and counting, or
// counting again): the count's own allowance. A slow board answers nothing before it is done, so
// a silent board cannot be told from a slow one sooner, and giving up loses the sample; an
// operation neither acknowledged nor known to be done by then is given up.
inline constexpr int64_t kOperationLongestMs = 120000;
// The end of test (draining and rinsing after the last count) is given up sooner: the result is
// stored by then, so nothing is lost by ending the test without its acknowledgement.
inline constexpr int64_t kEndOfTestLongestMs = 60000;
// The automatic rinse not ended by the board this long after AA 40 is given up: the longest a
// board operation takes, as the start-up and the maintenance menu allow it, with a margin.
inline constexpr int64_t kRinseLongestMs = 180000 + 10000;
// The wake-up rinse after stand-by ends by its timer.
inline constexpr int64_t kWakeLongestMs = 40000;
// The diluent dispense, as the calibration screen allows it.
inline constexpr int64_t kDispenseLongestMs = 30000;

}  // namespace measurement
