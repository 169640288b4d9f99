#include "service/mech_check.h"

#include "analyzer/command_catalogue.h"
#include "core/app_settings.h"
#include "core/value_format.h"

namespace service {

using analyzer::BoxIcon;
namespace cmd = analyzer::cmd;

uint8_t AllValvesPending = 0;

std::string FrontEndCheckErrorText(int lang) {
  return PickText(lang, "前端命令校验错！", "Front end command check error!", "¡Error de verificación del comando del analizador!",
                  "Erreur de contrôle de la commande de l'analyseur!", "Помилка перевірки команди аналізатора!");
}

std::string MechanicsPartText(int part, int lang) {
  switch (part) {
    case 0: return PickText(lang, "采样针", "Needle", "Aguja", "Aiguille", "Голка");
    case 1: return PickText(lang, "小车", "Carriage", "Carro", "Chariot", "Каретка");
    case 2: return PickText(lang, "液体注射器", "Liquid Syringe", "Jeringa de líquido", "Seringue de liquide", "Шприц рідини");
    case 3: return PickText(lang, "负压注射器", "Pressure Syringe", "Jeringa de presión", "Seringue de pression", "Шприц тиску");
    default: return {};
  }
}

std::string ValveButtonText(int valve, int lang) {
  if (valve == 12) return PickText(lang, "所有阀", "All Valves", "Todas las válvulas", "Toutes les vannes", "Усі клапани");
  return StrPrintf("%s %d", PickText(lang, "阀", "Valve", "Válvula", "Vanne", "Клапан"), valve);
}

namespace {

// The button that sent `command`.
std::string CommandName(uint8_t command, int lang) {
  if (command >= cmd::CheckNeedle && command <= cmd::CheckNeedle + 3) return MechanicsPartText(command - cmd::CheckNeedle, lang);
  return ValveButtonText(command - cmd::Valve1 + 1, lang);
}

}  // namespace

MechCheck::MechCheck(MechanicsHost& host) : ServiceSequence(host), mech_(host) { AllValvesPending = 0; }

void MechCheck::Send(uint8_t command) {
  // Nothing goes to the board while the reset after a give-up is out, and a command the board is
  // still at work on is not sent again.
  if (restoring() || outstanding_.count(command)) {
    host_.Message(OperationNotFinishedText(AppSettings.LanguageIndex), BoxIcon::None);
    return;
  }
  outstanding_.insert(command);
  SendCommand(analyzer::FrameClassCommand, command, 0, 0, kReplyTimeoutMs);
}

void MechCheck::SendCheck(int part) {
  if (part < 0 || part > 3) return;
  Send(static_cast<uint8_t>(cmd::CheckNeedle + part));
}

void MechCheck::SendValve(int valve) {
  if (valve < 1 || valve > 11) return;
  Send(static_cast<uint8_t>(cmd::Valve1 + valve - 1));
}

void MechCheck::SendAllValves() {
  if (AllValvesPending || restoring()) {
    host_.Message(OperationNotFinishedText(AppSettings.LanguageIndex), BoxIcon::None);
    return;
  }
  AllValvesPending = 1;
  Send(cmd::AllValves);
}

bool MechCheck::CanExit() {
  if (idle()) return true;
  host_.Message(OperationNotFinishedText(AppSettings.LanguageIndex), BoxIcon::None);
  return false;
}

void MechCheck::Answered(uint8_t command) {
  outstanding_.erase(command);
  if (outstanding_.empty()) StopWaiting();
}

void MechCheck::OnFrame(const analyzer::BoardReply& r) {
  const int lang = AppSettings.LanguageIndex;
  if (!r.checksumOk) {
    // The answer is lost: the check stays outstanding until its time is up or the board answers
    // again; it is not reported as finished.
    host_.Message(FrontEndCheckErrorText(lang), BoxIcon::Warning);
    SendCommand(analyzer::FrameClassFault, analyzer::fault::ChecksumNotice);
    return;
  }
  if (TakeResetAnswer(r)) return;  // the reset after a give-up: the screen is free again
  if (TakeSensorReportLogged(r, host_)) return;
  if (!outstanding_.count(r.command)) return;  // not the answer to a command sent from here
  const bool isValve = r.command >= cmd::Valve1 && r.command <= cmd::AllValves;
  if (r.cls == analyzer::FrameClassCommand && r.status == analyzer::kReplyDone) {
    Answered(r.command);
    if (isValve) {
      AllValvesPending = 0;
      host_.Message(OperationFinishedText(lang), BoxIcon::None);
    } else {
      mech_.SetResult(r.command - cmd::CheckNeedle, "OK");
    }
  } else if (r.cls == analyzer::FrameClassFault) {
    Answered(r.command);
    if (isValve) {
      AllValvesPending = 0;
      host_.Message(RefusedText(lang), BoxIcon::Warning);
    } else if (r.status != analyzer::kReplyDone) {
      mech_.SetResult(r.command - cmd::CheckNeedle, "Error");
    }
  }
}

void MechCheck::OnTimeout() {
  const int lang = AppSettings.LanguageIndex;
  if (ResetGivenUp()) {
    host_.Message(ResetUnansweredText(LeftPlace::Screen, lang), BoxIcon::Warning);
    return;
  }
  // Given up: a late answer finds nothing outstanding and changes nothing.
  std::vector<std::string> names;
  for (uint8_t command : outstanding_) names.push_back(CommandName(command, lang));
  outstanding_.clear();
  AllValvesPending = 0;
  SendResetAfterGiveUp();
  host_.Message(GivenUpText(names, lang), BoxIcon::Warning);
}

}  // namespace service
