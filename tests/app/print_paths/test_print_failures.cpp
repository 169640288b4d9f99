// Every report that prints on a page printer, with a printing system that refuses the job, loses
// the queue or the server while the job goes out, takes the job into a stopped queue or holds it,
// or has no server, no queue or no default printer to begin with: each ends in the same notice
// (which report, why, the file it was kept in), told once and handed over at once, and keeps its
// document as a PDF. Every thermal print-out that did not go out whole is told the same way.
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/screens/sys_log_print.h"
#include "calibration/calibration_print.h"
#include "core/app_settings.h"
#include "history/history_output.h"
#include "measurement/result_courier.h"
#include "platform/print/printers.h"
#include "printing/print_line.h"
#include "printing/print_notice.h"
#include "printing/thermal_printer.h"
#include "qc/lj_chart_data.h"
#include "qc/lj_print.h"
#include "qc/xr_print.h"
#include "service/hidden_settings.h"
#include "tests/support/program_folder.h"

namespace {

enum class Trouble { Refuses, QueueLost, ServerLost, Stopped, Held, NoServer, NoQueue, NoDefault };

// The printing system in trouble. "Lab" is the one queue; the lost ones go at the job's submission.
class TroubledPrinting : public print::Spooler {
 public:
  explicit TroubledPrinting(Trouble t) : trouble_(t) {}
  std::vector<print::PrinterInfo> List() override {
    std::lock_guard<std::mutex> g(mu_);
    if (lost_ || trouble_ == Trouble::NoServer || trouble_ == Trouble::NoQueue) return {};
    return {{"Lab", "", "", trouble_ != Trouble::NoDefault, false}};
  }
  bool SetDefault(const std::string&, std::string*) override { return false; }
  int Submit(const std::string&, const std::string&, const std::string& title, const print::SubmitOptions&,
             std::string* error) override {
    std::lock_guard<std::mutex> g(mu_);
    titles_.push_back(title);
    if (trouble_ == Trouble::Stopped || trouble_ == Trouble::Held) return 90;  // taken, not printed
    if (trouble_ != Trouble::Refuses) lost_ = true;
    *error = trouble_ == Trouble::Refuses ? "printer is stopped" : "server-error-service-unavailable";
    return 0;
  }
  bool Reachable() override {
    std::lock_guard<std::mutex> g(mu_);
    return !(trouble_ == Trouble::NoServer || (trouble_ == Trouble::ServerLost && lost_));
  }
  // A stopped queue (its printer off or jammed) keeps the job pending; a held job waits as well.
  print::JobStatus Status(const std::string&, int) override {
    std::lock_guard<std::mutex> g(mu_);
    const std::string name = titles_.empty() ? "" : titles_.back();
    if (trouble_ == Trouble::Held) return {print::JobState::Held, false, 0, name};
    return {print::JobState::Pending, trouble_ == Trouble::Stopped, 0, name};
  }
  std::vector<std::string> Titles() {
    std::lock_guard<std::mutex> g(mu_);
    return titles_;
  }

 private:
  std::mutex mu_;
  Trouble trouble_;
  bool lost_ = false;
  std::vector<std::string> titles_;
};

// The notices told, as the operator would read them.
class Notices {
 public:
  Notices() {
    SetNotPrintedSink([this](const std::string& n) {
      std::lock_guard<std::mutex> g(mu_);
      told_.push_back(n);
      cv_.notify_all();
    });
  }
  ~Notices() { SetNotPrintedSink({}); }
  // The notices once there is one (the printer test page prints on a thread of its own).
  std::vector<std::string> Wait() {
    std::unique_lock<std::mutex> l(mu_);
    cv_.wait_for(l, std::chrono::seconds(30), [&] { return !told_.empty(); });
    return told_;
  }

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  std::vector<std::string> told_;
};

ReportSnapshot Sample() {
  ReportSnapshot s;
  s.sampleNo = "7";
  s.testDate = "2026-12-11";
  s.testTime = "09:30:00";
  return s;
}

qc::LjChartData ChartData() {
  qc::LjChartData d;
  d.fileNo = 2;
  d.runCount = 3;
  d.unitName = "City Lab";
  for (auto& v : d.values) v.assign(3, -1.0f);
  for (int i = 0; i < 3; ++i) {
    d.values[0][i] = 7.0f + 0.5f * i;
    d.shortDates.push_back("12-0" + std::to_string(i + 1));
    d.runTimes.push_back("2026-12-0" + std::to_string(i + 1) + " 09:00:00");
  }
  d.targets[0] = 7.5f;
  d.sds[0] = 0.5f;
  return d;
}

class PrintFailures : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = AppSettings;
    folder_ = std::make_unique<support::ScratchProgramFolder>("quorvex_print_failures");
    AppSettings.ProgramFolder = folder_->folder();
    AppSettings.LanguageIndex = 1;
    support::ExecSql("insert into Person(SampleNo,TestDate,TestTime,WBC) values('7','2026-12-11','09:30:00','7.2')");
  }
  void TearDown() override {
    print::SetSpooler(nullptr);
    ::unsetenv("QUORVEX_PRINT_DIR");
    folder_.reset();
    AppSettings = saved_;
  }
  std::unique_ptr<support::ScratchProgramFolder> folder_;
  AppSettingsValues saved_;
};

TEST_F(PrintFailures, EveryPageReportTellsWhyAndWhereItWent) {
  const sys::LocalTime now{2026, 12, 11, 10, 0, 0};
  history::PrintOrder order;
  order.printer = 1;
  order.settings.language = 1;
  order.printTime = now;
  struct Entry {
    const char* name;
    const char* title;     // of the page and of the job
    const char* sentence;  // the notice up to the reason
    std::function<void()> print;
  };
  const Entry entries[] = {
      {"test screen", "Test Report", "The report of sample 7 was not printed",
       [&] { measurement::PrintSampleReportJob(Sample(), order.settings, now, 1); }},
      {"results list", "Test Report", "The report of sample 7 was not printed",
       [&] {
         std::atomic<uint8_t> cancel{0};
         StoredSampleColumn c;
         c.sampleNo = "7";
         c.testDate = "2026-12-11";
         c.results[0] = "7.2";
         history::PrintStoredResults({c}, order, cancel);
       }},
      {"single view", "Test Report", "The report of sample 7 was not printed",
       [&] { history::PrintShownResult(Sample(), order); }},
      {"calibration factors", "Manual Calibration", "Manual Calibration was not printed",
       [&] {
         calibration::CalibrationPrintout p;
         p.language = 1;
         p.now = now;
         p.values = {"1.02", "0.98", "1.00", "1.10", "0.95", "1.00"};
         p.dates = std::vector<std::string>(6, "2026-12-01");
         calibration::PrintPage(p);
       }},
      {"calibration percents", "User Calibration", "User Calibration was not printed",
       [&] {
         calibration::CalibrationPrintout p;
         p.percents = true;
         p.language = 1;
         p.now = now;
         p.values = {"102", "98", "100", "110", "95"};
         p.dates = std::vector<std::string>(5, "2026-12-01");
         calibration::PrintPage(p);
       }},
      {"L-J", "L-J QC Graph(QC 2)", "L-J QC Graph(QC 2) was not printed",
       [&] { qc::PrintLjChartPage(ChartData(), 1, now, false); }},
      {"X-B", "X-B QC Graph", "X-B QC Graph was not printed", [&] { qc::PrintLjChartPage(ChartData(), 1, now, true); }},
      {"X-R", "X-R QC Graph(QC 2)", "X-R QC Graph(QC 2) was not printed",
       [&] {
         qc::XrPrintData d;
         d.fileNo = 2;
         d.unitName = "City Lab";
         qc::PrintXrChartPage(d, 1, now);
       }},
      {"system log", "Log", "Log was not printed",
       [&] {
         std::atomic<uint8_t> cancel{0};
         PrintSysLogGraphicsJob({{"2026-12-11", "09:00:00", "Startup", "Normal"}}, 1, now, cancel);
       }},
      {"printer test page", "Printer Test", "Printer Test was not printed",
       [&] { service::StartOutsidePrinterTest(service::MakeTestPageText(1, now)); }},
  };
  const struct {
    Trouble trouble;
    const char* name;
    const char* reason;
    bool submitted;  // the job reached the spooler (the others went to the PDF printer at once)
    const char* kept;
  } troubles[] = {
      {Trouble::Refuses, "refused", "the printer refused the job", true, "It was kept as "},
      {Trouble::QueueLost, "queue lost", "the printer queue was not found", true, "It was kept as "},
      {Trouble::ServerLost, "server lost", "the print server does not answer", true, "It was kept as "},
      {Trouble::Stopped, "queue stopped", "it waits in the printer queue (the printer is stopped or the job is held)",
       true, "A copy is kept as "},
      {Trouble::Held, "job held", "it waits in the printer queue (the printer is stopped or the job is held)", true,
       "A copy is kept as "},
      {Trouble::NoServer, "no server", "the print server does not answer", false, "It was kept as "},
      {Trouble::NoQueue, "no queue", "the printer queue was not found", false, "It was kept as "},
      {Trouble::NoDefault, "no default printer", "no default printer is set", false, "It was kept as "},
  };
  int run = 0;
  for (const auto& t : troubles) {
    for (const Entry& e : entries) {
      SCOPED_TRACE(std::string(e.name) + ", " + t.name);
      const std::string dir = folder_->folder() + "out" + std::to_string(++run) + "/";
      ::setenv("QUORVEX_PRINT_DIR", dir.c_str(), 1);
      TroubledPrinting printing(t.trouble);
      print::SetSpooler(&printing);
      Notices notices;
      e.print();
      // The whole job, not only its notice: after it, the job still asks about earlier jobs.
      ASSERT_TRUE(FinishPrintJobs(30000));
      const std::vector<std::string> told = notices.Wait();
      print::SetSpooler(nullptr);
      ASSERT_EQ(told.size(), 1u);
      const std::string head = std::string(e.sentence) + ": " + t.reason + ". " + t.kept;
      ASSERT_EQ(told[0].rfind(head, 0), 0u) << told[0];
      const std::string kept = told[0].substr(head.size());
      EXPECT_EQ(kept.rfind(dir, 0), 0u) << kept;
      EXPECT_EQ(std::filesystem::path(kept).extension(), ".pdf");
      EXPECT_TRUE(std::filesystem::exists(kept)) << kept;
      // The job's name on the server is its own: its title, then what it is of, when, and a mark.
      if (t.submitted) {
        ASSERT_EQ(printing.Titles().size(), 1u);
        EXPECT_EQ(printing.Titles()[0].rfind(std::string(e.title) + " ", 0), 0u) << printing.Titles()[0];
        EXPECT_NE(printing.Titles()[0].find(" #"), std::string::npos) << printing.Titles()[0];
        // A sample report's name carries its sample (every sample report has the same title).
        if (std::string(e.title) == "Test Report") {
          EXPECT_EQ(printing.Titles()[0].rfind("Test Report 7 ", 0), 0u) << printing.Titles()[0];
        }
      } else {
        EXPECT_TRUE(printing.Titles().empty());
      }
    }
  }
}

// The printer test page prints on a thread of its own which, after its notice, asks the printing
// system about the jobs handed over before. A spooler replaced while that look is under way: once
// the replacement has returned (and the old spooler is destroyed), the job never calls it again,
// and the program can wait for the whole job.
TEST_F(PrintFailures, AReplacedSpoolerIsNeverCalledByAJobStillLookingAtEarlierJobs) {
  const std::string dir = folder_->folder() + "held/";
  ::setenv("QUORVEX_PRINT_DIR", dir.c_str(), 1);
  std::filesystem::create_directories(dir);
  // An earlier report, handed to the queue and followed.
  const std::string earlier = dir + "Earlier_20261210_090000.pdf";
  { std::ofstream(earlier) << "%PDF-1.4\n"; }
  print::FollowedJob followed;
  followed.printer = "Lab";
  followed.jobId = 5;
  followed.title = "Earlier";
  followed.jobName = "Earlier 2026-12-10 09:00:00 #0000e5e5";
  ASSERT_TRUE(print::FollowKeptCopy(earlier, followed));

  // What the test sees of the old spooler; it outlives the spooler itself.
  struct Seen {
    std::mutex mu;
    std::condition_variable cv;
    bool told = false;       // the job's own notice has been told
    bool inside = false;     // the look after it is inside a call into the old spooler
    bool replaced = false;   // SetSpooler returned and the old spooler is gone
    bool calledInsideAtReplacement = false;
    int callsAfterGone = 0;
  } seen;
  // A queue that keeps its jobs (its printer is stopped). The first call of the look after the
  // notice holds until the spooler has been replaced (or 2 s, when the replacement waits for it).
  struct Held : print::Spooler {
    Seen& seen;
    std::map<int, std::string> names;  // the name each job was handed over with
    explicit Held(Seen& s, const std::string& earlierName) : seen(s) { names[5] = earlierName; }
    std::vector<print::PrinterInfo> List() override { return {{"Lab", "", "", true, false}}; }
    bool SetDefault(const std::string&, std::string*) override { return true; }
    int Submit(const std::string&, const std::string&, const std::string& name, const print::SubmitOptions&,
               std::string*) override {
      names[90] = name;
      return 90;
    }
    print::JobStatus Status(const std::string&, int id) override {
      const auto it = names.find(id);
      const std::string name = it == names.end() ? "" : it->second;
      Seen& s = seen;  // `this` may be gone once the hold ends
      std::unique_lock<std::mutex> l(s.mu);
      if (s.replaced) ++s.callsAfterGone;
      if (s.told && !s.inside) {
        s.inside = true;
        s.cv.notify_all();
        s.cv.wait_for(l, std::chrono::seconds(2), [&] { return s.replaced; });
        s.inside = false;
      }
      return {print::JobState::Pending, true, 0, name};
    }
  };
  auto held = std::make_unique<Held>(seen, followed.jobName);
  print::SetSpooler(held.get());
  struct Fine : print::Spooler {
    std::vector<print::PrinterInfo> List() override { return {{"Lab", "", "", true, false}}; }
    bool SetDefault(const std::string&, std::string*) override { return true; }
    int Submit(const std::string&, const std::string&, const std::string&, const print::SubmitOptions&,
               std::string*) override {
      return 91;
    }
  } fine;
  std::vector<std::string> told;
  SetNotPrintedSink([&](const std::string& n) {
    std::lock_guard<std::mutex> g(seen.mu);
    told.push_back(n);
    seen.told = true;
  });
  service::StartOutsidePrinterTest(service::MakeTestPageText(1, sys::LocalTime{2026, 12, 11, 10, 0, 0}));
  {
    std::unique_lock<std::mutex> l(seen.mu);
    ASSERT_TRUE(seen.cv.wait_for(l, std::chrono::seconds(30), [&] { return seen.inside; }));
  }
  std::thread replace([&] {
    print::SetSpooler(&fine);
    {
      std::lock_guard<std::mutex> g(seen.mu);
      seen.calledInsideAtReplacement = seen.inside;
    }
    held.reset();
    std::lock_guard<std::mutex> g(seen.mu);
    seen.replaced = true;
    seen.cv.notify_all();
  });
  const bool ended = FinishPrintJobs(30000);
  replace.join();
  SetNotPrintedSink({});
  print::SetSpooler(nullptr);
  EXPECT_TRUE(ended);
  EXPECT_FALSE(PrintJobsPending());
  EXPECT_FALSE(seen.calledInsideAtReplacement);
  EXPECT_EQ(seen.callsAfterGone, 0);
  // The page itself waits in the stopped queue, and so does the earlier report: each told once.
  ASSERT_EQ(told.size(), 2u);
  EXPECT_EQ(told[0].rfind("Printer Test was not printed: it waits in the printer queue", 0), 0u) << told[0];
  EXPECT_EQ(told[1], "Earlier was not printed: it waits in the printer queue (the printer is stopped or the job is "
                     "held). A copy is kept as " + earlier);
}

// A report taken by its queue is followed: when the job later stops, is held, ends unprinted, or
// the server no longer knows it (purged, or its number now names a job made after the numbers
// started again), the next print tells it once, naming the report and where its copy is.
TEST_F(PrintFailures, AJobThatFailsAfterHandOverIsToldAtTheNextPrint) {
  struct Queue : print::Spooler {
    std::mutex mu;
    std::map<int, print::JobStatus> status;  // a job not listed is unknown to the server
    std::map<int, std::string> names;        // the name each job was handed over with
    int next = 0;
    std::vector<print::PrinterInfo> List() override { return {{"Lab", "", "", true, false}}; }
    bool SetDefault(const std::string&, std::string*) override { return true; }
    int Submit(const std::string&, const std::string&, const std::string& name, const print::SubmitOptions&,
               std::string*) override {
      std::lock_guard<std::mutex> g(mu);
      ++next;
      names[next] = name;
      status[next] = {print::JobState::Pending, false, 1796000000 + next};
      return next;
    }
    // A job the test gives no name carries its own.
    print::JobStatus Status(const std::string&, int id) override {
      std::lock_guard<std::mutex> g(mu);
      const auto it = status.find(id);
      if (it == status.end()) return {};
      print::JobStatus st = it->second;
      if (st.name.empty()) st.name = names[id];
      return st;
    }
  };
  const char* waits = "it waits in the printer queue (the printer is stopped or the job is held). A copy is kept as ";
  const char* ended = "the job was cancelled or aborted in the printer queue. It was kept as ";
  // Whether a job the server no longer lists printed is not known: it is not called unprinted.
  const char* forgotten =
      "the print server no longer lists the job (it keeps no record of finished jobs, or lost it). A copy is kept "
      "as ";
  const int64_t made = 1796000001;  // job 1's creation time
  const struct {
    const char* name;
    bool known;  // the server still lists job 1
    print::JobStatus later;
    const char* told;  // after the sentence
  } cases[] = {
      {"job stopped", true, {print::JobState::Stopped, false, made}, waits},
      {"job held", true, {print::JobState::Held, false, made}, waits},
      {"queue stopped", true, {print::JobState::Pending, true, made}, waits},
      {"aborted", true, {print::JobState::Aborted, false, made}, ended},
      {"cancelled", true, {print::JobState::Cancelled, false, made}, ended},
      {"purged", false, {}, forgotten},
      {"numbers started again", true, {print::JobState::Completed, false, made + 86400, "Log 2026-12-12 #5eed0001"},
       forgotten},
  };
  const sys::LocalTime now{2026, 12, 11, 10, 0, 0};
  int run = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string dir = folder_->folder() + "later" + std::to_string(++run) + "/";
    ::setenv("QUORVEX_PRINT_DIR", dir.c_str(), 1);
    Queue queue;
    print::SetSpooler(&queue);
    std::mutex mu;
    std::vector<std::string> told;
    SetNotPrintedSink([&](const std::string& n) {
      std::lock_guard<std::mutex> g(mu);
      told.push_back(n);
    });
    ReportSettings st;
    st.language = 1;
    EXPECT_TRUE(measurement::PrintSampleReportJob(Sample(), st, now, 1));
    const std::vector<std::string> kept = [&] {
      std::vector<std::string> pdfs;
      for (const auto& f : std::filesystem::directory_iterator(dir))
        if (f.path().extension() == ".pdf") pdfs.push_back(f.path().string());
      return pdfs;
    }();
    ASSERT_EQ(kept.size(), 1u);  // the first report's copy, followed
    {
      std::lock_guard<std::mutex> g(queue.mu);
      if (c.known) queue.status[1] = c.later;
      else queue.status.erase(1);
    }
    EXPECT_TRUE(qc::PrintLjChartPage(ChartData(), 1, now, false));  // the next print reaches its queue
    EXPECT_TRUE(qc::PrintLjChartPage(ChartData(), 1, now, false));  // and the one after tells nothing again
    SetNotPrintedSink({});
    print::SetSpooler(nullptr);
    ASSERT_EQ(told.size(), 1u);
    const std::string sentence = c.told == forgotten ? "Whether the report of sample 7 printed could not be followed"
                                                      : "The report of sample 7 was not printed";
    EXPECT_EQ(told[0], sentence + ": " + c.told + kept[0]);
    EXPECT_TRUE(std::filesystem::exists(kept[0]));
  }
}

// A report that reaches its queue, and one on the PDF printer the operator chose, tell nothing.
TEST_F(PrintFailures, APrintedReportIsNotTold) {
  struct Takes : print::Spooler {
    std::vector<print::PrinterInfo> List() override { return {{"Lab", "", "", true, false}}; }
    bool SetDefault(const std::string&, std::string*) override { return true; }
    int Submit(const std::string&, const std::string&, const std::string&, const print::SubmitOptions&,
               std::string*) override {
      return 12;
    }
  } takes;
  const sys::LocalTime now{2026, 12, 11, 10, 0, 0};
  ::setenv("QUORVEX_PRINT_DIR", (folder_->folder() + "out/").c_str(), 1);
  for (const bool pdfChosen : {false, true}) {
    SCOPED_TRACE(pdfChosen ? "PDF printer chosen" : "queue");
    print::SetSpooler(&takes);
    if (pdfChosen) {
      ASSERT_TRUE(print::SetDefaultPrinter(print::kPdfPrinterName));
    }
    std::vector<std::string> told;
    SetNotPrintedSink([&](const std::string& n) { told.push_back(n); });
    EXPECT_TRUE(qc::PrintLjChartPage(ChartData(), 1, now, false));
    ReportSettings st;
    EXPECT_TRUE(measurement::PrintSampleReportJob(Sample(), st, now, 1));
    SetNotPrintedSink({});
    EXPECT_TRUE(told.empty()) << told.front();
    print::SetSpooler(nullptr);
  }
}

// Every thermal print-out, with the thermal printer taking nothing (unplugged, out of paper), with
// a line that takes every byte into its buffer but never passes them on (the printer stopped, or
// unplugged after the last write), and with one taking everything: the first two are told once,
// naming the print-out and why; the last tells nothing.
TEST_F(PrintFailures, EveryThermalPrintTellsWhenItDidNotGoOut) {
  enum class Line { TakesNothing, NeverDrains, Prints };
  struct Printer : ThermalOutput {
    Line line = Line::Prints;
    size_t Send(const uint8_t*, size_t len, int, bool* timedOut) override {
      *timedOut = line == Line::TakesNothing;
      return line == Line::TakesNothing ? 0 : len;
    }
    bool Drain(int) override { return line == Line::Prints; }
  } printer;
  const sys::LocalTime now{2026, 12, 11, 10, 0, 0};
  history::PrintOrder order;
  order.printer = 0;
  order.settings.language = 1;
  order.printTime = now;
  std::atomic<uint8_t> cancel{0};
  calibration::CalibrationPrintout factors;
  factors.language = 1;
  factors.now = now;
  factors.values = {"1.02", "0.98", "1.00", "1.10", "0.95", "1.00"};
  factors.dates = std::vector<std::string>(6, "2026-12-01");
  calibration::CalibrationPrintout percents = factors;
  percents.percents = true;
  qc::XrPrintData xr;
  xr.fileNo = 2;
  const struct {
    const char* sentence;
    std::function<void()> print;
  } entries[] = {
      {"The report of sample 7 was not printed",
       [&] { measurement::PrintSampleReportJob(Sample(), order.settings, now, 0); }},
      {"The report of sample 7 was not printed",
       [&] {
         StoredSampleColumn c;
         c.sampleNo = "7";
         c.testDate = "2026-12-11";
         c.results[0] = "7.2";
         history::PrintStoredResults({c}, order, cancel);
       }},
      {"The report of sample 7 was not printed", [&] { history::PrintShownResult(Sample(), order); }},
      {"Manual Calibration was not printed", [&] { calibration::PrintThermal(factors); }},
      {"User Calibration was not printed", [&] { calibration::PrintThermal(percents); }},
      {"L-J QC Graph(QC 2) was not printed", [&] { qc::PrintLjChartThermal(ChartData(), 1, now); }},
      {"X-B QC Graph was not printed", [&] { qc::PrintXbChartThermal(ChartData(), 1, 1, now); }},
      {"X-R QC Graph(QC 2) was not printed", [&] { qc::PrintXrChartThermal(xr, 1, now); }},
      {"Log was not printed",
       [&] { PrintSysLogTextJob({{"2026-12-11", "09:00:00", "Startup", "Normal"}}, 1, now, cancel); }},
      {"Printer Test was not printed", [&] { service::PrintInsidePrinterTest(service::MakeTestPageText(1, now)); }},
  };
  PrinterSetOutput(&printer);
  for (const auto& e : entries) {
    SCOPED_TRACE(e.sentence);
    for (const Line line : {Line::TakesNothing, Line::NeverDrains, Line::Prints}) {
      SCOPED_TRACE(static_cast<int>(line));
      PrinterResetState();
      PrinterSetWriteTimeout(0);
      printer.line = line;
      std::vector<std::string> told;
      SetNotPrintedSink([&](const std::string& n) { told.push_back(n); });
      e.print();
      SetNotPrintedSink({});
      if (line == Line::Prints) EXPECT_TRUE(told.empty()) << told.front();
      else
        EXPECT_EQ(told, std::vector<std::string>{std::string(e.sentence) +
                                                 ": the thermal printer did not take all of it (out of paper or not "
                                                 "connected)."});
    }
  }
  PrinterSetOutput(nullptr);
  PrinterResetState();
}

}  // namespace
