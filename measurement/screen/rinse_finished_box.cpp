#include "measurement/screen/rinse_finished_box.h"

#include <algorithm>
#include <vector>

#include "platform/ui/app.h"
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
  // Handles only grow: every window made from here on has a handle above all there are now. The
  // box is the first modal dialog made after this point.
  shownAfter_ = 0;
  for (ui::Window* w : ui::TopLevelWindows()) shownAfter_ = std::max(shownAfter_, w->Handle());
  open_ = true;
  box();
  open_ = false;
}

RinseFinishedBox::AtKey RinseFinishedBox::CloseAtKey() {
  if (!open_) return AtKey::NotOpen;
  // The box is the oldest modal dialog made since it was shown; any later one stands over it.
  ui::Dialog* box = nullptr;
  std::vector<ui::Dialog*> standing;
  for (ui::Window* w : ui::TopLevelWindows()) {
    auto* d = dynamic_cast<ui::Dialog*>(w);
    if (d == nullptr || !d->IsModal() || d->IsEnded() || d->Handle() <= shownAfter_) continue;
    standing.push_back(d);
    if (box == nullptr || d->Handle() < box->Handle()) box = d;
  }
  if (box == nullptr) return AtKey::NotOpen;
  // Another box over it (a fault, a question), made after it and still standing, is the
  // operator's to answer first: the press neither closes that box nor goes under it. Which
  // window is active says nothing here: a box answered hands activation to its owner, the screen.
  if (standing.size() > 1) return AtKey::Covered;
  box->EndDialog(ui::IDOK);
  return AtKey::Closed;
}

}  // namespace measurement
