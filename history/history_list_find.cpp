/*
 * Builds the history search dialog, collects its fields, and turns them into a search condition.
 * The layout is built in code and registered under IDD_HISTORY_FIND the first time the dialog is
 * made. OnInitDialog fills the labels in the chosen language and loads the sex, department, year,
 * month and day lists. OnOK reads the controls into `fields` before Accept runs. Accept builds the
 * condition and counts its rows, either through the `countRows` hook or with its own count query.
 * Only a condition that matches rows is kept in `condition` and `recordCount`, and only then does
 * the dialog close.
 */
#include "history/history_list_find.h"

#include "controls/screen_common.h"
#include "core/app_settings.h"
#include "core/dialog_layout.h"
#include "core/field_read.h"
#include "core/layout.h"
#include "core/value_format.h"
#include "platform/sys/clock.h"
#include "platform/ui/controls/controls.h"
#include "platform/ui/data_exchange.h"
#include "platform/ui/message_box.h"
#include "platform/ui/resources.h"

namespace {

// The first six label the two-column field rows; the last two label the start and end date rows.
const int kLabelIds[8] = {1562, 1563, 1564, 1571, 1572, 1573, 1696, 1697};
// The eight lists, skinned alike.
const int kComboIds[8] = {IDC_HF_SEX,   IDC_HF_DEPT,  IDC_HF_START_Y, IDC_HF_START_M,
                          IDC_HF_START_D, IDC_HF_END_Y, IDC_HF_END_M,   IDC_HF_END_D};

ui::DialogTemplate FindTemplate() {
  const uint32_t V = ui::WS_VISIBLE, TS = ui::WS_TABSTOP;
  ui::DialogTemplate t = ScreenTemplate(300, 200);
  t.Add("Button", IDC_HF_FRAME, "", 6, 6, 288, 160, V | ui::BS_GROUPBOX);
  t.Add("Button", IDC_HF_DATE_FRAME, "", 9, 82, 282, 56, V | ui::BS_GROUPBOX);
  const int edits[6] = {IDC_HF_SAMPLE, IDC_HF_NAME, IDC_HF_SEX, IDC_HF_MEDICAL, IDC_HF_BED, IDC_HF_DEPT};
  for (int i = 0; i < 6; ++i) {
    // Even-numbered fields go in the left column and odd ones in the right, three rows 22 units
    // apart; i = 3 gives x = 154, y = 38.
    const int x = i % 2 == 0 ? 12 : 154, y = 16 + (i / 2) * 22;
    t.Add("Static", kLabelIds[i], "", x, y + 2, 50, 12, V);
    // Sex and department are drop-down lists, so their height of 80 includes the open list; the
    // other fields are bordered edits 14 high.
    const bool combo = edits[i] == IDC_HF_SEX || edits[i] == IDC_HF_DEPT;
    t.Add(combo ? "ComboBox" : "Edit", edits[i], "", x + 52, y, 80, combo ? 80 : 14,
          V | TS | (combo ? ui::CBS_DROPDOWN : ui::WS_BORDER));
  }
  const int dates[6] = {IDC_HF_START_Y, IDC_HF_START_M, IDC_HF_START_D, IDC_HF_END_Y, IDC_HF_END_M, IDC_HF_END_D};
  for (int i = 0; i < 6; ++i) {
    // The first three boxes are the start year, month and day at y = 90, and the last three are
    // the end date at y = 118. Each row gets its label once, at i % 3 == 0.
    const int y = i < 3 ? 90 : 118;
    if (i % 3 == 0) t.Add("Static", kLabelIds[6 + i / 3], "", 12, y + 2, 60, 12, V);
    t.Add("ComboBox", dates[i], "", 76 + (i % 3) * 70, y, 56, 90, V | TS | ui::CBS_DROPDOWN);
    t.Add("Static", kSearchDateUnitIds[i], "", 134 + (i % 3) * 70, y + 2, 10, 12, V);
  }
  t.Add("Button", IDC_HF_KEYBOARD, "", 262, 176, 20, 13, V | TS | ui::BS_OWNERDRAW);
  t.Add("Button", ui::IDOK, "OK", 70, 174, 60, 20, V | TS);
  t.Add("Button", ui::IDCANCEL, "Cancel", 170, 174, 60, 20, V | TS);
  return t;
}

}  // namespace

CHistoryListFind::CHistoryListFind(ui::Window* parent) : ui::Dialog(IDD_HISTORY_FIND, parent) {
  // The template is added only when no dialog with this id is registered yet, so later instances
  // reuse it.
  if (!ui::Resources::FindDialog(IDD_HISTORY_FIND)) ui::Resources::AddDialog(IDD_HISTORY_FIND, FindTemplate());
}

void CHistoryListFind::DoDataExchange(ui::DataExchange& dx) {
  ui::ExchangeControl(dx, ui::IDOK, ok_);
  ui::ExchangeControl(dx, ui::IDCANCEL, cancel_);
  ui::ExchangeControl(dx, IDC_HF_KEYBOARD, keyboard_);
  ui::ExchangeControl(dx, IDC_HF_FRAME, frame_);
  ui::ExchangeControl(dx, IDC_HF_DATE_FRAME, dateFrame_);
  for (int i = 0; i < 8; ++i) ui::ExchangeControl(dx, kComboIds[i], combos_[i]);
  ui::ExchangeText(dx, IDC_HF_SAMPLE, fields.sampleNo);
  ui::ExchangeText(dx, IDC_HF_NAME, fields.name);
  ui::ExchangeComboText(dx, IDC_HF_SEX, fields.sex);
  ui::ExchangeText(dx, IDC_HF_MEDICAL, fields.medicalNo);
  ui::ExchangeText(dx, IDC_HF_BED, fields.bedNo);
  ui::ExchangeComboText(dx, IDC_HF_DEPT, fields.dept);
  ui::ExchangeComboText(dx, IDC_HF_START_Y, fields.startYear);
  ui::ExchangeComboText(dx, IDC_HF_START_M, fields.startMonth);
  ui::ExchangeComboText(dx, IDC_HF_START_D, fields.startDay);
  ui::ExchangeComboText(dx, IDC_HF_END_Y, fields.endYear);
  ui::ExchangeComboText(dx, IDC_HF_END_M, fields.endMonth);
  ui::ExchangeComboText(dx, IDC_HF_END_D, fields.endDay);
}

bool CHistoryListFind::OnInitDialog() {
  // Splits defaultEndDate at its first and last dash into year, month and day. With only one dash,
  // rfind equals find, so the end date stays as it was. This runs before the lists are filled so
  // that the UpdateData(false) further down shows these values.
  const size_t first = defaultEndDate.find('-'), last = defaultEndDate.rfind('-');
  if (!defaultEndDate.empty() && first != std::string::npos && last > first) {
    fields.endYear = defaultEndDate.substr(0, first);
    fields.endMonth = defaultEndDate.substr(first + 1, last - first - 1);
    fields.endDay = defaultEndDate.substr(last + 1);
  }
  ui::Dialog::OnInitDialog();
  ui::ActOncePerDoubleTap(*this, {IDC_HF_KEYBOARD});
  ScaleDialogLayout(this);
  const int l = AppSettings.LanguageIndex;
  SetWindowText(PickText(l, "查询条件", "Inquiries Conditions", "Condiciones de encontrar",
                         "Conditions demande renseignements", "Умови досліджень"));
  const char* labels[8][5] = {{"编号", "No.", "No.", "No.", "Номер"},
                              {"姓名", "Name", "Nombre", "Nom", "Ім'я"},
                              {"性别", "Sex", "Sexo", "Sexe", "Стать"},
                              {"病历号", "Medical No.", "Medico No.", "Medical No", "Медичний №"},
                              {"床号", "Bed No.", "Cama No.", "No de Lit", "Номер палати"},
                              {"科室", "Department", "Departamento", "Departement", "Відділ"},
                              {"起始日期", "Start Date", "Fecha inicial", "Date de debut", "Дата початку"},
                              {"结束日期", "End Date", "Fecha final", "Date de fin", "Дата закінчення"}};
  for (int i = 0; i < 8; ++i)
    SetDlgItemText(kLabelIds[i], PickText(l, labels[i][0], labels[i][1], labels[i][2], labels[i][3], labels[i][4]));
  const char* units[3][5] = {{"年", "Y", "A", "A", "Р"}, {"月", "M", "M", "M", "М"}, {"日", "D", "D", "J", "Д"}};
  for (int i = 0; i < 6; ++i) {
    const char* const* u = units[i % 3];
    SetDlgItemText(kSearchDateUnitIds[i], PickText(l, u[0], u[1], u[2], u[3], u[4]));
  }
  ok_.SetWindowText(PickText(l, "确定(&O)", "OK(&O)", "Aceptar(&O)", "OK(&O)", "OK(&O)"));
  cancel_.SetWindowText(PickText(l, "取消(&C)", "Cancel(&C)", "Cancelar(&C)", "Annuler(&C)", "Відміна(&C)"));
  // Each list is filled only when its control really is a ComboBox; otherwise the step is skipped.
  if (auto* sex = dynamic_cast<ui::ComboBox*>(GetDlgItem(IDC_HF_SEX))) {
    sex->AddString(PickText(l, "男", "Male", "Masculino", "Homme", "Чоловік"));
    sex->AddString(PickText(l, "女", "Female", "Femenino", "Femme", "Жінка"));
  }
  if (auto* dept = dynamic_cast<ui::ComboBox*>(GetDlgItem(IDC_HF_DEPT))) {
    // Departments come from the Dept column of every Department row. A row whose field cannot be
    // read is skipped, and the loop ends as soon as the recordset is no longer open.
    RecordsetPtr& rs = conn_.OpenRecordset("Select * from Department");
    while (conn_.RecordsetOpen() && !rs->IsEOF()) {
      std::string d;
      if (ReadField(*rs, "Dept", d)) dept->AddString(d);
      rs->MoveNext();
    }
    conn_.CloseRecordset();
  }
  const int year = sys::Clock::Now().year;
  // The year lists hold whatever history::SearchYears returns for the current year.
  for (int id : {IDC_HF_START_Y, IDC_HF_END_Y})
    if (auto* c = dynamic_cast<ui::ComboBox*>(GetDlgItem(id)))
      for (const std::string& y : history::SearchYears(year)) c->AddString(y);
  for (int id : {IDC_HF_START_M, IDC_HF_END_M})
    if (auto* c = dynamic_cast<ui::ComboBox*>(GetDlgItem(id)))
      for (int m = 1; m <= 12; ++m) c->AddString(StrPrintf("%.2d", m));
  for (int id : {IDC_HF_START_D, IDC_HF_END_D})
    if (auto* c = dynamic_cast<ui::ComboBox*>(GetDlgItem(id)))
      for (int d = 1; d <= 31; ++d) c->AddString(StrPrintf("%.2d", d));
  // Pushes `fields` into the controls now that the lists exist, so the combo texts and the parsed
  // end date appear.
  UpdateData(false);
  ApplyDialogFontToChildren(this, &SharedDialogFont());
  ok_.SetBitmaps(399, 400, 487);
  cancel_.SetBitmaps(403, 404, 486);
  for (CXPComboBox& c : combos_) c.SetBitmaps(393, 394, 396);
  keyboard_.SetKeyBitmap(ui::Resources::LoadBitmap(274));
  keyboard_.SizeToContent();
  return true;
}

bool CHistoryListFind::OnCommand(int id, int code, ui::Window* control) {
  if (id == IDC_HF_KEYBOARD && code == ui::BN_CLICKED) {
    ShowOnScreenKeyboard();
    return true;
  }
  return ui::Dialog::OnCommand(id, code, control);
}

// Returns false and keeps the dialog open when the condition cannot be built or matches no rows.
// NoCondition is reported with an information icon and every other error with an exclamation. The
// connection is dropped only on success.
bool CHistoryListFind::Accept() {
  const int l = AppSettings.LanguageIndex;
  history::SearchError err = history::SearchError::None;
  const std::string c = history::BuildSearchCondition(fields, sys::Clock::Now().year, &err);
  if (err != history::SearchError::None) {
    ui::MessageBox(this, history::SearchErrorText(err, l), "",
                   err == history::SearchError::NoCondition ? ui::MB_ICONINFORMATION : ui::MB_ICONEXCLAMATION);
    return false;
  }
  int count = 0;
  // A set `countRows` hook does the counting, as CHistoryList's CheckSearchesHere arranges through
  // ReadSearchList. Otherwise the condition text is appended directly after "from Person", so it
  // must carry its own WHERE.
  if (countRows) {
    count = countRows(c);
  } else {
    RecordsetPtr& rs = conn_.OpenRecordset("select count(*) as N from Person" + c);
    if (conn_.RecordsetOpen() && HasRows(*rs)) ReadField(*rs, "N", count);
    conn_.CloseRecordset();
  }
  // A count that could not be read stays 0 and is treated as no match.
  if (count <= 0) {
    ui::MessageBox(this, history::NoMatchText(l), "", ui::MB_ICONINFORMATION);
    return false;
  }
  condition = c;
  recordCount = count;
  conn_.Disconnect();
  return true;
}

void CHistoryListFind::OnOK() {
  // When reading the controls fails, the dialog stays open.
  if (!UpdateData(true)) return;
  if (Accept()) EndDialog(ui::IDOK);
}

bool CHistoryListFind::OnEraseBkgnd(draw::DC& dc) {
  ui::Dialog::OnEraseBkgnd(dc);
  DrawDialogFrame(dc, this, 7);
  return true;
}

const draw::Brush* CHistoryListFind::OnCtlColor(draw::DC& dc, ui::Window* control, int ctlType) {
  // Static labels are drawn transparent in the dialog's label colour; every other control keeps
  // the default colours.
  if (ctlType == ui::CTLCOLOR_STATIC) return TransparentLabel(dc, draw::RGB(66, 85, 92));
  return ui::Dialog::OnCtlColor(dc, control, ctlType);
}
