// A sample counted on the test screen goes to the LIS by itself and is acknowledged: the
// result message carries the stored values; bidirectional transfer asks for the patient data
// when the count starts.
#include <stdlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "core/lis_link_state.h"
#include "counted_sample.h"
#include "lis/auto_send.h"
#include "lis/lis_link.h"
#include "measurement/result_save.h"
#include "measurement/screen/sample_globals.h"
#include "platform/sys/clock.h"
#include "measurement/screen/sample_test_screen.h"
#include "tools/lissim/serial_reader.h"
#include "tools/lissim/server.h"

using namespace measurement;

namespace {

class CountToLis : public CountedSampleTest {
 protected:
  void SetUp() override {
    CountedSampleTest::SetUp();
    ASSERT_TRUE(serial.Start());
    setenv("QUORVEX_COM1", serial.SlavePath().c_str(), 1);
    ASSERT_TRUE(lisHost.Start());
    Sql("update SysSetting set IsTransInstant=1");
    LisLinkState.ServerAddress = "127.0.0.1";
    LisLinkState.ServerPort = lisHost.Port();
    LisLinkState.NetworkReady = 1;
    LisLinkState.ApplyPending = 0;
    LisLinkState.LinkKind = 1;
    LisLinkState.Bidirectional = 1;
    lis::SetLisLinkPollMs(20);
    lis::StartLisThreads();
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (LisLinkState.LisConnected.load() != 1 && std::chrono::steady_clock::now() < end)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_EQ(LisLinkState.LisConnected.load(), 1);
  }
  void TearDown() override {
    lis::StopLisThreads();
    lis::SetLisLinkPollMs(1000);
    lisHost.Stop();
    serial.Stop();
    unsetenv("QUORVEX_COM1");
    LisLinkState.LinkKind = 0;
    LisLinkState.Bidirectional = 0;
    CountedSampleTest::TearDown();
  }
  lissim::Server lisHost;
  lissim::SerialReader serial;
};

}  // namespace

TEST_F(CountToLis, ACountReachesTheLisAndIsAcknowledged) {
  lissim::Profile p;
  p.name = "Ann Lee";
  p.sex = "F";
  p.age = "35Y";
  lisHost.AddProfile("1", p);
  CSampleTest screen(nullptr);
  ASSERT_TRUE(d.RunScript([&] { screen.DoModal(); },
                          [&](ui::TestDriver& s) {
                            ASSERT_TRUE(WaitReady(s, screen));
                            ASSERT_TRUE(CountOne(s, screen));
                            Leave(s, screen);
                          }));
  ASSERT_NE(screen.lastResult(), nullptr);
  ASSERT_TRUE(screen.lastResult()->Stored());
  ASSERT_TRUE(lisHost.WaitForMessages(2, 10000));
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (lis::LastAutomaticSend().outcome != lis::SendOutcome::Delivered && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_EQ(lis::LastAutomaticSend().outcome, lis::SendOutcome::Delivered);
  auto msgs = lisHost.Messages();
  ASSERT_EQ(msgs.size(), 2u);
  // The order query at count start, then the result.
  EXPECT_EQ(msgs[0].type, "ORM^O01");
  EXPECT_EQ(msgs[0].Field("ORC", 3), "1");
  EXPECT_EQ(msgs[1].type, "ORU^R01");
  EXPECT_EQ(msgs[1].Field("MSH", 16), "S");
  EXPECT_EQ(msgs[1].Field("PID", 2), "1");
  const RunResult& r = *screen.lastResult();
  EXPECT_EQ(msgs[1].Field("OBR", 7), r.testDate + " " + r.testTime);
  int k = 0;
  for (const auto& seg : msgs[1].segments) {
    if (seg[0] != "OBX") continue;
    // The stored text (table order) without its marker and flag.
    std::string stored = r.storedTexts[k];
    if (stored.find(' ') != std::string::npos && stored.find_first_not_of("- ") != std::string::npos)
      stored = stored.substr(0, stored.find(' '));
    if (!stored.empty() && (stored[0] == '*' || stored[0] == 'e' || stored[0] == 'E' || stored[0] == '!'))
      stored.erase(0, 1);
    if (stored.find_first_not_of("- ") == std::string::npos) stored.clear();
    EXPECT_EQ(seg[5], stored) << seg[3];
    ++k;
  }
  EXPECT_EQ(k, 20);
}

namespace lis {
void InstallLinkHooks();
void RemoveLinkHooks();
}  // namespace lis

namespace {

// Serial link: the test screen opens the LIS port (a pseudo-terminal whose LIS end the test
// reads, or stops reading) and each count's records go out on a sending thread.
class SerialCountToLis : public CountedSampleTest {
 protected:
  void SetUp() override {
    CountedSampleTest::SetUp();
    ASSERT_TRUE(serial.Start());
    setenv("QUORVEX_COM1", serial.SlavePath().c_str(), 1);
    Sql("update SysSetting set IsTransInstant=1");
    LisLinkState.LinkKind = 0;
    lis::InstallLinkHooks();
  }
  void TearDown() override {
    lis::RemoveLinkHooks();  // waits for the sending threads
    CloseLisSerialPort();
    WaitLisSerialPortsClosed(20000);  // before the line goes
    serial.Stop();
    unsetenv("QUORVEX_COM1");
    CountedSampleTest::TearDown();
  }
  lissim::SerialReader serial;
};

}  // namespace

// A LIS that stops reading in the middle of a sample's records holds its sending thread for as
// long as it does. The screen's Exit, and a test screen opened again meanwhile, never wait for
// that send; the sample's records all reach the LIS once it reads again, whole and once.
TEST_F(SerialCountToLis, ExitAndOpeningAgainNeverWaitForASendToASilentLis) {
  // Breaks a screen that waits for the send (it would wait for a program clock that only the
  // test moves): the clock is moved on past the send's patience and its pauses, the send gives
  // up, and the test fails on what it then sees instead of hanging.
  std::mutex watchLock;
  std::condition_variable watchCv;
  bool watchOff = false;
  std::atomic<bool> watchFired{false};
  std::thread watchdog([&] {
    std::unique_lock<std::mutex> l(watchLock);
    if (watchCv.wait_for(l, std::chrono::seconds(30), [&] { return watchOff; })) return;
    watchFired = true;
    // Until the screen has ended: the send's patience and every pause after it pass.
    while (!watchCv.wait_for(l, std::chrono::milliseconds(10), [&] { return watchOff; })) sys::Clock::Advance(1000);
  });
  auto stopWatchdog = [&] {
    {
      std::lock_guard<std::mutex> l(watchLock);
      watchOff = true;
    }
    watchCv.notify_all();
    if (watchdog.joinable()) watchdog.join();
  };

  bool firstEnded = false, secondReady = false;
  std::string firstBox, secondBox;
  {
    CSampleTest first(nullptr);
    ASSERT_TRUE(d.RunScript([&] { first.DoModal(); },
                            [&](ui::TestDriver& s) {
                              ASSERT_TRUE(WaitReady(s, first));
                              ASSERT_TRUE(CountOne(s, first));
                              // The sample's "R," record has arrived: its send holds the port,
                              // pausing on the program clock before the next record.
                              const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
                              while (serial.Bytes().find("R,") == std::string::npos &&
                                     std::chrono::steady_clock::now() < until)
                                std::this_thread::sleep_for(std::chrono::milliseconds(5));
                              ASSERT_NE(serial.Bytes().find("R,"), std::string::npos);
                              // The LIS stops reading and the line fills up: the next record
                              // cannot leave.
                              serial.SetPaused(true);
                              std::shared_ptr<analyzer::CSerialPort> port;
                              {
                                std::lock_guard<std::mutex> g(LisSerialPortMutex);
                                port = LisSerialPort;
                              }
                              ASSERT_NE(port, nullptr);
                              const std::string filler(64 * 1024, '~');
                              ASSERT_EQ(port->QueueWrite(reinterpret_cast<const uint8_t*>(filler.data()),
                                                         filler.size()),
                                        1);
                              port.reset();
                              Leave(s, first);
                              firstEnded = first.IsEnded() && !watchFired;
                              if (s.MessageBox()) firstBox = s.MessageBoxText();
                            }));
  }
  stopWatchdog();
  EXPECT_TRUE(firstEnded) << "Exit waited for the send";
  {
    // Opened again while the send still holds the port: no wait, no refusal, the port is the
    // screen's again.
    CSampleTest second(nullptr);
    ASSERT_TRUE(d.RunScript([&] { second.DoModal(); },
                            [&](ui::TestDriver& s) {
                              secondReady = s.RunUntil([&] { return second.ready() && second.cycle().sampleMode(); },
                                                       5000);
                              if (s.MessageBox()) {
                                secondBox = s.MessageBoxText();
                                s.AnswerMessageBox(ui::IDOK);
                              }
                              {
                                std::lock_guard<std::mutex> g(LisSerialPortMutex);
                                EXPECT_TRUE(LisSerialPort != nullptr && LisSerialPort->IsOpen());
                              }
                              // The LIS reads again: the send goes on as the program clock moves.
                              serial.SetPaused(false);
                              for (int i = 0; i < 100 && !serial.WaitForRecords(7, 0); ++i) {
                                s.Advance(100);
                                serial.WaitForRecords(7, 50);
                              }
                              Leave(s, second);
                            }));
  }
  EXPECT_TRUE(secondReady);
  EXPECT_EQ(firstBox, "");
  EXPECT_EQ(secondBox, "");
  lis::WaitAutomaticSends();
  // The filler the test put on the line is no record; what is left is the sample's, each once.
  std::string bytes = serial.Bytes();
  bytes.erase(std::remove(bytes.begin(), bytes.end(), '~'), bytes.end());
  const std::vector<lissim::TextRecord> recs = lissim::SplitRecords(bytes);
  const char* const kinds[] = {"R", "TRANSFER FINISH", "W", "W", "W", "M", "TRANSFER FINISH"};
  ASSERT_EQ(recs.size(), std::size(kinds)) << bytes.substr(0, 200);
  for (size_t i = 0; i < recs.size(); ++i) EXPECT_EQ(recs[i].prefix, kinds[i]) << i;
  ASSERT_EQ(recs[0].fields.size(), 76u);
  EXPECT_EQ(recs[0].fields[0], "1");
  EXPECT_EQ(recs[0].fields[75], std::to_string(lissim::SumBeforeChecksum(recs[0])));
  for (size_t i = 2; i <= 4; ++i) {
    EXPECT_EQ(recs[i].fields[0], "1");
    EXPECT_EQ(recs[i].fields[2], std::to_string(i - 1));
    EXPECT_EQ(recs[i].fields.back(), std::to_string(lissim::SumBeforeChecksum(recs[i])));
  }
  // Nothing was logged as not sent.
  EXPECT_EQ(Scalar("select count(*) from SysLog where Event='LIS sending'"), "0");
}

// The screen is left between its result's save and the start of the result's send: the send
// takes its share of the LIS port at its hand-off, and the screen lets go of the port only after
// the hand-off, so the records still go out whole on the port the screen opened.
TEST_F(SerialCountToLis, ExitBetweenTheSaveAndTheSendsStartStillSendsTheRecordsWhole) {
  std::mutex m;
  std::condition_variable cv;
  bool atHandOff = false, letOn = false;
  // The courier's hand-off to the LIS, stopped at its start until the screen is being left.
  measurement::SetSendHandOffEntry([&](const measurement::HandOffSnapshot& snapshot) {
    {
      std::unique_lock<std::mutex> l(m);
      atHandOff = true;
      cv.notify_all();
      cv.wait_for(l, std::chrono::seconds(60), [&] { return letOn; });
    }
    return lis::StartAutomaticSend(snapshot);
  });
  // Lets the hand-off on once the screen has let go of the port, or a while after Exit (the
  // screen waits for the hand-off first): how long decides only whether a screen that did not
  // wait is seen, never the outcome.
  std::thread letGo;
  const auto letOnAfterExit = [&] {
    letGo = std::thread([&] {
      const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
      while (std::chrono::steady_clock::now() < until) {
        {
          std::lock_guard<std::mutex> g(LisSerialPortMutex);
          if (LisSerialPort == nullptr) break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
      std::lock_guard<std::mutex> l(m);
      letOn = true;
      cv.notify_all();
    });
  };
  std::string sampleNo;
  {
    CSampleTest screen(nullptr);
    ASSERT_TRUE(d.RunScript([&] { screen.DoModal(); },
                            [&](ui::TestDriver& s) {
                              ASSERT_TRUE(WaitReady(s, screen));
                              ASSERT_TRUE(CountOne(s, screen));
                              {
                                std::unique_lock<std::mutex> l(m);
                                ASSERT_TRUE(cv.wait_for(l, std::chrono::seconds(30), [&] { return atHandOff; }));
                              }
                              sampleNo = Scalar("select SampleNo from Person order by rowid desc limit 1");
                              letOnAfterExit();
                              Leave(s, screen);
                            }));
  }
  if (letGo.joinable()) letGo.join();
  // The send's pauses between records run on the program clock.
  for (int i = 0; i < 200 && !serial.WaitForRecords(7, 0); ++i) {
    sys::Clock::Advance(100);
    serial.WaitForRecords(7, 20);
  }
  lis::RemoveLinkHooks();
  const std::vector<lissim::TextRecord> recs = serial.Records();
  const char* const kinds[] = {"R", "TRANSFER FINISH", "W", "W", "W", "M", "TRANSFER FINISH"};
  ASSERT_EQ(recs.size(), std::size(kinds)) << serial.Bytes().substr(0, 200);
  for (size_t i = 0; i < recs.size(); ++i) EXPECT_EQ(recs[i].prefix, kinds[i]) << i;
  EXPECT_EQ(recs[0].fields[0], sampleNo);
  EXPECT_EQ(recs[0].fields.back(), std::to_string(lissim::SumBeforeChecksum(recs[0])));
  EXPECT_EQ(Scalar("select Lis from ResultDelivery where SampleNo='" + sampleNo + "'"), "3");
  EXPECT_EQ(Scalar("select count(*) from SysLog where Event='LIS sending'"), "0");
}

namespace {

// Moves the program clock on (the send's pauses between records run on it) until every
// automatic send has ended. A send that gave up instead is in the system log, which the tests
// look at.
void AdvanceUntilSendsEnd(ui::TestDriver& s) {
  std::atomic<bool> ended{false};
  std::thread waiter([&] {
    lis::WaitAutomaticSends();
    ended = true;
  });
  // Each record's patience runs on the same clock: however the line behaves, the sends end.
  while (!ended) {
    s.Advance(100);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  waiter.join();
}

}  // namespace

// The LIS stops reading; samples counted on the test screen go onto the line (more than the LIS
// end's own read buffer: the rest waits in the line), the screen is left, and once its port is
// closed the screen is opened again and counts the next sample. Nothing the program wrote is
// thrown away by the new open of the port: when the LIS reads again every record of every sample
// arrives, whole, in order, once.
TEST_F(SerialCountToLis, RecordsALisHasNotReadYetSurviveTheScreenLeftAndOpenedAgain) {
  serial.SetPaused(true);
  std::vector<std::string> sampleNos;
  const int countsPerRound[2] = {3, 1};
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    CSampleTest screen(nullptr);
    bool counted = false;
    ASSERT_TRUE(d.RunScript([&] { screen.DoModal(); },
                            [&](ui::TestDriver& s) {
                              ASSERT_TRUE(WaitReady(s, screen));
                              for (int i = 0; i < countsPerRound[round]; ++i) {
                                ASSERT_TRUE(CountOne(s, screen));
                                AdvanceUntilSendsEnd(s);
                                counted = true;
                                sampleNos.push_back(Scalar("select SampleNo from Person order by rowid desc limit 1"));
                              }
                              Leave(s, screen);
                            }));
    ASSERT_TRUE(counted);
    // The port the screen let go is closed (what was written on it handed to the line first)
    // before the next screen opens the device anew.
    ASSERT_TRUE(WaitLisSerialPortsClosed(20000));
  }
  ASSERT_EQ(sampleNos.size(), 4u);
  ASSERT_EQ(std::set<std::string>(sampleNos.begin(), sampleNos.end()).size(), 4u);
  serial.SetPaused(false);
  EXPECT_TRUE(serial.WaitForRecords(28, 10000));
  const std::vector<lissim::TextRecord> recs = serial.Records();
  const char* const kinds[] = {"R", "TRANSFER FINISH", "W", "W", "W", "M", "TRANSFER FINISH"};
  ASSERT_EQ(recs.size(), 28u) << serial.Bytes().substr(0, 200);
  for (size_t i = 0; i < recs.size(); ++i) {
    SCOPED_TRACE(i);
    const lissim::TextRecord& r = recs[i];
    ASSERT_EQ(r.prefix, kinds[i % 7]);
    if (r.prefix == "R") {
      ASSERT_EQ(r.fields.size(), 76u);
      EXPECT_EQ(r.fields[0], sampleNos[i / 7]);
      EXPECT_EQ(r.fields[75], std::to_string(lissim::SumBeforeChecksum(r)));
    } else if (r.prefix == "W") {
      EXPECT_EQ(r.fields[0], sampleNos[i / 7]);
      EXPECT_EQ(r.fields[2], std::to_string(i % 7 - 1));
      EXPECT_EQ(r.fields.back(), std::to_string(lissim::SumBeforeChecksum(r)));
    }
  }
  EXPECT_EQ(Scalar("select count(*) from SysLog where Event='LIS sending'"), "0");
}
