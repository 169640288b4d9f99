/*
 * Drives an engineering debug page: switches, stepper moves, needle positions, a pressure target,
 * a repeat count test and a status poll, each sent to the board as a command frame through
 * ServiceSequence. Operator actions arrive through the On handlers, which validate the text, set
 * flags and send. Answers come back through OnFrame and give-ups through OnTimeout. commandIdle_
 * allows one awaited operation at a time, DebugExitAllowed keeps Exit shut during a repeat test,
 * boardMoved_ decides whether leaving needs a reset, and closing_ makes a reset's answer or
 * give-up close the page. Needle positions are loaded from and saved to the EngineeringDebug
 * table.
 */
#include "service/engineering_debug.h"

#include <cstdint>
#include <cstdlib>

#include "analyzer/command_catalogue.h"
#include "core/ado_conn.h"
#include "core/app_settings.h"
#include "core/field_read.h"
#include "core/value_format.h"
#include "core/write_log.h"
#include "platform/sys/clock.h"

namespace service {

using analyzer::BoxIcon;
namespace cmd = analyzer::cmd;

// Starts true and is set true again by each constructor. OnTestStart clears it, EndTest sets it,
// and OnExit refuses while it is false.
bool DebugExitAllowed = true;

namespace {

// Short names for the four frame classes used below: A commands, EF debug, DD faults, CC status.
constexpr uint8_t A = analyzer::FrameClassCommand;
constexpr uint8_t EF = analyzer::FrameClassDebug;
constexpr uint8_t DD = analyzer::FrameClassFault;
constexpr uint8_t CC = analyzer::FrameClassStatus;

// which picks the switch in table order (0 60V output, 1 power saving, 2 motor enable), and
// callers keep it within 0..2. The row is 0 for on or 2 for off, plus 1 on failure; for example, a
// failed close of motor enable is kTexts[2][3].
std::string SwitchMessage(int which, bool on, bool failed, int lang) {
  static const char* const kTexts[3][4][5] = {
      {{"60V输出已打开！", "60V Output opened!", "¡Salida de 60V abierta!", "Sortie 60V ouverte!", "Вихід 60В увімкнено!"},
       {"60V输出打开失败！", "60V Output open failed!", "¡Fallo al abrir la salida de 60V!", "Échec de l'ouverture de la sortie 60V!",
        "Не вдалося увімкнути вихід 60В!"},
       {"60V输出已关闭！", "60V Output closed!", "¡Salida de 60V cerrada!", "Sortie 60V fermée!", "Вихід 60В вимкнено!"},
       {"60V输出关闭失败！", "60V Output close failed!", "¡Fallo al cerrar la salida de 60V!", "Échec de la fermeture de la sortie 60V!",
        "Не вдалося вимкнути вихід 60В!"}},
      {{"节能模式已打开！", "Power saving mode opened!", "¡Modo de ahorro de energía activado!", "Mode économie d'énergie activé!",
        "Енергозберігаючий режим увімкнено!"},
       {"节能模式打开失败！", "Power saving mode open failed!", "¡Fallo al activar el modo de ahorro de energía!",
        "Échec de l'activation du mode économie d'énergie!", "Не вдалося увімкнути енергозберігаючий режим!"},
       {"节能模式已关闭！", "Power saving mode closed!", "¡Modo de ahorro de energía desactivado!", "Mode économie d'énergie désactivé!",
        "Енергозберігаючий режим вимкнено!"},
       {"节能模式关闭失败！", "Power saving mode close failed!", "¡Fallo al desactivar el modo de ahorro de energía!",
        "Échec de la désactivation du mode économie d'énergie!", "Не вдалося вимкнути енергозберігаючий режим!"}},
      {{"电机使能已打开！", "Motor enable opened!", "¡Habilitación de motores activada!", "Activation des moteurs ouverte!",
        "Живлення двигунів увімкнено!"},
       {"电机使能打开失败！", "Motor enable open failed!", "¡Fallo al activar la habilitación de motores!",
        "Échec de l'activation des moteurs!", "Не вдалося увімкнути живлення двигунів!"},
       {"电机使能已关闭！", "Motor enable closed!", "¡Habilitación de motores desactivada!", "Activation des moteurs fermée!",
        "Живлення двигунів вимкнено!"},
       {"电机使能关闭失败！", "Motor enable close failed!", "¡Fallo al desactivar la habilitación de motores!",
        "Échec de la désactivation des moteurs!", "Не вдалося вимкнути живлення двигунів!"}},
  };
  const int row = (on ? 0 : 2) + (failed ? 1 : 0);
  const auto& t = kTexts[which][row];
  return PickText(lang, t[0], t[1], t[2], t[3], t[4]);
}

// Statuses 2 to 5 name the failing part. Any other status gives an empty string, which OnFrame
// treats as nothing to report.
std::string CouplerText(uint8_t n, int lang) {
  switch (n) {
    case 2: return PickText(lang, "注射器异常！", "Liquid syringe abnormal!", "¡Jeringa de líquido anormal!",
                            "Seringue de liquide anormale!", "Шприц рідини несправний!");
    case 3: return PickText(lang, "小车异常！", "Carriage abnormal!", "¡Carro anormal!", "Chariot anormal!", "Каретка несправна!");
    case 4: return PickText(lang, "采样针异常！", "Needle abnormal!", "¡Aguja anormal!", "Aiguille anormale!", "Голка несправна!");
    case 5: return PickText(lang, "负压注射器异常！", "Pressure syringe abnormal!", "¡Jeringa de presión anormal!",
                            "Seringue de pression anormale!", "Шприц тиску несправний!");
    default: return {};
  }
}

// Indexed by a refused movement command's status minus 3 (statuses 3 to 6). It holds Chinese texts
// only and is shown whatever the language.
const char* const kMovementFailed[4] = {"X轴电机运动出错！", "Z轴电机运动出错！", "注射器运动出错！", "负压注射器运动出错！"};

}  // namespace

// Chinese has a name for each position; other languages use a generic word plus the 1-based
// number, so index 2 in English gives "Needle position 3". An index outside 0..4 gives an empty
// string.
std::string NeedleLabelText(int index, int lang) {
  static const char* const kChineseNeedles[5] = {"采样针上位", "针外壁清洗位", "加样吸样位", "WBC池位", "RBC池位"};
  if (index < 0 || index > 4) return {};
  if (lang == 0) return kChineseNeedles[index];
  const char* word = PickText(lang, "", "Needle position", "Posición de aguja", "Position de l'aiguille", "Положення голки");
  return StrPrintf("%s %d", word, index + 1);
}

// Each new page allows Exit again, whatever an earlier page left.
EngineeringDebug::EngineeringDebug(DebugPageHost& host, CADOConn* conn) : ServiceSequence(host), page_(host), conn_(conn) {
  DebugExitAllowed = true;
}

// A null connection leaves needles_ as they were. A column that ReadField cannot read keeps its
// old value. The recordset is closed whether or not rows were found.
void EngineeringDebug::Load() {
  if (conn_ == nullptr) return;
  RecordsetPtr& rs = conn_->OpenRecordset("Select * from EngineeringDebug");
  if (conn_->RecordsetOpen() && HasRows(*rs)) {
    static const char* const kColumns[5] = {"Needle1", "Needle2", "Needle3", "Needle4", "Needle5"};
    for (int i = 0; i < 5; ++i) {
      int32_t v = 0;
      if (ReadField(*rs, kColumns[i], v)) needles_[i] = v;
    }
  }
  conn_->CloseRecordset();
}

// Steps must be integer text from 1 to 255, since the count goes out as one byte. Each failure
// shows its own warning and returns false.
bool EngineeringDebug::CheckSteps(const std::string& text) {
  const int lang = AppSettings.LanguageIndex;
  if (!IsIntegerText(text)) {
    host_.Message(PickText(lang, "请输入整数步数！", "Please input integer for steps!", "¡Introduzca un entero para los pasos!",
                           "Veuillez saisir un entier pour les pas!", "Введіть ціле число кроків!"),
                  BoxIcon::Warning);
    return false;
  }
  const long n = LeadingInteger(text);
  if (n < 1 || n > 255) {
    host_.Message(PickText(lang, "请输入1到255之间的整数步数！", "Please input an integer bewteen 1 and 255 for steps!",
                           "¡Introduzca un entero entre 1 y 255 para los pasos!", "Veuillez saisir un entier entre 1 et 255 pour les pas!",
                           "Введіть ціле число від 1 до 255 для кроків!"),
                  BoxIcon::Warning);
    return false;
  }
  return true;
}

// All five texts must be integer and within -255..255, so the magnitude fits the one-byte
// parameter after SplitSigned. The first bad text stops the check.
bool EngineeringDebug::CheckNeedlePositions(const NeedleTexts& t) {
  const int lang = AppSettings.LanguageIndex;
  for (const std::string& text : t.pos) {
    if (!IsIntegerText(text)) {
      host_.Message(PickText(lang, "请输入整数针位置！", "Please input integer for needle position!",
                             "¡Introduzca un entero para la posición de la aguja!",
                             "Veuillez saisir un entier pour la position de l'aiguille!", "Введіть ціле число для положення голки!"),
                    BoxIcon::Warning);
      return false;
    }
    const long v = LeadingInteger(text);
    if (v < -255 || v > 255) {
      host_.Message(PickText(lang, "请输入-255到255之间的整数针位置！", "Please input a integer bewteen -255 and 255 for Needle position!",
                             "¡Introduzca un entero entre -255 y 255 para la posición de la aguja!",
                             "Veuillez saisir un entier entre -255 et 255 pour la position de l'aiguille!",
                             "Введіть ціле число від -255 до 255 для положення голки!"),
                    BoxIcon::Warning);
      return false;
    }
  }
  return true;
}

// Refuses with a message while the reset sent after a give-up still awaits its answer; handlers
// that call this send nothing then.
bool EngineeringDebug::RefusedWhileRestoring() {
  if (!restoring()) return false;
  host_.Message(OperationNotFinishedText(AppSettings.LanguageIndex), BoxIcon::None);
  return true;
}

bool EngineeringDebug::RefusedWhileAwaiting() {
  // One operation awaited at a time: a second would replace the first one's wait, whose answer
  // would then be ignored and whose give-up never named.
  if (RefusedWhileRestoring()) return true;
  if (commandIdle_) return false;
  host_.Message(OperationNotFinishedText(AppSettings.LanguageIndex), BoxIcon::None);
  return true;
}

std::string RepeatTestRunningText(int lang) {
  return PickText(lang, "重复测试进行中，请先停止测试！", "The repeat test is running, please stop it first!",
                  "¡La prueba repetida está en curso, deténgala primero!",
                  "Le test répété est en cours, veuillez d'abord l'arrêter!",
                  "Триває повторний тест, спочатку зупиніть його!");
}

// Shown by OnTestStop; the stop takes effect at the next EndOfCount answer in OnFrame.
std::string RepeatTestStoppingText(int lang) {
  return PickText(lang, "重复测试将在本次计数结束后停止！", "The repeat test stops when the count under way ends!",
                  "¡La prueba repetida se detiene al terminar el recuento en curso!",
                  "Le test répété s'arrête à la fin du comptage en cours!",
                  "Повторний тест зупиниться після завершення поточного підрахунку!");
}

// switches_[which] holds the value to send next, the opposite of the state the board last
// confirmed. OnFrame updates it on a confirmation or a refusal. Sending 1 marks the board as
// moved, so leaving will reset it.
void EngineeringDebug::OnSwitch(int which) {
  if (which < 0 || which > 2 || RefusedWhileRestoring()) return;
  const uint8_t s = switches_[which];
  // The three switch commands are consecutive from Output60V, so which selects them by offset.
  SendClosingPrompt(EF, static_cast<uint8_t>(analyzer::debug::Output60V + which), s, 0);
  if (s == 1) boardMoved_ = true;
}

// motor 0..3 picks among consecutive movement commands from MoveX. Any nonzero direction is sent
// as 1, and the checked step count goes as the second byte. For example, motor 1, direction 5 and
// "20" send MoveX + 1 with 1 and 20.
void EngineeringDebug::OnStep(int motor, int direction, const std::string& stepsText) {
  if (motor < 0 || motor > 3 || RefusedWhileRestoring() || !CheckSteps(stepsText)) return;
  const uint8_t n = static_cast<uint8_t>(LeadingInteger(stepsText));
  SendClosingPrompt(EF, static_cast<uint8_t>(analyzer::debug::MoveX + motor), direction ? 1 : 0, n);
  boardMoved_ = true;
}

// All five position texts are checked and stored, though only the one at index is sent, as a sign
// byte and a magnitude byte. commandIdle_ stays false until the EF answer, a refusal or a give-up.
void EngineeringDebug::OnNeedleSend(int index, const NeedleTexts& t) {
  if (index < 0 || index > 4 || RefusedWhileAwaiting() || !CheckNeedlePositions(t)) return;
  for (int i = 0; i < 5; ++i) needles_[i] = static_cast<int>(LeadingInteger(t.pos[i]));
  const analyzer::SignedParam p = analyzer::SplitSigned(needles_[index]);
  commandIdle_ = false;
  boardMoved_ = true;
  SendClosingPrompt(EF, analyzer::NeedlePositionCommand(index + 1), p.sign, p.magnitude, kReplyTimeoutMs);
}

void EngineeringDebug::OnPressureSend(const std::string& target, const std::string& deviation, const NeedleTexts& t) {
  if (RefusedWhileAwaiting() || !CheckNeedlePositions(t)) return;
  const int lang = AppSettings.LanguageIndex;
  // The shown test count is cleared even when the checks below then refuse the input.
  page_.SetTestCount("0");
  const std::string outOfRange = PickText(lang, "压力目标值超出范围！", "Pressure target value is out of range!",
                                          "¡Valor objetivo de presión fuera de rango!", "Valeur cible de pression hors limites!",
                                          "Цільове значення тиску поза межами!");
  if (!IsIntegerText(target)) {
    host_.Message(PickText(lang, "请输入整数压力目标值！", "Please input integer for pressure target value!",
                           "¡Introduzca un entero para el valor objetivo de presión!",
                           "Veuillez saisir un entier pour la valeur cible de pression!", "Введіть ціле число для цільового тиску!"),
                  BoxIcon::Warning);
    return;
  }
  const long tv = LeadingInteger(target);
  if (tv < 0 || tv > 10000) {
    host_.Message(outOfRange, BoxIcon::Warning);
    return;
  }
  if (!IsIntegerText(deviation)) {
    host_.Message(PickText(lang, "请输入整数压力偏差值！", "Please input integer for pressure deviation value!",
                           "¡Introduzca un entero para la desviación de presión!",
                           "Veuillez saisir un entier pour l'écart de pression!", "Введіть ціле число для відхилення тиску!"),
                  BoxIcon::Warning);
    return;
  }
  const long dv = LeadingInteger(deviation);
  if (dv < -2300 || dv > 1700) {
    host_.Message(PickText(lang, "压力偏差值超出范围！", "Pressure deviation value is out of range!",
                           "¡Desviación de presión fuera de rango!", "Écart de pression hors limites!",
                           "Відхилення тиску поза межами!"),
                  BoxIcon::Warning);
    return;
  }
  // Target and deviation are checked separately, and then their sum must be 0..4000. For example,
  // target 3000 with deviation 1500 passes each check but sums to 4500 and is refused.
  const long sum = tv + dv;
  if (sum < 0 || sum > 4000) {
    host_.Message(outOfRange, BoxIcon::Warning);
    return;
  }
  // While the target is awaited, polling stops and the switches, test start and this button are
  // disabled. The answer in OnFrame restarts the poll; a refusal or give-up re-enables the
  // controls.
  page_.StopPoll();
  page_.EnableSwitches(false);
  page_.EnableTestStart(false);
  pollRunning_ = false;
  // The target is awaited as a needle position is: the page takes no other operation meanwhile.
  commandIdle_ = false;
  // The sum goes as two bytes, high first: 2600 is 0x0A28, so 10 and 40 are sent.
  SendClosingPrompt(EF, analyzer::debug::PressureTarget, static_cast<uint8_t>(sum >> 8), static_cast<uint8_t>(sum & 0xFF),
              kReplyTimeoutMs);
  boardMoved_ = true;
  page_.EnablePressureSend(false);
}

void EngineeringDebug::OnMachineReset() {
  if (RefusedWhileAwaiting()) return;
  commandIdle_ = false;
  // Cleared so that this reset's answer or give-up leaves the page open, unlike the reset Exit
  // sends.
  closing_ = false;
  SendClosingPrompt(A, cmd::Reset, 0, 0, kReplyTimeoutMs);
}

void EngineeringDebug::OnPollTick() {
  if (restoring()) return;  // nothing goes to the board before the reset's answer
  SendClosingPrompt(CC, analyzer::status::Pressure);
  const sys::LocalTime t = sys::Clock::Now();
  // %.2d pads each part to two digits, so 9:05:07 shows as 09:05:07.
  page_.ShowPollTime(StrPrintf("%.2d:%.2d:%.2d", t.hour, t.minute, t.second));
}

void EngineeringDebug::SendClosingPrompt(uint8_t cls, uint8_t command, uint8_t p1, uint8_t p2, int64_t timeoutMs) {
  // A prompt still open from an earlier command would stand over what this one brings.
  page_.ClosePrompt();
  SendCommand(cls, command, p1, p2, timeoutMs);
}

// All three test steps use the count timeout. With parameters both bytes are 0x32; without, both
// are 0.
void EngineeringDebug::SendTest(uint8_t command, bool withParameters) {
  const uint8_t p = withParameters ? 0x32 : 0x00;
  SendCommand(A, command, p, p, kCountTimeoutMs);
}

void EngineeringDebug::OnTestStart(const std::string& countText) {
  if (RefusedWhileAwaiting()) return;
  if (!IsIntegerText(countText)) {
    host_.Message(PickText(AppSettings.LanguageIndex, "请输入整数测试次数！", "Please input integer for test times!",
                           "¡Introduzca un entero para las veces de prueba!", "Veuillez saisir un entier pour le nombre de tests!",
                           "Введіть ціле число для кількості тестів!"),
                  BoxIcon::Warning);
    return;
  }
  // The count is a signed 32-bit number; a text beyond it would wrap (to -1: an endless test).
  const long long n = std::strtoll(countText.c_str(), nullptr, 10);  // saturates beyond 64 bits
  if (n < INT32_MIN || n > INT32_MAX) {
    host_.Message(PickText(AppSettings.LanguageIndex, "请输入-2147483648到2147483647之间的整数测试次数！",
                           "Please input an integer between -2147483648 and 2147483647 for test times!",
                           "¡Introduzca un entero entre -2147483648 y 2147483647 para las veces de prueba!",
                           "Veuillez saisir un entier entre -2147483648 et 2147483647 pour le nombre de tests!",
                           "Введіть ціле число від -2147483648 до 2147483647 для кількості тестів!"),
                  BoxIcon::Warning);
    return;
  }
  testCount_ = static_cast<int>(n);
  // A count of 0 is accepted but starts nothing. A negative count runs until Stop is pressed,
  // because OnFrame never finds it met.
  if (testCount_ == 0) return;
  page_.StopPoll();
  pollRunning_ = false;
  page_.EnableSwitches(false);
  testsDone_ = 0;
  stopRequested_ = false;
  commandIdle_ = false;
  DebugExitAllowed = false;
  testRunning_ = true;
  // The test runs as a chain: EnterSampleMode, then StartWholeBlood and EndOfCount in turn, each
  // answer in OnFrame sending the next step.
  SendTest(cmd::EnterSampleMode, false);
  page_.EnableTestStart(false);
}

// Undoes the state OnTestStart set: the wait is dropped, the switches, test start and Exit come
// back, and the page takes commands again. The poll is not restarted here.
void EngineeringDebug::EndTest() {
  StopWaiting();
  testRunning_ = false;
  page_.EnableSwitches(true);
  page_.EnableTestStart(true);
  commandIdle_ = true;
  DebugExitAllowed = true;
}

// Checks for a row and closes the recordset before executing. With no row it inserts one row of
// the five values; otherwise it updates the table's rows with them.
void EngineeringDebug::SaveNeedles() {
  if (conn_ == nullptr) return;
  RecordsetPtr& rs = conn_->OpenRecordset("Select * from EngineeringDebug");
  const bool hasRow = conn_->RecordsetOpen() && HasRows(*rs);
  conn_->CloseRecordset();
  const int* n = needles_;
  if (!hasRow) {
    conn_->Execute(StrPrintf("insert into EngineeringDebug values(%d,%d,%d,%d,%d)", n[0], n[1], n[2], n[3], n[4]));
  } else {
    conn_->Execute(StrPrintf("update EngineeringDebug set Needle1=%d,Needle2=%d,                    Needle3=%d,Needle4=%d,Needle5=%d",
                             n[0], n[1], n[2], n[3], n[4]));
  }
}

void EngineeringDebug::OnTestStop() {
  if (!testRunning_) return;
  // The board is at work on a count: the test stops once that count has ended (up to a count's
  // time on a real board), and the operator hears so now rather than wonder whether Stop worked.
  stopRequested_ = true;
  host_.Message(RepeatTestStoppingText(AppSettings.LanguageIndex), BoxIcon::None);
}

void EngineeringDebug::OnExit(const NeedleTexts& t) {
  if (!DebugExitAllowed) {
    host_.Message(RepeatTestRunningText(AppSettings.LanguageIndex), BoxIcon::None);
    return;
  }
  // Commands are blocked and Exit is disabled before the check, so a second Exit cannot start
  // while this one runs.
  commandIdle_ = false;
  page_.EnableExit(false);
  if (!CheckNeedlePositions(t)) {
    // Nothing was sent: the page is as it was before Exit.
    commandIdle_ = true;
    page_.EnableExit(true);
    return;
  }
  page_.ResetExitFields();
  for (int i = 0; i < 5; ++i) needles_[i] = static_cast<int>(LeadingInteger(t.pos[i]));
  SaveNeedles();
  // After a move, the reset's answer, refusal or give-up closes the page because closing_ is set;
  // with no move the page closes at once below.
  closing_ = true;
  if (pollRunning_) {
    page_.StopPoll();
    pollRunning_ = false;
  }
  if (!boardMoved_) {
    FinishExit();
    return;
  }
  // The reset after a give-up is out already: its answer (or its give-up) closes the page.
  if (restoring()) return;
  SendClosingPrompt(A, cmd::Reset, 0, 0, kReplyTimeoutMs);
}

void EngineeringDebug::FinishExit() {
  if (conn_ != nullptr) conn_->Disconnect();
  page_.ClosePage();
}

// A moved board is reset when the tab is left, but not during a test or a pending restore. When
// another command is still awaited, the reset is sent with timeout 0.
void EngineeringDebug::OnLeaveTab() {
  if (!boardMoved_ || testRunning_ || restoring()) return;
  SendClosingPrompt(A, cmd::Reset, 0, 0, commandIdle_ ? kReplyTimeoutMs : 0);
}

// Names the operation that gave up: the test if one runs, else the awaited pressure target or
// needle position. Any other command gives an empty name.
std::string EngineeringDebug::AwaitedName(int lang) const {
  if (testRunning_)
    return PickText(lang, "重复测试", "Repeat test", "Prueba repetida", "Test répété", "Повторний тест");
  if (awaitedCommand() == analyzer::debug::PressureTarget)
    return PickText(lang, "压力目标值", "Pressure target", "Objetivo de presión", "Cible de pression", "Цільовий тиск");
  for (int i = 0; i < 5; ++i)
    if (analyzer::NeedlePositionCommand(i + 1) == awaitedCommand()) return NeedleLabelText(i, lang);
  return {};
}

void EngineeringDebug::OnTimeout() {
  const int lang = AppSettings.LanguageIndex;
  if (ResetGivenUp() || (awaitedClass() == A && awaitedCommand() == cmd::Reset)) {
    // A reset unanswered (after a give-up, the operator's own, the exit's or the tab change's) is
    // not followed by another: the page takes commands again, and says the screen can be left.
    commandIdle_ = true;
    host_.Message(ResetUnansweredText(LeftPlace::Screen, lang), BoxIcon::Warning);
    if (closing_) {
      closing_ = false;
      FinishExit();  // the positions are stored
    }
    return;
  }
  // The name is taken before EndTest clears testRunning_; otherwise a timed-out test would get no
  // name.
  const std::string name = AwaitedName(lang);
  if (testRunning_) EndTest();
  if (awaitedClass() == EF && awaitedCommand() == analyzer::debug::PressureTarget) {
    page_.EnableSwitches(true);
    page_.EnableTestStart(true);
    page_.EnablePressureSend(true);
  }
  // commandIdle_ stays false until SendResetAfterGiveUp's reset is answered through
  // TakeResetAnswer in OnFrame or itself gives up.
  commandIdle_ = false;
  SendResetAfterGiveUp();
  host_.Message(GivenUpText({name}, lang), BoxIcon::Warning);
}

// Ends a refused wait in one of three ways. A running test ends. An exit in progress closes the
// page anyway. Otherwise the pressure controls come back when the target was awaited, and commands
// are accepted again.
void EngineeringDebug::EndWait(const std::string& message) {
  if (testRunning_) {
    EndTest();
    host_.Message(message, BoxIcon::Warning);
    return;
  }
  if (closing_) {
    // The positions are stored; the page closes without the board's confirmation.
    host_.Message(message, BoxIcon::Warning);
    closing_ = false;
    FinishExit();
    return;
  }
  if (awaitedClass() == EF && awaitedCommand() == analyzer::debug::PressureTarget) {
    page_.EnableSwitches(true);
    page_.EnableTestStart(true);
    page_.EnablePressureSend(true);
  }
  commandIdle_ = true;
  host_.Message(message, BoxIcon::Warning);
}

// Handles each reply in order of precedence: checksum, the give-up reset's answer, command-class
// answers (test chain and reset), sensor reports, coupler faults, refused debug commands, other
// faults during a test, debug answers, and then the pressure status.
void EngineeringDebug::OnFrame(const analyzer::BoardReply& r) {
  const int lang = AppSettings.LanguageIndex;
  if (!r.checksumOk) {
    host_.Message(ChecksumErrorText(lang), BoxIcon::Warning);
    return;
  }
  if (TakeResetAnswer(r)) {
    // The reset after a give-up is answered: the page takes commands again.
    commandIdle_ = true;
    if (closing_) FinishExit();
    return;
  }
  // b4 is the raw frame's byte at index 4, read alongside the decoded fields.
  const uint8_t c = r.command, s = r.status, b4 = frame_[4];
  // A fault reply is matched against the command class, since it answers a command. For example, a
  // DD reply with command StartWholeBlood counts as awaited while the test waits for
  // StartWholeBlood.
  const bool awaited = waiting() && awaitedClass() == (r.cls == DD ? A : r.cls) && awaitedCommand() == c;
  if (r.cls == A) {
    if (testRunning_ && awaited) {
      // Only a done EnterSampleMode starts the first count; any other status leaves the test
      // waiting until its timeout.
      if (c == cmd::EnterSampleMode && s == analyzer::kReplyDone) {
        SendTest(cmd::StartWholeBlood, true);
      } else if (c == cmd::StartWholeBlood) {
        SendTest(cmd::EndOfCount, false);
      } else if (c == cmd::EndOfCount) {
        ++testsDone_;
        // With a count of 3, after the third EndOfCount testsDone_ is 3, so more is false and the
        // test ends.
        const bool more = !stopRequested_ && (testCount_ < 0 || testsDone_ < testCount_);
        if (more) SendTest(cmd::StartWholeBlood, true);
        else EndTest();
      }
      return;
    }
    if (c == cmd::Reset && awaited) {
      StopWaiting();
      commandIdle_ = true;
      if (closing_) FinishExit();
    }
    return;
  }
  if (TakeSensorReportLogged(r, host_)) return;
  // Any coupler fault reopens Exit, even when the status names no known part. Chinese texts are
  // also written to the log.
  if (r.cls == DD && c == analyzer::fault::CouplerFault) {
    const std::string text = CouplerText(s, lang);
    if (!text.empty()) {
      if (lang == 0) WriteLog(text);
      host_.Message(text, BoxIcon::Error);
    }
    page_.EnableExit(true);
    return;
  }
  if (r.cls == DD && c == EF) {
    // DD EF c p: the board refused a debug command.
    if (s <= 2 && b4 <= 1) {
      const bool on = b4 == 1;
      switches_[s] = on ? 1 : 0;  // the same press is offered again
      page_.SetSwitchCaption(s, !on);
      host_.Message(SwitchMessage(s, on, true, lang), BoxIcon::Warning);
    } else if (s >= 3 && s <= 6) {
      host_.Message(kMovementFailed[s - 3], BoxIcon::Warning);
    } else if (s == analyzer::debug::PressureTarget ||
               (s >= analyzer::debug::NeedlePosition1 && s <= analyzer::NeedlePositionCommand(5))) {
      if (waiting() && awaitedClass() == EF && awaitedCommand() == s) {
        StopWaiting();
        EndWait(RefusedText(lang));
      }
    }
    return;
  }
  // Any other fault that answers the awaited test step ends the test.
  if (r.cls == DD && testRunning_ && awaited) {
    EndTest();
    host_.Message(RefusedText(lang), BoxIcon::Warning);
    return;
  }
  if (r.cls == EF) {
    // PressureTarget is excluded here so that it reaches its own branch below.
    if (c >= analyzer::debug::NeedlePosition1 && c <= analyzer::NeedlePositionCommand(5) && c != analyzer::debug::PressureTarget) {
      if (awaited) {
        StopWaiting();
        commandIdle_ = true;
      }
      return;
    }
    // A switch confirmation. For switches 0 and 1 the byte at index 4 must also be EF; for switch
    // 2 it is not checked. s is the new state, and switches_ takes the opposite value for the next
    // press.
    if (c <= 2 && s <= 1 && (c == 2 || b4 == EF)) {
      const bool on = s == 1;
      switches_[c] = on ? 0 : 1;
      page_.SetSwitchCaption(c, on);
      host_.Message(SwitchMessage(c, on, false, lang), BoxIcon::None);
      return;
    }
    // The confirmed target starts polling and brings the switches back. Test start and pressure
    // send return with the first pressure status.
    if (c == analyzer::debug::PressureTarget && awaited) {
      StopWaiting();
      commandIdle_ = true;
      page_.StartPoll();
      boardMoved_ = true;
      pollRunning_ = true;
      page_.EnableSwitches(true);
    }
    return;
  }
  if (r.cls == CC && c == analyzer::status::Pressure) {
    // Pressure arrives high byte in status and low byte in b4: s 10 and b4 40 show 2600. Test
    // start is re-enabled only outside a test.
    page_.ShowPressure(std::to_string(s * 256 + b4));
    page_.EnablePressureSend(true);
    if (!testRunning_) page_.EnableTestStart(true);
  }
}

}  // namespace service
