/*
 * Checks the start and end column texts that the operator types and shows the dialog that asks for
 * them. CheckColumnRange checks that the texts are numbers, checks their range and order, and
 * checks the start against the columns the page shows. RangeErrorText gives each refusal its
 * message in the current language. CHistorySel builds its dialog template on first use, fills its
 * texts from `startColumn` and `endColumn`, and in OnOK writes these fields back only when the
 * check passes. The caller sets `pageColumns` and both columns before showing the dialog and reads
 * the columns back after IDOK.
 */
#include "history/history_sel.h"

#include <cstdlib>

#include "controls/screen_common.h"
#include "core/app_settings.h"
#include "core/dialog_layout.h"
#include "core/layout.h"
#include "core/utilies.h"
#include "core/value_format.h"
#include "platform/ui/data_exchange.h"
#include "platform/ui/message_box.h"
#include "platform/ui/resources.h"

namespace history {

RangeError CheckColumnRange(const std::string& a, const std::string& b, int pageColumns, int* start, int* end) {
  // Accepts only digits, and fewer than six of them, so atoi cannot overflow. Leading zeros are
  // allowed: "00050" reads as 50.
  auto whole = [](const std::string& t) {
    if (t.empty()) return false;
    for (char c : t)
      if (c < '0' || c > '9') return false;
    return t.size() < 6;
  };
  if (!whole(a) || !whole(b)) return RangeError::NotInteger;
  const int s = std::atoi(a.c_str()), e = std::atoi(b.c_str());
  // The checks run in a fixed order, and the first failure is the one reported. Example: start
  // "50" and end "120" is OutOfRange; "50" and "60" on a 40-column page is BeyondPage.
  if (s < 1 || s > 100 || e < 1 || e > 100) return RangeError::OutOfRange;
  // A start after the end selects nothing the operator meant: refused rather than guessed.
  if (s > e) return RangeError::Reversed;
  // A start past the page's last result would select nothing shown, and leave whatever was
  // selected before for Delete, Send and Print: refused, saying how far the page goes.
  if (s > pageColumns) return RangeError::BeyondPage;
  *start = s;
  *end = e;
  return RangeError::None;
}

std::string RangeErrorText(RangeError e, int l, int pageColumns) {
  switch (e) {
    case RangeError::NotInteger:
      return PickText(l, "起点和终点请输入整数！", "Please input integer for start col. and end col.!",
                      "Por favor ingrese digitos para columna de iniciar e final!",
                      "Veuillez entrer un nombre entier pour la colonne de debut et la colonne de la fin!",
                      "Будь ласка, введіть ціле на початку і в кінці");
    case RangeError::OutOfRange:
      return PickText(l, "请输入有效数字(1-100)！", "Please input valid digits (1-100)!",
                      "Por favor ingrese digitos validos (1-100)!", "SVP,entrer des chiffres valides (1-100)!",
                      "Будь ласка, введіть цифри 1-100");
    case RangeError::Reversed:
      return PickText(l, "起点不能大于终点！", "The start column must not be after the end column!",
                      "¡La columna inicial no puede ser posterior a la final!",
                      "La colonne de début ne doit pas être après la colonne de fin!",
                      "Початкова колонка не може бути після кінцевої!");
    case RangeError::BeyondPage:
      return StrPrintf(PickText(l, "本页只有第1至%d列结果，请在此范围内选择起点！",
                                "This page shows results 1 to %d only: choose a start column in that range!",
                                "¡Esta página solo muestra los resultados 1 a %d: elija una columna de inicio en ese rango!",
                                "Cette page n'affiche que les résultats 1 à %d\u00A0: choisissez une colonne de début dans cette plage\u00A0!",
                                "На цій сторінці лише результати 1-%d: оберіть початкову колонку в цьому діапазоні!"),
                       pageColumns);
    // RangeError::None has no message and gives an empty string.
    default: return "";
  }
}

}  // namespace history

namespace {
// Positions are in dialog units. The keyboard button is owner-drawn and gets its bitmap in
// OnInitDialog.
ui::DialogTemplate SelTemplate() {
  const uint32_t V = ui::WS_VISIBLE, TS = ui::WS_TABSTOP;
  ui::DialogTemplate t = ScreenTemplate(160, 100);
  t.Add("Button", IDC_HS_FRAME, "", 6, 6, 148, 60, V | ui::BS_GROUPBOX);
  t.Add("Static", IDC_HS_START_LABEL, "Start:", 14, 20, 60, 12, V);
  t.Add("Static", IDC_HS_END_LABEL, "End:", 14, 42, 60, 12, V);
  t.Add("Edit", IDC_HS_START, "", 76, 18, 46, 14, V | TS | ui::WS_BORDER);
  t.Add("Edit", IDC_HS_END, "", 76, 40, 46, 14, V | TS | ui::WS_BORDER);
  t.Add("Button", ui::IDOK, "OK", 20, 74, 50, 18, V | TS);
  t.Add("Button", ui::IDCANCEL, "Cancel", 90, 74, 50, 18, V | TS);
  t.Add("Button", IDC_HS_KEYBOARD, "", 124, 18, 20, 13, V | TS | ui::BS_OWNERDRAW);
  return t;
}
}  // namespace

CHistorySel::CHistorySel(ui::Window* parent) : ui::Dialog(IDD_HISTORY_SEL, parent) {
  // The template is added to the resources only once, the first time a dialog is built; every
  // later dialog reuses it.
  if (!ui::Resources::FindDialog(IDD_HISTORY_SEL)) ui::Resources::AddDialog(IDD_HISTORY_SEL, SelTemplate());
}

// The two edits are not bound here: their texts are written in OnInitDialog and read in OnOK.
void CHistorySel::DoDataExchange(ui::DataExchange& dx) {
  ui::ExchangeControl(dx, IDC_HS_FRAME, frame_);
  ui::ExchangeControl(dx, ui::IDOK, ok_);
  ui::ExchangeControl(dx, ui::IDCANCEL, cancel_);
  ui::ExchangeControl(dx, IDC_HS_KEYBOARD, keyboard_);
}

bool CHistorySel::OnCommand(int id, int code, ui::Window* control) {
  // A click on the keyboard button opens the on-screen keyboard and is not passed on to the base
  // dialog.
  if (id == IDC_HS_KEYBOARD && code == ui::BN_CLICKED) {
    ShowOnScreenKeyboard();
    return true;
  }
  return ui::Dialog::OnCommand(id, code, control);
}

bool CHistorySel::OnInitDialog() {
  ui::Dialog::OnInitDialog();
  ui::ActOncePerDoubleTap(*this, {IDC_HS_KEYBOARD});
  ScaleDialogLayout(this);
  ApplyDialogFontToChildren(this, &SharedDialogFont());
  const int l = AppSettings.LanguageIndex;
  SetWindowText(PickText(l, "选择指定范围的数据", "Input data range", "Entrada rango del datos",
                         "Entrez les donnees de limites", "Виберіть необхідні дані"));
  SetDlgItemText(IDC_HS_START_LABEL, PickText(l, "起点:", "Start:", "Iniciar:", "Debut:", "Початкова точка:"));
  SetDlgItemText(IDC_HS_END_LABEL, PickText(l, "终点:", "End:", "Final:", "Fin:", "Кінцева точка:"));
  ok_.SetWindowText(PickText(l, "确定", "OK", "Aceptar", "OK", "OK"));
  cancel_.SetWindowText(PickText(l, "取消", "Cancel", "Cancelar", "Annuler", "Відміна"));
  // The edits show the columns the caller set before opening the dialog.
  SetDlgItemText(IDC_HS_START, std::to_string(startColumn));
  SetDlgItemText(IDC_HS_END, std::to_string(endColumn));
  frame_.SetBands(true, 6);
  ok_.SetBitmaps(399, 400, 487);
  cancel_.SetBitmaps(403, 404, 486);
  keyboard_.SetKeyBitmap(ui::Resources::LoadBitmap(274));
  keyboard_.SizeToContent();
  return true;
}

// On a refusal the message box is shown and the dialog stays open; `startColumn` and `endColumn`
// keep their earlier values.
void CHistorySel::OnOK() {
  int s = 0, e = 0;
  const history::RangeError err =
      history::CheckColumnRange(GetDlgItemText(IDC_HS_START), GetDlgItemText(IDC_HS_END), pageColumns, &s, &e);
  if (err != history::RangeError::None) {
    ui::MessageBox(this, history::RangeErrorText(err, AppSettings.LanguageIndex, pageColumns), "",
                   ui::MB_ICONEXCLAMATION);
    return;
  }
  startColumn = s;
  endColumn = e;
  EndDialog(ui::IDOK);
}

bool CHistorySel::OnEraseBkgnd(draw::DC& dc) {
  ui::Dialog::OnEraseBkgnd(dc);
  // Draws the dialog's frame over the background that the base class has erased.
  DrawDialogFrame(dc, this, 7);
  return true;
}

const draw::Brush* CHistorySel::OnCtlColor(draw::DC& dc, ui::Window* control, int ctlType) {
  // Static labels are drawn through TransparentLabel in a fixed colour; every other control keeps
  // the base colouring.
  if (ctlType == ui::CTLCOLOR_STATIC) return TransparentLabel(dc, draw::RGB(66, 85, 92));
  return ui::Dialog::OnCtlColor(dc, control, ctlType);
}
