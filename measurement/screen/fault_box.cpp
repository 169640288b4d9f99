/*
 * Holds boxes posted during a board frame and shows them later, one at a time in posting order.
 * Post and PostShown queue a Box and post kMessage; Show empties the queue, and open_ marks a box
 * as standing.
 */
#include "measurement/screen/fault_box.h"

#include <utility>

namespace measurement {

void FaultBoxes::Post(ui::Window& screen, std::string text, unsigned type, std::function<void(int answer)> answered) {
  boxes_.push_back(Box{std::move(text), type, std::move(answered), {}});
  screen.PostMessage(kMessage);
}

void FaultBoxes::PostShown(ui::Window& screen, std::function<int()> show) {
  boxes_.push_back(Box{{}, 0, {}, std::move(show)});
  screen.PostMessage(kMessage);
}

void FaultBoxes::Show(const std::function<int(const std::string& text, unsigned type)>& box) {
  // A Show reached while a box stands (its message handled inside that box) returns at once; the
  // outer loop also shows boxes queued meanwhile, including any posted by an answered callback.
  if (open_) return;
  while (!boxes_.empty()) {
    const Box next = std::move(boxes_.front());
    boxes_.pop_front();
    open_ = true;
    const int answer = next.show ? next.show() : box(next.text, next.type);
    open_ = false;
    if (next.answered) next.answered(answer);
  }
}

}  // namespace measurement
