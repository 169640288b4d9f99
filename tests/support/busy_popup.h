#pragma once
// What a test sees of work a screen hands to a worker: the busy pop-up saying what is done, and
// the screens beneath still painted while the work runs. Each waits up to 30 s of real time (a
// loaded machine under sanitizers is slow) and returns as soon as it sees what it waits for.
#include <string>

#include "controls/testing_popup.h"
#include "platform/ui/app.h"
#include "platform/ui/test_driver.h"
#include "platform/ui/window.h"

namespace support {

// Whether the busy pop-up comes to say `text` (followed by its moving dots).
inline bool BusyPopUpSays(ui::TestDriver& s, const std::string& text) {
  return s.RunUntil([&] {
    ui::Window* label = s.Find(IDC_TESTING_LABEL);
    return label && label->GetWindowText().rfind(text, 0) == 0;
  }, 30000);
}

// Whether `screen`, made invalid, is painted again: the screens' thread is not held up.
inline bool Repaints(ui::TestDriver& s, ui::Window& screen) {
  int presents = 0;
  ui::SetPresentListener([&] { ++presents; });
  ui::RunOnUiThread([&] { screen.Invalidate(true); });
  const bool painted = s.RunUntil([&] { return presents > 0; }, 30000);
  ui::SetPresentListener({});
  return painted;
}

}  // namespace support
