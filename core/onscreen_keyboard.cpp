#include "core/onscreen_keyboard.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
#include <cstdlib>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "core/app_settings.h"
#include "core/layout.h"
#include "core/screen_registry.h"
#include "platform/sys/debug_output.h"
#include "platform/sys/process.h"
#include "platform/sys/program_dir.h"
#include "platform/sys/shell_open.h"
#include "platform/ui/app.h"
#include "platform/ui/draw/dc.h"
#include "platform/ui/controls/controls.h"
#include "platform/ui/dialog.h"
#include "platform/ui/focus_history.h"
#include "platform/ui/foreign_window.h"
#include "platform/ui/message_box.h"
#include "platform/ui/window.h"

namespace {

// How long a keyboard just started is given to open its window before it is placed.
constexpr auto kWindowWait = std::chrono::seconds(10);
constexpr auto kWindowPoll = std::chrono::milliseconds(50);

bool DisplayGeometry(const std::string& title, draw::Rect* where, bool* shown) {
  return ui::ForeignWindowGeometry(title, where, shown);
}
bool DisplayMove(const std::string& title, int x, int y) { return ui::MoveForeignWindow(title, x, y); }
bool DisplayHide(const std::string& title) { return ui::HideForeignWindow(title); }
const OnScreenKeyboardWindows kDisplayWindows{DisplayGeometry, DisplayMove, DisplayHide};

long Overlap(const draw::Rect& a, const draw::Rect& b) {
  const draw::Rect c = a.Intersect(b);
  return c.IsEmpty() ? 0 : static_cast<long>(c.Width()) * c.Height();
}

// What the keyboard is doing; shared with the thread that waits for a new keyboard's window
// and with the thread that reaps the program.
struct Keyboard {
  std::mutex lock;
  std::condition_variable wake;
  const OnScreenKeyboardWindows* windows = &kDisplayWindows;
  int pid = 0;                                         // the program started here, while it runs
  std::shared_ptr<std::atomic<bool>> running;          // cleared when that program has ended
  bool wanted = false;                                 // shown by a tap and not taken away since
  draw::Size display;                                  // where it is to go, for the waiting thread
  draw::Rect field;
  std::vector<draw::Rect> buttons;                     // the screen's buttons, kept free
  std::vector<draw::Rect> controls;                    // its lists, fields and the like, kept free after them
  std::vector<draw::Rect> watched;                     // its readings and outputs' states, kept free before the buttons
  std::vector<draw::Rect> captions;                    // the field's row caption and column head, kept free after it
  std::vector<draw::Rect> labels;                      // its text labels: the naming line keeps clear of them
  std::string which;                                   // their texts: which parameter the field takes
  ui::WindowHandle named = 0;                          // the field the captions and `which` are of
  draw::Rect placed;                                   // where the keyboard was put (empty: nowhere yet)
  draw::Rect covering;                                 // the keyboard, where it covers the captions all the same
  unsigned waiting = 0;                                // the current wait for a new window
  ui::WindowHandle watch = 0;                          // the watch on the screen that called it up
};

// Never destroyed: a thread still waiting for a window at the program's end finds it there.
Keyboard& State() {
  static Keyboard* k = new Keyboard;
  return *k;
}

// The titles the keyboard's window may have: ours, and the one of the program the helper table
// picks.
std::vector<std::string> Titles() {
  std::vector<std::string> titles{kOnScreenKeyboardTitle};
  const sys::ShellCommand cmd = sys::ResolveShellOpen(sys::ProgramDir() + kOnScreenKeyboardProgram);
  if (!cmd.windowTitle.empty() && cmd.windowTitle != titles[0]) titles.push_back(cmd.windowTitle);
  return titles;
}

// The title of the keyboard window that is there now ("" when none); `shown` and `where` as
// the display has it.
std::string FindWindow(const OnScreenKeyboardWindows& w, const std::vector<std::string>& titles, draw::Rect* where,
                       bool* shown) {
  for (const std::string& t : titles) {
    bool s = false;
    draw::Rect r;
    if (w.geometry(t, &r, &s)) {
      if (where) *where = r;
      if (shown) *shown = s;
      return t;
    }
  }
  return {};
}

// Puts the keyboard's window in its place; where it lies then (empty when it is not there).
draw::Rect Place(const OnScreenKeyboardWindows& w, const std::string& title, draw::Size display, const draw::Rect& field,
                 const std::vector<draw::Rect>& buttons, const std::vector<draw::Rect>& controls,
                 const std::vector<draw::Rect>& watched, const std::vector<draw::Rect>& captions) {
  draw::Rect r;
  bool shown = false;
  if (!w.geometry(title, &r, &shown)) return {};
  const draw::Point at =
      OnScreenKeyboardPlace(display, draw::Size(r.Width(), r.Height()), field, buttons, controls, watched, captions);
  if (at != r.TopLeft()) w.move(title, at.x, at.y);
  return draw::Rect::FromSize(at.x, at.y, r.Width(), r.Height());
}

// Sent to the screen's watch when the keyboard was placed or taken away: it shows, or takes
// away, the line that says which parameter is typed.
constexpr uint32_t kWhichMessage = ui::WM_USER + 1516;

// Notes where the keyboard lies and whether it covers what says which parameter the field takes
// (called with the lock held); the watch shows that on a line of its own when it does.
void NoteCovering(Keyboard& k, const draw::Rect& keyboard) {
  k.placed = keyboard;
  bool covers = false;
  for (const draw::Rect& c : k.captions) covers = covers || !keyboard.Intersect(c).IsEmpty();
  k.covering = covers ? keyboard : draw::Rect();
  if (k.watch) ui::PostMessageTo(k.watch, kWhichMessage);
}

// Ends the wait for a new window (called with the lock held).
void StopWaiter(Keyboard& k) {
  ++k.waiting;
  k.wake.notify_all();
}

// Waits for the window of a keyboard just started and puts it in its place; a keyboard taken
// away meanwhile is taken off the display as soon as its window comes.
void WaitAndPlace(std::vector<std::string> titles, unsigned wait) {
  Keyboard& k = State();
  std::unique_lock<std::mutex> held(k.lock);
  const auto deadline = std::chrono::steady_clock::now() + kWindowWait;
  while (k.waiting == wait && std::chrono::steady_clock::now() < deadline) {
    if (k.running && !k.running->load()) return;  // it ended without a window
    const OnScreenKeyboardWindows& w = *k.windows;
    const std::string title = FindWindow(w, titles, nullptr, nullptr);
    if (!title.empty()) {
      if (k.wanted) NoteCovering(k, Place(w, title, k.display, k.field, k.buttons, k.controls, k.watched, k.captions));
      else w.hide(title);
      return;
    }
    k.wake.wait_for(held, kWindowPoll, [&] { return k.waiting != wait; });
  }
}

bool IsTypedField(const ui::Window* c);
std::vector<draw::Rect> FieldCaptions(ui::Window* field, std::string* which);

// A hidden child of the screen that called the keyboard up: when the screen ends, so does the
// watch, and the keyboard is taken away. So it is when another window of the program comes up
// over the screen (a message box, a dialog of its own): the keyboard was placed clear of the
// screen's buttons, not of the new window's, whose OK it could cover. The watch looks at which
// window is active every tenth of a second, quicker than an operator reads and reaches for OK.
class ScreenWatch : public ui::Window {
 public:
  static constexpr uintptr_t kLookTimer = 1;
  static constexpr unsigned kLookMs = 100;
  bool armed = true;

  ui::LResult WindowProc(uint32_t msg, ui::WParam w, ui::LParam l) override {
    if (msg != kWhichMessage) return ui::Window::WindowProc(msg, w, l);
    ShowWhich();
    return 0;
  }

 protected:
  void OnTimer(uintptr_t id) override {
    if (id != kLookTimer) return;
    const ui::Window* active = ui::Window::GetActiveWindow();
    if (active == GetParent()) FollowFocus();
    if (!active || active == GetParent()) return;
    Keyboard& k = State();
    bool wanted = false;
    {
      std::lock_guard<std::mutex> held(k.lock);
      wanted = k.wanted;
    }
    if (wanted) HideOnScreenKeyboard();
  }
  void OnDestroy() override {
    which_.reset();
    Keyboard& k = State();
    if (k.watch == Handle()) k.watch = 0;
    if (armed) HideOnScreenKeyboard();
  }

 private:
  // Where no place kept the field's caption and column head free, a line beside the field, clear
  // of the keyboard, reads them ("RBC  Low"), so the operator still sees which parameter is typed.
  // The focus moved on with the keyboard up (the operator tapped another field): the captions
  // and the line are those of the field the keys now go to, and the line goes where the focus is
  // on no field. Looked at on the watch's tick, as the active window is.
  void FollowFocus() {
    ui::Window* focus = ui::Window::GetFocus();
    // The keyboard button holds the focus only for its own tap, which hands it back to the field.
    if (!focus || focus->GetDlgCtrlID() == kKeyboardButtonId) return;
    Keyboard& k = State();
    {
      std::lock_guard<std::mutex> held(k.lock);
      if (!k.wanted || k.watch != Handle() || focus->Handle() == k.named) return;
    }
    const bool typed = IsTypedField(focus);
    std::string which;
    std::vector<draw::Rect> captions;
    if (typed) captions = FieldCaptions(focus, &which);
    std::lock_guard<std::mutex> held(k.lock);
    if (!k.wanted || k.watch != Handle()) return;
    k.named = focus->Handle();
    k.field = typed ? focus->GetWindowRect() : draw::Rect();
    k.captions = std::move(captions);
    k.which = std::move(which);
    if (!k.placed.IsEmpty()) NoteCovering(k, k.placed);
  }

  void ShowWhich() {
    Keyboard& k = State();
    std::string which;
    draw::Rect keyboard, field;
    draw::Size display;
    std::vector<draw::Rect> watched, kept;
    {
      std::lock_guard<std::mutex> held(k.lock);
      if (k.wanted && k.watch == Handle()) {
        which = k.which;
        keyboard = k.covering;
        field = k.field;
        display = k.display;
        watched = k.watched;
        kept = k.buttons;
        kept.insert(kept.end(), k.controls.begin(), k.controls.end());
        kept.insert(kept.end(), k.labels.begin(), k.labels.end());
      }
    }
    if (which.empty() || keyboard.IsEmpty() || field.IsEmpty()) {
      which_.reset();
      return;
    }
    const draw::Rect place = WhichLinePlace(which, keyboard, field, display, watched, kept);
    if (!which_) {
      which_ = std::make_unique<ui::Static>();
      // Over the screen, taking no activation and no presses: a read-out, not a window to tap; a
      // press on it reaches what lies under it.
      if (!which_->Create("Static", which, ui::WS_POPUP | ui::WS_BORDER | ui::SS_CENTER | ui::SS_CENTERIMAGE, place,
                          GetTopLevel(), 0,
                          uint32_t{ui::WS_EX_TOPMOST} | ui::WS_EX_NOACTIVATE | ui::WS_EX_TRANSPARENT)) {
        which_.reset();
        return;
      }
    } else {
      which_->SetWindowText(which);
      which_->MoveWindow(place);
    }
    which_->SetFont(GetTopLevel()->GetFont());
    which_->ShowWindow(ui::SW_SHOWNA);
  }

  // The line's room: as wide as its text needs (at most the display), as high as the field.
  draw::Rect WhichLinePlace(const std::string& which, const draw::Rect& keyboard, const draw::Rect& field,
                            draw::Size display, const std::vector<draw::Rect>& watched,
                            const std::vector<draw::Rect>& kept) {
    draw::DC dc;
    dc.SelectFont(*GetTopLevel()->GetFont());
    const draw::Size text = dc.GetTextExtent(which);
    const draw::Size line(std::max(field.Width(), text.cx + 12), std::max(field.Height() + 4, text.cy + 6));
    return OnScreenKeyboardLinePlace(display, line, keyboard, field, watched, kept);
  }
  std::unique_ptr<ui::Static> which_;
};

void DropWatch(Keyboard& k) {
  if (auto* w = dynamic_cast<ScreenWatch*>(ui::Window::FromHandle(k.watch))) {
    w->armed = false;
    w->DestroyWindow();
  }
  k.watch = 0;
}

void WatchScreen(Keyboard& k, ui::Window* screen) {
  if (ui::Window* current = ui::Window::FromHandle(k.watch); current && current->GetParent() == screen) return;
  DropWatch(k);
  if (!screen) return;
  auto* watch = new ScreenWatch;
  watch->SetAutoDelete(true);
  if (!watch->Create("Static", "", ui::WS_CHILD, draw::Rect(0, 0, 0, 0), screen)) {
    delete watch;
    return;
  }
  k.watch = watch->Handle();
  watch->SetTimer(ScreenWatch::kLookTimer, ScreenWatch::kLookMs);
}

// A tap on the keyboard button moved the focus to it; the field that had it gets it back, so
// that the keys land there. The field, or null when the focus is on no field of a screen.
ui::Window* GiveFocusBack() {
  ui::Window* focus = ui::Window::GetFocus();
  if (focus && focus->GetDlgCtrlID() == kKeyboardButtonId && focus->GetParent()) {
    ui::Window* before = ui::PreviousFocus();
    if (before && before != focus && before->GetTopLevel() == focus->GetTopLevel() && before->IsWindowVisible() &&
        before->IsWindowEnabled()) {
      before->SetFocus();
      return before;
    }
    return nullptr;
  }
  return focus;
}

// The window class of the table control of the list screens (a control of its own, made by name).
constexpr const char* kTableWindowClass = "MFCGridCtrl";

// Whether `c` is a control other than a button that the operator may tap next: a list, a table,
// an edit or combo box, a date, an address or a spin control. Static text and pictures are not.
bool IsTappableControl(const ui::Window* c) {
  return dynamic_cast<const ui::ListBox*>(c) || dynamic_cast<const ui::Edit*>(c) ||
         dynamic_cast<const ui::ComboBox*>(c) || dynamic_cast<const ui::IpAddress*>(c) ||
         dynamic_cast<const ui::DateTimePicker*>(c) || dynamic_cast<const ui::UpDown*>(c) ||
         c->ClassName() == kTableWindowClass;
}

// The part of control `c` (in display coordinates) that can be tapped: of a list or a table, the
// band from its top down to its last row shown (nothing of an empty list box), of the others the
// whole control.
draw::Rect TappedPart(ui::Window* c) {
  const draw::Rect whole = c->GetWindowRect();
  int height = -1;  // of the rows, in client pixels
  if (auto* list = dynamic_cast<ui::ListBox*>(c)) {
    const int last = list->GetCount() - 1;
    height = last < list->GetTopIndex() ? 0 : list->GetItemRect(last).bottom;
  } else if (c->ClassName() == kTableWindowClass) {
    int answer = 0;
    if (c->SendMessage(WM_TAPPED_HEIGHT, 0, reinterpret_cast<ui::LParam>(&answer)) == 1) height = answer;
  }
  if (height < 0) return whole;
  if (height == 0) return {};
  const draw::Rect client = c->GetClientRect();
  const draw::Rect rows = c->ClientToScreen(draw::Rect(client.left, client.top, client.right,
                                                        std::min(client.bottom, client.top + height)));
  return draw::Rect(whole.left, whole.top, whole.right, std::min(whole.bottom, rows.bottom));
}

bool IsTextLabel(ui::Window* w);

// Where the controls of `screen` lie that the operator may tap while the keyboard is up, at any
// depth, shown and working: into `buttons` every button but the group frames (push buttons, the
// keyboard button, radios and check boxes, owner-drawn or not), into `controls` the other
// tappable controls (of lists and tables the rows they show), into `watched` what its pages tell
// the operator watches (WM_WATCHED_PARTS), into `labels` the text it shows on labels (read, not
// tapped: the keyboard may cover them, the line that names the typed parameter not).
void TappablesOf(ui::Window* screen, std::vector<draw::Rect>* buttons, std::vector<draw::Rect>* controls,
                 std::vector<draw::Rect>* watched, std::vector<draw::Rect>* labels) {
  std::vector<ui::Window*> parents{screen};
  for (size_t i = 0; i < parents.size(); ++i) {
    if (dynamic_cast<ui::Dialog*>(parents[i]))
      parents[i]->SendMessage(WM_WATCHED_PARTS, 0, reinterpret_cast<ui::LParam>(watched));
    for (ui::Window* c : parents[i]->Children()) {
      if (!c->IsWindowVisible()) continue;
      parents.push_back(c);
      if (IsTextLabel(c)) labels->push_back(c->GetWindowRect());
      if (!c->IsWindowEnabled()) continue;
      if (auto* b = dynamic_cast<ui::Button*>(c)) {
        if (b->Kind() != ui::BS_GROUPBOX) buttons->push_back(c->GetWindowRect());
      } else if (IsTappableControl(c)) {
        if (const draw::Rect part = TappedPart(c); !part.IsEmpty()) controls->push_back(part);
      }
    }
  }
}

// A field the keys typed on the keyboard go into.
bool IsTypedField(const ui::Window* c) {
  return dynamic_cast<const ui::Edit*>(c) || dynamic_cast<const ui::ComboBox*>(c) ||
         dynamic_cast<const ui::IpAddress*>(c) || dynamic_cast<const ui::DateTimePicker*>(c);
}

// A static that shows words or numbers (not a picture, a frame, an owner-drawn face or a sign
// such as the "+" between two fields).
bool IsTextLabel(ui::Window* w) {
  if (!dynamic_cast<ui::Static*>(w)) return false;
  const std::string text = w->GetWindowText();
  if (std::none_of(text.begin(), text.end(),
                   [](char ch) { return std::isalnum(static_cast<unsigned char>(ch)) || (ch & 0x80); }))
    return false;
  const uint32_t kind = w->GetStyle() & ui::SS_TYPEMASK;
  return kind == ui::SS_LEFT || kind == ui::SS_CENTER || kind == ui::SS_RIGHT || kind == ui::SS_SIMPLE ||
         kind == ui::SS_LEFTNOWORDWRAP;
}

// What tells which parameter `field` takes, among the labels of its own page: the caption of its
// row (the label nearest to its left at its height) and the head of its column (the label nearest
// above it across its width). A limit typed into the row beside the one meant reads the same
// unit; only these say it is the wrong one.
std::vector<draw::Rect> FieldCaptions(ui::Window* field, std::string* which) {
  ui::Window* page = field ? field->GetParent() : nullptr;
  if (!page) return {};
  const draw::Rect f = field->GetWindowRect();
  // A label inside a group frame that does not hold the field belongs to that frame's rows: the
  // debug page's "Injector" beside the test count, across the frame's line, says nothing of it.
  std::vector<draw::Rect> otherFrames;
  for (ui::Window* c : page->Children()) {
    auto* b = dynamic_cast<ui::Button*>(c);
    if (!b || b->Kind() != ui::BS_GROUPBOX || !c->IsWindowVisible()) continue;
    const draw::Rect r = c->GetWindowRect();
    if (r.Intersect(f) != f) otherFrames.push_back(r);
  }
  ui::Window *row = nullptr, *head = nullptr;
  draw::Rect rowRect, headRect;
  for (ui::Window* c : page->Children()) {
    if (c == field || !c->IsWindowVisible() || !IsTextLabel(c)) continue;
    const draw::Rect r = c->GetWindowRect();
    if (r.IsEmpty()) continue;
    if (std::any_of(otherFrames.begin(), otherFrames.end(), [&](const draw::Rect& o) { return o.Intersect(r) == r; }))
      continue;
    if (r.right <= f.left && r.top < f.bottom && r.bottom > f.top && (!row || r.right > rowRect.right)) {
      row = c;
      rowRect = r;
    }
    if (r.bottom <= f.top && r.left < f.right && r.right > f.left && (!head || r.bottom > headRect.bottom)) {
      head = c;
      headRect = r;
    }
  }
  std::vector<draw::Rect> out;
  which->clear();
  for (ui::Window* c : {row, head}) {
    if (!c) continue;
    out.push_back(c == row ? rowRect : headRect);
    if (!which->empty()) *which += "  ";
    *which += c->GetWindowText();
  }
  return out;
}

}  // namespace

draw::Point OnScreenKeyboardPlace(draw::Size display, draw::Size keyboard, const draw::Rect& field,
                                  const std::vector<draw::Rect>& buttons, const std::vector<draw::Rect>& controls,
                                  const std::vector<draw::Rect>& watched, const std::vector<draw::Rect>& captions) {
  const int centre = std::max(0, (display.cx - keyboard.cx) / 2), right = std::max(0, display.cx - keyboard.cx);
  const int bottom = std::max(0, display.cy - keyboard.cy);
  std::vector<draw::Point> places{{centre, bottom}, {centre, 0}, {0, bottom}, {right, bottom}, {0, 0}, {right, 0}};
  for (int y = bottom - 1; y > 0; --y)
    for (int x : {centre, 0, right}) places.emplace_back(x, y);
  // Against the edges of what is kept free: a free place slid left until it meets the display's
  // edge or one of them, then up alike, is one of these.
  std::vector<int> xs{0, right}, ys{0, bottom};
  auto edges = [&](const draw::Rect& r) {
    if (r.IsEmpty()) return;
    xs.push_back(r.right);
    xs.push_back(r.left - keyboard.cx);
    ys.push_back(r.bottom);
    ys.push_back(r.top - keyboard.cy);
  };
  edges(field);
  for (const draw::Rect& l : captions) edges(l);
  for (const draw::Rect& v : watched) edges(v);
  for (const draw::Rect& b : buttons) edges(b);
  for (const draw::Rect& o : controls) edges(o);
  auto onDisplay = [](std::vector<int>& v, int last) {
    v.erase(std::remove_if(v.begin(), v.end(), [last](int p) { return p < 0 || p > last; }), v.end());
    std::sort(v.begin(), v.end());
    v.erase(std::unique(v.begin(), v.end()), v.end());
  };
  onDisplay(xs, right);
  onDisplay(ys, bottom);
  for (auto y = ys.rbegin(); y != ys.rend(); ++y)
    for (int x : xs) places.emplace_back(x, *y);
  // What a place covers: the field's area first, then how much of what the operator watches,
  // then how much of the field's captions (where they must be covered, a line says them), then
  // the number of buttons, then the number of the other controls and how much of them (other
  // static text costs nothing).
  using Cost = std::array<long, 6>;
  auto cost = [&](draw::Point at) {
    const draw::Rect r = draw::Rect::FromSize(at.x, at.y, keyboard.cx, keyboard.cy);
    Cost c{Overlap(r, field), 0, 0, 0, 0, 0};
    for (const draw::Rect& v : watched) c[1] += Overlap(r, v);
    for (const draw::Rect& l : captions) c[2] += Overlap(r, l);
    for (const draw::Rect& b : buttons) c[3] += Overlap(r, b) > 0 ? 1 : 0;
    for (const draw::Rect& o : controls) {
      const long area = Overlap(r, o);
      c[4] += area > 0 ? 1 : 0;
      c[5] += area;
    }
    return c;
  };
  draw::Point best = places.front();
  Cost least = cost(best);
  for (const draw::Point& at : places) {
    if (least == Cost{}) break;
    const Cost c = cost(at);
    if (c < least) {
      least = c;
      best = at;
    }
  }
  return best;
}

draw::Rect OnScreenKeyboardLinePlace(draw::Size display, draw::Size line, const draw::Rect& keyboard,
                                     const draw::Rect& field, const std::vector<draw::Rect>& watched,
                                     const std::vector<draw::Rect>& kept) {
  const int w = std::min(display.cx, line.cx), h = std::min(display.cy, line.cy);
  const int lastX = std::max(0, display.cx - w), lastY = std::max(0, display.cy - h);
  std::vector<draw::Point> places;
  const auto add = [&](int x, int y) { places.emplace_back(std::clamp(x, 0, lastX), std::clamp(y, 0, lastY)); };
  // Beside the field first (above, below, to its right and left), then next to the keyboard.
  add(field.left, field.top - h);
  add(field.left, field.bottom);
  add(field.right - w, field.top - h);
  add(field.right - w, field.bottom);
  add(field.right, field.top);
  add(field.left - w, field.top);
  add(field.left, keyboard.top - h);
  add(field.left, keyboard.bottom);
  // Then every place against the edges of what is kept free: a free place slid left until it
  // meets the display's edge or one of them, then up alike, is one of these.
  std::vector<int> xs{0, lastX}, ys{0, lastY};
  const auto edges = [&](const draw::Rect& r) {
    if (r.IsEmpty()) return;
    for (int x : {r.right, r.left - w})
      if (x >= 0 && x <= lastX) xs.push_back(x);
    for (int y : {r.bottom, r.top - h})
      if (y >= 0 && y <= lastY) ys.push_back(y);
  };
  edges(keyboard);
  edges(field);
  for (const draw::Rect& r : watched) edges(r);
  for (const draw::Rect& r : kept) edges(r);
  for (std::vector<int>* v : {&xs, &ys}) {
    std::sort(v->begin(), v->end());
    v->erase(std::unique(v->begin(), v->end()), v->end());
  }
  for (int y : ys)
    for (int x : xs) places.emplace_back(x, y);
  // What a place covers: the keyboard and the field, then what the operator watches, then how
  // many of the controls and labels and how much of them; then how far it lies from the field,
  // by its edge and then by its middle.
  using Cost = std::array<long, 6>;
  const auto cost = [&](draw::Point at) {
    const draw::Rect r = draw::Rect::FromSize(at.x, at.y, w, h);
    Cost c{Overlap(r, keyboard) + Overlap(r, field), 0, 0, 0, 0, 0};
    for (const draw::Rect& v : watched) c[1] += Overlap(r, v);
    for (const draw::Rect& o : kept) {
      const long area = Overlap(r, o);
      c[2] += area > 0 ? 1 : 0;
      c[3] += area;
    }
    c[4] = std::max({0, field.left - r.right, r.left - field.right}) +
           std::max({0, field.top - r.bottom, r.top - field.bottom});
    const draw::Point mid = r.Center(), fieldMid = field.Center();
    c[5] = std::abs(mid.x - fieldMid.x) + std::abs(mid.y - fieldMid.y);
    return c;
  };
  draw::Point best = places.front();
  Cost least = cost(best);
  for (const draw::Point& at : places)
    if (const Cost c = cost(at); c < least) {
      least = c;
      best = at;
    }
  return draw::Rect::FromSize(best.x, best.y, w, h);
}

void SetOnScreenKeyboardWindows(const OnScreenKeyboardWindows* windows) {
  Keyboard& k = State();
  std::lock_guard<std::mutex> held(k.lock);
  StopWaiter(k);
  k.windows = windows ? windows : &kDisplayWindows;
}

int ShowOnScreenKeyboard() {
  Keyboard& k = State();
  ui::Window* field = GiveFocusBack();
  const draw::Rect fieldRect = field ? field->GetWindowRect() : draw::Rect();
  ui::Window* screen = field ? field->GetTopLevel() : ui::Window::GetActiveWindow();
  std::vector<draw::Rect> buttons, controls, watched, labels;
  if (screen) TappablesOf(screen, &buttons, &controls, &watched, &labels);
  std::string which;
  const std::vector<draw::Rect> captions = FieldCaptions(field, &which);
  const std::vector<std::string> titles = Titles();
  std::unique_lock<std::mutex> held(k.lock);
  StopWaiter(k);
  const OnScreenKeyboardWindows& w = *k.windows;
  const draw::Size display = ui::GetScreenSize();

  // Shown already: a second tap takes it away, unless it lies over the field now in use (the
  // operator went on to another one), where it moves out of the way.
  draw::Rect where;
  bool shown = false;
  const std::string present = FindWindow(w, titles, &where, &shown);
  if (!present.empty() && shown && (fieldRect.IsEmpty() || where.Intersect(fieldRect).IsEmpty())) {
    k.wanted = false;
    DropWatch(k);
    w.hide(present);
    return 1;
  }

  k.wanted = true;
  k.display = display;
  k.field = fieldRect;
  k.buttons = buttons;
  k.controls = controls;
  k.watched = watched;
  k.captions = captions;
  k.labels = labels;
  k.which = which;
  k.named = field ? field->Handle() : 0;
  k.placed = {};
  k.covering = {};
  WatchScreen(k, screen);
  for (const std::string& t : titles) {
    if (RaiseForeignWindow(t.c_str())) {
      NoteCovering(k, Place(w, t, display, fieldRect, buttons, controls, watched, captions));
      return 1;
    }
  }
  // Not there: started, unless the one started before is still opening its window.
  if (!(k.running && k.running->load())) {
    const std::string program = sys::ProgramDir() + kOnScreenKeyboardProgram;
    const sys::ShellCommand cmd = sys::ResolveShellOpen(program);
    std::string error = cmd.error;
    auto running = std::make_shared<std::atomic<bool>>(true);
    int pid = 0;
    if (cmd.argv.empty() || !sys::StartDetached(cmd.argv, &error, &pid, [running] { running->store(false); })) {
      k.wanted = false;
      DropWatch(k);
      held.unlock();
      sys::DebugOutput("on-screen keyboard: " + error);
      ui::MessageBox(nullptr, NotAvailableText(AppSettings.LanguageIndex), "", ui::MB_ICONINFORMATION);
      return 1;
    }
    k.pid = pid;
    k.running = running;
  }
  std::thread(WaitAndPlace, titles, k.waiting).detach();
  return 1;
}

void HideOnScreenKeyboard() {
  Keyboard& k = State();
  const std::vector<std::string> titles = Titles();
  std::lock_guard<std::mutex> held(k.lock);
  if (!k.wanted) return;
  // A keyboard still opening its window is taken off the display by the wait when it comes.
  k.wanted = false;
  k.covering = {};
  if (k.watch) ui::PostMessageTo(k.watch, kWhichMessage);
  const std::string present = FindWindow(*k.windows, titles, nullptr, nullptr);
  if (!present.empty()) k.windows->hide(present);
}

void EndOnScreenKeyboard() {
  Keyboard& k = State();
  std::unique_lock<std::mutex> held(k.lock);
  k.wanted = false;
  StopWaiter(k);
  DropWatch(k);
  std::shared_ptr<std::atomic<bool>> running = std::move(k.running);
  const int pid = k.pid;
  k.pid = 0;
  held.unlock();
  if (!running || !running->load() || pid <= 0) return;
  sys::EndDetached(pid);
  // A keyboard that does not go when asked is made to.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  while (running->load() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  if (running->load()) sys::EndDetached(pid, true);
}
