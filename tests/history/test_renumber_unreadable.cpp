// A result renumbered while its raw-data files are there but cannot be read: the record may well
// be there, so the row keeps its number (and with it its histograms, once the files can be read
// again) instead of moving on as a result without any. A pair that is not there at all is a
// result without a record and moves alone.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <string>

#include "analyzer/raw_rewrite_queue.h"
#include "analyzer/raw_test_data.h"
#include "core/ado_conn.h"
#include "history/history_delete.h"
#include "tests/support/program_folder.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kDate = "2026-12-10";

std::string RecordOfSample(int n) {
  std::string r(analyzer::kRawDataRecordSize, '\0');
  for (size_t i = 0; i < r.size(); ++i) r[i] = static_cast<char>((n * 29 + i * 7) % 241);
  return r;
}

TEST(RenumberUnreadable, ARecordThatCannotBeReadKeepsTheRowUnderItsNumber) {
  enum class Put { Folder, Fifo, Away };
  struct Case {
    const char* name;
    const char* file;  // put out of reach of a read
    Put put;           // replaced by a folder or a FIFO (there, and no read answers) or taken away
    const char* outcome;
    const char* numbersAfter;
  };
  const Case cases[] = {
      {"the index cannot be read", "TDI.dat", Put::Folder, "failed", "2"},
      {"the data file cannot be read", "TD.dat", Put::Folder, "failed", "2"},
      {"a FIFO nobody writes stands for the index", "TDI.dat", Put::Fifo, "failed", "2"},
      {"no pair at all: a result without a record", "TDI.dat", Put::Away, "done", "9"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    support::ScratchProgramFolder folder{"quorvex_renumber_unreadable_"};
    const std::string dir = folder.folder();
    auto conn = std::make_unique<CADOConn>();
    const std::string record = RecordOfSample(2);
    ASSERT_EQ(analyzer::WriteRawRecord(dir, analyzer::RawDataKey(kDate, "2"),
                                       reinterpret_cast<const uint8_t*>(record.data())),
              analyzer::RawWrite::Written);
    ASSERT_EQ(conn->Execute(std::string("insert into Person (SampleNo, TestDate, WBC) values ('2', '") + kDate +
                            "', '5.0')"),
              1);
    const std::string path = folder.file(c.file), aside = path + ".aside";
    fs::rename(path, aside);
    if (c.put == Put::Folder) fs::create_directory(path);
    if (c.put == Put::Fifo) ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    if (c.put == Put::Away) fs::rename(folder.file("TD.dat"), folder.file("TD.dat.aside"));

    std::string why;
    const history::RenumberOutcome o = history::RenumberResult(
        *conn, dir, kDate, "2", "9",
        std::string("update Person set SampleNo='9' where SampleNo='2' and TestDate='") + kDate + "'", &why);
    analyzer::FinishRawRewrites();
    EXPECT_STREQ(o == history::RenumberOutcome::Done     ? "done"
                 : o == history::RenumberOutcome::Failed ? "failed"
                                                         : "silent",
                 c.outcome);
    EXPECT_EQ(support::QueryText("select group_concat(SampleNo) from Person"), c.numbersAfter);
    if (c.put != Put::Away) {
      EXPECT_NE(why.find("could not be read"), std::string::npos) << why;
      // The files back as they were: the row finds its own record under its number.
      fs::remove(path);
      fs::rename(aside, path);
      uint8_t back[analyzer::kRawDataRecordSize];
      ASSERT_TRUE(analyzer::ReadRawRecord(dir, analyzer::RawDataKey(kDate, "2"), back));
      EXPECT_EQ(std::string(reinterpret_cast<const char*>(back), sizeof back), record);
      EXPECT_FALSE(analyzer::ReadRawRecord(dir, analyzer::RawDataKey(kDate, "9"), back));
    }
    conn->Disconnect();
  }
}

}  // namespace
