// Quorvex: the workstation program of the analyzer. One window (full screen on the
// instrument); the board on COM4 and the thermal printer on COM3 (QUORVEX_COM4 and
// QUORVEX_COM3 name other devices, such as the simulators' pseudo-terminals).
//
//   Quorvex [--offscreen|--sdl] [--fullscreen] [--size WxH] [--screenshot file.png [--after S]] [--seconds S]
//
// The screen is the display's size (800x600 offscreen) unless --size names one; the screens are
// laid out for 640x480 and scaled by 1.25 on any other size.
// --screenshot saves the screen S seconds (default 3) after start; --seconds ends the program
// after S seconds (for scripted runs); both count in real time.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "controls/busy_work.h"
#include "core/ado_conn.h"
#include "core/onscreen_keyboard.h"
#include "core/store_waits.h"
#include "core/screen_registry.h"
#include "app/screens/vantorium_app.h"
#include "app/setup/program_end.h"
#include "app/setup/program_setup.h"
#include "measurement/screen/sample_globals.h"
#include "platform/sys/append_writer.h"
#include "platform/sys/program_dir.h"
#include "platform/sys/termination.h"
#include "platform/ui/app.h"
#include "platform/ui/test_driver.h"

namespace {

CVantoriumApp* RunningApp = nullptr;  // UI thread only

// The threads that post to the screen's thread, stopped (joined) before the window system shuts
// down. Never destroyed: a signal may come while the static objects are being destroyed.
Ticker& TimedActions = *new Ticker;
Ticker& EndOnSignal = *new Ticker;
Ticker& EndOnDisplayLost = *new Ticker;

// How long the end of the program waits for the serial trace and the debug log to reach a disk
// that does not answer.
constexpr int64_t kFileWriterEndLimitMs = 3000;
// How long it waits for a backup given up on a folder that did not answer.
constexpr int64_t kGivenUpWorkEndLimitMs = 3000;

// Posts the end (`end` of the app, then the quit) to the UI thread. False when there is no window
// system (yet, or any more) to post to.
bool PostEnd(void (CVantoriumApp::*end)()) {
  return ui::PostToUiThread([end] {
    if (RunningApp != nullptr) (RunningApp->*end)();
    ui::PostQuitMessage(0);
  });
}

}  // namespace

int main(int argc, char** argv) {
  // SIGTERM, SIGINT and SIGHUP end the program as its Exit path does (installed before any thread is
  // started, so that every thread leaves them to the handler's thread). The quit is posted
  // again until the program is done: a loop that clears it must not keep a later screen open.
  sys::InstallTerminationHandler([](int signal) {
    // Once the program has begun to end, its tickers are stopped and this starts none.
    EndOnSignal.Start(EndRepeatTick([] { return PostEnd(&CVantoriumApp::EndOnSignal); },
                                    // No window system yet (or any more): nothing to save.
                                    [signal] { std::_Exit(128 + signal); }));
  });
  std::string shot;
  int shotAfter = 3, seconds = 0;
  bool fullScreen = false;
  int width = 0, height = 0;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--screenshot") && i + 1 < argc) shot = argv[++i];
    else if (!std::strcmp(argv[i], "--after") && i + 1 < argc) shotAfter = std::atoi(argv[++i]);
    else if (!std::strcmp(argv[i], "--seconds") && i + 1 < argc) seconds = std::atoi(argv[++i]);
    else if (!std::strcmp(argv[i], "--fullscreen")) fullScreen = true;
    else if (!std::strcmp(argv[i], "--size") && i + 1 < argc &&
             std::sscanf(argv[i + 1], "%dx%d", &width, &height) == 2 && width > 0 && height > 0) ++i;
    else if (!std::strcmp(argv[i], "--size")) width = height = 0;
  }
  InstallCrashDumpFilter();

  ui::InitOptions o;
  o.backend = ui::BackendFromEnvironment(argc, argv);
  o.width = width;
  o.height = height;
  o.fullScreen = fullScreen;
  o.title = "Quorvex";
  if (!ui::Init(o)) {
    std::fprintf(stderr, "Quorvex: cannot start the window system\n");
    return 1;
  }
  // Timed actions of a scripted run, carried out on the user-interface thread. Every screen still
  // to come in the start-up sees the quit too; the end is a clean one, saved and booked in the
  // system log as the Exit path does.
  if (!shot.empty() || seconds > 0)
    TimedActions.Start(TimedRunTick(
        {shot, shotAfter, seconds},
        [shot] {
          ui::PostToUiThread([shot] {
            ui::TestDriver d;
            if (d.SaveScreenshot(shot)) std::printf("Quorvex: screen saved to %s\n", shot.c_str());
            else std::fprintf(stderr, "Quorvex: could not save %s\n", shot.c_str());
            std::fflush(stdout);
          });
        },
        [] { PostEnd(&CVantoriumApp::EndOnTimedRun); }));
  // The display gone for good (its X server stopped, as at a system shutdown): the program saves
  // and ends as on a termination signal, drawing nothing any more.
  ui::SetDisplayLostHandler([] {
    EndOnDisplayLost.Start(EndRepeatTick([] { return PostEnd(&CVantoriumApp::EndOnDisplayLost); }, [] {}));
  });

  // The serial trace and the debug log are written by a thread of their own: neither the board's
  // link nor the screen waits on a disk that does not answer.
  sys::AppendWriter fileWriter;
  std::string writerError;
  if (!fileWriter.Start(&writerError)) std::fprintf(stderr, "Quorvex: %s\n", writerError.c_str());

  int code = 0;
  bool endRowsLeft = false;
  std::unique_ptr<StoreFileLocks> storeFileLocks;
  {
    InstallProgramScreens();
    CVantoriumApp app;
    RunningApp = &app;
    app.InitInstance();
    code = app.ExitInstance();
    endRowsLeft = app.EndRowsLeft();
    storeFileLocks = app.HandOverStoreFileLocks();
    RunningApp = nullptr;
  }
  // Whatever port a screen left open is closed and its thread joined while the event layer
  // still stands: nothing is left to the static destructors.
  measurement::CloseLisSerialPort();
  // Its closing thread lets what was written go out first, for a bounded time.
  if (!measurement::WaitLisSerialPortsClosed(measurement::kLisDrainLimitMs + 3000))
    std::fprintf(stderr, "Quorvex: the LIS serial port was still being closed at the end\n");
  // The on-screen keyboard this program started does not outlive it.
  EndOnScreenKeyboard();
  // A backup given up on a folder that did not answer ends at its next step once it answers; one
  // whose folder is still silent after a few seconds does not keep the program from ending (that
  // folder keeps its previous backup whole, as after a power cut; the staged copies in the program
  // folder go at the next start).
  const bool workLeft = !EndGivenUpBusyWork(kGivenUpWorkEndLimitMs);
  if (workLeft)
    std::fprintf(stderr,
                 "Quorvex: a backup given up on a folder that did not answer was still waiting on it after %lld ms "
                 "at the end; the folder keeps its previous backup\n",
                 static_cast<long long>(kGivenUpWorkEndLimitMs));
  // The store's last close, once no other thread uses it: it folds the log into the store and
  // removes it. A disk that does not answer does not keep the program from ending: the log stays
  // beside the store with everything committed, and the next start folds it in.
  const int64_t storeEndLimitMs = StoreWaitOf(StoreWait::ProgramEnd).limitMs;
  const bool storeLeft = !CloseStoreWithin(storeEndLimitMs) || endRowsLeft;
  // The store's files are let go of after its last close; a close still waiting on the disk keeps
  // them held until the process ends.
  if (storeLeft)
    (void)storeFileLocks.release();
  else
    storeFileLocks.reset();
  if (storeLeft)
    std::fprintf(stderr,
                 "Quorvex: the data store's disk did not answer within %lld ms at the end; what was committed stays "
                 "in its log beside it for the next start\n",
                 static_cast<long long>(storeEndLimitMs));
  // What the ports and screens traced is written and flushed before the program ends; a port's
  // worker that ends later traces in place. A disk that does not answer does not keep the
  // program from ending: what it did not take by then is counted here.
  const size_t unwritten = fileWriter.StopWithin(kFileWriterEndLimitMs);
  const bool writerLeft = fileWriter.Left();
  if (writerLeft)
    std::fprintf(stderr,
                 "Quorvex: the disk did not answer within %lld ms at the end: %zu texts of the serial trace and "
                 "the debug log were not written\n",
                 static_cast<long long>(kFileWriterEndLimitMs), unwritten);
  // Nothing is posted to the screen's thread from here on.
  TimedActions.Stop();
  EndOnSignal.Stop();
  EndOnDisplayLost.Stop();
  ui::Shutdown();
  if (writerLeft || workLeft || storeLeft) {
    // The writer's thread, a backup's or the store's still waits on a disk: the process ends without the static
    // objects' destructors, which it could reach if the disk answered now.
    std::fflush(nullptr);
    std::_Exit(code);
  }
  return code;
}
