#pragma once
// bench_count beside the previous release's bench_count, in the same run: with
// QUORVEX_BENCH_PREVIOUS naming the previous release's bench_count, this program runs that one
// and itself (as child processes) by turns, a round at a time, on the same store, display and
// load, and prints for each store, with the ratio of this release to the previous one:
// - the time from a count's last byte to its row committed (the Person row's commit flushed to
//   the disk, timed the same way in both by the commit probe loaded into each child) and to the
//   result stored and handed on (each child's own figure);
// - each child's own figures of the frame: last byte to the frame presented (median and p90),
//   the process's processor time to it, the present's own cost (median and p90), and the count's
//   parts on the screen's thread where a child times them;
// - the whole process's processor time per count (every thread, the count's first byte to its
//   result stored), where a child prints it.
// The comparison holds where both children time a count the same way: each prints, besides the
// method line below, what it measured of its own loop (how far ahead of the last byte the bytes
// before it went, how long after a result was stored the next count began, whether each count was
// waited for, and whether any of the bench's calls ran on the screen's thread during a save), and
// the two are judged alike or not from those figures (MethodDifference). Build this bench's source
// (bench/) in the previous release's tree for its bench_count; a previous bench_count that measured
// another loop, or printed nothing of it, is named as such in the output.
// The order within a round alternates, so that neither release always runs first; the machine's
// load is printed at each round's start and end. Run it under xvfb-run (or on a display) for the
// window: the children show theirs on the display this program was given, else they draw
// offscreen. QUORVEX_BENCH_ROUNDS (default 4) rounds of QUORVEX_BENCH_COUNTS (default 40) counts
// per child and store.
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace count_alongside {

// How bench_count times a count, printed as its first line for the reader; the children are
// compared by what they measured of their loops (the line kLoopMeasured begins), not by this text.
inline constexpr const char* kMethod =
    "bench_count method: the bytes before a count's last one taken 60 ms ahead; the count waited for to its result "
    "stored and handed on, then the board's end reply and 20 ms before the next; nothing of the bench posted to the "
    "screen's thread while a save runs";

// The line a bench_count prints of its loop as it ran, with the figures MethodDifference compares.
inline constexpr const char* kLoopMeasured = "bench_count measured its loop: ";
inline std::string LoopMeasuredLine(double leadMs, double gapMs, size_t waited, size_t counts, size_t callsDuringSave) {
  char line[400];
  std::snprintf(line, sizeof line,
                "%sthe bytes before the last one written median %.2f ms ahead of it; the next count's first byte "
                "median %.2f ms after the result stored; counts waited for %zu of %zu; the bench's calls on the "
                "screen's thread during a save %zu",
                kLoopMeasured, leadMs, gapMs, waited, counts, callsDuringSave);
  return line;
}

inline int EnvInt(const char* name, int fallback) {
  const char* v = std::getenv(name);
  const int n = v ? std::atoi(v) : 0;
  return n > 0 ? n : fallback;
}

// The committed and stored figures' median: the upper of the two middle values.
inline double Median(std::vector<double> v) {
  if (v.empty()) return -1;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// The frame's figures over the rounds: the mean of the two middle values for an even number.
inline double MedianOfRounds(std::vector<double> v) {
  if (v.empty()) return -1;
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

inline double At(std::vector<double> v, double p) {
  if (v.empty()) return -1;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size())))];
}

inline std::string LoadAverage() {
  std::ifstream in("/proc/loadavg");
  std::string one, five, fifteen;
  in >> one >> five >> fifteen;
  return one + " " + five + " " + fifteen;
}

// The number printed right after `key` in `line`, or -1 where the line does not have it.
inline double After(const std::string& line, const std::string& key, size_t from = 0) {
  const size_t at = line.find(key, from);
  return at == std::string::npos ? -1 : std::atof(line.c_str() + at + key.size());
}

// The frame's figures a child prints, in the order they are shown; -1 where it printed none.
enum FrameFigure {
  kFrameMedian,
  kFrameP90,
  kProcessor,
  kScreenProcessor,
  kPresentMedian,
  kPresentP90,
  kCountProcessor,
  kFrameFigures
};
inline const char* const kFrameFigureNames[kFrameFigures] = {
    "frame presented, median (ms)", "frame presented, p90 (ms)", "processor time to the frame (ms)",
    "  of it the screen's thread (ms)", "present of the frame, median (ms)", "present of the frame, p90 (ms)",
    "processor time per count, whole process (ms)"};

// One child's figures: each count's time to its row committed, its printed median to the result
// stored and handed on, its frame's figures and the medians of the count's parts (by name).
struct Run {
  std::vector<double> committedMs;
  double storedMedianMs = -1;
  double frame[kFrameFigures] = {-1, -1, -1, -1, -1, -1, -1};
  std::vector<std::pair<std::string, double>> partsMs;
  std::string method;  // the child's method line, empty where it printed none
  // What the child measured of its loop (kLoopMeasured); -1 where it printed none.
  double leadMs = -1;          // the bytes before the last one written ahead of it, median
  double gapMs = -1;           // the next count's first byte after the result stored, median
  double countsWaited = -1;    // counts stored before the next began
  double counts = -1;          // counts made
  double callsDuringSave = -1; // the bench's calls run on the screen's thread while a save ran
  bool ok = false;
};

// Whether two children timed a count the same way, judged from what each measured of its loop:
// empty when they did, else what differs. Sleeps stretch on a loaded machine, so the lead and the
// gap are alike within 5 ms or a fifth of the longer; every count waited for, and no call of the
// bench on the screen's thread during a save, must hold in both.
inline std::string MethodDifference(const Run& previous, const Run& current) {
  const auto printed = [](const Run& r) {
    return r.leadMs >= 0 && r.gapMs >= 0 && r.countsWaited >= 0 && r.counts > 0 && r.callsDuringSave >= 0;
  };
  if (!printed(previous) || !printed(current)) {
    return std::string(!printed(previous) && !printed(current) ? "neither release's"
                       : !printed(previous)                      ? "the previous release's"
                                                                 : "this release's") +
           " bench_count printed no measure of its loop";
  }
  std::string why;
  const auto add = [&why](const std::string& what) { why += (why.empty() ? "" : "; ") + what; };
  const auto alike = [](double a, double b) { return std::abs(a - b) <= std::max(5.0, 0.2 * std::max(a, b)); };
  char text[160];
  if (!alike(previous.leadMs, current.leadMs)) {
    std::snprintf(text, sizeof text, "the bytes before the last one %.1f ms ahead of it against %.1f ms",
                  previous.leadMs, current.leadMs);
    add(text);
  }
  if (!alike(previous.gapMs, current.gapMs)) {
    std::snprintf(text, sizeof text, "the next count %.1f ms after the result stored against %.1f ms", previous.gapMs,
                  current.gapMs);
    add(text);
  }
  for (const Run* r : {&previous, &current}) {
    if (r->countsWaited != r->counts) {
      std::snprintf(text, sizeof text, "%s waited for %.0f of %.0f counts", r == &previous ? "the previous" : "this",
                    r->countsWaited, r->counts);
      add(text);
    }
    if (r->callsDuringSave != 0) {
      std::snprintf(text, sizeof text, "%s ran %.0f of its calls on the screen's thread during a save",
                    r == &previous ? "the previous" : "this", r->callsDuringSave);
      add(text);
    }
  }
  return why;
}

// The figures of the store's lines in a child's output.
inline void ReadFigures(std::istream& in, Run* r) {
  const std::string stored = "to the result stored and handed on (", presented = "to the result presented (",
                    present = "the present of the result's frame (", parts = "Count, its parts on the screen's thread";
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("bench_count method: ", 0) == 0) {
      r->method = line;
    } else if (line.rfind(kLoopMeasured, 0) == 0) {
      // As LoopMeasuredLine prints it.
      r->leadMs = After(line, "written median ");
      r->gapMs = After(line, "first byte median ");
      const size_t waited = line.find("counts waited for ");
      r->countsWaited = After(line, "counts waited for ");
      r->counts = waited == std::string::npos ? -1 : After(line, " of ", waited);
      r->callsDuringSave = After(line, "during a save ");
    } else if (line.find(stored) != std::string::npos) {
      r->storedMedianMs = After(line, "median ");
      r->frame[kCountProcessor] = After(line, "processor time per count, whole process, first byte to stored median ");
    } else if (line.find(presented) != std::string::npos) {
      // "median M ms, p90 P ms" first, then "processor time median C ms", then the present's own
      // "(window) median M ms, p90 P ms" (or "(offscreen) ...").
      r->frame[kFrameMedian] = After(line, "median ");
      r->frame[kFrameP90] = After(line, "p90 ");
      r->frame[kProcessor] = After(line, "processor time median ");
      r->frame[kScreenProcessor] = After(line, "of it the screen's thread median ");
      const size_t at = line.find(present);
      if (at != std::string::npos) {
        r->frame[kPresentMedian] = After(line, ") median ", at);
        r->frame[kPresentP90] = After(line, "p90 ", at);
      }
    } else if (line.rfind(parts, 0) == 0) {
      // "...: <part> median <ms> ms; <part> median <ms> ms; ..."
      const size_t colon = line.find(": ");
      if (colon == std::string::npos) continue;
      std::string rest = line.substr(colon + 2);
      for (size_t start = 0; start < rest.size();) {
        size_t end = rest.find("; ", start);
        if (end == std::string::npos) end = rest.size();
        const std::string part = rest.substr(start, end - start);
        const size_t m = part.find(" median ");
        if (m != std::string::npos) r->partsMs.emplace_back(part.substr(0, m), std::atof(part.c_str() + m + 8));
        start = end + 2;
      }
    }
  }
}

// The last lines of a child's error output, to say why it gave no figures.
inline std::string Tail(const std::filesystem::path& file, size_t lines) {
  std::ifstream in(file);
  std::deque<std::string> last;
  for (std::string line; std::getline(in, line);) {
    last.push_back(line);
    if (last.size() > lines) last.pop_front();
  }
  std::string out;
  for (const std::string& l : last) out += "    " + l + "\n";
  return out;
}

// Runs `binary` for one store (full or empty) with the commit probe loaded.
inline Run RunChild(const std::string& binary, bool full, int counts, const std::string& probe,
                    const std::filesystem::path& work) {
  Run r;
  const std::filesystem::path out = work / "stdout.txt", err = work / "stderr.txt", commits = work / "commits.txt";
  std::filesystem::remove(out);
  std::filesystem::remove(err);
  std::filesystem::remove(commits);
  const std::string filter = std::string("--benchmark_filter=full_store:") + (full ? "1" : "0");
  std::fflush(stdout);
  const pid_t pid = fork();
  if (pid < 0) return r;
  if (pid == 0) {
    setenv("QUORVEX_BENCH_COUNTS", std::to_string(counts).c_str(), 1);
    setenv("QUORVEX_COMMIT_PROBE_OUT", commits.c_str(), 1);
    setenv("LD_PRELOAD", probe.c_str(), 1);
    unsetenv("QUORVEX_BENCH_PREVIOUS");
    const int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd >= 0) dup2(fd, 1);
    const int efd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (efd >= 0) dup2(efd, 2);
    execl(binary.c_str(), binary.c_str(), filter.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  const bool exited = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  std::ifstream c(commits);
  for (double ms; c >> ms;) r.committedMs.push_back(ms);
  std::ifstream o(out);
  ReadFigures(o, &r);
  r.ok = exited && !r.committedMs.empty() && r.storedMedianMs > 0;
  if (!r.ok) {
    const std::string why = !WIFEXITED(status)         ? "ended by a signal"
                            : WEXITSTATUS(status) != 0 ? "exit code " + std::to_string(WEXITSTATUS(status))
                            : r.committedMs.empty()    ? "no row committed"
                                                       : "no stored figure";
    std::printf("  %s (%s) gave no figures (%s); the end of its output:\n%s", binary.c_str(),
                full ? "full store" : "empty store", why.c_str(), (Tail(out, 5) + Tail(err, 20)).c_str());
  }
  return r;
}

// The ratio of this release to the previous one over the rounds, two ways: the pooled medians
// (this release's median of all its figures over the previous release's) and the median of the
// rounds' own ratios, with their range. The goal is judged on the pooled medians: a round's ratio
// weighs one round whatever its figures, so the two can point different ways, and the pooled one
// is the figure each release is known by.
struct RatioVerdict {
  double pooled = -1, perRound = -1, lowest = -1, highest = -1;
  bool reached = false;
};
inline RatioVerdict JudgeRatio(const std::vector<double>& previous, const std::vector<double>& current,
                               const std::vector<double>& ratios, double goal = 1.0) {
  RatioVerdict v;
  if (!ratios.empty()) {
    v.perRound = Median(ratios);
    v.lowest = *std::min_element(ratios.begin(), ratios.end());
    v.highest = *std::max_element(ratios.begin(), ratios.end());
  }
  const double before = Median(previous), now = Median(current);
  if (before > 0 && now >= 0) v.pooled = now / before;
  v.reached = v.pooled >= 0 && v.pooled <= goal;
  return v;
}

inline void PrintFigure(const char* what, const char* store, const std::vector<double>& previous,
                        const std::vector<double>& current, const std::vector<double>& ratios, bool comparable) {
  if (ratios.empty()) {
    std::printf("Count, last histogram byte on the port to the %s (%s): no round gave figures of both releases\n",
                what, store);
    return;
  }
  const RatioVerdict v = JudgeRatio(previous, current, ratios);
  std::printf("Count, last histogram byte on the port to the %s (%s): this release median %.2f ms, p90 %.2f ms; "
              "previous release median %.2f ms, p90 %.2f ms; ratio this/previous of the pooled medians %.2f, "
              "median of %zu rounds' ratios %.2f (%.2f-%.2f); goal <= 1.00 on the pooled medians: %s\n",
              what, store, Median(current), At(current, 0.9), Median(previous), At(previous, 0.9), v.pooled,
              ratios.size(), v.perRound, v.lowest, v.highest,
              !comparable ? "not judged, the methods differ" : v.reached ? "reached" : "NOT reached");
}

// One figure of the frame over the rounds: each release's value per round (-1 where a child
// printed none) and the ratio of the rounds where both did.
struct RoundsFigure {
  std::string name;
  std::vector<double> previous, current, ratios;
  void Add(double prev, double cur) {
    if (prev >= 0) previous.push_back(prev);
    if (cur >= 0) current.push_back(cur);
    if (prev > 0 && cur >= 0) ratios.push_back(cur / prev);
  }
};

inline RoundsFigure& FigureNamed(std::vector<RoundsFigure>& figures, const std::string& name) {
  for (RoundsFigure& f : figures)
    if (f.name == name) return f;
  figures.push_back(RoundsFigure{name, {}, {}, {}});
  return figures.back();
}

// The frame's figures as a table: each release's median of the rounds' figures, the ratio of those
// two medians (this release over the previous one) and the median of the rounds' ratios, so that a
// load that comes and goes weighs on both alike; "-" where no round gave the figure.
inline void PrintFrameTable(const char* store, const char* display, const std::vector<RoundsFigure>& figures,
                            const std::string& loads, size_t rounds) {
  if (rounds == 0) return;  // said with the row's figures
  std::printf("Count, the frame (%s, %s), this release against the previous release, %zu rounds (load at each "
              "round's start: %s)\n",
              store, display, rounds, loads.c_str());
  std::printf("  %-46s %12s %12s %8s %10s\n", "figure (median of the rounds)", "previous", "this release", "ratio",
              "of rounds");
  auto text = [](double v) {
    char s[32];
    if (v < 0) return std::string("-");
    std::snprintf(s, sizeof s, "%.2f", v);
    return std::string(s);
  };
  auto cell = [&text](const std::vector<double>& v) { return text(v.empty() ? -1 : MedianOfRounds(v)); };
  for (const RoundsFigure& f : figures) {
    if (f.previous.empty() && f.current.empty()) continue;
    const double before = f.previous.empty() ? -1 : MedianOfRounds(f.previous);
    const double pooled = before > 0 && !f.current.empty() ? MedianOfRounds(f.current) / before : -1;
    std::printf("  %-46s %12s %12s %8s %10s\n", f.name.c_str(), cell(f.previous).c_str(), cell(f.current).c_str(),
                text(pooled).c_str(), cell(f.ratios).c_str());
  }
}

// Runs the comparison; the exit code of the program.
inline int RunBesidePrevious(const std::string& previous, const std::string& probe) {
  const int rounds = EnvInt("QUORVEX_BENCH_ROUNDS", 4), counts = EnvInt("QUORVEX_BENCH_COUNTS", 40);
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  if (access(previous.c_str(), X_OK) != 0) {
    std::printf("no previous release's bench_count to run: %s\n", previous.c_str());
    return 2;
  }
  const char* display = std::getenv("DISPLAY") ? "window" : "offscreen";
  const std::filesystem::path work =
      std::filesystem::temp_directory_path() / ("quorvex_bench_alongside_" + std::to_string(getpid()));
  std::filesystem::create_directories(work);
  std::printf("bench_count beside the previous release (%s): %d rounds of %d counts per release and store, "
              "alternating, %s; load at the start %s\n",
              previous.c_str(), rounds, counts, display, LoadAverage().c_str());
  int failures = 0;
  for (const bool full : {false, true}) {
    bool methodTold = false, comparable = true;
    const char* store = full ? "store of 50,000 results with raw files" : "empty store";
    std::vector<double> prevCommitted, thisCommitted, prevStored, thisStored, commitRatios, storedRatios;
    std::vector<RoundsFigure> frame;
    for (const char* name : kFrameFigureNames) frame.push_back(RoundsFigure{name, {}, {}, {}});
    std::string loads;
    size_t roundsWithFigures = 0;
    for (int round = 0; round < rounds; ++round) {
      const std::string loadAtStart = LoadAverage();
      Run prev, cur;
      // Turn about: the previous release first in even rounds, this one first in odd rounds.
      for (int k = 0; k < 2; ++k) {
        const bool runPrevious = (round % 2 == 0) == (k == 0);
        (runPrevious ? prev : cur) = RunChild(runPrevious ? previous : self, full, counts, probe, work);
      }
      if (!prev.ok || !cur.ok) {
        std::printf("round %d (%s): a child gave no figures (previous %s, this %s); load at its start %s\n",
                    round + 1, store, prev.ok ? "ok" : "failed", cur.ok ? "ok" : "failed", loadAtStart.c_str());
        ++failures;
        continue;
      }
      ++roundsWithFigures;
      // Judged from what each child measured of its loop in this round, not from the words it prints.
      const std::string differ = MethodDifference(prev, cur);
      if (!differ.empty()) {
        comparable = false;
        std::printf("round %d (%s): THE METHODS DIFFER: %s. Figures that follow the frame (row committed, stored and "
                    "handed on) are not comparable: build this bench's source against the previous release's tree\n",
                    round + 1, store, differ.c_str());
      } else if (!methodTold) {
        methodTold = true;
        std::printf("both releases timed a count the same way (%s): the bytes before the last one %.1f and %.1f ms "
                    "ahead, the next count %.1f and %.1f ms after the result stored, every count waited for\n",
                    store, prev.leadMs, cur.leadMs, prev.gapMs, cur.gapMs);
      }
      loads += (loads.empty() ? "" : ", ") + loadAtStart.substr(0, loadAtStart.find(' '));
      prevCommitted.insert(prevCommitted.end(), prev.committedMs.begin(), prev.committedMs.end());
      thisCommitted.insert(thisCommitted.end(), cur.committedMs.begin(), cur.committedMs.end());
      prevStored.push_back(prev.storedMedianMs);
      thisStored.push_back(cur.storedMedianMs);
      commitRatios.push_back(Median(cur.committedMs) / Median(prev.committedMs));
      storedRatios.push_back(cur.storedMedianMs / prev.storedMedianMs);
      for (int i = 0; i < kFrameFigures; ++i) frame[static_cast<size_t>(i)].Add(prev.frame[i], cur.frame[i]);
      // The parts by name: a release that does not time them leaves its column empty.
      for (const auto& [name, ms] : prev.partsMs) {
        double mine = -1;
        for (const auto& [n, m] : cur.partsMs)
          if (n == name) mine = m;
        FigureNamed(frame, "part: " + name + " (ms)").Add(ms, mine);
      }
      for (const auto& [name, ms] : cur.partsMs) {
        bool inPrevious = false;
        for (const auto& [n, m] : prev.partsMs) inPrevious = inPrevious || n == name;
        if (!inPrevious) FigureNamed(frame, "part: " + name + " (ms)").Add(-1, ms);
      }
      std::printf("round %d (%s): row committed median previous %.2f ms, this %.2f ms (ratio %.2f); stored and "
                  "handed on median previous %.2f ms, this %.2f ms (ratio %.2f); frame presented median previous "
                  "%.2f ms, this %.2f ms; processor time to it previous %.2f ms, this %.2f ms; present median "
                  "previous %.2f ms, this %.2f ms; load at its start %s, at its end %s\n",
                  round + 1, store, Median(prev.committedMs), Median(cur.committedMs), commitRatios.back(),
                  prev.storedMedianMs, cur.storedMedianMs, storedRatios.back(), prev.frame[kFrameMedian],
                  cur.frame[kFrameMedian], prev.frame[kProcessor], cur.frame[kProcessor], prev.frame[kPresentMedian],
                  cur.frame[kPresentMedian], loadAtStart.c_str(), LoadAverage().c_str());
      std::fflush(stdout);
    }
    PrintFigure("row committed", store, prevCommitted, thisCommitted, commitRatios, comparable);
    // Each child prints only its median of the stored figure: the medians of the rounds.
    PrintFigure("result stored and handed on (medians of the rounds)", store, prevStored, thisStored, storedRatios,
                comparable);
    // The row's commit follows the frame in both: what the frame takes longer, the row does too.
    PrintFrameTable(store, display, frame, loads, roundsWithFigures);
  }
  std::printf("load at the end %s\n", LoadAverage().c_str());
  std::error_code ec;
  std::filesystem::remove_all(work, ec);
  return failures == 0 ? 0 : 1;
}

}  // namespace count_alongside
