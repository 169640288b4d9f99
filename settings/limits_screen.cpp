/*
 * Runs the limits screen for one table: a row of ten group radios above two columns of ten
 * parameters, each with a low edit, a high edit and a unit label. The template is built in code
 * and registered once per dialog id, and the column frame ids differ between the normal and the
 * pathology table. Choosing a group reloads pairs_ from the database and rewrites the edits. Save
 * checks the edits through CheckLimitEntries and writes them for group_, Send hands the raw texts
 * and pairs_ to SendLimitsToLis, and rowExists_ tells Save whether to insert or update.
 * LayOutGroupRows refits the radios to the measured width of their names.
 */
#include "settings/limits_screen.h"

#include <algorithm>
#include <memory>

#include "controls/screen_common.h"
#include "core/look.h"
#include "core/app_settings.h"
#include "core/dialog_layout.h"
#include "core/layout.h"
#include "core/lis_link_state.h"
#include "core/value_format.h"
#include "measurement/flagging.h"
#include "platform/sys/shell_open.h"
#include "platform/ui/data_exchange.h"
#include "platform/ui/message_box.h"
#include "platform/ui/resources.h"

namespace {

// Screen order: the low edit of each parameter.
const int kLowEditIds[20] = {1273, 1275, 1277, 1279, 1281, 1283, 1285, 1297, 1299, 1311,
                             1305, 1303, 1301, 1309, 1307, 1287, 1289, 1291, 1293, 1295};
// Names in screen order, the same order as kLowEditIds and the unit labels. The high edit of
// parameter p is kLowEditIds[p] + 1 in the template, ShowLimits and ReadEdits alike.
const char* const kNames[20] = {"WBC", "LYM#", "MID#", "GRA#", "LYM%",   "MID%",   "GRA%", "RBC", "HGB", "HCT",
                                "MCV", "MCH",  "MCHC", "RDW-SD", "RDW-CV", "PLT", "MPV",  "PDW", "PCT", "P-LCR"};
// Which parameter (screen order) stands in each row of the left and the right column.
const int kLeftRows[10] = {0, 1, 2, 3, 4, 5, 6, 15, 16, 18};
// Together the two lists place each of the 20 parameters once. Row r of the left column holds
// kLeftRows[r], so PLT (15) stands eighth on the left.
const int kRightRows[10] = {7, 8, 9, 10, 11, 12, 13, 14, 17, 19};

// Each table gets its own pair of column frame ids; every other id in the template is shared.
int FrameLeft(settings::LimitTable t) { return t == settings::LimitTable::kNormal ? 1678 : 1684; }
int FrameRight(settings::LimitTable t) { return t == settings::LimitTable::kNormal ? 1982 : 1987; }

}  // namespace

// displayIndex must be a screen-order index from 0 to 19.
int LimitLowEditId(int displayIndex) { return kLowEditIds[displayIndex]; }

ui::DialogTemplate LimitsScreenTemplate(settings::LimitTable table) {
  const uint32_t V = ui::WS_VISIBLE, TS = ui::WS_TABSTOP, B = V | TS;
  const uint32_t E = B | ui::WS_BORDER | ui::ES_AUTOHSCROLL;
  ui::DialogTemplate t = ScreenTemplate(320, 240);
  t.Add("Button", IDC_LIM_GROUP_FRAME, "", 4, 2, 312, 42, V | ui::BS_GROUPBOX);
  // Two rows of five radios, one line high each. The widths here suit the English names; the
  // screen lays them out again to the names of its language (LayOutGroupRows), in three rows
  // when two do not hold them, so that every name stands on one line at the dialog's font.
  const int rowW[2][5] = {{44, 76, 72, 58, 56}, {41, 67, 64, 71, 63}};
  // Each radio's x is 7 plus the widths of the radios before it in its row. For example, k = 7 is
  // third in row two, at 7 + 41 + 67 = 115 and 64 wide. Only the first radio carries WS_GROUP, so
  // the ten form one group up to the left column frame, the next control with WS_GROUP.
  for (int k = 0; k < 10; ++k) {
    const int row = k / 5;
    int x = 7;
    for (int c = 0; c < k % 5; ++c) x += rowW[row][c];
    t.Add("Button", IDC_LIM_GROUP_FIRST + k, measurement::GroupName(k, 1), x, row == 0 ? 8 : 26, rowW[row][k % 5], 12,
          B | ui::BS_AUTORADIOBUTTON | (k == 0 ? ui::WS_GROUP : 0u));
  }
  const int frameX[2] = {4, 162};
  const int headerIds[2][3] = {{1662, 1679, 1680}, {1663, 1681, 1682}};
  const int frameIds[2] = {FrameLeft(table), FrameRight(table)};
  for (int c = 0; c < 2; ++c) {
    const int x = frameX[c];
    t.Add("Button", frameIds[c], "", x, 46, 154, 157, V | ui::BS_GROUPBOX | (c == 0 ? ui::WS_GROUP : 0u));
    t.Add("Static", headerIds[c][0], "Item", x + 4, 51, 36, 8, V);
    t.Add("Static", headerIds[c][1], "Low", x + 42, 51, 36, 8, V);
    t.Add("Static", headerIds[c][2], "High", x + 80, 51, 36, 8, V);
    const int* rows = c == 0 ? kLeftRows : kRightRows;
    for (int r = 0; r < 10; ++r) {
      // Row r sits at y 61 + 14r and is 12 high, so the tenth row ends at 199, inside the frame's
      // 46 to 203. The name, low, high and unit start 4, 42, 80 and 118 units into the column.
      const int p = rows[r], y = 61 + r * 14;
      t.Add("Static", IDC_LIM_NAME_FIRST + p, kNames[p], x + 4, y + 2, 36, 8, V);
      t.Add("Edit", kLowEditIds[p], "", x + 42, y, 36, 12, E);
      t.Add("Edit", kLowEditIds[p] + 1, "", x + 80, y, 36, 12, E);
      t.Add("Static", IDC_LIM_UNIT_FIRST + p, "", x + 118, y + 2, 34, 8, V);
    }
  }
  t.Add("Button", IDC_LIM_SEND, "Send(&E)", 8, 206, 60, 28, B | ui::WS_GROUP);
  t.Add("Button", IDC_LIM_SAVE, "Save(&S)", 74, 206, 60, 28, B);
  t.Add("Button", IDC_LIM_HELP, "Help(&H)", 140, 206, 60, 28, B);
  // In the button row, between Help and Exit: clear of the group frames' lines.
  t.Add("Button", IDC_LIM_KEYBOARD, "KBD", 212, 213, 24, 14, B);
  t.Add("Button", ui::IDCANCEL, "Exit(&X)", 250, 206, 60, 28, B);
  return t;
}

CLimitsScreen::CLimitsScreen(settings::LimitTable table, int dialogId, ui::Window* parent)
    : ui::Dialog(dialogId, parent), table_(table), leftFrameId_(FrameLeft(table)), rightFrameId_(FrameRight(table)) {
  // The template is registered once per dialog id, so both tables can use this class under
  // different ids.
  if (!ui::Resources::FindDialog(dialogId)) ui::Resources::AddDialog(dialogId, LimitsScreenTemplate(table));
}

void CLimitsScreen::DoDataExchange(ui::DataExchange& dx) {
  ui::ExchangeControl(dx, IDC_LIM_GROUP_FRAME, groupFrame_);
  ui::ExchangeControl(dx, leftFrameId_, leftFrame_);
  ui::ExchangeControl(dx, rightFrameId_, rightFrame_);
  for (int k = 0; k < 10; ++k) ui::ExchangeControl(dx, IDC_LIM_GROUP_FIRST + k, groupButtons_[k]);
  ui::ExchangeControl(dx, IDC_LIM_SEND, send_);
  ui::ExchangeControl(dx, IDC_LIM_SAVE, save_);
  ui::ExchangeControl(dx, IDC_LIM_HELP, help_);
  ui::ExchangeControl(dx, ui::IDCANCEL, exit_);
  ui::ExchangeControl(dx, IDC_LIM_KEYBOARD, keyboard_);
}

bool CLimitsScreen::OnInitDialog() {
  ui::Dialog::OnInitDialog();
  ui::ActOncePerDoubleTap(*this, {IDC_LIM_SEND, IDC_LIM_SAVE, IDC_LIM_HELP, IDC_LIM_KEYBOARD});
  ScaleDialogLayout(this);
  // Group 0 is loaded at once so its limits show on opening, and its radio is checked at the end
  // to match.
  group_ = 0;
  LoadGroup(0);
  settings::LoadLimitUnitTexts(conn_, units_);
  for (int i = 0; i < 20; ++i) SetDlgItemText(IDC_LIM_UNIT_FIRST + i, units_[i]);
  const int l = AppSettings.LanguageIndex;
  for (int c = 0; c < 2; ++c) {
    SetDlgItemText(c == 0 ? 1662 : 1663, PickText(l, "项目", "Item", "Elemento", "Element", "Параметр"));
    SetDlgItemText(c == 0 ? 1679 : 1681, PickText(l, "下限", "Low", "Bajo", "Bas", "Нижня"));
    SetDlgItemText(c == 0 ? 1680 : 1682, PickText(l, "上限", "High", "Alto", "Haut", "Верхня"));
  }
  for (int k = 0; k < 10; ++k) groupButtons_[k].SetWindowText(measurement::GroupName(k, l));
  send_.SetWindowText(PickText(l, "发送(&E)", "Send(&E)", "Enviar(&E)", "Envoyer(&E)", "Надіслати(&E)"));
  save_.SetWindowText(PickText(l, "保存(&S)", "Save(&S)", "Guardar(&S)", "Enregistrer(&S)", "Зберегти(&S)"));
  help_.SetWindowText(PickText(l, "帮助(&H)", "Help(&H)", "Ayuda(&H)", "Aide(&H)", "Довідка(&H)"));
  exit_.SetWindowText(ExitButtonText(l));
  send_.SetBitmaps(466, 465, 464);
  save_.SetBitmaps(469, 468, 467);
  help_.SetBitmaps(469, 468, 467);
  exit_.SetBitmaps(472, 471, 470);
  leftFrame_.SetSectionCount(11);
  rightFrame_.SetSectionCount(11);
  // The shared font is applied before LayOutGroupRows, which measures each name with its radio's
  // font.
  if (AppSettings.PlatformFlag) ApplyDialogFontToChildren(this, &SharedDialogFont());
  LayOutGroupRows();
  // Both checked and SetCheck are set, and the radio is then invalidated so the change shows.
  groupButtons_[0].checked = true;
  groupButtons_[0].SetCheck(1);
  groupButtons_[0].Invalidate();
  keyboard_.UseKeyboardPicture();
  return true;
}

// Returns an empty vector when there are no needs or they exceed room. Otherwise each width is its
// need plus an even share of the spare room, with the first extra % n widths getting one unit
// more. Example: needs of 40, 50 and 30 in a room of 130 leave 10 spare, split into shares of 3
// with one extra for the first, giving 44, 53 and 33, which sum to 130.
std::vector<int> ShareRowWidths(const std::vector<int>& needs, int room) {
  int total = 0;
  for (int n : needs) total += n;
  if (needs.empty() || total > room) return {};
  std::vector<int> widths = needs;
  const int n = static_cast<int>(needs.size()), extra = room - total;
  for (int i = 0; i < n; ++i) widths[i] += extra / n + (i < extra % n ? 1 : 0);
  return widths;
}

// First tries fixed rows of perRow names in order and keeps them if every row fits room; perRow 0
// goes straight to the greedy fill. Example: ten names of 60 in a room of 280 with perRow 5 need
// 300 per row, so the greedy fill gives rows of 4, 4 and 2.
std::vector<std::vector<int>> GroupRadioRows(const std::vector<int>& needs, int room, size_t perRow) {
  const int n = static_cast<int>(needs.size());
  std::vector<std::vector<int>> rows;
  bool fits = perRow > 0;
  for (int i = 0; fits && i < n; i += static_cast<int>(perRow)) {
    std::vector<int> row;
    int total = 0;
    for (int k = i; k < std::min(n, i + static_cast<int>(perRow)); ++k) row.push_back(k), total += needs[k];
    fits = total <= room;
    rows.push_back(row);
  }
  if (fits) return rows;
  // As many to a row as it holds, in order; a name wider than the row stands alone.
  rows.clear();
  int used = 0;
  for (int k = 0; k < n; ++k) {
    // A row is closed only when it already holds a name, so an oversize name is placed instead of
    // opening empty rows.
    if (rows.empty() || (!rows.back().empty() && used + needs[k] > room)) rows.emplace_back(), used = 0;
    rows.back().push_back(k);
    used += needs[k];
  }
  return rows;
}

void CLimitsScreen::LayOutGroupRows() {
  std::unique_ptr<draw::DC> dc = GetDC();
  // Nothing is moved when no device context can be had or the frame has not been created.
  if (!dc || !groupFrame_.IsWindow()) return;
  const ui::Rect frame = groupFrame_.GetRectInParent();
  const ui::Rect first = groupButtons_[0].GetRectInParent();
  // As far from the frame's right line as the first radio stands from its left one.
  const int room = frame.right - (first.left - frame.left) - first.left;
  // Where a radio's name starts, as the radio lays out its mark and the gap after it.
  const int nameLeft =
      LayOutMark(*dc, ui::Rect(0, 0, first.Width(), first.Height()), "", *groupButtons_[0].GetFont(),
                 CurrentLook().scale)
          .textRoom.left;
  std::vector<int> needs;
  for (CXPRadioButton& radio : groupButtons_) {
    dc->SelectFont(*radio.GetFont());
    ui::Rect text(0, 0, 10000, 0);
    dc->DrawText(radio.GetWindowText(), &text, draw::kDtSingleLine | draw::kDtCalcRect);
    // The mark and its gap, the name and a blank before the next mark.
    needs.push_back(nameLeft + text.Width() + dc->GetTextExtent(" ").cx);
  }
  const std::vector<std::vector<int>> rows = GroupRadioRows(needs, room, 5);
  // Two rows stand where the template puts them; more share the frame's height below the first.
  std::vector<int> tops;
  int height = first.Height();
  // With one or two rows, the template's tops for radios 0 and 5 are reused at full height.
  if (rows.size() <= 2) {
    tops = {first.top, groupButtons_[5].GetRectInParent().top};
  } else {
    // lowest keeps half the top inset free above the frame's bottom. The rows then share the space
    // from the first top down to it, each no taller than a template radio. Example: a first top of
    // 20, a frame from 4 to 90 and three rows give lowest 82 and a height of at most 62 / 3 = 20.
    const int lowest = frame.bottom - (first.top - frame.top) / 2;
    height = std::min(height, (lowest - first.top) / static_cast<int>(rows.size()));
    for (size_t r = 0; r < rows.size(); ++r) tops.push_back(first.top + static_cast<int>(r) * height);
  }
  for (size_t r = 0; r < rows.size(); ++r) {
    std::vector<int> rowNeeds;
    for (int k : rows[r]) rowNeeds.push_back(needs[k]);
    std::vector<int> widths = ShareRowWidths(rowNeeds, room);
    // A row whose needs exceed room can only hold a single oversize name, and it is given room
    // split evenly.
    if (widths.empty()) widths.assign(rows[r].size(), room / static_cast<int>(rows[r].size()));
    int x = first.left;
    for (size_t i = 0; i < rows[r].size(); ++i) {
      groupButtons_[rows[r][i]].MoveWindow(ui::Rect(x, tops[r], x + widths[i], tops[r] + height));
      x += widths[i];
    }
  }
}

void CLimitsScreen::LoadGroup(int kind) {
  // group_ is set before the read, so Save and Send act on this kind even when no row is stored
  // for it.
  group_ = kind;
  // rowExists_ is set here and in Save but never cleared here, so once a kind has been read or
  // saved it is updated rather than inserted.
  if (settings::LoadLimitsOfGroup(conn_, table_, kind, pairs_)) rowExists_[kind] = true;
  ShowLimits();
}

void CLimitsScreen::ShowLimits() {
  for (int p = 0; p < 20; ++p) {
    // %g drops trailing zeros, so 4 shows as 4 and 10.50 as 10.5.
    SetDlgItemText(kLowEditIds[p], StrPrintf("%g", pairs_[2 * p]));
    SetDlgItemText(kLowEditIds[p] + 1, StrPrintf("%g", pairs_[2 * p + 1]));
  }
}

void CLimitsScreen::ReadEdits(std::string texts[40]) const {
  for (int p = 0; p < 20; ++p) {
    // The texts are read raw, in screen order, with the low at 2p and the high at 2p + 1, which is
    // the layout CheckLimitEntries expects.
    texts[2 * p] = GetDlgItemText(kLowEditIds[p]);
    texts[2 * p + 1] = GetDlgItemText(kLowEditIds[p] + 1);
  }
}

void CLimitsScreen::Save() {
  std::string texts[40];
  ReadEdits(texts);
  float checked[40];
  const int l = AppSettings.LanguageIndex;
  // checked is filled only when every entry passes. On a refusal pairs_ is left as it was and
  // keeps the last values loaded or accepted.
  const std::string refused = settings::CheckLimitEntries(texts, l, checked);
  if (!refused.empty()) {
    ui::MessageBox(this, refused, "", ui::MB_ICONWARNING);
    return;
  }
  for (int i = 0; i < 40; ++i) pairs_[i] = checked[i];
  // A failed statement has been reported by the data layer: no confirmation, and a row that was
  // not inserted is not taken for one.
  if (!settings::SaveLimitsOfGroup(conn_, table_, group_, pairs_, rowExists_[group_])) return;
  // From now on this group is saved with an update.
  rowExists_[group_] = true;
  ui::MessageBox(this, settings::SettingSavedText(l), "", ui::MB_ICONINFORMATION);
}

void CLimitsScreen::Send() {
  std::string texts[40];
  ReadEdits(texts);
  const settings::LimitsSendReport r = settings::SendLimitsToLis(
      conn_, lisPort_, table_, group_, LisLinkState.LinkKind, units_, texts, AppSettings.LanguageIndex, pairs_);
  // Without its serial port the screen cannot send until it is opened again.
  if (r.outcome == settings::LimitsSendOutcome::PortFailed) send_.EnableWindow(false);
  // The report's message and icon are shown whatever the outcome.
  ui::MessageBox(this, r.message, "", r.icon);
}

void CLimitsScreen::Help() {
  static const char* const kFiles[5] = {"Quorvex.chm", "QuorvexEN.chm", "QuorvexSP.chm", "QuorvexFH.chm",
                                        "QuorvexUA.chm"};
  // Language indexes above 4 fall back to the second file.
  const int l = AppSettings.LanguageIndex <= 4 ? AppSettings.LanguageIndex : 1;
  sys::ShellOpen(AppSettings.ProgramFolder + kFiles[l]);
}

bool CLimitsScreen::OnCommand(int id, int code, ui::Window* control) {
  if (code != ui::BN_CLICKED) return ui::Dialog::OnCommand(id, code, control);
  if (id >= IDC_LIM_GROUP_FIRST && id < IDC_LIM_GROUP_FIRST + 10) {
    LoadGroup(id - IDC_LIM_GROUP_FIRST);  // edits of the group shown before are dropped
    return true;
  }
  switch (id) {
    case IDC_LIM_SAVE: Save(); return true;
    case IDC_LIM_SEND: Send(); return true;
    case IDC_LIM_HELP: Help(); return true;
    case IDC_LIM_KEYBOARD: ShowOnScreenKeyboard(); return true;
    default: return ui::Dialog::OnCommand(id, code, control);
  }
}

bool CLimitsScreen::PreTranslateMessage(ui::Message& msg) {
  if (IsEnterOrEscapeKey(msg)) return true;
  return ui::Dialog::PreTranslateMessage(msg);
}

bool CLimitsScreen::OnEraseBkgnd(draw::DC& dc) {
  ui::Dialog::OnEraseBkgnd(dc);
  DrawDialogFrame(dc, this, kDialogFrameWidth);
  return true;
}

const draw::Brush* CLimitsScreen::OnCtlColor(draw::DC& dc, ui::Window* control, int ctlType) {
  // Static labels take the brush that TransparentLabel returns for this colour; other controls
  // keep the dialog's handling.
  if (ctlType == ui::CTLCOLOR_STATIC) return TransparentLabel(dc, draw::RGB(66, 85, 92));
  return ui::Dialog::OnCtlColor(dc, control, ctlType);
}

void CLimitsScreen::OnDestroy() {
  // The connection is closed before the base dialog is torn down.
  conn_.Disconnect();
  ui::Dialog::OnDestroy();
}
