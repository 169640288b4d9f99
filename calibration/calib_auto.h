#pragma once
// CCalibAuto: automatic calibration. The operator loads a calibrator batch (Setting), counts
// the calibrator on the analyzer up to 20 times, and saves the factors the runs propose for
// the batch's blood type. The screen owns its board link from initialisation to Exit and runs
// the shared count cycle (measurement/count_cycle) with its own handling of the values: each
// test of two or three counts becomes one run row, computed without calibration, and the
// statistics of the rows propose the new factors.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "analyzer/serial_port.h"
#include "calibration/calibration_statistics.h"
#include "controls/grid/grid_ctrl.h"
#include "controls/testing_popup.h"
#include "controls/xp_button.h"
#include "controls/xp_group_box.h"
#include "core/ado_conn.h"
#include "measurement/count_cycle.h"
#include "measurement/screen/board_reports.h"
#include "measurement/screen/fault_box.h"
#include "measurement/screen/rinse_finished_box.h"
#include "measurement/screen/screen_buttons.h"
#include "platform/ui/dialog.h"

namespace calibration {

inline constexpr int IDD_CALIB_AUTO = 148;
inline constexpr int IDC_CA_FRAME = 1917;
inline constexpr int IDC_CA_SETTING = 1141;
inline constexpr int IDC_CA_DELETE = 1012;
inline constexpr int IDC_CA_SAVE = 1138;
inline constexpr int IDC_CA_DILUENT = 1787;
inline constexpr int IDC_CA_HELP = 1044;
inline constexpr int IDC_CA_RUN_GRID = 1028;
inline constexpr int IDC_CA_RESULT_GRID = 1148;
inline constexpr int IDC_CA_LOT_LABEL = 1930;
inline constexpr int IDC_CA_LOT = 1931;
inline constexpr int IDC_CA_EXP_LABEL = 1932;
inline constexpr int IDC_CA_EXP = 1933;
inline constexpr int IDC_CA_TYPE_LABEL = 1934;
inline constexpr int IDC_CA_TYPE = 1935;
inline constexpr int IDC_CA_RUN_AREA = 1936;
inline constexpr int IDC_CA_RESULT_AREA = 1937;

class CCalibAuto : public ui::Dialog, public measurement::CountCycleHost {
 public:
  explicit CCalibAuto(ui::Window* parent = nullptr);
  ~CCalibAuto() override;

  // What the screen holds, for its tests.
  CGridCtrl& RunGrid() { return runGrid_; }
  CGridCtrl& ResultGrid() { return resultGrid_; }
  measurement::CountCycle& Cycle() { return cycle_; }
  bool Busy() const;
  int RunCount() const { return runGrid_.GetRowCount() - 2; }
  float NewCoef(int i) const { return newCoef_[i]; }
  float NewPercent(int i) const { return newPercent_[i]; }
  const std::string& CurrentCoefText(int i) const { return curCoef_[i]; }
  const std::string& CurrentPercentText(int i) const { return curPercent_[i]; }
  bool DispenseMode() const { return dispenseMode_; }
  // The posted boxes waiting behind the one standing (a fault's, a sensor's), and a refused key
  // press's to be told once they are answered.
  size_t BoxesWaiting() const { return faultBoxes_.Waiting() + (refusalOwed_ ? 1 : 0); }

  // Loads the batch as the Setting button does after the batch screen returned OK.
  void LoadBatch(const std::string& storedBatchNo);
  // Recomputes the result grid and the proposals from the run rows.
  void UpdateCalibrationStatistics();

 protected:
  void DoDataExchange(ui::DataExchange& dx) override;
  bool OnInitDialog() override;
  bool OnCommand(int id, int code, ui::Window* control) override;
  bool PreTranslateMessage(ui::Message& msg) override;
  void OnTimer(uintptr_t id) override;
  void OnCancel() override;
  bool OnEraseBkgnd(draw::DC& dc) override;
  const draw::Brush* OnCtlColor(draw::DC& dc, ui::Window* control, int ctlType) override;
  ui::LResult WindowProc(uint32_t msg, ui::WParam w, ui::LParam l) override;

  // The count cycle's host.
  void SendFrame(const analyzer::CommandFrame& frame) override;
  bool LastWriteFailed() override;
  int Language() override;
  int BloodMode() override { return bloodType_; }
  bool ReadCountTimes(uint8_t* wbcTenths, uint8_t* rbcTenths) override;
  measurement::KeyDecision OnKeyPress() override;
  void ShowChecksumError(const std::string& message) override;
  measurement::DisagreementMarks CompareFirstCounts(const measurement::QuickValues& q) override;
  void ProcessRunResult(bool thirdCount) override;
  void OnEndOfTest(const measurement::EndOfTestReport& report) override;
  void OnTimeout() override;
  void OnResetGivenUp() override;
  void OnOperationGivenUp(measurement::CycleWait wait) override;
  void OnKeyRefused(measurement::KeyRefusal why) override;
  std::string TimeoutTraceName() override { return "CATOserialdata.txt"; }
  void OnDiluentDispensed() override;
  void OnDiluentNotDispensed(bool givenUp) override;
  void OnBoardReport(const analyzer::CollectedFrame& frame) override;
  void OnKeyWhileRinsing() override;

 private:
  void OnSetting();
  void OnSave();
  void OnDelete();
  void OnDiluent();
  void OnHelp();
  void AutoRinse();
  void SendRinse();
  // The rinse is over (the board's end, a fault that stopped the board, or its deadline): the
  // counting screens' one path, with this screen's boxes.
  void EndRinseWait(measurement::RinseEnd how);
  // The posted box that the rinse is done (measurement::RinseFinishedBox).
  void ShowRinseFinished();
  // What the buttons are drawn from, and what their handlers refuse by; whether the buttons that
  // work on the runs (Setting, Delete, Save, Diluent) work now.
  measurement::RunScreenState RunState() const;
  bool ResultsButtonsWork() const;
  // Sets the buttons from the screen's state; run after every event the screen handles.
  void UpdateButtons();
  ui::LResult HandleMessage(uint32_t msg, ui::WParam w, ui::LParam l);
  // Every box of the screen's own is posted and shown once the message being handled is (never
  // inside the board's frame, where it would hold back the board's bytes while the count's
  // deadlines run on); a question's answer goes to `answered`. A count key press waits for them.
  void ShowBox(const std::string& text, unsigned type, std::function<void(int answer)> answered = {});
  // Whether the count key counts now: Exit not taken (a closing screen starts nothing and says
  // nothing), no box waiting or standing and the cycle taking a press (else refused and told). A
  // press asks it, and so does the answer to the reagents' question the press raised, right before
  // it starts the count: a box that came meanwhile (a board fault's) or Exit taken makes the
  // answer start nothing, as it would a press.
  bool KeyCountsNow();
  // The count key's checks after the reagents' question: the dispense, the batch, the rows, the
  // items.
  measurement::KeyDecision DecideKey();
  // Tells the refused press owed once no box waits or stands, unless a press or an answer has
  // begun a count or a dispense since the refusal (the press it asks for was made) or Exit was
  // taken.
  void TellRefusalOwed();
  void ColourCells();
  void EndExit();

  CXPGroupBox frame_;
  CXPButton setting_, delete_, save_, diluent_, exit_;
  CGridCtrl runGrid_, resultGrid_;
  draw::Font gridFont_;
  CADOConn db_;
  std::unique_ptr<analyzer::CSerialPort> port_;
  measurement::CountCycle cycle_{*this};
  std::unique_ptr<CTesting> testing_;

  // The batch.
  std::string batchNo_, expiry_, typeText_;
  int bloodType_ = 0;
  float targets_[5] = {0, 0, 0, 0, 0};
  int selected_[5] = {1, 1, 1, 1, 1};
  std::string curCoef_[5], curPercent_[5];
  float newCoef_[5] = {1, 1, 1, 1, 1};
  float newPercent_[5] = {100, 100, 100, 100, 100};
  std::string units_[5] = {"10^9/L", "10^12/L", "g/L", "fL", "10^9/L"};
  uint8_t autoCleanTime_ = 0;

  bool libraryTold_ = false;  // this count has said that the algorithm library could not be used
  bool notComputed_ = false;  // this count's result was not computed: no run came of it
  bool endUnanswered_ = false;  // this test's end was given up unanswered (the board reset)
  bool everReady_ = false;
  bool dispenseMode_ = false;
  bool rinseRunning_ = false;
  bool rinseSent_ = false;  // AA 40 has gone to the board (not only its pause begun)
  // This count's automatic rinse is still to be decided, or its question stands: armed as the count
  // starts; a fault that stops the board during the count or after it withdraws it.
  bool rinseAsked_ = false;
  measurement::RinseFinishedBox rinseFinished_;  // the box that asks for the count key after the rinse
  measurement::FaultBoxes faultBoxes_;  // the screen's boxes (the board's faults' among them), shown outside its frames
  // The last count key press refused while boxes waited or stood, told once they are answered, and
  // the cycle's keyStarts() at the refusal.
  std::optional<measurement::KeyRefusal> refusalOwed_;
  uint64_t refusalAtStarts_ = 0;
  bool exiting_ = false;  // Exit was taken: never given back, the screen ends with it
  bool cycleTimerOn_ = false;
};

void RegisterCalibAutoScreen();

}  // namespace calibration
