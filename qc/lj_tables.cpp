/*
 * Reads and writes the L-J settings row and the run tables, and builds their SQL text. The
 * settings row is read by column position and inserted by position, but updated by column name.
 * Every run reader goes through ReadAll, which first reads the current QC units and then converts
 * each row's values into them. The *Sql functions only return text for the caller to execute,
 * while DeleteLjRun and TrimOldestLjDay execute directly. Each reader opens the connection's
 * recordset and closes it before returning.
 */
#include "qc/lj_tables.h"

#include "core/app_settings.h"
#include "core/field_read.h"
#include "core/value_format.h"
#include "qc/lj_run_result.h"

namespace qc {

// Index i of kRunColumns and kSetStems names the same parameter. The names differ only where the
// settings table uses underscores (RDW_CV, RDW_SD, P_LCR).
const char* const kRunColumns[20] = {"WBC",  "LYMA",  "MONA",  "GRAA", "LYMP", "MONP", "GRAP",
                                     "RBC",  "HGB",   "MCHC",  "MCH",  "MCV",  "RDWCV", "RDWSD",
                                     "HCT",  "PLT",   "MPV",   "PDW",  "PCT",  "PLCR"};
const char* const kSetStems[20] = {"WBC",  "LYMA",   "MONA",   "GRAA", "LYMP", "MONP", "GRAP",
                                   "RBC",  "HGB",    "MCHC",   "MCH",  "MCV",  "RDW_CV", "RDW_SD",
                                   "HCT",  "PLT",    "MPV",    "PDW",  "PCT",  "P_LCR"};
// Column names that begin with a digit are quoted for the engine.
const char* const kRuleColumns[4] = {"Out3SD", "\"2Out2SD\"", "\"5SideSDTo2SD\"", "\"7Side\""};

namespace {

// A switch or flag column counts as on only when its low byte is exactly 1.
int FlagOf(db::Recordset& rs, int index) {
  // A field that cannot be read counts as off.
  int64_t v = 0;
  if (!ReadField(rs, index, v)) return 0;
  // Only the low byte is compared: 257 (0x101) counts as on, while 2 counts as off.
  return (v & 0xFF) == 1 ? 1 : 0;
}

// The run of the current row, its values taken into the units `now` (display order).
void ReadRun(db::Recordset& rs, const std::array<std::string, 20>& now, LjRun* run) {
  ReadField(rs, "TestDate", run->date);
  ReadField(rs, "TestTime", run->time);
  double values[20];
  for (int i = 0; i < 20; ++i) {
    values[i] = kInvalidRunValue;  // a Null value column holds no value
    ReadField(rs, kRunColumns[i], values[i]);
  }
  // Only seven unit columns are stored, in the order the header gives for `units`. The conversion
  // works on the double array and only then narrows to float.
  for (int i = 0; i < 7; ++i) ReadField(rs, kStoredUnitColumns[i], run->units[i]);
  StoredValuesInUnits(values, run->units.data(), now.data());
  for (int i = 0; i < 20; ++i) run->values[i] = static_cast<float>(values[i]);
}

std::vector<LjRun> ReadAll(CADOConn& conn, const std::string& sql) {
  // Every run comes in the units of the moment, those the targets and SDs are kept in (the units
  // screen rescales those, never the stored runs): whoever judges, lists, charts, prints or sends
  // a run has it in the unit it shows beside it, whatever unit it was stored in.
  std::array<std::string, 20> now;
  // Read once per call, before the run query opens, and applied to every row.
  ReadQcUnits(conn, &now);
  std::vector<LjRun> runs;
  RecordsetPtr& rs = conn.OpenRecordset(sql);
  // A failed query or an empty result gives an empty vector. The recordset is closed either way.
  if (conn.RecordsetOpen() && HasRows(*rs)) {
    for (rs->MoveFirst(); !rs->IsEOF(); rs->MoveNext()) {
      LjRun r;
      ReadRun(*rs, now, &r);
      runs.push_back(std::move(r));
    }
  }
  conn.CloseRecordset();
  return runs;
}

}  // namespace

bool ReadLjFileSettings(CADOConn& conn, int fileNo, LjFileSettings* out) {
  *out = LjFileSettings{};
  out->fileNo = fileNo;
  RecordsetPtr& rs = conn.OpenRecordset(StrPrintf("select * from LJQCSet where QcFileNo = %d", fileNo));
  const bool found = conn.RecordsetOpen() && HasRows(*rs);
  if (found) {
    ReadField(*rs, "BatchNo", out->batchNo);
    ReadField(*rs, "ExpDate", out->expDate);
    for (int i = 0; i < 20; ++i) {
      // For parameter i, the target is at column 3 + 2i and the limit at 4 + 2i. For example, PLT
      // (i = 15) sits at 33 and 34, and the last limit at 42. Rules follow at 43–46 and Q flags at
      // 47–66. This is the same layout that LjSettingsInsertSql writes.
      ReadField(*rs, 3 + 2 * i, out->targets[i]);
      ReadField(*rs, 4 + 2 * i, out->limits[i]);
    }
    for (int r = 0; r < 4; ++r) out->rules[r] = FlagOf(*rs, 43 + r);
    for (int i = 0; i < 20; ++i) out->chosen[i] = FlagOf(*rs, 47 + i);
  }
  conn.CloseRecordset();
  return found;
}

std::string LjSettingsInsertSql(const LjFileSettings& s, bool twoDecimals) {
  // The value order is the column order ReadLjFileSettings reads back. That is 67 values: file
  // number, batch, date, 40 values, 4 rules and 20 flags.
  std::string sql = StrPrintf("insert into LJQCSet values(%d,'%s','%s'", s.fileNo, SqlSafeText(s.batchNo).c_str(),
                              SqlSafeText(s.expDate).c_str());
  for (int i = 0; i < 20; ++i) {
    // "%f" writes six decimals and "%.2f" two.
    sql += StrPrintf(twoDecimals ? ",%.2f,%.2f" : ",%f,%f", static_cast<double>(s.targets[i]),
                     static_cast<double>(s.limits[i]));
  }
  for (int r : s.rules) sql += StrPrintf(",%d", r);
  for (int q : s.chosen) sql += StrPrintf(",%d", q);
  return sql + ")";
}

// Writes values by column name (for example RDW_CVRV and RDW_CVLV), leaving the rule switches and
// Q flags untouched.
std::string LjSettingsUpdateSql(const LjFileSettings& s) {
  std::string sql = StrPrintf("update LJQCSet set BatchNo='%s',ExpDate='%s'", SqlSafeText(s.batchNo).c_str(),
                              SqlSafeText(s.expDate).c_str());
  for (int i = 0; i < 20; ++i) {
    sql += StrPrintf(",%sRV=%f,%sLV=%f", kSetStems[i], static_cast<double>(s.targets[i]), kSetStems[i],
                     static_cast<double>(s.limits[i]));
  }
  return sql + StrPrintf(" where QcFileNo=%d", s.fileNo);
}

std::string LjChoiceUpdateSql(int fileNo, const std::array<int, 20>& chosen) {
  std::string sql = "update LJQCSet set ";
  // The comma goes only before the second and later items. Q numbers are 1-based, so chosen[0]
  // goes to Q1.
  for (int i = 0; i < 20; ++i) sql += StrPrintf("%sQ%d=%d", i ? "," : "", i + 1, chosen[i]);
  return sql + StrPrintf(" where QcFileNo=%d", fileNo);
}

std::string LjRulesUpdateSql(int fileNo, const std::array<int, 4>& rules) {
  std::string sql = "update LJQCSet set ";
  for (int r = 0; r < 4; ++r) sql += StrPrintf("%s%s=%d", r ? "," : "", kRuleColumns[r], rules[r]);
  return sql + StrPrintf(" where QcFileNo=%d", fileNo);
}

std::vector<LjRun> ReadLjRuns(CADOConn& conn, int fileNo, const std::string& from, const std::string& to) {
  std::string sql = StrPrintf("select * from LJQCRunResult where QcFileNo = %d", fileNo);
  // Either bound being non-empty adds the range, and both ends are inclusive under SQL "between".
  if (!from.empty() || !to.empty())
    sql += StrPrintf(" and TestDate between '%s' and '%s'", SqlSafeText(from).c_str(), SqlSafeText(to).c_str());
  // kRunOrder makes the result oldest first.
  return ReadAll(conn, sql + kRunOrder);
}

std::vector<LjRun> ReadXrRuns(CADOConn& conn, int fileNo) {
  return ReadAll(conn, StrPrintf("select * from XRQCRunResult where QcFileNo = %d", fileNo) + kRunOrder);
}

std::vector<LjRun> ReadXbRuns(CADOConn& conn) {
  return ReadAll(conn, std::string("select * from XBQCRunResult") + kRunOrder);
}

// Ordered newest first with "limit", and returned in that order, unlike the other readers.
std::vector<LjRun> ReadNewestLjRuns(CADOConn& conn, int fileNo, int n) {
  return ReadAll(conn, StrPrintf("select * from LJQCRunResult where QcFileNo = %d order by TestDate desc, TestTime "
                                 "desc limit %d",
                                 fileNo, n));
}

int CountRuns(CADOConn& conn, const char* table, int fileNo) {
  RecordsetPtr& rs = conn.OpenRecordset(StrPrintf("select * from %s where QcFileNo = %d", table, fileNo));
  // A failed open counts as 0 runs.
  const int n = conn.RecordsetOpen() ? rs->RecordCount() : 0;
  conn.CloseRecordset();
  return n;
}

std::string RunInsertSql(const char* table, int fileNo, const LjRun& run) {
  // Columns are named explicitly so the values line up: 3 fixed columns, then 20 values, then 7
  // units, matching the order of the value list.
  std::string sql = StrPrintf("insert into %s(QcFileNo,TestDate,TestTime", table);
  for (const char* c : kRunColumns) sql += StrPrintf(",%s", c);
  for (const char* c : kStoredUnitColumns) sql += StrPrintf(",%s", c);
  sql += StrPrintf(") values(%d,'%s','%s'", fileNo, run.date.c_str(), run.time.c_str());
  for (float v : run.values) sql += StrPrintf(",%f", static_cast<double>(v));
  for (const std::string& u : run.units) sql += StrPrintf(",'%s'", SqlSafeText(u).c_str());
  return sql + ")";
}

int DeleteLjRun(CADOConn& conn, int fileNo, const std::string& date, const std::string& time, bool withXrCopy) {
  // A run is named by its file as well as its date and time: another file may hold a run of
  // the same second, and that one stays.
  const std::string d = SqlSafeText(date), t = SqlSafeText(time);
  // Combined with &=, so if either statement gives 0 the result is 0.
  int ok = conn.Execute(StrPrintf("delete from LJQCRunResult where TestDate='%s' and TestTime='%s' and QcFileNo=%d",
                                  d.c_str(), t.c_str(), fileNo));
  if (withXrCopy) {
    ok &= conn.Execute(StrPrintf("delete from XRQCRunResult where TestDate='%s' and TestTime='%s' and QcFileNo=%d",
                                 d.c_str(), t.c_str(), fileNo));
  }
  return ok;
}

int TrimOldestLjDay(CADOConn& conn, int fileNo) {
  // The subquery finds the file's earliest TestDate, and every run of that day goes, whatever its
  // time. For a file with no runs, min gives NULL, which matches no row, so nothing is deleted.
  return conn.Execute(StrPrintf("delete from LJQCRunResult where QcFileNo = %d and TestDate = (select min(TestDate) "
                                "from LJQCRunResult where QcFileNo = %d)",
                                fileNo, fileNo));
}

}  // namespace qc
