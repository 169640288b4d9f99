/*
 * Builds the "other settings" menu screen: eight buttons, one of which logs on or off while the
 * other seven each open another settings screen by name, plus an exit button. The dialog template
 * is registered on first construction and reused by later instances. On opening, captions are set
 * for the language in force and ApplyLevel enables the buttons from the user level and the soak
 * reminder switch. Logging off, or a log-on that returns OK, runs ApplyLevel again so the buttons
 * follow the new level. The screen's connection conn_ carries the log-off record and is closed on
 * log-off and on destroy.
 */
#include "settings/other_sys_set.h"

#include "analyzer/sequences/process_values.h"
#include "controls/screen_common.h"
#include "core/app_settings.h"
#include "core/dialog_layout.h"
#include "core/layout.h"
#include "core/screen_registry.h"
#include "core/sys_log.h"
#include "platform/ui/data_exchange.h"
#include "platform/ui/resources.h"

namespace {

// Control ids of the eight buttons in template order. Index i places a button in column i % 4, in
// the top row when i < 4, and also binds buttons_[i] in DoDataExchange.
const int kButtonIds[8] = {IDC_OS_LOG,    IDC_OS_COMMUNICATION, IDC_OS_UNITS, IDC_OS_SOAK,
                           IDC_OS_NORMAL, IDC_OS_PANIC,         IDC_OS_DEPT,  IDC_OS_DOCTOR};

// Lays out a 260×150 screen: an outer group box, two inner group boxes each holding a row of four
// buttons 60 units apart, and the exit button centred below them.
ui::DialogTemplate OtherSysSetTemplate() {
  const uint32_t V = ui::WS_VISIBLE, B = V | ui::WS_TABSTOP;
  ui::DialogTemplate t = ScreenTemplate(260, 150);
  t.Add("Button", IDC_OS_FRAME, "", 4, 2, 252, 144, V | ui::BS_GROUPBOX);
  t.Add("Button", IDC_OS_FRAME_TOP, "", 8, 6, 244, 50, V | ui::BS_GROUPBOX);
  t.Add("Button", IDC_OS_FRAME_BOTTOM, "", 8, 58, 244, 50, V | ui::BS_GROUPBOX);
  const char* captions[8] = {"Log On",        "Communication",     "Units",     "Soak Frequence",
                             "Normal Limits", "Pathologic Limits", "Dept.Info", "Doctor Info"};
  for (int i = 0; i < 8; ++i)
    t.Add("Button", kButtonIds[i], captions[i], 12 + (i % 4) * 60, i < 4 ? 12 : 64, 56, 38, B | ui::BS_MULTILINE);
  t.Add("Button", ui::IDCANCEL, "Exit(&X)", 100, 114, 60, 28, B);
  return t;
}

}  // namespace

// A level of 1 or more unlocks limits and units. Soak also needs level 2 or more and the reminder
// switched on, so level 1 with the reminder on still leaves soak disabled.
OtherMenuGates OtherMenuGatesFor(int userLevel, bool soakReminderOn) {
  OtherMenuGates g;
  g.limitsAndUnits = userLevel >= 1;
  g.soak = userLevel >= 2 && soakReminderOn;
  return g;
}

COtherSysSet::COtherSysSet(ui::Window* parent) : ui::Dialog(IDD_OTHER_SYS_SET, parent) {
  // The template is added only when no dialog with this id is registered yet, so later instances
  // reuse the first registration.
  if (!ui::Resources::FindDialog(IDD_OTHER_SYS_SET)) ui::Resources::AddDialog(IDD_OTHER_SYS_SET, OtherSysSetTemplate());
}

void COtherSysSet::DoDataExchange(ui::DataExchange& dx) {
  ui::ExchangeControl(dx, IDC_OS_FRAME, frames_[0]);
  ui::ExchangeControl(dx, IDC_OS_FRAME_TOP, frames_[1]);
  ui::ExchangeControl(dx, IDC_OS_FRAME_BOTTOM, frames_[2]);
  // buttons_ follows kButtonIds index for index, so the bitmap loop in OnInitDialog covers the
  // same eight controls.
  for (int i = 0; i < 8; ++i) ui::ExchangeControl(dx, kButtonIds[i], buttons_[i]);
  ui::ExchangeControl(dx, ui::IDCANCEL, exit_);
}

bool COtherSysSet::OnInitDialog() {
  ui::Dialog::OnInitDialog();
  for (int id : kButtonIds) ui::ActOncePerDoubleTap(*this, {id});
  ScaleDialogLayout(this);
  const int l = AppSettings.LanguageIndex;
  SetWindowText(PickText(l, "其他设置", "", "", "", ""));
  auto set = [&](int id, const char* zh, const char* en, const char* es, const char* fr, const char* ua) {
    SetDlgItemText(id, PickText(l, zh, en, es, fr, ua));
  };
  set(IDC_OS_COMMUNICATION, "通讯", "Communication", "Comunicación", "Communication", "Зв'язок");
  set(IDC_OS_UNITS, "单位", "Units", "Unidades", "Unités", "Одиниці");
  set(IDC_OS_SOAK, "浸泡频率", "Soak Frequence", "Frecuencia de remojo", "Fréquence de trempage", "Частота замочування");
  set(IDC_OS_NORMAL, "正常范围", "Normal Limits", "Limites normales", "Limites normales", "Норми");
  set(IDC_OS_PANIC, "危急范围", "Pathologic Limits", "Limites patologicos", "Limites pathologiques",
      "Критичні межі");
  set(IDC_OS_DEPT, "科室信息", "Dept.Info", "Info. dpto.", "Info. service", "Відділення");
  set(IDC_OS_DOCTOR, "医生信息", "Doctor Info", "Info. médico", "Info. médecin", "Лікарі");
  SetDlgItemText(ui::IDCANCEL, ExitButtonText(l));
  // The log button caption and the enabled states are not set above; ApplyLevel supplies both from
  // the current user level.
  ApplyLevel();
  if (AppSettings.PlatformFlag) ApplyDialogFontToChildren(this, &SharedDialogFont());
  for (CXPButton& b : buttons_) b.SetBitmaps(446, 448, 447);
  exit_.SetBitmaps(453, 452, 451);
  return true;
}

void COtherSysSet::ApplyLevel() {
  const int l = AppSettings.LanguageIndex;
  const bool on = AppSettings.UserLevel >= 1;
  SetDlgItemText(IDC_OS_LOG, on ? PickText(l, "注销", "Log Off", "Cerrar sesión", "Déconnexion", "Вийти")
                                : PickText(l, "登录", "Log On", "Iniciar sesión", "Connexion", "Увійти"));
  // Any non-zero IsOpenSoakTips counts as the reminder being on.
  const OtherMenuGates g = OtherMenuGatesFor(AppSettings.UserLevel, analyzer::Soak.IsOpenSoakTips != 0);
  for (int id : {IDC_OS_NORMAL, IDC_OS_PANIC, IDC_OS_UNITS}) GetDlgItem(id)->EnableWindow(g.limitsAndUnits);
  GetDlgItem(IDC_OS_SOAK)->EnableWindow(g.soak);
  // Communication stays enabled at every level, also after a log-off.
  GetDlgItem(IDC_OS_COMMUNICATION)->EnableWindow(true);
}

void COtherSysSet::OnLogButton() {
  // While logged in, the button logs off. The level drops to 0 before ApplyLevel runs, so the
  // caption turns back to Log On and the gated buttons are disabled. A log record is then written
  // through conn_, and the connection is closed.
  if (AppSettings.UserLevel >= 1) {
    AppSettings.UserLevel = 0;
    ApplyLevel();
    const int l = AppSettings.LanguageIndex;
    WriteSysLog(conn_, PickText(l, "注销", "Logoff", "Cierre de sesión", "Déconnexion", "Вихід"),
                PickText(l, "普通用户", "General User", "Usuario general", "Utilisateur général", "Звичайний користувач"));
    conn_.Disconnect();
    return;
  }
  // Otherwise the log-on screen runs. The buttons are re-gated only when it returns OK and leaves
  // a level of 1 or more, so a cancelled or refused log-on leaves them as they were.
  if (RunScreen("CUserLogon") == ui::IDOK && AppSettings.UserLevel >= 1) ApplyLevel();
}

bool COtherSysSet::OnCommand(int id, int code, ui::Window* control) {
  // Only button clicks are routed here; other notifications and unknown ids go to the base dialog.
  if (code != ui::BN_CLICKED) return ui::Dialog::OnCommand(id, code, control);
  switch (id) {
    case IDC_OS_LOG: OnLogButton(); return true;
    case IDC_OS_COMMUNICATION: RunScreen("CCommuSel"); return true;
    case IDC_OS_UNITS: RunScreen("CParasUnit"); return true;
    case IDC_OS_SOAK: RunScreen("CSetSoakFreq"); return true;
    case IDC_OS_NORMAL: RunScreen("CNormalLimits"); return true;
    case IDC_OS_PANIC: RunScreen("CPathologyLimits"); return true;
    case IDC_OS_DEPT: RunScreen("CDeptSet"); return true;
    case IDC_OS_DOCTOR: RunScreen("CDoctorSet"); return true;
    default: return ui::Dialog::OnCommand(id, code, control);
  }
}

bool COtherSysSet::PreTranslateMessage(ui::Message& msg) {
  // Keys that IsEnterOrEscapeKey matches are consumed here and never reach the base dialog's
  // handling.
  if (IsEnterOrEscapeKey(msg)) return true;
  return ui::Dialog::PreTranslateMessage(msg);
}

bool COtherSysSet::OnEraseBkgnd(draw::DC& dc) {
  ui::Dialog::OnEraseBkgnd(dc);
  DrawBottomBars(dc, this, IDC_OS_FRAME, ui::IDCANCEL, ui::IDCANCEL);
  return true;
}

void COtherSysSet::OnDestroy() {
  // Closing here also covers leaving the screen while still logged in, when OnLogButton never
  // closed the connection.
  conn_.Disconnect();
  ui::Dialog::OnDestroy();
}
