/*
 * Serves the board on the master side of a pseudo-terminal with one worker thread, Run, which
 * reads the PC's bytes, collects them into frames, hands each frame to the BoardModel and writes
 * the model's answers when they fall due. Answers wait in pending_, kept in order of due time by
 * Queue. Control calls from any thread take mutex_, change the model or queue frames through it,
 * and wake the thread through an eventfd. received_cv_ lets callers wait for frames to arrive or
 * leave. Frames queued before Start wait until the thread runs; Stop, also run by the destructor,
 * joins the thread and closes the terminal.
 */
#include "tools/boardsim/simulator.h"

#include <algorithm>
#include <chrono>
#include <iterator>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include "analyzer/frame_collector.h"
#include "platform/sys/clock.h"

namespace boardsim {


Simulator::Simulator(SimulatorOptions options) : options_(std::move(options)), model_(options_.board) {
  // Non-blocking, so the drain in Run ends once the counter is read; if creation fails the fd
  // stays -1, Wake does nothing and poll ignores the negative descriptor.
  wakeFd_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
}

Simulator::~Simulator() {
  Stop();
  if (advanceListener_ >= 0) sys::Clock::RemoveAdvanceListener(advanceListener_);
  if (wakeFd_ >= 0) ::close(wakeFd_);
}

void Simulator::Wake() {
  const uint64_t one = 1;
  // Each write adds one to the counter, and any non-zero count makes Run's poll return, so the
  // result of the write is not needed.
  if (wakeFd_ >= 0) [[maybe_unused]] ssize_t n = ::write(wakeFd_, &one, sizeof one);
}

int64_t Simulator::NowMs() const {
  if (programClock_) return sys::Clock::TickMs();
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

boardsim::BoardModel& Simulator::Timed() {
  model_.SetTime(NowMs());
  return model_;
}

void Simulator::UseProgramClock() {
  std::lock_guard<std::mutex> lock(mutex_);
  programClock_ = true;
  // The listener is added only once; when the manual clock moves, the wake makes Run recompute
  // what is due, since its poll timeout counts real milliseconds.
  if (advanceListener_ < 0) advanceListener_ = sys::Clock::AddAdvanceListener([this] { Wake(); });
}

serial::Status Simulator::Start() {
  Stop();
  serial::Status s = pty_.Create();
  if (!s) return s;
  stop_ = false;
  running_ = true;
  thread_ = std::thread([this] { Run(); });
  return s;
}

void Simulator::Stop() {
  // The flag is set before the wake, so a thread that leaves poll sees it; the terminal is closed
  // only after the join, once the thread no longer uses the port.
  stop_ = true;
  Wake();
  if (pty_.IsOpen()) pty_.Master().RequestStop();
  if (thread_.joinable()) thread_.join();
  running_ = false;
  pty_.Close();
}

std::string Simulator::DevicePath() const { return pty_.SlavePath(); }

void Simulator::Queue(const std::vector<Emission>& out) {
  const int64_t now = NowMs();
  for (const Emission& e : out) {
    // Keep the order of frames: one never overtakes a frame queued before it, but a status answer
    // of a board that answers at once, which goes out at its own time.
    int64_t due = now + e.delayMs;
    // Example: the last pending frame is due at 1000 and an answer with delay 50 is queued at 500;
    // its due time of 550 is raised to 1000, so it follows that frame.
    if (!e.overtakes && !pending_.empty()) due = std::max(due, pending_.back().dueMs);
    auto at = pending_.end();
    while (at != pending_.begin() && std::prev(at)->dueMs > due) --at;
    pending_.insert(at, {due, e.bytes});
  }
  if (!out.empty()) Wake();
}

void Simulator::PressCountKey() {
  std::lock_guard<std::mutex> lock(mutex_);
  // Event calls run on the timed model and queue whatever it emits; the setters below only change
  // the model and send nothing.
  Queue(Timed().PressCountKey());
}
void Simulator::ReportCouplerFault(uint8_t unit) {
  std::lock_guard<std::mutex> lock(mutex_);
  Queue(Timed().CouplerFault(unit));
}
void Simulator::SetBottleEmpty(Reagent r, bool empty) {
  std::lock_guard<std::mutex> lock(mutex_);
  Queue(Timed().SetBottleEmpty(r, empty));
}
void Simulator::SetProfile(Profile p) {
  std::lock_guard<std::mutex> lock(mutex_);
  model_.SetProfile(p);
}
void Simulator::SetProfileSource(BoardModel::ProfileSource source) {
  std::lock_guard<std::mutex> lock(mutex_);
  model_.SetProfileSource(std::move(source));
}

void Simulator::SetCustomProfile(const BloodProfile& p) {
  std::lock_guard<std::mutex> lock(mutex_);
  model_.SetCustomProfile(p);
}
void Simulator::CorruptNext(Target t, int times) {
  std::lock_guard<std::mutex> lock(mutex_);
  model_.CorruptNext(t, times);
}
void Simulator::DropNext(Target t, int times) {
  std::lock_guard<std::mutex> lock(mutex_);
  model_.DropNext(t, times);
}
void Simulator::DoubleByteNext(Target t, int times) {
  std::lock_guard<std::mutex> lock(mutex_);
  model_.DoubleByteNext(t, times);
}

void Simulator::SetSilent(bool silent) {
  std::lock_guard<std::mutex> lock(mutex_);
  model_.SetSilent(silent);
}
void Simulator::SetStatusAtOnce(bool atOnce) {
  std::lock_guard<std::mutex> lock(mutex_);
  model_.SetStatusAtOnce(atOnce);
}
void Simulator::SetCountDelay(int ms) {
  std::lock_guard<std::mutex> lock(mutex_);
  model_.SetCountDelay(ms);
}
void Simulator::SetAckDelay(uint8_t command, int ms) {
  std::lock_guard<std::mutex> lock(mutex_);
  model_.SetAckDelay(command, ms);
}
void Simulator::SetRealTiming() {
  std::lock_guard<std::mutex> lock(mutex_);
  model_.SetRealTiming();
}
void Simulator::FailNextCount(uint8_t code) {
  std::lock_guard<std::mutex> lock(mutex_);
  model_.FailNextCount(code);
}
void Simulator::RefuseNext(uint8_t command, uint8_t code, int times) {
  std::lock_guard<std::mutex> lock(mutex_);
  model_.RefuseNext(command, code, times);
}
void Simulator::AnswerNext(uint8_t command, uint8_t status, int times) {
  std::lock_guard<std::mutex> lock(mutex_);
  model_.AnswerNext(command, status, times);
}
void Simulator::WithholdNext(uint8_t command, int times) {
  std::lock_guard<std::mutex> lock(mutex_);
  model_.WithholdNext(command, times);
}
void Simulator::SetTemperature(double celsius) {
  std::lock_guard<std::mutex> lock(mutex_);
  model_.SetTemperature(celsius);
}
void Simulator::SetApertureTenths(uint8_t tenths) {
  std::lock_guard<std::mutex> lock(mutex_);
  model_.SetApertureTenths(tenths);
}
void Simulator::SendRaw(const std::vector<uint8_t>& bytes) {
  std::lock_guard<std::mutex> lock(mutex_);
  model_.RawSent(bytes);
  // Delay 0 but not overtaking, so the raw bytes still wait behind every frame already queued.
  Queue({Emission{0, bytes}});
}
void Simulator::SendRawNow(const std::vector<uint8_t>& bytes) {
  std::lock_guard<std::mutex> lock(mutex_);
  model_.RawSent(bytes);
  const int64_t now = NowMs();
  // Skips the frames already due so they still go first, then lands ahead of every frame due
  // later; its due time is now, so Run's next pass sends it.
  auto at = pending_.begin();
  while (at != pending_.end() && at->dueMs <= now) ++at;
  pending_.insert(at, {now, bytes});
  Wake();
}
void Simulator::WithModel(const std::function<void(BoardModel&)>& fn) {
  // fn runs with mutex_ held, so it must not call back into the Simulator, whose methods take the
  // same non-recursive lock.
  std::lock_guard<std::mutex> lock(mutex_);
  fn(model_);
}

std::vector<analyzer::CommandFrame> Simulator::Received() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return received_;
}

size_t Simulator::ReceivedCount() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return received_.size();
}

bool Simulator::WaitForReceived(size_t count, int timeoutMs) const {
  std::unique_lock<std::mutex> lock(mutex_);
  return received_cv_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return received_.size() >= count; });
}

bool Simulator::WaitSent(int timeoutMs) const {
  std::unique_lock<std::mutex> lock(mutex_);
  return received_cv_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
    return writing_ == 0 && (pending_.empty() || pending_.front().dueMs > NowMs());
  });
}

void Simulator::Run() {
  serial::Port& port = pty_.Master();
  analyzer::ShortCollector collector;
  uint8_t buf[512];
  while (!stop_) {
    // Send what is due.
    std::vector<std::vector<uint8_t>> due;
    int waitMs = -1;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      const int64_t now = NowMs();
      size_t n = 0;
      while (n < pending_.size() && pending_[n].dueMs <= now) ++n;
      for (size_t i = 0; i < n; ++i) due.push_back(std::move(pending_[i].bytes));
      // Set under the same lock that takes the due frames, so WaitSent never sees an empty queue
      // while those frames are still being written.
      writing_ = n;
      pending_.erase(pending_.begin(), pending_.begin() + static_cast<long>(n));
      // With nothing pending, -1 makes poll wait without a limit; a frame already overdue gives 0.
      if (!pending_.empty()) waitMs = static_cast<int>(std::max<int64_t>(pending_.front().dueMs - now, 0));
    }
    for (const auto& bytes : due) {
      // Written outside the lock so that control calls and waiters are not held up by a slow line;
      // each write may wait up to 2000 ms.
      const serial::IoResult w = port.Write(bytes.data(), bytes.size(), 2000);
      bytesSent_ += w.count;
      if (options_.trace) options_.trace(false, bytes);
    }
    if (!due.empty()) {
      std::lock_guard<std::mutex> lock(mutex_);
      writing_ = 0;
      received_cv_.notify_all();
    }
    if (stop_) break;
    // Loops back instead of sleeping, since more frames may have fallen due during the writes.
    if (!due.empty()) continue;  // more may have become due meanwhile

    // Sleep until the PC sends, a control call queues a frame, or the next frame is due.
    pollfd fds[2] = {{port.Fd(), POLLIN, 0}, {wakeFd_, POLLIN, 0}};
    if (::poll(fds, 2, waitMs) <= 0) continue;
    if (fds[1].revents & POLLIN) {
      uint64_t v;
      // Reads until the non-blocking read fails, which empties the counter so the next poll can
      // block again.
      while (::read(wakeFd_, &v, sizeof v) > 0) {
      }
    }
    if (!(fds[0].revents & (POLLIN | POLLHUP | POLLERR))) continue;
    const serial::IoResult r = port.Read(buf, sizeof buf, 0);
    if (r.count == 0) {
      // Nobody holds the slave side just now (a hang-up): look again a little later.
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      continue;
    }
    for (size_t i = 0; i < r.count; ++i) {
      // The collector keeps its state between reads, so a frame split across two reads is complete
      // when its last byte arrives.
      const analyzer::CollectedFrame f = collector.Feed(buf[i]);
      if (!f) continue;
      analyzer::CommandFrame frame{};
      std::copy(f.bytes.begin(), f.bytes.end(), frame.begin());
      if (options_.trace) options_.trace(true, std::vector<uint8_t>(f.bytes.begin(), f.bytes.end()));
      std::lock_guard<std::mutex> lock(mutex_);
      // Frames whose check failed are stored as well; the model is given checksumOk along with the
      // frame when it works out the answer.
      received_.push_back(frame);
      Queue(Timed().OnFrame(frame, f.checksumOk));
      received_cv_.notify_all();
    }
  }
}

}  // namespace boardsim
