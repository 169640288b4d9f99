#pragma once
// The box a counting screen shows once its automatic rinse is done ("Rinsing finished, press
// aspirate key to continue with sample test ..."), handled as the operator does: it is read while
// the sample mode's deadline passes under it, then the count key it asks for is pressed. The board
// answers the sample mode as the rinse ends; a screen that held the board's bytes back behind the
// box would have the answer late, tell an analyzer that does not answer, reset the board and
// refuse the key.
#include <functional>
#include <string>

#include "measurement/count_waits.h"
#include "platform/ui/messages.h"
#include "platform/ui/test_driver.h"

namespace support {

struct KeyUnderRinseFinished {
  std::string finished;    // the box shown once the rinse question was answered OK
  std::string stillShown;  // the box on top once the sample mode's deadline has passed
  bool closed = false;     // the count key press closed it
  std::string again;       // the next box (the rinse question of the count the press started)
};

// With a count's rinse question standing: answers it OK, lets the box that says the rinse is
// done stand past the sample mode's deadline (on the program clock), then runs `press` (which
// presses the count key; the caller may read the screen first) and declines the rinse the count
// it starts asks for at its end.
inline KeyUnderRinseFinished PressKeyUnderRinseFinished(ui::TestDriver& s, const std::function<void()>& press) {
  KeyUnderRinseFinished r;
  s.AnswerMessageBox(ui::IDOK);
  if (!s.RunUntil([&] { return s.MessageBox() != nullptr; }, 5000)) return r;
  r.finished = s.MessageBoxText();
  s.RunUntil([] { return false; }, 300);
  s.Advance(measurement::RuleOf(measurement::CycleWait::SampleMode).deadlineMs + 1000);
  s.RunUntil([] { return false; }, 300);
  r.stillShown = s.MessageBox() != nullptr ? s.MessageBoxText() : "";
  press();
  r.closed = s.RunUntil([&] { return s.MessageBox() == nullptr; }, 3000);
  if (s.RunUntil([&] { return s.MessageBox() != nullptr; }, 15000)) {
    r.again = s.MessageBoxText();
    s.AnswerMessageBox(ui::IDCANCEL);
  }
  return r;
}

}  // namespace support
