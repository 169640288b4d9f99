#include "history/kept_recompute.h"

#include <algorithm>
#include <iterator>
#include <memory>
#include <optional>

#include "analyzer/raw_rewrite_wait.h"
#include "core/ado_conn.h"
#include "core/field_read.h"
#include "core/look.h"
#include "core/person_row.h"
#include "core/sys_setting.h"
#include "core/write_log.h"
#include "history/view_row.h"
#include "measurement/kept_inputs.h"
#include "measurement/patient/reflag.h"
#include "measurement/raw_files.h"
#include "measurement/run_result.h"
#include "measurement/screen/sample_test_store.h"

namespace history {
namespace {

const char* const kValueColumns[20] = {"WBC", "LYMA", "MONA", "GRAA", "LYMP", "MONP", "GRAP",
                                       "RBC", "HGB",  "MCHC", "MCH",  "MCV",  "RDWCV", "RDWSD",
                                       "HCT", "PLT",  "MPV",  "PDW",  "PCT",  "PLCR"};

}  // namespace

namespace {

// A kept count computed in memory: its row's texts, the inputs the count kept and what the
// library gives for them now. Nothing is written.
struct KeptComputation {
  bool found = false;             // the row is there
  std::string testTime, bloodType, texts[20];
  std::optional<measurement::KeptInputs> kept;  // the row holds a kept count
  measurement::RunInputs in;
  measurement::RunResult r;
  measurement::HistogramBuffers h;
  std::unique_ptr<AlgorithmResult> result;
  ViewRow view;
};

KeptRecompute ComputeKept(CADOConn& conn, const std::string& folder, const std::string& sampleNo,
                          const std::string& testDate, int language, KeptComputation& c) {
  using namespace measurement;
  if (!OpenPersonRow(conn, sampleNo, testDate)) {
    conn.CloseRecordset();
    return KeptRecompute::NotKept;
  }
  db::Recordset& rs = *conn.Recordset();
  c.found = true;
  c.view = ReadViewRow(rs, language);
  c.testTime = c.view.testTime;
  std::string kept;
  for (int i = 0; i < 20; ++i) ReadField(rs, kValueColumns[i], c.texts[i]);
  ReadField(rs, kKeptInputsColumn, kept);
  ReadField(rs, "BloodType", c.bloodType);
  conn.CloseRecordset();
  c.kept = KeptInputsOfRow(c.texts, c.testTime, kept);
  if (!c.kept) return KeptRecompute::NotKept;
  const KeptInputs& k = *c.kept;

  // The row's raw record stands for its histograms wherever the result is read (views, print,
  // LIS): without it the row is not computed, whatever it keeps.
  // Called on the screen's thread: a change of the raw files is waited for a few seconds only.
  switch (ReadTestDataRecordWithin(folder, TestDataKey(testDate, sampleNo), &c.h, analyzer::kRawScreenWaitMs)) {
    case TestDataRead::Found: break;
    case TestDataRead::Missing:
    case TestDataRead::Unreadable: return KeptRecompute::NoRawRecord;
    case TestDataRead::Busy: return KeptRecompute::DiskSilent;
  }

  RunInputs& in = c.in;
  in.count = k.ToCountInputs();
  in.sampleNo = c.view.sampleNo;
  in.bloodModeText = c.bloodType;
  // Stored as a count made now would be: in the units in force, so that the values, their
  // decimals and the group's limits are all of one set (the limits and decimals follow a unit
  // change; the count's own units would mix with them).
  LoadScreenUnitTexts(conn, in.units);
  in.language = language;
  in.folder = folder;
  if (k.keptCounts >= 2) {
    // The counts were kept: their agreement is judged now, as the count would have judged it,
    // and the pair they give replaces the raw record (the mean of counts 1 and 2 till now).
    in.thirdCount = k.keptCounts == 3;
    for (int n = 0; n < k.keptCounts; ++n) {
      in.counts[n] = k.counts[n];
      in.hgb[n] = k.hgb[n];
    }
    if (!JudgeKeptCounts(in, k.keptCounts, c.h, c.r)) return KeptRecompute::LibraryFailed;
  } else {
    // Kept before the counts were: the raw record holds the mean of counts 1 and 2, and the
    // marks are those of the count.
    for (int n = 0; n < 3; ++n) c.r.stars[n] = k.stars[n];
  }
  c.result = ComputeFinalHistograms(in, c.h, c.r);
  if (!c.r.Storable()) return KeptRecompute::LibraryFailed;
  return KeptRecompute::Recomputed;
}

// Whether an earlier kept count of a run turned out incomplete (took no X-B place): computed
// now when it is still kept, else read from its stored values ("- - -" where a value could not
// be reported, or a differential entered by hand in place of one). A row that is gone, holds a
// later count of the sample or cannot be computed tells nothing: its place counts as taken, so a
// run never gets more rows than its number.
bool EarlierKeptCountIncomplete(CADOConn& conn, const std::string& folder, const measurement::KeptCountRef& ref,
                                int language) {
  KeptComputation c;
  const KeptRecompute outcome = ComputeKept(conn, folder, ref.sampleNo, ref.testDate, language, c);
  if (!c.found || c.testTime != ref.testTime) return false;
  if (c.kept) return outcome == KeptRecompute::Recomputed && c.r.values.incomplete;
  return std::any_of(std::begin(c.texts), std::end(c.texts), [](const std::string& t) {
    const measurement::StoredValue v = measurement::ParseStoredValueText(t);
    return !v.available || v.mark == 2;
  });
}

// Whether the kept count takes a place among its run's X-B results, as the count would have:
// complete, and either holding a place or finding enough of the earlier kept counts it waits on
// incomplete.
bool TakesXbPlace(CADOConn& conn, const std::string& folder, const measurement::KeptInputs& k, bool incomplete,
                  int language) {
  if (incomplete) return false;
  if (k.xbPlace) return true;
  int freed = 0;
  for (const measurement::KeptCountRef& ref : k.xbEarlier)
    if (freed < k.xbNeed && EarlierKeptCountIncomplete(conn, folder, ref, language)) ++freed;
  return k.xbNeed > 0 && freed >= k.xbNeed;
}

}  // namespace

KeptRecompute RecomputeKeptResult(CADOConn& conn, const std::string& folder, const std::string& sampleNo,
                                  const std::string& testDate, int language) {
  using namespace measurement;
  KeptComputation c;
  const KeptRecompute computed = ComputeKept(conn, folder, sampleNo, testDate, language, c);
  if (computed != KeptRecompute::Recomputed) return computed;
  const KeptInputs& k = *c.kept;
  RunResult& r = c.r;
  CompleteRunResult(c.in, *c.result, LoadRunContext(conn, sampleNo, testDate, c.testTime, language), r);
  r.row.keptInputs = std::string();  // computed: nothing is kept any more
  const std::string stamp = r.testDate + " " + r.testTime;
  for (const std::string& line : r.logLines) WriteLog(line, stamp);
  std::string error;
  // The histograms the values come from go first, as a count stores them: a row that cannot be
  // written after them stays kept and gives the same record when computed again.
  if (k.keptCounts >= 2) {
    const TestDataWrite w =
        WriteTestDataRecord(folder, TestDataKey(testDate, sampleNo), c.h, &error, analyzer::kRawScreenWaitMs);
    if (w != TestDataWrite::Written) {
      WriteLog("TD.dat: " + error, stamp);
      return w == TestDataWrite::Busy ? KeptRecompute::DiskSilent : KeptRecompute::SaveFailed;
    }
  }
  // Whether it takes an X-B place is decided before its row is written: the earlier kept counts
  // of its run are read as they stand.
  const bool xbPlace = TakesXbPlace(conn, folder, k, r.values.incomplete, language);
  if (SavePersonRow(conn, r.row, &error) == SaveStatus::Failed) {
    WriteLog("Person: " + error, stamp);
    return KeptRecompute::SaveFailed;
  }
  // X-B QC takes it where the count would have: a complete result, once stored, that took a
  // place among its run's X-B results when it was counted (the run's number was counted then,
  // against the run's other counts, computed or kept), or that one of the run's earlier kept
  // counts freed by turning out incomplete.
  if (xbPlace) {
    XbQcState xb = LoadXbQcState(conn);
    xb.sampleNum = 1;  // its one place
    AddXbQcRow(conn, xb, r.values.values, r.values.incomplete, r.testDate, r.testTime, r.row.units);
  }
  return KeptRecompute::Recomputed;
}

std::string KeptNotHandedOnText(CADOConn& conn, int language) {
  const SysSettingRow row = LoadSysSetting(conn).row;
  if (row.PrintInstant.value_or(0) == 0 && row.IsTransInstant.value_or(0) == 0) return std::string();
  return PickText(language, "结果已计算，但未自动打印或发送：可在此打印，或从结果列表发送",
                  "The result is computed now; it was not printed or sent: print it here or send it from the results list",
                  "El resultado se ha calculado ahora; no se imprimió ni se envió: imprímalo aquí o envíelo desde la lista de resultados",
                  "Le résultat est calculé maintenant ; il n'a été ni imprimé ni envoyé\u00A0: imprimez-le ici ou envoyez-le depuis la liste des résultats",
                  "Результат обчислено зараз; його не надруковано й не надіслано: надрукуйте тут або надішліть зі списку результатів");
}

std::string KeptRecomputeFailureText(KeptRecompute outcome, int language) {
  switch (outcome) {
    case KeptRecompute::NoRawRecord:
      return PickText(language, "缺少该样本的原始数据，无法计算结果", "The sample's raw data are missing: its result cannot be computed",
                      "Faltan los datos brutos de la muestra: no se puede calcular su resultado",
                      "Les données brutes de l'échantillon manquent\u00A0: son résultat ne peut pas être calculé",
                      "Немає вихідних даних зразка: його результат не можна обчислити");
    case KeptRecompute::SaveFailed:
      return PickText(language, "计算出的结果无法保存，样本仍未计算", "The computed result could not be saved; the sample stays uncomputed",
                      "No se pudo guardar el resultado calculado; la muestra sigue sin calcular",
                      "Le résultat calculé n'a pas pu être enregistré ; l'échantillon reste non calculé",
                      "Обчислений результат не вдалося зберегти; зразок лишається необчисленим");
    case KeptRecompute::DiskSilent:
      return analyzer::RawFilesSilentText(language);
    default:
      return std::string();
  }
}

}  // namespace history
