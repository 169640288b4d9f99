/*
 * Runs the analyzer's start-up as a state machine driven by serial frames. The steps are a
 * mechanics reset, five needle offsets, five mechanics checks, the hardware parameters and the
 * liquid-level setting, then an optional start-up clean and an optional blank count, a start-up
 * row in SysLog and the reagent alarm mode. Begin sends the first command; OnSerialByte gathers
 * bytes in rx_ into frames for OnFrame and OnCommandFrame, and Poll turns deadlines into retries
 * or failures. Each Send records in awaited_ the one reply that may move the sequence on.
 * WriteStartupLog runs once, on success or failure, and hands over to the alarm-mode step, whose
 * answer or time-out ends the sequence.
 */
#include "analyzer/sequences/startup_sequence.h"

#include <algorithm>
#include <cstring>
#include <fstream>

#include "algorithm/Zentil.h"
#include "analyzer/algorithm_input.h"
#include "analyzer/command_catalogue.h"
#include "analyzer/reagent.h"
#include "analyzer/sequences/process_values.h"
#include "core/ado_conn.h"
#include "core/app_settings.h"
#include "core/field_read.h"
#include "core/param_order.h"
#include "core/sys_log.h"
#include "core/value_format.h"
#include "core/zentil_binding.h"
#include "platform/sys/clock.h"
#include "platform/sys/path_map.h"
#include "platform/sys/profile.h"

namespace analyzer {
namespace {

// Passes the five translations to PickText, which picks the one to show; every caller here gives
// them in the same order: Chinese, English, Spanish, French, Ukrainian.
std::string T(const char* zh, const char* en, const char* es, const char* fr, const char* ua) {
  return PickText(zh, en, es, fr, ua);
}

// The mechanics checks in the order the board runs them.
struct MechanicsCheck {
  // The command whose acknowledgement or fault report FindCheck matches to this entry.
  uint8_t command;
  // Box text for an acknowledgement with a bad checksum; each array holds the five languages in
  // T's order.
  const char* checksum[5];
  // Box text for when the board answers the check with a fault report.
  const char* fault[5];
  // Start-up result passed to Fail after a bad checksum, which ends the start-up.
  const char* resultAfterChecksum[5];
  // Start-up result recorded after a fault report, while the sequence goes on with the next check.
  const char* resultAfterFault[5];
};
// Supplies only texts and membership. The order in which the checks are sent is coded in the
// switches of OnCommandFrame, so an entry here is not scheduled by itself.
const MechanicsCheck kChecks[] = {
    {cmd::CheckNeedle,
     {"采样针检测命令校验错！", "Sampling needle detection command checksum error!",
      "¡Error de suma de comprobación del comando de detección de la aguja!",
      "Erreur de somme de contrôle de la commande de détection de l'aiguille!",
      "Помилка контрольної суми команди перевірки голки!"},
     {"采样针检测错误！", "Sampling needle detection error!", "¡Error de detección de la aguja!",
      "Erreur de détection de l'aiguille!", "Помилка перевірки голки!"},
     {"采样针检测错误", "Sampling needle detection error", "Error de detección de la aguja",
      "Erreur de détection de l'aiguille", "Помилка перевірки голки"},
     {"采样针检测错误", "Sampling needle detection error", "Error de detección de la aguja",
      "Erreur de détection de l'aiguille", "Помилка перевірки голки"}},
    {cmd::CheckCarriage,
     {"小车检测命令校验错！", "Carriage detection command checksum error!",
      "¡Error de suma de comprobación del comando de detección del carro!",
      "Erreur de somme de contrôle de la commande de détection du chariot!",
      "Помилка контрольної суми команди перевірки каретки!"},
     {"小车检测错误！", "Carriage detection error!", "¡Error de detección del carro!",
      "Erreur de détection du chariot!", "Помилка перевірки каретки!"},
     {"小车检测错误", "Carriage detection error", "Error de detección del carro", "Erreur de détection du chariot",
      "Помилка перевірки каретки"},
     {"小车检测错误 ", "Carriage detection error ", "Error de detección del carro ", "Erreur de détection du chariot ",
      "Помилка перевірки каретки "}},
    {cmd::CheckLiquidSyringe,
     {"液体注射器检测命令校验错！", "Liquid syringe detection command checksum error!",
      "¡Error de suma de comprobación del comando de detección de la jeringa de líquido!",
      "Erreur de somme de contrôle de la commande de détection de la seringue de liquide!",
      "Помилка контрольної суми команди перевірки рідинного шприца!"},
     {"液体注射器检测错误！", "Liquid syringe detection error!", "¡Error de detección de la jeringa de líquido!",
      "Erreur de détection de la seringue de liquide!", "Помилка перевірки рідинного шприца!"},
     {"液体注射器检测错误", "Liquid syringe detection error", "Error de detección de la jeringa de líquido",
      "Erreur de détection de la seringue de liquide", "Помилка перевірки рідинного шприца"},
     {"液体注射器检测错误", "Liquid syringe detection error", "Error de detección de la jeringa de líquido",
      "Erreur de détection de la seringue de liquide", "Помилка перевірки рідинного шприца"}},
    {cmd::CheckPressureSyringe,
     {"压力注射器检测命令校验错！", "Pressure syringe detection command checksum error!",
      "¡Error de suma de comprobación del comando de detección de la jeringa de presión!",
      "Erreur de somme de contrôle de la commande de détection de la seringue de pression!",
      "Помилка контрольної суми команди перевірки шприца тиску!"},
     {"压力注射器检测错误！", "Pressure syringe detection error!", "¡Error de detección de la jeringa de presión!",
      "Erreur de détection de la seringue de pression!", "Помилка перевірки шприца тиску!"},
     {"压力注射器检测错误", "Pressure syringe detection error", "Error de detección de la jeringa de presión",
      "Erreur de détection de la seringue de pression", "Помилка перевірки шприца тиску"},
     {"压力注射器检测错误", "Pressure syringe detection error", "Error de detección de la jeringa de presión",
      "Erreur de détection de la seringue de pression", "Помилка перевірки шприца тиску"}},
    {cmd::AllValves,
     {"阀检测命令校验错！", "Valves detection command checksum error!",
      "¡Error de suma de comprobación del comando de detección de válvulas!",
      "Erreur de somme de contrôle de la commande de détection des vannes!",
      "Помилка контрольної суми команди перевірки клапанів!"},
     {"阀检测错误！", "Valves detection error!", "¡Error de detección de válvulas!", "Erreur de détection des vannes!",
      "Помилка перевірки клапанів!"},
     {"阀检测错误", "Valves detection error", "Error de detección de válvulas", "Erreur de détection des vannes",
      "Помилка перевірки клапанів"},
     {"阀检测错误", "Valves detection error", "Error de detección de válvulas", "Erreur de détection des vannes",
      "Помилка перевірки клапанів"}},
};

// The acknowledgements that move the start-up on only with the status "done" (FF); the others
// are taken whatever their status.
bool NeedsDoneStatus(uint8_t command) {
  // A mechanics check answered with a status other than FF is therefore not taken as passed.
  const bool mechanics = command == cmd::CheckNeedle || command == cmd::CheckCarriage ||
                         command == cmd::CheckLiquidSyringe || command == cmd::CheckPressureSyringe ||
                         command == cmd::AllValves;
  // The hardware-parameter commands are the codes from Zydw1 to APressure plus the four from
  // Para1. OnCommandFrame repeats the same test, so both must change together.
  const bool parameter = (command >= cmd::Zydw1 && command <= cmd::APressure) ||
                         (command >= cmd::Para1 && command <= cmd::Para1 + 3);
  // StartupProcedure and the liquid-level answer are not listed, so they move on whatever their
  // status.
  return command == cmd::Reset || command == cmd::EnterSampleMode || mechanics || parameter;
}

// Linear search of the five entries, giving nullptr for any other command. Callers use it both to
// fetch texts and to tell a mechanics check from other commands.
const MechanicsCheck* FindCheck(uint8_t command) {
  for (const MechanicsCheck& c : kChecks)
    if (c.command == command) return &c;
  return nullptr;
}
std::string Pick5(const char* const texts[5]) {
  return PickText(texts[0], texts[1], texts[2], texts[3], texts[4]);
}

std::string ChecksumErrorText() {
  return T("校验错误", "Checksum error", "Error de suma de comprobación", "Erreur de somme de contrôle",
           "Помилка контрольної суми");
}
std::string BlankTestErrorText() {
  return T("空白测试错误", "Blank test error", "Error en la prueba en blanco", "Erreur du test de blanc",
           "Помилка холостого тесту");
}
// Result recorded by Poll when an awaited reply passes its deadline.
std::string NoReplyText() {
  return T("前端无应答", "No reply from the analyzer", "El analizador no responde", "L'analyseur ne répond pas",
           "Аналізатор не відповідає");
}
// Used when the alarm-mode answer has a status other than done, and when that answer never comes
// while the board was not silent.
std::string AlarmModeFailureText() {
  return T("试剂报警模式设置失败！请重启仪器！",
           "Reagent volume alarm mode setting failure! please restart instrument!",
           "¡Fallo al ajustar el modo de alarma de reactivos! ¡Reinicie el instrumento!",
           "Échec du réglage du mode d'alarme des réactifs! Redémarrez l'instrument!",
           "Не вдалося встановити режим тривоги реагентів! Перезапустіть прилад!");
}
// The start-up's last box when the board fell silent and said nothing since: it names the
// silence, not the last step that went unanswered.
std::string SilentBoardText() {
  return T("前端无应答！请重启仪器！", "No reply from the analyzer! please restart instrument!",
           "¡El analizador no responde! ¡Reinicie el instrumento!",
           "L'analyseur ne répond pas! Redémarrez l'instrument!",
           "Аналізатор не відповідає! Перезапустіть прилад!");
}
// Maps the fault report's status byte to a question: 2 is the liquid syringe, 3 the carriage, 4
// the needle and 5 the pressure syringe. Any other value gives an empty string; OnCommandFrame
// then asks nothing but still resends the reset.
std::string CouplerText(uint8_t unit) {
  switch (unit) {
    case 2:
      return T("液体注射器光耦错误，维修后点击“确定”，点击“取消”关机",
               "The optical coupler of liquid syringe error,click \"OK\" after servicing,shut down by click \"Cancel\"",
               "Error del acoplador óptico de la jeringa de líquido,pulse \"OK\" tras la reparación,apague con \"Cancel\"",
               "Erreur du coupleur optique de la seringue de liquide,cliquez \"OK\" après réparation,arrêt par \"Cancel\"",
               "Помилка оптопари рідинного шприца,натисніть \"OK\" після ремонту,вимкнення - \"Cancel\"");
    case 3:
      return T("小车光耦错误，维修后点击“确定”，点击“取消”关机",
               "The optical coupler of carriage error,click \"OK\" after servicing,shut down by click \"Cancel\"",
               "Error del acoplador óptico del carro,pulse \"OK\" tras la reparación,apague con \"Cancel\"",
               "Erreur du coupleur optique du chariot,cliquez \"OK\" après réparation,arrêt par \"Cancel\"",
               "Помилка оптопари каретки,натисніть \"OK\" після ремонту,вимкнення - \"Cancel\"");
    case 4:
      return T("采样针光耦错误，维修后点击“确定”，点击“取消”关机",
               "The optical coupler of needle error,click \"OK\" after servicing,shut down by click \"Cancel\"",
               "Error del acoplador óptico de la aguja,pulse \"OK\" tras la reparación,apague con \"Cancel\"",
               "Erreur du coupleur optique de l'aiguille,cliquez \"OK\" après réparation,arrêt par \"Cancel\"",
               "Помилка оптопари голки,натисніть \"OK\" після ремонту,вимкнення - \"Cancel\"");
    case 5:
      return T("压力注射器光耦错误，维修后点击“确定”，点击“取消”关机",
               "The optical coupler of pressure syringe error,click \"OK\" after servicing,shut down by click \"Cancel\"",
               "Error del acoplador óptico de la jeringa de presión,pulse \"OK\" tras la reparación,apague con \"Cancel\"",
               "Erreur du coupleur optique de la seringue de pression,cliquez \"OK\" après réparation,arrêt par \"Cancel\"",
               "Помилка оптопари шприца тиску,натисніть \"OK\" після ремонту,вимкнення - \"Cancel\"");
    default:
      return {};
  }
}


// "'a','b',..." of one word in every language, for queries that must find rows whatever the
// language was when they were written.
std::string AllLanguages(SysLogWord word) {
  // Five texts A to E give 'A','B','C','D','E'. The comma goes before every entry but the first,
  // and each text passes through SqlSafeText before it is quoted.
  std::string s;
  for (int lang = 0; lang < 5; ++lang) {
    if (lang) s += ",";
    s += "'" + SqlSafeText(SysLogText(word, lang)) + "'";
  }
  return s;
}

}  // namespace

// ---- The blank's values --------------------------------------------------------------------

bool BlankIsHigh(const BlankValues& v, bool invalidIsHigh) {
  // kInvalid counts as high only when invalidIsHigh is set. It is compared exactly, so only that
  // very float matches.
  constexpr float kInvalid = -100000.0f;
  if (invalidIsHigh && (v.wbc == kInvalid || v.rbc == kInvalid || v.plt == kInvalid || v.hct == kInvalid)) return true;
  // Any one value over its limit makes the blank high: WBC 0.1 with PLT 12 is high through PLT
  // alone. A kInvalid value never passes these limits.
  return v.wbc > 0.2f || v.rbc > 0.03f || v.plt > 10.0f || v.hct > 0.5f;
}

void FillBlankInput(AlgorithmInput& input, uint8_t wbcTimeTenths, const float factors[6]) {
  // Left at its defaults except the WBC time and the factors. The histograms come from
  // BlankHistograms, which OnFrame fills during the blank count.
  AlgorithmInputValues values;  // whole blood, no HGB measurement
  values.wbcTimeTenths = wbcTimeTenths;
  // Copies kAlgorithmFactors values out of the six-entry array.
  std::copy(factors, factors + kAlgorithmFactors, values.factors);
  FillAlgorithmInput(input, values, BlankHistograms.wbc, BlankHistograms.rbc, BlankHistograms.plt);
}

void ReadWholeBloodFactors(CADOConn& conn, float factors[6]) {
  // Neutral factors of 1 stay in place when the table has no whole-blood row.
  for (int i = 0; i < 6; ++i) factors[i] = 1.0f;
  RecordsetPtr& rs = conn.OpenRecordset("Select * from CalibrationCoef where BloodType=0");
  if (HasRows(*rs)) {
    float all[20];
    // Reads twenty columns from index 1 on, skipping the first column; each value is set to 1
    // before its read.
    for (int i = 0; i < 20; ++i) {
      all[i] = 1.0f;
      ReadField(*rs, i + 1, all[i]);
    }
    // The stored order is rearranged for display before the factors the algorithm needs are picked
    // out of it.
    ReorderParamsForDisplay(all);
    PickAlgorithmFactors(all, factors);
  }
  // Closed whether or not a row was found.
  conn.CloseRecordset();
}

AlgorithmStatus CallZentilLibrary(AlgorithmResult& result, AlgorithmInput& input, const std::string& path) {
  // The result is zeroed first, so if the entry point is never called it stays all zero. An empty
  // path falls back to Zentil.dll, and AlgorithmMain gets the result, the input and a null third
  // argument. WithZentilEntry's status is returned.
  std::memset(&result, 0, sizeof result);
  return WithZentilEntry<AlgorithmMainProc>(path.empty() ? std::string("Zentil.dll") : path, "AlgorithmMain",
                                            [&](AlgorithmMainProc main) { main(&result, &input, nullptr); });
}

// ---- Setting.ini ---------------------------------------------------------------------------

void ReadLzlonSettings(const std::string& iniPath, int32_t* lzlon, int32_t* lzlval) {
  // A file that cannot be opened returns at once and leaves both outputs as the caller had them.
  std::ifstream in(sys::MapPath(iniPath));
  if (!in) return;
  bool found = false;
  std::string line;
  while (std::getline(in, line)) {
    // Any line containing the text LZLON counts, whatever its section.
    if (line.find("LZLON") != std::string::npos) {
      found = true;
      break;
    }
  }
  // Closed before the profile calls read or rewrite the same file.
  in.close();
  // When the key exists, both values come from the Setting section, with 1 and 0 for a missing
  // value. Otherwise both defaults are returned and written back so the next start finds them.
  if (found) {
    *lzlon = sys::ProfileGetInt("Setting", "LZLON", 1, iniPath);
    *lzlval = sys::ProfileGetInt("Setting", "LZLVAL", 0, iniPath);
  } else {
    *lzlon = 1;
    *lzlval = 0;
    // Both defaults in one replacement of the file.
    sys::ProfileWriteStrings("Setting", {{"LZLON", "1"}, {"LZLVAL", "0"}}, iniPath);
  }
}

void LzlonParams(int32_t lzlon, int32_t lzlval, uint8_t* p1, uint8_t* p2) {
  // Turns the setting into a direction flag and a byte. lzlon 1 with lzlval 7 gives 1 and 7; lzlon
  // -1 with lzlval -7 gives 0 and 7; any other lzlon gives 0 and 0. The cast keeps only the low
  // eight bits.
  if (lzlon == 1) {
    *p1 = 1;
    *p2 = static_cast<uint8_t>(lzlval);
  } else if (lzlon == -1) {
    *p1 = 0;
    *p2 = static_cast<uint8_t>(-lzlval);
  } else {
    *p1 = 0;
    *p2 = 0;
  }
}

// ---- The sequence --------------------------------------------------------------------------

StartupSequence::StartupSequence(StartupHost& host, const StartupStoreValues& values, CADOConn* conn)
    : host_(host), values_(values), conn_(conn) {
  // EvaluateStartupBlank calls the algorithm through this member; by default it is
  // CallZentilLibrary with its default path.
  algorithm_ = [](AlgorithmResult& r, AlgorithmInput& in) { return CallZentilLibrary(r, in); };
}

void StartupSequence::Send(uint8_t cls, uint8_t command, uint8_t p1, uint8_t p2, int64_t timeoutMs) {
  // Bytes of any half-received frame are dropped, so they cannot join the reply to this command.
  rx_.Clear();
  host_.Send(BuildCommandFrame(cls, command, p1, p2));
  // From here on, only this class and command, within timeoutMs, can move the sequence on.
  awaited_.Sent(cls, command, timeoutMs);
}

void StartupSequence::SendPair(uint8_t command) {
  // The blank count commands carry the engineering WBC and RBC times as their two parameters and
  // wait with the long time-out.
  Send(FrameClassCommand, command, values_.eng.WBCTIME, values_.eng.RBCTIME, kLongReplyTimeoutMs);
}

void StartupSequence::SendSigned(uint8_t command, int32_t value) {
  // A signed offset travels as a sign byte and a magnitude byte from SplitSigned.
  const SignedParam s = SplitSigned(value);
  Send(FrameClassCommand, command, s.sign, s.magnitude);
}

void StartupSequence::Begin() {
  host_.ShowStatus(T("机械复位...", "Mechanics Reset...", "Reinicio mecánico...", "Réinitialisation mécanique...",
                     "Механічне скидання..."));
  state_ = State::Reset;
  // The reset is sent with time-out 0 and timed by resetDue_ instead. Poll resends it every
  // kResetPeriodMs until its acknowledgement clears resetDue_.
  resetDue_ = sys::Clock::TickMs() + kResetPeriodMs;
  Send(FrameClassCommand, cmd::Reset, 0, 0, 0);
}

int StartupSequence::OnSerialByte(uint8_t byte, unsigned port) {
  // Only ports 1 to 4 are accepted and any other gives -1; bytes arriving after the end are
  // swallowed with 0.
  if (port < 1 || port > 4) return -1;
  if (state_ == State::Ended) return 0;
  const CollectedFrame f = rx_.Feed(byte);
  // A complete frame is handled, then the collector is cleared so the next frame starts from an
  // empty buffer.
  if (f) {
    OnFrame(f);
    rx_.Clear();
  }
  return 0;
}

void StartupSequence::Fail(const std::string& result) {
  // WriteStartupLog moves the sequence to the alarm-mode step, so a failure ends the start-up
  // after its log row.
  SetResult(result);
  WriteStartupLog();
}

void StartupSequence::OnFrame(const CollectedFrame& f) {
  if (state_ == State::Ended) return;
  // Any frame, answered or not, clears the flag that Poll sets on a time-out. The alarm-mode
  // time-out therefore blames silence only when nothing has come since.
  silent_ = false;  // the board speaks again
  if (f.kind == FrameKind::Command) {
    OnCommandFrame(f);
    return;
  }
  // Data frames belong to the blank count only.
  if (f.kind != FrameKind::Command && state_ != State::BlankCount) return;
  if (f.kind == FrameKind::RunHeader) {
    // Each data frame must be the one just requested, so the run header and the WBC, RBC and PLT
    // histograms arrive strictly in that order.
    if (!awaited_.Take(FrameClassData, data::RunHeader)) return;  // not the frame asked for
    if (!f.checksumOk) {
      // A bad checksum ends the start-up with the blank-test error as its result.
      host_.Message("血红蛋白数据校验错误！", BoxIcon::Warning);
      Fail(BlankTestErrorText());
      return;
    }
    const RunHeader h = ParseRunHeader(f.bytes);
    RunHeaderValue = h.hgbBlank;  // 0 already taken as 0xFFFF
    Send(FrameClassData, data::WbcHistogram);
    return;
  }
  if (f.kind == FrameKind::Histogram) {
    const uint8_t ch = f.channel();
    if (!awaited_.Take(FrameClassData, ch)) return;  // not the histogram asked for
    if (!f.checksumOk) {
      static const char* const kBad[4] = {"", "白细胞数据校验错误！", "红细胞数据校验错误！", "血小板数据校验错误！"};
      // Clears the channel's received flag. kBad's empty first entry serves any channel above 3.
      if (ch >= 1 && ch <= 3) histReceived_[ch - 1] = false;
      host_.Message(kBad[ch <= 3 ? ch : 0], BoxIcon::Warning);
      Fail(BlankTestErrorText());
      return;
    }
    const std::vector<float> bins = ParseHistogramFloats(f.bytes);
    if (ch == ChannelWbc) {
      // Copies at most the array's length. A shorter frame leaves the remaining bins from before;
      // a longer one is cut.
      std::copy_n(bins.begin(), std::min(bins.size(), BlankHistograms.wbc.size()), BlankHistograms.wbc.begin());
      histReceived_[0] = true;
      Send(FrameClassData, data::RbcHistogram);
    } else if (ch == ChannelRbc) {
      std::copy_n(bins.begin(), std::min(bins.size(), BlankHistograms.rbc.size()), BlankHistograms.rbc.begin());
      histReceived_[1] = true;
      Send(FrameClassData, data::PltHistogram);
    } else if (ch == ChannelPlt) {
      std::copy_n(bins.begin(), std::min(bins.size(), BlankHistograms.plt.size()), BlankHistograms.plt.begin());
      histReceived_[2] = true;
      // Each round is two counts. With BlankCountPhase not 2, the PLT histogram asks for
      // NextCount, clears the received flags for the second pass and sets phase 2. With phase 2 it
      // asks for EndOfCount and sets phase 1, so the next round again starts with two counts.
      if (BlankCountPhase == 2) {
        Send(FrameClassCommand, cmd::EndOfCount, 0, 0, kLongReplyTimeoutMs);
        BlankCountPhase = 1;
      } else {
        Send(FrameClassCommand, cmd::NextCount, 0, 0, kLongReplyTimeoutMs);
        histReceived_[0] = histReceived_[1] = histReceived_[2] = false;
        BlankCountPhase = 2;
      }
    }
  }
}

void StartupSequence::OnCommandFrame(const CollectedFrame& f) {
  // A command frame carries its class, command and status in bytes 1 to 3.
  const uint8_t cls = f.bytes[1], command = f.bytes[2], st = f.bytes[3];
  const bool ok = f.checksumOk;
  const int lang = AppSettings.LanguageIndex;

  // Reports that may come at any time.
  if (cls == FrameClassFault && command == fault::CouplerFault) {
    const std::string text = CouplerText(st);
    if (!text.empty() && !host_.AskOkCancel(text)) host_.ShutdownPc();
    rx_.Clear();
    // Outside the alarm-mode step, Send makes the reset the awaited reply and the state returns to
    // Reset, so the start-up repeats from the needle offsets on.
    if (state_ == State::AlarmMode) {
      // The alarm mode's answer is still the one awaited.
      host_.Send(BuildCommandFrame(FrameClassCommand, cmd::Reset));
    } else {
      Send(FrameClassCommand, cmd::Reset);
      state_ = State::Reset;
    }
    return;
  }
  if (cls == FrameClassStatus) {
    // Only the lyse, cleanser and diluent sensors with status 0 or 1 update the reagent state.
    // During a blank, a reset is sent, and its acknowledgement then halts the start-up with the
    // blank-halted result.
    if ((command == status::LyseSensor || command == status::CleanserSensor || command == status::DiluentSensor) &&
        st <= 1) {
      Reagents().ApplySensorReport(command, st);
      if (blankRunning_) Send(FrameClassCommand, cmd::Reset);
    }
    return;  // CC FF and other reports: nothing to do here
  }
  if (state_ == State::AlarmMode) {
    // Take accepts only the alarm-mode answer. Clearing alarmDue_ keeps Poll from reporting a
    // time-out after the end.
    if (awaited_.Take(cls, command)) {
      alarmDue_ = 0;
      host_.SetProgress(20);
      state_ = State::Ended;
      // Any status but done is reported, but the sequence ends either way.
      if (st != kReplyDone) host_.Message(AlarmModeFailureText(), BoxIcon::Question);
      host_.End();
    }
    return;
  }

  // Only the answer to the command just sent moves the start-up on: an acknowledgement of
  // another command, or a second one of a command already answered, changes nothing. A step
  // that is answered with the wrong status keeps waiting and ends in its time-out.
  if (!awaited_.Answers(cls, command)) return;
  if (cls == FrameClassCommand && st != kReplyDone && NeedsDoneStatus(command)) return;
  // Only a mechanics check goes on after its fault report; any other refusal leaves the step
  // waiting, so it ends in its time-out and the start-up log.
  if (cls == FrameClassFault && (FindCheck(command) == nullptr || state_ != State::Mechanics)) return;
  // Cleared before dispatch, so each branch's Send sets the next awaited reply and a branch that
  // sends nothing leaves nothing awaited.
  awaited_.Clear();

  if (cls == FrameClassCommand) {
    const uint8_t c = command;
    if (c == cmd::Reset) {
      // A reset acknowledged while the blank runs is the one sent for a sensor report; the
      // start-up logs the halt instead of starting over.
      if (blankRunning_) {
        SetResult(T("开机空白测试中止", "Startup blank test halted", "Prueba en blanco de inicio detenida",
                    "Test de blanc de démarrage interrompu", "Стартовий холостий тест перервано"));
        WriteStartupLog();
        return;
      }
      // Stops Poll's reset retries, then starts the five needle offsets with Needle[0].
      resetDue_ = 0;
      host_.SetProgress(3);
      state_ = State::Offsets;
      SendSigned(cmd::Needle1, values_.eng.Needle[0]);
      return;
    }
    if (c >= cmd::Needle1 && c <= cmd::Needle1 + 4) {
      // Offsets go from Needle1 to Needle1+4, each acknowledgement sending the next code with the
      // matching entry: acknowledging Needle1+2 sends Needle1+3 with Needle[3]. After the fifth,
      // the mechanics checks start.
      if (c < cmd::Needle1 + 4) {
        SendSigned(static_cast<uint8_t>(c + 1), values_.eng.Needle[c - cmd::Needle1 + 1]);
      } else {
        host_.SetProgress(3);
        host_.ShowStatus(T("机械检测...", "Mechanics Checking...", "Comprobación mecánica...",
                           "Contrôle mécanique...", "Перевірка механіки..."));
        state_ = State::Mechanics;
        Send(FrameClassCommand, cmd::CheckNeedle);
      }
      return;
    }
    if (const MechanicsCheck* check = FindCheck(c)) {
      // A checksum error on a mechanics acknowledgement ends the start-up, unlike a fault report,
      // after which the checks go on.
      if (!ok) {
        host_.Message(Pick5(check->checksum), BoxIcon::Warning);
        Fail(Pick5(check->resultAfterChecksum));
        return;
      }
      // The checks run needle, carriage, liquid syringe, pressure syringe, then valves. The valves
      // acknowledgement starts the parameter chain with ZYDW[0].
      switch (c) {
        case cmd::CheckNeedle: Send(FrameClassCommand, cmd::CheckCarriage); break;
        case cmd::CheckCarriage: host_.SetProgress(5); Send(FrameClassCommand, cmd::CheckLiquidSyringe); break;
        case cmd::CheckLiquidSyringe: host_.SetProgress(6); Send(FrameClassCommand, cmd::CheckPressureSyringe); break;
        case cmd::CheckPressureSyringe: host_.SetProgress(7); Send(FrameClassCommand, cmd::AllValves); break;
        default:
          host_.SetProgress(8);
          host_.ShowStatus(T("传送硬件参数...", "Transfering hardware parameters...", "Transfiriendo parámetros del hardware...",
                             "Transfert des paramètres matériels...", "Передача апаратних параметрів..."));
          state_ = State::Parameters;
          Send(FrameClassCommand, cmd::Zydw1, values_.eng.ZYDW[0]);
          break;
      }
      return;
    }
    const bool parameter = (c >= cmd::Zydw1 && c <= cmd::APressure) || (c >= cmd::Para1 && c <= cmd::Para1 + 3);
    if (parameter) {
      if (!ok) {
        host_.Message(ChecksumErrorText(), BoxIcon::Warning);
        Fail(ChecksumErrorText());
        return;
      }
      const EngineeringValues& e = values_.eng;
      if (c == cmd::Zydw1) host_.SetProgress(9);
      // After an acknowledgement at offset n from Zydw1, the next code carries entry n+1: 1 to 3
      // come from ZYDW, 4 to 7 from MKDYDW. Acknowledging Zydw1+3 sends Zydw1+4 with MKDYDW[0].
      if (c >= cmd::Zydw1 && c < cmd::Mkdydw1 + 3) {
        const int next = c - cmd::Zydw1 + 1;  // 1..7
        const uint8_t value = next < 4 ? e.ZYDW[next] : e.MKDYDW[next - 4];
        Send(FrameClassCommand, static_cast<uint8_t>(c + 1), value);
      } else if (c == cmd::Mkdydw1 + 3) {
        host_.SetProgress(10);
        Send(FrameClassCommand, cmd::Para1, e.PARA[0]);
      } else if (c >= cmd::Para1 && c < cmd::Para1 + 3) {
        Send(FrameClassCommand, static_cast<uint8_t>(c + 1), e.PARA[c - cmd::Para1 + 1]);
      } else if (c == cmd::Para1 + 3) {
        // Pressures are 16-bit values sent high byte first: 0x0123 goes as 0x01 and 0x23.
        Send(FrameClassCommand, cmd::FPressure, static_cast<uint8_t>(e.FPRESSURE >> 8), static_cast<uint8_t>(e.FPRESSURE));
      } else if (c == cmd::FPressure) {
        host_.SetProgress(11);
        Send(FrameClassCommand, cmd::APressure, static_cast<uint8_t>(e.APRESSURE >> 8), static_cast<uint8_t>(e.APRESSURE));
      } else {  // APressure
        // After APressure, the liquid-level setting from lzlon_ and lzlval_ goes out as a
        // debug-class command. Its answer is handled in the Lzlon branch below.
        uint8_t p1 = 0, p2 = 0;
        LzlonParams(lzlon_, lzlval_, &p1, &p2);
        state_ = State::Lzlon;
        Send(FrameClassDebug, debug::LiquidLevel, p1, p2);
      }
      return;
    }
    if (c == cmd::StartupProcedure) {
      if (!ok) {
        host_.Message(ChecksumErrorText(), BoxIcon::Warning);
        Fail(ChecksumErrorText());
        return;
      }
      // Only a completed clean used reagent.
      if (st == kReplyDone) Reagents().Book(ReagentOperation::StartupClean, lang);
      // Whatever the status, the start-up goes on to the blank decision.
      BlankDecision();
      return;
    }
    if (c == cmd::EnterSampleMode) {
      host_.ShowStatus(T("空白测试...", "Blank Testing...", "Prueba en blanco...", "Test de blanc...", "Холостий тест..."));
      state_ = State::BlankCount;
      // blankRunning_ is set once the blank starts. From then on Alt-F4 is refused and a sensor
      // report causes a halting reset.
      SendPair(cmd::BlankCount);
      blankRunning_ = true;
      return;
    }
    if (c == cmd::BlankCount || c == cmd::NextCount) {
      if (!ok) {
        host_.Message(c == cmd::BlankCount
                          ? T("前端确认帧校验错误！", "Confirmation frame of frontend successfully performed checksum error!",
                              "¡Error de suma de comprobación de la trama de confirmación!",
                              "Erreur de somme de contrôle de la trame de confirmation!",
                              "Помилка контрольної суми кадру підтвердження!")
                          : T("重测确认帧校验错误！", "Confirmation frame of Retest check error!",
                              "¡Error de comprobación de la trama de confirmación de repetición!",
                              "Erreur de contrôle de la trame de confirmation du nouveau test!",
                              "Помилка перевірки кадру підтвердження повторного тесту!"),
                      BoxIcon::Warning);
        Fail(BlankTestErrorText());
        return;
      }
      // Both count acknowledgements start the same fetch, beginning with the run header.
      Send(FrameClassData, data::RunHeader);
      return;
    }
    if (c == cmd::EndOfCount) {
      // Counts the ended rounds. The progress goes 17, 18, 19 for the first three, and
      // EvaluateStartupBlank retries only while fewer than three have ended.
      ++endOfCount_;
      if (!ok) {
        host_.Message("测试完成确认帧校验错误！", BoxIcon::Warning);
        Fail(BlankTestErrorText());
        return;
      }
      if (endOfCount_ >= 1 && endOfCount_ <= 3) host_.SetProgress(16 + endOfCount_);
      EvaluateStartupBlank();
      host_.DeleteTrace();
      return;
    }
    return;
  }

  if (cls == FrameClassFault) {
    // Reached only in the Mechanics state for one of the five checks, as filtered above. The
    // check's failure becomes the result, but the next check is still sent, so later steps run
    // while the result keeps naming the fault.
    if (const MechanicsCheck* check = FindCheck(command)) {
      host_.Message(Pick5(check->fault), BoxIcon::Warning);
      SetResult(Pick5(check->resultAfterFault));
      // The check failed, the start-up goes on with the next one.
      switch (command) {
        case cmd::CheckNeedle: Send(FrameClassCommand, cmd::CheckCarriage); break;
        case cmd::CheckCarriage: Send(FrameClassCommand, cmd::CheckLiquidSyringe); break;
        case cmd::CheckLiquidSyringe: Send(FrameClassCommand, cmd::CheckPressureSyringe); break;
        case cmd::CheckPressureSyringe: Send(FrameClassCommand, cmd::AllValves); break;
        default:
          // After the valves' fault, the parameters start without the progress and status text
          // that the acknowledged path shows.
          state_ = State::Parameters;
          Send(FrameClassCommand, cmd::Zydw1, values_.eng.ZYDW[0]);
          break;
      }
    }
    return;
  }

  // The liquid-level answer counts only in the Lzlon state and is taken whatever its status.
  if (cls == FrameClassDebug && command == debug::LiquidLevel && state_ == State::Lzlon) {
    if (!ok) {
      host_.Message(ChecksumErrorText(), BoxIcon::Warning);
      Fail(ChecksumErrorText());
      return;
    }
    // Marks that the whole parameter set was acknowledged by the board.
    BoardParametersSent = 1;
    host_.SetProgress(12);
    StartupDecision();
  }
}

void StartupSequence::StartupDecision() {
  // The start-up clean runs on a Chinese system or when IsKJQX is set, and only with cleanser and
  // diluent both available.
  if (systemChinese_ || values_.IsKJQX != 0) {
    const ReagentVolumes& v = Reagents().volumes();
    if (v.CleanserAvailable && v.DiluentAvailable) {
      host_.ShowStatus(T("正在执行开机程序...", "Running StartUp procedure...", "Ejecutando el procedimiento de inicio...",
                         "Procédure de démarrage en cours...", "Виконується процедура запуску..."));
      // cleanStarted_ is not cleared later in the sequence and makes Alt-F4 refuse from here on.
      cleanStarted_ = true;
      state_ = State::Clean;
      Send(FrameClassCommand, cmd::StartupProcedure, 1, 0, kLongReplyTimeoutMs);
      return;
    }
    // The clean cannot run: say which reagent is missing and finish the start-up.
    ReagentShortage s;
    s.cleanser = !v.CleanserAvailable;
    s.diluent = !v.DiluentAvailable;
    // A shortage ends the start-up here, so the blank is skipped too.
    Fail(ReagentShortageText(s, AppSettings.LanguageIndex));
    return;
  }
  BlankDecision();
}

void StartupSequence::BlankDecision() {
  const ReagentVolumes& v = Reagents().volumes();
  // The blank needs IsKJKB set and all three reagents. Otherwise the log is written at once,
  // without a blank.
  if (values_.IsKJKB != 0 && v.LyseAvailable && v.CleanserAvailable && v.DiluentAvailable) {
    host_.SetProgress(16);
    state_ = State::EnterTest;
    Send(FrameClassCommand, cmd::EnterSampleMode, 0, 0, kLongReplyTimeoutMs);
    return;
  }
  WriteStartupLog();
}

void StartupSequence::EvaluateStartupBlank() {
  // The reagent use is booked before the algorithm runs, so a failed evaluation still books it.
  Reagents().Book(ReagentOperation::StartupBlank, AppSettings.LanguageIndex);
  float factors[6];
  for (float& f : factors) f = 1.0f;
  // Without a connection the factors stay at 1.
  if (conn_ != nullptr) ReadWholeBloodFactors(*conn_, factors);
  AlgorithmInput input;
  FillBlankInput(input, values_.eng.WBCTIME, factors);
  AlgorithmResult result;
  std::memset(&result, 0, sizeof result);
  const AlgorithmStatus status = algorithm_(result, input);
  if (status != AlgorithmStatus::Computed) {
    // Without the library nothing was measured: that is a failed blank test, not a clean one.
    if (status == AlgorithmStatus::LibraryMissing) host_.Message("Load Zentil.dll failed!", BoxIcon::Error);
    SetResult(BlankTestErrorText());
    WriteStartupLog();
    return;
  }
  // The braces fill BlankValues in its declared field order, so this list must follow that order.
  const BlankValues values{result.WBC, result.RBC, result.HCT, result.PLT};
  const bool high = BlankIsHigh(values);
  // A high blank is counted again until three rounds have ended. Rounds 1 and 2 being high cause
  // retries; a third high round is recorded as a high start-up blank.
  if (high && endOfCount_ < 3) {
    host_.ShowStatus(T("重测空白...", "Retesting Blank...", "Repitiendo la prueba en blanco...", "Nouveau test de blanc...",
                       "Повторний холостий тест..."));
    SendPair(cmd::BlankCount);
    return;
  }
  // An earlier result, such as a mechanics fault, is kept; only an empty result is replaced by the
  // high-blank text or Normal.
  SetResultIfEmpty(high ? T("开机空白值偏高", "High blank value when startup", "Valor en blanco alto al iniciar",
                            "Valeur de blanc élevée au démarrage", "Високе холосте значення при запуску")
                        : SysLogText(SysLogWord::Normal, AppSettings.LanguageIndex));
  StartupBlankEvaluated = 1;
  WriteStartupLog();
}

void StartupSequence::WriteStartupLog() {
  // StartupLogWritten makes the body run once, even when both a failure and Alt-F4 reach it.
  if (StartupLogWritten) return;
  StartupLogWritten = 1;
  // Clears the blank flag, the reset retries and the awaited reply, so nothing from the earlier
  // steps can act after the log.
  blankRunning_ = false;
  resetDue_ = 0;
  awaited_.Clear();
  host_.SetProgress(19);
  const int lang = AppSettings.LanguageIndex;
  const sys::LocalTime now = sys::Clock::Now();
  std::string result = resultText_;
  // Without a configured blank, an empty result is logged as Normal; with one, an empty result is
  // written as it is.
  if (values_.IsKJKB == 0 && result.empty()) result = SysLogText(SysLogWord::Normal, lang);
  // A store left as it is gets no start-up row (nor the previous run's missing shut-down row).
  if (conn_ != nullptr && !StoreLeftAsItIs()) {
    TrimSysLogAtStartup(*conn_);
    // The previous run ended without its shutdown row when its start-up row is later than
    // the last shutdown row (or there is no shutdown row at all).
    std::string lastStart, lastShutdown;
    // Matches the start-up event in every language, so rows written under another language are
    // found.
    RecordsetPtr& rs = conn_->OpenRecordset("Select Date, Time from SysLog where Event in (" +
                                            AllLanguages(SysLogWord::Startup) + ") order by Date desc, Time desc limit 1");
    if (HasRows(*rs)) {
      std::string d, t;
      ReadField(*rs, "Date", d);
      ReadField(*rs, "Time", t);
      lastStart = d + " " + t;
    }
    conn_->CloseRecordset();
    RecordsetPtr& rs2 = conn_->OpenRecordset("Select Date, Time from SysLog where Event in (" +
                                             AllLanguages(SysLogWord::ShutDown) + ") order by Date desc, Time desc limit 1");
    if (HasRows(*rs2)) {
      std::string d, t;
      ReadField(*rs2, "Date", d);
      ReadField(*rs2, "Time", t);
      lastShutdown = d + " " + t;
    }
    conn_->CloseRecordset();
    // Date and time are compared as one text. An empty lastShutdown is smaller than any start, so
    // a start-up row with no shutdown row at all also counts as an unclosed run.
    if (!lastStart.empty() && lastStart > lastShutdown) {
      // The row closing that run carries the moment of its last row, so the log, read by date
      // and time, shows it after the run it closes and before this start.
      std::string lastDate, lastTime;
      // The newest row of any kind gives the moment for the inserted abnormal shutdown row.
      RecordsetPtr& last = conn_->OpenRecordset("Select Date, Time from SysLog order by Date desc, Time desc limit 1");
      if (HasRows(*last)) {
        ReadField(*last, "Date", lastDate);
        ReadField(*last, "Time", lastTime);
      }
      conn_->CloseRecordset();
      conn_->Execute("insert into SysLog values('" + SqlSafeText(lastDate) + "','" + SqlSafeText(lastTime) + "','" +
                     SqlSafeText(SysLogText(SysLogWord::ShutDown, lang)) + "','" +
                     SqlSafeText(SysLogText(SysLogWord::Abnormal, lang)) + "')");
    }
    // The start-up row carries the current time and the result worked out above; the connection is
    // then closed.
    conn_->Execute(SysLogInsertSql(now, SysLogText(SysLogWord::Startup, lang), result));
    conn_->Disconnect();
  }
  state_ = State::AlarmMode;
  // Sent with time-out 0, because the answer is timed by alarmDue_; Poll skips awaited_'s expiry
  // in this state.
  Send(FrameClassCommand, cmd::SetReagentAlarmMode, AppSettings.ReagentAlarmType, 0, 0);
  alarmDue_ = sys::Clock::TickMs() + kAlarmModeTimeoutMs;
}

bool StartupSequence::OnAltF4() {
  // Refused while the clean or blank runs and once the log is done. Otherwise the start-up is cut
  // short with whatever result it has and goes on to the alarm-mode step.
  if (cleanStarted_ || blankRunning_ || state_ == State::Ended || state_ == State::AlarmMode) return false;
  resetDue_ = 0;
  WriteStartupLog();
  return true;
}

void StartupSequence::Poll(int64_t nowMs) {
  // Idle means Begin has not run yet.
  if (state_ == State::Ended || state_ == State::Idle) return;
  // The alarm time-out ends the sequence. silent_, set by an earlier time-out and cleared by any
  // frame, picks which box is shown.
  if (alarmDue_ != 0 && nowMs >= alarmDue_) {
    alarmDue_ = 0;
    state_ = State::Ended;
    // The mode unanswered by a board that has said nothing since a step went unanswered: the
    // box names the board's silence, which is the cause.
    host_.Message(silent_ ? SilentBoardText() : AlarmModeFailureText(), BoxIcon::Question);
    host_.End();
    return;
  }
  if (resetDue_ != 0 && nowMs >= resetDue_) {
    // An expiry that finds resetExpiries_ below kResetRetries-1 rearms the timer. One at or above
    // it stops the timer and copies the trace to the log. With kResetRetries of 3 and the counter
    // from 0, the first two expiries rearm and the third sends a last reset that awaited_ times
    // out after one period.
    if (resetExpiries_ >= kResetRetries - 1) {
      resetDue_ = 0;
      host_.CopyTraceToLog();
    } else {
      resetDue_ = nowMs + kResetPeriodMs;
    }
    ++resetExpiries_;
    rx_.Clear();
    host_.ReopenPort();
    // After the last retry the reply gets one more period before the start-up gives up.
    Send(FrameClassCommand, cmd::Reset, 0, 0, resetDue_ == 0 ? kResetPeriodMs : 0);
    return;
  }
  // Any other awaited reply past its deadline ends the start-up with NoReplyText and marks the
  // board silent for the alarm-mode box.
  if (state_ != State::AlarmMode && awaited_.Expired(nowMs)) {
    silent_ = true;
    Fail(NoReplyText());
  }
}

}  // namespace analyzer
