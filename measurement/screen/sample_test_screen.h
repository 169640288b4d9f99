#pragma once
// CSampleTest: the test screen, on which samples are counted. It owns the board port while it
// is open, feeds the board's bytes to the count cycle, shows the values, marks, flags and the
// three histograms of each result, watches the board's other reports (temperature, reagent
// sensors, faults, rinse and wake replies), puts the analyzer to stand-by after the idle time,
// and offers the Mode, ReTest, Diluent, Profile, Print, Service and Exit buttons.
//
// The main menu runs it modally with no parent (RunScreen("CSampleTest") once
// RegisterMeasurementScreens has run) and deletes it when the run returns.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "analyzer/serial_port.h"
#include "core/ado_conn.h"
#include "core/db_errors.h"
#include "controls/static_trans.h"
#include "controls/tool_tip.h"
#include "controls/xp_button.h"
#include "controls/xp_group_box.h"
#include "measurement/count_cycle.h"
#include "measurement/count_note.h"
#include "measurement/patient/line_adjust.h"
#include "measurement/run_result.h"
#include "measurement/sample_number.h"
#include "measurement/screen/board_reports.h"
#include "measurement/screen/fault_box.h"
#include "measurement/screen/graph_view.h"
#include "measurement/screen/message_line.h"
#include "measurement/result_courier.h"
#include "measurement/screen/rinse_finished_box.h"
#include "measurement/screen/screen_buttons.h"
#include "platform/sys/thread.h"
#include "platform/ui/dialog.h"
#include "printing/print_hint_dlg.h"
#include "printing/print_line.h"
#include "printing/report_snapshot.h"

namespace analyzer {
class ReagentStore;
}

namespace measurement {

class CRestoreDlg;
struct ProfileScreenState;

// Control ids of the test screen's template.
enum SampleTestId : int {
  IDD_SAMPLE_TEST = 109,
  IDC_MODE = 1540,
  IDC_RETEST = 1541,
  IDC_DILUENT = 1787,
  IDC_PROFILE = 1017,
  IDC_PRINT = 1043,
  IDC_SERVICE = 1796,
  IDC_EXIT = 1034,
  IDC_LEFT_ARROW = 1443,
  IDC_RIGHT_ARROW = 1444,
  IDC_RESULT_FRAME = 1917,
  IDC_HEADER_FRAME = 1926,
  IDC_WBC_GRAPH = 1054,
  IDC_RBC_GRAPH = 1055,
  IDC_PLT_GRAPH = 1047,
  IDC_BLOOD_MODE = 1059,
  IDC_STATUS = 1060,
  IDC_DATE_TIME = 1061,
  IDC_MESSAGE = 1062,
  IDC_NO_LABEL = 1544,
  IDC_SAMPLE_NO = 1014,
  IDC_NAME_LABEL = 1545,
  IDC_NAME = 1045,
  IDC_SEX_LABEL = 1546,
  IDC_SEX = 1067,
  IDC_AGE_LABEL = 1547,
  IDC_AGE = 1028,
  IDC_HGB_BLANK = 1649,
  IDC_HGB_SAMPLE = 1650,
  IDC_ROW_LABEL0 = 2067,  // the 20 row names: 2067 .. 2086
};
// The per-row controls, screen order (indicator 0: the row has none).
extern const int kValueIds[20];
extern const int kMarkIds[20];
extern const int kUnitIds[20];
extern const int kIndicatorIds[20];
extern const int kFlagIds[6];  // LF1-LF4, PF1, PF2

ui::DialogTemplate SampleTestTemplate();

class CSampleTest : public ui::Dialog, public CountCycleHost {
 public:
  // Timer ids.
  enum : uintptr_t {
    kClockTimer = 1,
    kIdleTimer = 3,
    kWakeTimer = 4,
    kTestDataBusyTimer = 5,
    kButtonsEnableTimer = 6,
    kCycleTimer = 11,  // runs the count cycle's own deadlines while it has any
    kExitTimer = 12,   // the pause before the port is released on Exit
    kRinseTimer = 13,  // the automatic rinse's longest time (kRinseDeadlineMs)
    kSaveTimer = 14,   // the result's save, told when overdue (kResultSaveTellMs)
  };
  // Posted by the result courier when the result's save has ended.
  static constexpr uint32_t kResultSavedMessage = ui::WM_USER + 1020;
  // Posted by the end of test to decide on the soak reminder and the rinse after its frame.
  static constexpr uint32_t kDecideAfterCountMessage = ui::WM_USER + 1023;
  static constexpr unsigned kCycleTimerMs = 500;
  static constexpr unsigned kWakeMs = static_cast<unsigned>(kWakeLongestMs);  // the wake-up's time (and the wait after it)

  explicit CSampleTest(ui::Window* parent = nullptr);
  ~CSampleTest() override;

  // ---- state the rest of the screen and the tests read
  CountCycle& cycle() { return cycle_; }
  int bloodMode() const { return bloodMode_; }
  const float* calibrationFactors() const { return calibration_; }
  bool standBy() const { return standBy_; }
  bool wakeGivenUp() const { return wakeGivenUp_; }
  bool alarmShown() const { return alarmShown_; }
  bool serviceOpen() const { return serviceOpen_; }
  bool portOpen() const { return port_ != nullptr; }
  int hasResult() const { return hasResult_; }
  // The result the screen holds was counted for the sample it shows, on the screen's date: the
  // premise of everything that prints, retests or re-marks that result.
  bool ShownSampleHasResult() const;
  int dormancyMinutes() const { return dormancyTime_; }
  const RunResult* lastResult() const { return lastResult_.get(); }
  // A counted sample's result is being saved (from the shown result to the end of its save and
  // the steps after it).
  bool saving() const { return save_ != nullptr; }
  // The save waits for the store held by another program (what the save's notice names then).
  bool saveWaitsForStore() const { return save_ && save_->store().storeBusy.load(std::memory_order_acquire); }
  CGraphView& graph(int channel) { return graphs_[channel]; }
  // The idle time counted towards stand-by (the seconds the idle clock has ticked over, while
  // it waits for the stand-by's tick included).
  uint32_t idleMs() const;
  // How often the idle clock's timer has fired (tests).
  int idleTimerExpiries() const { return idleTimerExpiries_; }
  bool ready() const { return cycle_.ready(); }
  // A report is being printed (set when its job starts, cleared when its end arrives).
  bool reportPrinting() const { return reportPrinting_; }
  // What the screen is doing, as its buttons see it, and the buttons that follow from it (the
  // ones shown are set from these after every event).
  TestScreenState ScreenState() const;
  TestScreenButtons Buttons() const { return TestScreenButtonsFor(ScreenState()); }
  // The soak reminder and the automatic rinse of the last count were decided.
  bool rinseDecided() const { return rinseDecided_; }
  // Waits for the reports handed to the print line (tests; the screen never waits for them).
  bool WaitForPrintJob(int64_t ms) { return FinishPrintJobs(ms); }
  // Waits until the count's note is as the screen's steps so far left it (tests).
  void WaitForCountNote() { countNote_.Wait(); }
  // The report of the current sample as it would be printed now.
  ReportSnapshot CurrentReportSnapshot() const;
  ReportSettings CurrentReportSettings() const;

  // Seams for tests and for screens that are not part of the program yet: the stand-by
  // screen, the maintenance menu and the diluent dialog. Each returns the modal result.
  using ModalRunner = std::function<int()>;
  void SetStandByRunner(ModalRunner run) { standByRunner_ = std::move(run); }
  void SetServiceRunner(ModalRunner run) { serviceRunner_ = std::move(run); }
  // The percentage entry of the differential (LYM%, MID%, GRA%): true with the three values on
  // OK, false on Cancel. Without one the screen says the function is not available.
  using DifferentialEntry = std::function<bool(float* lym, float* mid, float* gra)>;
  void SetDifferentialEntry(DifferentialEntry entry) { differentialEntry_ = std::move(entry); }

  // ---- divider-line adjustment of the shown result
  int selectedChart() const { return selectedChart_; }
  const LineAdjustState& lineAdjust() const { return adjust_; }
  // The indicator before each stored value of the shown result (screen order).
  const std::string& indicator(int row) const { return indicators_[row]; }
  int groupIndex() const { return groupIndex_; }

  // ---- CountCycleHost
  void SendFrame(const analyzer::CommandFrame& frame) override;
  bool LastWriteFailed() override;
  void ReopenPort() override;
  int Language() override;
  int BloodMode() override { return bloodMode_; }
  bool ReadCountTimes(uint8_t* wbcTenths, uint8_t* rbcTenths) override;
  KeyDecision OnKeyPress() override;
  void ShowChecksumError(const std::string& message) override;
  void OnHgbReadings(uint16_t blank, uint16_t sample) override;
  void FillCountInputs(CountInputs& inputs) override;
  void ProcessRunResult(bool thirdCount) override;
  void OnEndOfTest(const EndOfTestReport& report) override;
  void OnTimeout() override;
  void OnNoAnswer(bool waiting) override;
  void OnResetGivenUp() override;
  void OnOperationGivenUp(CycleWait wait) override;
  void OnKeyWhileRinsing() override;
  void OnKeyRefused(KeyRefusal why) override;
  // Told on the message line as any refused press: it may be saying something else meanwhile.
  void OnKeyWhileCounting() override { OnKeyRefused(KeyRefusal::NotReady); }
  // Store errors while the count cycle runs go to the log, never to a box that would stop the
  // count: a result that could not be stored is reported in the message line and the system log.
  DbErrorDiversion CountStoreErrors();
  void OnDiluentDispensed() override;
  void OnDiluentNotDispensed(bool givenUp) override;
  void OnCountAbandoned(bool finished) override;
  void OnResultPending(bool pending) override;
  void OnBoardReport(const analyzer::CollectedFrame& frame) override;
  bool DiscardBoardInput() override;

  // ---- operations of the screen
  void SetLanguageTexts();
  void ClearResultDisplay();
  void RefreshSampleIdentity();
  void InvalidateLabels();
  void ShowResult(const RunResult& r);
  // The background of the start-up blank count: WBC, RBC, HGB, HCT and PLT, "***" for the other
  // values, and "High blank value" in the message line when it is too high.
  void ShowStartupBackground();
  // The reagent shortage the sensors report, on the message line; `reported`: a report of the
  // board's, also logged (an alarm to the LIS), else shown again as it stands.
  void ShowReagentShortage(bool reported = true);
  int AutoRinse();
  // The rinse asked for is over (its end reported, or without it: a fault, a reset, its
  // deadline): it is booked, the screen counts and can be left again, and the operator is told.
  void EndRinseWait(RinseEnd how);
  void RecordFaultAndReset(const std::string& faultText);
  // After a fault stop the screen is left once the board has answered its reset (or is known idle
  // again) and the fault's box has been answered, whichever comes last.
  void LeaveAfterFaultStop();
  // Shows a warning in the message line (control 1062), beside the held notice if there is one.
  void ShowWarning(const std::string& text, bool reagent = false);
  // Holds a notice in the message line that no later warning replaces (empty: lets go of it);
  // the warning shown stays beside it.
  void HoldNotice(const HeldNotice& notice);
  const HeldNotice& heldNotice() const { return heldNotice_; }

  bool PreTranslateMessage(ui::Message& msg) override;
  ui::LResult WindowProc(uint32_t msg, ui::WParam w, ui::LParam l) override;

 protected:
  bool OnInitDialog() override;
  void DoDataExchange(ui::DataExchange& dx) override;
  bool OnCommand(int id, int code, ui::Window* control) override;
  void OnTimer(uintptr_t id) override;
  void OnMouseMove(unsigned flags, ui::Point pt) override;
  const draw::Brush* OnCtlColor(draw::DC& dc, ui::Window* control, int ctlType) override;
  bool OnEraseBkgnd(draw::DC& dc) override;
  void OnSysCommand(uint32_t cmd, ui::LParam l) override;
  void OnOK() override {}
  void OnCancel() override {}

 private:
  ui::LResult HandleMessage(uint32_t msg, ui::WParam w, ui::LParam l);
  // The result's save and what follows it. The result courier saves it and hands it on; once the
  // save has ended the screen's own steps run here (FinishRunResult), then the store writes held
  // meanwhile.
  void StartSave();
  void OnResultSaved();
  // What the result's deliveries take with them, from the result and its patient columns, as it
  // is shown.
  ResultDeliveries DeliveriesOf(const RunResult& r);
  // The save has ended: the screen's own steps after a result (its notices, the patient fields,
  // the day's counters, X-B QC's state) and the writes held meanwhile. Run once, by whichever
  // comes first: the courier's message, or the screen's end (the program's end, the display gone),
  // which waits for the save. The hand-off is the courier's, never the screen's.
  void TakeSaveEnd();
  void FinishRunResult(std::unique_ptr<RunResult> r, const RunInputs& in, const HandOffPlan& plan);
  void SaveOverdue();
  // A store write of the screen's own: run now, or, while a save runs, held in order behind it
  // (so that the screen never waits on the save's disk and nothing is written out of turn).
  // 1 when written or held.
  int StoreWrite(const std::string& sql);
  void WriteHeldStores();
  // A button or the count key refused while a result is being saved: told in the message line.
  bool RefusedWhileSaving(bool key);
  // The message line's warning is one of the save's own (a refusal, the overdue notice).
  bool IsSavingRefusal(const std::string& line, const std::string& sampleNo);
  // What the overdue notice says holds the save: the disk, or the store held by another program.
  std::string SaveWaitText(const std::string& sampleNo);
  // The end-of-test reply or the busy timer lets go of ResultPending: at once, or at the end of
  // the save that runs.
  void ReleaseResultPending();
  // Lifecycle.
  void ReadSettings();
  void ComputeNextSampleNo();
  bool OpenPort();
  void OpenLisPort();
  // Lets go of the LIS serial port once the last result given to the courier has been handed on.
  void LetGoOfLisPort();
  void ReportPortFailure();
  void RestartIdleClock();
  // The folder of the data store and the raw files, ending in '/'.
  static std::string DataFolder();
  uint32_t IdleLimitMs() const { return static_cast<uint32_t>(dormancyTime_) * 60000u; }
  uint32_t WaitedIdleMs(int64_t now) const;
  void WaitForStandByTick();
  void SettleIdleClock();
  // Divider lines (arrow buttons and keys, Enter) and the differential entered by hand.
  void StartAdjustment(const RunResult& r, const CountInputs& count);
  void StopAdjustment();
  void SelectChartAt(ui::Point screenPoint);
  void OnMarker(int direction, bool key);
  void ShowRecomputed(int chart);
  bool OnEnterKey();
  void EditDifferential();
  // Buttons.
  void OnModeButton();
  void OnReTest();
  void OnDiluent();
  void OnProfile();
  // What the Profile button hands the patient screen: the shown sample, its header and result.
  ProfileScreenState ProfileState() const;
  void OnPrint();
  // Starts the report job of a snapshot on the printer of the settings; false when it could
  // not start (the controls are enabled again).
  bool StartSampleReport(const ReportSnapshot& sample);
  // A report of this screen's is on the print line (its progress comes to the screen): the
  // buttons wait for its end.
  void ExpectReport();
  void OnPrintProgress(int state);
  void OnReportNotPrinted(const std::string& notice);
  // The soak reminder and the automatic rinse after a count, once both its end of test and
  // the report printing at that end are over; `fromReport`: the report's end decides.
  void DecideAfterCount(bool fromReport);
  void OnService();
  void OnExit();
  // Timers.
  void OnIdleTick();
  void EndStandBy();
  void GiveUpWake();
  // The awaited wake-up ends, answered, given up or cut off by a fault: booked once (the board
  // may have rinsed). False when none was awaited.
  bool EndWake();
  // The board answered after a wake-up given up (or the wait for it ran out): the screen says
  // "Ready" again.
  void EndWakeWait();
  // Sets the buttons and the status line from the screen's state; run after every event the
  // screen handles.
  void UpdateButtons();
  std::string StatusText(TestScreenStatus status);
  // Board reports.
  void OnTemperature(const analyzer::CollectedFrame& f);
  void OnSensor(const analyzer::CollectedFrame& f);
  void OnFault(const analyzer::CollectedFrame& f);
  void OnReply(const analyzer::CollectedFrame& f);
  void BookReagents(int operation);
  int WriteSampleTestLog(const std::string& result);
  // The sample aspirated has no result: its number held in the message line and in the system log.
  void NameLostSample();
  int Box(const std::string& text, unsigned type);
  // Whether the count key counts now: asked by the press (after its own steps: the idle clock,
  // the stand-by's wake) and by every answer that would start a count, before anything of the
  // count happens. A refusal is told on the message line where the operator is to be told.
  bool KeyCountsNow();
  // The count key's questions (the existing sample, the pre-diluted mode): each is asked in a
  // box posted at the press; its answer goes to `decide`, and what it decides starts as the
  // press would have started it, if the key would count now.
  void AskAtKey(const std::string& text, unsigned type, std::function<KeyDecision(int answer)> decide);
  // The sample number chosen so far at a press: a question still to ask, no count, or the
  // pre-diluted question and the count.
  KeyDecision TakeSampleNumber(const SampleNumberChoice& choice, bool advances);
  std::function<bool(uint32_t)> HasResultToday();
  // The count of the press begins: the screen is made ready for its result.
  KeyDecision BeginCount();
  void SendToProfileWindow(uint32_t msg, ui::WParam w, ui::LParam l);
  void RefreshNameTip();
  void SetText(int id, const std::string& text);

  CountCycle cycle_{*this};
  CADOConn db_;
  std::unique_ptr<analyzer::CSerialPort> port_;
  bool portEverFailed_ = false;

  CXPButton mode_, retest_, diluent_, profile_, print_, service_, exit_, left_, right_;
  CXPGroupBox resultFrame_, headerFrame_;
  std::array<CStaticTrans, 75> labels_;
  CMessageLine messageLine_;
  CGraphView graphs_[3];
  CMFECToolTip nameTip_;
  draw::Brush blueBrush_, greenBrush_, redBrush_;
  draw::Font labelFont_, valueFont_;

  int bloodMode_ = 0, previousBloodMode_ = 0;
  std::string bloodModeText_;
  float calibration_[20];
  int printer_ = 0;
  int printFormat_ = 1;
  std::string unitName_;
  int pageHeaderLength_ = 20;
  LimitPairs normalLimits_, panicLimits_;
  bool printBusy_ = false;       // the Print handler runs
  bool reportPrinting_ = false;  // a report job runs
  int printJobs_ = 0;            // jobs started whose end has not arrived
  bool countEnded_ = false;      // the last count's end of test has come
  bool rinseDecided_ = true;     // its soak reminder and automatic rinse were decided
  bool soakReminderOpen_ = false;  // the soak reminder's box stands over the screen, or is about to
  bool differentialOpen_ = false;  // the differential entry stands over the screen
  // This count's automatic rinse is still to be decided, or its question stands: armed at the
  // count's start; a fault that stops the board from then on withdraws it.
  bool rinseAsked_ = false;
  // The sensors reported on the reagents since the press the count key last took with the
  // shortage on the message line.
  bool shortageSincePress_ = false;
  PrintHintHolder printHint_;
  uint8_t printInstant_ = 0, autoCleanTime_ = 0, isModelChangePrompt_ = 0, isTransInstant_ = 0;
  int dormancyTime_ = 0;
  float blockTime_ = 2.0f, leakTime_ = 0.2f;
  XbQcState xb_;

  bool noRinseRunning_ = true, alarmShown_ = false, reagentAlarmShown_ = false, standBy_ = false;
  bool retestRequested_ = false, sampleNumberEntered_ = false, diluentRequested_ = false;
  bool exitPending_ = false, serviceOpen_ = false, longName_ = false, exiting_ = false;
  RinseFinishedBox rinseFinished_;  // the box that asks for the count key after the rinse
  FaultBoxes faultBoxes_;           // the boxes raised in the board's frames (its faults', the key's questions), shown outside them
  // AA 40 and AA 54 sent and their end not yet taken: each operation is booked once.
  bool rinseAwaited_ = false, wakeAwaited_ = false;
  // The wake-up was given up and booked; the board may still be rinsing until it answers the
  // sample-mode command sent then (at most kWakeMs more).
  bool wakeGivenUp_ = false;
  int hasResult_ = 0;
  bool firstResultPending_ = true;  // no result has come on this screen yet
  bool startupPause_ = false;  // the first seconds of the screen: Exit and Service wait for the board
  int64_t idleStart_ = 0, idleNow_ = 0;
  // While the idle clock counts every second with nothing changing (the screen ready and left
  // alone), its timer waits for the tick that brings stand-by instead of firing every second;
  // the seconds meanwhile are counted from the tick at `idleTickAt_` (see SettleIdleClock).
  bool idleTimerWaits_ = false;
  int64_t idleTickAt_ = 0;
  int idleTimerExpiries_ = 0;
  ui::Point lastMouse_{-1, -1};
  bool mouseSeen_ = false;
  ui::Point lastPointer_{-1, -1};  // screen position of the last pointer move on the screen or a control
  bool pointerSeen_ = false;
  CRestoreDlg* restorePopup_ = nullptr;
  ui::Dialog* standByScreen_ = nullptr;
  double temperature_ = 0.0;
  std::unique_ptr<RunResult> lastResult_;
  // The save in hand: read by the courier until it says the save has ended, by nobody else.
  std::shared_ptr<CarriedResult> save_;
  // The last result given to the courier: the screen's end waits until it has been handed on.
  std::shared_ptr<const CarriedResult> carried_;
  bool saveTold_ = false;  // the overdue notice is held
  bool saveToldBusy_ = false;  // ... and says that the store is held by another program
  // Store writes made while the save runs, in order (the screen's own connection, the reagent
  // account's store).
  std::vector<std::function<void()>> heldWrites_;
  // The reagent account's own store, while the screen holds its bookings behind a save.
  analyzer::ReagentStore* reagentStore_ = nullptr;
  std::unique_ptr<analyzer::ReagentStore> heldReagents_;
  bool resultPendingReleased_ = false;  // let go of during the save: cleared at its end
  bool exitAfterSave_ = false;          // a fault stop's exit waits for the save's end
  // The reagent warning of the volumes left when the result came, shown after its save.
  std::string resultReagentText_;
  // The aperture warning of an end of test taken while the result was being saved.
  std::string apertureAfterSave_;
  // The HGB readings the adjustment recomputes with, the screen's own copy.
  HgbReadings adjustHgb_;
  ModalRunner standByRunner_, serviceRunner_;
  DifferentialEntry differentialEntry_;
  uint8_t isOpenAjustHistogram_ = 0;
  int selectedChart_ = kChartNone;
  LineAdjustState adjust_;
  AdjustContext adjustCtx_;
  bool adjustable_ = false;   // the shown result is on the screen and may be adjusted
  int adjustSampleNo_ = 0;    // the row of the shown result
  std::string adjustDate_;
  int groupIndex_ = 0;
  std::string indicators_[20];
  bool cycleTimerOn_ = false;
  HeldNotice heldNotice_;                 // a result that was not kept, until the next count
  std::string warning_;                   // the warning beside it
  // The store could not be opened, or refused the last result: held through every count until
  // a result is stored again.
  HeldNotice storeNotice_;
  // The settings row was read: only then are the volumes and the aperture times the store's
  // own, and only then are they judged.
  bool settingsRead_ = false;
  std::vector<std::string> unsavedLogs_;  // system log rows for unsaved results, not yet written
  bool libraryTold_ = false;  // this count has said that the algorithm library could not be used
  int64_t lastSendMs_ = 0;
  // The note of the count in progress beside the store: a result shown and then lost with the
  // program is named at the next start.
  // Written off the screen's thread, in order: the note's disk never holds the count's start.
  CountNoteWriter countNote_;
};

// Registers CSampleTest with the menus' screen registry.
void RegisterMeasurementScreens();

}  // namespace measurement
