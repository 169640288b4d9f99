#include "measurement/screen/fault_box.h"

namespace measurement {

void FaultBoxes::Post(ui::Window& screen, std::string text, unsigned type) {
  boxes_.emplace_back(std::move(text), type);
  screen.PostMessage(kMessage);
}

void FaultBoxes::Show(const std::function<void(const std::string& text, unsigned type)>& box) {
  if (open_) return;
  while (!boxes_.empty()) {
    const std::pair<std::string, unsigned> next = std::move(boxes_.front());
    boxes_.pop_front();
    open_ = true;
    box(next.first, next.second);
    open_ = false;
  }
}

}  // namespace measurement
