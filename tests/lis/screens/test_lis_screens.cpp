// The LIS screens as the operator uses them: the network settings (port checks, saving drops
// the link only on a change), the link type, the serial parameters, and the send screen's
// start-up and Send refusals.
#include <stdlib.h>

#include <optional>

#include "core/lis_link_state.h"
#include "core/screen_registry.h"
#include "lis/screens/comm_set.h"
#include "lis/screens/commu_sel.h"
#include "lis/screens/dlg_lis.h"
#include "lis/screens/lis_screens.h"
#include "lis/screens/ser_send.h"
#include "measurement/screen/sample_globals.h"
#include "platform/serial/pty.h"
#include "platform/sys/profile.h"
#include "platform/ui/keys.h"
#include "platform/ui/message_box.h"
#include "screen_fixture.h"

namespace {

// Fixture for the LIS screens: it registers them, and points the first serial port at a path in
// the test's folder that nothing here creates, so that no screen opens a real device unless a test
// points it elsewhere.
class LisScreens : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    lis::RegisterLisScreens();
    // The last argument, 1, overwrites any value left in the environment, so every test starts
    // from the same port path.
    setenv("QUORVEX_COM1", (Folder() / "no-such-port").c_str(), 1);
  }
  void TearDown() override {
    // Tests change these shared link fields, so each one is put back here. That leaves the next
    // test with kind 0, no connection, no ready network and an apply pending, whatever the last
    // test set.
    unsetenv("QUORVEX_COM1");
    LisLinkState.LinkKind = 0;
    LisLinkState.LisConnected = 0;
    LisLinkState.NetworkReady = 0;
    LisLinkState.ApplyPending = 1;
    ScreenTest::TearDown();
  }
  std::string Ini(const char* section, const char* key) {
    return sys::ProfileReadString(File("Setting.ini"), section, key, "<none>");
  }
  // Clears the port field from its end with eight backspaces, more than the five digits it can
  // hold, then types the new text. An empty text leaves the field empty.
  static void ReplacePort(ui::TestDriver& s, const std::string& text) {
    s.Press(IDC_LIS_PORT);
    s.Key(ui::VK_END);
    s.Type(std::string(8, '\b'));  // backspace characters delete
    s.Type(text);
  }
};

}  // namespace

TEST_F(LisScreens, EveryScreenIsRegisteredByItsClassName) {
  for (const char* name : {"CCommuSel", "CCommSet", "CDlgLis", "CSerSend"}) EXPECT_TRUE(IsScreenAvailable(name)) << name;
}

TEST_F(LisScreens, NetworkSettingsCheckThePortAndDropTheLinkOnlyOnAChange) {
  Write("Setting.ini", "[LIS]\nSERVER=10.1.2.3\nPORT=5000\nTYPE=1\nDOUBLE=1\nWARNING=0\n");
  // The link is shown as up and applied, so the asserts after saving can tell whether the save
  // dropped it.
  LisLinkState.LisConnected = 1;
  LisLinkState.NetworkReady = 1;
  LisLinkState.ApplyPending = 0;
  std::vector<std::string> boxes;
  bool warningVisible = true, ownEnabled = true;
  CDlgLis screen(nullptr);
  ASSERT_TRUE(d.RunScript([&] { screen.DoModal(); },
                          [&](ui::TestDriver& s) {
                            ASSERT_TRUE(s.RunUntil([&] { return s.Find(IDC_LIS_PORT) != nullptr; }));
                            EXPECT_EQ(s.Text(IDC_LIS_PORT), "5000");
                            EXPECT_EQ(s.Text(IDC_LIS_SERVER), "10.1.2.3");
                            warningVisible = s.Visible(IDC_LIS_WARNING);
                            Shot("lis_network_settings_en");
                            ownEnabled = s.Enabled(IDC_LIS_OWN);
                            // Unchanged: saved, the connection stays.
                            s.Press(ui::IDOK);
                            ASSERT_TRUE(s.RunUntil([&] { return s.MessageBox() != nullptr; }));
                            boxes.push_back(s.MessageBoxText());
                            s.AnswerMessageBox(ui::IDOK);
                          }));
  EXPECT_FALSE(warningVisible);  // alarm forwarding is offered in Chinese only
  EXPECT_FALSE(ownEnabled);      // automatic address
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], "Setting data saved!");
  EXPECT_EQ(LisLinkState.LisConnected.load(), 1);
  EXPECT_EQ(Ini("LIS", "PORT"), "5000");
  EXPECT_EQ(Ini("LIS", "CLIENT"), "0.0.0.0");

  // Second opening: it first checks that input is cut at five digits, then tries ports that are
  // refused before one that is accepted.
  boxes.clear();
  CDlgLis again(nullptr);
  ASSERT_TRUE(d.RunScript([&] { again.DoModal(); },
                          [&](ui::TestDriver& s) {
                            ASSERT_TRUE(s.RunUntil([&] { return s.Find(IDC_LIS_PORT) != nullptr; }));
                            ReplacePort(s, "123456");
                            EXPECT_EQ(s.Text(IDC_LIS_PORT), "12345");  // five digits at most
                            // Each port is typed and then saved in this order. "" gives the empty
                            // message, "70000" is above 65535, "0" is below 1, and only "5001" is
                            // saved, which is why the expected list ends with one "saved" box.
                            for (const char* port : {"", "70000", "0", "5001"}) {
                              ReplacePort(s, port);
                              EXPECT_EQ(s.Text(IDC_LIS_PORT), port);
                              s.Press(ui::IDOK);
                              ASSERT_TRUE(s.RunUntil([&] { return s.MessageBox() != nullptr; }));
                              boxes.push_back(s.MessageBoxText());
                              s.AnswerMessageBox(ui::IDOK);
                            }
                          }));
  const std::vector<std::string> expected = {"The port cannot be empty", "The port must be 1 to 65535",
                                             "The port must be 1 to 65535", "Setting data saved!"};
  EXPECT_EQ(boxes, expected);
  // The changed port reaches both the file and LisLinkState. The live connection is dropped and a
  // new apply is marked pending, while the other LIS keys, such as DOUBLE, keep their values.
  EXPECT_EQ(Ini("LIS", "PORT"), "5001");
  EXPECT_EQ(LisLinkState.ServerPort, 5001);
  EXPECT_EQ(LisLinkState.LisConnected.load(), 0);
  EXPECT_EQ(LisLinkState.ApplyPending.load(), 1);
  EXPECT_EQ(Ini("LIS", "DOUBLE"), "1");
}

TEST_F(LisScreens, LinkTypeAndSerialParameters) {
  // Type=1 in the file is shown as the network choice. The CommSet row is used later by the serial
  // screen, and the final assert checks that saving leaves it exactly as inserted.
  Write("Setting.ini", "[COMMUNITY]\nType=1\n");
  Sql("delete from CommSet");
  Sql("insert into CommSet values (1, 3, 2, 1)");
  std::string baud, parity, shown;
  bool setUpOpened = false;
  CCommuSel screen(nullptr);
  ASSERT_TRUE(d.RunScript([&] { screen.DoModal(); },
                          [&](ui::TestDriver& s) {
                            ASSERT_TRUE(s.RunUntil([&] { return s.Find(IDC_COMMU_TYPE) != nullptr; }));
                            shown = s.Text(IDC_COMMU_TYPE);
                            // Setup opens the network settings screen on top of this one. It is
                            // cancelled and waited out before OK, so the OK press reaches the link
                            // type screen.
                            s.Press(IDC_COMMU_SETUP);  // the network settings of the chosen type
                            setUpOpened = s.RunUntil([&] { return s.Find(IDC_LIS_PORT) != nullptr; }, 3000);
                            s.Press(ui::IDCANCEL);
                            ASSERT_TRUE(s.RunUntil([&] { return s.Find(IDC_LIS_PORT) == nullptr; }, 3000));
                            s.Press(ui::IDOK);
                          }));
  EXPECT_EQ(shown, "Net port");
  EXPECT_TRUE(setUpOpened);
  EXPECT_EQ(Ini("COMMUNITY", "Type"), "1");
  EXPECT_EQ(LisLinkState.LinkKind, 1);
  // A kind that is neither shows no choice; saving writes -1, which selects no link.
  Write("Setting.ini", "[COMMUNITY]\nType=5\n");
  CCommuSel none(nullptr);
  ASSERT_TRUE(d.RunScript([&] { none.DoModal(); },
                          [&](ui::TestDriver& s) {
                            ASSERT_TRUE(s.RunUntil([&] { return s.Find(IDC_COMMU_TYPE) != nullptr; }));
                            shown = s.Text(IDC_COMMU_TYPE);
                            s.Press(ui::IDOK);
                          }));
  EXPECT_EQ(shown, "");
  EXPECT_EQ(Ini("COMMUNITY", "Type"), "-1");
  EXPECT_EQ(LisLinkState.LinkKind, -1);
  // The serial screen shows the stored row as text. Pressing OK without changes writes back the
  // same four values.
  CCommSet serial(nullptr);
  ASSERT_TRUE(d.RunScript([&] { serial.DoModal(); },
                          [&](ui::TestDriver& s) {
                            ASSERT_TRUE(s.RunUntil([&] { return s.Find(IDC_COMMSET_BAUD) != nullptr; }));
                            baud = s.Text(IDC_COMMSET_BAUD);
                            parity = s.Text(IDC_COMMSET_PARITY);
                            s.Press(ui::IDOK);
                          }));
  EXPECT_EQ(baud, "19200");
  EXPECT_EQ(parity, "Odd");
  EXPECT_EQ(Scalar("select Bauds || ',' || DataBits || ',' || Parity || ',' || StopBits from CommSet"), "1,3,2,1");
}

TEST_F(LisScreens, SendScreenSaysWhenTheTestScreensResultsStillHoldThePort) {
  // The test screen let its LIS port go with a sample's send still queued on it: the port stays
  // open for that send, so the send screen cannot open the device, and says why. Once the send
  // has ended the port is closed and the send screen opens it.
  serial::PtyPair line;
  ASSERT_TRUE(line.Create().ok());
  setenv("QUORVEX_COM1", line.SlavePath().c_str(), 1);
  LisLinkState.LinkKind = 0;
  {
    auto port = std::make_shared<analyzer::CSerialPort>();
    ASSERT_EQ(port->Open(nullptr, 1, 9600, L'N', 8, 1, 0, 512), 1);
    // The open port is set as the shared LIS port under its mutex, as the test screen holds it.
    std::lock_guard<std::mutex> g(measurement::LisSerialPortMutex);
    measurement::LisSerialPort = std::move(port);
  }
  std::optional<measurement::LisPortShare> queuedSend;
  // The share is taken before the close, so the close finds the port still in use by a queued send
  // and leaves it open. Resetting the share later is what lets it close.
  queuedSend.emplace();
  measurement::CloseLisSerialPort();
  struct Seen {
    std::string status;
    bool send = false, portOpen = false;
  };
  // Opens a fresh send screen each time, records its status text and whether Send is enabled,
  // leaves by Exit, then asks whether the port was open.
  auto open = [&] {
    Seen seen;
    CSerSend screen(nullptr, lis::SendSource{});
    EXPECT_TRUE(d.RunScript([&] { screen.DoModal(); },
                            [&](ui::TestDriver& s) {
                              ASSERT_TRUE(s.RunUntil([&] { return s.Find(IDC_SEND_SEND) != nullptr; }));
                              seen.status = s.Text(IDC_SEND_STATUS);
                              seen.send = s.Enabled(IDC_SEND_SEND);
                              s.Press(IDC_SEND_EXIT);
                            }));
    seen.portOpen = screen.PortOpen();
    return seen;
  };
  const Seen held = open();
  EXPECT_EQ(held.status, "The LIS port is still sending results: try again shortly");
  EXPECT_FALSE(held.send);
  EXPECT_FALSE(held.portOpen);
  // Ending the share lets the port close. The wait must succeed before the second opening, or the
  // device would still be taken.
  queuedSend.reset();  // the send has ended
  ASSERT_TRUE(measurement::WaitLisSerialPortsClosed(20000));
  const Seen freed = open();
  EXPECT_TRUE(freed.portOpen);
  EXPECT_TRUE(freed.send);
  EXPECT_EQ(freed.status.find("port"), std::string::npos) << freed.status;
  // Points the port back at the fixture's path before the pty pair goes out of scope at the end of
  // the test.
  setenv("QUORVEX_COM1", (Folder() / "no-such-port").c_str(), 1);
}

TEST_F(LisScreens, SendScreenWithoutItsPort) {
  struct Case {
    int linkKind;
    bool sendEnabled;
    const char* afterSend;
  } cases[] = {
      {0, false, ""},                        // the serial link needs the port
      {1, true, "Fail to connect to LIS"},  // the network link does not
  };
  for (const Case& c : cases) {
    LisLinkState.LinkKind = c.linkKind;
    LisLinkState.LisConnected = 0;
    std::string status, box;
    bool send = false, open = false;
    CSerSend screen(nullptr, lis::SendSource{});
    ASSERT_TRUE(d.RunScript([&] { screen.DoModal(); },
                            [&](ui::TestDriver& s) {
                              ASSERT_TRUE(s.RunUntil([&] { return s.Find(IDC_SEND_SEND) != nullptr; }));
                              status = s.Text(IDC_SEND_STATUS);
                              Shot("lis_send_screen_kind" + std::to_string(c.linkKind));
                              send = s.Enabled(IDC_SEND_SEND);
                              EXPECT_EQ(s.Check(IDC_SEND_SELECTED), 1);
                              s.Key(ui::VK_ESCAPE);  // swallowed
                              s.Key(ui::VK_RETURN);
                              // Still finding the Send button after Escape and Return shows that
                              // neither key closed the screen.
                              open = s.Find(IDC_SEND_SEND) != nullptr;
                              if (send) {
                                s.Press(IDC_SEND_SEND);
                                ASSERT_TRUE(s.RunUntil([&] { return s.MessageBox() != nullptr; }));
                                box = s.MessageBoxText();
                                s.AnswerMessageBox(ui::IDOK);
                              }
                              // Exit is pressed in both cases, and the port is checked after the
                              // screen closes: a port that never opened stays closed.
                              s.Press(IDC_SEND_EXIT);
                            }));
    EXPECT_EQ(status, "Failed to initialize COM port!") << c.linkKind;
    EXPECT_EQ(send, c.sendEnabled) << c.linkKind;
    EXPECT_TRUE(open);
    EXPECT_EQ(box, c.afterSend);
    EXPECT_FALSE(screen.PortOpen());
  }
  // The match is exact and case-sensitive. "Peripheral blood" gives 1 and the second listed name
  // gives 2, while a lowercase spelling, an empty string or any other name gives 0.
  EXPECT_EQ(CSerSend::BloodTypeCode("Peripheral blood"), 1);
  EXPECT_EQ(CSerSend::BloodTypeCode("peripheral blood"), 0);
  EXPECT_EQ(CSerSend::BloodTypeCode("Передрозвед. кап. кров"), 2);
  EXPECT_EQ(CSerSend::BloodTypeCode(""), 0);
  EXPECT_EQ(CSerSend::BloodTypeCode("Whole blood"), 0);
}
