// Measures the time of one AlgorithmMain call (the whole library on one count's histograms)
// over 256 varied realistic counts fed in turn: normal, low and high WBC, thrombocytopenic and
// anaemic populations with counting noise. Goal: at most 300 us per call on average, a twentieth
// of the 6 ms a count may take from its last byte to the result on the screen. The library
// evaluates its formulas as written (each kernel weight and each curve value of the fit its own
// exponential), so that no shortcut changes a result.
// Also times the same call as Quorvex makes it (load the library, call, unload: module state,
// the smoothing kernels included, starts fresh at every load) and the WBC line re-split
// (AdjustWbcHistogram) on a finished count.
// Then the call through the program's own binding (measurement::CallAlgorithmMain over
// core/zentil_binding, the library named as the program names it): a call on its own, which loads
// the file, calls and unloads it, and a count's end, whose use takes over the library loaded
// while the count's last histograms were still on the line (that load is left out of the time,
// as it is out of the count's way to its result). Beside it, that load ahead itself with its
// unload, as the binding makes it (from the process's private copy of the file, kept while the file
// stays as it was, so that the file written over in place during the count changes nothing), with
// the share of it its caller waits for (the load itself runs on a thread of its own), and the load
// of the file itself, for the copy's cost.
#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "algorithm/ZentilRecords.h"
#include "core/zentil_binding.h"
#include "platform/sys/dynlib.h"
#include "measurement/zentil_call.h"
#include "varied_counts.h"

namespace {

constexpr double kGoalMicroseconds = 300.0;
constexpr int kCounts = 256;
double gMicrosecondsPerCall = -1.0;
double gMicrosecondsLoadCallUnload = -1.0;
double gMicrosecondsBinding = -1.0;
double gMicrosecondsPreloadedUse = -1.0;
double gMicrosecondsLoadAhead = -1.0;
double gMicrosecondsLoadFile = -1.0;
double gMicrosecondsLoadAheadStart = -1.0;

std::vector<std::unique_ptr<zentil_test::VariedCount>> MakeCounts() {
  std::vector<std::unique_ptr<zentil_test::VariedCount>> counts;
  for (int i = 0; i < kCounts; ++i) {
    counts.push_back(std::make_unique<zentil_test::VariedCount>());
    zentil_test::MakeVariedCount(*counts.back(), 4150, i);
  }
  return counts;
}

using AlgorithmMainProc = int (*)(AlgorithmResult*, AlgorithmInput*, AlgorithmPara*);
using AdjustProc = void (*)(AlgorithmResult*, AlgorithmInput*, const std::uint16_t*);

// The library, loaded for as long as the object lives (it is not linked in, so that an unload
// really unloads it).
struct Library {
  void* handle = dlopen(QUORVEX_ZENTIL_PATH, RTLD_NOW | RTLD_LOCAL);
  ~Library() {
    if (handle != nullptr) dlclose(handle);
  }
  template <typename Proc>
  Proc Entry(const char* name) const {
    return handle != nullptr ? reinterpret_cast<Proc>(dlsym(handle, name)) : nullptr;
  }
};

void BM_AlgorithmMain(benchmark::State& state) {
  const auto counts = MakeCounts();
  const Library lib;
  const auto AlgorithmMain = lib.Entry<AlgorithmMainProc>("AlgorithmMain");
  if (AlgorithmMain == nullptr) {
    state.SkipWithError("libZentil.so did not load");
    return;
  }
  static AlgorithmResult result;
  std::size_t next = 0;
  long calls = 0;
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    std::memset(&result, 0, sizeof(result));
    benchmark::DoNotOptimize(AlgorithmMain(&result, &counts[next]->input, nullptr));
    benchmark::ClobberMemory();
    next = (next + 1) % counts.size();
    ++calls;
  }
  const std::chrono::duration<double, std::micro> spent = std::chrono::steady_clock::now() - start;
  if (calls > 0) gMicrosecondsPerCall = spent.count() / static_cast<double>(calls);
}
BENCHMARK(BM_AlgorithmMain)->Unit(benchmark::kMicrosecond);

void BM_LoadCallUnload(benchmark::State& state) {
  const auto counts = MakeCounts();
  static AlgorithmResult result;
  std::size_t next = 0;
  long calls = 0;
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    void* lib = dlopen(QUORVEX_ZENTIL_PATH, RTLD_NOW | RTLD_LOCAL);
    if (lib == nullptr) {
      state.SkipWithError("libZentil.so did not load");
      break;
    }
    auto entry = reinterpret_cast<AlgorithmMainProc>(dlsym(lib, "AlgorithmMain"));
    std::memset(&result, 0, sizeof(result));
    benchmark::DoNotOptimize(entry(&result, &counts[next]->input, nullptr));
    dlclose(lib);
    next = (next + 1) % counts.size();
    ++calls;
  }
  const std::chrono::duration<double, std::micro> spent = std::chrono::steady_clock::now() - start;
  if (calls > 0) gMicrosecondsLoadCallUnload = spent.count() / static_cast<double>(calls);
}
BENCHMARK(BM_LoadCallUnload)->Unit(benchmark::kMicrosecond);

// Through the program's binding: `preloaded` takes the library loaded ahead, as a count's end.
void ThroughTheBinding(benchmark::State& state, bool preloaded) {
  const auto counts = MakeCounts();
  measurement::SetZentilLibraryPath(QUORVEX_ZENTIL_PATH);
  static AlgorithmResult result;
  std::size_t next = 0;
  long calls = 0;
  double spentUs = 0.0;
  for (auto _ : state) {
    ZentilPreload ahead;
    if (preloaded) {
      ahead.Load(measurement::ZentilLibraryPath());
      // The RBC and PLT frames take longer on the line than the load ahead: it is done by the end.
      ahead.Holds(measurement::ZentilLibraryPath());
    }
    const auto t0 = std::chrono::steady_clock::now();
    measurement::ZentilStatus status;
    {
      const ZentilUse use(measurement::ZentilLibraryPath(), ahead);
      status = measurement::CallAlgorithmMain(result, counts[next]->input);
    }
    const std::chrono::duration<double, std::micro> spent = std::chrono::steady_clock::now() - t0;
    state.SetIterationTime(spent.count() / 1e6);
    if (status != measurement::ZentilStatus::Computed) {
      state.SkipWithError("libZentil.so did not load through the binding");
      break;
    }
    spentUs += spent.count();
    next = (next + 1) % counts.size();
    ++calls;
  }
  measurement::SetZentilLibraryPath("");
  if (calls > 0) (preloaded ? gMicrosecondsPreloadedUse : gMicrosecondsBinding) = spentUs / static_cast<double>(calls);
}
void BM_ThroughTheProgramsBinding(benchmark::State& state) { ThroughTheBinding(state, false); }
void BM_ACountsEndThroughTheProgramsBinding(benchmark::State& state) { ThroughTheBinding(state, true); }
BENCHMARK(BM_ThroughTheProgramsBinding)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ACountsEndThroughTheProgramsBinding)->UseManualTime()->Unit(benchmark::kMicrosecond);

// A count's load ahead and its unload: through the binding (`binding`, a private copy loaded), or
// the library's file loaded itself.
void LoadAhead(benchmark::State& state, bool binding) {
  const std::string path = QUORVEX_ZENTIL_PATH;
  long loads = 0;
  double spentUs = 0.0;
  double startUs = 0.0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    bool loaded = false;
    if (binding) {
      ZentilPreload ahead;
      ahead.Load(path);
      startUs += std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count();
      loaded = ahead.Holds(path);
      ahead.Release();
    } else {
      sys::DynamicLibrary lib;
      loaded = lib.Load(path);
      lib.Unload();
    }
    const std::chrono::duration<double, std::micro> spent = std::chrono::steady_clock::now() - t0;
    state.SetIterationTime(spent.count() / 1e6);
    if (!loaded) {
      state.SkipWithError("libZentil.so did not load");
      break;
    }
    spentUs += spent.count();
    ++loads;
  }
  if (loads > 0) (binding ? gMicrosecondsLoadAhead : gMicrosecondsLoadFile) = spentUs / static_cast<double>(loads);
  if (loads > 0 && binding) gMicrosecondsLoadAheadStart = startUs / static_cast<double>(loads);
}
void BM_LoadAheadThroughTheProgramsBinding(benchmark::State& state) { LoadAhead(state, true); }
void BM_LoadOfTheFileItself(benchmark::State& state) { LoadAhead(state, false); }
BENCHMARK(BM_LoadAheadThroughTheProgramsBinding)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LoadOfTheFileItself)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_AdjustWbcHistogram(benchmark::State& state) {
  zentil_test::VariedCount count;
  zentil_test::MakeVariedCount(count, 4150, 0);
  const Library lib;
  const auto AlgorithmMain = lib.Entry<AlgorithmMainProc>("AlgorithmMain");
  const auto AdjustWbcHistogram = lib.Entry<AdjustProc>("AdjustWbcHistogram");
  if (AlgorithmMain == nullptr || AdjustWbcHistogram == nullptr) {
    state.SkipWithError("libZentil.so did not load");
    return;
  }
  static AlgorithmResult result;
  AlgorithmMain(&result, &count.input, nullptr);
  const std::uint16_t lines[4] = {10, 48, 72, 255};
  static AlgorithmResult work;
  for (auto _ : state) {
    std::memcpy(&work, &result, sizeof(work));
    AdjustWbcHistogram(&work, &count.input, lines);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_AdjustWbcHistogram)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (gMicrosecondsPerCall >= 0.0)
    std::printf("AlgorithmMain per call, %d varied counts: %.1f us (goal <= %.0f us): %s\n", kCounts,
                gMicrosecondsPerCall, kGoalMicroseconds,
                gMicrosecondsPerCall <= kGoalMicroseconds ? "reached" : "NOT reached");
  if (gMicrosecondsLoadCallUnload >= 0.0)
    std::printf("The same call as Quorvex makes it (load the library, call, unload): %.1f us\n",
                gMicrosecondsLoadCallUnload);
  if (gMicrosecondsBinding >= 0.0)
    std::printf("Through the program's binding, a call on its own (load, call, unload): %.1f us\n", gMicrosecondsBinding);
  if (gMicrosecondsPreloadedUse >= 0.0)
    std::printf("Through the program's binding, a count's end (the library loaded ahead, call, unload): %.1f us "
                "(goal <= %.0f us): %s\n",
                gMicrosecondsPreloadedUse, kGoalMicroseconds,
                gMicrosecondsPreloadedUse <= kGoalMicroseconds ? "reached" : "NOT reached");
  if (gMicrosecondsLoadAhead >= 0.0 && gMicrosecondsLoadFile >= 0.0)
    std::printf("A count's load ahead and unload through the program's binding (a private copy of the file): %.1f us; "
                "the file itself loaded and unloaded: %.1f us\n",
                gMicrosecondsLoadAhead, gMicrosecondsLoadFile);
  if (gMicrosecondsLoadAheadStart >= 0.0)
    std::printf("Of the load ahead, the time its caller (the screen's thread, as a histogram comes) spends: %.1f us\n",
                gMicrosecondsLoadAheadStart);
  return 0;
}
