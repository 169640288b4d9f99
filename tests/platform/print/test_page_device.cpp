// Page devices: PDF documents of the right size and pages, device capabilities, the
// 7200-units-per-inch mapping, and where the finished document goes.
#include <arpa/inet.h>
#include <cups/cups.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "platform/print/kept_copies.h"
#include "platform/print/page_device.h"
#include "platform/sys/clock.h"
#include "print_fixture.h"
#include "tests/support/io_faults.h"

using namespace print;
using draw::DeviceCap;
using printtest::PrintTest;

namespace {

// Draws `pages` pages each with a line of text, and ends the document.
int PrintPages(PageDevice& dev, const std::string& doc, int pages) {
  if (dev.StartDoc(doc) <= 0) return 0;
  for (int i = 0; i < pages; ++i) {
    dev.StartPage();
    dev.Dc().SelectFont(draw::Font("Arial", -60));
    dev.Dc().TextOut(100, 100, "Page " + std::to_string(i + 1));
    dev.EndPage();
  }
  return dev.EndDoc();
}

// Reads a binary PGM (as pdftoppm -gray writes it).
struct Gray {
  int w = 0, h = 0;
  std::vector<uint8_t> px;
  int At(int x, int y) const { return px[static_cast<size_t>(y) * w + x]; }
};
Gray ReadPgm(const std::string& path) {
  Gray g;
  std::ifstream f(path, std::ios::binary);
  std::string magic;
  int maxv = 0;
  f >> magic >> g.w >> g.h >> maxv;
  f.get();
  g.px.resize(static_cast<size_t>(g.w) * g.h);
  f.read(reinterpret_cast<char*>(g.px.data()), static_cast<std::streamsize>(g.px.size()));
  if (magic != "P5" || !f) g.w = g.h = 0;
  return g;
}

// The value of "Key:" in pdfinfo's output.
std::string Field(const std::string& info, const std::string& key) {
  size_t at = info.find("\n" + key + ":");
  if (at == std::string::npos) at = info.rfind(key + ":", 0) == 0 ? 0 : std::string::npos;
  if (at == std::string::npos) return "(no " + key + ")";
  at = info.find(':', at) + 1;
  while (at < info.size() && info[at] == ' ') ++at;
  size_t end = info.find('\n', at);
  return info.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

}  // namespace

TEST_F(PrintTest, TwoPageDocumentOnThePdfPrinter) {
  PageDevice dev;  // no queues: the PDF printer is the default
  EXPECT_EQ(dev.PrinterName(), kPdfPrinterName);
  ASSERT_GT(PrintPages(dev, "Specimen", 2), 0) << dev.Result().error;
  const JobResult& r = dev.Result();
  EXPECT_TRUE(r.ok);
  EXPECT_FALSE(r.submitted);
  EXPECT_EQ(r.pages, 2);
  EXPECT_EQ(r.pdfPath.rfind(dir_ + "Specimen_", 0), 0u) << r.pdfPath;
  std::string info = Run("pdfinfo '" + r.pdfPath + "' 2>&1");
  EXPECT_EQ(Field(info, "Pages"), "2") << info;
  EXPECT_EQ(Field(info, "Page size"), "595.276 x 841.89 pts (A4)") << info;
  EXPECT_EQ(Field(info, "Title"), "Specimen") << info;
  std::string text = Run("pdftotext '" + r.pdfPath + "' - 2>&1");
  EXPECT_NE(text.find("Page 1"), std::string::npos) << text;
  EXPECT_NE(text.find("Page 2"), std::string::npos) << text;
  // A second job of the same name a moment later gets a file of its own.
  PageDevice again;
  ASSERT_GT(PrintPages(again, "Specimen", 1), 0);
  EXPECT_NE(again.Result().pdfPath, r.pdfPath);
}

TEST_F(PrintTest, PaperSizesAndOrientation) {
  struct Case {
    const char* name;
    DeviceMode mode;
    const char* pdfinfoSize;
    int physicalWidthDots;
  } cases[] = {
      {"A4", {"", kPaperA4}, "595.276 x 841.89 pts", 4961},
      {"A5", {"", kPaperA5}, "419.528 x 595.276 pts", 3496},
      {"Letter", {"", kPaperLetter}, "612 x 792 pts", 5100},
      {"dot-matrix user paper", {"", kPaperUser, 2100, 2790}, "595.276 x 790.866 pts", 4961},
      {"half sheet", {"", kPaperUser, 2100, 1395}, "595.276 x 395.433 pts", 4961},
      {"A4 landscape", {"", kPaperA4, 0, 0, kLandscape}, "841.89 x 595.276 pts", 7016},
      {"nonsense user size is A4", {"", kPaperUser, 0, -5}, "595.276 x 841.89 pts", 4961},
  };
  for (const auto& k : cases) {
    PageDevice dev(k.mode);
    EXPECT_EQ(dev.GetDeviceCaps(DeviceCap::PhysicalWidth), k.physicalWidthDots) << k.name;
    ASSERT_GT(PrintPages(dev, k.name, 1), 0) << k.name << ": " << dev.Result().error;
    std::string info = Run("pdfinfo '" + dev.Result().pdfPath + "' 2>&1");
    EXPECT_EQ(Field(info, "Page size").rfind(k.pdfinfoSize, 0), 0u) << k.name << "\n" << info;
  }
  EXPECT_EQ(MediaName(DeviceMode{"", kPaperUser, 2100, 2790}), "Custom.210x279mm");
  EXPECT_EQ(MediaName(DeviceMode{"", kPaperA5}), "A5");
}

TEST_F(PrintTest, DeviceCapabilitiesOfA4At600Dpi) {
  PageDevice dev;
  EXPECT_EQ(dev.GetDeviceCaps(DeviceCap::LogPixelsX), 600);
  EXPECT_EQ(dev.GetDeviceCaps(DeviceCap::LogPixelsY), 600);
  EXPECT_EQ(dev.GetDeviceCaps(DeviceCap::PhysicalWidth), 4961);
  EXPECT_EQ(dev.GetDeviceCaps(DeviceCap::PhysicalHeight), 7016);
  EXPECT_EQ(dev.GetDeviceCaps(DeviceCap::PhysicalOffsetX), 100);
  EXPECT_EQ(dev.GetDeviceCaps(DeviceCap::PhysicalOffsetY), 100);
  EXPECT_EQ(dev.GetDeviceCaps(DeviceCap::HorzRes), 4761);
  EXPECT_EQ(dev.GetDeviceCaps(DeviceCap::VertRes), 6816);
  EXPECT_EQ(dev.GetDeviceCaps(DeviceCap::HorzSize), 202);  // printable millimetres
  EXPECT_EQ(dev.GetDeviceCaps(DeviceCap::VertSize), 289);
  EXPECT_EQ(dev.GetDeviceCaps(DeviceCap::Technology), 2);
}

TEST_F(PrintTest, InchSquareAt7200UnitsPerInchLandsOnTheRightDots) {
  PageDevice dev;
  draw::DC& dc = dev.Dc();
  // What the report helper does before the document starts: the mapping and a saved state.
  dc.SetMapMode(draw::MapMode::Anisotropic);
  dc.SetWindowExt(12, 12);
  dc.SetViewportExt(1, 1);
  const int saved = dc.SaveDC();
  ASSERT_GT(dev.StartDoc("Square"), 0);
  dev.StartPage();
  dc.FillRect(draw::Rect(7200, 7200, 14400, 14400), draw::Brush::Solid(draw::kBlack));
  dc.SelectPen(draw::Pen::Solid(draw::kBlack, 24));
  dc.MoveTo(0, 21600);
  dc.LineTo(7200, 21600);
  dev.EndPage();
  ASSERT_GT(dev.EndDoc(), 0) << dev.Result().error;
  EXPECT_TRUE(dc.RestoreDC(saved));

  // Rendered at 100 dpi: the printable area starts 100 dots (1/6 inch) into the sheet, the
  // square one inch further and one inch wide.
  const std::string png = dir_ + "square";
  Run("pdftoppm -r 100 -gray -singlefile '" + dev.Result().pdfPath + "' '" + png + "'");
  Gray g = ReadPgm(png + ".pgm");
  ASSERT_EQ(g.w, 827);
  ASSERT_EQ(g.h, 1170);
  const double start = 100.0 / 6 + 100;  // 116.7
  EXPECT_LT(g.At(static_cast<int>(start) + 2, static_cast<int>(start) + 2), 64);
  EXPECT_LT(g.At(static_cast<int>(start + 100) - 2, static_cast<int>(start + 100) - 2), 64);
  EXPECT_GT(g.At(static_cast<int>(start) - 2, static_cast<int>(start) + 50), 192);
  EXPECT_GT(g.At(static_cast<int>(start + 100) + 2, static_cast<int>(start) + 50), 192);
  EXPECT_GT(g.At(static_cast<int>(start) + 50, static_cast<int>(start) - 2), 192);
  // The line 3 inches down, from the printable area's left edge for an inch.
  const int lineY = static_cast<int>(100.0 / 6 + 300);
  int dark = 0;
  for (int dy = -2; dy <= 2; ++dy) dark += g.At(60, lineY + dy) < 128;
  EXPECT_GE(dark, 1);
  EXPECT_GT(g.At(140, lineY), 192);
}

TEST_F(PrintTest, JobsGoToTheDefaultQueue) {
  spooler_.queues = {{"Laser", "Office laser", "", true, false}, {"Epson LX-300+", "", "", false, false}};
  DeviceMode mode;
  mode.paperSize = kPaperUser;
  mode.paperWidth = 2100;
  mode.paperLength = 2790;
  mode.copies = 2;
  PageDevice dev(mode);
  EXPECT_EQ(dev.PrinterName(), "Laser");
  int id = PrintPages(dev, "Specimen", 1);
  EXPECT_EQ(id, 42);
  const JobResult& r = dev.Result();
  EXPECT_TRUE(r.ok && r.submitted);
  EXPECT_EQ(r.jobId, 42);
  EXPECT_TRUE(r.pdfPath.empty());  // the spool copy is removed once the queue has it
  ASSERT_EQ(spooler_.jobs.size(), 1u);
  EXPECT_EQ(spooler_.jobs[0].printer, "Laser");
  // The job's name on the server is its own: the title, when it was made, and a mark of its own
  // (every report of a kind has the same title).
  EXPECT_TRUE(std::regex_match(spooler_.jobs[0].title,
                               std::regex("Specimen \\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d #[0-9a-f]{8}")))
      << spooler_.jobs[0].title;
  EXPECT_EQ(spooler_.jobs[0].title, dev.JobName());
  EXPECT_EQ(spooler_.jobs[0].media, "Custom.210x279mm");
  EXPECT_EQ(spooler_.jobs[0].copies, 2);
  EXPECT_TRUE(spooler_.jobs[0].fileExisted);
  EXPECT_NE(access(spooler_.jobs[0].path.c_str(), F_OK), 0);
}

TEST_F(PrintTest, RefusedJobIsKeptAndReported) {
  spooler_.queues = {{"Laser", "", "", true, false}};
  spooler_.refuse = true;
  PageDevice dev;
  EXPECT_EQ(PrintPages(dev, "Specimen", 1), 0);
  const JobResult& r = dev.Result();
  EXPECT_FALSE(r.ok);
  EXPECT_NE(r.error.find("printer is offline"), std::string::npos) << r.error;
  ASSERT_FALSE(r.pdfPath.empty());
  EXPECT_EQ(access(r.pdfPath.c_str(), R_OK), 0);  // nothing lost
}

// A disk that fails the write of a job's record (not a power cut: the program goes on) leaves no
// job handed over that nobody follows: the job is not handed over, the PDF stays without a record,
// and the result names the failure and the system's reason.
TEST_F(PrintTest, AJobWhoseRecordCannotBeWrittenIsNotHandedOver) {
  spooler_.queues = {{"Laser", "", "", true, false}};
  support::IoFaults faults;
  faults.Add({sys::IoOp::Write, ".job", 1, {EIO}, -1});
  PageDevice dev;
  EXPECT_EQ(PrintPages(dev, "Specimen", 1), 0);
  const JobResult& r = dev.Result();
  EXPECT_TRUE(spooler_.jobs.empty());  // never handed over
  EXPECT_FALSE(r.ok);
  EXPECT_FALSE(r.submitted);
  EXPECT_EQ(r.fault, JobFault::Unrecorded);
  EXPECT_EQ(r.recordError.find(std::strerror(EIO)) != std::string::npos, true) << r.recordError;
  ASSERT_FALSE(r.pdfPath.empty());
  EXPECT_EQ(access(r.pdfPath.c_str(), R_OK), 0);  // nothing lost
  EXPECT_NE(access(KeptCopyRecordPath(r.pdfPath).c_str(), F_OK), 0);
}

// Why a document did not reach a queue, as the job result tells it: the queue refused it, the
// queue went while the job was on its way, the server went, or there was no server, no queue or
// no default queue from the start (the PDF printer stood in). The PDF is kept in each case; the
// PDF printer chosen by the operator is no fault.
TEST_F(PrintTest, TheJobResultSaysWhyNoQueueTookTheDocument) {
  struct Spooler : print::Spooler {
    std::vector<PrinterInfo> queues;
    bool reachable = true, loseQueue = false, loseServer = false;
    std::vector<PrinterInfo> List() override { return reachable ? queues : std::vector<PrinterInfo>{}; }
    bool SetDefault(const std::string&, std::string*) override { return true; }
    int Submit(const std::string&, const std::string&, const std::string&, const SubmitOptions&,
               std::string* error) override {
      *error = "no";
      if (loseQueue) queues.clear();
      if (loseServer) reachable = false;
      return 0;
    }
    bool Reachable() override { return reachable; }
  };
  const std::vector<PrinterInfo> lab = {{"Lab", "", "", true, false}};
  const std::vector<PrinterInfo> noDefault = {{"Lab", "", "", false, false}};
  const struct {
    const char* name;
    std::vector<PrinterInfo> queues;
    bool reachable, loseQueue, loseServer, choosePdf;
    bool ok;
    JobFault fault;
  } cases[] = {
      {"refused", lab, true, false, false, false, false, JobFault::Refused},
      {"queue lost", lab, true, true, false, false, false, JobFault::NoQueue},
      {"server lost", lab, true, false, true, false, false, JobFault::NoServer},
      {"no server", lab, false, false, false, false, true, JobFault::NoServer},
      {"no queue", {}, true, false, false, false, true, JobFault::NoQueue},
      {"no default queue", noDefault, true, false, false, false, true, JobFault::NoDefault},
      {"PDF printer chosen", lab, true, false, false, true, true, JobFault::None},
  };
  for (const auto& c : cases) {
    Spooler spooler;
    spooler.queues = c.queues;
    spooler.reachable = c.reachable;
    spooler.loseQueue = c.loseQueue;
    spooler.loseServer = c.loseServer;
    SetSpooler(&spooler);
    if (c.choosePdf) {
      ASSERT_TRUE(SetDefaultPrinter(kPdfPrinterName));
    }
    PageDevice dev;
    PrintPages(dev, "Log", 1);
    const JobResult& r = dev.Result();
    EXPECT_EQ(r.ok, c.ok) << c.name;
    EXPECT_EQ(r.fault, c.fault) << c.name;
    EXPECT_EQ(access(r.pdfPath.c_str(), R_OK), 0) << c.name << ": the document is kept";
    SetSpooler(&spooler_);
  }
}

namespace {

// The queue of the follow-up tests below: job numbers from 1, each job's state and creation time as the
// test sets them; a job not listed is one the server does not know. A job the test gives no name
// carries the name it was handed over with; a server that does not answer answers no question.
struct FollowQueue : print::Spooler {
  std::map<int, JobStatus> status;
  std::map<int, std::string> names;  // the name each job number was handed over with
  bool reachable = true;
  bool withholdNames = false;  // as a server does to anyone but a job's owner
  int next = 0;
  std::vector<PrinterInfo> List() override { return {{"Lab", "", "", true, false}}; }
  bool SetDefault(const std::string&, std::string*) override { return true; }
  int Submit(const std::string&, const std::string&, const std::string& jobName, const SubmitOptions&,
             std::string*) override {
    names[++next] = jobName;
    return next;
  }
  int statusAsked = 0;
  JobStatus Status(const std::string& printer, int id) override {
    EXPECT_EQ(printer, "Lab");
    ++statusAsked;
    if (!reachable) return {JobState::NoAnswer};
    const auto it = status.find(id);
    if (it == status.end()) return JobStatus{};
    JobStatus st = it->second;
    if (st.name.empty()) st.name = names[id];
    if (withholdNames) st.name.clear();
    return st;
  }
  bool Reachable() override { return reachable; }
};

bool Exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

bool WriteText(const std::string& path, const std::string& text) {
  std::ofstream f(path);
  f << text;
  return static_cast<bool>(f);
}

}  // namespace

// A print server that answers each request, too slowly for a whole list within the one deadline of
// a call: its list is not an answer. The PDF printer stands in and the result says the server
// answers too slowly or not at all, never that the queue was not found; a job its queue did not
// take is told the same way; and a default queue listed when the fault is asked, though the list
// did not come when the printer was chosen, does not make the PDF file pass for the operator's
// choice (nothing would be told).
TEST_F(PrintTest, ASlowPrintServerIsNotTakenForOneWithoutAQueue) {
  struct Slow : print::Spooler {
    bool wholeList = false;  // a list came whole in time
    std::vector<PrinterInfo> List() override {
      std::vector<PrinterInfo> out;
      ListAnswered(&out);
      return out;
    }
    bool ListAnswered(std::vector<PrinterInfo>* out) override {
      out->clear();
      if (wholeList) *out = {{"Lab", "", "", true, false}};
      return wholeList;
    }
    bool SetDefault(const std::string&, std::string*) override { return true; }
    int Submit(const std::string&, const std::string&, const std::string&, const SubmitOptions&,
               std::string* error) override {
      *error = "no answer in time";
      return 0;
    }
    bool Reachable() override { return true; }  // one request at a time is answered
  };
  const struct {
    const char* name;
    const char* printer;  // "": the default
    bool wholeListLater;  // when the job asks why it did not reach a queue
    const char* printedOn;
  } cases[] = {
      {"slow when chosen and when asked", "", false, kPdfPrinterName},
      {"slow when chosen, whole when asked", "", true, kPdfPrinterName},
      {"its queue named, the job not taken, the list cut", "Lab", false, "Lab"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Slow spooler;
    SetSpooler(&spooler);
    DeviceMode mode;
    mode.printer = c.printer;
    PageDevice dev(mode);
    EXPECT_EQ(dev.PrinterName(), c.printedOn);
    spooler.wholeList = c.wholeListLater;
    PrintPages(dev, "Log", 1);
    const JobResult& r = dev.Result();
    EXPECT_FALSE(r.ok && r.fault == JobFault::None);
    EXPECT_EQ(r.fault, JobFault::SlowServer);
    EXPECT_TRUE(Exists(r.pdfPath)) << "the document is kept";
    SetSpooler(&spooler_);
  }
}

// A queue takes a job even while it is stopped (its printer off or jammed) and may hold it: the
// job result says the job waits, and the PDF stays until the job is seen completed. The look after a
// later print removes the copies of jobs completed since and keeps every other copy and its record
// (what it tells: below).
TEST_F(PrintTest, AJobNotSeenCompletedKeepsItsCopyUntilALaterPrintSeesItDone) {
  const JobStatus pending{JobState::Pending, false}, stoppedQueue{JobState::Pending, true},
      held{JobState::Held, false}, stoppedJob{JobState::Stopped, false}, printing{JobState::Processing, false},
      done{JobState::Completed, false}, cancelled{JobState::Cancelled, false}, aborted{JobState::Aborted, false};
  const struct {
    const char* name;
    JobStatus atSubmission;
    bool ok;
    JobFault fault;
    bool kept;      // the PDF is there after the job
    JobStatus later;  // at the next print
    bool reachableLater;
    bool keptLater;     // the PDF is there after the next print
    bool followedLater; // and its record still there
  } cases[] = {
      {"printed at once", done, true, JobFault::None, false, done, true, false, false},
      {"pending, then printed", pending, true, JobFault::None, true, done, true, false, false},
      {"printing, still printing", printing, true, JobFault::None, true, printing, true, true, true},
      {"queue stopped, still stopped", stoppedQueue, true, JobFault::Waiting, true, stoppedQueue, true, true, true},
      {"queue stopped, then printed", stoppedQueue, true, JobFault::Waiting, true, done, true, false, false},
      {"queue stopped, then purged", stoppedQueue, true, JobFault::Waiting, true, JobStatus{}, true, true, true},
      {"queue stopped, no server to ask", stoppedQueue, true, JobFault::Waiting, true, JobStatus{}, false, true, true},
      {"held, then cancelled", held, true, JobFault::Waiting, true, cancelled, true, true, true},
      {"job stopped, then aborted", stoppedJob, true, JobFault::Waiting, true, aborted, true, true, true},
      {"aborted at once", aborted, false, JobFault::Refused, true, aborted, true, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FollowQueue queue;
    SetSpooler(&queue);
    queue.status[1] = c.atSubmission;
    PageDevice first;
    PrintPages(first, "Specimen", 1);
    const JobResult r = first.Result();
    EXPECT_EQ(r.ok, c.ok);
    EXPECT_EQ(r.fault, c.fault);
    EXPECT_TRUE(r.submitted);
    EXPECT_EQ(r.jobId, 1);
    EXPECT_EQ(!r.pdfPath.empty(), c.kept);
    if (c.kept) {
      EXPECT_EQ(access(r.pdfPath.c_str(), R_OK), 0);
    }
    // The next print sees where the first job stands now.
    queue.status[1] = c.later;
    if (!c.reachableLater) queue.status.erase(1);
    queue.reachable = c.reachableLater;
    queue.status[2] = done;
    PageDevice second;
    PrintPages(second, "Specimen", 1);
    LookAtKeptCopies();  // the look after the print
    if (c.kept) {
      EXPECT_EQ(access(r.pdfPath.c_str(), F_OK) == 0, c.keptLater);
      EXPECT_EQ(access(KeptCopyRecordPath(r.pdfPath).c_str(), F_OK) == 0, c.followedLater);
    }
    // Seen printed at once, where the server answers the question.
    EXPECT_EQ(second.Result().pdfPath.empty(), c.reachableLater);
    SetSpooler(&spooler_);
    Run("rm -rf '" + dir_ + "'");
  }
}


// Every job handed over is followed until it completes or its end is told. A later look reports,
// once, each job that has come to wait, that ended unprinted, or that the server no longer knows
// (purged; and see the numbers given again below); the copy stays for the operator. A job on its way, one no server answers for, and one already told to wait give no
// news; a completed job's copy goes.
TEST_F(PrintTest, ALaterLookTellsOnceEachJobThatFailedAfterHandOver) {
  const int64_t t = 1796000000;  // job 1's creation time
  const auto at = [](JobState s, int64_t created, bool queueStopped = false) {
    JobStatus st;
    st.state = s;
    st.created = created;
    st.queueStopped = queueStopped;
    return st;
  };
  const JobStatus none{}, noAnswer{JobState::NoAnswer};
  enum { NoNews = -1 };
  const struct {
    const char* name;
    JobStatus atHandOver, later;
    bool reachable;
    int news;         // a JobNews, or NoNews
    bool copyKept;    // after the look
    bool followed;    // asked again at the next look
  } cases[] = {
      {"held later", at(JobState::Pending, t), at(JobState::Held, t), true, int(JobNews::Waiting), true, true},
      {"queue stopped later", at(JobState::Processing, t), at(JobState::Processing, t, true), true,
       int(JobNews::Waiting), true, true},
      {"job stopped later", at(JobState::Pending, t), at(JobState::Stopped, t), true, int(JobNews::Waiting), true, true},
      {"waiting at hand-over and still", at(JobState::Held, t), at(JobState::Held, t), true, NoNews, true, true},
      {"waiting at hand-over, then aborted", at(JobState::Pending, t, true), at(JobState::Aborted, t), true,
       int(JobNews::Ended), true, false},
      {"cancelled later", at(JobState::Pending, t), at(JobState::Cancelled, t), true, int(JobNews::Ended), true, false},
      {"purged", at(JobState::Pending, t), none, true, int(JobNews::Unknown), true, false},
      {"purged, no server to ask", at(JobState::Pending, t), none, false, NoNews, true, true},
      {"on its way", at(JobState::Pending, t), at(JobState::Processing, t), true, NoNews, true, true},
      {"completed", at(JobState::Pending, t), at(JobState::Completed, t), true, NoNews, false, false},
      // The server did not answer the question about the job at its hand-over.
      {"no answer at hand-over, then held", noAnswer, at(JobState::Held, t), true, int(JobNews::Waiting), true, true},
      {"no answer at hand-over, still printing", noAnswer, at(JobState::Processing, t), true, NoNews, true, true},
      {"no answer at hand-over, then purged", noAnswer, none, true, int(JobNews::Unknown), true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FollowQueue queue;
    SetSpooler(&queue);
    queue.status[1] = c.atHandOver;
    PageDevice dev;
    PrintPages(dev, "Specimen", 1);
    const std::string pdf = dev.Result().pdfPath;
    ASSERT_FALSE(pdf.empty());
    queue.status.erase(1);
    if (c.later.state != JobState::Unknown) queue.status[1] = c.later;
    queue.reachable = c.reachable;
    const std::vector<FollowedJobNews> news = LookAtKeptCopies();
    if (c.news == NoNews) {
      EXPECT_TRUE(news.empty());
    } else {
      ASSERT_EQ(news.size(), 1u);
      EXPECT_EQ(int(news[0].news), c.news);
      EXPECT_EQ(news[0].pdfPath, pdf);
      EXPECT_EQ(news[0].job.printer, "Lab");
      EXPECT_EQ(news[0].job.jobId, 1);
      EXPECT_EQ(news[0].job.title, "Specimen");
    }
    EXPECT_EQ(Exists(pdf), c.copyKept);
    FollowedJob record;
    EXPECT_EQ(ReadKeptCopy(pdf, &record) && record.toldAt == 0, c.followed);
    // Nothing is told twice, and a told copy stays.
    EXPECT_TRUE(LookAtKeptCopies().empty());
    EXPECT_EQ(Exists(pdf), c.copyKept);
    SetSpooler(&spooler_);
    Run("rm -rf '" + dir_ + "'");
  }
}

// A job number names a job only within one life of the print server: a server that comes back with
// a fresh spool numbers from 1 again, and another job then carries the number of a followed one.
// The copy goes only with its own job's completion, known by its number and the name the program
// gave it, whatever the server said of the job's creation time: known at the hand-over, not known
// (that question went unanswered) or never given. A job of its number under another name is not
// it: the server no longer lists the report's job, which is told once, and the copy stays. A record
// of a release that kept no job names is known by its number and a creation time known on both
// sides, or by nothing (told once as no longer listed, its copy kept). A server that withholds the
// job's name (from anyone but its owner: the program runs as another user now) lists a job of its
// number that is the report's where both creation times are known and the same, another where they
// differ, and where a time is not known may be either: never "no longer listed"; nothing is said
// while that job is on its way, and once it ended whether the report printed is told as not known.
TEST_F(PrintTest, AFollowedJobIsKnownByItsNumberAndItsOwnNameNotByANumberGivenAgain) {
  const int64_t t = 1796000000;  // job 1's creation time, where the server gives it
  const std::string another = "Specimen 2026-12-01 10:15:00 #5eed0001";  // a job of the next life
  enum class AtHandOver { TimeKnown, NoAnswer, TimeNeverGiven };
  enum class Later { ItsJobCompleted, ItsJobPending, ReusedCompleted, ReusedPending, Absent };
  enum { NoNews = -1 };
  const struct {
    const char* name;
    AtHandOver atHandOver;
    bool olderRecord;  // the record as a release without job names wrote it
    Later later;
    int news;       // a JobNews, or NoNews
    bool copyKept;  // after the look
    bool followed;  // asked again at the next look
    bool nameWithheld = false;  // the server gives the job of its number without a name
  } cases[] = {
      {"time known, its job completed", AtHandOver::TimeKnown, false, Later::ItsJobCompleted, NoNews, false, false},
      {"time known, its job pending", AtHandOver::TimeKnown, false, Later::ItsJobPending, NoNews, true, true},
      {"time known, number given again, that job completed", AtHandOver::TimeKnown, false, Later::ReusedCompleted,
       int(JobNews::Unknown), true, false},
      {"time known, number given again, that job pending", AtHandOver::TimeKnown, false, Later::ReusedPending,
       int(JobNews::Unknown), true, false},
      {"time known, numbers restarted, number not given yet", AtHandOver::TimeKnown, false, Later::Absent,
       int(JobNews::Unknown), true, false},
      {"no answer at hand-over, its job completed", AtHandOver::NoAnswer, false, Later::ItsJobCompleted, NoNews, false,
       false},
      {"no answer at hand-over, its job pending", AtHandOver::NoAnswer, false, Later::ItsJobPending, NoNews, true, true},
      {"no answer at hand-over, number given again, that job completed", AtHandOver::NoAnswer, false,
       Later::ReusedCompleted, int(JobNews::Unknown), true, false},
      {"no answer at hand-over, number given again, that job pending", AtHandOver::NoAnswer, false,
       Later::ReusedPending, int(JobNews::Unknown), true, false},
      {"no answer at hand-over, numbers restarted, number not given yet", AtHandOver::NoAnswer, false, Later::Absent,
       int(JobNews::Unknown), true, false},
      {"no times given, its job completed", AtHandOver::TimeNeverGiven, false, Later::ItsJobCompleted, NoNews, false,
       false},
      {"no times given, its job pending", AtHandOver::TimeNeverGiven, false, Later::ItsJobPending, NoNews, true, true},
      {"no times given, number given again, that job completed", AtHandOver::TimeNeverGiven, false,
       Later::ReusedCompleted, int(JobNews::Unknown), true, false},
      {"no times given, number given again, that job pending", AtHandOver::TimeNeverGiven, false,
       Later::ReusedPending, int(JobNews::Unknown), true, false},
      {"no times given, numbers restarted, number not given yet", AtHandOver::TimeNeverGiven, false, Later::Absent,
       int(JobNews::Unknown), true, false},
      {"older record with its time, its job completed", AtHandOver::TimeKnown, true, Later::ItsJobCompleted, NoNews,
       false, false},
      {"older record with its time, number given again, that job completed", AtHandOver::TimeKnown, true,
       Later::ReusedCompleted, int(JobNews::Unknown), true, false},
      {"older record without a time, a job of its number completed", AtHandOver::NoAnswer, true,
       Later::ItsJobCompleted, int(JobNews::Unknown), true, false},
      {"time known, name withheld, a job of its number and its time completed", AtHandOver::TimeKnown, false,
       Later::ItsJobCompleted, NoNews, false, false, true},
      {"time known, name withheld, a job of its number pending", AtHandOver::TimeKnown, false, Later::ItsJobPending,
       NoNews, true, true, true},
      {"time known, name withheld, number given again, that job completed", AtHandOver::TimeKnown, false,
       Later::ReusedCompleted, int(JobNews::Unknown), true, false, true},
      {"no answer at hand-over, name withheld, a job of its number completed", AtHandOver::NoAnswer, false,
       Later::ItsJobCompleted, int(JobNews::NameWithheld), true, false, true},
      {"no answer at hand-over, name withheld, a job of its number pending", AtHandOver::NoAnswer, false,
       Later::ItsJobPending, NoNews, true, true, true},
      {"no times given, name withheld, a job of its number completed", AtHandOver::TimeNeverGiven, false,
       Later::ItsJobCompleted, int(JobNews::NameWithheld), true, false, true},
      {"no times given, name withheld, a job of its number pending", AtHandOver::TimeNeverGiven, false,
       Later::ItsJobPending, NoNews, true, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FollowQueue queue;
    SetSpooler(&queue);
    const bool timesGiven = c.atHandOver != AtHandOver::TimeNeverGiven;
    JobStatus pending;
    pending.state = JobState::Pending;
    pending.created = timesGiven ? t : 0;
    queue.status[1] = c.atHandOver == AtHandOver::NoAnswer ? JobStatus{JobState::NoAnswer} : pending;
    PageDevice dev;
    PrintPages(dev, "Specimen", 1);
    const std::string pdf = dev.Result().pdfPath;
    ASSERT_EQ(dev.Result().jobId, 1);
    ASSERT_FALSE(pdf.empty());
    if (c.olderRecord) {
      std::ifstream in(KeptCopyRecordPath(pdf));
      std::string text((std::istreambuf_iterator<char>(in)), {});
      const size_t at = text.find("\nname=");
      ASSERT_NE(at, std::string::npos) << text;
      text.erase(at, text.find('\n', at + 1) - at);
      ASSERT_TRUE(WriteText(KeptCopyRecordPath(pdf), text));
    }
    // What the server says of job 1 at the next look.
    queue.status.erase(1);
    JobStatus later;
    later.state = c.later == Later::ItsJobCompleted || c.later == Later::ReusedCompleted ? JobState::Completed
                                                                                          : JobState::Pending;
    later.created = timesGiven ? t : 0;
    if (c.later == Later::ReusedCompleted || c.later == Later::ReusedPending) {
      later.name = another;
      later.created = timesGiven ? t + 3600 : 0;
    }
    if (c.later != Later::Absent) queue.status[1] = later;
    queue.withholdNames = c.nameWithheld;
    const std::vector<FollowedJobNews> news = LookAtKeptCopies();
    if (c.news == NoNews) {
      EXPECT_TRUE(news.empty());
    } else {
      EXPECT_EQ(news.size(), 1u);
      for (const FollowedJobNews& n : news) {
        EXPECT_EQ(int(n.news), c.news);
        EXPECT_EQ(n.pdfPath, pdf);
      }
    }
    EXPECT_EQ(Exists(pdf), c.copyKept);
    FollowedJob record;
    EXPECT_EQ(ReadKeptCopy(pdf, &record) && record.toldAt == 0, c.followed);
    EXPECT_TRUE(LookAtKeptCopies().empty());
    EXPECT_EQ(Exists(pdf), c.copyKept);
    SetSpooler(&spooler_);
    Run("rm -rf '" + dir_ + "'");
  }
}

// A look while the server does not answer asks it once: the other followed jobs are not asked
// about (each ask would wait for the connection), stay followed, and are told once it answers.
TEST_F(PrintTest, ALookAsksASilentServerOnceAndKeepsFollowingEveryJob) {
  FollowQueue queue;
  SetSpooler(&queue);
  JobStatus pending;
  pending.state = JobState::Pending;
  pending.created = 1796000000;
  std::vector<std::string> pdfs;
  for (int id = 1; id <= 3; ++id) {
    queue.status[id] = pending;
    PageDevice dev;
    PrintPages(dev, "Specimen", 1);
    ASSERT_EQ(dev.Result().jobId, id);
    pdfs.push_back(dev.Result().pdfPath);
  }
  const std::map<int, JobStatus> known = queue.status;
  queue.status.clear();
  queue.reachable = false;
  queue.statusAsked = 0;
  EXPECT_TRUE(LookAtKeptCopies().empty());
  EXPECT_EQ(queue.statusAsked, 1);
  for (const std::string& pdf : pdfs) {
    FollowedJob record;
    EXPECT_TRUE(ReadKeptCopy(pdf, &record) && record.toldAt == 0 && !record.waitingTold) << pdf;
    EXPECT_TRUE(Exists(pdf)) << pdf;
  }
  // The server answers again, with every job held: each is told, once.
  queue.status = known;
  for (auto& [id, st] : queue.status) st.state = JobState::Held;
  queue.reachable = true;
  const std::vector<FollowedJobNews> news = LookAtKeptCopies();
  ASSERT_EQ(news.size(), 3u);
  for (const FollowedJobNews& n : news) {
    EXPECT_EQ(n.news, JobNews::Waiting);
    EXPECT_EQ(std::count(pdfs.begin(), pdfs.end(), n.pdfPath), 1) << n.pdfPath;
  }
  EXPECT_TRUE(LookAtKeptCopies().empty());
  SetSpooler(&spooler_);
}

// A copy whose end was told stays kToldCopyDays for the operator, then goes with its record, so the
// print folder does not grow for good; a job still waiting is never dropped for its age. A record
// written before creation times were kept names no job for sure: its copy is told unknown, not
// removed because some job of its number completed.
TEST_F(PrintTest, ToldCopiesGoAfterTheirTimeAndOldRecordsAreNotTrusted) {
  sys::Clock::UseManual(sys::LocalTime{2026, 12, 1, 9, 0, 0});
  FollowQueue queue;
  SetSpooler(&queue);
  JobStatus pending;
  pending.state = JobState::Pending;
  pending.created = 1796000000;
  queue.status[1] = pending;
  queue.status[2] = pending;
  PageDevice first, second;
  PrintPages(first, "Specimen", 1);
  PrintPages(second, "Specimen", 1);
  const std::string ended = first.Result().pdfPath, waiting = second.Result().pdfPath;
  ASSERT_NE(ended, waiting);
  queue.status[1].state = JobState::Aborted;
  queue.status[2].state = JobState::Held;
  ASSERT_EQ(LookAtKeptCopies().size(), 2u);
  sys::Clock::Advance((int64_t{kToldCopyDays} * 86400 - 60) * 1000);
  EXPECT_TRUE(LookAtKeptCopies().empty());
  EXPECT_TRUE(Exists(ended));
  sys::Clock::Advance(60 * 1000);
  EXPECT_TRUE(LookAtKeptCopies().empty());
  EXPECT_FALSE(Exists(ended));
  EXPECT_FALSE(Exists(KeptCopyRecordPath(ended)));
  EXPECT_TRUE(Exists(waiting));
  EXPECT_TRUE(Exists(KeptCopyRecordPath(waiting)));

  // The older record: the queue and the job number only.
  const std::string old = dir_ + "Log_20261101_080000.pdf";
  ASSERT_TRUE(WriteText(old, "%PDF-1.4\n"));
  ASSERT_TRUE(WriteText(KeptCopyRecordPath(old), "Lab\n7\n"));
  JobStatus done;
  done.state = JobState::Completed;
  done.created = 1796000000;
  queue.status[7] = done;
  const std::vector<FollowedJobNews> news = LookAtKeptCopies();
  ASSERT_EQ(news.size(), 1u);
  EXPECT_EQ(news[0].news, JobNews::Unknown);
  EXPECT_EQ(news[0].pdfPath, old);
  EXPECT_EQ(news[0].job.jobId, 7);
  EXPECT_TRUE(Exists(old));
  SetSpooler(&spooler_);
  sys::Clock::UseReal();
}

namespace {

// A queue that lists its jobs by title, and whose hand-over is where the program is killed: what
// the disk holds of the print folder at that moment is kept, to stand for the folder the next run
// finds.
struct KilledAtHandOver : print::Spooler {
  std::string dir;
  std::map<std::string, std::string> atKill;  // file name -> bytes
  std::vector<JobListing> listed;
  bool reachable = true;
  size_t newsDuringHandOver = 0;
  std::vector<PrinterInfo> List() override { return {{"Lab", "", "", true, false}}; }
  bool SetDefault(const std::string&, std::string*) override { return true; }
  std::string submittedName;  // the job's name the server was given
  int Submit(const std::string&, const std::string&, const std::string& jobName, const SubmitOptions&,
             std::string*) override {
    submittedName = jobName;
    // Another print's look while this job is on its way leaves it alone.
    newsDuringHandOver = LookAtKeptCopies().size();
    atKill.clear();
    for (const auto& e : std::filesystem::directory_iterator(dir)) {
      std::ifstream f(e.path(), std::ios::binary);
      atKill[e.path().filename().string()] = std::string(std::istreambuf_iterator<char>(f), {});
    }
    return 7;
  }
  JobStatus Status(const std::string&, int id) override {
    if (!reachable) return {JobState::NoAnswer};
    for (const JobListing& l : listed)
      if (l.id == id) return {l.state, false, l.created, l.title};
    return {};
  }
  JobsAnswer Jobs(const std::string&, std::vector<JobListing>* out) override {
    *out = reachable ? listed : std::vector<JobListing>{};
    return reachable ? JobsAnswer::Listed : JobsAnswer::NoAnswer;
  }
  bool Reachable() override { return reachable; }
};

}  // namespace

// A run killed after handing a job over and before it learnt the job's number leaves the copy with
// a record made before the hand-over. The next run's look finds the job by its own name on the
// server: the copy of one seen completed goes untold, one still on its way is followed under its
// number; a job the server does not list (never reached, or no history kept), one it lists more
// than once, or only another report of the same title (the report before it, printed in the same
// second) is told, once, as one that may not have printed, and its copy stays. A record of an
// older release, which kept no job name, is never taken for a job of its title.
TEST_F(PrintTest, ARunKilledDuringAHandOverLeavesTheJobToTheNextRunsLook) {
  sys::Clock::UseManual(sys::LocalTime{2026, 12, 1, 9, 0, 0});
  const int64_t t = sys::Clock::UnixSeconds();
  const char* const its = nullptr;  // the job's own name, as its record holds it
  const auto job = [](int id, const char* title, JobState state, int64_t created) {
    JobListing l;
    l.id = id;
    l.title = title ? title : "";
    l.state = state;
    l.created = created;
    return l;
  };
  enum { NoNews = -1 };
  const struct {
    const char* name;
    std::vector<JobListing> listed;  // an empty title stands for the job's own name
    bool reachable;
    bool olderRecord;  // the record as a release without job names wrote it
    int news;          // a JobNews, or NoNews
    bool copyKept;     // after the look
    int followedAs;    // the job number the record follows after the look (0: none, or told)
  } cases[] = {
      {"printed", {job(7, its, JobState::Completed, t + 1)}, true, false, NoNews, false, 0},
      {"printed, among others", {job(3, "Log", JobState::Completed, t), job(7, its, JobState::Completed, t + 2),
                                  job(2, "Specimen", JobState::Completed, t - 3600)}, true, false, NoNews, false, 0},
      {"still waiting", {job(7, its, JobState::Pending, t + 1)}, true, false, NoNews, true, 7},
      {"cancelled", {job(7, its, JobState::Cancelled, t + 1)}, true, false, int(JobNews::Ended), true, 0},
      {"not listed", {job(3, "Log", JobState::Completed, t)}, true, false, int(JobNews::Cut), true, 0},
      {"nothing listed", {}, true, false, int(JobNews::Cut), true, 0},
      {"listed twice", {job(7, its, JobState::Completed, t), job(8, its, JobState::Completed, t + 5)}, true, false,
       int(JobNews::Cut), true, 0},
      {"the report before it, of the same title, printed the same second",
       {job(6, "Specimen", JobState::Completed, t)}, true, false, int(JobNews::Cut), true, 0},
      {"older record, a job of its title printed the same second", {job(6, "Specimen", JobState::Completed, t)}, true,
       true, int(JobNews::Cut), true, 0},
      {"no server to ask", {}, false, false, NoNews, true, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    KilledAtHandOver queue;
    queue.dir = dir_;
    SetSpooler(&queue);
    std::string pdf;
    {
      PageDevice dev;
      PrintPages(dev, "Specimen", 1);
      pdf = dev.Result().pdfPath;
    }
    ASSERT_FALSE(pdf.empty());
    EXPECT_EQ(queue.newsDuringHandOver, 0u);
    // The next run: the folder as the kill left it.
    Run("rm -rf '" + dir_ + "' && mkdir -p '" + dir_ + "'");
    for (const auto& [name, bytes] : queue.atKill) {
      std::string kept = bytes;
      if (c.olderRecord && name[0] == '.') {
        const size_t at = kept.find("\nname=");
        ASSERT_NE(at, std::string::npos) << kept;
        kept.erase(at, kept.find('\n', at + 1) - at);
      }
      ASSERT_TRUE(WriteText(dir_ + name, kept)) << name;
    }
    ASSERT_TRUE(Exists(pdf));
    FollowedJob record;
    ASSERT_TRUE(ReadKeptCopy(pdf, &record));
    EXPECT_EQ(record.jobId, 0);
    EXPECT_EQ(record.printer, "Lab");
    EXPECT_EQ(record.title, "Specimen");
    EXPECT_EQ(record.jobName, c.olderRecord ? "" : queue.submittedName);
    queue.listed = c.listed;
    for (JobListing& l : queue.listed)
      if (l.title.empty()) l.title = queue.submittedName;
    queue.reachable = c.reachable;
    const std::vector<FollowedJobNews> news = LookAtKeptCopies();
    if (c.news == NoNews) {
      EXPECT_TRUE(news.empty());
    } else {
      ASSERT_EQ(news.size(), 1u);
      EXPECT_EQ(int(news[0].news), c.news);
      EXPECT_EQ(news[0].pdfPath, pdf);
      EXPECT_EQ(news[0].job.title, "Specimen");
    }
    EXPECT_EQ(Exists(pdf), c.copyKept);
    record = FollowedJob{};
    const bool followed = ReadKeptCopy(pdf, &record) && record.toldAt == 0;
    EXPECT_EQ(followed ? record.jobId : 0, c.followedAs);
    // Nothing is told twice.
    EXPECT_TRUE(LookAtKeptCopies().empty());
    if (!c.reachable) {
      // Asked again once the server answers, and told then.
      queue.reachable = true;
      const std::vector<FollowedJobNews> later = LookAtKeptCopies();
      ASSERT_EQ(later.size(), 1u);
      EXPECT_EQ(later[0].news, JobNews::Cut);
    }
    SetSpooler(&spooler_);
    Run("rm -rf '" + dir_ + "'");
  }
  sys::Clock::UseReal();
}

TEST_F(PrintTest, DocumentAndPageOrderIsChecked) {
  PageDevice dev;
  EXPECT_EQ(dev.StartPage(), 0);
  EXPECT_EQ(dev.EndPage(), 0);
  EXPECT_EQ(dev.EndDoc(), 0);
  ASSERT_GT(dev.StartDoc("Empty"), 0);
  EXPECT_EQ(dev.StartDoc("Twice"), 0);
  EXPECT_EQ(dev.EndDoc(), 0);  // no pages: nothing is printed, and it says so
  EXPECT_FALSE(dev.Result().error.empty());
  EXPECT_EQ(dev.Result().fault, JobFault::Failed);
  EXPECT_TRUE(dev.Result().pdfPath.empty());
  ASSERT_GT(dev.StartDoc("Aborted"), 0);
  dev.StartPage();
  dev.Dc().TextOut(0, 0, "x");
  EXPECT_GT(dev.AbortDoc(), 0);
  EXPECT_FALSE(dev.Result().ok);
  // An open page is ended by EndDoc; the device can be used again after a failure.
  ASSERT_GT(dev.StartDoc("Open page"), 0);
  dev.StartPage();
  EXPECT_GT(dev.EndDoc(), 0);
  EXPECT_EQ(dev.Result().pages, 1);
  std::string ls = Run("ls '" + dir_ + "'");
  EXPECT_EQ(ls.find("Aborted"), std::string::npos) << ls;
  EXPECT_EQ(ls.find("Empty"), std::string::npos) << ls;
}

TEST_F(PrintTest, UnsafeDocumentNamesMakeSafeFileNames) {
  PageDevice dev;
  ASSERT_GT(PrintPages(dev, "../../etc/x y", 1), 0);
  const std::string& p = dev.Result().pdfPath;
  EXPECT_EQ(p.rfind(dir_, 0), 0u) << p;
  EXPECT_EQ(p.find('/', dir_.size()), std::string::npos) << p;
  PageDevice cn;
  ASSERT_GT(PrintPages(cn, "样本报告", 1), 0);
  EXPECT_NE(cn.Result().pdfPath.find("样本报告_"), std::string::npos);
}

TEST_F(PrintTest, PrinterListAndDefault) {
  // No queues at all: only the PDF printer, and it is the default.
  auto list = ListPrinters();
  ASSERT_EQ(list.size(), 1u);
  EXPECT_TRUE(list[0].pdf && list[0].isDefault);
  EXPECT_EQ(DefaultPrinterName(), kPdfPrinterName);
  EXPECT_EQ(DefaultDeviceEntry(), std::string(kPdfPrinterName) + ",PDF,PrintOut");

  spooler_.queues = {{"Laser", "", "", false, false}, {"Inkjet", "", "", true, false}};
  EXPECT_EQ(DefaultPrinterName(), "Inkjet");
  std::string err;
  EXPECT_FALSE(SetDefaultPrinter("No such printer", &err));
  EXPECT_FALSE(err.empty());
  EXPECT_FALSE(SetDefaultPrinter("", &err));
  ASSERT_TRUE(SetDefaultPrinter("Laser", &err)) << err;
  EXPECT_EQ(DefaultPrinterName(), "Laser");
  EXPECT_TRUE(spooler_.queues[0].isDefault);
  ASSERT_TRUE(SetDefaultPrinter(kPdfPrinterName, &err));
  EXPECT_EQ(DefaultPrinterName(), kPdfPrinterName);
  list = ListPrinters();
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[2].name, kPdfPrinterName);
  EXPECT_TRUE(list[2].isDefault);
  EXPECT_FALSE(list[0].isDefault || list[1].isDefault);
  // A chosen queue that disappears gives way to the system's default.
  ASSERT_TRUE(SetDefaultPrinter("Laser", &err));
  spooler_.queues.erase(spooler_.queues.begin());
  spooler_.queues[0].isDefault = true;
  EXPECT_EQ(DefaultPrinterName(), "Inkjet");
}

TEST_F(PrintTest, RealPrintingSystemWithoutServerStillHasThePdfPrinter) {
  print::SetSpooler(nullptr);
  setenv("CUPS_SERVER", "/nonexistent/cups.sock", 1);
  auto list = ListPrinters();
  unsetenv("CUPS_SERVER");
  ASSERT_FALSE(list.empty());
  EXPECT_EQ(list.back().name, kPdfPrinterName);
}

namespace {

// A loopback socket that listens and never answers; its descriptor (-1 when none could be made)
// and "127.0.0.1:<port>" in `where`.
int ListenSilently(std::string* where) {
  const int server = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (server < 0) return -1;
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  if (bind(server, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(server, 64) != 0 ||
      getsockname(server, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
    close(server);
    return -1;
  }
  *where = "127.0.0.1:" + std::to_string(ntohs(addr.sin_port));
  return server;
}

}  // namespace

// A print server that takes the connection and never answers (a stopped process, a half-open
// connection): a loopback socket that listens and reads nothing. Every call to the printing
// system gives up and says what it knows; none waits for good (the socket is closed after a
// minute, which would end a call that waits for good, so such a call is seen, not hung on).
TEST_F(PrintTest, ASilentPrintServerHoldsNoCallForGood) {
  std::string where;
  const int server = ListenSilently(&where);
  ASSERT_GE(server, 0);
  const std::string pdf = dir_ + "page.pdf";
  mkdir(dir_.c_str(), 0777);
  { std::ofstream(pdf) << "%PDF-1.4\n"; }
  print::SetSpooler(nullptr);
  print::SetCupsTimeoutMs(300);

  std::mutex mu;
  std::condition_variable cv;
  int running = 0;
  std::map<std::string, std::string> got;  // what each call gave, by its name
  const std::map<std::string, std::function<std::string()>> calls = {
      {"default printer", [] { return print::DefaultPrinterName(); }},
      {"printer list", [] { return std::to_string(print::ListPrinters().size()); }},
      {"reachable", [] { return std::string(print::CurrentSpooler().Reachable() ? "yes" : "no"); }},
      {"why no default queue",
       [] { return std::string(print::WhyNoDefaultQueue() == JobFault::NoServer ? "no server" : "other"); }},
      {"why submit failed",
       [] { return std::string(print::WhySubmitFailed("Lab") == JobFault::NoServer ? "no server" : "other"); }},
      {"submit",
       [&] {
         std::string error;
         const int id = print::CurrentSpooler().Submit("Lab", pdf, "Page", print::SubmitOptions(), &error);
         return std::to_string(id) + (error.empty() ? " without a reason" : " with a reason");
       }},
      {"status",
       [] { return std::string(print::CurrentSpooler().Status("Lab", 7).state == JobState::NoAnswer ? "no answer" : "an answer"); }},
  };
  std::vector<std::thread> threads;
  for (const auto& [name, call] : calls) {
    {
      std::lock_guard<std::mutex> g(mu);
      ++running;
    }
    threads.emplace_back([&, name = name, call = call] {
      cupsSetServer(where.c_str());  // libcups keeps the server per thread
      const std::string r = call();
      std::lock_guard<std::mutex> g(mu);
      got[name] = r;
      --running;
      cv.notify_all();
    });
  }
  bool allReturned = false;
  {
    std::unique_lock<std::mutex> l(mu);
    allReturned = cv.wait_for(l, std::chrono::seconds(60), [&] { return running == 0; });
  }
  close(server);
  for (std::thread& t : threads) t.join();
  print::SetCupsTimeoutMs(0);
  EXPECT_TRUE(allReturned);
  const std::map<std::string, std::string> expected = {
      {"default printer", kPdfPrinterName},  {"printer list", "1"},
      {"reachable", "no"},                   {"why no default queue", "no server"},
      // The server's kernel took the whole (small) job: it may have it, so no answer is not "refused".
      {"why submit failed", "no server"},    {"submit", std::to_string(kSubmitUnanswered) + " with a reason"},
      {"status", "no answer"},
  };
  EXPECT_EQ(got, expected);
}

// One call that makes several requests of a silent server (the list of printers asks more than
// once) gives up at the one deadline of the call, not after the whole limit again for each request:
// with a limit far longer than the test, the call ends once the program's clock has passed it.
// (The server's sockets are closed after half a minute, which ends a call that would wait on.)
TEST_F(PrintTest, ACallOfSeveralRequestsToASilentServerEndsAtItsOneDeadline) {
  sys::Clock::UseManual();
  std::string where;
  const int server = ListenSilently(&where);
  ASSERT_GE(server, 0);
  print::SetSpooler(nullptr);
  constexpr int kLimitMs = 600000;
  print::SetCupsTimeoutMs(kLimitMs);

  std::mutex mu;
  std::condition_variable cv;
  bool ended = false;
  size_t listed = 99;
  std::thread call([&] {
    cupsSetServer(where.c_str());  // libcups keeps the server per thread
    const size_t n = print::CurrentSpooler().List().size();
    std::lock_guard<std::mutex> g(mu);
    listed = n;
    ended = true;
    cv.notify_all();
  });
  // The call's first request reaches the server, which reads it and says nothing.
  pollfd waiting{server, POLLIN, 0};
  const bool connected = poll(&waiting, 1, 30000) == 1;
  const int peer = connected ? accept4(server, nullptr, nullptr, SOCK_CLOEXEC) : -1;
  pollfd asked{peer, POLLIN, 0};
  const bool requested = peer >= 0 && poll(&asked, 1, 30000) == 1;
  sys::Clock::Advance(kLimitMs);
  bool endedInTime = false;
  {
    std::unique_lock<std::mutex> l(mu);
    endedInTime = cv.wait_for(l, std::chrono::seconds(30), [&] { return ended; });
  }
  if (peer >= 0) close(peer);
  close(server);
  call.join();
  print::SetCupsTimeoutMs(0);
  sys::Clock::UseReal();
  EXPECT_TRUE(connected);
  EXPECT_TRUE(requested);
  EXPECT_TRUE(endedInTime);
  EXPECT_EQ(listed, 0u);
}

namespace {

// A queue "Lab" whose server answers and lists the jobs the test sets.
struct ListingQueue : FollowQueue {
  std::vector<JobListing> listing;
  JobsAnswer Jobs(const std::string&, std::vector<JobListing>* out) override {
    *out = listing;
    return JobsAnswer::Listed;
  }
};

}  // namespace

// A print server that takes the whole job and then never answers (a process stopped after its
// kernel took the bytes): the job may print later, so it is not called unprinted. Its copy and
// record stay and the next look follows it by the job's own name: a server that then lists it
// completed has the copy removed; one that answers without it tells nothing new (the operator
// heard it may have printed) and the copy stays, no longer followed, even when the server lists
// the report before it, of the same title, completed in the same second.
TEST_F(PrintTest, AJobTakenWholeByASilentServerIsFollowedNotCalledUnprinted) {
  mkdir(dir_.c_str(), 0777);
  enum class Later { ItsJobCompleted, NotListed, AnotherOfItsTitleCompleted };
  for (const Later later : {Later::ItsJobCompleted, Later::NotListed, Later::AnotherOfItsTitleCompleted}) {
    SCOPED_TRACE(int(later));
    std::string where;
    const int server = ListenSilently(&where);
    ASSERT_GE(server, 0);
    print::SetSpooler(nullptr);
    print::SetCupsTimeoutMs(300);
    cupsSetServer(where.c_str());
    DeviceMode mode;
    mode.printer = "Lab";
    JobResult r;
    {
      PageDevice dev(mode);
      EXPECT_EQ(PrintPages(dev, "Specimen", 1), 0);
      r = dev.Result();
    }
    cupsSetServer(nullptr);
    print::SetCupsTimeoutMs(0);
    close(server);
    EXPECT_EQ(r.fault, JobFault::Unanswered) << r.error;
    EXPECT_TRUE(r.submitted);
    ASSERT_FALSE(r.pdfPath.empty());
    EXPECT_TRUE(Exists(r.pdfPath));
    FollowedJob record;
    ASSERT_TRUE(ReadKeptCopy(r.pdfPath, &record));
    EXPECT_EQ(record.jobId, 0);
    EXPECT_TRUE(record.unanswered);
    EXPECT_EQ(record.jobName.rfind("Specimen ", 0), 0u) << record.jobName;

    ListingQueue queue;
    if (later == Later::ItsJobCompleted)
      queue.listing = {{7, record.jobName, JobState::Completed, record.handedAt}};
    if (later == Later::AnotherOfItsTitleCompleted)
      queue.listing = {{6, "Specimen", JobState::Completed, record.handedAt}};
    SetSpooler(&queue);
    const std::vector<FollowedJobNews> news = LookAtKeptCopies();
    EXPECT_TRUE(news.empty());
    if (later == Later::ItsJobCompleted) {
      EXPECT_FALSE(Exists(r.pdfPath));
    } else {
      EXPECT_TRUE(Exists(r.pdfPath));
      ASSERT_TRUE(ReadKeptCopy(r.pdfPath, &record));
      EXPECT_NE(record.toldAt, 0);
      std::remove(r.pdfPath.c_str());
      std::remove(KeptCopyRecordPath(r.pdfPath).c_str());
    }
    SetSpooler(&spooler_);
  }
}

namespace {

// A print server on a loopback socket that speaks enough IPP for the printer list ("Lab", the
// default) and answers every request `answerMs` of program time after it came (the test's clock is
// moved on by the server as it works), a question about jobs `jobAnswerMs` after it (a server with a
// long history answers those slowly). A request whose answer would come after the deadline of its
// call (kCupsTimeoutMs from the connection's start) is not answered: the caller has given up by
// then, and the server waits for it to close the connection. The questions about jobs are kept.
// Questions about jobs are answered from the table of jobs the test sets (Behave): a job list names
// each job of its queue, a question about one job gives that job, or not-found; a queue or a job may
// be answered with an error status instead, or with an HTTP error (as a gateway in front of the
// server, or a policy that wants a password, answers), and a question about a job may be held until
// a job is handed over. A Print-Job takes the whole document and makes a job of its name (pending),
// or is answered with an HTTP error once the whole document came.
class SlowIppServer {
 public:
  // One job the server has.
  struct Job {
    std::string queue = "Lab";
    ipp_jstate_t state = IPP_JSTATE_COMPLETED;
    int created = 0;         // 0: never given
    std::string name;        // "": withheld from every answer
    bool nameListed = true;  // false: left out of the job list (its own answer gives it)
  };
  struct Behaviour {
    std::map<int, Job> jobs;
    std::map<std::string, ipp_status_t> listStatus;  // a queue's job list (and its state) answered with this status
    std::map<int, ipp_status_t> jobStatus;           // a question about a job answered with this status
    std::map<int, int> jobHttp;                      // a question about a job answered with this HTTP status
    std::map<std::string, int> listHttp;             // a queue's job list answered with this HTTP status
    std::set<int> heldJobs;  // a question about the job answered only once a Print-Job came after it (or 30 s passed)
    int printHttp = 0;       // a Print-Job answered with this HTTP status once its whole document came
    ipp_jstate_t printedState = IPP_JSTATE_PENDING;  // the state of the job a Print-Job makes
    bool printTaken = true;  // a Print-Job answered with an HTTP error made its job all the same
  };
  void Behave(Behaviour b) {
    std::lock_guard<std::mutex> g(mu_);
    behaviour_ = std::move(b);
  }
  // Changes the behaviour as it stands (the jobs handed over kept).
  void Change(const std::function<void(Behaviour&)>& change) {
    std::lock_guard<std::mutex> g(mu_);
    change(behaviour_);
  }
  // A question about jobs and what it asked for, or a Print-Job and its job's name.
  struct JobQuestion {
    ipp_op_t op = IPP_OP_GET_JOBS;
    int jobId = 0;       // 0: none named
    bool myJobs = false;
    std::vector<std::string> attributes;  // requested-attributes
    std::string name;                     // a Print-Job's job-name
    bool answered = false;                // the server has answered it
    int unansweredBefore = 0;             // questions kept before it and not answered when it came
  };
  explicit SlowIppServer(int64_t answerMs = 3000, int64_t jobAnswerMs = 3000)
      : answerMs_(answerMs), jobAnswerMs_(jobAnswerMs) {
    listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (listener_ < 0 || bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        listen(listener_, 16) != 0 || getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
      return;
    where_ = "127.0.0.1:" + std::to_string(ntohs(addr.sin_port));
    acceptor_ = std::thread([this] { Accept(); });
  }
  ~SlowIppServer() {
    shutdown(listener_, SHUT_RDWR);
    close(listener_);
    if (acceptor_.joinable()) acceptor_.join();
    for (std::thread& t : served_) t.join();
  }
  const std::string& Where() const { return where_; }
  int Answered() const { return answered_; }
  std::vector<JobQuestion> JobQuestions() {
    std::lock_guard<std::mutex> g(mu_);
    return jobQuestions_;
  }

 private:
  struct Body {
    std::string data;
    size_t at = 0;
  };
  static ssize_t ReadBody(void* ctx, ipp_uchar_t* buffer, size_t n) {
    Body* b = static_cast<Body*>(ctx);
    const size_t k = std::min(n, b->data.size() - b->at);
    std::memcpy(buffer, b->data.data() + b->at, k);
    b->at += k;
    return static_cast<ssize_t>(k);
  }
  static ssize_t WriteOut(void* ctx, ipp_uchar_t* buffer, size_t n) {
    static_cast<std::string*>(ctx)->append(reinterpret_cast<char*>(buffer), n);
    return static_cast<ssize_t>(n);
  }
  // One HTTP request's IPP body; false once the caller closed the connection. A caller that waits
  // for leave to send its body is given it.
  static bool ReadRequest(int fd, std::string* pending, std::string* body) {
    char chunk[4096];
    while (pending->find("\r\n\r\n") == std::string::npos) {
      const ssize_t n = read(fd, chunk, sizeof chunk);
      if (n <= 0) return false;
      pending->append(chunk, static_cast<size_t>(n));
    }
    const size_t end = pending->find("\r\n\r\n");
    const std::string head = pending->substr(0, end);
    const size_t at = head.find("Content-Length: ");
    const size_t length = at == std::string::npos ? 0 : std::stoul(head.substr(at + 16));
    pending->erase(0, end + 4);
    if (head.find("100-continue") != std::string::npos) {
      const std::string go = "HTTP/1.1 100 Continue\r\n\r\n";
      if (write(fd, go.data(), go.size()) != static_cast<ssize_t>(go.size())) return false;
    }
    while (pending->size() < length) {
      const ssize_t n = read(fd, chunk, sizeof chunk);
      if (n <= 0) return false;
      pending->append(chunk, static_cast<size_t>(n));
    }
    *body = pending->substr(0, length);
    pending->erase(0, length);
    return true;
  }
  void Accept() {
    for (;;) {
      const int fd = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) return;
      served_.emplace_back([this, fd] { Serve(fd); });
    }
  }
  void Serve(int fd) {
    const int64_t start = sys::Clock::TickMs();
    std::string pending, body;
    while (ReadRequest(fd, &pending, &body)) {
      Body in{body};
      ipp_t* request = ippNew();
      ippReadIO(&in, reinterpret_cast<ipp_iocb_t>(ReadBody), 1, nullptr, request);
      const ipp_op_t asked = ippGetOperation(request);
      const bool aboutJobs = asked == IPP_OP_GET_JOBS || asked == IPP_OP_GET_JOB_ATTRIBUTES;
      size_t kept = 0;
      if (aboutJobs || asked == IPP_OP_PRINT_JOB) kept = Keep(request);
      Hold(request);
      sys::Clock::Advance(aboutJobs ? jobAnswerMs_ : answerMs_);
      if (sys::Clock::TickMs() - start > print::kCupsTimeoutMs) {
        ippDelete(request);
        continue;  // too late: the caller has given up, and closes
      }
      ipp_t* reply = ippNewResponse(request);
      const ipp_op_t op = ippGetOperation(request);
      if (const int status = HttpErrorFor(request)) {
        ippDelete(request);
        ippDelete(reply);
        const std::string http = "HTTP/1.1 " + std::to_string(status) + " " + httpStatus(http_status_t(status)) +
                                 "\r\n" + (status == 401 ? "WWW-Authenticate: Basic realm=\"CUPS\"\r\n" : "") +
                                 "Content-Length: 0\r\n\r\n";
        Answered(kept);
        if (write(fd, http.data(), http.size()) != static_cast<ssize_t>(http.size())) break;
        continue;
      }
      if (aboutJobs) AnswerAboutJobs(request, reply);
      if (op == IPP_OP_PRINT_JOB) TakeJob(request, reply);
      if (op == IPP_OP_GET_PRINTER_ATTRIBUTES) AnswerAboutQueue(request, reply);
      if (op == IPP_OP_CUPS_GET_PRINTERS || op == IPP_OP_CUPS_GET_DEFAULT) {
        ippAddString(reply, IPP_TAG_PRINTER, IPP_TAG_NAME, "printer-name", nullptr, "Lab");
        ippAddString(reply, IPP_TAG_PRINTER, IPP_TAG_URI, "printer-uri-supported", nullptr,
                     "ipp://localhost/printers/Lab");
        ippAddInteger(reply, IPP_TAG_PRINTER, IPP_TAG_ENUM, "printer-type", CUPS_PRINTER_LOCAL);
        ippAddInteger(reply, IPP_TAG_PRINTER, IPP_TAG_ENUM, "printer-state", IPP_PSTATE_IDLE);
        ippAddBoolean(reply, IPP_TAG_PRINTER, "printer-is-accepting-jobs", 1);
      }
      std::string out;
      ippWriteIO(&out, reinterpret_cast<ipp_iocb_t>(WriteOut), 1, nullptr, reply);
      ippDelete(request);
      ippDelete(reply);
      const std::string http = "HTTP/1.1 200 OK\r\nContent-Type: application/ipp\r\nContent-Length: " +
                               std::to_string(out.size()) + "\r\n\r\n" + out;
      Answered(kept);
      if (write(fd, http.data(), http.size()) != static_cast<ssize_t>(http.size())) break;
      ++answered_;
    }
    close(fd);
  }

  static std::string QueueOf(ipp_t* request) {
    ipp_attribute_t* uri = ippFindAttribute(request, "printer-uri", IPP_TAG_URI);
    const std::string text = uri ? ippGetString(uri, 0, nullptr) : "";
    return text.substr(text.rfind('/') + 1);
  }
  static int JobIdOf(ipp_t* request) {
    ipp_attribute_t* a = ippFindAttribute(request, "job-id", IPP_TAG_INTEGER);
    return a ? ippGetInteger(a, 0) : 0;
  }
  // The HTTP status the behaviour answers `request` with, 0 for an IPP answer. A Print-Job answered
  // with one made its job all the same, when the behaviour says so.
  int HttpErrorFor(ipp_t* request) {
    std::lock_guard<std::mutex> g(mu_);
    const ipp_op_t op = ippGetOperation(request);
    if (op == IPP_OP_GET_JOB_ATTRIBUTES) {
      const auto it = behaviour_.jobHttp.find(JobIdOf(request));
      return it == behaviour_.jobHttp.end() ? 0 : it->second;
    }
    if (op == IPP_OP_GET_JOBS) {
      const auto it = behaviour_.listHttp.find(QueueOf(request));
      return it == behaviour_.listHttp.end() ? 0 : it->second;
    }
    if (op == IPP_OP_PRINT_JOB && behaviour_.printHttp) {
      if (behaviour_.printTaken) MakeJob(request);
      return behaviour_.printHttp;
    }
    return 0;
  }
  // A job of the Print-Job's name in its queue, in the state the behaviour gives (under mu_).
  int MakeJob(ipp_t* request) {
    int id = 100;
    while (behaviour_.jobs.count(id)) ++id;
    Job job;
    job.queue = QueueOf(request);
    job.state = behaviour_.printedState;
    job.created = static_cast<int>(sys::Clock::UnixSeconds());
    ipp_attribute_t* name = ippFindAttribute(request, "job-name", IPP_TAG_NAME);
    job.name = name ? ippGetString(name, 0, nullptr) : "";
    behaviour_.jobs[id] = job;
    return id;
  }
  void TakeJob(ipp_t* request, ipp_t* reply) {
    std::lock_guard<std::mutex> g(mu_);
    const int id = MakeJob(request);
    ippAddInteger(reply, IPP_TAG_JOB, IPP_TAG_INTEGER, "job-id", id);
    ippAddInteger(reply, IPP_TAG_JOB, IPP_TAG_ENUM, "job-state", behaviour_.jobs[id].state);
  }
  // A queue's state: idle, or the status its job list is answered with (not-found: a queue removed).
  void AnswerAboutQueue(ipp_t* request, ipp_t* reply) {
    std::lock_guard<std::mutex> g(mu_);
    const auto error = behaviour_.listStatus.find(QueueOf(request));
    if (error != behaviour_.listStatus.end()) ippSetStatusCode(reply, error->second);
    else ippAddInteger(reply, IPP_TAG_PRINTER, IPP_TAG_ENUM, "printer-state", IPP_PSTATE_IDLE);
  }
  // A question about a held job waits for a Print-Job after it (30 s at most, so that a hand-over that
  // never comes fails the test rather than hanging it).
  void Hold(ipp_t* request) {
    std::unique_lock<std::mutex> g(mu_);
    if (ippGetOperation(request) == IPP_OP_PRINT_JOB) {
      ++printJobs_;
      handedOver_.notify_all();
      return;
    }
    if (ippGetOperation(request) != IPP_OP_GET_JOB_ATTRIBUTES || !behaviour_.heldJobs.count(JobIdOf(request))) return;
    const int seen = printJobs_;
    handedOver_.wait_for(g, std::chrono::seconds(30), [this, seen] { return printJobs_ > seen; });
  }
  void Answered(size_t kept) {
    if (!kept) return;
    std::lock_guard<std::mutex> g(mu_);
    jobQuestions_[kept - 1].answered = true;
  }

  static void AddJob(ipp_t* reply, int id, const Job& job, bool listing) {
    ippAddSeparator(reply);
    ippAddInteger(reply, IPP_TAG_JOB, IPP_TAG_INTEGER, "job-id", id);
    if (!job.name.empty() && (job.nameListed || !listing))
      ippAddString(reply, IPP_TAG_JOB, IPP_TAG_NAME, "job-name", nullptr, job.name.c_str());
    ippAddInteger(reply, IPP_TAG_JOB, IPP_TAG_ENUM, "job-state", job.state);
    if (job.created) ippAddInteger(reply, IPP_TAG_JOB, IPP_TAG_INTEGER, "time-at-creation", job.created);
  }
  void AnswerAboutJobs(ipp_t* request, ipp_t* reply) {
    std::lock_guard<std::mutex> g(mu_);
    if (ippGetOperation(request) == IPP_OP_GET_JOB_ATTRIBUTES) {
      const int id = JobIdOf(request);
      const auto error = behaviour_.jobStatus.find(id);
      const auto job = behaviour_.jobs.find(id);
      if (error != behaviour_.jobStatus.end()) ippSetStatusCode(reply, error->second);
      else if (job == behaviour_.jobs.end()) ippSetStatusCode(reply, IPP_STATUS_ERROR_NOT_FOUND);
      else AddJob(reply, id, job->second, false);
      return;
    }
    const std::string queue = QueueOf(request);
    const auto error = behaviour_.listStatus.find(queue);
    if (error != behaviour_.listStatus.end()) {
      ippSetStatusCode(reply, error->second);
      return;
    }
    for (const auto& [id, job] : behaviour_.jobs)
      if (job.queue == queue) AddJob(reply, id, job, true);
  }

  // Keeps the question; its place in the list and one.
  size_t Keep(ipp_t* request) {
    JobQuestion q;
    q.op = ippGetOperation(request);
    q.jobId = JobIdOf(request);
    if (ipp_attribute_t* a = ippFindAttribute(request, "my-jobs", IPP_TAG_BOOLEAN)) q.myJobs = ippGetBoolean(a, 0);
    if (ipp_attribute_t* a = ippFindAttribute(request, "requested-attributes", IPP_TAG_KEYWORD))
      for (int i = 0; i < ippGetCount(a); ++i) q.attributes.push_back(ippGetString(a, i, nullptr));
    if (ipp_attribute_t* a = ippFindAttribute(request, "job-name", IPP_TAG_NAME)) q.name = ippGetString(a, 0, nullptr);
    std::lock_guard<std::mutex> g(mu_);
    q.unansweredBefore = static_cast<int>(
        std::count_if(jobQuestions_.begin(), jobQuestions_.end(), [](const JobQuestion& k) { return !k.answered; }));
    jobQuestions_.push_back(q);
    return jobQuestions_.size();
  }

  const int64_t answerMs_, jobAnswerMs_;
  std::mutex mu_;
  std::condition_variable handedOver_;  // a Print-Job came
  int printJobs_ = 0;
  std::vector<JobQuestion> jobQuestions_;
  Behaviour behaviour_;
  int listener_ = -1;
  std::string where_;
  std::thread acceptor_;
  std::vector<std::thread> served_;  // joined at the end (only the acceptor adds to it)
  std::atomic<int> answered_{0};
};

}  // namespace

// A print server that answers each request within the limit, but too slowly for the two requests
// of the printer list within the one deadline of the call: the list is not an answer, so no queue
// is taken as missing. A page printed meanwhile is kept as a PDF and told as one the print server
// answered too slowly or not at all, never as one whose queue was not found.
TEST_F(PrintTest, APrintServerTooSlowForTheWholePrinterListIsToldSo) {
  sys::Clock::UseManual();
  SlowIppServer server;
  ASSERT_FALSE(server.Where().empty());
  print::SetSpooler(nullptr);
  cupsSetServer(server.Where().c_str());
  std::vector<PrinterInfo> listed = {{"stale", "", "", false, false}};
  const bool answered = CurrentSpooler().ListAnswered(&listed);
  EXPECT_GT(server.Answered(), 0);  // it does answer, slowly
  EXPECT_FALSE(answered);
  EXPECT_TRUE(listed.empty());
  JobResult r;
  {
    PageDevice dev;
    EXPECT_EQ(dev.PrinterName(), kPdfPrinterName);
    PrintPages(dev, "Log", 1);
    r = dev.Result();
  }
  cupsSetServer(nullptr);
  sys::Clock::UseReal();
  EXPECT_EQ(r.fault, JobFault::SlowServer);
  EXPECT_TRUE(Exists(r.pdfPath));
}

// A print server with a long history answers a question about jobs only after the deadline of the
// call, while it answers a short one at once. Given up, that question is no news, never "the job
// is no longer listed": a followed job, and a hand-over cut before its number came, stay followed
// and nothing is told; the server is asked about the job itself (its number), or about this user's
// jobs, for the few attributes that find it, never for its whole history of every attribute.
TEST_F(PrintTest, AJobQuestionAnsweredPastTheDeadlineLeavesTheJobFollowed) {
  sys::Clock::UseManual(sys::LocalTime{2026, 12, 1, 9, 0, 0});
  mkdir(dir_.c_str(), 0777);
  SlowIppServer server(0, print::kCupsTimeoutMs + 1000);
  ASSERT_FALSE(server.Where().empty());
  print::SetSpooler(nullptr);
  cupsSetServer(server.Where().c_str());
  for (const int jobId : {7, 0}) {  // 0: the hand-over was cut before the number came
    SCOPED_TRACE(jobId);
    const std::string pdf = dir_ + "Specimen_" + std::to_string(jobId) + ".pdf";
    ASSERT_TRUE(WriteText(pdf, "%PDF-1.4\n"));
    FollowedJob job;
    job.printer = "Lab";
    job.jobId = jobId;
    job.created = jobId ? 1796000000 : 0;
    job.handedAt = jobId ? 0 : sys::Clock::UnixSeconds();
    job.title = "Specimen";
    job.jobName = "Specimen 2026-12-01 08:59:00 #0c0ffee" + std::to_string(jobId);
    ASSERT_TRUE(FollowKeptCopy(pdf, job));
    const size_t asked = server.JobQuestions().size();
    EXPECT_TRUE(LookAtKeptCopies().empty());
    FollowedJob record;
    ASSERT_TRUE(ReadKeptCopy(pdf, &record));
    EXPECT_EQ(record.toldAt, 0);
    EXPECT_EQ(record.jobId, jobId);
    EXPECT_TRUE(Exists(pdf));
    const std::vector<SlowIppServer::JobQuestion> questions = server.JobQuestions();
    ASSERT_EQ(questions.size(), asked + 1);
    const SlowIppServer::JobQuestion& q = questions.back();
    EXPECT_EQ(q.op, jobId ? IPP_OP_GET_JOB_ATTRIBUTES : IPP_OP_GET_JOBS);
    EXPECT_EQ(q.jobId, jobId);
    EXPECT_EQ(q.myJobs, jobId == 0);
    EXPECT_FALSE(q.attributes.empty());
    EXPECT_EQ(std::count(q.attributes.begin(), q.attributes.end(), "all"), 0);
    std::remove(pdf.c_str());
    std::remove(KeptCopyRecordPath(pdf).c_str());
  }
  cupsSetServer(nullptr);
  sys::Clock::UseReal();
}

// Each answer of the print server concerns the one record it was asked about. The look's first
// record gets one of the answers below; the two after it, a job cancelled on the server and one
// completed there, are told and concluded whatever that answer was: the cancelled one told once as
// ended unprinted (its copy kept), the completed one's copy gone. A cut hand-over whose queue the
// server no longer has (its job list answered not-found) is told once as not known printed, its
// copy kept; an error of the server's own about a queue's list or a job (an IPP status, or an HTTP
// error) leaves that record for the next look until kOnlyErrorsSeconds after its hand-over, and then
// tells it once (one taken without an answer is concluded without a word); a job of the record's number whose name is withheld is the record's own where its
// creation time is the record's, another where it is another, and not known where the server gives
// none, never "no longer listed"; a job the server does not know is told as no longer listed, or
// where its queue is gone too, as one whose queue was removed; a cut hand-over's job listed without
// its name is asked about on its own before the record is concluded.
TEST_F(PrintTest, EachRecordIsConcludedOnItsOwnWhateverTheServerSaidOfAnother) {
  sys::Clock::UseManual(sys::LocalTime{2026, 12, 1, 9, 0, 0});
  SlowIppServer server(0, 0);
  ASSERT_FALSE(server.Where().empty());
  print::SetSpooler(nullptr);
  cupsSetServer(server.Where().c_str());
  const int t = 1796000000;
  const std::string itsName = "Specimen 2026-12-01 08:59:00 #0c0ffee1";
  using Job = SlowIppServer::Job;
  const auto job = [](const char* queue, ipp_jstate_t state, int created, const std::string& name,
                      bool nameListed = true) {
    Job j;
    j.queue = queue;
    j.state = state;
    j.created = created;
    j.name = name;
    j.nameListed = nameListed;
    return j;
  };
  enum { NoNews = -1 };
  const struct {
    const char* name;
    const char* queue;  // the first record's queue
    int jobId;          // its job number (0: its hand-over was cut before the number came)
    std::map<int, Job> jobs;                          // the first record's job, where the server has it
    std::map<std::string, ipp_status_t> listStatus;  // a job list answered with an error
    std::map<int, ipp_status_t> jobStatus;            // a question about a job answered with an error
    int news;                                         // a JobNews for the first record, or NoNews
    bool copyKept, followed;                          // the first record's, after the look
    bool unanswered = false;  // the first record's job was taken without an answer (told so then)
    std::map<std::string, int> listHttp = {};  // a job list answered with an HTTP error
    std::map<int, int> jobHttp = {};           // a question about a job answered with an HTTP error
    int64_t handedAgo = -1;  // seconds since the first record's hand-over (-1: a numbered record keeps none)
  } cases[] = {
      {"a cut record's job list answered not-found: its queue removed", "Gone", 0, {},
       {{"Gone", IPP_STATUS_ERROR_NOT_FOUND}}, {}, int(JobNews::QueueGone), true, false},
      {"a cut record taken without an answer, its queue removed: nothing new to tell", "Gone", 0, {},
       {{"Gone", IPP_STATUS_ERROR_NOT_FOUND}}, {}, NoNews, true, false, true},
      {"a cut record's job list answered with an error of the server's own", "Lab", 0, {},
       {{"Lab", IPP_STATUS_ERROR_INTERNAL}}, {}, NoNews, true, true},
      {"a cut record's job list refused to this user", "Lab", 0, {}, {{"Lab", IPP_STATUS_ERROR_FORBIDDEN}}, {},
       NoNews, true, true},
      {"a question about its job answered with an error of the server's own", "Lab", 6, {}, {},
       {{6, IPP_STATUS_ERROR_INTERNAL}}, NoNews, true, true},
      {"its job completed, its name withheld, its creation time the record's", "Lab", 6,
       {{6, job("Lab", IPP_JSTATE_COMPLETED, t, "")}}, {}, {}, NoNews, false, false},
      {"its job completed, its name withheld, another creation time", "Lab", 6,
       {{6, job("Lab", IPP_JSTATE_COMPLETED, t + 3600, "")}}, {}, {}, int(JobNews::Unknown), true, false},
      {"its job completed, its name withheld, no creation time given", "Lab", 6,
       {{6, job("Lab", IPP_JSTATE_COMPLETED, 0, "")}}, {}, {}, int(JobNews::NameWithheld), true, false},
      {"its job not known, its queue there", "Lab", 6, {}, {}, {}, int(JobNews::Unknown), true, false},
      {"its job not known, its queue removed", "Gone", 6, {}, {{"Gone", IPP_STATUS_ERROR_NOT_FOUND}}, {},
       int(JobNews::QueueGone), true, false},
      {"its job still printing, its name withheld", "Lab", 6, {{6, job("Lab", IPP_JSTATE_PROCESSING, t, "")}}, {},
       {}, NoNews, true, true},
      {"a cut record's job listed completed without its name, which its own answer gives", "Lab", 0,
       {{9, job("Lab", IPP_JSTATE_COMPLETED, 0, itsName, false)}}, {}, {}, NoNews, false, false},
      {"a cut record's job listed completed without its name, which its own answer withholds too", "Lab", 0,
       {{9, job("Lab", IPP_JSTATE_COMPLETED, t, "")}}, {}, {}, int(JobNews::Cut), true, false},
      {"a cut record's job listed without its name, its own answer an error", "Lab", 0,
       {{9, job("Lab", IPP_JSTATE_COMPLETED, t, "")}}, {}, {{9, IPP_STATUS_ERROR_INTERNAL}}, NoNews, true, true},
      // Errors of the server's own, from a gateway in front of it or a policy that keeps the job from
      // this user, until kOnlyErrorsSeconds after the hand-over; then the record is told once.
      {"its job answered HTTP 500, the record keeping no hand-over time", "Lab", 6, {}, {}, {}, NoNews, true, true,
       false, {}, {{6, 500}}},
      {"its job answered HTTP 401 just before its time", "Lab", 6, {}, {}, {}, NoNews, true, true, false, {},
       {{6, 401}}, kOnlyErrorsSeconds - 1},
      {"its job answered HTTP 500 at its time", "Lab", 6, {}, {}, {}, int(JobNews::OnlyErrors), true, false, false,
       {}, {{6, 500}}, kOnlyErrorsSeconds},
      {"a cut record's job list answered HTTP 502 before its time", "Lab", 0, {}, {}, {}, NoNews, true, true, false,
       {{"Lab", 502}}, {}, 60},
      {"a cut record's job list answered HTTP 502 at its time", "Lab", 0, {}, {}, {}, int(JobNews::OnlyErrors), true,
       false, false, {{"Lab", 502}}, {}, kOnlyErrorsSeconds},
      {"a cut record taken without an answer, its job list answered HTTP 401 at its time: nothing new to tell",
       "Lab", 0, {}, {}, {}, NoNews, true, false, true, {{"Lab", 401}}, {}, kOnlyErrorsSeconds},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Run("rm -rf '" + dir_ + "' && mkdir -p '" + dir_ + "'");
    // The look takes the records in their files' order: the first one first.
    const std::string first = dir_ + "A_first.pdf", cancelled = dir_ + "B_cancelled.pdf",
                      completed = dir_ + "C_completed.pdf";
    FollowedJob record;
    record.printer = c.queue;
    record.jobId = c.jobId;
    record.created = c.jobId ? t : 0;
    record.handedAt = c.handedAgo < 0 ? (c.jobId ? 0 : sys::Clock::UnixSeconds()) : sys::Clock::UnixSeconds() - c.handedAgo;
    record.title = "Specimen";
    record.jobName = itsName;
    record.unanswered = c.unanswered;
    for (const auto& [pdf, id] : {std::pair{first, c.jobId}, std::pair{cancelled, 7}, std::pair{completed, 8}}) {
      ASSERT_TRUE(WriteText(pdf, "%PDF-1.4\n"));
      record.jobId = id;
      if (pdf != first) {
        record.printer = "Lab";
        record.created = t;
        record.handedAt = 0;
        record.unanswered = false;
        record.jobName = "Specimen 2026-12-01 08:5" + std::to_string(id) + ":00 #0c0ffee" + std::to_string(id);
      }
      ASSERT_TRUE(FollowKeptCopy(pdf, record));
    }
    SlowIppServer::Behaviour b;
    b.jobs = c.jobs;
    b.jobs[7] = job("Lab", IPP_JSTATE_CANCELED, t, "Specimen 2026-12-01 08:57:00 #0c0ffee7");
    b.jobs[8] = job("Lab", IPP_JSTATE_COMPLETED, t, "Specimen 2026-12-01 08:58:00 #0c0ffee8");
    b.listStatus = c.listStatus;
    b.jobStatus = c.jobStatus;
    b.listHttp = c.listHttp;
    b.jobHttp = c.jobHttp;
    server.Behave(b);

    const std::vector<FollowedJobNews> news = LookAtKeptCopies();
    std::map<std::string, int> told;  // each copy's news
    for (const FollowedJobNews& n : news) told[n.pdfPath] = int(n.news);
    EXPECT_EQ(news.size(), told.size());  // none told twice
    std::map<std::string, int> expected = {{cancelled, int(JobNews::Ended)}};
    if (c.news != NoNews) expected[first] = c.news;
    EXPECT_EQ(told, expected);
    EXPECT_EQ(Exists(first), c.copyKept);
    EXPECT_EQ(ReadKeptCopy(first, &record) && record.toldAt == 0, c.followed);
    EXPECT_TRUE(Exists(cancelled));
    EXPECT_TRUE(ReadKeptCopy(cancelled, &record) && record.toldAt != 0);
    EXPECT_FALSE(Exists(completed));
    EXPECT_FALSE(Exists(KeptCopyRecordPath(completed)));
    // Nothing is told twice.
    EXPECT_TRUE(LookAtKeptCopies().empty());
  }
  cupsSetServer(nullptr);
  sys::Clock::UseReal();
}

namespace {

// Waits (real time, 20 s at most) until `done`.
bool WaitReal(const std::function<bool()>& done) {
  for (int i = 0; i < 2000 && !done(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return done();
}

}  // namespace

// Reports whose every later question the server answers with an error of its own (an HTTP 500 from
// a gateway in front of it, a 401 from a policy that keeps the jobs from this user), at once or after
// 4 s. A new report is handed over before any of them is asked about. A look that gives way to a
// report waiting its turn asks no more, and the next look goes on where it stopped, so every record
// is asked in turn. Each record is followed, and nothing is told of it, until kOnlyErrorsSeconds
// after its own hand-over; the first look past that time tells it, once, as one whose printing could
// not be followed; its copy stays kToldCopyDays, then goes with its record.
TEST_F(PrintTest, RecordsOnlyErrorsAnswerHoldNoReportBackAndAreToldOnceInTime) {
  for (const int records : {1, 5, 20})
    for (const int64_t errorMs : {0, 4000}) {
      SCOPED_TRACE(std::to_string(records) + " records, errors after " + std::to_string(errorMs) + " ms");
      Run("rm -rf '" + dir_ + "'");
      sys::Clock::UseManual(sys::LocalTime{2026, 12, 1, 9, 0, 0});
      SlowIppServer server(0, errorMs);
      ASSERT_FALSE(server.Where().empty());
      print::SetSpooler(nullptr);
      cupsSetServer(server.Where().c_str());
      std::vector<std::string> pdfs;
      std::vector<int> ids;
      std::vector<int64_t> handed;  // each record's hand-over time, as the record holds it
      for (int i = 0; i < records; ++i) {
        const int64_t from = sys::Clock::UnixSeconds();
        PageDevice dev;
        PrintPages(dev, "Specimen " + std::to_string(i), 1);
        ASSERT_TRUE(dev.Result().submitted);
        ASSERT_FALSE(dev.Result().pdfPath.empty());
        ids.push_back(dev.Result().jobId);
        pdfs.push_back(dev.Result().pdfPath);
        FollowedJob record;
        ASSERT_TRUE(ReadKeptCopy(pdfs.back(), &record));
        EXPECT_GE(record.handedAt, from);
        EXPECT_LE(record.handedAt, sys::Clock::UnixSeconds());
        handed.push_back(record.handedAt);
      }
      server.Change([&](SlowIppServer::Behaviour& b) {
        for (size_t i = 0; i < ids.size(); ++i) b.jobHttp[ids[i]] = i % 2 ? 401 : 500;
      });

      // The next report goes to the server first, and only its own job is asked about.
      const size_t before = server.JobQuestions().size();
      PageDevice next;
      PrintPages(next, "Next", 1);
      ASSERT_TRUE(next.Result().submitted);
      std::vector<SlowIppServer::JobQuestion> questions = server.JobQuestions();
      ASSERT_GT(questions.size(), before);
      EXPECT_EQ(questions[before].op, IPP_OP_PRINT_JOB);
      EXPECT_EQ(questions[before].name, next.JobName());
      for (size_t i = before + 1; i < questions.size(); ++i) EXPECT_EQ(questions[i].jobId, next.Result().jobId);

      // Looks that each give way after their first question: one record each, every one in turn.
      const size_t looked = server.JobQuestions().size();
      for (int i = 0; i <= records; ++i) {
        int asked = 0;
        EXPECT_TRUE(LookAtKeptCopies([&] { return asked++ > 0; }).empty());
      }
      questions = server.JobQuestions();
      std::multiset<int> askedAbout;
      for (size_t i = looked; i < questions.size(); ++i) askedAbout.insert(questions[i].jobId);
      std::multiset<int> every(ids.begin(), ids.end());
      every.insert(next.Result().jobId);
      EXPECT_EQ(askedAbout, every);

      // Looks a minute apart, from before the first record's time to past the last one's.
      ASSERT_LT(sys::Clock::UnixSeconds(), *std::min_element(handed.begin(), handed.end()) + kOnlyErrorsSeconds -
                                               (records + 1) * errorMs / 1000);
      // A look's answers come one after another: the look that tells a record began a minute after
      // the one before, which took one error's time for each record.
      const int64_t period = 60 + (records + 1) * errorMs / 1000;
      std::map<std::string, int> told;
      while (sys::Clock::UnixSeconds() < *std::max_element(handed.begin(), handed.end()) + kOnlyErrorsSeconds + 2 * period) {
        for (const FollowedJobNews& n : LookAtKeptCopies()) {
          EXPECT_EQ(n.news, JobNews::OnlyErrors);
          ++told[n.pdfPath];
        }
        sys::Clock::Advance(60 * 1000);
      }
      for (size_t i = 0; i < pdfs.size(); ++i) {
        SCOPED_TRACE(pdfs[i]);
        EXPECT_EQ(told[pdfs[i]], 1);
        FollowedJob record;
        ASSERT_TRUE(ReadKeptCopy(pdfs[i], &record));
        EXPECT_GE(record.toldAt - handed[i], kOnlyErrorsSeconds);
        EXPECT_LT(record.toldAt - handed[i], kOnlyErrorsSeconds + period);
        EXPECT_TRUE(Exists(pdfs[i]));
      }
      EXPECT_EQ(told.size(), pdfs.size());  // the next report, on its way, is not told
      EXPECT_TRUE(LookAtKeptCopies().empty());
      sys::Clock::Advance(int64_t{kToldCopyDays} * 86400 * 1000);
      EXPECT_TRUE(LookAtKeptCopies().empty());
      for (const std::string& pdf : pdfs) {
        EXPECT_FALSE(Exists(pdf)) << pdf;
        EXPECT_FALSE(Exists(KeptCopyRecordPath(pdf))) << pdf;
      }
      EXPECT_TRUE(Exists(next.Result().pdfPath));
      cupsSetServer(nullptr);
      sys::Clock::UseReal();
    }
}

// A record the server has answered about (its job on its way, or held) is not concluded by the first
// error of the server's own it meets later, however long after its hand-over: five minutes of errors
// only, counted from that first one, conclude it.
TEST_F(PrintTest, AnErrorAfterTheServerSaidWhereTheJobStandsIsNotYetOnlyErrors) {
  for (const ipp_jstate_t state : {IPP_JSTATE_PROCESSING, IPP_JSTATE_HELD}) {
    SCOPED_TRACE(state == IPP_JSTATE_HELD ? "held" : "on its way");
    Run("rm -rf '" + dir_ + "'");
    sys::Clock::UseManual(sys::LocalTime{2026, 12, 1, 9, 0, 0});
    SlowIppServer server(0, 0);
    ASSERT_FALSE(server.Where().empty());
    print::SetSpooler(nullptr);
    cupsSetServer(server.Where().c_str());
    PageDevice dev;
    PrintPages(dev, "Specimen", 1);
    ASSERT_TRUE(dev.Result().submitted);
    const int id = dev.Result().jobId;
    const std::string pdf = dev.Result().pdfPath;
    ASSERT_GT(id, 0);
    server.Change([&](SlowIppServer::Behaviour& b) { b.jobs[id].state = state; });
    const auto news = [] {
      std::vector<JobNews> told;
      for (const FollowedJobNews& n : LookAtKeptCopies()) told.push_back(n.news);
      return told;
    };
    EXPECT_EQ(news(), state == IPP_JSTATE_HELD ? std::vector<JobNews>{JobNews::Waiting} : std::vector<JobNews>{});
    sys::Clock::Advance(10 * 60 * 1000);
    EXPECT_TRUE(news().empty());
    // Ten minutes after the hand-over the server starts answering with errors (a gateway restarting).
    server.Change([&](SlowIppServer::Behaviour& b) { b.jobHttp[id] = 500; });
    EXPECT_TRUE(news().empty());
    sys::Clock::Advance((kOnlyErrorsSeconds - 60) * 1000);
    EXPECT_TRUE(news().empty());
    sys::Clock::Advance(60 * 1000);
    EXPECT_EQ(news(), std::vector<JobNews>{JobNews::OnlyErrors});
    EXPECT_TRUE(news().empty());
    EXPECT_TRUE(Exists(pdf));
    cupsSetServer(nullptr);
    sys::Clock::UseReal();
  }
}

// A look on another thread (a report printed off the print line) asks about a record whose answer
// (the job is held) the server gives only once a job is handed over: the next report's hand-over goes
// while the look waits for that answer, never after it, and the look then tells the held job.
TEST_F(PrintTest, AHandOverDoesNotWaitForALookOnAnotherThread) {
  sys::Clock::UseManual(sys::LocalTime{2026, 12, 1, 9, 0, 0});
  SetCupsTimeoutMs(60000);  // the look's question is not given up while the test waits for it
  SlowIppServer server(0, 0);
  ASSERT_FALSE(server.Where().empty());
  print::SetSpooler(nullptr);
  cupsSetServer(server.Where().c_str());
  PageDevice first;
  PrintPages(first, "Specimen", 1);
  const int held = first.Result().jobId;
  ASSERT_GT(held, 0);
  server.Change([&](SlowIppServer::Behaviour& b) {
    b.heldJobs.insert(held);
    b.jobs[held].state = IPP_JSTATE_HELD;
  });
  const auto heldQuestion = [&](const SlowIppServer::JobQuestion& q) {
    return q.op == IPP_OP_GET_JOB_ATTRIBUTES && q.jobId == held;
  };
  const size_t before = server.JobQuestions().size();
  std::vector<FollowedJobNews> news;
  std::thread look([&server, &news] {
    cupsSetServer(server.Where().c_str());  // libcups keeps the server a thread asks for each thread
    news = LookAtKeptCopies();
  });
  const bool asked = WaitReal([&] {
    const std::vector<SlowIppServer::JobQuestion> q = server.JobQuestions();
    return std::any_of(q.begin() + static_cast<long>(before), q.end(), heldQuestion);
  });
  PageDevice next;
  PrintPages(next, "Next", 1);
  look.join();
  ASSERT_TRUE(asked);
  EXPECT_TRUE(next.Result().submitted);
  const std::vector<SlowIppServer::JobQuestion> q = server.JobQuestions();
  const auto handedOver = std::find_if(q.begin() + static_cast<long>(before), q.end(),
                                       [](const SlowIppServer::JobQuestion& k) { return k.op == IPP_OP_PRINT_JOB; });
  ASSERT_NE(handedOver, q.end());
  EXPECT_EQ(handedOver->unansweredBefore, 1);  // the look's question, still waiting
  ASSERT_EQ(news.size(), 1u);
  EXPECT_EQ(news[0].news, JobNews::Waiting);
  EXPECT_EQ(news[0].pdfPath, first.Result().pdfPath);
  SetCupsTimeoutMs(0);
  cupsSetServer(nullptr);
  sys::Clock::UseReal();
}

// The whole Print-Job went, and the answer is an HTTP error. The server's own refusal (401: it wants
// a password; 403: its policy forbids the job; 413: the document is too large) is an answer: the
// report is told not printed, its copy kept, and nothing is followed. A 5xx (a gateway that gave up
// waiting for the server, a server failing on its way out) is not: the server may have taken the job,
// which is followed by its own name as one that got no answer; found completed, its copy goes, and
// not found, it is concluded without another word (the operator heard it may have printed).
TEST_F(PrintTest, AnHttpErrorAfterTheWholeJobWentIsARefusalOnlyWhenTheServerSaidNo) {
  sys::Clock::UseManual(sys::LocalTime{2026, 12, 1, 9, 0, 0});
  SlowIppServer server(0, 0);
  ASSERT_FALSE(server.Where().empty());
  print::SetSpooler(nullptr);
  cupsSetServer(server.Where().c_str());
  const struct {
    int status;
    bool taken;  // the server behind the answer made the job (it completes)
    bool refused;
  } cases[] = {
      {401, false, true}, {403, false, true}, {413, false, true}, {502, true, false},
      {503, true, false}, {504, true, false}, {502, false, false}, {504, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.status) + (c.taken ? ", the job taken" : ", no job made"));
    Run("rm -rf '" + dir_ + "'");
    server.Change([&](SlowIppServer::Behaviour& b) {
      b.printHttp = c.status;
      b.printTaken = c.taken;
      b.printedState = IPP_JSTATE_COMPLETED;
    });
    PageDevice dev;
    PrintPages(dev, "Specimen", 1);
    const JobResult r = dev.Result();
    server.Change([](SlowIppServer::Behaviour& b) { b.printHttp = 0; });
    EXPECT_FALSE(r.ok);
    ASSERT_FALSE(r.pdfPath.empty());
    EXPECT_TRUE(Exists(r.pdfPath));
    FollowedJob record;
    if (c.refused) {
      EXPECT_EQ(r.fault, JobFault::Refused);
      EXPECT_FALSE(r.submitted);
      EXPECT_FALSE(Exists(KeptCopyRecordPath(r.pdfPath)));
      continue;
    }
    EXPECT_EQ(r.fault, JobFault::Unanswered);
    EXPECT_TRUE(r.submitted);
    ASSERT_TRUE(ReadKeptCopy(r.pdfPath, &record));
    EXPECT_EQ(record.jobId, 0);
    EXPECT_TRUE(record.unanswered);
    EXPECT_EQ(record.jobName, dev.JobName());
    EXPECT_TRUE(LookAtKeptCopies().empty());
    EXPECT_EQ(Exists(r.pdfPath), !c.taken);
    EXPECT_EQ(ReadKeptCopy(r.pdfPath, &record) && record.toldAt != 0, !c.taken);
  }
  cupsSetServer(nullptr);
  sys::Clock::UseReal();
}
