// How a program's end leaves a counted result's deliveries, on the real send and print paths:
// killed at each point of a delivery to the LIS (network and serial) or to the thermal printer,
// with the LIS or the printer slow, stopped or answering, and with the record of a step slow (the
// store held by another program, a silent disk), refused (I/O error, full disk, a file system
// gone read-only) or cut by a power failure at any of its durable steps. For each end: the
// delivery row's state, what the next start names (its words, and never "not sent" or "not
// printed" where the LIS or the paper may have it, never anything that was delivered), and what
// the LIS and the paper hold.
//
// A kill is played by looking at the store as it stands at that moment (every record is
// committed as it is written, so it is what the next start reads), and at what the LIS and the
// printer have got by then; a power cut by the platform's seam, which keeps only what was
// flushed to the disk.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "analyzer/serial_port.h"
#include "core/ado_conn.h"
#include "core/app_settings.h"
#include "core/db_errors.h"
#include "core/result_delivery.h"
#include "core/store_waits.h"
#include "delivery_sample.h"
#include "link_fixture.h"
#include "lis/auto_send.h"
#include "lis/send_texts.h"
#include "lis/text_records.h"
#include "measurement/result_courier.h"
#include "platform/print/printers.h"
#include "platform/ui/app.h"
#include "printing/print_line.h"
#include "printing/print_notice.h"
#include "printing/thermal_printer.h"
#include "tests/support/held_io.h"
#include "tests/support/io_faults.h"
#include "tests/support/open_delivery.h"
#include "tests/support/power_cut.h"
#include "tests/support/program_folder.h"
#include "tests/support/store_held.h"
#include "tools/lissim/serial_reader.h"

namespace {

using support::NamedAtStart;

using delivery_sample::kKey;
using delivery_sample::Snapshot;

// What a start names, worked out from the words of an open delivery: the sample, its date and
// time, then what is known of each delivery.
const std::string kHead = "Sample 23 (2026-03-07 11:12:13) is stored, but when the program ended it was ";
const std::string kTail = ". Send or print it from the results as needed";
const std::string kNotSent = kHead + "not sent to the LIS" + kTail;
const std::string kNotAcknowledged = kHead +
                                     "sent to the LIS and not acknowledged (check at the LIS whether it has it before "
                                     "sending it again)" +
                                     kTail;
const std::string kNotPrinted = kHead + "not printed" + kTail;
const std::string kHanded =
    kHead + "handed to the printer and not known printed (look at the paper before printing it again)" + kTail;

// The system log's words when a send failed (the reason follows) and when a report's start could
// not be recorded.
const std::string kToldNotAcknowledged = "Sample 23 (2026-03-07) sent, not acknowledged: ";
const std::string kToldNotSent = "Sample 23 (2026-03-07) not sent: ";
const std::string kToldSentInPart = "Sample 23 (2026-03-07) sent in part: ";
const std::string kToldUnrecordedSend = "Sample 23 (2026-03-07) not sent: its delivery could not be recorded in the data store";
const std::string kToldNotPrinted = "The report of sample 23 was not printed";
const std::string kToldUnrecordedReport =
    "The report of sample 23 was not printed: its delivery could not be recorded in the data store.";

// The head of the store's refusal of a delivery's record, as the operator is told it.
const std::string kUnsentHeading =
    "Sample 23 (2026-03-07 11:12:13) was not sent to the LIS: its delivery could not be recorded in the data store";
const std::string kUnprintedHeading =
    "The report of sample 23 (2026-03-07 11:12:13) was not printed: its delivery could not be recorded in the data "
    "store";
const std::string kSendOutcomeHeading =
    "Sample 23 (2026-03-07 11:12:13): the outcome of its sending to the LIS could not be recorded in the data store";
const std::string kReportOutcomeHeading =
    "Sample 23 (2026-03-07 11:12:13): the outcome of its report on the printer could not be recorded in the data "
    "store";

ReportSnapshot Report() {
  ReportSnapshot r;
  r.sampleNo = kKey.sampleNo;
  r.testDate = kKey.testDate;
  r.testTime = kKey.testTime;
  return r;
}

ReportSettings Settings() {
  ReportSettings st;
  st.language = 1;
  return st;
}

const sys::LocalTime kPrinted{2026, 3, 7, 11, 13, 0};


std::vector<std::string> SysLogRows() {
  std::vector<std::string> rows;
  const int n = std::stoi(support::QueryText("select count(*) from SysLog"));
  for (int i = 0; i < n; ++i)
    rows.push_back(support::QueryText("select Result from SysLog order by rowid limit 1 offset " + std::to_string(i)));
  return rows;
}

bool AnyStartsWith(const std::vector<std::string>& texts, const std::string& head) {
  for (const std::string& t : texts)
    if (t.rfind(head, 0) == 0) return true;
  return false;
}

// A point where a delivery stops until the test lets it on: the moment an end is played at.
class Gate {
 public:
  void Close() {
    std::lock_guard<std::mutex> g(m_);
    closed_ = true;
    reached_ = false;
  }
  // Called by the delivery: stops here while the gate is closed.
  void Pass() {
    std::unique_lock<std::mutex> l(m_);
    if (!closed_) return;
    reached_ = true;
    cv_.notify_all();
    cv_.wait(l, [&] { return !closed_; });
  }
  // A safety deadline only.
  bool WaitReached() {
    std::unique_lock<std::mutex> l(m_);
    return cv_.wait_for(l, std::chrono::seconds(300), [&] { return reached_; });
  }
  void Open() {
    std::lock_guard<std::mutex> g(m_);
    closed_ = false;
    cv_.notify_all();
  }

 private:
  std::mutex m_;
  std::condition_variable cv_;
  bool closed_ = false, reached_ = false;
};

// The steps of one delivery, each a point an end can fall before.
enum class Step { None, HandOver, Send, Outcome };

// One result's LIS delivery as the automatic send's thread makes it: the hand-over recorded
// before the first byte (a hand-over that cannot be recorded does not go, and is told), the
// message or the records, then the outcome recorded. `before` runs before each step.
bool DeliverToLis(const std::function<void(Step)>& before, analyzer::CSerialPort* serialPort) {
  const measurement::HandOffSnapshot s = Snapshot();
  before(Step::HandOver);
  if (!MarkDeliveryHere(kKey, DeliveryChannel::Lis, DeliveryState::Handed)) {
    before(Step::Outcome);
    lis::LogUnsentSample(s, DeliveryUnrecordedReason(1), 1);
    MarkDeliveryHere(kKey, DeliveryChannel::Lis, DeliveryState::Failed);
    return false;
  }
  before(Step::Send);
  bool delivered = false;
  if (serialPort == nullptr) {
    delivered = lis::SendResultNetwork(s).delivered();
  } else {
    delivered = lis::SendResultSerialTold(s, serialPort, 1);
  }
  before(Step::Outcome);
  MarkDeliveryHere(kKey, DeliveryChannel::Lis, delivered ? DeliveryState::Done : DeliveryState::Failed);
  return delivered;
}

// A thermal printer that can be stopped at a point of a report (its first byte, a part of it,
// the report taken whole) until the test lets it on, that can stop taking bytes (paper out), and
// that takes nothing once the machine's power is off.
class StoppingPrinter : public ThermalOutput {
 public:
  enum class At { Never, FirstByte, Part, Whole };
  void StopAt(At at) {
    std::lock_guard<std::mutex> g(m_);
    at_ = at;
    if (at != At::Never) gate.Close();
  }
  void SetTakes(bool takes) {
    std::lock_guard<std::mutex> g(m_);
    takes_ = takes;
  }
  void SetPowerOff(std::function<bool()> off) {
    std::lock_guard<std::mutex> g(m_);
    off_ = std::move(off);
  }
  // Called when the report has been taken whole and the job asks the line to drain.
  std::function<void()> onWhole;

  size_t Send(const uint8_t* data, size_t len, int, bool* timedOut) override {
    At at;
    size_t have;
    {
      std::lock_guard<std::mutex> g(m_);
      at = at_;
      have = bytes_.size();
    }
    if ((at == At::FirstByte && have == 0) || (at == At::Part && have >= kPart)) {
      StopAt(At::Never);
      gate.Pass();
    }
    std::lock_guard<std::mutex> g(m_);
    if (!takes_ || (off_ && off_())) {
      *timedOut = true;
      return 0;
    }
    bytes_.append(reinterpret_cast<const char*>(data), len);
    return len;
  }
  bool Drain(int) override {
    At at;
    {
      std::lock_guard<std::mutex> g(m_);
      at = at_;
    }
    if (at == At::Whole) {
      StopAt(At::Never);
      gate.Pass();
    }
    if (onWhole) onWhole();
    std::lock_guard<std::mutex> g(m_);
    return takes_ && !(off_ && off_());
  }
  std::string Bytes() {
    std::lock_guard<std::mutex> g(m_);
    return bytes_;
  }
  void Clear() {
    std::lock_guard<std::mutex> g(m_);
    bytes_.clear();
    takes_ = true;
    at_ = At::Never;
    off_ = nullptr;
  }

  Gate gate;
  static constexpr size_t kPart = 64;  // "a part": at least this much, and less than a report

 private:
  std::mutex m_;
  At at_ = At::Never;
  bool takes_ = true;
  std::function<bool()> off_;
  std::string bytes_;
};

// What an end left: the row's state, what a start then names, and what the LIS or the paper holds.
// Some: a part or all of it (records that go on flowing while the end is looked at).
enum class Holds { Nothing, Part, Whole, Some };
const char* HoldsName(Holds h) {
  return h == Holds::Nothing ? "nothing" : h == Holds::Part ? "a part" : h == Holds::Whole ? "all of it" : "some";
}
bool Fits(Holds expected, Holds got) {
  return expected == Holds::Some ? got == Holds::Part || got == Holds::Whole : got == expected;
}

class DeliveryEnds : public ::testing::Test {
 protected:
  void SetUp() override {
    AppSettings.LanguageIndex = 1;
    SetNotPrintedSink([this](const std::string& n) {
      {
        std::lock_guard<std::mutex> g(m_);
        notices_.push_back(n);
      }
      if (onNotice_) onNotice_();
    });
    PrinterSetOutput(&printer_);
    // The report as the printer takes it when nothing stops it: what "whole" is on the paper.
    printer_.Clear();
    PrinterResetState();
    ASSERT_TRUE(measurement::PrintSampleReportJob(Report(), Settings(), kPrinted, 0));
    whole_ = printer_.Bytes();
    ASSERT_GT(whole_.size(), StoppingPrinter::kPart);
  }
  void TearDown() override {
    printer_.gate.Open();
    FinishPrintJobs(30000);
    PrinterSetOutput(nullptr);
    PrinterResetState();
    SetNotPrintedSink(nullptr);
    link.Stop();
  }

  // The result as its save leaves it: its row, and its deliveries queued as wanted.
  void Stored(bool lis, bool print) {
    support::ExecSql("delete from Person; delete from ResultDelivery; delete from SysLog");
    support::ExecSql("insert into Person(SampleNo,TestDate,TestTime,WBC) values('23','2026-03-07','11:12:13','6.03')");
    support::ExecSql(DeliveryRowSql(kKey, lis, print));
    wanted_[0] = lis;
    wanted_[1] = print;
    printer_.Clear();
    PrinterResetState();
    link.sim.ClearMessages();
    std::lock_guard<std::mutex> g(m_);
    notices_.clear();
  }
  // The state of one delivery in the result's row; the row's other columns are checked as they
  // must stand: the result's key, and a delivery not wanted left so.
  std::string State(const char* column) {
    const std::string row = support::QueryText(
        "select count(*) || '|' || SampleNo || '|' || TestDate || '|' || TestTime || '|' || Lis || '|' || Print "
        "from ResultDelivery");
    const std::string head = "1|23|2026-03-07|11:12:13|";
    EXPECT_EQ(row.substr(0, head.size()), head) << row;
    const std::string states = row.substr(std::min(head.size(), row.size()));  // "Lis|Print"
    const size_t bar = states.find('|');
    if (bar == std::string::npos) return "<" + row + ">";
    const std::string own = std::string(column) == "Lis" ? states.substr(0, bar) : states.substr(bar + 1);
    const std::string other = std::string(column) == "Lis" ? states.substr(bar + 1) : states.substr(0, bar);
    if (!wanted_[std::string(column) == "Lis" ? 1 : 0]) EXPECT_EQ(other, "0") << "a delivery not wanted: " << row;
    return own;
  }
  std::vector<std::string> Notices() {
    std::lock_guard<std::mutex> g(m_);
    return notices_;
  }
  Holds Paper() {
    const std::string paper = printer_.Bytes();
    if (paper.empty()) return Holds::Nothing;
    EXPECT_EQ(whole_.compare(0, paper.size(), paper), 0) << "the paper holds what the report does not";
    return paper == whole_ ? Holds::Whole : Holds::Part;
  }
  Holds Network() {
    const size_t n = link.sim.MessageCount();
    EXPECT_LE(n, 1u) << "the LIS got the result more than once";
    return n == 0 ? Holds::Nothing : Holds::Whole;
  }
  static Holds Serial(const lissim::SerialReader& reader) {
    // R, TRANSFER FINISH, the three W, M, TRANSFER FINISH.
    const size_t n = reader.Records().size();
    return n == 0 ? Holds::Nothing : n < 7 ? Holds::Part : Holds::Whole;
  }
  // The next start's naming: the words of its box (each also written to the system log).
  std::string Start() {
    CADOConn conn;
    std::vector<OpenDelivery> named;
    const std::string box = NameOpenDeliveries(conn, 1, &named);
    conn.Disconnect();
    return box;
  }

  support::ScratchProgramFolder folder{"delivery_ends"};
  SimulatedLisLink link;
  StoppingPrinter printer_;
  std::string whole_;
  std::mutex m_;
  std::vector<std::string> notices_;
  std::function<void()> onNotice_;
  bool wanted_[2] = {false, false};  // LIS, printer
};

// What may be said of a delivery that holds `peer` at the LIS or on paper: never "not sent" or
// "not printed" where some of it went, never anything of what was delivered.
void ExpectTruthful(const std::string& named, Holds peer, const std::string& state, const std::string& where) {
  if (peer != Holds::Nothing) {
    EXPECT_NE(named, kNotSent) << where;
    EXPECT_NE(named, kNotPrinted) << where;
  }
  if (state == "3" || state == "4") EXPECT_EQ(named, "") << where;
}

// ---- Kills --------------------------------------------------------------------------------------

enum class Peer { Acknowledges, AnswersLate, AcceptsNotReading, SerialReading, SerialStopped, SerialHangsUp };
// What the record of the step the delivery is stopped before meets.
enum class Record { Free, HeldByAnother, SilentDisk };

TEST_F(DeliveryEnds, AKilledSendIsNamedByWhatItsRecordSays) {
  struct Row {
    const char* name;
    Peer peer;
    Step stopBefore;  // the step the delivery is stopped before (None: it runs to its end)
    Record record;
    bool whileLisHasSome;  // killed once the LIS has some of it, before the outcome is recorded
    // At the kill:
    const char* state;
    const std::string* named;
    Holds lisHolds;
    // Let go, at its end:
    const char* endState;
    const std::string* told;  // the head of the system log's row ("" none)
  };
  const std::string none;
  const Row rows[] = {
      {"queued: killed before the hand-over is recorded", Peer::Acknowledges, Step::HandOver, Record::Free, false,
       "1", &kNotSent, Holds::Nothing, "3", &none},
      {"handed on: killed before the first byte", Peer::Acknowledges, Step::Send, Record::Free, false, "2",
       &kNotAcknowledged, Holds::Nothing, "3", &none},
      {"the LIS has it and is slow to answer", Peer::AnswersLate, Step::Outcome, Record::Free, true, "2",
       &kNotAcknowledged, Holds::Whole, "3", &none},
      {"acknowledged: killed before the outcome is recorded", Peer::Acknowledges, Step::Outcome, Record::Free, false,
       "2", &kNotAcknowledged, Holds::Whole, "3", &none},
      {"the LIS accepts and does not read: killed before the failure is recorded", Peer::AcceptsNotReading,
       Step::Outcome, Record::Free, false, "2", &kNotAcknowledged, Holds::Nothing, "4", &kToldNotAcknowledged},
      {"acknowledged and recorded", Peer::Acknowledges, Step::None, Record::Free, false, "3", &none, Holds::Whole,
       "3", &none},
      {"the hand-over's record waits for another program's hold", Peer::Acknowledges, Step::HandOver,
       Record::HeldByAnother, false, "1", &kNotSent, Holds::Nothing, "3", &none},
      {"the hand-over's record waits for a silent disk", Peer::Acknowledges, Step::HandOver, Record::SilentDisk,
       false, "1", &kNotSent, Holds::Nothing, "3", &none},
      {"the acknowledgement's record waits for another program's hold", Peer::Acknowledges, Step::Outcome,
       Record::HeldByAnother, false, "2", &kNotAcknowledged, Holds::Whole, "3", &none},
      {"the acknowledgement's record waits for a silent disk", Peer::Acknowledges, Step::Outcome, Record::SilentDisk,
       false, "2", &kNotAcknowledged, Holds::Whole, "3", &none},
      {"serial: some of the records at the LIS", Peer::SerialReading, Step::Outcome, Record::Free, true, "2",
       &kNotAcknowledged, Holds::Some, "3", &none},
      {"serial: the records wait in a line the LIS stopped reading", Peer::SerialStopped, Step::Outcome,
       Record::Free, false, "2", &kNotAcknowledged, Holds::Nothing, "4", &kToldNotSent},
      {"serial: passed on by the line and recorded", Peer::SerialReading, Step::None, Record::Free, false, "3", &none,
       Holds::Whole, "3", &none},
      // The result's values reached the LIS, the histograms did not: never told as not sent.
      {"serial: the LIS goes away after the result's first record", Peer::SerialHangsUp, Step::None, Record::Free,
       false, "4", &none, Holds::Part, "4", &kToldSentInPart},
  };
  lis::SetSerialPatienceMs(1500);
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    Stored(true, false);
    const bool serial = r.peer == Peer::SerialReading || r.peer == Peer::SerialStopped || r.peer == Peer::SerialHangsUp;
    lissim::SerialReader reader;
    std::unique_ptr<analyzer::CSerialPort> port;
    if (serial) {
      ASSERT_TRUE(reader.Start());
      reader.SetPaused(r.peer == Peer::SerialStopped);
      if (r.peer == Peer::SerialHangsUp) reader.HangUpAfter(1);
      port = std::make_unique<analyzer::CSerialPort>();
      ASSERT_EQ(port->OpenDevice(nullptr, reader.SlavePath(), 1, 115200, L'N', 8, 1, 9, 512), 1);
      ASSERT_EQ(port->StartReader(), 1);
      if (r.peer == Peer::SerialStopped) {
        const std::string filler(96 * 1024, '~');  // more than the line holds unread
        ASSERT_EQ(port->QueueWrite(reinterpret_cast<const uint8_t*>(filler.data()), filler.size()), 1);
      }
    } else {
      link.sim.SetReading(r.peer != Peer::AcceptsNotReading);
      lissim::Behaviour answer;
      if (r.peer == Peer::AnswersLate) answer.delayMs = 2000;
      link.sim.SetDefault(answer);
      // A LIS that does not read is given up after 1.5 s; one that answers is waited for 10 s.
      ASSERT_TRUE(link.Start(r.peer == Peer::AcceptsNotReading ? 1500 : 0));
    }
    const auto lisHolds = [&] { return serial ? Serial(reader) : Network(); };

    Gate gate;
    if (r.stopBefore != Step::None) gate.Close();
    std::thread delivery([&] {
      DeliverToLis([&](Step s) { if (s == r.stopBefore) gate.Pass(); }, port.get());
    });
    std::optional<support::StoreHeldElsewhere> holder;
    std::optional<support::HeldIo> disk;
    if (r.whileLisHasSome) {
      ASSERT_TRUE(WaitForReal([&] { return lisHolds() != Holds::Nothing; }, 30000));
    } else if (r.stopBefore != Step::None) {
      ASSERT_TRUE(gate.WaitReached());
      if (r.record == Record::HeldByAnother) holder.emplace();
      if (r.record == Record::SilentDisk)
        disk.emplace([](sys::IoOp op, const std::string& path) {
          return op == sys::IoOp::Write && path.find("Vantorium.mdb-wal") != std::string::npos;
        });
      if (r.record != Record::Free) gate.Open();
      if (disk) ASSERT_TRUE(disk->WaitHeld());
    } else {
      delivery.join();
    }
    // Killed here.
    const std::string state = State("Lis");
    const std::string named = NamedAtStart();
    // The line passes on what the port took: the LIS reads it a moment later.
    if (serial && r.lisHolds == Holds::Whole) WaitForReal([&] { return lisHolds() == Holds::Whole; }, 30000);
    const Holds holds = lisHolds();
    EXPECT_EQ(state, r.state);
    EXPECT_EQ(named, *r.named);
    EXPECT_TRUE(Fits(r.lisHolds, holds)) << HoldsName(holds);
    ExpectTruthful(named, holds, state, "at the kill");

    // Not killed: let go, the delivery ends by its outcome and the next start names nothing.
    holder.reset();
    if (disk) disk->Release();
    gate.Open();
    if (delivery.joinable()) delivery.join();
    disk.reset();
    EXPECT_EQ(State("Lis"), r.endState);
    EXPECT_EQ(Start(), "");
    const std::vector<std::string> log = SysLogRows();
    if (r.told->empty()) {
      EXPECT_TRUE(log.empty()) << log.front();
      EXPECT_TRUE(WaitForReal([&] { return lisHolds() == Holds::Whole; }, 30000));
    } else {
      EXPECT_TRUE(AnyStartsWith(log, *r.told)) << (log.empty() ? "" : log.front());
    }
    port.reset();
    reader.Stop();
    link.Stop();
  }
  lis::SetSerialPatienceMs(30000);
}

TEST_F(DeliveryEnds, AKilledReportIsNamedByWhatItsRecordSays) {
  enum class Stop { None, Queued, FirstByte, Part, Whole };
  struct Row {
    const char* name;
    Stop stop;
    Record record;
    bool takes;  // the printer takes the report once let go (false: it stops, paper out)
    // At the kill:
    const char* state;
    const std::string* named;
    Holds paper;
    // Let go, at its end:
    const char* endState;
  };
  const std::string none;
  const Row rows[] = {
      {"queued behind another report", Stop::Queued, Record::Free, true, "1", &kNotPrinted, Holds::Nothing, "3"},
      {"handed to the printer: killed before the first byte", Stop::FirstByte, Record::Free, true, "2", &kHanded,
       Holds::Nothing, "3"},
      {"a slow printer: killed with a part of the report on paper", Stop::Part, Record::Free, true, "2", &kHanded,
       Holds::Part, "3"},
      {"taken whole: killed before its completion is recorded", Stop::Whole, Record::Free, true, "2", &kHanded,
       Holds::Whole, "3"},
      {"the printer stops taking bytes", Stop::FirstByte, Record::Free, false, "2", &kHanded, Holds::Nothing, "4"},
      {"printed and recorded", Stop::None, Record::Free, true, "3", &none, Holds::Whole, "3"},
      {"the hand-over's record waits for another program's hold", Stop::Queued, Record::HeldByAnother, true, "1",
       &kNotPrinted, Holds::Nothing, "3"},
      {"the hand-over's record waits for a silent disk", Stop::Queued, Record::SilentDisk, true, "1", &kNotPrinted,
       Holds::Nothing, "3"},
      {"the completion's record waits for another program's hold", Stop::Whole, Record::HeldByAnother, true, "2",
       &kHanded, Holds::Whole, "3"},
      {"the completion's record waits for a silent disk", Stop::Whole, Record::SilentDisk, true, "2", &kHanded,
       Holds::Whole, "3"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    Stored(false, true);
    Gate before;  // the report before this one on the print line
    if (r.stop == Stop::Queued) {
      before.Close();
      ASSERT_TRUE(QueuePrintJob(ui::WindowHandle{}, [&before] { before.Pass(); }));
      ASSERT_TRUE(before.WaitReached());
    }
    if (r.stop == Stop::FirstByte) printer_.StopAt(StoppingPrinter::At::FirstByte);
    if (r.stop == Stop::Part) printer_.StopAt(StoppingPrinter::At::Part);
    if (r.stop == Stop::Whole) printer_.StopAt(StoppingPrinter::At::Whole);
    ASSERT_TRUE(QueuePrintJob(ui::WindowHandle{}, [] {
      measurement::PrintDeliveredReportJob(Report(), Settings(), kPrinted, 0);
    }));
    Gate& stopped = r.stop == Stop::Queued ? before : printer_.gate;
    std::optional<support::StoreHeldElsewhere> holder;
    std::optional<support::HeldIo> disk;
    if (r.stop == Stop::None) {
      ASSERT_TRUE(FinishPrintJobs(30000));
    } else {
      if (r.stop != Stop::Queued) ASSERT_TRUE(stopped.WaitReached());
      if (r.record == Record::HeldByAnother) holder.emplace();
      if (r.record == Record::SilentDisk)
        disk.emplace([](sys::IoOp op, const std::string& path) {
          return op == sys::IoOp::Write && path.find("Vantorium.mdb-wal") != std::string::npos;
        });
      if (r.record != Record::Free) stopped.Open();
      if (disk) ASSERT_TRUE(disk->WaitHeld());
    }
    // Killed here.
    const std::string state = State("Print");
    const std::string named = NamedAtStart();
    const Holds paper = Paper();
    EXPECT_EQ(state, r.state);
    EXPECT_EQ(named, *r.named);
    EXPECT_EQ(paper, r.paper) << HoldsName(paper);
    ExpectTruthful(named, paper, state, "at the kill");

    // Not killed: let go, the report ends by its outcome and the next start names nothing.
    printer_.SetTakes(r.takes);
    holder.reset();
    if (disk) disk->Release();
    stopped.Open();
    ASSERT_TRUE(FinishPrintJobs(30000));
    disk.reset();
    EXPECT_EQ(State("Print"), r.endState);
    EXPECT_EQ(Start(), "");
    if (r.takes) {
      EXPECT_EQ(Paper(), Holds::Whole);
      EXPECT_TRUE(Notices().empty()) << Notices().front();
    } else {
      EXPECT_TRUE(AnyStartsWith(Notices(), kToldNotPrinted));
    }
  }
}

// A print server that takes a job only when the test lets it (slow to answer), or refuses it.
struct StoppingServer : print::Spooler {
  Gate gate;
  bool refuse = false;
  std::mutex m;
  int taken = 0;
  std::vector<print::PrinterInfo> List() override { return {{"Lab", "", "", true, false}}; }
  bool SetDefault(const std::string&, std::string*) override { return true; }
  int Submit(const std::string&, const std::string&, const std::string&, const print::SubmitOptions&,
             std::string* error) override {
    gate.Pass();
    if (refuse) {
      *error = "printer is stopped";
      return 0;
    }
    std::lock_guard<std::mutex> g(m);
    return 40 + ++taken;
  }
  Holds Took() {
    std::lock_guard<std::mutex> g(m);
    return taken == 0 ? Holds::Nothing : Holds::Whole;
  }
};

// The page printer's report: done when the print server took the job (the server keeps it and
// prints it whatever becomes of the program), failed when it refused it, told.
TEST_F(DeliveryEnds, AKilledPageReportIsNamedByWhatItsRecordSays) {
  struct Row {
    const char* name;
    bool slow;     // killed while the server has not yet taken the job
    bool refuses;  // the server refuses it, once let go
    const char* state;
    const std::string* named;
    Holds server;
    const char* endState;
  };
  const std::string none;
  const Row rows[] = {
      {"the print server is slow to take the job", true, false, "2", &kHanded, Holds::Nothing, "3"},
      {"the print server refuses the job", true, true, "2", &kHanded, Holds::Nothing, "4"},
      {"the print server took the job", false, false, "3", &none, Holds::Whole, "3"},
  };
  ::setenv("QUORVEX_PRINT_DIR", folder.folder().append("print/").c_str(), 1);
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    Stored(false, true);
    StoppingServer server;
    server.refuse = r.refuses;
    print::SetSpooler(&server);
    if (r.slow) server.gate.Close();
    ASSERT_TRUE(QueuePrintJob(ui::WindowHandle{}, [] {
      measurement::PrintDeliveredReportJob(Report(), Settings(), kPrinted, 1);
    }));
    if (r.slow) ASSERT_TRUE(server.gate.WaitReached());
    else ASSERT_TRUE(FinishPrintJobs(30000));
    // Killed here.
    const std::string state = State("Print");
    const std::string named = NamedAtStart();
    const Holds took = server.Took();
    EXPECT_EQ(state, r.state);
    EXPECT_EQ(named, *r.named);
    EXPECT_EQ(took, r.server) << HoldsName(took);
    ExpectTruthful(named, took, state, "at the kill");

    server.gate.Open();
    ASSERT_TRUE(FinishPrintJobs(30000));
    print::SetSpooler(nullptr);
    EXPECT_EQ(State("Print"), r.endState);
    EXPECT_EQ(Start(), "");
    if (r.refuses) {
      EXPECT_EQ(server.Took(), Holds::Nothing);
      EXPECT_TRUE(AnyStartsWith(Notices(), kToldNotPrinted + ": the printer refused the job"))
          << (Notices().empty() ? "" : Notices().front());
    } else {
      EXPECT_EQ(server.Took(), Holds::Whole);
      EXPECT_TRUE(Notices().empty()) << Notices().front();
    }
  }
  ::unsetenv("QUORVEX_PRINT_DIR");
}

// ---- Refused records ----------------------------------------------------------------------------

TEST_F(DeliveryEnds, ARefusedRecordNeverLetsAStartCallASentResultUnsent) {
  enum class Channel { LisAcknowledges, LisAnswersNothing, PrinterTakes, PrinterStops };
  struct Row {
    const char* name;
    Channel channel;
    Step refused;  // the step whose record is refused
    bool forGood;  // every write of the store refused from then on (until the next start)
    const char* state;
    Holds peer;
    const std::string* named;  // at the next start
    const std::string* told;   // the head of what the operator was told at the time (system log, print notice)
  };
  const std::string none;
  const Row rows[] = {
      {"send: the hand-over refused once", Channel::LisAcknowledges, Step::HandOver, false, "4", Holds::Nothing,
       &none, &kToldUnrecordedSend},
      {"send: the hand-over refused, and all after it", Channel::LisAcknowledges, Step::HandOver, true, "1",
       Holds::Nothing, &kNotSent, &none},
      {"send: the acknowledgement's record refused", Channel::LisAcknowledges, Step::Outcome, false, "2",
       Holds::Whole, &kNotAcknowledged, &none},
      {"send: the acknowledgement's record refused, and all after it", Channel::LisAcknowledges, Step::Outcome, true,
       "2", Holds::Whole, &kNotAcknowledged, &none},
      {"send: the failure's record refused", Channel::LisAnswersNothing, Step::Outcome, false, "2", Holds::Whole,
       &kNotAcknowledged, &kToldNotAcknowledged},
      {"report: the hand-over refused once", Channel::PrinterTakes, Step::HandOver, false, "4", Holds::Nothing, &none,
       &kToldUnrecordedReport},
      {"report: the hand-over refused, and all after it", Channel::PrinterTakes, Step::HandOver, true, "1",
       Holds::Nothing, &kNotPrinted, &kToldUnrecordedReport},
      {"report: the completion's record refused", Channel::PrinterTakes, Step::Outcome, false, "2", Holds::Whole,
       &kHanded, &none},
      {"report: the completion's record refused, and all after it", Channel::PrinterTakes, Step::Outcome, true, "2",
       Holds::Whole, &kHanded, &none},
      {"report: the failure's record refused", Channel::PrinterStops, Step::Outcome, false, "2", Holds::Nothing,
       &kHanded, &kToldNotPrinted},
  };
  const struct {
    const char* name;
    int error;
  } faults[] = {{"an I/O error", EIO}, {"a full disk", ENOSPC}, {"a file system gone read-only", EROFS}};
  for (const Row& r : rows) {
    for (const auto& f : faults) {
      SCOPED_TRACE(std::string(r.name) + ", " + f.name);
      const bool lis = r.channel == Channel::LisAcknowledges || r.channel == Channel::LisAnswersNothing;
      Stored(lis, !lis);
      ClearRecentDbErrors();
      std::optional<support::IoFaults> refusal;
      const auto refuse = [&] {
        refusal.emplace();
        refusal->Add({sys::IoOp::Write, "Vantorium.mdb", 1, support::IoFaults::Error(f.error), r.forGood ? -1 : 1});
      };
      Holds peer;
      if (lis) {
        lissim::Behaviour answer;
        if (r.channel == Channel::LisAnswersNothing) answer.mode = lissim::AckMode::None;
        link.sim.SetDefault(answer);
        ASSERT_TRUE(link.Start(r.channel == Channel::LisAnswersNothing ? 300 : 0));
        DeliverToLis([&](Step s) { if (s == r.refused) refuse(); }, nullptr);
        refusal.reset();
        peer = Network();
        link.Stop();
      } else {
        printer_.SetTakes(r.channel == Channel::PrinterTakes);
        if (r.refused == Step::HandOver) refuse();
        printer_.onWhole = [&] { if (r.refused == Step::Outcome) refuse(); };
        onNotice_ = [&] { if (r.refused == Step::Outcome && r.channel == Channel::PrinterStops) refuse(); };
        measurement::PrintDeliveredReportJob(Report(), Settings(), kPrinted, 0);
        printer_.onWhole = nullptr;
        onNotice_ = nullptr;
        refusal.reset();
        peer = Paper();
      }
      const std::string state = State(lis ? "Lis" : "Print");
      // What the operator was told then: the system log (the send's failures), the print notices,
      // and the store's refusals.
      std::vector<std::string> told = SysLogRows();
      for (const std::string& n : Notices()) told.push_back(n);
      // The next start, on a disk that takes writes again.
      const std::string named = Start();
      EXPECT_EQ(state, r.state);
      EXPECT_EQ(peer, r.peer) << HoldsName(peer);
      EXPECT_EQ(named, *r.named);
      ExpectTruthful(named, peer, state, "at the next start");
      if (!r.told->empty()) EXPECT_TRUE(AnyStartsWith(told, *r.told)) << (told.empty() ? "" : told.front());
      // A record the store refused is told as every refusal of the store is, headed by what it
      // means for the sample.
      const std::string heading = r.refused == Step::HandOver ? (lis ? kUnsentHeading : kUnprintedHeading)
                                                              : (lis ? kSendOutcomeHeading : kReportOutcomeHeading);
      EXPECT_TRUE(AnyStartsWith(RecentDbErrors(), heading + "\n")) << RecentDbErrors().back();
      printer_.SetTakes(true);
    }
  }
}

// A store held by another program past the record's wait: the hand-over's record is refused in
// the end, nothing goes, and the failure is told once the store is let go.
TEST_F(DeliveryEnds, AStoreHeldPastTheRecordsWaitSendsAndPrintsNothing) {
  Stored(true, true);
  ASSERT_TRUE(link.Start());
  ClearRecentDbErrors();
  std::optional<support::StoreHeldElsewhere> holder(std::in_place);
  // Each delivery stops once its hand-over was refused, until the other program lets go.
  Gate lisTold;
  lisTold.Close();
  std::thread send([&] { DeliverToLis([&](Step s) { if (s == Step::Outcome) lisTold.Pass(); }, nullptr); });
  Gate printTold;
  printTold.Close();
  onNotice_ = [&] { printTold.Pass(); };
  ASSERT_TRUE(QueuePrintJob(ui::WindowHandle{}, [] {
    measurement::PrintDeliveredReportJob(Report(), Settings(), kPrinted, 0);
  }));
  ASSERT_TRUE(lisTold.WaitReached());
  ASSERT_TRUE(printTold.WaitReached());
  // Killed here: neither went, and the start says so.
  const std::string both = kHead + "not sent to the LIS; not printed" + kTail;
  EXPECT_EQ(NamedAtStart(), both);
  EXPECT_EQ(Network(), Holds::Nothing);
  EXPECT_EQ(Paper(), Holds::Nothing);
  // Each refusal told with what it meant for the sample.
  EXPECT_TRUE(AnyStartsWith(RecentDbErrors(), kUnsentHeading + "\n"));
  EXPECT_TRUE(AnyStartsWith(RecentDbErrors(), kUnprintedHeading + "\n"));
  holder.reset();
  lisTold.Open();
  printTold.Open();
  send.join();
  ASSERT_TRUE(FinishPrintJobs(30000));
  onNotice_ = nullptr;
  // Not killed: each failure told and recorded, nothing named.
  EXPECT_EQ(State("Lis"), "4");
  EXPECT_EQ(State("Print"), "4");
  EXPECT_TRUE(AnyStartsWith(SysLogRows(), kToldUnrecordedSend));
  EXPECT_EQ(Notices(), std::vector<std::string>{kToldUnrecordedReport});
  EXPECT_EQ(Start(), "");
  EXPECT_EQ(Network(), Holds::Nothing);
  EXPECT_EQ(Paper(), Holds::Nothing);
}

// The store held by another program while a send starts, longer than the engine waits on one try
// and well within the record's own wait: the hand-over's record waits for the store (the first
// try refused, the next ones after it), nothing goes meanwhile, and then the send goes and its
// row is done, and nothing of it is told.
TEST_F(DeliveryEnds, AStoreHeldForAWhileAsASendStartsIsWaitedForAndTheSendGoes) {
  Stored(true, false);
  ASSERT_TRUE(link.Start());
  ClearRecentDbErrors();
  std::optional<support::StoreHeldElsewhere> holder(std::in_place);
  Gate handOver;
  handOver.Close();
  std::thread send([&] { DeliverToLis([&](Step s) { if (s == Step::HandOver) handOver.Pass(); }, nullptr); });
  ASSERT_TRUE(handOver.WaitReached());
  handOver.Open();
  // How long the hold lasts decides only whether the record's own wait is reached, never the
  // outcome: the engine gives up a try after its busy time-out, and the record waits 60 s.
  std::this_thread::sleep_for(std::chrono::milliseconds(StoreWaitOf(StoreWait::EngineBusy).limitMs + 1000));
  EXPECT_EQ(State("Lis"), "1");
  EXPECT_EQ(Network(), Holds::Nothing);
  holder.reset();
  send.join();
  EXPECT_EQ(State("Lis"), "3");
  EXPECT_EQ(Network(), Holds::Whole);
  // Nothing of the delivery was told as refused (the link's own writes meanwhile may have been).
  EXPECT_FALSE(AnyStartsWith(RecentDbErrors(), kUnsentHeading));
  EXPECT_TRUE(SysLogRows().empty()) << SysLogRows().front();
  EXPECT_EQ(Start(), "");
}

// ---- Power cuts ---------------------------------------------------------------------------------

// A power cut at each durable step of a delivery (the hand-over's record, the message's control
// id, the outcome's record, the failure's row in the system log): after the next start the row
// says only what the disk kept, the start names it so, and no state is ever one the LIS or the
// paper belies. The states the cuts leave are, worked out from the order of the steps: before the
// hand-over is flushed, queued; after it, handed on; after the outcome is flushed, the outcome.
TEST_F(DeliveryEnds, APowerCutAtEachStepLeavesOnlyWhatTheDiskKept) {
  enum class Channel { LisAcknowledges, LisAnswersNothing, PrinterTakes };
  struct Row {
    const char* name;
    Channel channel;
    std::set<std::string> states;  // every state some cut leaves
  };
  const Row rows[] = {
      {"the LIS acknowledges", Channel::LisAcknowledges, {"1", "2", "3"}},
      {"the LIS answers nothing", Channel::LisAnswersNothing, {"1", "2", "4"}},
      {"the printer takes the report", Channel::PrinterTakes, {"1", "2", "3"}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    const bool lis = r.channel != Channel::PrinterTakes;
    if (lis) {
      lissim::Behaviour answer;
      if (r.channel == Channel::LisAnswersNothing) answer.mode = lissim::AckMode::None;
      link.sim.SetDefault(answer);
      ASSERT_TRUE(link.Start(r.channel == Channel::LisAnswersNothing ? 300 : 0));
    }
    std::set<std::string> seen;
    const auto reset = [&] {
      Stored(lis, !lis);
      if (lis) {
        // A cut drops the link (its sends fail); the next run's program connects again.
        ASSERT_TRUE(WaitForReal([] { return LisLinkState.LisConnected.load() == 1; }, 30000));
        link.sim.ClearMessages();
      }
    };
    const auto action = [&](const support::PowerCut& power) {
      if (lis) return DeliverToLis([](Step) {}, nullptr);
      printer_.SetPowerOff([&power] { return power.Reached(); });
      const bool printed = measurement::PrintDeliveredReportJob(Report(), Settings(), kPrinted, 0);
      printer_.SetPowerOff(nullptr);
      return printed;
    };
    const auto check = [&](const std::string& where, bool) {
      const std::string state = State(lis ? "Lis" : "Print");
      const Holds peer = lis ? Network() : Paper();
      const std::string named = Start();
      const std::vector<std::string> log = SysLogRows();
      seen.insert(state);
      ExpectTruthful(named, peer, state, where);
      if (state == "1") {
        EXPECT_EQ(peer, Holds::Nothing) << where;
        EXPECT_EQ(named, lis ? kNotSent : kNotPrinted) << where;
      } else if (state == "2") {
        EXPECT_EQ(named, lis ? kNotAcknowledged : kHanded) << where;
      } else if (state == "3") {
        EXPECT_EQ(peer, Holds::Whole) << where;
        EXPECT_EQ(named, "") << where;
      } else {
        EXPECT_EQ(state, "4") << where;
        EXPECT_EQ(named, "") << where;
        // A failure recorded was told first, in the system log that the same disk kept.
        EXPECT_TRUE(AnyStartsWith(log, kToldNotAcknowledged)) << where;
      }
      // The start logs what it names, once.
      if (!named.empty()) EXPECT_EQ(std::count(log.begin(), log.end(), named), 1) << where;
    };
    support::EachPowerCut({folder.path().string()}, reset, action, check);
    EXPECT_EQ(seen, r.states);
    link.Stop();
  }
}

}  // namespace
