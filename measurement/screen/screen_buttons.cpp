#include "measurement/screen/screen_buttons.h"

namespace measurement {

TestScreenButtons TestScreenButtonsFor(const TestScreenState& s) {
  TestScreenButtons b;
  // Nothing is pressed under a box or another screen, nor once the screen is being left.
  // Nor while a result is being saved: every button reads the result, changes what the next
  // count stores or leaves the screen.
  const bool usable = !s.modalOpen && !s.leaving && !s.saving;
  // The sample on the board: from the key to the end of test, and the reset that ends a count
  // given up (or that the screen closes on).
  const bool sampleBusy = s.counting || s.finishing || s.resetAwaited;
  // A report job disables the controls it reads (the patient, the result) and Exit.
  const bool printing = s.reportPrinting;

  // Exit and Service refuse while a count runs or the board is not ready ("Test in progress!")
  // and while a rinse runs; they also wait for the board after the screen opened and for the
  // wake-up after a stand-by, also one given up while the board may still be rinsing.
  b.exit = usable && !sampleBusy && s.ready && !s.rinse && !printing && !s.standBy && !s.boardRestoring &&
           !s.startupPause;
  b.service = b.exit;
  // Mode changes what the count sends and how its result is read: never while a sample is on
  // the board. A rinse does not care.
  b.mode = usable && !sampleBusy && !printing;
  b.diluent = b.mode && s.preDiluted && s.diluentScreen;
  // ReTest refuses while the board is not ready ("Test unfinished!") and without a result of the
  // shown sample ("No sample!").
  b.retest = b.mode && s.ready && s.shownResult;
  // Print prints the shown sample's stored result: from the moment it is stored, also before the
  // end of test.
  b.print = usable && !s.counting && !s.resetAwaited && !printing && s.shownResult;
  // The patient of the counted sample may be edited during the count, not while its report reads it.
  // (What the patient screen does with the held result follows `shownResult` in its handler.)
  b.profile = usable && !printing;
  // The key counts when the board is idle, in sample mode and ready, no rinse runs, and the
  // screen is neither left nor waiting for a reset; a report printing does not hold a count.
  b.countKey = !s.leaving && !sampleBusy && s.ready && s.sampleMode && !s.rinse && !s.standBy && !s.saving &&
               !s.boardBack && !s.dispensing && !s.keyHeld;
  // The status says what the screen waits for, in this order; "Ready" is the key's own.
  using St = TestScreenStatus;
  if (s.leaving)
    b.status = St::NotReady;
  else if (s.standBy || s.boardRestoring || s.resetAwaited)
    b.status = St::Restoring;
  else if (s.counting)
    b.status = St::Testing;
  else if (s.dispensing)
    b.status = St::AddingDiluent;
  else if (s.finishing || s.saving)
    b.status = St::FinishTesting;  // the test is over once its result is stored
  else if (s.rinse)
    b.status = St::Rinsing;
  else if (b.countKey)
    b.status = St::Ready;
  else if (s.sampleMode && !s.ready && !s.boardBack)
    b.status = St::FinishTesting;  // the board settles after the count's end
  else
    b.status = St::NotReady;
  return b;
}

RunScreenButtons RunScreenButtonsFor(const RunScreenState& s) {
  RunScreenButtons b;
  // Delete, Save, Setting and Diluent change the runs a count is adding to: not while one runs,
  // nor while a box posted by the screen waits or stands (its answer may start a count).
  b.results = !s.busy && !s.leaving && !s.boxWaiting;
  // Exit refuses while a sample is on the board, while a rinse runs and while such a box waits or
  // stands (it would show over the closing screen and hold its close).
  b.exit = b.results && !s.rinse;
  return b;
}

}  // namespace measurement
