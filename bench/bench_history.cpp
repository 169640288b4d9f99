// The result history at a laboratory's size, on the path the operator takes: stores of 50,000
// and 200,000 varied results, each with its raw record (bench/large_store.h), the skins loaded.
// Measured: opening the results browser and showing its first page (its purge of empty rows
// included), turning a page, a search by date and one by name (the dialog's check that rows
// match, then the browser reopened on them), deleting 100 results of a page with their raw
// records, deleting all results (no goal of its own: printed with the whole process's processor
// time, to set beside the previous release's), and opening the single-result view with the
// library's recomputation. Every result has its delivery row, as the program stores them.
// Leaving the browser right after three deletes of 100: from the Exit to the screen beneath
// shown again, the rewrites of the raw files still running on their worker.
// Goals at 200,000: every open (the first after the store was opened too) <= 50 ms, a name search
// <= 50 ms however many rows it finds (one finding about half the names among them), delete of
// 100 <= 100 ms of UI-thread time with the deletes back to back (the raw files' rewrites queue on
// their worker and are not counted), their median and the longest of them each held to it;
// leaving after deletes <= 100 ms at both sizes.
// These draw into an offscreen surface. The opens offscreen are made as in the window below: the
// program's shared dialog font made and a ready screen shown, each open timed from the press on
// its button to the browser's first page handed to the display; so the first open pays none of the
// first-time work (the fonts, the first dialog shown) that the program has done before its
// operator can press. The opens are also measured as the operator meets them,
// in the program's real window (with a display, e.g. under xvfb-run; skipped without one): each
// run is a fresh process (this program started again) that does start-up's store work, registers
// the skins and shows a screen, then takes the press that opens the browser (its button's click
// put in the screen's queue); timed from the press to the browser's first page handed to the
// display, for the first open after start-up and for the five after it (each left by its Exit).
// Goal <= 50 ms for both at 50,000 and at 200,000. Every open is judged at both sizes.
#include <benchmark/benchmark.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <map>
#include <numeric>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "analyzer/raw_rewrite_queue.h"
#include "analyzer/sequences/startup_store.h"
#include "app/setup/program_setup.h"
#include "controls/screen_common.h"
#include "controls/skin_loader.h"
#include "core/ado_conn.h"
#include "core/app_settings.h"
#include "core/dialog_layout.h"
#include "core/layout.h"
#include "history/history_globals.h"
#include "history/history_graphics.h"
#include "history/history_list.h"
#include "history/history_list_find.h"
#include "large_store.h"
#include "spawn_reading.h"
#include "measurement/zentil_call.h"
#include "platform/sys/clock.h"
#include "platform/sys/program_dir.h"
#include "platform/ui/app.h"
#include "platform/ui/data_exchange.h"
#include "platform/ui/message_box.h"

namespace {

namespace fs = std::filesystem;

// The cached store of `rows` results: the full store, and for 200,000 its 150,000 older results
// (1,500 days of 100 before the full store's 500).
fs::path CachedStore(int rows) {
  if (rows <= bench_store::kResults) return bench_store::CachedFullStore();
  const fs::path cache = bench_store::StoreCacheFolder(rows);
  if (fs::exists(cache / "complete")) return cache;
  const fs::path building = cache.string() + ".building." + std::to_string(getpid());
  bench_store::CopyFullStore(building);
  const std::string savedDir = sys::ProgramDir();
  const std::string savedFolder = AppSettings.ProgramFolder;
  sys::SetProgramDir(building.string());
  AppSettings.ProgramFolder = building.string() + "/";
  const int olderDays = (rows - bench_store::kResults) / bench_store::kPerDay;
  bench_store::AddResults(building, bench_store::kResults / bench_store::kPerDay + olderDays, olderDays,
                          bench_store::kPerDay, bench_store::kResults + 1);
  sys::SetProgramDir(savedDir);
  AppSettings.ProgramFolder = savedFolder;
  std::ofstream(building / "complete") << "built\n";
  std::error_code ec;
  if (!fs::exists(cache / "complete")) {
    fs::remove_all(cache, ec);
    fs::rename(building, cache, ec);
  }
  fs::remove_all(building, ec);
  return cache;
}

// Makes `folder` the program folder, with the settings the benchmarks run in, and does start-up's
// store work on it: the store as the program finds it after start-up (its upgrades included).
void StartOnFolder(const std::string& folder) {
  sys::SetProgramDir(folder);
  AppSettings.ProgramFolder = folder + "/";
  AppSettings.LanguageIndex = 1;
  AppSettings.LayoutScale = 1.25f;
  AppSettings.LargeScreen = 1;
  measurement::SetZentilLibraryPath(QUORVEX_ZENTIL_PATH);
  CADOConn conn;
  analyzer::StartupStoreValues values;
  analyzer::PrepareStartupStore(conn, values);
  conn.Disconnect();
}

// A program folder of this process holding a copy of the store of `rows` results, made current.
int g_rowsInForce = 0;
fs::path g_folder;
void UseStore(int rows) {
  if (g_rowsInForce == rows) return;
  const fs::path cache = CachedStore(rows);
  g_folder = fs::temp_directory_path() / ("quorvex_bench_history_" + std::to_string(getpid()));
  fs::remove_all(g_folder);
  fs::copy(cache, g_folder, fs::copy_options::recursive);
  fs::remove(g_folder / "complete");
  StartOnFolder(g_folder.string());
  g_rowsInForce = rows;
}

// The framework offscreen, or in a real window (`window`, when there is a display).
void StartUi(bool window = false) {
  sys::Clock::UseManual();
  ui::InitOptions o;
  o.backend = window && std::getenv("DISPLAY") ? ui::BackendKind::Auto : ui::BackendKind::Offscreen;
  o.width = 800;
  o.height = 600;
  ui::Init(o);
  RegisterSkinBitmaps(AppSettings.ProgramFolder);
  InstallProgramScreens();
  ui::SetMessageBoxHandler([](ui::Window*, const std::string&, const std::string&, unsigned) { return ui::IDOK; });
}

// Milliseconds per operation, by benchmark and store size, for the summary: the median of the
// wall times and of the processor times of the UI thread (which a loaded machine stretches less).
std::map<std::string, std::map<int, double>> g_ms, g_cpuMs;
// The longest of the deletes of 100 by store size, wall and processor time: each is held to the
// goal, not only their median.
std::map<int, std::pair<double, double>> g_longestDelete;
double MedianOf(std::vector<double> t) {
  std::sort(t.begin(), t.end());
  return t[t.size() / 2];
}
void Note(const char* name, int rows, const std::vector<double>& times, const std::vector<double>& cpu) {
  if (times.empty()) return;
  g_ms[name][rows] = MedianOf(times);
  if (!cpu.empty()) g_cpuMs[name][rows] = MedianOf(cpu);
}
double Since(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}
double ThreadCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}


// --- The opens in the program's real window, each run a fresh process ---------------------------

constexpr const char* kOpensChildFlag = "--opens-in-window";
constexpr int kOpensPerChild = 6;  // the first after start-up, then five more

double ProcessCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// The screen the press comes from, standing ready as the main menu does after start-up: the
// menu's skinned buttons with their captions in the shared dialog font, a title in Arial bold.
constexpr int kResultsButton = 1001, kTitle = 1002;
class ReadyScreen : public ui::Dialog {
 public:
  explicit ReadyScreen(std::function<void()> onResults)
      : ui::Dialog(ReadyTemplate()), onResults_(std::move(onResults)) {}

 protected:
  static ui::DialogTemplate ReadyTemplate() {
    ui::DialogTemplate t = ScreenTemplate(320, 240);
    t.Add("Button", kResultsButton, "RESULTS", 101, 47, 54, 32, ui::WS_VISIBLE);
    t.Add("Static", kTitle, "QX-4150", 7, 7, 298, 9, ui::WS_VISIBLE | ui::SS_LEFT);
    return t;
  }
  void DoDataExchange(ui::DataExchange& dx) override { ui::ExchangeControl(dx, kResultsButton, results_); }
  bool OnInitDialog() override {
    ui::Dialog::OnInitDialog();
    ScaleDialogLayout(this);
    ApplyDialogFontToChildren(this, &SharedDialogFont());
    results_.SetBitmaps(418, 419, 0);
    titleFont_ = draw::Font("Arial", static_cast<int>(17.0f * AppSettings.LayoutScale), draw::kFontWeightBold);
    if (ui::Window* w = GetDlgItem(kTitle)) w->SetFont(&titleFont_, true);
    return true;
  }
  bool OnCommand(int id, int code, ui::Window* control) override {
    if (id == kResultsButton && code == ui::BN_CLICKED) {
      onResults_();
      return true;
    }
    return ui::Dialog::OnCommand(id, code, control);
  }

 private:
  std::function<void()> onResults_;
  CXPButton results_;
  draw::Font titleFont_;
};

// The ready screen shown, and the presses of its results button: each timed from the press to
// the first frame handed to the display that shows the browser's first page, the browser left by
// its Exit each time. What the operator meets, offscreen or in a real window alike.
class ReadyScreenOpens {
 public:
  explicit ReadyScreenOpens(std::function<double()> cpuMs)
      : cpuMs_(std::move(cpuMs)), ready_([this] {
          CHistoryList list(nullptr);
          open_ = &list;
          list.DoModal();
          open_ = nullptr;
        }) {
    ready_.CreateModeless();
    ui::SetPresentListener([this] {
      if (!awaiting_ || open_ == nullptr || !open_->IsWindowVisible() || open_->FilledColumns() != 100) return;
      wall_ = Since(t0_);
      cpu_ = cpuMs_() - c0_;
      awaiting_ = false;
      ui::PostMessageTo(open_->Handle(), ui::WM_COMMAND, ui::MakeWParam(ui::IDCANCEL, ui::BN_CLICKED), 0);
    });
    ui::PumpPending();
  }
  ~ReadyScreenOpens() {
    ui::SetPresentListener({});
    ready_.DestroyWindow();
  }
  // One press; false when the browser's first page was not presented.
  bool Open(double* wallMs, double* cpuMs) {
    ui::PumpPending();
    t0_ = std::chrono::steady_clock::now();
    c0_ = cpuMs_();
    awaiting_ = true;
    ui::PostMessageTo(ready_.Handle(), ui::WM_COMMAND, ui::MakeWParam(kResultsButton, ui::BN_CLICKED), 0);
    ui::PumpPending();
    if (awaiting_) {
      awaiting_ = false;
      return false;
    }
    *wallMs = wall_;
    *cpuMs = cpu_;
    return true;
  }

 private:
  std::function<double()> cpuMs_;
  ReadyScreen ready_;
  CHistoryList* open_ = nullptr;
  bool awaiting_ = false;
  std::chrono::steady_clock::time_point t0_;
  double c0_ = 0, wall_ = 0, cpu_ = 0;
};

// The child's part: start-up's store work on the program folder `folder`, the framework in a real
// window with the skins registered and the ready screen shown; then the presses of its results
// button (ReadyScreenOpens). Prints "opens" and a wall and a processor time (ms) per open.
int RunOpensInWindow(const std::string& folder) {
  if (!std::getenv("DISPLAY")) return 2;
  StartOnFolder(folder);
  ui::InitOptions o;
  o.backend = ui::BackendKind::Auto;
  o.width = 800;
  o.height = 600;
  if (!ui::Init(o) || ui::ActiveBackend() == ui::BackendKind::Offscreen) return 2;
  InitSharedDialogFont();
  RegisterSkinBitmaps(AppSettings.ProgramFolder);
  InstallProgramScreens();
  ui::SetMessageBoxHandler([](ui::Window*, const std::string&, const std::string&, unsigned) { return ui::IDOK; });
  std::vector<double> wall, cpu;
  {
    ReadyScreenOpens opens(ProcessCpuMs);
    while (static_cast<int>(wall.size()) < kOpensPerChild) {
      // The operator presses a while after the screen has settled.
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      double w = 0, c = 0;
      if (!opens.Open(&w, &c)) break;
      wall.push_back(w);
      cpu.push_back(c);
    }
  }
  ui::SetMessageBoxHandler({});
  ui::Shutdown();
  std::printf("opens");
  for (size_t i = 0; i < wall.size(); ++i) std::printf(" %.3f %.3f", wall[i], cpu[i]);
  std::printf("\n");
  return static_cast<int>(wall.size()) == kOpensPerChild ? 0 : 1;
}

// The opens offscreen, as the window's run makes them (the program's shared dialog font made, a
// ready screen shown, each open from the press on its button to the browser's first page handed to
// the display): the first is the one the operator meets after start-up.
void BM_OpenBrowserFirstPage(benchmark::State& state) {
  const int rows = static_cast<int>(state.range(0));
  UseStore(rows);
  StartUi();
  InitSharedDialogFont();
  std::vector<double> times, cpu;
  {
    ReadyScreenOpens opens(ThreadCpuMs);
    for (auto _ : state) {
      double w = 0, c = 0;
      if (!opens.Open(&w, &c)) {
        state.SkipWithError("no page");
        break;
      }
      state.SetIterationTime(w / 1e3);
      times.push_back(w);
      cpu.push_back(c);
    }
  }
  Note("open", rows, times, cpu);
  // The first open after the store was opened: the one the operator meets after start-up.
  if (!times.empty()) {
    g_ms["first open"][rows] = times.front();
    g_cpuMs["first open"][rows] = cpu.front();
  }
  ui::Shutdown();
}
BENCHMARK(BM_OpenBrowserFirstPage)
    ->ArgName("results")
    ->Arg(50000)
    ->Arg(200000)
    ->MinTime(3.0)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// Runs this program again as the child on the current store; its times per open, first first.
bool OpensInFreshProcess(std::vector<double>& wall, std::vector<double>& cpu) {
  pid_t pid = 0;
  int out = -1;
  if (!bench_spawn::SpawnReading({fs::read_symlink("/proc/self/exe").string(), kOpensChildFlag, g_folder.string()}, pid,
                                 out))
    return false;
  std::string text;
  char buf[512];
  for (ssize_t n; (n = read(out, buf, sizeof buf)) > 0;) text.append(buf, static_cast<size_t>(n));
  close(out);
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return false;
  const size_t at = text.find("opens");
  if (at == std::string::npos) return false;
  const char* p = text.c_str() + at + 5;
  char* end = nullptr;
  for (double w = std::strtod(p, &end); end != p; w = std::strtod(p, &end)) {
    p = end;
    const double c = std::strtod(p, &end);
    if (end == p) return false;
    p = end;
    wall.push_back(w);
    cpu.push_back(c);
  }
  return !wall.empty();
}

void BM_OpensInWindow(benchmark::State& state) {
  if (!std::getenv("DISPLAY")) {
    state.SkipWithError("no display: run under xvfb-run for the opens in a real window");
    return;
  }
  const int rows = static_cast<int>(state.range(0));
  UseStore(rows);
  std::vector<double> first, firstCpu, later, laterCpu;
  for (auto _ : state) {
    std::vector<double> wall, cpu;
    if (!OpensInFreshProcess(wall, cpu)) {
      state.SkipWithError("the opens in a window did not complete");
      break;
    }
    state.SetIterationTime(wall.front() / 1e3);
    first.push_back(wall.front());
    firstCpu.push_back(cpu.front());
    later.insert(later.end(), wall.begin() + 1, wall.end());
    laterCpu.insert(laterCpu.end(), cpu.begin() + 1, cpu.end());
  }
  Note("first open in a window", rows, first, firstCpu);
  Note("later open in a window", rows, later, laterCpu);
  if (!first.empty()) {
    state.counters["first_median_ms"] = g_ms["first open in a window"][rows];
    state.counters["first_max_ms"] = *std::max_element(first.begin(), first.end());
  }
  if (!later.empty()) {
    state.counters["later_median_ms"] = g_ms["later open in a window"][rows];
    state.counters["later_max_ms"] = *std::max_element(later.begin(), later.end());
  }
}
BENCHMARK(BM_OpensInWindow)
    ->ArgName("results")
    ->Arg(50000)
    ->Arg(200000)
    ->Iterations(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void BM_TurnPage(benchmark::State& state) {
  const int rows = static_cast<int>(state.range(0));
  UseStore(rows);
  StartUi();
  {
    CHistoryList list;
    list.CreateModeless();
    ui::PumpPending();
    bool down = true;
    for (auto _ : state) {
      if (down) list.OnPageDown();
      else list.OnPageUp();
      down = !down;
      list.UpdateWindow();
    }
    list.DestroyWindow();
  }
  ui::Shutdown();
}
BENCHMARK(BM_TurnPage)->ArgName("results")->Arg(50000)->Arg(200000)->Unit(benchmark::kMillisecond);

// A search as the operator makes it: the dialog's conditions checked against the store (its
// OK, through the browser as Search sets it up), then the browser showing the rows found.
void Search(benchmark::State& state, const char* name, const history::SearchFields& fields) {
  const int rows = static_cast<int>(state.range(0));
  UseStore(rows);
  StartUi();
  std::vector<double> times, cpu;
  {
    CHistoryList list;
    list.CreateModeless();
    ui::PumpPending();
    for (auto _ : state) {
      const auto t0 = std::chrono::steady_clock::now();
      const double c0 = ThreadCpuMs();
      CHistoryListFind find;
      list.CheckSearchesHere(find);
      find.fields = fields;
      if (!find.Accept()) {
        state.SkipWithError("no rows found");
        break;
      }
      list.ApplySearch(find.condition, find.recordCount);
      list.UpdateWindow();
      times.push_back(Since(t0));
      cpu.push_back(ThreadCpuMs() - c0);
      state.counters["matches"] = find.recordCount;
    }
    list.DestroyWindow();
  }
  Note(name, rows, times, cpu);
  ui::Shutdown();
}

void BM_SearchByDate(benchmark::State& state) {
  history::SearchFields f;
  const std::string date = bench_store::DateBefore(30);
  f.startYear = f.endYear = date.substr(0, 4);
  f.startMonth = f.endMonth = date.substr(5, 2);
  f.startDay = "01";
  f.endDay = "28";
  Search(state, "date search", f);
}
BENCHMARK(BM_SearchByDate)->ArgName("results")->Arg(50000)->Arg(200000)->Unit(benchmark::kMillisecond);

void BM_SearchByName(benchmark::State& state) {
  history::SearchFields f;
  f.name = "Patient 4242";  // 4242 and 42420..42429, 424200.. where the store holds them
  Search(state, "name search", f);
}
// Enough runs for a median that a passing load does not move.
BENCHMARK(BM_SearchByName)->ArgName("results")->Arg(50000)->Arg(200000)->MinTime(3.0)->Unit(benchmark::kMillisecond);

void BM_SearchByCommonName(benchmark::State& state) {
  history::SearchFields f;
  f.name = "Patient 4";  // about one name in nine
  Search(state, "common name search", f);
}
BENCHMARK(BM_SearchByCommonName)->ArgName("results")->Arg(50000)->Arg(200000)->MinTime(3.0)->Unit(benchmark::kMillisecond);

void BM_SearchByHalfTheNames(benchmark::State& state) {
  history::SearchFields f;
  f.name = "2";  // the names holding a 2: 47.5 % of 50,000, 41 % of 200,000
  Search(state, "search matching half the names", f);
}
BENCHMARK(BM_SearchByHalfTheNames)->ArgName("results")->Arg(50000)->Arg(200000)->MinTime(3.0)->Unit(benchmark::kMillisecond);

void BM_Delete100(benchmark::State& state) {
  const int rows = static_cast<int>(state.range(0));
  UseStore(rows);
  StartUi();
  std::vector<double> times, cpu;
  {
    CHistoryList list;
    list.CreateModeless();
    ui::PumpPending();
    std::vector<int> page(100);
    std::iota(page.begin(), page.end(), 1);
    for (auto _ : state) {
      const auto t0 = std::chrono::steady_clock::now();
      const double c0 = ThreadCpuMs();
      if (!list.DeleteColumns(page)) {
        state.SkipWithError("nothing deleted");
        break;
      }
      list.UpdateWindow();
      times.push_back(Since(t0));
      cpu.push_back(ThreadCpuMs() - c0);
      // The deletes come back to back: each while the rewrite of the one before still runs.
      ui::PumpPending();
    }
    list.WaitForRawRemoval();
    list.DestroyWindow();
  }
  Note("delete of 100", rows, times, cpu);
  if (!times.empty()) {
    const size_t longest = static_cast<size_t>(std::max_element(times.begin(), times.end()) - times.begin());
    g_longestDelete[rows] = {times[longest], cpu[longest]};
    state.counters["max_ms"] = times[longest];
  }
  ui::Shutdown();
  g_rowsInForce = 0;  // the store lost rows: the next benchmark takes a fresh copy
}
BENCHMARK(BM_Delete100)->ArgName("results")->Arg(50000)->Arg(200000)->Iterations(5)->Unit(benchmark::kMillisecond);

// Deleting every result ("delete all", its question answered): from the browser's call to its
// page emptied again, the store's delete on its worker (the busy pop-up up meanwhile) included.
// Each run on a fresh copy of the store. Printed beside the previous release's, no goal of its own.
void BM_DeleteAll(benchmark::State& state) {
  const int rows = static_cast<int>(state.range(0));
  std::vector<double> times, cpu;
  for (auto _ : state) {
    state.PauseTiming();
    g_rowsInForce = 0;
    UseStore(rows);
    StartUi();
    {
      CHistoryList list;
      list.CreateModeless();
      ui::PumpPending();
      state.ResumeTiming();
      const auto t0 = std::chrono::steady_clock::now();
      const double c0 = ProcessCpuMs();
      if (!list.DeleteAll()) state.SkipWithError("nothing deleted");
      list.UpdateWindow();
      times.push_back(Since(t0));
      cpu.push_back(ProcessCpuMs() - c0);
      state.PauseTiming();
      list.DestroyWindow();
    }
    ui::Shutdown();
    state.ResumeTiming();
  }
  Note("delete all", rows, times, cpu);
  g_rowsInForce = 0;
}
BENCHMARK(BM_DeleteAll)->ArgName("results")->Arg(50000)->Arg(200000)->Iterations(3)->Unit(benchmark::kMillisecond);

// Leaving the browser right after deletes, as the operator does: three deletes of 100 back to
// back, then Exit; timed from the Exit to the first frame that shows the screen beneath again,
// presented in the real window when there is a display (e.g. under xvfb-run). The raw files'
// rewrites are still running then and end on their own (their time is printed beside, not
// counted).
void BM_LeaveAfterDeletes(benchmark::State& state) {
  const int rows = static_cast<int>(state.range(0));
  std::vector<double> times, cpu, rewrites;
  for (auto _ : state) {
    state.PauseTiming();
    g_rowsInForce = 0;  // each run deletes from a fresh copy of the store
    UseStore(rows);
    StartUi(true);
    InitSharedDialogFont();
    CHistoryList* open = nullptr;
    std::chrono::steady_clock::time_point exitAt;
    double exitCpu = 0, leftMs = -1, leftCpu = 0;
    bool exited = false;
    {
      // The test screen beneath the menu keeps its connection to the store for its whole life: the
      // browser's is never the last one closed (which would fold the store's log in on leaving).
      CADOConn beneath;
      beneath.Connect();
      ReadyScreen ready([&] {
        CHistoryList list(nullptr);
        open = &list;
        list.DoModal();
        open = nullptr;
      });
      ready.CreateModeless();
      ui::PumpPending();
      ui::SetPresentListener([&] {
        if (!exited || open != nullptr || leftMs >= 0) return;
        leftMs = Since(exitAt);
        leftCpu = ThreadCpuMs() - exitCpu;
      });
      state.ResumeTiming();
      ui::PostMessageTo(ready.Handle(), ui::WM_COMMAND, ui::MakeWParam(kResultsButton, ui::BN_CLICKED), 0);
      std::vector<int> page(100);
      std::iota(page.begin(), page.end(), 1);
      for (int i = 0; i < 3; ++i)
        ui::PostToUiThread([&] {
          if (open == nullptr || !open->DeleteColumns(page)) state.SkipWithError("nothing deleted");
          if (open) open->UpdateWindow();
        });
      ui::PostToUiThread([&] {
        if (open == nullptr) return;
        exitAt = std::chrono::steady_clock::now();
        exitCpu = ThreadCpuMs();
        exited = true;
        ui::PostMessageTo(open->Handle(), ui::WM_COMMAND, ui::MakeWParam(ui::IDCANCEL, ui::BN_CLICKED), 0);
      });
      const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
      while (leftMs < 0 && std::chrono::steady_clock::now() < limit) {
        ui::PumpPending();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
      state.PauseTiming();
      ui::SetPresentListener({});
      if (leftMs < 0) state.SkipWithError("the screen beneath was not shown again");
      const auto r0 = std::chrono::steady_clock::now();
      analyzer::FinishRawRewrites();
      rewrites.push_back(Since(r0));
      ready.DestroyWindow();
    }
    ui::Shutdown();
    if (leftMs >= 0) {
      times.push_back(leftMs);
      cpu.push_back(leftCpu);
    }
    state.ResumeTiming();
  }
  Note(std::getenv("DISPLAY") ? "leave after deletes in a window" : "leave after deletes", rows, times, cpu);
  if (!times.empty()) {
    state.counters["leave_max_ms"] = *std::max_element(times.begin(), times.end());
    state.counters["rewrite_left_ms"] = MedianOf(rewrites);
  }
  g_rowsInForce = 0;
}
BENCHMARK(BM_LeaveAfterDeletes)->ArgName("results")->Arg(50000)->Arg(200000)->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_OpenViewWithRecomputation(benchmark::State& state) {
  const int rows = static_cast<int>(state.range(0));
  UseStore(rows);
  StartUi();
  const std::string date = bench_store::DateBefore(1);
  for (auto _ : state) {
    CHistoryGraphics view;
    view.m_totalCount = rows;
    view.m_sampleNo = "42";
    history::HistorySelectedTestDate = date;
    view.CreateModeless();
    ui::PumpPending();
    view.UpdateWindow();
    if (!view.Compute().computed) state.SkipWithError("not recomputed");
    view.DestroyWindow();
  }
  ui::Shutdown();
}
BENCHMARK(BM_OpenViewWithRecomputation)->ArgName("results")->Arg(50000)->Arg(200000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == kOpensChildFlag) return RunOpensInWindow(argv[2]);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // The opens are judged at both sizes, the rest at 200,000.
  const struct {
    const char* name;
    double goal;
    bool atBothSizes;
  } goals[] = {{"first open in a window", 50.0, true},
               {"later open in a window", 50.0, true},
               {"open", 50.0, true},
               {"first open", 50.0, true},
               {"name search", 50.0, false},
               {"common name search", 50.0, false},
               {"search matching half the names", 50.0, false},
               {"leave after deletes", 100.0, true},
               {"leave after deletes in a window", 100.0, true},
               {"delete of 100", 100.0, false}};
  for (const auto& g : goals) {
    const auto it = g_ms.find(g.name);
    if (it == g_ms.end()) continue;
    for (const int rows : {50000, 200000}) {
      if (it->second.count(rows) == 0 || (rows != 200000 && !g.atBothSizes)) continue;
      const double ms = it->second.at(rows);
      std::printf("Results browser, %s at %s results: median %.0f ms (%.0f ms of processor time) (goal <= %.0f ms): "
                  "%s\n",
                  g.name, rows == 50000 ? "50,000" : "200,000", ms, g_cpuMs[g.name][rows], g.goal,
                  ms <= g.goal ? "reached" : "NOT reached");
    }
  }
  if (const auto it = g_longestDelete.find(200000); it != g_longestDelete.end())
    std::printf("Results browser, the longest of the deletes of 100 back to back at 200,000 results: %.0f ms (%.0f ms "
                "of processor time) (goal each <= 100 ms): %s\n",
                it->second.first, it->second.second, it->second.first <= 100.0 ? "reached" : "NOT reached");
  for (const auto& [name, bySize] : g_ms)
    for (const auto& [rows, ms] : bySize)
      std::printf("  %s at %d results: median %.1f ms (%.1f ms of processor time)\n", name.c_str(), rows, ms,
                  g_cpuMs[name][rows]);
  std::error_code ec;
  if (!g_folder.empty()) fs::remove_all(g_folder, ec);
  return 0;
}
