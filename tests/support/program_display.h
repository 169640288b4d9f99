#pragma once
// The offscreen display started afresh on one of the program's display sizes, with the layout
// scale, the shared dialog font and the label text fitting the program uses there.
#include <cstdint>

#include "controls/caption_fit.h"
#include "core/app_settings.h"
#include "core/layout.h"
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

}  // namespace support
