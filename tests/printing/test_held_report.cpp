// A page report held on the print line by a folder of PDF copies that does not answer (a frozen
// file system): once the folder answers, the report is told with what held it, the folder named,
// before the reason it did not reach a printer.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "platform/print/page_device.h"
#include "platform/print/printers.h"
#include "platform/sys/clock.h"
#include "printing/print_line.h"
#include "printing/print_notice.h"
#include "tests/support/stalled_file.h"

namespace {

// A machine whose print server does not answer: the PDF printer stands in.
struct NoServer : print::Spooler {
  std::vector<print::PrinterInfo> List() override { return {}; }
  bool SetDefault(const std::string&, std::string*) override { return false; }
  int Submit(const std::string&, const std::string&, const std::string&, const print::SubmitOptions&,
             std::string*) override {
    return 0;
  }
  bool Reachable() override { return false; }
};

TEST(HeldReport, AReportHeldByASilentFolderOfCopiesIsToldAsHeldByItInEachLanguage) {
  sys::Clock::UseManual(sys::LocalTime{2026, 12, 1, 9, 0, 0});
  char tmpl[] = "/tmp/quorvex_held_report_XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  const std::string dir = std::string(tmpl) + "/held/";
  ::setenv("QUORVEX_PRINT_DIR", dir.c_str(), 1);
  NoServer server;
  print::SetSpooler(&server);
  std::mutex m;
  std::vector<std::string> told;
  SetNotPrintedSink([&](const std::string& n) {
    std::lock_guard<std::mutex> g(m);
    told.push_back(n);
  });
  const auto pdfAt = [&](int second) {
    char name[64];
    std::snprintf(name, sizeof name, "Specimen_20261201_0900%02d.pdf", second);
    return dir + name;
  };
  // The clock stands at 09:00:00 + 5 s per case before it: each report's copy is named so.
  const struct {
    const char* name;
    int language;
    bool held;
    std::string want;
  } cases[] = {
      {"zh", 0, true,
       "样本 12 的报告未打印：PDF 副本文件夹 " + dir + " 未及时响应；打印服务器无响应。已保存为 " + pdfAt(0)},
      {"en", 1, true,
       "The report of sample 12 was not printed: the folder of the PDF copies " + dir +
           " did not answer in time; the print server does not answer. It was kept as " + pdfAt(5)},
      {"es", 2, true,
       "El informe de la muestra 12 no se imprimió: la carpeta de las copias PDF " + dir +
           " no respondió a tiempo; el servidor de impresión no responde. Se guardó como " + pdfAt(10)},
      {"fr", 3, true,
       "Le rapport de l'échantillon 12 n'a pas été imprimé\u00A0: le dossier des copies PDF " + dir +
           " n'a pas répondu à temps\u00A0; le serveur d'impression ne répond pas. Il a été conservé sous " +
           pdfAt(15)},
      {"uk", 4, true,
       "Звіт проби 12 не надруковано: папка PDF-копій " + dir +
           " не відповіла вчасно; сервер друку не відповідає. Його збережено як " + pdfAt(20)},
      // A folder that answers within the time holds nothing: only why no printer took it.
      {"en, answered in time", 1, false,
       "The report of sample 12 was not printed: the print server does not answer. It was kept as " + pdfAt(25)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    {
      std::lock_guard<std::mutex> g(m);
      told.clear();
    }
    support::StalledFile stall(dir);
    ASSERT_TRUE(stall.Ready());
    const int l = c.language;
    ASSERT_TRUE(QueuePrintJob(ui::WindowHandle{}, [l] {
      print::JobResult job;
      {
        print::PageDevice dev;
        if (dev.StartDoc("Specimen") <= 0) return;
        dev.StartPage();
        dev.Dc().TextOut(100, 100, "Specimen");
        dev.EndPage();
        dev.EndDoc();
        job = dev.Result();
      }
      FinishPageJob(SampleReportWords({"12"}, l), job, l);
    }));
    // The report's thread waits on the folder; nothing is told meanwhile.
    ASSERT_TRUE(stall.WaitForAWaiter(30000));
    EXPECT_TRUE(PrintJobsPending());
    sys::Clock::Advance(c.held ? print::kFolderAnswerMs : print::kFolderAnswerMs - 1);
    {
      std::lock_guard<std::mutex> g(m);
      EXPECT_TRUE(told.empty());
    }
    stall.Release();
    ASSERT_TRUE(FinishPrintJobs());
    if (!c.held) sys::Clock::Advance(1);
    std::lock_guard<std::mutex> g(m);
    EXPECT_EQ(told, std::vector<std::string>{c.want});
  }
  SetNotPrintedSink({});
  print::SetSpooler(nullptr);
  ::unsetenv("QUORVEX_PRINT_DIR");
  std::filesystem::remove_all(tmpl);
  sys::Clock::UseReal();
}

}  // namespace
