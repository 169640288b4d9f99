// The report of a result the test screen's end hands on (the program ends while the result is
// saved) goes on the print line by its sample, as every report of the screen does: when the end's
// wait for the print line gives up with it still waiting its turn, it is told by its sample.
#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "counted_sample.h"
#include "platform/sys/event.h"
#include "platform/ui/app.h"
#include "printing/print_line.h"
#include "printing/thermal_printer.h"
#include "tests/support/held_io.h"

using namespace measurement;

namespace {

bool EndsWith(const std::string& s, const std::string& end) {
  return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

// The thermal printer's line, taking every byte.
class Sink : public ThermalOutput {
 public:
  size_t Send(const uint8_t*, size_t len, int, bool* timedOut) override {
    *timedOut = false;
    return len;
  }
};

class HandOffReportTest : public CountedSampleTest {
 protected:
  void SetUp() override {
    CountedSampleTest::SetUp();
    Sql("update SysSetting set PrintInstant=1, Printer=0, PrintFormat=3, IsTransInstant=0");
    PrinterSetOutput(&sink_);
  }
  void TearDown() override {
    blocker_.Set();
    FinishPrintJobs(30000);
    PrinterSetOutput(nullptr);
    PrinterResetState();
    CountedSampleTest::TearDown();
  }
  Sink sink_;
  sys::Event blocker_{true, false};
};

}  // namespace

TEST_F(HandOffReportTest, AReportHandedOnAtTheScreensEndAndLeftWaitingIsToldByItsSample) {
  auto screen = std::make_unique<CSampleTest>(nullptr);
  std::atomic<bool> gone{false};
  bool held = false, saving = false, ended = false;
  ASSERT_TRUE(RunUntilDeleted(screen, gone, [&](ui::TestDriver& s, CSampleTest& sc) {
    ASSERT_TRUE(CountOne(s, sc));
    ASSERT_TRUE(FinishPrintJobs(30000));  // sample 1's report is out
    support::HeldIo disk([](sys::IoOp op, const std::string& path) {
      return (op == sys::IoOp::Write || op == sys::IoOp::Sync) && EndsWith(path, "-wal");
    });
    sim.PressCountKey();
    held = disk.WaitHeld(30);
    if (!held) return;
    saving = s.RunUntil([&] { return sc.saving() && sc.ready(); }, 10000);
    // Another report is on its way to a printer that does not take it (a print server that
    // does not answer): what is handed on after it waits its turn.
    QueuePrintJob(ui::WindowHandle{}, [this] { blocker_.Wait(); },
                  ReportWords{"The report of sample 99 was not printed", ""});
    // The program ends (a signal, the display gone); the disk answers some time later.
    ui::PostToUiThread([] { ui::PostQuitMessage(0); });
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    disk.Release();
    for (int i = 0; i < 3000 && !gone; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ended = gone;
  }));
  if (screen && !gone) screen.reset();
  ASSERT_TRUE(held);
  EXPECT_TRUE(saving);
  ASSERT_TRUE(ended);
  // The end's wait for the print line gives up: what is left is told by its words.
  const std::vector<LeftPrintJob> left = LeavePrintJobs();
  std::vector<std::string> told;
  for (const LeftPrintJob& job : left) told.push_back(std::string(job.started ? "on its way: " : "waiting: ") + job.words.notPrinted);
  EXPECT_EQ(told, (std::vector<std::string>{"on its way: The report of sample 99 was not printed",
                                            "waiting: The report of sample 2 was not printed"}));
}
