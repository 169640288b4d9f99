// A counted result's automatic report on the real print line against a thermal printer that
// takes its bytes slowly, that stops taking them, and with a store that refuses the record of
// its start: the result's delivery row says "handed to the printer" before the first byte and
// is ended only by the printer's taking the report whole or by the failure told; what a start
// would name if the program were killed at any moment is what the row says then.
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "core/ado_conn.h"
#include "core/app_settings.h"
#include "core/result_delivery.h"
#include "measurement/result_courier.h"
#include "platform/ui/app.h"
#include "printing/print_line.h"
#include "printing/print_notice.h"
#include "printing/thermal_printer.h"
#include "tests/support/held_printer.h"
#include "tests/support/open_delivery.h"
#include "tests/support/program_folder.h"

namespace {

using support::NamedAtStart;

const DeliveryKey kKey{"2", "2026-12-09", "08:15:30"};
const std::string kHanded =
    "Sample 2 (2026-12-09 08:15:30) is stored, but when the program ended it was handed to the printer and not known "
    "printed (look at the paper before printing it again). Send or print it from the results as needed";
const std::string kNotPrinted =
    "Sample 2 (2026-12-09 08:15:30) is stored, but when the program ended it was not printed. Send or print it from "
    "the results as needed";


std::string PrintState() { return support::QueryText("select Print from ResultDelivery"); }

class DeliveredReport : public ::testing::Test {
 protected:
  void SetUp() override {
    AppSettings.LanguageIndex = 1;
    support::ExecSql("insert into Person(SampleNo,TestDate,TestTime,WBC) values('2','2026-12-09','08:15:30','6.03')");
    support::ExecSql(DeliveryRowSql(kKey, false, true));
    SetNotPrintedSink([this](const std::string& n) {
      std::lock_guard<std::mutex> g(m_);
      told_.push_back(n);
    });
    PrinterSetOutput(&printer_);
  }
  void TearDown() override {
    printer_.Release(true);
    FinishPrintJobs(30000);
    PrinterSetOutput(nullptr);
    PrinterResetState();
    SetNotPrintedSink(nullptr);
  }
  void Queue() {
    ReportSnapshot sample;
    sample.sampleNo = kKey.sampleNo;
    sample.testDate = kKey.testDate;
    sample.testTime = kKey.testTime;
    ReportSettings settings;
    settings.language = 1;
    const sys::LocalTime now{2026, 12, 9, 8, 16, 0};
    ASSERT_TRUE(QueuePrintJob(ui::WindowHandle{}, [sample, settings, now] {
      measurement::PrintDeliveredReportJob(sample, settings, now, 0);
    }));
  }
  std::vector<std::string> Told() {
    std::lock_guard<std::mutex> g(m_);
    return told_;
  }

  support::ScratchProgramFolder folder{"delivered_report"};
  support::HeldPrinter printer_;
  std::mutex m_;
  std::vector<std::string> told_;
};

TEST_F(DeliveredReport, ReportIsDoneOnlyWhenThePrinterTookItWhole) {
  for (bool takes : {true, false}) {
    SCOPED_TRACE(takes ? "the printer takes it" : "the printer stops taking it");
    if (!takes) {
      support::ExecSql("update ResultDelivery set Print=1");
      printer_.Hold();
      PrinterResetState();
    }
    EXPECT_EQ(NamedAtStart(), kNotPrinted);  // queued: nothing went
    Queue();
    ASSERT_TRUE(printer_.WaitStarted());
    // Killed with the report in the printer's hands: not known printed.
    EXPECT_EQ(PrintState(), "2");
    EXPECT_EQ(NamedAtStart(), kHanded);
    printer_.Release(takes);
    ASSERT_TRUE(FinishPrintJobs(30000));
    EXPECT_EQ(PrintState(), takes ? "3" : "4");
    EXPECT_EQ(NamedAtStart(), "");
    if (takes) {
      EXPECT_FALSE(printer_.Bytes().empty());
      EXPECT_TRUE(Told().empty());
    } else {
      ASSERT_FALSE(Told().empty());
      EXPECT_EQ(Told().back().rfind("The report of sample 2 was not printed", 0), 0u) << Told().back();
    }
  }
}

TEST_F(DeliveredReport, AReportWhoseStartCannotBeRecordedIsNotPrintedAndIsTold) {
  support::ExecSql(
      "create trigger refuse before update on ResultDelivery begin select raise(abort, 'disk I/O error'); end");
  printer_.Release(true);
  Queue();
  ASSERT_TRUE(FinishPrintJobs(30000));
  EXPECT_EQ(printer_.Bytes(), "");
  EXPECT_EQ(PrintState(), "1");
  EXPECT_EQ(NamedAtStart(), kNotPrinted);  // true: nothing went
  ASSERT_EQ(Told().size(), 1u);
  EXPECT_EQ(Told()[0], "The report of sample 2 was not printed: its delivery could not be recorded in the data store.");
}

}  // namespace
