// What the result history does on the screen's thread with the raw-data files while a delete's
// rewrite of TD.dat and TDI.dat is held by a disk that stopped answering: a read is answered from
// the pair as it stands (the rewrite's temporary files are not the pair yet), and what must wait
// for the rewrite (a write, or a read while the files are renamed) waits a few seconds at most,
// then is refused with nothing changed, and the operator is told that the program's disk does
// not answer.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "analyzer/raw_rewrite_queue.h"
#include "analyzer/raw_rewrite_wait.h"
#include "analyzer/raw_test_data.h"
#include "core/ado_conn.h"
#include "core/app_settings.h"
#include "history/history_delete.h"
#include "history/kept_recompute.h"
#include "history/view_compute.h"
#include "measurement/kept_limits.h"
#include "printing/report_fill.h"
#include "tests/support/held_io.h"
#include "tests/support/program_folder.h"

namespace {

constexpr const char* kDate = "2026-12-09";

// A record no other sample has: its bytes follow from the sample number (and are no float
// pattern the library could mind: the view only has to hand them on unchanged).
std::string RecordOfSample(int n) {
  std::string r(analyzer::kRawDataRecordSize, '\0');
  for (size_t i = 0; i < r.size(); ++i) r[i] = static_cast<char>((n * 37 + i * 11) % 251);
  return r;
}

bool EndsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

class RawFilesBusy : public ::testing::Test {
 public:
  void SetUp() override {
    // The report reads the raw files of the settings' program folder: this test's own, whatever
    // folder an earlier test's start-up left there.
    savedProgramFolder_ = AppSettings.ProgramFolder;
    AppSettings.ProgramFolder = dir;
    Fresh();
  }
  void TearDown() override {
    analyzer::FinishRawRewrites();
    if (conn_) conn_->Disconnect();
    AppSettings.ProgramFolder = savedProgramFolder_;
  }

  // Samples 1 to 3 stored, each with its own record, and nothing else.
  void Fresh() {
    analyzer::FinishRawRewrites();
    std::filesystem::remove(folder.file("TD.dat"));
    std::filesystem::remove(folder.file("TDI.dat"));
    conn_ = std::make_unique<CADOConn>();
    ASSERT_EQ(conn_->Execute("delete from Person"), 1);
    for (int n = 1; n <= 3; ++n) {
      const std::string record = RecordOfSample(n);
      ASSERT_EQ(analyzer::WriteRawRecord(dir, analyzer::RawDataKey(kDate, std::to_string(n)),
                                         reinterpret_cast<const uint8_t*>(record.data())),
                analyzer::RawWrite::Written);
      ASSERT_EQ(conn_->Execute("insert into Person (SampleNo, TestDate, WBC) values ('" + std::to_string(n) + "', '" +
                               kDate + "', '5.0')"),
                1);
    }
  }

  // Sample 1 is deleted as the results list deletes it: its row now, its record by the
  // rewrite queued on the worker.
  void DeleteSampleOne() {
    ASSERT_EQ(conn_->Execute(std::string("delete from Person where SampleNo='1' and TestDate='") + kDate + "'"), 1);
    analyzer::QueueRawRemoval(dir, {analyzer::RawDataKey(kDate, "1")});
  }

  // The view's reading of a stored result's histograms, as it loads them.
  history::LoadOutcome LoadView(const std::string& sampleNo, history::ViewCompute& vc) {
    history::ViewRow row;
    row.sampleNo = sampleNo;
    row.testDate = kDate;
    for (int i = 0; i < 20; ++i) row.units[i] = history::kDefaultUnits[i];
    const measurement::LimitPairs none{};
    return history::LoadStoredHistograms(vc, row, *conn_, dir, 50, none, none, false, 1);
  }

  // The report of a stored result, as the history's Print loads it.
  StoredSnapshot LoadReport(const std::string& sampleNo, ReportSnapshot* s) {
    StoredSampleColumn column;
    column.sampleNo = sampleNo;
    column.testDate = kDate;
    return LoadStoredSnapshot(*conn_, column, 1, s);
  }

  support::ScratchProgramFolder folder{"quorvex_raw_busy_"};
  const std::string dir = folder.folder();
  std::unique_ptr<CADOConn> conn_;
  std::string savedProgramFolder_;
};

TEST_F(RawFilesBusy, ScreenOperationsDuringAHeldRewriteAnswerWithinTheirWait) {
  struct Case {
    const char* name;
    sys::IoOp heldOp;
    const char* heldFile;  // the rewrite's operation on this file waits for the disk
    const char* outcome;   // what the operation gave
    // Runs the operation (on a thread of its own, as the screen's thread would run it) and
    // checks what it gave; after the rewrite has ended, checks what it left.
    std::function<void(RawFilesBusy&, std::string* outcome)> run;
    std::function<void(RawFilesBusy&)> after;
  };
  const Case cases[] = {
      {"the view reads a result's histograms while the copy is written", sys::IoOp::Write, "TDTemp.dat", "read",
       [](RawFilesBusy& t, std::string* outcome) {
         history::ViewCompute vc;
         const history::LoadOutcome o = t.LoadView("2", vc);
         *outcome = o == history::LoadOutcome::DiskSilent ? "silent" : vc.haveRaw ? "read" : "none";
         EXPECT_EQ(std::memcmp(&vc.histograms, RecordOfSample(2).data(), analyzer::kRawDataRecordSize), 0);
       },
       [](RawFilesBusy&) {}},
      {"the view reads while the rewritten files are renamed", sys::IoOp::Rename, "TDITemp.dat", "silent",
       [](RawFilesBusy& t, std::string* outcome) {
         history::ViewCompute vc;
         const history::LoadOutcome o = t.LoadView("2", vc);
         *outcome = o == history::LoadOutcome::DiskSilent ? "silent" : vc.haveRaw ? "read" : "none";
       },
       [](RawFilesBusy&) {}},
      // The history's Print loads the shown result's report on the screen's thread.
      {"the shown result's report is loaded while the rewritten files are renamed", sys::IoOp::Rename,
       "TDITemp.dat", "silent",
       [](RawFilesBusy& t, std::string* outcome) {
         ReportSnapshot s;
         const StoredSnapshot o = t.LoadReport("2", &s);
         *outcome = o == StoredSnapshot::Loaded        ? (s.histograms.present ? "read" : "none")
                    : o == StoredSnapshot::NoRow       ? "no row"
                    : o == StoredSnapshot::QueryFailed ? "query failed"
                                                       : "silent";
       },
       [](RawFilesBusy&) {}},
      {"the shown result's report is loaded while the copy is written", sys::IoOp::Write, "TDTemp.dat", "read",
       [](RawFilesBusy& t, std::string* outcome) {
         ReportSnapshot s;
         const StoredSnapshot o = t.LoadReport("2", &s);
         *outcome = o == StoredSnapshot::Loaded ? (s.histograms.present ? "read" : "none") : "not loaded";
         EXPECT_EQ(std::memcmp(s.histograms.wbc, RecordOfSample(2).data(), sizeof s.histograms.wbc), 0);
       },
       [](RawFilesBusy&) {}},
      {"a result renumbered while the copy is written", sys::IoOp::Write, "TDTemp.dat", "silent",
       [](RawFilesBusy& t, std::string* outcome) {
         std::string why;
         const history::RenumberOutcome o = history::RenumberResult(
             *t.conn_, t.dir, kDate, "2", "9",
             std::string("update Person set SampleNo='9' where SampleNo='2' and TestDate='") + kDate + "'", &why);
         *outcome = o == history::RenumberOutcome::DiskSilent ? "silent"
                    : o == history::RenumberOutcome::Done     ? "done"
                                                              : "failed";
       },
       [](RawFilesBusy& t) {
         // Nothing changed: the row keeps its number and its record, nothing stands under 9.
         EXPECT_EQ(support::QueryText("select group_concat(SampleNo) from (select SampleNo from Person order by SampleNo)"), "2,3");
         uint8_t back[analyzer::kRawDataRecordSize];
         ASSERT_TRUE(analyzer::ReadRawRecord(t.dir, analyzer::RawDataKey(kDate, "2"), back));
         EXPECT_EQ(std::string(reinterpret_cast<const char*>(back), sizeof back), RecordOfSample(2));
         EXPECT_FALSE(analyzer::ReadRawRecord(t.dir, analyzer::RawDataKey(kDate, "9"), back));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    std::string outcome;
    {
      support::HeldIo held([&c](sys::IoOp op, const std::string& path) {
        return op == c.heldOp && EndsWith(path, std::string("/") + c.heldFile);
      });
      DeleteSampleOne();
      ASSERT_TRUE(held.WaitHeld());
      // Bound in real time only so that an operation waiting for the held rewrite fails the
      // test rather than hanging it.
      EXPECT_TRUE(held.EndsWhileHeld([&] { c.run(*this, &outcome); }))
          << "the operation waited for the rewrite";
    }
    analyzer::FinishRawRewrites();
    EXPECT_EQ(outcome, c.outcome);
    c.after(*this);
    // The rewrite went on once the disk answered: sample 1's record is gone, the others stay.
    uint8_t back[analyzer::kRawDataRecordSize];
    EXPECT_FALSE(analyzer::ReadRawRecord(dir, analyzer::RawDataKey(kDate, "1"), back));
    ASSERT_TRUE(analyzer::ReadRawRecord(dir, analyzer::RawDataKey(kDate, "3"), back));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(back), sizeof back), RecordOfSample(3));
  }
}

TEST_F(RawFilesBusy, TheOperatorIsToldThatTheProgramsDiskDoesNotAnswerAndNothingChanged) {
  const char* const expected[5] = {
      "程序磁盘无应答，未作任何更改！",
      "The program's disk does not answer; nothing was changed!",
      "¡El disco del programa no responde; no se cambió nada!",
      "Le disque du programme ne répond pas ; rien n'a été modifié !",
      "Диск програми не відповідає; нічого не змінено!",
  };
  for (int l = 0; l < 5; ++l) {
    EXPECT_EQ(analyzer::RawFilesSilentText(l), expected[l]) << l;
    // A kept count that could not be computed for it says the same.
    EXPECT_EQ(history::KeptRecomputeFailureText(history::KeptRecompute::DiskSilent, l), expected[l]) << l;
  }
}

}  // namespace
