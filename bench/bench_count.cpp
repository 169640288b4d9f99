// Measures a count from its last histogram byte on the serial port to the result on the screen,
// on the path the program takes: the benchmark plays the board on the master side of a
// pseudo-terminal, the test screen opens the slave as its board port, the port's worker thread
// reads the bytes and hands them to the UI thread, the count cycle computes the result (the
// library call), shows it and has the window layer paint, compose and present the frame, then
// stores it on the screen's save worker (the raw test data and the Person row, flushed to the
// disk) and, once the save has ended, hands it on. The clock starts when the last byte of the
// second count's PLT frame is written to the port; it is read when the frame holding the result
// has been handed to the display (the goal's figure) and again when the screen has taken the
// save's end and the steps after it have returned (the stored figure).
//
// Run on a laboratory's full store (50,000 results with their raw test-data files, built once
// by the store fixture) and on an empty store, with varied counts (four blood profiles, counting
// noise). Before each last byte the screen has taken every earlier byte and shown what they
// changed. With a display (DISPLAY, e.g. under xvfb-run) the program's real window is used,
// else the offscreen display; both present through the same path. The screens are set up as
// the program sets them up (InstallProgramScreens).
// Goal: median at most 2.0 ms with 50,000 stored results, judged on the presented frame. For both
// figures the median and the 90th percentile are printed, with the processor time of the whole
// process up to the frame (the save's worker, which starts as the frame is painted, among it) and
// of the screen's thread alone; for the stored figure also how much of it was spent waiting for the disk
// to flush the raw files and the store (which other work on the disk lengthens). Beside the
// presented figure stands the present's own cost for the result's frame (the display taking the
// composed frame; in a window, the changed rectangles copied into the window's surface and handed
// to the X server);
// bench/README.md says what else the program's own figure in a window holds that this one leaves
// out. After the full store's counts, the count's parts on the screen's thread are timed one by
// one as the count runs them (MeasurePartsOnce), so that each part's figure stands beside the
// whole. QUORVEX_BENCH_COUNTS sets the number of counts per store (default 150). With
// QUORVEX_BENCH_PREVIOUS naming the previous release's bench_count, both are run by turns and
// compared on the row committed, the result stored and handed on, and the frame: its median and
// p90, the processor time to it, the present's cost and the parts (count_alongside.h).
#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/setup/program_setup.h"
#include "count_alongside.h"
#include "fed_test_screen.h"
#include "large_store.h"
#include "platform/serial/pty.h"
#include "platform/sys/file_io.h"
#if __has_include("measurement/result_courier.h")
#include "measurement/result_courier.h"
#define QUORVEX_BENCH_HAS_COURIER 1
#endif
#include "measurement/run_result.h"
#include "measurement/screen/graph_view.h"
#include "core/person_row.h"

namespace {

namespace fs = std::filesystem;
constexpr double kGoalMs = 2.0;
using Clock = std::chrono::steady_clock;

// Processor time on `clock` (the process's, or a thread's).
double CpuMs(clockid_t clock) {
  timespec t{};
  clock_gettime(clock, &t);
  return t.tv_sec * 1000.0 + t.tv_nsec / 1e6;
}

double FlushWaitMs() { return static_cast<double>(sys::FlushWaitNs()) / 1e6; }

struct Figure {
  double medianMs = -1, p90Ms = -1, cpuMedianMs = -1, screenCpuMedianMs = -1, serialMs = -1;
  double storedMedianMs = -1, storedP90Ms = -1, flushMedianMs = -1, flushBeforeFrameMs = -1;
  double presentMedianMs = -1, presentP90Ms = -1;
  double countCpuMedianMs = -1;  // the whole process, from the count's first byte to its result stored
  size_t counts = 0;
  // The loop as it ran (count_alongside.h's LoopMeasuredLine).
  double leadMedianMs = -1, gapMedianMs = -1;
  size_t waited = 0, callsDuringSave = 0;
};
Figure gFigures[2];  // empty store, full store

// The parts of a count on the screen's thread, each run as the count runs it, on the full store
// after its counts (see MeasureParts).
struct Parts {
  std::vector<double> contextMs, patientMs, fittingMs, labelsMs, chartsMs, presentMs;
  size_t rounds = 0;
};
Parts gParts;

int CountsPerStore() {
  const char* v = std::getenv("QUORVEX_BENCH_COUNTS");
  const int n = v ? std::atoi(v) : 0;
  return n > 0 ? n : 150;
}

double Percentile(std::vector<double> v, double p) {
  std::sort(v.begin(), v.end());
  const size_t i = std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size())));
  return v[i];
}

// One round of a count's parts, on the screen's thread, each as the count runs it and timed by
// itself: the result's context read from the store (and of it the sample's row), the value
// labels' fitting of new texts (which shapes them) and their repaint with the text drawn, the
// three histograms repainted with new curves, and the present of each repaint, which is taken
// off the repaint's figure and counted apart. New texts and curves each round, as each count's.
void MeasurePartsOnce(measurement::CSampleTest& screen, const std::string& sampleNo, int round, Parts* parts) {
  using Ms = std::chrono::duration<double, std::milli>;
  {
    CADOConn conn;
    Clock::time_point t0 = Clock::now();
    const measurement::RunContext ctx = measurement::LoadRunContext(conn, sampleNo, sys::Clock::Now(), 1);
    parts->contextMs.push_back(Ms(Clock::now() - t0).count());
    t0 = Clock::now();
    const PersonPatient p = ReadPersonPatient(conn, sampleNo, ctx.testDate);
    parts->patientMs.push_back(Ms(Clock::now() - t0).count());
    benchmark::DoNotOptimize(p.found);
  }
  ui::Window* labels[20];
  for (int i = 0; i < 20; ++i) labels[i] = screen.GetDlgItem(measurement::kValueIds[i]);
  double fitting = 0;
  for (int i = 0; i < 20; ++i) {
    auto* label = dynamic_cast<ui::Static*>(labels[i]);
    if (!label) continue;
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", 1.0 + 0.37 * i + 0.0131 * round);
    label->SetWindowText(text);
    std::unique_ptr<draw::DC> dc = label->GetDC();
    const Clock::time_point t0 = Clock::now();
    benchmark::DoNotOptimize(label->OwnTextFont(*dc));
    fitting += Ms(Clock::now() - t0).count();
  }
  parts->fittingMs.push_back(fitting);
  Clock::time_point t0 = Clock::now();
  screen.UpdateWindow();
  double present = static_cast<double>(ui::LastPresentNs()) / 1e6;
  parts->labelsMs.push_back(Ms(Clock::now() - t0).count() - present);
  unsigned char heights[256];
  for (int c = 0; c < 3; ++c) {
    for (int i = 0; i < 256; ++i) heights[i] = static_cast<unsigned char>((i * (7 + c) + round * 13) % 200);
    const int id = c == 0 ? measurement::IDC_WBC_GRAPH : c == 1 ? measurement::IDC_RBC_GRAPH : measurement::IDC_PLT_GRAPH;
    if (auto* g = dynamic_cast<measurement::CGraphView*>(screen.GetDlgItem(id))) g->SetHistogram(c, heights, 0);
  }
  t0 = Clock::now();
  screen.UpdateWindow();
  const double chartsPresent = static_cast<double>(ui::LastPresentNs()) / 1e6;
  parts->chartsMs.push_back(Ms(Clock::now() - t0).count() - chartsPresent);
  parts->presentMs.push_back(present + chartsPresent);
}

// The program's side: the UI thread with the test screen, running the main loop until told to
// stop. The present listener stops the clock when the frame after the awaited result goes out.
class Program {
 public:
  explicit Program(const fs::path& folder) : folder_(folder) {}

  bool Start(const std::string& boardDevice) {
    thread_ = std::thread([this, boardDevice] { Run(boardDevice); });
    std::unique_lock<std::mutex> lk(mu_);
    cv_.wait(lk, [&] { return state_ != 0; });
    return state_ == 1;
  }
  void Stop() {
    ui::PostToUiThread([this] { stop_ = true; });
    if (thread_.joinable()) thread_.join();
  }

  // Arms the clock for result number `n` (1 for the first); returns the time it was started.
  void Arm(int n) {
    std::lock_guard<std::mutex> g(mu_);
    awaited_ = n;
    presented_ = false;
    stored_ = false;
  }
  struct Times {
    Clock::time_point presented, stored;
    double cpuMs = 0, screenCpuMs = 0, flushAtFrameMs = 0, flushAtStoreMs = 0, presentMs = 0;
  };
  // The processor time the screen's thread has taken so far (read from any thread).
  double ScreenCpuMs() const { return CpuMs(screenClock_); }
  // Waits until the armed result's frame is out and its handling has returned; false after `limit`.
  bool WaitStored(Times* t, std::chrono::milliseconds limit) {
    std::unique_lock<std::mutex> lk(mu_);
    if (!cv_.wait_for(lk, limit, [&] { return stored_; })) return false;
    *t = times_;
    return true;
  }
  // Times the parts of a count on the screen as it stands after the counts (MeasurePartsOnce).
  void MeasureParts(int rounds, const std::string& sampleNo, Parts* parts) {
    for (int r = 0; r < rounds; ++r) ui::RunOnUiThread([&] { MeasurePartsOnce(*screen_, sampleNo, r, parts); });
    parts->rounds = static_cast<size_t>(rounds);
  }
  // The last result was stored (asked on the UI thread). The call counts itself when it finds a
  // save running: the loop's figures say the bench posts nothing to the screen's thread meanwhile.
  bool LastStored() {
    bool stored = false;
    ui::RunOnUiThread([&] {
      if (screen_ && screen_->saving()) ++callsDuringSave_;
      stored = screen_ && screen_->lastResult() && screen_->lastResult()->Stored();
    });
    return stored;
  }
  size_t CallsDuringSave() const { return callsDuringSave_; }

 private:
  void Run(const std::string& boardDevice) {
    pthread_getcpuclockid(pthread_self(), &screenClock_);
    bench_rig::StartStore(folder_);  // the unit decimals are loaded from the store, as at start-up
    ::setenv("QUORVEX_COM4", boardDevice.c_str(), 1);
    ui::InitOptions o;
    o.backend = std::getenv("DISPLAY") ? ui::BackendKind::Auto : ui::BackendKind::Offscreen;
    o.width = 800;
    o.height = 600;
    if (!ui::Init(o)) {
      Report(2);
      return;
    }
    RegisterSkinBitmaps(AppSettings.ProgramFolder);
    InstallProgramScreens();
    ui::SetMessageBoxHandler([](ui::Window*, const std::string&, const std::string&, unsigned) { return ui::IDOK; });
    {
      measurement::CSampleTest screen(nullptr);
      screen.CreateModeless();
      screen_ = &screen;
      ui::SetPresentListener([this] { OnPresent(); });
      Report(1);
      while (!stop_) {
        ui::Message m;
        if (!ui::GetMessage(m)) break;
        if (!ui::PreTranslate(m)) ui::DispatchMessage(m);
        TakeSaveEnd();
      }
      ui::SetPresentListener({});
      screen_ = nullptr;
      screen.DestroyWindow();
    }
#ifdef QUORVEX_BENCH_HAS_COURIER
    // The counts' saves end with the run, as at the program's end (the courier's kept connection).
    // A tree without the courier (an earlier release's, this bench built in it) ends them itself.
    measurement::TheResultCourier().Stop();
#endif
    ui::SetMessageBoxHandler({});
    ui::Shutdown();
    measurement::SetZentilLibraryPath("");
    sys::SetProgramDir("");
  }
  void Report(int state) {
    {
      std::lock_guard<std::mutex> g(mu_);
      state_ = state;
    }
    cv_.notify_all();
  }
  void OnPresent() {
    std::lock_guard<std::mutex> g(mu_);
    // The result shown is being saved, or was saved already.
    if (presented_ || awaited_ <= 0 || screen_->hasResult() + (screen_->saving() ? 1 : 0) < awaited_) return;
    times_.presented = Clock::now();
    times_.cpuMs = CpuMs(CLOCK_PROCESS_CPUTIME_ID);
    times_.screenCpuMs = CpuMs(CLOCK_THREAD_CPUTIME_ID);
    times_.flushAtFrameMs = FlushWaitMs();
    times_.presentMs = static_cast<double>(ui::LastPresentNs()) / 1e6;
    presented_ = true;
    awaited_ = 0;
    savePending_ = true;
  }
  // After each message the loop has handled: once the handler that presented the frame has
  // returned and the screen has taken the save's end (a message of its own, from the save
  // worker), the result is stored (or the program has said it could not be). Looked at as the
  // messages come, so that nothing spins on the screen's thread while the save runs, as nothing
  // does in the program.
  void TakeSaveEnd() {
    if (!savePending_ || screen_->saving()) return;
    savePending_ = false;
    std::lock_guard<std::mutex> g(mu_);
    times_.stored = Clock::now();
    times_.flushAtStoreMs = FlushWaitMs();
    stored_ = true;
    cv_.notify_all();
  }

  fs::path folder_;
  clockid_t screenClock_ = CLOCK_THREAD_CPUTIME_ID;  // set on the screen's thread before Start returns
  std::thread thread_;
  std::mutex mu_;
  std::condition_variable cv_;
  int state_ = 0;  // 1 running, 2 failed
  bool stop_ = false;  // UI thread only
  bool savePending_ = false;  // UI thread only: the awaited result presented, its save's end not yet taken
  measurement::CSampleTest* screen_ = nullptr;
  int awaited_ = 0;
  bool presented_ = false, stored_ = false;
  Times times_;
  size_t callsDuringSave_ = 0;  // UI thread only while the counts run
};

// The board's side of the cable.
class BoardEnd {
 public:
  explicit BoardEnd(serial::Port& master) : master_(master) {}
  void Write(const bench_rig::Bytes& b) { Write(b.data(), b.size()); }
  void Write(const uint8_t* p, size_t n) {
    Drain();
    master_.Write(p, n, 2000);
  }
  // Reads away what the program sent (its commands), so the line never fills up.
  void Drain() {
    uint8_t buf[4096];
    while (master_.Read(buf, sizeof buf, 0).count > 0) {
    }
  }

 private:
  serial::Port& master_;
};

void BM_CountLastByteToScreen(benchmark::State& state) {
  const bool full = state.range(0) != 0;
  const fs::path folder = fs::temp_directory_path() / ("quorvex_bench_count_" + std::to_string(getpid()));
  fs::remove_all(folder);
  if (full) bench_store::CopyFullStore(folder);
  serial::PtyPair pty;
  if (!pty.Create()) {
    state.SkipWithError("no pseudo-terminal");
    return;
  }
  Program program(folder);
  if (!program.Start(pty.SlavePath())) {
    state.SkipWithError("the window framework did not start");
    return;
  }
  BoardEnd board(pty.Master());
  const bench_rig::Bytes key = bench_rig::Command(0xCC, 0xFF), startAck = bench_rig::Command(0xAA, 0x01, {0xFF}),
                         nextAck = bench_rig::Command(0xAA, 0x00, {0xFF}),
                         endReply = bench_rig::Command(0xAA, 0x11, {0xFF, 40, 40, 0}),
                         temperature = bench_rig::Command(0xCC, 0x80, {0x01, 0x55}),
                         sampleMode = bench_rig::Command(0xAA, 0x90, {0xFF});
  std::this_thread::sleep_for(std::chrono::milliseconds(200));  // the screen opens its port
  board.Write(sampleMode);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  std::vector<double> times, cpuTimes, screenCpuTimes, storedTimes, flushTimes, flushBeforeFrame, presentTimes;
  std::vector<double> countCpuTimes;
  // What the loop did, as it ran: how far ahead of the last byte the bytes before it were written,
  // how long after a result was stored the next count's first byte came, and the counts waited for.
  std::vector<double> leadTimes, gapTimes;
  size_t waited = 0;
  Clock::time_point lastStored{};
  size_t serialBytes = 0;
  int results = 0;
  for (auto _ : state) {
    ++results;
    const auto sample = static_cast<uint32_t>(results);
    const bench_rig::CountFrames first = bench_rig::MakeCount(sample, sample);
    const bench_rig::CountFrames second = bench_rig::MakeCount(sample, sample);
    bench_rig::Bytes upTo;
    for (const bench_rig::Bytes* b : {&key, &startAck, &first.header, &first.wbc, &first.rbc, &first.plt, &nextAck,
                                      &second.header, &second.wbc, &second.rbc})
      upTo.insert(upTo.end(), b->begin(), b->end());
    upTo.insert(upTo.end(), second.plt.begin(), second.plt.end() - 1);
    // The whole count's processor time, every thread of the process: its first byte to its result
    // stored (the library's load or look at the first histogram, its two ends, the frame, the save).
    const double countCpu0 = CpuMs(CLOCK_PROCESS_CPUTIME_ID);
    const Clock::time_point firstByte = Clock::now();
    if (results > 1) gapTimes.push_back(std::chrono::duration<double, std::milli>(firstByte - lastStored).count());
    board.Write(upTo);
    const Clock::time_point aheadWritten = Clock::now();
    // The screen takes every byte before the last and shows what they changed; the frame before
    // the last byte has long been presented, as it has when the PLT frame's bytes come in at
    // the line's speed.
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    board.Drain();
    program.Arm(results);
    const double c0 = CpuMs(CLOCK_PROCESS_CPUTIME_ID), s0 = program.ScreenCpuMs(), f0 = FlushWaitMs();
    const Clock::time_point t0 = Clock::now();
    leadTimes.push_back(std::chrono::duration<double, std::milli>(t0 - aheadWritten).count());
    board.Write(&second.plt.back(), 1);
    Program::Times t;
    if (!program.WaitStored(&t, std::chrono::seconds(10))) {
      state.SkipWithError("no result was presented and stored");
      break;
    }
    ++waited;
    lastStored = t.stored;
    countCpuTimes.push_back(CpuMs(CLOCK_PROCESS_CPUTIME_ID) - countCpu0);
    const double s = std::chrono::duration<double>(t.presented - t0).count();
    state.SetIterationTime(s);
    times.push_back(s * 1000.0);
    cpuTimes.push_back(t.cpuMs - c0);
    screenCpuTimes.push_back(t.screenCpuMs - s0);
    storedTimes.push_back(std::chrono::duration<double, std::milli>(t.stored - t0).count());
    flushTimes.push_back(t.flushAtStoreMs - f0);
    flushBeforeFrame.push_back(t.flushAtFrameMs - f0);
    presentTimes.push_back(t.presentMs);
    if (!program.LastStored()) {
      state.SkipWithError("the count produced no stored result");
      break;
    }
    serialBytes = second.Size() + nextAck.size();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    board.Write(endReply);
    board.Write(temperature);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  const size_t callsDuringSave = program.CallsDuringSave();
  if (full && !times.empty()) program.MeasureParts(CountsPerStore(), std::to_string(results), &gParts);
  program.Stop();
  pty.Close();
  std::error_code ec;
  fs::remove_all(folder, ec);
  if (times.empty()) return;
  Figure& f = gFigures[full ? 1 : 0];
  f.counts = times.size();
  f.medianMs = Percentile(times, 0.5);
  f.p90Ms = Percentile(times, 0.9);
  f.cpuMedianMs = Percentile(cpuTimes, 0.5);
  f.screenCpuMedianMs = Percentile(screenCpuTimes, 0.5);
  f.storedMedianMs = Percentile(storedTimes, 0.5);
  f.storedP90Ms = Percentile(storedTimes, 0.9);
  f.flushMedianMs = Percentile(flushTimes, 0.5);
  f.flushBeforeFrameMs = Percentile(flushBeforeFrame, 0.5);
  f.presentMedianMs = Percentile(presentTimes, 0.5);
  f.presentP90Ms = Percentile(presentTimes, 0.9);
  f.countCpuMedianMs = Percentile(countCpuTimes, 0.5);
  f.serialMs = static_cast<double>(serialBytes) * 10.0 / 115200.0 * 1000.0;
  f.leadMedianMs = Percentile(leadTimes, 0.5);
  f.gapMedianMs = gapTimes.empty() ? 0 : Percentile(gapTimes, 0.5);
  f.waited = waited;
  f.callsDuringSave = callsDuringSave;
  state.counters["median_ms"] = f.medianMs;
  state.counters["p90_ms"] = f.p90Ms;
  state.counters["cpu_median_ms"] = f.cpuMedianMs;
  state.counters["stored_median_ms"] = f.storedMedianMs;
  state.counters["stored_p90_ms"] = f.storedP90Ms;
  state.counters["flush_median_ms"] = f.flushMedianMs;
  state.counters["present_median_ms"] = f.presentMedianMs;
}
BENCHMARK(BM_CountLastByteToScreen)
    ->ArgName("full_store")
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(CountsPerStore());

// The parts' medians on one line ("<part> median <ms> ms", separated by "; "), which
// the run beside the previous release reads beside the count's figures (count_alongside.h).
void PrintParts(const Parts& p) {
  if (p.contextMs.empty()) return;
  const char* display = std::getenv("DISPLAY") ? "window" : "offscreen";
  std::printf("Count, its parts on the screen's thread (store of 50,000 results with raw files, %s, %zu rounds): "
              "context read median %.3f ms; patient row median %.3f ms; label fitting median %.3f ms; "
              "value labels repainted median %.3f ms; histograms repainted median %.3f ms; present median %.3f ms\n",
              display, p.rounds, Percentile(p.contextMs, 0.5), Percentile(p.patientMs, 0.5), Percentile(p.fittingMs, 0.5),
              Percentile(p.labelsMs, 0.5), Percentile(p.chartsMs, 0.5), Percentile(p.presentMs, 0.5));
  std::printf("Count, the algorithm's part: bench_zentil (a count's end through the program's binding)\n");
}

}  // namespace

int main(int argc, char** argv) {
  // Read by the run beside the previous release (count_alongside.h): how this loop times a count.
  std::printf("%s\n", count_alongside::kMethod);
  // Beside the previous release: this program becomes the driver of both, run by turns.
  if (const char* previous = std::getenv("QUORVEX_BENCH_PREVIOUS"); previous != nullptr && *previous != 0)
    return count_alongside::RunBesidePrevious(previous, QUORVEX_COMMIT_PROBE_PATH);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  const char* names[2] = {"empty store", "store of 50,000 results with raw files"};
  const char* display = std::getenv("DISPLAY") ? "window" : "offscreen";
  for (int i = 0; i < 2; ++i) {
    const Figure& f = gFigures[i];
    if (f.medianMs < 0) continue;
    std::printf("Count, last histogram byte on the port to the result presented (%s, %s, %zu counts): "
                "median %.2f ms, p90 %.2f ms (goal median <= %.1f ms: %s); processor time median %.2f ms, "
                "of it the screen's thread median %.2f ms, disk flushes waited for before the frame median %.2f ms; "
                "of it the present of the result's frame "
                "(%s) median %.2f ms, p90 %.2f ms\n",
                names[i], display, f.counts, f.medianMs, f.p90Ms, kGoalMs,
                i == 0 ? "not judged" : f.medianMs <= kGoalMs ? "reached" : "NOT reached", f.cpuMedianMs,
                f.screenCpuMedianMs,
                f.flushBeforeFrameMs, display, f.presentMedianMs, f.presentP90Ms);
    std::printf("Count, last histogram byte on the port to the result stored and handed on (%s): median %.2f ms, "
                "p90 %.2f ms, of it waiting for the disk's flushes median %.2f ms; "
                "the count's bytes take %.1f ms on the line; "
                "processor time per count, whole process, first byte to stored median %.2f ms\n",
                names[i], f.storedMedianMs, f.storedP90Ms, f.flushMedianMs, f.serialMs, f.countCpuMedianMs);
    std::printf("%s\n", count_alongside::LoopMeasuredLine(f.leadMedianMs, f.gapMedianMs, f.waited, f.counts,
                                                         f.callsDuringSave)
                           .c_str());
  }
  PrintParts(gParts);
  return 0;
}
