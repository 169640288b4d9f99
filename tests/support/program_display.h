#pragma once
// The offscreen display started afresh on one of the program's display sizes, with the layout
// scale, the shared dialog font and the label text fitting the program uses there.
#include <cstdint>

#include "controls/caption_fit.h"
#include "core/app_settings.h"
#include "core/layout.h"
#include "platform/ui/app.h"
#include "platform/ui/test_driver.h"

namespace support {

inline bool StartProgramDisplay(int width, int height, float scale, bool large) {
  ui::TestDriver::Stop();
  AppSettings.LayoutScale = scale;
  AppSettings.LargeScreen = static_cast<uint8_t>(large ? 1 : 0);
  InitSharedDialogFont();
  if (!ui::TestDriver::Start(width, height)) return false;
  InstallLabelTextFitting();
  return true;
}

// The offscreen display at 800x600, started on the calling thread, which becomes the screen's
// thread, on the real clock (no test driver): for tests whose other threads meet what the screen's
// thread does. ui::Shutdown() ends it.
inline bool StartDisplayOnThisThread() {
  ui::InitOptions o;
  o.backend = ui::BackendKind::Offscreen;
  o.width = 800;
  o.height = 600;
  return ui::Init(o) && ui::IsUiThread();
}

}  // namespace support
