// Bytes reach the owner window as WM_USER+7, one message each and in order; a screen closing
// its port while bytes stream in does not deadlock, and bytes waiting at the close are dropped; a message box opened by the byte handler
// holds up the screen but not the link.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>
#include <vector>

#include "analyzer/board_port.h"
#include "analyzer/serial_port.h"
#include "analyzer/serial_window_sink.h"
#include "platform/sys/program_dir.h"
#include "platform/ui/app.h"
#include "platform/ui/dialog.h"
#include "platform/ui/message_box.h"
#include "platform/ui/test_driver.h"
#include "platform/ui/window.h"
#include "tools/boardsim/simulator.h"

using namespace analyzer;

namespace {

class BoardScreen : public ui::Window {
 public:
  std::vector<uint8_t> bytes;
  std::vector<unsigned> ports;
  int boxByte = -1;  // this byte makes the handler show a message box
  std::function<void(uint8_t)> onByte;  // more the handler does with each byte
  int depth = 0, deepest = 0;
  ui::LResult WindowProc(uint32_t msg, ui::WParam w, ui::LParam l) override {
    if (msg == kSerialByteMessage) {
      ++depth;
      deepest = std::max(deepest, depth);
      bytes.push_back(static_cast<uint8_t>(w));
      ports.push_back(static_cast<unsigned>(l));
      if (static_cast<int>(w) == boxByte) ui::MessageBox(this, "Checksum error", "", ui::MB_OK);
      if (onByte) onByte(static_cast<uint8_t>(w));
      --depth;
      return 0;
    }
    return ui::Window::WindowProc(msg, w, l);
  }
};

class SerialWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::path(::testing::TempDir()) / "serial_window";
    std::filesystem::create_directories(dir_);
    sys::SetProgramDir(dir_.string());
    ASSERT_TRUE(ui::TestDriver::Start());
    ASSERT_TRUE(sim_.Start().ok());
    ASSERT_TRUE(screen_.Create("Test", "board", ui::WS_POPUP | ui::WS_VISIBLE, ui::Rect(0, 0, 50, 50), nullptr));
  }
  void TearDown() override {
    port_.Close();
    screen_.DestroyWindow();
    sim_.Stop();
    ui::TestDriver::Stop();
    sys::SetProgramDir("");
  }
  std::filesystem::path dir_;
  boardsim::Simulator sim_;
  BoardScreen screen_;
  CSerialPort port_;
  ui::TestDriver d_;
};

}  // namespace

// In one burst, then another once the first has been handed over: the hand-over that emptied the
// inbox leaves the next bytes theirs.
TEST_F(SerialWindowTest, EachByteIsOneMessageInOrder) {
  ASSERT_EQ(port_.OpenDevice(WindowByteSink(&screen_), sim_.DevicePath(), 4, 115200, L'N', 8, 1, 9, 512), 1);
  ASSERT_EQ(port_.StartReader(), 1);
  std::vector<uint8_t> sent;
  for (int burst = 0; burst < 2; ++burst) {
    std::vector<uint8_t> bytes;
    for (int i = 0; i < 600; ++i) bytes.push_back(static_cast<uint8_t>(i * 11 + burst));
    sim_.SendRaw(bytes);
    sent.insert(sent.end(), bytes.begin(), bytes.end());
    ASSERT_TRUE(d_.RunUntil([&] { return screen_.bytes.size() >= sent.size(); })) << "burst " << burst;
  }
  EXPECT_EQ(screen_.bytes, sent);
  for (unsigned p : screen_.ports) ASSERT_EQ(p, 4u);
}

// The port closed with bytes waiting for their hand-over: the hand-over already posted drops
// them and posts none again (a window gone would be handed over to for ever).
TEST_F(SerialWindowTest, BytesWaitingAtTheCloseAreDroppedOnce) {
  d_.Settle();  // what the window's creation left to do
  {
    const ByteSink sink = WindowByteSink(&screen_);
    for (int i = 1; i <= 5; ++i) sink(static_cast<uint8_t>(i), 4);
  }
  EXPECT_EQ(ui::PumpPending(), 1);
  EXPECT_EQ(ui::PumpPending(), 0);
  EXPECT_TRUE(screen_.bytes.empty());
}

TEST_F(SerialWindowTest, ClosingFromTheWindowThreadWhileBytesStream) {
  ASSERT_EQ(port_.OpenDevice(WindowByteSink(&screen_), sim_.DevicePath(), 4, 115200, L'N', 8, 1, 9, 512), 1);
  ASSERT_EQ(port_.StartReader(), 1);
  sim_.SendRaw(std::vector<uint8_t>(20000, 0x55));
  ASSERT_TRUE(d_.RunUntil([&] { return screen_.bytes.size() >= 100; }));
  port_.Close();  // the worker is sending to this very thread; the wait serves it
  const size_t after = screen_.bytes.size();
  d_.Settle();
  EXPECT_EQ(screen_.bytes.size(), after);  // nothing arrives once the port is closed
  EXPECT_FALSE(port_.IsOpen());
}

TEST_F(SerialWindowTest, MessageBoxFromTheByteHandlerHoldsTheScreenNotTheLink) {
  screen_.boxByte = 0xB0;
  ASSERT_EQ(port_.OpenDevice(WindowByteSink(&screen_), sim_.DevicePath(), 4, 115200, L'N', 8, 1, 9, 512), 1);
  ASSERT_EQ(port_.StartReader(), 1);
  const analyzer::CommandFrame reset = BuildCommandFrame(0xAA, 0xFF);
  const analyzer::CommandFrame done = BuildCommandFrame(0xAA, 0xFF, 0xFF);
  bool writtenDuringBox = false, handledDuringBox = true, boxStillOpen = false;
  ASSERT_TRUE(d_.RunScript([&] { ui::RunMessageLoop(); },
                           [&](ui::TestDriver& s) {
                             sim_.SendRaw({0x01, 0xB0, 0x02});
                             ASSERT_TRUE(s.RunUntil([&] { return s.MessageBox() != nullptr; }));
                             // More bytes arrive, and the screen queues a command, while the
                             // operator has not answered the box yet.
                             sim_.SendRaw({0x03, 0x04});
                             const size_t before = sim_.ReceivedCount();
                             port_.QueueWrite(reset.data(), reset.size());
                             writtenDuringBox = sim_.WaitForReceived(before + 1, 3000);
                             // Give the reply time to come back; the handler is not re-entered.
                             std::this_thread::sleep_for(std::chrono::milliseconds(300));
                             handledDuringBox = s.RunUntil([&] { return screen_.bytes.size() > 2; }, 300);
                             boxStillOpen = s.MessageBox() != nullptr;
                             s.AnswerMessageBox(ui::IDOK);
                             s.RunUntil([&] { return screen_.bytes.size() >= 5 + done.size(); }, 3000);
                             ui::PostToUiThread([] { ui::PostQuitMessage(0); });
                           }));
  EXPECT_TRUE(writtenDuringBox);
  EXPECT_FALSE(handledDuringBox);
  EXPECT_TRUE(boxStillOpen);
  // Everything that arrived while the box was open follows in order, the board's reply last.
  std::vector<uint8_t> expected = {0x01, 0xB0, 0x02, 0x03, 0x04};
  expected.insert(expected.end(), done.begin(), done.end());
  EXPECT_EQ(screen_.bytes, expected);
  EXPECT_EQ(screen_.deepest, 1);
  const std::vector<analyzer::CommandFrame> got = sim_.Received();
  ASSERT_FALSE(got.empty());
  EXPECT_EQ(got.back(), reset);
}

// A byte whose handler ends a modal box (the count key closing the box that asked for it) is
// followed by more bytes while it is handled, as the board answers the count the key started.
// The box goes before they are handed over: its loop is not kept from seeing its end by a
// hand-over that goes on as long as bytes keep coming.
TEST_F(SerialWindowTest, ABoxEndedByAByteGoesBeforeTheBytesThatCameMeanwhile) {
  const ByteSink sink = WindowByteSink(&screen_);
  ui::DialogTemplate t;
  t.cx = 100;
  t.cy = 60;
  t.style = ui::WS_POPUP | ui::WS_CAPTION;
  struct Box : ui::Dialog {
    ByteSink sink;
    Box(const ui::DialogTemplate& t, ByteSink s) : ui::Dialog(t), sink(std::move(s)) {}
    bool OnInitDialog() override {
      ui::Dialog::OnInitDialog();
      sink(0xE0, 4);
      return true;
    }
  } box(t, sink);
  screen_.onByte = [&](uint8_t b) {
    if (b != 0xE0) return;
    box.EndDialog(ui::IDOK);
    for (int i = 1; i <= 40; ++i) sink(static_cast<uint8_t>(i), 4);
  };
  EXPECT_EQ(box.DoModal(), ui::IDOK);
  const size_t handedWhileTheBoxStood = screen_.bytes.size();
  d_.Settle();
  EXPECT_EQ(handedWhileTheBoxStood, 1u);
  ASSERT_EQ(screen_.bytes.size(), 41u);
  for (int i = 1; i <= 40; ++i) EXPECT_EQ(screen_.bytes[static_cast<size_t>(i)], i);
}
