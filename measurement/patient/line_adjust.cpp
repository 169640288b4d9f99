/*
 * Moves the divider lines on the WBC, RBC and PLT histograms. For lines that feed a computation,
 * it recomputes the WBC differential or the PLT group through the algorithm library, then saves or
 * discards the result. StartLineAdjust seeds a LineAdjustState from the sample. Each MoveLine
 * steps a line inside its bounds and, where allowed, reruns ApplyWbcLines or ApplyPltLines. These
 * fill the state's values, shown texts, range marks and stored texts, and set diffRecomputed or
 * pltRecomputed. SaveAdjustedLines writes only a group that was recomputed, as one Person update,
 * and can copy it into the shared result arrays. ApplyManualDifferential builds counts from
 * entered percentages and saves them directly.
 */
#include "measurement/patient/line_adjust.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "core/ado_conn.h"
#include "core/app_settings.h"
#include "core/value_format.h"
#include "core/write_log.h"
#include "measurement/result_globals.h"
#include "platform/sys/dynlib.h"
#include "core/person_row.h"

namespace measurement {
namespace {

// A value counts only if it is a valid parameter value and finite, so NaN or an infinity coming
// back from the library is treated like a missing value.
bool Usable(float v) { return IsValidParamValue(v) && std::isfinite(v); }

// Rounds to the decimals set for the parameter's display slot. A display index with no slot rounds
// to whole numbers.
float Round(float v, int displayIndex) {
  const int slot = DecimalSlotOfDisplayIndex(displayIndex);
  return RoundToDecimals(v, slot < 0 ? 0 : UnitDecimals[slot]);
}

// The range tables keep parameter i's low and high bounds at 2i and 2i+1. For example, i=3 reads
// pairs[6] and pairs[7] of both the normal and the panic table.
std::string MarkOf(const AdjustContext& ctx, int i, float v) {
  return RangeMark(v, ctx.normal.pairs[2 * i], ctx.normal.pairs[2 * i + 1], ctx.panic.pairs[2 * i],
                   ctx.panic.pairs[2 * i + 1]);
}

std::string Fmt(float v) { return StrPrintf("%g", static_cast<double>(v)); }

// The marks and stored texts of the recomputed differential against the ranges of `ctx`.
void MarkDiff(LineAdjustState& s, const AdjustContext& ctx) {
  // The differential sits at display positions 1 to 6. Invalid values get no mark. In plain-number
  // mode the stored text is "!" plus the shown text, with a space and the mark appended when there
  // is one. Otherwise StoredValueText builds it with the same "!" tag.
  for (int k = 0; k < 6; ++k) {
    const int i = k + 1;
    const bool ok = s.diffValid[k];
    s.diffMarks[k] = ok ? MarkOf(ctx, i, s.diff[k]) : std::string();
    if (s.diffPlainNumbers && ok)
      s.diffStored[k] = "!" + s.diffShown[k] + (s.diffMarks[k].empty() ? "" : " " + s.diffMarks[k]);
    else
      s.diffStored[k] = StoredValueText(s.diff[k], i, ok, "!", s.diffMarks[k]);
  }
}

void MarkPlt(LineAdjustState& s, const AdjustContext& ctx) {
  // The PLT group sits at display positions 15 to 19, and its stored text is always built by
  // StoredValueText.
  for (int k = 0; k < 5; ++k) {
    const int i = 15 + k;
    const bool ok = s.pltValid[k];
    s.pltMarks[k] = ok ? MarkOf(ctx, i, s.plt[k]) : std::string();
    s.pltStored[k] = StoredValueText(s.plt[k], i, ok, "!", s.pltMarks[k]);
  }
}

}  // namespace

// Only groups that were already recomputed are marked again, so a group still holding the sample's
// own values gets no adjusted marks or stored texts.
void RemarkAdjustedValues(LineAdjustState& s, const AdjustContext& ctx) {
  if (s.diffRecomputed) MarkDiff(s, ctx);
  if (s.pltRecomputed) MarkPlt(s, ctx);
}

// This is how far one key press moves a line: chart width over channel count. WBC moves about
// 1.504 per press, RBC about 0.879, and PLT 0.21875. Any other chart gets a step of 0.
float LineStep(int chart) {
  switch (chart) {
    case kChartWbc: return 385.0f / 256.0f;
    case kChartRbc: return 225.0f / 256.0f;
    case kChartPlt: return 28.0f / 128.0f;
  }
  return 0.0f;
}

LineBounds LineMoveBounds(int chart, int line, const float m[8]) {
  LineBounds b;
  if (chart == kChartWbc && line == 1) b = {true, m[0] + 20.0f, m[2] - 20.0f, true};
  else if (chart == kChartWbc && line == 2) b = {true, m[1] + 20.0f, m[3] - 20.0f, true};
  else if (chart == kChartRbc && line == 0) b = {true, 25.0f, 70.0f, false};
  else if (chart == kChartRbc && line == 1) b = {true, 110.0f, 250.0f, false};
  else if (chart == kChartPlt && line == 0) b = {true, 2.0f, 8.0f, true};
  else if (chart == kChartPlt && line == 1) b = {true, 10.0f, 30.0f, true};
  return b;
}

// Direction 0 steps down and any other value steps up. The sum is clamped in double. For example,
// 100 stepping up by 1.504 with an upper bound of 101 gives 101. A non-finite step, a NaN bound or
// lower > upper leaves the position unchanged.
float StepLine(float position, int direction, float step, float lower, float upper) {
  if (!std::isfinite(step) || std::isnan(lower) || std::isnan(upper) || lower > upper) return position;
  const double v = static_cast<double>(position) + (direction == 0 ? -step : step);
  return static_cast<float>(std::clamp(v, static_cast<double>(lower), static_cast<double>(upper)));
}

// Converts a chart position to a 0-based channel, rounded to the nearest. WBC maps 400 units onto
// 256 channels: 100 → 64 + 0.5 - 1 = 63.5 → 63. PLT maps 30 units onto 128: 10 → 42.67 + 0.5 - 1 →
// 42. Truncating toward zero turns a position of 0 into channel 0.
int WbcLineChannel(float position) { return static_cast<int>(position * 256.0f / 400.0f + 0.5f - 1.0f); }
int PltLineChannel(float position) { return static_cast<int>(position * 128.0f / 30.0f + 0.5f - 1.0f); }

// In 10^9/L or 10^3/uL (compared without case) the count must exceed 0.2. Any other unit must
// exceed 2.0, the same level for units that read ten times larger. An unusable count is always too
// low.
bool WbcHighEnoughToAdjust(float wbc, const std::string& unit) {
  if (!Usable(wbc)) return false;
  if (strcasecmp(unit.c_str(), "10^9/L") == 0 || strcasecmp(unit.c_str(), "10^3/uL") == 0) return wbc > 0.2f;
  return wbc > 2.0f;
}

// Reads the texts shown on screen. A WBC move needs at least 0.1, and a PLT move needs an integer
// above 9. Text that does not start with a number parses as 0, so the move is refused. Other
// charts are always allowed.
bool KeyMoveAllowed(int chart, const std::string& wbcText, const std::string& pltText) {
  if (chart == kChartWbc) return std::atof(wbcText.c_str()) >= 0.1;
  if (chart == kChartPlt) return std::atoi(pltText.c_str()) > 9;
  return true;
}

void StartLineAdjust(LineAdjustState& s, const SampleValues& v) {
  // Resetting the whole state first clears any earlier recompute. Computed and moved WBC lines
  // both start at markers 1 and 2, and the PLT lines at markers 6 and 7.
  s = LineAdjustState{};
  s.computedWbc = v.originalWbc;
  s.computedWbcLines[0] = s.movedWbcLines[0] = v.markers[1];
  s.computedWbcLines[1] = s.movedWbcLines[1] = v.markers[2];
  s.movedPltLines[0] = v.markers[6];
  s.movedPltLines[1] = v.markers[7];
  s.manualDiffAllowed = v.manualDiffAllowed;
}

MoveOutcome MoveLine(LineAdjustState& s, const AdjustContext& ctx, int chart, int line, int direction,
                     float* chartLine) {
  if (chart == kChartNone || line < 0 || chartLine == nullptr) return MoveOutcome::NoLine;
  const LineBounds b = LineMoveBounds(chart, line, ctx.markers);
  if (!b.movable) return MoveOutcome::NoLine;
  *chartLine = StepLine(*chartLine, direction, LineStep(chart), b.lower, b.upper);
  // By this point the chart line has already moved, so Moved, Refused and LibraryFailed all leave
  // it at its new position. RBC lines, and any line while adjusting is not allowed, only move.
  if (!b.recompute || !ctx.adjustAllowed) return MoveOutcome::Moved;
  if (!WbcHighEnoughToAdjust(ctx.currentWbc, ctx.units[0])) return MoveOutcome::Refused;
  // The screen's copy is the chart's line: at a bound both stay put, so the recomputed values
  // always belong to the line the operator sees.
  ZentilStatus st;
  if (chart == kChartWbc) {
    // WBC lines are numbered 1 and 2 but are stored at indexes 0 and 1.
    s.movedWbcLines[line - 1] = *chartLine;
    WbcLineOptions options;
    // Plain numbers make the shown differential use %g texts instead of the formatted display
    // texts.
    options.plainNumbers = true;
    st = ApplyWbcLines(s, ctx, options);
  } else {
    s.movedPltLines[line] = *chartLine;
    st = ApplyPltLines(s, ctx);
  }
  return st == ZentilStatus::Computed ? MoveOutcome::Recomputed : MoveOutcome::LibraryFailed;
}

ZentilStatus ApplyWbcLines(LineAdjustState& s, const AdjustContext& ctx, const WbcLineOptions& options) {
  // The flag is cleared first, so every early return reports a fit unless the fit check below sets
  // it.
  if (options.unfit) *options.unfit = false;
  AlgorithmInput input;
  AlgorithmResult result;
  std::memset(&input, 0, sizeof input);
  std::memset(&result, 0, sizeof result);
  // The result is seeded with the histogram, the WBC and the channels the current values came
  // from. The moved channels are passed separately, so the library can recompute from the old
  // split to the new one.
  std::memcpy(result.WbcHistogram, ctx.histograms.wbc, sizeof ctx.histograms.wbc);
  result.WBC = s.computedWbc;
  const uint16_t top = static_cast<uint16_t>(WbcLineChannel(ctx.markers[3]));
  const uint16_t first = static_cast<uint16_t>(options.firstLineChannel);
  result.WbcLines[0] = first;
  result.WbcLines[1] = static_cast<uint16_t>(WbcLineChannel(s.computedWbcLines[0]));
  result.WbcLines[2] = static_cast<uint16_t>(WbcLineChannel(s.computedWbcLines[1]));
  result.WbcLines[3] = top;
  const uint16_t lines[4] = {first, static_cast<uint16_t>(WbcLineChannel(s.movedWbcLines[0])),
                             static_cast<uint16_t>(WbcLineChannel(s.movedWbcLines[1])), top};
  const ZentilStatus st = CallAdjustWbcHistogram(result, input, lines);
  // Without the library nothing was recomputed: the shown values stay, never zeros.
  if (st == ZentilStatus::LibraryMissing) s.libraryMessage = kZentilLoadFailedText;
  // On any failure the state's values are left as they were; only the load-failure message may
  // change.
  if (st != ZentilStatus::Computed) return st;

  float wbc = result.WBC;
  float v[6] = {result.LymCount, result.MidCount, result.GraCount,
                result.LymPercent, result.MidPercent, result.GraPercent};
  const std::string& unit = ctx.units[0];
  // In 10^2 units the count and the three absolute counts are multiplied by ten (WBC 5.3 → 53).
  // The percentages at v[3..5] are not scaled.
  if (Usable(wbc) && (unit == "10^2/uL" || unit == "10^2/mm^3")) {
    wbc *= 10.0f;
    for (int k = 0; k < 3; ++k)
      if (Usable(v[k])) v[k] *= 10.0f;
  }
  for (int k = 0; k < 6; ++k)
    if (Usable(v[k])) v[k] = Round(v[k], k + 1);
  // A split whose lymphocytes and mid cells already make up the whole count leaves nothing for
  // the granulocytes: the values on the screen stay.
  if (options.fitCheck && Usable(wbc) && (v[0] + v[1] >= wbc || v[3] + v[4] > 100.0f)) {
    if (options.unfit) *options.unfit = true;
    return st;
  }
  if (Usable(wbc)) {
    // Granulocytes are taken as the remainder, so the counts add up to WBC and the percentages to
    // 100. For example, WBC 6.0, LYM 2.1, MID 0.5 gives GRA 3.4, and 35% plus 8% gives 57%. Only
    // the count is rounded again.
    if (Usable(v[0]) && Usable(v[1])) v[2] = Round(wbc - v[0] - v[1], 3);
    if (Usable(v[3]) && Usable(v[4])) v[5] = 100.0f - v[3] - v[4];
  }
  s.diffPlainNumbers = options.plainNumbers;
  for (int k = 0; k < 6; ++k) {
    const int i = k + 1;
    const bool ok = Usable(v[k]);
    s.diff[k] = ok ? v[k] : kInvalidParamValue;
    s.diffValid[k] = ok;
    // Invalid values are stored as kInvalidParamValue, and their shown text always comes from
    // ShownValueText, even in plain-number mode.
    s.diffShown[k] = s.diffPlainNumbers && ok ? Fmt(s.diff[k]) : ShownValueText(s.diff[k], i, ok);
  }
  MarkDiff(s, ctx);
  // The flag is set only after values and marks are complete, so SaveAdjustedLines never writes a
  // half-filled differential.
  s.diffRecomputed = true;
  return st;
}

ZentilStatus ApplyPltLines(LineAdjustState& s, const AdjustContext& ctx) {
  AlgorithmInput input;
  // Unlike the WBC path, this reruns the full algorithm on the sample's count and histograms, with
  // the user's lower and upper PLT channels taken from the moved lines.
  FillAlgorithmInput(input, ctx.count, ctx.histograms);
  input.UserPltLower = static_cast<uint16_t>(PltLineChannel(s.movedPltLines[0]));
  input.UserPltUpper = static_cast<uint16_t>(PltLineChannel(s.movedPltLines[1]));
  AlgorithmResult result;
  const ZentilStatus st = CallAlgorithmMain(result, input);
  if (st != ZentilStatus::Computed) return st;

  // PLT, MPV, PDW, PCT, P-LCR at display positions 15 to 19.
  float v[5] = {result.PLT, result.MPV, result.PDW, result.PCT, result.PLCR};
  // In 10^4 units PLT is divided by ten (250 → 25). In mL/L, PCT (display position 18) is
  // multiplied by ten.
  if (Usable(v[0]) && (ctx.units[15] == "10^4/uL" || ctx.units[15] == "10^4/mm^3")) v[0] /= 10.0f;
  if (Usable(v[3]) && ctx.units[18] == "mL/L") v[3] *= 10.0f;
  for (int k = 0; k < 5; ++k) {
    const int i = 15 + k;
    const bool ok = Usable(v[k]);
    s.plt[k] = ok ? Round(v[k], i) : kInvalidParamValue;
    s.pltValid[k] = ok;
    s.pltShown[k] = ShownValueText(s.plt[k], i, ok);
  }
  MarkPlt(s, ctx);
  s.pltRecomputed = true;
  return st;
}

std::string LineSavedText(int chart, int language) {
  if (chart == kChartPlt)
    return PickText(language, "PLT 数据已保存!", "PLT Data saved!", "PLT Datos guardados!",
                    "PLT Donnees sauvegardees!", "PLT Дані збережено!");
  return PickText(language, "WBC 数据已保存!", "WBC Data saved!", "WBC Datos guardados!", "WBC Donnees sauvegardees!",
                  "WBC Дані збережено!");
}

std::string LineSaveFailedText(int chart, int language) {
  // Only PLT gets its own prefix; every other chart is reported as WBC.
  const std::string head = chart == kChartPlt ? "PLT " : "WBC ";
  return head + PickText(language, "数据保存失败!", "Data could not be saved!", "¡No se pudieron guardar los datos!",
                         "Les données n'ont pas pu être sauvegardées!", "Не вдалося зберегти дані!");
}

LineSave SaveAdjustedLines(CADOConn& conn, const LineAdjustState& s, const AdjustContext& ctx, int chart,
                           const std::string& sampleNo, const std::string& testDate, bool updateResultGlobals) {
  LineSave out;
  // A default LineSave, with no SQL, is returned when adjusting is not allowed, when the chart is
  // not WBC or PLT, or when that chart's group was never recomputed.
  if (!ctx.adjustAllowed || (chart != kChartWbc && chart != kChartPlt)) return out;
  if (chart == kChartWbc && !s.diffRecomputed) return out;
  if (chart == kChartPlt && !s.pltRecomputed) return out;
  const std::string where = " where " + PersonKeyWhere(sampleNo, testDate);
  if (chart == kChartWbc) {
    static const char* const cols[6] = {"LYMA", "MONA", "GRAA", "LYMP", "MONP", "GRAP"};
    out.sql = "update Person set ";
    for (int k = 0; k < 6; ++k) out.sql += std::string(k ? "," : "") + cols[k] + "='" + s.diffStored[k] + "'";
    // Line positions are written as %g text next to the stored value texts, so a later load can
    // place the lines where the operator left them.
    out.sql += ",WMARKER2='" + Fmt(s.movedWbcLines[0]) + "',WMARKER3='" + Fmt(s.movedWbcLines[1]) + "'" + where;
  } else {
    static const char* const cols[5] = {"PLT", "MPV", "PDW", "PCT", "PLCR"};
    out.sql = "update Person set ";
    for (int k = 0; k < 5; ++k) out.sql += std::string(k ? "," : "") + cols[k] + "='" + s.pltStored[k] + "'";
    out.sql += ",PMARKER1='" + Fmt(s.movedPltLines[0]) + "',PMARKER2='" + Fmt(s.movedPltLines[1]) + "'" + where;
  }
  // Only exactly one changed row counts as saved. No matching row, or more than one, is reported
  // as a failure.
  if (conn.Execute(out.sql) != 1) {
    out.outcome = LineSaveOutcome::Failed;
    out.message = LineSaveFailedText(chart, ctx.language);
    return out;
  }
  out.outcome = LineSaveOutcome::Saved;
  out.message = LineSavedText(chart, ctx.language);
  // Shared results are updated only after a successful save, and only on request. Marker slots 1,
  // 2, 6 and 7 are the same ones StartLineAdjust read. ParameterMarks is 0 for a valid value and 1
  // for an invalid one.
  if (!updateResultGlobals) return out;
  if (chart == kChartWbc) {
    MarkerPositions[1] = s.movedWbcLines[0];
    MarkerPositions[2] = s.movedWbcLines[1];
    for (int k = 0; k < 6; ++k) {
      CurrentResult[k + 1] = s.diff[k];
      ParameterMarks[k + 1] = s.diffValid[k] ? 0 : 1;
      MarkTexts[k + 1] = s.diffMarks[k];
    }
  } else {
    MarkerPositions[6] = s.movedPltLines[0];
    MarkerPositions[7] = s.movedPltLines[1];
    for (int k = 0; k < 5; ++k) {
      CurrentResult[15 + k] = s.plt[k];
      ParameterMarks[15 + k] = s.pltValid[k] ? 0 : 1;
      MarkTexts[15 + k] = s.pltMarks[k];
    }
  }
  return out;
}

std::string ManualDiffFailedText(int language) {
  return PickText(language, "手工分类数据保存失败!", "The entered differential could not be saved!",
                  "¡No se pudo guardar el diferencial introducido!",
                  "Le différentiel saisi n'a pas pu être sauvegardé!", "Не вдалося зберегти введену формулу!");
}

// Puts the WBC lines back at the given positions and clears validity and texts. Clearing
// diffRecomputed makes a later WBC save do nothing. The numbers in diff are left as they were.
void DropPendingDifferential(LineAdjustState& s, float line1, float line2) {
  s.movedWbcLines[0] = line1;
  s.movedWbcLines[1] = line2;
  s.diffRecomputed = false;
  for (int k = 0; k < 6; ++k) {
    s.diffShown[k].clear();
    s.diffMarks[k].clear();
    s.diffStored[k].clear();
    s.diffValid[k] = false;
  }
}

ManualDiff ApplyManualDifferential(CADOConn& conn, const AdjustContext& ctx, float lymP, float midP, float graP,
                                   const std::string& sampleNo, const std::string& testDate,
                                   const ManualDiffOptions& options) {
  ManualDiff out;
  // WBC comes from the options or from the shared current result. A shared WBC marked 1 is
  // refused, and so is any unusable WBC or percentage; then nothing is computed or written and
  // `applied` stays false.
  const float wbc = options.useWbc ? options.wbc : CurrentResult[0];
  const bool wbcReportable = options.useWbc || ParameterMarks[0] != 1;
  if (!Usable(wbc) || !wbcReportable || !Usable(lymP) || !Usable(midP) || !Usable(graP)) return out;
  float* v = out.values;
  v[3] = lymP;
  v[4] = midP;
  v[5] = graP;
  // For example, WBC 8.0 with 30/10/60 gives LYM 2.4 (rounded at position 1), MID 0.8 (position 2)
  // and GRA 4.8 as the unrounded remainder. The entered granulocyte percentage is discarded and
  // replaced by 100 minus the two rounded percentages.
  v[0] = Round(wbc * lymP / 100.0f, 1);
  v[1] = Round(wbc * midP / 100.0f, 2);
  v[2] = wbc - v[0] - v[1];
  v[3] = Round(v[3], 4);
  v[4] = Round(v[4], 5);
  v[5] = 100.0f - v[3] - v[4];
  out.applied = true;
  static const char* const cols[6] = {"LYMA", "MONA", "GRAA", "LYMP", "MONP", "GRAP"};
  out.sql = "update Person set ";
  for (int k = 0; k < 6; ++k) {
    const int i = k + 1;
    out.marks[k] = MarkOf(ctx, i, v[k]);
    out.shown[k] = ShownValueText(v[k], i, true);
    // All six values are treated as valid. Counts are stored with the tag "e" and percentages with
    // "E".
    out.stored[k] = StoredValueText(v[k], i, true, k < 3 ? "e" : "E", out.marks[k]);
    out.sql += std::string(k ? "," : "") + cols[k] + "='" + out.stored[k] + "'";
  }
  // When requested, both WBC marker columns are set to 0 in the same update.
  if (options.resetWbcMarkers) out.sql += ",WMARKER2='0',WMARKER3='0'";
  out.sql += " where " + PersonKeyWhere(sampleNo, testDate);
  // As with line saves, only exactly one changed row counts as saved. `applied` stays true even
  // when the save fails.
  if (conn.Execute(out.sql) != 1) {
    out.message = ManualDiffFailedText(ctx.language);
    return out;
  }
  out.saved = true;
  if (!options.updateResultGlobals) return out;
  // Every manual value is marked 0 (valid) in the shared results.
  for (int k = 0; k < 6; ++k) {
    CurrentResult[k + 1] = v[k];
    ParameterMarks[k + 1] = 0;
    MarkTexts[k + 1] = out.marks[k];
  }
  return out;
}

}  // namespace measurement
