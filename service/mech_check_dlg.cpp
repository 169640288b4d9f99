/*
 * Builds and runs the mechanics-check screen, a dialog laid out in code around a MechCheck that it
 * owns. The four part buttons send checks through that MechCheck, and the valves button opens the
 * valve check as a modal dialog over the same MechCheck. OnInitDialog creates the MechCheck with
 * this dialog as its host, so board answers come back as "OK" or "Error" through SetResult and as
 * message boxes. Exit is refused while MechCheck reports a command outstanding or the reset after
 * a give-up still out. OnCtlColor gives the four result labels and the title their own colours.
 */
#include "service/mech_check_dlg.h"

#include "analyzer/screens/screen_common.h"
#include "controls/screen_common.h"
#include "core/app_settings.h"
#include "core/dialog_layout.h"
#include "core/layout.h"
#include "platform/ui/data_exchange.h"
#include "platform/ui/messages.h"
#include "platform/ui/styles.h"
#include "platform/ui/window_class.h"
#include "service/valves_check_dlg.h"

namespace service {
namespace {

// The layout, in dialog units, is an outer group box, the title, and an inner group box with two
// column heads. Below them sit five button rows 22 units apart, with Exit under the frame.
ui::DialogTemplate MechTemplate() {
  ui::DialogTemplate t = analyzer::BoardScreenTemplate(220, 190, false);
  t.Add(ui::kClassButton, CMechCheckDlg::kFrame1Id, "", 6, 6, 208, 178, uint32_t{ui::WS_VISIBLE} | ui::BS_GROUPBOX);
  t.Add(ui::kClassStatic, CMechCheckDlg::kTitleId, "", 12, 10, 196, 12, uint32_t{ui::WS_VISIBLE} | ui::SS_CENTER);
  t.Add(ui::kClassButton, CMechCheckDlg::kFrame2Id, "", 12, 26, 196, 128, uint32_t{ui::WS_VISIBLE} | ui::BS_GROUPBOX);
  t.Add(ui::kClassStatic, CMechCheckDlg::kPartHeadId, "", 24, 32, 80, 10, ui::WS_VISIBLE);
  t.Add(ui::kClassStatic, CMechCheckDlg::kResultHeadId, "", 124, 32, 60, 10, ui::WS_VISIBLE);
  const int buttons[5] = {CMechCheckDlg::kNeedleId, CMechCheckDlg::kCarriageId, CMechCheckDlg::kLiquidSyringeId,
                          CMechCheckDlg::kPressureSyringeId, CMechCheckDlg::kValvesId};
  for (int i = 0; i < 5; ++i) {
    t.Add(ui::kClassButton, buttons[i], "", 20, 44 + i * 22, 84, 18, ui::WS_VISIBLE);
    // Row i puts its button at y = 44 + 22·i and its label 4 units lower, so row 2 (liquid
    // syringe) has its button at 88 and its label at 92. The valves row gets no label, and
    // SetResult relies on kResultIds being in the same order as the first four buttons.
    if (i < 4) t.Add(ui::kClassStatic, CMechCheckDlg::kResultIds[i], "", 124, 48 + i * 22, 60, 10, ui::WS_VISIBLE);
  }
  t.Add(ui::kClassButton, ui::IDCANCEL, "", 84, 160, 52, 20, ui::WS_VISIBLE);
  return t;
}

}  // namespace

CMechCheckDlg::CMechCheckDlg(ui::Window* parent)
    : BoardScreen(MechTemplate(), parent), resultBrush_(draw::Brush::Solid(draw::RGB(230, 230, 230))) {
  swallowEnter_ = swallowEscape_ = true;
}

void CMechCheckDlg::DoDataExchange(ui::DataExchange& dx) {
  ui::ExchangeControl(dx, kNeedleId, needle_);
  ui::ExchangeControl(dx, kCarriageId, carriage_);
  ui::ExchangeControl(dx, kLiquidSyringeId, liquid_);
  ui::ExchangeControl(dx, kPressureSyringeId, pressure_);
  ui::ExchangeControl(dx, kValvesId, valves_);
  ui::ExchangeControl(dx, ui::IDCANCEL, exit_);
  ui::ExchangeControl(dx, kFrame1Id, frame1_);
  ui::ExchangeControl(dx, kFrame2Id, frame2_);
}

bool CMechCheckDlg::OnInitDialog() {
  ui::Dialog::OnInitDialog();
  ui::ActOncePerDoubleTap(*this, {kNeedleId, kCarriageId, kLiquidSyringeId, kPressureSyringeId, kValvesId});
  ScaleDialogLayout(this);
  // The MechCheck is created before the port is opened and before it is handed to Drive. It
  // reports through this dialog, as both its BoardHost and its MechanicsHost.
  check_ = std::make_unique<MechCheck>(*this);
  OpenOwnPort({false, true, true});
  Drive(check_.get());
  const int lang = AppSettings.LanguageIndex;
  SetDlgItemText(kTitleId, PickText(lang, "机械检测", "Check Mechanics", "Comprobar mecánica", "Vérifier la mécanique",
                                    "Перевірка механіки"));
  SetDlgItemText(kPartHeadId, PickText(lang, "机械部件", "Mechanics", "Mecánica", "Mécanique", "Механіка"));
  SetDlgItemText(kResultHeadId, PickText(lang, "结果", "Result", "Resultado", "Résultat", "Результат"));
  const int parts[4] = {kNeedleId, kCarriageId, kLiquidSyringeId, kPressureSyringeId};
  // These are the same names MechCheck uses when it lists unanswered checks in its give-up
  // message.
  for (int i = 0; i < 4; ++i) SetDlgItemText(parts[i], MechanicsPartText(i, lang));
  SetDlgItemText(kValvesId, PickText(lang, "电磁阀", "Valves", "Válvulas", "Vannes", "Клапани"));
  SetDlgItemText(ui::IDCANCEL, ExitText(lang));
  ApplyDialogFontToChildren(this, &SharedDialogFont());
  for (CXPButton* b : {&needle_, &carriage_, &liquid_, &pressure_, &valves_}) b->SetBitmaps(446, 448, 447);
  exit_.SetBitmaps(453, 452, 451);
  return true;
}

void CMechCheckDlg::SetResult(int part, const std::string& text) {
  // A part outside 0..3 changes nothing.
  if (part >= 0 && part < 4) SetDlgItemText(kResultIds[part], text);
}

bool CMechCheckDlg::OnCommand(int id, int code, ui::Window* control) {
  // A button acts on its click alone; any other notification is not a tap.
  if (code != ui::BN_CLICKED) return BoardScreen::OnCommand(id, code, control);
  // The four part ids must be consecutive: id - kNeedleId gives part 0..3, which SendCheck turns
  // into CheckNeedle + part (carriage is part 1, so CheckNeedle + 1).
  if (id >= kNeedleId && id <= kPressureSyringeId) {
    if (check_) check_->SendCheck(id - kNeedleId);
    return true;
  }
  if (id == kValvesId) {
    if (check_) {
      // The valve dialog shares check_, so its valve commands join the same outstanding set and
      // deadline. This call returns only when the valve dialog closes.
      CValvesCheckDlg valves(this, *check_);
      valves.DoModal();
    }
    return true;
  }
  return BoardScreen::OnCommand(id, code, control);
}

void CMechCheckDlg::OnCancel() {
  // When CanExit is false it has already shown "Operation not finished!", so the screen just stays
  // open.
  if (check_ && !check_->CanExit()) return;
  EndScreen(ui::IDCANCEL);
}

const draw::Brush* CMechCheckDlg::OnCtlColor(draw::DC& dc, ui::Window* control, int ctlType) {
  if (ctlType == ui::CTLCOLOR_STATIC) {
    // Result labels are matched first, by id; then comes the title with an opaque background, and
    // any other static takes the shared screen label colours.
    for (int id : kResultIds) {
      if (control && control->GetDlgCtrlID() == id) {
        dc.SetTextColor(draw::RGB(66, 85, 92));
        dc.SetBkColor(draw::RGB(230, 230, 230));
        return &resultBrush_;
      }
    }
    if (control && control->GetDlgCtrlID() == kTitleId) {
      dc.SetTextColor(draw::RGB(245, 245, 245));
      dc.SetBkColor(kDialogFrameColor);
      dc.SetBkMode(draw::BkMode::Opaque);
      return &titleBrush_;
    }
    return analyzer::ScreenLabelColours(dc);
  }
  return BoardScreen::OnCtlColor(dc, control, ctlType);
}

bool CMechCheckDlg::OnEraseBkgnd(draw::DC& dc) {
  dc.FillSolidRect(GetClientRect(), draw::RGB(190, 198, 201));
  DrawDialogFrame(dc, this, 7);
  return true;
}

}  // namespace service
