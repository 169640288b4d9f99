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
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "app/setup/program_setup.h"
#include "fed_test_screen.h"
#include "measurement/screen/sample_test_screen_texts.h"

namespace {

constexpr double kGoalMs = 1.0;
struct Figure {
  double medianMs = -1, meanMs = -1;
};
Figure gFigures[2];  // without and with a warning

void FullRepaint(benchmark::State& state, bool warning) {
  namespace fs = std::filesystem;
  const fs::path folder = fs::temp_directory_path() / ("quorvex_bench_paint_" + std::to_string(getpid()));
  fs::remove_all(folder);
  bench_rig::Start(folder, ui::BackendKind::Offscreen, InstallProgramScreens);
  std::vector<double> times;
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
      const bool shown = screen.hasResult() != 0;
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
    }
    screen.DestroyWindow();
  }
  bench_rig::Stop();
  std::error_code ec;
  fs::remove_all(folder, ec);
  if (!times.empty()) {
    double total = 0;
    for (double t : times) total += t;
    Figure& f = gFigures[warning ? 1 : 0];
    f.meanMs = total / static_cast<double>(times.size());
    std::sort(times.begin(), times.end());
    f.medianMs = times[times.size() / 2];
  }
}

void BM_FullRepaintWithNewResult(benchmark::State& state) { FullRepaint(state, false); }
void BM_FullRepaintWithNewResultAndWarning(benchmark::State& state) { FullRepaint(state, true); }
BENCHMARK(BM_FullRepaintWithNewResult)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(200);
BENCHMARK(BM_FullRepaintWithNewResultAndWarning)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(200);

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
  return 0;
}
