// The test screen's buttons, timers and stand-by.
#include <memory>

#include "analyzer/command_catalogue.h"
#include "analyzer/reagent.h"
#include "analyzer/sequences/process_values.h"
#include "core/app_settings.h"
#include "measurement/screen/dormancy_dlg.h"
#include "core/screen_registry.h"
#include "core/value_format.h"
#include "measurement/count_settings.h"
#include "measurement/patient/profile_flags.h"
#include "measurement/result_save.h"
#include "measurement/screen/restore_dlg.h"
#include "measurement/screen/sample_globals.h"
#include "measurement/screen/sample_test_screen.h"
#include "measurement/screen/sample_test_screen_texts.h"
#include "platform/sys/clock.h"
#include "platform/ui/app.h"
#include "platform/ui/message_box.h"

namespace measurement {

namespace cmd = analyzer::cmd;

bool CSampleTest::OnCommand(int id, int code, ui::Window* control) {
  if (code != ui::BN_CLICKED) return ui::Dialog::OnCommand(id, code, control);
  const bool button = id == IDC_MODE || id == IDC_RETEST || id == IDC_DILUENT || id == IDC_PROFILE ||
                      id == IDC_PRINT || id == IDC_SERVICE || id == IDC_EXIT;
  // A press that raced the post of a box (the buttons are off from the post, as under any box): it
  // is dropped unsaid, the box that shows next being what the operator reads.
  if (button && faultBoxes_.Pending()) return true;
  // A press that raced the save's start: every button waits for the result to be stored.
  if (button && save_) {
    RefusedWhileSaving(false);
    return true;
  }
  switch (id) {
    case IDC_MODE: OnModeButton(); return true;
    case IDC_RETEST: OnReTest(); return true;
    case IDC_DILUENT: OnDiluent(); return true;
    case IDC_PROFILE: OnProfile(); return true;
    case IDC_PRINT: OnPrint(); return true;
    case IDC_SERVICE: OnService(); return true;
    case IDC_EXIT: OnExit(); return true;
    case IDC_LEFT_ARROW: OnMarker(0, false); return true;
    case IDC_RIGHT_ARROW: OnMarker(1, false); return true;
    default: return ui::Dialog::OnCommand(id, code, control);
  }
}

void CSampleTest::OnModeButton() {
  const int lang = Language();
  bloodMode_ = (bloodMode_ + 1) % 3;
  bloodModeText_ = BloodModeName(bloodMode_, lang);
  if (!alarmShown_) SetText(IDC_MESSAGE, "");
  if (bloodMode_ == 0 || bloodMode_ == 2)
    for (int id : {IDC_STATUS, IDC_DATE_TIME, IDC_MESSAGE, IDC_BLOOD_MODE})
      if (ui::Window* w = GetDlgItem(id)) w->Invalidate(true);
  previousBloodMode_ = bloodMode_;
  SetText(IDC_BLOOD_MODE, bloodModeText_);
  // Factors start from 1.0 for every mode: a mode without its own row never counts with the
  // factors of the mode before it.
  LoadCalibrationFactors(db_, bloodMode_, calibration_);
}

void CSampleTest::OnReTest() {
  const int lang = Language();
  if (hasResult_ == 0) {
    Box(TestScreenText(ScreenText::NoSample, lang), ui::MB_ICONWARNING);
    return;
  }
  if (!cycle_.ready()) {
    Box(TestScreenText(ScreenText::TestUnfinished, lang), ui::MB_ICONWARNING);
    return;
  }
  // Only a sample whose result the screen holds is retested: after a count that brought none
  // the shown number is a sample without one.
  if (!ShownSampleHasResult()) {
    Box(TestScreenText(ScreenText::NoSample, lang), ui::MB_ICONWARNING);
    return;
  }
  const int shown = hasResult_;
  if (Box(TestScreenText(ScreenText::RetestQuestion, lang), ui::MB_OKCANCEL | ui::MB_ICONQUESTION) != ui::IDOK) return;
  // A count came while the question was open: the answer was about a sample no longer shown,
  // so the question is asked again about the one shown now (or refused while it counts).
  if (hasResult_ != shown || !ShownSampleHasResult() || !cycle_.ready()) {
    OnReTest();
    return;
  }
  retestRequested_ = true;
  ClearResultDisplay();
  GotoDlgCtrl(&profile_);
}

void CSampleTest::OnDiluent() {
  if (bloodMode_ != 2) return;
  if (!IsScreenAvailable("CSpitDiluent")) {
    Box(TestScreenText(ScreenText::NotAvailable, Language()), ui::MB_ICONINFORMATION);
    return;
  }
  diluentRequested_ = true;
  // However the instruction screen is left (its button, Enter or Escape), dispensing ends.
  RunScreen("CSpitDiluent");
  diluentRequested_ = false;
}

void CSampleTest::OnService() {
  const int lang = Language();
  if (!cycle_.ready()) {
    Box(TestScreenText(ScreenText::TestInProgress, lang), ui::MB_ICONWARNING);
    return;
  }
  if (!noRinseRunning_) {
    Box(TestScreenText(ScreenText::RinseInProgress, lang), ui::MB_ICONWARNING);
    return;
  }
  cycle_.SendCommand(analyzer::FrameClassCommand, cmd::LeaveSampleMode);
  serviceOpen_ = true;
  port_.reset();
  if (serviceRunner_) serviceRunner_();
  else RunScreen("CServiceSel");
  if (Language() != lang) {
    headerFrame_.Invalidate(true);
    SetLanguageTexts();
    bloodModeText_ = BloodModeName(bloodMode_, Language());
    SetText(IDC_BLOOD_MODE, bloodModeText_);
  }
  if (!OpenPort()) {
    ReportPortFailure();
    return;
  }
  serviceOpen_ = false;
  cycle_.SendCommand(analyzer::FrameClassCommand, cmd::EnterSampleMode);
}

void CSampleTest::OnExit() {
  const int lang = Language();
  if (!cycle_.ready()) {
    Box(TestScreenText(ScreenText::TestInProgress, lang), ui::MB_ICONWARNING);
    return;
  }
  if (!noRinseRunning_) {
    Box(TestScreenText(ScreenText::RinseInProgress, lang), ui::MB_ICONWARNING);
    return;
  }
  if (exiting_) return;
  // The board's answer to a fault stop's reset leaves the screen; a result being saved is
  // stored first (Exit itself is refused meanwhile).
  if (save_) {
    exitAfterSave_ = true;
    return;
  }
  // The operator leaves: a count this screen still had open shows no result, and nothing is
  // named for it at the next start.
  countNote_.EndedWithoutResult();
  cycle_.SendCommand(analyzer::FrameClassCommand, cmd::LeaveSampleMode);
  db_.Disconnect();
  // The screen keeps serving its messages while the board takes the command; the port is
  // released when the pause ends.
  exiting_ = true;
  SetTimer(kExitTimer, 1500);
}

void CSampleTest::OnTimer(uintptr_t id) {
  switch (id) {
    case kClockTimer: {
      const sys::LocalTime t = sys::Clock::Now();
      SetText(IDC_DATE_TIME, StrPrintf("%d-%d-%d %.2d:%.2d", t.year, t.month, t.day, t.hour, t.minute));
      break;
    }
    case kIdleTimer:
      ++idleTimerExpiries_;
      OnIdleTick();
      break;
    case kWakeTimer:
      KillTimer(kWakeTimer);
      if (wakeGivenUp_)
        EndWakeWait();  // the board never answered: the screen is given back all the same
      else
        EndStandBy();
      break;
    case kTestDataBusyTimer:
      KillTimer(kTestDataBusyTimer);
      ReleaseResultPending();
      break;
    case kSaveTimer: SaveOverdue(); break;
    case kButtonsEnableTimer:
      KillTimer(kButtonsEnableTimer);
      startupPause_ = false;
      break;
    case kCycleTimer: {
      const DbErrorDiversion quiet = CountStoreErrors();
      cycle_.Tick();
    }
      // Idle and ready with nothing sent lately: no deadline is left until the next command.
      if (cycle_.state() == CycleState::Idle && cycle_.ready() && !cycle_.NeedsTicks() &&
          sys::Clock::TickMs() - lastSendMs_ >= 2 * CountCycle::kResendCheckMs) {
        KillTimer(kCycleTimer);
        cycleTimerOn_ = false;
      }
      break;
    case kRinseTimer: EndRinseWait(RinseEnd::GivenUp); break;
    case kExitTimer:
      KillTimer(kExitTimer);
      KillTimer(kCycleTimer);
      cycleTimerOn_ = false;
      port_.reset();
      LetGoOfLisPort();
      EndDialog(ui::IDCANCEL);
      break;
    default: break;
  }
}

void CSampleTest::EndStandBy() {
  if (!standBy_) return;
  if (restorePopup_ != nullptr) restorePopup_->EndDialog(1);
  restorePopup_ = nullptr;
  if (wakeAwaited_) GiveUpWake();
  cycle_.SendCommand(analyzer::FrameClassCommand, cmd::EnterSampleMode);
  standBy_ = false;
}

// The wake-up's time is up without its answer. The board may have rinsed, or rinse still: the
// wake-up is booked now, and its late answer books nothing. The board answers its commands in
// turn, so the sample-mode command sent now is answered once the rinse is over; until then, and
// for one more wake-up time at most, the screen says "Restoring..." rather than "Ready" and
// Exit and Service stay off (the screen's state has the board restoring). A count key meanwhile
// is taken as before: the board starts the count after the rinse.
void CSampleTest::GiveUpWake() {
  EndWake();
  wakeGivenUp_ = true;
  SetTimer(kWakeTimer, kWakeMs);
}

bool CSampleTest::EndWake() {
  if (!wakeAwaited_) return false;
  wakeAwaited_ = false;
  BookReagents(static_cast<int>(analyzer::ReagentOperation::WakeAfterStandby));
  return true;
}

void CSampleTest::EndWakeWait() {
  if (!wakeGivenUp_) return;
  wakeGivenUp_ = false;
  KillTimer(kWakeTimer);
}

void CSampleTest::OnIdleTick() {
  // While a question of the patient screen is open the analyzer is not sent to stand-by.
  // Nor while the screen is being left: the port goes away before a wake-up could be read. Nor
  // once a fault has stopped the board: its reset, its box (which the operator takes a while to
  // answer) and the leave after them come first.
  if (dormancyTime_ == 0 || serviceOpen_ || exiting_ || exitPending_ || measurement::DiscardBoardInput) return;
  const uint32_t limit = IdleLimitMs();
  // Nor while the board may still be rinsing after a wake-up given up. Nor while a counted
  // sample's save is pending: the stand-by would leave sample mode under what follows it (the
  // soak reminder, the rinse after the count would go to a board in stand-by). The clock starts
  // again at the save's end.
  const bool idleOk = cycle_.ready() && noRinseRunning_ && !wakeGivenUp_ && save_ == nullptr;
  if (idleMs() < limit) {
    if (idleOk && !standBy_) {
      idleNow_ += 1000;
      WaitForStandByTick();
    }
    return;
  }
  if (!idleOk || standBy_) return;
  RestartIdleClock();
  if (cycle_.sampleMode()) cycle_.SendCommand(analyzer::FrameClassCommand, cmd::LeaveSampleMode);
  const std::string mainTitle = AppSettings.ProductName + TestScreenText(ScreenText::MainWindowSuffix, Language());
  if (ui::Window* main = ui::FindWindow("", mainTitle)) main->ShowWindow(ui::SW_MINIMIZE);
  standBy_ = true;
  if (standByRunner_) {
    standByRunner_();
  } else {
    CDormancyDlg screen(nullptr);
    standByScreen_ = &screen;
    screen.DoModal();
    standByScreen_ = nullptr;
  }
  ui::ShowCursor(true);
  if (IsEnded() || !standBy_) return;
  wakeAwaited_ = true;
  cycle_.SendCommand(analyzer::FrameClassCommand, cmd::Wake);
  SetTimer(kWakeTimer, kWakeMs);
  CRestoreDlg popup(nullptr);
  restorePopup_ = &popup;
  popup.DoModal();
  if (restorePopup_ == &popup) restorePopup_ = nullptr;
}

}  // namespace measurement
