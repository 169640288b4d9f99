// QC data to the LIS over loopback, against the LIS simulator: the picked runs of the L-J, X-R and
// X-B lists go out through the send screen with their stored values; each settings screen sends
// its saved settings (never the unsaved edits) field by field; a refusal, a missing reply, a file
// without settings and a link that is down are never reported as a finished transfer.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <functional>
#include <map>
#include <thread>

#include "core/lis_link_state.h"
#include "core/value_format.h"
#include "lis/lis_link.h"
#include "lis/screens/ser_send.h"
#include "lis/stored_send.h"
#include "qc/lj_qc_list.h"
#include "qc/lj_qc_set.h"
#include "qc/xb_qc_list.h"
#include "qc/xb_qc_set.h"
#include "qc/xr_qc_list.h"
#include "qc/xr_qc_set.h"
#include "qc_screen_fixture.h"
#include "tests/lis/hl7_reader.h"
#include "tools/lissim/serial_reader.h"
#include "tools/lissim/server.h"

namespace {

// The 20 parameters in the order of the messages' rows, with the table column stems.
const char* const kNames[20] = {"WBC", "LYM#", "MID#", "GRA#", "LYM%", "MID%", "GRA%", "RBC", "HGB", "MCHC",
                                "MCH", "MCV", "RDW-CV", "RDW-SD", "HCT", "PLT", "MPV", "PDW", "PCT", "P-LCR"};
const char* const kRunColumns[20] = {"WBC", "LYMA", "MONA", "GRAA", "LYMP", "MONP", "GRAP", "RBC", "HGB", "MCHC",
                                     "MCH", "MCV", "RDWCV", "RDWSD", "HCT", "PLT", "MPV", "PDW", "PCT", "PLCR"};
// The units the settings messages carry with the units table below: "^" goes out as "x".
const char* const kSentUnits[20] = {"10x9/L", "10x9/L", "10x9/L", "10x9/L", "%", "%", "%", "10x12/L", "g/dL", "g/dL",
                                    "pg", "fL", "%", "fL", "%", "10x9/L", "fL", "%", "%", "%"};

// Reads the steady clock, so the waits below are not stretched or cut short when the wall clock is
// changed.
int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}
// Polls the predicate every 5 ms in real time until it holds or `ms` has passed, and returns
// whether it held; the predicate is always checked at least once, even when `ms` is 0.
bool WaitReal(const std::function<bool()>& p, int ms = 5000) {
  const int64_t end = NowMs() + ms;
  while (!p()) {
    if (NowMs() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

// Runs the QC screens against the LIS simulator over loopback. SetUp starts the simulator, points
// the shared link state at its port, starts the link threads and waits until they report a
// connection. TearDown undoes these steps and puts back the longer timings, so later tests are not
// left with this fixture's short ones.
class QcToLis : public QcScreenTest {
 protected:
  void SetUp() override {
    QcScreenTest::SetUp();
    // The send screen's serial port stays closed: the network link is used.
    ::setenv("QUORVEX_COM1", (program_->folder() + "no-such-port").c_str(), 1);
    // The simulator must be listening before its port is read and before the link threads start,
    // or the threads would have nothing to connect to.
    ASSERT_TRUE(lis_.Start());
    LisLinkState.ServerAddress = "127.0.0.1";
    LisLinkState.ServerPort = lis_.Port();
    LisLinkState.NetworkReady = 1;
    LisLinkState.ApplyPending = 0;
    // Kind 1 is the network link; the serial test cases set it to 0 for themselves.
    LisLinkState.LinkKind = 1;
    LisLinkState.Bidirectional = 1;
    LisLinkState.LisQueryMode = -1;
    // Short poll, pause and reply timings keep each test quick; the 600 ms reply wait also bounds
    // the timeout cases of SettingsSendReportsTheRealOutcome.
    lis::SetLisLinkPollMs(20);
    lis::SetWalkPauseMs(0);
    lis::SetReplyWaitMs(600);
    // The threads start only after every link field above is set, so their first connection uses
    // the simulator's address and port.
    lis::StartLisThreads();
    ASSERT_TRUE(WaitReal([] { return LisLinkState.LisConnected.load() == 1; }));
    // The units table holds this one row: its "^" units are what ExpectLimitRows expects to see
    // sent as "x", as kSentUnits lists them.
    Sql("delete from ParasUnit");
    Sql("insert into ParasUnit(WBC,RBC,HGB,MCHC,HCT,PLT,PCT) values('10^9/L','10^12/L','g/dL','g/dL','%','10^9/L','%')");
  }
  // The link threads stop before the simulator, so no thread is still using it when it closes.
  void TearDown() override {
    lis::StopLisThreads();
    lis_.Stop();
    lis::SetLisLinkPollMs(1000);
    lis::SetWalkPauseMs(50);
    lis::SetReplyWaitMs(10000);
    LisLinkState.LinkKind = 0;
    LisLinkState.LisConnected = 0;
    ::unsetenv("QUORVEX_COM1");
    QcScreenTest::TearDown();
  }

  // Parses every message the simulator has received, in arrival order; the tests pair their
  // expectations with messages by this order.
  std::vector<test_hl7::Message> Sent() const {
    std::vector<test_hl7::Message> out;
    for (const lissim::Received& r : lis_.Messages()) out.push_back(test_hl7::Read(r.bytes));
    return out;
  }

  // Checks the 40 limit rows of a settings message: per parameter the target ("L") and the
  // limit ("R") as expected, with the parameter's unit.
  static void ExpectLimitRows(const test_hl7::Message& m, const std::map<int, std::pair<std::string, std::string>>& set,
                              const std::string& unset) {
    // A settings message carries two OBX rows for each of the 20 parameters: 40 rows in all.
    const auto rows = m.All("OBX");
    ASSERT_EQ(rows.size(), 40u);
    for (int k = 0; k < 40; ++k) {
      // Rows come in pairs: row k belongs to parameter k/2, the even row holding the target and
      // the odd row the limit. For example, k = 17 gives p = 8 (HGB), an odd row, so "R" and the
      // second value of the map's entry 8 are expected.
      const int p = k / 2;
      const test_hl7::Segment& r = *rows[static_cast<size_t>(k)];
      const auto it = set.find(p);
      // A parameter missing from the map must carry `unset` in both of its rows.
      const std::string want = it == set.end() ? unset : (k % 2 == 0 ? it->second.first : it->second.second);
      EXPECT_EQ(r.F(2), "NM") << k;
      EXPECT_EQ(test_hl7::Unescape(r.F(3)), kNames[p]) << k;
      EXPECT_EQ(r.F(4), k % 2 == 0 ? "L" : "R") << k;
      EXPECT_EQ(test_hl7::Unescape(r.F(5)), want) << kNames[p] << (k % 2 == 0 ? " target" : " limit");
      EXPECT_EQ(test_hl7::Unescape(r.F(6)), kSentUnits[p]) << kNames[p];
    }
  }

  lissim::Server lis_;
};

// ---- Settings screens --------------------------------------------------------------------------

TEST_F(QcToLis, LjSettingsGoAsSavedNotAsEdited) {
  // Only WBC, HGB and PLT have saved values for file 2; every other parameter must go out empty.
  Sql("insert into LJQCSet(QcFileNo,BatchNo,ExpDate,WBCRV,WBCLV,HGBRV,HGBLV,PLTRV,PLTLV) "
      "values(2,'LOT-7','2031-04-09',7.5,0.25,135,4,250,12.5)");
  qc::CLJQCSet screen(nullptr);
  std::vector<std::string> boxes;
  ASSERT_TRUE(d.RunScript([&] { screen.DoModal(); },
                          [&](ui::TestDriver& s) {
                            ASSERT_TRUE(s.RunUntil([&] { return s.Find(qc::IDC_LJS_SEND) != nullptr; }));
                            // File 2 is picked first, so the saved row shown and sent is this one.
                            s.Press(qc::FileRadioId(2));
                            // Edits the operator has not saved do not go out.
                            s.RunUntil([&] {
                              screen.SetDlgItemText(qc::kTargetEditIds[0], "99");
                              screen.SetDlgItemText(qc::IDC_LJS_BATCH, "EDITED");
                              return true;
                            });
                            s.Press(qc::IDC_LJS_SEND);
                            boxes = DrainBoxes(s, 1500);
                            s.Press(ui::IDCANCEL);
                          }));
  // Exactly one box, the finished one, is expected after a send that the simulator accepts.
  EXPECT_EQ(boxes, (std::vector<std::string>{"Data transfer finished!"}));
  const auto sent = Sent();
  ASSERT_EQ(sent.size(), 1u);
  const test_hl7::Message& m = sent[0];
  ASSERT_TRUE(m.framed);
  ASSERT_EQ(m.All("MSH").size(), 1u);
  EXPECT_EQ(m.All("MSH")[0]->F(9), "ORU^R01");
  EXPECT_EQ(m.All("MSH")[0]->F(16), "Q");
  ASSERT_EQ(m.All("PID").size(), 1u);
  const test_hl7::Segment& pid = *m.All("PID")[0];
  // The PID fields carry the file number, the saved batch and the saved expiry date; the batch is
  // "LOT-7" and not the edited "EDITED".
  EXPECT_EQ(pid.F(5), "2");
  EXPECT_EQ(pid.F(2), "LOT-7");
  EXPECT_EQ(pid.F(7), "2031-04-09");
  ASSERT_EQ(m.All("OBR").size(), 1u);
  EXPECT_EQ(m.All("OBR")[0]->F(4), "LJ QCS");
  // Settings messages leave OBR-7 empty; the run messages of the result lists carry the run's date
  // and time there.
  EXPECT_EQ(m.All("OBR")[0]->F(7), "");
  // WBC 0, HGB 8, PLT 15 in the message order; a value not set goes out empty.
  ExpectLimitRows(m, {{0, {"7.5", "0.25"}}, {8, {"135", "4"}}, {15, {"250", "12.5"}}}, "");
}

// X-B settings go out with two decimals, and a parameter left unset goes out as "0.00" rather than
// empty.
TEST_F(QcToLis, XbSettingsGoAsSavedWithTwoDecimals) {
  Sql("insert into XBQCSet(SampleNum,IsOn,WBCRV,WBCLV,HGBRV,HGBLV,P_LCRRV,P_LCRLV) values(50,1,7.5,1.2,135,4,30.25,2.5)");
  qc::CXBQcSet screen(nullptr);
  std::vector<std::string> boxes;
  ASSERT_TRUE(d.RunScript([&] { screen.DoModal(); },
                          [&](ui::TestDriver& s) {
                            ASSERT_TRUE(s.RunUntil([&] { return s.Find(qc::IDC_XBS_SEND) != nullptr; }));
                            s.RunUntil([&] {
                              // The unsaved edit of the first target must not reach the message:
                              // WBC still goes out as "7.50".
                              screen.SetDlgItemText(qc::kTargetEditIds[0], "99");
                              return true;
                            });
                            s.Press(qc::IDC_XBS_SEND);
                            boxes = DrainBoxes(s, 1500);
                            s.Press(ui::IDCANCEL);
                          }));
  EXPECT_EQ(boxes, (std::vector<std::string>{"Data transfer finished!"}));
  const auto sent = Sent();
  ASSERT_EQ(sent.size(), 1u);
  const test_hl7::Message& m = sent[0];
  EXPECT_EQ(m.All("MSH")[0]->F(9), "ORU^R01");
  EXPECT_EQ(m.All("PID").size(), 0u);  // X-B has no files
  ASSERT_EQ(m.All("OBR").size(), 1u);
  EXPECT_EQ(m.All("OBR")[0]->F(4), "XB QCS");
  // P-LCR is the last parameter, index 19 in the message order.
  ExpectLimitRows(m, {{0, {"7.50", "1.20"}}, {8, {"135.00", "4.00"}}, {19, {"30.25", "2.50"}}}, "0.00");
}

// X-R settings carry the file, batch and expiry but no limit rows.
TEST_F(QcToLis, XrSettingsGoAsSaved) {
  Sql("insert into XRQCSet(QcFileNo,BatchNo,ExpDate,GroupNum,NumPerGroup) values(3,'1234AB','2031-04-09',20,5)");
  qc::CXRQCSet screen(nullptr);
  std::vector<std::string> boxes;
  ASSERT_TRUE(d.RunScript([&] { screen.DoModal(); },
                          [&](ui::TestDriver& s) {
                            ASSERT_TRUE(s.RunUntil([&] { return s.Find(qc::IDC_XRS_SEND) != nullptr; }));
                            // File 3 is the one with saved X-R settings; the batch edit made after
                            // picking it must not go out.
                            s.Press(qc::FileRadioId(3));
                            s.RunUntil([&] {
                              screen.SetDlgItemText(qc::IDC_XRS_BATCH, "EDITED");
                              return true;
                            });
                            s.Press(qc::IDC_XRS_SEND);
                            boxes = DrainBoxes(s, 1500);
                            s.Press(ui::IDCANCEL);
                          }));
  EXPECT_EQ(boxes, (std::vector<std::string>{"Data transfer finished!"}));
  const auto sent = Sent();
  ASSERT_EQ(sent.size(), 1u);
  const test_hl7::Message& m = sent[0];
  ASSERT_EQ(m.All("PID").size(), 1u);
  EXPECT_EQ(m.All("PID")[0]->F(5), "3");
  EXPECT_EQ(m.All("PID")[0]->F(2), "1234AB");
  EXPECT_EQ(m.All("PID")[0]->F(7), "2031-04-09");
  ASSERT_EQ(m.All("OBR").size(), 1u);
  EXPECT_EQ(m.All("OBR")[0]->F(4), "XR QCS");
  EXPECT_EQ(m.All("OBX").size(), 0u);
}

// Every answer of the LIS against what the operator is told: only an AA is "finished".
TEST_F(QcToLis, SettingsSendReportsTheRealOutcome) {
  // One saved X-R file serves every case; file 2 is left without settings for the no-file check.
  Sql("insert into XRQCSet(QcFileNo,BatchNo,ExpDate,GroupNum,NumPerGroup) values(1,'B1','2031-04-09',20,5)");
  struct Case {
    const char* what;
    lissim::AckMode mode;
    const char* condition;
    std::string box;
    const char* code = "";  // MSA-1 in place of the mode's
  } cases[] = {
      {"AA", lissim::AckMode::Accept, "", "Data transfer finished!"},
      {"AE 100", lissim::AckMode::Error, "100", "Data transfer failed!\nThe LIS rejected the data (AE 100)"},
      {"AR 200", lissim::AckMode::Reject, "200", "Data transfer failed!\nThe LIS rejected the data (AR 200)"},
      {"AR other", lissim::AckMode::Reject, "299", "Data transfer failed!\nThe LIS rejected the data (AR 299)"},
      // An answer the program does not take as an acknowledgement: not delivered, and not "rejected".
      {"CA", lissim::AckMode::Accept, "", "Data transfer failed!\nThe LIS answered CA, not AA, AR or AE", "CA"},
      // An answer naming another message is not this one's: it waits out its deadline.
      {"other id", lissim::AckMode::WrongId, "", "Data transfer failed!\nSample data communication response timeout!"},
      {"no reply", lissim::AckMode::None, "", "Data transfer failed!\nSample data communication response timeout!"},
  };
  qc::CXRQCSet screen(nullptr);
  std::vector<std::vector<std::string>> boxes;
  std::vector<std::string> noFile, down;
  size_t sentBeforeRefusals = 0, sentAfterRefusals = 0;
  ASSERT_TRUE(d.RunScript([&] { screen.DoModal(); },
                          [&](ui::TestDriver& s) {
                            ASSERT_TRUE(s.RunUntil([&] { return s.Find(qc::IDC_XRS_SEND) != nullptr; }));
                            // Each case queues the simulator's answer for the next message before
                            // Send is pressed, so each send meets its own answer.
                            for (const Case& c : cases) {
                              lissim::Behaviour b;
                              b.mode = c.mode;
                              b.condition = c.condition;
                              b.code = c.code;
                              lis_.Queue(b);
                              s.Press(qc::IDC_XRS_SEND);
                              boxes.push_back(DrainBoxes(s, 1500));
                            }
                            // Every case, refused or unanswered ones included, put one message on
                            // the wire: this count must equal the number of cases.
                            sentBeforeRefusals = lis_.MessageCount();
                            // File 2 has no saved settings: nothing goes out.
                            s.Press(qc::FileRadioId(2));
                            s.Press(qc::IDC_XRS_SEND);
                            noFile = DrainBoxes(s);
                            // The link down: nothing goes out either.
                            s.Press(qc::FileRadioId(1));
                            // Stopping the link threads takes the link down; the wait makes sure
                            // the screen sees it as down before Send is pressed.
                            lis::StopLisThreads();
                            ASSERT_TRUE(WaitReal([] { return LisLinkState.LisConnected.load() == 0; }));
                            s.Press(qc::IDC_XRS_SEND);
                            down = DrainBoxes(s);
                            sentAfterRefusals = lis_.MessageCount();
                            s.Press(ui::IDCANCEL);
                          }));
  // Each case must have raised exactly one box, with the text given for it.
  ASSERT_EQ(boxes.size(), std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(boxes[i], (std::vector<std::string>{cases[i].box})) << cases[i].what;
  EXPECT_EQ(sentBeforeRefusals, std::size(cases));
  EXPECT_EQ(noFile, (std::vector<std::string>{"No data in current QC file!"}));
  EXPECT_EQ(down, (std::vector<std::string>{"Fail to connect LIS"}));
  // Neither the file without settings nor the down link may put a message on the wire.
  EXPECT_EQ(sentAfterRefusals, sentBeforeRefusals);
}

// The serial link carries the same saved settings as text records (units as they are).
TEST_F(QcToLis, SerialRecordsCarryTheSavedSettings) {
  // The serial records carry the units as stored, with "^" unchanged, unlike the network messages.
  const char* const units[20] = {"10^9/L", "10^9/L", "10^9/L", "10^9/L", "%", "%", "%", "10^12/L", "g/dL", "g/dL",
                                 "pg", "fL", "%", "fL", "%", "10^9/L", "fL", "%", "%", "%"};
  // Closes a record with the sum of all its bytes, masked to 16 bits, and ",TRANSFER FINISH". For
  // example, "AB" gives 65 + 66 = 131, so "AB131,TRANSFER FINISH". The record's trailing comma is
  // counted in the sum.
  auto close = [](std::string r) {
    unsigned sum = 0;
    for (unsigned char c : r) sum += c;
    return r + std::to_string(sum & 0xFFFF) + ",TRANSFER FINISH";
  };
  // The L-J record holds file, batch and expiry, then target, limit and unit for each parameter;
  // only WBC (0) and HGB (8) have values, the others stay empty.
  std::string lj = "LJS,2,LOT-7,2031-04-09,";
  for (int p = 0; p < 20; ++p) {
    const std::string target = p == 0 ? "7.5" : p == 8 ? "135" : "", limit = p == 0 ? "0.25" : p == 8 ? "4" : "";
    lj += target + "," + limit + "," + units[p] + ",";
  }
  // The X-R record holds file, batch, expiry, group count and count per group, then the 20 units;
  // the edit to 30 groups must not appear.
  std::string xr = "XRS,3,1234AB,2031-04-09,20,5,";
  for (const char* u : units) xr += std::string(u) + ",";
  // The X-B record holds the sample count, then two-decimal target and limit for each parameter,
  // with "0.00" for unset values.
  std::string xb = "XBS,50,";
  for (int p = 0; p < 20; ++p)
    xb += std::string(p == 0 ? "7.50,0.25," : p == 8 ? "135.00,4.00," : "0.00,0.00,") + units[p] + ",";
  Sql("insert into LJQCSet(QcFileNo,BatchNo,ExpDate,WBCRV,WBCLV,HGBRV,HGBLV) values(2,'LOT-7','2031-04-09',7.5,0.25,135,4)");
  Sql("insert into XRQCSet(QcFileNo,BatchNo,ExpDate,GroupNum,NumPerGroup) values(3,'1234AB','2031-04-09',20,5)");
  Sql("insert into XBQCSet(SampleNum,IsOn,WBCRV,WBCLV,HGBRV,HGBLV) values(50,1,7.5,0.25,135,4)");
  // Kind 0 selects the serial link, so no network message may go out in this test.
  LisLinkState.LinkKind = 0;
  struct Case {
    const char* what;
    std::function<void()> run;
    std::string record;
  };
  std::vector<std::string> boxes;
  const Case cases[] = {
      {"L-J",
       [&] {
         qc::CLJQCSet screen(nullptr);
         ASSERT_TRUE(d.RunScript([&] { screen.DoModal(); },
                                 [&](ui::TestDriver& s) {
                                   ASSERT_TRUE(s.RunUntil([&] { return s.Find(qc::IDC_LJS_SEND) != nullptr; }));
                                   s.Press(qc::FileRadioId(2));
                                   s.RunUntil([&] {
                                     screen.SetDlgItemText(qc::kTargetEditIds[0], "99");
                                     screen.SetDlgItemText(qc::IDC_LJS_BATCH, "EDITED");
                                     return true;
                                   });
                                   s.Press(qc::IDC_LJS_SEND);
                                   boxes = DrainBoxes(s, 800);
                                   s.Press(ui::IDCANCEL);
                                 }));
       },
       close(lj)},
      {"X-R",
       [&] {
         qc::CXRQCSet screen(nullptr);
         ASSERT_TRUE(d.RunScript([&] { screen.DoModal(); },
                                 [&](ui::TestDriver& s) {
                                   ASSERT_TRUE(s.RunUntil([&] { return s.Find(qc::IDC_XRS_SEND) != nullptr; }));
                                   s.Press(qc::FileRadioId(3));
                                   s.RunUntil([&] {
                                     screen.SetDlgItemText(qc::IDC_XRS_BATCH, "EDITED");
                                     screen.SetDlgItemText(qc::IDC_XRS_GROUPS, "30");
                                     return true;
                                   });
                                   s.Press(qc::IDC_XRS_SEND);
                                   boxes = DrainBoxes(s, 800);
                                   s.Press(ui::IDCANCEL);
                                 }));
       },
       close(xr)},
      {"X-B",
       [&] {
         qc::CXBQcSet screen(nullptr);
         ASSERT_TRUE(d.RunScript([&] { screen.DoModal(); },
                                 [&](ui::TestDriver& s) {
                                   ASSERT_TRUE(s.RunUntil([&] { return s.Find(qc::IDC_XBS_SEND) != nullptr; }));
                                   s.Press(qc::IDC_XBS_SEND);
                                   boxes = DrainBoxes(s, 800);
                                   s.Press(ui::IDCANCEL);
                                 }));
       },
       close(xb)},
  };
  // Each case gets a fresh serial reader, and QUORVEX_COM1 points at its slave end before the
  // screen opens, so each screen's port reaches that reader.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    lissim::SerialReader serial;
    ASSERT_TRUE(serial.Start());
    ::setenv("QUORVEX_COM1", serial.SlavePath().c_str(), 1);
    c.run();
    EXPECT_EQ(boxes, (std::vector<std::string>{"Data transfer finished!"}));
    // The wait lasts until at least the expected number of bytes has arrived; the exact comparison
    // that follows also fails on any extra bytes.
    EXPECT_TRUE(WaitReal([&] { return serial.Bytes().size() >= c.record.size(); }));
    EXPECT_EQ(serial.Bytes(), c.record);
    serial.Stop();
  }
  // With the serial link chosen, the simulator on the network side must have received nothing.
  EXPECT_EQ(lis_.MessageCount(), 0u);
}

// A serial LIS port that does not open: each settings screen says so at Send, sends nothing and
// takes its Send button out of use.
TEST_F(QcToLis, SettingsScreensWithoutTheSerialPortSendNothing) {
  Sql("insert into LJQCSet(QcFileNo,BatchNo,ExpDate,WBCRV,WBCLV) values(1,'LOT-1','2031-04-09',7.5,0.25)");
  Sql("insert into XRQCSet(QcFileNo,BatchNo,ExpDate,GroupNum,NumPerGroup) values(1,'LOT-1','2031-04-09',20,5)");
  Sql("insert into XBQCSet(SampleNum,IsOn,WBCRV,WBCLV) values(50,1,7.5,0.25)");
  LisLinkState.LinkKind = 0;  // the serial link; QUORVEX_COM1 names no port
  struct Case {
    const char* what;
    std::function<ui::Dialog*()> make;
    int send;
  };
  const Case cases[] = {
      {"L-J", [] { return new qc::CLJQCSet(nullptr); }, qc::IDC_LJS_SEND},
      {"X-R", [] { return new qc::CXRQCSet(nullptr); }, qc::IDC_XRS_SEND},
      {"X-B", [] { return new qc::CXBQcSet(nullptr); }, qc::IDC_XBS_SEND},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The screen is created with new by the case's factory; the unique_ptr owns it and deletes it
    // at the end of each pass.
    std::unique_ptr<ui::Dialog> screen(c.make());
    std::vector<std::string> boxes;
    bool sendEnabled = true;
    ASSERT_TRUE(d.RunScript([&] { screen->DoModal(); },
                            [&](ui::TestDriver& s) {
                              ASSERT_TRUE(s.RunUntil([&] { return s.Find(c.send) != nullptr; }));
                              s.Press(c.send);
                              boxes = DrainBoxes(s, 800);
                              // The enabled state is read on the dialog's side, after the failed
                              // Send, before the screen closes.
                              s.RunUntil([&] {
                                sendEnabled = screen->GetDlgItem(c.send)->IsWindowEnabled();
                                return true;
                              });
                              s.Press(ui::IDCANCEL);
                            }));
    EXPECT_EQ(boxes, (std::vector<std::string>{"Failed to initialize communications COM port!"}));
    EXPECT_FALSE(sendEnabled);
  }
  EXPECT_EQ(lis_.MessageCount(), 0u);
}

// ---- Result lists --------------------------------------------------------------------------

// The stored value of parameter p (message order) of run k: exact in a float and shown by the
// lists as "%g". Runs are stored in the units of the moment (the fixture's units row), so the
// lists show them as stored.
float RunValue(int k, int p) { return static_cast<float>(k * 100 + p) + 0.5f; }
// RunValue(k, p) is k·100 + p + 0.5, so k = 2, p = 5 gives 205.5, shown as "205.5". Values below
// 2^24 with a .5 fraction are exact in a float, so the text matches what the lists show.
std::string RunValueText(int k, int p) { return StrPrintf("%g", static_cast<double>(RunValue(k, p))); }

// Builds run k of a list's table: date "2026-03-0k", time "08:1k:00", the 20 values of RunValue
// and the fixture's units. A fileNo of 0 leaves out the QcFileNo column, for X-B. The one-digit
// date and time hold only for k from 1 to 9.
std::string RunInsert(const char* table, int fileNo, int k) {
  std::string cols = fileNo > 0 ? "QcFileNo,TestDate,TestTime" : "TestDate,TestTime";
  std::string vals = (fileNo > 0 ? StrPrintf("%d,", fileNo) : std::string()) + StrPrintf("'2026-03-0%d','08:1%d:00'", k, k);
  for (int p = 0; p < 20; ++p) {
    cols += std::string(",") + kRunColumns[p];
    vals += StrPrintf(",%g", static_cast<double>(RunValue(k, p)));
  }
  cols += ",WBCUnit,RBCUnit,HGBUnit,MCHCUnit,HCTUnit,PLTUnit,PCTUnit";
  vals += ",'10^9/L','10^12/L','g/dL','g/dL','%','10^9/L','%'";
  return StrPrintf("insert into %s(%s) values(%s)", table, cols.c_str(), vals.c_str());
}

TEST_F(QcToLis, PickedRunsOfEachListReachTheLisWithTheirStoredValues) {
  struct Case {
    const char* what;
    const char* table;
    int fileNo;         // 0: X-B, no files
    const char* name;   // OBR-4
    int first;          // the list's first result column
    std::function<void(std::function<void(CGridCtrl&)>)> run;
  };
  std::vector<std::string> statuses;
  // Opens a list, applies the pick on the dialog's side, presses the list's Send, and then drives
  // the send screen until it reports "Finished". It closes the send screen and then the list.
  auto runList = [&](auto& list, int sendId, const std::function<void(CGridCtrl&)>& pick) {
    ASSERT_TRUE(d.RunScript([&] { list.DoModal(); },
                            [&](ui::TestDriver& s) {
                              ASSERT_TRUE(s.RunUntil([&] { return s.Find(sendId) != nullptr; }));
                              s.RunUntil([&] {
                                pick(list.grid());
                                return true;
                              });
                              s.Press(sendId);
                              // The lists' Send has the send screen's id: its progress bar tells it is up.
                              ASSERT_TRUE(s.RunUntil([&] { return s.Find(IDC_SEND_PROGRESS) != nullptr; }));
                              // The send screen opened from a list must have its "selected" option
                              // already checked, so only the picked runs go out.
                              EXPECT_EQ(s.Check(IDC_SEND_SELECTED), 1);
                              s.Press(IDC_SEND_SEND);
                              // The wait for "Finished" is longer than the usual 5 s, since two
                              // messages each wait for their reply.
                              ASSERT_TRUE(s.RunUntil([&] { return s.Text(IDC_SEND_STATUS) == "Finished"; }, 10000));
                              statuses.push_back(s.Text(IDC_SEND_STATUS));
                              s.Press(IDC_SEND_EXIT);
                              // The list is closed only after the send screen has gone, so Cancel
                              // reaches the list and not the send screen.
                              ASSERT_TRUE(s.RunUntil([&] { return s.Find(IDC_SEND_PROGRESS) == nullptr; }));
                              s.Press(ui::IDCANCEL);
                            }));
  };
  // The list's first result column is 3 for L-J and X-B and 1 for X-R, which has no target column
  // to pick.
  const Case cases[] = {
      {"L-J", "LJQCRunResult", 2, "LJ QCR", 3,
       [&](std::function<void(CGridCtrl&)> pick) {
         qc::CLJQCList list(nullptr);
         list.QcFileNo = 2;
         runList(list, qc::IDC_LJ_LIST_SEND, pick);
       }},
      {"X-R", "XRQCRunResult", 4, "XR QCR", 1,
       [&](std::function<void(CGridCtrl&)> pick) {
         qc::CXRQCList list(nullptr);
         list.QcFileNo = 4;
         runList(list, qc::IDC_XR_LIST_SEND, pick);
       }},
      {"X-B", "XBQCRunResult", 0, "XB QCR", 3,
       [&](std::function<void(CGridCtrl&)> pick) {
         qc::CXBQCList list(nullptr);
         runList(list, qc::IDC_XB_LIST_SEND, pick);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    lis_.ClearMessages();
    statuses.clear();
    // Each list starts from an empty table holding only runs 1 to 3.
    Sql(std::string("delete from ") + c.table);
    for (int k = 1; k <= 3; ++k) Sql(RunInsert(c.table, c.fileNo, k));
    // Picked: the second and third results, and (where the list has them) the target column and
    // a column past the results, which must not go out as runs.
    std::vector<std::string> pickedTimes;
    c.run(
        [&](CGridCtrl& g) {
          // With three runs, results fill columns first to first+2, so first+5 lies past them.
          // Column 1 is the target column, where the list has one. Neither column may be sent as a
          // run.
          std::vector<int> picks = {c.first + 1, c.first + 2, c.first + 5};
          if (c.first > 1) picks.push_back(1);
          // The selected range covers rows 0 to 22 of the second and third result columns only.
          g.SetSelectedRange(0, c.first + 1, 22, c.first + 2);
          g.SetPickedColumns(picks);
          // Row 2 of each picked column holds the run's time, which tells which run each message
          // must carry.
          for (int col : {c.first + 1, c.first + 2}) pickedTimes.push_back(g.GetItemText(2, col));
        });
    EXPECT_EQ(statuses, (std::vector<std::string>{"Finished"}));
    const auto sent = Sent();
    // Only the two picked result columns become messages; the extra picked columns add none.
    ASSERT_EQ(sent.size(), 2u);
    ASSERT_EQ(pickedTimes.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
      const test_hl7::Message& m = sent[i];
      // The run is known by its time "08:1k:00" on 2026-03-0k.
      ASSERT_EQ(pickedTimes[i].size(), 8u);
      // Index 4 of "08:1k:00" is the run's digit k; for example, "08:12:00" gives k = 2.
      const int k = pickedTimes[i][4] - '0';
      ASSERT_GE(k, 1);
      ASSERT_LE(k, 3);
      EXPECT_EQ(m.All("MSH")[0]->F(9), "ORU^R01");
      ASSERT_EQ(m.All("OBR").size(), 1u);
      EXPECT_EQ(m.All("OBR")[0]->F(4), c.name);
      // OBR-7 carries the run's stored date and time, joined by one space.
      EXPECT_EQ(m.All("OBR")[0]->F(7), StrPrintf("2026-03-0%d 08:1%d:00", k, k));
      // Only the L-J and X-R lists, which have files, send a PID segment, with the file number in
      // PID-5.
      if (c.fileNo > 0) {
        ASSERT_EQ(m.All("PID").size(), 1u);
        EXPECT_EQ(m.All("PID")[0]->F(5), std::to_string(c.fileNo));
      } else {
        EXPECT_EQ(m.All("PID").size(), 0u);
      }
      const auto rows = m.All("OBX");
      // Every run goes out as 20 OBX rows in kNames order, with each value shown as the list shows
      // it.
      ASSERT_EQ(rows.size(), 20u);
      for (int p = 0; p < 20; ++p) {
        EXPECT_EQ(test_hl7::Unescape(rows[static_cast<size_t>(p)]->F(3)), kNames[p]);
        EXPECT_EQ(test_hl7::Unescape(rows[static_cast<size_t>(p)]->F(5)), RunValueText(k, p)) << kNames[p] << " run " << k;
      }
    }
  }
}

}  // namespace
