#include "measurement/screen/board_reports.h"

#include <cstdio>

#include "analyzer/command_catalogue.h"
#include "analyzer/frame.h"
#include "core/sys_log.h"
#include "core/write_log.h"
#include "measurement/count_cycle.h"
#include "measurement/screen/sample_test_screen_texts.h"
#include "platform/sys/append_writer.h"

namespace measurement {

namespace cmd = analyzer::cmd;

bool FaultStopsBoard(uint8_t command) { return command != 0x60 && command != 0x62; }

FaultAction DecideFault(uint8_t c, uint8_t code, int lang, const sys::LocalTime& now) {
  FaultAction a;
  a.logLines = lang == 0;
  if (c == 0x60 || c == 0x62) {
    a.warning = StepFaultText(c, code, lang);
    return a;
  }
  a.stopsBoard = FaultStopsBoard(c);
  if (c == 0x61 || c == 0x63 || c == 0x90 || c == 0x91) {
    a.box = FaultBoxText(c, lang);
    a.enableButtons = c == 0x90;
    a.resetWithLog = FaultLogText(c, lang);
    return a;
  }
  // Any other fault aborts the count half a second later.
  if (code >= 1 && code <= 5) {
    a.box = FaultCodeBoxText(code, lang);
    a.alarm = true;
    char type[16];
    std::snprintf(type, sizeof type, "TYPE:%02x ", code);
    a.sysLogSql = SysLogInsertSql(now, type, FaultCodeLogText(code, lang));
  }
  a.faultTimeout = true;
  return a;
}

ReplyAction DecideReply(uint8_t command, uint8_t status, bool exitPending, bool sensorMode) {
  if (status != analyzer::kReplyDone && command != cmd::Reset) return ReplyAction::None;
  switch (command) {
    case cmd::EnterSampleMode: return ReplyAction::SampleModeEntered;
    case cmd::CleanChambers: return ReplyAction::RinseDone;
    case cmd::Wake: return ReplyAction::Woken;
    case cmd::Reset:
      if (exitPending) return ReplyAction::ResetExit;
      return sensorMode ? ReplyAction::ResetQueryReagents : ReplyAction::ResetDone;
    default: return ReplyAction::None;
  }
}

std::string EndAutoRinse(CountCycle& cycle, RinseEnd how, bool sent, analyzer::ReagentOperation booking, int language) {
  cycle.SetRinseRunning(false);
  if (sent) {
    analyzer::Reagents().Book(booking, language);
    // A rinse given up is an operation the board did not finish in its time: it is reset before
    // anything else (its answer makes the screen ready again).
    if (how == RinseEnd::GivenUp)
      cycle.SendCommand(analyzer::FrameClassCommand, cmd::Reset);
    else if (how != RinseEnd::BoardReset)
      cycle.SendCommand(analyzer::FrameClassCommand, cmd::EnterSampleMode);
  }
  if (how != RinseEnd::GivenUp) return {};
  std::string text = TestScreenText(ScreenText::RinseNoAnswer, language);
  WriteLog(text);
  return text;
}

std::string NoAnswerLine(bool waiting, const std::string& line, int language) {
  const std::string board = TestScreenText(ScreenText::NoAnswer, language);
  const std::string disk = TestScreenText(ScreenText::DiskNoAnswer, language);
  // An answer is overdue also when the program's own writes hold it up (the trace, the store on
  // a disk that does not answer): then it is the disk that is named, not the analyzer.
  if (waiting) return sys::AppendDiskOverdue() ? disk : board;
  // An operation given up is told until the analyzer answers again, as the notice is.
  for (CycleWait w : {CycleWait::EndOfTest, CycleWait::Dispense, CycleWait::SampleMode})
    if (line == GivenUpText(w, language)) return {};
  return line == board || line == disk ? std::string() : line;
}

std::string GivenUpText(CycleWait wait, int language) {
  switch (wait) {
    case CycleWait::EndOfTest: return TestScreenText(ScreenText::EndOfTestNoAnswer, language);
    case CycleWait::Dispense: return TestScreenText(ScreenText::DispenseNoAnswer, language);
    case CycleWait::SampleMode: return TestScreenText(ScreenText::SampleModeNoAnswer, language);
    case CycleWait::Reset: return TestScreenText(ScreenText::ResetNoAnswer, language);
    default: return {};
  }
}

std::string KeyRefusalText(KeyRefusal why, int language) {
  switch (why) {
    case KeyRefusal::BoardBack: return TestScreenText(ScreenText::KeyBoardBack, language);
    case KeyRefusal::UnderBox: return TestScreenText(ScreenText::KeyUnderBox, language);
    default: return TestScreenText(ScreenText::KeyNotReady, language);
  }
}

std::string TemperatureWarning(double celsius, int lang) {
  if (celsius < 10.0) return TestScreenText(ScreenText::TemperatureLow, lang);
  if (celsius > 40.0) return TestScreenText(ScreenText::TemperatureHigh, lang);
  return {};
}

}  // namespace measurement
