#include "app/screens/unlisted_set_check.h"

#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <set>

#include "algorithm/Zentil.h"
#include "analyzer/raw_test_data.h"
#include "app/screens/restore_check.h"
#include "core/look.h"
#include "core/sample_names.h"
#include "core/value_format.h"
#include "core/zentil_binding.h"
#include "measurement/kept_inputs.h"
#include "measurement/patient/reflag.h"
#include "measurement/result_intake.h"
#include "measurement/zentil_call.h"
#include "platform/db/connection.h"
#include "platform/sys/atomic_file.h"

namespace {

// A moved WBC line that the view's Adjust stored without "!" lies within 0.5 fL of the
// library's; the channels are 1.5625 fL apart, so the next channel's line is well beyond.
constexpr float kWbcTolerance = 0.51f;
// PLT lines are never stored moved without "!": half a channel (0.234375 fL) covers "%g".
constexpr float kPltTolerance = 0.117f;

// A value a count stores that its histograms give alone, whatever the calibration factors and
// the HGB readings: the WBC fractions from the WBC histogram and its lines, the widths of the RBC
// and PLT curves, the share of large platelets. (The counts, MCV and MPV carry the factors and
// are not compared.) `screen` is the value's place in the library's result, `column` its place
// in the row (table order). PDW and P-LCR follow the PLT upper line, which the library also
// places by the count time and the blood mode.
struct OwnValue {
  int screen;
  int column;
  bool followsPltLine;
};
constexpr OwnValue kOwnValues[] = {{4, 4, false},   {5, 5, false},   {6, 6, false},  {14, 12, false},
                                   {13, 13, false}, {17, 17, true}, {19, 19, true}};
constexpr int kOwnValueCount = static_cast<int>(std::size(kOwnValues));

struct StoredRow {
  std::string sampleNo, testDate, testTime;
  std::string values[20];  // the value texts, table order
  int bloodMode = 0;
  double wbcLines[2] = {0, 0};  // WMARKER2, WMARKER3
  double pltUpper = 0;          // PMARKER2
  // The inputs kept with a count that is not computed yet: its values are all "- - -" and its
  // raw record is the mean of its counts 1 and 2.
  std::optional<measurement::KeptInputs> kept;
  bool checkWbc = false, checkPlt = false;
  bool diffOwn = false, pltOwn = false;  // the fractions (the PLT values) are the library's
  std::string Name() const { return testDate + " " + sampleNo; }
};

// The decimals a stored value text was written with.
int DecimalsOf(const std::string& text) {
  const size_t dot = text.find('.');
  if (dot == std::string::npos) return 0;
  size_t end = dot + 1;
  while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end]))) ++end;
  return static_cast<int>(end - dot - 1);
}

// A count's bins are the board's counts (0..65535) or means of them. A record holding anything
// else (not a number, below zero, beyond any count) is no count's histograms: damaged.
bool BinsAreCounts(const measurement::HistogramBuffers& h) {
  const float* bins = reinterpret_cast<const float*>(&h);
  return std::all_of(bins, bins + sizeof h / sizeof(float),
                     [](float b) { return std::isfinite(b) && b >= 0.0f && b <= 65535.0f; });
}

bool Invalid(const std::string& t) { return t == "- - -"; }

// Lines stored with values the operator re-split ("!"), or a differential entered by hand
// ("e", "E"), are not the library's; values all "- - -" may hide such a change.
bool LinesAreTheCounts(const std::string* texts, int n, const char* leads) {
  bool anyValue = false;
  for (int i = 0; i < n; ++i) {
    if (!texts[i].empty() && std::strchr(leads, texts[i][0])) return false;
    if (!texts[i].empty() && !Invalid(texts[i])) anyValue = true;
  }
  return anyValue;
}

std::set<std::string> PersonColumns(sqlite3* db) {
  std::set<std::string> cols;
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db, "select name from pragma_table_info('Person')", -1, &st, nullptr) != SQLITE_OK) return cols;
  while (sqlite3_step(st) == SQLITE_ROW) {
    std::string name = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    cols.insert(name);
  }
  sqlite3_finalize(st);
  return cols;
}

// The count time the store's counts were made with (tenths of a second, as the count reads it
// when it starts); a store without one counted with the count's own default.
uint8_t StoredCountTime(sqlite3* db) {
  uint8_t tenths = measurement::CountInputs{}.wbcTimeTenths;
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db, "select WBCTIME from EngineeringAdjust limit 1", -1, &st, nullptr) == SQLITE_OK &&
      sqlite3_step(st) == SQLITE_ROW && sqlite3_column_type(st, 0) != SQLITE_NULL) {
    const sqlite3_int64 v = sqlite3_column_int64(st, 0);
    if (v >= 0 && v <= 255) tenths = static_cast<uint8_t>(v);
  }
  sqlite3_finalize(st);
  return tenths;
}

// Reads the result rows; false with the reason.
bool ReadRows(const std::string& storePath, std::vector<StoredRow>* rows, uint8_t* countTime, std::string* why) {
  sqlite3* db = nullptr;
  std::unique_ptr<sqlite3, int (*)(sqlite3*)> hold(nullptr, sqlite3_close_v2);
  const int opened = db::OpenFileAlone(storePath, &db);
  hold.reset(db);
  if (opened != SQLITE_OK) {
    *why = storePath + ": cannot open: " + sqlite3_errmsg(db);
    return false;
  }
  sqlite3_busy_timeout(db, 5000);
  *countTime = StoredCountTime(db);
  // Older stores lack the columns the start-up upgrade adds: read as empty there.
  const std::set<std::string> have = PersonColumns(db);
  std::vector<std::string> columns = {"SampleNo", "TestDate", "TestTime", "BloodType",
                                      "WMARKER2", "WMARKER3", "PMARKER2", measurement::kKeptInputsColumn};
  constexpr int kFirstValue = 8;
  for (const char* c : measurement::kPersonValueColumns) columns.push_back(c);
  std::string sql = "select ";
  for (size_t i = 0; i < columns.size(); ++i) {
    std::string upper = columns[i];
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    sql += std::string(i ? "," : "") + (have.count(upper) ? columns[i] : "null");
  }
  sql += " from Person where coalesce(WBC,'')<>''";
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) {
    *why = storePath + ": cannot read the results: " + sqlite3_errmsg(db);
    return false;
  }
  auto text = [&](int c) {
    const unsigned char* t = sqlite3_column_text(st, c);
    return t ? std::string(reinterpret_cast<const char*>(t)) : std::string();
  };
  int rc;
  while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
    StoredRow r;
    r.sampleNo = text(0);
    r.testDate = text(1);
    r.testTime = text(2);
    r.bloodMode = BloodTypeCodeFromText(text(3));
    r.wbcLines[0] = sqlite3_column_double(st, 4);
    r.wbcLines[1] = sqlite3_column_double(st, 5);
    r.pltUpper = sqlite3_column_double(st, 6);
    for (int i = 0; i < 20; ++i) r.values[i] = text(kFirstValue + i);
    // Kept inputs left from an earlier count of the sample are not this row's: its values are
    // its record's.
    r.kept = measurement::KeptInputsOfRow(r.values, r.testTime, text(7));
    const bool computed = !r.kept;
    r.diffOwn = computed && LinesAreTheCounts(r.values + 1, 6, "!eE");
    r.pltOwn = computed && LinesAreTheCounts(r.values + 15, 5, "!");
    r.checkWbc = r.diffOwn && r.wbcLines[0] > 0 && r.wbcLines[1] > 0;
    r.checkPlt = r.pltOwn && r.pltUpper > 0;
    rows->push_back(std::move(r));
  }
  sqlite3_finalize(st);
  if (rc != SQLITE_DONE) {
    *why = storePath + ": cannot read the results: " + sqlite3_errmsg(db);
    return false;
  }
  return true;
}

// Value k of kOwnValues as the row holds it, when it is a number the row's record gave (not
// re-split, entered by hand or kept for later); false when there is none to compare.
bool OwnValueOfRow(const StoredRow& row, int k, measurement::StoredValue* stored) {
  const int screen = kOwnValues[k].screen;
  if (!(screen <= 6 ? row.diffOwn : kOwnValues[k].followsPltLine ? row.pltOwn : !row.kept)) return false;
  *stored = measurement::ParseStoredValueText(row.values[kOwnValues[k].column]);
  return stored->available && stored->mark != 3;
}

// Whether the row holds anything its record can be compared with through the library.
bool RowHasSomethingToCompare(const StoredRow& row) {
  if (row.checkWbc || row.checkPlt) return true;
  measurement::StoredValue stored;
  for (int k = 0; k < kOwnValueCount; ++k)
    if (OwnValueOfRow(row, k, &stored)) return true;
  return false;
}

// The decimal counts (UnitDecimals slot order) the row's values were stored with: the count
// rounded each value to its slot's count in force then, which its text shows, before it
// derived GRA% from the rounded fractions. The program's counts now may be others.
void DecimalsOfRow(const StoredRow& row, int32_t decimals[kUnitDecimalCount]) {
  std::fill(decimals, decimals + kUnitDecimalCount, 0);
  bool taken[kUnitDecimalCount] = {};
  measurement::StoredValue stored;
  for (int k = 0; k < kOwnValueCount; ++k) {
    const int slot = DecimalSlotOfDisplayIndex(kOwnValues[k].screen);
    if (slot < 0 || taken[slot] || !OwnValueOfRow(row, k, &stored)) continue;
    decimals[slot] = DecimalsOf(row.values[kOwnValues[k].column]);
    taken[slot] = true;
  }
}

// The values the library gives for `result`, as the count stored them: rounded to the row's
// decimals, GRA% from the rounded fractions (the compared values have no unit to convert).
measurement::SampleValues StoredValuesOf(const AlgorithmResult& result, const StoredRow& row) {
  measurement::SampleValues v = measurement::TakeResult(result, ZentilCallStatus::Computed, nullptr);
  static const std::string kNoUnits[20];
  int32_t decimals[kUnitDecimalCount];
  DecimalsOfRow(row, decimals);
  ConvertUnit(v.values, kNoUnits, 0, decimals);
  return v;
}

enum class Part { NotCompared, Agrees, Differs };

Part Worst(Part a, Part b) {
  if (a == Part::Differs || b == Part::Differs) return Part::Differs;
  return a == Part::Agrees || b == Part::Agrees ? Part::Agrees : Part::NotCompared;
}

// Whether the row holds what the library gives for its record (`v`): the lines it stores and
// each value it stores that the histograms give, the WBC and RBC part apart from what follows
// the PLT upper line. A value the library does not give is not compared.
void CompareRow(const StoredRow& row, const measurement::SampleValues& v, Part* histogramOnly, Part* pltLine) {
  *histogramOnly = *pltLine = Part::NotCompared;
  if (row.checkWbc)
    *histogramOnly = std::fabs(row.wbcLines[0] - v.savedMarkers[0]) > kWbcTolerance ||
                             std::fabs(row.wbcLines[1] - v.savedMarkers[1]) > kWbcTolerance
                         ? Part::Differs
                         : Part::Agrees;
  if (row.checkPlt)
    *pltLine = std::fabs(row.pltUpper - v.savedMarkers[3]) > kPltTolerance ? Part::Differs : Part::Agrees;
  // The fractions follow the lines: compared when the row's lines are the library's to the
  // channel, or the row kept none (a line moved by less than half a fL keeps no "!" but may
  // split the counts apart).
  const bool diffOnLines = !row.checkWbc || (std::fabs(row.wbcLines[0] - v.savedMarkers[0]) < 0.01 &&
                                             std::fabs(row.wbcLines[1] - v.savedMarkers[1]) < 0.01);
  measurement::StoredValue stored;
  for (int k = 0; k < kOwnValueCount; ++k) {
    if ((kOwnValues[k].screen <= 6 && !diffOnLines) || !OwnValueOfRow(row, k, &stored)) continue;
    const float computed = v.values[kOwnValues[k].screen];
    if (!IsValidParamValue(computed)) continue;
    // Both are numbers of the row's decimals: equal, or a step of them apart.
    const double step = std::pow(10.0, -DecimalsOf(row.values[kOwnValues[k].column]));
    const Part p = std::fabs(static_cast<double>(stored.value) - computed) < 0.25 * step ? Part::Agrees : Part::Differs;
    Part& part = kOwnValues[k].followsPltLine ? *pltLine : *histogramOnly;
    part = Worst(part, p);
  }
}

// The record's bins are its kept counts' mean: the raw record a count kept for later stores.
bool RecordIsItsKeptCounts(const measurement::HistogramBuffers& h, const measurement::KeptInputs& k) {
  measurement::HistogramBuffers mean;
  measurement::MeanOfTwoCounts(k.counts[0], k.counts[1], mean);
  return std::memcmp(&mean, &h, sizeof h) == 0;
}

}  // namespace

UnlistedSetCheck CheckRecordsAgainstRows(const std::string& storePath, const std::string& indexPath,
                                         const std::string& dataPath) {
  UnlistedSetCheck out;
  auto failRead = [&](const std::string& why) {
    out.verdict = UnlistedSetVerdict::Mismatch;
    out.readFailed = true;
    out.why = why;
    return out;
  };
  std::vector<StoredRow> rows;
  std::string why;
  uint8_t countTime = 0;
  if (!ReadRows(storePath, &rows, &countTime, &why)) return failRead(why);
  out.results = static_cast<int>(rows.size());
  std::string index;
  if (!sys::ReadWholeFile(indexPath, &index, &why)) return failRead(why);
  const std::map<std::string, std::vector<long>> positions = IndexedKeys(index);

  // One pass over the records, one record in memory at a time: each is looked at for damage
  // (refused whether or not anything can be compared, and without the library), then compared.
  const std::string library = measurement::ZentilLibraryPath();
  const ZentilUse use(library);  // loaded once for all the records
  const auto result = std::make_unique<AlgorithmResult>();
  const auto input = std::make_unique<AlgorithmInput>();
  // The library as the count called it: the row's blood mode and the store's count time. The
  // calibration factors and HGB readings move nothing that is compared.
  auto compute = [&](const measurement::HistogramBuffers& h, int bloodMode, uint8_t tenths) {
    measurement::CountInputs in;
    in.bloodMode = bloodMode;
    in.wbcTimeTenths = tenths;
    measurement::FillAlgorithmInput(*input, in, h);
    std::memset(result.get(), 0, sizeof(AlgorithmResult));
    return WithZentilEntry<AlgorithmMainProc>(
        library, "AlgorithmMain", [&](AlgorithmMainProc main) { main(result.get(), input.get(), nullptr); });
  };
  bool anyToCompare = false, libraryMissing = false;
  std::vector<std::string> keptDiffering;
  std::ifstream data(dataPath, std::ios::binary);
  measurement::HistogramBuffers h;
  for (const StoredRow& r : rows) {
    const auto it = positions.find(analyzer::RawDataKey(r.testDate, r.sampleNo));
    if (it == positions.end()) continue;
    if (!data) return failRead("cannot read " + dataPath);
    data.seekg(static_cast<std::streamoff>(it->second.front()) * static_cast<std::streamoff>(analyzer::kRawDataRecordSize));
    if (!data.read(reinterpret_cast<char*>(&h), sizeof h))
      return failRead(dataPath + ": the record of " + r.Name() + " cannot be read");
    if (!BinsAreCounts(h)) {
      out.damaged.push_back(r.Name());
      continue;
    }
    if (r.kept) {
      // A count kept for later: its record is the mean of its own counts 1 and 2, bin for bin,
      // which the kept text holds (no library needed). A text of an earlier program holds no
      // counts: nothing tells whose record it is.
      if (r.kept->keptCounts < 2) out.keptUnchecked.push_back(r.Name());
      else if (RecordIsItsKeptCounts(h, *r.kept)) ++out.keptAgreeing;
      else keptDiffering.push_back(r.Name());
      continue;
    }
    if (!RowHasSomethingToCompare(r)) continue;
    anyToCompare = true;
    if (libraryMissing) continue;
    if (compute(h, r.bloodMode, countTime) != ZentilCallStatus::Computed) {
      libraryMissing = true;
      continue;
    }
    Part histogramOnly, pltLine;
    CompareRow(r, StoredValuesOf(*result, r), &histogramOnly, &pltLine);
    if (pltLine == Part::Differs) {
      // The PLT upper line follows the count time and the dilution where few platelets lie
      // below the valley; the store holds the count time in force now, which may not be the
      // count's. The line the record gives at the shortest and at the longest time (and the
      // lower dilution) bounds every line it can give: when those differ, what follows the line
      // is not compared.
      float lines[2] = {0, 0};
      const uint8_t extremes[2] = {0, 255};
      for (int e = 0; e < 2 && !libraryMissing; ++e) {
        libraryMissing = compute(h, 0, extremes[e]) != ZentilCallStatus::Computed;
        lines[e] = measurement::TakeResult(*result, ZentilCallStatus::Computed, nullptr).savedMarkers[3];
      }
      if (libraryMissing) continue;
      if (lines[0] != lines[1]) pltLine = Part::NotCompared;
    }
    const Part row = Worst(histogramOnly, pltLine);
    if (row == Part::NotCompared) continue;
    ++out.compared;
    if (row == Part::Agrees) ++out.agreeing;
    else out.differing.push_back(r.Name());
  }
  if (!out.damaged.empty()) {
    out.verdict = UnlistedSetVerdict::Mismatch;
    out.why = std::to_string(out.damaged.size()) + " results have a damaged raw record in " + dataPath +
              " (its histograms hold values that are no counts): " + ShortSampleList(out.damaged);
    return out;
  }
  // A kept count's record compares exactly, whatever library computes it later.
  if (!keptDiffering.empty()) {
    out.verdict = UnlistedSetVerdict::Mismatch;
    out.differing = keptDiffering;
    out.why = std::to_string(keptDiffering.size()) + " results kept for a later computation do not have the " +
              "histograms of their own counts in " + dataPath + ": " + ShortSampleList(keptDiffering);
    return out;
  }
  if (libraryMissing || (!anyToCompare && out.keptAgreeing == 0)) {
    if (out.results > 0) {
      out.verdict = UnlistedSetVerdict::Unverifiable;
      out.unchecked = libraryMissing ? UncheckedReason::LibraryMissing
                      : out.keptUnchecked.empty() ? UncheckedReason::NoLinesStored
                                                  : UncheckedReason::KeptWithoutCounts;
    }
    out.compared = out.agreeing = 0;
    out.differing.clear();
    return out;
  }
  if (!out.differing.empty() && out.agreeing > 0) {
    out.verdict = UnlistedSetVerdict::Mismatch;
    out.why = std::to_string(out.differing.size()) + " of " + std::to_string(out.compared) +
              " results do not have the histograms of their own count in " + dataPath +
              " (their lines or values differ from what the histograms give): " + ShortSampleList(out.differing);
    return out;
  }
  if (!out.differing.empty()) {
    out.verdict = UnlistedSetVerdict::Unverifiable;
    out.unchecked = UncheckedReason::NoLineAgrees;
    return out;
  }
  if (!out.keptUnchecked.empty()) {
    out.verdict = UnlistedSetVerdict::Unverifiable;
    out.unchecked = UncheckedReason::KeptWithoutCounts;
  }
  return out;
}

std::string UncheckedRestoreQuestion(const UnlistedSetCheck& check, int language) {
  std::string reason;
  switch (check.unchecked) {
    case UncheckedReason::LibraryMissing:
      reason = PickText(language, "算法库无法加载，无法核对原始数据。",
                        "The algorithm library cannot be loaded, so the raw data cannot be compared with the results.",
                        "No se puede cargar la biblioteca de algoritmos, así que los datos brutos no se pueden comparar con los resultados.",
                        "La bibliothèque d'algorithmes ne peut pas être chargée\u00A0: les données brutes ne peuvent pas être comparées aux résultats.",
                        "Бібліотеку алгоритмів не вдається завантажити, тож вихідні дані не можна порівняти з результатами.");
      break;
    case UncheckedReason::NoLinesStored:
      reason = PickText(language, "没有任何结果保存了可与其直方图核对的分界线或数值。",
                        "No result holds divider lines or values that its histograms can be compared with.",
                        "Ningún resultado guarda líneas divisorias o valores que se puedan comparar con sus histogramas.",
                        "Aucun résultat ne contient de lignes de séparation ou de valeurs comparables à ses histogrammes.",
                        "Жоден результат не містить розділових ліній чи значень, які можна порівняти з його гістограмами.");
      break;
    case UncheckedReason::NoLineAgrees:
      reason = PickText(language, "没有任何结果的分界线和数值与其原始数据相符（可能由其他版本的算法库计算）。",
                        "No result's divider lines and values match its raw data (they may come from another version of the algorithm library).",
                        "Las líneas divisorias y los valores de ningún resultado coinciden con sus datos brutos (pueden venir de otra versión de la biblioteca de algoritmos).",
                        "Les lignes de séparation et les valeurs d'aucun résultat ne correspondent à ses données brutes (elles peuvent venir d'une autre version de la bibliothèque d'algorithmes).",
                        "Розділові лінії та значення жодного результату не збігаються з його вихідними даними (можливо, їх обчислила інша версія бібліотеки алгоритмів).");
      break;
    default:
      break;
  }
  std::string text = PickText(language, "该备份没有清单，无法确认其中的直方图属于各自的结果。",
                              "This backup has no manifest: it cannot be checked that its histograms belong to its results.",
                              "Esta copia de seguridad no tiene manifiesto: no se puede comprobar que sus histogramas pertenezcan a sus resultados.",
                              "Cette sauvegarde n'a pas de manifeste\u00A0: on ne peut pas vérifier que ses histogrammes appartiennent à ses résultats.",
                              "Ця резервна копія не має маніфесту: не можна перевірити, що її гістограми належать її результатам.");
  if (!reason.empty()) text += "\n" + reason;
  // Counts kept for later by an earlier program: named, as each of them is computed from its
  // record once restored.
  if (!check.keptUnchecked.empty())
    text += "\n" +
            std::string(PickText(language, "以下样本的结果尚未计算，且未保存其计数，无法核对其原始数据：",
                                 "These results are not computed yet and were kept without their counts, so their raw data cannot be checked: ",
                                 "Estos resultados aún no están calculados y se guardaron sin sus recuentos, así que sus datos brutos no se pueden comprobar: ",
                                 "Ces résultats ne sont pas encore calculés et ont été gardés sans leurs comptages\u00A0: leurs données brutes ne peuvent pas être vérifiées\u00A0: ",
                                 "Ці результати ще не обчислено, їх збережено без підрахунків, тож їхні вихідні дані не можна перевірити: ")) +
            ShortSampleList(check.keptUnchecked);
  return text + "\n" +
         PickText(language, "仍要恢复吗？", "Restore it anyway?", "¿Restaurarla de todos modos?", "La restaurer quand même ?",
                  "Все одно відновити?");
}
