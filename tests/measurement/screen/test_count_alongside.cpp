// bench_count beside the previous release reads each child's output: whether the two children
// timed a count the same way is judged from what each measured of its loop (never from the words
// of its method line), and the goal on a figure is judged on the pooled medians, printed beside
// the median of the rounds' ratios. The children's outputs here are the lines bench_count prints.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "bench/count_alongside.h"

namespace {

count_alongside::Run Read(const std::string& output) {
  count_alongside::Run r;
  std::istringstream in(output);
  count_alongside::ReadFigures(in, &r);
  return r;
}

std::string Loop(const char* lead, const char* gap, const char* waited, const char* calls) {
  return std::string("bench_count measured its loop: the bytes before the last one written median ") + lead +
         " ms ahead of it; the next count's first byte median " + gap +
         " ms after the result stored; counts waited for " + waited +
         "; the bench's calls on the screen's thread during a save " + calls + "\n";
}

TEST(CountAlongside, TheMethodsAreJudgedFromWhatEachChildMeasured) {
  const std::string method = std::string(count_alongside::kMethod) + "\n";
  const std::string otherWords = "bench_count method: the count's bytes sent 60 ms before its last one\n";
  const struct {
    const char* what;
    std::string previous, current;
    const char* differs;  // a part of the difference told, or "" for the same method
  } cases[] = {
      {"the same loop told in other words", otherWords + Loop("60.40", "26.10", "40 of 40", "0"),
       method + Loop("61.02", "25.00", "40 of 40", "0"), ""},
      {"the same loop stretched by a loaded machine", method + Loop("60.20", "25.10", "40 of 40", "0"),
       method + Loop("71.00", "29.90", "40 of 40", "0"), ""},
      {"an earlier bench that measured nothing of its loop", method, method + Loop("60.00", "25.00", "40 of 40", "0"),
       "the previous release's bench_count printed no measure of its loop"},
      {"the same words, the bytes at the line's pace", method + Loop("0.40", "25.00", "40 of 40", "0"),
       method + Loop("60.00", "25.00", "40 of 40", "0"), "ahead of it"},
      {"the next count without a pause", method + Loop("60.00", "4.00", "40 of 40", "0"),
       method + Loop("60.00", "25.00", "40 of 40", "0"), "after the result stored"},
      {"counts not waited for", method + Loop("60.00", "25.00", "31 of 40", "0"),
       method + Loop("60.00", "25.00", "40 of 40", "0"), "the previous waited for 31 of 40 counts"},
      {"calls on the screen's thread during a save", method + Loop("60.00", "25.00", "40 of 40", "0"),
       method + Loop("60.00", "25.00", "40 of 40", "3"), "this ran 3 of its calls"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string differs = count_alongside::MethodDifference(Read(c.previous), Read(c.current));
    if (*c.differs == '\0') EXPECT_EQ(differs, "");
    else EXPECT_NE(differs.find(c.differs), std::string::npos) << differs;
  }
}

// Three rounds of the stored figure; each child prints its median. The goal (this release at most
// the previous one) is judged on the pooled medians: the upper middle of each release's rounds.
TEST(CountAlongside, TheGoalIsJudgedOnThePooledMedians) {
  const auto stored = [](const char* ms) {
    return std::string("Count, last histogram byte on the port to the result stored and handed on (empty store): "
                       "median ") +
           ms + " ms, p90 99.00 ms, of it waiting for the disk's flushes median 1.00 ms; the count's bytes take "
                "2.0 ms on the line; processor time per count, whole process, first byte to stored median 4.00 ms\n";
  };
  const struct {
    const char* what;
    std::vector<const char*> previous, current;
    double pooled, perRound;  // worked out by hand
    bool reached;
  } cases[] = {
      // Ratios 0.9, 1.25, 0.9: their median 0.9; pooled 25 / 20.
      {"the rounds' ratios below 1, the pooled medians above", {"10.00", "20.00", "30.00"}, {"9.00", "25.00", "27.00"},
       1.25, 0.9, false},
      // Ratios 1.1, 0.95, 1.1: their median 1.1; pooled 19 / 20.
      {"the rounds' ratios above 1, the pooled medians below", {"10.00", "20.00", "30.00"}, {"11.00", "19.00", "33.00"},
       0.95, 1.1, true},
      {"both below", {"10.00", "20.00", "30.00"}, {"9.00", "18.00", "27.00"}, 0.9, 0.9, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<double> previous, current, ratios;
    for (size_t i = 0; i < c.previous.size(); ++i) {
      const count_alongside::Run p = Read(stored(c.previous[i])), t = Read(stored(c.current[i]));
      previous.push_back(p.storedMedianMs);
      current.push_back(t.storedMedianMs);
      ratios.push_back(t.storedMedianMs / p.storedMedianMs);
    }
    const count_alongside::RatioVerdict v = count_alongside::JudgeRatio(previous, current, ratios);
    EXPECT_NEAR(v.pooled, c.pooled, 1e-9);
    EXPECT_NEAR(v.perRound, c.perRound, 1e-9);
    EXPECT_EQ(v.reached, c.reached);
  }
}

}  // namespace
