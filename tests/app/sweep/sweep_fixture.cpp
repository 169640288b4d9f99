/*
 * Sets up and runs a sweep that opens each program screen under every display and language, then
 * collects layout findings about it. CheckScreen runs this file's own checks (on-display
 * placement, caption fit, tap behaviour) and then the checks of the sibling files, adding the
 * pixel checks only when a screenshot is given. ScreenSweep::SetUp prepares the global settings, a
 * scratch program folder and a board simulator, and TearDown restores them. Show must run before
 * each Sweep, because it restarts the UI driver for one display and language. Sweep opens the
 * screen, answers any message boxes, reports every finding through Finding, and closes whatever is
 * left. SweepRegistered repeats this for each display and language.
 */
#include "sweep_fixture.h"

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <set>

#include "analyzer/reagent.h"
#include "analyzer/screens/reagent_sel.h"
#include "analyzer/screens/reagent_vol_dlg.h"
#include "analyzer/screens/stop_dlg.h"
#include "app/screens/bak_recover.h"
#include "app/screens/main_menu_texts.h"
#include "app/screens/statistic_dlg.h"
#include "app/screens/sys_info_sel.h"
#include "app/screens/sys_log_screen.h"
#include "app/screens/user_logon.h"
#include "app/screens/vantorium_dlg.h"
#include "calibration/cali_sel.h"
#include "calibration/calib_auto.h"
#include "calibration/calib_auto_set.h"
#include "calibration/calib_manual.h"
#include "calibration/manual_screen.h"
#include "controls/small_widgets.h"
#include "history/history_graphics.h"
#include "history/history_list.h"
#include "history/history_list_find.h"
#include "history/history_sel.h"
#include "history/history_sort_jump.h"
#include "lis/screens/comm_set.h"
#include "lis/screens/commu_sel.h"
#include "lis/screens/dlg_lis.h"
#include "lis/screens/ser_send.h"
#include "measurement/patient/adjust_graph.h"
#include "measurement/patient/person_info.h"
#include "measurement/patient/set_user_value.h"
#include "measurement/screen/sample_test_screen.h"
#include "printing/print_items_set.h"
#include "qc/lj_qc_graph.h"
#include "qc/lj_qc_list.h"
#include "qc/lj_qc_para_set.h"
#include "qc/lj_qc_set.h"
#include "qc/qc_file_sel.h"
#include "qc/qc_print_style.h"
#include "qc/qc_run_screen.h"
#include "qc/qc_sel.h"
#include "qc/xb_qc_graph.h"
#include "qc/xb_qc_list.h"
#include "qc/xb_qc_set.h"
#include "qc/xr_qc_graph.h"
#include "qc/xr_qc_list.h"
#include "qc/xr_qc_set.h"
#include "service/back_door.h"
#include "service/back_door2.h"
#include "service/engineering_adjust.h"
#include "service/mech_check_dlg.h"
#include "service/service_page.h"
#include "service/service_sel.h"
#include "service/valves_check_dlg.h"
#include "settings/dept_set.h"
#include "settings/doctor_set.h"
#include "settings/limits_screen.h"
#include "settings/other_sys_set.h"
#include "settings/paras_unit.h"
#include "settings/set_soak_freq.h"
#include "settings/sys_set.h"
#include "analyzer/sequences/process_values.h"
#include "app/setup/program_setup.h"
#include "controls/skin_loader.h"
#include "controls/xp_button.h"
#include "core/layout.h"
#include "core/screen_registry.h"
#include "core/value_format.h"
#include "frame_check.h"
#include "filled_label_check.h"
#include "grid_check.h"
#include "ink_check.h"
#include "label_check.h"
#include "mark_check.h"
#include "skin_check.h"
#include "measurement/zentil_call.h"
#include "platform/ui/app.h"
#include "platform/ui/controls/controls.h"
#include "platform/ui/dialog.h"
#include "platform/ui/draw/dc.h"
#include "platform/ui/message_box.h"
#include "platform/ui/resources.h"

namespace fs = std::filesystem;

namespace {

// Whether a caption laid out as the button lays it out (centred, broken only between words)
// stays inside `width` x `height` in `font`. Measured here on a scratch bitmap of our own.
std::string CaptionProblem(const std::string& text, const draw::Font& font, int width, int height) {
  // The bitmap only carries a device context for measuring: with the calc-rect flag, DrawText
  // writes the text's extent into the rectangle, so the bitmap's 4x4 size does not limit the
  // result.
  draw::Bitmap scratch = draw::Bitmap::Create(4, 4, draw::kWhite);
  draw::DC dc(scratch);
  dc.SelectFont(font);
  size_t pos = 0;
  // Splits on spaces and line breaks, and measures each word on its own line. A word wider than
  // the room cannot be wrapped, so it is reported first. For "QC 10": pos 0 finds end 2 and the
  // word "QC", then pos 3 finds no separator, measures "10" and stops. A leading, trailing or
  // doubled separator gives an empty word, which is skipped.
  while (pos <= text.size()) {
    const size_t end = text.find_first_of(" \n", pos);
    const std::string word = text.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
    if (!word.empty()) {
      draw::Rect r(0, 0, width, 0);
      dc.DrawText(word, &r, draw::kDtSingleLine | draw::kDtCalcRect);
      if (r.Width() > width)
        return "word \"" + word + "\" is " + std::to_string(r.Width()) + " px wide, room " + std::to_string(width);
    }
    if (end == std::string::npos) break;
    pos = end + 1;
  }
  // Lays out the whole caption with centring and word breaks, starting from height 0 so that the
  // measurement fills in the height. A block taller than the room means too many lines for the
  // face.
  draw::Rect block(0, 0, width, 0);
  dc.DrawText(text, &block, draw::kDtCenter | draw::kDtWordBreak | draw::kDtCalcRect);
  if (block.Width() > width || block.Height() > height)
    return "caption block " + std::to_string(block.Width()) + "x" + std::to_string(block.Height()) + " in room " +
           std::to_string(width) + "x" + std::to_string(height);
  return {};
}

// A window partly off the display: the operator cannot see or touch that part.
void CheckOnDisplay(const std::string& what, const ui::Rect& r, std::vector<std::string>& out) {
  // Zero-sized windows are skipped. Right and bottom are exclusive, so on an 800x480 display a
  // rectangle with right 800 and bottom 480 still fits.
  const ui::Size display = ui::GetScreenSize();
  if (r.Width() > 0 && r.Height() > 0 && (r.left < 0 || r.top < 0 || r.right > display.cx || r.bottom > display.cy))
    out.push_back(what + " at " + std::to_string(r.left) + "," + std::to_string(r.top) + " " +
                  std::to_string(r.Width()) + "x" + std::to_string(r.Height()) + " lies off the display " +
                  std::to_string(display.cx) + "x" + std::to_string(display.cy));
}

// Visits only visible controls, and skips a hidden control's whole subtree. Each control is tested
// against both the display and the screen's rectangle, and its position is reported relative to
// the screen.
void CheckTree(ui::Window* screen, ui::Window* w, std::vector<std::string>& out) {
  for (ui::Window* c : w->Children()) {
    if (!c->IsWindowVisible()) continue;
    const ui::Rect r = c->GetWindowRect();
    const ui::Rect s = screen->GetWindowRect();
    CheckOnDisplay(DescribeControl(c), r, out);
    if (r.Width() > 0 && r.Height() > 0 && (r.left < s.left || r.top < s.top || r.right > s.right || r.bottom > s.bottom))
      out.push_back(DescribeControl(c) + " at " + std::to_string(r.left - s.left) + "," + std::to_string(r.top - s.top) + " " +
                    std::to_string(r.Width()) + "x" + std::to_string(r.Height()) + " lies outside the screen " +
                    std::to_string(s.Width()) + "x" + std::to_string(s.Height()));
    if (auto* b = dynamic_cast<CXPButton*>(c); b && b->arrowStyle == 0 && !b->GetWindowText().empty()) {
      // Three pixels clear of the sides and one of top and bottom: a caption on the face's rim
      // reads as clipped.
      const ui::Rect client = b->GetClientRect();
      // Example: a client area of 80x40 gives a room of 74x38. An empty result means the caption
      // fits.
      const std::string p = CaptionProblem(b->GetWindowText(), b->captionFont, client.Width() - 6, client.Height() - 2);
      if (!p.empty()) out.push_back(DescribeControl(c) + ": " + p);
    }
    CheckTree(screen, c, out);
  }
}


// The buttons that act once per double tap, per screen, box or page: those that start a board
// operation, a print, a send, a save or a delete, or open a screen (a menu's buttons, Help, the keyboard).
// Every other button takes every tap: steppers (Last, Next, the page and chart arrows, the blood
// mode), switches, Exit and Cancel, an OK that only closes or picks. A class stands for
// the screens derived from it.
struct ActsOnceEntry {
  // Matches through dynamic_cast, so an entry also matches every class derived from its type.
  std::function<bool(ui::Window*)> is;
  std::vector<int> ids;
  bool allThere = true;  // false: each instance (a page) has some of them
};
// Builds an entry whose test matches any window of type T or a type derived from it.
template <class T>
ActsOnceEntry On(std::vector<int> ids, bool allThere = true) {
  return {[](ui::Window* w) { return dynamic_cast<T*>(w) != nullptr; }, std::move(ids), allThere};
}
// Run(100, 3) gives {100, 101, 102}. A count of 0 gives an empty list.
std::vector<int> Run(int first, int count) {
  std::vector<int> ids;
  for (int i = 0; i < count; ++i) ids.push_back(first + i);
  return ids;
}

const std::vector<ActsOnceEntry>& ActsOnceLists() {
  using namespace analyzer;
  using namespace calibration;
  using namespace qc;
  using namespace service;
  using namespace settings;
  // Built once, on the first call. CheckTaps takes the first entry whose class matches. An entry
  // for a base class placed before an entry for its derived class would therefore hide the derived
  // one.
  static const std::vector<ActsOnceEntry> lists = {
      // the application core
      On<CVantoriumDlg>({IDC_MENU_SHUTDOWN, IDC_MENU_TEST, IDC_MENU_SETTING, IDC_MENU_RESULTS, IDC_MENU_SERVICE,
                         IDC_MENU_SYSINFO, IDC_MENU_CALIBRATION, IDC_MENU_QC, IDC_MENU_ABOUT}),
      On<CSysInfoSel>({IDC_SYSINFO_STATUS, IDC_SYSINFO_STATISTIC, IDC_SYSINFO_LOG}),
      On<CStatistic>({IDC_STAT_RESET}),
      On<CSysLog>({IDC_SYSLOG_PRINT, IDC_SYSLOG_DELETE}),
      On<CBakRecover>({ui::IDOK, IDC_BAK_BROWSE, IDC_BAK_KEYBOARD}),
      On<CUserLogon>({IDC_LOGON_KEYBOARD}),
      // the analyzer's screens
      On<CReagentSel>({CReagentSel::kAllId, CReagentSel::kDiluentId, CReagentSel::kLyseId, CReagentSel::kCleanserId}),
      On<CReagentVolDlg>({ui::IDOK, CReagentVolDlg::kKeyboardId}),
      On<CStop>({ui::IDOK}),
      // calibration
      On<CCaliSel>({IDC_CALISEL_MANUAL, IDC_CALISEL_AUTO}),
      On<CCalibAuto>({IDC_CA_SETTING, IDC_CA_DELETE, IDC_CA_SAVE, IDC_CA_DILUENT, IDC_CA_HELP}),
      On<CCalibAutoSet>({ui::IDOK, IDC_CAS_SAVE, IDC_CAS_DELETE, IDC_CAS_HELP, IDC_CAS_KEYBOARD}),
      On<CCalibManual>({IDC_CM_SAVE, IDC_CM_PRINT, IDC_CM_KEYBOARD, IDC_CM_SET_DEFAULT}),
      On<CManualScreen>({IDC_CM_SAVE, IDC_CM_PRINT, IDC_CM_KEYBOARD}),
      On<CPLT>({IDC_PLT_KEYBOARD}),
      // results
      On<CHistoryGraphics>({IDC_HG_PRINT, IDC_HG_PROFILE, IDC_HG_ADJUST}),
      On<CHistoryList>({IDC_HL_SELECT, IDC_HL_SEND, IDC_HL_PRINT, IDC_HL_DETAIL, IDC_HL_DELETE, IDC_HL_SEARCH}),
      On<CHistoryListFind>({IDC_HF_KEYBOARD}),
      On<CHistoryJump>({IDC_HJUMP_KEYBOARD}),
      On<CHistorySel>({IDC_HS_KEYBOARD}),
      // LIS
      On<CCommSet>({ui::IDOK}),
      On<CCommuSel>({ui::IDOK, IDC_COMMU_SETUP}),
      On<CDlgLis>({ui::IDOK, IDC_LIS_KEYBOARD}),
      On<CSerSend>({IDC_SEND_SEND}),
      // measurement
      On<CAdjustGraph>({ui::IDOK, IDC_AG_RECOVER}),
      On<CPersonInfo>({ui::IDOK, IDC_PI_SAVE, IDC_PI_KEYBOARD}),
      On<CSetUserValue>({ui::IDOK, IDC_SUV_KEYBOARD}),
      On<measurement::CSampleTest>({measurement::IDC_RETEST, measurement::IDC_DILUENT, measurement::IDC_PROFILE,
                                    measurement::IDC_PRINT, measurement::IDC_SERVICE}),
      On<CPrintItemsSet>({ui::IDOK}),
      // quality control
      On<CLJQCGraph>({IDC_LJG_PRINT, IDC_LJG_HELP}),
      On<CXBQCGraph>({IDC_XBG_PRINT}),
      On<CXRQCGraph>({IDC_XRG_PRINT}),
      On<CLJQCSet>({IDC_LJS_SAVE, IDC_LJS_SEND, IDC_LJS_RULES, IDC_LJS_ITEMS, IDC_LJS_DELETE, IDC_LJS_KEYBOARD}),
      On<CXBQcSet>({IDC_XBS_SAVE, IDC_XBS_ITEMS, IDC_XBS_SEND, IDC_XBS_DELETE, IDC_XBS_HELP, IDC_XBS_KEYBOARD}),
      On<CXBQCParaSet>({ui::IDOK}),
      On<CXRQCSet>({IDC_XRS_SAVE, IDC_XRS_SEND, IDC_XRS_DELETE, IDC_XRS_HELP, IDC_XRS_KEYBOARD}),
      On<CLJQCParaSet>({ui::IDOK}),
      On<CWestgard>({ui::IDOK}),
      On<CLJQCList>({IDC_LJ_LIST_SEND, IDC_LJ_LIST_DELETE, IDC_LJ_LIST_HELP}),
      On<CXRQCList>({IDC_XR_LIST_SEND, IDC_XR_LIST_DELETE, IDC_XR_LIST_HELP}),
      On<CXBQCList>({IDC_XB_LIST_SEND, IDC_XB_LIST_DELETE, IDC_XB_LIST_HELP}),
      On<QcRunScreen>({IDC_QC_RUN_HELP, IDC_QC_RUN_DELETE}),
      On<CQCPrintStyle>({ui::IDOK}),
      On<CQCFileSel>(Run(IDC_QC_FILE1, 20)),
      On<CQCSelPage>({IDC_LJ_SETTINGS, IDC_LJ_RUN, IDC_LJ_LIST, IDC_LJ_GRAPH, IDC_XB_SETTINGS, IDC_XB_LIST, IDC_XB_GRAPH,
                      IDC_XR_SETTINGS, IDC_XR_RUN, IDC_XR_LIST, IDC_XR_GRAPH},
                     false),  // the three pages' buttons
      // service
      On<CServiceSel>({CServiceSel::kPrimeId, CServiceSel::kDrainChambersId, CServiceSel::kCleanChambersId,
                       CServiceSel::kDrainPipelineId, CServiceSel::kBackFlushId, CServiceSel::kPulseId,
                       CServiceSel::kRemoveBlockageId, CServiceSel::kResetId, CServiceSel::kSoakId,
                       CServiceSel::kReplaceId, CServiceSel::kStopUseId, CServiceSel::kMechanicsId,
                       CServiceSel::kDebugId, CServiceSel::kAdjustId}),
      On<CService>({1629, 1630, 1631, 1632, 1633, CService::kResetId, CService::kTestStartId, CService::kTestStopId,
                    CService::kPressureSendId, CService::kKeyboardId}),
      On<CBackDoor>({CBackDoor::kOutsideTestId, CBackDoor::kInsideTestId, CBackDoor::kSaveId}),
      On<CBackDoor2>({CBackDoor2::kExplorerId, CBackDoor2::kRecoveryId, CBackDoor2::kBackupId,
                      CBackDoor2::kUpdateBackId, CBackDoor2::kUpdateFrontId}),
      On<CEngineeringAdjust>({CEngineeringAdjust::kUpdateId, CEngineeringAdjust::kSetDefaultId,
                              CEngineeringAdjust::kKeyboardId}),
      On<CMechCheckDlg>({CMechCheckDlg::kNeedleId, CMechCheckDlg::kCarriageId, CMechCheckDlg::kLiquidSyringeId,
                         CMechCheckDlg::kPressureSyringeId, CMechCheckDlg::kValvesId}),
      On<CValvesCheckDlg>(Run(CValvesCheckDlg::kFirstValveId, 12)),  // the eleven valves and All Valves
      // settings
      On<CLimitsScreen>({IDC_LIM_SEND, IDC_LIM_SAVE, IDC_LIM_HELP, IDC_LIM_KEYBOARD}),
      On<CDeptSet>({IDC_DEPT_APPEND, IDC_DEPT_MODIFY, IDC_DEPT_DELETE, IDC_DEPT_KEYBOARD}),
      On<CDoctorSet>({IDC_DOC_APPEND, IDC_DOC_MODIFY, IDC_DOC_DELETE, IDC_DOC_KEYBOARD}),
      On<COtherSysSet>({IDC_OS_LOG, IDC_OS_COMMUNICATION, IDC_OS_UNITS, IDC_OS_SOAK, IDC_OS_NORMAL, IDC_OS_PANIC,
                        IDC_OS_DEPT, IDC_OS_DOCTOR}),
      On<CParasUnit>({ui::IDOK}),
      On<CSetSoakFreq>({ui::IDOK, IDC_SOAK_KEYBOARD}),
      On<CSysSet>({IDC_SS_SAVE, IDC_SS_OTHER, IDC_SS_TOUCH, IDC_SS_HELP, IDC_SS_ITEMS_SET, IDC_SS_PRINTER_PROPS,
                   IDC_SS_KEYBOARD}),
  };
  return lists;
}

// The buttons of each dialog in the screen's tree (the screen, a box, a page of it) against its
// list: a listed button acts once per double tap, every other one takes every tap, and every
// listed button is there.
void CheckTaps(ui::Window* w, std::vector<std::string>& out) {
  // Only dialogs carry a list. For any other window, only the recursion over direct dialog
  // children at the end applies.
  if (dynamic_cast<ui::Dialog*>(w)) {
    const ActsOnceEntry* entry = nullptr;
    for (const ActsOnceEntry& e : ActsOnceLists())
      if (!entry && e.is(w)) entry = &e;
    // With no entry for this dialog, listed stays null. Every button then counts as not listed, so
    // each one must take every tap.
    const std::vector<int>* listed = entry ? &entry->ids : nullptr;
    std::set<int> seen;
    std::function<void(ui::Window*)> walk = [&](ui::Window* p) {
      for (ui::Window* c : p->Children()) {
        if (dynamic_cast<ui::Dialog*>(c)) continue;  // a page: checked against its own list
        if (auto* b = dynamic_cast<ui::Button*>(c)) {
          // Membership is by control id. The seen set records each listed id once, even when
          // several buttons share that id.
          const bool once = listed && std::count(listed->begin(), listed->end(), b->GetDlgCtrlID()) > 0;
          if (once) seen.insert(b->GetDlgCtrlID());
          // Reports a mismatch in either direction: a listed button that takes every tap, or an
          // unlisted one that acts once.
          if (b->ActsOncePerDoubleTap() != once)
            out.push_back(DescribeControl(c) + (once ? " takes every tap; it starts something and should act once"
                                                     : " acts once per double tap; it should take every tap"));
        }
        walk(c);
      }
    };
    walk(w);
    // An entry shared by several pages has allThere false, because each page holds only some of
    // the ids. For such entries the missing-button report is skipped.
    if (entry && entry->allThere)
      for (int id : *listed)
        if (!seen.count(id))
          out.push_back("no button " + std::to_string(id) + " of those that act once is on the screen");
  }
  for (ui::Window* c : w->Children())
    if (dynamic_cast<ui::Dialog*>(c)) CheckTaps(c, out);
}
}  // namespace

// Findings come out in the order of the calls below. Without `shot`, the two pixel-based checks
// are left out.
std::vector<std::string> CheckScreen(ui::Window* screen, const draw::Bitmap* shot) {
  std::vector<std::string> out;
  CheckOnDisplay("the screen", screen->GetWindowRect(), out);
  CheckTree(screen, screen, out);
  CheckTaps(screen, out);
  for (std::string& p : CheckLabels(screen, shot)) out.push_back(std::move(p));
  for (std::string& p : CheckButtonSkins(screen, shot)) out.push_back(std::move(p));
  for (std::string& p : CheckButtonRows(screen)) out.push_back(std::move(p));
  for (std::string& p : CheckMarkCaptions(screen)) out.push_back(std::move(p));
  for (std::string& p : CheckLabelSizes(screen)) out.push_back(std::move(p));
  for (std::string& p : CheckGridTexts(screen)) out.push_back(std::move(p));
  for (std::string& p : CheckGroupFrames(screen)) out.push_back(std::move(p));
  if (shot) {
    for (std::string& p : CheckFilledLabels(screen, *shot)) out.push_back(std::move(p));
    for (std::string& p : CheckInk(screen, *shot)) out.push_back(std::move(p));
  }
  return out;
}

// The settings are saved first so that TearDown can restore them after this test changes them.
void ScreenSweep::SetUp() {
  saved_ = AppSettings;
  program_ = std::make_unique<support::ScratchProgramFolder>("quorvex_sweep_");
  AppSettings.ProgramFolder = program_->folder();
  AppSettings.ProductName = "QX-4150";
  AppSettings.UserLevel = 3;  // every screen open
  // Resets the analyzer's global counters, soak state and reagent data, so that values left by an
  // earlier test do not change what the screens show.
  analyzer::SampleCounters = {};
  analyzer::Soak = {};
  analyzer::Soak.IsOpenSoakTips = 0;
  analyzer::Reagents().volumes() = analyzer::ReagentVolumes{};
  analyzer::Reagents().volumes().DiluentVol = 5000.0f;
  analyzer::Reagents().volumes().LyseVol = 500.0f;
  analyzer::Reagents().volumes().CleanerVol = 500.0f;
  analyzer::Reagents().SetStore(nullptr);
  UnitDecimals = {2, 1, 2, 0, 1, 1, 1, 0, 1, 1, 0, 1, 3, 1};
  support::ExecSql("update SysSetting set IsOpenSoakTips=0, AutoCleanTime=0, Printer=0");
  // The product texts the program ships (the About box's version captions in each language) and
  // the algorithm library in the program folder, where the installed program finds them by name.
  fs::create_directories(program_->path() / "ProduceInfo");
  // std::filesystem::copy_file throws when the source is missing or the target already exists. The
  // scratch folder is new for each SetUp, so only a missing source fails here.
  fs::copy_file(fs::path(QUORVEX_SOURCE_DIR) / "resources/ProduceInfo/Produceinfo.ver",
                program_->file("ProduceInfo/Produceinfo.ver"));
  fs::copy_file(support::BuiltZentilPath(), program_->file("libZentil.so"));
  measurement::SetZentilLibraryPath(support::BuiltZentilPath());
  boardsim::SimulatorOptions o;
  o.board.noise = false;
  sim_ = std::make_unique<boardsim::Simulator>(o);
  // A fatal failure here returns from SetUp, and the test body is then not run. The device path is
  // exported only after the simulator has started, because the path comes from the running
  // simulator.
  ASSERT_TRUE(sim_->Start().ok());
  ::setenv("QUORVEX_COM4", sim_->DevicePath().c_str(), 1);
}

// Undoes SetUp roughly in reverse order. The driver is stopped only if Show started it.
void ScreenSweep::TearDown() {
  if (started_) ui::TestDriver::Stop();
  started_ = false;
  if (sim_) sim_->Stop();
  ::unsetenv("QUORVEX_COM4");
  ui::SetMessageBoxHandler({});
  ui::SetStaticTextFitter({});
  measurement::SetZentilLibraryPath("");
  // The saved settings are restored before the shared font is set up again, so the font is rebuilt
  // from the restored values and not from the last language swept.
  AppSettings = saved_;
  InitSharedDialogFont();
  program_.reset();
}

// The language, scale and screen size are written before InitSharedDialogFont and before the
// driver starts. `display` is kept by pointer, so it must outlive the sweep that follows.
void ScreenSweep::Show(const SweepDisplay& display, int language) {
  AppSettings.LanguageIndex = static_cast<uint8_t>(language);
  AppSettings.LayoutScale = display.scale;
  AppSettings.LargeScreen = static_cast<uint8_t>(display.large);
  InitSharedDialogFont();
  if (started_) ui::TestDriver::Stop();
  display_ = &display;
  ASSERT_TRUE(ui::TestDriver::Start(display.width, display.height));
  started_ = true;
  // Each restart clears the resources, then registers the skin bitmaps and installs the program
  // screens again.
  ui::Resources::Clear();
  RegisterSkinBitmaps("/nonexistent/");
  InstallProgramScreens();
}

// Adds a non-fatal failure, so the sweep goes on. The count lets Sweep tell whether this case
// added findings.
void ScreenSweep::Finding(const std::string& where, const std::string& what) {
  ++findings_;
  ADD_FAILURE() << where << ": " << what;
}

// `open` runs on the script side and sets `done` once it returns. The second function drives the
// UI, inspects the screen and closes it.
void ScreenSweep::Sweep(const std::string& where, const std::function<void()>& open,
                        const std::function<void(ui::TestDriver&, ui::Window*, const draw::Bitmap&)>& more) {
  const int before = findings_;
  bool opened = false;
  std::atomic<bool> done{false};
  const bool ok = d.RunScript([&] {
    open();
    done = true;
  }, [&](ui::TestDriver& s) {
    // The screen, once the boxes it raises on opening are answered.
    ui::Window* screen = nullptr;
    // Up to six rounds. Each round waits up to 3000 for an active window or for `open` to finish,
    // then lets 300 pass before taking the active window. A message box is checked and dismissed,
    // and the next round looks again. The first non-box window becomes the screen.
    for (int round = 0; round < 6 && !screen; ++round) {
      s.RunUntil([&] { return done || ui::Window::GetActiveWindow() != nullptr; }, 3000);
      if (done) break;
      s.Advance(300);
      ui::Window* top = s.ActiveWindow();
      if (!top) break;
      if (top->IsMessageBox()) {
        opened = true;  // a box on its own is what some cases open
        std::vector<std::string> problems;
        // The predicate does the check and returns true at once, so the check runs a single time
        // inside RunUntil.
        s.RunUntil([&] {
          if (commonChecks_) problems = CheckScreen(top);
          return true;
        });
        for (const std::string& p : problems) Finding(where + " message box \"" + s.MessageBoxText() + "\"", p);
        ui::Window* first = nullptr;
        for (ui::Window* c : top->Children())
          if (!first && c->ClassName() == "Button" && c->IsWindowVisible() && c->IsWindowEnabled()) first = c;
        if (!first || !s.Press(first)) break;
        continue;
      }
      screen = top;
      opened = true;
    }
    if (!screen) return;
    // The picture and the controls it is checked against taken at once: a live value that changes
    // after the picture would otherwise be looked for where it was not drawn yet.
    draw::Bitmap shot;
    std::vector<std::string> problems;
    s.RunUntil([&] {
      shot = s.Screen();
      if (commonChecks_) problems = CheckScreen(screen, &shot);
      return true;
    });
    for (const std::string& p : problems) Finding(where, p);
    // A picture is saved only for a case that added findings, or for every case when the
    // environment variable is set. It is named after `where`.
    if (findings_ != before || std::getenv("QUORVEX_SWEEP_PNG")) {
      const fs::path dir = fs::current_path() / "png" / "sweep";
      fs::create_directories(dir);
      shot.SavePng((dir / (where + ".png")).string());
    }
    // The caller's extra checks get the same picture the common checks used.
    if (more) more(s, screen, shot);
    // A long name or value in each row or column of labels: the rows draw smaller, and every
    // other control stays drawn.
    if (commonChecks_ && display_ && display_->width < 1024 && screen->IsWindow())
      CheckAfter(where, "long_texts", s, screen, [&] { return LengthenLabelGroups(screen) > 0; });
    // End it, and whatever it opens or asks on the way out.
    for (int round = 0; round < 8; ++round) {
      bool more_left = false;
      s.RunUntil([&] {
        ui::Window* top = ui::Window::GetActiveWindow();
        if (top && top->IsMessageBox()) {
          more_left = true;
          return true;
        }
        if (auto* dlg = dynamic_cast<ui::Dialog*>(top ? top->GetTopLevel() : nullptr)) {
          if (!dlg->IsEnded()) dlg->EndDialog(ui::IDCANCEL);
          more_left = true;
        }
        return true;
      });
      if (!more_left || done) break;
      if (ui::Window* box = s.MessageBox()) {
        for (ui::Window* c : box->Children())
          if (c->ClassName() == "Button" && c->IsWindowVisible()) {
            s.Press(c);
            break;
          }
      }
      s.Advance(2000);
    }
  });
  // The script's result is false when the screen never closed. A case where neither a screen nor a
  // box came up is reported separately.
  EXPECT_TRUE(ok) << where << ": the screen did not end";
  EXPECT_TRUE(opened) << where << ": no screen came up";
}

// Applies `change` on the UI side, and does nothing more if it reports no change. After a change,
// only CheckInk runs, on a new picture. The picture is saved as where_what.
void ScreenSweep::CheckAfter(const std::string& where, const std::string& what, ui::TestDriver& s, ui::Window* screen,
                             const std::function<bool()>& change) {
  bool changed = false;
  s.RunUntil([&] {
    changed = change();
    return true;
  });
  if (!changed) return;
  draw::Bitmap shot;
  std::vector<std::string> problems;
  s.RunUntil([&] {
    shot = s.Screen();
    if (screen->IsWindow()) problems = CheckInk(screen, shot);
    return true;
  });
  for (const std::string& p : problems) Finding(where + " " + what, p);
  if (!problems.empty() || std::getenv("QUORVEX_SWEEP_PNG")) {
    const fs::path dir = fs::current_path() / "png" / "sweep";
    fs::create_directories(dir);
    shot.SavePng((dir / (where + "_" + what + ".png")).string());
  }
}

// Every case is named name_language_display, and that name appears in each finding and in the
// picture's file name.
void ScreenSweep::SweepRegistered(const std::string& name) {
  // The start-up and shutdown screens end by themselves once the board has answered their
  // sequence; with the board silent they stay up as the operator sees them, mid-sequence.
  const bool silent = name == "CSysStart" || name == "CSysClose";
  sim_->SetSilent(silent);
  for (const SweepDisplay& display : kSweepDisplays)
    for (int lang = 0; lang < 5; ++lang) {
      Show(display, lang);
      Sweep(name + "_" + kSweepLanguages[lang] + "_" + display.name, [&] { RunScreen(name); });
    }
  sim_->SetSilent(false);
}
