#pragma once
// The box of a board fault, as every counting screen shows it. It is never opened inside the
// board's frame that reported the fault: a box opened there holds back the board's next bytes
// (the answer to the reset that follows a stopping fault, an acknowledgement still owed from
// before it) while the screen's deadlines run on, so the screen would give up a reset the board
// has answered and say that the analyzer does not answer. It is posted instead and shown as soon
// as that frame has been handled; the board's bytes reach the screen while it stands. The boxes of
// several faults come one after another, in the order of the faults.
//
// A counting screen's other boxes raised inside the board's frames (a sensor's report, a refused
// key press, a question whose answer the board's next command waits for) come the same way, in
// the same queue: a question's answer is handed to the function posted with it.
#include <cstdint>
#include <deque>
#include <functional>
#include <string>

#include "platform/ui/messages.h"
#include "platform/ui/window.h"

namespace measurement {

class FaultBoxes {
 public:
  // The message a screen posts to itself, handed to Show() when it comes.
  static constexpr uint32_t kMessage = ui::WM_USER + 1022;

  // A box of `type` (its icon and buttons): posted to `screen`. `answered`, when given, is handed
  // the button the operator took, once the box is answered.
  void Post(ui::Window& screen, std::string text, unsigned type, std::function<void(int answer)> answered = {});
  // A box of a look of its own, opened by `show` (which returns once it is answered), in its turn
  // among the others.
  void PostShown(ui::Window& screen, std::function<int()> show);
  // The posted message has come: `box` shows each box waiting in turn (and returns the answer
  // once it is answered). Under a box that stands the next ones wait for it.
  void Show(const std::function<int(const std::string& text, unsigned type)>& box);
  // A box waits or stands: what must wait until the operator has read it (the screen's end) waits.
  bool Pending() const { return open_ || !boxes_.empty(); }
  // The boxes waiting to be shown (not the one standing).
  size_t Waiting() const { return boxes_.size(); }

 private:
  struct Box {
    std::string text;
    unsigned type = 0;
    std::function<void(int answer)> answered;
    std::function<int()> show;  // set: the box opens this way, not as the screen's boxes do
  };
  std::deque<Box> boxes_;
  bool open_ = false;
};

}  // namespace measurement
