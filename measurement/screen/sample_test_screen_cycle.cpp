// The test screen's side of the count cycle and its handling of the board's other reports.
#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "analyzer/command_catalogue.h"
#include "analyzer/operation_texts.h"
#include "analyzer/reagent.h"
#include "analyzer/sequences/process_values.h"
#include "analyzer/sequences/soak_reminder.h"
#include "core/ado_conn.h"
#include "core/app_settings.h"
#include "core/field_read.h"
#include "core/lis_link_state.h"
#include "core/sys_log.h"
#include "core/value_format.h"
#include "core/write_log.h"
#include "measurement/count_settings.h"
#include "measurement/patient/lis_profile.h"
#include "measurement/patient/profile_flags.h"
#include "measurement/result_globals.h"
#include "measurement/sample_number.h"
#include "measurement/screen/board_reports.h"
#include "measurement/screen/restore_dlg.h"
#include "measurement/screen/sample_globals.h"
#include "measurement/mid_results.h"
#include "measurement/screen/sample_report.h"
#include "measurement/screen/sample_test_screen.h"
#include "measurement/screen/sample_test_screen_texts.h"
#include "platform/sys/clock.h"
#include "platform/ui/app.h"
#include "platform/ui/message_box.h"
#include "core/person_row.h"

namespace measurement {

namespace cmd = analyzer::cmd;

namespace {

// The reagent account's store while a save runs: each update is handed to `hold`, which keeps
// it for later; the booking in memory stands.
class HeldStore : public analyzer::ReagentStore {
 public:
  explicit HeldStore(std::function<void(const std::string& sql)> hold) : hold_(std::move(hold)) {}
  bool Execute(const std::string& sql) override {
    hold_(sql);
    return true;
  }

 private:
  std::function<void(const std::string& sql)> hold_;
};

}  // namespace

void CSampleTest::SendFrame(const analyzer::CommandFrame& frame) {
  if (port_) port_->QueueWrite(frame.data(), frame.size());
  // A reset ends whatever the board was doing: a rinse it was running never reports its end,
  // so the screen stops waiting for it (the count key, Exit and Service work again).
  if (frame[1] == analyzer::FrameClassCommand && frame[2] == cmd::Reset && !noRinseRunning_) EndRinseWait(RinseEnd::BoardReset);
  // Every command has its resend check and maybe a count behind it: the cycle's clock runs.
  lastSendMs_ = sys::Clock::TickMs();
  if (!cycleTimerOn_ && IsWindow()) cycleTimerOn_ = SetTimer(kCycleTimer, kCycleTimerMs) != 0;
}

bool CSampleTest::LastWriteFailed() { return port_ && port_->SendError(); }

void CSampleTest::ReopenPort() {
  port_.reset();
  OpenPort();  // a port that does not open leaves the screen without a link; the time-out ends the count
}

bool CSampleTest::ReadCountTimes(uint8_t* wbc, uint8_t* rbc) { return measurement::ReadCountTimes(db_, wbc, rbc); }

void CSampleTest::FillCountInputs(CountInputs& in) {
  for (int i = 0; i < 20; ++i) in.calibration[i] = calibration_[i];
}

void CSampleTest::SendToProfileWindow(uint32_t msg, ui::WParam w, ui::LParam l) {
  // Sent, not posted: the sample-number text lives only for the call.
  if (ui::Window* p = ui::FindWindow("", TestScreenText(ScreenText::ProfileWindowTitle, Language())))
    p->SendMessage(msg, w, l);
}

KeyDecision CSampleTest::OnKeyPress() {
  // The operator is at the analyzer: the idle clock starts again, and in stand-by the press only
  // wakes the screen (our own stand-by screen, or the wake-up pop-up). A fault stop ends the
  // stand-by, so it never wakes a screen being left.
  RestartIdleClock();
  if (standBy_) {
    if (standByScreen_ != nullptr)
      standByScreen_->PostMessage(ui::WM_CLOSE);
    else if (restorePopup_ != nullptr)
      restorePopup_->PostMessage(ui::WM_CLOSE);
    return KeyDecision::Ignore;
  }
  if (!KeyCountsNow()) return KeyDecision::Ignore;
  // A shortage the line shows at this press has been read; one that a later warning (a fault's,
  // a refusal) took the place of has not, and is shown again when the count starts.
  if (reagentAlarmShown_) shortageSincePress_ = false;
  // The press the box after the rinse asks for: the box has said what it had to, and goes; with
  // another box over it the press is that box's to wait for.
  if (rinseFinished_.CloseAtKey() == RinseFinishedBox::AtKey::Covered) {
    OnKeyRefused(KeyRefusal::UnderBox);
    return KeyDecision::Ignore;
  }
  if (bloodMode_ == 2 && diluentRequested_) {
    if (!alarmShown_) SetText(IDC_MESSAGE, "");
    return KeyDecision::DispenseDiluent;
  }
  const bool advances = hasResult_ > 0 && !sampleNumberEntered_;
  const uint32_t base = static_cast<uint32_t>(advances ? NextSampleNo : NextSampleNo - 1);
  return TakeSampleNumber(ChooseSampleNumber(base, retestRequested_, sampleNumberEntered_, HasResultToday()), advances);
}

bool CSampleTest::KeyCountsNow() {
  // The program's rinse window has the analyzer: the key is its own.
  if (ui::FindWindow("", TestScreenText(ScreenText::RinseWindowTitle, Language())) != nullptr) return false;
  // After a fault stop the board is reset and the screen left: the key does nothing at all. (In
  // stand-by a press only wakes the screen, before it asks here; an answer given in stand-by is
  // refused and told below, by the state's rule.)
  if (exitPending_) return false;
  const TestScreenState st = ScreenState();
  // Nor does it count under a box that takes no count (the soak reminder, the differential
  // entry): it is refused and told, and the operator presses again once the box is answered.
  if (st.keyHeld) {
    OnKeyRefused(KeyRefusal::NotReady);
    return false;
  }
  // Nor under a box the screen posted (a board fault's, an earlier press's question): it is read
  // first, and the press is refused and told.
  if (faultBoxes_.Pending()) {
    OnKeyRefused(KeyRefusal::UnderBox);
    return false;
  }
  // A result being saved holds the next count: the press is refused and told.
  if (RefusedWhileSaving(true)) return false;
  // The screen's state decides the key as it decides the buttons (and the status line, which
  // does not say "Ready" then): a press refused is told.
  if (!TestScreenButtonsFor(st).countKey) {
    OnKeyRefused(KeyRefusal::NotReady);
    return false;
  }
  return true;
}

std::function<bool(uint32_t)> CSampleTest::HasResultToday() {
  return [this](uint32_t n) { return SampleHasResult(db_, n, TestDateText); };
}

void CSampleTest::AskAtKey(const std::string& text, unsigned type, std::function<KeyDecision(int answer)> decide) {
  // Posted, never opened inside the key's frame: the board's bytes are read while it stands (a
  // press under it is refused and told) and the cycle waits as it waits for the key, with no
  // deadline armed. The answer decides what the press would have, and starts only what a press at
  // that moment would: Cancel (Escape, a box taken down) starts nothing and tells nothing; any
  // other answer first asks the key's rule, before anything of the count happens (a number
  // skipped, the screen cleared), and a refusal is told as a press's is. A box posted behind the
  // question (a board fault's) is read first, and the key pressed again.
  faultBoxes_.Post(*this, text, type, [this, decide = std::move(decide)](int answer) {
    if (answer != ui::IDYES && answer != ui::IDNO && answer != ui::IDOK) return;
    if (!KeyCountsNow()) return;
    const KeyDecision decision = decide(answer);
    if (decision != KeyDecision::Ignore && !cycle_.StartKeyed(decision)) OnKeyRefused(KeyRefusal::NotReady);
  });
}

KeyDecision CSampleTest::TakeSampleNumber(const SampleNumberChoice& choice, bool advances) {
  const int lang = Language();
  if (choice.asking != 0) {
    AskAtKey(ExistingSampleQuestion(choice.asking), ui::MB_YESNOCANCEL | ui::MB_ICONINFORMATION,
             [this, choice, advances](int answer) {
               const ExistingSampleAnswer a = answer == ui::IDYES  ? ExistingSampleAnswer::Skip
                                              : answer == ui::IDNO ? ExistingSampleAnswer::Overwrite
                                                                   : ExistingSampleAnswer::Cancel;
               return TakeSampleNumber(AnswerSampleNumber(choice, a, HasResultToday()), advances);
             });
    return KeyDecision::Ignore;
  }
  if (!choice.start) {
    if (choice.noNumberLeft) faultBoxes_.Post(*this, TestScreenText(ScreenText::NoSampleNoLeft, lang), ui::MB_ICONWARNING);
    return KeyDecision::Ignore;
  }
  if (choice.skipped > 0) {
    NextSampleNo = static_cast<int>(advances ? choice.counter : choice.counter + 1);
    SampleNoText = std::to_string(NextSampleNo);
  }
  if (choice.skipped == 0 && bloodMode_ == 2 && isModelChangePrompt_) {
    AskAtKey(TestScreenText(ScreenText::PredilutedQuestion, lang), ui::MB_OKCANCEL | ui::MB_ICONQUESTION,
             [this](int answer) { return answer == ui::IDOK ? BeginCount() : KeyDecision::Ignore; });
    return KeyDecision::Ignore;
  }
  return BeginCount();
}

KeyDecision CSampleTest::BeginCount() {
  // Reached only from a press or an answer that the key's rule took a moment ago.
  ClearResultDisplay();
  if (longName_) nameTip_.HideTip(IDC_NAME);
  RefreshSampleIdentity();
  // The count's note is on the disk long before the board sends the result.
  countNote_.Begin(SampleNoText, sys::Clock::Now());
  // Ask the LIS for the patient data of the sample being counted (bidirectional transfer).
  SendCountStartOrderQuery(SampleNoText);
  {
    const std::string number = SampleNoText;
    SendToProfileWindow(WM_PROFILE_COUNT_STARTED, static_cast<ui::WParam>(bloodMode_),
                        reinterpret_cast<ui::LParam>(number.c_str()));
  }
  HoldNotice(storeNotice_);
  // The line as it stood at the press was read before it and goes. A reagent shortage the board
  // reported that no press found on the line (reported under the question the press raised, or
  // put off the line by a later warning) was not: it is shown again.
  ShowWarning("");
  if (std::exchange(shortageSincePress_, false)) ShowReagentShortage(false);
  libraryTold_ = false;
  // This count's soak reminder and rinse are decided once, at its end or its report's. Its rinse
  // is armed from here: a fault that stops the board at any point from now on withdraws it, also
  // one whose give-up takes the count's end after it.
  countEnded_ = false;
  rinseDecided_ = false;
  rinseAsked_ = true;
  return KeyDecision::Start;
}

void CSampleTest::ShowChecksumError(const std::string& message) {
  // Told once the damaged frame is handled, as a fault: the board's next bytes are read under it.
  faultBoxes_.Post(*this, message, ui::MB_ICONWARNING);
}

void CSampleTest::OnHgbReadings(uint16_t blank, uint16_t sample) {
  if (!ShowMidResults) return;
  SetText(IDC_HGB_BLANK, std::to_string(blank));
  SetText(IDC_HGB_SAMPLE, std::to_string(sample));
}

void CSampleTest::ProcessRunResult(bool) {
  // The patient screen has just saved another sample during this count: its row settles first.
  if (ProfileSaveHold) {
    sys::Clock::SleepMs(2000);
    ProfileSaveHold = 0;
  }
  // The patient screen refuses to save from here until the end-of-test reply, or 5 s at most,
  // and in any case until the result's save has ended.
  ResultPending = 1;
  resultPendingReleased_ = false;
  SetTimer(kTestDataBusyTimer, 5000);
  RunInputs in;
  cycle_.FillRunInputs(in);
  in.sampleNo = SampleNoText;
  in.bloodModeText = bloodModeText_;
  for (int i = 0; i < 20; ++i) in.units[i] = UnitTexts[i];
  in.language = Language();
  in.folder = DataFolder();
  // Sent only over a link the LIS has (serial text records or network HL7): with any other link
  // kind nothing could take it, and its row would name it unsent at every start.
  const int linkKind = LisLinkState.LinkKind.load();
  in.sendWanted = isTransInstant_ != 0 && (linkKind == 0 || linkKind == 1);
  in.printWanted = printInstant_ != 0;
  auto r = std::make_unique<RunResult>(PrepareRunResult(db_, in, cycle_.histograms()));
  // The result's own date and time: a count after midnight is keyed, checked and counted by the
  // new day.
  TestDateText = r->testDate;
  TestTimeText = r->testTime;
  PublishRunResult(*r, cycle_.histograms());
  normalLimits_ = r->normal;
  panicLimits_ = r->panic;
  resultReagentText_.clear();
  if (settingsRead_ && analyzer::Reagents().volumes().ReagentAlarmType == 0)
    resultReagentText_ = analyzer::ReagentShortageText(
        analyzer::CheckReagents(analyzer::ReagentCheck::TestScreen, analyzer::Reagents().volumes()), Language());
  // Raw record (TD.dat, TDI.dat), then the row and the X-B QC entry, are saved on the save
  // worker with copies of what they need; the X-B QC state is the save's until it has ended.
  // From the shown result on the screen is in a state of its own: no button, no next count and
  // no patient screen sees the result unstored, and what the screen says of the save waits for
  // its end.
  // What its deliveries take (the LIS's copy, the report's) is taken now, from the result and the
  // patient columns its count read: the courier hands them on after the save, whatever the screen
  // does meanwhile, or whether it is still there.
  ResultDeliveries deliveries = DeliveriesOf(*r);
  save_ = std::make_shared<CarriedResult>(
      std::make_unique<RunStore>(in, cycle_.histograms(), std::move(xb_), std::move(r)), std::move(deliveries));
  // What the frame shows is taken from the result into the controls before the save is handed
  // over (the save then writes into its result), and the save starts before the frame is painted:
  // the worker writes to the disk while this thread paints and presents, so the row reaches the
  // disk as the frame goes out rather than after it, and the frame never waits for the disk.
  ShowResult(*save_->store().result);
  StartSave();
  UpdateWindow();
}

void CSampleTest::StartSave() {
  saveTold_ = saveToldBusy_ = false;
  apertureAfterSave_.clear();
  // The reagent account's bookings meanwhile (the end of test, a rinse) are held behind the save,
  // as the screen's own writes are: its store would wait for the save's disk on this thread.
  if (analyzer::ReagentStore* store = analyzer::Reagents().store(); store != nullptr && !heldReagents_) {
    reagentStore_ = store;
    heldReagents_ = std::make_unique<HeldStore>(
        [this, store](const std::string& sql) { heldWrites_.push_back([store, sql] { store->Execute(sql); }); });
    analyzer::Reagents().SetStore(heldReagents_.get());
  }
  carried_ = save_;
  const bool window = IsWindow();
  const ResultCourier::Carry carry =
      TheResultCourier().Take(save_, window ? Handle() : ui::WindowHandle{}, kResultSavedMessage, db_);
  if (carry == ResultCourier::Carry::OnWorker && window) {
    SetTimer(kSaveTimer, static_cast<unsigned>(RuleOf(StoreWait::ResultSave).tellAfterMs));
    return;
  }
  // Carried here (no worker could be had), or no window to be told the save's end: the screen's
  // steps follow it at once.
  save_->WaitSaved();
  OnResultSaved();
}

void CSampleTest::SaveOverdue() {
  if (!save_) {
    KillTimer(kSaveTimer);
    return;
  }
  // Told at the deadline, then looked at every second while the save waits: what holds it (a
  // disk that does not answer, or the store held by another program) may change meanwhile.
  const bool busy = save_->store().storeBusy.load(std::memory_order_acquire);
  if (saveTold_ && busy == saveToldBusy_) return;
  if (!saveTold_) SetTimer(kSaveTimer, 1000);
  saveTold_ = true;
  saveToldBusy_ = busy;
  const std::string& sampleNo = save_->store().inputs.sampleNo;
  const std::string text = SaveWaitText(sampleNo);
  WriteLog(text);
  // A refusal shown meanwhile said less: the notice says it all, alone.
  if (IsSavingRefusal(warning_, sampleNo)) warning_.clear();
  HoldNotice(SaveOverdueNotice(sampleNo, Language(), busy));
}

std::string CSampleTest::SaveWaitText(const std::string& sampleNo) {
  return saveToldBusy_ ? StoreBusySaveText(sampleNo, Language()) : SaveOverdueText(sampleNo, Language());
}

bool CSampleTest::IsSavingRefusal(const std::string& line, const std::string& sampleNo) {
  const int lang = Language();
  return !line.empty() && (line == SavingRefusalText(sampleNo, true, lang) ||
                           line == SavingRefusalText(sampleNo, false, lang) || line == SaveOverdueText(sampleNo, lang) ||
                           line == StoreBusySaveText(sampleNo, lang));
}

void CSampleTest::OnResultSaved() {
  if (!save_ || !save_->Saved()) return;
  KillTimer(kSaveTimer);
  const std::string sampleNo = save_->store().inputs.sampleNo;
  TakeSaveEnd();
  // The stand-by clock did not run while the result was being saved: it starts now.
  RestartIdleClock();
  // A refusal that said the sample was being saved is over.
  if (IsSavingRefusal(warning_, sampleNo)) ShowWarning("");
  if (!reportPrinting_) DecideAfterCount(false);
  // The fault stop's leave that waited for the save: asked again by its own rule, which waits for
  // a box posted meanwhile (its answer leaves then) as it waits for the board.
  if (exitAfterSave_) {
    exitAfterSave_ = false;
    LeaveAfterFaultStop();
  }
}

void CSampleTest::TakeSaveEnd() {
  const std::shared_ptr<CarriedResult> carried = std::move(save_);
  if (!carried) return;
  RunStore* save = &carried->store();
  xb_ = std::move(save->xb);
  // The reagent account writes to its own store again; what it booked meanwhile is written below
  // with the rest, in order.
  if (heldReagents_) {
    analyzer::Reagents().SetStore(reagentStore_);
    reagentStore_ = nullptr;
  }
  {
    const DbErrorDiversion quiet = CountStoreErrors();
    // What the save had to tell, as it would have told it on this thread.
    for (const std::string& text : save->notices) NoticeHandOff(text);
    FinishRunResult(std::move(save->result), save->inputs, carried->plan());
    // What the end of test, taken while the save ran, left for after the result's steps (before
    // the held writes, whose refusal is the later news).
    if (!apertureAfterSave_.empty()) ShowWarning(std::exchange(apertureAfterSave_, std::string()));
    WriteHeldStores();
  }
  heldReagents_.reset();
  if (resultPendingReleased_) {
    resultPendingReleased_ = false;
    ResultPending = 0;
  }
}

void CSampleTest::FinishRunResult(std::unique_ptr<RunResult> r, const RunInputs& in, const HandOffPlan& plan) {
  ++hasResult_;
  // A result that was not stored keeps its note (the next start names it lost); a stored one's
  // note goes: its row holds what becomes of its deliveries from here on.
  if (r->Stored()) countNote_.Stored();
  else countNote_.NotStored();
  // The notice is in the message line already; the system log keeps why, as soon as the store
  // takes the row again (at the latest with the next result).
  storeNotice_ = r->Stored() ? HeldNotice{} : StoreNotWritableNotice(Language());
  if (!r->Stored())
    unsavedLogs_.push_back(in.sampleNo + ": " + NotSavedText(Language()) + " (" + r->saveError + ")");
  // Also takes back the notice of a save that was overdue.
  HoldNotice(r->Stored() ? HeldNotice{} : NotSavedNotice(NotSavedText(Language()), Language()));
  while (!unsavedLogs_.empty() && WriteSampleTestLog(unsavedLogs_.front()) == 1) unsavedLogs_.erase(unsavedLogs_.begin());
  // The sample's texts the count read once (or its own insert left): the same the deliveries took.
  CurrentSample = SampleRecordOfResult(*r, in.sampleNo, bloodModeText_, Language());
  StartAdjustment(*r, in.count);
  firstResultPending_ = false;
  retestRequested_ = false;
  // What the courier's hand-off said: a result that goes nowhere says why, and an automatic report
  // on its way to the printer holds the buttons until its end (its progress comes here).
  if (!plan.notice.empty()) NoticeHandOff(plan.notice);
  if (plan.print && IsWindow()) ExpectReport();
  // After each result the volumes are checked again (as they were when the result came: the
  // end of test may have booked its reagents while the result was being saved); counting is not
  // refused.
  if (!resultReagentText_.empty()) {
    WriteLog(resultReagentText_);
    ShowWarning(resultReagentText_, true);
  }
  lastResult_ = std::move(r);
}

DbErrorDiversion CSampleTest::CountStoreErrors() {
  return DbErrorDiversion([](const std::string& text) { WriteLog(text); });
}

void CSampleTest::BookReagents(int op) {
  analyzer::Reagents().Book(static_cast<analyzer::ReagentOperation>(op), Language());
}

void CSampleTest::OnEndOfTest(const EndOfTestReport& report) {
  const int lang = Language();
  // A test that ended before all its histograms came; a result being saved keeps its note until
  // it is stored.
  if (!save_) countNote_.EndedWithoutResult();
  SendToProfileWindow(WM_PROFILE_IDLE, cycle_.ready() ? 1 : 0, reinterpret_cast<ui::LParam>(this));
  BookReagents(static_cast<int>(bloodMode_ == 2 ? analyzer::ReagentOperation::SamplePrediluted
                                                : analyzer::ReagentOperation::SampleWholeOrPeripheral));
  if (analyzer::Reagents().volumes().ReagentAlarmType == 1)
    cycle_.SendCommand(analyzer::FrameClassCommand, cmd::ReagentQuery);
  // Without the store's block and leak times, or without the board's readings, the aperture is not judged.
  std::string aperture;
  switch (settingsRead_ && report.readings ? JudgeAperture(report.apertureSeconds, blockTime_, leakTime_)
                                           : ApertureWarning::None) {
    case ApertureWarning::Clogged: aperture = TestScreenText(ScreenText::ApertureClogged, lang); break;
    case ApertureWarning::AirBubble: aperture = TestScreenText(ScreenText::AirBubble, lang); break;
    case ApertureWarning::None: break;
  }
  if (!aperture.empty()) ShowWarning(aperture);
  // Shown now, and again after the result's steps once its save has ended, as it would follow
  // them had the save taken no time.
  if (save_) apertureAfterSave_ = aperture;
  ++analyzer::Soak.TestsSinceAutoClean;
  const std::string soakSql = analyzer::CountSoakSample();
  if (!soakSql.empty()) StoreWrite(soakSql);
  countEnded_ = true;
  // A report still printing decides on the soak reminder and the rinse when it ends; a result
  // still being saved may start one: the save's end decides then. Otherwise they are decided once
  // this frame is handled: their boxes never stand inside the board's frame handling, where the
  // board's next bytes (a count key pressed under the reminder, to be refused and told) would
  // wait until the box was answered. Until then a press is held as under the reminder's box.
  if (!reportPrinting_ && !save_) {
    soakReminderOpen_ = true;
    PostMessage(kDecideAfterCountMessage);
  }
  Invalidate(true);
}

int CSampleTest::WriteSampleTestLog(const std::string& result) {
  // Stamped now, also when it is held behind a save.
  return StoreWrite(SysLogInsertSql(sys::Clock::Now(), TestScreenText(ScreenText::SampleTestEvent, Language()), result));
}

int CSampleTest::StoreWrite(const std::string& sql) {
  if (!save_) return db_.Execute(sql);
  heldWrites_.push_back([this, sql] { db_.Execute(sql); });
  return 1;
}

void CSampleTest::WriteHeldStores() {
  std::vector<std::function<void()>> writes;
  writes.swap(heldWrites_);
  if (writes.empty()) return;
  // One wait of the screen's limit for the writers' lock covers them all: each write alone would
  // wait it again while another thread's write holds the store on a disk that does not answer.
  // Given up, none is made (the lock tells it, as the writes would have).
  // What the store refuses is told in the message line (and the log), where the operator looks,
  // never only in the debug log: the count's diversion around this call would keep it there.
  std::vector<std::string> refused;
  {
    const DbErrorDiversion collect([&refused](const std::string& text) {
      if (std::find(refused.begin(), refused.end(), text) == refused.end()) refused.push_back(text);
    });
    const StoreWriteLock lock(db_);
    if (lock.Held())
      for (const std::function<void()>& write : writes) write();
  }
  if (refused.empty()) return;
  std::string why;
  for (const std::string& text : refused) why += (why.empty() ? "" : "; ") + text;
  const std::string text = HeldWritesRefusedText(why, Language());
  WriteLog(text);
  ShowWarning(text);
}

bool CSampleTest::RefusedWhileSaving(bool key) {
  if (!save_) return false;
  // Every refused press is told in words of its own, also while the notice of what holds the save
  // (the disk, the store held by another program) is shown beside it.
  const std::string& sampleNo = save_->store().inputs.sampleNo;
  ShowWarning(SavingRefusalText(sampleNo, key, Language()));
  return true;
}

void CSampleTest::ReleaseResultPending() {
  if (save_)
    resultPendingReleased_ = true;
  else
    ResultPending = 0;
}

void CSampleTest::OnTimeout() {
  const int lang = Language();
  countNote_.EndedWithoutResult();
  SendToProfileWindow(WM_PROFILE_IDLE, 1, reinterpret_cast<ui::LParam>(this));
  // The status line is the cycle's: "Restoring..." while the board is reset, then "Ready".
  ShowWarning(TestScreenText(ScreenText::TestTimeOut, lang));
  if (lang == 0) WriteLog("测试超时,检查压力值和查看计数池");
  WriteSampleTestLog(TestScreenText(ScreenText::TestTimeOut, lang));
  NameLostSample();
  BookReagents(static_cast<int>(bloodMode_ == 2 ? analyzer::ReagentOperation::SamplePrediluted
                                                : analyzer::ReagentOperation::SampleWholeOrPeripheral));
}

void CSampleTest::NameLostSample() {
  HoldNotice(CountLostNotice(SampleNoText, Language()));
  const std::string text = CountLostText(SampleNoText, Language());
  WriteLog(text);
  WriteSampleTestLog(text);
}

void CSampleTest::OnCountAbandoned(bool finished) {
  // A fault stopped the board in the middle of the count and the board is being reset. The
  // board used the count's reagents either way.
  BookReagents(static_cast<int>(bloodMode_ == 2 ? analyzer::ReagentOperation::SamplePrediluted
                                                : analyzer::ReagentOperation::SampleWholeOrPeripheral));
  if (finished) return;  // the result is stored
  countNote_.EndedWithoutResult();
  SendToProfileWindow(WM_PROFILE_IDLE, 1, reinterpret_cast<ui::LParam>(this));
  NameLostSample();
}

void CSampleTest::OnNoAnswer(bool waiting) {
  // Taken back only while it is still the warning shown (a warning since then stays, and so does
  // a held not-saved notice beside it).
  const std::string line = NoAnswerLine(waiting, warning_, Language());
  if (line != warning_) ShowWarning(line);
}

void CSampleTest::OnResetGivenUp() {
  // The board never answered the reset (after a fault stop or a time-out): the screen waits no
  // longer. It says that the analyzer does not answer and can be left; a fault stop's exit, which
  // waited for that answer, is the operator's now, and the count key works once the board
  // answers again.
  exitPending_ = false;
  ShowWarning(NoAnswerLine(true, warning_, Language()));
}

void CSampleTest::OnOperationGivenUp(CycleWait wait) {
  // The message line names what the analyzer left unanswered; the status line says "Restoring..."
  // while the board is reset.
  const std::string text = GivenUpText(wait, Language());
  if (!text.empty()) ShowWarning(text);
}

void CSampleTest::OnKeyWhileRinsing() {
  ShowWarning(TestScreenText(ScreenText::RinseInProgress, Language()));
}

void CSampleTest::OnKeyRefused(KeyRefusal why) { ShowWarning(KeyRefusalText(why, Language())); }

void CSampleTest::OnDiluentDispensed() {
  BookReagents(static_cast<int>(analyzer::ReagentOperation::DispenseDiluent));
}

void CSampleTest::OnDiluentNotDispensed(bool givenUp) {
  // Given up, the board may have dispensed it all the same: booked, so the estimate does not run
  // short. Refused, nothing was dispensed; the fault's box says why.
  if (givenUp) OnDiluentDispensed();
}

void CSampleTest::ShowReagentShortage(bool reported) {
  const analyzer::ReagentVolumes& v = analyzer::Reagents().volumes();
  analyzer::ReagentShortage shortage;
  shortage.diluent = !v.DiluentAvailable;
  shortage.lyse = !v.LyseAvailable;
  shortage.cleanser = !v.CleanserAvailable;
  const std::string text = analyzer::ReagentShortageText(shortage, Language());
  if (!text.empty()) {
    if (reported) WriteLog(text);
    ShowWarning(text, true);
  } else if (reagentAlarmShown_) {
    ShowWarning("");
  }
}

void CSampleTest::DecideAfterCount(bool fromReport) {
  if (rinseDecided_ || !countEnded_) return;
  rinseDecided_ = true;
  // A fault that stopped the board since the count's end (its frame handed over with the end of
  // test's, handled before this step) has the screen reset the board and close: nothing is
  // started on it, no reminder and no rinse.
  if (exitPending_) return;
  // At the count's end the reminder and the rinse each have their say; after the report the
  // rinse waits for another time when the reminder was shown. While its box stands a count key
  // press starts nothing (it is refused and told), so no count can end under it and reach this
  // decision again to open a second reminder inside the first.
  soakReminderOpen_ = true;
  UpdateButtons();  // the status line says so while the box stands
  const bool reminded = analyzer::CheckSoakAfterSample();
  if (reminded) Box(analyzer::SoakReminderText(Language()), ui::MB_OK | ui::MB_ICONWARNING);
  soakReminderOpen_ = false;
  if (!fromReport || !reminded) AutoRinse();
}

int CSampleTest::AutoRinse() {
  // The board's bytes are read while the reminder's box or the rinse question stands: a fault that
  // stopped the board since the count's start has withdrawn its rinse, and none goes to it.
  if (!std::exchange(rinseAsked_, false)) return 0;
  AutoRinseRule rule;  // over the declines every counting screen shares
  const AutoRinseRule::Step step = rule.Next(autoCleanTime_, static_cast<int>(analyzer::Soak.TestsSinceAutoClean));
  if (step == AutoRinseRule::Step::None) return 0;
  noRinseRunning_ = false;
  cycle_.SetRinseRunning(true);
  if (step == AutoRinseRule::Step::Ask) {
    rinseAsked_ = true;
    const bool ok =
        Box(TestScreenText(ScreenText::RinseQuestion, Language()), ui::MB_OKCANCEL | ui::MB_ICONQUESTION) == ui::IDOK;
    // Cancel declines the rinse. After a fault that stopped the board under the question neither
    // answer starts or declines anything: the rinse is asked again after the next count.
    const bool withdrawn = !std::exchange(rinseAsked_, false);
    if (!ok || withdrawn) {
      if (!withdrawn) rule.Declined();
      noRinseRunning_ = true;
      cycle_.SetRinseRunning(false);
      LeaveAfterFaultStop();  // the stop's reset and box may both be answered already
      return 1;
    }
  }
  rule.Started();
  analyzer::Soak.TestsSinceAutoClean = 0;
  rinseAwaited_ = true;
  SetTimer(kRinseTimer, kRinseDeadlineMs);
  cycle_.SendCommand(analyzer::FrameClassCommand, cmd::CleanChambers);
  return 1;
}

void CSampleTest::RecordFaultAndReset(const std::string& faultText) {
  exitPending_ = true;
  if (standBy_) {
    if (restorePopup_ != nullptr) restorePopup_->EndDialog(1);
    restorePopup_ = nullptr;
    standBy_ = false;
  }
  // A wake-up the fault cut off is booked, as one given up (the board may have rinsed); the
  // reset's answer gives the screen back from here.
  if (EndWake() || wakeGivenUp_) KillTimer(kWakeTimer);
  wakeGivenUp_ = false;
  WriteSampleTestLog(faultText);
  cycle_.SendCommand(analyzer::FrameClassCommand, cmd::Reset);
}

void CSampleTest::LeaveAfterFaultStop() {
  if (!exitPending_ || exiting_ || faultBoxes_.Pending()) return;
  // The reset answered, or ended by the board's report of an idle board after a stopped count; a
  // sample mode the board still owes is asked for and answered first (Exit refuses until then).
  if (cycle_.state() != CycleState::Idle || cycle_.resetAwaited() || !cycle_.ready() || !noRinseRunning_) return;
  OnExit();
}

void CSampleTest::EndRinseWait(RinseEnd how) {
  KillTimer(kRinseTimer);
  if (!rinseAwaited_) return;  // a repeated or unasked end books and tells nothing again
  rinseAwaited_ = false;
  noRinseRunning_ = true;
  const int lang = Language();
  const std::string notice =
      EndAutoRinse(cycle_, how, true, analyzer::ReagentOperation::CleanChambersTestScreen, lang);
  if (!notice.empty() || warning_ == TestScreenText(ScreenText::RinseInProgress, lang)) ShowWarning(notice);
  if (how == RinseEnd::Finished) rinseFinished_.Post(*this);
}

void CSampleTest::OnResultPending(bool pending) {
  if (pending) {
    resultPendingReleased_ = false;
    ResultPending = 1;
  } else {
    ReleaseResultPending();
  }
}

// Reports and acknowledgements outside the count carry a check byte that is not looked at.
void CSampleTest::OnBoardReport(const analyzer::CollectedFrame& f) {
  if (f.kind != analyzer::FrameKind::Command) return;
  switch (f.cls()) {
    case analyzer::FrameClassStatus:
      if (f.command() == analyzer::status::Temperature) OnTemperature(f);
      else if (f.command() >= analyzer::status::LyseSensor && f.command() <= analyzer::status::DiluentSensor) OnSensor(f);
      break;
    case analyzer::FrameClassFault: OnFault(f); break;
    case analyzer::FrameClassCommand: OnReply(f); break;
    default: break;
  }
}

void CSampleTest::OnTemperature(const analyzer::CollectedFrame& f) {
  // The count cycle has made the screen ready (unless a count runs).
  temperature_ = analyzer::TemperatureFromRaw(f.bytes[3] * 256u + f.bytes[4]);
  const std::string warning = TemperatureWarning(temperature_, Language());
  if (!warning.empty()) ShowWarning(warning);
  if (analyzer::Reagents().volumes().ReagentAlarmType == 1)
    cycle_.SendCommand(analyzer::FrameClassCommand, cmd::ReagentQuery);
}

void CSampleTest::OnSensor(const analyzer::CollectedFrame& f) {
  if (f.status() > 1) return;
  analyzer::Reagents().ApplySensorReport(f.command(), f.status());
  shortageSincePress_ = true;
  ShowReagentShortage();
}

void CSampleTest::OnFault(const analyzer::CollectedFrame& f) {
  const FaultAction a = DecideFault(f.command(), f.status(), Language(), sys::Clock::Now());
  // The board has stopped: a rinse it ran never reports its end, the box after a rinse it ended
  // asks for no count key now, and a rinse still to be asked about (or asked) is withdrawn.
  if (a.stopsBoard) {
    EndRinseWait(RinseEnd::BoardStopped);
    rinseFinished_.Withdraw();
    rinseAsked_ = false;
  }
  if (!a.warning.empty()) {
    if (a.logLines) WriteLog(a.warning);
    ShowWarning(a.warning);
  }
  // A fault code turns the message line red: it says which fault, so that it is read once the
  // box is closed, and the line is never red and empty.
  if (a.alarm) ShowWarning(a.box);
  // A fault that stops the screen holds the count key from now on, its box open included. The
  // board has stopped what it did: it is reset before the box is shown, as after every operation
  // given up, so that nothing awaited before the fault (a count's start, its data) runs on under
  // the box to a time-out the board never had. The box comes once this frame is handled, and the
  // board's answers are read while it stands; the screen closes once both the reset's answer and
  // the operator's have come.
  if (!a.resetWithLog.empty()) RecordFaultAndReset(a.resetWithLog);
  if (!a.box.empty()) {
    if (a.logLines) WriteLog(a.box);
    faultBoxes_.Post(*this, a.box, ui::MB_ICONEXCLAMATION);
  }
  if (a.enableButtons) {
    // The screen's first pause is over; the fault stop itself holds Exit until the reset's answer.
    startupPause_ = false;
    KillTimer(kButtonsEnableTimer);
  }
  if (!a.sysLogSql.empty()) StoreWrite(a.sysLogSql);
  if (a.faultTimeout) cycle_.StartFaultTimeout(500);
}

void CSampleTest::OnReply(const analyzer::CollectedFrame& f) {
  const bool sensorMode = analyzer::Reagents().volumes().ReagentAlarmType == 1;
  switch (DecideReply(f.command(), f.status(), exitPending_, sensorMode)) {
    case ReplyAction::SampleModeEntered:
      // The board has settled: the first pause of Exit and Service is over. Whether they work
      // now is the state's to say (a late reply during a count changes nothing).
      KillTimer(kButtonsEnableTimer);
      startupPause_ = false;
      EndWakeWait();  // the board is back in sample mode: a wake-up given up is over
      break;
    case ReplyAction::RinseDone: EndRinseWait(RinseEnd::Finished); break;
    case ReplyAction::Woken:
      // Only the wake-up awaited: one given up was booked then and its late answer books
      // nothing; the board's answer to the AA 90 sent then gives the screen back.
      if (!EndWake()) break;
      if (restorePopup_ != nullptr) restorePopup_->EndDialog(1);
      restorePopup_ = nullptr;
      cycle_.SendCommand(analyzer::FrameClassCommand, cmd::EnterSampleMode);
      standBy_ = false;
      break;
    case ReplyAction::ResetExit: LeaveAfterFaultStop(); break;
    case ReplyAction::ResetQueryReagents: cycle_.SendCommand(analyzer::FrameClassCommand, cmd::ReagentQuery); break;
    case ReplyAction::ResetDone: break;
    case ReplyAction::None: break;
  }
}

}  // namespace measurement
