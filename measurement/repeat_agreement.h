#pragma once
// Whether repeated counts of one sample agree. After the second count the quick WBC, RBC and
// PLT values of counts 1 and 2 decide whether a third count is needed; after a third count the
// pair of counts whose histograms are combined is checked again, and a pair that still
// disagrees marks the channel's value with the disagreement indicator.
#include <cmath>

#include "measurement/histograms.h"

namespace measurement {

// Quick values of counts 1, 2 and 3 per channel: values[channel][count - 1]. Beside them what
// the board counted in each channel (its events, all bins added) and whether the library
// computed the count's values at all.
struct QuickValues {
  float values[3][3] = {};
  double events[3][3] = {};
  bool computed[3] = {true, true, true};
  float at(int channel, int count) const { return values[channel][count - 1]; }
};

// Takes count n's quick values (`computed` false when the library could not be used) and the
// events of its histograms.
void RecordCount(QuickValues& q, int n, float wbc, float rbc, float plt, bool computed, const CountHistograms& count);

// Counts 1 and 2 of a channel judged on the board's events alone, for counts the library could
// not compute: the relative part of the rule, against count 1 (8 % for WBC and RBC, 15 % for PLT,
// the strictest of its levels). Its absolute limits need the library's scale and are left out,
// so this side never takes two counts for agreeing that the full rule would find apart, but may
// ask for a third count that the full rule would not need.
bool EventsDisagree(int channel, double n1, double n2);

// Counts 1 and 2 of a channel: relative differences are taken against count 1.
bool FirstCountsDisagree(int channel, float c1, float c2);

struct DisagreementMarks {
  bool channel[3] = {false, false, false};
  bool any() const { return channel[0] || channel[1] || channel[2]; }
};
// The marks after the second count; any mark orders a third count. When the library did not
// compute count 1 or 2, the counts' events are judged instead (EventsDisagree).
DisagreementMarks CheckFirstTwoCounts(const QuickValues& q);

// Pairs after a third count: 0 (count 2, count 3), 1 (count 1, count 3), 2 (count 1, count 2).
// The base of the ratio depends on the channel and the pair.
bool PairDisagrees(int channel, int pair, const QuickValues& q);

}  // namespace measurement
