// The delivery rows of counted results: states move on only by outcomes, and only the result of
// the row's own test time; the start names what an end left open, once, as the row says it.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>

#include "core/ado_conn.h"
#include "core/app_settings.h"
#include "core/data_store.h"
#include "core/result_delivery.h"
#include "core/db_errors.h"
#include "core/field_read.h"
#include "platform/ui/app.h"
#include "tests/support/io_faults.h"
#include "tests/support/program_display.h"
#include "tests/support/program_folder.h"
#include "tests/support/store_held.h"

namespace {

class ResultDeliveryTest : public ::testing::Test {
 protected:
  void SetUp() override { AppSettings.LanguageIndex = 1; }
  void TearDown() override { conn.Disconnect(); }

  // A counted result's row and its delivery row, as the save writes them.
  void Stored(const DeliveryKey& k, bool lis, bool print) {
    support::ExecSql("insert into Person(SampleNo, TestDate, TestTime, WBC) values('" + k.sampleNo + "','" +
                     k.testDate + "','" + k.testTime + "','6.03')");
    support::ExecSql(DeliveryRowSql(k, lis, print));
  }
  std::string States(const DeliveryKey& k) {
    return support::QueryText("select Lis || ',' || Print from ResultDelivery where SampleNo='" + k.sampleNo +
                              "' and TestDate='" + k.testDate + "'");
  }

  support::ScratchProgramFolder folder{"result_delivery"};
  CADOConn conn;
  const DeliveryKey two{"2", "2026-12-09", "08:15:30"};
};

TEST_F(ResultDeliveryTest, AStateMovesOnlyForwardsAndOnlyForItsOwnCount) {
  Stored(two, true, true);
  EXPECT_EQ(States(two), "1,1");
  struct Step {
    const char* name;
    DeliveryKey key;
    DeliveryChannel channel;
    DeliveryState state;
    bool moved;         // what the record says of itself
    const char* after;  // Lis,Print
  } steps[] = {
      {"the send starts", two, DeliveryChannel::Lis, DeliveryState::Handed, true, "2,1"},
      {"the report starts", two, DeliveryChannel::Print, DeliveryState::Handed, true, "2,2"},
      {"the LIS acknowledged", two, DeliveryChannel::Lis, DeliveryState::Done, true, "3,2"},
      {"a late hand-over changes nothing", two, DeliveryChannel::Lis, DeliveryState::Handed, false, "3,2"},
      {"an earlier count's outcome is not this one's", {"2", "2026-12-09", "08:10:00"}, DeliveryChannel::Print,
       DeliveryState::Done, false, "3,2"},
      {"another day's sample 2 is not this one", {"2", "2026-12-08", "08:15:30"}, DeliveryChannel::Print,
       DeliveryState::Done, false, "3,2"},
      {"a sample without a delivery row", {"4", "2026-12-09", "08:15:30"}, DeliveryChannel::Lis,
       DeliveryState::Handed, false, "3,2"},
      {"the report failed, told", two, DeliveryChannel::Print, DeliveryState::Failed, true, "3,4"},
  };
  for (const Step& s : steps) {
    EXPECT_EQ(MarkDelivery(conn, s.key, s.channel, s.state), s.moved) << s.name;
    EXPECT_EQ(States(two), s.after) << s.name;
  }
  // A delivery that was not wanted never becomes one.
  const DeliveryKey three{"3", "2026-12-09", "08:20:00"};
  Stored(three, false, true);
  EXPECT_FALSE(MarkDelivery(conn, three, DeliveryChannel::Lis, DeliveryState::Done));
  EXPECT_EQ(States(three), "0,1");
}

TEST_F(ResultDeliveryTest, TheStartNamesEachOpenDeliveryWithWhatIsKnown) {
  struct Case {
    const char* name;
    bool lis, print;
    DeliveryState lisTo, printTo;  // Queued: left as stored
    const char* named;             // "" when nothing is named
  } cases[] = {
      {"neither switched on", false, false, DeliveryState::Queued, DeliveryState::Queued, ""},
      {"both queued", true, true, DeliveryState::Queued, DeliveryState::Queued,
       "Sample 2 (2026-12-09 08:15:30) is stored, but when the program ended it was not sent to the LIS; not "
       "printed. Send or print it from the results as needed"},
      {"sent, no acknowledgement; printed", true, true, DeliveryState::Handed, DeliveryState::Done,
       "Sample 2 (2026-12-09 08:15:30) is stored, but when the program ended it was sent to the LIS and not "
       "acknowledged (check at the LIS whether it has it before sending it again). Send or print it from the "
       "results as needed"},
      {"acknowledged; half a report", true, true, DeliveryState::Done, DeliveryState::Handed,
       "Sample 2 (2026-12-09 08:15:30) is stored, but when the program ended it was handed to the printer and not "
       "known printed (look at the paper before printing it again). Send or print it from the results as needed"},
      {"print only, queued", false, true, DeliveryState::Queued, DeliveryState::Queued,
       "Sample 2 (2026-12-09 08:15:30) is stored, but when the program ended it was not printed. Send or print it "
       "from the results as needed"},
      {"both ended, one failed and told", true, true, DeliveryState::Failed, DeliveryState::Done, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    support::ExecSql("delete from Person; delete from ResultDelivery; delete from SysLog");
    Stored(two, c.lis, c.print);
    if (c.lisTo != DeliveryState::Queued) {
      MarkDelivery(conn, two, DeliveryChannel::Lis, DeliveryState::Handed);
      MarkDelivery(conn, two, DeliveryChannel::Lis, c.lisTo);
    }
    if (c.printTo != DeliveryState::Queued) {
      MarkDelivery(conn, two, DeliveryChannel::Print, DeliveryState::Handed);
      MarkDelivery(conn, two, DeliveryChannel::Print, c.printTo);
    }
    std::vector<OpenDelivery> named;
    EXPECT_EQ(NameOpenDeliveries(conn, 1, &named), c.named);
    const std::string logged = std::string(c.named).empty() ? "0" : "1";
    EXPECT_EQ(support::QueryText("select count(*) from SysLog where Result='" + std::string(c.named) + "'"),
              std::string(c.named).empty() ? "0" : "1");
    // A start cut off before the box was answered names it again, and logs it no second time,
    // whatever language it starts in.
    EXPECT_EQ(NameOpenDeliveries(conn, 1, nullptr), c.named);
    NameOpenDeliveries(conn, 3, nullptr);
    EXPECT_EQ(support::QueryText("select count(*) from SysLog"), logged);
    // The box answered: the next start names nothing.
    EXPECT_TRUE(DeliveriesNamed(conn, named));
    EXPECT_EQ(NameOpenDeliveries(conn, 1, nullptr), "");
  }
}

TEST_F(ResultDeliveryTest, AResultNoLongerStoredAsItWasIsNotNamed) {
  Stored(two, true, true);
  const DeliveryKey five{"5", "2026-12-09", "09:00:00"};
  Stored(five, true, false);
  ASSERT_EQ(OpenDeliveries(conn).size(), 2u);
  // Sample 2's row deleted from the results; sample 5 counted again (its row is the retest's,
  // stored by a program that kept no delivery row).
  support::ExecSql("delete from Person where SampleNo='2'");
  support::ExecSql("update Person set TestTime='09:05:00' where SampleNo='5'");
  bool ok = false;
  EXPECT_TRUE(OpenDeliveries(conn, &ok).empty());
  EXPECT_TRUE(ok);
}

TEST_F(ResultDeliveryTest, EveryLanguageNamesTheSampleAndEachPart) {
  OpenDelivery d{two, DeliveryState::Handed, DeliveryState::Queued};
  for (int language = 0; language < 5; ++language) {
    const std::string text = OpenDeliveryText(d, language);
    EXPECT_NE(text.find("2 (2026-12-09 08:15:30)"), std::string::npos) << language;
    EXPECT_NE(text.find("LIS"), std::string::npos) << language;
    EXPECT_FALSE(DeliveryUnrecordedReason(language).empty()) << language;
  }
  EXPECT_NE(OpenDeliveryText(d, 0), OpenDeliveryText(d, 4));
}

// A record the store refuses is told headed by what it means for the sample, in the operator's
// language: the hand-over's (the delivery did not go) and the outcome's, for the LIS and the report.
TEST_F(ResultDeliveryTest, ARefusedRecordIsToldWithItsSampleInEveryLanguage) {
  Stored(two, true, true);
  std::set<std::string> headings;
  for (int language = 0; language < 5; ++language) {
    AppSettings.LanguageIndex = language;
    for (DeliveryChannel channel : {DeliveryChannel::Lis, DeliveryChannel::Print}) {
      for (DeliveryState state : {DeliveryState::Handed, DeliveryState::Done}) {
        ClearRecentDbErrors();
        {
          support::IoFaults faults;
          faults.Add({sys::IoOp::Write, "Vantorium.mdb", 1, support::IoFaults::Error(EIO), -1});
          EXPECT_FALSE(MarkDeliveryHere(two, channel, state));
        }
        const std::vector<std::string> told = RecentDbErrors();
        ASSERT_FALSE(told.empty());
        const std::string& last = told.back();
        const size_t end = last.find('\n');
        ASSERT_NE(end, std::string::npos) << last;
        const std::string heading = last.substr(0, end);
        EXPECT_NE(heading.find("2026-12-09 08:15:30"), std::string::npos) << heading;
        headings.insert(heading);
      }
    }
  }
  // Each language, channel and step its own words.
  EXPECT_EQ(headings.size(), 20u);
  EXPECT_EQ(States(two), "1,1");
  AppSettings.LanguageIndex = 1;
}

// The screen's thread is the test's own: the framework is started on it.
class ResultDeliveryOnScreenTest : public ResultDeliveryTest {
 protected:
  void SetUp() override {
    ResultDeliveryTest::SetUp();
    ASSERT_TRUE(support::StartDisplayOnThisThread());
  }
  void TearDown() override {
    ui::Shutdown();
    ResultDeliveryTest::TearDown();
  }
};

// Another program holds the store while the print line's thread waits to record a report's
// hand-over. The record's wait holds no other writer: a write of the screen's thread made while
// the record meets the held store is refused for the held store itself, told as such, and not as
// a disk that does not answer; once the store is let go the record is made, and nothing of its
// wait is told. The thread's connection then waits for a held store as before the record: its
// next write, made while the store is held again, goes in once it is let go.
TEST_F(ResultDeliveryOnScreenTest, ARecordWaitingForAHeldStoreLeavesTheScreensWriteToMeetTheStoreItself) {
  Stored(two, true, true);
  ClearRecentDbErrors();
  std::optional<support::StoreHeldElsewhere> held(std::in_place);
  std::mutex m;
  std::condition_variable cv;
  bool met = false, recorded = false, heldAgain = false;
  bool marked = false, laterWritten = false;
  std::thread printLine([&] {
    // The record's tries run on the thread's connection: watched, it tells the test as soon as a
    // try (or a later write) meets the held store.
    std::string unopened;
    const std::shared_ptr<db::Connection> own = ThreadStoreConnection(&unopened);
    EXPECT_TRUE(own) << unopened;
    if (own) own->SetBusyWatch([&] {
      std::lock_guard<std::mutex> l(m);
      met = true;
      cv.notify_all();
    });
    marked = MarkDeliveryHere(two, DeliveryChannel::Print, DeliveryState::Handed);
    {
      std::unique_lock<std::mutex> l(m);
      recorded = true;
      met = false;
      cv.notify_all();
      cv.wait(l, [&] { return heldAgain; });
    }
    CADOConn later;
    laterWritten = later.Execute("update Person set Name='Ann' where SampleNo='2'") == 1;
    later.Disconnect();
    if (own) own->SetBusyWatch(nullptr);
  });
  // The bounds only keep a thread that never meets the store from hanging the test.
  const auto waitFor = [&](const std::function<bool()>& state) {
    std::unique_lock<std::mutex> l(m);
    return cv.wait_for(l, std::chrono::seconds(60), state);
  };
  EXPECT_TRUE(waitFor([&] { return met; }));
  // What the screen shows of its write: its own refusals, as a screen's diversion takes them.
  std::vector<std::string> told;
  bool made = true;
  {
    const DbErrorDiversion screenSees([&told](const std::string& text) { told.push_back(text); });
    CADOConn screen;
    made = screen.Execute("update Person set WBC='6.10' where SampleNo='2'") == 1;
  }
  held.reset();
  EXPECT_TRUE(waitFor([&] { return recorded; }));
  held.emplace();
  {
    std::lock_guard<std::mutex> l(m);
    heldAgain = true;
    cv.notify_all();
  }
  EXPECT_TRUE(waitFor([&] { return met; }));
  held.reset();
  printLine.join();

  EXPECT_FALSE(made);
  ASSERT_EQ(told.size(), 1u);
  EXPECT_NE(told[0].find("Not saved: another program (one that copies or views the data store) is using the data "
                         "store Vantorium.mdb"),
            std::string::npos)
      << told[0];
  EXPECT_EQ(told[0].find("disk does not answer"), std::string::npos) << told[0];
  EXPECT_EQ(support::QueryText("select WBC from Person where SampleNo='2'"), "6.03");
  EXPECT_TRUE(marked);
  EXPECT_EQ(States(two), "1,2");
  EXPECT_TRUE(laterWritten);
  EXPECT_EQ(support::QueryText("select Name from Person where SampleNo='2'"), "Ann");
  // The record's refusals while it waited were no refusal of it: none is told headed by the sample.
  for (const std::string& text : RecentDbErrors())
    EXPECT_EQ(text.find("sample 2 (2026-12-09 08:15:30)"), std::string::npos) << text;
}

TEST_F(ResultDeliveryTest, AStoreFromBeforeThemGetsTheTablesAtTheStart) {
  support::ExecSql("drop trigger ResultDeliveryFollowsKey; drop trigger ResultDeliveryGoesWithRow; "
                   "drop table ResultDelivery; drop table RetestEarlier");
  UpgradeSystemTables(conn);
  EXPECT_EQ(support::QueryText("select group_concat(name) from (select name from sqlite_master where name in "
                               "('ResultDelivery','RetestEarlier','ResultDeliveryOpen','ResultDeliveryFollowsKey',"
                               "'ResultDeliveryGoesWithRow') order by name)"),
            "ResultDelivery,ResultDeliveryFollowsKey,ResultDeliveryGoesWithRow,ResultDeliveryOpen,RetestEarlier");
  // A count's row is then stored with its delivery row, which goes with the row.
  Stored(two, true, false);
  EXPECT_EQ(States(two), "1,0");
  support::ExecSql("update Person set SampleNo='7' where SampleNo='2'");
  EXPECT_EQ(support::QueryText("select SampleNo from ResultDelivery"), "7");
  support::ExecSql("delete from Person");
  EXPECT_EQ(support::QueryText("select count(*) from ResultDelivery"), "0");
}

// The start asks for the open rows alone, through their index: a store keeps a delivery row per
// result for as long as the result, nearly all of them done with.
TEST_F(ResultDeliveryTest, TheStartReadsOnlyTheOpenRowsThroughTheirIndex) {
  const std::string plan = support::QueryPlan(kOpenDeliveriesSql);
  EXPECT_NE(plan.find("SCAN d USING INDEX ResultDeliveryOpen"), std::string::npos) << plan;
  // In the index's order: no sort of what was read.
  EXPECT_EQ(plan.find("TEMP B-TREE"), std::string::npos) << plan;
}

}  // namespace
