#include "app/screens/vantorium_app.h"

#include "analyzer/board_port.h"
#include "analyzer/raw_rewrite_queue.h"
#include "analyzer/raw_test_data.h"
#include "analyzer/raw_test_data_rewrite.h"
#include "analyzer/sequences/shutdown_sequence.h"
#include "analyzer/serial_port.h"
#include "core/startup_notices.h"
#include "core/store_waits.h"
#include "core/ado_conn.h"
#include "core/app_settings.h"
#include "core/app_startup.h"
#include "core/app_ui.h"
#include "core/dialog_layout.h"
#include "core/layout.h"
#include "controls/screen_common.h"
#include "core/screen_registry.h"
#include "app/screens/backup_files.h"
#include "app/screens/cut_off_work.h"
#include "app/screens/vantorium_dlg.h"
#include "core/write_log.h"
#include "controls/message_box_dlg.h"
#include "lis/hl7_model.h"
#include "lis/lis_link.h"
#include "measurement/count_note.h"
#include "measurement/result_courier.h"
#include "measurement/retest_keep.h"
#include "platform/sys/clock.h"
#include "platform/sys/program_dir.h"
#include "platform/ui/app.h"
#include "platform/ui/message_box.h"
#include "printing/print_line.h"
#include "printing/print_notice.h"
#include "printing/thermal_printer.h"

#include <cstdio>

namespace {
// How long the end of the program waits for the reports still printing: a job's calls to the
// printing system each give up within seconds, so a job that takes longer is held by something
// that may not come back.
constexpr int64_t kPrintJobsEndLimitMs = 30000;
}  // namespace

CVantoriumApp::CVantoriumApp() = default;
CVantoriumApp::~CVantoriumApp() {
  SetHeldStoreLock(nullptr);
  LetGoOfHeldStoreFileLocks(fileLocks_.get());
  if (helpKey_ >= 0) RemoveHelpKey(helpKey_);
}

std::unique_ptr<StoreFileLocks> CVantoriumApp::HandOverStoreFileLocks() {
  LetGoOfHeldStoreFileLocks(fileLocks_.get());
  auto locks = std::move(fileLocks_);
  fileLocks_ = std::make_unique<StoreFileLocks>();
  return locks;
}

bool InstallCrashDumpFilter() { return InstallCrashDumps(); }

bool CVantoriumApp::InitInstance() {
  steps.clear();
  usesFolder_ = false;
  CheckScreenSize();
  steps.push_back("screen");
  if (!AcquireSingleInstance(instance_, lockFolder)) {
    steps.push_back("second-instance");
    return false;
  }
  steps.push_back("single-instance");
  // A program of another session or user on the same program folder would name this one's count
  // in progress as lost and book it shut down: this one ends instead, and says why, in the
  // operator's language (the one the other program noted in the lock, else read from its store,
  // which is not written to).
  const std::string ownLockFile = sys::ProgramDir() + kStoreLockName + ".lock";
  const std::string lockFile = ownLockFile;
  StoreLock lock = AcquireStoreLock(storeLock_, sys::ProgramDir());
  // The store and the raw files are locked on the files themselves: a program of another folder
  // reaching them (a hard link, a symbolic link, a bind mount) is another copy using this data.
  std::string refusedFile;
  if ((lock == StoreLock::kTaken || lock == StoreLock::kUnprotected) &&
      fileLocks_->Take(sys::ProgramDir(), &refusedFile) == StoreLock::kInUse)
    lock = StoreLock::kInUse;
  const std::string reason = storeLock_.Reason();
  if (lock != StoreLock::kTaken && lock != StoreLock::kUnprotected) {
    // Each told as what it is: only a lock another program holds is called another program.
    struct Why {
      const char* step;
      std::string log;
    };
    // What is in use: the folder whose lock another program holds, or the file it holds.
    const std::string inUse = refusedFile.empty() ? lockFile.substr(0, lockFile.rfind('/') + 1) : refusedFile;
    const Why why = lock == StoreLock::kInUse
                        ? Why{"store-in-use", "another program uses the data of " + inUse}
                    : lock == StoreLock::kNotAFile ? Why{"store-lock-not-a-file", lockFile + " is not a plain file"}
                    : lock == StoreLock::kUnopenable
                        ? Why{"store-lock-unopenable", lockFile + " cannot be opened: " + reason}
                        : Why{"store-read-only", sys::ProgramDir() + " is read-only"};
    steps.push_back(why.step);
    WriteLog("Quorvex: " + why.log + "; this one ends", "");
    // The holder's own note of its language is read only from a lock it holds: another file
    // under the lock's name may be anything. A program holding the files from another folder
    // notes it in that folder's lock, which this one cannot find: the store tells its language.
    TakeLanguageOfATurnedAwayProgram(lock == StoreLock::kInUse && refusedFile.empty() ? lockFile : std::string(),
                                     DatabasePath());
    const int l = AppSettings.LanguageIndex;
    DoMessageBox(lock == StoreLock::kInUse        ? StoreInUseText(l, inUse)
                 : lock == StoreLock::kNotAFile   ? StoreLockNotAFileText(l, lockFile)
                 : lock == StoreLock::kUnopenable ? StoreLockUnopenableText(l, lockFile, reason)
                                                  : StoreReadOnlyText(l, sys::ProgramDir()),
                 ui::MB_ICONEXCLAMATION, 0);
    return false;
  }
  usesFolder_ = true;
  SetHeldStoreLock(&storeLock_);
  // From here on whatever replaces the store or a raw file (a cut restore finished below, the
  // start-up's sweep, a delete's rewrite, Data Recovery) moves these locks onto the new file.
  SetHeldStoreFileLocks(fileLocks_.get(), sys::ProgramDir());
  // The screens, the message box, the labels' fitting and the store's error boxes are in place
  // already (InstallProgramScreens, made by the program before this).
  helpKey_ = InstallHelpKey();
  if (helpKey_ < 0) DoMessageBox("RegisterHotKey error!", ui::MB_ICONEXCLAMATION, 0);
  steps.push_back("help-key");

  // A restore whose switch was cut off is finished before the settings or the store are read,
  // so they never start on new raw files with the old store; told with a backup cut off once the
  // operator's language is known.
  const CutOffWork cutOff = SettleCutOffWork(sys::ProgramDir());
  ClearStaleBackupStaging(sys::ProgramDir());
  steps.push_back("restore");

  CADOConn conn;
  RunCoreStartup(conn);
  // A store this start made is locked as the others are.
  LockReplacedStoreFiles();
  // The language the start-up settled, for a program of another user that finds the store in use.
  NoteOperatorLanguage();
  steps.push_back("core");
  if (StoreLeftAsItIs()) steps.push_back("store-left-as-is");
  // Told once the store has given the operator's language.
  if (lock == StoreLock::kUnprotected) {
    DoMessageBox(StoreUnprotectedText(AppSettings.LanguageIndex, ownLockFile), ui::MB_ICONEXCLAMATION, 0);
    steps.push_back("store-unprotected");
  }

  // A delete or purge of raw records cut off last time is finished (or, before its commit,
  // undone) before the LIS link, the start-up purge or a count can use the files.
  std::string rawError;
  if (!analyzer::RecoverRawRewrite(AppSettings.ProgramFolder, &rawError))
    WriteLog("Finishing the rewrite of the raw-data files failed: " + rawError, "");
  // A retest cut off before its row was written gives the earlier result its own record back
  // (or names it), before anything draws, prints or sends it. Not on a store left as it is: the
  // kept record waits for a start on a sound store.
  if (conn.IsConnected() && !StoreLeftAsItIs())
    for (const std::string& text :
         measurement::SettleRetestKeep(conn, AppSettings.ProgramFolder, AppSettings.LanguageIndex))
      TellAtStartupEnd(text);
  steps.push_back("raw-files");

  // The LIS link's three threads run from here until the program ends.
  lis::StartLisThreads();
  steps.push_back("lis-link");

  RunScreen("CSysStart");
  steps.push_back("start-up-screen");
  // In the language the start-up screen settled (the edition's, not only the store's).
  TellCutOffWork(conn, cutOff);
  // What the start-up's sweep could not do (the oldest results kept, the raw files not rewritten).
  for (const std::string& notice : TakeStartupNotices()) DoMessageBox(notice, ui::MB_ICONEXCLAMATION, 0);
  // Reports handed to a printer in an earlier run and not seen printed (one whose hand-over the
  // run's end cut off, one that has come to wait or ended unprinted since) are told now, once,
  // where the operator looks, even when nothing is printed in this run. The look asks the print
  // server, so it runs on the print line, not here; each of its calls gives up within seconds.
  // So are the reports the last run's end left (told in its system log then).
  BeginNotices();
  QueuePrintJob(ui::WindowHandle{}, [language = AppSettings.LanguageIndex] { TellFollowedJobs(language); });

  // What a kill or a power cut in the middle of a crash-safe write left of its temporary file.
  DropReplaceLeftovers({DatabasePath(), sys::ProgramFile("Setting.ini"), AppSettings.ProgramFolder + measurement::kCountNoteFile,
                        AppSettings.ProgramFolder + HEALTH_LEVEL_7::kControlCounterFile,
                        AppSettings.ProgramFolder + HEALTH_LEVEL_7::kControlCounterCopyFile,
                        AppSettings.ProgramFolder + analyzer::kRawIndexFile,
                        AppSettings.ProgramFolder + analyzer::kRawDataFile,
                        AppSettings.ProgramFolder + kRestoreSwitchMarker,
                        AppSettings.ProgramFolder + kBackupRunningMarker});
  // A result shown and then lost when the program last ended (killed, the power failed before
  // its row was stored, or the program ended while it counted), and each stored result whose
  // sending or automatic print that end left without its outcome, are named in the system log
  // now, in the language the start-up settled, and on the test screen when it opens.
  // (Not on a store left as it is: the note and the rows stay for a start on a sound store.)
  if (conn.IsConnected() && !StoreLeftAsItIs())
    measurement::NameWhatTheLastEndLeft(conn, AppSettings.ProgramFolder, AppSettings.LanguageIndex);

  if (!PrinterOpen(printerPort)) {
    if (const char* text = PrinterPortFailedText(AppSettings.LanguageIndex))
      DoMessageBox(text, ui::MB_ICONEXCLAMATION, 0);
    steps.push_back("printer-failed");
  } else {
    steps.push_back("printer");
  }

  boardPort_ = std::make_unique<analyzer::CSerialPort>();
  if (!boardPort_->Open(analyzer::ByteSink(), analyzer::kBoardPortNumber, analyzer::kBoardBaud,
                        analyzer::kBoardParity, analyzer::kBoardDataBits, analyzer::kBoardStopBits,
                        analyzer::kBoardEventMask, analyzer::kBoardWriteBufferSize)) {
    const int lang = AppSettings.LanguageIndex;
    if (lang == 0) {
      WriteLog(kBoardPortLogText, "");
      DoMessageBox(BoardPortFailedText(0), ui::MB_ICONEXCLAMATION, 0);
    } else if (const char* text = BoardPortFailedText(lang)) {
      DoMessageBox(text, ui::MB_OK, 0);
    }
    steps.push_back("board-port-failed");
  } else {
    steps.push_back("board-port");
  }

  conn.Disconnect();
  // The port stays open for the pause; the loop is served meanwhile, so a touch or a message
  // that comes then waits no longer than any other.
  if (boardCheckWaitMs > 0) ui::ServeFor(boardCheckWaitMs);
  boardPort_.reset();
  steps.push_back("board-port-released");

  steps.push_back("main-menu");
  CVantoriumDlg menu(nullptr);
  menu.DoModal();
  steps.push_back("main-menu-ended");
  return false;
}

int CVantoriumApp::ExitInstance() {
  if (helpKey_ >= 0) {
    RemoveHelpKey(helpKey_);
    helpKey_ = -1;
  }
  // A counted result is the courier's until it has been saved and handed on: the save in hand ends
  // first, however long the disk takes (the board counted the sample), so that its report and its
  // send are among those the print line and the LIS's end wait for below.
  measurement::TheResultCourier().Stop();
  // Reports still on the print line end before the thermal port closes and the program goes; one
  // held past the limit (a print server or a folder that does not answer) is left, and so are those
  // waiting behind it: each is told below, in the system log and at the next start.
  std::vector<LeftPrintJob> leftReports;
  if (!FinishPrintJobs(kPrintJobsEndLimitMs)) {
    WriteLog("Quorvex: a report was still printing when the program ended", "");
    leftReports = LeavePrintJobs();
  }
  PrinterClose();
  lis::StopLisThreads();
  // A delete's rewrite of the raw files still queued or running ends before the program does.
  analyzer::FinishRawRewrites();
  // A program that did not take the program folder's lock (another one holds it) ends without a
  // trace in the folder, however it is ended: the store and its system log are the other's.
  if (!usesFolder_) {
    AppSettings.PowerOffFlag = 0;
    return 0;
  }
  // The end's own rows are written on a thread of their own, waited for at most the limit of
  // their row in the store's waits: a disk that does not answer does not keep the program from
  // ending (a row it did not take is not stored; what was committed is kept).
  // A store left as it is gets nothing of the run, however it ends: the reports left are told in
  // the debug log and the note for the next start only.
  const int language = AppSettings.LanguageIndex;
  if (!StoreLeftAsItIs()) {
    const bool signalled = endedBySignal_;
    if (!RunStoreEndWork(
            [signalled, leftReports, language] {
              // What the print line found that no screen could tell any more (a look that ended as
              // the program did) goes to the system log: its notes already say it was told.
              LogUndeliveredNotices();
              TellReportsLeftAtEnd(leftReports, language, true);
              if (signalled) {
                CADOConn conn;
                analyzer::SaveOnTermination(conn);
              }
            },
            StoreWaitOf(StoreWait::ProgramEnd).limitMs)) {
      endRowsLeft_ = true;
      std::fprintf(stderr, "Quorvex: the program's disk did not take the end's rows within %lld ms\n",
                   static_cast<long long>(StoreWaitOf(StoreWait::ProgramEnd).limitMs));
    }
  } else {
    TellReportsLeftAtEnd(leftReports, language, false);
  }
  if (endedBySignal_) {
    AppSettings.PowerOffFlag = 0;
    return 0;
  }
  PowerOffIfRequested();
  return 0;
}

void CVantoriumApp::EndOnTimedRun() {
  if (!endedBySignal_) WriteLog("Quorvex: ended after the seconds asked for", "");
  endedBySignal_ = true;
  ui::PostQuitMessage(0);
}

void CVantoriumApp::EndOnSignal() {
  if (!endedBySignal_) WriteLog("Quorvex: ended by a termination signal", "");
  endedBySignal_ = true;
  ui::PostQuitMessage(0);
}

void CVantoriumApp::EndOnDisplayLost() {
  if (!endedBySignal_) WriteLog("Quorvex: ended because its display went away", "");
  endedBySignal_ = true;
  ui::PostQuitMessage(0);
}

bool CVantoriumApp::PreTranslateMessage(ui::Message& msg) {
  if (msg.message == ui::WM_HOTKEY && msg.wParam == 1) OpenHelp();
  return ui::PreTranslate(msg);
}

int CVantoriumApp::DoMessageBox(const std::string& prompt, unsigned type, unsigned helpId) {
  CMessageBox box(prompt, type, helpId, nullptr);
  return box.DoModal();
}

void CVantoriumApp::CleanUpStartupFiles() { ::CleanUpStartupFiles(); }
