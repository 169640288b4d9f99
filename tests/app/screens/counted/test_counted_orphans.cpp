// The start-up's removal of raw records of no row on a store the program itself wrote: samples
// counted on the test screen over the board simulator, then the store's (SampleNo, TestDate)
// index damaged so that it misses rows of counted results. Every counted result keeps its record;
// only the record no row names goes.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "analyzer/raw_test_data.h"
#include "analyzer/sequences/raw_orphans.h"
#include "core/ado_conn.h"
#include "platform/db/connection.h"
#include "counted_results.h"
#include "measurement/screen/sample_test_screen.h"
#include "measurement/zentil_call.h"
#include "tests/measurement/screen/counted_sample.h"
#include "tests/support/damaged_index.h"
#include "tests/support/program_folder.h"

using boardsim::Profile;

namespace {

// Each row's raw record, by its key, the rows read from the table itself (the damaged index
// would hide some); a row without one fails the test.
std::map<std::string, std::string> RecordsOfRows(const std::string& dir, const std::string& where) {
  std::map<std::string, std::string> records;
  db::Connection c;
  EXPECT_TRUE(c.Open(DatabasePath()));
  for (auto rs = c.OpenRecordset("select SampleNo, TestDate from Person not indexed"); rs->IsOpen() && !rs->IsEOF(); rs->MoveNext()) {
    const std::string key = analyzer::RawDataKey(rs->Field(1).AsText(), rs->Field(0).AsText());
    uint8_t back[analyzer::kRawDataRecordSize];
    if (!analyzer::ReadRawRecord(dir, key, back)) ADD_FAILURE() << where << ": no record of " << key;
    else records[key] = std::string(reinterpret_cast<const char*>(back), sizeof back);
  }
  return records;
}

class CountedOrphans : public CountedSampleTest {};

TEST_F(CountedOrphans, AnIndexMissingCountedRowsTakesOnlyTheRecordOfNoRow) {
  measurement::SetZentilLibraryPath(std::string(QUORVEX_PROGRAM_DIR) + "/libZentil.so");
  {
    measurement::CSampleTest screen(nullptr);
    ASSERT_TRUE(d.RunScript([&] { screen.DoModal(); },
                            [&](ui::TestDriver& s) {
                              ASSERT_TRUE(WaitReady(s, screen));
                              for (Profile p : {Profile::Normal, Profile::Anaemic, Profile::Leukocytosis,
                                                Profile::Thrombocytopenic}) {
                                sim.SetProfile(p);
                                ASSERT_TRUE(CountOne(s, screen));
                              }
                              Leave(s, screen);
                            }));
  }
  const std::string dir = AppSettings.ProgramFolder;
  const std::map<std::string, std::string> counted = RecordsOfRows(dir, "after the counts");
  ASSERT_EQ(counted.size(), 4u);
  // A count cut off between its record and its row, on a day of no other count.
  const std::string orphan = analyzer::RawDataKey("2020-01-01", "9");
  const std::string record = counted::RecordOf(9);
  ASSERT_EQ(analyzer::WriteRawRecord(dir, orphan, reinterpret_cast<const uint8_t*>(record.data())),
            analyzer::RawWrite::Written);
  // The index misses samples 2 to 4.
  support::MakeIndexMissRows(DatabasePath(), "PersonBySample", "cast(SampleNo as integer) >= 2");
  ASSERT_NE(support::QueryText("pragma integrity_check").find("missing from index PersonBySample"), std::string::npos);
  ASSERT_EQ(support::QueryText("select count(*) from Person indexed by PersonBySample where SampleNo > ''"), "1");
  CADOConn conn;
  EXPECT_EQ(analyzer::RemoveOrphanRawRecords(conn, dir), 1);
  conn.Disconnect();
  EXPECT_EQ(RecordsOfRows(dir, "after the removal"), counted);
  uint8_t back[analyzer::kRawDataRecordSize];
  EXPECT_FALSE(analyzer::ReadRawRecord(dir, orphan, back));
}

}  // namespace
