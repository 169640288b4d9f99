/*
 * Turns a sample's counts into its values. It gets quick WBC, RBC and PLT of one count through the
 * algorithm library. It builds the final histograms: the mean of counts 1 and 2, or, after a third
 * count, the pair whose quick values lie closest, channel by channel. It then reads the library's
 * result record into values, marks and marker positions. CombineKeptCounts chooses between the
 * two-count mean and CombineThreeCounts, which needs the buffers to hold count 3 on entry, so the
 * caller loads them first. TakeResult sets the marks from the raw values before any unit
 * conversion.
 */
#include "measurement/result_intake.h"

#include <cmath>
#include <cstdio>
#include <memory>

#include "core/value_format.h"

namespace measurement {

CountValues ComputeCountValues(const CountInputs& inputs, const HistogramBuffers& histograms) {
  auto in = std::make_unique<AlgorithmInput>();
  auto out = std::make_unique<AlgorithmResult>();
  FillAlgorithmInput(*in, inputs, histograms);
  CountValues v;
  v.status = CallAlgorithmMain(*out, *in);
  // Only a Computed status copies the values. Any other status keeps the invalid defaults, so a
  // failed library call never shows as zeros.
  if (v.status == ZentilStatus::Computed) {
    v.wbc = out->WBC;
    v.rbc = out->RBC;
    v.plt = out->PLT;
  }
  return v;
}

void FormatCountValues(const CountValues& v, std::string* wbc, std::string* rbc, std::string* plt) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.2f", v.wbc);
  *wbc = buf;
  std::snprintf(buf, sizeof buf, "%.2f", v.rbc);
  *rbc = buf;
  // Adding 0.5 before the truncating cast rounds PLT half up: 182.5 gives 183 and 182.4 gives 182.
  std::snprintf(buf, sizeof buf, "%d", static_cast<int>(v.plt + 0.5f));
  *plt = buf;
}

void MeanOfTwoCounts(const CountHistograms& c1, const CountHistograms& c2, HistogramBuffers& out) {
  // Each pair of bins is added in unsigned arithmetic, then halved: bins 3 and 4 give 3.5.
  for (size_t i = 0; i < kWbcChannels; ++i) out.wbc[i] = static_cast<float>(unsigned(c1.wbc[i]) + c2.wbc[i]) * 0.5f;
  for (size_t i = 0; i < kRbcChannels; ++i) out.rbc[i] = static_cast<float>(unsigned(c1.rbc[i]) + c2.rbc[i]) * 0.5f;
  for (size_t i = 0; i < kPltChannels; ++i) out.plt[i] = static_cast<float>(unsigned(c1.plt[i]) + c2.plt[i]) * 0.5f;
}

namespace {

// Binds one channel's output buffer to its bins in counts 1 and 2 and to its bin count, so all
// three channels go through one loop body.
struct ChannelView {
  float* buffer;
  const uint16_t* one;
  const uint16_t* two;
  size_t n;
};

}  // namespace

void CombineThreeCounts(const CountHistograms& c1, const CountHistograms& c2, const QuickValues& q,
                        HistogramBuffers& b, bool stars[3]) {
  const ChannelView views[3] = {{b.wbc, c1.wbc, c2.wbc, kWbcChannels},
                                {b.rbc, c1.rbc, c2.rbc, kRbcChannels},
                                {b.plt, c1.plt, c2.plt, kPltChannels}};
  for (int ch = 0; ch < 3; ++ch) {
    const ChannelView& v = views[ch];
    // The quick values of counts 1, 2 and 3 for this channel. All three must be valid before any
    // pair is judged.
    const float q1 = q.at(ch, 1), q2 = q.at(ch, 2), q3 = q.at(ch, 3);
    if (!IsValidParamValue(q1) || !IsValidParamValue(q2) || !IsValidParamValue(q3)) {
      // A quick value the library could not compute chooses no pair: the first two counts, with
      // the channel marked as not shown to agree.
      stars[ch] = true;
      for (size_t i = 0; i < v.n; ++i) v.buffer[i] = static_cast<float>(unsigned(v.one[i]) + v.two[i]) * 0.5f;
      continue;
    }
    // Every pair whose distance equals the minimum is combined, so ties merge more than one pair.
    // With q1=4, q2=6 and q3=5, d32 and d31 are both 1. Count 2 is first averaged into count 3,
    // then count 1 into that.
    const float d32 = std::fabs(q3 - q2), d31 = std::fabs(q3 - q1), d21 = std::fabs(q2 - q1);
    float m = d32;
    if (d31 < m) m = d31;
    if (d21 < m) m = d21;
    bool any = false;
    if (d32 == m) {
      any = true;
      // Pair index 0, 1 and 2 go with (3,2), (3,1) and (1,2). A pair that fails its check still
      // gets combined; it only raises the channel's star.
      if (PairDisagrees(ch, 0, q)) stars[ch] = true;
      // The buffer holds count 3 on entry, so this gives (count 3 + count 2) / 2.
      for (size_t i = 0; i < v.n; ++i) v.buffer[i] = (v.two[i] + v.buffer[i]) * 0.5f;
    }
    if (d31 == m) {
      any = true;
      if (PairDisagrees(ch, 1, q)) stars[ch] = true;
      for (size_t i = 0; i < v.n; ++i) v.buffer[i] = (v.one[i] + v.buffer[i]) * 0.5f;
    }
    if (d21 == m) {
      any = true;
      if (PairDisagrees(ch, 2, q)) stars[ch] = true;
      // This pair overwrites the buffer rather than averaging into it, so when it ties with an
      // earlier pair, that earlier combination is replaced.
      for (size_t i = 0; i < v.n; ++i) v.buffer[i] = static_cast<float>(unsigned(v.one[i]) + v.two[i]) * 0.5f;
    }
    if (!any) {
      // Differences that compare with nothing (NaN): the first two counts are what the sample
      // was meant to be computed from.
      for (size_t i = 0; i < v.n; ++i) v.buffer[i] = static_cast<float>(unsigned(v.one[i]) + v.two[i]) * 0.5f;
    }
  }
}

int CombineKeptCounts(const CountHistograms counts[3], bool thirdCount, const QuickValues& q, HistogramBuffers& out,
                      bool stars[3]) {
  // One disagreeing channel is enough: with a third count, all three channels then go through the
  // pair choice, not just the channels that disagree.
  const DisagreementMarks marks = CheckFirstTwoCounts(q);
  if (marks.any() && thirdCount) {
    // As at the count: the buffers hold count 3 when the pairs are combined.
    out = CountBuffers(counts[2]);
    CombineThreeCounts(counts[0], counts[1], q, out, stars);
    return 3;
  }
  MeanOfTwoCounts(counts[0], counts[1], out);
  // Counts that disagree with no third count to choose from: the mean, and the channels marked.
  for (int ch = 0; ch < 3; ++ch)
    if (marks.channel[ch]) stars[ch] = true;
  return 2;
}

SampleValues TakeResult(const AlgorithmResult& r, ZentilStatus status, const std::string* units) {
  SampleValues s;
  s.computed = status == ZentilStatus::Computed;
  // Screen order, which differs from the store's table order: screen index 9 is HCT here, while
  // kValueColumns puts MCHC at 9.
  const float source[20] = {r.WBC,  r.LymCount, r.MidCount, r.GraCount, r.LymPercent, r.MidPercent, r.GraPercent,
                            r.RBC,  r.HGB,      r.HCT,      r.MCV,      r.MCH,        r.MCHC,       r.RDWSD,
                            r.RDWCV, r.PLT,     r.MPV,      r.PDW,      r.PCT,        r.PLCR};
  // An uncomputed result fills every slot with kInvalidParamValue, whatever the record holds.
  for (int i = 0; i < 20; ++i) s.values[i] = s.computed ? source[i] : kInvalidParamValue;
  s.originalWbc = s.values[0];

  // Bin widths in fL. A line at bin b becomes (b + 1) × width: WBC bin 63 gives 64 × 1.5625 = 100
  // fL.
  const double wbcWidth = 1.5625, rbcWidth = 0.9765625, pltWidth = 0.234375;
  // Markers 0, 4 and 6 are fixed left ends. The others come from the record's line bins.
  s.markers[0] = 15.0f;
  for (int k = 0; k < 3; ++k) s.markers[1 + k] = static_cast<float>((r.WbcLines[1 + k] + 1) * wbcWidth);  // line 0 is the fixed left end
  s.markers[4] = 25.0f;
  s.markers[5] = static_cast<float>((r.RbcUpper + 1) * rbcWidth);
  s.markers[6] = 2.0f;
  s.markers[7] = static_cast<float>((r.PltUpper + 1) * pltWidth);
  s.wbcMarkers[0] = s.markers[1];
  s.wbcMarkers[1] = s.markers[2];
  s.savedMarkers[0] = s.markers[1];
  s.savedMarkers[1] = s.markers[2];
  s.savedMarkers[2] = s.markers[6];
  s.savedMarkers[3] = s.markers[7];

  // Marks are taken from the unconverted values: any invalid value is marked 1, meaning not
  // reportable.
  for (int i = 0; i < 20; ++i) s.marks[i] = s.values[i] == kInvalidParamValue ? 1 : 0;
  if (s.computed) {
    static const int kOverLimitIndex[5] = {0, 7, 8, 9, 15};  // WBC, RBC, HGB, HCT, PLT
    for (int k = 0; k < 5; ++k)
      if (r.OverLimit[k] == 1) s.marks[kOverLimitIndex[k]] = 1;
  }
  // One marked value anywhere makes the whole result incomplete, which keeps it out of X-B QC.
  for (int i = 0; i < 20; ++i) s.incomplete = s.incomplete || s.marks[i] == 1;
  // Allowed only for a computed result whose raw WBC exceeds 0.2 and whose LymCount (index 1) or
  // MidCount (index 2) is not reportable.
  s.manualDiffAllowed = s.computed && s.values[0] > 0.2f && (s.marks[1] == 1 || s.marks[2] == 1);

  // Conversion runs last, so originalWbc, the marks and the manual-diff decision keep the
  // unconverted reading. A null units pointer leaves the values as computed.
  if (units != nullptr) ConvertUnit(s.values, units, 0);
  return s;
}

}  // namespace measurement
