#include "measurement/screen/sample_globals.h"

#include "measurement/result_globals.h"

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

// The senders take turns; the port one of them writes on; the port the screen let go while it
// did. Both pointers under LisSerialPortMutex. Never destroyed: a detached sending thread may
// end while the program does.
std::mutex& g_sending = *new std::mutex;
const analyzer::CSerialPort* g_inUse = nullptr;
std::shared_ptr<analyzer::CSerialPort>& g_leftToSend = *new std::shared_ptr<analyzer::CSerialPort>;

}  // namespace

LisPortUse::LisPortUse() : sending_(g_sending) {
  std::lock_guard<std::mutex> g(LisSerialPortMutex);
  port_ = LisSerialPort;
  g_inUse = port_.get();
}

LisPortUse::~LisPortUse() {
  std::lock_guard<std::mutex> g(LisSerialPortMutex);
  g_inUse = nullptr;
  // Closed under the lock, so that a screen opening the port meanwhile finds the device free. No
  // write is under way any more: the close takes at most the worker's stop wait.
  if (port_ != nullptr && g_leftToSend == port_) {
    g_leftToSend.reset();
    port_->Close();
  }
  port_.reset();
}

std::shared_ptr<analyzer::CSerialPort> TakeBackLisSerialPort(unsigned baud, wchar_t parity, unsigned dataBits,
                                                             unsigned stopBits) {
  std::lock_guard<std::mutex> g(LisSerialPortMutex);
  if (g_leftToSend == nullptr || !g_leftToSend->IsOpen()) return nullptr;
  const serial::Settings now = g_leftToSend->GetDcb();
  serial::Parity p{};
  if (!serial::ParityFromLetter(static_cast<int>(parity), &p) || now.baud != static_cast<int>(baud) ||
      now.parity != p || now.dataBits != static_cast<int>(dataBits) || now.stopBits != static_cast<int>(stopBits))
    return nullptr;
  return std::move(g_leftToSend);
}

void CloseLisSerialPort() {
  std::shared_ptr<analyzer::CSerialPort> port;
  {
    std::lock_guard<std::mutex> g(LisSerialPortMutex);
    port = std::move(LisSerialPort);
    // A send writes on it: the send closes it when the sample is sent whole.
    if (port != nullptr && port.get() == g_inUse) {
      g_leftToSend = std::move(port);
      return;
    }
  }
  port.reset();  // outside the lock: its reader thread may be delivering a byte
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
