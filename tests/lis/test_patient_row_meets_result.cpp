// The patient data the LIS answers for the sample being counted and the count's own result go
// into the same Person row, from two threads (the LIS's receiving thread, the test screen's save
// worker), each finding out first whether the row is there. When the disk holds the one that
// writes first, the other must not take the row's absence it read meanwhile for the truth: the
// sample keeps one row, with the patient and the values.
#include <gtest/gtest.h>

#include <sys/types.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "core/ado_conn.h"
#include "lis/lis_link.h"
#include "measurement/patient/lis_profile.h"
#include "measurement/result_save.h"
#include "platform/sys/clock.h"
#include "tests/support/program_folder.h"
#include "tests/support/held_io.h"

namespace {

// The store's log file takes the write in progress, and the disk does not answer it.
bool StoreLogWrite(sys::IoOp op, const std::string& path) {
  const std::string log = "Vantorium.mdb-wal";
  return op == sys::IoOp::Write && path.size() >= log.size() &&
         path.compare(path.size() - log.size(), log.size(), log) == 0;
}

// The scheduler's state letter of one thread of this process ('S': asleep, waiting).
char ThreadState(pid_t tid) {
  std::ifstream stat("/proc/self/task/" + std::to_string(tid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  const size_t close = text.rfind(')');
  return close == std::string::npos || close + 2 >= text.size() ? '?' : text[close + 2];
}

// A thread running `work`; Asleep() waits (real time, bounded) until it has been asleep for a
// while on end: with the store's write held, that is its wait for the writers' lock.
class Worker {
 public:
  explicit Worker(std::function<void()> work)
      : thread_([this, work = std::move(work)] {
          tid_ = gettid();
          work();
        }) {}
  ~Worker() { Join(); }
  void Join() {
    if (thread_.joinable()) thread_.join();
  }
  bool Asleep() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    int quiet = 0;
    while (std::chrono::steady_clock::now() < deadline && quiet < 20) {
      const pid_t tid = tid_.load();
      quiet = tid != 0 && ThreadState(tid) == 'S' ? quiet + 1 : 0;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return quiet >= 20;
  }

 private:
  std::atomic<pid_t> tid_{0};
  std::thread thread_;
};

measurement::SampleProfileRecord Patient() {
  measurement::SampleProfileRecord r;
  r.sampleNo = "7";
  r.name = "Ann Lee";
  r.sex = "F";
  r.age = 41;
  r.ageUnit = "Y";
  r.group = "Adult female";
  return r;
}

measurement::PersonRow Result() {
  measurement::PersonRow r;
  r.sampleNo = "7";
  r.testDate = "2026-12-09";
  r.testTime = "08:15:30";
  r.bloodType = "Whole blood";
  r.referValue = "General";
  for (int i = 0; i < 20; ++i) r.values[i] = std::to_string(i) + ".5";
  for (std::string& u : r.units) u = "%";
  return r;
}

}  // namespace

TEST(PatientRowMeetsResult, TheLisPatientAndTheCountsResultKeepOneRowWhicheverTheDiskHolds) {
  const struct {
    const char* name;
    bool lisFirst;  // the LIS's row is the write the disk holds; else the result's
  } cases[] = {{"the LIS's row held on the disk", true}, {"the result's row held on the disk", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    support::ScratchProgramFolder folder("patient_row_meets_result");
    sys::Clock::UseManual(sys::LocalTime{2026, 12, 9, 8, 15, 30, 0, 3});
    bool lisStored = false;
    measurement::SaveStatus saved = measurement::SaveStatus::Failed;
    auto lis = [&] { lisStored = lis::StoreLisProfile(Patient()); };
    auto result = [&] {
      CADOConn conn;
      saved = measurement::SavePersonRow(conn, Result());
      conn.Disconnect();
    };
    {
      support::HeldIo held(StoreLogWrite);
      Worker first(c.lisFirst ? std::function<void()>(lis) : std::function<void()>(result));
      ASSERT_TRUE(held.WaitHeld());
      // The other one comes while the first is held on the disk, and waits for it.
      Worker second(c.lisFirst ? std::function<void()>(result) : std::function<void()>(lis));
      EXPECT_TRUE(second.Asleep());
      held.Release();
      first.Join();
      second.Join();
    }
    sys::Clock::UseReal();
    EXPECT_TRUE(lisStored);
    EXPECT_NE(saved, measurement::SaveStatus::Failed);
    EXPECT_EQ(support::QueryText("select count(*) from Person where SampleNo='7'"), "1");
    EXPECT_EQ(support::QueryText("select Name from Person where SampleNo='7' and TestDate='2026-12-09'"), "Ann Lee");
    EXPECT_EQ(support::QueryText("select WBC from Person where SampleNo='7' and TestDate='2026-12-09'"), "0.5");
  }
}
