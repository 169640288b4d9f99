#pragma once
// Process-wide records the test screen fills for printing, the LIS senders and the other
// screens: the sample being shown, today's date and the current time as texts, the sample
// number, the unit texts and the print switches. Plain globals, written on the user-interface
// thread.
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "analyzer/serial_port.h"

namespace measurement {

struct CurrentSampleRecord {
  std::string SampleNo, Name, Sex, Age, BloodType, ReferValue, MedicalNo, BedNo, Dept, Sender, Scrutator,
      Checker, TestDate, TestTime;
};
extern CurrentSampleRecord CurrentSample;
extern std::string TestDateText;   // "%d-%.2d-%.2d"
extern std::string TestTimeText;   // "%.2d:%.2d:%.2d"
extern std::string SampleNoText;
extern int NextSampleNo;
extern std::string UnitTexts[20];  // screen order
extern uint8_t PrintFlags[20];     // screen order
// 1 while a report of the test screen prints: the screen then leaves the rinse after the count
// to the report's end.
extern uint8_t ReportPrintingFlag;
// The LIS serial port the test screen opens when results are sent at once; null when closed.
extern std::shared_ptr<analyzer::CSerialPort> LisSerialPort;
// Held only while the port is looked up, replaced or released, never across a send: a LIS that
// reads slowly holds a sample's records for half a minute, and the screen's thread, which opens
// the port and lets it go, must not wait for that.
extern std::mutex LisSerialPortMutex;
inline constexpr unsigned kLisPortNumber = 1;  // "COM1"

// A share of the LIS serial port the test screen holds, taken on the screen's thread when a
// sample's send is queued and let go when that send has ended: the port stays open while any
// send is queued or running, whatever the screen does meanwhile. A port the screen let go is
// closed after the last share is let go, by a thread of its own, once what was written on it
// has gone out (kLisDrainLimitMs at most). Null port when the screen holds none (it could not
// open it).
class LisPortShare {
 public:
  LisPortShare();
  ~LisPortShare();
  LisPortShare(LisPortShare&& other) noexcept : port_(std::move(other.port_)) {}
  LisPortShare(const LisPortShare&) = delete;
  LisPortShare& operator=(const LisPortShare&) = delete;
  LisPortShare& operator=(LisPortShare&&) = delete;
  analyzer::CSerialPort* port() const { return port_.get(); }

 private:
  std::shared_ptr<analyzer::CSerialPort> port_;
};

// What an automatic sending thread holds while it writes one sample's records: the senders' own
// lock, so that two samples' records never mix.
class LisPortUse {
 public:
  LisPortUse();
  LisPortUse(const LisPortUse&) = delete;
  LisPortUse& operator=(const LisPortUse&) = delete;

 private:
  std::unique_lock<std::mutex> sending_;
};

// How long a port let go may take to pass on what was written on it before it is closed all the
// same (the bytes then left in the device are lost: the sends that wrote them were told so).
inline constexpr int kLisDrainLimitMs = 5000;

// Gives the screen back the port it let go while a send still uses it or its bytes still go
// out, when that port is open with these settings (baud, parity letter, data and stop bits): it
// holds the device, so it could not be opened again. Null otherwise.
std::shared_ptr<analyzer::CSerialPort> TakeBackLisSerialPort(unsigned baud, wchar_t parity, unsigned dataBits,
                                                             unsigned stopBits);
// Lets the LIS serial port go. The screen that opened it calls this however it ends, and main
// before it returns. Never waits and never closes on the caller's thread: a port with shares is
// closed after the last send, one without on a closing thread, each once what was written on it
// has gone out.
void CloseLisSerialPort();
// True while a port the screen let go is still open (a send queued or running on it, or what was
// written on it still going out): the device is the program's own meanwhile, and a screen that
// cannot open it says so rather than that the port failed.
bool LisSerialPortLetGoOpen();
// Waits (at most limitMs) until no port that was let go is open or being closed; true when none
// is. main calls it before it returns, so that no closing thread outlives it.
bool WaitLisSerialPortsClosed(int64_t limitMs);

// The default unit texts (screen order).
void DefaultUnitTexts(std::string out[20]);
// The marker positions (fL) the screen starts with.
void ResetMarkerPositions();

}  // namespace measurement
