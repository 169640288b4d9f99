/*
 * Runs the UI thread's message loop over one shared Context reached through Ctx(). Other threads
 * queue posted items, sent items and injected input under its mutex and wake the loop, and the UI
 * thread serves them. Init picks and opens a display backend and makes the calling thread the UI
 * thread. Shutdown destroys the windows, fails any waiting senders and resets the context so Init
 * can run again. Each round serves sent items first, then input, posted messages, hover checks,
 * painting and due timers, and blocks in WaitForWork when nothing is ready. Every handler runs
 * with the current message and press saved and restored around it, and its exceptions are counted
 * and reported rather than thrown on.
 */
#include "platform/ui/app.h"


#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>

#include "platform/sys/clock.h"
#include "platform/sys/wait_pump.h"
#include "platform/ui/detail/context.h"
#include "platform/ui/window.h"

namespace ui {
namespace detail {

Context& Ctx() {
  static Context* c = new Context;  // outlives static destructors of other objects
  return *c;
}

// Callers hold c.mu. Setting wake lets a thread waiting on cv see the work. When the loop is
// blocked inside the backend's own wait it never sees the flag, so that wait is interrupted.
void SignalLocked(Context& c) {
  c.wake = true;
  if (c.backendWaiting) c.backend->InterruptWait();
}

// The mutex is held only to set the flag; notify_all comes after it is released.
void Wake() {
  auto& c = Ctx();
  {
    std::lock_guard<std::mutex> g(c.mu);
    SignalLocked(c);
  }
  c.cv.notify_all();
}

void ReportFault(const std::string& what) {
  auto& c = Ctx();
  // Every report is counted, whether or not a reporter is installed.
  c.faults++;
  if (c.faultReporter) {
    c.faultReporter(what);
  } else {
    std::fprintf(stderr, "ui: a message handler failed: %s\n", what.c_str());
  }
}

// Turns any exception from the window procedure into a fault report that ends with the message
// number in hex, for example 513 becomes " (message 0x0201)". A failed call returns 0.
LResult SafeCall(Window* w, uint32_t msg, WParam wp, LParam lp) {
  try {
    return w->WindowProc(msg, wp, lp);
  } catch (const std::exception& e) {
    char buf[64];
    std::snprintf(buf, sizeof buf, " (message 0x%04X)", msg);
    ReportFault(std::string(e.what()) + buf);
  } catch (...) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "unknown exception (message 0x%04X)", msg);
    ReportFault(buf);
  }
  return 0;
}

// Pops sent items one at a time and releases the mutex while each runs, so a handler may post or
// send again. After each item, result and done are set under the mutex and all waiters are woken,
// since every sender shares doneCv. Returns whether any item was served.
bool ServeSent() {
  auto& c = Ctx();
  bool any = false;
  for (;;) {
    std::shared_ptr<SentItem> item;
    {
      std::lock_guard<std::mutex> g(c.mu);
      if (c.sent.empty()) break;
      item = c.sent.front();
      c.sent.pop_front();
    }
    any = true;
    LResult r = 0;
    // An item with fn is a call from another thread; otherwise it is a sent message. If that
    // message's window is gone, result stays 0 but done is still set, so the sender returns.
    if (item->fn) {
      // Another thread's call follows from no press, whatever the UI thread was handling.
      const Message* prev = c.current;
      const uint64_t prevPress = c.handlingPress;
      c.current = nullptr;
      c.handlingPress = 0;
      try {
        item->fn();
      } catch (const std::exception& e) {
        ReportFault(e.what());
      } catch (...) {
        ReportFault("unknown exception in a call run on the UI thread");
      }
      c.current = prev;
      c.handlingPress = prevPress;
    } else if (Window* w = Window::FromHandle(item->msg.hwnd)) {
      const Message* prev = c.current;
      const uint64_t prevPress = c.handlingPress;
      c.current = &item->msg;
      c.handlingPress = 0;
      r = SafeCall(w, item->msg.message, item->msg.wParam, item->msg.lParam);
      c.current = prev;
      c.handlingPress = prevPress;
    }
    {
      std::lock_guard<std::mutex> g(c.mu);
      item->result = r;
      item->done = true;
    }
    c.doneCv.notify_all();
  }
  return any;
}

void KillTimersOf(WindowHandle h) {
  auto& t = Ctx().timers;
  // Erase-remove drops every timer of the window and keeps the order of the others.
  t.erase(std::remove_if(t.begin(), t.end(), [h](const Timer& x) { return x.hwnd == h; }), t.end());
}

// -1 means there is no timer; WaitForWork tests due >= 0 before using the value.
int64_t NextTimerDue() {
  int64_t best = -1;
  for (auto& t : Ctx().timers) {
    if (best < 0 || t.due < best) best = t.due;
  }
  return best;
}

// Deleting windows may queue more deletions, so the list is swapped out and the loop repeats until
// a round leaves it empty. The swap also keeps deletions from changing the vector being walked.
void ProcessPendingDeletes() {
  auto& c = Ctx();
  while (!c.pendingDelete.empty()) {
    std::vector<Window*> v;
    v.swap(c.pendingDelete);
    for (Window* w : v) delete w;
  }
}

namespace {

// Waits for a cross-thread item to be handled; false when the UI thread went away first.
LResult SendAndWait(const std::shared_ptr<SentItem>& item, bool* ok) {
  auto& c = Ctx();
  std::unique_lock<std::mutex> lk(c.mu);
  if (!c.alive.load()) {
    if (ok) *ok = false;
    return 0;
  }
  // The item is queued under the same lock that checked alive, so Shutdown either serves it or
  // marks it undone.
  c.sent.push_back(item);
  SignalLocked(c);
  c.cv.notify_all();
  // Wakes once the item is served or Shutdown marks the context dead. Shutdown sets done to false
  // on unserved items, so ok becomes false and 0 is returned.
  c.doneCv.wait(lk, [&] { return item->done || !c.alive.load(); });
  if (ok) *ok = item->done;
  return item->done ? item->result : 0;
}

// Scans posted items in order. A posted call matches only a take with no filter and no range: it
// yields a blank message that carries its press, and the function is handed out through call. A
// message matches a filter when it belongs to that window or to a child of it. The range
// first..last is inclusive, and both zero means any message.
bool TakePosted(Message& msg, Window* filter, uint32_t first, uint32_t last, bool remove,
                std::function<void()>* call) {
  auto& c = Ctx();
  std::lock_guard<std::mutex> g(c.mu);
  for (auto it = c.posted.begin(); it != c.posted.end(); ++it) {
    if (it->fn) {
      if (filter || first || last) continue;
      if (call) *call = it->fn;
      msg = Message{};
      msg.press = it->msg.press;
      // Erasing invalidates it, but the function returns at once.
      if (remove) c.posted.erase(it);
      return true;
    }
    if (filter && it->msg.hwnd != filter->Handle() && !filter->IsChild(Window::FromHandle(it->msg.hwnd))) continue;
    if ((first || last) && (it->msg.message < first || it->msg.message > last)) continue;
    msg = it->msg;
    if (remove) c.posted.erase(it);
    return true;
  }
  return false;
}

// Runs a posted call as the message `msg` it came in: posted while a press was handled, it
// carries on that press's action.
void RunPostedCall(const Message& msg, const std::function<void()>& call) {
  auto& c = Ctx();
  const uint64_t prevPress = c.handlingPress;
  c.handlingPress = msg.press;
  // The catch swallows every exception, so the outer press is always restored.
  try {
    call();
  } catch (...) {
    ReportFault("exception in a call posted to the UI thread");
  }
  c.handlingPress = prevPress;
}

// Takes the most overdue timer with due <= now, limited to the filter window's timers when a
// filter is given. It is rescheduled one period from now, not from its old due time, so a late
// timer fires once instead of catching up. Example: period 100, due 1000, now 1250 gives one
// WM_TIMER, and the next is due at 1350.
bool TakeDueTimer(Message& msg, Window* filter) {
  auto& c = Ctx();
  const int64_t now = sys::Clock::TickMs();
  Timer* best = nullptr;
  for (auto& t : c.timers) {
    if (t.due > now) continue;
    if (filter && t.hwnd != filter->Handle()) continue;
    if (!best || t.due < best->due) best = &t;
  }
  if (!best) return false;
  best->due = now + best->period;
  msg = Message{};
  msg.hwnd = best->hwnd;
  msg.message = WM_TIMER;
  msg.wParam = best->id;
  msg.time = now;
  msg.pt = c.cursor;
  // Resets the count NextReady uses to let a timer in during a flood of posted messages.
  c.postedSinceTimer = 0;
  return true;
}

// Waits until there is work for the loop, or at most `limitMs` of program time (-1: no limit).
void WaitForWork(int64_t limitMs = -1) {
  auto& c = Ctx();
  int64_t timeoutMs = -1;
  // On the real clock the wait ends at the nearest timer or hover deadline, capped by limitMs; a
  // deadline already past gives 0, which means no blocking. Example: timer at 1200, hover at 1150,
  // now 1100, limit 80 gives 50.
  if (!sys::Clock::IsManual()) {
    int64_t due = NextTimerDue();
    const int64_t hov = NextHoverDue();
    if (hov >= 0 && (due < 0 || hov < due)) due = hov;
    if (due >= 0) timeoutMs = std::max<int64_t>(0, due - sys::Clock::TickMs());
    if (limitMs >= 0) timeoutMs = timeoutMs < 0 ? limitMs : std::min(timeoutMs, limitMs);
  } else {
    // The manual clock wakes us through its advance listener; a slice keeps us safe from a
    // missed notification.
    timeoutMs = c.manualSliceMs.load();
  }
  // While a composition is pending, no wait lasts longer than kComposeIntervalMs.
  if (c.composeNeeded) timeoutMs = timeoutMs < 0 ? kComposeIntervalMs : std::min<int64_t>(timeoutMs, kComposeIntervalMs);
  std::unique_lock<std::mutex> lk(c.mu);
  // Work already queued, or a wake-up set since the last wait, ends this wait before it starts.
  // The test runs under c.mu, and a later wake-up is caught by the waits below.
  if (c.wake || !c.posted.empty() || !c.sent.empty() || !c.injected.empty()) {
    c.wake = false;
    return;
  }
  // A display with input of its own is waited on directly (no polling): another thread's
  // wake-up interrupts that wait through SignalLocked.
  if (c.backend && timeoutMs != 0) {
    // backendWaiting is set before the mutex is released, so a SignalLocked that runs during the
    // backend wait interrupts it.
    c.backendWaiting = true;
    lk.unlock();
    const bool waited = c.backend->WaitForInput(timeoutMs);
    lk.lock();
    c.backendWaiting = false;
    if (waited) {
      c.wake = false;
      return;
    }
  }
  // A timeoutMs of 0 falls through without waiting.
  if (timeoutMs < 0) {
    c.cv.wait(lk, [&] { return c.wake; });
  } else if (timeoutMs > 0) {
    c.cv.wait_for(lk, std::chrono::milliseconds(timeoutMs), [&] { return c.wake; });
  }
  c.wake = false;
}

void NoteIdle() {
  auto& c = Ctx();
  {
    std::lock_guard<std::mutex> g(c.mu);
    // Counts each time a loop runs out of work, and wakes whoever waits on idleCv.
    c.idleCount++;
  }
  c.idleCv.notify_all();
}

// One round of the non-blocking part of a loop: sent messages, input, a posted message or a
// due timer. Returns true and fills `msg` when there is a message to dispatch.
bool NextReady(Message& msg, std::function<void()>* call) {
  auto& c = Ctx();
  ServeSent();
  DrainInput();
  // Under a flood of posted messages a due timer still gets its turn.
  if (c.postedSinceTimer >= 16 && TakeDueTimer(msg, nullptr)) return true;
  // A take here counts toward postedSinceTimer; the second take after CheckHover does not.
  if (TakePosted(msg, nullptr, 0, 0, true, call)) {
    c.postedSinceTimer++;
    return true;
  }
  CheckHover();
  if (TakePosted(msg, nullptr, 0, 0, true, call)) return true;
  // Painting comes before timers, so a round with no messages updates the screen before a timer
  // handler runs.
  if (c.paintPending || c.composeNeeded) PaintAndCompose();
  if (TakeDueTimer(msg, nullptr)) return true;
  return false;
}

int AdvanceListenerToken() {
  // Each advance of the manual clock wakes the loop, so timers are checked against the new time.
  return sys::Clock::AddAdvanceListener([] { Wake(); });
}

}  // namespace
}  // namespace detail

using namespace detail;

// Command-line flags come before the environment variable, and the first matching flag decides. An
// unknown value falls back to Auto.
BackendKind BackendFromEnvironment(int argc, char** argv) {
  for (int i = 1; i < argc && argv; ++i) {
    if (std::strcmp(argv[i], "--offscreen") == 0) return BackendKind::Offscreen;
    if (std::strcmp(argv[i], "--sdl") == 0) return BackendKind::Sdl;
  }
  if (const char* e = std::getenv("QUORVEX_UI_BACKEND")) {
    if (std::strcmp(e, "offscreen") == 0) return BackendKind::Offscreen;
    if (std::strcmp(e, "sdl") == 0) return BackendKind::Sdl;
  }
  return BackendKind::Auto;
}

bool Init(const InitOptions& options) {
  auto& c = Ctx();
  // A second call succeeds only on the thread that is already the UI thread.
  if (c.alive.load()) return IsUiThread();
  BackendKind kind = options.backend;
  if (kind == BackendKind::Auto) {
    const char* d = std::getenv("DISPLAY");
    const char* wl = std::getenv("WAYLAND_DISPLAY");
    // Auto chooses SDL when DISPLAY or WAYLAND_DISPLAY is set and not empty.
    kind = ((d && *d) || (wl && *wl)) ? BackendKind::Sdl : BackendKind::Offscreen;
  }
  // No size given: the SDL backend takes the display's, the offscreen one 800 x 600.
  Size size(options.width > 0 ? options.width : 0, options.height > 0 ? options.height : 0);
  std::unique_ptr<Backend> be;
  if (kind == BackendKind::Sdl) {
    be = MakeSdlBackend();
    // If SDL cannot open, the offscreen backend takes over, and the size is filled in with the 800
    // x 600 default here.
    if (!be->Open(options, size)) {
      std::fprintf(stderr, "ui: no display could be opened; drawing offscreen\n");
      be.reset();
      size = Size(options.width > 0 ? options.width : 800, options.height > 0 ? options.height : 600);
    }
  }
  if (!be) {
    be = MakeOffscreenBackend();
    be->Open(options, size);
  }
  c.backend = std::move(be);
  c.screenSize = size;
  c.screen = draw::Bitmap::Create(size.cx, size.cy, draw::kBlack);
  // A new display shows nothing yet: its first frame is the whole screen.
  c.damage.clear();
  c.damageAll = true;
  // From now on IsUiThread compares against this thread.
  c.uiThread = std::this_thread::get_id();
  c.quit = false;
  c.quitCode = 0;
  c.loopDepth = 0;
  c.cursorCount = 0;
  c.composeNeeded = true;
  c.cursor = Point(-1, -1);
  // alive is set only after the backend and screen exist, so posts and sends are refused until
  // then.
  c.alive = true;
  c.advanceToken = AdvanceListenerToken();
  // The wait pump installed here serves sent items only when it runs on the UI thread.
  sys::SetThreadWaitPump([] {
    if (IsUiThread()) ServeSent();
  });
  return true;
}

void Shutdown() {
  auto& c = Ctx();
  if (!c.alive.load()) return;
  // Destroy every window, top-most first.
  for (int guard = 0; guard < 10000; ++guard) {
    if (c.topLevels.empty()) break;
    Window* w = c.topLevels.back();
    w->DestroyWindow();
    auto it = std::find(c.topLevels.begin(), c.topLevels.end(), w);
    if (it != c.topLevels.end()) c.topLevels.erase(it);
  }
  ProcessPendingDeletes();
  // Sent items still queued are served one last time; any that arrive later fail below.
  ServeSent();
  sys::Clock::RemoveAdvanceListener(c.advanceToken);
  sys::SetThreadWaitPump({});
  {
    std::lock_guard<std::mutex> g(c.mu);
    c.alive = false;
    // Each sender still waiting wakes through !alive and sees done false.
    for (auto& s : c.sent) s->done = false;
    c.sent.clear();
    c.posted.clear();
    c.injected.clear();
  }
  c.doneCv.notify_all();
  c.timers.clear();
  c.hooks.clear();
  c.hotKeys.clear();
  // The stored window handles are cleared together with their windows.
  c.active = c.focus = c.capture = c.mouseOver = 0;
  // What the windows of this run uncovered is gone with them (a later run's clock may start over).
  c.uncovered.clear();
  c.droppedPresses = 0;
  c.lastPress = {};
  c.backend.reset();
  c.screen = draw::Bitmap();
  c.quit = false;
  c.uiThread = std::thread::id();
}

bool IsInitialized() { return Ctx().alive.load(); }
// False after Shutdown, even on the thread that ran the loop.
bool IsUiThread() { return Ctx().alive.load() && std::this_thread::get_id() == Ctx().uiThread; }
BackendKind ActiveBackend() { return Ctx().backend ? Ctx().backend->Kind() : BackendKind::Offscreen; }
Size GetScreenSize() { return Ctx().screenSize; }

// Fixed sizes in pixels; an unknown index gives 0.
int GetSystemMetrics(int index) {
  switch (index) {
    case SM_CXSCREEN: return GetScreenSize().cx;
    case SM_CYSCREEN: return GetScreenSize().cy;
    case SM_CXVSCROLL:
    case SM_CYHSCROLL: return kScrollBarSize;
    case SM_CYCAPTION: return 20;
    case SM_CXBORDER:
    case SM_CYBORDER: return 1;
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME:
    case SM_CXEDGE:
    case SM_CYEDGE: return 2;
    default: return 0;
  }
}

// Returns false with a WM_QUIT message carrying the quit code once a quit is requested. Posted
// calls run here and never reach the caller. When nothing is ready, pending deletes run, idle is
// noted and the thread blocks.
bool GetMessage(Message& msg) {
  auto& c = Ctx();
  for (;;) {
    ServeSent();
    if (c.quit.load()) {
      msg = Message{};
      msg.message = WM_QUIT;
      msg.wParam = static_cast<WParam>(c.quitCode.load());
      return false;
    }
    std::function<void()> call;
    if (NextReady(msg, &call)) {
      if (call) {
        RunPostedCall(msg, call);
        continue;
      }
      return true;
    }
    ProcessPendingDeletes();
    NoteIdle();
    WaitForWork();
  }
}

bool PeekMessage(Message& msg, Window* window, uint32_t first, uint32_t last, bool remove) {
  ServeSent();
  DrainInput();
  if (TakePosted(msg, window, first, last, remove, nullptr) && msg.message != 0) return true;
  // Timers are taken only when removing and when the range is open or includes WM_TIMER, so a peek
  // without removal never reports one.
  if ((!first && !last) || (WM_TIMER >= first && WM_TIMER <= last)) {
    if (remove && TakeDueTimer(msg, window)) return true;
  }
  return false;
}

static bool PreTranslateAs(Message& msg);

bool PreTranslate(Message& msg) {
  auto& c = Ctx();
  // A hook or a window that acts on the message here handles it as much as its window would.
  const Message* prev = c.current;
  const uint64_t prevPress = c.handlingPress;
  c.current = &msg;
  c.handlingPress = msg.press;
  // The hooks and windows see the message as current and its press as the one being handled, just
  // as its window procedure would.
  const bool swallowed = PreTranslateAs(msg);
  c.current = prev;
  c.handlingPress = prevPress;
  return swallowed;
}

static bool PreTranslateAs(Message& msg) {
  auto& c = Ctx();
  // The hooks are copied, so a hook that adds or removes hooks does not disturb this loop.
  auto hooks = c.hooks;
  for (auto& [tok, fn] : hooks) {
    if (fn && fn(msg)) return true;
  }
  // The target window and each ancestor up to its top-level window get a chance in turn. An
  // exception counts as swallowed, so the message goes no further.
  Window* w = Window::FromHandle(msg.hwnd);
  while (w) {
    WindowHandle h = w->Handle();
    bool swallowed = false;
    try {
      swallowed = w->PreTranslateMessage(msg);
    } catch (const std::exception& e) {
      ReportFault(e.what());
      return true;
    } catch (...) {
      ReportFault("unknown exception in PreTranslateMessage");
      return true;
    }
    if (swallowed) return true;
    // The hook may have destroyed the window.
    if (!Window::FromHandle(h)) return true;
    if (w->IsTopLevel()) break;
    w = w->GetParent();
  }
  return false;
}

LResult DispatchMessage(const Message& msg) {
  auto& c = Ctx();
  Window* w = Window::FromHandle(msg.hwnd);
  if (!w) return 0;
  if (msg.message == WM_TIMER) {
    // A timer killed after its message was made is not delivered.
    bool live = false;
    for (auto& t : c.timers) {
      if (t.hwnd == msg.hwnd && t.id == msg.wParam) live = true;
    }
    if (!live) return 0;
  }
  const Message* prev = c.current;
  const uint64_t prevPress = c.handlingPress;
  c.current = &msg;
  c.handlingPress = msg.press;
  LResult r = SafeCall(w, msg.message, msg.wParam, msg.lParam);
  c.current = prev;
  c.handlingPress = prevPress;
  return r;
}

// Nested loops share quit. The inner loop ends, and each enclosing loop's next GetMessage still
// sees quit and ends too; only the outermost clears it. Example: at depth 2, PostQuitMessage(3)
// makes both loops return 3.
int RunMessageLoop() {
  auto& c = Ctx();
  c.loopDepth++;
  Message msg;
  while (GetMessage(msg)) {
    if (!PreTranslate(msg)) DispatchMessage(msg);
  }
  c.loopDepth--;
  const int code = c.quitCode.load();
  if (c.loopDepth == 0) c.quit = false;
  return code;
}

// Off the UI thread it only sleeps. On the UI thread it keeps serving the loop until ms of program
// time have passed or a quit is requested, and each wait is capped by the time left.
void ServeFor(int64_t ms) {
  auto& c = Ctx();
  if (!IsUiThread()) {
    sys::Clock::SleepMs(ms);
    return;
  }
  const int64_t until = sys::Clock::TickMs() + ms;
  for (;;) {
    PumpPending();
    const int64_t left = until - sys::Clock::TickMs();
    if (c.quit.load() || left <= 0) return;
    NoteIdle();
    WaitForWork(left);
  }
}

// Handles whatever is ready without blocking, in at most 200000 rounds. When nothing is ready but
// a paint is pending, it paints and looks again; a pending composition alone is done once with
// PaintAndCompose(true) before leaving. Returns the number of messages and calls handled.
int PumpPending() {
  auto& c = Ctx();
  if (!IsUiThread()) return 0;
  int handled = 0;
  for (int guard = 0; guard < 200000; ++guard) {
    Message msg;
    std::function<void()> call;
    if (!NextReady(msg, &call)) {
      if (c.paintPending) {
        PaintAndCompose();
        continue;
      }
      if (c.composeNeeded) PaintAndCompose(true);
      break;
    }
    if (call) {
      RunPostedCall(msg, call);
    } else if (!PreTranslate(msg)) {
      DispatchMessage(msg);
    }
    handled++;
  }
  ProcessPendingDeletes();
  return handled;
}

void PostQuitMessage(int code) {
  auto& c = Ctx();
  // quitCode is stored before quit, so a loop that sees quit reads this code; Wake ends any
  // blocked wait.
  c.quitCode = code;
  c.quit = true;
  Wake();
}

namespace {
std::function<void()>& DisplayLostHandler() {
  static auto* handler = new std::function<void()>;  // UI thread only; outlives static destructors
  return *handler;
}
}  // namespace

void SetDisplayLostHandler(std::function<void()> handler) { DisplayLostHandler() = std::move(handler); }

namespace detail {
void DisplayLost() {
  std::fprintf(stderr, "ui: the display is gone; the program ends\n");
  // Without a handler, the loop is asked to quit with code 0.
  if (DisplayLostHandler()) DisplayLostHandler()();
  else PostQuitMessage(0);
}
}  // namespace detail

bool IsQuitPending() { return Ctx().quit.load(); }
int QuitCode() { return Ctx().quitCode.load(); }
int LoopDepth() { return Ctx().loopDepth; }
const Message* GetCurrentMessage() { return Ctx().current; }

int AddPreTranslateHook(std::function<bool(Message&)> hook) {
  auto& c = Ctx();
  // Tokens rise by one per hook, so removing by token drops only that hook.
  int t = c.nextHookToken++;
  c.hooks.emplace_back(t, std::move(hook));
  return t;
}

void RemovePreTranslateHook(int token) {
  auto& h = Ctx().hooks;
  h.erase(std::remove_if(h.begin(), h.end(), [token](auto& p) { return p.first == token; }), h.end());
}

// Drops posted mouse messages, hover and leave included, for one window or, given null, for every
// window. Posted calls are kept.
void RemoveMouseMessages(Window* window) {
  auto& c = Ctx();
  if (IsUiThread()) DrainInput();
  std::lock_guard<std::mutex> g(c.mu);
  auto isMouse = [](uint32_t m) {
    return (m >= WM_MOUSEFIRST && m <= WM_MOUSELAST) || m == WM_MOUSEHOVER || m == WM_MOUSELEAVE;
  };
  c.posted.erase(std::remove_if(c.posted.begin(), c.posted.end(),
                                [&](const QueueItem& q) {
                                  return !q.fn && isMouse(q.msg.message) &&
                                         (!window || q.msg.hwnd == window->Handle());
                                }),
                 c.posted.end());
}

bool RunOnUiThread(const std::function<void()>& fn) {
  // On the UI thread fn runs at once, because queuing it would leave this thread waiting on
  // itself. From any other thread the call returns false if the UI thread shut down first.
  if (IsUiThread()) {
    fn();
    return true;
  }
  auto item = std::make_shared<SentItem>();
  item->fn = fn;
  bool ok = false;
  SendAndWait(item, &ok);
  return ok;
}

bool PostToUiThread(std::function<void()> fn) {
  auto& c = Ctx();
  {
    std::lock_guard<std::mutex> g(c.mu);
    if (!c.alive.load()) return false;
    QueueItem q;
    q.fn = std::move(fn);
    // Posted from the UI thread, the call carries on the press being handled.
    if (IsUiThread()) q.msg.press = CurrentPress();
    c.posted.push_back(std::move(q));
    SignalLocked(c);
  }
  c.cv.notify_all();
  return true;
}

LResult SendMessageTo(WindowHandle h, uint32_t msg, WParam w, LParam l) {
  auto& c = Ctx();
  if (!c.alive.load()) return 0;
  // On the UI thread the window procedure is called directly. From another thread the handle is
  // checked first; a window destroyed after that check still yields 0 from ServeSent.
  if (IsUiThread()) {
    Window* win = Window::FromHandle(h);
    return win ? SafeCall(win, msg, w, l) : 0;
  }
  {
    std::lock_guard<std::mutex> g(c.handleMu);
    if (!c.handles.count(h)) return 0;
  }
  auto item = std::make_shared<SentItem>();
  item->msg.hwnd = h;
  item->msg.message = msg;
  item->msg.wParam = w;
  item->msg.lParam = l;
  item->msg.time = sys::Clock::TickMs();
  return SendAndWait(item, nullptr);
}

bool PostMessageTo(WindowHandle h, uint32_t msg, WParam w, LParam l) {
  auto& c = Ctx();
  if (!c.alive.load()) return false;
  {
    std::lock_guard<std::mutex> g(c.handleMu);
    if (!c.handles.count(h)) return false;
  }
  {
    std::lock_guard<std::mutex> g(c.mu);
    QueueItem q;
    q.msg.hwnd = h;
    q.msg.message = msg;
    q.msg.wParam = w;
    q.msg.lParam = l;
    q.msg.time = sys::Clock::TickMs();
    // Posted while a press is handled, it carries on that press's action.
    if (IsUiThread()) q.msg.press = CurrentPress();
    c.posted.push_back(std::move(q));
    SignalLocked(c);
  }
  c.cv.notify_all();
  return true;
}

int ShowCursor(bool show) {
  auto& c = Ctx();
  // The cursor shows while the count is 0 or more. Example: from 0, a hide gives -1 (hidden), and
  // a show brings it back to 0 (shown).
  c.cursorCount += show ? 1 : -1;
  if (c.backend) c.backend->SetCursorVisible(c.cursorCount >= 0);
  return c.cursorCount;
}

bool IsCursorShown() { return Ctx().cursorCount >= 0; }

void SetCursor(CursorShape shape) {
  auto& c = Ctx();
  // The same shape again skips the backend call.
  if (c.cursorShape == shape) return;
  c.cursorShape = shape;
  if (c.backend) c.backend->SetCursorShape(shape);
}

CursorShape GetCursorShape() { return Ctx().cursorShape; }

void SetClipboardText(const std::string& text) {
  auto& c = Ctx();
  // The local copy is kept so GetClipboardText has a fallback.
  c.clipboard = text;
  if (c.backend) c.backend->SetClipboard(text);
}

std::string GetClipboardText() {
  auto& c = Ctx();
  std::string t;
  // The backend's clipboard wins; the local copy serves when there is no backend or its read
  // fails.
  if (c.backend && c.backend->GetClipboard(t)) return t;
  return c.clipboard;
}

// A modifier and key pair can be held by only one registration across all windows and ids. A null
// window registers under handle 0.
bool RegisterHotKey(Window* window, int id, unsigned modifiers, unsigned vk) {
  auto& c = Ctx();
  const WindowHandle h = window ? window->Handle() : 0;
  for (auto& k : c.hotKeys) {
    if (k.modifiers == modifiers && k.vk == vk) return false;  // taken
  }
  c.hotKeys.push_back({h, id, modifiers, vk});
  return true;
}

bool UnregisterHotKey(Window* window, int id) {
  auto& v = Ctx().hotKeys;
  const WindowHandle h = window ? window->Handle() : 0;
  const size_t n = v.size();
  // Only an entry matching both window and id is removed; the size comparison reports whether any
  // was.
  v.erase(std::remove_if(v.begin(), v.end(), [&](const Context::HotKey& k) { return k.hwnd == h && k.id == id; }), v.end());
  return v.size() != n;
}

// Searches top-level windows from last to first. An empty className matches any class, but the
// title must match exactly, even when it is empty.
Window* FindWindow(const std::string& className, const std::string& title) {
  auto& c = Ctx();
  for (auto it = c.topLevels.rbegin(); it != c.topLevels.rend(); ++it) {
    Window* w = *it;
    if (!w->IsWindow()) continue;
    if (!className.empty() && w->ClassName() != className) continue;
    if (w->GetWindowText() == title) return w;
  }
  return nullptr;
}

std::vector<Window*> TopLevelWindows() { return Ctx().topLevels; }

void SetHandlerFaultReporter(std::function<void(const std::string&)> fn) { Ctx().faultReporter = std::move(fn); }
void SetPresentListener(std::function<void()> fn) { Ctx().presentListener = std::move(fn); }
int64_t LastPresentNs() { return Ctx().lastPresentNs; }
int HandlerFaultCount() { return Ctx().faults.load(); }

void InjectInput(const InputEvent& ev) {
  auto& c = Ctx();
  InputEvent made = ev;
  // A negative time or received stamp means unset and takes the current tick.
  if (made.time < 0) made.time = sys::Clock::TickMs();
  if (made.received < 0) made.received = sys::Clock::TickMs();
  {
    std::lock_guard<std::mutex> g(c.mu);
    c.injected.push_back(made);
    SignalLocked(c);
  }
  c.cv.notify_all();
}

Point GetCursorPos() { return Ctx().cursor; }

// Only 0x10 (shift), 0x11 (ctrl) and the 0x01 and 0x02 mouse buttons are tracked. A key that is
// down reads as -128, which sets the short's high bit; everything else reads 0.
short GetKeyState(unsigned vk) {
  auto& c = Ctx();
  bool down = false;
  if (vk == 0x10) down = c.shift;
  else if (vk == 0x11) down = c.ctrl;
  else if (vk == 0x01) down = c.buttons & MK_LBUTTON;
  else if (vk == 0x02) down = c.buttons & MK_RBUTTON;
  return down ? static_cast<short>(-128) : 0;
}

}  // namespace ui
