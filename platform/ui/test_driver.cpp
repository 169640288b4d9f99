/*
 * Drives the program from a test the way an operator would. It starts the UI on the offscreen
 * backend with the manual clock, injects mouse, key and character input, and after each action
 * waits for the UI thread to go idle before returning. Lookups such as Find, TopWindow and
 * MessageBox run on the UI thread through OnUi, which hands the result back to the caller's
 * thread. Program time moves only in Advance, which steps from one due timer or hover to the next.
 * RunScript pairs a body on the calling thread with a script on a second thread, under real-time
 * limits.
 */
#include "platform/ui/test_driver.h"

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/sys/clock.h"
#include "platform/ui/app.h"
#include "platform/ui/detail/context.h"
#include "platform/ui/input.h"
#include "platform/ui/window.h"

namespace ui {

using detail::Ctx;

// Runs fn through RunOnUiThread and returns what it produced. T must be default-constructible,
// because r is built before fn runs and is overwritten by it through the reference capture.
template <class T>
T TestDriver::OnUi(const std::function<T()>& fn) {
  T r{};
  RunOnUiThread([&] { r = fn(); });
  return r;
}

// Switches to the manual clock before Init; Advance below moves that clock with
// sys::Clock::Advance.
bool TestDriver::Start(int width, int height) {
  sys::Clock::UseManual();
  InitOptions o;
  o.backend = BackendKind::Offscreen;
  o.width = width;
  o.height = height;
  return Init(o);
}

void TestDriver::Stop() { Shutdown(); }

// On the UI thread there is nothing to wait for, so it only pumps pending work. From another
// thread it waits up to 10 s of real time per pass for idleCount to rise past its starting value,
// and returns false on a timeout. It returns true at once when alive turns false.
bool TestDriver::Settle() {
  if (IsUiThread()) {
    PumpPending();
    return true;
  }
  auto& c = Ctx();
  // Two idle passes after this point: the UI thread found nothing more to do. It is woken for
  // each: unwoken after its first it would sleep out its slice of real time before the second,
  // and every action of a script (each timer an Advance stops at) would cost that slice.
  uint64_t start;
  {
    std::lock_guard<std::mutex> g(c.mu);
    start = c.idleCount.load();
  }
  for (uint64_t pass = 1; pass <= 2; ++pass) {
    detail::Wake();
    std::unique_lock<std::mutex> lk(c.mu);
    // E.g. with start at 7, the first pass waits for idleCount to reach 8 and the second for it to
    // reach 9.
    if (!c.idleCv.wait_for(lk, std::chrono::seconds(10),
                           [&] { return c.idleCount.load() >= start + pass || !c.alive.load(); }))
      return false;
  }
  return true;
}

// Runs body here and script on a new thread with its own TestDriver. The result is true only when
// the script finished within realLimitMs of real time after the body ended, and no quit had to be
// forced.
bool TestDriver::RunScript(const std::function<void()>& body, const std::function<void(TestDriver&)>& script,
                           int64_t realLimitMs) {
  std::atomic<bool> scriptDone{false};
  std::atomic<bool> bodyDone{false};
  std::atomic<bool> gaveUp{false};
  std::thread t([&] {
    TestDriver d;
    // Let the body reach its loop first.
    d.Settle();
    script(d);
    scriptDone = true;
    detail::Wake();
    // A body still running when the script is over (a screen the script failed to close)
    // is ended by a quit, so a failing test reports instead of hanging.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(realLimitMs);
    while (!bodyDone.load() && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    if (!bodyDone.load()) {
      gaveUp = true;
      PostQuitMessage(-1);
    }
  });
  // Once body returns, this thread stands in for the idle loop: it pumps pending work and bumps
  // idleCount itself, so the script's Settle calls keep seeing idle passes.
  body();
  bodyDone = true;
  // The body ended; serve the script until it finishes too.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(realLimitMs);
  while (!scriptDone.load() && std::chrono::steady_clock::now() < deadline) {
    PumpPending();
    {
      auto& c = Ctx();
      std::lock_guard<std::mutex> g(c.mu);
      c.idleCount++;
    }
    Ctx().idleCv.notify_all();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  const bool ok = scriptDone.load() && !gaveUp.load();
  if (scriptDone.load()) {
    t.join();
  } else {
    t.detach();
  }
  if (gaveUp.load() && LoopDepth() == 0) {
    // The quit that ended the body is spent.
    Ctx().quit = false;
  }
  return ok;
}

namespace {
// Checks all of w's direct children before descending into any of them, then searches each child's
// subtree the same way. A direct child with the id therefore wins over a deeper one. A match that
// fails IsWindow is skipped.
Window* FindIn(Window* w, int id) {
  for (Window* ch : w->Children()) {
    if (ch->GetDlgCtrlID() == id && ch->IsWindow()) return ch;
  }
  for (Window* ch : w->Children()) {
    if (Window* f = FindIn(ch, id)) return f;
  }
  return nullptr;
}
}  // namespace

// Searches the active window first, whether visible or not, then the visible top-level windows
// from the last in TopLevelWindows back to the first.
Window* TestDriver::Find(int id) {
  return OnUi<Window*>([id]() -> Window* {
    if (Window* a = Window::GetActiveWindow()) {
      if (Window* f = FindIn(a, id)) return f;
    }
    auto tl = TopLevelWindows();
    for (auto it = tl.rbegin(); it != tl.rend(); ++it) {
      if (!(*it)->IsWindowVisible()) continue;
      if (Window* f = FindIn(*it, id)) return f;
    }
    return nullptr;
  });
}

Window* TestDriver::TopWindow() {
  return OnUi<Window*>([]() -> Window* {
    auto tl = TopLevelWindows();
    for (auto it = tl.rbegin(); it != tl.rend(); ++it) {
      if ((*it)->IsWindowVisible()) return *it;
    }
    return nullptr;
  });
}

Window* TestDriver::ActiveWindow() {
  return OnUi<Window*>([] { return Window::GetActiveWindow(); });
}

bool TestDriver::Press(int id) { return Press(Find(id)); }

bool TestDriver::Press(Window* w) {
  Point p;
  if (!TappablePoint(w, p)) return false;
  ClickAt(p);
  return true;
}

bool TestDriver::QuickTap(int id) { return QuickTap(Find(id)); }

bool TestDriver::QuickTap(Window* w) {
  Point p;
  if (!TappablePoint(w, p)) return false;
  TapAt(p);
  return true;
}

// Aims at the centre of w's window rect. It fails for a null, destroyed, hidden or disabled
// window, and when the window at that point is neither w nor one of its children, unless some
// window holds the mouse capture.
bool TestDriver::TappablePoint(Window* w, Point& p) {
  if (!w) return false;
  return OnUi<bool>([&] {
    if (!w->IsWindow() || !w->IsWindowVisible() || !w->IsWindowEnabled()) return false;
    p = w->GetWindowRect().Center();
    // The click must land on the control, not on something covering it.
    Window* hit = WindowFromPoint(p);
    return hit == w || w->IsChild(hit) || Window::GetCapture() != nullptr;
  });
}

void TestDriver::MoveTo(Point screen) {
  InputEvent e;
  e.kind = InputEvent::Kind::MouseMove;
  e.pt = screen;
  InjectInput(e);
  Settle();
}

void TestDriver::ClickAt(Point screen, int button) {
  // An operator's tap is not the second of a double tap unless the test makes one.
  WaitUntilPressable(screen);
  TapAt(screen, button);
}

// Asks the UI thread from what program time a press at screen would be delivered, and advances the
// clock to that time. E.g. with now at 1000 and from at 1250 it advances 250 ms; when from is at
// or before now it does nothing.
void TestDriver::WaitUntilPressable(Point screen) {
  const int64_t now = sys::Clock::TickMs();
  const int64_t from = OnUi<int64_t>([screen, now] { return detail::PressDeliveredFrom(screen, now); });
  if (from > now) Advance(from - now);
}

void TestDriver::TapAt(Point screen, int button, int64_t holdMs) {
  InputEvent move;
  move.kind = InputEvent::Kind::MouseMove;
  move.pt = screen;
  InputEvent e = move;
  e.kind = InputEvent::Kind::MouseDown;
  e.button = button;
  // Handed over on the UI thread, the two reach the program in one batch.
  RunOnUiThread([&] {
    InjectInput(move);
    InjectInput(e);
  });
  Settle();
  // With holdMs > 0 the button stays down for that much program time, so timers that fall due
  // meanwhile fire before the release.
  if (holdMs > 0) Advance(holdMs);
  e.kind = InputEvent::Kind::MouseUp;
  InjectInput(e);
  Settle();
}

// The second press carries clicks = 2 and no time, so InjectInput stamps it. No move is sent
// because the pointer is already there.
void TestDriver::DoubleClickAt(Point screen) {
  ClickAt(screen);
  // The second press comes at once, whatever the first one brought.
  InputEvent e;
  e.pt = screen;
  e.kind = InputEvent::Kind::MouseDown;
  e.clicks = 2;
  InjectInput(e);
  Settle();
  e.kind = InputEvent::Kind::MouseUp;
  InjectInput(e);
  Settle();
}

// Decodes UTF-8 by hand and sends one Char event per code point. The lead byte's high bits give
// the number of continuation bytes, and 0x3F >> extra keeps its payload bits. A non-continuation
// byte ends the character early. E.g. "é" is C3 A9: extra is 1, cp = 0xC3 & 0x1F = 0x03, then
// (0x03 << 6) | 0x29 = 0xE9.
void TestDriver::Type(const std::string& utf8) {
  const auto* p = reinterpret_cast<const unsigned char*>(utf8.c_str());
  while (*p) {
    unsigned cp = *p;
    int extra = cp >= 0xF0 ? 3 : cp >= 0xE0 ? 2 : cp >= 0xC0 ? 1 : 0;
    if (extra) cp &= (0x3F >> extra);
    ++p;
    for (int i = 0; i < extra && (*p & 0xC0) == 0x80; ++i, ++p) cp = (cp << 6) | (*p & 0x3F);
    InputEvent e;
    e.kind = InputEvent::Kind::Char;
    e.ch = cp;
    InjectInput(e);
  }
  Settle();
}

void TestDriver::Key(unsigned vk, bool shift, bool ctrl, bool alt) {
  InputEvent e;
  e.kind = InputEvent::Kind::KeyDown;
  e.vk = vk;
  e.shift = shift;
  e.ctrl = ctrl;
  e.alt = alt;
  InjectInput(e);
  e.kind = InputEvent::Kind::KeyUp;
  InjectInput(e);
  Settle();
}

// Moves program time forward by ms, but in each step never past the next due timer or hover,
// settling after every step. Each one therefore fires at its own time, and whatever it schedules
// is seen before time moves on. E.g. with now at 0, ms at 100 and a timer due at 30, it steps to
// 30, settles, then steps to 100 if nothing else is due. A due time at or before now still moves
// the clock 1 ms, so the loop always progresses.
void TestDriver::Advance(int64_t ms) {
  const int64_t target = sys::Clock::TickMs() + ms;
  for (int guard = 0; guard < 1000000; ++guard) {
    Settle();
    const int64_t now = sys::Clock::TickMs();
    if (now >= target) break;
    int64_t next = OnUi<int64_t>([] {
      int64_t t = detail::NextTimerDue();
      const int64_t h = detail::NextHoverDue();
      if (h >= 0 && (t < 0 || h < t)) t = h;
      return t;
    });
    if (next < 0 || next > target) next = target;
    if (next <= now) next = now + 1;
    sys::Clock::Advance(next - now);
  }
  Settle();
}

// Polls cond on the UI thread after each settle, until cond holds or realLimitMs of real time have
// passed.
bool TestDriver::RunUntil(const std::function<bool()>& cond, int64_t realLimitMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(realLimitMs);
  for (;;) {
    Settle();
    if (OnUi<bool>(cond)) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    if (IsUiThread()) {
      // Let other threads' sends and posts arrive.
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      detail::ServeSent();
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
}

std::string TestDriver::Text(int id) {
  Window* w = Find(id);
  return w ? w->GetWindowText() : std::string();
}

// Returns BM_GETCHECK's result, or -1 when no window has the id.
int TestDriver::Check(int id) {
  Window* w = Find(id);
  return w ? static_cast<int>(w->SendMessage(BM_GETCHECK)) : -1;
}

bool TestDriver::Enabled(int id) {
  Window* w = Find(id);
  return w && OnUi<bool>([w] { return w->IsWindowEnabled(); });
}

bool TestDriver::Visible(int id) {
  Window* w = Find(id);
  return w && OnUi<bool>([w] { return w->IsWindowVisible(); });
}

Window* TestDriver::MessageBox() {
  return OnUi<Window*>([]() -> Window* {
    auto tl = TopLevelWindows();
    for (auto it = tl.rbegin(); it != tl.rend(); ++it) {
      if ((*it)->IsMessageBox() && (*it)->IsWindowVisible()) return *it;
    }
    return nullptr;
  });
}

std::string TestDriver::MessageBoxText() {
  Window* box = MessageBox();
  if (!box) return {};
  return OnUi<std::string>([box] {
    std::string all;
    for (Window* ch : box->Children()) {
      if (ch->ClassName() != "Static") continue;
      const std::string t = ch->GetWindowText();
      if (t.empty()) continue;
      if (!all.empty()) all += "\n";
      all += t;
    }
    return all;
  });
}

// buttonId is looked up only inside the box, so a control with the same id in another window is
// never pressed. It returns false when there is no box or no such button.
bool TestDriver::AnswerMessageBox(int buttonId) {
  Window* box = MessageBox();
  if (!box) return false;
  Window* b = OnUi<Window*>([box, buttonId] { return FindIn(box, buttonId); });
  return Press(b);
}

// Settles first, then forces a full paint and compose, and returns a clone of the composed screen,
// so later drawing does not change the result.
draw::Bitmap TestDriver::Screen() {
  Settle();
  return OnUi<draw::Bitmap>([] {
    detail::Ctx().composeNeeded = true;
    detail::PaintAndCompose(true);
    return detail::Ctx().screen.Clone();
  });
}

bool TestDriver::SaveScreenshot(const std::string& path) { return Screen().SavePng(path); }

}  // namespace ui
