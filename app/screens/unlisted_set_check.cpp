#include "app/screens/unlisted_set_check.h"

#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <set>

#include "algorithm/Zentil.h"
#include "analyzer/raw_test_data.h"
#include "app/screens/restore_check.h"
#include "core/look.h"
#include "core/value_format.h"
#include "core/zentil_binding.h"
#include "measurement/patient/reflag.h"
#include "measurement/result_intake.h"
#include "measurement/zentil_call.h"
#include "platform/sys/atomic_file.h"

namespace {

// A moved WBC line that the view's Adjust stored without "!" lies within 0.5 fL of the
// library's; the channels are 1.5625 fL apart, so the next channel's line is well beyond.
constexpr float kWbcTolerance = 0.51f;
// PLT lines are never stored moved without "!": half a channel (0.234375 fL) covers "%g".
constexpr float kPltTolerance = 0.117f;

// A value a count stores that its histograms give alone, whatever the calibration factors,
// blood mode and count times: the WBC fractions from the WBC histogram and its lines, the widths
// of the RBC and PLT curves, the share of large platelets. (The counts, MCV and MPV carry the
// factors and are not compared.) `screen` is the value's place in the library's result.
struct OwnValue {
  int screen;
  const char* column;
};
constexpr OwnValue kOwnValues[] = {{4, "LYMP"},  {5, "MONP"}, {6, "GRAP"}, {14, "RDWCV"},
                                   {13, "RDWSD"}, {17, "PDW"}, {19, "PLCR"}};
constexpr int kOwnValueCount = static_cast<int>(std::size(kOwnValues));

struct StoredRow {
  std::string sampleNo, testDate;
  std::string diff[6];  // LYMA, MONA, GRAA, LYMP, MONP, GRAP
  std::string plt[5];   // PLT, MPV, PDW, PCT, PLCR
  std::string own[kOwnValueCount];  // the texts of kOwnValues
  double wbcLines[2] = {0, 0};  // WMARKER2, WMARKER3
  double pltUpper = 0;          // PMARKER2
  std::string keptInputs;
  bool computed = false;        // not a count kept for later: its values are its record's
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

// Reads the result rows; false with the reason.
bool ReadRows(const std::string& storePath, std::vector<StoredRow>* rows, std::string* why) {
  sqlite3* db = nullptr;
  std::unique_ptr<sqlite3, int (*)(sqlite3*)> hold(nullptr, sqlite3_close_v2);
  const int opened = sqlite3_open_v2(storePath.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
  hold.reset(db);
  if (opened != SQLITE_OK) {
    *why = storePath + ": cannot open: " + sqlite3_errmsg(db);
    return false;
  }
  sqlite3_busy_timeout(db, 5000);
  // Older stores lack the columns the start-up upgrade adds: read as empty there.
  const std::set<std::string> have = PersonColumns(db);
  static const char* const kColumns[] = {"SampleNo", "TestDate", "LYMA", "MONA", "GRAA", "LYMP", "MONP", "GRAP",
                                         "PLT",      "MPV",      "PDW",  "PCT",  "PLCR", "WMARKER2", "WMARKER3",
                                         "PMARKER2", "CountInputs", "RDWCV", "RDWSD"};
  std::string sql = "select ";
  for (size_t i = 0; i < std::size(kColumns); ++i) {
    std::string upper = kColumns[i];
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    sql += std::string(i ? "," : "") + (have.count(upper) ? kColumns[i] : "null");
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
    for (int i = 0; i < 6; ++i) r.diff[i] = text(2 + i);
    for (int i = 0; i < 5; ++i) r.plt[i] = text(8 + i);
    r.wbcLines[0] = sqlite3_column_double(st, 13);
    r.wbcLines[1] = sqlite3_column_double(st, 14);
    r.pltUpper = sqlite3_column_double(st, 15);
    r.keptInputs = text(16);
    const std::string rdw[2] = {text(17), text(18)};
    for (int k = 0; k < kOwnValueCount; ++k)
      r.own[k] = k < 3 ? r.diff[3 + k] : k < 5 ? rdw[k - 3] : r.plt[k == 5 ? 2 : 4];
    // A count kept for later holds no lines or values of its own yet.
    r.computed = r.keptInputs.empty();
    r.diffOwn = r.computed && LinesAreTheCounts(r.diff, 6, "!eE");
    r.pltOwn = r.computed && LinesAreTheCounts(r.plt, 5, "!");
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
  if (!(k < 3 ? row.diffOwn : k >= 5 ? row.pltOwn : row.computed)) return false;
  *stored = measurement::ParseStoredValueText(row.own[k]);
  return stored->available && stored->mark != 3;
}

// Whether the row holds anything its record can be compared with.
bool RowHasSomethingToCompare(const StoredRow& row) {
  if (row.checkWbc || row.checkPlt) return true;
  measurement::StoredValue stored;
  for (int k = 0; k < kOwnValueCount; ++k)
    if (OwnValueOfRow(row, k, &stored)) return true;
  return false;
}

// Whether the row holds what the library gives for its record (`v`): the lines it stores and
// each value it stores that the histograms give alone. A value the library does not give is
// not compared.
bool RowIsItsRecords(const StoredRow& row, const measurement::SampleValues& v) {
  if (row.checkWbc && (std::fabs(row.wbcLines[0] - v.savedMarkers[0]) > kWbcTolerance ||
                       std::fabs(row.wbcLines[1] - v.savedMarkers[1]) > kWbcTolerance))
    return false;
  if (row.checkPlt && std::fabs(row.pltUpper - v.savedMarkers[3]) > kPltTolerance) return false;
  // The fractions follow the lines: compared when the row's lines are the library's to the
  // channel, or the row kept none (a line moved by less than half a fL keeps no "!" but may
  // split the counts apart).
  const bool diffOnLines = !row.checkWbc || (std::fabs(row.wbcLines[0] - v.savedMarkers[0]) < 0.01 &&
                                             std::fabs(row.wbcLines[1] - v.savedMarkers[1]) < 0.01);
  measurement::StoredValue stored;
  for (int k = 0; k < kOwnValueCount; ++k) {
    if ((k < 3 && !diffOnLines) || !OwnValueOfRow(row, k, &stored)) continue;
    const float computed = v.values[kOwnValues[k].screen];
    if (!IsValidParamValue(computed)) continue;
    // The row holds the value rounded to its decimals.
    const double tolerance = 0.5 * std::pow(10.0, -DecimalsOf(row.own[k])) + 1e-4;
    if (std::fabs(static_cast<double>(stored.value) - computed) > tolerance) return false;
  }
  return true;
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
  if (!ReadRows(storePath, &rows, &why)) return failRead(why);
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
  const std::string units[20];  // the values compared have one unit each
  bool anyToCompare = false, libraryMissing = false;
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
    if (!RowHasSomethingToCompare(r)) continue;
    anyToCompare = true;
    if (libraryMissing) continue;
    // Blood mode, times and factors move none of what is compared.
    measurement::FillAlgorithmInput(*input, measurement::CountInputs{}, h);
    std::memset(result.get(), 0, sizeof(AlgorithmResult));
    const ZentilCallStatus st = WithZentilEntry<AlgorithmMainProc>(
        library, "AlgorithmMain", [&](AlgorithmMainProc main) { main(result.get(), input.get(), nullptr); });
    if (st != ZentilCallStatus::Computed) {
      libraryMissing = true;
      continue;
    }
    const measurement::SampleValues v = measurement::TakeResult(*result, ZentilCallStatus::Computed, units);
    ++out.compared;
    if (RowIsItsRecords(r, v)) ++out.agreeing;
    else out.differing.push_back(r.Name());
  }
  if (!out.damaged.empty()) {
    out.verdict = UnlistedSetVerdict::Mismatch;
    out.why = std::to_string(out.damaged.size()) + " results have a damaged raw record in " + dataPath +
              " (its histograms hold values that are no counts): " + ShortSampleList(out.damaged);
    return out;
  }
  if (!anyToCompare || libraryMissing) {
    if (out.results > 0) {
      out.verdict = UnlistedSetVerdict::Unverifiable;
      out.unchecked = anyToCompare ? UncheckedReason::LibraryMissing : UncheckedReason::NoLinesStored;
    }
    out.compared = out.agreeing = 0;
    out.differing.clear();
    return out;
  }
  if (out.differing.empty()) return out;
  if (out.agreeing == 0) {
    out.verdict = UnlistedSetVerdict::Unverifiable;
    out.unchecked = UncheckedReason::NoLineAgrees;
    return out;
  }
  out.verdict = UnlistedSetVerdict::Mismatch;
  out.why = std::to_string(out.differing.size()) + " of " + std::to_string(out.compared) +
            " results do not have the histograms of their own count in " + dataPath +
            " (their lines or values differ from what the histograms give): " + ShortSampleList(out.differing);
  return out;
}

std::string UncheckedRestoreQuestion(const UnlistedSetCheck& check, int language) {
  std::string reason;
  switch (check.unchecked) {
    case UncheckedReason::LibraryMissing:
      reason = PickText(language, "算法库无法加载，无法核对原始数据。",
                        "The algorithm library cannot be loaded, so the raw data cannot be compared with the results.",
                        "No se puede cargar la biblioteca de algoritmos, así que los datos brutos no se pueden comparar con los resultados.",
                        "La bibliothèque d'algorithmes ne peut pas être chargée : les données brutes ne peuvent pas être comparées aux résultats.",
                        "Бібліотеку алгоритмів не вдається завантажити, тож вихідні дані не можна порівняти з результатами.");
      break;
    case UncheckedReason::NoLinesStored:
      reason = PickText(language, "没有任何结果保存了可与其直方图核对的分界线或数值。",
                        "No result holds divider lines or values that its histograms can be compared with.",
                        "Ningún resultado guarda líneas divisorias o valores que se puedan comparar con sus histogramas.",
                        "Aucun résultat ne contient de lignes de séparation ou de valeurs comparables à ses histogrammes.",
                        "Жоден результат не містить розділових ліній чи значень, які можна порівняти з його гістограмами.");
      break;
    default:
      reason = PickText(language, "没有任何结果的分界线和数值与其原始数据相符（可能由其他版本的算法库计算）。",
                        "No result's divider lines and values match its raw data (they may come from another version of the algorithm library).",
                        "Las líneas divisorias y los valores de ningún resultado coinciden con sus datos brutos (pueden venir de otra versión de la biblioteca de algoritmos).",
                        "Les lignes de séparation et les valeurs d'aucun résultat ne correspondent à ses données brutes (elles peuvent venir d'une autre version de la bibliothèque d'algorithmes).",
                        "Розділові лінії та значення жодного результату не збігаються з його вихідними даними (можливо, їх обчислила інша версія бібліотеки алгоритмів).");
      break;
  }
  return std::string(PickText(language, "该备份没有清单，无法确认其中的直方图属于各自的结果。",
                              "This backup has no manifest: it cannot be checked that its histograms belong to its results.",
                              "Esta copia de seguridad no tiene manifiesto: no se puede comprobar que sus histogramas pertenezcan a sus resultados.",
                              "Cette sauvegarde n'a pas de manifeste : on ne peut pas vérifier que ses histogrammes appartiennent à ses résultats.",
                              "Ця резервна копія не має маніфесту: не можна перевірити, що її гістограми належать її результатам.")) +
         "\n" + reason + "\n" +
         PickText(language, "仍要恢复吗？", "Restore it anyway?", "¿Restaurarla de todos modos?", "La restaurer quand même ?",
                  "Все одно відновити?");
}
