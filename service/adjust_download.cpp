/*
 * step_ is the single cursor of the chain. Start copies the values, sets step_ to 0 and sends the
 * first step. SendStep maps the current step to its command and bytes. OnFrame advances only on
 * the acknowledgement of the command awaited. OnTimeout starts the reset after a give-up. After
 * the last acknowledgement the chain stops waiting, tells the operator and writes the system log
 * when a connection was given.
 */
#include "service/adjust_download.h"

#include "analyzer/command_catalogue.h"
#include "core/ado_conn.h"
#include "core/app_settings.h"
#include "core/sys_log.h"

namespace service {

using analyzer::BoxIcon;

namespace {

// "Update(&U)" as the operation's name: "Update".
std::string WithoutAccelerator(std::string caption) {
  // A caption without "(&" is returned unchanged.
  const size_t at = caption.find("(&");
  if (at != std::string::npos) caption.erase(at);
  return caption;
}

}  // namespace

std::string AdjustDownload::UpdateText(int lang) {
  return PickText(lang, "更新(&U)", "Update(&U)", "Actualizar(&U)", "Mettre à jour(&U)", "Оновити(&U)");
}

void AdjustDownload::Start(const AdjustValues& v) {
  if (waiting()) {
    host_.Message(OperationNotFinishedText(AppSettings.LanguageIndex), BoxIcon::None);
    return;
  }
  v_ = v;
  step_ = 0;
  SendStep();
}

void AdjustDownload::SendStep() {
  const uint8_t A = analyzer::FrameClassCommand;
  if (step_ < 8) {
    // Steps 0 to 7 send Zydw1 + step with pot[step] as the first byte and 0 as the second.
    SendCommand(A, static_cast<uint8_t>(analyzer::cmd::Zydw1 + step_), v_.pot[step_], 0, kAckTimeoutMs);
  } else if (step_ == 8) {
    // The pressure is cut to 16 bits and sent high byte first: 300 gives 0x01 then 0x2C.
    const uint16_t p = static_cast<uint16_t>(v_.fpressure);
    SendCommand(A, analyzer::cmd::FPressure, static_cast<uint8_t>(p >> 8), static_cast<uint8_t>(p), kAckTimeoutMs);
  } else if (step_ == 9) {
    const uint16_t p = static_cast<uint16_t>(v_.apressure);
    SendCommand(A, analyzer::cmd::APressure, static_cast<uint8_t>(p >> 8), static_cast<uint8_t>(p), kAckTimeoutMs);
  } else {
    // Steps 10 to 13 send Para1 + (step - 10). Step 12, for example, sends Para1 + 2 with para[2].
    // kSteps of 14 ends the chain after step 13.
    SendCommand(A, static_cast<uint8_t>(analyzer::cmd::Para1 + step_ - 10), v_.para[step_ - 10], 0, kAckTimeoutMs);
  }
}

void AdjustDownload::OnFrame(const analyzer::BoardReply& r) {
  const int lang = AppSettings.LanguageIndex;
  if (!r.checksumOk) {
    // The chain waits for a good acknowledgement (or its time-out).
    host_.Message("Checksum error!", BoxIcon::Warning);
    return;
  }
  if (TakeResetAnswer(r)) return;  // the reset after a give-up: the screen can download again
  if (TakeSensorReportLogged(r, host_)) return;
  // Any frame other than a done reply to the awaited command is ignored, as are frames during the
  // reset, so a stray reply cannot advance the chain.
  if (!waiting() || restoring() || r.cls != analyzer::FrameClassCommand || r.status != analyzer::kReplyDone ||
      r.command != awaitedCommand())
    return;
  ++step_;
  if (step_ < kSteps) {
    SendStep();
    return;
  }
  // step_ returns to 0 before waiting stops, so a new Start begins from step 0.
  step_ = 0;
  StopWaiting();
  host_.Message(PickText(lang, "设置完成！", "Setting finished!", "¡Configuración finalizada!", "Réglage terminé!",
                         "Налаштування завершено!"),
                BoxIcon::None);
  if (conn_ != nullptr)
    WriteSysLog(*conn_,
                PickText(lang, "更新工程参数", "Update engineering parameters", "Actualizar parámetros de ingeniería",
                         "Mise à jour des paramètres techniques", "Оновлення інженерних параметрів"),
                SysLogText(SysLogWord::Finished, lang));
}

void AdjustDownload::OnTimeout() {
  const int lang = AppSettings.LanguageIndex;
  // A time-out of the reset itself ends the give-up with its own warning. It sends nothing more.
  if (ResetGivenUp()) {
    host_.Message(ResetUnansweredText(LeftPlace::Screen, lang), BoxIcon::Warning);
    return;
  }
  step_ = 0;
  SendResetAfterGiveUp();
  // The give-up text names the operation by the Update caption without its "(&U)".
  host_.Message(GivenUpText({WithoutAccelerator(UpdateText(lang))}, lang), BoxIcon::Warning);
}

}  // namespace service
