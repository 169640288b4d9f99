/*
 * Turns stored sample data into the texts a report prints: numbers become value, range and flag
 * texts; grid cells are split into a value and a flag; stored patient fields are put into the
 * report's language, either through small English/Chinese pair tables or through per-language word
 * choices. LoadStoredSnapshot ties these together. It reads the Person row of the sample, closes
 * the recordset, parses the column's cells, then reads the raw test record for the histograms. It
 * builds the snapshot in a local and writes `out` only when it returns Loaded.
 * LoadHistorySnapshots runs it over the picked columns in order and keeps only the Loaded
 * snapshots.
 */
#include "printing/report_fill.h"

#include "core/person_row.h"
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/ado_conn.h"
#include "core/app_settings.h"
#include "core/field_read.h"
#include "core/param_order.h"
#include "core/sample_names.h"
#include "core/utilies.h"
#include "core/value_format.h"
#include "printing/histogram_print.h"

namespace {

// Each row is {English, Chinese}. TranslatePair picks the column to match and the column to return
// from the language.
const char* const kGroupPairs[10][2] = {
    {"General", "通用"},          {"Adult male", "成男"},          {"Adult female", "成女"},
    {"14-18 years", "14-18岁"},    {"6-13 years", "6-13岁"},        {"3-5 years", "3-5岁"},
    {"2 months-2 years", "2个月-2岁"}, {"8 days-1 months", "8天-1个月"}, {"First week", "第一周"},
    {"User defined", "自定义"},
};

const char* const kBloodPairs[3][2] = {
    {"Whole blood", "抗凝全血"}, {"Peripheral blood", "抗凝末梢血"}, {"Pre-diluted blood", "预稀释末梢血"}};

// English <-> Chinese for language 0 and 1; other languages keep the stored text.
std::string TranslatePair(const std::string& stored, const char* const (*pairs)[2], int count, int language) {
  if (language != 0 && language != 1) return stored;
  // `from` is the column the stored text is matched in, and `to` is the other one. For example,
  // language 1 with stored "成男" gives from=1 and to=0, so the result is "Adult male"; language 0
  // with "General" gives "通用".
  const int from = language == 0 ? 0 : 1, to = 1 - from;
  for (int i = 0; i < count; ++i)
    if (stored == pairs[i][from]) return pairs[i][to];
  return stored;
}

}  // namespace

std::string ReportValueText(float value, uint8_t mark, int displayIndex) {
  return mark ? std::string("- - -") : FormatValue(value, displayIndex, 0);
}

std::string ReportRangeText(float low, float high, int displayIndex) {
  // Only a range open on both sides is blanked. If one side is open, both numbers are still
  // formatted, e.g. low -1e7 with high 5 prints both.
  if (low < -999999.0f && high > 999999.0f) return " ";
  return FormatValue(low, displayIndex, 0) + "-" + FormatValue(high, displayIndex, 0);
}

std::string ReportRangeFlag(float value, uint8_t mark, float normalLow, float normalHigh, float panicLow,
                            float panicHigh) {
  if (mark) return "";
  std::string flag;
  // The low and the high checks are independent, and the high one runs last. For example, value 2
  // with panicLow 1 and normalLow 3 gives "L"; value 9 with normalHigh 8 and panicHigh 10 gives
  // "H".
  if (value < panicLow) flag = "L-";
  else if (value < normalLow) flag = "L";
  if (value > panicHigh) flag = "H+";
  else if (value > normalHigh) flag = "H";
  return flag;
}

void ParseResultCell(const std::string& cell, std::string* value, std::string* flag) {
  *value = cell;
  flag->clear();
  const size_t blank = cell.find(' ');
  // A cell that starts with a blank (blank == 0) is not split; it is only stripped of a leading
  // marker. "12.5 H" gives value "12.5" and flag "H".
  if (blank != std::string::npos && blank >= 1) {
    std::vector<std::string> parts;
    CUtilies::SplitString(cell, ' ', parts);
    const std::string first = parts.empty() ? std::string() : parts[0];
    // A "- - -" cell splits to a first part of "-". It returns here, before the marker stripping
    // below.
    if (first == "-") {
      *value = "- - -";
      return;
    }
    *value = first;
    if (parts.size() > 1) *flag = parts[1];
  }
  // The marker is dropped after the split, so "*12.5 H" gives value "12.5" and flag "H".
  if (!value->empty() && std::strchr("*eE!", (*value)[0]) != nullptr) value->erase(0, 1);
}

void RangeTextsFromRefText(const std::string& refText, std::string out[kReportParams]) {
  std::vector<std::string> parts;
  CUtilies::SplitString(refText, ',', parts);
  // Parts beyond kReportParams are ignored; missing ones stay empty. They are taken in stored
  // order and then reordered for display.
  for (int i = 0; i < kReportParams; ++i) out[i] = i < static_cast<int>(parts.size()) ? parts[i] : std::string();
  ReorderParamTextsForDisplay(out);
}

std::string ReportSexText(const std::string& stored, int language) {
  if (language == 0) {
    if (stored == "Male") return "男";
    if (stored == "Female") return "女";
  } else if (language == 1) {
    if (stored == "男") return "Male";
    if (stored == "女") return "Female";
  }
  return stored;
}

std::string ReportAgeText(int age, const std::string& ageUnit, bool unitNull, int language) {
  // A zero or negative age prints nothing. With a null unit the bare number is printed; a unit in
  // none of the lists also prints only the number.
  if (age <= 0) return "";
  std::string text = std::to_string(age);
  if (unitNull) return text;
  static const char* const kYears[] = {"岁", "Y", "A", "Р"};
  static const char* const kMonths[] = {"月", "M", "М"};
  static const char* const kDays[] = {"天", "D", "J", "Д"};
  // The unit is matched against symbols written in several scripts. For example, age 3 with unit
  // "Y" or "Р" gives "3" followed by the language's word for years.
  auto in = [&](const char* const* list, size_t n) {
    for (size_t i = 0; i < n; ++i)
      if (ageUnit == list[i]) return true;
    return false;
  };
  if (in(kYears, 4)) return text + PickText(language, " 岁", " years", " anos", " ans", "  років");
  if (in(kMonths, 3)) return text + PickText(language, " 个月", " months", " meses", " mois", " місяців");
  if (in(kDays, 4)) return text + PickText(language, " 天", " days", " dias", " jours", " днів");
  return text;
}

std::string ReportBloodTypeText(const std::string& stored, int language) {
  return TranslatePair(stored, kBloodPairs, 3, language);
}

std::string ReportReferenceText(const std::string& stored, bool isNull, int language) {
  if (isNull) return PickText(language, "通用", "General", "General", "Général", "Головна");
  return TranslatePair(stored, kGroupPairs, 10, language);
}

int BloodModeFromText(const std::string& text) { return BloodTypeCodeFromText(text); }

void DefaultReportUnits(std::string out[kReportParams]) {
  static const char* const kUnits[kReportParams] = {"10^9/L", "10^9/L", "10^9/L", "10^9/L", "%",  "%",     "%",
                                                    "10^12/L", "g/L",   "%",      "fL",     "pg", "g/L",   "fL",
                                                    "%",      "10^9/L", "fL",     "%",      "%",  "%"};
  for (int i = 0; i < kReportParams; ++i) out[i] = kUnits[i];
}

StoredSnapshot LoadStoredSnapshot(CADOConn& conn, const StoredSampleColumn& column, int language,
                                  ReportSnapshot* out, int64_t rawWaitMs) {
  RecordsetPtr& rs = conn.OpenRecordset(SelectPersonSql(column.sampleNo, column.testDate));
  // A failed open is told apart from an empty result, so the caller can tell a query error from a
  // sample that has no row.
  if (!conn.RecordsetOpen()) return StoredSnapshot::QueryFailed;
  // The recordset is closed on the NoRow path as well, before `out` is touched.
  if (!HasRows(*rs)) {
    conn.CloseRecordset();
    return StoredSnapshot::NoRow;
  }
  ReportSnapshot s;
  s.sampleNo = column.sampleNo;
  s.testDate = column.testDate;
  // The row's own TestDate replaces the column's date when it is read. That date then keys the
  // raw-record lookup below.
  ReadField(*rs, "TestDate", s.testDate);
  ReadField(*rs, "TestTime", s.testTime);
  ReadField(*rs, "Name", s.name);
  std::string sex;
  ReadField(*rs, "Sex", sex);
  s.sex = ReportSexText(sex, language);
  uint8_t age = 0;
  ReadField(*rs, "Age", age);
  std::string ageUnit;
  // The return value of ReadField tells whether the column was set; a null AgeUnit is passed on as
  // unitNull.
  const bool unitSet = ReadField(*rs, "AgeUnit", ageUnit);
  s.age = ReportAgeText(age, ageUnit, !unitSet, language);
  std::string blood;
  ReadField(*rs, "BloodType", blood);
  s.bloodMode = BloodModeFromText(blood);
  s.bloodTypeText = ReportBloodTypeText(blood, language);
  std::string refer;
  const bool referSet = ReadField(*rs, "ReferValue", refer);
  s.referenceText = ReportReferenceText(refer, !referSet, language);
  ReadField(*rs, "MedicalNo", s.medicalNo);
  ReadField(*rs, "BedNo", s.bedNo);
  ReadField(*rs, "Dept", s.dept);
  ReadField(*rs, "Sender", s.sender);
  ReadField(*rs, "Scrutator", s.scrutator);
  ReadField(*rs, "Checker", s.checker);
  ReadField(*rs, "Warning", s.warning);
  // The starting value is blank entries separated by commas, so RefText splits into one blank text
  // per parameter when the row gives none.
  std::string refText = " , , , , , , , , , , , , , , , , , , , , ";
  ReadField(*rs, "RefText", refText);
  RangeTextsFromRefText(refText, s.rangeTexts);
  const char* const markerColumns[4] = {"WMARKER2", "WMARKER3", "PMARKER1", "PMARKER2"};
  for (int m = 0; m < 4; ++m) ReadField(*rs, markerColumns[m], s.histograms.markers[m]);
  // The defaults are laid down first, so each unit column the row does not give keeps its default.
  DefaultReportUnits(s.unitTexts);
  std::string unit;
  if (ReadField(*rs, "WBCUnit", unit))
    for (int i = 0; i < 4; ++i) s.unitTexts[i] = unit;
  const struct {
    const char* column;
    int index;
  } unitColumns[] = {{"RBCUnit", 7}, {"HGBUnit", 8}, {"HCTUnit", 9}, {"MCHCUnit", 12}, {"PLTUnit", 15}, {"PCTUnit", 18}};
  for (const auto& u : unitColumns)
    if (ReadField(*rs, u.column, unit)) s.unitTexts[u.index] = unit;
  // The recordset is closed before the cells and the raw data are read; the values and flags come
  // from the grid, not from the row.
  conn.CloseRecordset();
  for (int i = 0; i < kReportParams; ++i) ParseResultCell(column.results[i], &s.valueTexts[i], &s.flagTexts[i]);
  s.notComputed = column.notComputed;
  uint8_t record[analyzer::kRawDataRecordSize];
  switch (ReadTestDataRecordWithin(record, s.testDate, s.sampleNo, rawWaitMs)) {
    case analyzer::RawRead::Found:
      SplitTestDataRecord(record, s.histograms.wbc, s.histograms.rbc, s.histograms.plt);
      s.histograms.present = true;
      break;
    case analyzer::RawRead::Missing:
    case analyzer::RawRead::Unreadable: break;  // the values are printed without histograms
    // Busy returns before the assignment below, so `out` keeps whatever it held.
    case analyzer::RawRead::Busy: return StoredSnapshot::DiskSilent;
  }
  *out = s;
  return StoredSnapshot::Loaded;
}

std::vector<ReportSnapshot> LoadHistorySnapshots(CADOConn& conn, const std::vector<StoredSampleColumn>& columns,
                                                 int language, const std::atomic<uint8_t>* cancel) {
  std::vector<ReportSnapshot> out;
  for (const StoredSampleColumn& c : columns) {
    // Cancel is checked before each column, so any snapshots already loaded are still returned.
    if (cancel && cancel->load()) break;
    // An empty sample number ends the pick; an empty first result cell skips only that column.
    if (c.sampleNo.empty()) break;
    if (c.results[0].empty()) continue;
    ReportSnapshot s;
    // The print job's own thread: a change of the raw files is waited for as long as it takes.
    if (LoadStoredSnapshot(conn, c, language, &s, -1) == StoredSnapshot::Loaded) out.push_back(std::move(s));
  }
  return out;
}
