// Following jobs through a real CUPS server of the test's own (cupsd in the foreground, on a socket
// in a scratch folder, one raw queue "Lab" whose backend the test steers): a job whose backend
// fails after hand-over (CUPS stops the queue with the job in it), a job cancelled and one purged
// later, and job numbers that start again after the server's spool was cleared. Skipped where no
// cupsd is installed ($QUORVEX_CUPSD names one elsewhere, e.g. unpacked from the package).
#include <gtest/gtest.h>

#include <cups/cups.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/print/kept_copies.h"
#include "platform/print/page_device.h"

extern char** environ;

namespace {

using namespace print;

bool Exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

void WriteText(const std::string& path, const std::string& text, mode_t mode = 0644) {
  std::ofstream(path) << text;
  chmod(path.c_str(), mode);
}

// Waits for `done` (the server's own pace); gives up after a minute so a broken server fails the
// test instead of hanging it.
bool WaitUntil(const std::function<bool()>& done) {
  for (int i = 0; i < 1200; ++i) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

// The backend of "Lab": with no arguments it lists itself; otherwise the file "mode" beside the
// server decides: "ok" prints (reads the job), "wait" holds the job until the file "go" appears and
// then fails, as a printer that breaks down in the middle of a job.
constexpr const char* kBackend = R"sh(#!/bin/sh
if [ $# -eq 0 ]; then echo 'direct lab "Lab" "Lab"'; exit 0; fi
root="$(dirname "$0")/../.."
case "$(cat "$root/mode")" in
  wait) while [ ! -e "$root/go" ]; do sleep 0.05; done; exit 1 ;;
  *) cat "${6:--}" > /dev/null; exit 0 ;;
esac
)sh";

class CupsServer : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* env = std::getenv("QUORVEX_CUPSD");
    cupsd_ = env && *env ? env : "/usr/sbin/cupsd";
    if (access(cupsd_.c_str(), X_OK) != 0) GTEST_SKIP() << "no cupsd here";
    // <prefix>/usr/sbin/cupsd: its data and helper programs are under <prefix>/usr.
    const std::string usr = cupsd_.substr(0, cupsd_.rfind("/sbin/"));
    char tmpl[] = "/tmp/quorvex_cups_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    root_ = tmpl;
    chmod(root_.c_str(), 0755);  // the backend runs as the server's own user
    for (const char* d : {"/etc", "/spool", "/cache", "/state", "/log", "/bin", "/bin/backend", "/out"})
      mkdir((root_ + d).c_str(), 0755);
    symlink((usr + "/lib/cups/daemon").c_str(), (root_ + "/bin/daemon").c_str());
    WriteText(root_ + "/bin/backend/lab", kBackend, 0755);
    WriteText(root_ + "/mode", "ok");
    WriteText(root_ + "/etc/cupsd.conf", "Listen " + Socket() +
                                             "\nErrorPolicy stop-printer\nPreserveJobHistory Yes\n"
                                             "<Location />\n Order allow,deny\n Allow all\n</Location>\n"
                                             "<Policy default>\n <Limit All>\n  Order deny,allow\n </Limit>\n"
                                             "</Policy>\n");
    WriteText(root_ + "/etc/cups-files.conf",
              "ServerBin " + root_ + "/bin\nDataDir " + usr + "/share/cups\nRequestRoot " + root_ +
                  "/spool\nTempDir " + root_ + "/spool\nCacheDir " + root_ + "/cache\nStateDir " + root_ +
                  "/state\nErrorLog " + root_ + "/log/error_log\nAccessLog " + root_ +
                  "/log/access_log\nPageLog " + root_ + "/log/page_log\nFileDevice Yes\n");
    setenv("CUPS_SERVER", Socket().c_str(), 1);
    cupsSetServer(Socket().c_str());
    setenv("QUORVEX_PRINT_DIR", (root_ + "/out/").c_str(), 1);
    SetSpooler(nullptr);
    ASSERT_TRUE(Start());
  }
  void TearDown() override {
    Stop();
    unsetenv("QUORVEX_PRINT_DIR");
    unsetenv("CUPS_SERVER");
    cupsSetServer(nullptr);
    if (!root_.empty()) (void)std::system(("rm -rf '" + root_ + "'").c_str());
  }

  std::string Socket() const { return root_ + "/cups.sock"; }

  // Starts the server with a fresh "Lab" queue, idle and the default.
  bool Start() {
    WriteText(root_ + "/etc/printers.conf",
              "<DefaultPrinter Lab>\nDeviceURI lab:/\nState Idle\nAccepting Yes\nType 4\n</Printer>\n");
    const std::vector<std::string> args = {cupsd_, "-f", "-c", root_ + "/etc/cupsd.conf", "-s",
                                           root_ + "/etc/cups-files.conf"};
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    if (posix_spawn(&pid_, cupsd_.c_str(), nullptr, nullptr, argv.data(), environ) != 0) return false;
    return WaitUntil([] { return !CurrentSpooler().List().empty(); });
  }
  void Stop() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
    pid_ = 0;
  }

  // Prints a one-page document; its result.
  static JobResult Print(const std::string& name) {
    PageDevice dev;
    EXPECT_EQ(dev.PrinterName(), "Lab");
    dev.StartDoc(name);
    dev.StartPage();
    dev.Dc().TextOut(100, 100, name);
    dev.EndPage();
    dev.EndDoc();
    return dev.Result();
  }

  std::string cupsd_, root_;
  pid_t pid_ = 0;
};

TEST_F(CupsServer, JobsThatFailAfterHandOverAreToldOnceAndTheirCopiesKept) {
  const SpoolerInUse cups = CurrentSpooler();
  // A job the printer takes, then breaks down on: CUPS stops the queue and keeps the job.
  WriteText(root_ + "/mode", "wait");
  const JobResult first = Print("First");
  ASSERT_TRUE(first.submitted);
  EXPECT_EQ(first.fault, JobFault::None);  // on its way at hand-over
  ASSERT_FALSE(first.pdfPath.empty());
  EXPECT_TRUE(LookAtKeptCopies().empty());
  WriteText(root_ + "/go", "");
  ASSERT_TRUE(WaitUntil([&] { return cups.Status("Lab", first.jobId).queueStopped; }));
  std::vector<FollowedJobNews> news = LookAtKeptCopies();
  ASSERT_EQ(news.size(), 1u);
  EXPECT_EQ(news[0].news, JobNews::Waiting);
  EXPECT_EQ(news[0].pdfPath, first.pdfPath);
  EXPECT_EQ(news[0].job.title, "First");
  EXPECT_TRUE(LookAtKeptCopies().empty());

  // A second job goes into the stopped queue (its result says so); the first is cancelled there
  // and the second purged.
  const JobResult second = Print("Second");
  ASSERT_TRUE(second.submitted);
  EXPECT_EQ(second.fault, JobFault::Waiting);
  ASSERT_EQ(cupsCancelJob2(CUPS_HTTP_DEFAULT, "Lab", first.jobId, 0), IPP_STATUS_OK) << cupsLastErrorString();
  ASSERT_EQ(cupsCancelJob2(CUPS_HTTP_DEFAULT, "Lab", second.jobId, 1), IPP_STATUS_OK) << cupsLastErrorString();
  news = LookAtKeptCopies();
  ASSERT_EQ(news.size(), 2u);
  for (const FollowedJobNews& n : news) {
    if (n.pdfPath == first.pdfPath) EXPECT_EQ(n.news, JobNews::Ended);
    else EXPECT_EQ(n.news, JobNews::Unknown) << n.pdfPath;
  }
  EXPECT_TRUE(Exists(first.pdfPath));
  EXPECT_TRUE(Exists(second.pdfPath));
  EXPECT_TRUE(LookAtKeptCopies().empty());

  // The list that finds a job by its own name holds the cancelled one under that name, and not the
  // purged one.
  FollowedJob firstRecord, secondRecord;
  ASSERT_TRUE(ReadKeptCopy(first.pdfPath, &firstRecord));
  ASSERT_TRUE(ReadKeptCopy(second.pdfPath, &secondRecord));
  std::vector<JobListing> listed;
  ASSERT_EQ(cups.Jobs("Lab", &listed), JobsAnswer::Listed);
  int named = 0;
  for (const JobListing& l : listed) {
    EXPECT_NE(l.title, secondRecord.jobName);
    if (l.title != firstRecord.jobName) continue;
    ++named;
    EXPECT_EQ(l.id, first.jobId);
    EXPECT_EQ(l.state, JobState::Cancelled);
    EXPECT_GT(l.created, 0);
  }
  EXPECT_EQ(named, 1);
}

// Two reports whose jobs the server loses with its spool: one whose creation time the record holds,
// and one whose record has none (the question at its hand-over went unanswered). The server comes
// back numbering from 1 and prints two other jobs under their numbers: neither report's copy goes
// with them, and each is told once as no longer listed.
TEST_F(CupsServer, AJobNumberGivenAgainAfterTheSpoolWasClearedIsNotTheFollowedJob) {
  const SpoolerInUse cups = CurrentSpooler();
  WriteText(root_ + "/mode", "wait");
  const JobResult lost = Print("Lost");
  const JobResult lostUntimed = Print("Lost untimed");
  ASSERT_TRUE(lost.submitted);
  ASSERT_TRUE(lostUntimed.submitted);
  ASSERT_FALSE(lost.pdfPath.empty());
  ASSERT_FALSE(lostUntimed.pdfPath.empty());
  FollowedJob record;
  ASSERT_TRUE(ReadKeptCopy(lost.pdfPath, &record));
  ASSERT_NE(record.created, 0);
  FollowedJob untimed;
  ASSERT_TRUE(ReadKeptCopy(lostUntimed.pdfPath, &untimed));
  untimed.created = 0;
  ASSERT_TRUE(FollowKeptCopy(lostUntimed.pdfPath, untimed));
  // The server goes down with the jobs; its spool and job cache are cleared; it comes back.
  Stop();
  ASSERT_EQ(std::system(("rm -rf '" + root_ + "/spool/'* '" + root_ + "/cache/'*").c_str()), 0);
  WriteText(root_ + "/mode", "ok");
  ASSERT_TRUE(Start());
  // Other jobs of the same numbers, made in a later second, print.
  ASSERT_TRUE(WaitUntil([&] { return std::time(nullptr) > record.created; }));
  const JobResult next = Print("Next");
  const JobResult after = Print("After");
  ASSERT_TRUE(next.submitted);
  ASSERT_TRUE(after.submitted);
  ASSERT_EQ(next.jobId, lost.jobId);
  ASSERT_EQ(after.jobId, lostUntimed.jobId);
  ASSERT_TRUE(WaitUntil([&] { return cups.Status("Lab", after.jobId).state == JobState::Completed; }));
  const std::vector<FollowedJobNews> news = LookAtKeptCopies();
  ASSERT_EQ(news.size(), 2u);
  for (const FollowedJobNews& n : news) {
    EXPECT_EQ(n.news, JobNews::Unknown);
    EXPECT_TRUE(n.pdfPath == lost.pdfPath || n.pdfPath == lostUntimed.pdfPath) << n.pdfPath;
  }
  EXPECT_TRUE(Exists(lost.pdfPath));  // the lost reports' copies stay
  EXPECT_TRUE(Exists(lostUntimed.pdfPath));
  EXPECT_TRUE(next.pdfPath.empty() || !Exists(next.pdfPath));  // the printed ones' go
  EXPECT_TRUE(after.pdfPath.empty() || !Exists(after.pdfPath));
  EXPECT_TRUE(LookAtKeptCopies().empty());
}

}  // namespace
