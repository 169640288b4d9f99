#include "measurement/run_result.h"

#include <thread>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <thread>

#include "core/ado_conn.h"
#include "core/db_errors.h"
#include "core/app_settings.h"
#include "core/app_startup.h"
#include "core/field_read.h"
#include "core/param_order.h"
#include "core/value_format.h"
#include "core/write_log.h"
#include "measurement/kept_inputs.h"
#include "measurement/kept_limits.h"
#include "measurement/patient/patient_input.h"
#include "measurement/retest_keep.h"
#include "measurement/screen/sample_globals.h"
#include "platform/sys/clock.h"
#include "core/person_row.h"

namespace measurement {

int ResolveSampleGroup(CADOConn& conn, const std::string& sampleNo, const std::string& testDate, int language,
                       std::string* referValue) {
  return SampleGroupOf(ReadPersonPatient(conn, sampleNo, testDate), language, referValue);
}

int SampleGroupOf(const PersonPatient& person, int language, std::string* referValue) {
  if (person.found && person.ReferValue) {
    if (referValue) *referValue = *person.ReferValue;
    // A text that names no group is flagged as General, never as the group of another sample.
    return GroupIndexFromText(*person.ReferValue);
  }
  if (referValue) *referValue = GroupName(0, language);
  return 0;
}

void UnitColumnsOf(const std::string units[20], std::string out[7]) {
  static const int kIndex[7] = {0, 7, 8, 12, 9, 15, 18};  // WBC RBC HGB MCHC HCT PLT PCT
  for (int i = 0; i < 7; ++i) out[i] = units[kIndex[i]];
}

std::unique_ptr<AlgorithmResult> RunAlgorithm(RunInputs& in, HistogramBuffers& h, RunResult& r) {
  // 1. Final histograms.
  if (in.thirdCount) {
    // Count 3 as the board sent it, before the pair replaces it: a count kept for later keeps it.
    in.counts[2] = RoundCount(h);
    if (in.count.hgbBlank != nullptr && in.count.hgbSample != nullptr)
      in.hgb[2] = HgbReadings{*in.count.hgbBlank, *in.count.hgbSample};
    const CountValues third = ComputeCountValues(in.count, h);
    const bool computed = third.status == ZentilStatus::Computed;
    RecordCount(in.quick, 3, third.wbc, third.rbc, third.plt, computed);
    // The library could not be used for count 1 or 2 (so the third count was taken unjudged) but
    // can be now: the counts are judged as when a kept count is computed.
    const bool judgedNow = computed && !(in.quick.computed[0] && in.quick.computed[1]) && JudgeKeptCounts(in, 3, h, r);
    if (!judgedNow) CombineThreeCounts(in.counts[0], in.counts[1], in.quick, h, r.stars);
  } else {
    MeanOfTwoCounts(in.counts[0], in.counts[1], h);
  }

  // 2-4. The library call and the intake.
  std::unique_ptr<AlgorithmResult> result = ComputeFinalHistograms(in, h, r);
  // A result not computed is kept with its counts: whether they agree is judged when it is
  // computed, so nothing is marked (or written to the log) now.
  if (!r.Storable())
    for (bool& s : r.stars) s = false;
  return result;
}

bool JudgeKeptCounts(RunInputs& in, int kept, HistogramBuffers& h, RunResult& r) {
  for (int c = 0; c < kept; ++c) {
    const CountValues v = ComputeCountValues(in.count, CountBuffers(in.counts[c]));
    if (v.status != ZentilStatus::Computed) return false;
    RecordCount(in.quick, c + 1, v.wbc, v.rbc, v.plt, true);
  }
  const int last = CombineKeptCounts(in.counts, kept == 3, in.quick, h, r.stars);
  // The HGB of the last count the rule makes, as a count with the library takes it: count 2's
  // when counts 1 and 2 agree, though a third count was taken.
  if (in.count.hgbBlank != nullptr && in.count.hgbSample != nullptr) {
    in.count.hgbBlank = &in.hgb[last - 1].blank;
    in.count.hgbSample = &in.hgb[last - 1].sample;
  }
  return true;
}

std::unique_ptr<AlgorithmResult> ComputeFinalHistograms(const RunInputs& in, const HistogramBuffers& h, RunResult& r) {
  auto input = std::make_unique<AlgorithmInput>();
  auto result = std::make_unique<AlgorithmResult>();
  FillAlgorithmInput(*input, in.count, h);
  r.status = CallAlgorithmMain(*result, *input);
  r.values = TakeResult(*result, r.status, in.units);
  return result;
}

RunContext LoadRunContext(CADOConn& conn, const std::string& sampleNo, const sys::LocalTime& now, int language) {
  return LoadRunContext(conn, sampleNo, StoredDateText(now), StoredTimeText(now), language);
}

RunContext LoadRunContext(CADOConn& conn, const std::string& sampleNo, const std::string& testDate,
                          const std::string& testTime, int language) {
  RunContext c;
  c.testDate = testDate;
  c.testTime = testTime;
  c.person = ReadPersonPatient(conn, sampleNo, c.testDate);
  c.groupIndex = SampleGroupOf(c.person, language, &c.referValue);
  c.normal = KeptNormalLimits(conn, c.groupIndex);
  c.panic = KeptPathologyLimits(conn, c.groupIndex);
  // Limits that could not be read mark nothing: the operator is told, so that the values are not
  // taken for values within their ranges.
  if (c.normal.unread || c.panic.unread) {
    const std::string text = LimitsUnreadText(language);
    WriteLog(text);
    NoticeHandOff(text);
  }
  return c;
}

void CompleteRunResult(const RunInputs& in, const AlgorithmResult& result, const RunContext& ctx, RunResult& r) {
  r.testDate = ctx.testDate;
  r.testTime = ctx.testTime;
  r.person = ctx.person;
  r.groupIndex = ctx.groupIndex;
  r.referValue = ctx.referValue;
  r.normal = ctx.normal;
  r.panic = ctx.panic;

  // Ranges and marks.
  MarkValues(r.values.values, r.values.marks, r.normal, r.panic, r.markTexts);
  if (r.status == ZentilStatus::Computed) {
    r.flags = BuildFlagTexts(result);
    for (int i = 0; i < 256; ++i) {
      r.curves[0][i] = result.WbcCurve[i];
      r.curves[1][i] = result.RbcCurve[i];
      r.curves[2][i] = result.PltCurve[i];
    }
    r.firstBins[0] = static_cast<int>(result.WbcLines[0]) - 3;
    r.firstBins[1] = result.RbcLower;
    r.firstBins[2] = result.PltLower;
  }

  // Value texts: the indicator of disagreeing counts stands before the value.
  static const int kStarChannelOf[20] = {0, -1, -1, -1, -1, -1, -1, 1, -1, -1, -1, -1, -1, -1, -1, 2, -1, -1, -1, -1};
  for (int i = 0; i < 20; ++i) {
    const bool reportable = r.values.marks[i] == 0;
    const int ch = kStarChannelOf[i];
    const std::string indicator = ch >= 0 && r.stars[ch] ? kDisagreementIndicator : "";
    r.shownTexts[i] = ShownValueText(r.values.values[i], i, reportable);
    r.storedTexts[i] = StoredValueText(r.values.values[i], i, reportable, indicator, r.markTexts[i]);
  }
  ReorderParamTextsForStore(r.storedTexts);
  BuildReferenceTexts(r.normal, &r.refText, r.rangeTexts);

  if (!r.flags.chineseDescription.empty()) r.logLines.push_back(FlagLogLine(in.sampleNo, r.flags.chineseDescription));
  if (r.stars[0] || r.stars[1] || r.stars[2]) r.logLines.push_back(ThirdCountLogLine(in.sampleNo));

  // The Person row.
  PersonRow& row = r.row;
  row.sampleNo = in.sampleNo;
  row.testDate = r.testDate;
  row.testTime = r.testTime;
  row.bloodType = in.bloodModeText;
  row.referValue = r.referValue;
  // A row found by the read keeps the group it had then; one that was not found gets the group
  // its insert would have written.
  row.referValueAsRead = r.person.found ? r.person.ReferValue : std::optional<std::string>(r.referValue);
  for (int i = 0; i < 20; ++i) row.values[i] = r.storedTexts[i];
  row.warning = r.flags.warning;
  UnitColumnsOf(in.units, row.units);
  row.refText = r.refText;
  row.originalWbc = r.values.originalWbc;
  row.markers[0] = r.values.markers[1];
  row.markers[1] = r.values.markers[2];
  row.markers[2] = r.values.markers[6];
  row.markers[3] = r.values.markers[7];
}

bool StoreRefusedAsBusy(CADOConn& conn) {
  const int code = conn.Connection().LastErrorCode() & 0xff;
  return code == 5 /* busy */ || code == 6 /* locked */;
}

void StoreRunResult(CADOConn& conn, const RunInputs& in, const HistogramBuffers& h, XbQcState& xb, RunResult& r,
                    const RunNotice& notice, const StoreBusyRetry& busy) {
  const std::string stamp = r.testDate + " " + r.testTime;
  for (const std::string& line : r.logLines) WriteLog(line, stamp);
  // A count the library could not compute is kept all the same: its raw record, and a row whose
  // values are all "- - -" and which holds the count's other inputs, so that it can be computed
  // from the result history once the library is back. Nothing of it is a number to print or send.
  if (!r.Storable()) {
    // No WBC and no lines were computed: the columns keep what "none" reads as.
    r.row.originalWbc = 0.0f;
    for (float& m : r.row.markers) m = 0.0f;
  }
  // The raw record goes first (its data, then its index entry), so a stored row always has its
  // histograms: a power cut after it leaves at most a record without a row, which the next
  // count of the number overwrites. A raw record that cannot be written stores no row: the
  // result would be one that cannot be re-adjusted or reprinted with its histograms.
  std::string error;
  // A retest replaces the earlier result's record in place. It is put back should the row not be
  // written: the earlier result keeps its row, and must keep its histograms. While its row is
  // the sample's stored result the earlier record is also kept in the store (retest_keep.h), so
  // that a cut before the row is written leaves it to the next start to put back.
  const std::string key = TestDataKey(r.testDate, in.sampleNo);
  HistogramBuffers earlier;
  // Read through the writer's kept positions of the index records: a full store's index is
  // not read whole before each count's record.
  const bool hadEarlier =
      !key.empty() && ReadTestDataRecordAsWriter(in.folder, key, &earlier) == TestDataRead::Found;
  std::optional<RetestEarlier> kept;
  std::string earlierTime;
  if (hadEarlier && StoredTestTime(conn, in.sampleNo, r.testDate, &earlierTime)) {
    kept = RetestEarlier{in.sampleNo, r.testDate, earlierTime, r.testTime, earlier};
    if (!KeepEarlierRecord(conn, &*kept, &error)) {
      // Written over without it, the earlier result could lose its histograms to a cut: the
      // record is not replaced, and so no row is stored, as when the raw file refuses it.
      r.saveError = error;
      WriteLog(r.saveError, stamp);
      r.save = SaveStatus::Failed;
      r.xb = XbQcOutcome::Failed;
      notice(NotSavedText(in.language));
      return;
    }
  }
  // Puts the earlier record back after the retest's record or row failed; told when it cannot
  // be (its kept copy then stays for the next start to try again).
  const auto putBack = [&] {
    std::string why;
    if (kept) {
      if (!PutBackEarlierRecord(in.folder, *kept, &why)) {
        WriteLog("RetestEarlier: " + why, stamp);
        return EarlierRecordNotPutBackText(*kept, in.language);
      }
      if (!DropEarlierRecord(conn, in.sampleNo, r.testDate, &why)) WriteLog(why, stamp);
    } else if (hadEarlier && WriteTestDataRecord(in.folder, key, earlier, &why) != TestDataWrite::Written) {
      WriteLog("TD.dat: the earlier record of sample " + in.sampleNo + " could not be put back: " + why, stamp);
    }
    return std::string();
  };
  r.testData = WriteTestDataRecord(in.folder, key, h, &error);
  if (r.testData != TestDataWrite::Written) {
    // Named after the file that failed: the index or the data file (one another program holds
    // names itself, and nothing was written: the earlier record is as it was).
    const bool held = r.testData == TestDataWrite::InUse;
    const std::string heldFile = held ? error : std::string();
    r.saveError = held ? error + " is held by another program: nothing was written into it"
                       : (r.testData == TestDataWrite::IndexFailed ? "TDI.dat: " : "TD.dat: ") + error;
    WriteLog(r.saveError, stamp);
    r.save = SaveStatus::Failed;
    r.xb = XbQcOutcome::Failed;
    // A write that failed part way may have changed the earlier record.
    const std::string notPutBack = kept && !held ? putBack() : std::string();
    if (held && kept && !DropEarlierRecord(conn, in.sampleNo, r.testDate, &error)) WriteLog(error, stamp);
    notice(NotSavedText(in.language));
    if (held) notice(RawFileInUseText(in.language, heldFile));
    if (!notPutBack.empty()) notice(notPutBack);
    return;
  }

  if (!r.Storable()) {
    KeptInputs kept = KeepInputs(in.count, r.stars, r.testTime, in.counts, in.thirdCount ? 3 : 2, in.hgb);
    // Its place among the run's X-B results is taken now, in the order of the run's counts:
    // computed whenever, the run adds no more rows than its number. Where the places are taken,
    // some by kept counts of the run that may yet turn out incomplete (and take none), it waits
    // on them: it takes the place one of them frees, as it would have at the count.
    kept.xbPlace = TakeXbQcPlace(xb);
    const int beyond = xb.addedCount - xb.sampleNum;
    if (!kept.xbPlace && xb.isOn && beyond > 0 && static_cast<size_t>(beyond) <= xb.keptInRun.size()) {
      kept.xbNeed = beyond;
      kept.xbEarlier = xb.keptInRun;
    }
    r.row.keptInputs = KeptInputsText(kept);
  }
  // What the result is to be given to is stored with it: nothing of a result not computed.
  r.row.deliveries = PersonRow::Deliveries{in.sendWanted && r.Storable(), in.printWanted && r.Storable()};
  // The retest's row and the removal of its earlier record's entry are one unit, and so is the
  // count of the sample in the day's counters.
  r.row.dropsEarlier = kept.has_value();
  r.row.counted = true;
  // Another program holds the store (a backup tool, a second program): its hold ends, and the
  // counted sample is not given up meanwhile when the caller waits for it. A try refused so and
  // tried again is no refusal of the row: the caller tells the wait (the store in use by another
  // program, the sample waiting to be saved), and the debug log keeps the engine's words. A
  // refusal that ends the tries is reported as every store refusal is.
  std::vector<std::string> refused;
  const auto tryRow = [&] {
    if (!busy) return SavePersonRow(conn, r.row, &r.saveError);
    refused.clear();
    const DbErrorDiversion keep([&refused](const std::string& text) { refused.push_back(text); });
    return SavePersonRow(conn, r.row, &r.saveError);
  };
  r.save = tryRow();
  while (r.save == SaveStatus::Failed && busy && StoreRefusedAsBusy(conn) && busy()) {
    WriteLog("Person: sample " + in.sampleNo + " waits for the store held by another program (" + r.saveError + ")",
             stamp);
    r.save = tryRow();
  }
  for (const std::string& text : refused) ReportDbError(text);
  std::string notPutBack;
  if (r.save == SaveStatus::Failed) notPutBack = putBack();
  if (r.save == SaveStatus::Inserted) r.person = InsertedPersonPatient(r.row.referValue);
  // A kept count whose row was not written has no place: it will never be computed.
  if (r.save == SaveStatus::Failed && !r.Storable()) GiveBackXbQcPlace(xb);
  if (r.save != SaveStatus::Failed && !r.Storable() && xb.isOn)
    xb.keptInRun.push_back(KeptCountRef{r.testDate, in.sampleNo, r.testTime});

  // X-B QC takes only complete results that were stored. A row that could not be written is
  // said at once, whether or not the result would have been printed or sent.
  if (r.save == SaveStatus::Failed) {
    r.xb = XbQcOutcome::Failed;
    WriteLog("Person: " + r.saveError, stamp);
    notice(NotSavedText(in.language));
    // Last, so the message line shows it beside the result's own notice.
    if (!notPutBack.empty()) notice(notPutBack);
  } else if (!r.Storable()) {
    r.xb = XbQcOutcome::Incomplete;
  } else {
    // The run's kept counts not computed yet hold their places: a result that finds the places
    // taken gets none, also when one of them later turns out incomplete.
    r.xb = AddXbQcRow(conn, xb, r.values.values, r.values.incomplete, r.testDate, r.testTime, r.row.units);
  }
}

RunStore::RunStore(const RunInputs& in, const HistogramBuffers& h, XbQcState x, std::unique_ptr<RunResult> r)
    : inputs(in), histograms(h), xb(std::move(x)), result(std::move(r)) {
  // The readings are copied here: the inputs point at the board's last run header and at the
  // counts' readings, which the next count overwrites.
  if (in.count.hgbBlank != nullptr && in.count.hgbSample != nullptr) {
    hgb = HgbReadings{*in.count.hgbBlank, *in.count.hgbSample};
    inputs.count.hgbBlank = &hgb.blank;
    inputs.count.hgbSample = &hgb.sample;
  } else {
    inputs.count.hgbBlank = inputs.count.hgbSample = nullptr;
  }
}

void RunStore::Run(CADOConn& conn) {
  // What holds the save is known as soon as the engine meets another program's lock, not only
  // once its busy time-out has passed: the screen's notice names the store held, not the disk.
  // The watch is on the thread's connection, the one `conn` takes; a store that cannot be opened
  // is reported by the save's first call, as ever.
  std::string unopened;
  const std::shared_ptr<db::Connection> watched = ThreadStoreConnection(&unopened);
  if (watched) watched->SetBusyWatch([this] { storeBusy.store(true, std::memory_order_release); });
  StoreRunResult(conn, inputs, histograms, xb, *result, [this](const std::string& text) { notices.push_back(text); },
                 [this] {
                   // Each try waits the engine's busy time-out; a refusal at once waits a little
                   // here, so that the worker never spins.
                   storeBusy.store(true, std::memory_order_release);
                   std::this_thread::sleep_for(std::chrono::milliseconds(200));
                   return true;
                 });
  if (watched) watched->SetBusyWatch(nullptr);
  storeBusy.store(false, std::memory_order_release);
}

RunResult PrepareRunResult(CADOConn& conn, RunInputs& in, HistogramBuffers& h) {
  RunResult r;
  const std::unique_ptr<AlgorithmResult> result = RunAlgorithm(in, h, r);
  const RunContext ctx = LoadRunContext(conn, in.sampleNo, sys::Clock::Now(), in.language);
  CompleteRunResult(in, *result, ctx, r);
  return r;
}

RunResult ProcessRunResult(CADOConn& conn, RunInputs& in, HistogramBuffers& h, XbQcState& xb) {
  RunResult r = PrepareRunResult(conn, in, h);
  StoreRunResult(conn, in, h, xb, r);
  return r;
}

CurrentSampleRecord SampleRecordOfResult(const RunResult& r, const std::string& sampleNo,
                                         const std::string& bloodModeText, int language) {
  // Each sample starts from empty patient fields, so one patient's data never lands on another
  // sample; then the patient columns the count read once (or its own insert left). A column that
  // was Null leaves its field empty.
  CurrentSampleRecord rec;
  rec.SampleNo = sampleNo;
  rec.BloodType = bloodModeText;
  rec.ReferValue = r.referValue;
  rec.TestDate = r.testDate;
  rec.TestTime = r.testTime;
  if (const PersonPatient& p = r.person; p.found) {
    auto take = [](const std::optional<std::string>& column, std::string& field) {
      if (column) field = *column;
    };
    take(p.Name, rec.Name);
    take(p.Sex, rec.Sex);
    if (p.Age && *p.Age != 0) rec.Age = AgeWithUnit(*p.Age, p.AgeUnit.value_or(""), language);
    take(p.MedicalNo, rec.MedicalNo);
    take(p.BedNo, rec.BedNo);
    take(p.Dept, rec.Dept);
    take(p.Sender, rec.Sender);
    take(p.Scrutator, rec.Scrutator);
    take(p.Checker, rec.Checker);
  }
  return rec;
}

HandOffSnapshot MakeHandOffSnapshot(const RunResult& r, const CurrentSampleRecord& sample,
                                    const std::string units[20]) {
  HandOffSnapshot s;
  s.sampleNo = sample.SampleNo.empty() ? r.row.sampleNo : sample.SampleNo;
  s.testDate = r.testDate;
  s.testTime = r.testTime;
  s.name = sample.Name;
  s.sex = sample.Sex;
  s.age = sample.Age;
  s.sampleType = sample.BloodType.empty() ? r.row.bloodType : sample.BloodType;
  s.referGroup = r.referValue;
  s.medicalNo = sample.MedicalNo;
  s.bedNo = sample.BedNo;
  s.dept = sample.Dept;
  s.sender = sample.Sender;
  s.scrutator = sample.Scrutator;
  s.checker = sample.Checker;
  for (int i = 0; i < 20; ++i) {
    s.values[i] = r.values.marks[i] != 0 || !IsValidParamValue(r.values.values[i]) ? std::string()
                                                                                   : FormatValue(r.values.values[i], i);
    s.units[i] = units[i];
    s.flags[i] = r.markTexts[i];
    s.ranges[i] = r.rangeTexts[i];
  }
  ReorderParamTextsForStore(s.values);
  ReorderParamTextsForStore(s.units);
  ReorderParamTextsForStore(s.flags);
  std::memcpy(s.curves, r.curves, sizeof s.curves);
  for (int i = 0; i < 8; ++i) s.lines[i] = r.values.markers[i];
  s.warning = r.flags.warning;
  return s;
}

HandOffPlan PlanHandOff(const RunResult& r, bool printInstant, bool sendInstant, int language) {
  HandOffPlan p;
  if (!printInstant && !sendInstant) return p;
  if (!r.Stored() || !r.Storable()) {
    // Said once for both: the screen must not suggest that an unsaved or uncomputed result went
    // out. A lost row is the greater news: a kept count whose row failed is said to be unsaved.
    p.notice = r.Storable() || r.save == SaveStatus::Failed ? NotSavedText(language) : NotComputedText(language);
    return p;
  }
  p.send = sendInstant;
  p.print = printInstant;
  return p;
}

std::string AgeWithUnit(int age, const std::string& unit, int language) {
  const int field = AgeFieldOfUnit(unit);
  return std::to_string(age) + (field >= 0 ? AgeSuffix(field, language, true) : "");
}

}  // namespace measurement
