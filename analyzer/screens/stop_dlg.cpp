/*
 * Shows the stop-using-instrument screen: a prompt with OK and Cancel over a banded background. It
 * borrows one process-wide port from StopUsePort and gives StopUseSequence the screen, conn_ and
 * whether the port opened. The sequence sets the prompt and the button states, and can power off
 * the PC or close the screen. OK and Cancel go straight to the sequence.
 */
#include "analyzer/screens/stop_dlg.h"

#include "analyzer/screens/screen_common.h"
#include "analyzer/serial_port.h"
#include "core/app_settings.h"
#include "core/dialog_layout.h"
#include "core/layout.h"
#include "controls/skin_loader.h"
#include "platform/sys/host.h"
#include "platform/ui/data_exchange.h"
#include "platform/ui/messages.h"
#include "platform/ui/window_class.h"

namespace analyzer {
namespace {

ui::DialogTemplate StopTemplate() {
  ui::DialogTemplate t = BoardScreenTemplate(276, 92, false);
  t.Add(ui::kClassButton, CStop::kFrameId, "", 8, 16, 260, 46, uint32_t{ui::WS_VISIBLE} | ui::BS_GROUPBOX);
  t.Add(ui::kClassStatic, CStop::kPromptId, "", 14, 24, 248, 34, ui::WS_VISIBLE);
  t.Add(ui::kClassButton, ui::IDOK, "OK", 120, 68, 60, 18, uint32_t{ui::WS_VISIBLE} | ui::WS_TABSTOP | ui::BS_DEFPUSHBUTTON);
  t.Add(ui::kClassButton, ui::IDCANCEL, "Cancel", 196, 68, 60, 18, uint32_t{ui::WS_VISIBLE} | ui::WS_TABSTOP);
  t.Add(ui::kClassButton, CStop::kCornerId, "", 260, 0, 16, 12, ui::WS_VISIBLE);
  return t;
}

}  // namespace

CSerialPort& StopUsePort() {
  // A function-local static, so every CStop shares one port object, created on first use and kept
  // for the program's life; the screen only closes it when it ends.
  static CSerialPort port;
  return port;
}

CStop::CStop(ui::Window* parent) : BoardScreen(StopTemplate(), parent) {}

CStop::~CStop() { conn_.Disconnect(); }

void CStop::DoDataExchange(ui::DataExchange& dx) {
  ui::ExchangeControl(dx, kPromptId, prompt_);
  ui::ExchangeControl(dx, kFrameId, frame_);
  ui::ExchangeControl(dx, ui::IDOK, ok_);
  ui::ExchangeControl(dx, ui::IDCANCEL, cancel_);
  ui::ExchangeControl(dx, kCornerId, corner_);
}

bool CStop::OnInitDialog() {
  ui::Dialog::OnInitDialog();
  ui::ActOncePerDoubleTap(*this, {ui::IDOK});
  ScaleDialogLayout(this);
  const int lang = AppSettings.LanguageIndex;
  // An empty PortFailure gives a failure box without the port number, with no icon and no log
  // line; the sequence still starts and is told the port is closed.
  const bool open = OpenBorrowedPort(StopUsePort(), {});
  SetWindowText(PickText(lang, "停止使用仪器", "Stop using Instrument", "Dejar de usar el instrumento",
                         "Arrêt d'utilisation de l'instrument", "Припинення використання приладу"));
  ok_.SetWindowText(PickText(lang, "确定", "OK", "Aceptar", "OK", "OK"));
  cancel_.SetWindowText(PickText(lang, "取消", "Cancel", "Cancelar", "Annuler", "Скасувати"));
  ApplyDialogFontToChildren(this, &SharedDialogFont());
  ok_.SetBitmaps(479, 481, 480);
  cancel_.SetBitmaps(479, 481, 480);
  corner_.SetBitmaps(484, 483, 0);
  prompt_.SetBkColor(draw::RGB(190, 198, 201));
  seq_ = std::make_unique<StopUseSequence>(*this, &conn_, open);
  // Begin runs before Drive attaches the sequence, so any byte handled before then is dropped by
  // WindowProc.
  seq_->Begin();
  Drive(seq_.get());
  return true;
}

void CStop::SetPrompt(const std::string& text) {
  SetDlgItemText(kPromptId, text);
  Invalidate();
}

void CStop::EnableOk(bool enable) {
  if (Window* w = GetDlgItem(ui::IDOK)) w->EnableWindow(enable);
}

void CStop::EnableCancel(bool enable) {
  if (Window* w = GetDlgItem(ui::IDCANCEL)) w->EnableWindow(enable);
}

void CStop::ShutdownPc() { sys::PowerOffPc(); }

// Close posts the end rather than ending at once, so the sequence may call it from its byte
// handler; the port then closes from the screen's loop.
void CStop::Close() { PostEnd(ui::IDCANCEL); }

void CStop::OnOK() {
  if (seq_) seq_->OnOk();
}

void CStop::OnCancel() {
  if (seq_) seq_->OnCancel();
}

const draw::Brush* CStop::OnCtlColor(draw::DC& dc, ui::Window* control, int ctlType) {
  if (ctlType == ui::CTLCOLOR_STATIC) return ScreenLabelColours(dc);
  return BoardScreen::OnCtlColor(dc, control, ctlType);
}

bool CStop::OnEraseBkgnd(draw::DC& dc) {
  const ui::Rect client = GetClientRect();
  DrawBandedBackground(dc, client, 25, 9, 463, 0);
  // The pop-up's 3-pixel frame lies wholly inside it: drawn on the client edge, half of it
  // would fall outside and leave a hairline at the sides and the bottom.
  const draw::Pen pen = dc.SelectPen(draw::Pen(draw::PenStyle::InsideFrame, 3, kDialogFrameColor));
  const draw::Brush brush = dc.SelectBrush(draw::Brush::NullBrush());
  dc.Rectangle(client);
  // The previous brush and pen are selected back, so the DC is left as it was found.
  dc.SelectBrush(brush);
  dc.SelectPen(pen);
  return true;
}

}  // namespace analyzer
