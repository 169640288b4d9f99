/*
 * Turns each frame from the PC into a list of timed emissions, the way the analyzer's board
 * answers. OnFrame sorts frames by class into OnCommand, AnswerStatus, data, resend and debug
 * handling. Before the ordinary answer, the scripted lists (refusals, withheld operations,
 * substitute answers, status and debug refusals) are each used up one use at a time. Every reply
 * passes through SendCommand and Send, which apply the delay, drop, corrupt and doubled-byte
 * injections. Once SetTime has set a line clock, Send orders frames by due time in scheduled_, so
 * a resend request returns the last frame that has gone out. Start, next and end-of-count commands
 * move the count state (sampleSerial_, countNumber_, count_) forward.
 */
#include "tools/boardsim/board_model.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <iterator>

#include "analyzer/command_catalogue.h"

namespace boardsim {

using namespace analyzer;

namespace {

// Each byte goes through unsigned char before tolower, because a negative char is not a valid
// argument to it; multibyte text is lowered byte by byte.
std::string Lower(const std::string& s) {
  std::string out;
  for (char c : s) out.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
  return out;
}

// Operations that take the hydraulics a while; the others are answered at once.
bool IsLongOperation(uint8_t command) {
  // A command listed here gets countDelayMs from AckDelay unless SetAckDelay overrides it, and its
  // acknowledgement sets workUntil_, which makes AtWork true until then.
  switch (command) {
    case cmd::NextCount: case cmd::StartWholeBlood: case cmd::StartPrediluted: case cmd::StartPeripheral:
    case cmd::BlankCount: case cmd::StartupProcedure: case cmd::BackFlush: case cmd::DrainChambers:
    case cmd::DrainChambers2: case cmd::PrimeAll: case cmd::PrimeDiluent: case cmd::PrimeLyse:
    case cmd::PrimeCleanser: case cmd::CleanChambers: case cmd::SoakStep1: case cmd::SoakStep2:
    case cmd::RemoveClog: case cmd::ClearBlock: case cmd::Wake: case cmd::DispenseDiluent:
      return true;
    default:
      return false;
  }
}

}  // namespace

// The match ignores case, so "WBC" gives Target::Wbc; "header", "runheader" and "hgb" all name
// RunHeader. A null `out` only tests the name.
bool TargetFromName(const std::string& name, Target* out) {
  static const struct { const char* name; Target t; } kNames[] = {
      {"any", Target::Any}, {"ack", Target::Ack}, {"header", Target::RunHeader}, {"runheader", Target::RunHeader},
      {"hgb", Target::RunHeader}, {"wbc", Target::Wbc}, {"rbc", Target::Rbc}, {"plt", Target::Plt},
      {"status", Target::Status}};
  for (const auto& n : kNames) {
    if (Lower(name) == n.name) {
      if (out) *out = n.t;
      return true;
    }
  }
  return false;
}

// An unknown name returns false and leaves *out untouched; "cleaner" is taken as a second name for
// the cleanser.
bool ReagentFromName(const std::string& name, Reagent* out) {
  const std::string l = Lower(name);
  Reagent r;
  if (l == "lyse") r = Reagent::Lyse;
  else if (l == "cleanser" || l == "cleaner") r = Reagent::Cleanser;
  else if (l == "diluent") r = Reagent::Diluent;
  else return false;
  if (out) *out = r;
  return true;
}

BoardModel::BoardModel(BoardOptions options) : options_(options) {}

// Frames shorter than five bytes match only Any. A class byte of 0x00 is read by its channel in
// byte 4, and every channel but WBC and RBC counts as Plt.
Target BoardModel::TargetOf(const std::vector<uint8_t>& f) {
  if (f.size() < 5) return Target::Any;
  if (f[1] == 0x00) {
    switch (f[4]) {
      case ChannelWbc: return Target::Wbc;
      case ChannelRbc: return Target::Rbc;
      default: return Target::Plt;
    }
  }
  if (f[1] == FrameClassData && f[2] == data::RunHeader) return Target::RunHeader;
  if (f[1] == FrameClassCommand) return Target::Ack;
  if (f[1] == FrameClassStatus) return Target::Status;
  return Target::Any;
}

// The first entry in list order that matches wins, and an Any entry matches every kind. For
// example, DropNext(Ack, 2) drops two acknowledgements, and its entry is erased on the second. The
// function returns right after the erase, so the invalidated iterator is never used again.
bool BoardModel::TakeInjection(std::vector<Injection>& list, Target t, int* ms) {
  for (auto it = list.begin(); it != list.end(); ++it) {
    if (it->target == Target::Any || it->target == t) {
      if (ms) *ms = it->ms;
      if (--it->times <= 0) list.erase(it);
      return true;
    }
  }
  return false;
}

// The frame is stored in last_ and scheduled_ before drop, corrupt and doubling are applied. A
// dropped frame therefore still holds its place on the line, and a resend brings back the sound
// bytes.
void BoardModel::Send(std::vector<Emission>& out, int delayMs, std::vector<uint8_t> bytes, bool remember,
                      bool overtakes) {
  if (remember) last_ = bytes;
  const Target t = TargetOf(bytes);
  int held = 0;
  // The injected hold is added before the clock ordering, so frames sent after this one wait
  // behind its later time.
  if (TakeInjection(delayed_, t, &held)) delayMs += held;
  int delay = delayMs;
  if (timed_) {
    // Example: with now_=1000, delayMs=50 and lastDue_=1200, due becomes 1200 and the emitted
    // delay is 200. An overtaking frame leaves lastDue_ as it is, so it holds nothing up.
    int64_t due = now_ + delayMs;
    if (!overtakes) {
      // The line keeps the board's order: a frame never goes out before one sent earlier, one
      // lost on the line included (the frames after it wait for its time).
      lastDue_ = std::max(due, lastDue_);
      due = lastDue_;
      delay = static_cast<int>(due - now_);
    }
    if (remember) {
      // The scan goes back from the end and stops at the first frame due no later, which keeps
      // scheduled_ sorted. Frames with equal due times stay in the order they were sent.
      auto at = scheduled_.end();
      while (at != scheduled_.begin() && std::prev(at)->dueMs > due) --at;
      scheduled_.insert(at, {due, bytes});
    }
    ForgetOlderThanLastGoneOut();
  }
  if (TakeInjection(drop_, t)) return;
  if (TakeInjection(corrupt_, t) && bytes.size() >= 2) bytes[bytes.size() - 2] ^= 0x5A;  // the (last) check byte
  if (TakeInjection(doubled_, t) && bytes.size() >= 3) {
    // For an 8-byte frame, mid is 4: byte 4 is inserted again and the frame arrives 9 bytes long.
    const size_t mid = bytes.size() / 2;
    bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(mid), bytes[mid]);
  }
  // The delay counts from the frame that caused this reply; with a clock it has been stretched so
  // the frame keeps the line's order.
  out.push_back({delay, std::move(bytes), overtakes});
}

void BoardModel::SendCommand(std::vector<Emission>& out, int delayMs, uint8_t cls, uint8_t command, uint8_t p1,
                             uint8_t p2, uint8_t p3, uint8_t p4, bool overtakes) {
  const uint8_t params[4] = {p1, p2, p3, p4};
  const CommandFrame f = BuildCommandFrame(cls, command, std::span<const uint8_t>(params, 4));
  Send(out, delayMs, std::vector<uint8_t>(f.begin(), f.end()), true, overtakes);
}

void BoardModel::RefuseNext(uint8_t command, uint8_t code, int times) {
  refusals_.push_back({command, code, times});
}

void BoardModel::AnswerNext(uint8_t command, uint8_t status, int times) {
  answers_.push_back({command, status, times});
}

// `code` is written without a null check, so callers must pass a real variable, as the debug path
// does with `unused`.
bool BoardModel::TakeScripted(std::vector<Refusal>& list, uint8_t command, uint8_t* code) {
  for (auto it = list.begin(); it != list.end(); ++it) {
    if (it->command != command) continue;
    *code = it->code;
    if (--it->times <= 0) list.erase(it);
    return true;
  }
  return false;
}

void BoardModel::NewCount(uint8_t startCommand, uint8_t wbcTimeTenths) {
  startCommand_ = startCommand;
  // Zero keeps the previous WBC time, so NextCount reuses the time given at the start of the
  // sample.
  if (wbcTimeTenths != 0) wbcTimeTenths_ = wbcTimeTenths;
  const BloodProfile& data = startCommand == cmd::BlankCount ? ProfileData(Profile::Blank) : CurrentProfileData();
  // The integer division comes first: 45 tenths gives 4.0 seconds, not 4.5.
  const float seconds = static_cast<float>(wbcTimeTenths_ / 10);  // as the analyzer divides it
  // The seed mixes the options seed, the sample serial and the count number. Each count of each
  // sample differs, yet the same seed repeats the same run.
  const uint32_t seed = options_.seed * 7919u + sampleSerial_ * 101u + static_cast<uint32_t>(countNumber_);
  // A blank count always uses the blank profile; otherwise a set source_ is called with the
  // current sample serial.
  const BloodProfile blood = source_ && startCommand != cmd::BlankCount ? source_(sampleSerial_) : data;
  count_ = GenerateCount(blood, seconds, startCommand == cmd::StartPrediluted, seed, options_.noise);
  countRunning_ = true;
}

void BoardModel::SensorReports(std::vector<Emission>& out, int delayMs) {
  // The three reports go out in Reagent order, matching the empty_ index, each with 1 for an empty
  // bottle.
  SendCommand(out, delayMs, FrameClassStatus, status::LyseSensor, empty_[0] ? 1 : 0);
  SendCommand(out, delayMs, FrameClassStatus, status::CleanserSensor, empty_[1] ? 1 : 0);
  SendCommand(out, delayMs, FrameClassStatus, status::DiluentSensor, empty_[2] ? 1 : 0);
}

std::vector<Emission> BoardModel::PressCountKey() {
  std::vector<Emission> out;
  if (!silent_) SendCommand(out, 0, FrameClassStatus, status::CountKey);
  return out;
}

std::vector<Emission> BoardModel::CouplerFault(uint8_t unit) {
  std::vector<Emission> out;
  if (!silent_) SendCommand(out, 0, FrameClassFault, fault::CouplerFault, unit);
  return out;
}

std::vector<Emission> BoardModel::SetBottleEmpty(Reagent r, bool empty) {
  // The bottle state changes even on a silent board; only the report is held back.
  empty_[static_cast<int>(r)] = empty;
  std::vector<Emission> out;
  if (!silent_) {
    static const uint8_t kSensor[3] = {status::LyseSensor, status::CleanserSensor, status::DiluentSensor};
    SendCommand(out, 0, FrameClassStatus, kSensor[static_cast<int>(r)], empty ? 1 : 0);
  }
  return out;
}

std::vector<Emission> BoardModel::OnFrame(const CommandFrame& f, bool checksumOk) {
  std::vector<Emission> out;
  // A damaged frame or a silent board gives an empty list, so no reply and no state change.
  if (silent_ || !checksumOk) return out;
  const uint8_t cls = f[1], command = f[2];
  const int quick = options_.replyDelayMs;
  // A jammed board answers only the reset that ends its work, and a board that answers status
  // questions at once those too.
  const bool statusQuestion = cls == FrameClassStatus;
  // A jammed board still takes a reset, and status questions too when it answers them at once;
  // everything else is dropped unanswered.
  if (jammed_ && !(cls == FrameClassCommand && command == cmd::Reset) && !(statusQuestion && statusAtOnce_))
    return out;
  switch (cls) {
    case FrameClassCommand:
      OnCommand(f, out);
      break;
    case FrameClassResend:
      if (command == 0x01) {
        // The last frame that went out: while an operation runs that is the frame before its
        // acknowledgement, which the board has not sent yet.
        std::vector<uint8_t> last = timed_ ? LastGoneOut() : last_;
        if (!last.empty()) Send(out, quick, std::move(last));
      }
      break;
    case FrameClassData: {
      // Without a count, one whole-blood count is made without moving the sample serial, so later
      // data requests return the same values.
      if (count_.wbc.empty()) NewCount(cmd::StartWholeBlood, 0);  // data asked for without a count
      switch (command) {
        case data::WbcHistogram: Send(out, quick, BuildHistogramFrame(ChannelWbc, count_.wbc)); break;
        case data::RbcHistogram: Send(out, quick, BuildHistogramFrame(ChannelRbc, count_.rbc)); break;
        case data::PltHistogram: Send(out, quick, BuildHistogramFrame(ChannelPlt, count_.plt)); break;
        case data::RunHeader: Send(out, quick, BuildRunHeader(count_.hgbBlank, count_.hgbSample)); break;
        default: break;
      }
      break;
    }
    case FrameClassStatus:
      AnswerStatus(command, out);
      break;
    case FrameClassDebug: {
      uint8_t unused = 0;
      if (TakeScripted(debugRefusals_, command, &unused)) {
        SendCommand(out, quick, FrameClassFault, FrameClassDebug, command, f[3]);  // DD EF command p1
        break;
      }
      // Bytes 3 and 4 form a big-endian value: 0x01, 0x2C sets pressure_ to 300.
      if (command == debug::PressureTarget) pressure_ = static_cast<uint16_t>(f[3] << 8 | f[4]);
      // Commands 0 to 2 are switches, answered with EF in the last byte; the others echo both
      // parameters.
      if (command <= 0x02) {
        SendCommand(out, quick, FrameClassDebug, command, f[3], FrameClassDebug);  // switched: EF c state EF
      } else {
        SendCommand(out, quick, FrameClassDebug, command, f[3], f[4]);             // echoed
      }
      break;
    }
    case FrameClassFault:  // DD 00: the PC found a damaged frame; nothing to do on the board
    default:
      break;
  }
  return out;
}

void BoardModel::AnswerStatus(uint8_t command, std::vector<Emission>& out) {
  const int quick = options_.replyDelayMs;
  const bool atOnce = statusAtOnce_;
  uint8_t code = 0;
  // A scripted refusal comes before any reading, and a status command not handled below gets no
  // answer at all.
  if (TakeScripted(statusRefusals_, command, &code)) {
    SendCommand(out, quick, FrameClassFault, command, code, 0, 0, 0, atOnce);
    return;
  }
  if (command == status::Temperature) {
    // The clamped temperature maps from 0..300 onto 0..4095. For example, 25.0 gives
    // lround(341.25) = 341, which is sent as 0x01, 0x55.
    const long raw = std::lround(std::clamp(temperature_, 0.0, 300.0) * 4095.0 / 300.0);
    SendCommand(out, quick, FrameClassStatus, command, static_cast<uint8_t>(raw >> 8), static_cast<uint8_t>(raw), 0,
                0, atOnce);
  } else if (command == status::Pressure) {
    SendCommand(out, quick, FrameClassStatus, command, static_cast<uint8_t>(pressure_ >> 8),
                static_cast<uint8_t>(pressure_), 0, 0, atOnce);
  } else if (command == status::Version) {
    SendCommand(out, quick, FrameClassStatus, command, 0, 0, version_, 0, atOnce);
  }
}

void BoardModel::ForgetOlderThanLastGoneOut() {
  while (scheduled_.size() >= 2 && scheduled_[1].dueMs <= now_) scheduled_.pop_front();
}

std::vector<uint8_t> BoardModel::LastGoneOut() {
  ForgetOlderThanLastGoneOut();
  // If even the front is not yet due, nothing has gone out yet.
  if (scheduled_.empty() || scheduled_.front().dueMs > now_) return {};
  return scheduled_.front().bytes;
}

void BoardModel::RawSent(const std::vector<uint8_t>& bytes) {
  // Only an AA frame for the jammed command unjams the board; other frames sent by hand leave it
  // jammed.
  if (jammed_ && bytes.size() >= 3 && bytes[1] == FrameClassCommand && bytes[2] == jammedOn_) jammed_ = false;
}

void BoardModel::SetAckDelay(uint8_t command, int ms) {
  // An earlier setting for the command is removed first, so at most one entry per command stays; a
  // negative `ms` only removes.
  for (auto it = ackDelays_.begin(); it != ackDelays_.end(); ++it) {
    if (it->first == command) {
      ackDelays_.erase(it);
      break;
    }
  }
  if (ms >= 0) ackDelays_.push_back({command, ms});
}

int BoardModel::AckDelay(uint8_t command) const {
  for (const auto& d : ackDelays_)
    if (d.first == command) return d.second;
  // A per-command setting wins; otherwise long operations wait countDelayMs and all others wait
  // replyDelayMs.
  return IsLongOperation(command) ? options_.countDelayMs : options_.replyDelayMs;
}

void BoardModel::SetRealTiming() {
  // Seconds an analyzer of this kind takes: aspiration, dilution and the first count; each
  // count after it; the draining and rinsing after the last; the rinse; the wake-up rinse; the
  // diluent dispensed.
  SetAckDelay(cmd::StartWholeBlood, 25000);
  SetAckDelay(cmd::StartPeripheral, 25000);
  SetAckDelay(cmd::StartPrediluted, 25000);
  SetAckDelay(cmd::BlankCount, 25000);
  SetAckDelay(cmd::NextCount, 18000);
  SetAckDelay(cmd::EndOfCount, 14000);
  SetAckDelay(cmd::CleanChambers, 45000);
  SetAckDelay(cmd::Wake, 38000);
  SetAckDelay(cmd::DispenseDiluent, 9000);
}

void BoardModel::OnCommand(const CommandFrame& f, std::vector<Emission>& out) {
  const uint8_t command = f[2];
  const int delay = AckDelay(command);

  // A reset ends the work on an operation (a withheld one too), however it is answered.
  if (command == cmd::Reset) {
    // This comes before the scripted lists, so a reset that is refused or withheld still ends a
    // jam.
    jammed_ = false;
    workUntil_ = 0;
  }
  uint8_t code = 0;
  // Precedence: a refusal, then a withheld operation, then a substitute answer, and only then the
  // board's own handling. The first two leave the count state as it was.
  if (TakeScripted(refusals_, command, &code)) {
    SendCommand(out, options_.replyDelayMs, FrameClassFault, command, code);
    return;
  }
  if (TakeScripted(withheld_, command, &code)) {
    jammed_ = true;
    jammedOn_ = command;
    return;
  }
  if (TakeScripted(answers_, command, &code)) {
    SendCommand(out, delay, FrameClassCommand, command, code);
    // workUntil_ takes lastDue_, which moves only with a line clock; without one, AtWork depends
    // on the jam alone.
    if (IsLongOperation(command)) workUntil_ = lastDue_;
    return;
  }

  switch (command) {
    case cmd::StartWholeBlood:
    case cmd::StartPrediluted:
    case cmd::StartPeripheral:
    case cmd::BlankCount:
      // The fault is used once: the refusal clears it and ends any running count.
      if (countFault_ != 0) {
        SendCommand(out, options_.replyDelayMs, FrameClassFault, command, countFault_);
        countFault_ = 0;
        countRunning_ = false;
        return;
      }
      // A new sample starts at count 1; byte 3 carries its WBC time in tenths.
      ++sampleSerial_;
      countNumber_ = 1;
      NewCount(command, f[3]);
      break;
    case cmd::NextCount:
      ++countNumber_;
      // A NextCount with no running count is counted as whole blood.
      NewCount(countRunning_ ? startCommand_ : cmd::StartWholeBlood, 0);
      break;
    case cmd::EndOfCount: {
      // Asked again after the test (its reply lost on the line): the same readings again.
      if (countRunning_) endThird_ = countNumber_ >= 3 ? aperture_ : 0;
      const uint8_t third = endThird_;
      SendCommand(out, delay, FrameClassCommand, command, kReplyDone, aperture_, aperture_, third);
      workUntil_ = lastDue_;
      countRunning_ = false;
      countNumber_ = 0;
      return;
    }
    case cmd::EnterSampleMode: sampleMode_ = true; break;
    case cmd::LeaveSampleMode: sampleMode_ = false; break;
    case cmd::PowerDown: poweredDown_ = true; break;
    case cmd::SetReagentAlarmMode: alarmMode_ = f[3]; break;
    case cmd::ReagentQuery:
      SendCommand(out, delay, FrameClassCommand, command, kReplyDone);
      SensorReports(out, delay);
      return;
    case cmd::Reset:
      countRunning_ = false;
      countNumber_ = 0;
      poweredDown_ = false;
      break;
    default:
      // A command unknown to the catalogue gets no reply; known commands without their own case
      // fall through to the plain acknowledgement.
      if (FindCommand(FrameClassCommand, command) == nullptr) return;  // not a command of this board
      break;
  }
  // Every command that reaches this point is acknowledged with kReplyDone after its AckDelay.
  SendCommand(out, delay, FrameClassCommand, command, kReplyDone);
  if (IsLongOperation(command)) workUntil_ = lastDue_;
}

}  // namespace boardsim
