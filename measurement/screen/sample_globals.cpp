#include "measurement/screen/sample_globals.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <map>
#include <set>
#include <thread>
#include <vector>

#include "measurement/result_globals.h"
#include "platform/sys/debug_output.h"
#include "platform/sys/io_deadline.h"

namespace measurement {

CurrentSampleRecord CurrentSample;
std::string TestDateText;
std::string TestTimeText;
std::string SampleNoText;
int NextSampleNo = 1;
std::string UnitTexts[20];
std::shared_ptr<analyzer::CSerialPort> LisSerialPort;
std::mutex LisSerialPortMutex;
uint8_t PrintFlags[20] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
uint8_t ReportPrintingFlag = 0;

namespace {

// The senders take turns. The shares of each port, the ports the screen let go that are still
// open, and the closing threads: under LisSerialPortMutex. Never destroyed: a detached sending
// or closing thread may end while the program does.
std::mutex& g_sending = *new std::mutex;
std::map<const analyzer::CSerialPort*, int>& g_shares = *new std::map<const analyzer::CSerialPort*, int>;
std::vector<std::shared_ptr<analyzer::CSerialPort>>& g_letGo = *new std::vector<std::shared_ptr<analyzer::CSerialPort>>;
std::set<const analyzer::CSerialPort*>& g_closing = *new std::set<const analyzer::CSerialPort*>;
int g_closers = 0;
std::condition_variable& g_closedCv = *new std::condition_variable;

bool IsLetGo(const std::shared_ptr<analyzer::CSerialPort>& port) {
  return std::find(g_letGo.begin(), g_letGo.end(), port) != g_letGo.end();
}

void Forget(const std::shared_ptr<analyzer::CSerialPort>& port) {
  g_letGo.erase(std::remove(g_letGo.begin(), g_letGo.end(), port), g_letGo.end());
}

void CloserEnded(const analyzer::CSerialPort* port) {
  g_closing.erase(port);
  --g_closers;
  g_closedCv.notify_all();
}

// Closes a port the screen let go and no send shares any more, on a thread of its own: what was
// written on it goes out first (for kLisDrainLimitMs at most), and a screen that takes the port
// back meanwhile keeps it open. One closer per port: a port taken back and let go again while
// its closer still runs is left to that closer. Called under LisSerialPortMutex.
void StartCloser(std::shared_ptr<analyzer::CSerialPort> port) {
  if (!g_closing.insert(port.get()).second) return;
  ++g_closers;
  std::thread([port = std::move(port)] {
    const int64_t deadline = sys::SteadyNowMs() + kLisDrainLimitMs;
    bool drained = false, gone = false;
    std::unique_lock<std::mutex> g(LisSerialPortMutex);
    for (;;) {
      // Taken back by the screen (and maybe let go again with a send on it, whose end starts the
      // close anew): left open.
      if (!IsLetGo(port) || g_shares.count(port.get()) != 0) {
        CloserEnded(port.get());
        return;
      }
      const int64_t left = deadline - sys::SteadyNowMs();
      if (drained || gone || left <= 0) break;
      g.unlock();
      drained = port->WaitSent(static_cast<int>(std::min<int64_t>(left, 100)), &gone);
      // A device that holds its output answers within the slice; one that keeps answering at once
      // without having passed it on is not waited for spinning.
      if (!drained && !gone) std::this_thread::sleep_for(std::chrono::milliseconds(20));
      g.lock();
    }
    Forget(port);
    if (drained) {
      // Closed under the lock, so that a screen opening the port meanwhile finds the device free;
      // with nothing left to write the close takes at most the worker's stop wait.
      port->Close();
    } else {
      sys::DebugOutput(gone ? std::string("LIS serial port: the line is gone; closed with what was written on it")
                            : "LIS serial port: what was written on it had not gone out " +
                                  std::to_string(kLisDrainLimitMs) +
                                  " ms after the test screen let it go; closed all the same");
      g.unlock();  // a device that holds its output may keep the close waiting
      port->Close();
      g.lock();
    }
    CloserEnded(port.get());
  }).detach();
}

}  // namespace

LisPortShare::LisPortShare() {
  std::lock_guard<std::mutex> g(LisSerialPortMutex);
  port_ = LisSerialPort;
  if (port_ != nullptr) ++g_shares[port_.get()];
}

LisPortShare::~LisPortShare() {
  if (port_ == nullptr) return;
  std::lock_guard<std::mutex> g(LisSerialPortMutex);
  auto it = g_shares.find(port_.get());
  if (it != g_shares.end() && --it->second == 0) {
    g_shares.erase(it);
    // The last send on a port the screen let go: it is closed now that nothing more is written.
    if (IsLetGo(port_)) StartCloser(port_);
  }
  port_.reset();
}

LisPortUse::LisPortUse() : sending_(g_sending) {}

std::shared_ptr<analyzer::CSerialPort> TakeBackLisSerialPort(unsigned baud, wchar_t parity, unsigned dataBits,
                                                             unsigned stopBits) {
  // Only a port on the device the screen would open now (the LIS port's device may have been
  // named anew meanwhile).
  std::string device;
  if (!serial::DevicePathForNumber(kLisPortNumber, &device)) return nullptr;
  std::lock_guard<std::mutex> g(LisSerialPortMutex);
  serial::Parity p{};
  if (!serial::ParityFromLetter(static_cast<int>(parity), &p)) return nullptr;
  for (const std::shared_ptr<analyzer::CSerialPort>& port : g_letGo) {
    if (!port->IsOpen() || port->DevicePath() != device) continue;
    const serial::Settings now = port->GetDcb();
    if (now.baud != static_cast<int>(baud) || now.parity != p || now.dataBits != static_cast<int>(dataBits) ||
        now.stopBits != static_cast<int>(stopBits))
      continue;
    std::shared_ptr<analyzer::CSerialPort> kept = port;
    Forget(kept);
    return kept;
  }
  return nullptr;
}

void CloseLisSerialPort() {
  std::lock_guard<std::mutex> g(LisSerialPortMutex);
  std::shared_ptr<analyzer::CSerialPort> port = std::move(LisSerialPort);
  LisSerialPort.reset();
  if (port == nullptr || IsLetGo(port)) return;
  g_letGo.push_back(port);
  // Sends still share it: the last of them starts the close.
  if (g_shares.count(port.get()) == 0) StartCloser(std::move(port));
}

bool LisSerialPortLetGoOpen() {
  std::lock_guard<std::mutex> g(LisSerialPortMutex);
  return !g_letGo.empty();
}

bool WaitLisSerialPortsClosed(int64_t limitMs) {
  std::unique_lock<std::mutex> g(LisSerialPortMutex);
  return g_closedCv.wait_for(g, std::chrono::milliseconds(limitMs), [] { return g_closers == 0 && g_letGo.empty(); });
}

void DefaultUnitTexts(std::string u[20]) {
  static const char* const kUnits[20] = {"10^9/L", "10^9/L", "10^9/L", "10^9/L", "%",  "%",      "%",
                                         "10^12/L", "g/L",   "%",      "fL",     "pg", "g/L",    "fL",
                                         "%",      "10^9/L", "fL",     "%",      "%",  "%"};
  for (int i = 0; i < 20; ++i) u[i] = kUnits[i];
}

void ResetMarkerPositions() {
  static const float kDefaults[8] = {15, 107, 147, 400, 25, 250, 2, 30};
  for (int i = 0; i < 8; ++i) MarkerPositions[i] = kDefaults[i];
}

}  // namespace measurement
