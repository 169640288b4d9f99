#pragma once
// What the test screen does with the board's reports besides the count: a fault, a reply to a
// rinse, wake or reset, a temperature. Decided here in plain functions the screen carries out,
// so the rules run without a window. The automatic rinse's rule and deadline, and the message
// line's notice of an analyzer that does not answer, serve the other counting screens too (QC run,
// automatic calibration).
#include <cstdint>
#include <string>

#include "analyzer/reagent.h"
#include "analyzer/sequences/process_values.h"
#include "measurement/count_cycle.h"
#include "measurement/count_waits.h"

#include "platform/sys/clock.h"

namespace measurement {

// What a fault frame (class DD, `command`, status `code`) asks of the screen.
struct FaultAction {
  std::string warning;      // the message line's text (empty: none)
  std::string box;          // a message box with the exclamation icon (empty: none)
  bool logLines = false;    // the warning and box texts also go to the log (Chinese only)
  bool enableButtons = false;  // Exit and Service work again, the pending re-enable is dropped
  std::string resetWithLog;    // non-empty: the count is given up, this goes to the test log and the board is reset
  bool alarm = false;          // the message line turns red (a fault code), the reagent warning is gone
  std::string sysLogSql;       // the fault's row of the system log (empty: none)
  bool faultTimeout = false;   // the count ends half a second later
  bool stopsBoard = false;     // the board has stopped what it did (all but the step warnings)
};
FaultAction DecideFault(uint8_t command, uint8_t code, int language, const sys::LocalTime& now);
// Whether a fault frame (class DD, `command`) says the board has stopped what it did: every one
// but the needle's and the liquid syringe's step warnings (DD 60, DD 62). A rinse it ran then
// never reports its end.
bool FaultStopsBoard(uint8_t command);

// What a reply frame (class AA) asks of the screen, given whether Exit waits for the reset and
// whether the reagents are watched by sensors.
enum class ReplyAction {
  None,
  SampleModeEntered,   // Exit and Service work again
  RinseDone,           // back to sample mode, the rinse is booked and reported finished
  Woken,               // the stand-by ends: the restore pop-up closes, the wake is booked
  ResetExit,           // after a reset the screen closes
  ResetQueryReagents,  // after a reset the sensors are asked for the reagents
  ResetDone,           // after a reset only the buttons work again
};
ReplyAction DecideReply(uint8_t command, uint8_t status, bool exitPending, bool sensorMode);

// The automatic rinse after a number of samples: asked up to three times in a row, then run
// without asking. The declines are counted for the whole run of the program.
class AutoRinseRule {
 public:
  enum class Step { None, Ask, Start };
  // The declines are counted in `declines`: by default the one count the test, calibration and
  // QC screens share for the whole run.
  explicit AutoRinseRule(int32_t& declines = analyzer::Soak.RinsePromptsDeclined) : declines_(declines) {}
  // Due when the limit is set (not 0) and as many samples were counted since the last rinse.
  Step Next(int limit, int samplesSince) const {
    if (limit == 0 || samplesSince < limit) return Step::None;
    return declines_ < 3 ? Step::Ask : Step::Start;
  }
  void Declined() { ++declines_; }
  void Started() { declines_ = 0; }

 private:
  int32_t& declines_;
};

// The automatic rinse not ended by the board this long after AA 40 is given up (its row of the
// count cycle's waits).
inline constexpr unsigned kRinseDeadlineMs = static_cast<unsigned>(kRinseLongestMs);

class CountCycle;

// How the wait for the automatic rinse ended.
enum class RinseEnd {
  Finished,      // the board said the rinse is done (AA 40 FF)
  GivenUp,       // its end did not come within kRinseDeadlineMs
  BoardStopped,  // a fault stopped the board: a rinse it ran never reports its end
  BoardReset,    // a reset went out: it ends whatever the board was doing
};

// The end of the automatic rinse, one path for every counting screen (test, QC and calibration
// runs): the cycle takes the count key again; a rinse that went to the board (`sent`, not only
// its pause begun) is booked as `booking`, also one given up or cut off (the board may have
// rinsed all or part of it, and the reagent estimate must not run short). A rinse given up is
// followed by a reset, as every operation the board left unanswered; otherwise, unless a reset
// went out (its answer decides what comes next), the board is told to enter sample mode again
// (AA 90), as after the board's own end of the rinse. Returns the notice of a
// rinse given up (also written to the log), else "": the screen tells it where it tells its
// operator, the end of a finished rinse in its own words.
std::string EndAutoRinse(CountCycle& cycle, RinseEnd how, bool sent, analyzer::ReagentOperation booking, int language);

// The message line's text after the count cycle said that the analyzer does not answer
// (`waiting`) or that the awaited answer came after all: the notice, or, while `line` still
// shows the notice (or which operation went unanswered), nothing (a warning shown since then
// stays). While the program's own disk has not answered a write for seconds
// (sys::AppendDiskOverdue), the notice names the disk.
std::string NoAnswerLine(bool waiting, const std::string& line, int language);

// What the operator is told of an operation given up unanswered (the end of test, the dispense,
// the sample-mode change; empty for the others, told as a time-out), and of a count key press
// the screen did not take.
std::string GivenUpText(CycleWait wait, int language);
std::string KeyRefusalText(KeyRefusal why, int language);

// The message line's text for a temperature reading: too low below 10 °C, too high above
// 40 °C, else empty.
std::string TemperatureWarning(double celsius, int language);

}  // namespace measurement
