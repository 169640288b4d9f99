#pragma once
// The box that says the automatic rinse is done and asks for the count key, as every counting
// screen shows it. It is never opened inside the board's frame that ended the rinse: a box opened
// there holds back the board's next bytes (the answer to the sample mode asked for at the rinse's
// end, the key press it asks for) while the sample mode's deadline runs, so the screen would tell
// an analyzer that does not answer, reset it and refuse the key. It is posted instead and shown
// once that frame has been handled; the board's bytes reach the screen while it stands, and the
// count key press it asks for closes it and counts. The press closes that box alone: a box over
// it (a board fault) stays until it is answered, and the press is refused meanwhile.
#include <cstdint>
#include <functional>

#include "platform/ui/messages.h"
#include "platform/ui/window.h"

namespace measurement {

class RinseFinishedBox {
 public:
  // The message a screen posts to itself, handed to Show() when it comes.
  static constexpr uint32_t kMessage = ui::WM_USER + 1021;

  // The board said the rinse is done: the box is posted to `screen`.
  void Post(ui::Window& screen);
  // A fault that stopped the board since: a box still on its way is not shown.
  void Withdraw() { due_ = false; }
  // The posted message has come: `box` shows the box (and returns once it is answered or
  // closed), unless it was withdrawn or the screen is no longer idle (a count started since, a
  // reset or Exit under way: the box would ask for what is done or cannot be done).
  void Show(bool idle, const std::function<void()>& box);
  // At a count key press: the box, standing with nothing over it, has asked for this press and is
  // closed; it is never another box (a board fault's, a question) that goes. Covered: a box
  // stands over it, and the press is to be refused.
  enum class AtKey { NotOpen, Closed, Covered };
  AtKey CloseAtKey();

 private:
  bool due_ = false, open_ = false;
  ui::WindowHandle shownAfter_ = 0;  // the highest window handle when the box was shown
};

}  // namespace measurement
