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

// What an automatic sending thread holds while it writes one sample's records: the senders'
// own lock, so that two samples' records never mix, and a share of the port the screen holds
// (null when none), so that the port never goes away under the writer. A port the screen lets
// go meanwhile is closed here, on the sending thread, once the sample is sent whole.
class LisPortUse {
 public:
  LisPortUse();
  ~LisPortUse();
  LisPortUse(const LisPortUse&) = delete;
  LisPortUse& operator=(const LisPortUse&) = delete;
  analyzer::CSerialPort* port() const { return port_.get(); }

 private:
  std::unique_lock<std::mutex> sending_;
  std::shared_ptr<analyzer::CSerialPort> port_;
};

// Gives the screen back the port it let go while a send still uses it, when that port is open
// with these settings (baud, parity letter, data and stop bits): the send holds the device, so
// it could not be opened again. Null otherwise.
std::shared_ptr<analyzer::CSerialPort> TakeBackLisSerialPort(unsigned baud, wchar_t parity, unsigned dataBits,
                                                             unsigned stopBits);
// Lets the LIS serial port go. The screen that opened it calls this however it ends, and main
// before it returns: a port left to the static destructors would join its thread after the event
// layer's own statics are gone. Never waits for a send: a port a send still writes on is closed
// by that send when the sample is sent whole (its records are never cut, never sent twice);
// otherwise it is closed here (joining its thread).
void CloseLisSerialPort();

// The default unit texts (screen order).
void DefaultUnitTexts(std::string out[20]);
// The marker positions (fL) the screen starts with.
void ResetMarkerPositions();

}  // namespace measurement
