// The result courier's save worker: its saves run one after another on one
// thread with one connection to the store, opened at the first save only; a job in hand is
// finished before the worker ends, whether its owner stops it or goes; a stopped worker starts
// again at the next save.
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/ado_conn.h"
#include "measurement/result_saver.h"
#include "program_folder.h"
#include "tests/support/io_faults.h"

using namespace measurement;

namespace {

// A job that waits until it is let go.
struct Gate {
  std::mutex mu;
  std::condition_variable cv;
  bool open = false, entered = false, finished = false;
  void Pass() {
    std::unique_lock<std::mutex> l(mu);
    entered = true;
    cv.notify_all();
    cv.wait(l, [&] { return open; });
    finished = true;
  }
  void WaitEntered() {
    std::unique_lock<std::mutex> l(mu);
    cv.wait(l, [&] { return entered; });
  }
  void Open() {
    std::lock_guard<std::mutex> g(mu);
    open = true;
    cv.notify_all();
  }
};

size_t StoreOpens(const std::vector<support::IoStep>& steps) {
  size_t n = 0;
  for (const support::IoStep& s : steps) {
    const std::string& p = s.path;
    const std::string store = "Vantorium.mdb";
    if (s.op == sys::IoOp::Open && p.size() >= store.size() && p.compare(p.size() - store.size(), store.size(), store) == 0)
      ++n;
  }
  return n;
}

TEST(ResultSaverWorker, SavesRunOnOneThreadWithOneConnectionOpenedAtTheFirstSave) {
  MeasurementFolder folder;
  ResultSaver saver;
  EXPECT_FALSE(saver.Running());
  std::vector<std::thread::id> threads;
  std::vector<const db::Connection*> connections;
  std::vector<bool> written;
  const auto save = [&](CADOConn& conn) {
    written.push_back(conn.Execute("delete from SysLog") == 1);
    threads.push_back(std::this_thread::get_id());
    connections.push_back(conn.IsConnected() ? &conn.Connection() : nullptr);
  };
  ASSERT_TRUE(saver.Start(save, 0, 0));
  saver.Wait();
  ASSERT_TRUE(saver.Done());
  EXPECT_TRUE(saver.Running());
  // The next saves open nothing on the store.
  {
    support::IoFaults record;
    for (int i = 0; i < 2; ++i) {
      ASSERT_TRUE(saver.Start(save, 0, 0));
      saver.Wait();
    }
    EXPECT_EQ(StoreOpens(record.Steps()), 0u);
  }
  ASSERT_EQ(threads.size(), 3u);
  for (size_t i = 0; i < threads.size(); ++i) {
    EXPECT_TRUE(written[i]) << "save " << i;
    EXPECT_NE(threads[i], std::this_thread::get_id()) << "save " << i;
    EXPECT_EQ(threads[i], threads[0]) << "save " << i;
    EXPECT_NE(connections[i], nullptr) << "save " << i;
    EXPECT_EQ(connections[i], connections[0]) << "save " << i;
  }
}

TEST(ResultSaverWorker, AJobInHandIsFinishedBeforeTheWorkerEnds) {
  MeasurementFolder folder;
  struct Case {
    const char* how;
    bool byDestructor;  // the owner goes, or stops the worker
  };
  for (const Case& c : {Case{"stopped by its owner", false}, Case{"its owner gone", true}}) {
    SCOPED_TRACE(c.how);
    auto saver = std::make_unique<ResultSaver>();
    Gate gate;
    ASSERT_TRUE(saver->Start([&](CADOConn&) { gate.Pass(); }, 0, 0));
    gate.WaitEntered();
    // One job at a time: a second is refused while the first is in hand.
    EXPECT_FALSE(saver->Start([](CADOConn&) {}, 0, 0));
    EXPECT_FALSE(saver->Done());
    std::thread owner([&] {
      if (c.byDestructor) saver.reset();
      else saver->Stop();
    });
    gate.Open();
    owner.join();
    EXPECT_TRUE(gate.finished);
    if (!c.byDestructor) {
      EXPECT_TRUE(saver->Done());
      EXPECT_FALSE(saver->Running());
      // The next save starts the worker again.
      bool ran = false;
      ASSERT_TRUE(saver->Start([&](CADOConn& conn) { ran = conn.Execute("delete from SysLog") == 1; }, 0, 0));
      saver->Wait();
      EXPECT_TRUE(ran);
      EXPECT_TRUE(saver->Running());
    }
  }
}

}  // namespace
