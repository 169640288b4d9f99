#include "measurement/screen/rinse_finished_box.h"

#include "platform/ui/dialog.h"

namespace measurement {

void RinseFinishedBox::Post(ui::Window& screen) {
  due_ = true;
  screen.PostMessage(kMessage);
}

void RinseFinishedBox::Show(bool idle, const std::function<void()>& box) {
  const bool due = due_;
  due_ = false;
  if (!due || !idle) return;
  open_ = true;
  box();
  open_ = false;
}

void RinseFinishedBox::CloseAtKey(const ui::Window& screen) {
  if (!open_) return;
  auto* box = dynamic_cast<ui::Dialog*>(ui::Window::GetActiveWindow());
  if (box != nullptr && box != &screen && box->IsModal()) box->EndDialog(ui::IDOK);
}

}  // namespace measurement
