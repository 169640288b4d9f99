/*
 * Shows the shutdown screen modally. On initialisation it scales the layout, opens its own port,
 * connects to the store and loads a background picked by language and scale. It then starts a
 * ShutdownSequence that the screen drives. Close ends the dialog with OK.
 */
#include "analyzer/screens/sys_close.h"

#include "core/ado_conn.h"
#include "core/app_settings.h"
#include "core/dialog_layout.h"
#include "platform/ui/messages.h"

namespace analyzer {

CSysClose::CSysClose(ui::Window* parent) : ProgressScreen(parent) {}

CSysClose::~CSysClose() { conn_.Disconnect(); }

bool CSysClose::OnInitDialog() {
  ui::Dialog::OnInitDialog();
  ScaleDialogLayout(this);
  OpenOwnPort({.withNumber = false, .warnInChinese = true, .logInChinese = true});
  conn_.Connect();
  const bool large = AppSettings.LayoutScale > 1.0f;
  // Language index 0 takes the first pair of pictures, any other index the _EN pair; a layout
  // scale above 1.0 takes the variant ending in 2.
  LoadBackground(AppSettings.LanguageIndex == 0 ? (large ? "Picture/bg_ONOFF2.bmp" : "Picture/bg_ONOFF.bmp")
                                                : (large ? "Picture/bg_ONOFF_EN2.bmp" : "Picture/bg_ONOFF_EN.bmp"));
  SetProgressRange(23);
  // A store left as it is gets no shut-down row, counters or volumes.
  seq_ = std::make_unique<ShutdownSequence>(*this, StoreLeftAsItIs() ? nullptr : &conn_);
  seq_->Begin();
  Drive(seq_.get());
  return true;
}

void CSysClose::Close() { PostEnd(ui::IDOK); }

int RunShutdownScreen() {
  CSysClose screen(nullptr);
  return screen.DoModal();
}

}  // namespace analyzer
