/*
 * Builds the engineering debug page as a child dialog whose controls are laid out in code, and
 * turns its taps into calls on an EngineeringDebug object that it creates with itself as the host.
 * That object reaches back through the DebugPageHost methods to send frames over the link, show
 * messages, enable buttons, show pressure readings and run the one-second poll timer. The page
 * reads the typed step counts, needle positions, pressure target and test count from its fields
 * only when a button is clicked. Closing goes through the logic object: Exit hands the needle
 * fields to OnExit, and only ClosePage stops the timer and calls the close callback.
 */
#include "service/service_page.h"

#include "platform/ui/app.h"

#include "analyzer/screens/screen_common.h"
#include "controls/screen_common.h"
#include "core/app_settings.h"
#include "core/dialog_layout.h"
#include "core/layout.h"
#include "core/onscreen_keyboard.h"
#include "core/value_format.h"
#include "platform/ui/data_exchange.h"
#include "platform/ui/messages.h"
#include "platform/ui/styles.h"
#include "platform/ui/window_class.h"

namespace service {
namespace {

using S = CService;

// Laid out to fill the debug screen's tab on a 640 x 480 display (306 x 216 units inside the
// tab's frame): outputs and motors on the left, needle positions with the repeat test and the
// pressure on the right, the keyboard and Exit below.
ui::DialogTemplate PageTemplate() {
  // Sizes are dialog units, scaled to the display later by ScaleDialogLayout in OnInitDialog;
  // every control starts with an empty caption and gets its text in SetTexts.
  ui::DialogTemplate t;
  t.cx = 306;
  t.cy = 216;
  // WS_CHILD without WS_POPUP: the page is created modeless inside its parent (Create calls
  // CreateModeless), not as a top-level window.
  t.style = uint32_t{ui::WS_CHILD};
  t.fontFace = "Arial";
  t.fontPoints = 9;
  const uint32_t V = ui::WS_VISIBLE;
  const uint32_t edit = uint32_t{ui::WS_VISIBLE} | ui::WS_BORDER | ui::WS_TABSTOP;
  // Outputs and motors.
  t.Add(ui::kClassButton, 1963, "", 2, 0, 150, 186, V | ui::BS_GROUPBOX);
  // Rows are 18 units apart, with each label at 10 + 18i and its button two units higher; for
  // example, the third switch (i = 2) has its label at y 46 and its button at y 44.
  const int switchLabels[3] = {1794, 1795, 1796};
  for (int i = 0; i < 3; ++i) {
    t.Add(ui::kClassStatic, switchLabels[i], "", 7, 10 + i * 18, 84, 10, V);
    t.Add(ui::kClassButton, S::kSwitchIds[i], "", 92, 8 + i * 18, 54, 15, V);
  }
  const int motorLabels[4] = {1797, 1798, 1799, 1800};
  const int stepLabels[4] = {1801, 1802, 1803, 1804};
  for (int m = 0; m < 4; ++m) {
    // Each motor block is 30 units tall from y 64, so the pump (m = 3) starts at 154, and its step
    // row's button ends at 179, inside the group box that ends at 186.
    const int y = 64 + m * 30;
    t.Add(ui::kClassStatic, motorLabels[m], "", 7, y, 53, 10, V);  // a blank's width clear of the radio
    // WS_GROUP on the first radio starts a group, and the WS_GROUP on the step field after the
    // pair ends it, so each motor's two radios toggle only each other.
    t.Add(ui::kClassButton, S::kDirectionIds[m][0], "", 64, y - 1, 40, 10, V | ui::WS_GROUP | ui::BS_AUTORADIOBUTTON);
    t.Add(ui::kClassButton, S::kDirectionIds[m][1], "", 106, y - 1, 40, 10, V | ui::BS_AUTORADIOBUTTON);
    t.Add(ui::kClassStatic, stepLabels[m], "", 7, y + 13, 28, 10, V);
    t.Add(ui::kClassEdit, S::kStepFieldIds[m], "", 37, y + 11, 30, 12, edit | ui::WS_GROUP);
    // UDS_SETBUDDYINT makes the spin write its value into the step field; the buddy and the range
    // are attached in OnInitDialog.
    t.Add(ui::kClassUpDown, S::kStepSpinIds[m], "", 67, y + 11, 9, 12, V | ui::UDS_SETBUDDYINT | ui::UDS_ARROWKEYS);
    t.Add(ui::kClassButton, S::kStepButtonIds[m], "", 92, y + 10, 54, 15, V);
  }
  // Needle positions, reset and repeat test.
  t.Add(ui::kClassButton, 1964, "", 156, 0, 148, 138, V | ui::BS_GROUPBOX);
  const int needleLabels[5] = {1884, 1883, 1885, 1886, 1887};
  for (int i = 0; i < 5; ++i) {
    t.Add(ui::kClassStatic, needleLabels[i], "", 161, 9 + i * 15, 68, 10, V);
    t.Add(ui::kClassEdit, S::kNeedleFieldIds[i], "", 231, 8 + i * 15, 28, 12, edit);
    t.Add(ui::kClassButton, S::kNeedleSendIds[i], "", 262, 7 + i * 15, 39, 14, V);
  }
  t.Add(ui::kClassButton, S::kResetId, "", 161, 84, 80, 14, V);
  t.Add(ui::kClassStatic, 1866, "", 161, 100, 140, 18, V);  // two lines where the text needs them
  t.Add(ui::kClassEdit, S::kTestCountId, "", 161, 121, 36, 12, edit);
  t.Add(ui::kClassButton, S::kTestStartId, "", 201, 120, 48, 14, V);
  t.Add(ui::kClassButton, S::kTestStopId, "", 253, 120, 48, 14, V);
  // Pressure.
  t.Add(ui::kClassButton, 1826, "", 156, 140, 148, 54, V | ui::BS_GROUPBOX);
  t.Add(ui::kClassStatic, 1965, "", 161, 146, 100, 10, V);
  // The captions take the room their longest wording needs at the labels' size; the four-digit
  // fields and the reading take what is left.
  t.Add(ui::kClassStatic, 1805, "", 161, 158, 88, 10, V);
  t.Add(ui::kClassEdit, S::kTargetId, "", 251, 156, 22, 12, edit);
  // Id -1 is an unnumbered static: only the "+" between the target and deviation fields, never
  // addressed by code.
  t.Add(ui::kClassStatic, -1, "+", 274, 158, 5, 10, V);
  t.Add(ui::kClassEdit, S::kDeviationId, "", 280, 156, 21, 12, edit);
  t.Add(ui::kClassStatic, 1806, "", 161, 172, 64, 10, V);
  t.Add(ui::kClassStatic, S::kPressureId, "", 227, 172, 33, 10, V);
  t.Add(ui::kClassStatic, S::kPollTimeId, "", 227, 182, 33, 10, V);
  t.Add(ui::kClassButton, S::kPressureSendId, "", 262, 172, 39, 14, V);
  t.Add(ui::kClassButton, S::kKeyboardId, "", 4, 192, 20, 20, V);
  // As IDCANCEL, Exit is routed to OnCancel rather than through OnCommand's own cases.
  t.Add(ui::kClassButton, ui::IDCANCEL, "", 127, 196, 52, 18, V);
  return t;
}

}  // namespace

CService::CService(analyzer::BoardHost& link, std::function<void()> close)
    : ui::Dialog(PageTemplate(), nullptr), link_(link), close_(std::move(close)) {
  // The logic object receives the page as its DebugPageHost, along with a pointer to conn_, which
  // the page owns and disconnects in its destructor.
  logic_ = std::make_unique<EngineeringDebug>(*this, &conn_);
}

CService::~CService() { conn_.Disconnect(); }

void CService::DoDataExchange(ui::DataExchange& dx) {
  // n counts through the 3 switches, 4 step buttons, 5 needle sends and the 4 named buttons, so
  // buttons_ indices 0 to 15 are bound, in that order.
  int n = 0;
  for (int id : kSwitchIds) ui::ExchangeControl(dx, id, buttons_[n++]);
  for (int id : kStepButtonIds) ui::ExchangeControl(dx, id, buttons_[n++]);
  for (int id : kNeedleSendIds) ui::ExchangeControl(dx, id, buttons_[n++]);
  for (int id : {kResetId, kTestStartId, kTestStopId, kPressureSendId}) ui::ExchangeControl(dx, id, buttons_[n++]);
  ui::ExchangeControl(dx, ui::IDCANCEL, exit_);
  ui::ExchangeControl(dx, kKeyboardId, keyboard_);
  ui::ExchangeControl(dx, kPressureId, pressure_);
  ui::ExchangeControl(dx, kPollTimeId, pollTime_);
  for (int i = 0; i < 4; ++i) ui::ExchangeControl(dx, kStepSpinIds[i], spins_[i]);
}

bool CService::OnInitDialog() {
  ui::Dialog::OnInitDialog();
  // The switches and step buttons are left out of this ActOncePerDoubleTap list.
  ui::ActOncePerDoubleTap(*this, {kNeedleSendIds[0], kNeedleSendIds[1], kNeedleSendIds[2], kNeedleSendIds[3], kNeedleSendIds[4], kResetId, kTestStartId, kTestStopId, kPressureSendId, kKeyboardId});
  ScaleDialogLayout(this);
  // Load must run before the needle fields are filled below, since they show logic_->needles().
  logic_->Load();
  for (int i = 0; i < 4; ++i) {
    spins_[i].SetBuddy(GetDlgItem(kStepFieldIds[i]));
    // Step counts run from 1 to 255; each field starts at "1" a few lines down.
    spins_[i].SetRange(1, 255);
    spins_[i].SetBitmaps(420, 421, 422);
  }
  for (int id : kStepFieldIds) SetDlgItemText(id, "1");
  SetDlgItemText(kTargetId, "2300");
  SetDlgItemText(kDeviationId, "0");
  // Each needle field shows, as decimal text, the value that Load left in needles().
  for (int i = 0; i < 5; ++i) SetDlgItemText(kNeedleFieldIds[i], std::to_string(logic_->needles()[i]));
  SetDlgItemText(kTestCountId, "0");
  SetTexts();
  for (auto& b : buttons_) b.SetBitmaps(498, 500, 499);
  exit_.SetBitmaps(453, 452, 451);
  keyboard_.UseKeyboardPicture();
  pressure_.SetBkColor(draw::RGB(190, 198, 201));
  pollTime_.SetBkColor(draw::RGB(190, 198, 201));
  ApplyDialogFontToChildren(this, &SharedDialogFont());
  return true;
}

void CService::SetTexts() {
  const int lang = AppSettings.LanguageIndex;
  struct Text {
    int id;
    const char* t[5];
  };
  static const Text kTexts[] = {
      {1794, {"60V输出", "60V Output", "Salida 60V", "Sortie 60V", "Вихід 60В"}},
      {1795, {"节能模式", "Power Saving Mode", "Modo de ahorro", "Mode économie", "Енергозбереження"}},
      {1796, {"电机使能", "Motor Enable", "Habilitar motores", "Activation moteurs", "Живлення двигунів"}},
      {1797, {"X轴电机", "X-axis Motor", "Motor eje X", "Moteur axe X", "Двигун осі X"}},
      {1798, {"Z轴电机", "Z-axis Motor", "Motor eje Z", "Moteur axe Z", "Двигун осі Z"}},
      {1799, {"注射器", "Injector", "Inyector", "Injecteur", "Інжектор"}},
      {1800, {"负压注射器", "Pressure pump", "Bomba de presión", "Pompe de pression", "Насос тиску"}},
      {1605, {"左", "Left", "Izquierda", "Gauche", "Ліворуч"}},
      {1606, {"右", "Right", "Derecha", "Droite", "Праворуч"}},
      {1866, {"测试次数,0:不测试,负数:无限测试", "Test times,0:No Test,negative:Infinite Test",
              "Veces de prueba,0:sin prueba,negativo:infinito", "Nombre de tests,0:aucun,négatif:infini",
              "Кількість тестів,0:без тесту,від'ємне:безкінечно"}},
      {kResetId, {"整机复位", "Machine Reset", "Reiniciar equipo", "Réinitialiser l'appareil", "Скидання приладу"}},
      {kTestStartId, {"开始", "Start", "Iniciar", "Démarrer", "Пуск"}},
      {kTestStopId, {"停止", "Stop", "Detener", "Arrêter", "Стоп"}},
      {1965, {"压力检测", "Pressure detect", "Detección de presión", "Détection de pression", "Контроль тиску"}},
      {1805, {"目标值(0-4000):", "Target value(0-4000):", "Valor objetivo(0-4000):", "Valeur cible(0-4000):", "Цільове значення(0-4000):"}},
      {1806, {"当前值:", "Current value:", "Valor actual:", "Valeur actuelle:", "Поточне значення:"}},
      {kPressureSendId, {"发送", "Send", "Enviar", "Envoyer", "Надіслати"}},
  };
  // PickText chooses among the five wordings, given in the order Chinese, English, Spanish,
  // French, Ukrainian, by the language index.
  for (const Text& x : kTexts) SetDlgItemText(x.id, PickText(lang, x.t[0], x.t[1], x.t[2], x.t[3], x.t[4]));
  const char* up = PickText(lang, "上", "Up", "Arriba", "Haut", "Вгору");
  const char* down = PickText(lang, "下", "Down", "Abajo", "Bas", "Вниз");
  // The loop starts at 1 because motor 0 (X axis) keeps the Left/Right captions the table gave its
  // radios 1605/1606; the Z motor, injector and pump radios read Up/Down.
  for (int m = 1; m < 4; ++m) {
    SetDlgItemText(kDirectionIds[m][0], up);
    SetDlgItemText(kDirectionIds[m][1], down);
  }
  const char* steps = PickText(lang, "步数", "Steps", "Pasos", "Pas", "Кроки");
  for (int id : {1801, 1802, 1803, 1804}) SetDlgItemText(id, steps);
  const char* stepping = PickText(lang, "步进", "Stepping", "Avanzar", "Pas à pas", "Крок");
  for (int id : kStepButtonIds) SetDlgItemText(id, stepping);
  const char* send = PickText(lang, "发送", "Send", "Enviar", "Envoyer", "Надіслати");
  const int needleLabels[5] = {1884, 1883, 1885, 1886, 1887};
  for (int i = 0; i < 5; ++i) {
    SetDlgItemText(needleLabels[i], NeedleLabelText(i, lang));
    SetDlgItemText(kNeedleSendIds[i], send);
  }
  // Each switch starts with the caption for its off state.
  for (int i = 0; i < 3; ++i) SetSwitchCaption(i, false);
  SetDlgItemText(ui::IDCANCEL, ExitText(lang));
}

NeedleTexts CService::Needles() const {
  NeedleTexts t;
  for (int i = 0; i < 5; ++i) t.pos[i] = GetDlgItemText(kNeedleFieldIds[i]);
  return t;
}

// Returns 1 only when the second radio of the pair is checked; with the first checked, or neither,
// the direction is 0.
int CService::Direction(int motor) const { return IsDlgButtonChecked(kDirectionIds[motor][1]) ? 1 : 0; }

bool CService::OnCommand(int id, int code, ui::Window* control) {
  // A button acts on its click alone; any other notification is not a tap.
  if (code != ui::BN_CLICKED) return ui::Dialog::OnCommand(id, code, control);
  // Switches, step buttons and needle sends are matched by scanning their id arrays, and the index
  // found tells the logic object which one; for example, a tap on 1616 is step button m = 1, the Z
  // motor, sent with that motor's field and radios.
  for (int i = 0; i < 3; ++i)
    if (id == kSwitchIds[i]) {
      logic_->OnSwitch(i);
      return true;
    }
  for (int m = 0; m < 4; ++m)
    if (id == kStepButtonIds[m]) {
      logic_->OnStep(m, Direction(m), GetDlgItemText(kStepFieldIds[m]));
      return true;
    }
  for (int i = 0; i < 5; ++i)
    if (id == kNeedleSendIds[i]) {
      logic_->OnNeedleSend(i, Needles());
      return true;
    }
  switch (id) {
    case kResetId: logic_->OnMachineReset(); return true;
    case kTestStartId: logic_->OnTestStart(GetDlgItemText(kTestCountId)); return true;
    case kTestStopId: logic_->OnTestStop(); return true;
    case kPressureSendId:
      logic_->OnPressureSend(GetDlgItemText(kTargetId), GetDlgItemText(kDeviationId), Needles());
      return true;
    case kKeyboardId: ShowOnScreenKeyboard(); return true;
    default: return ui::Dialog::OnCommand(id, code, control);
  }
}

bool CService::PreTranslateMessage(ui::Message& msg) {
  // Enter and Escape are consumed here, so neither key reaches the dialog's OK or Cancel handling;
  // Exit has to be tapped.
  if (IsEnterOrEscapeKey(msg)) return true;
  return ui::Dialog::PreTranslateMessage(msg);
}

// Exit does not close the page itself: OnExit gets the needle fields and decides, closing through
// ClosePage when it does.
void CService::OnCancel() { logic_->OnExit(Needles()); }

void CService::OnTimer(uintptr_t id) {
  // Timer ids other than kPollTimer are not passed on to the base dialog.
  if (id == kPollTimer) logic_->OnPollTick();
}

// Through the debug screen, which holds a time-out (and the board's replies) while the box is open:
// what the page tells comes in the order it happened.
void CService::Message(const std::string& text, analyzer::BoxIcon icon) { link_.Message(text, icon); }

// Every visible top-level message box is ended, not only one this page showed.
void CService::ClosePrompt() {
  // The box ends as its close button ends it; the page goes on from where it showed it.
  for (ui::Window* w : ui::TopLevelWindows())
    if (w->IsMessageBox() && w->IsWindowVisible())
      if (auto* box = dynamic_cast<ui::Dialog*>(w)) box->EndDialog(ui::IDCANCEL);
}

void CService::SetSwitchCaption(int which, bool on) {
  const int lang = AppSettings.LanguageIndex;
  // The caption names the action a tap takes: "Close" while the output is on, "Open" while it is
  // off.
  SetDlgItemText(kSwitchIds[which], on ? PickText(lang, "关闭", "Close", "Cerrar", "Fermer", "Вимкнути")
                                       : PickText(lang, "打开", "Open", "Abrir", "Ouvrir", "Увімкнути"));
}

void CService::EnableSwitches(bool enable) {
  for (int id : kSwitchIds)
    if (Window* w = GetDlgItem(id)) w->EnableWindow(enable);
}

void CService::EnableTestStart(bool enable) {
  if (Window* w = GetDlgItem(kTestStartId)) w->EnableWindow(enable);
}

void CService::EnablePressureSend(bool enable) {
  if (Window* w = GetDlgItem(kPressureSendId)) w->EnableWindow(enable);
}

void CService::EnableExit(bool enable) {
  if (Window* w = GetDlgItem(ui::IDCANCEL)) w->EnableWindow(enable);
}

void CService::ShowPressure(const std::string& text) {
  SetDlgItemText(kPressureId, text);
  pressure_.RedrawBackground();
}

void CService::ShowPollTime(const std::string& text) {
  SetDlgItemText(kPollTimeId, text);
  pollTime_.RedrawBackground();
}

// Ticks every 1000 ms, each one driving OnPollTick until StopPoll or ClosePage kills the timer.
void CService::StartPoll() { SetTimer(kPollTimer, 1000); }
void CService::StopPoll() { KillTimer(kPollTimer); }
void CService::SetTestCount(const std::string& text) { SetDlgItemText(kTestCountId, text); }

void CService::ResetExitFields() {
  SetDlgItemText(kTargetId, "2300");
  SetDlgItemText(kDeviationId, "0");
  SetDlgItemText(kTestCountId, "0");
}

void CService::ClosePage() {
  // The timer is killed before close_ runs, so no poll tick reaches the logic while the debug
  // screen is being ended; with no close_ set, only the timer stops.
  KillTimer(kPollTimer);
  if (close_) close_();
}

const draw::Brush* CService::OnCtlColor(draw::DC& dc, ui::Window* control, int ctlType) {
  if (ctlType == ui::CTLCOLOR_STATIC) return analyzer::ScreenLabelColours(dc);
  return ui::Dialog::OnCtlColor(dc, control, ctlType);
}

ui::LResult CService::WindowProc(uint32_t msg, ui::WParam w, ui::LParam l) {
  // Every other message goes to the base dialog unchanged.
  if (msg != WM_WATCHED_PARTS) return ui::Dialog::WindowProc(msg, w, l);
  // The outputs' switches with their captions (60 V, power saving, motors) and the pressure read
  // back each second: a typed target or step is sent and its effect read there.
  auto* parts = reinterpret_cast<std::vector<draw::Rect>*>(l);
  // lParam carries a pointer to the caller's rectangle list; the window rectangle of each visible
  // label, switch and reading is appended, and returning 1 tells the sender the message was
  // handled.
  for (int id : {1794, kSwitchIds[0], 1795, kSwitchIds[1], 1796, kSwitchIds[2], 1806, kPressureId, kPollTimeId})
    if (ui::Window* c = GetDlgItem(id); c && c->IsWindowVisible()) parts->push_back(c->GetWindowRect());
  return 1;
}

bool CService::OnEraseBkgnd(draw::DC& dc) {
  // The whole client area is filled with light grey, and returning true keeps the default erase
  // from painting over it.
  dc.FillSolidRect(GetClientRect(), draw::RGB(240, 240, 240));
  return true;
}

}  // namespace service
