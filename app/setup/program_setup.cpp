#include "app/setup/program_setup.h"

#include "controls/caption_fit.h"
#include "controls/message_box_dlg.h"
#include "core/app_ui.h"
#include "core/screen_registry.h"

void InstallProgramScreens() {
  // The core keeps a screen registered before it, so the subsystems' come first.
  RegisterProgramScreens();
  RegisterCoreScreens();
  InstallProgramMessageBox();
  InstallLabelTextFitting();
  InstallDbErrorReporting();
}
