#pragma once
// The box a counting screen shows once its automatic rinse is done ("Rinsing finished, press
// aspirate key to continue with sample test ..."), handled as the operator does: it is read while
// the sample mode's deadline passes under it, then the count key it asks for is pressed. The board
// answers the sample mode as the rinse ends; a screen that held the board's bytes back behind the
// box would have the answer late, tell an analyzer that does not answer, reset the board and
// refuse the key.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "measurement/count_waits.h"
#include "platform/ui/app.h"
#include "platform/ui/message_box.h"
#include "platform/ui/messages.h"
#include "platform/ui/test_driver.h"
#include "platform/ui/window.h"

namespace support {

// The message box on top (0 with none).
inline ui::WindowHandle TopBoxHandle(ui::TestDriver& s) {
  ui::WindowHandle h = 0;
  s.RunUntil(
      [&] {
        if (ui::Window* box = s.MessageBox()) h = box->Handle();
        return true;
      },
      0);
  return h;
}

// Whether the window `h` goes. That no box is on top is no sign of it: the test's thread looks
// when the program is idle, and under load the count the press starts may run to its end, and its
// own box come up, before the program is idle again.
inline bool Gone(ui::TestDriver& s, ui::WindowHandle h) {
  return h != 0 && s.RunUntil([&] { return ui::Window::FromHandle(h) == nullptr; }, 15000);
}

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
  const ui::WindowHandle rinseBox = TopBoxHandle(s);
  press();
  r.closed = Gone(s, rinseBox);
  if (s.RunUntil([&] { return s.MessageBox() != nullptr; }, 15000)) {
    r.again = s.MessageBoxText();
    s.AnswerMessageBox(ui::IDCANCEL);
  }
  return r;
}

// A box over that box while it stands: a board fault's (one of the screen's own, posted once the
// fault's frame is handled), or a question of another part of the program (a box of its own, not
// one of the screen's). The count key pressed under it closes neither box and counts nothing;
// once it (and any box posted behind it) is answered and the screen takes the key again, the key
// closes the rinse box and counts.
enum class OverRinseBox { Fault, Question };

// The question another part of the program asks over the screen (its answer changes nothing here).
inline constexpr const char* kQuestionOverRinseBox = "Print the last report again?";
// Asks it on the screen's thread, over whatever box stands there.
inline void AskOverTheRinseBox(ui::Window* owner) {
  ui::PostToUiThread([owner] { ui::MessageBox(owner, kQuestionOverRinseBox, "", ui::MB_OKCANCEL | ui::MB_ICONQUESTION); });
}

struct BoxOverRinseFinished {
  std::string finished;             // the box shown once the rinse question was answered OK
  std::string over;                 // the box on top once the other box came
  std::string onTopAfterKey;        // the box on top once the screen had refused the press
  std::vector<std::string> between;  // the boxes after that one, before the rinse box came back
  std::string rinseBack;            // the box on top then
  bool closed = false;              // the next press closed it
  std::string onTopUnclosed;        // the box on top when it did not
  std::string again;                // the next box (the rinse question of the count it started)
};

// With a count's rinse question standing: answers it OK; once the rinse box stands runs `over`
// (the board reports a fault, or the question is asked), then `press` (the count key), and waits
// for `refused` (the screen's sign that it refused the press). Answers the box on top and those
// after it OK up to the rinse box, runs `pressAgain`, and declines the rinse the count it starts
// asks for at its end.
inline BoxOverRinseFinished PressKeyUnderABoxOverRinseFinished(ui::TestDriver& s, const std::function<void()>& over,
                                                               const std::function<void()>& press,
                                                               const std::function<bool()>& refused,
                                                               const std::function<void()>& pressAgain) {
  BoxOverRinseFinished r;
  s.AnswerMessageBox(ui::IDOK);
  if (!s.RunUntil([&] { return s.MessageBox() != nullptr; }, 5000)) return r;
  r.finished = s.MessageBoxText();
  over();
  if (!s.RunUntil([&] { return s.MessageBox() != nullptr && s.MessageBoxText() != r.finished; }, 5000)) return r;
  r.over = s.MessageBoxText();
  press();
  if (!s.RunUntil(refused, 5000)) return r;
  r.onTopAfterKey = s.MessageBox() != nullptr ? s.MessageBoxText() : "";
  std::string answered = r.onTopAfterKey;
  s.AnswerMessageBox(ui::IDOK);
  for (int guard = 0; guard < 5; ++guard) {
    if (!s.RunUntil([&] { return s.MessageBox() != nullptr && s.MessageBoxText() != answered; }, 5000)) return r;
    const std::string text = s.MessageBoxText();
    if (text == r.finished) break;
    r.between.push_back(text);
    answered = text;
    s.AnswerMessageBox(ui::IDOK);
  }
  r.rinseBack = s.MessageBoxText();
  const ui::WindowHandle rinseBox = TopBoxHandle(s);
  pressAgain();
  r.closed = Gone(s, rinseBox);
  if (!r.closed) r.onTopUnclosed = s.MessageBoxText();
  if (s.RunUntil([&] { return s.MessageBox() != nullptr; }, 15000)) {
    r.again = s.MessageBoxText();
    s.AnswerMessageBox(ui::IDCANCEL);
  }
  return r;
}

// The box over the rinse box `finished` (the fault's, "Liquid syringe abnormal!", or the question)
// stood through the refused press (`onTopAfterKey` on top once it was refused), `between` came
// after it, and the rinse box stood again for the next press, which closed it.
inline void ExpectTheBoxStoodOverTheRinseBox(const BoxOverRinseFinished& box, OverRinseBox over,
                                             const std::string& finished, const std::string& onTopAfterKey,
                                             const std::vector<std::string>& between) {
  EXPECT_EQ(box.finished, finished);
  EXPECT_EQ(box.over, over == OverRinseBox::Fault ? "Liquid syringe abnormal!" : kQuestionOverRinseBox);
  EXPECT_EQ(box.onTopAfterKey, onTopAfterKey);
  EXPECT_EQ(box.between, between);
  EXPECT_EQ(box.rinseBack, finished);
  EXPECT_TRUE(box.closed) << "on top: " << box.onTopUnclosed;
}

}  // namespace support
