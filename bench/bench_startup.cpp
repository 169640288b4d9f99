// Start-up at a laboratory's real size.
// 1. The store work of start-up (decimals, settings, counting the results and reading their
//    columns, the upgrades, the counters, the settings row) followed by the start-up screen's
//    sweep (the purge of the oldest day, then the raw records of no row), step by step as the
//    screen runs it, on a store at capacity: 50,000 results with their raw test-data files plus
//    one more day of 100, so that the oldest day goes. Goal: at most 200 ms (the median of the
//    runs) on the start-up screen's thread; the rewrite of the raw files runs on a worker, as the
//    screen runs it, and its end is printed beside.
// 1b. What the start-up screen runs once it is shown, the purge and then the raw records of no
//    row (the sweep), step by step on one thread as the screen runs it between its frames, over
//    {50,000, 200,000 results (1,500 days to purge)} x {no, many raw records of no row}: the
//    longest step (the longest the screen's thread is busy without a frame; goal at most
//    100 ms) and the resident memory once the raw files' rewrite on the worker has ended (goal
//    at most 50 MB), with the store work before the screen and the rewrite's time beside.
// 1d. The same sweep of 200,000 results run by the start-up screen itself (in a real window when
//    there is a display), in both orders of its ends: the sweep ending before the board's
//    start-up, and the board's start-up ending first (at the sweep's first step). Its figure is
//    the longest time the screen's thread served nothing of its loop (a message posted to it
//    again and again is served between any two of the screen's messages: a touch or a board
//    reply waits as long), from the first step to the last step's beginning. Goal: at most
//    100 ms in both orders.
// 1c. The check of the store before the start-up writes into it (header, the engine's quick check
//    of every page, the tables) on the full store: its share of 2, printed beside.
// 2. A fresh process from its start to a ready test screen on the full store (50,000 realistic
//    results with their raw files, bench/large_store.h), and the same on an empty store: the
//    program as it starts (its screens set up by InstallProgramScreens, the application's whole
//    start-up: store work and purge, the LIS link's threads, the start-up screen's exchange with
//    the board, the printer and board ports, the main menu and the test screen it opens), in a
//    real window when there is a display (e.g. under xvfb-run); then the results browser, reached
//    as the operator reaches it (the test screen's Exit, RESULTS on the main menu). The board and
//    the printer are their simulators, each a process of its own. Goals with the full store:
//    the program's own work to the ready test screen at most 1 s (the median of 5 runs; the
//    board's fixed waits, the start-up screen's exchange and the port check's pause, are taken
//    off and printed beside), the peak resident memory to the ready test screen and the
//    resident memory with the browser open at most 50 MB each.
//    The same start on 200,000 results (the full store and 1,500 older days), which the start-up
//    purges to 50,000: its time from the start to the ready test screen, the longest time the
//    screen's thread held the operator's input meanwhile (goal at most 1 s; the hold probe,
//    bench/hold_probe.cpp, loaded into the child, times it from the outside; in a window only) and
//    the resident memory at the ready test screen (goal at most 50 MB).
//    With QUORVEX_BENCH_PREVIOUS_STARTUP naming the previous release's bench_startup (built
//    optimised with its benches; its child part is this one's), each run starts that one's child
//    too, the order alternating from run to run, on the same stores, display and simulators, with
//    the same probe; both releases' figures of every store are printed side by side with their
//    ratios and the machine's load at the runs' start and end.
// Each figure of 2 comes from a child process (this program started again, or the previous
// release's) that runs the start-up and reports its own memory and when it was ready.
#include <benchmark/benchmark.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "analyzer/screens/sys_start.h"
#include "analyzer/sequences/startup_store.h"
#include "analyzer/sequences/startup_sweep.h"
#include "app/screens/main_menu_texts.h"
#include "app/screens/vantorium_app.h"
#include "app/setup/program_setup.h"
#include "core/ado_conn.h"
#include "controls/message_box_dlg.h"
#include "core/screen_registry.h"
#include "core/store_check.h"
#include "fed_test_screen.h"
#include "history/history_list.h"
#include "large_store.h"
#include "core/onscreen_keyboard.h"
#include "measurement/screen/sample_globals.h"
#include "platform/sys/file_io.h"
#include "platform/sys/memory_release.h"
#include "platform/ui/test_driver.h"
#include "spawn_reading.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
constexpr double kGoalMs = 200.0;
constexpr double kGoalMb = 50.0;
constexpr double kGoalStartupMs = 1000.0;
constexpr double kGoalFrameMs = 100.0;
double gStartupMs = -1, gStartupMeanMs = -1, gStartupCpuMs = -1, gRawDoneMs = -1;

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}
double ThreadCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// The full store plus one day of today's results: one day over capacity.
void PrepareAtCapacity(const fs::path& folder) {
  bench_store::CopyFullStore(folder);
  sys::SetProgramDir(folder.string());
  AppSettings.ProgramFolder = folder.string() + "/";
  bench_store::AddResults(folder, 0, 1, bench_store::kPerDay, bench_store::kResults + 1);
}

// The full store's 50,000 results and 150,000 older ones (the 1,500 days before its 500) with
// their raw records, in the program folder `folder`, which becomes the program folder in force.
constexpr int kOlderDays = 1500;
void PrepareFarOverCapacity(const fs::path& folder) {
  bench_store::CopyFullStore(folder);
  sys::SetProgramDir(folder.string());
  AppSettings.ProgramFolder = folder.string() + "/";
  bench_store::AddResults(folder, bench_store::kResults / bench_store::kPerDay + kOlderDays, kOlderDays,
                          bench_store::kPerDay, bench_store::kResults + 1);
}

void BM_StartupAtCapacityWithPurge(benchmark::State& state) {
  const fs::path folder = fs::temp_directory_path() / ("quorvex_bench_startup_" + std::to_string(getpid()));
  sys::Clock::UseManual();
  std::vector<double> times, cpu, rawDone;
  double storeMs = 0, sweepMs = 0;
  for (auto _ : state) {
    state.PauseTiming();
    PrepareAtCapacity(folder);
    state.ResumeTiming();
    const auto t0 = std::chrono::steady_clock::now();
    const double c0 = ThreadCpuMs();
    CADOConn conn;
    analyzer::StartupStoreValues values;
    analyzer::PrepareStartupStore(conn, values);
    const auto tp = std::chrono::steady_clock::now();
    // The sweep as the start-up screen runs it, a step at a time.
    analyzer::StartupSweep sweep(conn, values.personCount, AppSettings.ProgramFolder);
    while (sweep.Step()) {
    }
    const int passes = sweep.daysPurged();
    conn.Disconnect();
    const auto t1 = std::chrono::steady_clock::now();
    cpu.push_back(ThreadCpuMs() - c0);
    times.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
    storeMs += std::chrono::duration<double, std::milli>(tp - t0).count();
    sweepMs += std::chrono::duration<double, std::milli>(t1 - tp).count();
    state.PauseTiming();
    analyzer::FinishRawRewrites();
    rawDone.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    if (passes != 1 || values.personCount != bench_store::kResults) {
      state.SkipWithError("the oldest day was not purged");
      break;
    }
    state.ResumeTiming();
  }
  sys::SetProgramDir("");
  std::error_code ec;
  fs::remove_all(folder, ec);
  if (times.empty()) return;
  state.counters["store_ms"] = storeMs / static_cast<double>(times.size());
  state.counters["sweep_ms"] = sweepMs / static_cast<double>(times.size());
  double total = 0;
  for (double t : times) total += t;
  gStartupMeanMs = total / static_cast<double>(times.size());
  gStartupMs = Median(times);
  gStartupCpuMs = Median(cpu);
  gRawDoneMs = Median(rawDone);
}
BENCHMARK(BM_StartupAtCapacityWithPurge)->Unit(benchmark::kMillisecond)->Iterations(7);

// What one far-over-capacity case measured.
struct SweepFigures {
  double longestStepMs = -1;  // the longest the thread was busy without a frame
  double longestStepFlushMs = -1;  // of it, waiting for the disk's flushes (the store's commits)
  double longestOwnMs = -1;   // the longest step without its waits for the disk's flushes
  double longestStepCpuMs = -1;  // the processor time of the longest step
  int longestStep = 0;            // which step it was, from 1
  double storeMs = -1;        // the store work before the screen is shown
  double sweepMs = -1;        // the sweep, from its first step to its last
  double rewriteMs = -1;      // the rewrite on the worker, from the last step to its end
  double rssMb = -1;          // resident memory once the rewrite has ended
  int steps = 0, daysPurged = 0;
  bool ran = false;
};
SweepFigures gSweep[2][2];  // [200,000 results][many orphans]

long StatusKb(const char* key);

void BM_StartupFarOverCapacity(benchmark::State& state) {
  const bool overCapacity = state.range(0) != 0, orphans = state.range(1) != 0;
  const fs::path folder = fs::temp_directory_path() / ("quorvex_bench_startup_far_" + std::to_string(getpid()));
  sys::Clock::UseManual();
  SweepFigures& f = gSweep[overCapacity][orphans];
  for (auto _ : state) {
    state.PauseTiming();
    bench_store::CopyFullStore(folder);
    sys::SetProgramDir(folder.string());
    AppSettings.ProgramFolder = folder.string() + "/";
    // 150,000 older results, the days before the full store's 500.
    if (overCapacity)
      bench_store::AddResults(folder, bench_store::kResults / bench_store::kPerDay + kOlderDays, kOlderDays,
                              bench_store::kPerDay, bench_store::kResults + 1);
    // Raw records of no row, as deletes or purges killed before their rewrites leave them:
    // 100,000 beside 200,000 results, 150,000 beside 50,000.
    if (orphans) {
      const int days = overCapacity ? 1000 : kOlderDays;
      bench_store::AddResults(folder, 5000 + days, days, bench_store::kPerDay, 400001);
      db::Connection c;
      c.Open(DatabasePath());
      c.Execute("delete from Person where TestDate < '" + bench_store::DateBefore(5000) + "'");
    }
    state.ResumeTiming();
    const auto t0 = std::chrono::steady_clock::now();
    CADOConn conn;
    analyzer::StartupStoreValues values;
    analyzer::PrepareStartupStore(conn, values);
    const auto t1 = std::chrono::steady_clock::now();
    // The sweep as the start-up screen runs it: a step, then a frame.
    analyzer::StartupSweep sweep(conn, values.personCount, AppSettings.ProgramFolder);
    double longest = 0, longestFlush = 0, longestOwn = 0, longestCpu = 0;
    int steps = 0;
    for (bool more = true; more; ++steps) {
      const uint64_t w0 = sys::FlushWaitNs();
      const double c0 = ThreadCpuMs();
      const auto s0 = std::chrono::steady_clock::now();
      more = sweep.Step();
      const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - s0).count();
      const double flushMs = static_cast<double>(sys::FlushWaitNs() - w0) / 1e6;
      if (ms > longest) {
        longest = ms;
        longestFlush = flushMs;
        longestCpu = ThreadCpuMs() - c0;
        f.longestStep = steps + 1;
      }
      longestOwn = std::max(longestOwn, ms - flushMs);
    }
    const auto t2 = std::chrono::steady_clock::now();
    // The screen's end waits for the rewrite under the busy pop-up, which keeps drawing, then
    // hands back the cache of the thread's kept connection and the allocator's freed pages.
    analyzer::FinishRawRewrites();
    conn.ReleaseCacheMemory();
    conn.Disconnect();
    sys::GiveBackFreedMemory();
    const auto t3 = std::chrono::steady_clock::now();
    f.longestStepMs = longest;
    f.longestStepFlushMs = longestFlush;
    f.longestStepCpuMs = longestCpu;
    f.longestOwnMs = longestOwn;
    f.storeMs = std::chrono::duration<double, std::milli>(t1 - t0).count();
    f.sweepMs = std::chrono::duration<double, std::milli>(t2 - t1).count();
    f.rewriteMs = std::chrono::duration<double, std::milli>(t3 - t2).count();
    f.rssMb = StatusKb("VmRSS") / 1024.0;
    f.steps = steps;
    f.daysPurged = sweep.daysPurged();
    f.ran = true;
    state.counters["longest_step_ms"] = f.longestStepMs;
    state.counters["rss_mb"] = f.rssMb;
    if (values.personCount != bench_store::kResults) {
      state.SkipWithError("the store was not brought to its capacity");
      break;
    }
  }
  sys::SetProgramDir("");
  std::error_code ec;
  fs::remove_all(folder, ec);
}
BENCHMARK(BM_StartupFarOverCapacity)
    ->ArgNames({"over_capacity", "orphans"})
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// The start-up screen's sweep of 200,000 results in one order of the two ends (1d).
struct OrderFigures {
  double longestUnservedMs = -1;
  int steps = 0;
  bool ran = false;
};
OrderFigures gOrders[2];  // [the board's start-up ends first]

void BM_StartupScreenSweepInBothOrders(benchmark::State& state) {
  const bool boardFirst = state.range(0) != 0;
  const fs::path folder = fs::temp_directory_path() / ("quorvex_bench_startup_order_" + std::to_string(getpid()));
  OrderFigures& f = gOrders[boardFirst];
  for (auto _ : state) {
    state.PauseTiming();
    PrepareFarOverCapacity(folder);
    // The board port is missing: the board's start-up waits on the manual clock, so only the
    // benchmark ends it (at the first step, or once the sweep is done).
    bench_rig::Start(folder, std::getenv("DISPLAY") ? ui::BackendKind::Auto : ui::BackendKind::Offscreen,
                     InstallProgramScreens);
    state.ResumeTiming();
    {
      analyzer::CSysStart screen(nullptr);
      using Clock = std::chrono::steady_clock;
      int steps = 0, beatsSinceStep = 0;
      bool sweeping = false, ended = false;
      Clock::time_point lastStep;
      std::vector<Clock::time_point> beats;  // from the first step on
      analyzer::StartupSweep::SetStepWatch([&] {
        if (steps == 0) {
          sweeping = true;
          beats.push_back(Clock::now());
          if (boardFirst) screen.End();  // as the board sequence does when it is done
        }
        ++steps;
        beatsSinceStep = 0;
        lastStep = Clock::now();
      });
      // Posted again each time it is served: between two of them the screen served nothing else.
      std::function<void()> beat = [&] {
        if (sweeping) {
          beats.push_back(Clock::now());
          // Served over and over with no step between: the sweep is done.
          if (++beatsSinceStep >= 3 && !ended) {
            ended = true;
            if (!boardFirst) screen.End();
            return;
          }
        }
        if (!ended) ui::PostToUiThread(beat);
      };
      ui::PostToUiThread(beat);
      screen.DoModal();
      analyzer::StartupSweep::SetStepWatch({});
      // A beat still queued ends its chain before what it refers to goes.
      sweeping = false;
      ended = true;
      ui::PumpPending();
      // The gaps from the first step to the last step's beginning: the screen's end after the
      // sweep (the raw files' rewrite under the busy pop-up) is not the sweep's.
      double longest = 0;
      Clock::time_point previous = beats.empty() ? lastStep : beats.front();
      for (const Clock::time_point t : beats) {
        if (t > lastStep) break;
        longest = std::max(longest, std::chrono::duration<double, std::milli>(t - previous).count());
        previous = t;
      }
      if (steps > 0) longest = std::max(longest, std::chrono::duration<double, std::milli>(lastStep - previous).count());
      f.longestUnservedMs = longest;
      f.steps = steps;
      f.ran = true;
      state.counters["longest_unserved_ms"] = longest;
    }
    state.PauseTiming();
    bench_rig::Stop();
    state.ResumeTiming();
  }
  std::error_code ec;
  fs::remove_all(folder, ec);
}
BENCHMARK(BM_StartupScreenSweepInBothOrders)
    ->ArgName("board_first")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// The check of the store before the start-up writes into it, on the full store: part of the
// start-up's own work to the ready test screen (below), timed here on its own.
double gCheckMs = -1, gCheckCpuMs = -1;
void BM_StoreCheckAtCapacity(benchmark::State& state) {
  const fs::path folder = fs::temp_directory_path() / ("quorvex_bench_check_" + std::to_string(getpid()));
  bench_store::CopyFullStore(folder);
  const std::string store = (folder / "Vantorium.mdb").string();
  std::vector<double> times, cpu;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    const double c0 = ThreadCpuMs();
    const StoreCheck check = CheckStoreFile(store);
    cpu.push_back(ThreadCpuMs() - c0);
    times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    if (check.fault != StoreFault::kNone) {
      state.SkipWithError("the full store failed its check");
      break;
    }
  }
  std::error_code ec;
  fs::remove_all(folder, ec);
  if (times.empty()) return;
  gCheckMs = Median(times);
  gCheckCpuMs = Median(cpu);
}
BENCHMARK(BM_StoreCheckAtCapacity)->Unit(benchmark::kMillisecond)->Iterations(7);

// A figure of this process's /proc status ("VmRSS", "VmHWM") in kB; -1 when not found.
long StatusKb(const char* key) {
  std::FILE* f = std::fopen("/proc/self/status", "r");
  if (!f) return -1;
  char line[256];
  long kb = -1;
  const size_t n = std::strlen(key);
  while (std::fgets(line, sizeof line, f))
    if (std::strncmp(line, key, n) == 0 && line[n] == ':') {
      kb = std::atol(line + n + 1);
      break;
    }
  std::fclose(f);
  return kb;
}
double SteadyMs() {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// What one start-up child measured of itself.
struct ChildFigures {
  double readyAtMs = -1;    // steady clock, when the test screen was ready
  double startScreenMs = -1;  // the start-up screen's board exchange, from its open to its end
  int boardCheckWaitMs = -1;  // the pause before the board port is released after its check
  long readyRssKb = -1, readyPeakKb = -1, countedRssKb = -1, browserRssKb = -1, browserPeakKb = -1;
};
constexpr const char* kChildReport = "startup_child_report.txt";

// The operator's part of the child's run: the figures into `f`; what went wrong, or "".
std::string WorkTheProgram(ui::TestDriver& s, pid_t boardPid, ChildFigures& f) {
  const auto testScreen = [&s] { return dynamic_cast<measurement::CSampleTest*>(s.ActiveWindow()); };
  const auto noBox = [&s] { return s.MessageBox() == nullptr; };
  if (!s.RunUntil([&] { return noBox() && testScreen() != nullptr && testScreen()->ready(); }, 60000))
    return "no test screen ready for a count";
  f.readyAtMs = SteadyMs();
  f.readyRssKb = StatusKb("VmRSS");
  f.readyPeakKb = StatusKb("VmHWM");
  // One sample counted; the screen is done with it when its result is on show and Exit is back
  // (Exit also comes back only a moment after the board has answered at the open). A reminder
  // the count raises (the cleanser soak's) is answered as the operator answers it.
  kill(boardPid, SIGUSR1);
  const auto counted = [&] {
    auto* t = testScreen();
    return t != nullptr && t->hasResult() > 0 && t->ready() && s.Enabled(measurement::IDC_EXIT);
  };
  for (int boxes = 0; boxes < 3 && s.RunUntil([&] { return !noBox() || counted(); }, 60000) && !noBox(); ++boxes)
    s.AnswerMessageBox(MessageBoxButtonForAnswer(ui::MB_OK, ui::IDOK));
  if (!noBox() || !counted()) return "the count of a sample did not end with its result on show";
  s.Settle();
  f.countedRssKb = StatusKb("VmRSS");
  s.Press(measurement::IDC_EXIT);
  if (!s.RunUntil([&] { return noBox() && s.Find(IDC_MENU_RESULTS) != nullptr; }, 20000))
    return "the test screen's Exit did not lead to the main menu";
  s.Press(IDC_MENU_RESULTS);
  if (!s.RunUntil([&] { return noBox() && dynamic_cast<CHistoryList*>(s.ActiveWindow()) != nullptr; }, 60000))
    return "RESULTS did not open the results browser";
  s.Settle();
  f.browserRssKb = StatusKb("VmRSS");
  f.browserPeakKb = StatusKb("VmHWM");
  return "";
}

// The child's part: the program as it starts, in this process: the framework (in a window when
// there is a display), its screens set up as the program sets them up, and the application's
// whole start-up (the store work and purge, the LIS link's threads, the start-up screen's
// exchange with the board, the printer and board ports) to the test screen the main menu opens,
// ready for a count; then one sample counted (the board simulator's key, process `boardPid`,
// pressed by a signal); then the results browser, reached as the operator reaches it: the test
// screen's Exit, then RESULTS on the main menu. The board and the printer are their simulators,
// each in a process of its own (QUORVEX_COM4 and QUORVEX_COM3). Its figures go to a file in
// `folder`. A message box at start-up fails the run; the reminders a count raises are answered.
int RunStartupChild(const std::string& folder, pid_t boardPid) {
  ChildFigures f;
  sys::SetProgramDir(folder);
  ui::InitOptions o;
  o.backend = std::getenv("DISPLAY") ? ui::BackendKind::Auto : ui::BackendKind::Offscreen;
  o.width = 800;
  o.height = 600;
  o.title = "Quorvex";
  if (!ui::Init(o)) return 2;
  InstallProgramScreens();
  // The start-up screen runs as the program registers it; only its time is taken.
  RegisterScreen("CSysStart", [&f] {
    const double t0 = SteadyMs();
    analyzer::CSysStart screen(nullptr);
    const int result = screen.DoModal();
    f.startScreenMs = SteadyMs() - t0;
    return result;
  });
  std::atomic<bool> programDone{false};
  std::string failed;
  CVantoriumApp app;
  app.lockFolder = folder;
  f.boardCheckWaitMs = app.boardCheckWaitMs;  // the program's own pause
  ui::TestDriver driver;
  driver.RunScript(
      [&] {
        app.InitInstance();
        app.ExitInstance();
        programDone = true;
      },
      [&](ui::TestDriver& s) {
        failed = WorkTheProgram(s, boardPid, f);
        if (!failed.empty() && s.MessageBox() != nullptr) failed += " (a box says: " + s.MessageBoxText() + ")";
        // The end of a timed run: saved and booked, every screen left as on a quit.
        while (!programDone.load()) {
          ui::PostToUiThread([&app] {
            app.EndOnTimedRun();
            ui::PostQuitMessage(0);
          });
          std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
      },
      180000);
  // What the program closes after its application ends.
  measurement::CloseLisSerialPort();
  measurement::WaitLisSerialPortsClosed(measurement::kLisDrainLimitMs + 3000);
  EndOnScreenKeyboard();
  ui::Shutdown();
  if (!failed.empty()) {
    std::fprintf(stderr, "bench_startup child: %s\n", failed.c_str());
    return 1;
  }
  std::FILE* out = std::fopen((fs::path(folder) / kChildReport).c_str(), "w");
  if (!out) return 1;
  std::fprintf(out, "%.3f %.3f %d %ld %ld %ld %ld %ld\n", f.readyAtMs, f.startScreenMs, f.boardCheckWaitMs,
               f.readyRssKb, f.readyPeakKb, f.countedRssKb, f.browserRssKb, f.browserPeakKb);
  return std::fclose(out) == 0 ? 0 : 1;
}

// A simulator as a process of its own; its device is the "/dev/pts/N" of its first line.
struct Peer {
  pid_t pid = -1;
  int out = -1;
  std::string device;
  bool Start(std::vector<std::string> args) {
    if (!bench_spawn::SpawnReading(std::move(args), pid, out)) return false;
    std::string line;
    char c;
    while (read(out, &c, 1) == 1 && c != '\n') line += c;
    const size_t at = line.find("/dev/");
    if (at == std::string::npos) return false;
    device = line.substr(at);
    return true;
  }
  ~Peer() {
    if (pid > 0) {
      kill(pid, SIGTERM);
      waitpid(pid, nullptr, 0);
    }
    if (out >= 0) close(out);
  }
};

// Makes `folder` a program folder as the program's own is: the shipped files (skins, pictures,
// product information, settings, the algorithm library) of the build whose program folder is
// `bin`, beside the store.
void AddProgramFiles(const fs::path& folder, const fs::path& bin) {
  for (const char* name : {"skin", "Picture", "ProduceInfo", "Setting.ini", "libZentil.so"})
    if (fs::exists(bin / name)) fs::copy(bin / name, folder / name, fs::copy_options::recursive);
}

// How the screen's thread held the operator's input in a child, as the hold probe saw it
// (bench/hold_probe.cpp): the longest gap up to the ready test screen and how many were over 1 s.
struct Holds {
  double longestMs = -1;  // -1: the probe saw no window (offscreen) or was not loaded
  int overOneSecond = 0;
};
constexpr double kGoalHoldMs = 1000.0;

// The holds of the probe's file `file` that ended by `untilMs` (steady clock).
Holds ReadHolds(const fs::path& file, double untilMs) {
  Holds h;
  std::FILE* in = std::fopen(file.c_str(), "r");
  if (!in) return h;
  h.longestMs = 0;
  double endMs = 0, gapMs = 0;
  while (std::fscanf(in, "%lf %lf", &endMs, &gapMs) == 2) {
    if (endMs > untilMs) continue;
    h.longestMs = std::max(h.longestMs, gapMs);
    if (gapMs > kGoalHoldMs) ++h.overOneSecond;
  }
  std::fclose(in);
  return h;
}

// Starts `exe` (this program again, or the previous release's bench_startup, whose child part is
// the same) as a start-up child on `folder`, with the board and printer simulators in processes
// of their own and the hold probe loaded into it, and returns its figures, with the time from its
// start to its ready test screen and the holds to then; false when it failed.
bool RunChild(const std::string& exe, const fs::path& folder, ChildFigures* f, double* startupMs, Holds* holds) {
  Peer board, printer;
  if (!board.Start({QUORVEX_BOARDSIM_PATH, "--quiet"}) ||
      !printer.Start({QUORVEX_PRINTERSIM_PATH, "--out", (folder / "paper.txt").string()}))
    return false;
  const fs::path holdsFile = folder / "holds.txt";
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e)
    if (std::strncmp(*e, "LD_PRELOAD=", 11) != 0) env.emplace_back(*e);
  env.push_back("QUORVEX_COM4=" + board.device);
  env.push_back("QUORVEX_COM3=" + printer.device);
  env.push_back(std::string("LD_PRELOAD=") + QUORVEX_HOLD_PROBE_PATH);
  env.push_back("QUORVEX_HOLD_PROBE_OUT=" + holdsFile.string());
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string arg = "--startup-child=" + folder.string(), boardArg = "--board-pid=" + std::to_string(board.pid);
  char* argv[] = {const_cast<char*>(exe.c_str()), arg.data(), boardArg.data(), nullptr};
  pid_t pid = 0;
  const double spawnedAt = SteadyMs();
  if (posix_spawn(&pid, exe.c_str(), nullptr, nullptr, argv, envp.data()) != 0) return false;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return false;
  std::FILE* in = std::fopen((folder / kChildReport).c_str(), "r");
  if (!in) return false;
  const bool read = std::fscanf(in, "%lf %lf %d %ld %ld %ld %ld %ld", &f->readyAtMs, &f->startScreenMs,
                                &f->boardCheckWaitMs, &f->readyRssKb, &f->readyPeakKb, &f->countedRssKb,
                                &f->browserRssKb, &f->browserPeakKb) == 8;
  std::fclose(in);
  *startupMs = f->readyAtMs - spawnedAt;
  *holds = ReadHolds(holdsFile, f->readyAtMs);
  return read;
}

// The stores a start-up child runs on.
enum StartStore { kEmptyStore, kFullStore, kFarOverCapacity, kStartStores };
const char* const kStoreNames[kStartStores] = {"an empty store", "50,000 results",
                                               "200,000 results (purged to 50,000 at the start)"};

// By store and release (0 this one, 1 the previous one): the medians over the runs.
// The start-up's own work is the time to the ready test screen less the board's fixed waits
// (the start-up screen's exchange and the pause before the port is released).
struct StartupFigures {
  double startupMs = -1, minMs = -1, maxMs = -1, wholeMs = -1, startScreenMs = -1;
  double longestHoldMs = -1, maxHoldMs = -1;
  int holdsOverOneSecond = 0;  // over all the runs
  int boardCheckWaitMs = -1;
  long readyPeakKb = -1, readyRssKb = -1, countedRssKb = -1, browserRssKb = -1;
  int runs = 0;
};
StartupFigures gStartup[kStartStores][2];
std::string gLoads[kStartStores];  // the machine's load at the runs' start and end

std::string LoadAverage() {
  std::FILE* f = std::fopen("/proc/loadavg", "r");
  if (!f) return "?";
  double one = 0, five = 0;
  const int n = std::fscanf(f, "%lf %lf", &one, &five);
  std::fclose(f);
  char text[48];
  std::snprintf(text, sizeof text, "%.2f/%.2f", one, five);
  return n == 2 ? text : "?";
}

// The previous release's bench_startup (QUORVEX_BENCH_PREVIOUS_STARTUP), run by turns with this
// one; empty without it.
std::string PreviousStartupBench() {
  const char* p = std::getenv("QUORVEX_BENCH_PREVIOUS_STARTUP");
  return p != nullptr && *p != '\0' ? p : "";
}

void BM_StartupToReadyTestScreen(benchmark::State& state) {
  const auto store = static_cast<StartStore>(state.range(0));
  const fs::path folder = fs::temp_directory_path() / ("quorvex_bench_memory_" + std::to_string(getpid()));
  // The 200,000 results are built once and copied for each run.
  const fs::path source = fs::temp_directory_path() / ("quorvex_bench_memory_source_" + std::to_string(getpid()));
  if (store == kFarOverCapacity) {
    PrepareFarOverCapacity(source);
    sys::SetProgramDir("");
  }
  const std::string previous = PreviousStartupBench();
  const int releases = previous.empty() ? 1 : 2;
  const std::string exes[2] = {bench_rig::ExeDir() + "/bench_startup", previous};
  const fs::path bins[2] = {fs::path(bench_rig::ExeDir()) / ".." / "bin",
                            previous.empty() ? fs::path() : fs::path(previous).parent_path() / ".." / "bin"};
  struct Runs {
    std::vector<double> times, wholes, startScreens, holds, peaks, ready, counted, browser;
    int holdsOverOneSecond = 0, boardCheckWaitMs = -1;
  } runs[2];
  gLoads[store] = LoadAverage();
  int round = 0;
  for (auto _ : state) {
    // The order alternates from run to run, so that neither release always goes first.
    for (int turn = 0; turn < releases; ++turn) {
      const int release = (turn + round) % releases;
      state.PauseTiming();
      fs::remove_all(folder);
      if (store == kFullStore) bench_store::CopyFullStore(folder);
      else if (store == kFarOverCapacity) fs::copy(source, folder, fs::copy_options::recursive);
      else fs::create_directories(folder);
      AddProgramFiles(folder, bins[release]);
      state.ResumeTiming();
      ChildFigures f;
      double ms = 0;
      Holds h;
      if (!RunChild(exes[release], folder, &f, &ms, &h)) {
        state.SkipWithError(release == 0 ? "the start-up child failed" : "the previous release's start-up child failed");
        break;
      }
      Runs& r = runs[release];
      r.times.push_back(ms - f.startScreenMs - f.boardCheckWaitMs);
      r.boardCheckWaitMs = f.boardCheckWaitMs;
      r.wholes.push_back(ms);
      r.startScreens.push_back(f.startScreenMs);
      if (h.longestMs >= 0) r.holds.push_back(h.longestMs);
      r.holdsOverOneSecond += h.overOneSecond;
      r.peaks.push_back(static_cast<double>(f.readyPeakKb));
      r.ready.push_back(static_cast<double>(f.readyRssKb));
      r.counted.push_back(static_cast<double>(f.countedRssKb));
      r.browser.push_back(static_cast<double>(f.browserRssKb));
    }
    ++round;
  }
  gLoads[store] += " to " + LoadAverage();
  std::error_code ec;
  fs::remove_all(folder, ec);
  fs::remove_all(source, ec);
  for (int release = 0; release < releases; ++release) {
    const Runs& r = runs[release];
    if (r.times.empty()) continue;
    StartupFigures& g = gStartup[store][release];
    g.startupMs = Median(r.times);
    g.minMs = *std::min_element(r.times.begin(), r.times.end());
    g.maxMs = *std::max_element(r.times.begin(), r.times.end());
    g.wholeMs = Median(r.wholes);
    g.startScreenMs = Median(r.startScreens);
    if (!r.holds.empty()) {
      g.longestHoldMs = Median(r.holds);
      g.maxHoldMs = *std::max_element(r.holds.begin(), r.holds.end());
    }
    g.holdsOverOneSecond = r.holdsOverOneSecond;
    g.boardCheckWaitMs = r.boardCheckWaitMs;
    g.readyPeakKb = static_cast<long>(Median(r.peaks));
    g.readyRssKb = static_cast<long>(Median(r.ready));
    g.countedRssKb = static_cast<long>(Median(r.counted));
    g.browserRssKb = static_cast<long>(Median(r.browser));
    g.runs = static_cast<int>(r.times.size());
  }
  const StartupFigures& g = gStartup[store][0];
  state.counters["startup_ms"] = g.startupMs;
  state.counters["longest_hold_ms"] = g.longestHoldMs;
  state.counters["ready_mb"] = g.readyRssKb / 1024.0;
  state.counters["peak_mb"] = g.readyPeakKb / 1024.0;
  state.counters["browser_mb"] = g.browserRssKb / 1024.0;
}
BENCHMARK(BM_StartupToReadyTestScreen)->ArgName("store")->Arg(kEmptyStore)->Arg(kFullStore)->Arg(kFarOverCapacity)->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strncmp(argv[1], "--startup-child=", 16) == 0 && std::strncmp(argv[2], "--board-pid=", 12) == 0)
    return RunStartupChild(argv[1] + 16, static_cast<pid_t>(std::atol(argv[2] + 12)));
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (gStartupMs >= 0)
    std::printf("Start-up store work and sweep with the oldest day purged, store at capacity: median %.0f ms (%.0f ms of "
                "processor time), mean %.0f ms (goal <= %.0f ms): %s; raw files rewritten on the worker after a "
                "median %.0f ms\n",
                gStartupMs, gStartupCpuMs, gStartupMeanMs, kGoalMs, gStartupMs <= kGoalMs ? "reached" : "NOT reached",
                gRawDoneMs);
  for (int over = 0; over < 2; ++over)
    for (int orphans = 0; orphans < 2; ++orphans) {
      const SweepFigures& f = gSweep[over][orphans];
      if (!f.ran) continue;
      std::printf("Start-up sweep of %s results, %s: longest time on the screen's thread without a frame %.1f ms "
                  "(goal <= %.0f ms): %s, %.1f ms of it on the processor and %.1f ms waiting for the disk's flushes "
                  "(step %d; the longest step without them %.1f ms); resident memory after it %.1f MB (goal <= %.0f MB): %s; %d steps over "
                  "%.0f ms, %d days purged, the store work before the screen %.0f ms, the raw files' rewrite on the "
                  "worker %.0f ms after the last step\n",
                  over ? "200,000" : "50,000", orphans ? (over ? "100,000 raw records of no row" : "150,000 raw records of no row") : "no raw record of no row",
                  f.longestStepMs, kGoalFrameMs, f.longestStepMs <= kGoalFrameMs ? "reached" : "NOT reached",
                  f.longestStepCpuMs, f.longestStepFlushMs, f.longestStep, f.longestOwnMs, f.rssMb,
                  kGoalMb, f.rssMb <= kGoalMb ? "reached" : "NOT reached", f.steps, f.sweepMs, f.daysPurged, f.storeMs,
                  f.rewriteMs);
    }
  for (int boardFirst = 0; boardFirst < 2; ++boardFirst) {
    const OrderFigures& f = gOrders[boardFirst];
    if (!f.ran) continue;
    std::printf("Start-up screen's sweep of 200,000 results (%s), %s: longest time the screen served nothing of its "
                "loop %.1f ms (goal <= %.0f ms): %s; %d steps\n",
                std::getenv("DISPLAY") ? "window" : "offscreen",
                boardFirst ? "the board's start-up ending first" : "the sweep ending first", f.longestUnservedMs,
                kGoalFrameMs, f.longestUnservedMs <= kGoalFrameMs ? "reached" : "NOT reached", f.steps);
  }
  if (gCheckMs >= 0)
    std::printf("Check of the store before the start-up writes into it, 50,000 results: median %.0f ms (%.0f ms of "
                "processor time), part of the start-up's own work below\n",
                gCheckMs, gCheckCpuMs);
  const StartupFigures& empty = gStartup[kEmptyStore][0];
  const StartupFigures& full = gStartup[kFullStore][0];
  const char* where = std::getenv("DISPLAY") ? "window" : "offscreen";
  if (full.runs > 0) {
    std::printf("Start-up to a ready test screen with 50,000 results (%s), the program's own work: median %.0f ms over "
                "%d runs (%.0f-%.0f ms) (goal <= %.0f ms): %s; with the board's fixed waits (the start-up screen's "
                "exchange with the simulator %.0f ms, the port check's pause %d ms) %.0f ms\n",
                where, full.startupMs, full.runs, full.minMs, full.maxMs, kGoalStartupMs,
                full.startupMs <= kGoalStartupMs ? "reached" : "NOT reached", full.startScreenMs, full.boardCheckWaitMs,
                full.wholeMs);
    const double peakMb = full.readyPeakKb / 1024.0, browserMb = full.browserRssKb / 1024.0;
    std::printf("Peak resident memory from start-up to a ready test screen with 50,000 results (%s): %.1f MB "
                "(goal <= %.0f MB): %s",
                where, peakMb, kGoalMb, peakMb <= kGoalMb ? "reached" : "NOT reached");
    if (empty.runs > 0) std::printf("; with an empty store %.1f MB", empty.readyPeakKb / 1024.0);
    std::printf("\n");
    std::printf("Resident memory with the results browser open on 50,000 results (%s): %.1f MB (goal <= %.0f MB): "
                "%s; on the ready test screen %.1f MB, with a sample counted %.1f MB\n",
                where, browserMb, kGoalMb, browserMb <= kGoalMb ? "reached" : "NOT reached", full.readyRssKb / 1024.0,
                full.countedRssKb / 1024.0);
  }
  // Each store's start in both releases, when the previous one ran beside this one; the purge's
  // start always, with its goals.
  for (int store = 0; store < kStartStores; ++store) {
    const StartupFigures& mine = gStartup[store][0];
    const StartupFigures& prev = gStartup[store][1];
    if (mine.runs == 0 || (store != kFarOverCapacity && prev.runs == 0)) continue;
    std::printf("Start-up on %s to a ready test screen (%s), load %s:\n", kStoreNames[store], where,
                gLoads[store].c_str());
    for (int release = 0; release < 2; ++release) {
      const StartupFigures& g = gStartup[store][release];
      if (g.runs == 0) continue;
      const double readyMb = g.readyRssKb / 1024.0;
      // The probe notes holds of 50 ms or more: none is "under 50 ms".
      const auto holdText = [](double ms) {
        char text[32];
        std::snprintf(text, sizeof text, "%.0f ms", ms);
        return ms > 0 ? std::string(text) : std::string("under 50 ms");
      };
      const std::string median = holdText(g.longestHoldMs), most = holdText(g.maxHoldMs);
      std::printf("  %s release: from the start %.0f ms (median of %d runs), of it the program's own work %.0f ms; "
                  "longest hold of the screen's thread %s (median; at most %s; goal <= %.0f ms): %s, %d "
                  "holds over 1 s in all runs; resident memory at the ready test screen %.1f MB (goal <= %.0f MB): "
                  "%s, peak %.1f MB\n",
                  release == 0 ? "this" : "previous", g.wholeMs, g.runs, g.startupMs, median.c_str(), most.c_str(),
                  kGoalHoldMs, g.longestHoldMs >= 0 && g.maxHoldMs <= kGoalHoldMs ? "reached" : "NOT reached",
                  g.holdsOverOneSecond, readyMb, kGoalMb, readyMb <= kGoalMb ? "reached" : "NOT reached",
                  g.readyPeakKb / 1024.0);
    }
    if (prev.runs > 0 && prev.wholeMs > 0)
      std::printf("  this release against the previous one: from the start %.2f, longest hold %.2f, resident memory "
                  "%.2f\n",
                  mine.wholeMs / prev.wholeMs, prev.longestHoldMs > 0 ? mine.longestHoldMs / prev.longestHoldMs : -1.0,
                  static_cast<double>(mine.readyRssKb) / static_cast<double>(prev.readyRssKb));
  }
  return 0;
}
