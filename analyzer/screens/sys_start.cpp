#include "analyzer/screens/sys_start.h"

#include "analyzer/screens/screen_common.h"
#include "analyzer/sequences/process_values.h"
#include "analyzer/raw_rewrite_wait.h"
#include "analyzer/sequences/startup_sweep.h"
#include "analyzer/serial_port.h"
#include "core/ado_conn.h"
#include "core/app_settings.h"
#include "core/db_errors.h"
#include "core/dialog_layout.h"
#include "core/value_format.h"
#include "core/write_log.h"
#include "platform/sys/append_writer.h"
#include "platform/sys/clock.h"
#include "platform/sys/file_ops.h"
#include "platform/sys/host.h"
#include "platform/sys/memory_release.h"
#include "platform/sys/path_map.h"
#include "platform/ui/message_box.h"
#include "platform/ui/messages.h"
#include "platform/ui/keys.h"
#include "platform/ui/window_class.h"

namespace analyzer {
namespace {

bool g_systemChinese = false;

}  // namespace

void CSysStart::SetSystemLanguageChinese(bool chinese) { g_systemChinese = chinese; }

CSysStart::CSysStart(ui::Window* parent) : ProgressScreen(parent) {
  BlankHistograms.Clear();
  RunHeaderValue = 0xFFFF;
}

CSysStart::~CSysStart() {
  // A screen ended before its loop came to the sweep still leaves the results at their limit
  // (its store errors logged, as the screen's own are).
  {
    const DbErrorDiversion quiet([](const std::string& text) { WriteLog("Start-up: " + text); });
    FinishSweep();
  }
  // The raw files are whole again before the next screen may read or write them.
  FinishRawRewrites();
  GiveBackMemory();
  conn_.Disconnect();
}

void CSysStart::OpenPort() { OpenOwnPort({.withNumber = true, .warnInChinese = false, .logInChinese = true}); }

bool CSysStart::OnInitDialog() {
  ui::Dialog::OnInitDialog();
  OpenPort();
  SetProgressRange(20);
  SetProgress(2);
  PrepareStartupStore(conn_, values_);
  LoadBackground(values_.background);
  seq_ = std::make_unique<StartupSequence>(*this, values_, &conn_);
  int32_t lzlon = 1, lzlval = 0;
  ReadLzlonSettings(AppSettings.ProgramFolder + "setting.ini", &lzlon, &lzlval);
  seq_->SetLzlon(lzlon, lzlval);
  seq_->SetSystemLanguageChinese(g_systemChinese);
  Drive(seq_.get());
  seq_->Begin();
  // The screen is shown when this returns: the sweep waits for its loop.
  // A store left as it is loses nothing: no day is purged, no raw record removed.
  if (!StoreLeftAsItIs())
    sweep_ = std::make_unique<StartupSweep>(conn_, values_.personCount, AppSettings.ProgramFolder);
  PostMessage(kPurgeMessage);
  ScaleDialogLayout(this);
  return true;
}

bool CSysStart::SweepStep() {
  if (!sweep_) return false;
  // What the messages handled since the last step changed (the board's replies, the status and
  // the progress) is drawn before the next step, not once the queue is empty.
  if (IsWindow() && IsWindowVisible()) UpdateWindow();
  const bool more = sweep_->Step();
  if (!more) {
    // The rows' keys, the pages and the lists were megabytes the allocator would keep.
    sweep_.reset();
    GiveBackMemory();
  }
  return more;
}

void CSysStart::GiveBackMemory() {
  // The store work and the purge filled the page cache of the screen's thread's connection,
  // which stays open for the program's run.
  conn_.ReleaseCacheMemory();
  sys::GiveBackFreedMemory();
}

void CSysStart::FinishSweep() {
  while (SweepStep()) {
  }
}

void CSysStart::Send(const CommandFrame& frame) {
  if (reopening_) {
    pending_.push_back(frame);
    return;
  }
  BoardScreen::Send(frame);
}

bool CSysStart::AskOkCancel(const std::string& text) {
  if (AppSettings.LanguageIndex == 0) WriteLog("请重新插拔或更换光耦、光耦连线或电机！");
  return Box(text, BoxIcon::Error, ui::MB_OKCANCEL) == ui::IDOK;
}

void CSysStart::ShutdownPc() { sys::PowerOffPc(); }

void CSysStart::ReopenPort() {
  // The pause runs as a timer, so the screen keeps serving its messages meanwhile.
  ClosePort();
  reopening_ = true;
  pending_.clear();
  SetTimer(kReopenTimer, 300);
}

// Both on the trace's writer, after the bytes traced before: the screen never waits on the disk.
void CSysStart::CopyTraceToLog() {
  const sys::LocalTime t = sys::Clock::Now();
  const std::string folder = AppSettings.ProgramFolder;
  const std::string to = folder + StrPrintf("Log/%d%.2d%.2d_%.2d%.2d%.2dSYSSTARTserialdata.txt", t.year, t.month,
                                            t.day, t.hour, t.minute, t.second);
  sys::QueueFileJob([folder, to] {
    sys::CreateFolder(folder + "Log");
    return sys::CopyFile(folder + "serialdata.txt", to, false);
  });
}

void CSysStart::DeleteTrace() {
  const std::string path = AppSettings.ProgramFolder + "serialdata.txt";
  sys::QueueFileJob([path] { return sys::DeleteFile(path); });
}

void CSysStart::End() { PostEnd(ui::IDCANCEL); }

void CSysStart::OnTimer(uintptr_t id) {
  ProgressScreen::OnTimer(id);
  if (id == kReopenTimer) {
    KillTimer(kReopenTimer);
    OpenPort();
    reopening_ = false;
    std::vector<CommandFrame> frames;
    frames.swap(pending_);
    for (const CommandFrame& f : frames) Send(f);
  }
}

void CSysStart::OnAltF4() {
  if (seq_) seq_->OnAltF4();
}

void CSysStart::KillScreenTimers() { KillTimer(kReopenTimer); }

ui::LResult CSysStart::WindowProc(uint32_t msg, ui::WParam w, ui::LParam l) {
  const DbErrorDiversion quiet([this](const std::string& text) {
    WriteLog("Start-up: " + text);
    // On a store left as it is, what cannot be read of it was told in the start-up's box.
    if (IsWindow() && !StoreLeftAsItIs()) ShowStatus(text);
  });
  if (msg == kPurgeMessage) {
    // The next step comes back through the queue, behind the board's replies; the last one lets
    // an end that came meanwhile go on.
    if (SweepStep()) {
      PostMessage(kPurgeMessage);
    } else if (endAfterSweep_) {
      endAfterSweep_ = false;
      PostMessage(kEndScreenMessage);
    }
    return 0;
  }
  if (msg == kEndScreenMessage) {
    // The board's start-up may end before the sweep: the end then waits for the sweep's last
    // step, the steps going on through the queue as before (drawn between them, the touches
    // and the messages served). Then the raw files' rewrite ends under the busy pop-up.
    if (sweep_) {
      endAfterSweep_ = true;
      return 0;
    }
    if (IsWindow()) FinishRawRewritesShown(this);
  }
  return ProgressScreen::WindowProc(msg, w, l);
}

int RunStartupScreen() {
  CSysStart screen(nullptr);
  return screen.DoModal();
}

}  // namespace analyzer
