/*
 * Edits the X-R QC settings of twenty QC files: the lot, the expiry date, the number of groups and
 * the samples per group. The dialog template is built in code and registered once. A file radio
 * button calls LoadFile, which fills the fields from XRQCSet, or with the defaults of 20 groups
 * and 5 samples when no row exists. OnSave checks the input with CheckXrSettingsInput, then
 * updates or inserts. OnDelete clears the settings and the file's results. OnSend sends the stored
 * settings to the LIS. shown_, the zero-based index of the chosen file, and saved_, which marks
 * the files that have a row, are shared by all these handlers.
 */
#include "qc/xr_qc_set.h"

#include "analyzer/serial_window_sink.h"
#include "controls/screen_common.h"
#include "core/app_settings.h"
#include "core/app_ui.h"
#include "core/dialog_layout.h"
#include "core/field_read.h"
#include "core/layout.h"
#include "core/lis_link_state.h"
#include "core/utilies.h"
#include "core/value_format.h"
#include "core/write_log.h"
#include "platform/sys/clock.h"
#include "platform/ui/message_box.h"
#include "platform/ui/resources.h"
#include "qc/lj_qc_set.h"
#include "qc/lj_run_result.h"
#include "qc/qc_common.h"
#include "qc/qc_names.h"
#include "qc/qc_settings_lis.h"
#include "qc/xr_settings_input.h"

namespace qc {
namespace {

ui::DialogTemplate XrSetTemplate() {
  const uint32_t V = ui::WS_VISIBLE;
  ui::DialogTemplate t = ScreenTemplate(320, 240);
  // The frame covers the whole screen except a strip 212 units down, which holds the row of five
  // buttons.
  t.Add("Button", 2022, "", 2, 2, 316, 204, V | ui::BS_GROUPBOX);
  t.Add("Static", 2023, "Control No.", 10, 8, 100, 10, V | ui::SS_LEFT);
  t.Add("Button", 1624, "", 6, 18, 308, 90, V | ui::BS_GROUPBOX);
  // The radios sit five to a row, 60 units apart across and 20 down. For example, n = 7 gives
  // column 1 and row 1, so x = 74 and y = 44. Only QC 1 carries WS_GROUP, so all twenty form one
  // radio group.
  for (int n = 1; n <= 20; ++n)
    t.Add("Button", FileRadioId(n), "QC " + std::to_string(n), 14 + ((n - 1) % 5) * 60, 24 + ((n - 1) / 5) * 20, 50, 14,
          V | ui::BS_AUTORADIOBUTTON | (n == 1 ? ui::WS_GROUP : 0));
  t.Add("Button", 2024, "", 6, 112, 308, 90, V | ui::BS_GROUPBOX);
  t.Add("Static", 1152, "Lot:", 14, 122, 60, 10, V | ui::SS_LEFT);
  t.Add("Edit", IDC_XRS_BATCH, "", 80, 120, 80, 13, V | ui::WS_BORDER | ui::ES_AUTOHSCROLL | ui::WS_TABSTOP);
  t.Add("Static", 1647, "Validity:", 14, 142, 60, 10, V | ui::SS_LEFT);
  // Each date part gets an edit, a spin placed directly to its right at x + width, and a unit
  // label 9 units beyond the spin. The year edit is 30 units wide, the month and day edits 18.
  const int dateIds[3] = {IDC_XRS_YEAR, IDC_XRS_MONTH, IDC_XRS_DAY}, spinIds[3] = {1154, 1155, 1156};
  const int unitIds[3] = {1567, 1654, 1655}, xs[3] = {80, 132, 172}, ws[3] = {30, 18, 18};
  const char* units[3] = {"Y", "M", "D"};
  for (int i = 0; i < 3; ++i) {
    t.Add("Edit", dateIds[i], "", xs[i], 140, ws[i], 13, V | ui::WS_BORDER | ui::WS_TABSTOP);
    t.Add("UpDown", spinIds[i], "", xs[i] + ws[i], 140, 8, 13, kBuddyNumberSpinStyle);
    t.Add("Static", unitIds[i], units[i], xs[i] + ws[i] + 9, 142, 8, 10, V | ui::SS_LEFT);
  }
  t.Add("Static", 1656, "Group num.:", 14, 162, 100, 10, V | ui::SS_LEFT);
  t.Add("Edit", IDC_XRS_GROUPS, "", 120, 160, 24, 13, V | ui::WS_BORDER | ui::WS_TABSTOP);
  t.Add("Static", 1657, "Sample num per group:", 14, 182, 100, 10, V | ui::SS_LEFT);
  t.Add("Edit", IDC_XRS_PER_GROUP, "", 120, 180, 24, 13, V | ui::WS_BORDER | ui::WS_TABSTOP);
  t.Add("Button", IDC_XRS_KEYBOARD, "", 250, 180, 40, 14, V);
  const int bIds[5] = {IDC_XRS_SAVE, IDC_XRS_SEND, IDC_XRS_DELETE, IDC_XRS_HELP, ui::IDCANCEL};
  // The five buttons sit 62 units apart, starting at x = 10, 72, 134, 196 and 258.
  for (int i = 0; i < 5; ++i) t.Add("Button", bIds[i], "", 10 + i * 62, 212, 54, 20, V | ui::WS_TABSTOP);
  return t;
}

}  // namespace

CXRQCSet::CXRQCSet(ui::Window* parent) : QcSettingsDialog(IDD_XR_QC_SET, parent) {
  // The template is added only when no dialog of this id is registered yet, so later instances
  // reuse it.
  if (!ui::Resources::FindDialog(IDD_XR_QC_SET)) ui::Resources::AddDialog(IDD_XR_QC_SET, XrSetTemplate());
}

CXRQCSet::~CXRQCSet() { lisPort_.reset(); }

bool CXRQCSet::OnInitDialog() {
  ui::Dialog::OnInitDialog();
  ui::ActOncePerDoubleTap(*this, {IDC_XRS_SAVE, IDC_XRS_SEND, IDC_XRS_DELETE, IDC_XRS_HELP, IDC_XRS_KEYBOARD});
  ScaleDialogLayout(this);
  const int lang = AppSettings.LanguageIndex;
  for (int n = 1; n <= 20; ++n) {
    files_[n - 1].SubclassDlgItem(FileRadioId(n), this);
    // Language index 3 labels the files "CQ", as the fourth slot of the PickText calls does.
    files_[n - 1].SetWindowText(StrPrintf(lang == 3 ? "CQ %d" : "QC %d", n));
  }
  SetUpExpirySpins(spins_, {IDC_XRS_YEAR, IDC_XRS_MONTH, IDC_XRS_DAY});
  save_.SubclassDlgItem(IDC_XRS_SAVE, this);
  keyboard_.SubclassKeyboardKey(IDC_XRS_KEYBOARD, this);
  send_.SubclassDlgItem(IDC_XRS_SEND, this);
  delete_.SubclassDlgItem(IDC_XRS_DELETE, this);
  help_.SubclassDlgItem(IDC_XRS_HELP, this);
  exit_.SubclassDlgItem(ui::IDCANCEL, this);
  // LoadFile runs after the radios are subclassed because it sets their check state through
  // files_.
  LoadFile(1);
  save_.SetBitmaps(466, 465, 464);
  for (CXPButton* b : {&send_, &delete_, &help_}) b->SetBitmaps(469, 468, 467);
  exit_.SetBitmaps(472, 471, 470);
  save_.SetWindowText(SaveButtonText(lang));
  send_.SetWindowText(SettingsSendButtonText(lang));
  delete_.SetWindowText(DeleteButtonText(lang));
  help_.SetWindowText(HelpButtonText(lang));
  exit_.SetWindowText(ExitButtonText(lang));
  SetDlgItemText(2023, PickText(lang, "质控文件", "Control No.", "Control No.", "Contrôle No.", "Контроль №"));
  SetDlgItemText(1152, PickText(lang, "批号:", "Lot:", "Lote:", "Lot:", "Група №:"));
  SetDlgItemText(1647, PickText(lang, "有效期:", "Validity:", "Caducidad:", "Validite:", "Термін дії:"));
  SetDlgItemText(1567, PickText(lang, "年", "Y", "A", "A", "Р"));
  SetDlgItemText(1654, PickText(lang, "月", "M", "M", "M", "М"));
  SetDlgItemText(1655, PickText(lang, "日", "D", "D", "J", "Д"));
  SetDlgItemText(1656, PickText(lang, "组数:", "Group num.:", "Num. grupos:", "Nb groupes:", "К-сть груп:"));
  SetDlgItemText(1657, PickText(lang, "每组样本数:", "Sample num per group:", "Muestras por grupo:", "Echant. par groupe:",
                                "Зразків у групі:"));
  ApplyDialogFontToChildren(this, &SharedDialogFont());
  return true;
}

void CXRQCSet::SetFields(const std::string& batch, const std::string& y, const std::string& m, const std::string& d,
                         const std::string& groups, const std::string& perGroup) {
  SetDlgItemText(IDC_XRS_BATCH, batch);
  SetDlgItemText(IDC_XRS_YEAR, y);
  SetDlgItemText(IDC_XRS_MONTH, m);
  SetDlgItemText(IDC_XRS_DAY, d);
  SetDlgItemText(IDC_XRS_GROUPS, groups);
  SetDlgItemText(IDC_XRS_PER_GROUP, perGroup);
}

void CXRQCSet::LoadFile(int n) {
  // n runs from 1 to 20, and shown_ holds it less one as the index into files_ and saved_.
  shown_ = n - 1;
  for (int i = 0; i < 20; ++i) files_[i].SendMessage(ui::BM_SETCHECK, i == shown_ ? 1 : 0, 0);
  // These defaults show when the file has no row. The batch and date fields then stay empty.
  std::string batch, exp, y, m, d, groups = "20", perGroup = "5";
  RecordsetPtr& rs = conn_.OpenRecordset(StrPrintf("Select * from XRQCSet where QcFileNo = %d", n));
  if (conn_.RecordsetOpen() && HasRows(*rs)) {
    // Set when a row exists, so OnSave later chooses UPDATE instead of INSERT for this file.
    saved_[shown_] = true;
    ReadField(*rs, "BatchNo", batch);
    if (ReadField(*rs, "ExpDate", exp)) {
      std::vector<std::string> parts;
      CUtilies::SplitString(exp, '-', parts);
      // ExpDate is split on '-' into year, month and day. With fewer than three parts, all three
      // date fields stay empty.
      if (parts.size() >= 3) {
        y = parts[0];
        m = parts[1];
        d = parts[2];
      }
    }
    uint8_t g = 0, k = 0;
    // The counts are read as bytes and shown as decimal text.
    if (ReadField(*rs, "GroupNum", g)) groups = std::to_string(g);
    if (ReadField(*rs, "NumPerGroup", k)) perGroup = std::to_string(k);
  }
  conn_.CloseRecordset();
  SetFields(batch, y, m, d, groups, perGroup);
}

void CXRQCSet::OnSave() {
  const int lang = AppSettings.LanguageIndex;
  XrSettingsInput in{GetDlgItemText(IDC_XRS_BATCH), GetDlgItemText(IDC_XRS_YEAR), GetDlgItemText(IDC_XRS_MONTH),
                     GetDlgItemText(IDC_XRS_DAY), GetDlgItemText(IDC_XRS_GROUPS), GetDlgItemText(IDC_XRS_PER_GROUP)};
  std::string exp;
  int groups = 0, perGroup = 0;
  const sys::LocalTime now = sys::Clock::Now();
  // Today's date is passed in for the expiry check. The checker also trims and escapes in.batch in
  // place, so the later SQL uses the cleaned lot.
  const XrInputError e = CheckXrSettingsInput(in, now.year, now.month, now.day, &exp, &groups, &perGroup);
  if (e != XrInputError::None) {
    // The Chinese log line is written only when the language is 0.
    if (e == XrInputError::Expired && lang == 0) WriteLog("质控物已过期, 请更换质控物");
    QcMessage(this, XrInputMessage(e, lang), ui::MB_ICONWARNING);
    return;
  }
  const int n = shown_ + 1;
  int ok = 0;
  // A file that already has a row is updated, and any other file is inserted.
  if (saved_[shown_]) {
    ok = conn_.Execute(StrPrintf("update XRQCSet set BatchNo='%s',ExpDate='%s',GroupNum=%d,NumPerGroup=%d where QcFileNo=%d",
                                 in.batch.c_str(), exp.c_str(), groups, perGroup, n));
  } else {
    ok = conn_.Execute(StrPrintf("insert into XRQCSet(QcFileNo,BatchNo,ExpDate,GroupNum,NumPerGroup) values(%d,'%s','%s',%d,%d)",
                                 n, in.batch.c_str(), exp.c_str(), groups, perGroup));
    // saved_ turns true only when the insert succeeded, so a failed insert is tried again as an
    // insert on the next save.
    if (ok) saved_[shown_] = true;
  }
  // Only a save the data store took is announced (it reported its own failure).
  if (ok) QcMessage(this, PickText(lang, "质控数据已保存!", "The QC data saved!", "¡Datos de QC guardados!", "Données CQ enregistrées!",
                                   "Дані КЯ збережено!"),
                    ui::MB_ICONINFORMATION);
}

void CXRQCSet::OnDelete() {
  // The lambda handed to DeleteFileSettings marks the file unsaved and blanks all six fields.
  DeleteFileSettings(conn_, saved_[shown_], "XRQCSet", "XRQCRunResult", shown_ + 1, [this] {
    saved_[shown_] = false;
    SetFields("", "", "", "", "", "");
  });
}

void CXRQCSet::OnSend() {
  const int lang = AppSettings.LanguageIndex;
  const int kind = LisLinkState.LinkKind;
  // Link kind 1 needs an existing LIS connection. Kind 0 first has to open the port held in
  // lisPort_.
  if (kind == 1 && !LisLinkState.LisConnected.load()) {
    QcMessage(this, "Fail to connect LIS", ui::MB_OK);
    return;
  }
  if (kind == 0 && !OpenSettingsLisPort(this, conn_, lisPort_, send_, lang)) return;
  // The LIS gets the file's settings as saved: edits not saved yet do not go out, so the LIS
  // never holds settings this analyzer does not.
  std::string batch, exp;
  uint8_t groups = 0, perGroup = 0;
  bool found = false;
  RecordsetPtr& rs = conn_.OpenRecordset(StrPrintf("Select * from XRQCSet where QcFileNo = %d", shown_ + 1));
  if (conn_.RecordsetOpen() && HasRows(*rs)) {
    found = true;
    ReadField(*rs, "BatchNo", batch);
    ReadField(*rs, "ExpDate", exp);
    ReadField(*rs, "GroupNum", groups);
    ReadField(*rs, "NumPerGroup", perGroup);
  }
  conn_.CloseRecordset();
  // A file that was never saved has nothing to send, and the operator is warned.
  if (!found) {
    QcMessage(this, NoDataInFileText(lang), ui::MB_ICONWARNING);
    return;
  }
  std::array<std::string, 20> display, store;
  ReadQcUnits(conn_, &display);
  // The units are read in display order and moved into store order, so store[StoreFromDisplay(d)]
  // holds the unit shown at position d.
  for (int d = 0; d < 20; ++d) store[StoreFromDisplay(d)] = display[d];
  if (kind == 1) {
    // The kind-1 message is built from the file number, lot, expiry and units only. The group
    // counts are not part of it.
    SendSettingsToLis(this, lis::BuildXrQcSettingsMessage(XrSettingsLisRecord(shown_ + 1, batch, exp, store)), lang);
    return;
  }
  if (kind != 0) return;  // no LIS link: nothing to send
  // The kind-0 text record also carries the group count and the samples per group.
  QueueSettingsRecord(this, *lisPort_, XrSettingsTextRecord(shown_ + 1, batch, exp, groups, perGroup, store), lang);
}

bool CXRQCSet::OnCommand(int id, int code, ui::Window* control) {
  if (code == ui::BN_CLICKED) {
    // FileOfRadio gives a nonzero file number only for one of the twenty radio ids.
    if (const int n = FileOfRadio(id)) {
      LoadFile(n);
      return true;
    }
    switch (id) {
      case IDC_XRS_SAVE: OnSave(); return true;
      case IDC_XRS_DELETE: OnDelete(); return true;
      case IDC_XRS_SEND: OnSend(); return true;
      case IDC_XRS_HELP: OpenHelp(); return true;
      case IDC_XRS_KEYBOARD: ShowOnScreenKeyboard(); return true;
      default: break;
    }
  }
  // Cancel drops the database connection before the default handling closes the dialog.
  if (id == ui::IDCANCEL && code == ui::BN_CLICKED) conn_.Disconnect();
  return ui::Dialog::OnCommand(id, code, control);
}

}  // namespace qc
