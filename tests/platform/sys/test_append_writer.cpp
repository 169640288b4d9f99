// The process's file writer: what it wrote survives a power cut a few seconds later (flushed now
// and then, never per line), and a disk that does not keep up costs texts that are counted and
// told in the file, never a wait of the one handing them over.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/sys/append_writer.h"
#include "platform/sys/clock.h"
#include "platform/sys/debug_output.h"
#include "temp_dir.h"
#include "tests/support/power_cut.h"
#include "tests/support/stalled_file.h"

namespace {

struct ManualClock {
  ManualClock() { sys::Clock::UseManual(); }
  ~ManualClock() { sys::Clock::UseReal(); }
};

size_t FlushesOf(const std::vector<support::IoStep>& steps, const std::string& name) {
  size_t n = 0;
  for (const support::IoStep& s : steps)
    if (s.op == sys::IoOp::Sync && s.path.size() >= name.size() &&
        s.path.compare(s.path.size() - name.size(), name.size(), name) == 0)
      ++n;
  return n;
}

}  // namespace

TEST(AppendWriter, WhatItWroteSurvivesAPowerCutAFewSecondsLater) {
  struct Case {
    const char* what;
    const char* name;
    std::function<void(const std::string& folder)> open;
    std::function<void(const std::string& line)> write;  // the line without its end
    std::function<void()> close;
  };
  std::string file;
  const std::vector<Case> cases = {
      {"a trace appended through the writer", "serialdata.txt", [&](const std::string& f) { file = f + "serialdata.txt"; },
       [&](const std::string& line) { EXPECT_TRUE(sys::QueueAppend(file, line + "\n")); }, [] {}},
      {"the debug log", "debug.log",
       [](const std::string& f) {
         sys::SetDebugOutputToStderr(false);
         ASSERT_TRUE(sys::SetDebugOutputFile(f + "debug.log"));
       },
       [](const std::string& line) { EXPECT_TRUE(sys::DebugOutput(line)); },
       [] {
         sys::SetDebugOutputFile("");
         sys::SetDebugOutputToStderr(true);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testutil::TempDir dir;
    ManualClock clock;
    support::PowerCut cut({dir.path()});
    sys::AppendWriter writer;
    ASSERT_TRUE(writer.Start());
    c.open(dir.path());
    std::string expected;
    for (int i = 0; i < 40; ++i) {
      const std::string line = "R 2026-01-05 08:00:00 7e aa " + std::to_string(i);
      c.write(line);
      expected += line + "\n";
    }
    ASSERT_TRUE(writer.WaitIdle(5000));
    EXPECT_EQ(FlushesOf(cut.Steps(), c.name), 0u) << "flushed before its time";
    sys::Clock::Advance(sys::AppendWriter::kFlushEveryMs);
    ASSERT_TRUE(writer.WaitIdle(5000));
    EXPECT_EQ(FlushesOf(cut.Steps(), c.name), 1u) << "forty lines, one flush";
    // The power goes now: nothing more reaches the disk.
    cut.CutAt(cut.Steps().size());
    c.close();
    writer.Stop();
    cut.Restore();
    EXPECT_EQ(dir.Read(c.name), expected);
  }
}

TEST(AppendWriter, ADiskThatDoesNotKeepUpCostsTextsThatAreCountedAndToldNeverAWait) {
  testutil::TempDir dir;
  ManualClock clock;
  support::StalledFile stalled("trace.txt");
  ASSERT_TRUE(stalled.Ready());
  const std::string path = dir / "trace.txt";
  ASSERT_TRUE(sys::QueueAppend(path, "first\n"));
  ASSERT_TRUE(stalled.WaitForAWaiter(3000));
  EXPECT_FALSE(sys::AppendDiskOverdue());
  // The queue holds 16 blocks of 64 KiB while the first text waits for the disk; what comes
  // after them is dropped at once.
  const std::string block(64 * 1024, 'x');
  for (int i = 0; i < 16; ++i) EXPECT_TRUE(sys::QueueAppend(path, block)) << i;
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(sys::QueueAppend(path, "lost\n")) << i;
  EXPECT_EQ(stalled.writer().Dropped(), 3u);
  sys::Clock::Advance(sys::AppendWriter::kOverdueMs + 1);
  EXPECT_TRUE(sys::AppendDiskOverdue());

  stalled.Release();
  ASSERT_TRUE(stalled.writer().WaitIdle(5000));
  EXPECT_FALSE(sys::AppendDiskOverdue());
  std::string expected = "first\n";
  for (int i = 0; i < 16; ++i) expected += block;
  expected += "\n--- 3 records not written: the disk did not take them in time ---\n";
  EXPECT_EQ(dir.Read("trace.txt"), expected);
}

// The program's end on a disk that does not answer: the stop returns at its limit with the texts
// it could not write counted, and the thread it leaves waiting on the disk uses nothing of the
// writer, which dies at once. Once the disk answers, the thread writes them all and ends.
// Meanwhile nothing is written in place (it would wait on the same disk).
TEST(AppendWriter, AStopOnADiskThatDoesNotAnswerEndsAtItsLimitAndItsThreadOutlivesTheWriterSafely) {
  testutil::TempDir dir;
  support::StalledFile stalled("trace.txt");
  ASSERT_TRUE(stalled.Ready());
  auto writer = std::make_unique<sys::AppendWriter>();
  ASSERT_TRUE(writer->Start());
  const std::string path = dir / "trace.txt";
  ASSERT_TRUE(sys::QueueAppend(path, "first\n"));
  ASSERT_TRUE(stalled.WaitForAWaiter(3000));
  ASSERT_TRUE(sys::QueueAppend(path, "second\n"));
  ASSERT_TRUE(sys::QueueAppend(path, "third\n"));

  EXPECT_EQ(writer->StopWithin(100), 3u) << "the one being written and the two behind it";
  EXPECT_TRUE(writer->Left());
  EXPECT_FALSE(sys::AppendWriterServing());
  EXPECT_FALSE(sys::QueueAppend(dir / "other.txt", "in place\n"));
  bool ran = false;
  EXPECT_FALSE(sys::QueueFileJob([&] { return ran = true; }));
  EXPECT_FALSE(ran);
  writer.reset();

  stalled.Release();
  ASSERT_TRUE(sys::WaitForLeftWriters(30000));
  EXPECT_EQ(dir.Read("trace.txt"), "first\nsecond\nthird\n");
  // The disk answers again: in place as before.
  EXPECT_TRUE(sys::QueueAppend(dir / "other.txt", "in place\n"));
  EXPECT_EQ(dir.Read("other.txt"), "in place\n");
}
