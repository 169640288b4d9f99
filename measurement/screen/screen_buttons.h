#pragma once
// Which buttons of a counting screen the operator may use, as one function of what the screen
// and the board are doing. The screens run it after every event they handle and set their
// buttons from it; no reply handler enables or disables a button itself, so a reply that comes
// late or out of turn cannot give back a button that would only refuse with a box.
//
// The rule for each button is the one its handler refuses by: a button that would refuse is
// drawn disabled, a button that is enabled does its work.

namespace measurement {

// What the test screen is doing, as its buttons see it.
struct TestScreenState {
  bool counting = false;     // between the accepted count key and the result (start, counts)
  bool finishing = false;    // the result is in, the end of test is awaited
  bool resetAwaited = false;  // a reset after a time-out or a fault is unanswered, or the screen
                              // closes on its answer (a fault stop)
  bool ready = true;         // the board takes the count key (false also while it settles after
                             // a count and while it dispenses diluent)
  bool sampleMode = true;    // the board has said it is in sample mode
  bool rinse = false;        // an automatic rinse is asked, waits its pause or runs
  bool reportPrinting = false;
  bool standBy = false;      // the stand-by screen or the wake-up after it
  bool boardRestoring = false;  // a wake-up given up: the board may still be rinsing
  bool startupPause = false;  // the first seconds of the screen, while the board settles
  bool modalOpen = false;    // a box or another screen runs over this one, or a box posted to
                             // it waits to be shown
  bool leaving = false;      // Exit was taken
  bool preDiluted = false;
  // The result the screen holds was counted for the sample it shows (its number and date). A
  // count lost after a counted sample has moved the number on and left the previous sample's
  // values behind: nothing may print, retest or re-mark them under the new number.
  bool shownResult = false;
  bool diluentScreen = false;  // the diluent instruction screen can be opened
  // A counted sample's result is being saved: nothing that would read it unstored, change what
  // is stored or leave the screen before it is stored.
  bool saving = false;
  // The board must answer again before a press counts (its reset or its sample-mode change was
  // given up): a press has it reset or asked again, and is refused.
  bool boardBack = false;
  bool dispensing = false;   // the diluent dispense is awaited
  bool keyHeld = false;      // a box that takes no count stands over the screen (the soak reminder,
                             // the differential entry)
};

// What the status line says. "Ready" only when a press of the count key would be taken; each of
// the others says why it would not (or, for a wake-up given up, what the board may still do).
enum class TestScreenStatus { Ready, Testing, FinishTesting, AddingDiluent, Restoring, Rinsing, NotReady };

struct TestScreenButtons {
  bool mode = false, retest = false, diluent = false, profile = false, print = false;
  bool service = false, exit = false;
  // Whether a count key report starts a count (or a dispense). In stand-by the key only wakes
  // the screen; that is not a count.
  bool countKey = false;
  // The status line, from the same state: "Ready" never shows while a press would be refused.
  TestScreenStatus status = TestScreenStatus::NotReady;
};

TestScreenButtons TestScreenButtonsFor(const TestScreenState& s);

// What a control or calibrator run screen is doing.
struct RunScreenState {
  bool busy = false;        // a sample is counted, the board settles after it, or dispenses
  bool rinse = false;       // an automatic rinse is asked, waits its pause or runs
  bool leaving = false;     // Exit was taken
  // A box posted by the screen waits for its turn or stands (a fault's, a question's): the screen
  // stays, and its runs stay as they are, until it is answered.
  bool boxWaiting = false;
};

struct RunScreenButtons {
  // Exit; the screen's own buttons that work on its results (Delete, Save, Setting, Diluent).
  bool exit = false, results = false;
};

RunScreenButtons RunScreenButtonsFor(const RunScreenState& s);

}  // namespace measurement
