/*
 * The engineer's manual calibration screen is the factor variant of CManualScreen, with six rows
 * and two extra buttons. One button loads the stored default factors of the shown blood type into
 * the edits, and the other stores the edited factors as that type's defaults. Save hands the taken
 * texts to SaveEngineerFactors. A refusal shows its message and leaves the edits untouched, while
 * a completed save shows a notice and writes a system log entry.
 */
#include "calibration/calib_manual.h"

#include <cstdlib>

#include "core/app_settings.h"
#include "platform/sys/file_ops.h"
#include "core/screen_registry.h"
#include "core/sys_log.h"
#include "platform/ui/data_exchange.h"
#include "platform/ui/message_box.h"
#include "platform/ui/resources.h"

namespace calibration {

CCalibManual::CCalibManual(ui::Window* parent) : CManualScreen(IDD_CALIB_MANUAL, parent, false) {
  // The dialog template is built and added only when the resources lack it, so every later screen
  // reuses the first one.
  if (!ui::Resources::FindDialog(IDD_CALIB_MANUAL)) ui::Resources::AddDialog(IDD_CALIB_MANUAL, ManualScreenTemplate(false));
}

void CCalibManual::DoDataExchange(ui::DataExchange& dx) {
  CManualScreen::DoDataExchange(dx);
  ui::ExchangeControl(dx, IDC_CM_SET_DEFAULT, setDefault_);
  ui::ExchangeControl(dx, IDC_CM_DEFAULT, default_);
}

bool CCalibManual::OnInitDialog() {
  CManualScreen::OnInitDialog();
  ui::ActOncePerDoubleTap(*this, {IDC_CM_SET_DEFAULT});
  const int lang = AppSettings.LanguageIndex;
  setDefault_.SetWindowText(TextOf(CaliText::SetDefault, lang));
  default_.SetWindowText(TextOf(CaliText::LoadDefault, lang));
  setDefault_.SetBitmaps(469, 468, 467);
  default_.SetBitmaps(469, 468, 467);
  // At user level 2 the defaults can still be loaded, but storing them is disabled.
  if (AppSettings.UserLevel == 2) setDefault_.EnableWindow(false);
  return true;
}

bool CCalibManual::OnCommand(int id, int code, ui::Window* control) {
  if (code == ui::BN_CLICKED && id == IDC_CM_DEFAULT) {
    OnLoadDefaults();
    return true;
  }
  if (code == ui::BN_CLICKED && id == IDC_CM_SET_DEFAULT) {
    OnStoreDefaults();
    return true;
  }
  return CManualScreen::OnCommand(id, code, control);
}

void CCalibManual::OnSave() {
  // The edits are taken first so the save sees what was typed, not what was last shown.
  TakeTexts();
  ManualScreenTexts& s = Shown();
  const ManualSaveOutcome out = SaveEngineerFactors(db_, s.bloodType, s.texts);
  if (out.result == ManualSave::Refused) {
    Box(out.check.message, ui::MB_ICONWARNING);
    return;
  }
  // Any outcome other than a refusal rewrites the edits from Shown().texts. Only the Saved outcome
  // goes on to the notice and the log entry; the others return quietly.
  ShowTexts();
  if (out.result != ManualSave::Saved) return;
  const int lang = AppSettings.LanguageIndex;
  Box(CaliText::CalibrationSaved, ui::MB_ICONINFORMATION);
  WriteSysLog(db_, TextOf(CaliText::ManualCalibrationEvent, lang), TextOf(CaliText::OriginalValueUpdated, lang));
}

void CCalibManual::OnLoadDefaults() {
  std::string values[6];
  // The defaults are read before anything is taken. On failure the screen and its texts stay as
  // they were.
  if (!ReadDefaultFactors(Shown().bloodType, values)) {
    Box(CaliText::DataFileNotFound, ui::MB_ICONERROR);
    return;
  }
  // The edits are taken before the factors are replaced so typed dates survive ShowTexts, which
  // rewrites every edit.
  TakeTexts();
  for (int i = 0; i < 6; ++i) Shown().texts.factors[i] = values[i];
  ShowTexts();
}

void CCalibManual::OnStoreDefaults() {
  TakeTexts();
  // All six texts are checked before any is converted, so a bad one stores nothing.
  const InputCheck c = CheckDefaultTexts(Shown().texts.factors, 6);
  if (!c.ok) {
    Box(c.message, ui::MB_ICONWARNING);
    return;
  }
  double v[6];
  // Each text is parsed and rounded half up to two decimals; for example, "1.236" becomes 1.24.
  for (int i = 0; i < 6; ++i) v[i] = RoundHalfUp2(std::strtod(Shown().texts.factors[i].c_str(), nullptr));
  // Defaults are written only into an existing settings file, never into a new one.
  if (!sys::FileExists(SettingIniPath())) {
    Box(CaliText::DataFileNotFound, ui::MB_ICONERROR);
    return;
  }
  if (!WriteDefaultFactors(Shown().bloodType, v)) {
    Box(CaliText::NotSaved, ui::MB_ICONERROR);
    return;
  }
  Box(CaliText::DataSaved, ui::MB_ICONINFORMATION);
}

void RegisterCalibManualScreen() {
  RegisterScreen("CCalibManual", [] {
    // The screen lives only for its modal run, and its DoModal result is what the registered
    // callback returns.
    CCalibManual s(nullptr);
    return s.DoModal();
  });
}

}  // namespace calibration
