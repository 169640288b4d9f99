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
#include "core/zentil_binding.h"
#include "measurement/result_intake.h"
#include "measurement/zentil_call.h"
#include "platform/sys/atomic_file.h"

namespace {

// A moved WBC line that the view's Adjust stored without "!" lies within 0.5 fL of the
// library's; the channels are 1.5625 fL apart, so the next channel's line is well beyond.
constexpr float kWbcTolerance = 0.51f;
// PLT lines are never stored moved without "!": half a channel (0.234375 fL) covers "%g".
constexpr float kPltTolerance = 0.117f;

struct StoredRow {
  std::string sampleNo, testDate;
  std::string diff[6];  // LYMA, MONA, GRAA, LYMP, MONP, GRAP
  std::string plt[5];   // PLT, MPV, PDW, PCT, PLCR
  double wbcLines[2] = {0, 0};  // WMARKER2, WMARKER3
  double pltUpper = 0;          // PMARKER2
  std::string keptInputs;
  bool checkWbc = false, checkPlt = false;
};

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
                                         "PMARKER2", "CountInputs"};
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
    // A count kept for later holds no lines of its own yet.
    const bool computed = r.keptInputs.empty();
    r.checkWbc = computed && r.wbcLines[0] > 0 && r.wbcLines[1] > 0 && LinesAreTheCounts(r.diff, 6, "!eE");
    r.checkPlt = computed && r.pltUpper > 0 && LinesAreTheCounts(r.plt, 5, "!");
    rows->push_back(std::move(r));
  }
  sqlite3_finalize(st);
  if (rc != SQLITE_DONE) {
    *why = storePath + ": cannot read the results: " + sqlite3_errmsg(db);
    return false;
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

  struct Pending {
    const StoredRow* row;
    long position;
  };
  std::vector<Pending> pending;
  for (const StoredRow& r : rows) {
    if (!r.checkWbc && !r.checkPlt) continue;
    const auto it = positions.find(analyzer::RawDataKey(r.testDate, r.sampleNo));
    if (it != positions.end()) pending.push_back({&r, it->second.front()});
  }
  if (pending.empty()) {
    if (out.results > 0) {
      out.verdict = UnlistedSetVerdict::Unverifiable;
      out.unchecked = UncheckedReason::NoLinesStored;
    }
    return out;
  }

  std::ifstream data(dataPath, std::ios::binary);
  if (!data) return failRead("cannot read " + dataPath);
  const std::string library = measurement::ZentilLibraryPath();
  const ZentilUse use(library);  // loaded once for all the records
  const auto result = std::make_unique<AlgorithmResult>();
  const auto input = std::make_unique<AlgorithmInput>();
  const std::string units[20];  // the lines do not depend on units
  for (const Pending& p : pending) {
    measurement::HistogramBuffers h;
    data.seekg(static_cast<std::streamoff>(p.position) * static_cast<std::streamoff>(analyzer::kRawDataRecordSize));
    if (!data.read(reinterpret_cast<char*>(&h), sizeof h))
      return failRead(dataPath + ": the record of " + p.row->testDate + " " + p.row->sampleNo + " cannot be read");
    // A count's bins are counts (or means of counts): a record holding anything else is no
    // count's histograms, and is not handed to the library.
    const float* bins = reinterpret_cast<const float*>(&h);
    if (!std::all_of(bins, bins + sizeof h / sizeof(float), [](float b) { return std::isfinite(b) && b >= 0.0f; })) {
      ++out.compared;
      out.differing.push_back(p.row->testDate + " " + p.row->sampleNo);
      continue;
    }
    // The lines come from the histograms alone: blood mode, times and factors do not move them.
    measurement::FillAlgorithmInput(*input, measurement::CountInputs{}, h);
    std::memset(result.get(), 0, sizeof(AlgorithmResult));
    const ZentilCallStatus st = WithZentilEntry<AlgorithmMainProc>(
        library, "AlgorithmMain", [&](AlgorithmMainProc main) { main(result.get(), input.get(), nullptr); });
    if (st != ZentilCallStatus::Computed) {
      out.verdict = UnlistedSetVerdict::Unverifiable;
      out.unchecked = UncheckedReason::LibraryMissing;
      out.compared = out.agreeing = 0;
      out.differing.clear();
      return out;
    }
    // The positions a count stores for these lines.
    const measurement::SampleValues v = measurement::TakeResult(*result, ZentilCallStatus::Computed, units);
    bool agrees = true;
    if (p.row->checkWbc)
      agrees = std::fabs(p.row->wbcLines[0] - v.savedMarkers[0]) <= kWbcTolerance &&
               std::fabs(p.row->wbcLines[1] - v.savedMarkers[1]) <= kWbcTolerance;
    if (p.row->checkPlt) agrees = agrees && std::fabs(p.row->pltUpper - v.savedMarkers[3]) <= kPltTolerance;
    ++out.compared;
    if (agrees) ++out.agreeing;
    else out.differing.push_back(p.row->testDate + " " + p.row->sampleNo);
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
            " (the divider lines differ): " + ShortSampleList(out.differing);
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
      reason = PickText(language, "没有任何结果保存了其计数的分界线。",
                        "No result holds the divider lines of its count.",
                        "Ningún resultado guarda las líneas divisorias de su recuento.",
                        "Aucun résultat ne contient les lignes de séparation de son comptage.",
                        "Жоден результат не містить розділових ліній свого підрахунку.");
      break;
    default:
      reason = PickText(language, "没有任何结果的分界线与其原始数据相符（可能由其他版本的算法库计算）。",
                        "No result's divider lines match its raw data (they may come from another version of the algorithm library).",
                        "Las líneas divisorias de ningún resultado coinciden con sus datos brutos (pueden venir de otra versión de la biblioteca de algoritmos).",
                        "Les lignes de séparation d'aucun résultat ne correspondent à ses données brutes (elles peuvent venir d'une autre version de la bibliothèque d'algorithmes).",
                        "Розділові лінії жодного результату не збігаються з його вихідними даними (можливо, їх знайшла інша версія бібліотеки алгоритмів).");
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
