#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <condition_variable>
#include <thread>

#include "core/app_settings.h"
#include "core/app_startup.h"
#include "core/layout.h"
#include "app/screens/main_menu_texts.h"
#include "core/screen_registry.h"
#include "app/screens/vantorium_app.h"
#include "analyzer/sequences/process_values.h"
#include "analyzer/raw_rewrite_queue.h"
#include "analyzer/sequences/startup_sweep.h"
#include "measurement/zentil_call.h"
#include "tests/support/count_after_cut.h"
#include "tests/support/program_folder.h"
#include "controls/caption_fit.h"
#include "controls/message_box_dlg.h"
#include "core/app_ui.h"
#include "lis/lis_link.h"
#include "measurement/count_note.h"
#include "measurement/raw_files.h"
#include "measurement/retest_keep.h"
#include "platform/sys/debug_output.h"
#include "platform/sys/host_fakes.h"
#include "platform/sys/program_dir.h"
#include "platform/sys/single_instance.h"
#include "platform/ui/app.h"
#include "platform/ui/controls/controls.h"
#include "platform/ui/message_box.h"
#include "platform/db/connection.h"
#include "platform/print/kept_copies.h"
#include "platform/print/printers.h"
#include "printing/print_line.h"
#include "printing/print_notice.h"
#include "core/ado_conn.h"
#include "app/screens/backup_files.h"
#include "recover_on_screen.h"
#include "screen_fixture.h"
#include "tests/support/io_faults.h"
#include "tests/support/store_damage.h"
#include "tools/boardsim/simulator.h"
#include "tools/printersim/server.h"

namespace {

// The note of a count the previous run cut off: sample 12, after its result was shown.
const std::string kCutCountNote = "Quorvex count in progress\nversion=1\nSampleNo=12\nTestDate=2026-12-09\nTestTime=08:15:30\n";

class StartupTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    Sql("update SysSetting set SLanguage=1");
    ASSERT_TRUE(board.Start().ok());
    ASSERT_TRUE(printer.Start().ok());
    setenv("QUORVEX_COM4", board.DevicePath().c_str(), 1);
    setenv("QUORVEX_COM3", printer.SlavePath().c_str(), 1);
    RegisterScreen("CSysStart", [this] { order.push_back("CSysStart"); return 1; });
    RegisterScreen("CSysClose", [this] { order.push_back("CSysClose"); return 1; });
    // What the program installs for its screens before the start-up (InstallProgramScreens),
    // but for the subsystems' screens, which would open the test screen before the menu.
    InstallLabelTextFitting();
    InstallDbErrorReporting();
    sys::SetPowerControl(&power);
    app.lockFolder = Folder().string();
    app.boardCheckWaitMs = 0;
  }
  void TearDown() override {
    RegisterScreen("CSysStart", {});
    RegisterScreen("CSysClose", {});
    ui::SetStaticTextFitter({});
    sys::SetPowerControl(nullptr);
    unsetenv("QUORVEX_COM4");
    unsetenv("QUORVEX_COM3");
    printer.Stop();
    board.Stop();
    ScreenTest::TearDown();
  }
  // Runs the start-up; `script` answers what comes up and must leave the main menu on top,
  // which is then shut down.
  void RunStartup(const std::function<void(ui::TestDriver&)>& script) { RunStartupOf(app, script); }
  void RunStartupOf(CVantoriumApp& app, const std::function<void(ui::TestDriver&)>& script) {
    bool ok = d.RunScript([&] { app.InitInstance(); app.ExitInstance(); }, [&](ui::TestDriver& s) {
      script(s);
      ASSERT_NE(s.Find(IDC_MENU_SHUTDOWN), nullptr) << "the main menu is not on screen";
      s.Press(IDC_MENU_SHUTDOWN);
      s.AnswerMessageBox(MessageBoxButtonForAnswer(ui::MB_OKCANCEL, ui::IDOK));
    });
    EXPECT_TRUE(ok);
  }
  // Runs the start-up answering OK to each box that comes before the main menu; their texts.
  std::vector<std::string> BoxesOfTheStart() {
    std::vector<std::string> boxes;
    RunStartup([&](ui::TestDriver& s) {
      for (int i = 0; i < 5 && s.RunUntil([&] { return s.MessageBox() != nullptr; }, 300); ++i) {
        boxes.push_back(s.MessageBoxText());
        s.AnswerMessageBox(MessageBoxButtonForAnswer(ui::MB_OK, ui::IDOK));
      }
    });
    return boxes;
  }
  // Runs a start whose look at the print notes ends with no box.
  void StartTellingNothing() {
    RunStartup([&](ui::TestDriver& s) {
      ASSERT_TRUE(s.RunUntil([&] { return !PrintJobsPending() && s.Find(IDC_MENU_SHUTDOWN) != nullptr; }, 10000));
      s.RunUntil([&] { return s.MessageBox() != nullptr; }, 300);
      EXPECT_EQ(s.MessageBox(), nullptr);
    });
  }
  bool Has(const std::string& step) const {
    return std::find(app.steps.begin(), app.steps.end(), step) != app.steps.end();
  }

  boardsim::Simulator board;
  printersim::Server printer;
  sys::FakePowerControl power;
  CVantoriumApp app;
  std::vector<std::string> order;
};

TEST_F(StartupTest, StepsRunInOrderAndShutdownPowersOff) {
  RunStartup([&](ui::TestDriver& s) {
    EXPECT_EQ(s.MessageBox(), nullptr);
    EXPECT_EQ(s.Text(IDC_MENU_TEST), "TEST");  // the language of the data store
    Shot("startup_main_menu");
  });
  const std::vector<std::string> expected = {"screen", "single-instance", "help-key", "restore", "core", "raw-files", "lis-link", "start-up-screen",
                                             "printer", "board-port", "board-port-released", "main-menu",
                                             "main-menu-ended"};
  EXPECT_EQ(app.steps, expected);
  EXPECT_EQ(order, (std::vector<std::string>{"CSysStart", "CSysClose"}));
  EXPECT_EQ(AppSettings.ProductName, "QX-4150");
  EXPECT_EQ(power.calls, 1);
  EXPECT_FALSE(lis::LisThreadsRunning());  // the LIS link's threads ended with the program
}

// The pause before the board port is released holds nothing on the screen's thread: what comes
// for it meanwhile is served at once, and the port is released and the main menu opened only
// once the pause's time is up.
TEST_F(StartupTest, ThePauseBeforeTheBoardPortIsReleasedServesTheLoop) {
  app.boardCheckWaitMs = 2000;
  RunStartup([&](ui::TestDriver& s) {
    ASSERT_TRUE(s.RunUntil([&] { return Has("board-port"); }, 10000));
    bool served = false;
    ui::PostToUiThread([&] { served = true; });
    EXPECT_TRUE(s.RunUntil([&] { return served; }));
    bool released = true;
    s.RunUntil([&] {
      released = Has("board-port-released");
      return true;
    });
    EXPECT_FALSE(released);
    s.Advance(2000);
    EXPECT_TRUE(s.RunUntil([&] { return s.Find(IDC_MENU_SHUTDOWN) != nullptr; }, 10000));
  });
  EXPECT_TRUE(Has("board-port-released"));
}

TEST_F(StartupTest, ARawRewriteCutOffLastTimeIsSettledBeforeTheLisLinkStarts) {
  // A delete committed its new pair (one record, "20240102 1" filled with 3) but was cut off
  // before the renames; the old pair has two records. The row of the record kept is there.
  Sql("insert into Person(SampleNo, TestDate, WBC) values('1','2024-01-02','7.20')");
  const std::string dir = AppSettings.ProgramFolder;
  const auto write = [&](const char* index, const char* data, std::vector<std::pair<std::string, char>> records) {
    std::ofstream tdi(dir + index, std::ios::binary), td(dir + data, std::ios::binary);
    for (const auto& r : records) {
      char key[32] = {};
      std::memcpy(key, r.first.data(), r.first.size());
      tdi.write(key, 32);
      const std::string block(2560, r.second);
      td.write(block.data(), 2560);
    }
  };
  write("TDI.dat", "TD.dat", {{"20240101 1", 1}, {"20240102 1", 3}});
  write("TDITemp.dat", "TDTemp.dat", {{"20240102 1", 3}});
  std::ofstream(dir + "TDCommit.dat").close();
  RunStartup([&](ui::TestDriver&) {});
  // Settled before the LIS link's threads start.
  const auto at = [&](const char* step) { return std::find(app.steps.begin(), app.steps.end(), step); };
  EXPECT_LT(at("raw-files"), at("lis-link"));
  EXPECT_EQ(std::filesystem::file_size(dir + "TDI.dat"), 32u);
  EXPECT_EQ(std::filesystem::file_size(dir + "TD.dat"), 2560u);
  for (const char* f : {"TDITemp.dat", "TDTemp.dat", "TDCommit.dat"}) EXPECT_FALSE(std::filesystem::exists(dir + f)) << f;
}

TEST_F(StartupTest, MissingPortsAreReportedAndTheMenuStillComes) {
  struct Case {
    const char* variable;
    const char* step;
    const char* message;
  } cases[] = {
      {"QUORVEX_COM3", "printer-failed", "Failed to initialize printer COM port!"},
      {"QUORVEX_COM4", "board-port-failed", "Failed to initialize communications COM port!"},
  };
  for (const Case& c : cases) {
    setenv("QUORVEX_COM4", board.DevicePath().c_str(), 1);
    setenv("QUORVEX_COM3", printer.SlavePath().c_str(), 1);
    setenv(c.variable, (Folder() / "no-such-port").c_str(), 1);
    RunStartup([&](ui::TestDriver& s) {
      EXPECT_EQ(s.MessageBoxText(), c.message);
      s.AnswerMessageBox(MessageBoxButtonForAnswer(ui::MB_OK, ui::IDOK));
    });
    EXPECT_TRUE(Has(c.step)) << c.step;
    EXPECT_TRUE(Has("main-menu-ended"));
    AppSettings.PowerOffFlag = 0;
  }
}

// A retest cut off after its record went in place of the earlier result's and before its row was
// written left the earlier record kept aside: the start puts it back (before the LIS link could
// send the result) and tells nothing. Where the row cannot say which count it is (both stamped at
// the same second) the earlier result is named in a box and in the system log instead.
TEST_F(StartupTest, AnEarlierRecordKeptAsideByACutRetestIsSettledBeforeTheLisLinkStarts) {
  const struct {
    const char* name;
    const char* retestTime;
    bool named;
  } cases[] = {{"the row is the earlier result's", "08:15:30", false}, {"both at the same second", "07:40:00", true}};
  const std::string dir = AppSettings.ProgramFolder;
  const std::string key = measurement::TestDataKey("2026-12-09", "12");
  const std::string named =
      "Sample 12 (2026-12-09 07:40:00): the histograms of its stored result could not be put back; they may be "
      "those of a later count that was not kept";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Sql("delete from Person");
    Sql("delete from SysLog");
    Sql("insert into Person(SampleNo, TestDate, TestTime, WBC) values('12','2026-12-09','07:40:00','7.20')");
    measurement::HistogramBuffers retest{}, earlier{};
    retest.wbc[100] = 5.0f;
    earlier.wbc[100] = 9.0f;
    ASSERT_EQ(measurement::WriteTestDataRecord(dir, key, retest), measurement::TestDataWrite::Written);
    measurement::RetestEarlier kept{"12", "2026-12-09", "07:40:00", c.retestTime, earlier};
    {
      CADOConn conn;
      ASSERT_TRUE(measurement::KeepEarlierRecord(conn, &kept));
      conn.Disconnect();
    }
    app.steps.clear();
    const std::vector<std::string> boxes = BoxesOfTheStart();
    measurement::HistogramBuffers back{};
    ASSERT_TRUE(measurement::ReadTestDataRecord(dir, key, &back));
    EXPECT_EQ(back.wbc[100], c.named ? 5.0f : 9.0f);
    EXPECT_EQ(Scalar("select count(*) from RetestEarlier"), "0");
    EXPECT_EQ(boxes, c.named ? std::vector<std::string>{named} : std::vector<std::string>{});
    EXPECT_EQ(Scalar("select count(*) from SysLog where Event='Sample test'"), c.named ? "1" : "0");
    if (c.named) EXPECT_EQ(Scalar("select Result from SysLog where Event='Sample test'"), named);
  }
}

TEST_F(StartupTest, AResultLostWithThePreviousRunIsNamedOnceTheStartUpHasRun) {
  // The previous run was cut off after showing sample 12's result, before its row was stored.
  std::ofstream(AppSettings.ProgramFolder + measurement::kCountNoteFile)
      << kCutCountNote;
  Sql("delete from SysLog");
  RunStartup([&](ui::TestDriver&) {});
  const std::string name =
      "Sample 12 (count started 2026-12-09 08:15:30): its result may have been shown but was not kept; count it again";
  EXPECT_EQ(Scalar("select Event || '|' || Result from SysLog"), "Sample test|" + name);
  EXPECT_EQ(measurement::LostCountNotice, name);  // for the test screen's box
  // The note stays until the operator has answered that box: a start cut off before it (here
  // the program ended from the main menu) names the sample again, with no second row.
  EXPECT_TRUE(std::filesystem::exists(AppSettings.ProgramFolder + measurement::kCountNoteFile));
  measurement::LostCountNotice.clear();
  RunStartup([&](ui::TestDriver&) {});
  EXPECT_EQ(measurement::LostCountNotice, name);
  EXPECT_EQ(Scalar("select count(*) from SysLog where Result='" + name + "'"), "1");
  measurement::LostCountNotice.clear();
}

// The previous run ended with sample 2 stored, its message at the LIS unacknowledged and its
// report not begun: the start names both in the system log and for the test screen's box, and
// again at a start before the box was answered; once it was, nothing. So also on a store of the
// program from before the delivery rows moved with their results (no triggers, no index of the
// open rows), whose renumber of sample 2 to 7 left the row under 2: its first start names it.
TEST_F(StartupTest, AResultWhoseDeliveriesThePreviousRunLeftOpenIsNamedForTheBox) {
  const std::string what =
      " when the program ended it was sent to the LIS and not acknowledged (check at the LIS whether it has it "
      "before sending it again); not printed. Send or print it from the results as needed";
  struct Store {
    const char* name;
    const char* sql;  // the store as the previous run left it
    std::string named;
  } stores[] = {
      {"as this program leaves it",
       "insert into Person(SampleNo, TestDate, TestTime, WBC) values('2','2026-12-09','08:15:30','6.03')",
       "Sample 2 (2026-12-09 08:15:30) is stored, but" + what},
      {"renumbered by the program before",
       "drop trigger ResultDeliveryFollowsKey; drop trigger ResultDeliveryGoesWithRow; drop index ResultDeliveryOpen;"
       "insert into Person(SampleNo, TestDate, TestTime, WBC) values('7','2026-12-09','08:15:30','6.03')",
       "Sample 2 (2026-12-09 08:15:30) is no longer stored under this number (renumbered or deleted since), and" +
           what},
  };
  for (const Store& store : stores) {
    SCOPED_TRACE(store.name);
    Sql("delete from SysLog; delete from Person; delete from ResultDelivery");
    Sql(store.sql);
    Sql("insert into ResultDelivery(SampleNo, TestDate, TestTime, Lis, Print) values('2','2026-12-09','08:15:30',2,1)");
    RunStartup([&](ui::TestDriver&) {});
    EXPECT_EQ(Scalar("select Event || '|' || Result from SysLog where Event='Sample test'"), "Sample test|" + store.named);
    EXPECT_EQ(measurement::LostCountNotice, store.named);
    measurement::LostCountNotice.clear();
    RunStartup([&](ui::TestDriver&) {});
    EXPECT_EQ(measurement::LostCountNotice, store.named);
    EXPECT_EQ(Scalar("select count(*) from SysLog where Result='" + store.named + "'"), "1");
    // The operator answers the box: nothing is sent or printed by itself, and nothing more named.
    measurement::LostCountSeen(AppSettings.ProgramFolder + measurement::kCountNoteFile);
    EXPECT_EQ(Scalar("select Lis || ',' || Print from ResultDelivery"), "5,5");
    RunStartup([&](ui::TestDriver&) {});
    EXPECT_EQ(measurement::LostCountNotice, "");
  }
  // The first start gave the older store what keeps the rows with their results.
  EXPECT_EQ(Scalar("select count(*) from sqlite_master where name in ('ResultDeliveryFollowsKey',"
                   "'ResultDeliveryGoesWithRow','ResultDeliveryOpen')"),
            "3");
}

namespace {

// A print server that answers, lists one other job, and holds each question about its jobs until
// the test lets it answer.
struct HeldListing : print::Spooler {
  std::mutex m;
  std::condition_variable cv;
  bool answer = false;
  int asked = 0;
  std::vector<print::PrinterInfo> List() override { return {{"Lab", "", "", true, false}}; }
  bool SetDefault(const std::string&, std::string*) override { return true; }
  int Submit(const std::string&, const std::string&, const std::string&, const print::SubmitOptions&,
             std::string*) override {
    return 0;
  }
  print::JobsAnswer Jobs(const std::string&, std::vector<print::JobListing>* out) override {
    std::unique_lock<std::mutex> l(m);
    ++asked;
    cv.notify_all();
    cv.wait(l, [&] { return answer; });
    print::JobListing other;
    other.id = 3;
    other.title = "Log";
    other.state = print::JobState::Completed;
    other.created = 1796000000;
    *out = {other};
    return print::JobsAnswer::Listed;
  }
  int Asked() {
    std::lock_guard<std::mutex> l(m);
    return asked;
  }
  void Answer() {
    std::lock_guard<std::mutex> l(m);
    answer = true;
    cv.notify_all();
  }
  // However a script ends, the server answers and the look can end.
  struct AnswerAtEnd {
    HeldListing& s;
    ~AnswerAtEnd() { s.Answer(); }
  };
};

// The print folder a run killed while it handed "Specimen" to its printer left: the copy and the
// note beside it as that run wrote it (queue, no number, the title and when it was handed over),
// named to the program while this lives; `told` is what the next start says of it.
struct CutHandOver {
  std::string pdf, told;
  explicit CutHandOver(const std::filesystem::path& folder) {
    const std::string dir = (folder / "printout").string() + "/";
    std::filesystem::create_directories(dir);
    ::setenv("QUORVEX_PRINT_DIR", dir.c_str(), 1);
    pdf = dir + "Specimen_20261201_090000.pdf";
    std::ofstream(pdf) << "%PDF-1.4\n";
    std::ofstream(print::KeptCopyRecordPath(pdf))
        << "Lab\n0\ncreated=0\ntitle=Specimen\nsentence=\nunfollowed=\nhanded=1796000000\nwaiting=0\ntold=0\n";
    told = "Whether Specimen printed could not be followed: the program stopped while handing it to the printer, so "
           "it may not have printed. A copy is kept as " + pdf;
  }
  ~CutHandOver() { ::unsetenv("QUORVEX_PRINT_DIR"); }
};

}  // namespace

// A run killed while it handed a report to its printer (the note beside the copy written, the
// job's number not yet learnt) leaves the note. The next start tells it, once, in the system log
// and in a box over the main menu, though nothing is printed in that run; the look asks the print
// server off the screen's thread (the menu is up and answers while the server is silent). The start
// after it tells nothing again, and the copy stays.
TEST_F(StartupTest, AReportWhoseHandOverAKillCutOffIsToldAtTheNextStartOnce) {
  const CutHandOver cut(Folder());
  const std::string &pdf = cut.pdf, &told = cut.told;
  HeldListing server;
  print::SetSpooler(&server);
  Sql("delete from SysLog");
  bool menuWhileAsked = false;
  std::vector<std::string> boxes;
  RunStartup([&](ui::TestDriver& s) {
    const HeldListing::AnswerAtEnd answerAtEnd{server};
    ASSERT_TRUE(s.RunUntil([&] { return server.Asked() > 0 && s.Find(IDC_MENU_SHUTDOWN) != nullptr; }, 10000));
    menuWhileAsked = s.MessageBox() == nullptr;
    server.Answer();
    ASSERT_TRUE(s.RunUntil([&] { return s.MessageBox() != nullptr; }, 10000));
    boxes.push_back(s.MessageBoxText());
    s.AnswerMessageBox(MessageBoxButtonForAnswer(ui::MB_OK, ui::IDOK));
    // The look has ended: no second notice comes.
    ASSERT_TRUE(s.RunUntil([&] { return !PrintJobsPending(); }, 10000));
    s.RunUntil([&] { return s.MessageBox() != nullptr; }, 300);
    if (s.MessageBox()) boxes.push_back(s.MessageBoxText());
  });
  EXPECT_TRUE(menuWhileAsked);
  EXPECT_EQ(boxes, std::vector<std::string>{told});
  EXPECT_EQ(Scalar("select Event || '|' || Result from SysLog where Event='Print'"), "Print|" + told);
  EXPECT_TRUE(std::filesystem::exists(pdf));
  // The next start: told already, nothing again.
  StartTellingNothing();
  EXPECT_EQ(Scalar("select count(*) from SysLog where Event='Print'"), "1");
  EXPECT_TRUE(std::filesystem::exists(pdf));
  print::SetSpooler(nullptr);
}

// The program ends while the start-up's look at the notes still waits on the print server: the
// look ends during the program's end, when no screen is left to tell it. The note then says it
// was told, so what it found is written to the system log at the end, once, and the next start
// tells nothing again.
TEST_F(StartupTest, WhatTheStartsLookFindsAsTheProgramEndsIsWrittenToTheSystemLogOnce) {
  const CutHandOver cut(Folder());
  const std::string &pdf = cut.pdf, &told = cut.told;
  HeldListing server;
  print::SetSpooler(&server);
  Sql("delete from SysLog");
  // The server answers once the screens are gone: between the start-up's end and the program's.
  const bool ok = d.RunScript(
      [&] {
        app.InitInstance();
        server.Answer();
        app.ExitInstance();
      },
      [&](ui::TestDriver& s) {
        const HeldListing::AnswerAtEnd answerAtEnd{server};
        ASSERT_TRUE(s.RunUntil([&] { return server.Asked() > 0 && s.Find(IDC_MENU_SHUTDOWN) != nullptr; }, 10000));
        s.Press(IDC_MENU_SHUTDOWN);
        s.AnswerMessageBox(MessageBoxButtonForAnswer(ui::MB_OKCANCEL, ui::IDOK));
      });
  EXPECT_TRUE(ok);
  EXPECT_EQ(Scalar("select group_concat(Event || '|' || Result) from SysLog where Event='Print'"), "Print|" + told);
  // The next start: told already, nothing again, neither in a box nor in the log.
  StartTellingNothing();
  EXPECT_EQ(Scalar("select count(*) from SysLog where Event='Print'"), "1");
  EXPECT_TRUE(std::filesystem::exists(pdf));
  print::SetSpooler(nullptr);
}

// The program ends while sample 12's report waits on a print server past the end's wait and 13's
// waits its turn behind it: each is written to the system log at the end (12's as one whose
// printing could not be followed, 13's as not printed), and the next start tells them in one box
// over the main menu, once; the start after it tells nothing.
TEST_F(StartupTest, ReportsStillOnThePrintLineAtTheEndAreToldInTheLogAndAtTheNextStartOnce) {
  const std::string dir = (Folder() / "printout").string() + "/";
  ::setenv("QUORVEX_PRINT_DIR", dir.c_str(), 1);
  Sql("delete from SysLog");
  std::mutex m;
  std::condition_variable cv;
  bool in = false, open = false;
  const auto release = [&] {
    std::lock_guard<std::mutex> l(m);
    open = true;
    cv.notify_all();
  };
  const bool ended = d.RunScript(
      [&] {
        app.InitInstance();
        app.ExitInstance();
      },
      [&](ui::TestDriver& s) {
        ASSERT_TRUE(s.RunUntil([&] { return !PrintJobsPending() && s.Find(IDC_MENU_SHUTDOWN) != nullptr; }, 10000));
        ASSERT_TRUE(QueuePrintJob(
            ui::WindowHandle{},
            [&] {
              std::unique_lock<std::mutex> l(m);
              in = true;
              cv.notify_all();
              cv.wait(l, [&] { return open; });
            },
            SampleReportWords({"12"}, 1)));
        ASSERT_TRUE(QueuePrintJob(ui::WindowHandle{}, [] {}, SampleReportWords({"13"}, 1)));
        {
          std::unique_lock<std::mutex> l(m);
          ASSERT_TRUE(cv.wait_for(l, std::chrono::seconds(30), [&] { return in; }));
        }
        s.Press(IDC_MENU_SHUTDOWN);
        s.AnswerMessageBox(MessageBoxButtonForAnswer(ui::MB_OKCANCEL, ui::IDOK));
        // The end waits for the print line on the program's clock: it is moved on until the end
        // has noted what it left.
        for (int i = 0; i < 6000 && !std::filesystem::exists(dir + ".reports_left"); ++i) {
          sys::Clock::Advance(1000);
          std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
      },
      60000);
  release();
  EXPECT_TRUE(ended);
  EXPECT_TRUE(FinishPrintJobs());
  const std::string twelve = "Whether the report of sample 12 printed could not be followed: the program ended while "
                             "it was still on its way to the printer.";
  const std::string thirteen = "The report of sample 13 was not printed: the program ended before its turn to print "
                               "came.";
  EXPECT_EQ(Scalar("select group_concat(Result, '|') from (select Result from SysLog where Event='Print' order by "
                   "rowid)"),
            twelve + "|" + thirteen);

  // The next start tells them in one box; the system log has them already.
  std::vector<std::string> boxes;
  RunStartup([&](ui::TestDriver& s) {
    ASSERT_TRUE(s.RunUntil([&] { return s.MessageBox() != nullptr; }, 10000));
    boxes.push_back(s.MessageBoxText());
    s.AnswerMessageBox(MessageBoxButtonForAnswer(ui::MB_OK, ui::IDOK));
    ASSERT_TRUE(s.RunUntil([&] { return !PrintJobsPending() && s.Find(IDC_MENU_SHUTDOWN) != nullptr; }, 10000));
    s.RunUntil([&] { return s.MessageBox() != nullptr; }, 300);
    if (s.MessageBox()) boxes.push_back(s.MessageBoxText());
  });
  const std::string both = "2 reports were not printed, or could not be followed, when the program last ended; each "
                           "is told in the system log.";
  EXPECT_EQ(boxes, std::vector<std::string>{both});
  EXPECT_EQ(Scalar("select group_concat(Result, '|') from (select Result from SysLog where Event='Print' order by "
                   "rowid)"),
            twelve + "|" + thirteen + "|" + both);
  StartTellingNothing();
  EXPECT_EQ(Scalar("select count(*) from SysLog where Event='Print'"), "3");
  ::unsetenv("QUORVEX_PRINT_DIR");
}

TEST_F(StartupTest, WhatAKillInTheMiddleOfACrashSafeWriteLeftIsRemoved) {
  // The previous run was killed while it wrote its files: their temporary files, named after
  // the file and the process, are left beside them. A program that has ended: a child of this
  // test, reaped.
  const pid_t gone = fork();
  if (gone == 0) _exit(0);
  ASSERT_GT(gone, 0);
  waitpid(gone, nullptr, 0);
  const std::string dir = AppSettings.ProgramFolder;
  const std::string dead = std::to_string(gone), running = std::to_string(getpid());
  struct Leftover {
    std::string name;
    bool removed;
  } leftovers[] = {
      {std::string(measurement::kCountNoteFile) + ".tmp" + dead + "_4", true},
      {"Setting.ini.tmp" + dead + "_0", true},
      {"LisControlCounter.txt.tmp" + dead + "_2", true},
      {"LisControlCounterCopy.txt.tmp" + dead + "_3", true},
      {"TDI.dat.tmp" + dead + "_0", true},
      {"TD.dat.tmp" + dead + "_1", true},
      {"RestoreSwitch.marker.tmp" + dead + "_0", true},
      // What a backup staged before the cut, in its staging folder.
      {"BackupStaging.1/Vantorium.mdb", true},
      {"BackupStaging.1/TD.dat.tmp" + dead + "_5", true},
      // A program that still runs may be in the middle of its write.
      {"Setting.ini.tmp" + running + "_7", false},
      // Not a temporary file of a crash-safe write.
      {"Setting.ini.tmp" + dead, false},
      {"Setting.ini.bak", false},
  };
  std::filesystem::create_directory(dir + "BackupStaging.1");
  for (const Leftover& l : leftovers) std::ofstream(dir + l.name) << "half";
  std::ofstream(dir + measurement::kCountNoteFile)
      << kCutCountNote;
  Sql("delete from SysLog");
  RunStartup([&](ui::TestDriver&) {});
  for (const Leftover& l : leftovers) EXPECT_EQ(std::filesystem::exists(dir + l.name), !l.removed) << l.name;
  EXPECT_FALSE(std::filesystem::exists(dir + "BackupStaging.1"));
  // The note itself is read as ever: sample 12 is named.
  EXPECT_EQ(Scalar("select Result from SysLog where Event='Sample test'"),
            "Sample 12 (count started 2026-12-09 08:15:30): its result may have been shown but was not kept; count it "
            "again");
  for (const Leftover& l : leftovers) std::filesystem::remove(dir + l.name);
  std::filesystem::remove_all(dir + "BackupStaging.1");
  measurement::LostCountNotice.clear();
}

TEST_F(StartupTest, AStoreThatCannotBeOpenedIsToldWithTheButtonsOfTheRestOfTheStart) {
  // The language is not read yet when the store fails: the boxes of the start take the
  // international edition's English from the first to the last.
  std::filesystem::rename(Folder() / "Vantorium.mdb", Folder() / "Vantorium.mdb.away");
  std::filesystem::create_directory(Folder() / "Vantorium.mdb");
  std::ofstream(Folder() / "Setting.ini") << "[Setting]\nSOFTWAREVERSION=0\n";
  AppSettings.LanguageIndex = 0;  // as the program starts
  std::vector<std::string> boxes;
  RunStartup([&](ui::TestDriver& s) {
    for (int i = 0; i < 40 && s.RunUntil([&] { return s.MessageBox() != nullptr; }, 500); ++i) {
      boxes.push_back(s.MessageBoxText() + "|" + s.Text(IDC_MESSAGE_BOX_BUTTON1));
      s.AnswerMessageBox(MessageBoxButtonForAnswer(ui::MB_OK, ui::IDOK));
    }
  });
  ASSERT_FALSE(boxes.empty());
  // What stands where the store should be is told first: the path and the system's reason.
  EXPECT_EQ(boxes[0], "The data store cannot be opened as a file:\n" + File("Vantorium.mdb") +
                          "\n(Is a directory)\nNo new data store was made in its place, and the program writes into "
                          "none. If its disk is not connected or its folder was moved, end the program, put it back "
                          "and start again.|OK");
  for (const std::string& b : boxes) EXPECT_EQ(b.substr(b.rfind('|') + 1), "OK") << b;
  std::filesystem::remove(Folder() / "Vantorium.mdb");
  std::filesystem::rename(Folder() / "Vantorium.mdb.away", Folder() / "Vantorium.mdb");
  LeaveStoreAsItIs("");  // the start left the folder it found as it is, for the rest of that run
}

// A store file without a byte holds nothing, and so does one beside a log or journal that holds
// nothing the engine would read back (empty, zeroed, or cut before its header: what a cut during a
// new store's first write leaves): the start builds the store as it builds a missing one and says
// so (to the operator too once raw data files lie beside it), the log goes, and counts are stored.
TEST_F(StartupTest, AnEmptyStoreFileIsBuiltAsAMissingOne) {
  const std::string store = File("Vantorium.mdb");
  const struct {
    const char* name;
    const char* log;
    std::string bytes;
  } cases[] = {
      {"an empty log", "-wal", ""},
      {"a zeroed log", "-wal", std::string(4096, '\0')},
      {"a zeroed journal", "-journal", std::string(4096, '\0')},
      {"a journal cut in its magic", "-journal", std::string("\xd9\xd5\x05\xf9\x20", 5)},
      {"a journal of a few other bytes", "-journal", "half"},
  };
  measurement::SetZentilLibraryPath(support::BuiltZentilPath());
  int counted = 0;  // samples counted so far: their raw records lie beside the next store made
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::resize_file(store, 0);
    for (const char* tail : {"-wal", "-shm", "-journal"}) std::filesystem::remove(store + tail);
    std::ofstream(store + c.log, std::ios::binary) << c.bytes;
    std::ofstream(store + "-shm", std::ios::binary) << std::string(32768, '\x7f');  // a stale index
    std::vector<std::string> log;
    sys::SetDebugOutputCapture([&log](const std::string& l) { log.push_back(l); });
    const std::vector<std::string> boxes = BoxesOfTheStart();
    sys::SetDebugOutputCapture(nullptr);
    AppSettings.PowerOffFlag = 0;
    const std::string n = std::to_string(counted);
    EXPECT_EQ(boxes, counted == 0
                         ? std::vector<std::string>{}
                         : std::vector<std::string>{
                               "No data store was found; a new, empty one was made:\n" + store +
                               "\nThe raw data files beside it (histograms of " + n +
                               " samples) are kept. If the data store was moved away or its disk is not connected "
                               "yet, end the program, put it back and start again."});
    const std::string said =
        "A new, empty data store was made: " + store + " (raw data files beside it: " + n + " records, kept)";
    EXPECT_EQ(std::count_if(log.begin(), log.end(),
                            [&](const std::string& l) { return l.find(said) != std::string::npos; }),
              1);
    EXPECT_FALSE(std::filesystem::exists(store + "-journal"));
    // The catalogue's 22 tables and the results' deliveries and retests' earlier records (no
    // count is tried on a store without them).
    ASSERT_EQ(Scalar("select count(*) from sqlite_master where type='table'"), "24");
    EXPECT_EQ(Scalar("select count(*) from SysSetting"), "1");
    EXPECT_EQ(Scalar("select count(*) from Users where UserName='Admin'"), "1");
    EXPECT_TRUE(support::CountSample(AppSettings.ProgramFolder, ++counted).stored);
    EXPECT_EQ(Scalar("select count(*) from Person"), "1");
    // The run that counted ends as the program does: its store's last close folds the log in.
    ASSERT_TRUE(CloseStoreWithin(60000));
  }
  measurement::SetZentilLibraryPath("");
}

// A start that finds no store (moved away for a moment) makes a new, empty one: the operator is
// told so and where, and the start-up's sweep takes none of the raw records of the counts beside
// it for records of no result.
TEST_F(StartupTest, ANewEmptyStoreTakesNoRawRecordOfTheCountsBesideIt) {
  const std::string store = File("Vantorium.mdb");
  measurement::SetZentilLibraryPath(support::BuiltZentilPath());
  for (int sample : {1, 2, 3}) ASSERT_TRUE(support::CountSample(AppSettings.ProgramFolder, sample).stored);
  measurement::SetZentilLibraryPath("");
  // The run that counted them ends as the program does: its store's last close folds the log in.
  ASSERT_TRUE(CloseStoreWithin(60000));
  const std::string index = support::FileBytes(File("TDI.dat")), data = support::FileFingerprint(File("TD.dat"));
  ASSERT_EQ(index.size(), 3u * 32);
  // The start-up screen's sweep of the results, as the screen runs it.
  RegisterScreen("CSysStart", [this] {
    order.push_back("CSysStart");
    CADOConn conn;
    int count = 0;
    analyzer::StartupSweep(conn, count, AppSettings.ProgramFolder).Finish();
    conn.Disconnect();
    analyzer::FinishRawRewrites();
    return 1;
  });
  const std::string told = "No data store was found; a new, empty one was made:\n" + store +
                           "\nThe raw data files beside it (histograms of 3 samples) are kept. If the data store was "
                           "moved away or its disk is not connected yet, end the program, put it back and start again.";
  struct Case {
    const char* name;
    std::function<void()> away;
  } cases[] = {
      {"moved away", [&] { std::filesystem::rename(store, store + ".away"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.away();
    EXPECT_EQ(BoxesOfTheStart(), std::vector<std::string>{told});
    EXPECT_EQ(Scalar("select count(*) from Person"), "0");
    EXPECT_EQ(support::FileBytes(File("TDI.dat")), index);
    EXPECT_EQ(support::FileFingerprint(File("TD.dat")), data);
    AppSettings.PowerOffFlag = 0;
    // The store comes back.
    for (const char* f : {"", "-wal", "-shm", "-journal"}) std::filesystem::remove(store + f);
    std::filesystem::rename(store + ".away", store);
  }
  // Found again, the store keeps its results' records and makes nothing new.
  EXPECT_EQ(BoxesOfTheStart(), std::vector<std::string>{});
  EXPECT_EQ(Scalar("select count(*) from Person"), "3");
  EXPECT_EQ(support::FileBytes(File("TDI.dat")), index);
}

// A link where the store should be, pointing at a disk not mounted yet, keeps its place: the start
// makes no store (neither in the link's place nor at its target), tells the path, the target and
// the system's reason first, writes nothing and takes no raw record of the counts beside it. Once
// the disk is there, the next start runs on the laboratory's store with every record.
TEST_F(StartupTest, ALinkToADiskNotMountedMakesNoStoreAndTakesNoRawRecord) {
  const std::string store = File("Vantorium.mdb");
  const std::filesystem::path disk = Folder() / "disk";
  measurement::SetZentilLibraryPath(support::BuiltZentilPath());
  for (int sample : {1, 2, 3}) ASSERT_TRUE(support::CountSample(AppSettings.ProgramFolder, sample).stored);
  measurement::SetZentilLibraryPath("");
  // The run that counted them ends as the program does: its store's last close folds the log in.
  ASSERT_TRUE(CloseStoreWithin(60000));
  const std::string index = support::FileBytes(File("TDI.dat")), data = support::FileFingerprint(File("TD.dat"));
  ASSERT_EQ(index.size(), 3u * 32);
  // The start-up screen's sweep of the results, as the screen runs it on a store it may sweep.
  RegisterScreen("CSysStart", [this] {
    order.push_back("CSysStart");
    if (StoreLeftAsItIs()) return 1;
    CADOConn conn;
    int count = 0;
    analyzer::StartupSweep(conn, count, AppSettings.ProgramFolder).Finish();
    conn.Disconnect();
    analyzer::FinishRawRewrites();
    return 1;
  });
  std::filesystem::create_directories(disk);
  std::filesystem::rename(store, disk / "Vantorium.mdb");
  const std::string storeBytes = support::FileBytes((disk / "Vantorium.mdb").string());
  std::filesystem::rename(disk, Folder() / "disk.unmounted");
  std::filesystem::create_symlink(disk / "Vantorium.mdb", store);
  std::vector<std::string> boxes;
  RunStartup([&](ui::TestDriver& s) {
    for (int i = 0; i < 40 && s.RunUntil([&] { return s.MessageBox() != nullptr; }, 500); ++i) {
      boxes.push_back(s.MessageBoxText());
      s.AnswerMessageBox(MessageBoxButtonForAnswer(ui::MB_OK, ui::IDOK));
    }
  });
  ASSERT_FALSE(boxes.empty());
  EXPECT_EQ(boxes[0], "The data store cannot be opened as a file:\n" + store + "\nIt is a link to " +
                          (disk / "Vantorium.mdb").string() +
                          " (No such file or directory).\nNo new data store was made in its place, and the program "
                          "writes into none. If its disk is not connected or its folder was moved, end the program, "
                          "put it back and start again.");
  EXPECT_TRUE(Has("store-left-as-is"));
  EXPECT_TRUE(std::filesystem::is_symlink(store));
  EXPECT_EQ(std::filesystem::read_symlink(store), disk / "Vantorium.mdb");
  EXPECT_FALSE(std::filesystem::exists(disk));
  EXPECT_FALSE(std::filesystem::exists(store + ".new"));
  EXPECT_EQ(support::FileBytes(File("TDI.dat")), index);
  EXPECT_EQ(support::FileFingerprint(File("TD.dat")), data);
  // The disk is mounted: the same link reaches the store, untouched, with its three results.
  std::filesystem::rename(Folder() / "disk.unmounted", disk);
  EXPECT_EQ(support::FileBytes((disk / "Vantorium.mdb").string()), storeBytes);
  AppSettings.PowerOffFlag = 0;
  LeaveStoreAsItIs("");
  EXPECT_EQ(BoxesOfTheStart(), std::vector<std::string>{});
  EXPECT_EQ(Scalar("select count(*) from Person"), "3");
  EXPECT_EQ(support::FileBytes(File("TDI.dat")), index);
}

// What the operator reads under every odd store, by language: that nothing is written into it,
// that "Data Recovery" restores a backup and where it is, and what to do without a backup.
const char* const kLeftAsItIs[5] = {
    "程序不会改动它，也不会向其中写入任何内容。请用“数据恢复”恢复一个备份（在维护菜单中：在主菜单的空白处双击五次）。"
    "如果没有备份：退出程序，将 Vantorium.mdb、其旁边名称以“Vantorium.mdb-”开头的文件以及原始数据文件 TDI.dat 和 "
    "TD.dat 一起移到另一个文件夹，并保留给维修技术人员；下次启动时将新建一个空的数据库。",
    "The program leaves it as it is and writes nothing into it. Restore a backup with \"Data Recovery\" (in the "
    "maintenance menu: double-tap an empty place of the main menu five times). Without a backup: end the program, "
    "move Vantorium.mdb, the files beside it whose names begin with \"Vantorium.mdb-\" and the raw data files "
    "TDI.dat and TD.dat into another folder and keep them together for a service technician; the next start "
    "makes a new, empty data store.",
    "El programa la deja tal como está y no escribe nada en ella. Restaure una copia de seguridad con "
    "\"Recuperación de datos\" (en el menú de mantenimiento: haga cinco dobles toques en un lugar vacío del menú "
    "principal). Sin copia de seguridad: cierre el programa, mueva Vantorium.mdb, los archivos a su lado cuyo "
    "nombre empieza por \"Vantorium.mdb-\" y los archivos de datos brutos TDI.dat y TD.dat a otra carpeta y "
    "guárdelos juntos para un técnico de servicio; el próximo inicio crea una base de datos nueva y vacía.",
    "Le programme la laisse telle quelle et n'y écrit rien. Restaurez une sauvegarde avec « Restauration des "
    "données » (dans le menu de maintenance\u00A0: faites cinq doubles touchers sur un endroit vide du menu "
    "principal). Sans sauvegarde\u00A0: fermez le programme, déplacez Vantorium.mdb, les fichiers à côté dont le "
    "nom commence par « Vantorium.mdb- » et les fichiers de données brutes TDI.dat et TD.dat dans un autre "
    "dossier et gardez-les ensemble pour un technicien\u00A0; le prochain démarrage crée une base de données "
    "neuve et vide.",
    "Програма залишає її як є і нічого в неї не записує. Відновіть резервну копію через «Відновлення даних» (у "
    "меню обслуговування: п'ять разів двічі торкніться порожнього місця головного меню). Якщо резервної копії "
    "немає: закрийте програму, перемістіть Vantorium.mdb, файли поруч із нею, назви яких починаються з "
    "«Vantorium.mdb-», і файли необроблених даних TDI.dat і TD.dat до іншої папки та збережіть їх разом для "
    "сервісного інженера; під час наступного запуску буде створено нову порожню базу даних.",
};

// A store that lacks a table may hold results: it is told in the store's language with what to
// do, and left as it is (the table is not made, no row is written, nothing of the rest is lost).
TEST_F(StartupTest, AStoreMissingATableIsToldAndLeftAsItIs) {
  const char* const kLacks[5] = {
      "数据库 Vantorium.mdb 不完整，缺少以下表：",
      "The data store Vantorium.mdb is incomplete. It lacks the tables: ",
      "La base de datos Vantorium.mdb está incompleta. Le faltan las tablas: ",
      "La base de données Vantorium.mdb est incomplète. Il lui manque les tables\u00A0: ",
      "База даних Vantorium.mdb неповна. У ній бракує таблиць: ",
  };
  // The Chinese edition speaks all five languages.
  std::ofstream(Folder() / "Setting.ini") << "[Setting]\nSOFTWAREVERSION=1\n";
  Sql("insert into Person (SampleNo, TestDate, WBC) values ('5', '2026-12-09', '6.1')");
  Sql("drop table Doctor");
  Sql("drop table XBQCRunResult");
  Sql("delete from SysLog");
  // A count the previous run cut off: not named into this store (the note waits for a sound one).
  const std::string& note = kCutCountNote;
  std::ofstream(AppSettings.ProgramFolder + measurement::kCountNoteFile) << note;
  for (int language = 0; language < 5; ++language) {
    SCOPED_TRACE(kLanguageNames[language]);
    Sql("update SysSetting set SLanguage=" + std::to_string(language));
    const auto before = support::StoreFiles(File("Vantorium.mdb"));
    AppSettings.LanguageIndex = 1;
    const std::vector<std::string> boxes = BoxesOfTheStart();
    EXPECT_EQ(boxes, std::vector<std::string>{std::string(kLacks[language]) + "Doctor, XBQCRunResult\n" +
                                              kLeftAsItIs[language]});
    EXPECT_EQ(support::StoreFiles(File("Vantorium.mdb")), before);
    EXPECT_TRUE(Has("store-left-as-is"));
    EXPECT_TRUE(Has("main-menu-ended"));
    AppSettings.PowerOffFlag = 0;
  }
  EXPECT_EQ(Scalar("select count(*) from sqlite_master where name in ('Doctor', 'XBQCRunResult')"), "0");
  EXPECT_EQ(Scalar("select count(*) from sqlite_master where type='table'"), "22");  // 24 less the two
  EXPECT_EQ(Scalar("select SampleNo || '/' || WBC from Person"), "5/6.1");
  EXPECT_EQ(Scalar("select count(*) from SysLog"), "0");
  EXPECT_EQ(support::FileBytes(AppSettings.ProgramFolder + measurement::kCountNoteFile), note);
}

// Without its settings table the store's language cannot be read: the edition's is taken, and
// the engine's "no such table" is not what the operator reads.
TEST_F(StartupTest, AStoreMissingItsSettingsIsToldInTheEditionsLanguage) {
  std::ofstream(Folder() / "Setting.ini") << "[Setting]\nSOFTWAREVERSION=0\n";
  AppSettings.LanguageIndex = 0;  // as the program starts
  Sql("drop table SysSetting");
  EXPECT_EQ(BoxesOfTheStart(), std::vector<std::string>{
                                   "The data store Vantorium.mdb is incomplete. It lacks the tables: SysSetting\n" +
                                   std::string(kLeftAsItIs[1])});
  EXPECT_EQ(Scalar("select count(*) from sqlite_master where name='SysSetting'"), "0");
}

// An empty store file beside a log or journal that holds bytes (what a cut copy or a lost write
// leaves): neither made anew nor opened, so the engine neither deletes nor folds in the bytes that
// may bring the results back. The same for a file that is no database at all. The store's
// language cannot be read from either, so the edition's is spoken. The previous run's count in
// progress is not named into it, and neither the menu's shutdown nor a termination signal writes
// its end into it.
TEST_F(StartupTest, AStoreWhoseLanguageCannotBeReadIsToldInTheEditionsAndLeftAsItIs) {
  const std::string store = File("Vantorium.mdb");
  const std::string& note = kCutCountNote;
  // An empty store beside `log` holding changes: a rollback journal with its header, or a log
  // with committed frames, as a program killed in the middle of a change leaves them.
  const std::string sound = store + ".sound";
  std::string why;
  ASSERT_TRUE(CopyDatabase(store, sound, &why)) << why;
  const auto emptyBeside = [&](const char* log, size_t) {
    ForgetThreadStoreConnection();
    for (const char* tail : {"", "-wal", "-shm", "-journal"}) std::filesystem::remove(store + tail);
    std::filesystem::copy_file(sound, store);
    const std::string row = "insert into SysLog values('2026-12-13','07:00:00','InLog','kept')";
    const std::string bytes =
        std::string(log) == "-wal" ? support::CommittedLogOf(store, row) : support::JournalOf(store, row);
    std::filesystem::resize_file(store, 0);
    std::ofstream(store + log, std::ios::binary) << bytes;
  };
  struct Case {
    const char* name;
    std::function<void()> make;
    int edition;  // SOFTWAREVERSION: 1 the Chinese edition, 0 the international one
    bool bySignal;
    std::string box;
  } cases[] = {
      {"empty beside a journal", [&] { emptyBeside("-journal", 23552); }, 0, false,
       "The data store Vantorium.mdb is empty, but the log beside it holds data that may be the store's last "
       "changes:\u00A0Vantorium.mdb-journal\n" + std::string(kLeftAsItIs[1])},
      {"empty beside a log", [&] { emptyBeside("-wal", 4152); }, 1, true,
       "数据库 Vantorium.mdb 是空的，但它旁边的日志文件含有数据，可能是数据库最后的更改：Vantorium.mdb-wal\n" +
           std::string(kLeftAsItIs[0])},
      {"no database", [&] { std::ofstream(store, std::ios::binary | std::ios::trunc) << std::string(8192, 'q'); }, 0,
       true,
       "The file Vantorium.mdb is not a data store (it does not begin as a database does).\n" +
           std::string(kLeftAsItIs[1])},
      {"no database, Chinese edition",
       [&] { std::ofstream(store, std::ios::binary | std::ios::trunc) << std::string(8192, 'q'); }, 1, false,
       "文件 Vantorium.mdb 不是数据库（其文件头不是数据库的文件头）。\n" + std::string(kLeftAsItIs[0])},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.make();
    std::ofstream(Folder() / "Setting.ini") << "[Setting]\nSOFTWAREVERSION=" << c.edition << "\n";
    std::ofstream(AppSettings.ProgramFolder + measurement::kCountNoteFile) << note;
    AppSettings.LanguageIndex = 0;  // as the program starts
    const auto before = support::StoreFiles(store);
    CVantoriumApp run;
    run.lockFolder = Folder().string();
    run.boardCheckWaitMs = 0;
    std::vector<std::string> boxes;
    EXPECT_TRUE(d.RunScript([&] { run.InitInstance(); run.ExitInstance(); }, [&](ui::TestDriver& s) {
      for (int i = 0; i < 5 && s.RunUntil([&] { return s.MessageBox() != nullptr; }, 300); ++i) {
        boxes.push_back(s.MessageBoxText());
        s.AnswerMessageBox(MessageBoxButtonForAnswer(ui::MB_OK, ui::IDOK));
      }
      ASSERT_NE(s.Find(IDC_MENU_SHUTDOWN), nullptr) << "the main menu is not on screen";
      if (c.bySignal) {
        // As the program's handler ends it: on the UI thread.
        ui::PostToUiThread([&] { run.EndOnSignal(); });
        s.RunUntil([&] { return s.Find(IDC_MENU_SHUTDOWN) == nullptr; }, 2000);
      } else {
        s.Press(IDC_MENU_SHUTDOWN);
        s.AnswerMessageBox(MessageBoxButtonForAnswer(ui::MB_OKCANCEL, ui::IDOK));
      }
    }));
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes[0], c.box);
    EXPECT_EQ(support::StoreFiles(store), before);
    EXPECT_TRUE(std::find(run.steps.begin(), run.steps.end(), "store-left-as-is") != run.steps.end());
    EXPECT_TRUE(std::find(run.steps.begin(), run.steps.end(), "main-menu-ended") != run.steps.end());
    EXPECT_EQ(support::FileBytes(AppSettings.ProgramFolder + measurement::kCountNoteFile), note);
    EXPECT_EQ(measurement::LostCountNotice, "");
    for (const char* log : {"-journal", "-wal"}) std::filesystem::remove(store + log);
    AppSettings.PowerOffFlag = 0;
  }
}

// A store with a damaged page is told in the language kept in its settings row (still readable)
// before anything is written into it, and left as it is through the start and the exit.
TEST_F(StartupTest, AStoreWithADamagedPageIsToldInItsLanguageAndLeftAsItIs) {
  const char* const kDamaged[5] = {
      "数据库 Vantorium.mdb 已损坏：检查其数据页时发现错误。",
      "The data store Vantorium.mdb is damaged: the check of its pages found errors.",
      "La base de datos Vantorium.mdb está dañada: la comprobación de sus páginas encontró errores.",
      "La base de données Vantorium.mdb est endommagée\u00A0: la vérification de ses pages a trouvé des erreurs.",
      "База даних Vantorium.mdb пошкоджена: перевірка її сторінок виявила помилки.",
  };
  Sql("insert into Person (SampleNo, TestDate, WBC) values ('5', '2026-12-09', '6.1')");
  Sql("delete from SysLog");
  ASSERT_TRUE(support::DamageTablePage(File("Vantorium.mdb"), "Person"));
  // The Chinese edition speaks all five languages.
  std::ofstream(Folder() / "Setting.ini") << "[Setting]\nSOFTWAREVERSION=1\n";
  // A count the previous run cut off: not named into this store (the note waits for a sound one).
  const std::string& note = kCutCountNote;
  std::ofstream(AppSettings.ProgramFolder + measurement::kCountNoteFile) << note;
  for (int language = 0; language < 5; ++language) {
    SCOPED_TRACE(kLanguageNames[language]);
    // The language is set without touching the damaged page: the settings row is on a page of its own.
    Sql("update SysSetting set SLanguage=" + std::to_string(language));
    const auto before = support::StoreFiles(File("Vantorium.mdb"));
    AppSettings.LanguageIndex = 1;
    const std::vector<std::string> boxes = BoxesOfTheStart();
    ASSERT_FALSE(boxes.empty());
    const std::string head = std::string(kDamaged[language]) + "\n" + kLeftAsItIs[language] + "\n(";
    EXPECT_EQ(boxes[0].substr(0, head.size()), head);
    EXPECT_EQ(boxes[0].back(), ')');
    EXPECT_EQ(support::StoreFiles(File("Vantorium.mdb")), before);
    EXPECT_TRUE(Has("store-left-as-is"));
    EXPECT_TRUE(Has("main-menu-ended"));
    EXPECT_EQ(AppSettings.LanguageIndex, language);
    EXPECT_EQ(measurement::LostCountNotice, "");
    AppSettings.PowerOffFlag = 0;
  }
  EXPECT_EQ(Scalar("select count(*) from SysLog"), "0");
  EXPECT_EQ(support::FileBytes(AppSettings.ProgramFolder + measurement::kCountNoteFile), note);
}

// Each kind of store a disk or a cut copy leaves that the start cannot use, and a sound one, with
// and without a log beside it holding a committed row: neither the start nor the screens' first
// reads (on the screen's thread and a worker's) change the file or its log byte (a sound store's
// row in the log is read and kept); the operator reads what is wrong and, at the first read the
// engine refuses, once, that the store cannot be read, never the engine's English. Data Recovery then puts the backup in
// place (a store the start could not use replaced as a file) and goes on as a sound start does,
// and the program's locks are on the files now in place.
TEST_F(StartupTest, AStoreTheStartCannotUseKeepsItsLogThroughTheReadsAndDataRecoveryReplacesIt) {
  const std::string store = File("Vantorium.mdb");
  const std::string notRead =
      "Not read: the data store Vantorium.mdb, which the start-up found unfit, cannot be read. Restore a backup "
      "with \"Data Recovery\".";
  const std::string notAStore = "The file Vantorium.mdb is not a data store (it does not begin as a database does).";
  std::ofstream(Folder() / "Setting.ini") << "[Setting]\nSOFTWAREVERSION=0\n";
  Sql("delete from SysLog");
  Sql("insert into SysLog values('2026-12-13','08:00:00','Before','backup')");
  const std::filesystem::path backup = Folder() / "backup";
  const CopyOutcome saved = BackupProgramFiles(Folder().string() + "/", backup.string());
  ASSERT_TRUE(saved.ok()) << (saved.failed.empty() ? "" : saved.failed[0]);
  Sql("delete from SysLog");
  ASSERT_FALSE(std::filesystem::exists(store + "-wal"));
  const std::string pristine = support::FileBytes(store);
  const auto overwrite = [&](const std::string& bytes) {
    std::fstream f(store, std::ios::in | std::ios::out | std::ios::binary);
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  };
  struct Kind {
    const char* name;
    std::function<void()> beforeLog, afterLog;  // what becomes of the file, before and after its log is written
    std::string box;                            // the start's box, up to the line break; "" none
    bool readRefused = false;                   // the engine opens it and refuses a read
  } kinds[] = {
      {"sound", [] {}, [] {}, ""},
      {"empty", [] {}, [&] { std::filesystem::resize_file(store, 0); },
       "The data store Vantorium.mdb is empty, but the log beside it holds data that may be the store's last changes:\u00A0"
       "Vantorium.mdb-wal"},
      {"under 100 bytes", [] {}, [&] {
         std::filesystem::resize_file(store, 0);
         overwrite(pristine.substr(0, 60));
       }, notAStore},
      {"not a store", [] {}, [&] { overwrite(std::string(pristine.size(), 'q')); }, notAStore},
      {"zeroed first page", [] {}, [&] { overwrite(std::string(4096, '\0')); }, notAStore},
      // The users' table, which a screen reads without an index: its damaged page is met.
      {"damaged page", [&] { ASSERT_TRUE(support::DamageTablePage(store, "Users")); }, [] {},
       "The data store Vantorium.mdb is damaged: the check of its pages found errors.", true},
  };
  for (const Kind& kind : kinds) {
    for (const bool withLog : {false, true}) {
      SCOPED_TRACE(std::string(kind.name) + (withLog ? ", a log with a committed row" : ", no log"));
      // An empty file alone holds nothing: it is made anew, as a missing one.
      const bool madeAnew = std::string(kind.name) == "empty" && !withLog;
      const bool sound = std::string(kind.name) == "sound" || madeAnew;
      std::filesystem::resize_file(store, 0);
      overwrite(pristine);
      kind.beforeLog();
      if (withLog) {
        db::Connection c;
        ASSERT_TRUE(c.Open(store)) << c.LastError();
        ASSERT_TRUE(c.Execute("insert into SysLog values('2026-12-13','07:00:00','InLog','kept')")) << c.LastError();
        c.LeaveLogAtClose();  // as a power cut leaves it: the row only in the log
        c.Close();
        std::filesystem::remove(store + "-shm");
        ASSERT_GT(std::filesystem::file_size(store + "-wal"), 0u);
      }
      kind.afterLog();
      const std::string fileBefore = support::FileFingerprint(store);
      const std::string logBefore = withLog ? support::FileFingerprint(store + "-wal") : "";
      AppSettings.LanguageIndex = 0;  // as the program starts

      CVantoriumApp run;
      run.lockFolder = Folder().string();
      run.boardCheckWaitMs = 0;
      std::vector<std::string> atStart, atReads;
      EXPECT_TRUE(d.RunScript([&] { run.InitInstance(); run.ExitInstance(); }, [&](ui::TestDriver& s) {
        for (int i = 0; i < 5 && s.RunUntil([&] { return s.MessageBox() != nullptr; }, 300); ++i) {
          atStart.push_back(s.MessageBoxText());
          s.AnswerMessageBox(MessageBoxButtonForAnswer(ui::MB_OK, ui::IDOK));
        }
        ASSERT_NE(s.Find(IDC_MENU_SHUTDOWN), nullptr) << "the main menu is not on screen";
        // The screens' first reads: a list of results and their number, the settings, the log, the
        // users; on the screen's thread and on a worker's.
        std::atomic<bool> read{false};
        ui::PostToUiThread([&read] {
          const auto readAll = [] {
            for (const char* sql : {"select * from Person", "select count(*) from Person", "select * from SysSetting",
                                    "select * from SysLog", "select count(*) from Users"}) {
              CADOConn conn;
              conn.OpenRecordset(sql);
              conn.CloseRecordset();
            }
          };
          std::thread worker(readAll);
          worker.join();
          readAll();
          read = true;
        });
        for (int i = 0; i < 20 && s.RunUntil([&] { return read.load() || s.MessageBox() != nullptr; }, 5000) &&
                        s.MessageBox() != nullptr;
             ++i) {
          atReads.push_back(s.MessageBoxText());
          s.AnswerMessageBox(MessageBoxButtonForAnswer(ui::MB_OK, ui::IDOK));
        }
        // The worker's refusals come on the screen's thread after its own reads.
        while (s.RunUntil([&] { return s.MessageBox() != nullptr; }, 300)) {
          atReads.push_back(s.MessageBoxText());
          s.AnswerMessageBox(MessageBoxButtonForAnswer(ui::MB_OK, ui::IDOK));
        }
        EXPECT_TRUE(read.load());
        s.Press(IDC_MENU_SHUTDOWN);
        s.AnswerMessageBox(MessageBoxButtonForAnswer(ui::MB_OKCANCEL, ui::IDOK));
      }));
      if (sound) {
        EXPECT_EQ(atStart, std::vector<std::string>{});
        EXPECT_EQ(atReads, std::vector<std::string>{});
        EXPECT_FALSE(StoreLeftAsItIs());
        if (withLog) EXPECT_EQ(Scalar("select Result from SysLog where Event='InLog'"), "kept");
      } else {
        ASSERT_FALSE(atStart.empty());
        EXPECT_EQ(atStart[0].substr(0, atStart[0].find('\n')), kind.box);
        // A file the engine cannot open was told by the start; a read the engine refuses on one it
        // opens (the damaged page) says once that the store cannot be read.
        EXPECT_EQ(atReads, kind.readRefused ? std::vector<std::string>{notRead} : std::vector<std::string>{});
        EXPECT_TRUE(StoreLeftAsItIs());
        EXPECT_EQ(support::FileFingerprint(store), fileBefore);
        if (withLog) EXPECT_EQ(support::FileFingerprint(store + "-wal"), logBefore);
      }

      EXPECT_EQ(RecoverOnScreen(d, backup.string()), "Recovery finished!");
      EXPECT_FALSE(StoreLeftAsItIs());
      EXPECT_EQ(Scalar("pragma integrity_check"), "ok");
      EXPECT_EQ(Scalar("select group_concat(Event || '|' || Result) from SysLog"), "Before|backup,Recovery|Finished");
      for (const auto& e : std::filesystem::directory_iterator(Folder())) {
        const std::string name = e.path().filename().string();
        EXPECT_TRUE(name.find(".old") == std::string::npos && name.find(".restore") == std::string::npos &&
                    name.find(".tmp") == std::string::npos)
            << name << " is left";
      }
      for (const char* file : {"Vantorium.mdb", "TDI.dat", "TD.dat"})
        EXPECT_TRUE(OwnerLockMetByAnotherProgram(File(file))) << file;

      LeaveStoreAsItIs("");
      ForgetThreadStoreConnection();
      for (const char* tail : {"-wal", "-shm", "-journal"}) std::filesystem::remove(store + tail);
      for (const char* raw : {"TDI.dat", "TD.dat"}) std::filesystem::remove(File(raw));
      AppSettings.PowerOffFlag = 0;
    }
  }
}

// A folder of its own beside the program folder, removed afterwards.
struct SideFolder {
  SideFolder() {
    char name[] = "/tmp/quorvex_side_XXXXXX";
    path = mkdtemp(name) ? name : "";
  }
  ~SideFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
  std::string file(const std::string& name) const { return (path / name).string(); }
  std::filesystem::path path;
};

// Every file below the folder with its mode and bytes.
std::map<std::string, std::string> FolderState(const std::filesystem::path& folder) {
  std::map<std::string, std::string> files;
  for (const auto& e : std::filesystem::recursive_directory_iterator(folder)) {
    const std::string name = std::filesystem::relative(e.path(), folder).string();
    const auto mode = std::to_string(static_cast<int>(e.symlink_status().permissions()));
    files[name] = e.is_regular_file() ? mode + ":" + support::FileBytes(e.path().string()) : mode;
  }
  return files;
}

// A program that already had the program folder, with a count in progress (its note), and this
// start: from the same session (the same single-instance lock folder) or another one (another
// user, sudo, an autostart: another runtime folder). While it runs, this start ends (in silence
// from its own session, saying why from another, in the language of the running program's
// store, which keeps a change of it in its log) and leaves the folder as it was, however it is
// ended while its box is up; once it is dead, its lost count is named.
TEST_F(StartupTest, OneProgramPerProgramFolderWhateverItsSession) {
  const std::string& note = kCutCountNote;
  const std::string name =
      "Sample 12 (count started 2026-12-09 08:15:30): its result may have been shown but was not kept; count it again";
  // The runtime folders of the two sessions, apart from the program folder.
  SideFolder sessions;
  const std::filesystem::path thisSession = sessions.path / "this", otherSession = sessions.path / "other";
  std::filesystem::create_directory(thisSession);
  std::filesystem::create_directory(otherSession);
  // The edition's language: the store that holds the operator's is the other program's.
  std::ofstream(Folder() / "Setting.ini") << "[Setting]\nSOFTWAREVERSION=0\n";
  const std::string inUse =
      "Une autre copie du programme (lancée par un autre utilisateur ou une autre session) utilise déjà la base de "
      "données de ce dossier\u00A0:\n" + AppSettings.ProgramFolder + "\nCette copie se ferme.";
  struct Case {
    const char* name;
    bool writerRuns;
    bool sameSession;
    std::vector<std::string> steps;  // empty: the start-up runs through
    std::string box;                 // what this start says before it ends
    void (CVantoriumApp::*end)();    // how it is ended while its box is up (null: its OK)
  } cases[] = {
      {"writer runs, same session", true, true, {"screen", "second-instance"}, "", nullptr},
      {"writer runs, another session", true, false, {"screen", "single-instance", "store-in-use"}, inUse, nullptr},
      {"writer runs, another session, SIGTERM during the box", true, false,
       {"screen", "single-instance", "store-in-use"}, inUse, &CVantoriumApp::EndOnSignal},
      {"writer runs, another session, its seconds over during the box", true, false,
       {"screen", "single-instance", "store-in-use"}, inUse, &CVantoriumApp::EndOnTimedRun},
      {"writer runs, another session, the display gone during the box", true, false,
       {"screen", "single-instance", "store-in-use"}, inUse, &CVantoriumApp::EndOnDisplayLost},
      {"writer dead, same session", false, true, {}, "", nullptr},
      {"writer dead, another session", false, false, {}, "", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::ofstream(AppSettings.ProgramFolder + measurement::kCountNoteFile) << note;
    Sql("delete from SysLog");
    // The writer: a process that takes both locks as the program does, then (running) switches
    // its store to French, the change left in its log while it runs until told to end; or has
    // ended (reaped).
    int toWriter[2], fromWriter[2];
    ASSERT_EQ(pipe(toWriter), 0);
    ASSERT_EQ(pipe(fromWriter), 0);
    const std::string session = c.sameSession ? thisSession.string() : otherSession.string();
    const pid_t writer = fork();
    ASSERT_GE(writer, 0);
    if (writer == 0) {
      sys::SingleInstance instance, store;
      db::Connection held;
      char r = AcquireSingleInstance(instance, session) &&
                       AcquireStoreLock(store, AppSettings.ProgramFolder) == StoreLock::kTaken &&
                       (!c.writerRuns || (held.Open(DatabasePath()) && held.Execute("update SysSetting set SLanguage=3")))
                   ? 'F'
                   : 'N';
      if (write(fromWriter[1], &r, 1) != 1) _exit(2);
      if (c.writerRuns && read(toWriter[0], &r, 1) != 1) _exit(3);
      _exit(0);
    }
    char r = 0;
    ASSERT_EQ(read(fromWriter[0], &r, 1), 1);
    ASSERT_EQ(r, 'F');
    if (!c.writerRuns) waitpid(writer, nullptr, 0);

    AppSettings.LanguageIndex = 0;  // as the program starts
    analyzer::ShutdownRowWritten = 0;
    // A program of its own for each start: it holds its locks until it is destroyed.
    CVantoriumApp run;
    run.lockFolder = thisSession.string();
    run.boardCheckWaitMs = 0;
    if (c.steps.empty()) {
      RunStartupOf(run, [&](ui::TestDriver&) {});
      EXPECT_EQ(measurement::LostCountNotice, name);
      EXPECT_EQ(Scalar("select count(*) from SysLog where Result='" + name + "'"), "1");
    } else {
      const auto before = FolderState(Folder());
      std::string box;
      EXPECT_TRUE(d.RunScript([&] { EXPECT_FALSE(run.InitInstance()); },
                              [&](ui::TestDriver& s) {
                                if (!s.RunUntil([&] { return s.MessageBox() != nullptr; }, 300)) return;
                                box = s.MessageBoxText();
                                if (c.end == nullptr) {
                                  s.AnswerMessageBox(MessageBoxButtonForAnswer(ui::MB_OK, ui::IDOK));
                                  return;
                                }
                                // As the program's handlers end it: on the UI thread, then a quit.
                                ui::PostToUiThread([&] {
                                  (run.*c.end)();
                                  ui::PostQuitMessage(0);
                                });
                                s.RunUntil([&] { return s.MessageBox() == nullptr; }, 300);
                              }));
      EXPECT_EQ(run.steps, c.steps);
      EXPECT_EQ(box, c.box);
      EXPECT_TRUE(order.empty());  // no screen of the start-up
      EXPECT_EQ(measurement::LostCountNotice, "");
      run.ExitInstance();
      EXPECT_EQ(power.calls, 0);
      // Nothing of the folder changed: no row in the store's system log (nor one trimmed), the
      // note is the running program's as it wrote it, and the store's log and index are as the
      // language was read from them.
      EXPECT_EQ(FolderState(Folder()), before);
      char q = 'q';
      ASSERT_EQ(write(toWriter[1], &q, 1), 1);
      waitpid(writer, nullptr, 0);
      EXPECT_EQ(Scalar("select count(*) from SysLog"), "0");
      std::ifstream in(AppSettings.ProgramFolder + measurement::kCountNoteFile);
      EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), note);
      Sql("update SysSetting set SLanguage=1");
    }
    for (int fd : {toWriter[0], toWriter[1], fromWriter[0], fromWriter[1]}) close(fd);
    measurement::LostCountNotice.clear();
    std::filesystem::remove(AppSettings.ProgramFolder + measurement::kCountNoteFile);
    AppSettings.PowerOffFlag = 0;
    power.calls = 0;
    order.clear();
  }
}

// Two program folders on one store: the second program's store is a link (symbolic or hard) to
// the store of a running program of another session. Each folder has its own lock file, but the
// store is one file, which the running program holds: the second ends, saying that another copy
// uses the data store (naming the file it met), in the running program's language, read from
// that store without writing to it.
TEST_F(StartupTest, AProgramOnALinkToARunningProgramsStoreIsRefused) {
  const std::string running = AppSettings.ProgramFolder;
  Sql("delete from SysLog");
  for (const bool hard : {false, true}) {
    SCOPED_TRACE(hard ? "a hard link" : "a symbolic link");
    SideFolder sessions;
    // Beside the running program's folder: a hard link stays on its file system.
    const struct Second {
      std::filesystem::path path;
      ~Second() { std::filesystem::remove_all(path); }
    } second{Folder().string() + "_second"};
    std::filesystem::create_directory(second.path);
    std::filesystem::create_directory(sessions.path / "this");
    std::filesystem::create_directory(sessions.path / "other");
    std::ofstream(second.path / "Setting.ini") << "[Setting]\nSOFTWAREVERSION=0\n";
    if (hard)
      std::filesystem::create_hard_link(DatabasePath(), second.path / "Vantorium.mdb");
    else
      std::filesystem::create_symlink(DatabasePath(), second.path / "Vantorium.mdb");
    int toWriter[2], fromWriter[2];
    ASSERT_EQ(pipe(toWriter), 0);
    ASSERT_EQ(pipe(fromWriter), 0);
    const pid_t writer = fork();
    ASSERT_GE(writer, 0);
    if (writer == 0) {
      // The running program: its locks, as it takes them, and its store switched to French.
      sys::SingleInstance instance, store;
      StoreFileLocks files;
      db::Connection held;
      char r = AcquireSingleInstance(instance, (sessions.path / "other").string()) &&
                       AcquireStoreLock(store, running) == StoreLock::kTaken &&
                       files.Take(running, nullptr) == StoreLock::kTaken && held.Open(DatabasePath()) &&
                       held.Execute("update SysSetting set SLanguage=3") &&
                       // The engine keeps the log beside the name it was opened by: the other name
                       // of a hard link reads the file alone, as the last fold-in left it.
                       (!hard || held.Execute("pragma wal_checkpoint(PASSIVE)"))
                   ? 'F'
                   : 'N';
      if (write(fromWriter[1], &r, 1) != 1) _exit(2);
      if (read(toWriter[0], &r, 1) != 1) _exit(3);
      _exit(0);
    }
    char r = 0;
    ASSERT_EQ(read(fromWriter[0], &r, 1), 1);
    ASSERT_EQ(r, 'F');

    AppSettings.LanguageIndex = 0;
    CVantoriumApp run;
    run.lockFolder = (sessions.path / "this").string();
    run.boardCheckWaitMs = 0;
    sys::SetProgramDir(second.path.string() + "/");
    std::string box;
    EXPECT_TRUE(d.RunScript([&] { EXPECT_FALSE(run.InitInstance()); },
                            [&](ui::TestDriver& s) {
                              if (!s.RunUntil([&] { return s.MessageBox() != nullptr; }, 300)) return;
                              box = s.MessageBoxText();
                              s.AnswerMessageBox(MessageBoxButtonForAnswer(ui::MB_OK, ui::IDOK));
                            }));
    run.ExitInstance();
    sys::SetProgramDir(running);
    EXPECT_EQ(run.steps, (std::vector<std::string>{"screen", "single-instance", "store-in-use"}));
    EXPECT_EQ(box,
              "Une autre copie du programme (lancée par un autre utilisateur ou une autre session) utilise déjà la "
              "base de données de ce dossier\u00A0:\n" +
                  (second.path / "Vantorium.mdb").string() + "\nCette copie se ferme.");
    EXPECT_TRUE(order.empty());  // no screen of the start-up
    char q = 'q';
    ASSERT_EQ(write(toWriter[1], &q, 1), 1);
    waitpid(writer, nullptr, 0);
    for (int fd : {toWriter[0], toWriter[1], fromWriter[0], fromWriter[1]}) close(fd);
    // Nothing of the run was stored in the running program's store.
    EXPECT_EQ(Scalar("select count(*) from SysLog"), "0");
    Sql("update SysSetting set SLanguage=1");
    AppSettings.PowerOffFlag = 0;
  }
}

// A lock file that is not a plain file (a link to a file elsewhere, a link to nothing, a folder,
// a pipe) is never opened through: nothing it points to is changed or made, and the program ends
// saying what stands in the lock's place, in the store's language.
TEST_F(StartupTest, ALockFileThatIsNotAPlainFileIsRefused) {
  const std::string lock = AppSettings.ProgramFolder + "Vantorium.lock";
  SideFolder elsewhere;
  const std::string target = elsewhere.file("precious.txt");
  const std::string box =
      "The lock file of the data store of this folder is not a plain file (it is a link, a folder or another kind "
      "of file):\n" + lock + "\nRemove it, then start the program again. This copy ends.";
  struct Case {
    const char* name;
    std::function<void()> make;
  } cases[] = {
      {"a link to another file", [&] { std::filesystem::create_symlink(target, lock); }},
      {"a link to nothing", [&] { std::filesystem::create_symlink(elsewhere.file("none.txt"), lock); }},
      {"a folder", [&] { std::filesystem::create_directory(lock); }},
      {"a pipe", [&] { ASSERT_EQ(mkfifo(lock.c_str(), 0644), 0); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::ofstream(target) << "kept as it is";
    c.make();
    const auto before = FolderState(Folder());
    AppSettings.LanguageIndex = 0;
    CVantoriumApp run;
    run.lockFolder = elsewhere.path.string();
    std::string text;
    EXPECT_TRUE(d.RunScript([&] { EXPECT_FALSE(run.InitInstance()); },
                            [&](ui::TestDriver& s) {
                              if (!s.RunUntil([&] { return s.MessageBox() != nullptr; }, 300)) return;
                              text = s.MessageBoxText();
                              s.AnswerMessageBox(MessageBoxButtonForAnswer(ui::MB_OK, ui::IDOK));
                            }));
    run.ExitInstance();
    EXPECT_EQ(run.steps, (std::vector<std::string>{"screen", "single-instance", "store-lock-not-a-file"}));
    EXPECT_EQ(text, box);
    EXPECT_EQ(FolderState(Folder()), before);
    EXPECT_EQ(support::FileBytes(target), "kept as it is");
    EXPECT_FALSE(std::filesystem::exists(elsewhere.file("none.txt")));
    std::filesystem::remove(lock);
  }
}

// A file system that offers no locks: the program runs on its folder, and the operator is told,
// in the store's language, that a second copy would not be kept away.
TEST_F(StartupTest, AFolderWithoutLocksIsToldAndTheProgramRuns) {
  support::IoFaults faults;
  faults.Add({sys::IoOp::Lock, "Vantorium.lock", 1, support::IoFaults::Error(ENOLCK), -1});
  const std::vector<std::string> boxes = BoxesOfTheStart();
  EXPECT_EQ(boxes, (std::vector<std::string>{
                       "The data store of this folder is not protected against a second copy of the program: its lock "
                       "file cannot be made or locked (the file system may offer no locks).\n" +
                       AppSettings.ProgramFolder +
                       "Vantorium.lock\nMake sure that only one copy of the program runs on this folder."}));
  EXPECT_TRUE(Has("store-unprotected"));
  EXPECT_TRUE(Has("main-menu-ended"));
}

std::vector<std::string> g_raised;
bool RecordRaise(const char* title) {
  g_raised.push_back(title);
  return true;
}

TEST_F(StartupTest, HelpHotKeyRaisesTheHelpOfTheLanguage) {
  SetForeignWindowRaiser(RecordRaise);
  g_raised.clear();
  AppSettings.LanguageIndex = 4;
  ui::Message other;
  other.message = ui::WM_HOTKEY;
  other.wParam = 2;
  app.PreTranslateMessage(other);
  EXPECT_TRUE(g_raised.empty());
  ui::Message f1;
  f1.message = ui::WM_HOTKEY;
  f1.wParam = 1;
  app.PreTranslateMessage(f1);
  ASSERT_EQ(g_raised.size(), 1u);
  EXPECT_EQ(g_raised[0], "QX-4150 Автоматичний гематологічний аналізатор");
  SetForeignWindowRaiser(nullptr);
}

}  // namespace
