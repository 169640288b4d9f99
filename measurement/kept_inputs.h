#pragma once
// What a count hands the algorithm library besides its histograms (blood mode, count time, the
// six calibration factors, the HGB readings) and the disagreement of its repeated counts, kept
// as one text in the sample's Person row when the library could not be used. With the raw
// record of the sample it is all a later computation needs to store what the count would have
// stored. The text also names the TestTime of the count it belongs to: a later count of the
// same sample writes a new time, so the text of an earlier count is never taken for its own.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "measurement/zentil_call.h"

namespace measurement {

// The Person column that holds the text; Null in every row whose values were computed.
inline constexpr const char* kKeptInputsColumn = "CountInputs";

// Another kept count of the same run, as a kept text names it: its row's date, sample number
// and time ("2026-12-09/12/08:15:30").
struct KeptCountRef {
  std::string testDate, sampleNo, testTime;
  bool operator==(const KeptCountRef&) const = default;
};

struct KeptInputs {
  std::string testTime;          // "HH:MM:SS" of the count
  int bloodMode = 0;             // 0 whole blood, 1 peripheral blood, 2 pre-diluted
  uint8_t wbcTimeTenths = 50;
  float factors[6] = {1, 1, 1, 1, 1, 1};  // WBC, HGB, RBC, MCV, PLT, MPV
  bool hasHgb = false;           // the counts had HGB readings
  // Each kept count's HGB readings: the result takes those of the last count the rule makes
  // (count 2 when counts 1 and 2 agree, else count 3). A text written before each count's were
  // kept holds one pair, the last count's, which every count then gives.
  HgbReadings hgb[3];
  bool stars[3] = {false, false, false};  // WBC, RBC, PLT: repeated counts disagreed
  // Whether the count took a place among the X-B QC results of its run (X-B QC was on and the
  // run had not added its number yet): only then does its computation add an X-B row. False in a
  // text written before the place was kept.
  bool xbPlace = false;
  // A count that found its run's X-B places taken, some of them by kept counts of the run not
  // computed yet: a kept count that turns out incomplete takes no place, so this one takes a
  // place once `xbNeed` of the earlier kept counts `xbEarlier` (in the order of the run) have
  // turned out incomplete. 0 and none otherwise.
  int xbNeed = 0;
  std::vector<KeptCountRef> xbEarlier;
  // The counts as the board sent them (2 or 3; 3 when a third count was taken), so that a later
  // computation judges their agreement and chooses the pair. 0 in a text written before the
  // counts were kept: its raw record then holds the mean of counts 1 and 2, and `stars` says
  // what was marked at the count.
  int keptCounts = 0;
  CountHistograms counts[3];

  // The count's inputs again with the HGB readings of count n (1-3; 0 for the last count kept);
  // the HGB pointers point into this object.
  CountInputs ToCountInputs(int n = 0) const;
};

// Takes what FillAlgorithmInput reads of `count` (its HGB readings are the last count's), and
// the first `keptCounts` (2 or 3) of `counts` with the HGB readings of the counts before the
// last in `earlierHgb` (null: the last count's stand for every count).
KeptInputs KeepInputs(const CountInputs& count, const bool stars[3], const std::string& testTime,
                      const CountHistograms* counts = nullptr, int keptCounts = 0,
                      const HgbReadings* earlierHgb = nullptr);

// "time=08:15:30 mode=0 wbct=50 hgb=3400/1210,3400/1200 f=1,1,1,1,1,1 stars=000 xb=1 c1=... c2=..."
// ("hgb=-" without readings, else one blank/sample pair per kept count, one pair without
// counts; c1 and c2, and c3 after a third count, are each count's WBC, RBC and PLT bins as four
// lower-case hexadecimal digits apiece; "xb=0 xbwait=1:2026-12-09/3/08:15:30,..." names the
// earlier kept counts a place waits on); every float is written so that it reads back to the
// same value. Texts written before the counts, each count's readings or the X-B place were
// kept (no counts, one pair, no "xb") read.
std::string KeptInputsText(const KeptInputs& k);
// The text read back; nothing when it is not of that form.
std::optional<KeptInputs> ParseKeptInputs(const std::string& text);

// The kept inputs of a Person row that holds a count not computed yet: every stored value text
// "- - -" (table order) and kept inputs that read back and name the row's own TestTime (a later
// count of the sample wrote another time, so inputs left from an earlier count are not its own).
// Nothing for any other row.
std::optional<KeptInputs> KeptInputsOfRow(const std::string storedTexts[20], const std::string& testTime,
                                          const std::string& keptText);
// Whether a row holds such a count: it has no values yet and is computed when its single-result
// view opens, so it is never handed on as a result.
inline bool KeptForComputation(const std::string storedTexts[20], const std::string& testTime,
                               const std::string& keptText) {
  return KeptInputsOfRow(storedTexts, testTime, keptText).has_value();
}

}  // namespace measurement
