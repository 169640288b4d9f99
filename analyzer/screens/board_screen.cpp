/*
 * Holds the base every board screen shares: one port, either owned (OpenOwnPort) or borrowed
 * (OpenBorrowedPort); the port's bytes arrive as kSerialByteMessage and go to the driven sequence;
 * and a poll timer fires each second. Box counts the open boxes. While any box is open or bytes
 * are still queued, WindowProc stores bytes in held_ and OnTimer only sets pollDue_. Closing the
 * last box posts kFeedHeldMessage, and FeedHeld then replays the bytes in order, then the waiting
 * poll. PostEnd defers EndScreen to the screen's own loop. ProgressScreen adds the status line,
 * the progress bar and the background picture.
 */
#include "analyzer/screens/board_screen.h"

#include "analyzer/board_port.h"
#include "analyzer/screens/screen_common.h"
#include "analyzer/serial_port.h"
#include "analyzer/serial_window_sink.h"
#include "core/app_settings.h"
#include "core/dialog_layout.h"
#include "core/write_log.h"
#include "platform/sys/clock.h"
#include "platform/sys/path_map.h"
#include "platform/ui/data_exchange.h"
#include "platform/ui/keys.h"
#include "platform/ui/messages.h"
#include "platform/ui/window_class.h"

namespace analyzer {
namespace {

// Full screen: the status line and the progress bar over the background picture.
ui::DialogTemplate ProgressTemplate() {
  ui::DialogTemplate t = BoardScreenTemplate(320, 240, false);
  t.Add(ui::kClassStatic, ProgressScreen::kStatusId, "", 40, 170, 240, 14, uint32_t{ui::WS_VISIBLE} | ui::SS_CENTER);
  t.Add(ui::kClassProgress, ProgressScreen::kProgressId, "", 40, 190, 240, 10, ui::WS_VISIBLE);
  return t;
}

}  // namespace

BoardScreen::BoardScreen(const ui::DialogTemplate& tmpl, ui::Window* parent) : ui::Dialog(tmpl, parent) {}

BoardScreen::~BoardScreen() = default;

void BoardScreen::ReportPortFailure(const PortFailure& how) {
  const int lang = AppSettings.LanguageIndex;
  if (lang == 0 && how.logInChinese) WriteLog("请检查前端板与主板之间的串口线！");
  // The warning icon needs language index 0 as well as warnInChinese, and the same holds for the
  // log line above; any other language gets a plain box and no log.
  Box(PortFailedText(how.withNumber, lang), lang == 0 && how.warnInChinese ? BoxIcon::Warning : BoxIcon::None);
}

bool BoardScreen::OpenOwnPort(const PortFailure& how) {
  ClosePort();
  ownPort_ = OpenWindowBoardPort(this);
  // port_ is the one pointer Send and ClosePort use; for an owned port it aliases ownPort_, so it
  // is null exactly when opening failed.
  port_ = ownPort_.get();
  if (!port_) ReportPortFailure(how);
  return port_ != nullptr;
}

bool BoardScreen::OpenBorrowedPort(CSerialPort& port, const PortFailure& how) {
  ClosePort();
  if (OpenBoardPort(port, WindowByteSink(this)) == 1) {
    port_ = &port;
    return true;
  }
  ReportPortFailure(how);
  return false;
}

void BoardScreen::ClosePort() {
  // An owned port is destroyed; a borrowed one is only closed, because its owner keeps the object.
  if (ownPort_) {
    ownPort_.reset();  // stops its reader
  } else if (port_) {
    port_->Close();
  }
  port_ = nullptr;
}

void BoardScreen::Send(const CommandFrame& frame) {
  if (port_) port_->QueueWrite(frame.data(), frame.size());
}

void BoardScreen::Message(const std::string& text, BoxIcon icon) { Box(text, icon); }

int BoardScreen::Box(const std::string& text, BoxIcon icon, unsigned buttons) {
  // A counter rather than a flag, so holding ends only when the outermost of several boxes has
  // closed.
  ++boxesOpen_;
  const int pressed = ShowBox(this, text, icon, buttons);
  // The replies that came meanwhile are handled from the screen's loop, after the code that
  // showed the box has gone on with the operator's answer.
  if (--boxesOpen_ == 0 && (pollDue_ || !held_.empty())) PostMessage(kFeedHeldMessage);
  return pressed;
}

void BoardScreen::FeedHeld() {
  // boxesOpen_ is checked again on each turn: a byte handler may open a box, and the remaining
  // bytes then stay held until that box closes and posts kFeedHeldMessage again.
  while (boxesOpen_ == 0 && !held_.empty()) {
    const auto [byte, port] = held_.front();
    held_.pop_front();
    if (sequence_) sequence_->OnSerialByte(byte, port);
  }
  // A time-out that came due meanwhile is not left to the next tick.
  if (!Holding() && pollDue_) {
    // Cleared before Poll runs, so a poll that opens a box and falls due again meanwhile can set
    // it anew.
    pollDue_ = false;
    if (sequence_) sequence_->Poll(sys::Clock::TickMs());
  }
}

void BoardScreen::Drive(BoardDriven* sequence) {
  sequence_ = sequence;
  SetTimer(kPollTimer, 1000);
}

void BoardScreen::PostEnd(int result) {
  endResult_ = result;
  PostMessage(kEndScreenMessage);
}

void BoardScreen::EndScreen(int result) {
  // Timers stop first, so no poll reaches the sequence while the port closes; held bytes and a
  // pending poll are dropped, not fed.
  KillTimer(kPollTimer);
  KillScreenTimers();
  ClosePort();
  held_.clear();
  pollDue_ = false;
  EndDialog(result);
}

void BoardScreen::OnTimer(uintptr_t id) {
  // A time-out waits for the box, and for the replies held while it was open.
  if (id != kPollTimer || !sequence_) return;
  if (Holding()) {
    pollDue_ = true;
    return;
  }
  pollDue_ = false;
  sequence_->Poll(sys::Clock::TickMs());
}

bool BoardScreen::PreTranslateMessage(ui::Message& msg) {
  if (msg.message == ui::WM_KEYDOWN) {
    if (swallowEnter_ && msg.wParam == ui::VK_RETURN) return true;
    if (swallowEscape_ && msg.wParam == ui::VK_ESCAPE) return true;
  }
  if (swallowAltF4_ && msg.message == ui::WM_SYSKEYDOWN && msg.wParam == ui::VK_F4) {
    OnAltF4();
    return true;
  }
  return ui::Dialog::PreTranslateMessage(msg);
}

ui::LResult BoardScreen::WindowProc(uint32_t msg, ui::WParam w, ui::LParam l) {
  if (msg == kSerialByteMessage) {
    if (!sequence_) return 0;
    if (Holding()) {
      // w carries the byte and l the port. Holding also counts a non-empty held_, so after the box
      // closes later bytes still queue behind the earlier ones until FeedHeld empties the queue.
      held_.emplace_back(static_cast<uint8_t>(w), static_cast<unsigned>(l));
      return 0;
    }
    return sequence_->OnSerialByte(static_cast<uint8_t>(w), static_cast<unsigned>(l));
  }
  if (msg == kFeedHeldMessage) {
    FeedHeld();
    return 0;
  }
  if (msg == kEndScreenMessage) {
    // Reached only after the byte handler that asked to end has returned, so ClosePort can wait
    // for the port's worker.
    EndScreen(endResult_);
    return 0;
  }
  return ui::Dialog::WindowProc(msg, w, l);
}

ProgressScreen::ProgressScreen(ui::Window* parent) : BoardScreen(ProgressTemplate(), parent) {
  // With these three keys taken and OnOK and OnCancel empty, the keyboard cannot close the screen.
  swallowEnter_ = swallowEscape_ = swallowAltF4_ = true;
}

void ProgressScreen::DoDataExchange(ui::DataExchange& dx) { ui::ExchangeControl(dx, kStatusId, status_); }

void ProgressScreen::ShowStatus(const std::string& text) {
  SetDlgItemText(kStatusId, text);
  Invalidate();
}

void ProgressScreen::SetProgress(int position) {
  SendDlgItemMessage(kProgressId, ui::PBM_SETPOS, static_cast<ui::WParam>(position));
}

void ProgressScreen::SetProgressRange(int last) {
  // The range is 1 to last, packed as low and high words; for example, last 20 allows positions 1
  // through 20.
  SendDlgItemMessage(kProgressId, ui::PBM_SETRANGE, 0, static_cast<ui::LParam>(ui::MakeLong(1, last)));
}

void ProgressScreen::LoadBackground(const std::string& relativePath) {
  // If the file does not load, background_ stays empty and OnEraseBkgnd fills a plain colour
  // instead.
  background_ = draw::Bitmap::LoadFile(sys::MapPath(AppSettings.ProgramFolder + relativePath));
}

bool ProgressScreen::OnEraseBkgnd(draw::DC& dc) {
  const ui::Rect client = GetClientRect();
  if (background_) {
    dc.StretchBlt(0, 0, client.Width(), client.Height(), background_, 0, 0, background_.Width(), background_.Height());
  } else {
    dc.FillSolidRect(client, draw::RGB(205, 213, 215));
  }
  DrawDialogFrame(dc, this, 7);
  return true;
}

}  // namespace analyzer
