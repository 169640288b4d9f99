// Reports the print line still holds when the program ends (a print server that does not answer
// holds the one on its way past the end's wait): each is told then, and again at the next start,
// once; one waiting its turn never printed, one on its way may have, and a notice its own job tells
// after the end, with no screen left, is kept for the next start too.
#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "platform/print/printers.h"
#include "printing/print_line.h"
#include "printing/print_notice.h"

namespace {

// A job that holds the line until the test lets it go, then tells `late` (if any) as its own end.
struct Gate {
  std::mutex m;
  std::condition_variable cv;
  bool in = false, open = false;
  void Enter() {
    std::unique_lock<std::mutex> l(m);
    in = true;
    cv.notify_all();
    cv.wait(l, [&] { return open; });
  }
  bool WaitIn() {
    std::unique_lock<std::mutex> l(m);
    return cv.wait_for(l, std::chrono::seconds(60), [&] { return in; });
  }
  void Open() {
    std::lock_guard<std::mutex> l(m);
    open = true;
    cv.notify_all();
  }
};

class ReportsLeftAtEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/quorvex_left_at_end_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    root_ = tmpl;
    ::setenv("QUORVEX_PRINT_DIR", (root_ + "/out/").c_str(), 1);
    BeginNotices();
  }
  void TearDown() override {
    SetNotPrintedSink({});
    BeginNotices();
    ::unsetenv("QUORVEX_PRINT_DIR");
    std::filesystem::remove_all(root_);
  }
  // The program's end as it goes when its wait for the print line gave up: what the line held,
  // the notices still on their way to a screen, then the reports left.
  static std::vector<LeftPrintJob> End() {
    EXPECT_FALSE(FinishPrintJobs(0));
    std::vector<LeftPrintJob> left = LeavePrintJobs();
    LogUndeliveredNotices();
    TellReportsLeftAtEnd(left, 1, false);
    return left;
  }
  // The next start's look; what it told.
  static std::vector<std::string> NextStart() {
    BeginNotices();
    std::vector<std::string> told;
    SetNotPrintedSink([&](const std::string& n) { told.push_back(n); });
    TellReportsLeftByTheLastRun(1);
    SetNotPrintedSink({});
    return told;
  }
  std::string Note() const { return root_ + "/out/.reports_left"; }
  std::string root_;
};

TEST_F(ReportsLeftAtEnd, AReportWaitingItsTurnAtTheEndIsToldAtTheNextStartOnce) {
  Gate gate;
  // The start-up's look (no report of its own) is on its way and holds the line; sample 13's
  // report waits behind it.
  ASSERT_TRUE(QueuePrintJob(ui::WindowHandle{}, [&] { gate.Enter(); }));
  bool ran = false;
  ASSERT_TRUE(QueuePrintJob(ui::WindowHandle{}, [&] { ran = true; }, SampleReportWords({"13"}, 1)));
  ASSERT_TRUE(gate.WaitIn());
  const std::vector<LeftPrintJob> left = End();
  ASSERT_EQ(left.size(), 1u);
  EXPECT_FALSE(left[0].started);
  EXPECT_EQ(LeftReportNotice(left[0], 1),
            "The report of sample 13 was not printed: the program ended before its turn to print came.");
  // This run's own later looks leave the note to the next run.
  TellReportsLeftByTheLastRun(1);
  EXPECT_TRUE(std::filesystem::exists(Note()));
  gate.Open();
  ASSERT_TRUE(FinishPrintJobs());
  EXPECT_FALSE(ran);  // taken off the line at the end

  EXPECT_EQ(NextStart(), std::vector<std::string>{
                             "The report of sample 13 was not printed: the program ended before its turn to print "
                             "came."});
  EXPECT_FALSE(std::filesystem::exists(Note()));
  EXPECT_TRUE(NextStart().empty());  // told once
}

TEST_F(ReportsLeftAtEnd, AReportOnItsWayAtTheEndIsToldAsNotFollowedWithWhatItsOwnJobToldLater) {
  Gate gate;
  // Sample 12's report waits on a silent print server past the end's wait; 13's waits its turn.
  ASSERT_TRUE(QueuePrintJob(
      ui::WindowHandle{},
      [&] {
        gate.Enter();
        TellNotPrinted("The report of sample 12 was not printed: the print server does not answer. It was kept as "
                       "/out/Test_Report_20261201_090000.pdf");
      },
      SampleReportWords({"12"}, 1)));
  ASSERT_TRUE(QueuePrintJob(ui::WindowHandle{}, [] {}, SampleReportWords({"13"}, 1)));
  ASSERT_TRUE(gate.WaitIn());
  const std::vector<LeftPrintJob> left = End();
  ASSERT_EQ(left.size(), 2u);
  EXPECT_TRUE(left[0].started);
  EXPECT_EQ(LeftReportNotice(left[0], 1),
            "Whether the report of sample 12 printed could not be followed: the program ended while it was still on "
            "its way to the printer.");
  EXPECT_FALSE(left[1].started);
  // Its own job ends after the end: no screen is left, and its notice is not lost.
  gate.Open();
  ASSERT_TRUE(FinishPrintJobs());

  EXPECT_EQ(NextStart(), std::vector<std::string>{"3 reports were not printed, or could not be followed, when the "
                                                  "program last ended; each is told in the system log."});
  EXPECT_TRUE(NextStart().empty());
}

TEST(ReportsLeftAtEndTexts, InEachLanguage) {
  LeftPrintJob waiting{SampleReportWords({"13"}, 0), false}, onItsWay{SampleReportWords({"12"}, 0), true};
  const struct {
    int language;
    const char* waiting;
    const char* onItsWay;
    const char* many;
  } cases[] = {
      {0, "样本 13 的报告未打印：程序在轮到它打印之前结束。", "无法确定样本 12 的报告是否已打印：程序结束时它仍在发往打印机的途中。",
       "程序上次结束时有 3 份报告未打印或无法确定是否已打印，每一份都已记入系统日志。"},
      {1, "The report of sample 13 was not printed: the program ended before its turn to print came.",
       "Whether the report of sample 12 printed could not be followed: the program ended while it was still on its "
       "way to the printer.",
       "3 reports were not printed, or could not be followed, when the program last ended; each is told in the "
       "system log."},
      {2, "El informe de la muestra 13 no se imprimió: el programa terminó antes de que le llegara el turno de "
          "imprimirse.",
       "No se pudo seguir si el informe de la muestra 12 se imprimió: el programa terminó cuando aún iba camino de la "
       "impresora.",
       "3 informes no se imprimieron, o no se pudo seguir si se imprimieron, cuando el programa terminó la última "
       "vez; cada uno figura en el registro del sistema."},
      {3, "Le rapport de l'échantillon 13 n'a pas été imprimé\u00A0: le programme s'est terminé avant que son tour "
          "d'impression ne vienne.",
       "Impossible de suivre si le rapport de l'échantillon 12 a été imprimé\u00A0: le programme s'est terminé alors "
       "qu'il était encore en route vers l'imprimante.",
       "3 rapports n'ont pas été imprimés, ou leur impression n'a pas pu être suivie, quand le programme s'est "
       "terminé la dernière fois\u00A0; chacun figure dans le journal du système."},
      {4, "Звіт проби 13 не надруковано: програма завершилася раніше, ніж настала його черга друку.",
       "Не вдалося простежити, чи надруковано звіт проби 12: програма завершилася, коли він ще був на шляху до "
       "принтера.",
       "Звітів, не надрукованих або не простежених, коли програма востаннє завершилася: 3; кожен записано в "
       "системному журналі."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.language);
    waiting.words = SampleReportWords({"13"}, c.language);
    onItsWay.words = SampleReportWords({"12"}, c.language);
    EXPECT_EQ(LeftReportNotice(waiting, c.language), c.waiting);
    EXPECT_EQ(LeftReportNotice(onItsWay, c.language), c.onItsWay);
    EXPECT_EQ(LeftReportsNotice(3, c.language), c.many);
  }
}

}  // namespace
