/*
 * Main system-settings screen covering the printer kind, name and printout format, hospital name,
 * standby time, clean frequency, page-header space, language, start-up switches, reagent alarm,
 * default test mode and the PC clock. values_ holds the settings read through conn_ at opening.
 * Radio clicks write into it directly, TakeOverControls copies the rest from the controls, and
 * SaveSettings validates the typed numbers and clock, sets the clock and the default printer, then
 * writes values_ back. Snapshots taken at opening or at save (savedPrinterKind_, lastFormatIndex_,
 * savedAlarmType_, openedCleanFrequency_) let handlers restore a format, report a changed alarm
 * mode or reset the clean counter. A one-second timer keeps the clock fields running without
 * overwriting a date the operator typed.
 */
#include "settings/sys_set.h"

#include "analyzer/sequences/process_values.h"
#include "controls/screen_common.h"
#include "core/app_settings.h"
#include "core/app_startup.h"
#include "core/dialog_layout.h"
#include "core/layout.h"
#include "core/screen_registry.h"
#include "core/value_format.h"
#include "platform/sys/host.h"
#include "platform/sys/process.h"
#include "platform/sys/shell_open.h"
#include "platform/ui/data_exchange.h"
#include "platform/ui/keys.h"
#include "platform/ui/message_box.h"
#include "platform/ui/resources.h"
#include "settings/limit_tables.h"
#include "settings/sys_set_rules.h"

namespace {

using settings::SystemSettingsValues;

// Year to second, in the same order as the texts ClockFieldTexts fills. The first three are the
// date that is compared against shownDate_.
const int kClockIds[6] = {IDC_SS_YEAR, IDC_SS_MONTH, IDC_SS_DAY, IDC_SS_HOUR, IDC_SS_MINUTE, IDC_SS_SECOND};

// Lays out a 320×240 screen: printer row, general fields, switches, alarm and mode radios, clock,
// and a bottom button row. G marks the first control of each radio or control group.
ui::DialogTemplate SysSetTemplate() {
  const uint32_t V = ui::WS_VISIBLE, TS = ui::WS_TABSTOP, G = ui::WS_GROUP;
  const uint32_t R = V | TS | ui::BS_AUTORADIOBUTTON, C = V | TS | ui::BS_AUTOCHECKBOX;
  const uint32_t E = V | TS | ui::WS_BORDER | ui::ES_AUTOHSCROLL, L = V | ui::SS_LEFT;
  const uint32_t CB = V | TS | ui::CBS_DROPDOWNLIST | ui::WS_VSCROLL, B = V | TS;
  ui::DialogTemplate t = ScreenTemplate(320, 240);
  t.caption = " Sys.Setting";
  t.Add("Button", IDC_SS_FRAME_PRINTER, "", 4, 2, 312, 46, V | ui::BS_GROUPBOX);
  t.Add("Button", IDC_SS_INTERNAL, "Internal Printer", 10, 10, 72, 10, R | G);
  t.Add("Button", IDC_SS_EXTERNAL, "External Printer", 84, 10, 72, 10, R);
  // Two lines' room: the printer's name caption breaks between its words rather than shrink.
  t.Add("Static", IDC_SS_PRINTER_LABEL, "External Printer", 160, 5, 42, 18, L | G);
  t.Add("ComboBox", IDC_SS_PRINTER_NAME, "", 204, 9, 62, 80, CB);
  t.Add("Button", IDC_SS_PRINTER_PROPS, "Printer properties", 268, 7, 44, 16, B | ui::BS_MULTILINE);
  t.Add("Static", IDC_SS_FORMAT_LABEL, "Printout", 10, 30, 34, 8, L);
  t.Add("ComboBox", IDC_SS_FORMAT, "", 46, 28, 138, 80, CB);
  t.Add("Static", IDC_SS_ITEMS_LABEL, "Print items", 188, 30, 40, 8, L);
  t.Add("Button", IDC_SS_ITEMS_SET, "Set", 226, 27, 26, 14, B);
  t.Add("Button", IDC_SS_PRINT_INSTANT, "Print instantly", 256, 27, 57, 18, C | ui::BS_MULTILINE);

  t.Add("Button", IDC_SS_FRAME_GENERAL, "", 4, 50, 174, 96, V | ui::BS_GROUPBOX);
  t.Add("Static", IDC_SS_HOSPITAL_LABEL, "Hospital", 10, 58, 70, 8, L);
  t.Add("Edit", IDC_SS_HOSPITAL, "", 82, 56, 90, 12, E);
  t.Add("Static", IDC_SS_STANDBY_LABEL, "Standby time(mn)", 10, 74, 70, 8, L);
  t.Add("Edit", IDC_SS_STANDBY, "", 82, 72, 40, 12, E);
  t.Add("Static", IDC_SS_CLEAN_LABEL, "Clean Freq(times)", 10, 90, 70, 8, L);
  t.Add("Edit", IDC_SS_CLEAN, "", 82, 88, 40, 12, E);
  t.Add("Static", IDC_SS_HEADER_LABEL, "Entire-page-print page header space", 10, 104, 110, 18, L);
  t.Add("Edit", IDC_SS_HEADER, "", 122, 106, 30, 12, E);
  t.Add("Static", IDC_SS_HEADER_UNIT, "mm", 156, 108, 16, 8, L);
  t.Add("Static", IDC_SS_LANGUAGE_LABEL, "Language", 10, 128, 70, 8, L);
  t.Add("ComboBox", IDC_SS_LANGUAGE, "", 82, 126, 90, 80, CB);

  // The switches one line high each, so that their captions stand alike: the longest (the
  // pre-diluted prompt in Ukrainian) is drawn a size smaller with the others rather than broken
  // onto a second line beside captions on one.
  t.Add("Button", IDC_SS_FRAME_SWITCHES, "", 182, 50, 134, 96, V | ui::BS_GROUPBOX);
  t.Add("Button", IDC_SS_STARTUP_BLANK, "Startup Blank Test", 188, 60, 125, 10, C | G);
  t.Add("Button", IDC_SS_STARTUP_CLEAN, "Startup Clean", 188, 80, 125, 10, C);
  t.Add("Button", IDC_SS_PREDILUTE_INFORM, "Pre-diluted test mode inform", 188, 100, 125, 10, C);
  t.Add("Button", IDC_SS_TRANSMIT_INSTANT, "Transmit instantly", 188, 120, 125, 10, C);

  t.Add("Button", IDC_SS_FRAME_MODES, "", 4, 148, 152, 42, V | ui::BS_GROUPBOX);
  // The captions take two lines where they need them, leaving the radios room for their texts.
  t.Add("Static", IDC_SS_ALARM_LABEL, "Reagent Alarm", 8, 152, 44, 16, L);
  t.Add("Button", IDC_SS_ALARM_SOFTWARE, "Software", 54, 155, 50, 10, R | G);
  t.Add("Button", IDC_SS_ALARM_HARDWARE, "Hardware", 106, 155, 47, 10, R);
  t.Add("Static", IDC_SS_MODE_LABEL, "Test Default Mode:", 8, 171, 44, 16, L | G);
  t.Add("Button", IDC_SS_MODE_WHOLE, "Whole blood", 54, 174, 50, 10, R | G);
  t.Add("Button", IDC_SS_MODE_PREDILUTED, "Pre-diluted", 106, 174, 47, 10, R);

  t.Add("Button", IDC_SS_FRAME_TIME, "", 158, 148, 158, 42, V | ui::BS_GROUPBOX);
  t.Add("Static", IDC_SS_TIME_LABEL, "Time", 162, 152, 40, 8, L | G);
  // x positions and widths of the six clock fields. The year is 24 wide for four digits, and each
  // spin sits right of its field at x + width.
  const int xs[6] = {162, 195, 221, 247, 273, 299};
  const int ws[6] = {24, 14, 14, 14, 14, 14};
  const char* letters[6] = {"Y", "M", "D", "H", "M", "S"};
  for (int i = 0; i < 6; ++i) {
    t.Add("Static", IDC_SS_Y_LABEL + i, letters[i], xs[i], 162, 10, 8, L);
    t.Add("Edit", kClockIds[i], "", xs[i], 172, ws[i], 12, E);
    // Only the first five fields get a spin; seconds has none, matching the five ranges set in
    // OnInitDialog.
    if (i < 5) t.Add("UpDown", IDC_SS_YEAR_SPIN + i, "", xs[i] + ws[i], 172, 8, 12, kBuddyNumberSpinStyle);
  }

  t.Add("Button", IDC_SS_FRAME_BUTTONS, "", 4, 192, 312, 44, V | ui::BS_GROUPBOX);
  t.Add("Button", IDC_SS_SAVE, "Save(&S)", 10, 200, 46, 30, B | G);
  t.Add("Button", IDC_SS_OTHER, "Other(&O)", 60, 200, 46, 30, B);
  t.Add("Button", IDC_SS_TOUCH, "TouchScreen\n(&T)", 110, 200, 46, 30, B | ui::BS_MULTILINE);
  t.Add("Button", IDC_SS_HELP, "Help(&H)", 160, 200, 46, 30, B);
  t.Add("Button", IDC_SS_KEYBOARD, "KBD", 214, 208, 24, 14, B);
  t.Add("Button", ui::IDCANCEL, "Exit(&X)", 264, 200, 46, 30, B);
  return t;
}

// Sets both the checked flag that TakeOverControls reads back and the control's check state. The
// repaint happens only once the window exists.
void SetRadio(CXPRadioButton& r, bool on) {
  r.checked = on;
  r.SetCheck(on ? 1 : 0);
  if (r.IsWindow()) r.Invalidate();
}

// Check boxes are read back through checked in TakeOverControls. The repaint is skipped while the
// window does not exist yet.
void SetBox(CXPCheckButton& c, bool on) {
  c.checked = on;
  if (c.IsWindow()) c.Invalidate();
}

}  // namespace

CSysSet::CSysSet(ui::Window* parent) : ui::Dialog(IDD_SYS_SET, parent) {
  if (!ui::Resources::FindDialog(IDD_SYS_SET)) ui::Resources::AddDialog(IDD_SYS_SET, SysSetTemplate());
}

void CSysSet::DoDataExchange(ui::DataExchange& dx) {
  const int frameIds[6] = {IDC_SS_FRAME_PRINTER, IDC_SS_FRAME_GENERAL, IDC_SS_FRAME_SWITCHES,
                           IDC_SS_FRAME_MODES,   IDC_SS_FRAME_TIME,    IDC_SS_FRAME_BUTTONS};
  for (int i = 0; i < 6; ++i) ui::ExchangeControl(dx, frameIds[i], frames_[i]);
  ui::ExchangeControl(dx, IDC_SS_INTERNAL, internal_);
  ui::ExchangeControl(dx, IDC_SS_EXTERNAL, external_);
  ui::ExchangeControl(dx, IDC_SS_ALARM_SOFTWARE, alarmSoftware_);
  ui::ExchangeControl(dx, IDC_SS_ALARM_HARDWARE, alarmHardware_);
  ui::ExchangeControl(dx, IDC_SS_MODE_WHOLE, modeWhole_);
  ui::ExchangeControl(dx, IDC_SS_MODE_PREDILUTED, modePrediluted_);
  ui::ExchangeControl(dx, IDC_SS_PRINT_INSTANT, printInstant_);
  ui::ExchangeControl(dx, IDC_SS_STARTUP_BLANK, startupBlank_);
  ui::ExchangeControl(dx, IDC_SS_STARTUP_CLEAN, startupClean_);
  ui::ExchangeControl(dx, IDC_SS_PREDILUTE_INFORM, prediluteInform_);
  ui::ExchangeControl(dx, IDC_SS_TRANSMIT_INSTANT, transmitInstant_);
  ui::ExchangeControl(dx, IDC_SS_PRINTER_NAME, printerNames_);
  ui::ExchangeControl(dx, IDC_SS_FORMAT, format_);
  ui::ExchangeControl(dx, IDC_SS_LANGUAGE, language_);
  // spins_[i] belongs to clock field i, for year through minute.
  for (int i = 0; i < 5; ++i) ui::ExchangeControl(dx, IDC_SS_YEAR_SPIN + i, spins_[i]);
  ui::ExchangeControl(dx, IDC_SS_SAVE, save_);
  ui::ExchangeControl(dx, IDC_SS_OTHER, other_);
  ui::ExchangeControl(dx, IDC_SS_TOUCH, touch_);
  ui::ExchangeControl(dx, IDC_SS_HELP, help_);
  ui::ExchangeControl(dx, IDC_SS_ITEMS_SET, itemsSet_);
  ui::ExchangeControl(dx, IDC_SS_PRINTER_PROPS, printerProps_);
  ui::ExchangeControl(dx, ui::IDCANCEL, exit_);
  ui::ExchangeControl(dx, IDC_SS_KEYBOARD, keyboard_);
}

bool CSysSet::OnInitDialog() {
  ui::Dialog::OnInitDialog();
  ui::ActOncePerDoubleTap(*this, {IDC_SS_SAVE, IDC_SS_OTHER, IDC_SS_TOUCH, IDC_SS_HELP, IDC_SS_ITEMS_SET, IDC_SS_PRINTER_PROPS, IDC_SS_KEYBOARD});
  ScaleDialogLayout(this);
  if (AppSettings.PlatformFlag) ApplyDialogFontToChildren(this, &SharedDialogFont());
  // Spin limits for year, month, day, hour and minute, in kClockIds order.
  const int ranges[5][2] = {{2013, 2050}, {0, 12}, {0, 31}, {0, 23}, {0, 59}};
  for (int i = 0; i < 5; ++i) {
    spins_[i].SetBuddy(GetDlgItem(kClockIds[i]));
    spins_[i].SetRange(ranges[i][0], ranges[i][1]);
    spins_[i].SetBitmaps(420, 421, 422);
  }
  // The year field takes four characters, the other clock fields two, and the hospital name fifty.
  SendDlgItemMessage(IDC_SS_YEAR, ui::EM_LIMITTEXT, 4);
  for (int i = 1; i < 6; ++i) SendDlgItemMessage(kClockIds[i], ui::EM_LIMITTEXT, 2);
  SendDlgItemMessage(IDC_SS_HOSPITAL, ui::EM_LIMITTEXT, 50);
  std::string clock[6];
  settings::ClockFieldTexts(sys::Clock::Now(), clock);
  for (int i = 0; i < 6; ++i) SetDlgItemText(kClockIds[i], clock[i]);
  // shownDate_ records the date as displayed, so later code can tell whether the operator has
  // edited it.
  for (int i = 0; i < 3; ++i) shownDate_[i] = clock[i];
  // Timer 1 drives OnTimer every second; OnCancel and OnDestroy kill it.
  SetTimer(1, 1000);

  values_ = SystemSettingsValues{};
  // The language is set before the read and again after it, so values_ carries the language in
  // force whatever the read stores.
  values_.language = AppSettings.LanguageIndex;
  settings::ReadSystemSettings(conn_, &values_);
  values_.language = AppSettings.LanguageIndex;  // the language in force, not the stored one
  // The stored page header takes effect for printing at once, before any save.
  AppSettings.PrintPageHeader = static_cast<uint16_t>(values_.pageHeader);
  pageHeaderText_ = StrPrintf("%d", values_.pageHeader);
  // Snapshots of the opened values: the alarm type to report a change on save, the clean frequency
  // to reset the test count, and the printer kind with its format to restore when the operator
  // switches back.
  savedAlarmType_ = values_.reagentAlarmType;
  openedCleanFrequency_ = values_.cleanFrequency;
  savedPrinterKind_ = values_.printer;
  lastFormatIndex_ = values_.printFormat;
  // Printers are listed only when the external printer is in use; otherwise the listing waits
  // until the operator picks external.
  if (values_.printer == 1) FillPrinterNames();

  language_.ResetContent();
  for (const std::string& e : settings::LanguageEntries(AppSettings.ChineseEdition != 0)) language_.AddString(e);
  // List entries and language indexes may differ; EntryOfLanguage and LanguageOfEntry convert
  // between them for the current edition.
  language_.SetCurSel(settings::EntryOfLanguage(AppSettings.LanguageIndex, AppSettings.ChineseEdition != 0));

  // Texts come first because ApplyLanguageTexts rebuilds the format list, which ShowValues then
  // selects from.
  ApplyLanguageTexts();
  ShowValues();
  for (CXPComboBox* box : {&printerNames_, &format_, &language_}) box->SetBitmaps(393, 394, 396);
  // A PC set up in Chinese has no start-up cleaning switch.
  if (ChineseEditionFromSystemLanguage()) startupClean_.ShowWindow(ui::SW_HIDE);
  for (CXPButton* b : {&save_, &other_, &touch_, &help_, &itemsSet_, &printerProps_}) b->SetBitmaps(469, 468, 467);
  exit_.SetBitmaps(472, 471, 470);
  keyboard_.UseKeyboardPicture();
  return true;
}

namespace {

// Told once when the screen first needs the printers and the print server did not answer; shown
// after the screen opens.
constexpr uint32_t kTellNoPrintServerMessage = ui::WM_USER + 0x51;

std::string NoPrintServerText(int lang) {
  return PickText(lang, "打印服务器无响应：无法列出打印机。", "The print server does not answer: the printers could not be listed.",
                  "El servidor de impresión no responde: no se pudieron listar las impresoras.",
                  "Le serveur d'impression ne répond pas\u00A0: les imprimantes n'ont pas pu être listées.",
                  "Сервер друку не відповідає: не вдалося отримати список принтерів.");
}

}  // namespace

// The list, the default and whether the server answered come from one call, made the first time the
// screen needs them; a server that did not answer leaves the PDF printer alone and nothing chosen.
void CSysSet::FillPrinterNames() {
  // listing_ is kept, so later calls refill the list from the same result without asking the print
  // server again.
  const bool first = !listed_;
  if (first) {
    listing_ = print::ListPrintersOnce();
    listed_ = true;
  }
  printerNames_.ResetContent();
  for (const print::PrinterInfo& p : listing_.printers) printerNames_.AddString(p.name);
  // The first printer is selected only when the server answered.
  printerNames_.SetCurSel(listing_.answered ? 0 : -1);
  // printerName_ starts as the server's default name. ShowValues and OnPrinterKind select it in
  // the list when it is there.
  printerName_ = listing_.defaultName;
  // The warning is posted rather than shown here, so it appears after the current handler returns,
  // for example after OnInitDialog. It is shown only for the first listing.
  if (first && !listing_.answered) PostMessage(kTellNoPrintServerMessage);
}

void CSysSet::TellNoPrintServer() { Box(NoPrintServerText(AppSettings.LanguageIndex), ui::MB_ICONWARNING); }

ui::LResult CSysSet::WindowProc(uint32_t msg, ui::WParam w, ui::LParam l) {
  // The posted warning is handled here before the base window procedure sees the message.
  if (msg == kTellNoPrintServerMessage) {
    TellNoPrintServer();
    return 0;
  }
  return ui::Dialog::WindowProc(msg, w, l);
}

void CSysSet::FillFormatList() {
  const int lang = AppSettings.LanguageIndex;
  format_.ResetContent();
  // The format entries depend on both the printer kind and the language, so the list is rebuilt
  // whenever either changes.
  for (const std::string& e : settings::PrintFormatEntries(values_.printer, lang)) format_.AddString(e);
  // The stored index is replaced by the one ShownFormatIndex gives for the new list, so a later
  // SetCurSel uses a position in this list.
  values_.printFormat = settings::ShownFormatIndex(values_.printer, lang, values_.printFormat);
}

void CSysSet::EnablePrinterControls() {
  // Printer name, properties and page header are editable only for the external printer.
  const bool external = values_.printer == 1;
  printerNames_.EnableWindow(external);
  printerProps_.EnableWindow(external);
  GetDlgItem(IDC_SS_HEADER)->EnableWindow(external);
}

// Sets every caption for the current language. Because the format entries also depend on it, the
// format list is rebuilt and the printer controls are re-enabled to match.
void CSysSet::ApplyLanguageTexts() {
  const int l = AppSettings.LanguageIndex;
  auto set = [&](int id, const char* zh, const char* en, const char* es, const char* fr, const char* ua) {
    SetDlgItemText(id, PickText(l, zh, en, es, fr, ua));
  };
  SetWindowText(PickText(l, " 系统设置", " Sys.Setting", " Configuración", " Paramètres", " Налаштування"));
  set(IDC_SS_INTERNAL, "内置打印机", "Internal Printer", "Impresora interna", "Imprimante interne", "Внутрішній принтер");
  set(IDC_SS_EXTERNAL, "外接打印机", "External Printer", "Impresora externa", "Imprimante externe", "Зовнішній принтер");
  set(IDC_SS_PRINTER_LABEL, "外接打印机", "External Printer", "Impresora externa", "Imprimante externe", "Зовн. принтер");
  set(IDC_SS_PRINTER_PROPS, "打印机属性", "Printer properties", "Propiedades impresora", "Propriétés imprimante",
      "Властивості принтера");
  set(IDC_SS_FORMAT_LABEL, "打印格式", "Printout", "Impresión", "Impression", "Друк");
  set(IDC_SS_ITEMS_LABEL, "打印项目", "Print items", "Elementos", "Éléments", "Елементи");
  set(IDC_SS_ITEMS_SET, "设置", "Set", "Ajustar", "Régler", "Задати");
  set(IDC_SS_PRINT_INSTANT, "即时打印", "Print instantly", "Imprimir al instante", "Impression immédiate",
      "Друкувати одразу");
  set(IDC_SS_HOSPITAL_LABEL, "医院名称", "Hospital", "Hospital", "Hôpital", "Лікарня");
  set(IDC_SS_STANDBY_LABEL, "待机时间(分)", "Standby time(mn)", "Tiempo espera(min)", "Temps veille(mn)",
      "Час очікування(хв)");
  set(IDC_SS_CLEAN_LABEL, "清洗频率(次)", "Clean Freq(times)", "Frec. limpieza(veces)", "Fréq. nettoyage(fois)",
      "Частота очищення");
  set(IDC_SS_HEADER_LABEL, "整页打印页眉空间", "Entire-page-print page header space",
      "Espacio de encabezado en página completa", "Espace d'en-tête en pleine page",
      "Місце колонтитула при друку сторінки");
  set(IDC_SS_LANGUAGE_LABEL, "语言", "Language", "Idioma", "Langue", "Мова");
  set(IDC_SS_STARTUP_BLANK, "开机空白测试", "Startup Blank Test", "Blanco al arrancar", "Blanc au démarrage",
      "Холоста проба при запуску");
  set(IDC_SS_STARTUP_CLEAN, "开机清洗", "Startup Clean", "Limpieza al arrancar", "Nettoyage au démarrage",
      "Очищення при запуску");
  set(IDC_SS_PREDILUTE_INFORM, "预稀释模式提示", "Pre-diluted test mode inform", "Aviso de modo prediluido",
      "Avis du mode prédilué", "Повідомляти про режим розведення");
  set(IDC_SS_TRANSMIT_INSTANT, "即时传输", "Transmit instantly", "Transmitir al instante", "Transmission immédiate",
      "Передавати одразу");
  set(IDC_SS_ALARM_LABEL, "试剂报警", "Reagent Alarm", "Alarma reactivo", "Alarme réactif", "Тривога реагенту");
  set(IDC_SS_ALARM_SOFTWARE, "软件", "Software", "Software", "Logiciel", "Програмна");
  set(IDC_SS_ALARM_HARDWARE, "硬件", "Hardware", "Hardware", "Matériel", "Апаратна");
  set(IDC_SS_MODE_LABEL, "默认测试模式:", "Test Default Mode:", "Modo por defecto:", "Mode par défaut:",
      "Режим за замовч.:");
  set(IDC_SS_MODE_WHOLE, "全血", "Whole blood", "Sangre total", "Sang total", "Цільна кров");
  set(IDC_SS_MODE_PREDILUTED, "预稀释", "Pre-diluted", "Prediluida", "Prédilué", "Розведена");
  set(IDC_SS_TIME_LABEL, "时间", "Time", "Hora", "Heure", "Час");
  set(IDC_SS_SAVE, "保存(&S)", "Save(&S)", "Guardar(&S)", "Enregistrer(&S)", "Зберегти(&S)");
  set(IDC_SS_OTHER, "其他(&O)", "Other(&O)", "Otros(&O)", "Autres(&O)", "Інше(&O)");
  set(IDC_SS_TOUCH, "触摸屏\n(&T)", "TouchScreen\n(&T)", "Pantalla táctil\n(&T)", "Écran tactile\n(&T)",
      "Сенсорний екран\n(&T)");
  set(IDC_SS_HELP, "帮助(&H)", "Help(&H)", "Ayuda(&H)", "Aide(&H)", "Довідка(&H)");
  SetDlgItemText(ui::IDCANCEL, ExitButtonText(l));
  FillFormatList();
  EnablePrinterControls();
}

// Pushes values_ into the controls. Any non-zero alarm type or mode selects the second radio of
// its pair.
void CSysSet::ShowValues() {
  SetRadio(internal_, values_.printer == 0);
  SetRadio(external_, values_.printer == 1);
  SetRadio(alarmSoftware_, values_.reagentAlarmType == 0);
  SetRadio(alarmHardware_, values_.reagentAlarmType != 0);
  SetRadio(modeWhole_, values_.defaultMode == 0);
  SetRadio(modePrediluted_, values_.defaultMode != 0);
  SetBox(printInstant_, values_.printInstant != 0);
  SetBox(startupBlank_, values_.startupBlank != 0);
  SetBox(startupClean_, values_.startupClean != 0);
  SetBox(prediluteInform_, values_.prediluteInform != 0);
  SetBox(transmitInstant_, values_.transmitInstant != 0);
  format_.SetCurSel(values_.printFormat);
  SetDlgItemText(IDC_SS_HOSPITAL, values_.hospital);
  SetDlgItemText(IDC_SS_STANDBY, StrPrintf("%d", values_.standbyMinutes));
  SetDlgItemText(IDC_SS_CLEAN, StrPrintf("%d", values_.cleanFrequency));
  // The header edit shows pageHeaderText_ rather than values_.pageHeader, so SaveSettings can drop
  // text typed while the internal printer is chosen.
  SetDlgItemText(IDC_SS_HEADER, pageHeaderText_);
  const int found = printerNames_.FindStringExact(-1, printerName_);
  // A name that is not in the list leaves the current selection as it is.
  if (found >= 0) printerNames_.SetCurSel(found);
}

// Copies control states into values_. Numeric edits are not parsed here but in SaveSettings, and
// an empty selection keeps the previous format and printer name.
void CSysSet::TakeOverControls() {
  values_.printer = external_.checked ? 1 : 0;
  values_.reagentAlarmType = alarmHardware_.checked ? 1 : 0;
  values_.defaultMode = modePrediluted_.checked ? 1 : 0;
  values_.printInstant = printInstant_.checked ? 1 : 0;
  values_.startupBlank = startupBlank_.checked ? 1 : 0;
  values_.startupClean = startupClean_.checked ? 1 : 0;
  values_.prediluteInform = prediluteInform_.checked ? 1 : 0;
  values_.transmitInstant = transmitInstant_.checked ? 1 : 0;
  if (format_.GetCurSel() >= 0) values_.printFormat = format_.GetCurSel();
  values_.hospital = GetDlgItemText(IDC_SS_HOSPITAL);
  pageHeaderText_ = GetDlgItemText(IDC_SS_HEADER);
  if (printerNames_.GetCurSel() >= 0) printerName_ = printerNames_.GetLBText(printerNames_.GetCurSel());
}

int CSysSet::Box(const std::string& text, unsigned type) { return ui::MessageBox(this, text, "", type); }

// Returns false and leaves the screen open when validation or the final write fails. A failing
// clock set or default-printer set is reported, but the save goes on.
bool CSysSet::SaveSettings() {
  const int lang = AppSettings.LanguageIndex;
  // A date the operator left alone is today's, also when midnight passed since it was shown.
  const sys::LocalTime now = sys::Clock::Now();
  std::string current[6];
  settings::ClockFieldTexts(now, current);
  // For example, a date shown at 23:59 and saved after midnight becomes the new day, while a date
  // the operator typed is kept.
  for (int i = 0; i < 3; ++i)
    if (GetDlgItemText(kClockIds[i]) == shownDate_[i]) {
      SetDlgItemText(kClockIds[i], current[i]);
      shownDate_[i] = current[i];
    }
  settings::SystemSettingsInput in;
  in.cleanFrequency = GetDlgItemText(IDC_SS_CLEAN);
  in.standbyMinutes = GetDlgItemText(IDC_SS_STANDBY);
  in.pageHeader = GetDlgItemText(IDC_SS_HEADER);
  in.printerKind = external_.checked ? 1 : 0;
  for (int i = 0; i < 6; ++i) in.clock[i] = GetDlgItemText(kClockIds[i]);
  // Validation fills a copy, so values_ is untouched when the input is refused.
  SystemSettingsValues checked = values_;
  sys::LocalTime when;
  const std::string refused = settings::CheckSystemSettingsInput(in, lang, &checked, &when);
  if (!refused.empty()) {
    Box(refused, ui::MB_ICONWARNING);
    return false;
  }
  // Controls are taken over only after validation has passed.
  TakeOverControls();
  values_.cleanFrequency = checked.cleanFrequency;
  values_.standbyMinutes = checked.standbyMinutes;
  // The page header is taken only for the external printer, the only case in which its edit is
  // enabled.
  if (values_.printer == 1) {
    values_.pageHeader = checked.pageHeader;
    AppSettings.PrintPageHeader = static_cast<uint16_t>(values_.pageHeader);
  } else {
    pageHeaderText_ = StrPrintf("%d", values_.pageHeader);  // a header typed meanwhile is not kept
  }
  std::string clockError;
  // The clock is set from the validated fields that CheckSystemSettingsInput placed in when.
  if (sys::SetPcLocalTime(when, &clockError) == sys::HostResult::kFailed)
    Box(PickText(lang, "设置系统时间失败！", "Failed to set the date and time!", "¡No se pudo ajustar la fecha y hora!",
                 "Impossible de régler la date et l'heure!", "Не вдалося встановити дату й час!"),
        ui::MB_ICONWARNING);
  // After a save, the current kind and format become the ones OnPrinterKind restores when
  // switching back.
  savedPrinterKind_ = values_.printer;
  lastFormatIndex_ = values_.printFormat;
  // An empty printerName_ means no listing supplied a default name and no printer was chosen.
  if (values_.printer == 1 && printerName_.empty()) {
    // The print server did not answer when the screen asked: no printer could be confirmed, the
    // default stays as it is and the rest is saved.
    Box(PickText(lang, "无法设置默认打印机：打印服务器无响应。",
                 "The default printer could not be set: the print server does not answer.",
                 "No se pudo ajustar la impresora predeterminada: el servidor de impresión no responde.",
                 "Impossible de définir l'imprimante par défaut\u00A0: le serveur d'impression ne répond pas.",
                 "Не вдалося встановити принтер за замовчуванням: сервер друку не відповідає."),
        ui::MB_ICONWARNING);
  } else if (values_.printer == 1) {
    if (!print::SetListedDefaultPrinter(printerName_))
      Box(PickText(lang, "设置外接打印机失败！", "Failed to set external printer!",
                   "¡No se pudo ajustar la impresora externa!", "Impossible de régler l'imprimante externe!",
                   "Не вдалося встановити зовнішній принтер!"),
          ui::MB_ICONWARNING);
  }
  // A changed clean frequency restarts the count of tests since the last automatic clean.
  if (values_.cleanFrequency != openedCleanFrequency_) analyzer::Soak.TestsSinceAutoClean = 0;
  if (values_.reagentAlarmType != savedAlarmType_) {
    Box(PickText(lang, "试剂监控模式已更改，重启仪器后生效。",
                 "Reagent volume monitoring mode has been changed.New settings will be effective after instrument "
                 "restarted.",
                 "El modo de control de reactivos ha cambiado. Tendrá efecto tras reiniciar el instrumento.",
                 "Le mode de surveillance des réactifs a changé. Il prendra effet après le redémarrage.",
                 "Режим контролю реагентів змінено. Він діятиме після перезапуску приладу."),
        ui::MB_ICONINFORMATION);
    // Updating the snapshot keeps a later save with the same type from repeating the notice.
    savedAlarmType_ = values_.reagentAlarmType;
  }
  values_.language = AppSettings.LanguageIndex;
  // The write comes last, after the clock, the default printer and the clean counter have already
  // been set.
  if (!settings::WriteSystemSettings(conn_, values_)) return false;  // the data layer told why
  Box(settings::SettingSavedText(lang), ui::MB_ICONINFORMATION);
  return true;
}

// Switching kind rebuilds the format list for that kind. Returning to the saved kind restores the
// last format; otherwise external starts at entry 0 and internal at entry 1, each mapped through
// ShownFormatIndex.
void CSysSet::OnPrinterKind(int kind) {
  values_.printer = kind;
  // Choosing external lists the printers, asking the server only the first time.
  if (kind == 1) FillPrinterNames();
  FillFormatList();
  values_.printFormat = settings::ShownFormatIndex(kind, AppSettings.LanguageIndex,
                                                   kind == savedPrinterKind_ ? lastFormatIndex_ : (kind == 1 ? 0 : 1));
  format_.SetCurSel(values_.printFormat);
  EnablePrinterControls();
  const int found = printerNames_.FindStringExact(-1, printerName_);
  if (found >= 0) printerNames_.SetCurSel(found);
}

void CSysSet::OnLanguageChanged() {
  // Control states are copied first, so the rebuilt texts and ShowValues keep what the operator
  // set.
  TakeOverControls();
  const int entry = language_.GetCurSel();
  // With no entry selected, nothing changes beyond the controls already taken over.
  if (entry < 0) return;
  // Printer kind and format return to savedPrinterKind_ and lastFormatIndex_, so ShowValues resets
  // the printer radios and the format list to them.
  values_.printer = savedPrinterKind_;
  values_.printFormat = lastFormatIndex_;
  // The new language takes effect program-wide through AppSettings at once, before any save.
  AppSettings.LanguageIndex = static_cast<uint8_t>(settings::LanguageOfEntry(entry, AppSettings.ChineseEdition != 0));
  NoteOperatorLanguage();
  ApplyLanguageTexts();
  ShowValues();
  Invalidate();
}

void CSysSet::OnPrinterProperties() {
  // The desktop's CUPS printer settings when it has them; the queue itself is chosen in the list.
  const std::string tool = sys::FindProgram("system-config-printer");
  std::string error;
  // Returns quietly once the tool has started; a missing tool or a failed start shows the notice
  // instead.
  if (!tool.empty() && sys::StartDetached({tool}, &error)) return;
  Box(PickText(AppSettings.LanguageIndex, "本机没有可打开的打印机设置。", "No printer settings can be opened on this computer.",
               "No hay ajustes de impresora que abrir en este equipo.",
               "Aucun réglage d'imprimante ne peut être ouvert sur cet ordinateur.",
               "На цьому комп'ютері немає налаштувань принтера, які можна відкрити."),
      ui::MB_ICONINFORMATION);
  Invalidate();
}

void CSysSet::OnTouchScreen() {
  const std::string tool = sys::FindProgram("xinput_calibrator");
  // Returns quietly once the calibration tool has started; otherwise the not-available notice is
  // shown.
  if (!tool.empty() && sys::StartDetached({tool})) return;
  Box(NotAvailableText(AppSettings.LanguageIndex), ui::MB_ICONINFORMATION);
}

void CSysSet::OnHelp() {
  static const char* const kFiles[5] = {"Quorvex.chm", "QuorvexEN.chm", "QuorvexSP.chm", "QuorvexFH.chm",
                                        "QuorvexUA.chm"};
  // Indexes above 4 fall back to entry 1.
  const int l = AppSettings.LanguageIndex <= 4 ? AppSettings.LanguageIndex : 1;
  // The file name is appended to ProgramFolder as it stands, with no separator added.
  sys::ShellOpen(AppSettings.ProgramFolder + kFiles[l]);
}

bool CSysSet::OnCommand(int id, int code, ui::Window* control) {
  if (code == ui::CBN_SELCHANGE) {
    if (id == IDC_SS_LANGUAGE) {
      OnLanguageChanged();
      return true;
    }
    // A format pick is remembered in lastFormatIndex_, so switching printer kind and back, or
    // changing the language, restores it.
    if (id == IDC_SS_FORMAT) {
      TakeOverControls();
      lastFormatIndex_ = values_.printFormat;
      EnablePrinterControls();
      return true;
    }
    return ui::Dialog::OnCommand(id, code, control);
  }
  if (code != ui::BN_CLICKED) return ui::Dialog::OnCommand(id, code, control);
  // Alarm and mode radio clicks write straight into values_, while printer radio clicks go through
  // OnPrinterKind.
  switch (id) {
    case IDC_SS_SAVE: SaveSettings(); return true;
    case IDC_SS_OTHER: RunScreen("COtherSysSet"); return true;
    case IDC_SS_ITEMS_SET: RunScreen("CPrintItemsSet"); return true;
    case IDC_SS_PRINTER_PROPS: OnPrinterProperties(); return true;
    case IDC_SS_TOUCH: OnTouchScreen(); return true;
    case IDC_SS_HELP: OnHelp(); return true;
    case IDC_SS_KEYBOARD: ShowOnScreenKeyboard(); return true;
    case IDC_SS_INTERNAL: OnPrinterKind(0); return true;
    case IDC_SS_EXTERNAL: OnPrinterKind(1); return true;
    case IDC_SS_ALARM_SOFTWARE: values_.reagentAlarmType = 0; return true;
    case IDC_SS_ALARM_HARDWARE: values_.reagentAlarmType = 1; return true;
    case IDC_SS_MODE_WHOLE: values_.defaultMode = 0; return true;
    case IDC_SS_MODE_PREDILUTED: values_.defaultMode = 1; return true;
    default: return ui::Dialog::OnCommand(id, code, control);
  }
}

void CSysSet::OnTimer(uintptr_t id) {
  // Only timer 1 is handled; other ids are ignored.
  if (id != 1) return;
  const sys::LocalTime t = sys::Clock::Now();
  std::string f[6];
  settings::ClockFieldTexts(t, f);
  // Seconds are rewritten on every tick, but minutes and hours only on the tick that reads second
  // 0. At 10:00:00, for example, seconds, minutes and hours are all rewritten.
  SetDlgItemText(IDC_SS_SECOND, f[5]);
  if (t.second == 0) SetDlgItemText(IDC_SS_MINUTE, f[4]);
  if (t.second == 0 && t.minute == 0) SetDlgItemText(IDC_SS_HOUR, f[3]);
  // At midnight the date moves on too, unless the operator is typing another one.
  if (t.second == 0 && t.minute == 0 && t.hour == 0)
    for (int i = 0; i < 3; ++i)
      if (GetDlgItemText(kClockIds[i]) == shownDate_[i]) {
        SetDlgItemText(kClockIds[i], f[i]);
        shownDate_[i] = f[i];
      }
}

void CSysSet::OnCancel() {
  // The timer is stopped before the screen closes, so OnTimer no longer writes into the clock
  // fields.
  KillTimer(1);
  conn_.Disconnect();
  EndDialog(ui::IDCANCEL);
}

bool CSysSet::PreTranslateMessage(ui::Message& msg) {
  if (IsEnterOrEscapeKey(msg)) return true;
  return ui::Dialog::PreTranslateMessage(msg);
}

bool CSysSet::OnEraseBkgnd(draw::DC& dc) {
  ui::Dialog::OnEraseBkgnd(dc);
  DrawDialogFrame(dc, this, kDialogFrameWidth);
  return true;
}

const draw::Brush* CSysSet::OnCtlColor(draw::DC& dc, ui::Window* control, int ctlType) {
  if (ctlType == ui::CTLCOLOR_STATIC) return TransparentLabel(dc, draw::RGB(66, 85, 92));
  return ui::Dialog::OnCtlColor(dc, control, ctlType);
}

void CSysSet::OnDestroy() {
  // Stops the timer and closes the connection also when the screen is destroyed without going
  // through OnCancel.
  KillTimer(1);
  conn_.Disconnect();
  ui::Dialog::OnDestroy();
}
