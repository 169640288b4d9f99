#pragma once
// bench_count beside the previous release's bench_count, in the same run: with
// QUORVEX_BENCH_PREVIOUS naming the previous release's bench_count, this program runs that one
// and itself (as child processes) by turns, a round at a time, on the same store and at the same
// load, and prints for each store the time from a count's last byte to its row committed (the
// Person row's commit flushed to the disk, timed the same way in both by the commit probe loaded
// into each child) and to the result stored and handed on (each child's own figure), with the
// ratio of this release to the previous one per round. The order within a round alternates, so
// that neither release always runs first. QUORVEX_BENCH_ROUNDS (default 4) rounds of
// QUORVEX_BENCH_COUNTS (default 40) counts per child and store.
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace count_alongside {

inline int EnvInt(const char* name, int fallback) {
  const char* v = std::getenv(name);
  const int n = v ? std::atoi(v) : 0;
  return n > 0 ? n : fallback;
}

inline double Median(std::vector<double> v) {
  if (v.empty()) return -1;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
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

// One child's figures: each count's time to its row committed, and its printed median to the
// result stored and handed on.
struct Run {
  std::vector<double> committedMs;
  double storedMedianMs = -1;
  double presentedMedianMs = -1;  // its figure of the frame, the row's commit comes after it
  bool ok = false;
};

// Runs `binary` for one store (full or empty) with the commit probe loaded.
inline Run RunChild(const std::string& binary, bool full, int counts, const std::string& probe,
                    const std::filesystem::path& work) {
  Run r;
  const std::filesystem::path out = work / "stdout.txt", commits = work / "commits.txt";
  std::filesystem::remove(out);
  std::filesystem::remove(commits);
  const std::string filter = std::string("--benchmark_filter=full_store:") + (full ? "1" : "0");
  const pid_t pid = fork();
  if (pid < 0) return r;
  if (pid == 0) {
    setenv("QUORVEX_BENCH_COUNTS", std::to_string(counts).c_str(), 1);
    setenv("QUORVEX_COMMIT_PROBE_OUT", commits.c_str(), 1);
    setenv("LD_PRELOAD", probe.c_str(), 1);
    unsetenv("QUORVEX_BENCH_PREVIOUS");
    const int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd >= 0) dup2(fd, 1);
    const int null = open("/dev/null", O_WRONLY);
    if (null >= 0) dup2(null, 2);
    execl(binary.c_str(), binary.c_str(), filter.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return r;
  std::ifstream c(commits);
  for (double ms; c >> ms;) r.committedMs.push_back(ms);
  std::ifstream o(out);
  const std::string stored = "to the result stored and handed on (", presented = "to the result presented (";
  for (std::string line; std::getline(o, line);) {
    const bool isStored = line.find(stored) != std::string::npos, isPresented = line.find(presented) != std::string::npos;
    const size_t m = line.find("median ");
    if (m == std::string::npos) continue;
    if (isStored) r.storedMedianMs = std::atof(line.c_str() + m + 7);
    if (isPresented) r.presentedMedianMs = std::atof(line.c_str() + m + 7);
  }
  r.ok = !r.committedMs.empty() && r.storedMedianMs > 0;
  return r;
}

inline void PrintFigure(const char* what, const char* store, const std::vector<double>& previous,
                        const std::vector<double>& current, const std::vector<double>& ratios) {
  const double lo = ratios.empty() ? -1 : *std::min_element(ratios.begin(), ratios.end());
  const double hi = ratios.empty() ? -1 : *std::max_element(ratios.begin(), ratios.end());
  const double ratio = Median(ratios);
  std::printf("Count, last histogram byte on the port to the %s (%s): this release median %.2f ms, p90 %.2f ms; "
              "previous release median %.2f ms, p90 %.2f ms; ratio this/previous median of %zu rounds %.2f "
              "(%.2f-%.2f; goal <= 1.00: %s)\n",
              what, store, Median(current), At(current, 0.9), Median(previous), At(previous, 0.9), ratios.size(),
              ratio, lo, hi, ratio >= 0 && ratio <= 1.0 ? "reached" : "NOT reached");
}

// Runs the comparison; the exit code of the program.
inline int RunBesidePrevious(const std::string& previous, const std::string& probe) {
  const int rounds = EnvInt("QUORVEX_BENCH_ROUNDS", 4), counts = EnvInt("QUORVEX_BENCH_COUNTS", 40);
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  const std::filesystem::path work =
      std::filesystem::temp_directory_path() / ("quorvex_bench_alongside_" + std::to_string(getpid()));
  std::filesystem::create_directories(work);
  std::printf("bench_count beside the previous release (%s): %d rounds of %d counts per release and store, "
              "alternating; load at the start %s\n",
              previous.c_str(), rounds, counts, LoadAverage().c_str());
  int failures = 0;
  for (const bool full : {false, true}) {
    const char* store = full ? "store of 50,000 results with raw files" : "empty store";
    std::vector<double> prevCommitted, thisCommitted, prevStored, thisStored, commitRatios, storedRatios;
    std::vector<double> prevPresented, thisPresented, presentedRatios;
    for (int round = 0; round < rounds; ++round) {
      Run prev, cur;
      // Turn about: the previous release first in even rounds, this one first in odd rounds.
      for (int k = 0; k < 2; ++k) {
        const bool runPrevious = (round % 2 == 0) == (k == 0);
        (runPrevious ? prev : cur) = RunChild(runPrevious ? previous : self, full, counts, probe, work);
      }
      if (!prev.ok || !cur.ok) {
        std::printf("round %d (%s): a child gave no figures (previous %s, this %s)\n", round + 1, store,
                    prev.ok ? "ok" : "failed", cur.ok ? "ok" : "failed");
        ++failures;
        continue;
      }
      prevCommitted.insert(prevCommitted.end(), prev.committedMs.begin(), prev.committedMs.end());
      thisCommitted.insert(thisCommitted.end(), cur.committedMs.begin(), cur.committedMs.end());
      prevStored.push_back(prev.storedMedianMs);
      thisStored.push_back(cur.storedMedianMs);
      commitRatios.push_back(Median(cur.committedMs) / Median(prev.committedMs));
      storedRatios.push_back(cur.storedMedianMs / prev.storedMedianMs);
      if (prev.presentedMedianMs > 0 && cur.presentedMedianMs > 0) {
        prevPresented.push_back(prev.presentedMedianMs);
        thisPresented.push_back(cur.presentedMedianMs);
        presentedRatios.push_back(cur.presentedMedianMs / prev.presentedMedianMs);
      }
      std::printf("round %d (%s): row committed median previous %.2f ms, this %.2f ms (ratio %.2f); stored and "
                  "handed on median previous %.2f ms, this %.2f ms (ratio %.2f); the frame before them presented "
                  "median previous %.2f ms, this %.2f ms; load %s\n",
                  round + 1, store, Median(prev.committedMs), Median(cur.committedMs), commitRatios.back(),
                  prev.storedMedianMs, cur.storedMedianMs, storedRatios.back(), prev.presentedMedianMs,
                  cur.presentedMedianMs, LoadAverage().c_str());
      std::fflush(stdout);
    }
    PrintFigure("row committed", store, prevCommitted, thisCommitted, commitRatios);
    // Each child prints only its median of the stored figure: the medians of the rounds.
    PrintFigure("result stored and handed on (medians of the rounds)", store, prevStored, thisStored, storedRatios);
    // The row's commit follows the frame in both: what the frame takes longer, the row does too.
    std::printf("  of which before the row: the frame presented (medians of the rounds) this release %.2f ms, "
                "previous release %.2f ms, ratio median %.2f\n",
                Median(thisPresented), Median(prevPresented), Median(presentedRatios));
  }
  std::printf("load at the end %s\n", LoadAverage().c_str());
  std::error_code ec;
  std::filesystem::remove_all(work, ec);
  return failures == 0 ? 0 : 1;
}

}  // namespace count_alongside
