// The automatic send of a counted result, on the real send path, against a LIS that
// acknowledges, answers nothing, accepts and never reads, or is not there, on the network and
// on the serial line: the result's delivery row says "handed on" before the first byte goes and
// is ended only by the outcome (the acknowledgement, or the failure told); what a start would
// name if the program were killed at any moment is what the row says then.
#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>

#include "analyzer/serial_port.h"
#include "core/ado_conn.h"
#include "core/app_settings.h"
#include "core/lis_link_state.h"
#include "core/result_delivery.h"
#include "delivery_sample.h"
#include "link_fixture.h"
#include "lis/auto_send.h"
#include "lis/text_records.h"
#include "measurement/screen/sample_globals.h"
#include "tests/support/open_delivery.h"
#include "tests/support/program_folder.h"
#include "tools/lissim/serial_reader.h"

namespace {

using support::NamedAtStart;

using delivery_sample::kKey;
using delivery_sample::Snapshot;
const std::string kNotSent =
    "Sample 23 (2026-03-07 11:12:13) is stored, but when the program ended it was not sent to the LIS. Send or "
    "print it from the results as needed";
const std::string kNotAcknowledged =
    "Sample 23 (2026-03-07 11:12:13) is stored, but when the program ended it was sent to the LIS and not "
    "acknowledged (check at the LIS whether it has it before sending it again). Send or print it from the results "
    "as needed";

std::string LisState() { return support::QueryText("select Lis from ResultDelivery"); }

class DeliveryOutcome : public ::testing::Test {
 protected:
  void SetUp() override {
    AppSettings.LanguageIndex = 1;
    // The result as its save leaves it: its row, and its delivery to the LIS queued.
    support::ExecSql("delete from SysLog");
    support::ExecSql("insert into Person(SampleNo,TestDate,TestTime,WBC) values('23','2026-03-07','11:12:13','6.03')");
    support::ExecSql(DeliveryRowSql(kKey, true, false));
  }
  void TearDown() override { link.Stop(); }
  static std::string Logged() { return support::QueryText("select Result from SysLog"); }

  support::ScratchProgramFolder folder{"lis_delivery"};
  SimulatedLisLink link;
};

TEST_F(DeliveryOutcome, TheNetworkSendIsDoneOnlyByTheAcknowledgement) {
  struct Case {
    const char* name;
    bool connected;
    lissim::AckMode ack;
    bool reading;
    const char* during;     // the state while the send waits ("" when it does not wait)
    const char* after;      // the state once the send has ended
    const char* told;       // a part of the system log's row ("" none)
  } cases[] = {
      {"the LIS acknowledges", true, lissim::AckMode::Accept, true, "", "3", ""},
      {"the LIS answers nothing", true, lissim::AckMode::None, true, "2", "4", "sent, not acknowledged"},
      {"the LIS accepts and does not read", true, lissim::AckMode::Accept, false, "2", "4", "sent, not acknowledged"},
      {"the LIS is not connected", false, lissim::AckMode::Accept, true, "", "4", "not sent"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    support::ExecSql("delete from SysLog; update ResultDelivery set Lis=1");
    if (c.connected) {
      // Told before the link connects: a LIS that stops reading later may read what comes next.
      link.sim.SetReading(c.reading);
      lissim::Behaviour answer;
      answer.mode = c.ack;
      link.sim.SetDefault(answer);
      ASSERT_TRUE(link.Start(1500));
    } else {
      LisLinkState.LinkKind = 1;
      LisLinkState.LisConnected = 0;
    }
    EXPECT_EQ(NamedAtStart(), kNotSent);  // queued: nothing went
    ASSERT_TRUE(lis::StartAutomaticSend(Snapshot()));
    if (*c.during) {
      // Killed while the LIS has the message and has not answered: "sent, not acknowledged".
      ASSERT_TRUE(WaitForReal([&] { return LisState() == c.during; }));
      EXPECT_EQ(NamedAtStart(), kNotAcknowledged);
    }
    lis::WaitAutomaticSends();
    EXPECT_EQ(LisState(), c.after);
    // Ended by its outcome: a later start names nothing; the failure was told when it came.
    EXPECT_EQ(NamedAtStart(), "");
    if (*c.told) EXPECT_NE(Logged().find(c.told), std::string::npos) << Logged();
    else EXPECT_EQ(Logged(), "");
    if (c.connected && c.reading && c.ack == lissim::AckMode::Accept) EXPECT_EQ(link.sim.MessageCount(), 1u);
    link.Stop();
  }
}

TEST_F(DeliveryOutcome, ASendWhoseStartCannotBeRecordedDoesNotGoAndIsTold) {
  ASSERT_TRUE(link.Start(1500));
  support::ExecSql(
      "create trigger refuse before update on ResultDelivery begin select raise(abort, 'disk I/O error'); end");
  ASSERT_TRUE(lis::StartAutomaticSend(Snapshot()));
  lis::WaitAutomaticSends();
  EXPECT_EQ(link.sim.MessageCount(), 0u);
  // Nothing went: the start's "not sent" is true.
  EXPECT_EQ(LisState(), "1");
  EXPECT_EQ(NamedAtStart(), kNotSent);
  EXPECT_NE(Logged().find("not sent: its delivery could not be recorded in the data store"), std::string::npos)
      << Logged();
}

TEST_F(DeliveryOutcome, TheSerialSendIsDoneWhenTheLineHasPassedTheRecordsOn) {
  LisLinkState.LinkKind = 0;
  lis::SetSerialPatienceMs(1500);
  for (bool reading : {true, false}) {
    SCOPED_TRACE(reading ? "the LIS reads" : "the LIS stopped reading");
    support::ExecSql("delete from SysLog; update ResultDelivery set Lis=1");
    lissim::SerialReader reader;
    ASSERT_TRUE(reader.Start());
    reader.SetPaused(!reading);
    {
      auto port = std::make_unique<analyzer::CSerialPort>();
      ASSERT_EQ(port->OpenDevice(nullptr, reader.SlavePath(), 1, 115200, L'N', 8, 1, 9, 512), 1);
      ASSERT_EQ(port->StartReader(), 1);
      if (!reading) {
        const std::string filler(96 * 1024, '~');  // more than the line holds unread
        ASSERT_EQ(port->QueueWrite(reinterpret_cast<const uint8_t*>(filler.data()), filler.size()), 1);
      }
      std::lock_guard<std::mutex> g(measurement::LisSerialPortMutex);
      measurement::LisSerialPort = std::move(port);
    }
    ASSERT_TRUE(lis::StartAutomaticSend(Snapshot()));
    if (!reading) {
      // Cut while the records wait in the line: what went is not known, "sent, not acknowledged".
      ASSERT_TRUE(WaitForReal([] { return LisState() == "2"; }));
      EXPECT_EQ(NamedAtStart(), kNotAcknowledged);
    }
    lis::WaitAutomaticSends();
    EXPECT_EQ(LisState(), reading ? "3" : "4");
    EXPECT_EQ(NamedAtStart(), "");
    if (!reading) EXPECT_NE(Logged().find("not sent"), std::string::npos) << Logged();
    {
      std::lock_guard<std::mutex> g(measurement::LisSerialPortMutex);
      measurement::LisSerialPort.reset();
    }
    reader.Stop();
  }
  lis::SetSerialPatienceMs(30000);
}

}  // namespace
