/*
 * Carries the window objects of the framework: creation and destruction, geometry, showing and
 * activation, focus and capture, painting hooks, message dispatch, timers, dialog-item helpers and
 * the window's own scroll bars. Each window enters the shared context's handle map when created
 * and leaves it when destroyed, and lookups go through FromHandle, so a stale handle finds
 * nothing. A public operation called from another thread after start-up is re-run on the UI thread
 * through the marshal macros. Changes to text, layout and visibility take fresh values from one
 * global counter, which other code compares to see what changed. Messages enter through
 * SendMessage, are unpacked by WindowProc into the On* handlers, and otherwise fall to
 * DefWindowProc for text, font, close, erase and paint.
 */
#include "platform/ui/window.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>

#include "platform/sys/clock.h"
#include "platform/ui/app.h"
#include "platform/ui/detail/context.h"
#include "platform/ui/detail/window_access.h"
#include "platform/ui/focus_history.h"
#include "platform/ui/window_class.h"

namespace ui {

using namespace detail;

// Operations called on another thread are carried out on the UI thread.
#define UI_MARSHAL_VOID(call)                   \
  if (IsInitialized() && !IsUiThread()) {       \
    RunOnUiThread([&] { call; });               \
    return;                                     \
  }
// Same as the void form, but the lambda writes the call's result into r_, which is returned once
// RunOnUiThread comes back; the type must be default-constructible. Before the framework starts,
// calls run directly on the calling thread.
#define UI_MARSHAL_RET(type, call)              \
  if (IsInitialized() && !IsUiThread()) {       \
    type r_{};                                  \
    RunOnUiThread([&] { r_ = call; });          \
    return r_;                                  \
  }

// A fixed palette for the COLOR_* indices; any index not listed gets one shared fallback colour
// rather than an error.
Color SysColor(int index) {
  switch (index) {
    case COLOR_WINDOW: return RGB(255, 255, 255);
    case COLOR_WINDOWTEXT: return RGB(0, 0, 0);
    case COLOR_HIGHLIGHT: return RGB(0, 84, 166);
    case COLOR_HIGHLIGHTTEXT: return RGB(255, 255, 255);
    case COLOR_BTNFACE: return RGB(236, 233, 216);
    case COLOR_BTNSHADOW: return RGB(172, 168, 153);
    case COLOR_GRAYTEXT: return RGB(172, 168, 153);
    case COLOR_BTNTEXT: return RGB(0, 0, 0);
    case COLOR_BTNHIGHLIGHT: return RGB(255, 255, 255);
    case COLOR_3DDKSHADOW: return RGB(113, 111, 100);
    case COLOR_3DLIGHT: return RGB(241, 239, 226);
    case COLOR_ACTIVECAPTION: return RGB(0, 84, 227);
    case COLOR_INACTIVECAPTION: return RGB(122, 150, 223);
    case COLOR_CAPTIONTEXT: return RGB(255, 255, 255);
    default: return RGB(192, 192, 192);
  }
}

// Built once on first use and shared by every window that has no font of its own (see GetFont).
const draw::Font& DefaultFont() {
  static const draw::Font f("MS Sans Serif", -11);
  return f;
}

Window::Window() = default;

namespace {
// Unique values for the children's stamps, so that a window made at a destroyed one's address
// never meets that one's value.
std::atomic<uint64_t>& LastStamp() {
  // One counter for all stamp kinds, so stamps from different fields can be compared for order: a
  // larger value was taken later.
  static std::atomic<uint64_t> last{0};
  return last;
}
}  // namespace

uint64_t detail::NextStamp() { return ++LastStamp(); }
uint64_t detail::LatestStamp() { return LastStamp().load(); }

void Window::ChildLayoutChanged() {
  if (!parent_) return;
  // A layout change also counts as a text change: both of the parent's stamps take the same new
  // value, so code watching only childText_ still sees it.
  parent_->childLayout_ = parent_->childText_ = NextStamp();
}

void Window::ChildTextChanged() {
  if (parent_) parent_->childText_ = NextStamp();
}

Window::~Window() {
  // Marshalled because destruction sends messages and edits shared lists that only the UI thread
  // touches.
  if (handle_) {
    // A window object deleted on another thread is taken down on the UI thread.
    if (IsInitialized() && !IsUiThread()) RunOnUiThread([this] { DestroyInternal(); });
    else DestroyInternal();
  }
  // The object may be queued for deferred deletion (auto-delete); taking it out leaves the list
  // with no address of an object that is gone.
  auto& pd = Ctx().pendingDelete;
  pd.erase(std::remove(pd.begin(), pd.end(), this), pd.end());
}

Window* Window::FromHandle(WindowHandle h) {
  if (!h) return nullptr;
  auto& c = Ctx();
  // Locked because other threads look handles up (the marshal checks, SendMessage from a helper
  // thread). Handle 0 never maps to a window.
  std::lock_guard<std::mutex> g(c.handleMu);
  auto it = c.handles.find(h);
  return it == c.handles.end() ? nullptr : it->second;
}

bool Window::Create(const std::string& className, const std::string& text, uint32_t style, const Rect& rect,
                    Window* parentOrOwner, int id, uint32_t exStyle) {
  UI_MARSHAL_RET(bool, Create(className, text, style, rect, parentOrOwner, id, exStyle));
  // A second Create on a live object fails; a child needs a live parent, while a top-level window
  // may have no owner.
  if (!IsInitialized() || handle_) return false;
  if ((style & WS_CHILD) && (!parentOrOwner || !parentOrOwner->IsWindow())) return false;
  auto& c = Ctx();
  {
    std::lock_guard<std::mutex> g(c.handleMu);
    // Handles come from a counter and are never handed out twice, so a queued message for a
    // destroyed window finds nothing.
    handle_ = c.nextHandle++;
    c.handles[handle_] = this;
  }
  className_ = className;
  classStyle_ = ClassStyleOf(className);
  style_ = style;
  exStyle_ = exStyle;
  id_ = id;
  text_ = text;
  textStamp_ = NextStamp();
  // Only a window created visible gets a shown stamp and the press that led to it; one created
  // hidden gets them when first shown.
  shownStamp_ = (style & WS_VISIBLE) ? NextStamp() : 0;
  shownBy_ = (style & WS_VISIBLE) ? CurrentPress() : 0;
  rect_ = rect.Normalized();
  destroying_ = false;
  if (style & WS_CHILD) {
    parent_ = parentOrOwner;
    owner_ = nullptr;
    // Appended at the end of the siblings, which is the top of their z-order (SetWindowPos puts
    // Bottom at the front).
    parent_->children_.push_back(this);
    ChildLayoutChanged();
  } else {
    parent_ = nullptr;
    // The owner is always a top-level window: passing a control makes its top-level window the
    // owner.
    owner_ = parentOrOwner ? parentOrOwner->GetTopLevel() : nullptr;
    AddTopLevel(this);
  }
  const WindowHandle h = handle_;
  // A WM_CREATE handler returning -1 cancels creation. The handler may already have destroyed the
  // window itself, so the handle is looked up again before destroying.
  if (SafeCall(this, WM_CREATE, 0, 0) == -1) {
    if (FromHandle(h) == this) DestroyWindow();
    return false;
  }
  // Creation also fails when the handler destroyed the window (or gave its handle to another
  // object) while still reporting success.
  if (FromHandle(h) != this) return false;
  if (style_ & WS_VISIBLE) {
    Invalidate(true);
    if (!parent_) {
      // A new top-level window changes what is on the screen; a child only needs its own area
      // repainted.
      ScreenChanged();
      // A top-level window created visible becomes the active one, as if shown.
      if (!(exStyle_ & WS_EX_NOACTIVATE)) SetActiveWindow();
    }
  }
  return true;
}

void Window::DestroyWindow() {
  UI_MARSHAL_VOID(DestroyWindow());
  if (handle_) DestroyInternal();
}

void Window::DestroyInternal() {
  // destroying_ stops re-entry while handlers run (a WM_DESTROY handler or an owned window calling
  // back into this one).
  if (destroying_ || !handle_) return;
  destroying_ = true;
  auto& c = Ctx();
  // Owned top-level windows go first (a message box over its screen). One already on its way
  // out (this window goes as part of its end) finishes by itself, and one that owns this window
  // in turn (a box posted in another box's loop, each naming the other) outlives it: it stays
  // answerable. Each pass ends one window, so the loop ends.
  auto ownsThis = [this](const Window* t) {
    // Bounded: a chain of owners may run round in a ring.
    int steps = 0;
    // Walks this window's own owners (at most 64 steps) to see whether `t` is among them; such a
    // window is left alive by the loop below.
    for (const Window* o = owner_; o != nullptr && o != this && steps < 64; o = o->owner_, ++steps)
      if (o == t) return true;
    return false;
  };
  // After each destroyed window the scan restarts on a fresh copy, because the destruction edits
  // topLevels and can end other windows too.
  for (bool found = true; found;) {
    found = false;
    for (Window* t : std::vector<Window*>(c.topLevels)) {
      if (t != this && t->owner_ == this && t->handle_ && !t->destroying_ && !ownsThis(t)) {
        t->DestroyInternal();
        found = true;
        break;
      }
    }
  }
  // What still names this window as its owner outlives it: it names none from now on.
  for (Window* t : c.topLevels)
    if (t != this && t->owner_ == this) t->owner_ = nullptr;
  if ((style_ & WS_VISIBLE)) {
    // A shown, activating top-level window reports the area it leaves so that what lies beneath
    // counts as newly on the screen.
    if (!parent_ && shownStamp_ && !(exStyle_ & WS_EX_NOACTIVATE)) Uncovered(rect_);
    // A parent already being destroyed is not repainted, since it is going too.
    if (parent_ && parent_->handle_ && !parent_->destroying_) {
      Rect r = rect_;
      parent_->InvalidateRect(&r, true);
    } else if (!parent_) {
      ScreenChanged();
    }
  }
  // WM_DESTROY reaches this window before its children are taken down, so OnDestroy still finds
  // its controls.
  SafeCall(this, WM_DESTROY, 0, 0);
  // A copy is walked because each child removes itself from children_ as it goes.
  for (Window* ch : std::vector<Window*>(children_)) {
    if (ch->handle_) ch->DestroyInternal();
  }
  children_.clear();
  // The stamps move on so that watchers of this window's children see them gone.
  childLayout_ = childText_ = NextStamp();
  KillTimersOf(handle_);
  OnWindowDestroyed(this);
  if (parent_) {
    auto& sib = parent_->children_;
    sib.erase(std::remove(sib.begin(), sib.end(), this), sib.end());
    ChildLayoutChanged();
  } else {
    RemoveTopLevel(this);
  }
  {
    std::lock_guard<std::mutex> g(c.handleMu);
    c.handles.erase(handle_);
  }
  // handle_ is cleared only after the map entry goes; the object may be created again, since
  // destroying_ is reset too.
  handle_ = 0;
  backing_ = draw::Bitmap();
  destroying_ = false;
  // An auto-delete window is only queued here, not deleted, because the caller may still be
  // running one of its methods.
  if (autoDelete_) c.pendingDelete.push_back(this);
}

bool Window::SubclassDlgItem(int id, Window* parent) {
  UI_MARSHAL_RET(bool, SubclassDlgItem(id, parent));
  // This object must not have a handle of its own yet; `old` must be a direct child of `parent`
  // with that id.
  if (!parent || handle_) return false;
  Window* old = parent->GetDlgItem(id);
  if (!old || old == this) return false;
  auto& c = Ctx();
  handle_ = old->handle_;
  {
    std::lock_guard<std::mutex> g(c.handleMu);
    // From here the handle maps to this object, so every message for the control reaches the new
    // object.
    c.handles[handle_] = this;
  }
  className_ = old->className_;
  classStyle_ = old->classStyle_;
  style_ = old->style_;
  exStyle_ = old->exStyle_;
  id_ = old->id_;
  text_ = old->text_;
  // The text is unchanged but gets a fresh stamp, so watchers treat the control as newly written.
  textStamp_ = NextStamp();
  // On the screen since the window was shown, whatever object handles it now.
  shownStamp_ = old->shownStamp_;
  shownBy_ = old->shownBy_;
  rect_ = old->rect_;
  font_ = old->font_;
  parent_ = old->parent_;
  owner_ = old->owner_;
  children_ = std::move(old->children_);
  // The children's parent_ pointers move with them; otherwise they would point at the object that
  // gave up the handle.
  for (Window* ch : children_) ch->parent_ = this;
  invalid_ = old->invalid_;
  eraseNeeded_ = old->eraseNeeded_;
  trackFlags_ = old->trackFlags_;
  hoverMs_ = old->hoverMs_;
  userData_ = old->userData_;
  // Replaced in place, so the control keeps its position in the sibling z-order.
  std::replace(parent_->children_.begin(), parent_->children_.end(), old, this);
  ChildLayoutChanged();
  // Runs after the shared fields are copied, so the new object can take over class-specific state
  // from `old`.
  TakeOverState(*old);
  // With no handle, the old object's destructor will not destroy the window now owned by this one.
  old->handle_ = 0;
  old->children_.clear();
  old->parent_ = nullptr;
  if (old->autoDelete_) c.pendingDelete.push_back(old);
  // Called after the takeover, so the hook already sees the live handle and state.
  PreSubclassWindow();
  Invalidate(true);
  return true;
}

Window* Window::GetTopLevel() {
  Window* w = this;
  while (w->parent_) w = w->parent_;
  return w;
}

bool Window::IsChild(const Window* w) const {
  if (!w) return false;
  // True for descendants at any depth but not for the window itself.
  for (const Window* p = w->parent_; p; p = p->parent_) {
    if (p == this) return true;
  }
  return false;
}

Window* Window::GetDlgItem(int id) const {
  // Looks at direct children only, returning the first live one with that id.
  for (Window* ch : children_) {
    if (ch->id_ == id && ch->handle_) return ch;
  }
  return nullptr;
}

void Window::ModifyStyle(uint32_t remove, uint32_t add) {
  UI_MARSHAL_VOID(ModifyStyle(remove, add));
  // Adding WS_VISIBLE here stamps the window as shown, but does none of ShowWindow's other work
  // (WM_SHOWWINDOW, activation).
  if ((add & WS_VISIBLE) && !(style_ & WS_VISIBLE)) {
    shownStamp_ = NextStamp();
    shownBy_ = CurrentPress();
  }
  style_ = (style_ & ~remove) | add;
  ChildLayoutChanged();
  nonClientDirty_ = true;
  Invalidate(true);
}

void Window::ModifyStyleEx(uint32_t remove, uint32_t add) {
  UI_MARSHAL_VOID(ModifyStyleEx(remove, add));
  const bool wasTop = exStyle_ & WS_EX_TOPMOST;
  exStyle_ = (exStyle_ & ~remove) | add;
  // Only a top-level window whose topmost flag actually changed is raised again among the
  // top-level windows.
  if (!parent_ && wasTop != static_cast<bool>(exStyle_ & WS_EX_TOPMOST)) RaiseTopLevel(this);
}

// --- text and font ----------------------------------------------------------------------

void Window::SetWindowText(const std::string& text) {
  UI_MARSHAL_VOID(SetWindowText(text));
  // Before creation the text is just stored, and Create uses it as the initial text.
  if (!handle_) {
    text_ = text;
    return;
  }
  // Goes through WM_SETTEXT so a window class can intercept it; the pointer stays valid because
  // the send is synchronous on this thread.
  SendMessage(WM_SETTEXT, 0, reinterpret_cast<LParam>(text.c_str()));
}

void Window::OnSetText(const std::string& text) {
  // Setting the same text takes no stamp and causes no repaint.
  if (text_ == text) return;
  // A switch between empty and non-empty text counts as a layout change (for instance "" to "OK");
  // other edits only as a text change.
  const bool emptied = text_.empty() != text.empty();
  text_ = text;
  textStamp_ = NextStamp();
  if (emptied) ChildLayoutChanged();
  else ChildTextChanged();
  // A top-level window shows its text in the caption, so the non-client area must be painted
  // again.
  if (!parent_) nonClientDirty_ = true;
  Invalidate(true);
}

std::string Window::GetWindowText() const {
  UI_MARSHAL_RET(std::string, GetWindowText());
  if (!handle_) return text_;
  Window* self = const_cast<Window*>(this);
  // Asks through messages so classes that keep their text elsewhere answer. For "Hello": length 5,
  // a 6-byte buffer leaving room for the terminator, WM_GETTEXT copies 5, and the result is
  // resized to 5.
  const LResult len = self->SendMessage(WM_GETTEXTLENGTH);
  std::string buf(static_cast<size_t>(std::max<LResult>(len, 0)) + 1, '\0');
  const LResult n = self->SendMessage(WM_GETTEXT, buf.size(), reinterpret_cast<LParam>(buf.data()));
  // A negative or too-large count from a handler is clamped into 0..len.
  buf.resize(static_cast<size_t>(std::clamp<LResult>(n, 0, len)));
  return buf;
}

int Window::GetWindowTextLength() const { return static_cast<int>(GetWindowText().size()); }

void Window::SetFont(const draw::Font* font, bool redraw) {
  UI_MARSHAL_VOID(SetFont(font, redraw));
  if (!handle_) {
    // Before creation the font is copied into the window; a null font returns it to the default.
    if (font) font_ = *font; else font_.reset();
    return;
  }
  // The default WM_SETFONT handling copies the font, so the caller's object need not outlive the
  // call; lParam 1 asks for a repaint.
  SendMessage(WM_SETFONT, reinterpret_cast<WParam>(font), redraw ? 1 : 0);
}

const draw::Font* Window::GetFont() const { return font_ ? &*font_ : &DefaultFont(); }

// --- geometry ---------------------------------------------------------------------------

Rect Window::NonClientInsets() const {
  // The Rect is used as four inset widths (left, top, right, bottom), not as a rectangle.
  const int vbar = HasScrollBar(SB_VERT) ? kScrollBarSize : 0;
  const int hbar = HasScrollBar(SB_HORZ) ? kScrollBarSize : 0;
  // A child has no frame: only its own scroll bars take room, at the right and bottom.
  if (parent_) return Rect(0, 0, vbar, hbar);
  int border = 0, caption = 0;
  // All caption bits must be present. Example: a captioned window with a vertical bar has insets
  // (2, 22, 2 + kScrollBarSize, 2).
  if ((style_ & WS_CAPTION) == WS_CAPTION) {
    border = 2;
    caption = 20;
  } else if (style_ & WS_DLGFRAME) {
    border = 2;
  } else if (style_ & WS_BORDER) {
    border = 1;
  }
  return Rect(border, border + caption, border + vbar, border + hbar);
}

Point Window::ClientOrigin() const {
  const Rect in = NonClientInsets();
  Point p(rect_.left + in.left, rect_.top + in.top);
  // A child's rect_ lies in its parent's client coordinates, so the parents' origins are added up
  // to reach screen coordinates.
  if (parent_) {
    Point po = parent_->ClientOrigin();
    p.x += po.x;
    p.y += po.y;
  }
  return p;
}

Rect Window::GetWindowRect() const {
  // A top-level window's rect_ is already in screen coordinates.
  if (!parent_) return rect_;
  Point po = parent_->ClientOrigin();
  return rect_.Offset(po.x, po.y);
}

Rect Window::GetClientRect() const {
  const Rect in = NonClientInsets();
  // Clamped at zero for windows smaller than their frame. Example: a 200x100 captioned top-level
  // window has a 196x76 client area.
  return Rect(0, 0, std::max(0, rect_.Width() - in.left - in.right), std::max(0, rect_.Height() - in.top - in.bottom));
}

Point Window::ClientToScreen(Point p) const {
  Point o = ClientOrigin();
  return Point(p.x + o.x, p.y + o.y);
}

Point Window::ScreenToClient(Point p) const {
  Point o = ClientOrigin();
  return Point(p.x - o.x, p.y - o.y);
}

Rect Window::ClientToScreen(const Rect& r) const {
  Point o = ClientOrigin();
  return r.Offset(o.x, o.y);
}

Rect Window::ScreenToClient(const Rect& r) const {
  Point o = ClientOrigin();
  return r.Offset(-o.x, -o.y);
}

void Window::MoveWindow(int x, int y, int width, int height, bool repaint) {
  UI_MARSHAL_VOID(MoveWindow(x, y, width, height, repaint));
  // The repaint flag is passed on as SWP_NOREDRAW, which this SetWindowPos does not read.
  SetWindowPos(ZOrder::Keep, x, y, width, height, SWP_NOZORDER | (repaint ? 0u : unsigned{SWP_NOREDRAW}));
}

bool Window::SetWindowPos(ZOrder z, int x, int y, int cx, int cy, unsigned flags) {
  UI_MARSHAL_RET(bool, SetWindowPos(z, x, y, cx, cy, flags));
  if (!handle_) return false;
  const Rect old = rect_;
  Rect nr = rect_;
  // SWP_NOMOVE keeps the old corner and SWP_NOSIZE the old size; a negative size becomes 0.
  if (!(flags & SWP_NOMOVE)) nr = Rect::FromSize(x, y, nr.Width(), nr.Height());
  if (!(flags & SWP_NOSIZE)) nr = Rect::FromSize(nr.left, nr.top, std::max(0, cx), std::max(0, cy));
  const bool moved = nr.left != old.left || nr.top != old.top;
  const bool sized = nr.Width() != old.Width() || nr.Height() != old.Height();
  if (moved || sized) {
    // The old area is invalidated in the parent before rect_ changes, so what the window leaves
    // gets repainted; the new area follows below.
    if (parent_ && (style_ & WS_VISIBLE)) {
      Rect r = old;
      parent_->InvalidateRect(&r, true);
    }
    rect_ = nr;
    ChildLayoutChanged();
    // A top-level window's backing bitmap is dropped on a resize so that a new one of the right
    // size is made.
    if (sized && !parent_) backing_ = draw::Bitmap();
    if (style_ & WS_VISIBLE) {
      nonClientDirty_ = true;
      if (parent_) {
        Rect r = nr;
        parent_->InvalidateRect(&r, true);
      }
      Invalidate(true);
      if (!parent_) ScreenChanged();
    }
    // WM_MOVE carries the client origin in screen coordinates, for children too.
    if (moved) SendMessage(WM_MOVE, 0, MakePointLParam(ClientOrigin().x, ClientOrigin().y));
    if (sized) {
      Rect cr = GetClientRect();
      // WM_SIZE carries the client size, not the outer size.
      SendMessage(WM_SIZE, SIZE_RESTORED, static_cast<LParam>(MakeLong(cr.Width(), cr.Height())));
    }
  }
  if (!(flags & SWP_NOZORDER) && z != ZOrder::Keep) {
    if (!parent_) {
      // For top-level windows TopMost and NoTopMost also set or clear the topmost flag; index 0 of
      // topLevels is the bottom.
      if (z == ZOrder::TopMost) exStyle_ |= WS_EX_TOPMOST;
      if (z == ZOrder::NoTopMost) exStyle_ &= ~WS_EX_TOPMOST;
      auto& tl = Ctx().topLevels;
      if (z == ZOrder::Bottom) {
        tl.erase(std::remove(tl.begin(), tl.end(), this), tl.end());
        tl.insert(tl.begin(), this);
        ScreenChanged();
      } else {
        RaiseTopLevel(this);
      }
    } else {
      auto& sib = parent_->children_;
      sib.erase(std::remove(sib.begin(), sib.end(), this), sib.end());
      // Among siblings the end of the list is the top of the z-order.
      if (z == ZOrder::Bottom) sib.insert(sib.begin(), this); else sib.push_back(this);
      ChildLayoutChanged();
      Invalidate(true);
    }
  }
  // Showing or hiding runs last, after the new position and z-order are in place.
  if (flags & SWP_SHOWWINDOW) ShowWindow((flags & SWP_NOACTIVATE) ? SW_SHOWNA : SW_SHOW);
  if (flags & SWP_HIDEWINDOW) ShowWindow(SW_HIDE);
  return true;
}

void Window::CenterWindow(Window* alternateOwner) {
  UI_MARSHAL_VOID(CenterWindow(alternateOwner));
  Rect area;
  // A child centers in its parent's client area; a top-level window over the given or owning
  // window when that is visible, otherwise on the screen.
  Window* over = alternateOwner ? alternateOwner : (parent_ ? parent_ : owner_);
  if (parent_) {
    area = parent_->GetClientRect();
  } else if (over && over->IsWindowVisible()) {
    area = over->GetWindowRect();
  } else {
    const Size s = GetScreenSize();
    area = Rect(0, 0, s.cx, s.cy);
  }
  // Example: an 800x600 screen and a 200x100 window give x = 300, y = 250; odd leftovers are
  // dropped by the integer division.
  const int x = area.left + (area.Width() - rect_.Width()) / 2;
  const int y = area.top + (area.Height() - rect_.Height()) / 2;
  SetWindowPos(ZOrder::Keep, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
}

// --- states -----------------------------------------------------------------------------

bool Window::ShowWindow(int cmd) {
  UI_MARSHAL_RET(bool, ShowWindow(cmd));
  if (!handle_) return false;
  // Returns whether the window was visible before, as the Win32 call does.
  const bool was = style_ & WS_VISIBLE;
  const bool show = cmd != SW_HIDE;
  if (was != show) {
    if (show) style_ |= WS_VISIBLE; else style_ &= ~WS_VISIBLE;
    // A window shown without taking activation (a tip over what lies beneath, handing the
    // presses on to it) is not something new to tap.
    if (show && cmd != SW_SHOWNA && cmd != SW_SHOWNOACTIVATE) {
      shownStamp_ = NextStamp();
      shownBy_ = CurrentPress();
    }
    // A screen or box that goes uncovers what lies beneath: that comes on the screen too.
    if (!show && !parent_ && shownStamp_ && !(exStyle_ & WS_EX_NOACTIVATE)) Uncovered(rect_);
    // WM_SHOWWINDOW is sent after the style changes, so the handler sees the new state.
    ChildLayoutChanged();
    SendMessage(WM_SHOWWINDOW, show ? 1 : 0, 0);
    // The handler may destroy the window; nothing further is done on it then.
    if (!handle_) return was;
    if (parent_) {
      Rect r = rect_;
      parent_->InvalidateRect(&r, true);
      if (show) Invalidate(true);
      if (!show) {
        // A hidden window keeps neither the focus nor the capture.
        auto& c = Ctx();
        Window* f = FromHandle(c.focus);
        // The focus goes to the top-level window when it sat on this window or one of its
        // controls.
        if (f && (f == this || IsChild(f))) parent_->GetTopLevel()->SetFocus();
      }
    } else {
      nonClientDirty_ = true;
      if (show) Invalidate(true);
      ScreenChanged();
    }
  }
  if (!parent_) {
    // Raising and activating happen even when the window was already visible, so showing again
    // brings it forward.
    if (show && cmd != SW_SHOWNA && cmd != SW_SHOWNOACTIVATE) {
      RaiseTopLevel(this);
      SetActiveWindow();
    } else if (!show && Ctx().active == handle_) {
      // Activate the next visible, enabled top-level window.
      auto tl = Ctx().topLevels;
      // Searched from the top of the z-order down; when none is visible and enabled, no window is
      // active.
      for (auto it = tl.rbegin(); it != tl.rend(); ++it) {
        if (*it != this && (*it)->IsWindowVisible() && (*it)->IsWindowEnabled()) {
          (*it)->SetActiveWindow();
          return was;
        }
      }
      Ctx().active = 0;
    }
  }
  return was;
}

bool Window::IsWindowVisible() const {
  if (!handle_) return false;
  // Visible only if this window and every ancestor have WS_VISIBLE set.
  for (const Window* w = this; w; w = w->parent_) {
    if (!(w->style_ & WS_VISIBLE)) return false;
  }
  return true;
}

bool Window::EnableWindow(bool enable) {
  UI_MARSHAL_RET(bool, EnableWindow(enable));
  if (!handle_) return false;
  // The result is the previous disabled state: true when the window was disabled before the call.
  const bool wasDisabled = style_ & WS_DISABLED;
  // Nothing happens, and no WM_ENABLE is sent, when the state already matches.
  if (wasDisabled == !enable) return wasDisabled;
  if (enable) style_ &= ~WS_DISABLED; else style_ |= WS_DISABLED;
  if (!enable) {
    // A disabled window takes no input: the mouse it or one of its controls held (a press
    // whose release a modal screen will swallow) is let go now, not left behind.
    Window* holder = GetCapture();
    if (holder && (holder == this || IsChild(holder))) ReleaseCapture();
  }
  SendMessage(WM_ENABLE, enable ? 1 : 0, 0);
  Invalidate(true);
  return wasDisabled;
}

void Window::BringWindowToTop() {
  UI_MARSHAL_VOID(BringWindowToTop());
  if (!handle_) return;
  if (!parent_) {
    RaiseTopLevel(this);
    SetActiveWindow();
  } else {
    // A child is raised only among its siblings, without moving or resizing.
    SetWindowPos(ZOrder::Top, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  }
}

Window* Window::GetActiveWindow() { return FromHandle(Ctx().active); }

void Window::SetActiveWindow() {
  UI_MARSHAL_VOID(SetActiveWindow());
  if (!handle_) return;
  // Activation always lands on the top-level window, whichever control it is called on.
  Window* top = GetTopLevel();
  auto& c = Ctx();
  if (c.active == top->handle_) return;
  Window* old = FromHandle(c.active);
  c.active = top->handle_;
  if (old) {
    old->nonClientDirty_ = true;
    old->Invalidate(false);
    // The old window hears of it first; if its handler activates some other window, this
    // activation is abandoned.
    SafeCall(old, WM_ACTIVATE, WA_INACTIVE, static_cast<LParam>(top->handle_));
  }
  if (FromHandle(c.active) != top) return;
  top->nonClientDirty_ = true;
  SafeCall(top, WM_ACTIVATE, WA_ACTIVE, old ? static_cast<LParam>(old->Handle()) : 0);
  // Give the focus back to the control that had it when the window was last active.
  Window* f = FromHandle(c.focus);
  // The focus is restored only when it is not already inside this top-level window; the remembered
  // control must still be visible and enabled, else the top-level window takes the focus.
  if (!f || f->GetTopLevel() != top) {
    Window* last = FromHandle(top->lastFocus_);
    if (last && last->GetTopLevel() == top && last->IsWindowVisible() && last->IsWindowEnabled()) {
      last->SetFocus();
    } else if (FromHandle(c.focus) == nullptr || FromHandle(c.focus)->GetTopLevel() != top) {
      top->SetFocus();
    }
  }
  ScreenChanged();
}

// --- painting ---------------------------------------------------------------------------

namespace {
void InvalidateTree(Window* w, const Rect& r, bool erase) {
  WindowAccess::Invalidate(w, r, erase);
}
}  // namespace

void Window::Invalidate(bool erase) { InvalidateRect(nullptr, erase); }

void Window::InvalidateRect(const Rect* rect, bool erase) {
  UI_MARSHAL_VOID(InvalidateRect(rect, erase));
  if (!handle_) return;
  const Rect cr = GetClientRect();
  // The area is in client coordinates and clipped to the client rect; a null rect means the whole
  // client area, and an empty result does nothing.
  const Rect r = rect ? rect->Intersect(cr) : cr;
  if (r.IsEmpty()) return;
  InvalidateTree(this, r, erase);
}

void Window::ValidateRect(const Rect* rect) {
  // Only a rect that covers the whole invalid area clears it; a rect covering part of it leaves
  // the area unchanged.
  if (!rect || rect->Intersect(invalid_) == invalid_) {
    invalid_ = Rect();
    eraseNeeded_ = false;
  }
}

bool Window::GetUpdateRect(Rect* rect) const {
  if (rect) *rect = invalid_;
  // Returns whether anything is waiting to be painted.
  return !invalid_.IsEmpty();
}

void Window::UpdateWindow() {
  UI_MARSHAL_VOID(UpdateWindow());
  PaintAndCompose(true);
}

std::unique_ptr<draw::DC> Window::GetDC() {
  // Painting contexts are handed out only on the UI thread and only for a live window.
  if (!handle_ || !IsUiThread()) return nullptr;
  return WindowAccess::ClientDC(this);
}

bool Window::OnEraseBkgnd(draw::DC& dc) {
  // Children draw no background by default but still report it erased; top-level windows fill with
  // the face colour.
  if (parent_) return true;
  dc.FillSolidRect(GetClientRect(), SysColor(COLOR_BTNFACE));
  return true;
}

void Window::PaintNonClient(draw::DC& dc) {
  const Rect in = NonClientInsets();
  // A window with no left or top inset (a child) has no frame to paint.
  if (in.left == 0 && in.top == 0) return;
  // Non-client painting uses window coordinates, with the origin at the outer corner.
  const Rect all(0, 0, rect_.Width(), rect_.Height());
  dc.FillSolidRect(Rect(all.left, all.top, all.right, in.top), SysColor(COLOR_BTNFACE));
  dc.FillSolidRect(Rect(all.left, all.bottom - in.bottom, all.right, all.bottom), SysColor(COLOR_BTNFACE));
  dc.FillSolidRect(Rect(all.left, all.top, in.left, all.bottom), SysColor(COLOR_BTNFACE));
  dc.FillSolidRect(Rect(all.right - in.right, all.top, all.right, all.bottom), SysColor(COLOR_BTNFACE));
  dc.FrameRect(all, draw::Brush::Solid(SysColor(COLOR_3DDKSHADOW)));
  if ((style_ & WS_CAPTION) == WS_CAPTION) {
    const bool active = Ctx().active == handle_;
    // The caption band begins below the top border, using the border width as its top edge, and
    // reaches down to the client area.
    Rect cap(in.left, in.left, all.right - in.right, in.top);
    dc.FillSolidRect(cap, SysColor(active ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION));
    draw::Font f("Arial", -13, draw::kFontWeightBold);
    draw::Font oldf = dc.SelectFont(f);
    dc.SetBkMode(draw::BkMode::Transparent);
    dc.SetTextColor(SysColor(COLOR_CAPTIONTEXT));
    Rect tr = cap;
    // The caption text starts 6 pixels in from the band's left edge.
    tr.left += 6;
    dc.DrawText(text_, &tr, draw::kDtLeft | draw::kDtVCenter | draw::kDtSingleLine | draw::kDtNoPrefix | draw::kDtEndEllipsis);
    dc.SelectFont(oldf);
  }
}

// --- messages ---------------------------------------------------------------------------

LResult Window::SendMessage(uint32_t msg, WParam w, LParam l) {
  // The handle is read once; a destroyed window answers 0 to everything.
  const WindowHandle h = handle_;
  if (!h) return 0;
  // From another thread the message goes to the UI thread by handle.
  if (!IsUiThread()) return SendMessageTo(h, msg, w, l);
  return SafeCall(this, msg, w, l);
}

bool Window::PostMessage(uint32_t msg, WParam w, LParam l) { return PostMessageTo(handle_, msg, w, l); }

LResult Window::SendDlgItemMessage(int id, uint32_t msg, WParam w, LParam l) {
  UI_MARSHAL_RET(LResult, SendDlgItemMessage(id, msg, w, l));
  Window* item = GetDlgItem(id);
  // 0 when there is no control with that id.
  return item ? item->SendMessage(msg, w, l) : 0;
}

bool Window::PreTranslateMessage(Message&) { return false; }

const draw::Brush* Window::OnCtlColor(draw::DC&, Window*, int) { return nullptr; }

void Window::OnDrawItem(int, DrawItemInfo&) {}

bool Window::OnMouseWheel(unsigned flags, int delta, Point screenPt) {
  // Unhandled wheel turns go up to the parent.
  if (parent_) return parent_->SendMessage(WM_MOUSEWHEEL, MakeWParam(flags, static_cast<unsigned>(delta) & 0xFFFF),
                                           MakePointLParam(screenPt.x, screenPt.y)) != 0;
  return false;
}

void Window::OnClose() { DestroyWindow(); }

void Window::OnSysCommand(uint32_t cmd, LParam) {
  // The low four bits of the command are ignored, so variants of SC_CLOSE all close.
  if ((cmd & 0xFFF0) == SC_CLOSE) SendMessage(WM_CLOSE);
}

LResult Window::DefWindowProc(uint32_t msg, WParam w, LParam l) {
  switch (msg) {
    case WM_SETTEXT:
      OnSetText(l ? reinterpret_cast<const char*>(l) : "");
      return 1;
    case WM_GETTEXT: {
      // A null buffer or one of size 0 gets nothing; otherwise at most size-1 bytes are copied and
      // the buffer is always terminated.
      if (!l || w == 0) return 0;
      const size_t n = std::min<size_t>(text_.size(), w - 1);
      std::memcpy(reinterpret_cast<char*>(l), text_.data(), n);
      reinterpret_cast<char*>(l)[n] = '\0';
      return static_cast<LResult>(n);
    }
    case WM_GETTEXTLENGTH:
      return static_cast<LResult>(text_.size());
    case WM_SETFONT:
      // The font is copied into the window, so wParam only has to live for the call.
      if (w) font_ = *reinterpret_cast<const draw::Font*>(w); else font_.reset();
      ChildLayoutChanged();
      OnFontChanged();
      if (l) Invalidate(true);
      return 0;
    case WM_GETFONT:
      return reinterpret_cast<LResult>(GetFont());
    case WM_CLOSE:
      OnClose();
      return 0;
    case WM_ERASEBKGND:
      return OnEraseBkgnd(*reinterpret_cast<draw::DC*>(w)) ? 1 : 0;
    case WM_PAINT:
      OnPaint(*reinterpret_cast<draw::DC*>(w));
      return 0;
    default:
      return 0;
  }
}

LResult Window::WindowProc(uint32_t msg, WParam w, LParam l) {
  switch (msg) {
    case WM_CREATE: return OnCreate();
    case WM_DESTROY: OnDestroy(); return 0;
    case WM_ERASEBKGND: return OnEraseBkgnd(*reinterpret_cast<draw::DC*>(w)) ? 1 : 0;
    case WM_PAINT: OnPaint(*reinterpret_cast<draw::DC*>(w)); return 0;
    case WM_TIMER: OnTimer(w); return 0;
    // The notification code is read as a signed 16-bit value from the high word; the result is 0
    // when OnCommand handled it.
    case WM_COMMAND: return OnCommand(static_cast<int>(LoWord(w)), static_cast<int>(static_cast<int16_t>(HiWord(w))),
                                      FromHandle(static_cast<WindowHandle>(l))) ? 0 : 1;
    case WM_NOTIFY: return OnNotify(static_cast<int>(w), reinterpret_cast<NotifyHeader*>(l));
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
      // The control type is the message's offset from WM_CTLCOLORMSGBOX, the same offset
      // QueryCtlColor adds when sending.
      return reinterpret_cast<LResult>(OnCtlColor(*reinterpret_cast<draw::DC*>(w), FromHandle(static_cast<WindowHandle>(l)),
                                                  static_cast<int>(msg - WM_CTLCOLORMSGBOX)));
    // Owner-draw reports 1 (drawn) whatever OnDrawItem did.
    case WM_DRAWITEM: OnDrawItem(static_cast<int>(w), *reinterpret_cast<DrawItemInfo*>(l)); return 1;
    case WM_LBUTTONDOWN: OnLButtonDown(static_cast<unsigned>(w), PointFromLParam(l)); return 0;
    case WM_LBUTTONUP: OnLButtonUp(static_cast<unsigned>(w), PointFromLParam(l)); return 0;
    case WM_LBUTTONDBLCLK: OnLButtonDblClk(static_cast<unsigned>(w), PointFromLParam(l)); return 0;
    case WM_RBUTTONDOWN: OnRButtonDown(static_cast<unsigned>(w), PointFromLParam(l)); return 0;
    case WM_RBUTTONUP: OnRButtonUp(static_cast<unsigned>(w), PointFromLParam(l)); return 0;
    case WM_MOUSEMOVE: OnMouseMove(static_cast<unsigned>(w), PointFromLParam(l)); return 0;
    case WM_MOUSEWHEEL:
      return OnMouseWheel(LoWord(w), static_cast<int16_t>(HiWord(w)), PointFromLParam(l)) ? 1 : 0;
    case WM_MOUSEHOVER: OnMouseHover(static_cast<unsigned>(w), PointFromLParam(l)); return 0;
    case WM_MOUSELEAVE: OnMouseLeave(); return 0;
    case WM_KEYDOWN: OnKeyDown(static_cast<unsigned>(w), LoWord(static_cast<uintptr_t>(l)), HiWord(static_cast<uintptr_t>(l))); return 0;
    case WM_KEYUP: OnKeyUp(static_cast<unsigned>(w), LoWord(static_cast<uintptr_t>(l)), HiWord(static_cast<uintptr_t>(l))); return 0;
    case WM_CHAR: OnChar(static_cast<unsigned>(w), LoWord(static_cast<uintptr_t>(l)), HiWord(static_cast<uintptr_t>(l))); return 0;
    case WM_SYSKEYDOWN: OnSysKeyDown(static_cast<unsigned>(w), LoWord(static_cast<uintptr_t>(l)), HiWord(static_cast<uintptr_t>(l))); return 0;
    case WM_SETFOCUS: OnSetFocus(FromHandle(static_cast<WindowHandle>(w))); return 0;
    case WM_KILLFOCUS: OnKillFocus(FromHandle(static_cast<WindowHandle>(w))); return 0;
    case WM_CAPTURECHANGED: OnCaptureChanged(FromHandle(static_cast<WindowHandle>(l))); return 0;
    case WM_SIZE: OnSize(static_cast<int>(w), LoWord(static_cast<uintptr_t>(l)), HiWord(static_cast<uintptr_t>(l))); return 0;
    case WM_MOVE: {
      Point p = PointFromLParam(l);
      OnMove(p.x, p.y);
      return 0;
    }
    case WM_SHOWWINDOW: OnShowWindow(w != 0); return 0;
    case WM_ENABLE: OnEnable(w != 0); return 0;
    case WM_ACTIVATE: OnActivate(static_cast<int>(LoWord(w)), FromHandle(static_cast<WindowHandle>(l))); return 0;
    case WM_SYSCOMMAND: OnSysCommand(static_cast<uint32_t>(w), l); return 0;
    case WM_HSCROLL: OnHScroll(static_cast<int>(LoWord(w)), static_cast<int16_t>(HiWord(w)), FromHandle(static_cast<WindowHandle>(l))); return 0;
    case WM_VSCROLL: OnVScroll(static_cast<int>(LoWord(w)), static_cast<int16_t>(HiWord(w)), FromHandle(static_cast<WindowHandle>(l))); return 0;
    default: return DefWindowProc(msg, w, l);
  }
}

const draw::Brush* Window::QueryCtlColor(draw::DC& dc, int ctlType) {
  static const draw::Brush kFace = draw::Brush::Solid(SysColor(COLOR_BTNFACE));
  static const draw::Brush kWindow = draw::Brush::Solid(SysColor(COLOR_WINDOW));
  // Edit and list-box controls get the window colour; every other type gets the face colour.
  const bool white = ctlType == CTLCOLOR_EDIT || ctlType == CTLCOLOR_LISTBOX;
  dc.SetTextColor(IsWindowEnabled() ? SysColor(COLOR_WINDOWTEXT) : SysColor(COLOR_GRAYTEXT));
  dc.SetBkColor(white ? SysColor(COLOR_WINDOW) : SysColor(COLOR_BTNFACE));
  dc.SetBkMode(draw::BkMode::Opaque);
  // The control's own answer comes first, then its parent's WM_CTLCOLOR* reply, then the shared
  // default brush.
  const draw::Brush* b = CtlColorReflect(dc, ctlType);
  if (!b && parent_) {
    b = reinterpret_cast<const draw::Brush*>(
        parent_->SendMessage(WM_CTLCOLORMSGBOX + static_cast<uint32_t>(ctlType), reinterpret_cast<WParam>(&dc),
                             static_cast<LParam>(handle_)));
  }
  return b ? b : (white ? &kWindow : &kFace);
}

void Window::NotifyParent(int code) {
  if (!handle_) return;
  const WindowHandle me = handle_;
  // A reflection handler that consumed the code, or that destroyed the window, keeps the parent
  // from hearing of it.
  if (ReflectNotification(code) || FromHandle(me) != this) return;
  if (!parent_) return;
  parent_->SendMessage(WM_COMMAND, MakeWParam(static_cast<unsigned>(id_), static_cast<unsigned>(code)),
                       static_cast<LParam>(handle_));
}

// --- timers -----------------------------------------------------------------------------

uintptr_t Window::SetTimer(uintptr_t id, unsigned elapseMs) {
  UI_MARSHAL_RET(uintptr_t, SetTimer(id, elapseMs));
  if (!handle_) return 0;
  auto& c = Ctx();
  if (id == 0) {
    // An id of 0 picks a free one from 0x7F00 upward; the scan restarts until no timer of this
    // window uses it.
    id = 0x7F00;
    for (bool used = true; used;) {
      used = false;
      for (auto& t : c.timers) {
        if (t.hwnd == handle_ && t.id == id) {
          used = true;
          ++id;
        }
      }
    }
  }
  // Periods below 1 ms become 1 ms; due times follow sys::Clock, so under the manual clock only
  // advancing that clock fires them.
  const int64_t period = std::max<int64_t>(1, elapseMs);
  const int64_t due = sys::Clock::TickMs() + period;
  // Setting an id again restarts it with the new period, rather than adding a second timer.
  for (auto& t : c.timers) {
    if (t.hwnd == handle_ && t.id == id) {
      t.period = period;
      t.due = due;
      Wake();
      return id;
    }
  }
  c.timers.push_back(Timer{handle_, id, period, due});
  // The loop is woken so it reckons the next due time afresh.
  Wake();
  return id;
}

bool Window::KillTimer(uintptr_t id) {
  UI_MARSHAL_RET(bool, KillTimer(id));
  auto& t = Ctx().timers;
  const size_t before = t.size();
  const WindowHandle h = handle_;
  t.erase(std::remove_if(t.begin(), t.end(), [&](const Timer& x) { return x.hwnd == h && x.id == id; }), t.end());
  // True only when a timer was removed.
  return t.size() != before;
}

// --- focus and capture ------------------------------------------------------------------

Window* Window::SetFocus() {
  UI_MARSHAL_RET(Window*, SetFocus());
  auto& c = Ctx();
  Window* old = FromHandle(c.focus);
  // Refocusing the window that already has the focus sends nothing.
  if (!handle_ || old == this) return old;
  Window* top = GetTopLevel();
  // Focusing a control in a visible top-level window that is not active makes it active, without
  // WM_ACTIVATE.
  if (c.active != top->handle_ && top->IsWindowVisible()) {
    c.active = top->handle_;
    ScreenChanged();
  }
  const WindowHandle me = handle_;
  c.previousFocus = c.focus;
  c.focus = me;
  // Remembered on the top-level window, for SetActiveWindow to restore later.
  top->lastFocus_ = me;
  if (old) SafeCall(old, WM_KILLFOCUS, me, 0);
  // WM_SETFOCUS goes out only if the WM_KILLFOCUS handler neither moved the focus elsewhere nor
  // destroyed this window.
  if (c.focus == me && FromHandle(me) == this) SafeCall(this, WM_SETFOCUS, old ? old->Handle() : 0, 0);
  return old;
}

Window* Window::GetFocus() { return FromHandle(Ctx().focus); }

Window* PreviousFocus() { return Window::FromHandle(Ctx().previousFocus); }

Window* Window::SetCapture() {
  UI_MARSHAL_RET(Window*, SetCapture());
  auto& c = Ctx();
  Window* old = FromHandle(c.capture);
  if (!handle_) return old;
  c.capture = handle_;
  // No WM_CAPTURECHANGED when the window takes the capture again or none was held.
  if (old && old != this) SafeCall(old, WM_CAPTURECHANGED, 0, static_cast<LParam>(handle_));
  return old;
}

Window* Window::GetCapture() { return FromHandle(Ctx().capture); }

void Window::ReleaseCapture() {
  if (IsInitialized() && !IsUiThread()) {
    RunOnUiThread([] { ReleaseCapture(); });
    return;
  }
  auto& c = Ctx();
  Window* old = FromHandle(c.capture);
  // A scroll-bar drag lives on the capture and ends with it.
  if (c.ncTrackWnd == c.capture) c.ncTrackWnd = 0;
  c.capture = 0;
  if (old) SafeCall(old, WM_CAPTURECHANGED, 0, 0);
}

bool Window::TrackMouseEvent(unsigned flags, unsigned hoverMs) {
  UI_MARSHAL_RET(bool, TrackMouseEvent(flags, hoverMs));
  if (!handle_) return false;
  auto& c = Ctx();
  if (flags & TME_CANCEL) {
    // TME_CANCEL clears only the bits passed with it.
    trackFlags_ &= ~flags;
    return true;
  }
  // HOVER_DEFAULT means 400 ms.
  hoverMs_ = hoverMs == HOVER_DEFAULT ? 400 : hoverMs;
  // Leave at once when the pointer is not over the window any more.
  if (c.mouseOver != handle_) {
    // Posted, not sent, so the caller finishes before WM_MOUSELEAVE arrives.
    if (flags & TME_LEAVE) PostMessage(WM_MOUSELEAVE);
    return true;
  }
  trackFlags_ |= flags & (TME_HOVER | TME_LEAVE);
  // Hover is timed from now on sys::Clock.
  if (flags & TME_HOVER) c.hoverStart = sys::Clock::TickMs();
  return true;
}

// --- dialog items -----------------------------------------------------------------------

void Window::SetDlgItemText(int id, const std::string& text) {
  UI_MARSHAL_VOID(SetDlgItemText(id, text));
  if (Window* w = GetDlgItem(id)) w->SetWindowText(text);
}

std::string Window::GetDlgItemText(int id) const {
  UI_MARSHAL_RET(std::string, GetDlgItemText(id));
  Window* w = GetDlgItem(id);
  return w ? w->GetWindowText() : std::string();
}

void Window::SetDlgItemInt(int id, long value, bool isSigned) {
  // With isSigned false the value is printed as unsigned, so -1 comes out as the largest unsigned
  // long.
  SetDlgItemText(id, isSigned ? std::to_string(value) : std::to_string(static_cast<unsigned long>(value)));
}

long Window::GetDlgItemInt(int id, bool* ok, bool isSigned) const {
  const std::string t = GetDlgItemText(id);
  const char* s = t.c_str();
  while (*s == ' ') ++s;
  char* end = nullptr;
  long v = std::strtol(s, &end, 10);
  // In unsigned mode a negative number is refused.
  bool good = end != s && (isSigned || v >= 0);
  while (good && *end == ' ') ++end;
  if (good && *end != '\0') good = false;
  if (ok) *ok = good;
  return good ? v : 0;
}

void Window::CheckDlgButton(int id, int check) { SendDlgItemMessage(id, BM_SETCHECK, static_cast<WParam>(check)); }

int Window::IsDlgButtonChecked(int id) const {
  return static_cast<int>(const_cast<Window*>(this)->SendDlgItemMessage(id, BM_GETCHECK));
}

void Window::CheckRadioButton(int firstId, int lastId, int checkId) {
  // The range is inclusive; ids with no control are skipped, and every other button but checkId is
  // cleared.
  for (int id = firstId; id <= lastId; ++id) {
    if (GetDlgItem(id)) CheckDlgButton(id, id == checkId ? BST_CHECKED : BST_UNCHECKED);
  }
}

int Window::GetCheckedRadioButton(int firstId, int lastId) const {
  for (int id = firstId; id <= lastId; ++id) {
    // The first checked button in the range wins; 0 when none is checked.
    if (GetDlgItem(id) && IsDlgButtonChecked(id) == BST_CHECKED) return id;
  }
  return 0;
}

}  // namespace ui

namespace ui {

// --- the window's own scroll bars ------------------------------------------------------

bool Window::HasScrollBar(int bar) const {
  if (bar != SB_HORZ && bar != SB_VERT) return false;
  // The bar counts only when the class draws the window's own bars and the style bit is set.
  return UsesWindowScrollBars() && (style_ & (bar == SB_VERT ? WS_VSCROLL : WS_HSCROLL));
}

namespace {
void BarsChanged(Window* w, bool sizeChanged) {
  if (!w->IsWindow()) return;
  // A bar appearing or going changes the client size, so WM_SIZE is sent again with the new size.
  if (sizeChanged) {
    const Rect cr = w->GetClientRect();
    w->SendMessage(WM_SIZE, SIZE_RESTORED, static_cast<LParam>(MakeLong(cr.Width(), cr.Height())));
    w->Invalidate(true);
  }
  WindowAccess::MarkBarsDirty(w);
}
}  // namespace

int Window::SetScrollPos(int bar, int pos, bool redraw) {
  UI_MARSHAL_RET(int, SetScrollPos(bar, pos, redraw));
  if (bar != SB_HORZ && bar != SB_VERT) return 0;
  BarState& b = bars_[bar];
  const int old = b.pos;
  // The largest position leaves one full page in view. Example: min 0, max 99, page 10 gives 90,
  // so asking for 95 sets 90.
  const int hi = b.page > 0 ? std::max(b.min, b.max - static_cast<int>(b.page) + 1) : b.max;
  // Returns the old position, not the new one.
  b.pos = std::clamp(pos, b.min, std::max(b.min, hi));
  if (redraw) BarsChanged(this, false);
  return old;
}

int Window::GetScrollPos(int bar) const { return (bar == SB_HORZ || bar == SB_VERT) ? bars_[bar].pos : 0; }

void Window::SetScrollRange(int bar, int minPos, int maxPos, bool redraw) {
  ScrollInfo si;
  si.mask = SIF_RANGE;
  si.min = minPos;
  si.max = maxPos;
  SetScrollInfo(bar, si, redraw);
}

void Window::GetScrollRange(int bar, int* minPos, int* maxPos) const {
  if (bar != SB_HORZ && bar != SB_VERT) return;
  if (minPos) *minPos = bars_[bar].min;
  if (maxPos) *maxPos = bars_[bar].max;
}

int Window::SetScrollInfo(int bar, const ScrollInfo& info, bool redraw) {
  UI_MARSHAL_RET(int, SetScrollInfo(bar, info, redraw));
  if (bar != SB_HORZ && bar != SB_VERT) return 0;
  BarState& b = bars_[bar];
  if (info.mask & SIF_RANGE) {
    b.min = info.min;
    // max is never taken below min.
    b.max = std::max(info.min, info.max);
  }
  if (info.mask & SIF_PAGE) b.page = info.page;
  if (info.mask & SIF_POS) b.pos = info.pos;
  const int hi = b.page > 0 ? std::max(b.min, b.max - static_cast<int>(b.page) + 1) : b.max;
  // The position is clamped again after every call, since a new range or page can leave the old
  // one out of bounds.
  b.pos = std::clamp(b.pos, b.min, hi);
  // A bar with nothing to scroll goes away, unless asked to stay.
  if ((info.mask & (SIF_RANGE | SIF_PAGE)) && !(info.mask & SIF_DISABLENOSCROLL)) {
    // A bar is needed only when the range is not empty and one page does not cover it: min 0, max
    // 99 with page 100 hides it, page 50 shows it.
    const bool needed = b.max > b.min && (b.page == 0 || static_cast<int>(b.page) <= b.max - b.min);
    const uint32_t bit = bar == SB_VERT ? WS_VSCROLL : WS_HSCROLL;
    if (needed != static_cast<bool>(style_ & bit)) {
      style_ = needed ? (style_ | bit) : (style_ & ~bit);
      ChildLayoutChanged();
      BarsChanged(this, true);
      // The early return skips the plain redraw, since BarsChanged with a size change has already
      // invalidated the window.
      return b.pos;
    }
  }
  if (redraw) BarsChanged(this, false);
  return b.pos;
}

bool Window::GetScrollInfo(int bar, ScrollInfo& info) const {
  if (bar != SB_HORZ && bar != SB_VERT) return false;
  const BarState& b = bars_[bar];
  if (info.mask & SIF_RANGE) {
    info.min = b.min;
    info.max = b.max;
  }
  if (info.mask & SIF_PAGE) info.page = b.page;
  if (info.mask & SIF_POS) info.pos = b.pos;
  // Only the fields named in info.mask are filled; the others keep what the caller put there.
  if (info.mask & SIF_TRACKPOS) info.trackPos = b.trackPos;
  return true;
}

void Window::ShowScrollBar(int bar, bool show) {
  UI_MARSHAL_VOID(ShowScrollBar(bar, show));
  uint32_t bits = 0;
  // SB_BOTH sets or clears both bits; any other bar value changes nothing.
  if (bar == SB_HORZ || bar == SB_BOTH) bits |= WS_HSCROLL;
  if (bar == SB_VERT || bar == SB_BOTH) bits |= WS_VSCROLL;
  const uint32_t old = style_;
  style_ = show ? (style_ | bits) : (style_ & ~bits);
  if (old != style_) {
    ChildLayoutChanged();
    BarsChanged(this, true);
  }
}

// Walks every descendant depth first, each window before its own children, and stops as soon as
// `fn` returns false.
void EnumChildWindows(Window* parent, const std::function<bool(Window*)>& fn) {
  if (!parent) return;
  struct Walk {
    static bool Go(Window* w, const std::function<bool(Window*)>& f) {
      // Each child list is copied first, so `fn` may add or destroy windows while the walk goes
      // on.
      for (Window* ch : std::vector<Window*>(w->Children())) {
        if (!f(ch)) return false;
        if (!Go(ch, f)) return false;
      }
      return true;
    }
  };
  Walk::Go(parent, fn);
}

}  // namespace ui
