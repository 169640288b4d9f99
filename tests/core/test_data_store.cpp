#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/ado_conn.h"
#include "core/app_settings.h"
#include "core/data_store.h"
#include "core/db_errors.h"
#include "core/field_read.h"
#include "program_folder.h"
#include "tests/support/io_faults.h"
#include "tests/support/store_damage.h"

namespace {

// Records the SQL texts a CADOConn's own connection runs.
class StatementLog {
 public:
  explicit StatementLog(CADOConn& conn) {
    conn.Connect();
    sqlite3_trace_v2(conn.Connection().Handle(), SQLITE_TRACE_STMT, &StatementLog::Trace, this);
  }
  const std::vector<std::string>& All() const { return all_; }
  // Statements that change the schema or the rows (the column scans are SELECTs).
  std::vector<std::string> Writes() const {
    std::vector<std::string> out;
    for (const auto& s : all_)
      if (s.rfind("alter", 0) == 0 || s.rfind("update", 0) == 0) out.push_back(s);
    return out;
  }

 private:
  static int Trace(unsigned, void* self, void* stmt, void*) {
    const char* sql = sqlite3_sql(static_cast<sqlite3_stmt*>(stmt));
    if (sql) static_cast<StatementLog*>(self)->all_.emplace_back(sql);
    return 0;
  }
  std::vector<std::string> all_;
};

class DataStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ClearRecentDbErrors();
    saved_ = AppSettings;
  }
  void TearDown() override { AppSettings = saved_; }
  TempProgramFolder folder_;
  AppSettingsValues saved_;
};

std::string ColumnAt(const std::string& table, int position) {
  CADOConn conn;
  RecordsetPtr& rs = conn.OpenRecordset("select * from " + table);
  return rs->FieldName(position);
}

TEST_F(DataStoreTest, AFreshFolderGetsEveryTableWithItsFirstRows) {
  bool created = false;
  std::string error;
  ASSERT_TRUE(CreateDataStoreIfMissing(&created, &error)) << error;
  EXPECT_TRUE(created);
  EXPECT_FALSE(std::filesystem::exists(DatabasePath() + ".new"));
  EXPECT_EQ(RawScalar("select count(*) from sqlite_master where type='table'"), "24");

  // Rows every start-up reads before any screen writes.
  EXPECT_EQ(RawScalar("select count(*) from SysSetting"), "1");
  EXPECT_EQ(RawScalar("select PrintFormat || ',' || DormancyTime || ',' || AutoCleanTime ||"
                      " ',' || DiluentVol || ',' || NewDiluentVol || ',' || SetSoakTimes ||"
                      " ',' || PrintPgHeader || ',' || SoakDaysStartDate from SysSetting"),
            "1,60,60,10000.0,10.0,200,20,2015-10-26 9:25:2");
  EXPECT_EQ(RawScalar("select count(*) from Statistic"), "1");
  EXPECT_EQ(RawScalar("select UserType from Users where UserName='Admin'"), "1");
  EXPECT_EQ(RawScalar("select HCT || ' ' || PCTPoint from ParasUnit"), "% 3");
  EXPECT_EQ(RawScalar("select count(*) from CalibrationCoef where WBC = 1 and WBC_D = 100"), "3");
  EXPECT_EQ(RawScalar("select ModelNo from PrintItemsSet where IsDefault = true"), "1");
  EXPECT_EQ(RawScalar("select Bauds || DataBits || Parity || StopBits from CommSet"), "4300");
  EXPECT_EQ(RawScalar("select WBCTIME || '/' || RBCTIME from EngineeringAdjust"), "50/10");
}

TEST_F(DataStoreTest, ColumnPositionsThatReadersRelyOn) {
  ASSERT_TRUE(CreateDataStoreIfMissing());
  struct Case { const char* table; int position; const char* column; };
  const Case cases[] = {
      {"Person", 0, "SampleNo"},         {"Person", 15, "WBC"},
      {"Person", 24, "MCHC"},            {"Person", 34, "PLCR"},
      {"NormalLimits", 2, "WBCL"},       {"NormalLimits", 41, "PLCRH"},
      {"PathologyLimits", 2, "WBCL"},    {"ParasUnit", 4, "HCT"},
      {"ParasUnit", 3, "MCHC"},          {"ParasUnit", 7, "WBCPoint"},
      {"ParasUnit", 20, "PDWPoint"},     {"PrintItemsSet", 2, "P1"},
      {"PrintItemsSet", 21, "P20"},      {"CalibrationCoef", 1, "WBC"},
      {"CalibrationCoef", 20, "PLCR"},   {"CalibrationCoef", 41, "WBC_D"},
      {"CalibrationCoef", 50, "PLCR_D"}, {"LJQCSet", 3, "WBCRV"},
      {"LJQCSet", 42, "P_LCRLV"},        {"LJQCSet", 44, "2Out2SD"},
      {"LJQCSet", 47, "Q1"},             {"LJQCSet", 66, "Q20"},
      {"LJQCRunResult", 3, "WBC"},       {"LJQCRunResult", 22, "PLCR"},
      {"XRQCRunResult", 4, "RBC"},       {"XRQCRunResult", 6, "PLT"},
      {"XBQCSet", 2, "WBCRV"},           {"XBQCSet", 42, "Q1"},
      {"XBQCSet", 61, "Q20"},            {"XBQCRunResult", 2, "WBC"},
      {"SysSetting", 0, "SerialNum"},    {"SysSetting", 26, "CleanerReviseVol"},
      {"SysSetting", 27, "PrintPgHeader"}, {"SysLog", 3, "Result"},
      {"Users", 2, "Pwd"},               {"Doctor", 5, "Checker"},
      {"Department", 1, "Dept"},         {"EngineeringAdjust", 10, "WBCTIME"},
  };
  for (const auto& c : cases) EXPECT_EQ(ColumnAt(c.table, c.position), c.column) << c.table;
}

TEST_F(DataStoreTest, TheStatementsOfThePartsRunOnTheNewFile) {
  ASSERT_TRUE(CreateDataStoreIfMissing());
  CADOConn conn;
  const char* statements[] = {
      "insert into SysLog values('2026-03-07','09:05:02','Startup','Normal')",
      "insert into Users values('Engineer',2,'4726')",
      "insert into Department values(1,'ICU')",
      "insert into Doctor values(1,'Li','ICU','Y','N','Y')",
      "insert into NormalLimits(Kind,WBCL,WBCH) values(0,4.00,10.00)",
      "update LJQCSet set Out3SD=1,\"2Out2SD\"=0,\"5SideSDTo2SD\"=0,\"7Side\"=1 where QcFileNo=1",
      "insert into XRQCSet(QcFileNo,BatchNo,ExpDate,GroupNum,NumPerGroup) values(1,'B1','2027-01-01',20,5)",
      "Update AutoCalibration Set WBC = round(WBC*10.000000,2), RBC = round(RBC*1.000000,2),"
      " HGB = round(HGB*1.000000,2), MCHC = round(MCHC*1.000000,2), HCT = round(HCT*1.000000,2),"
      " PLT = round(PLT*1.000000,2), PCT = round(PCT*1.000000,2)",
      "update Statistic set SampleCountToday=0,DateToday='2026-03-07'",
      "update EngineeringDebug set Needle1=1,Needle2=2,Needle3=3,Needle4=4,Needle5=5",
  };
  for (const char* s : statements) EXPECT_EQ(conn.Execute(s), 1) << s << "\n" << conn.LastError();
  RecordsetPtr& rs = conn.OpenRecordset("select * from NormalLimits where Kind=0");
  EXPECT_EQ(rs->Field(2).AsDouble(), 4.0);
}

TEST_F(DataStoreTest, AnExistingFileIsLeftAlone) {
  RawExec("create table Marker (X INTEGER); insert into Marker values (42)");
  bool created = true;
  ASSERT_TRUE(CreateDataStoreIfMissing(&created));
  EXPECT_FALSE(created);
  EXPECT_EQ(RawScalar("select X from Marker"), "42");
  EXPECT_EQ(RawScalar("select count(*) from sqlite_master where name='SysSetting'"), "0");
}

// A file without a byte (a copy cut off at its start) is built as a missing one, and so is one
// beside a log or journal that holds nothing the engine would read back (empty, zeroed, bytes
// that are no log); one whose log or journal holds changes the engine would read back is left as
// it is, and so is the log.
TEST_F(DataStoreTest, AnEmptyFileIsBuiltAsAMissingOneUnlessItsLogHoldsPages) {
  const std::string path = DatabasePath();
  // The logs a killed program leaves beside a store, of a store made here.
  ASSERT_TRUE(CreateDataStoreIfMissing());
  const std::string sound = path + ".sound";
  std::filesystem::copy_file(path, sound);
  const std::string change = "update SysSetting set SLanguage=4";
  const std::string committed = support::CommittedLogOf(sound, change), journal = support::JournalOf(sound, change);
  struct Case {
    const char* name;
    const char* companion;  // a file beside the empty store, "" for none
    std::string bytes;      // its content
    bool built;
  } cases[] = {
      {"the empty file alone", "", "", true},
      {"with an empty log", "-wal", "", true},
      {"with an empty rollback journal", "-journal", "", true},
      {"with a log of bytes that are no log", "-wal", std::string(4096, 'w'), true},
      {"with a journal of bytes that are no journal", "-journal", std::string(512, 'j'), true},
      {"with a zeroed rollback journal", "-journal", std::string(4096, '\0'), true},
      {"with a log holding committed frames", "-wal", committed, false},
      {"with a rollback journal beginning with its header", "-journal", journal, false},
  };
  for (const Case& c : cases) {
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) std::filesystem::remove(path + suffix);
    folder_.write("Vantorium.mdb", "");
    if (*c.companion) folder_.write(std::string("Vantorium.mdb") + c.companion, c.bytes);
    bool created = !c.built;
    std::string error;
    EXPECT_TRUE(CreateDataStoreIfMissing(&created, &error)) << c.name << ": " << error;
    EXPECT_EQ(created, c.built) << c.name;
    if (c.built) {
      EXPECT_EQ(RawScalar("select count(*) from sqlite_master where type='table'"), "24") << c.name;
      EXPECT_FALSE(std::filesystem::exists(path + c.companion) && *c.companion) << c.name;
    } else {
      EXPECT_EQ(std::filesystem::file_size(path), 0u) << c.name;
      EXPECT_EQ(support::FileBytes(path + c.companion), c.bytes) << c.name;
    }
  }
}

// The store's path is a link the laboratory made to a file elsewhere (another disk) that holds
// nothing yet: the new store is built where the link points, and the link stays, so every later
// result goes where the laboratory keeps its data. A build that fails at the last step (the
// folder's flush) leaves the link pointing at an empty file, never dangling.
TEST_F(DataStoreTest, AnEmptyFileBehindALinkIsBuiltWhereTheLinkPointsAndTheLinkStays) {
  namespace fs = std::filesystem;
  const std::string path = DatabasePath();
  const fs::path disk = folder_.path() / "disk";
  const fs::path target = disk / "lab.mdb";
  folder_.write("disk/lab.mdb", "");
  fs::create_symlink(target, path);
  {
    // The flush of the folder fails once the new store has taken the empty file's name.
    sys::SetIoFaultHook([&disk, &target](sys::IoOp op, const std::string& p) {
      std::error_code ec;
      const bool renamed = fs::file_size(target, ec) > 0 && !ec;
      return op == sys::IoOp::Sync && p == disk.string() && renamed ? sys::IoFault{EIO} : sys::IoFault{};
    });
    std::string error;
    const bool built = CreateDataStoreIfMissing(nullptr, &error);
    sys::SetIoFaultHook(nullptr);
    EXPECT_FALSE(built);
    EXPECT_NE(error.find(target.string()), std::string::npos) << error;
    ASSERT_TRUE(fs::is_symlink(fs::symlink_status(path))) << "the link was replaced by a file";
    EXPECT_TRUE(fs::exists(target) && fs::file_size(target) == 0u);
    EXPECT_FALSE(fs::exists(target.string() + ".new"));
  }
  bool created = false;
  std::string error;
  ASSERT_TRUE(CreateDataStoreIfMissing(&created, &error)) << error;
  EXPECT_TRUE(created);
  ASSERT_TRUE(fs::is_symlink(fs::symlink_status(path))) << "the link was replaced by a file";
  EXPECT_EQ(fs::read_symlink(path), target);
  EXPECT_GT(fs::file_size(target), 0u);
  EXPECT_EQ(RawScalar("select count(*) from sqlite_master where type='table'"), "24");
  EXPECT_FALSE(fs::exists(path + ".new"));
  EXPECT_FALSE(fs::exists(target.string() + ".new"));
}

// The tables a store lacks, named as the program names them, whatever their letter case there.
TEST_F(DataStoreTest, MissingTablesAreNamedInTheProgramsOrder) {
  ASSERT_TRUE(CreateDataStoreIfMissing());
  CADOConn conn;
  EXPECT_EQ(MissingStoreTables(conn), std::vector<std::string>{});
  RawExec("drop table XRQCSet; drop table SysSetting; alter table Doctor rename to DOCTOR_tmp; "
          "alter table DOCTOR_tmp rename to DOCTOR");
  EXPECT_EQ(MissingStoreTables(conn), (std::vector<std::string>{"SysSetting", "XRQCSet"}));
}

TEST_F(DataStoreTest, AFailedBuildLeavesNoHalfFile) {
  // The build place is taken by a folder that is not empty: the new file cannot be made.
  folder_.write("Vantorium.mdb.new/occupied", "x");
  std::string error;
  EXPECT_FALSE(CreateDataStoreIfMissing(nullptr, &error));
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(std::filesystem::exists(DatabasePath()));
}

// Also over an empty file: a failure leaves it as empty as it was (or gone), never half a store.
TEST_F(DataStoreTest, AFailingDiskAtAnyStepOfTheBuildLeavesNoFileAndSaysSo) {
  const std::string path = DatabasePath();
  auto gone = [](const std::string& p) {
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) std::filesystem::remove(p + suffix);
  };
  for (const bool emptyFile : {false, true}) {
    support::EachStepFailing(
        [&] {
          gone(path);
          gone(path + ".new");
          if (emptyFile) folder_.write("Vantorium.mdb", "");
        },
        [&](std::string* e) { return CreateDataStoreIfMissing(nullptr, e); },
        [&](const std::string& where, bool ok, const std::string& error) {
          if (ok) {
            // Only the flush of the folder after the rename can fail without undoing the build.
            EXPECT_TRUE(std::filesystem::exists(path)) << where;
            return;
          }
          EXPECT_FALSE(error.empty()) << where;
          EXPECT_TRUE(!std::filesystem::exists(path) || std::filesystem::file_size(path) == 0) << where;
          EXPECT_FALSE(std::filesystem::exists(path + ".new")) << where;
          EXPECT_FALSE(std::filesystem::exists(path + ".new-wal")) << where;
          // With the disk working again the next start builds it whole.
          bool created = false;
          std::string again;
          ASSERT_TRUE(CreateDataStoreIfMissing(&created, &again)) << where << ": " << again;
          EXPECT_TRUE(created);
          EXPECT_EQ(RawScalar("select count(*) from SysSetting"), "1") << where;
        });
  }
}

// An older file, built here the way a delivered one from before the additions looks.
void BuildOldFile(bool withRow, const std::string& extraSettingColumns = "") {
  RawExec("create table SysSetting (SerialNum TEXT, SLanguage INTEGER" + extraSettingColumns + ");"
          "create table Person (SampleNo TEXT, TestDate TEXT)" +
          std::string(withRow ? ";insert into SysSetting(SerialNum, SLanguage) values ('QX-1', 3)" : ""));
}

TEST_F(DataStoreTest, UpgradeAddsAllTenSettingColumnsInOrderWithTheirDefaults) {
  BuildOldFile(true);
  AppSettings.PrintPageHeader = 0;
  CADOConn conn;
  StatementLog log(conn);
  UpgradeSystemTables(conn);
  std::vector<std::string> expected;
  for (const auto& u : kSysSettingUpgrades) {
    expected.push_back(u.alter);
    expected.push_back(u.update);
  }
  expected.push_back("alter table Person add column PMARKER1 real;");
  expected.push_back("alter table Person add column PMARKER2 real");
  expected.push_back("alter table Person add column CountInputs text");
  std::vector<std::string> writes = log.Writes();
  ASSERT_EQ(writes.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(writes[i], expected[i]);
  EXPECT_TRUE(RecentDbErrors().empty()) << RecentDbErrors()[0];
  EXPECT_EQ(AppSettings.PrintPageHeader, 20);
  EXPECT_EQ(RawScalar("select PrintPgHeader || ',' || IsOpenSoakTips || ',' || SetSoakTimes || ','"
                      " || SetSoakDays || ',' || IsKJQX || ',' || SoakDaysStartDate from SysSetting"),
            "20,1,200,7,1,2015-10-26 9:25:2");
  EXPECT_EQ(RawScalar("select count(*) from pragma_table_info('Person') where name like 'PMARKER_'"), "2");
}

TEST_F(DataStoreTest, UpgradeOfAnEmptyTableStillAddsTheColumns) {
  BuildOldFile(false);
  CADOConn conn;
  UpgradeSystemTables(conn);
  EXPECT_TRUE(RecentDbErrors().empty());
  EXPECT_EQ(RawScalar("select count(*) from pragma_table_info('SysSetting')"), "12");
}

TEST_F(DataStoreTest, UpgradeOnlyTouchesWhatIsMissing) {
  struct Case {
    const char* name;
    std::string settingColumns;  // extra columns of the old SysSetting
    std::string personColumns;   // extra columns of the old Person
    size_t expectedWrites;
    int printPageHeader;         // in memory afterwards (starts at 7)
  };
  std::string allTen;
  for (const auto& u : kSysSettingUpgrades) allTen += std::string(", ") + u.column + " INTEGER";
  const Case cases[] = {
      {"current file", allTen, ", PMARKER1 REAL, PMARKER2 REAL, CountInputs TEXT", 0, 7},
      {"one setting missing", ", PrintPgHeader INTEGER, TestDefaultMode INTEGER, ReagentAlarmType"
       " INTEGER, IsOpenSoakTips INTEGER, IsOpenAjustHistogram INTEGER, IsKJQX INTEGER, SetSoakTimes"
       " INTEGER, SetSoakDays INTEGER, SoakDaysStartDate TEXT", ", PMARKER1 REAL, PMARKER2 REAL, CountInputs TEXT", 2, 7},
      {"columns differing in case are present", ", printpgheader INTEGER, testdefaultmode INTEGER,"
       " REAGENTALARMTYPE INTEGER, isopensoaktips INTEGER, isopenajusthistogram INTEGER, iskjqx INTEGER,"
       " setsoaktimes INTEGER, setsoakdays INTEGER, devicetesttimes INTEGER, soakdaysstartdate TEXT",
       ", pmarker1 REAL, pmarker2 REAL, countinputs TEXT", 0, 7},
      {"PMARKER1 without PMARKER2 is left as it is", allTen, ", PMARKER1 REAL, CountInputs TEXT", 0, 7},
      {"only the kept count inputs missing", allTen, ", PMARKER1 REAL, PMARKER2 REAL", 1, 7},
  };
  for (const auto& c : cases) {
    TempProgramFolder own;
    ClearRecentDbErrors();
    RawExec("create table SysSetting (SerialNum TEXT" + c.settingColumns + ");"
            "create table Person (SampleNo TEXT" + c.personColumns + ")");
    AppSettings.PrintPageHeader = 7;
    CADOConn conn;
    StatementLog log(conn);
    UpgradeSystemTables(conn);
    EXPECT_EQ(log.Writes().size(), c.expectedWrites) << c.name;
    EXPECT_TRUE(RecentDbErrors().empty()) << c.name;
    EXPECT_EQ(AppSettings.PrintPageHeader, c.printPageHeader) << c.name;
    conn.Disconnect();
  }
}

TEST_F(DataStoreTest, PersonWithOnlyPMarker2GetsNeitherColumnAndTheRefusalIsShown) {
  RawExec("create table SysSetting (SerialNum TEXT);create table Person (SampleNo TEXT, PMARKER2 REAL)");
  CADOConn conn;
  UpgradeSystemTables(conn);
  ClearRecentDbErrors();
  UpgradeSystemTables(conn);  // second start: settings now current, Person still refused
  EXPECT_EQ(RecentDbErrors().size(), 1u);
  EXPECT_EQ(RawScalar("select group_concat(name) from pragma_table_info('Person')"), "SampleNo,PMARKER2,CountInputs");
}

TEST_F(DataStoreTest, RefusedStatementsAreReportedAndTheUpgradeGoesOn) {
  // A view answers the column scan but refuses every ALTER and UPDATE.
  RawExec("create table Base (SerialNum TEXT); create view SysSetting as select * from Base;"
          "create table Person (SampleNo TEXT, PMARKER1 REAL, PMARKER2 REAL)");
  CADOConn conn;
  UpgradeSystemTables(conn);
  // Ten ALTER and ten UPDATE texts, each refused on its own; none stops the next.
  EXPECT_EQ(RecentDbErrors().size(), 20u);
}

// A restored backup from before the kept count inputs: the one upgrade the restore runs, as
// the start-up does, gives it the column, so the next kept count's row is taken.
TEST_F(DataStoreTest, AStoreWithoutTheKeptInputsColumnTakesAKeptCountAfterTheUpgrade) {
  ASSERT_TRUE(CreateDataStoreIfMissing());
  RawExec("alter table Person drop column CountInputs");
  CADOConn conn;
  UpgradeSystemTables(conn);
  EXPECT_EQ(conn.Execute("insert into Person (SampleNo, TestDate, TestTime, WBC, CountInputs) values "
                         "('3', '2026-12-09', '08:15:30', '- - -', 'time=08:15:30')"),
            1);
  EXPECT_TRUE(RecentDbErrors().empty()) << RecentDbErrors()[0];
  EXPECT_EQ(RawScalar("select CountInputs from Person where SampleNo='3'"), "time=08:15:30");
}

TEST_F(DataStoreTest, FirstSettingsLoad) {
  struct Case {
    const char* name;
    const char* rows;  // inserted into SysSetting(SerialNum, SLanguage)
    std::string serial;
    int language;
  };
  const Case cases[] = {
      {"row with values", "('QX-7', 2)", "QX-7", 2},
      {"language keeps its low byte", "('QX-8', 259)", "QX-8", 3},
      {"nulls leave the values", "(NULL, NULL)", "before", 4},
      {"no row leaves the values", "", "before", 4},
      {"only the first row counts", "('A', 1), ('B', 2)", "A", 1},
  };
  for (const auto& c : cases) {
    TempProgramFolder own;
    RawExec("create table SysSetting (SerialNum TEXT, SLanguage INTEGER)" +
            std::string(*c.rows ? ";insert into SysSetting values " + std::string(c.rows) : ""));
    AppSettings.SerialNumber = "before";
    AppSettings.LanguageIndex = 4;
    CADOConn conn;
    LoadFirstSettings(conn);
    EXPECT_EQ(AppSettings.SerialNumber, c.serial) << c.name;
    EXPECT_EQ(AppSettings.LanguageIndex, c.language) << c.name;
    EXPECT_FALSE(conn.RecordsetOpen());
  }
}

TEST_F(DataStoreTest, TheNewFilePassesItsOwnUpgradeUnchanged) {
  ASSERT_TRUE(CreateDataStoreIfMissing());
  CADOConn conn;
  StatementLog log(conn);
  UpgradeSystemTables(conn);
  EXPECT_TRUE(log.Writes().empty());
  // The new file's language is Chinese, which the Chinese edition shows as it is.
  AppSettings.ChineseEdition = 1;
  LoadFirstSettings(conn);
  EXPECT_EQ(AppSettings.LanguageIndex, 0);
  EXPECT_EQ(AppSettings.SerialNumber, "");
}

}  // namespace

namespace {

TEST_F(DataStoreTest, TheDefaultSettingsRowMatchesTheDeliveredOne) {
  ASSERT_TRUE(CreateDataStoreIfMissing());
  // The column list of the table is the one the code knows.
  CADOConn conn;
  RecordsetPtr& rs = conn.OpenRecordset("select * from SysSetting");
  ASSERT_EQ(rs->FieldCount(), 37);
  for (int i = 0; i < 37; ++i) EXPECT_EQ(rs->FieldName(i), kSysSettingColumns[i]) << i;
  conn.CloseRecordset();

  auto rowText = [] {
    std::string all;
    for (const char* c : kSysSettingColumns) all += (all.empty() ? "quote(" : " || ',' || quote(") + std::string(c) + ")";
    return RawScalar("select " + all + " from SysSetting");
  };
  const std::string before = rowText();
  EXPECT_EQ(conn.Execute("delete from SysSetting"), 1);
  EXPECT_EQ(conn.Execute(DefaultSettingsRowSql()), 1) << conn.LastError();
  EXPECT_EQ(rowText(), before);
}

}  // namespace

namespace {

TEST_F(DataStoreTest, TheGeneralGroupHasSoundNormalRanges) {
  ASSERT_TRUE(CreateDataStoreIfMissing());
  CADOConn conn;
  RecordsetPtr& rs = conn.OpenRecordset("Select * from NormalLimits where Kind=0");
  ASSERT_TRUE(HasRows(*rs));
  for (int i = 0; i < 20; ++i) {
    float low = -1, high = -1;
    ASSERT_TRUE(ReadField(*rs, 2 + 2 * i, low));
    ASSERT_TRUE(ReadField(*rs, 3 + 2 * i, high));
    EXPECT_GE(low, 0.0f) << rs->FieldName(2 + 2 * i);
    EXPECT_LT(low, high) << rs->FieldName(2 + 2 * i);
  }
  EXPECT_EQ(RawScalar("select count(*) from NormalLimits"), "1");
  EXPECT_EQ(RawScalar("select count(*) from PathologyLimits"), "0");
}

}  // namespace

TEST_F(DataStoreTest, TableColumnsComeFromTheSchemaWithoutReadingTheRows) {
  ASSERT_TRUE(CreateDataStoreIfMissing());
  CADOConn conn;
  StatementLog log(conn);
  ASSERT_EQ(conn.Execute("create table Odd (a integer, \"b c\" text, \"q\"\"x\" real)"), 1);
  ASSERT_EQ(conn.Execute("insert into Odd values (1, 'one', 1.5)"), 1);
  struct Case {
    const char* table;
    std::vector<std::string> columns;
  } cases[] = {
      {"Odd", {"a", "b c", "q\"x"}},
      {"NoSuchTable", {}},
      {"Users", {"UserName", "UserType", "Pwd"}},
  };
  for (const Case& c : cases) EXPECT_EQ(TableColumns(conn, c.table), c.columns) << c.table;
  // Person's columns in the table's order, the same the rows would show.
  const std::vector<std::string> person = TableColumns(conn, "Person");
  ASSERT_EQ(person.size(), 51u);
  for (int position : {0, 15, 24, 34, 49, 50}) EXPECT_EQ(person[position], ColumnAt("Person", position)) << position;
  for (const std::string& sql : log.All()) {
    EXPECT_EQ(sql.find("from Odd"), std::string::npos) << sql;
    EXPECT_EQ(sql.find("from Person"), std::string::npos) << sql;
  }
}

namespace {

// What a start tells of a store path it cannot use names, in each of the five languages, the path,
// the link's target and the system's reason, each once and in that order, and nothing else in
// their place; a path that is no link names no target.
TEST(StorePathTextTest, EachLanguageNamesThePathTheTargetAndTheReason) {
  const std::string path = "/opt/qx/Vantorium.mdb", target = "/mnt/lab%disk@1/Vantorium.mdb";
  const StorePath cases[] = {
      {StorePath::Kind::kUnusable, target, "No such file or directory"},
      {StorePath::Kind::kReadOnly, target, "Read-only file system"},
      {StorePath::Kind::kUnusable, "", "Is a directory"},
  };
  for (const StorePath& found : cases) {
    for (int language = 0; language < 5; ++language) {
      SCOPED_TRACE(found.reason + " " + std::to_string(language));
      const std::string text = StorePathText(language, path, found);
      const size_t p = text.find(path), r = text.find(found.reason);
      ASSERT_NE(p, std::string::npos) << text;
      ASSERT_NE(r, std::string::npos) << text;
      EXPECT_EQ(text.find(path, p + 1), std::string::npos) << text;
      if (found.target.empty()) {
        EXPECT_LT(p, r) << text;
        EXPECT_EQ(text.find('@'), std::string::npos) << text;
        continue;
      }
      const size_t t = text.find(found.target, p + path.size());
      ASSERT_NE(t, std::string::npos) << text;
      EXPECT_LT(t, r) << text;
    }
  }
}

}  // namespace
