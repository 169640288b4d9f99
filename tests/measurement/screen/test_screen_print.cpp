// Printing from the test screen: the count's automatic report and the Print button, on the
// thermal printer and on the page printer; the buttons while a report prints and after it.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>

#include "analyzer/command_catalogue.h"
#include "analyzer/frame.h"
#include "controls/caption_fit.h"
#include "core/layout.h"
#include "counted_sample.h"
#include "measurement/screen/sample_test_screen_texts.h"
#include "platform/print/printers.h"
#include "printing/print_hint_dlg.h"
#include "printing/print_notice.h"
#include "printing/thermal_printer.h"
#include "tests/support/board_took.h"
#include "tests/support/held_printer.h"
#include "tests/support/program_display.h"
#include "tools/printersim/server.h"

using namespace measurement;

namespace {

using support::HeldPrinter;

// What the driver sends for one row.
class RowRecorder : public ThermalOutput {
 public:
  std::string bytes;
  size_t Send(const uint8_t* data, size_t len, int, bool* timedOut) override {
    bytes.append(reinterpret_cast<const char*>(data), len);
    *timedOut = false;
    return len;
  }
};
std::string RowBytes(const std::string& row) {
  RowRecorder r;
  PrinterSetOutput(&r);
  PrinterPrintText(row, 4, 1, 1);
  PrinterSetOutput(nullptr);
  return r.bytes;
}

// The notice as logged from the message line's form of it, whose path goes on lines of its own.
std::string AsLogged(const std::string& shown) {
  const size_t at = shown.find('\n');
  if (at == std::string::npos) return shown;
  std::string out = shown.substr(0, at) + " ";
  for (size_t i = at + 1; i < shown.size(); ++i)
    if (shown[i] != '\n') out += shown[i];
  return out;
}

size_t Count(const std::string& hay, const std::string& needle) {
  size_t n = 0;
  for (size_t at = hay.find(needle); at != std::string::npos; at = hay.find(needle, at + 1)) ++n;
  return n;
}

class ScreenPrint : public CountedSampleTest {
 protected:
  void TearDown() override {
    PrinterSetOutput(nullptr);
    PrinterResetState();
    CountedSampleTest::TearDown();
  }
  static bool HintShown(ui::TestDriver& s) {
    bool shown = false;
    s.RunUntil([&] {
      ui::Window* w = s.Find(IDC_PRINT_HINT_TEXT);
      shown = w != nullptr && w->IsWindowVisible();
      return true;
    });
    return shown;
  }
};

TEST_F(ScreenPrint, CountPrintsOnTheThermalPrinterAndTheButtonPrintsTheEditedPatient) {
  Sql("update SysSetting set PrintInstant=1, Printer=0, PrintFormat=3, UnitName='Lab'");
  const std::string numberRow = RowBytes("No.: 1" + std::string(11, ' ') + "     ");
  const std::string zoeRow = RowBytes("Name: Zoe");
  HeldPrinter printer;
  PrinterSetOutput(&printer);
  CSampleTest screen(nullptr);
  bool printingAfterCount = false, hintWhilePrinting = false, hintAfter = true;
  std::vector<bool> whilePrinting, after;
  ASSERT_TRUE(d.RunScript([&] { screen.DoModal(); },
                          [&](ui::TestDriver& s) {
                            ASSERT_TRUE(WaitReady(s, screen));
                            ASSERT_TRUE(CountOne(s, screen));
                            ASSERT_TRUE(s.RunUntil([&] { return printer.Started(); }, 5000));
                            printingAfterCount = screen.reportPrinting();
                            hintWhilePrinting = HintShown(s);
                            for (int id : {IDC_MODE, IDC_RETEST, IDC_PROFILE, IDC_PRINT, IDC_EXIT, IDC_SERVICE})
                              whilePrinting.push_back(s.Enabled(id));
                            printer.Release();
                            ASSERT_TRUE(s.RunUntil([&] { return !screen.reportPrinting(); }, 60000));
                            for (int id : {IDC_MODE, IDC_RETEST, IDC_PROFILE, IDC_PRINT, IDC_EXIT, IDC_SERVICE})
                              after.push_back(s.Enabled(id));
                            hintAfter = HintShown(s);
                            // The patient is named after the count; Print reads the row again.
                            Sql("update Person set Name='Zoe' where SampleNo='1'");
                            s.Press(IDC_PRINT);
                            ASSERT_TRUE(s.RunUntil([&] { return !screen.reportPrinting(); }, 60000));
                            screen.WaitForPrintJob(30000);
                            Leave(s, screen);
                          }));
  EXPECT_TRUE(printingAfterCount);
  EXPECT_TRUE(hintWhilePrinting);
  EXPECT_FALSE(hintAfter);
  EXPECT_EQ(whilePrinting, std::vector<bool>(6, false));
  EXPECT_EQ(after, std::vector<bool>(6, true));
  const std::string bytes = printer.Bytes();
  EXPECT_EQ(Count(bytes, std::string("\x1bU\x01", 3)), 2u) << "two reports";
  EXPECT_EQ(Count(bytes, numberRow), 2u);
  EXPECT_EQ(Count(bytes, zoeRow), 1u) << "only the second report knows the name";
}

// A report held on its way out while the next sample is counted: a thermal printer that takes
// nothing until the test lets it, and a print server that takes the connection and never answers
// (a loopback socket that listens and reads nothing). The board's frames are read, the next
// sample counts and its report goes behind the held one; both come out, or are told with the
// reason that held them and their files kept, once the hold ends.
TEST_F(ScreenPrint, AHeldReportHoldsNeitherTheBoardNorTheNextCount) {
  for (const bool silentServer : {false, true}) {
    SCOPED_TRACE(silentServer ? "print server silent" : "thermal printer held");
    Sql("delete from Person");
    Sql("delete from SysLog");
    HeldPrinter printer;
    int server = -1;
    const std::string dir = (folder_ / "held").string() + "/";
    if (silentServer) {
      server = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
      ASSERT_GE(server, 0);
      sockaddr_in addr{};
      addr.sin_family = AF_INET;
      addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      socklen_t len = sizeof addr;
      ASSERT_EQ(::bind(server, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
      ASSERT_EQ(::listen(server, 64), 0);
      ASSERT_EQ(::getsockname(server, reinterpret_cast<sockaddr*>(&addr), &len), 0);
      ::setenv("CUPS_SERVER", ("127.0.0.1:" + std::to_string(ntohs(addr.sin_port))).c_str(), 1);
      ::setenv("QUORVEX_PRINT_DIR", dir.c_str(), 1);
      print::SetSpooler(nullptr);
      print::SetCupsTimeoutMs(500);
      Sql("update SysSetting set PrintInstant=1, Printer=1, PrintFormat=1, UnitName='Lab'");
    } else {
      PrinterSetOutput(&printer);
      Sql("update SysSetting set PrintInstant=1, Printer=0, PrintFormat=3, UnitName='Lab'");
    }
    CSampleTest screen(nullptr);
    bool first = false, second = false, firstHeldAtSecond = false;
    ASSERT_TRUE(d.RunScript([&] { screen.DoModal(); },
                            [&](ui::TestDriver& s) {
                              const HeldPrinter::ReleaseAtEnd releaseAtEnd{printer};
                              ASSERT_TRUE(WaitReady(s, screen));
                              first = CountOne(s, screen);
                              if (!silentServer) { ASSERT_TRUE(s.RunUntil([&] { return printer.Started(); }, 5000)); }
                              second = CountOne(s, screen);
                              firstHeldAtSecond = silentServer || printer.Bytes().empty();
                              printer.Release();
                              ASSERT_TRUE(s.RunUntil([&] { return !screen.reportPrinting(); }, 60000));
                              ASSERT_TRUE(screen.WaitForPrintJob(30000));
                              Leave(s, screen);
                            }));
    if (silentServer) {
      ::close(server);
      ::unsetenv("CUPS_SERVER");
      ::unsetenv("QUORVEX_PRINT_DIR");
      print::SetCupsTimeoutMs(0);
    }
    PrinterSetOutput(nullptr);
    EXPECT_TRUE(first);
    EXPECT_TRUE(second);
    EXPECT_TRUE(firstHeldAtSecond);
    EXPECT_EQ(Scalar("select count(*) from Person where WBC is not null"), "2");
    if (silentServer) {
      for (const char* n : {"1", "2"}) {
        const std::string notice = std::string("The report of sample ") + n +
                                   " was not printed: the print server does not answer. It was kept as " + dir;
        EXPECT_EQ(Scalar("select count(*) from SysLog where Result like '" + notice + "%.pdf'"), "1") << n;
      }
    } else {
      const std::string bytes = printer.Bytes();
      const size_t one = bytes.find(RowBytes("No.: 1" + std::string(11, ' ') + "     "));
      const size_t two = bytes.find(RowBytes("No.: 2" + std::string(11, ' ') + "     "));
      EXPECT_EQ(Count(bytes, std::string("\x1bU\x01", 3)), 2u) << "two reports";
      ASSERT_NE(one, std::string::npos);
      ASSERT_NE(two, std::string::npos);
      EXPECT_LT(one, two) << "in the order of their counts";
    }
  }
}

TEST_F(ScreenPrint, TheRinseAfterACountWaitsForItsReport) {
  Sql("update SysSetting set PrintInstant=1, Printer=0, PrintFormat=1, AutoCleanTime=1");
  HeldPrinter printer;
  PrinterSetOutput(&printer);
  CSampleTest screen(nullptr);
  bool boxAtCountEnd = true;
  std::string question;
  ASSERT_TRUE(d.RunScript([&] { screen.DoModal(); },
                          [&](ui::TestDriver& s) {
                            ASSERT_TRUE(WaitReady(s, screen));
                            ASSERT_TRUE(CountOne(s, screen));
                            ASSERT_TRUE(s.RunUntil([&] { return printer.Started(); }, 5000));
                            s.RunUntil([&] { return false; }, 300);
                            boxAtCountEnd = s.MessageBox() != nullptr;
                            printer.Release();
                            ASSERT_TRUE(s.RunUntil([&] { return s.MessageBox() != nullptr; }, 10000));
                            question = s.MessageBoxText();
                            s.AnswerMessageBox(ui::IDCANCEL);
                            ASSERT_TRUE(s.RunUntil([&] { return !screen.reportPrinting(); }, 60000));
                            screen.WaitForPrintJob(30000);
                            Leave(s, screen);
                          }));
  EXPECT_FALSE(boxAtCountEnd) << "the count's end leaves the rinse to its report";
  EXPECT_EQ(question, TestScreenText(ScreenText::RinseQuestion, 1));
}

// A mechanical fault while the count's report prints: the screen resets the board and closes on
// its answer. The report's end gives back no button meanwhile (every one would refuse), only the
// Profile; the reset's answer then leaves the screen.
TEST_F(ScreenPrint, AReportEndingWhileTheResetAfterAFaultIsAwaitedGivesNoButtonBack) {
  Sql("update SysSetting set PrintInstant=1, Printer=0, PrintFormat=1");
  HeldPrinter printer;
  PrinterSetOutput(&printer);
  CSampleTest screen(nullptr);
  std::string box;
  std::vector<bool> afterReport;
  bool profileAfter = false;
  size_t before = 0;
  ASSERT_TRUE(d.RunScript([&] { screen.DoModal(); },
                          [&](ui::TestDriver& s) {
                            const HeldPrinter::ReleaseAtEnd releaseAtEnd{printer};
                            ASSERT_TRUE(WaitReady(s, screen));
                            s.Advance(3100);
                            ASSERT_TRUE(CountOne(s, screen));
                            ASSERT_TRUE(s.RunUntil([&] { return printer.Started(); }, 5000));
                            sim.WithholdNext(analyzer::cmd::Reset);  // the first reset is not answered
                            before = sim.ReceivedCount();
                            sim.SendRaw(Frame(0xDD, 0x63));
                            ASSERT_TRUE(s.RunUntil([&] { return s.MessageBox() != nullptr; }, 3000));
                            box = s.MessageBoxText();
                            s.AnswerMessageBox(ui::IDOK);
                            ASSERT_TRUE(s.RunUntil([&] { return ReceivedSince(before, "AA FF"); }, 3000));
                            printer.Release();
                            ASSERT_TRUE(s.RunUntil([&] { return !screen.reportPrinting(); }, 60000));
                            screen.WaitForPrintJob(30000);
                            s.RunUntil([] { return false; }, 200);
                            for (int id : {IDC_MODE, IDC_RETEST, IDC_DILUENT, IDC_PRINT, IDC_EXIT, IDC_SERVICE})
                              afterReport.push_back(s.Enabled(id));
                            profileAfter = s.Enabled(IDC_PROFILE);
                            // The reset is asked again and answered: the screen is left.
                            s.Advance(CountCycle::kRequestRetryMs + 600);
                            s.RunUntil([&] { return ReceivedTimes(before, "AA 91") > 0; }, 3000);
                            s.Advance(1600);
                            s.RunUntil([&] { return screen.IsEnded(); }, 3000);
                          }));
  EXPECT_EQ(box, "Pressure syringe abnormal!");
  EXPECT_EQ(afterReport, std::vector<bool>(6, false));
  EXPECT_TRUE(profileAfter);
  EXPECT_EQ(ReceivedTimes(before, "AA FF"), 2u);
  EXPECT_TRUE(screen.IsEnded());
}

TEST_F(ScreenPrint, CountPrintsOnThePagePrinterAndGivesTheButtonsBack) {
  // The page printer: the PDF printer, chosen, takes the report into the print folder.
  const std::string dir = (folder_ / "printout").string() + "/";
  ::setenv("QUORVEX_PRINT_DIR", dir.c_str(), 1);
  ASSERT_TRUE(print::SetDefaultPrinter(print::kPdfPrinterName));
  Sql("update SysSetting set PrintInstant=1, Printer=1, PrintFormat=1, UnitName='Lab'");
  CSampleTest screen(nullptr);
  std::vector<bool> after;
  std::string message = "?";
  ASSERT_TRUE(d.RunScript([&] { screen.DoModal(); },
                          [&](ui::TestDriver& s) {
                            ASSERT_TRUE(WaitReady(s, screen));
                            ASSERT_TRUE(CountOne(s, screen));
                            ASSERT_TRUE(s.RunUntil([&] { return !screen.reportPrinting(); }, 60000));
                            screen.WaitForPrintJob(30000);
                            for (int id : {IDC_MODE, IDC_RETEST, IDC_PROFILE, IDC_PRINT, IDC_EXIT, IDC_SERVICE})
                              after.push_back(s.Enabled(id));
                            message = s.Text(IDC_MESSAGE);
                            Leave(s, screen);
                          }));
  ::unsetenv("QUORVEX_PRINT_DIR");
  print::SetSpooler(nullptr);  // forgets the chosen printer
  EXPECT_EQ(after, std::vector<bool>(6, true));
  EXPECT_EQ(message, "") << "a printed report is not said to be lost";
  std::string text;
  if (std::filesystem::exists(dir))
    for (const auto& e : std::filesystem::directory_iterator(dir)) {
      FILE* p = ::popen(("pdftotext -q '" + e.path().string() + "' - 2>/dev/null").c_str(), "r");
      char buf[4096];
      size_t n;
      while (p && (n = std::fread(buf, 1, sizeof buf, p)) > 0) text.append(buf, n);
      if (p) ::pclose(p);
    }
  EXPECT_NE(text.find("Test Report"), std::string::npos);
  EXPECT_NE(text.find("No.: 1"), std::string::npos);
}

// A page printer whose queue refuses the job, and a print server that is down from the start
// (the PDF printer stands in): the count goes on, the buttons come back, and the message line
// and the system log say which report did not print, why, and the file it was kept in. The
// next count is counted as well.
TEST_F(ScreenPrint, APageReportThatDidNotReachItsPrinterIsToldAndTheCountGoesOn) {
  struct Printing : print::Spooler {
    bool down = false;
    std::vector<print::PrinterInfo> List() override {
      if (down) return {};
      return {{"Lab", "", "", true, false}};
    }
    bool SetDefault(const std::string&, std::string*) override { return true; }
    int Submit(const std::string&, const std::string&, const std::string&, const print::SubmitOptions&,
               std::string* error) override {
      *error = "printer is stopped";
      return 0;
    }
    bool Reachable() override { return !down; }
  };
  const struct {
    bool down;
    const char* notice;  // up to the kept file's name
  } cases[] = {
      {false, "The report of sample 1 was not printed: the printer refused the job. It was kept as "},
      {true, "The report of sample 1 was not printed: the print server does not answer. It was kept as "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.down ? "server down" : "job refused");
    Sql("delete from Person");
    Sql("delete from SysLog");
    const std::string dir = (folder_ / (c.down ? "down" : "refused")).string() + "/";
    ::setenv("QUORVEX_PRINT_DIR", dir.c_str(), 1);
    Printing spooler;
    spooler.down = c.down;
    print::SetSpooler(&spooler);
    Sql("update SysSetting set PrintInstant=1, Printer=1, PrintFormat=1, UnitName='Lab'");
    CSampleTest screen(nullptr);
    bool counted = false, countedAgain = false;
    std::vector<bool> after;
    std::string message;
    ASSERT_TRUE(d.RunScript([&] { screen.DoModal(); },
                            [&](ui::TestDriver& s) {
                              ASSERT_TRUE(WaitReady(s, screen));
                              counted = CountOne(s, screen);
                              ASSERT_TRUE(s.RunUntil([&] { return !screen.reportPrinting(); }, 60000));
                              screen.WaitForPrintJob(30000);
                              s.RunUntil([&] { return false; }, 100);
                              message = AsLogged(s.Text(IDC_MESSAGE));
                              for (int id : {IDC_MODE, IDC_RETEST, IDC_PROFILE, IDC_PRINT, IDC_EXIT, IDC_SERVICE})
                                after.push_back(s.Enabled(id));
                              countedAgain = CountOne(s, screen);
                              ASSERT_TRUE(s.RunUntil([&] { return !screen.reportPrinting(); }, 60000));
                              screen.WaitForPrintJob(30000);
                              Leave(s, screen);
                            }));
    print::SetSpooler(nullptr);
    ::unsetenv("QUORVEX_PRINT_DIR");
    EXPECT_TRUE(counted);
    EXPECT_TRUE(countedAgain);
    EXPECT_EQ(after, std::vector<bool>(6, true));
    EXPECT_EQ(Scalar("select count(*) from Person where WBC is not null"), "2");
    ASSERT_EQ(message.rfind(c.notice, 0), 0u) << message;
    const std::string kept = message.substr(std::string(c.notice).size());
    EXPECT_EQ(kept.rfind(dir, 0), 0u) << kept;
    EXPECT_TRUE(std::filesystem::exists(kept)) << kept;
    EXPECT_EQ(Scalar("select count(*) from SysLog where Result='" + message + "'"), "1");
  }
}

// The thermal printer on the printer simulator's line, out of paper or unplugged: the count
// goes on, and the operator reads which sample's report did not print and why, in the message
// line and in the system log. With paper back the next report prints and nothing is said.
TEST_F(ScreenPrint, AReportThatDidNotPrintIsToldAndTheCountGoesOn) {
  Sql("update SysSetting set PrintInstant=1, Printer=0, PrintFormat=1");
  for (const bool unplug : {false, true}) {
    SCOPED_TRACE(unplug ? "unplugged" : "paper out");
    Sql("delete from Person");
    Sql("delete from SysLog");
    printersim::Server server;
    ASSERT_TRUE(server.Start().ok());
    ASSERT_EQ(PrinterOpen(server.SlavePath()), 1);
    PrinterSetWriteTimeout(300);
    CSampleTest screen(nullptr);
    bool counted = false, countedAgain = false;
    std::string message, messageAfter;
    long printedBefore = 0, printedAfter = 0;
    ASSERT_TRUE(d.RunScript([&] { screen.DoModal(); },
                            [&](ui::TestDriver& s) {
                              ASSERT_TRUE(WaitReady(s, screen));
                              if (unplug) server.Stop();
                              else server.SetPaperOut(true);
                              counted = CountOne(s, screen);
                              ASSERT_TRUE(s.RunUntil([&] { return !screen.reportPrinting(); }, 60000));
                              screen.WaitForPrintJob(30000);
                              s.RunUntil([&] { return false; }, 100);
                              message = s.Text(IDC_MESSAGE);
                              if (!unplug) {
                                server.SetPaperOut(false);
                                printedBefore = server.BytesPrinted();
                                countedAgain = CountOne(s, screen);
                                ASSERT_TRUE(s.RunUntil([&] { return !screen.reportPrinting(); }, 60000));
                                screen.WaitForPrintJob(30000);
                                s.RunUntil([&] { return false; }, 100);
                                messageAfter = s.Text(IDC_MESSAGE);
                                // The simulator takes the bytes on a thread of its own: give it
                                // time to read what the port has written.
                                s.RunUntil([&] { return server.BytesPrinted() > printedBefore; }, 10000);
                                printedAfter = server.BytesPrinted();
                              }
                              Leave(s, screen);
                            }));
    PrinterClose();
    EXPECT_TRUE(counted);
    const std::string notice =
        "The report of sample 1 was not printed: the thermal printer did not take all of it (out of paper or not "
        "connected).";
    EXPECT_EQ(message, notice);
    EXPECT_EQ(Scalar("select count(*) from SysLog where Result='" + notice + "'"), "1");
    EXPECT_EQ(Scalar("select count(*) from Person where WBC is not null"), unplug ? "1" : "2");
    if (!unplug) {
      EXPECT_TRUE(countedAgain);
      EXPECT_EQ(messageAfter, "");
      EXPECT_GT(printedAfter, printedBefore);
      EXPECT_EQ(Scalar("select count(*) from SysLog where Result like '%sample 2%'"), "0");
    }
  }
}

// On the smallest display, a notice of a report kept as a file in a deep folder: the message
// line reaches down until all of it is read (the path broken only where its folders end), the
// labels of its row keep their size, and the next count gives the row its line back.
TEST_F(ScreenPrint, ANoticeWithItsFilesPathIsReadWholeInTheMessageLine) {
  ASSERT_TRUE(support::StartProgramDisplay(640, 480, 1.0f, false));
  const std::string path = folder_.string() + "/PrintOut/Test_Report_20261211_100000.pdf";
  for (const int lang : {1, 3}) {
    SCOPED_TRACE(lang);
    AppSettings.LanguageIndex = static_cast<uint8_t>(lang);
    print::JobResult job;
    job.fault = print::JobFault::Refused;
    job.pdfPath = path;
    const std::string notice = NotPrintedNotice(SampleReportNotPrintedSentence({"12"}, lang), job, lang);
    CSampleTest screen(nullptr);
    std::string shown;
    ui::Rect line, row, frame, lineAfter, rowAfter;
    bool fits = false;
    int statusBefore = 0, statusWith = 0, height = 0;
    const auto place = [&](int id) {
      ui::Rect r;
      d.RunUntil([&] {
        r = d.Find(id)->GetRectInParent();
        return true;
      });
      return r;
    };
    const auto statusFont = [&] {
      int h = 0;
      d.RunUntil([&] {
        h = std::abs(static_cast<ui::Static*>(d.Find(IDC_STATUS))->TextFont().height);
        return true;
      });
      return h;
    };
    ASSERT_TRUE(d.RunScript([&] { screen.DoModal(); },
                            [&](ui::TestDriver& s) {
                              ASSERT_TRUE(WaitReady(s, screen));
                              s.RunUntil([&] { return false; }, 100);
                              statusBefore = statusFont();
                              TellNotPrinted(notice);
                              s.RunUntil([&] { return false; }, 200);
                              shown = s.Text(IDC_MESSAGE);
                              line = place(IDC_MESSAGE);
                              row = place(IDC_STATUS);
                              frame = place(IDC_RESULT_FRAME);
                              statusWith = statusFont();
                              s.RunUntil([&] {
                                auto* label = dynamic_cast<measurement::CMessageLine*>(s.Find(IDC_MESSAGE));
                                if (!label) return true;
                                std::unique_ptr<draw::DC> dc = label->GetDC();
                                const draw::Font font = label->DrawnFont();
                                height = std::abs(font.height);
                                const ui::Rect room = MessageTextRoom(label->GetClientRect(), font);
                                fits = TextFits(*dc, shown, font, ui::Rect(0, 0, room.Width(), room.Height()),
                                                draw::kDtCenter | draw::kDtWordBreak | draw::kDtNoPrefix);
                                return true;
                              });
                              ASSERT_TRUE(CountOne(s, screen));
                              lineAfter = place(IDC_MESSAGE);
                              rowAfter = place(IDC_STATUS);
                              Leave(s, screen);
                            }));
    // Every character of the notice, the path on lines of its own broken after a '/'.
    ASSERT_NE(shown.find('\n'), std::string::npos) << shown;
    EXPECT_EQ(AsLogged(shown), notice);
    for (size_t i = shown.find('\n') + 1; i < shown.size(); ++i)
      if (shown[i] == '\n') { EXPECT_EQ(shown[i - 1], '/') << shown; }
    const std::string last = shown.substr(shown.rfind('\n') + 1), name = "/Test_Report_20261211_100000.pdf";
    EXPECT_TRUE(last == name.substr(1) || (last.size() > name.size() && last.substr(last.size() - name.size()) == name))
        << shown;
    // Drawn whole at a readable size, below its row and above the results.
    EXPECT_TRUE(fits) << shown;
    EXPECT_GE(height, 10);
    EXPECT_EQ(line.top, row.top);
    EXPECT_GT(line.bottom, row.bottom);
    EXPECT_LE(line.bottom, frame.top);
    EXPECT_EQ(statusWith, statusBefore);
    // The next count clears the line and gives it its place in the row again.
    EXPECT_EQ(lineAfter.top, rowAfter.top);
    EXPECT_EQ(lineAfter.bottom, rowAfter.bottom);
  }
  ui::SetStaticTextFitter({});
}

// On the smallest display, in every language, the notice of a report waiting in the printer
// queue whose copy is kept under a long program folder (47 characters, and 80): the file name is
// read whole on the notice's last line, every line stands inside the message line's room in the
// size it is drawn in, what is shown of the folder is its start and its end, and the line ends
// above the results.
TEST_F(ScreenPrint, ANoticeNamingAKeptFileShowsTheFileNameWhole) {
  ASSERT_TRUE(support::StartProgramDisplay(640, 480, 1.0f, false));
  const std::string name = "Test_Report_20261211_100000.pdf";
  const std::string folder47 = "/opt/quorvex/analyzers/qx4150_laboratory_02/bin";
  const std::string folder80 = "/srv/laboratories/haematology_department_north_wing/instruments/qx4150_unit_0002";
  ASSERT_EQ(folder47.size(), 47u);
  ASSERT_EQ(folder80.size(), 80u);
  for (const std::string& folder : {folder47, folder80})
    for (int lang = 0; lang < 5; ++lang) {
      SCOPED_TRACE(std::to_string(folder.size()) + " characters, language " + std::to_string(lang));
      AppSettings.LanguageIndex = static_cast<uint8_t>(lang);
      print::JobResult job;
      job.fault = print::JobFault::Waiting;
      job.pdfPath = folder + "/PrintOut/" + name;
      const std::string notice = NotPrintedNotice(SampleReportNotPrintedSentence({"12"}, lang), job, lang);
      CSampleTest screen(nullptr);
      std::string shown;
      ui::Rect line, room, frame;
      draw::Font font;
      ASSERT_TRUE(d.RunScript([&] { screen.DoModal(); },
                              [&](ui::TestDriver& s) {
                                ASSERT_TRUE(WaitReady(s, screen));
                                TellNotPrinted(notice);
                                s.RunUntil([&] { return false; }, 200);
                                s.RunUntil([&] {
                                  auto* label = dynamic_cast<measurement::CMessageLine*>(s.Find(IDC_MESSAGE));
                                  if (!label) return true;
                                  shown = label->GetWindowText();
                                  line = label->GetRectInParent();
                                  font = label->DrawnFont();
                                  room = MessageTextRoom(label->GetClientRect(), font);
                                  frame = s.Find(IDC_RESULT_FRAME)->GetRectInParent();
                                  return true;
                                });
                                Leave(s, screen);
                              }));
      // The sentence, then the path (on lines of its own, or starting on the sentence's last
      // line after its blank where the room above the sample's header holds no further line):
      // its start and its end, a "…/" for the folders left out.
      const size_t blank = notice.rfind(' ');
      ASSERT_GT(shown.size(), blank) << shown;
      EXPECT_EQ(shown.substr(0, blank), notice.substr(0, blank)) << shown;
      EXPECT_TRUE(shown[blank] == '\n' || shown[blank] == ' ') << shown;
      std::string path;
      for (size_t i = blank + 1; i < shown.size(); ++i)
        if (shown[i] != '\n') path += shown[i];
      const std::string ellipsis = "\xE2\x80\xA6/";
      const size_t cut = path.find(ellipsis);
      if (cut == std::string::npos) {
        EXPECT_EQ(path, job.pdfPath);
      } else {
        EXPECT_EQ(job.pdfPath.rfind(path.substr(0, cut), 0), 0u) << path;
        const std::string end = path.substr(cut + ellipsis.size());
        EXPECT_EQ(job.pdfPath.substr(job.pdfPath.size() - end.size()), end) << path;
      }
      // The file name whole at the end of the last line.
      const std::string last = shown.substr(shown.rfind('\n') + 1);
      ASSERT_GE(last.size(), name.size()) << shown;
      EXPECT_EQ(last.substr(last.size() - name.size()), name) << shown;
      // Every line and the block of them inside the room, measured on a bitmap of our own.
      draw::Bitmap scratch = draw::Bitmap::Create(4, 4, draw::kWhite);
      draw::DC dc(scratch);
      dc.SelectFont(font);
      draw::Rect block(0, 0, room.Width(), 0);
      dc.DrawText(shown, &block, draw::kDtCenter | draw::kDtWordBreak | draw::kDtNoPrefix | draw::kDtCalcRect);
      EXPECT_LE(block.Width(), room.Width()) << shown;
      EXPECT_LE(block.Height(), room.Height()) << shown << " at " << std::abs(font.height) << " px";
      for (size_t at = 0; at <= shown.size();) {
        const size_t end = std::min(shown.find('\n', at), shown.size());
        draw::Rect one(0, 0, 0, 0);
        dc.DrawText(shown.substr(at, end - at), &one, draw::kDtSingleLine | draw::kDtNoPrefix | draw::kDtCalcRect);
        if (at > 0) {
          EXPECT_LE(one.Width(), room.Width()) << shown.substr(at, end - at);
        }
        at = end + 1;
      }
      EXPECT_GE(std::abs(font.height), 10);
      EXPECT_LE(line.bottom, frame.top);
    }
  ui::SetStaticTextFitter({});
}

// The board on the program clock: the test decides when each of its frames comes.
class ScreenPrintOnProgramClock : public ScreenPrint {
 protected:
  void SetUp() override {
    ScreenPrint::SetUp();
    sim.UseProgramClock();
  }
};

// The count's end leaves the buttons to the report still printing. A report that ends after the
// end of test, before the board's next report has made the cycle ready for the next sample,
// gives them back all the same: Exit and the other buttons work once the cycle is ready, and
// the operator can leave without counting again.
TEST_F(ScreenPrintOnProgramClock, AReportEndingBeforeTheCycleIsReadyGivesTheButtonsBack) {
  Sql("update SysSetting set PrintInstant=1, Printer=0, PrintFormat=1");
  HeldPrinter printer;
  PrinterSetOutput(&printer);
  CSampleTest screen(nullptr);
  bool readyAtRelease = true, endTaken = false, printStarted = false;
  std::vector<bool> after;
  ASSERT_TRUE(d.RunScript([&] { screen.DoModal(); },
                          [&](ui::TestDriver& s) {
                            const HeldPrinter::ReleaseAtEnd releaseAtEnd{printer};
                            ASSERT_TRUE(RunBoard(s, 5000, [&] { return screen.ready() && screen.cycle().sampleMode(); }));
                            s.Advance(3100);
                            // The end of test is taken and acknowledged by the test itself once the
                            // board has gone quiet: the temperature asked for after the test never
                            // comes, and the cycle is ready for the next sample only after its delay.
                            sim.WithholdNext(analyzer::cmd::EndOfCount);
                            const size_t from = sim.ReceivedCount();
                            sim.PressCountKey();
                            endTaken = RunBoard(s, CountCycle::kCountTimeoutMs, [&] {
                              return screen.hasResult() == 1 && screen.cycle().state() == CycleState::Finishing;
                            });
                            // The board has the end of test (and holds it back) before it goes quiet
                            // and the test answers it.
                            EXPECT_TRUE(support::WaitBoardTook(s, sim, analyzer::cmd::EndOfCount, from));
                            sim.SetSilent(true);
                            const analyzer::CommandFrame done = analyzer::BuildCommandFrame(
                                analyzer::FrameClassCommand, analyzer::cmd::EndOfCount,
                                std::array<uint8_t, 4>{analyzer::kReplyDone, 80, 80, 0});
                            sim.SendRaw(std::vector<uint8_t>(done.begin(), done.end()));
                            endTaken = endTaken && s.RunUntil([&] { return screen.cycle().state() == CycleState::Idle; }, 10000);
                            s.RunUntil([&] {
                              readyAtRelease = screen.ready();
                              return true;
                            });
                            // The report's thread runs on its own: its first bytes are waited for.
                            printStarted = s.RunUntil([&] { return printer.Started(); }, 10000);
                            printer.Release();
                            ASSERT_TRUE(s.RunUntil([&] { return !screen.reportPrinting(); }, 60000));
                            sim.SetSilent(false);
                            ASSERT_TRUE(RunBoard(s, 5000, [&] { return screen.ready(); }));
                            for (int id : {IDC_MODE, IDC_RETEST, IDC_PROFILE, IDC_PRINT, IDC_EXIT, IDC_SERVICE})
                              after.push_back(s.Enabled(id));
                            Leave(s, screen);
                          }));
  EXPECT_TRUE(endTaken);
  EXPECT_TRUE(printStarted);
  EXPECT_FALSE(readyAtRelease) << "the case this test is about";
  EXPECT_EQ(after, std::vector<bool>(6, true));
  EXPECT_TRUE(screen.IsEnded());
}

}  // namespace

// A double tap on Print prints one report, the second tap 0.1, 0.3 or 0.6 s after the first at
// the same spot (the printer may have the first report by then); a tap of its own, more than a
// second after the last, prints again.
TEST_F(ScreenPrint, ADoubleTapOnPrintPrintsOneReport) {
  Sql("update SysSetting set PrintInstant=0, Printer=0, PrintFormat=3, UnitName='Lab'");
  HeldPrinter printer;
  printer.Release();
  PrinterSetOutput(&printer);
  const std::string reportStart("\x1bU\x01", 3);
  CSampleTest screen(nullptr);
  std::vector<size_t> reportsAfter;
  ASSERT_TRUE(d.RunScript([&] { screen.DoModal(); },
                          [&](ui::TestDriver& s) {
                            ASSERT_TRUE(WaitReady(s, screen));
                            ASSERT_TRUE(CountOne(s, screen));
                            ui::Point p;
                            ASSERT_TRUE(s.RunUntil([&] {
                              ui::Window* w = s.Find(IDC_PRINT);
                              if (w == nullptr || !w->IsWindowEnabled()) return false;
                              p = w->GetWindowRect().Center();
                              return true;
                            }));
                            const auto printed = [&] {
                              EXPECT_TRUE(s.RunUntil([&] { return !screen.reportPrinting(); }, 60000));
                              screen.WaitForPrintJob(30000);
                              s.Settle();
                              reportsAfter.push_back(Count(printer.Bytes(), reportStart));
                            };
                            for (const int64_t gap : {100, 300, 600}) {
                              s.Advance(2000);
                              s.TapAt(p);
                              s.Advance(gap);
                              s.TapAt(p);
                              printed();
                            }
                            s.Advance(1100);
                            s.TapAt(p);
                            printed();
                            Leave(s, screen);
                          }));
  EXPECT_EQ(reportsAfter, (std::vector<size_t>{1, 2, 3, 4}));
}
