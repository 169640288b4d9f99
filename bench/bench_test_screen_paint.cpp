// Measures one full repaint of the test screen at 800x600 showing a result and its three
// histograms: every control erased and painted and the screen composed, offscreen. Before each
// timed repaint a new count is shown (outside the timed window), so the values, units and flags
// are new texts as after a real count, not texts painted a moment before. The screens are set
// up as the program sets them up (InstallProgramScreens: the labels fitted to their room, one
// size per row or column). A second case shows a warning in the message line after each count
// (the clogged aperture's, as the screen shows it), so that the repaint also draws the message
// line as it stands when the operator is told something.
// Goal: at most 1 ms per full repaint; the figure is the median repaint, so that a moment when
// another process takes the processor does not decide it (the mean is printed too).
// A third case makes the same repaint in the program's own window (with a display: DISPLAY, e.g.
// under xvfb-run; skipped without one) and times it to the whole frame handed to the display
// through the program's surface, the present included: what the operator waits for. Goal: at most
// 2 ms, the offscreen goal and 1 ms for the present of a full 800x600 frame (printed beside).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "app/setup/program_setup.h"
#include "fed_test_screen.h"
#include "measurement/screen/sample_test_screen_texts.h"

namespace {

constexpr double kGoalMs = 1.0;
struct Figure {
  double medianMs = -1, meanMs = -1;
};
constexpr double kWindowGoalMs = 2.0;
Figure gFigures[3];  // without and with a warning, offscreen; without a warning, in a window
double gPresentMedianMs = -1;

void FullRepaint(benchmark::State& state, bool warning, bool window = false) {
  namespace fs = std::filesystem;
  if (window && std::getenv("DISPLAY") == nullptr) {
    state.SkipWithError("no display: run under xvfb-run (DISPLAY)");
    return;
  }
  const fs::path folder = fs::temp_directory_path() / ("quorvex_bench_paint_" + std::to_string(getpid()));
  fs::remove_all(folder);
  bench_rig::Start(folder, window ? ui::BackendKind::Auto : ui::BackendKind::Offscreen, InstallProgramScreens);
  std::vector<double> times, presents;
  {
    measurement::CSampleTest screen(nullptr);
    screen.CreateModeless();
    ui::PumpPending();
    bench_rig::Board board{screen.cycle()};
    board.Feed(board.sampleMode);
    uint32_t seed = 1;
    for (auto _ : state) {
      const bench_rig::CountFrames first = bench_rig::MakeCount(seed, seed);
      const bench_rig::CountFrames second = bench_rig::MakeCount(seed, seed);
      ++seed;
      board.UpToLastByte(first, second);
      board.LastByte(second);
      // The result is shown; its save runs on the screen's worker and its end comes as a message.
      const bool shown = screen.hasResult() != 0 || screen.saving();
      while (screen.saving()) {
        ui::PumpPending();
        std::this_thread::sleep_for(std::chrono::microseconds(100));
      }
      board.EndOfCycle();
      if (warning)
        screen.ShowWarning(measurement::TestScreenText(measurement::ScreenText::ApertureClogged, AppSettings.LanguageIndex));
      ui::PumpPending();
      screen.UpdateWindow();
      if (!shown) {
        state.SkipWithError("the count produced no result");
        break;
      }
      screen.InvalidateRect(nullptr, true);
      const auto t0 = std::chrono::steady_clock::now();
      screen.UpdateWindow();
      const auto t1 = std::chrono::steady_clock::now();
      const double s = std::chrono::duration<double>(t1 - t0).count();
      state.SetIterationTime(s);
      times.push_back(s * 1000.0);
      presents.push_back(static_cast<double>(ui::LastPresentNs()) / 1e6);
    }
    screen.DestroyWindow();
  }
  bench_rig::Stop();
  std::error_code ec;
  fs::remove_all(folder, ec);
  if (!times.empty()) {
    double total = 0;
    for (double t : times) total += t;
    Figure& f = gFigures[window ? 2 : warning ? 1 : 0];
    f.meanMs = total / static_cast<double>(times.size());
    std::sort(times.begin(), times.end());
    f.medianMs = times[times.size() / 2];
    if (window) {
      std::sort(presents.begin(), presents.end());
      gPresentMedianMs = presents[presents.size() / 2];
    }
  }
}

void BM_FullRepaintWithNewResult(benchmark::State& state) { FullRepaint(state, false); }
void BM_FullRepaintWithNewResultAndWarning(benchmark::State& state) { FullRepaint(state, true); }
BENCHMARK(BM_FullRepaintWithNewResult)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(200);
BENCHMARK(BM_FullRepaintWithNewResultAndWarning)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(200);
void BM_FullRepaintPresentedInAWindow(benchmark::State& state) { FullRepaint(state, false, true); }
BENCHMARK(BM_FullRepaintPresentedInAWindow)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(200);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  const char* const kCases[2] = {"with a new result", "with a new result and a warning"};
  for (int i = 0; i < 2; ++i)
    if (gFigures[i].medianMs >= 0)
      std::printf("Full repaint of the test screen %s, 800x600: median %.2f ms, mean %.2f ms (goal <= %.1f ms): %s\n",
                  kCases[i], gFigures[i].medianMs, gFigures[i].meanMs, kGoalMs,
                  gFigures[i].medianMs <= kGoalMs ? "reached" : "NOT reached");
  if (gFigures[2].medianMs >= 0)
    std::printf("Full repaint of the test screen with a new result, 800x600, presented in the program's window: "
                "median %.2f ms, mean %.2f ms, of which the present %.2f ms (goal <= %.1f ms; offscreen <= %.1f ms): %s\n",
                gFigures[2].medianMs, gFigures[2].meanMs, gPresentMedianMs, kWindowGoalMs, kGoalMs,
                gFigures[2].medianMs <= kWindowGoalMs ? "reached" : "NOT reached");
  return 0;
}
