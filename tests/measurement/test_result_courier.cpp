// The courier of counted results: a result given to it twice is stored and handed on once; a
// result given while the one before is still being handed on waits its turn on the courier's
// worker (never saved on the caller's thread, whose waits for the store are bounded), the two are
// stored and handed on in their order, and the courier's stop waits for both.
#include <gtest/gtest.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/ado_conn.h"
#include "measurement/result_courier.h"
#include "measurement/run_result.h"
#include "measurement/zentil_call.h"
#include "normal_run.h"
#include "platform/sys/clock.h"
#include "program_folder.h"

using namespace measurement;

namespace {

class ResultCourierTest : public ::testing::Test {
 protected:
  void SetUp() override {
    sys::Clock::UseManual(sys::LocalTime{2026, 12, 9, 8, 15, 30, 0, 3});
    SetZentilLibraryPath(BuiltZentilPath());
    // The LIS's entry: records which sample it was handed and on which thread; the send of
    // `holdSample` waits until the test lets it go.
    SetSendHandOffEntry([this](const HandOffSnapshot& s) {
      std::unique_lock<std::mutex> l(mu_);
      sent_.push_back(s.sampleNo);
      sentOn_.push_back(std::this_thread::get_id());
      cv_.notify_all();
      cv_.wait(l, [&] { return s.sampleNo != holdSample_ || released_; });
      return true;
    });
  }
  void TearDown() override {
    Release();
    TheResultCourier().Stop();
    SetSendHandOffEntry(nullptr);
    SetZentilLibraryPath("");
    sys::Clock::UseReal();
  }

  // Sample `no` counted, its result made ready on this thread and to be sent to the LIS.
  std::shared_ptr<CarriedResult> Counted(const std::string& no) {
    uint16_t blank = 0, sample = 0;
    HistogramBuffers h;
    RunInputs in = NormalRun(folder_.folder(), no, &blank, &sample, &h);
    in.sendWanted = true;
    CADOConn conn;
    auto r = std::make_unique<RunResult>(PrepareRunResult(conn, in, h));
    ResultDeliveries d;
    d.lis.sampleNo = no;
    d.lis.testDate = r->testDate;
    d.lis.testTime = r->testTime;
    auto store = std::make_unique<RunStore>(in, h, LoadXbQcState(conn), std::move(r));
    return std::make_shared<CarriedResult>(std::move(store), std::move(d));
  }
  void Hold(const std::string& no) {
    std::lock_guard<std::mutex> l(mu_);
    holdSample_ = no;
  }
  void WaitSent(size_t n) {
    std::unique_lock<std::mutex> l(mu_);
    cv_.wait(l, [&] { return sent_.size() >= n; });
  }
  void Release() {
    std::lock_guard<std::mutex> l(mu_);
    released_ = true;
    cv_.notify_all();
  }
  std::vector<std::string> Sent() {
    std::lock_guard<std::mutex> l(mu_);
    return sent_;
  }
  std::vector<std::thread::id> SentOn() {
    std::lock_guard<std::mutex> l(mu_);
    return sent_.empty() ? std::vector<std::thread::id>{} : sentOn_;
  }

  MeasurementFolder folder_;
  CADOConn here_;
  std::mutex mu_;
  std::condition_variable cv_;
  std::vector<std::string> sent_;
  std::vector<std::thread::id> sentOn_;
  std::string holdSample_;
  bool released_ = false;
};

TEST_F(ResultCourierTest, AResultGivenTwiceIsStoredAndHandedOnOnce) {
  const std::shared_ptr<CarriedResult> c = Counted("7");
  EXPECT_EQ(TheResultCourier().Take(c, ui::WindowHandle{}, 0, here_), ResultCourier::Carry::OnWorker);
  // Again while it is carried, and again once it has been handed on.
  EXPECT_EQ(TheResultCourier().Take(c, ui::WindowHandle{}, 0, here_), ResultCourier::Carry::Refused);
  c->WaitHandedOn();
  EXPECT_EQ(TheResultCourier().Take(c, ui::WindowHandle{}, 0, here_), ResultCourier::Carry::Refused);
  TheResultCourier().Stop();
  ASSERT_TRUE(c->store().result->Stored());
  EXPECT_TRUE(c->plan().send);
  EXPECT_EQ(Scalar("select count(*) from Person where SampleNo='7'"), "1");
  EXPECT_EQ(Sent(), std::vector<std::string>{"7"});
}

TEST_F(ResultCourierTest, AResultGivenWhileTheOneBeforeIsHandedOnWaitsItsTurnOnTheWorker) {
  const std::shared_ptr<CarriedResult> first = Counted("1"), second = Counted("2");
  Hold("1");
  ASSERT_EQ(TheResultCourier().Take(first, ui::WindowHandle{}, 0, here_), ResultCourier::Carry::OnWorker);
  WaitSent(1);  // the first is being handed on, its send held
  EXPECT_TRUE(first->Saved());
  EXPECT_FALSE(first->HandedOn());
  // The second is not saved on this thread: it waits behind the first's hand-off.
  EXPECT_EQ(TheResultCourier().Take(second, ui::WindowHandle{}, 0, here_), ResultCourier::Carry::OnWorker);
  EXPECT_FALSE(second->Saved());
  EXPECT_EQ(Scalar("select count(*) from Person where SampleNo='2'"), "0");
  Release();
  // The stop waits for the result in hand and the one waiting behind it.
  TheResultCourier().Stop();
  EXPECT_FALSE(TheResultCourier().Running());
  EXPECT_TRUE(first->HandedOn());
  EXPECT_TRUE(second->HandedOn());
  EXPECT_EQ(Sent(), (std::vector<std::string>{"1", "2"}));
  const std::vector<std::thread::id> on = SentOn();
  ASSERT_EQ(on.size(), 2u);
  EXPECT_NE(on[1], std::this_thread::get_id());
  EXPECT_EQ(Scalar("select count(*) from Person where SampleNo in ('1','2')"), "2");
}

}  // namespace
