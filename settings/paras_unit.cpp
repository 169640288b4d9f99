/*
 * Unit-setting screen: for each of fourteen parameter rows the operator picks a unit, where the
 * row offers a choice, and a number of decimals. kUnitScreenRows describes every row, and the
 * template, the data exchange and the handlers all walk it by row index. OnInitDialog fills the
 * lists from the stored unit row and the decimals in force, and remembers whether that row existed
 * and which units it held. Changing a unit resets that row's decimals to the default for the units
 * now chosen, and Default resets all rows. OK saves units, decimals and rescaled values in one
 * call, using the units held at opening as the previous ones.
 */
#include "settings/paras_unit.h"

#include "controls/screen_common.h"
#include "core/app_settings.h"
#include "core/dialog_layout.h"
#include "core/layout.h"
#include "core/value_format.h"
#include "platform/ui/data_exchange.h"
#include "platform/ui/message_box.h"
#include "platform/ui/resources.h"
#include "settings/limit_tables.h"

// Fields per row: caption, unit slot or -1, fixed unit text, unit combo id (0 when the unit is
// fixed), decimals combo id, and decimal slot. Decimal slots run 0 to 13 in row order, so each row
// owns its own decimals entry.
const UnitScreenRow kUnitScreenRows[14] = {
    {"WBC，LYM#，MID#，GRA#:", kUnitWBC, "", 1054, 1056, 0},
    {"LYM%，MID%，GRA%:", -1, "%", 0, 1059, 1},
    {"RBC:", kUnitRBC, "", 1055, 1057, 2},
    {"HGB:", kUnitHGB, "", 1089, 1091, 3},
    {"HCT:", kUnitHCT, "", 1095, 1096, 4},
    {"MCV:", -1, "fL", 0, 1058, 5},
    {"MCH:", -1, "pg", 0, 1093, 6},
    {"MCHC:", kUnitMCHC, "", 1090, 1092, 7},
    {"RDW-SD:", -1, "fL", 0, 1097, 8},
    {"RDW-CV:", -1, "%", 0, 1094, 9},
    {"PLT:", kUnitPLT, "", 1047, 1048, 10},
    {"MPV:", -1, "fL", 0, 1049, 11},
    {"PCT:", kUnitPCT, "", 1098, 1099, 12},
    {"PDW，P-LCR:", -1, "%", 0, 1100, 13},
};

// Slot 12 (the PCT row) offers decimals starting at 1, and slot 4 (HCT) offers four choices. PCT
// therefore lists 1 to 3, HCT lists 0 to 3, and every other row lists 0 to 2.
int FirstDecimalOffered(int slot) { return slot == 12 ? 1 : 0; }
int DecimalsOffered(int slot) { return slot == 4 ? 4 : 3; }

namespace {

// Lays out three headings over fourteen rows 15 units apart. Each row has a caption, either a unit
// combo or a fixed unit label, and a decimals combo; OK, Cancel and Default stand at the right.
ui::DialogTemplate ParasUnitTemplate() {
  const uint32_t V = ui::WS_VISIBLE, B = V | ui::WS_TABSTOP;
  const uint32_t CB = B | ui::CBS_DROPDOWNLIST | ui::WS_VSCROLL;
  ui::DialogTemplate t = ScreenTemplate(300, 240);
  t.caption = "Unit Setting";
  t.Add("Button", IDC_PU_FRAME, "", 4, 2, 222, 234, V | ui::BS_GROUPBOX);
  // The headings have two lines of room: a long one ("Знаків після коми") goes onto its second
  // line between words instead of being drawn smaller, which would draw its row of headings and
  // the column of row captions under "Item" smaller with it.
  t.Add("Static", IDC_PU_ITEM_HEAD, "Item", 10, 4, 90, 19, V);
  t.Add("Static", IDC_PU_UNIT_HEAD, "Unit", 112, 4, 60, 19, V);
  t.Add("Static", IDC_PU_DECIMAL_HEAD, "Decimal figure", 172, 4, 52, 19, V);
  for (int r = 0; r < 14; ++r) {
    const UnitScreenRow& row = kUnitScreenRows[r];
    const int y = 24 + r * 15;
    t.Add("Static", IDC_PU_ROW_LABEL_FIRST + r, row.label, 10, y + 2, 100, 8, V);
    // Fixed unit labels take the id IDC_PU_FIXED_UNIT_FIRST + row, so they exist only for rows
    // whose unit combo id is 0.
    if (row.unitComboId != 0) t.Add("ComboBox", row.unitComboId, "", 112, y, 56, 80, CB);
    else t.Add("Static", IDC_PU_FIXED_UNIT_FIRST + r, row.fixedUnit, 114, y + 2, 50, 8, V);
    t.Add("ComboBox", row.decimalsComboId, "", 176, y, 40, 80, CB);
  }
  t.Add("Button", ui::IDOK, "OK", 236, 40, 56, 30, B);
  t.Add("Button", ui::IDCANCEL, "Cancel", 236, 90, 56, 30, B);
  t.Add("Button", IDC_PU_DEFAULT, "Default", 236, 140, 56, 30, B);
  return t;
}

}  // namespace

CParasUnit::CParasUnit(ui::Window* parent) : ui::Dialog(IDD_PARAS_UNIT, parent) {
  if (!ui::Resources::FindDialog(IDD_PARAS_UNIT)) ui::Resources::AddDialog(IDD_PARAS_UNIT, ParasUnitTemplate());
}

void CParasUnit::DoDataExchange(ui::DataExchange& dx) {
  ui::ExchangeControl(dx, IDC_PU_FRAME, frame_);
  ui::ExchangeControl(dx, ui::IDOK, ok_);
  ui::ExchangeControl(dx, ui::IDCANCEL, cancel_);
  ui::ExchangeControl(dx, IDC_PU_DEFAULT, default_);
  for (int r = 0; r < 14; ++r) {
    // units_ is indexed by row, not by unit slot; entries for fixed-unit rows are never bound.
    if (kUnitScreenRows[r].unitComboId != 0) ui::ExchangeControl(dx, kUnitScreenRows[r].unitComboId, units_[r]);
    ui::ExchangeControl(dx, kUnitScreenRows[r].decimalsComboId, decimals_[r]);
  }
}

bool CParasUnit::OnInitDialog() {
  ui::Dialog::OnInitDialog();
  ui::ActOncePerDoubleTap(*this, {ui::IDOK});
  ScaleDialogLayout(this);
  settings::UnitRow row;
  // rowExisted_ is passed on to the save, which is told whether a stored row is already there.
  rowExisted_ = settings::ReadUnitRow(conn_, &row);
  for (int r = 0; r < 14; ++r) {
    const UnitScreenRow& def = kUnitScreenRows[r];
    if (def.unitSlot >= 0) {
      CXPComboBox& box = units_[r];
      box.ResetContent();
      for (const std::string& u : settings::UnitChoices(def.unitSlot)) box.AddString(u);
      // With no stored row every unit reads as empty, and the first choice is selected.
      const std::string& stored = rowExisted_ ? row.units[def.unitSlot] : std::string();
      int at = stored.empty() ? 0 : box.FindStringExact(-1, stored);
      // A stored unit the list does not offer stays what it is until the operator picks another.
      if (at < 0) at = box.AddString(stored);
      box.SetCurSel(at);
      box.SetBitmaps(393, 394, 396);
    }
    CXPComboBox& dec = decimals_[r];
    dec.ResetContent();
    const int first = FirstDecimalOffered(def.decimalSlot);
    // Entry k shows first + k, so a list position and the decimal count it stands for differ by
    // FirstDecimalOffered. For PCT, position 0 means 1 decimal.
    for (int k = 0; k < DecimalsOffered(def.decimalSlot); ++k) dec.AddString(StrPrintf("%d", first + k));
    // Preselects the decimal count currently in force. A count outside the offered range leaves
    // the list with no selection.
    SelectDecimals(r, UnitDecimals[def.decimalSlot]);
    dec.SetBitmaps(393, 394, 396);
  }
  // The previous units are what the row held (an empty column counts as the base unit).
  previous_ = rowExisted_ ? row.units : UnitTextSet{};
  const int l = AppSettings.LanguageIndex;
  SetWindowText(PickText(l, "单位设置", "Unit Setting", "Ajuste de unidades", "Réglage des unités", "Налаштування одиниць"));
  SetDlgItemText(IDC_PU_ITEM_HEAD, PickText(l, "项目", "Item", "Elemento", "Element", "Параметр"));
  SetDlgItemText(IDC_PU_UNIT_HEAD, PickText(l, "单位", "Unit", "Unidad", "Unité", "Одиниця"));
  SetDlgItemText(IDC_PU_DECIMAL_HEAD, PickText(l, "小数位数", "Decimal figure", "Decimales", "Décimales", "Знаків після коми"));
  ok_.SetWindowText(PickText(l, "确定", "OK", "Aceptar", "OK", "OK"));
  cancel_.SetWindowText(PickText(l, "取消", "Cancel", "Cancelar", "Annuler", "Скасувати"));
  default_.SetWindowText(PickText(l, "默认", "Default", "Predeterminado", "Par défaut", "За замовчуванням"));
  if (AppSettings.PlatformFlag) ApplyDialogFontToChildren(this, &SharedDialogFont());
  ok_.SetBitmaps(466, 465, 464);
  cancel_.SetBitmaps(472, 471, 470);
  default_.SetBitmaps(469, 468, 467);
  frame_.SetBands(true, 15);
  return true;
}

// Collects the selected unit text for each unit slot. Slots of fixed-unit rows keep their default
// value, and a combo with no selection gives an empty string.
UnitTextSet CParasUnit::ChosenUnits() const {
  UnitTextSet u;
  for (int r = 0; r < 14; ++r) {
    const int slot = kUnitScreenRows[r].unitSlot;
    if (slot < 0) continue;
    const int sel = units_[r].GetCurSel();
    u[slot] = sel >= 0 ? units_[r].GetLBText(sel) : std::string();
  }
  return u;
}

void CParasUnit::SelectDecimals(int r, int count) {
  const int slot = kUnitScreenRows[r].decimalSlot;
  // Maps a decimal count to its list position. For PCT (first offered 1), a count of 2 gives
  // position 1. A count of 0 gives -1 and clears the selection, as does any count at or past the
  // number offered.
  const int pos = count - FirstDecimalOffered(slot);
  decimals_[r].SetCurSel(pos >= 0 && pos < DecimalsOffered(slot) ? pos : -1);
}

void CParasUnit::OnDefault() {
  // The defaults are computed from the units chosen on screen, not the stored ones, so unsaved
  // unit changes count. All fourteen rows are reset.
  const auto d = DefaultUnitDecimals(ChosenUnits());
  for (int r = 0; r < 14; ++r) SelectDecimals(r, d[kUnitScreenRows[r].decimalSlot]);
}

void CParasUnit::OnUnitChanged(int r) {
  // Only the row whose unit changed is reset; decimals the operator set on other rows stay as they
  // are.
  const auto d = DefaultUnitDecimals(ChosenUnits());
  SelectDecimals(r, d[kUnitScreenRows[r].decimalSlot]);
}

void CParasUnit::OnOK() {
  settings::UnitRow chosen;
  chosen.units = ChosenUnits();
  for (int r = 0; r < 14; ++r) {
    const int slot = kUnitScreenRows[r].decimalSlot;
    const int sel = decimals_[r].GetCurSel();
    // A row with no decimals selected keeps the count in force. Otherwise the count is the
    // position plus the first offered, so PCT at position 2 saves 3.
    chosen.decimals[slot] = sel >= 0 ? sel + FirstDecimalOffered(slot) : UnitDecimals[slot];
  }
  // The row, the decimals in force and the rescaled values change together or not at all; a
  // failure has been reported by the data layer and the screen stays open.
  if (!settings::SaveUnitsAndRescale(conn_, previous_, chosen, rowExisted_)) return;
  // After a save, a stored row exists and holds the chosen units, so these become the previous
  // units for any later save.
  rowExisted_ = true;
  previous_ = chosen.units;
  conn_.Disconnect();
  ui::MessageBox(this, settings::SettingSavedText(AppSettings.LanguageIndex), "", ui::MB_ICONINFORMATION);
  EndDialog(ui::IDOK);
}

void CParasUnit::OnCancel() {
  conn_.Disconnect();
  EndDialog(ui::IDCANCEL);
}

bool CParasUnit::OnCommand(int id, int code, ui::Window* control) {
  if (id == IDC_PU_DEFAULT && code == ui::BN_CLICKED) {
    OnDefault();
    return true;
  }
  // A selection change is matched against the unit combo ids. Decimals combos find no match and
  // fall through to the base dialog.
  if (code == ui::CBN_SELCHANGE)
    for (int r = 0; r < 14; ++r)
      if (kUnitScreenRows[r].unitComboId == id) {
        OnUnitChanged(r);
        return true;
      }
  return ui::Dialog::OnCommand(id, code, control);
}

bool CParasUnit::PreTranslateMessage(ui::Message& msg) {
  // Keys that IsEnterOrEscapeKey matches are consumed here instead of reaching the base dialog.
  if (IsEnterOrEscapeKey(msg)) return true;
  return ui::Dialog::PreTranslateMessage(msg);
}

bool CParasUnit::OnEraseBkgnd(draw::DC& dc) {
  ui::Dialog::OnEraseBkgnd(dc);
  DrawDialogFrame(dc, this, kDialogFrameWidth);
  return true;
}

const draw::Brush* CParasUnit::OnCtlColor(draw::DC& dc, ui::Window* control, int ctlType) {
  // Static labels are drawn through TransparentLabel with this text colour; all other control
  // types keep the base colours.
  if (ctlType == ui::CTLCOLOR_STATIC) return TransparentLabel(dc, draw::RGB(66, 85, 92));
  return ui::Dialog::OnCtlColor(dc, control, ctlType);
}

void CParasUnit::OnDestroy() {
  // Closes the connection also when the screen is destroyed without OK or Cancel.
  conn_.Disconnect();
  ui::Dialog::OnDestroy();
}
