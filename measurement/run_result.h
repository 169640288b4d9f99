#pragma once
// Result processing of one finished sample, in order: final histograms, the library call, the
// intake of values, the patient group and its ranges, marks and texts, the Person row, X-B QC
// and the raw test data. The screen shows what comes back; the result courier (result_courier.h)
// stores it and hands it on.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/person_row.h"
#include "measurement/flagging.h"
#include "measurement/histograms.h"
#include "measurement/repeat_agreement.h"
#include "measurement/result_intake.h"
#include "measurement/result_save.h"
#include "measurement/raw_files.h"
#include "measurement/screen/sample_globals.h"
#include "measurement/zentil_call.h"

class CADOConn;

namespace measurement {

struct RunInputs {
  CountInputs count;               // blood mode, count time, calibration, HGB readings of the last count
  CountHistograms counts[3];       // counts 1 and 2; count 3 is taken in here from `histograms`
  HgbReadings hgb[3];              // each count's HGB readings; count 3's taken in here from `count`
  QuickValues quick;               // counts 1 and 2; after a third count also count 3 (set here)
  bool thirdCount = false;         // `histograms` then holds count 3
  std::string sampleNo;            // "%d" of the sample number
  std::string bloodModeText;
  std::string units[20];           // unit texts, screen order
  int language = 1;
  std::string folder;              // program folder for TD.dat and TDI.dat, ending in '/'
  // The automatic switches as the count found them: a computed result stored is to be sent to
  // the LIS, printed. Written with its row, so the next start knows what was to happen.
  bool sendWanted = false, printWanted = false;
};

struct RunResult {
  ZentilStatus status = ZentilStatus::Computed;
  SampleValues values;
  bool stars[3] = {false, false, false};  // WBC, RBC, PLT: repeated counts still disagree
  std::string testDate, testTime;
  int groupIndex = 0;
  std::string referValue;
  LimitPairs normal, panic;
  std::string markTexts[20];       // screen order
  std::string shownTexts[20];      // value labels, screen order
  std::string storedTexts[20];     // table order
  FlagTexts flags;
  std::string refText;
  std::string rangeTexts[20];      // table order
  PersonRow row;
  // The patient columns of the sample's row, read once for the count: as found before the
  // result was stored, or as the count's insert left them.
  PersonPatient person;
  SaveStatus save = SaveStatus::Failed;
  std::string saveError;
  XbQcOutcome xb = XbQcOutcome::Off;
  TestDataWrite testData = TestDataWrite::Written;
  std::vector<std::string> logLines;  // written with WriteLog, stamped with date and time
  // What the histogram views show: the library's display curves (0-255 per channel) and the
  // first bin of each (WBC: first line minus 3, RBC and PLT: the lower line).
  uint8_t curves[3][256] = {};
  int firstBins[3] = {0, 0, 0};
  // The library computed the values: only then are they printed, sent or taken by X-B QC. A
  // result that was not computed is stored all the same, with every value "- - -" and the
  // count's inputs kept beside its raw record for a later computation.
  bool Storable() const { return status == ZentilStatus::Computed; }
  // The Person row was written: only then may the result be printed and sent.
  bool Stored() const { return save == SaveStatus::Inserted || save == SaveStatus::Updated; }
};

// The patient group of a sample: the Person row's ReferValue when it has one (its group, or 0
// for a text that names no group), else group 0 under its name in the language.
int ResolveSampleGroup(CADOConn& conn, const std::string& sampleNo, const std::string& testDate, int language,
                       std::string* referValue);
// The same from the row's patient columns already read.
int SampleGroupOf(const PersonPatient& person, int language, std::string* referValue);

// The processing in its three stages. RunAlgorithm makes the final histograms and calls the
// library (no store); LoadRunContext reads what the result needs of the store (the row's group,
// its limits, which are kept between counts: kept_limits.h) for the moment `now`; CompleteRunResult marks the values and builds the texts and
// the row (no store); StoreRunResult writes the log lines, the row, the X-B QC entry and the raw
// data.
struct RunContext {
  std::string testDate, testTime;
  PersonPatient person;
  int groupIndex = 0;
  std::string referValue;
  LimitPairs normal, panic;
};
std::unique_ptr<AlgorithmResult> RunAlgorithm(RunInputs& inputs, HistogramBuffers& histograms, RunResult& r);
// The library call on the final histograms and the intake of its values (RunAlgorithm's second
// half; also a later computation of a stored count).
std::unique_ptr<AlgorithmResult> ComputeFinalHistograms(const RunInputs& inputs, const HistogramBuffers& histograms,
                                                        RunResult& r);
// Counts whose agreement was not judged when they were made (the library could not be used):
// the quick values of the first `kept` counts (2 or 3) of `inputs` computed now, the final
// histograms the rule gives into `histograms`, the disagreement into r.stars, and `inputs.count`
// given the HGB readings (of `inputs.hgb`) of the last count the rule makes. False, with nothing
// changed but the quick values, when the library still cannot be used.
bool JudgeKeptCounts(RunInputs& inputs, int kept, HistogramBuffers& histograms, RunResult& r);
RunContext LoadRunContext(CADOConn& conn, const std::string& sampleNo, const sys::LocalTime& now, int language);
// The same for a stored result of the given date and time.
RunContext LoadRunContext(CADOConn& conn, const std::string& sampleNo, const std::string& testDate,
                          const std::string& testTime, int language);
void CompleteRunResult(const RunInputs& inputs, const AlgorithmResult& result, const RunContext& context,
                       RunResult& r);
// What the operator is told while a result is stored (a result that could not be saved) goes
// to `notice`; NoticeHandOff by default.
using RunNotice = std::function<void(const std::string& text)>;
// Asked when the row was refused because another connection or program holds the store (busy or
// locked): true to try the row again, false to give it up. Without one the refusal is final.
using StoreBusyRetry = std::function<bool()>;
void StoreRunResult(CADOConn& conn, const RunInputs& inputs, const HistogramBuffers& histograms, XbQcState& xb,
                    RunResult& r, const RunNotice& notice = NoticeHandOff, const StoreBusyRetry& busy = {});
// Whether the last refusal of `conn` is the store held by another (busy, locked): one that may
// change, as opposed to a store that cannot be written (read-only, damaged, full).
bool StoreRefusedAsBusy(CADOConn& conn);

// A result's store, ready to run on a thread other than the screen's: its own copies of the run's
// inputs (the HGB readings the inputs point at included), of the final histograms and of the
// X-B QC state, which it owns until it has run, so that nothing the next board message changes
// is read while it runs. The notices are kept, in order, for the screen to give once it has run.
struct RunStore {
  RunStore(const RunInputs& inputs, const HistogramBuffers& histograms, XbQcState xb,
           std::unique_ptr<RunResult> result);
  RunStore(const RunStore&) = delete;
  RunStore& operator=(const RunStore&) = delete;
  // StoreRunResult on `conn` (a connection of the calling thread). A counted sample's row is not
  // given up while the store is only held by another program: it is tried again until the store
  // takes it or refuses it for good, `storeBusy` set meanwhile (as soon as the engine meets the
  // other program's lock, before its busy time-out has passed).
  void Run(CADOConn& conn);

  RunInputs inputs;
  HgbReadings hgb;  // what inputs.count.hgbBlank and hgbSample point at
  HistogramBuffers histograms;
  XbQcState xb;
  std::unique_ptr<RunResult> result;
  std::vector<std::string> notices;
  // The save waits for the store held by another program (read by the screen while it runs).
  std::atomic<bool> storeBusy{false};
};

// The result made ready to be shown, nothing written yet: the library call, the context read
// at this moment and the completion. `histograms` holds the last count on entry and the final
// histograms on exit; StoreRunResult with the same inputs and histograms then stores it.
RunResult PrepareRunResult(CADOConn& conn, RunInputs& inputs, HistogramBuffers& histograms);

// Runs the processing: PrepareRunResult, then StoreRunResult. A result that could not be
// computed (library or entry point missing) has every value invalid; its raw record and its row
// ("- - -" in every value column, the count's inputs kept) are stored as a computed one's are,
// so the result history can compute it later.
RunResult ProcessRunResult(CADOConn& conn, RunInputs& inputs, HistogramBuffers& histograms, XbQcState& xb);

// What a processed result is handed on to: the LIS and printing when their automatic switches
// were on at its count (the inputs' sendWanted and printWanted, stored with its row). A result
// that was not computed, or whose row could not be written, goes to neither, and `notice` says
// why (once for both). Handed on is not delivered: each delivery's outcome is written to its row
// by the send or the print job when it comes.
struct HandOffPlan {
  bool send = false, print = false;
  std::string notice;
};
HandOffPlan PlanHandOff(const RunResult& r, bool printInstant, bool sendInstant, int language);

// The sample's texts as the test screen shows and prints them after a count: the count's own
// (number, blood mode, group, date, time) and the patient columns its row held when the count
// read them (r.person), every other field empty.
CurrentSampleRecord SampleRecordOfResult(const RunResult& r, const std::string& sampleNo,
                                         const std::string& bloodModeText, int language);
// The copy of a stored result that the LIS's automatic sending takes: the result, the sample's
// texts and the unit texts (screen order) it was shown with.
HandOffSnapshot MakeHandOffSnapshot(const RunResult& r, const CurrentSampleRecord& sample,
                                    const std::string units[20]);

// The row texts of the seven unit columns from the 20 unit texts (screen order).
void UnitColumnsOf(const std::string units[20], std::string out[7]);

// The age text for printing and sending: the number and the unit word of the AgeUnit code.
std::string AgeWithUnit(int age, const std::string& ageUnit, int language);

}  // namespace measurement
