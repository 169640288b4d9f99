/*
 * Reruns the algorithm library on a stored row's raw histogram record, keeping the curves, the
 * library's lines and the shown markers in a ViewCompute, then lets the view move lines and
 * recompute the WBC differential or the PLT values. LoadStoredHistograms must run first: it resets
 * the state and sets `computed`, which every recompute step checks before doing anything.
 * MoveViewLine steps a line, records it in `adjust` and calls ReadjustWbcDifferential or
 * RecomputePlt. AdjustChoiceTexts turns the Recover or OK choice into the six texts and two
 * markers that DifferentialUpdateSql writes. `markers`, `appliedWbcMarkers` and `ctx.markers` are
 * kept in step by copying after each change.
 */
#include "history/view_compute.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "core/app_settings.h"
#include "core/value_format.h"
#include "measurement/count_settings.h"
#include "measurement/raw_files.h"
#include "measurement/zentil_call.h"

namespace history {
namespace {

// Channel widths in fL: a library channel n lies at (n + 1) × width, e.g. WBC channel 68 gives 69
// × 1.5625 = 107.8125 fL.
constexpr float kWbcWidth = 1.5625f, kRbcWidth = 0.9765625f, kPltWidth = 0.234375f;
// Both HGB reading pointers of the count inputs point at this one value; its static storage keeps
// the pointers valid as long as `ctx` lives.
const uint16_t kOneReading = 1;

// Case-insensitive, but the spacing must match exactly.
bool IsInvalidText(const std::string& s) { return strcasecmp(s.c_str(), "- - -") == 0; }

}  // namespace

LoadOutcome LoadStoredHistograms(ViewCompute& vc, const ViewRow& row, CADOConn& conn, const std::string& folder,
                                 uint8_t wbcCountTenths, const measurement::LimitPairs& normal,
                                 const measurement::LimitPairs& panic, bool adjustAllowed, int language) {
  using namespace measurement;
  // Resetting first means nothing of a previously viewed row survives, and the markers start from
  // the struct's defaults.
  vc = ViewCompute{};
  vc.sampleNo = row.sampleNo;
  vc.testDate = row.testDate;
  vc.shownWbc = row.values[0].value;
  vc.abnormal = row.abnormal != 0;
  vc.differentialEdited = row.differentialEdited;
  vc.originalWbc = row.originalWbc;
  AdjustContext& c = vc.ctx;
  c.adjustAllowed = adjustAllowed;
  for (int i = 0; i < 20; ++i) c.units[i] = row.units[i];
  c.normal = normal;
  c.panic = panic;
  c.language = language;
  // atof yields 0 for text that is not a number, such as "- - -", so such a row counts as a WBC of
  // 0.
  c.currentWbc = static_cast<float>(std::atof(row.values[0].value.c_str()));
  c.count.bloodMode = row.bloodMode;
  c.count.wbcTimeTenths = wbcCountTenths;
  c.count.hgbBlank = &kOneReading;
  c.count.hgbSample = &kOneReading;
  LoadCalibrationFactors(conn, row.bloodMode, c.count.calibration);

  // Stays NoRecord when the record is missing or unreadable; only Busy becomes DiskSilent.
  LoadOutcome outcome = LoadOutcome::NoRecord;
  // On the screen's thread: a change of the raw files under way is waited for a few seconds only.
  const TestDataRead read = ReadTestDataRecordWithin(folder, TestDataKey(row.testDate, row.sampleNo), &vc.histograms,
                                                     analyzer::kRawScreenWaitMs);
  vc.haveRaw = read == TestDataRead::Found;
  if (read == TestDataRead::Busy) outcome = LoadOutcome::DiskSilent;
  if (vc.haveRaw) {
    AlgorithmInput input;
    FillAlgorithmInput(input, c.count, vc.histograms);
    AlgorithmResult result;
    const ZentilStatus st = CallAlgorithmMain(result, input);
    if (st == ZentilStatus::Computed) {
      vc.computed = true;
      outcome = LoadOutcome::Computed;
      // The PLT curve takes 128 bytes; the rest of its row stays zero from the reset.
      std::memcpy(vc.curves[0], result.WbcCurve, 256);
      std::memcpy(vc.curves[1], result.RbcCurve, 256);
      std::memcpy(vc.curves[2], result.PltCurve, 128);
      // The WBC curve is drawn from three channels before the library's first WBC line.
      vc.firstBins[0] = static_cast<int>(result.WbcLines[0]) - 3;
      vc.firstBins[1] = result.RbcLower;
      vc.firstBins[2] = result.PltLower;
      vc.markers[0] = 15.0f;
      for (int i = 0; i < 3; ++i) vc.algoWbcLines[i] = (result.WbcLines[i] + 1) * kWbcWidth;
      vc.markers[3] = (result.WbcLines[3] + 1) * kWbcWidth;
      vc.markers[4] = 25.0f;
      vc.markers[5] = (result.RbcUpper + 1) * kRbcWidth;
      // A row saved without PLT lines shows the library's.
      vc.markers[6] = row.pltMarkers[0] > 0 ? row.pltMarkers[0] : (result.PltLower + 1) * kPltWidth;
      vc.markers[7] = row.pltMarkers[1] > 0 ? row.pltMarkers[1] : (result.PltUpper + 1) * kPltWidth;
    } else {
      outcome = LoadOutcome::LibraryFailed;
    }
  }
  // Stored WBC lines (nonzero) win over the library's; a row that was not computed keeps the
  // default 107 and 147.
  if (vc.computed && row.wbcMarkers[0] > 0) {
    vc.markers[1] = row.wbcMarkers[0];
    vc.markers[2] = row.wbcMarkers[1];
  } else if (vc.computed) {
    vc.markers[1] = vc.algoWbcLines[1];
    vc.markers[2] = vc.algoWbcLines[2];
  }
  // The lines the shown differential was split at; StoredDifferentialLead and AdjustChoiceTexts
  // measure moves and the "!" mark against these.
  vc.appliedWbcMarkers[0] = vc.markers[1];
  vc.appliedWbcMarkers[1] = vc.markers[2];
  // ctx.markers is the copy that the move bounds and the library calls read.
  std::copy(vc.markers, vc.markers + 8, c.markers);
  LineAdjustState& s = vc.adjust;
  s.computedWbcLines[0] = vc.algoWbcLines[1];
  s.computedWbcLines[1] = vc.algoWbcLines[2];
  s.movedWbcLines[0] = vc.markers[1];
  s.movedWbcLines[1] = vc.markers[2];
  s.movedPltLines[0] = vc.markers[6];
  s.movedPltLines[1] = vc.markers[7];
  c.histograms = vc.histograms;
  return outcome;
}

RecomputeOutcome ReadjustWbcDifferential(ViewCompute& vc, bool fromAdjust) {
  using namespace measurement;
  if (!vc.computed) return RecomputeOutcome::NotComputed;
  // An originalWbc below 0.1 counts as unset and is taken from the shown text; in 10^2 units it is
  // divided by ten, e.g. "75" becomes 7.5.
  if (vc.originalWbc < 0.1f) {
    float w = static_cast<float>(std::atof(vc.shownWbc.c_str()));
    if (vc.ctx.units[0] == "10^2/uL" || vc.ctx.units[0] == "10^2/mm^3") w /= 10.0f;
    vc.originalWbc = w;
  }
  LineAdjustState& s = vc.adjust;
  s.computedWbc = vc.originalWbc;
  // From Adjust the moved lines go back to the library's; an Abnormal row then has all six
  // differential texts set invalid without calling the library.
  if (fromAdjust) {
    s.movedWbcLines[0] = vc.algoWbcLines[1];
    s.movedWbcLines[1] = vc.algoWbcLines[2];
    if (vc.abnormal) {
      for (int k = 0; k < 6; ++k) {
        s.diffShown[k] = s.diffStored[k] = "- - -";
        s.diffMarks[k].clear();
        s.diffValid[k] = false;
      }
      s.diffRecomputed = true;
      return RecomputeOutcome::Invalidated;
    }
  }
  bool unfit = false;
  WbcLineOptions o;
  // The fit check reports through `unfit`, which turns a computed result into Unfit.
  o.firstLineChannel = WbcLineChannel(vc.algoWbcLines[0]);
  o.fitCheck = true;
  o.unfit = &unfit;
  const ZentilStatus st = ApplyWbcLines(s, vc.ctx, o);
  if (st != ZentilStatus::Computed) return RecomputeOutcome::LibraryFailed;
  return unfit ? RecomputeOutcome::Unfit : RecomputeOutcome::Recomputed;
}

RecomputeOutcome RecomputePlt(ViewCompute& vc) {
  if (!vc.computed) return RecomputeOutcome::NotComputed;
  return measurement::ApplyPltLines(vc.adjust, vc.ctx) == measurement::ZentilStatus::Computed
             ? RecomputeOutcome::Recomputed
             : RecomputeOutcome::LibraryFailed;
}

RecomputeOutcome MoveViewLine(ViewCompute& vc, int chart, int line, int direction, float* position) {
  using namespace measurement;
  // Bounds come from ctx.markers, i.e. the positions of the last load or save, not from the lines
  // moved since.
  const LineBounds b = LineMoveBounds(chart, line, vc.ctx.markers);
  if (!b.movable || position == nullptr) return RecomputeOutcome::NotComputed;
  *position = StepLine(*position, direction, LineStep(chart), b.lower, b.upper);
  if (chart == kChartWbc) vc.adjust.movedWbcLines[line - 1] = *position;
  else if (chart == kChartPlt) vc.adjust.movedPltLines[line] = *position;
  if (!b.recompute || !vc.ctx.adjustAllowed) return RecomputeOutcome::NotComputed;
  // The WBC decides for both charts: a count this low is not split again.
  if (!WbcHighEnoughToAdjust(vc.ctx.currentWbc, vc.ctx.units[0])) return RecomputeOutcome::NotComputed;
  return chart == kChartWbc ? ReadjustWbcDifferential(vc, false) : RecomputePlt(vc);
}

void DropPendingDifferential(ViewCompute& vc) {
  measurement::DropPendingDifferential(vc.adjust, vc.markers[1], vc.markers[2]);
}

std::string StoredDifferentialLead(const ViewCompute& vc, int k, bool storedInvalid) {
  // Rows 0..2 are LYMA, MONA and GRAA, rows 3..5 the percentages, in the order
  // DifferentialUpdateSql writes them.
  const char* edited = k < 3 ? "e" : "E";
  if (vc.abnormal) {
    if (storedInvalid) return "";
    return vc.differentialEdited ? edited : "!";
  }
  // Lines within 0.5 fL of the library's count as the library's own, e.g. 107.3 against 107.8.
  const bool onLibrary = std::fabs(vc.appliedWbcMarkers[0] - vc.algoWbcLines[1]) <= 0.5f &&
                         std::fabs(vc.appliedWbcMarkers[1] - vc.algoWbcLines[2]) <= 0.5f;
  if (!onLibrary) return "!";
  return vc.differentialEdited ? edited : "";
}

std::string DifferentialUpdateSql(const std::string t[6], const std::string& m2, const std::string& m3,
                                  const std::string& sampleNo, const std::string& testDate) {
  // Column order follows the texts array: LYMA, MONA, GRAA, then LYMP, MONP, GRAP.
  return "update Person set LYMA='" + t[0] + "',MONA='" + t[1] + "',GRAA='" + t[2] + "',LYMP='" + t[3] + "',MONP='" +
         t[4] + "',GRAP='" + t[5] + "',WMARKER2='" + m2 + "',WMARKER3='" + m3 + "' where SampleNo='" +
         SqlSafeText(sampleNo) + "' and TestDate='" + SqlSafeText(testDate) + "'";
}

AdjustWrite AdjustChoiceTexts(ViewCompute& vc, int choice, const std::string shown[6], const std::string marks[6],
                              const std::string& lymLabel) {
  AdjustWrite w;
  const float* m = vc.markers;
  const float* applied = vc.appliedWbcMarkers;
  const float* lib = vc.algoWbcLines;
  // Recover writes nothing when a normal row's lines are already within 0.1 fL of the library's,
  // or when an Abnormal row's LYM label is already invalid.
  if (choice == 1) {
    if (!vc.abnormal && std::fabs(m[1] - lib[1]) < 0.1f && std::fabs(m[2] - lib[2]) < 0.1f) return w;
    if (vc.abnormal && IsInvalidText(lymLabel)) return w;
    vc.markers[1] = vc.appliedWbcMarkers[0] = lib[1];
    vc.markers[2] = vc.appliedWbcMarkers[1] = lib[2];
    std::copy(vc.markers, vc.markers + 8, vc.ctx.markers);
    const RecomputeOutcome o = ReadjustWbcDifferential(vc, true);
    // Unfit, NotComputed and LibraryFailed leave the row as stored.
    if (o != RecomputeOutcome::Recomputed && o != RecomputeOutcome::Invalidated) return w;
    for (int k = 0; k < 6; ++k) {
      w.texts[k] = vc.abnormal ? "- - -" : vc.adjust.diffShown[k];
      if (!vc.abnormal && !vc.adjust.diffMarks[k].empty()) w.texts[k] += " " + vc.adjust.diffMarks[k];
    }
  } else if (choice == 2) {
    // OK counts a line as moved when it lies 0.1 fL or more from the applied line; unmoved lines
    // write only for an Abnormal row showing values with a valid LYM label.
    const bool moved = std::fabs(vc.adjust.movedWbcLines[0] - applied[0]) >= 0.1f ||
                       std::fabs(vc.adjust.movedWbcLines[1] - applied[1]) >= 0.1f;
    if (moved) {
      vc.markers[1] = vc.appliedWbcMarkers[0] = vc.adjust.movedWbcLines[0];
      vc.markers[2] = vc.appliedWbcMarkers[1] = vc.adjust.movedWbcLines[1];
      std::copy(vc.markers, vc.markers + 8, vc.ctx.markers);
    } else if (!(vc.abnormal && !shown[0].empty() && !IsInvalidText(lymLabel))) {
      return w;
    }
    const bool offLibrary = std::fabs(vc.markers[1] - lib[1]) > 0.5f || std::fabs(vc.markers[2] - lib[2]) > 0.5f;
    // The "!" lead goes on when the lines are more than 0.5 fL off the library's or the row is
    // Abnormal; the markers are written as %g only when off the library's, else they stay "0".
    const bool bang = offLibrary || vc.abnormal;
    for (int k = 0; k < 6; ++k) {
      w.texts[k] = (bang ? "!" : "") + shown[k];
      if (!marks[k].empty()) w.texts[k] += " " + marks[k];
    }
    if (offLibrary) {
      w.marker2 = StrPrintf("%g", static_cast<double>(vc.markers[1]));
      w.marker3 = StrPrintf("%g", static_cast<double>(vc.markers[2]));
    }
  } else {
    return w;
  }
  // Any write clears the hand-entered state, so the lead marks no longer show "e"/"E".
  vc.differentialEdited = false;
  w.write = true;
  return w;
}

}  // namespace history
