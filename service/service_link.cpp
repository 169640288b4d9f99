/*
 * Holds the board link shared by the service screens, together with their multilingual message
 * texts and small number parsers. ServiceSequence collects serial bytes into frames, hands each
 * decoded reply to the subclass's OnFrame, and keeps one deadline that Poll turns into OnTimeout.
 * A subclass sends with SendCommand, calls SendResetAfterGiveUp when it gives up, offers each
 * reply to TakeResetAnswer first, and in OnTimeout asks ResetGivenUp whether the expired wait was
 * the reset's own.
 */
#include "service/service_link.h"

#include <cstdlib>

#include "analyzer/command_catalogue.h"
#include "core/app_settings.h"
#include "core/utilies.h"
#include "core/value_format.h"
#include "platform/sys/clock.h"

namespace service {

// Returns -1 for a port outside 1..4, 0 while the frame is still incomplete, and 1 once a frame
// has gone to OnFrame.
int ServiceSequence::OnSerialByte(uint8_t byte, unsigned port) {
  if (port < 1 || port > 4) return -1;
  const analyzer::CollectedFrame f = rx_.Feed(byte);
  if (!f) return 0;
  analyzer::BoardReply reply;
  reply.complete = true;
  reply.checksumOk = f.checksumOk;
  // frame_ is zero-filled first, so a short frame reads 0 for any missing class, command or status
  // byte. Bytes beyond frame_'s size are dropped.
  frame_.fill(0);
  for (size_t i = 0; i < f.bytes.size() && i < frame_.size(); ++i) frame_[i] = f.bytes[i];
  reply.cls = frame_[1];
  reply.command = frame_[2];
  reply.status = frame_[3];
  // The collector is emptied before OnFrame, so the next frame starts clean even if OnFrame sends
  // nothing.
  rx_.Clear();
  OnFrame(reply);
  return 1;
}

void ServiceSequence::Poll(int64_t nowMs) {
  if (deadline_ < 0 || nowMs < deadline_) return;
  // The deadline is disarmed before OnTimeout runs, so each deadline fires once. OnTimeout may
  // also arm a new one, as SendResetAfterGiveUp does, without this line undoing it.
  deadline_ = -1;
  OnTimeout();
}

void ServiceSequence::SendCommand(uint8_t cls, uint8_t command, uint8_t p1, uint8_t p2, int64_t timeoutMs) {
  rx_.Clear();
  // With timeoutMs of 0 or less the frame goes out without touching the awaited command or
  // deadline, so an earlier wait stays armed. The checksum notice MechCheck sends relies on this.
  // With a timeout, TickMs 1000 plus 60000 gives deadline 61000, and Poll at 61000 or later fires
  // it.
  if (timeoutMs > 0) {
    awaitedClass_ = cls;
    awaitedCommand_ = command;
    deadline_ = sys::Clock::TickMs() + timeoutMs;
  }
  host_.Send(analyzer::BuildCommandFrame(cls, command, p1, p2));
}

void ServiceSequence::SendResetAfterGiveUp() {
  // restoring_ is set before the send so that TakeResetAnswer can recognise the answer. The
  // reset's own deadline replaces the one that just expired.
  restoring_ = true;
  SendCommand(analyzer::FrameClassCommand, analyzer::cmd::Reset, 0, 0, kResetAfterGiveUpMs);
}

bool ServiceSequence::TakeResetAnswer(const analyzer::BoardReply& reply) {
  // Only a command-class Reset reply while restoring counts; it ends the wait. Every other reply
  // is left for the caller.
  if (!restoring_ || reply.cls != analyzer::FrameClassCommand || reply.command != analyzer::cmd::Reset) return false;
  restoring_ = false;
  StopWaiting();
  return true;
}

bool ServiceSequence::ResetGivenUp() {
  // True means the expired deadline was the reset's, so the caller only reports it. False means an
  // ordinary command timed out.
  if (!restoring_) return false;
  restoring_ = false;
  return true;
}

bool TakeSensorReportLogged(const analyzer::BoardReply& reply, analyzer::BoardHost& host) {
  return analyzer::TakeSensorReport(reply, true, host);
}

std::string OperationFinishedText(int lang) {
  return PickText(lang, "操作完成！", "Operation finished!", "¡Operación finalizada!", "Opération terminée!",
                  "Операцію завершено!");
}

std::string OperationNotFinishedText(int lang) {
  return PickText(lang, "操作未完成！", "Operation not finished!", "¡Operación no finalizada!",
                  "Opération non terminée!", "Операцію не завершено!");
}

std::string ChecksumErrorText(int lang) {
  return PickText(lang, "校验错误", "Checksum error", "Error de suma de verificación", "Checksum error",
                  "Помилка контрольної суми");
}

std::string NoReplyText(int lang) {
  return PickText(lang, "前端无应答，操作已停止！", "No reply from the analyzer, the operation was stopped!",
                  "¡El analizador no responde, la operación se detuvo!",
                  "L'analyseur ne répond pas, l'opération a été arrêtée!",
                  "Аналізатор не відповідає, операцію зупинено!");
}

std::string GivenUpText(const std::vector<std::string>& operations, int lang) {
  std::string names;
  for (const std::string& name : operations) {
    // Chinese joins names with a fullwidth comma and no quotes; the other languages use ", " and
    // quote each name. For example, {"Valve 3", "Needle"} in English becomes "Valve 3", "Needle".
    if (!names.empty()) names += lang == 0 ? "，" : ", ";
    // A name is read whole: its words are joined by no-break spaces, so the box breaks its line
    // before or after the quoted name, never inside it ("Valve" / "3").
    std::string whole;
    for (char c : name) whole += c == ' ' ? std::string("\u00A0") : std::string(1, c);
    names += lang == 0 ? whole : "\"" + whole + "\"";
  }
  const std::string pattern = PickText(lang, "前端无应答（%s），正在复位！", "No reply from the analyzer to %s, it is being reset!",
                                       "¡El analizador no responde a %s, se está reiniciando!",
                                       "L'analyseur ne répond pas à %s, il est réinitialisé !",
                                       "Аналізатор не відповідає на %s, виконується скидання!");
  // The names go in as the %s argument, so a percent sign inside a name is not read as a format
  // directive.
  return StrPrintf(pattern.c_str(), names.c_str());
}

std::string ResetUnansweredText(LeftPlace place, int lang) {
  // Only the wording differs: Menu tells the operator the menu can be left, and any other place
  // says the screen can.
  if (place == LeftPlace::Menu)
    return PickText(lang, "前端无应答复位指令，可退出本菜单！", "No reply from the analyzer to the reset; the menu can be left!",
                    "¡El analizador no responde al reinicio; puede salir del menú!",
                    "L'analyseur ne répond pas à la réinitialisation ; le menu peut être quitté !",
                    "Аналізатор не відповідає на скидання; меню можна закрити!");
  return PickText(lang, "前端无应答复位指令，可退出本界面！", "No reply from the analyzer to the reset; the screen can be left!",
                  "¡El analizador no responde al reinicio; puede salir de la pantalla!",
                  "L'analyseur ne répond pas à la réinitialisation ; l'écran peut être quitté !",
                  "Аналізатор не відповідає на скидання; екран можна закрити!");
}

std::string RefusedText(int lang) {
  return PickText(lang, "前端多次拒绝执行该操作！", "The analyzer refused the operation repeatedly!",
                  "¡El analizador rechazó la operación repetidamente!", "L'analyseur a refusé l'opération à plusieurs reprises!",
                  "Аналізатор неодноразово відхилив операцію!");
}

std::string NoAuthorityText(int lang) {
  return PickText(lang, "您的身份没有此权限！", "Your identity doesn't have this authority!",
                  "¡Su identidad no tiene esta autoridad!", "Votre identité n'a pas cette autorisation!",
                  "Ваш обліковий запис не має цих повноважень!");
}

std::string ExitText(int lang) { return PickText(lang, "退出(&X)", "Exit(&X)", "Salir(&X)", "Quitter(&X)", "Вихід(&X)"); }

std::string DataSavedText(int lang) {
  return PickText(lang, "数据已保存！", "Data saved!", "¡Datos guardados!", "Données enregistrées!", "Дані збережено!");
}

std::string NotSavedText(int lang) {
  return PickText(lang, "数据未能保存！", "The data could not be saved!", "¡No se pudieron guardar los datos!",
                  "Les données n'ont pas pu être enregistrées!", "Дані не вдалося зберегти!");
}

bool IsIntegerText(const std::string& text) {
  // Accepts whatever IsNumericText accepts, minus any text containing a decimal point.
  return CUtilies::IsNumericText(text) && text.find('.') == std::string::npos;
}

// Reads the leading base-10 digits, so "12abc" gives 12, and text with no leading number gives 0.
long LeadingInteger(const std::string& text) { return std::strtol(text.c_str(), nullptr, 10); }

bool ParseDecimal(const std::string& text, double* value) {
  size_t i = 0;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
  int digits = 0, points = 0;
  for (size_t j = i; j < text.size(); ++j) {
    if (text[j] >= '0' && text[j] <= '9') ++digits;
    else if (text[j] == '.') ++points;
    else return false;
  }
  // An optional sign, then only digits and at most one point, with at least one digit. "-3.5" and
  // ".5" pass; "1.2.3", "+" and the empty string fail.
  if (digits == 0 || points > 1) return false;
  // value may be null, which turns the call into a validation only.
  if (value) *value = std::strtod(text.c_str(), nullptr);
  return true;
}

}  // namespace service
