/*
 * Lets the operator choose a stored user name and enter its password, then sets the program's user
 * level from that user's row. The constructor builds the layout in code and registers it once
 * under IDD_USER_LOGON. OnInitDialog fills the name list from the Users table and sets the texts
 * in the operator's language. OnOK runs from the OK button or from Enter through
 * PreTranslateMessage and checks the name and password against the store. Only a match writes a
 * logon row to the system log, drops the connection and ends the dialog with IDOK.
 */
#include "app/screens/user_logon.h"

#include "core/app_settings.h"
#include "core/dialog_layout.h"
#include "core/field_read.h"
#include "core/layout.h"
#include "controls/screen_common.h"
#include "core/sys_log.h"
#include "platform/ui/data_exchange.h"
#include "platform/ui/keys.h"
#include "platform/ui/message_box.h"
#include "platform/ui/resources.h"

// Coordinates are in the dialog units of a 200 by 110 screen. The combo box's height of 80 covers
// its open list, not the closed box.
ui::DialogTemplate UserLogonTemplate() {
  const uint32_t V = ui::WS_VISIBLE, TS = ui::WS_TABSTOP;
  ui::DialogTemplate t = ScreenTemplate(200, 110);
  t.caption = "User Login";
  t.Add("Button", IDC_LOGON_FRAME, "", 8, 6, 184, 62, V | ui::BS_GROUPBOX);
  t.Add("Static", IDC_LOGON_NAME_LABEL, "Name:", 18, 20, 50, 10, V | ui::SS_LEFT);
  t.Add("ComboBox", IDC_LOGON_USER, "", 70, 18, 100, 80, V | TS | ui::CBS_DROPDOWNLIST | ui::WS_VSCROLL);
  t.Add("Static", IDC_LOGON_PASSWORD_LABEL, "Password:", 18, 42, 50, 10, V | ui::SS_LEFT);
  t.Add("Edit", IDC_LOGON_PASSWORD, "", 70, 40, 84, 13, V | TS | ui::WS_BORDER | ui::ES_PASSWORD);
  t.Add("Button", IDC_LOGON_KEYBOARD, "...", 158, 40, 14, 13, V);
  t.Add("Button", ui::IDOK, "OK", 40, 80, 50, 20, V | TS | ui::BS_DEFPUSHBUTTON);
  t.Add("Button", ui::IDCANCEL, "Cancel", 110, 80, 50, 20, V | TS);
  return t;
}

// Only the low byte of the stored type is kept: a type of 0x102 gives level 2.
uint8_t UserLevelForType(int64_t userType) { return static_cast<uint8_t>(userType & 0xFF); }

std::string UserLookupSql(const std::string& name) {
  // The name as the program's SQL texts carry operator text: apostrophes become U+2018, so the
  // statement needs no quoting and a stored name with a plain apostrophe is not found.
  return "Select * from Users where UserName='" + SqlSafeText(name) + "'";
}

// The template is added only when no dialog of that id is registered yet, so every later logon
// screen reuses the first one's template.
CUserLogon::CUserLogon(ui::Window* parent) : ui::Dialog(IDD_USER_LOGON, parent) {
  if (!ui::Resources::FindDialog(IDD_USER_LOGON)) ui::Resources::AddDialog(IDD_USER_LOGON, UserLogonTemplate());
}

// When UpdateData(true) runs in OnOK, the password box and the combo's shown text fill password
// and userName. The other entries bind controls to members that OnInitDialog skins.
void CUserLogon::DoDataExchange(ui::DataExchange& dx) {
  ui::ExchangeControl(dx, IDC_LOGON_FRAME, frame_);
  ui::ExchangeControl(dx, ui::IDCANCEL, cancel_);
  ui::ExchangeControl(dx, ui::IDOK, ok_);
  ui::ExchangeText(dx, IDC_LOGON_PASSWORD, password);
  ui::ExchangeControl(dx, IDC_LOGON_KEYBOARD, keyboard_);
  ui::ExchangeControl(dx, IDC_LOGON_USER, users_);
  ui::ExchangeComboText(dx, IDC_LOGON_USER, userName);
}

bool CUserLogon::OnInitDialog() {
  ui::Dialog::OnInitDialog();
  ui::ActOncePerDoubleTap(*this, {IDC_LOGON_KEYBOARD});
  ScaleDialogLayout(this);
  // The names are read each time the dialog opens, in the order the store returns them. If the
  // recordset does not open, the list stays empty.
  RecordsetPtr& rs = conn_.OpenRecordset("Select UserName from Users");
  users_.ResetContent();
  if (conn_.RecordsetOpen()) {
    while (!rs->IsEOF()) {
      std::string name;
      ReadField(*rs, "UserName", name);
      users_.AddString(name);
      rs->MoveNext();
    }
  }
  conn_.CloseRecordset();
  users_.SetCurSel(0);
  const int lang = AppSettings.LanguageIndex;
  // PickText takes one text per language index, in the same order in every call here.
  SetWindowText(PickText(lang, "用户登录", "User Login", "Inicio de sesión", "Connexion utilisateur", "Вхід користувача"));
  SetDlgItemText(IDC_LOGON_NAME_LABEL, PickText(lang, "用户名:", "Name:", "Nombre:", "Nom:", "Ім'я:"));
  SetDlgItemText(IDC_LOGON_PASSWORD_LABEL, PickText(lang, "密码:", "Password:", "Contraseña:", "Mot de passe:", "Пароль:"));
  ok_.SetWindowText(PickText(lang, "确定", "OK", "Aceptar", "OK", "OK"));
  cancel_.SetWindowText(PickText(lang, "取消", "Cancel", "Cancelar", "Annuler", "Відміна"));
  if (AppSettings.PlatformFlag) ApplyDialogFontToChildren(this, &SharedDialogFont());
  ok_.SetBitmaps(479, 481, 479);
  cancel_.SetBitmaps(479, 481, 479);
  frame_.SetBands(true, 4);
  keyboard_.UseKeyboardPicture();
  return true;
}

void CUserLogon::OnOK() {
  // The controls are copied into userName and password first; if that copy fails, nothing is
  // checked.
  if (!UpdateData(true)) return;
  const int lang = AppSettings.LanguageIndex;
  if (userName.empty()) {
    ui::MessageBox(nullptr,
                   PickText(lang, "用户名不能为空！", "User name can not be empty!", "¡El nombre de usuario no puede estar vacío!",
                            "Le nom d'utilisateur ne peut pas être vide!", "Ім'я користувача не може бути порожнім!"),
                   "", ui::MB_ICONEXCLAMATION);
    return;
  }
  RecordsetPtr& rs = conn_.OpenRecordset(UserLookupSql(userName));
  if (!conn_.RecordsetOpen()) return;  // reported by the data layer; nothing changes
  // No row means no user has exactly that name, after the apostrophe change made by UserLookupSql.
  if (rs->IsEOF()) {
    ui::MessageBox(nullptr,
                   PickText(lang, "用户名不存在！", "User name not existed!", "¡El nombre de usuario no existe!",
                            "Le nom d'utilisateur n'existe pas!", "Ім'я користувача не існує!"),
                   "", ui::MB_ICONEXCLAMATION);
    return;
  }
  std::string stored;
  ReadField(*rs, "Pwd", stored);
  // The comparison is exact and case-sensitive: "abc" does not match a stored "ABC".
  if (stored != password) {
    ui::MessageBox(nullptr,
                   PickText(lang, "密码错误！", "Password error!", "¡Error de contraseña!", "Erreur de mot de passe!",
                            "Помилка пароля!"),
                   "", ui::MB_ICONEXCLAMATION);
    return;
  }
  int64_t type = 0;
  // If UserType cannot be read, the level already held is kept and the logon still succeeds.
  if (ReadField(*rs, "UserType", type)) AppSettings.UserLevel = UserLevelForType(type);
  conn_.CloseRecordset();
  // The log row goes through the same connection, so it is written before Disconnect, and it names
  // the level just set.
  WriteSysLog(conn_, SysLogText(SysLogWord::Logon, lang), UserLevelName(AppSettings.UserLevel, lang));
  conn_.Disconnect();
  EndDialog(ui::IDOK);
}

// Enter runs OnOK from any control, including the password box. It is consumed even when the check
// fails, so the framework never treats it as the default button. Escape is swallowed rather than
// cancelling.
bool CUserLogon::PreTranslateMessage(ui::Message& msg) {
  if (msg.message == ui::WM_KEYDOWN) {
    if (msg.wParam == ui::VK_RETURN) {
      OnOK();
      return true;
    }
    if (msg.wParam == ui::VK_ESCAPE) return true;
  }
  return ui::Dialog::PreTranslateMessage(msg);
}

bool CUserLogon::OnCommand(int id, int code, ui::Window* control) {
  if (id == IDC_LOGON_KEYBOARD && code == ui::BN_CLICKED) {
    ShowOnScreenKeyboard();
    return true;
  }
  return ui::Dialog::OnCommand(id, code, control);
}

bool CUserLogon::OnEraseBkgnd(draw::DC& dc) {
  // The skinned screens' grey rather than the framework's dialog colour, with the screen frame.
  DrawPlainScreen(dc, this);
  return true;
}

const draw::Brush* CUserLogon::OnCtlColor(draw::DC& dc, ui::Window* control, int ctlType) {
  // Static labels are drawn transparent in this colour over the background painted by
  // OnEraseBkgnd.
  if (ctlType == ui::CTLCOLOR_STATIC) return TransparentLabel(dc, draw::RGB(66, 85, 92));
  return ui::Dialog::OnCtlColor(dc, control, ctlType);
}

// The connection is dropped again here for the ways out that skip a successful OnOK, such as
// Cancel.
void CUserLogon::OnDestroy() {
  conn_.Disconnect();
  ui::Dialog::OnDestroy();
}
