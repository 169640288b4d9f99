// A counted sample whose save is held by a disk that does not answer, and the test screen closed
// meanwhile: by the program's end (the screen goes while the save is held, which ends as it goes),
// or by Exit (refused while the save is held, then pressed again once it has ended). The result is
// carried on without the screen: stored once, sent once on the real send path to a LIS that
// acknowledges (late), printed once on the print line (a printer that takes the report only after
// the screen has gone), and each of its delivery rows ends by its own outcome, so that a start
// afterwards names nothing.
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "core/lis_link_state.h"
#include "core/result_delivery.h"
#include "counted_sample.h"
#include "lis/auto_send.h"
#include "lis/lis_link.h"
#include "measurement/result_courier.h"
#include "platform/ui/app.h"
#include "printing/print_line.h"
#include "printing/thermal_printer.h"
#include "tests/support/held_io.h"
#include "tests/support/held_printer.h"
#include "tests/support/open_delivery.h"
#include "tools/lissim/server.h"

using namespace measurement;

namespace {

bool EndsWith(const std::string& s, const std::string& end) {
  return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

size_t Occurrences(const std::string& hay, const std::string& needle) {
  size_t n = 0;
  for (size_t at = hay.find(needle); !needle.empty() && at != std::string::npos; at = hay.find(needle, at + 1)) ++n;
  return n;
}

enum class End { ProgramEnd, Exit };

class DeliveriesOutliveScreen : public CountedSampleTest, public ::testing::WithParamInterface<End> {
 protected:
  void SetUp() override {
    CountedSampleTest::SetUp();
    Sql("delete from Person");
    Sql("delete from SysLog");
    Sql("update Statistic set SampleCountToday=0, SampleCountAll=0");
    Sql("update SysSetting set PrintInstant=1, Printer=0, PrintFormat=3, IsTransInstant=1, DormancyTime=0");
    // The report's row naming the sample, as the thermal printer is sent it.
    for (int n : {1, 2}) {
      support::HeldPrinter row;
      row.Release();
      PrinterSetOutput(&row);
      PrinterPrintText("No.: " + std::to_string(n) + std::string(16, ' '), 4, 1, 1);
      PrinterSetOutput(nullptr);
      numberRows_.push_back(row.Bytes());
    }
    PrinterSetOutput(&paper_);
    // A LIS that acknowledges each result a while after it came: the send is still on its way
    // when the screen goes.
    lissim::Behaviour late;
    late.delayMs = 700;
    lisHost_.SetDefault(late);
    ASSERT_TRUE(lisHost_.Start());
    LisLinkState.ServerAddress = "127.0.0.1";
    LisLinkState.ServerPort = lisHost_.Port();
    LisLinkState.NetworkReady = 1;
    LisLinkState.ApplyPending = 0;
    LisLinkState.LinkKind = 1;
    LisLinkState.Bidirectional = 0;
    lis::SetLisLinkPollMs(20);
    lis::StartLisThreads();
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (LisLinkState.LisConnected.load() != 1 && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_EQ(LisLinkState.LisConnected.load(), 1);
  }
  void TearDown() override {
    paper_.Release();
    // As the program ends: the courier, then the print line and the LIS's sends.
    TheResultCourier().Stop();
    FinishPrintJobs(30000);
    lis::StopLisThreads();
    lis::SetLisLinkPollMs(1000);
    lisHost_.Stop();
    PrinterSetOutput(nullptr);
    PrinterResetState();
    LisLinkState.LinkKind = 0;
    CountedSampleTest::TearDown();
  }
  // The results sent to the LIS, by sample number, in the order they came.
  std::vector<std::string> SentSamples() const {
    std::vector<std::string> out;
    for (const lissim::Received& m : lisHost_.Messages())
      if (m.type == "ORU^R01") out.push_back(m.Field("PID", 2));
    return out;
  }
  std::string Deliveries() {
    return Scalar("select group_concat(SampleNo || ':' || Lis || ',' || Print, ' ') from (select * from "
                  "ResultDelivery order by SampleNo)");
  }

  support::HeldPrinter paper_;
  lissim::Server lisHost_;
  std::vector<std::string> numberRows_;
};

TEST_P(DeliveriesOutliveScreen, AResultWhoseScreenClosedDuringItsSaveIsStoredSentAndPrintedOnce) {
  const End end = GetParam();
  auto screen = std::make_unique<CSampleTest>(nullptr);
  std::atomic<bool> gone{false};
  bool firstDelivered = false, held = false, savingWhileHeld = false, exitRefused = true, saveEnded = false;
  std::string printWhenGone;
  ASSERT_TRUE(RunUntilDeleted(screen, gone, [&](ui::TestDriver& s, CSampleTest& sc) {
    // Sample 1 on a printer that takes it at once: its deliveries end before the disk is held.
    paper_.Release();
    ASSERT_TRUE(CountOne(s, sc));
    firstDelivered = s.RunUntil([&] { return Deliveries() == "1:3,3"; }, 30000);
    // Sample 2's report waits at the printer until the screen has gone.
    paper_.Hold();
    support::HeldIo disk([](sys::IoOp op, const std::string& path) {
      return (op == sys::IoOp::Write || op == sys::IoOp::Sync) && EndsWith(path, "-wal");
    });
    sim.PressCountKey();
    held = disk.WaitHeld(30);
    if (!held) return;
    savingWhileHeld = s.RunUntil([&] { return sc.saving() && sc.ready(); }, 10000);
    if (end == End::ProgramEnd) {
      // The screen goes while its save is held; the disk answers as it waits for the save.
      ui::PostToUiThread([] { ui::PostQuitMessage(0); });
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      disk.Release();
    } else {
      ForcePress(s, sc, IDC_EXIT);
      s.RunUntil([] { return false; }, 200);
      exitRefused = !sc.IsEnded();
      disk.Release();
      saveEnded = s.RunUntil([&] { return !sc.saving(); }, 20000);
      // Left as soon as the buttons come back (the report printed): the LIS acknowledges later.
      paper_.Release();
      s.RunUntil([&] { return !sc.reportPrinting(); }, 30000);
      // The screen is deleted once its run returns: only `gone` is looked at then.
      s.Press(IDC_EXIT);
      s.Advance(1600);
    }
    for (int i = 0; i < 3000 && !gone; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }));
  if (screen && !gone) screen.reset();  // the script failed before the screen's end
  EXPECT_TRUE(firstDelivered);
  EXPECT_TRUE(held);
  EXPECT_TRUE(savingWhileHeld);
  EXPECT_TRUE(gone);
  if (end == End::Exit) {
    EXPECT_TRUE(exitRefused);
    EXPECT_TRUE(saveEnded);
  } else {
    // The screen has gone and the report is still at the printer: handed, not done.
    EXPECT_TRUE(paper_.WaitStarted());
    EXPECT_EQ(Scalar("select Print from ResultDelivery where SampleNo='2'"), "2");
    paper_.Release();
  }
  // The program's end: the courier, then the print line and the LIS's sends.
  TheResultCourier().Stop();
  ASSERT_TRUE(FinishPrintJobs(30000));
  lis::WaitAutomaticSends();
  EXPECT_EQ(Scalar("select count(*) from Person where SampleNo in ('1','2') and TestDate='" + Today() + "'"), "2");
  EXPECT_EQ(SentSamples(), (std::vector<std::string>{"1", "2"}));
  const std::string paper = paper_.Bytes();
  EXPECT_EQ(Occurrences(paper, numberRows_[0]), 1u);
  EXPECT_EQ(Occurrences(paper, numberRows_[1]), 1u);
  EXPECT_EQ(Scalar("select SampleCountToday from Statistic"), "2");
  // Each delivery ended by its outcome: the LIS's acknowledgement, the printer's taking it whole.
  EXPECT_EQ(Deliveries(), "1:3,3 2:3,3");
  EXPECT_EQ(support::NamedAtStart(), "");
  EXPECT_EQ(Scalar("select count(*) from SysLog"), "0") << Scalar("select group_concat(Result, ' | ') from SysLog");
}

INSTANTIATE_TEST_SUITE_P(Ends, DeliveriesOutliveScreen, ::testing::Values(End::ProgramEnd, End::Exit),
                         [](const ::testing::TestParamInfo<End>& info) {
                           return std::string(info.param == End::ProgramEnd ? "ProgramEnd" : "Exit");
                         });

}  // namespace

namespace {

using CountWithoutLisLink = CountedSampleTest;

// "Send after each count" on, with a link kind that is neither the serial line nor the network:
// nothing can take the result, so its delivery row does not wait for a send that every start
// would then name as never made.
TEST_F(CountWithoutLisLink, AResultIsNotQueuedForALinkThatCannotSendIt) {
  Sql("update SysSetting set IsTransInstant=1, PrintInstant=0");
  for (int kind : {2, 7}) {
    SCOPED_TRACE(kind);
    Sql("delete from Person");
    Sql("delete from ResultDelivery");
    LisLinkState.LinkKind = kind;
    CSampleTest screen(nullptr);
    ASSERT_TRUE(d.RunScript([&] { screen.DoModal(); },
                            [&](ui::TestDriver& s) {
                              ASSERT_TRUE(WaitReady(s, screen));
                              ASSERT_TRUE(CountOne(s, screen));
                              ASSERT_TRUE(s.RunUntil([&] { return !screen.saving(); }, 20000));
                              Leave(s, screen);
                            }));
    EXPECT_EQ(Scalar("select Lis || ',' || Print from ResultDelivery where SampleNo='1'"), "0,0");
    EXPECT_EQ(support::NamedAtStart(), "");
  }
  LisLinkState.LinkKind = 0;
}

}  // namespace
