// A power cut at each durable step of handing a page report to its printer (the copy kept, the
// note written, the job sent to the server, its number written, the note removed, the report's
// words added): the next run's look tells what is known of it, once. A report the server may have
// printed is never called "not printed"; one that may not have printed is never left untold while
// its note survives; the copy goes only once the job is seen printed.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/print/kept_copies.h"
#include "platform/print/page_device.h"
#include "platform/print/printers.h"
#include "platform/sys/clock.h"
#include "platform/sys/file_io.h"
#include "printing/print_notice.h"
#include "tests/support/power_cut.h"

namespace {

using print::JobState;

// What becomes of the job on the server after it took it.
enum class Fate { Printed, Aborted, StillWaiting, Forgotten };

// A print server with one queue. Sending it the job is a step of its own through the platform's
// seam: a power cut there or before it means the server never got the job.
struct CutServer : print::Spooler {
  JobState atHandOver = JobState::Pending;
  Fate fate = Fate::Printed;
  bool nextRun = false;  // the job's fate applies from the next run on
  bool has = false;
  std::string title;
  int64_t created = 0;
  std::vector<print::PrinterInfo> List() override { return {{"Lab", "", "", true, false}}; }
  bool SetDefault(const std::string&, std::string*) override { return true; }
  int Submit(const std::string&, const std::string&, const std::string& jobTitle, const print::SubmitOptions&,
             std::string* error) override {
    if (sys::CheckIo(sys::IoOp::Send, "socket").error != 0) {
      *error = "the machine stopped";
      return 0;
    }
    has = true;
    title = jobTitle;
    created = sys::Clock::UnixSeconds();
    return 7;
  }
  // Where the job stands now; Unknown when the server does not list it.
  JobState Now() const {
    if (!has) return JobState::Unknown;
    if (!nextRun) return atHandOver;
    switch (fate) {
      case Fate::Printed: return JobState::Completed;
      case Fate::Aborted: return JobState::Aborted;
      case Fate::StillWaiting: return JobState::Pending;
      case Fate::Forgotten: return JobState::Unknown;
    }
    return JobState::Unknown;
  }
  print::JobStatus Status(const std::string&, int id) override {
    if (id != 7 || Now() == JobState::Unknown) return {};
    return {Now(), false, created, title};
  }
  print::JobsAnswer Jobs(const std::string&, std::vector<print::JobListing>* out) override {
    out->clear();
    if (Now() != JobState::Unknown) out->push_back({7, title, Now(), created});
    return print::JobsAnswer::Listed;
  }
};

bool Exists(const std::string& path) { return std::filesystem::exists(path); }

bool StartsWith(const std::string& s, const std::string& start) { return s.rfind(start, 0) == 0; }

bool EndsWith(const std::string& s, const std::string& end) {
  return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

TEST(HandOverPowerCut, TheNextRunTellsWhatIsKnownOfAReportCutOffAtEachStepOfItsHandOver) {
  sys::Clock::UseManual(sys::LocalTime{2026, 12, 1, 9, 0, 0});
  char tmpl[] = "/tmp/quorvex_hand_over_cut_XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  const std::string dir = std::string(tmpl) + "/";
  ::setenv("QUORVEX_PRINT_DIR", dir.c_str(), 1);
  const std::string pdf = dir + "Specimen_20261201_090000.pdf";
  const std::string record = print::KeptCopyRecordPath(pdf);
  std::vector<std::string> told;
  SetNotPrintedSink([&](const std::string& n) { told.push_back(n); });

  // The report's own words, given to the note before the hand-over: never its document's title.
  const std::string unfollowed = "Whether the report of sample 12 printed could not be followed: ";
  const std::string notPrinted = "The report of sample 12 was not printed: ";
  const std::string cut = "the program stopped while handing it to the printer, so it may not have printed. A copy "
                          "is kept as " + pdf;
  const std::string forgotten = "the print server no longer lists the job (it keeps no record of finished jobs, or "
                                "lost it). A copy is kept as " + pdf;
  const std::string ended = "the job was cancelled or aborted in the printer queue. It was kept as " + pdf;

  const struct {
    const char* name;
    JobState atHandOver;
    Fate fate;
  } cases[] = {
      {"printed at once", JobState::Completed, Fate::Printed},
      {"printed at once, then forgotten", JobState::Completed, Fate::Forgotten},
      {"waiting, then printed", JobState::Pending, Fate::Printed},
      {"waiting, then aborted", JobState::Pending, Fate::Aborted},
      {"waiting still", JobState::Pending, Fate::StillWaiting},
      {"waiting, then forgotten", JobState::Pending, Fate::Forgotten},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CutServer server;
    print::SetSpooler(&server);
    auto reset = [&] {
      std::filesystem::remove_all(dir);
      std::filesystem::create_directories(dir);
      server.has = false;
      server.nextRun = false;
      server.atHandOver = c.atHandOver;
      server.fate = c.fate;
      told.clear();
    };
    auto action = [&] {
      print::JobResult job;
      {
        print::PageDevice dev;
        if (dev.StartDoc("Specimen") <= 0) return false;
        const ReportWords words = SampleReportWords({"12"}, 1);
        dev.NameReport(words.notPrinted, words.unfollowed);
        dev.StartPage();
        dev.Dc().TextOut(100, 100, "Specimen");
        dev.EndPage();
        dev.EndDoc();
        job = dev.Result();
      }
      return FinishPageJob(SampleReportWords({"12"}, 1), job, 1);
    };
    auto check = [&](const std::string& where, bool saidPrinted) {
      SCOPED_TRACE(where);
      const bool uncut = where.rfind("a cut after", 0) == 0;
      if (uncut) {
        // Nothing went wrong while the program ran: nothing to tell then.
        EXPECT_TRUE(saidPrinted);
        EXPECT_TRUE(told.empty());
      }
      // What the run told after its cut nobody saw: the machine had stopped.
      told.clear();
      const bool handed = server.has;
      const bool noteThere = Exists(record), copyThere = Exists(pdf);
      // A job the server took always has its note (or its copy is gone, seen printed).
      if (handed) {
        EXPECT_TRUE(noteThere || !copyThere);
      }
      server.nextRun = true;
      TellFollowedJobs(1);  // the next start's look
      const std::vector<std::string> first = told;
      told.clear();
      TellFollowedJobs(1);  // and the first print's
      EXPECT_TRUE(told.empty()) << "told again: " << (told.empty() ? "" : told[0]);

      if (!handed) {
        // Never sent: it did not print. Told as one that may not have printed while its note is
        // there; with no note, nothing is known of it to tell.
        if (noteThere) {
          ASSERT_EQ(first.size(), 1u);
          EXPECT_TRUE(StartsWith(first[0], unfollowed)) << first[0];
          EXPECT_TRUE(EndsWith(first[0], cut)) << first[0];
          EXPECT_TRUE(Exists(pdf));
        } else {
          EXPECT_TRUE(first.empty()) << first[0];
        }
        return;
      }
      if (!noteThere) {
        // Removed with its copy when the job was seen printed at the hand-over.
        EXPECT_TRUE(first.empty()) << first[0];
        EXPECT_FALSE(Exists(pdf));
        return;
      }
      switch (c.fate) {
        case Fate::Printed:
          EXPECT_TRUE(first.empty()) << first[0];
          EXPECT_FALSE(Exists(pdf));
          EXPECT_FALSE(Exists(record));
          break;
        case Fate::Aborted:
          ASSERT_EQ(first.size(), 1u);
          EXPECT_TRUE(StartsWith(first[0], notPrinted)) << first[0];
          EXPECT_TRUE(EndsWith(first[0], ended)) << first[0];
          EXPECT_TRUE(Exists(pdf));
          break;
        case Fate::StillWaiting: {
          EXPECT_TRUE(first.empty()) << first[0];
          EXPECT_TRUE(Exists(pdf));
          print::FollowedJob followed;
          ASSERT_TRUE(print::ReadKeptCopy(pdf, &followed));
          EXPECT_EQ(followed.jobId, 7);
          EXPECT_EQ(followed.toldAt, 0);
          break;
        }
        case Fate::Forgotten:
          // The server may have printed it: never "not printed".
          ASSERT_EQ(first.size(), 1u);
          EXPECT_TRUE(StartsWith(first[0], unfollowed)) << first[0];
          EXPECT_TRUE(EndsWith(first[0], forgotten) || EndsWith(first[0], cut)) << first[0];
          EXPECT_TRUE(Exists(pdf));
          break;
      }
    };
    support::EachPowerCut({dir}, reset, action, check);
    print::SetSpooler(nullptr);
  }
  SetNotPrintedSink({});
  ::unsetenv("QUORVEX_PRINT_DIR");
  std::filesystem::remove_all(tmpl);
  sys::Clock::UseReal();
}

}  // namespace
