/*
 * Shows the valve check dialog: a grid of twelve buttons and an exit button that pass taps on to
 * the MechCheck it was given. The template is built in code. DoDataExchange binds the buttons to
 * members, and OnInitDialog gives them their language texts and bitmaps. OnCommand turns clicks
 * into valve commands on the shared MechCheck, which is held by reference and so must outlive the
 * dialog.
 */
#include "service/valves_check_dlg.h"

#include "analyzer/screens/screen_common.h"
#include "controls/screen_common.h"
#include "core/app_settings.h"
#include "core/dialog_layout.h"
#include "core/layout.h"
#include "core/value_format.h"
#include "platform/ui/data_exchange.h"
#include "platform/ui/messages.h"
#include "platform/ui/styles.h"
#include "platform/ui/window_class.h"

namespace service {
namespace {

ui::DialogTemplate ValvesTemplate() {
  ui::DialogTemplate t = analyzer::BoardScreenTemplate(260, 150, true);
  t.Add(ui::kClassButton, CValvesCheckDlg::kFrame1Id, "", 6, 6, 248, 138, uint32_t{ui::WS_VISIBLE} | ui::BS_GROUPBOX);
  t.Add(ui::kClassButton, CValvesCheckDlg::kFrame2Id, "", 12, 12, 236, 100, uint32_t{ui::WS_VISIBLE} | ui::BS_GROUPBOX);
  for (int i = 0; i < 12; ++i) {
    // The buttons form three rows of four. Button i sits at column i % 4 and row i / 4, 57 units
    // apart across and 30 apart down, so i = 5 lands at x 75, y 50.
    const int row = i / 4, col = i % 4;
    t.Add(ui::kClassButton, CValvesCheckDlg::kFirstValveId + i, "", 18 + col * 57, 20 + row * 30, 52, 24, ui::WS_VISIBLE);
  }
  t.Add(ui::kClassButton, ui::IDCANCEL, "", 104, 118, 52, 20, ui::WS_VISIBLE);
  return t;
}

}  // namespace

CValvesCheckDlg::CValvesCheckDlg(ui::Window* parent, MechCheck& check) : ui::Dialog(ValvesTemplate(), parent), check_(check) {}

void CValvesCheckDlg::DoDataExchange(ui::DataExchange& dx) {
  for (int i = 0; i < 12; ++i) ui::ExchangeControl(dx, kFirstValveId + i, valves_[i]);
  ui::ExchangeControl(dx, ui::IDCANCEL, exit_);
  ui::ExchangeControl(dx, kFrame1Id, frame1_);
  ui::ExchangeControl(dx, kFrame2Id, frame2_);
}

bool CValvesCheckDlg::OnInitDialog() {
  ui::Dialog::OnInitDialog();
  // Each of the twelve grid buttons gets the same double-tap handling; the exit button is left
  // out.
  for (int i = 0; i < 12; ++i) ui::ActOncePerDoubleTap(*this, {kFirstValveId + i});
  ScaleDialogLayout(this);
  const int lang = AppSettings.LanguageIndex;
  SetWindowText(PickText(lang, "电磁阀检测", "Electromagnetic valve detection", "Detección de electroválvulas",
                         "Détection des électrovannes", "Перевірка електромагнітних клапанів"));
  for (int i = 0; i < 12; ++i) SetDlgItemText(kFirstValveId + i, ValveButtonText(i + 1, lang));
  SetDlgItemText(ui::IDCANCEL, ExitText(lang));
  ApplyDialogFontToChildren(this, &SharedDialogFont());
  for (auto& b : valves_) b.SetBitmaps(446, 448, 447);
  exit_.SetBitmaps(453, 452, 451);
  return true;
}

bool CValvesCheckDlg::OnCommand(int id, int code, ui::Window* control) {
  // A button acts on its click alone; any other notification is not a tap.
  if (code != ui::BN_CLICKED) return ui::Dialog::OnCommand(id, code, control);
  // Ids from kFirstValveId to kFirstValveId + 10 send valves 1 to 11, so the valve number is the
  // id offset plus one.
  if (id >= kFirstValveId && id < kFirstValveId + 11) {
    check_.SendValve(id - kFirstValveId + 1);
    return true;
  }
  // kAllValvesId is tested only after the single-valve range, so an id inside that range never
  // reaches this test.
  if (id == kAllValvesId) {
    check_.SendAllValves();
    return true;
  }
  return ui::Dialog::OnCommand(id, code, control);
}

bool CValvesCheckDlg::PreTranslateMessage(ui::Message& msg) {
  // Enter and Escape are swallowed so that neither key reaches the base dialog's handling.
  if (IsEnterOrEscapeKey(msg)) return true;
  return ui::Dialog::PreTranslateMessage(msg);
}

bool CValvesCheckDlg::OnEraseBkgnd(draw::DC& dc) {
  // Returning true marks the background as drawn, so no default erase follows.
  analyzer::DrawPlainScreen(dc, this, kFrame1Id, ui::IDCANCEL);
  return true;
}

void CValvesCheckDlg::PaintNonClient(draw::DC& dc) { PaintScreenCaption(dc, this); }

}  // namespace service
