// Every screen that writes several rows together (a transaction), and the patient data a LIS
// sends in query mode 2, with the data store held by another program (a copy tool, a viewer of
// the store: a second connection holds its write lock). The engine refuses the transaction's
// start after its busy time-out; each is told once, in the operator's language, naming what was
// not saved and why, and the store keeps every row and column as it was.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "analyzer/raw_rewrite_queue.h"
#include "analyzer/raw_test_data.h"
#include "calibration/auto_save.h"
#include "core/ado_conn.h"
#include "core/app_settings.h"
#include "core/db_errors.h"
#include "history/history_delete.h"
#include "lis/lis_link.h"
#include "measurement/patient/lis_profile.h"
#include "platform/db/connection.h"
#include "platform/db/recordset.h"
#include "qc/lj_run_result.h"
#include "settings/numbered_list.h"
#include "settings/unit_rescale.h"
#include "tests/support/program_folder.h"
#include "tests/support/store_held.h"

namespace {

constexpr const char* kDate = "2026-12-10";
// What follows the heading of every case: why it was not saved.
constexpr const char* kWhy =
    "Another program (one that copies or views the data store) is using the data store Vantorium.mdb. Try again once "
    "that program has finished.";

// Every row and column of a table, in rowid order.
std::string TableRows(const std::string& table) {
  db::Connection c;
  if (!c.Open(DatabasePath(), {.readOnly = true})) return "<no store>";
  db::Recordset rs;
  if (!rs.Open(c, "select * from " + table + " order by rowid")) return "<no table " + table + ">";
  std::string rows;
  for (; !rs.IsEOF(); rs.MoveNext()) {
    for (int i = 0; i < rs.FieldCount(); ++i) rows += rs.FieldName(i) + "=" + rs.Field(i).AsText() + ";";
    rows += "\n";
  }
  return rows;
}

std::string RecordOfSample(int n) {
  std::string r(analyzer::kRawDataRecordSize, '\0');
  for (size_t i = 0; i < r.size(); ++i) r[i] = static_cast<char>((n * 31 + i * 5) % 239);
  return r;
}

class RefusedByAnotherProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = AppSettings;
    folder_ = std::make_unique<support::ScratchProgramFolder>("quorvex_refused_");
    AppSettings.ProgramFolder = folder_->folder();
    AppSettings.LanguageIndex = 1;
    support::ExecSql("delete from Department; insert into Department values(1,'A'),(2,'B'),(3,'C');"
                     "delete from Doctor; insert into Doctor(SeqNo,Name,Dept,Sender,Scrutator,Checker) "
                     "values(1,'Dr One','A','S1','R1','C1'),(2,'Dr Two','B','S2','R2','C2');"
                     "insert into NormalLimits(Kind,WBCL,WBCH,HGBL,HGBH) values(12,1,2,100,200);"
                     "insert into Person(SampleNo,TestDate,TestTime,Name,WBC,HGB) values"
                     "('2','2026-12-10','09:00:00','Ann','5.0','140'),"
                     "('3','2026-12-10','09:05:00','Bob','6.1','150'),"
                     "('9','2026-12-10','09:10:00','Profile only',NULL,NULL)");
    const std::string record = RecordOfSample(2);
    ASSERT_EQ(analyzer::WriteRawRecord(folder_->folder(), analyzer::RawDataKey(kDate, "2"),
                                       reinterpret_cast<const uint8_t*>(record.data())),
              analyzer::RawWrite::Written);
    SetDbErrorSink([this](const std::string& text) { told_.push_back(text); });
  }
  void TearDown() override {
    SetDbErrorSink({});
    analyzer::FinishRawRewrites();
    folder_.reset();
    AppSettings = saved_;
  }

  std::unique_ptr<support::ScratchProgramFolder> folder_;
  AppSettingsValues saved_;
  std::vector<std::string> told_;
};

TEST_F(RefusedByAnotherProgram, EveryTransactionRefusedAtItsStartIsToldNamingWhatWasNotSaved) {
  struct Case {
    const char* name;
    std::vector<std::string> tables;  // what the change would have written
    const char* heading;              // the operator's sentence naming what was not saved
    std::function<bool(CADOConn&)> change;  // true when it says it saved
  };
  const Case cases[] = {
      {"the automatic calibration's Save",
       {"CalibrationCoef"},
       "The new calibration coefficients were not saved: later counts go on with the coefficients in force before.",
       [](CADOConn& conn) {
         calibration::AutoSaveInputs in;
         in.bloodType = 0;
         in.userLevel = 2;
         for (int i = 0; i < 5; ++i) {
           in.newCoef[i] = 1.1f;
           in.currentCoef[i] = "1.00";
           in.currentPercent[i] = "100.00";
         }
         return calibration::SaveAutoCalibration(conn, in).result == calibration::AutoSaveResult::Saved;
       }},
      {"the units' OK",
       {"ParasUnit", "NormalLimits", "PathologyLimits", "AutoCalibration", "LJQCSet", "XBQCSet"},
       "The units and decimals were not saved: the store keeps the units it had, and no stored value was converted.",
       [](CADOConn& conn) {
         settings::UnitRow chosen;
         if (!settings::ReadUnitRow(conn, &chosen)) return true;
         const UnitTextSet previous = chosen.units;
         chosen.units[kUnitHGB] = previous[kUnitHGB] == "g/dL" ? "g/L" : "g/dL";
         return settings::SaveUnitsAndRescale(conn, previous, chosen, true);
       }},
      {"the department list's Delete",
       {"Department"},
       "The selected departments were not deleted: the list of departments is as it was.",
       [](CADOConn& conn) {
         std::vector<settings::NumberedRow> rows;
         if (!settings::LoadNumberedRows(conn, settings::DepartmentTable(), &rows)) return true;
         const bool ok = settings::DeleteNumberedRows(conn, settings::DepartmentTable(), rows, {0});
         EXPECT_EQ(rows.size(), 3u) << "the list follows the store";
         return ok;
       }},
      {"the doctor list's Delete",
       {"Doctor"},
       "The selected doctors were not deleted: the list of doctors is as it was.",
       [](CADOConn& conn) {
         std::vector<settings::NumberedRow> rows;
         if (!settings::LoadNumberedRows(conn, settings::DoctorTable(), &rows)) return true;
         return settings::DeleteNumberedRows(conn, settings::DoctorTable(), rows, {1});
       }},
      {"the history list's Delete",
       {"Person"},
       "The selected results were not deleted: they are still stored.",
       [](CADOConn& conn) { return history::DeleteResultRows(conn, {{"2", kDate}, {"3", kDate}}).rowsDeleted; }},
      {"the history's Delete all (one statement on the busy pop-up's worker)",
       {"Person"},
       "The results were not deleted: they are all still stored.",
       [this](CADOConn& conn) { return history::DeleteAllResults(conn, folder_->folder()).rowsDeleted; }},
      {"the history's renumber over a row of patient data alone",
       {"Person"},
       "Sample 2 was not renumbered 9: it keeps its number.",
       [this](CADOConn& conn) {
         return history::RenumberResult(conn, folder_->folder(), kDate, "2", "9",
                                        "update Person set SampleNo='9' where SampleNo='2' and TestDate='2026-12-10'") ==
                history::RenumberOutcome::Done;
       }},
      {"an L-J control run",
       {"LJQCRunResult", "XRQCRunResult"},
       "The control run was not stored in QC file 1 (nor its X-R copy).",
       [](CADOConn& conn) {
         qc::StoreContext ctx;
         ctx.fileNo = 1;
         ctx.ljBatch = ctx.xrBatch = "L1";
         ctx.xrGroups = ctx.xrPerGroup = 2;
         qc::ControlValues v;
         v.values.fill(5.0f);
         std::array<std::string, 20> units;
         units.fill("u");
         const bool stored = qc::StoreControlRun(conn, ctx, kDate, "10:00:00", v, units) != qc::XrFeed::Failed;
         EXPECT_EQ(ctx.xrStored, 0);
         return stored;
       }},
      {"the patient data a LIS sends in query mode 2",
       {"Person"},
       "The patient data the LIS sent for sample 5 (Ann Lee) were not stored: the sample's result is kept without "
       "them; enter them on the patient screen.",
       [](CADOConn&) {
         measurement::SampleProfileRecord r;
         r.sampleNo = "5";
         r.name = "Ann Lee";
         r.sex = "F";
         r.age = 35;
         r.ageUnit = "Y";
         return lis::StoreLisProfile(r);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> before;
    for (const std::string& t : c.tables) before.push_back(TableRows(t));
    told_.clear();
    bool saved = true;
    {
      support::StoreHeldElsewhere held;
      CADOConn conn;
      saved = c.change(conn);
      conn.Disconnect();
    }
    analyzer::FinishRawRewrites();
    EXPECT_FALSE(saved);
    ASSERT_EQ(told_.size(), 1u) << (told_.empty() ? "" : told_[0]);
    EXPECT_EQ(told_[0], std::string(c.heading) + "\n" + kWhy);
    for (size_t i = 0; i < c.tables.size(); ++i) EXPECT_EQ(TableRows(c.tables[i]), before[i]) << c.tables[i];
    // The raw records stay with their rows: sample 2's under its own number, none under 9.
    uint8_t record[analyzer::kRawDataRecordSize];
    EXPECT_TRUE(analyzer::ReadRawRecord(folder_->folder(), analyzer::RawDataKey(kDate, "2"), record));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(record), sizeof record), RecordOfSample(2));
    EXPECT_FALSE(analyzer::ReadRawRecord(folder_->folder(), analyzer::RawDataKey(kDate, "9"), record));
  }
}

// Once the other program lets go, the renumber refused above is made: the row of patient data
// alone under the new number gives it up in the same transaction as the result's row moves, and
// the raw record follows.
TEST_F(RefusedByAnotherProgram, ARenumberOverARowOfPatientDataAloneMovesTheResultAndItsRecord) {
  CADOConn conn;
  EXPECT_EQ(history::RenumberResult(conn, folder_->folder(), kDate, "2", "9",
                                    "update Person set SampleNo='9' where SampleNo='2' and TestDate='2026-12-10'"),
            history::RenumberOutcome::Done);
  conn.Disconnect();
  analyzer::FinishRawRewrites();
  EXPECT_TRUE(told_.empty());
  EXPECT_EQ(support::QueryText("select group_concat(SampleNo || ':' || Name || ':' || coalesce(WBC,'-'), ',') from "
                               "(select * from Person order by SampleNo)"),
            "3:Bob:6.1,9:Ann:5.0");
  uint8_t record[analyzer::kRawDataRecordSize];
  EXPECT_TRUE(analyzer::ReadRawRecord(folder_->folder(), analyzer::RawDataKey(kDate, "9"), record));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(record), sizeof record), RecordOfSample(2));
  EXPECT_FALSE(analyzer::ReadRawRecord(folder_->folder(), analyzer::RawDataKey(kDate, "2"), record));
}

// In the operator's language: the heading and the reason of a refused department delete in each
// of the five languages, never the engine's English.
TEST_F(RefusedByAnotherProgram, TheRefusalIsToldInEachLanguage) {
  const char* const starts[5] = {"所选科室未删除", "The selected departments were not deleted",
                                 "Los departamentos seleccionados no se borraron",
                                 "Les services sélectionnés n'ont pas été supprimés",
                                 "Вибрані відділення не видалено"};
  const char* const why[5] = {"\n另一个程序", "\nAnother program", "\nOtro programa", "\nUn autre programme",
                              "\nІнша програма"};
  support::StoreHeldElsewhere held;
  for (int l = 0; l < 5; ++l) {
    SCOPED_TRACE(l);
    AppSettings.LanguageIndex = l;
    told_.clear();
    CADOConn conn;
    std::vector<settings::NumberedRow> rows;
    ASSERT_TRUE(settings::LoadNumberedRows(conn, settings::DepartmentTable(), &rows));
    EXPECT_FALSE(settings::DeleteNumberedRows(conn, settings::DepartmentTable(), rows, {2}));
    ASSERT_EQ(told_.size(), 1u);
    EXPECT_EQ(told_[0].rfind(starts[l], 0), 0u) << told_[0];
    EXPECT_NE(told_[0].find(why[l]), std::string::npos) << told_[0];
    EXPECT_EQ(told_[0].find("locked"), std::string::npos) << told_[0];
  }
}

}  // namespace
