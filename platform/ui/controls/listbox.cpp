/*
 * Keeps a list of items (text, a data value, a selected flag) with a current index `cur_` and a
 * first shown index `top_`, for a plain list control or, when `combo_` is set, for a combo box's
 * drop-down. Each call that changes items or selection first offers itself to `ForwardToUiThread`,
 * which reruns it on the UI thread and hands back its result. `WindowProc` maps the list messages
 * onto the same methods. Painting stacks items of `ItemHeight` from `top_` down, drawing them
 * itself or through `DrawItem`, and adds a drawn scroll bar when the items overflow. In combo mode
 * `cur_` follows the pointer and keys without selection flags or parent notifications, and picks
 * and cancels go to `combo_`.
 */
#include <algorithm>
#include <cctype>

#include "platform/ui/controls/controls.h"
#include "platform/ui/keys.h"

namespace ui {

namespace {
// Pixel width of the list's own drawn scroll bar: taken off item rectangles, hit-tested in
// OnLButtonDown and painted in OnPaint.
constexpr int kScrollWidth = 16;

// Compares byte by byte after tolower; the unsigned char cast keeps bytes above 127 out of
// tolower's undefined negative range.
bool LessNoCase(const std::string& a, const std::string& b) {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) < std::tolower(static_cast<unsigned char>(y));
  });
}
// Equal when neither orders before the other, so "Abc" and "aBC" are equal.
bool EqualNoCase(const std::string& a, const std::string& b) { return !LessNoCase(a, b) && !LessNoCase(b, a); }
// A shorter string never matches, so "ab" has no prefix "abc"; an empty prefix matches every item.
bool PrefixNoCase(const std::string& s, const std::string& p) {
  return s.size() >= p.size() && EqualNoCase(s.substr(0, p.size()), p);
}
}  // namespace

// Only another ListBox gives up its items, current and top index; for any other window nothing
// changes.
void ListBox::TakeOverState(Window& from) {
  if (auto* l = dynamic_cast<ListBox*>(&from)) {
    items_ = l->items_;
    cur_ = l->cur_;
    top_ = l->top_;
  }
}

int ListBox::ItemHeight() const {
  // One measuring DC per thread, reused; the font is selected on each call because each list may
  // have its own.
  static thread_local draw::DC dc;
  dc.SelectFont(*GetFont());
  // Text height plus 2, at least 8, so the divisions by item height elsewhere never divide by
  // zero.
  return std::max(8, dc.GetTextMetrics().height + 2);
}

// At least 1 even when the client area is shorter than one item; e.g. height 100 with items of 18
// gives 5.
int ListBox::VisibleCount() const { return std::max(1, GetClientRect().Height() / ItemHeight()); }

bool ListBox::HasOwnBar() const {
  return (GetStyle() & WS_VSCROLL) && static_cast<int>(items_.size()) > VisibleCount();
}

int ListBox::AddString(const std::string& text) {
  {
    int r = 0;
    // Off the UI thread the lambda runs this same call there and `r` brings back its result; on
    // it, the work goes on below.
    if (ForwardToUiThread([&] { r = AddString(text); })) return r;
  }
  // A combo's list ignores LBS_SORT and keeps insertion order.
  const bool sorted = combo_ ? false : (GetStyle() & LBS_SORT);
  int index = static_cast<int>(items_.size());
  if (sorted) {
    // Walks to the first item that sorts after `text`, so a text equal ignoring case goes after
    // its equals: "b" into ["A","B","c"] lands at 2.
    index = 0;
    while (index < static_cast<int>(items_.size()) && !LessNoCase(text, items_[static_cast<size_t>(index)].text)) ++index;
  }
  items_.insert(items_.begin() + index, Item{text, 0, false});
  // Keeps `cur_` on the same item when one is inserted at or before it; -1 stays -1.
  if (cur_ >= index) ++cur_;
  Invalidate(true);
  return index;
}

int ListBox::InsertString(int index, const std::string& text) {
  {
    int r = 0;
    if (ForwardToUiThread([&] { r = InsertString(index, text); })) return r;
  }
  // Any index out of range, -1 included, appends.
  if (index < 0 || index > static_cast<int>(items_.size())) index = static_cast<int>(items_.size());
  items_.insert(items_.begin() + index, Item{text, 0, false});
  if (cur_ >= index) ++cur_;
  Invalidate(true);
  return index;
}

int ListBox::DeleteString(int index) {
  {
    int r = 0;
    if (ForwardToUiThread([&] { r = DeleteString(index); })) return r;
  }
  if (index < 0 || index >= static_cast<int>(items_.size())) return static_cast<int>(LB_ERR);
  items_.erase(items_.begin() + index);
  // Deleting the current item leaves none current; a later current item moves down one.
  if (cur_ == index) cur_ = -1;
  else if (cur_ > index) --cur_;
  // Keeps `top_` within 0..count-1, and at 0 once the list is empty.
  top_ = std::clamp(top_, 0, std::max(0, static_cast<int>(items_.size()) - 1));
  Invalidate(true);
  // Returns the count left, or LB_ERR for a bad index.
  return static_cast<int>(items_.size());
}

void ListBox::ResetContent() {
  if (ForwardToUiThread([&] { ResetContent(); })) return;
  items_.clear();
  cur_ = -1;
  top_ = 0;
  Invalidate(true);
}

int ListBox::SetCurSel(int index) {
  {
    int r = 0;
    if (ForwardToUiThread([&] { r = SetCurSel(index); })) return r;
  }
  // -1 or any bad index clears the current item and every selection flag, and returns LB_ERR even
  // for -1.
  if (index < -1 || index >= static_cast<int>(items_.size())) {
    cur_ = -1;
    for (auto& it : items_) it.selected = false;
    Invalidate(true);
    return static_cast<int>(LB_ERR);
  }
  // No notification for a selection made by the program.
  Select(index, false);
  return index;
}

void ListBox::Select(int index, bool notify) {
  // In single-selection styles choosing an item clears all others; in the multi styles a choice
  // toggles that one item.
  const bool multi = GetStyle() & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL);
  if (!multi) {
    for (auto& it : items_) it.selected = false;
  }
  cur_ = index;
  if (index >= 0) {
    if (multi) items_[static_cast<size_t>(index)].selected = !items_[static_cast<size_t>(index)].selected;
    else items_[static_cast<size_t>(index)].selected = true;
    EnsureVisible(index);
  }
  Invalidate(true);
  // The parent hears only when asked, with LBS_NOTIFY, and never in combo mode.
  if (notify && (GetStyle() & LBS_NOTIFY) && !combo_) NotifyParent(LBN_SELCHANGE);
}

// Scrolls as little as needed: with 5 visible and `top_` 0, index 7 makes `top_` 3, showing items
// 3 to 7.
void ListBox::EnsureVisible(int index) {
  const int vis = VisibleCount();
  if (index < top_) top_ = index;
  else if (index >= top_ + vis) top_ = index - vis + 1;
  top_ = std::max(0, top_);
}

std::string ListBox::GetText(int index) const {
  if (index < 0 || index >= static_cast<int>(items_.size())) return {};
  return items_[static_cast<size_t>(index)].text;
}

int ListBox::FindStringExact(int start, const std::string& text) const {
  const int n = static_cast<int>(items_.size());
  // Searches from the item after `start`, wrapping, so `start` itself is checked last: with 4
  // items and start 2 the order is 3, 0, 1, 2; start -1 begins at 0. An empty list gives LB_ERR.
  for (int k = 1; k <= n; ++k) {
    const int i = (start + k + n) % n;
    if (EqualNoCase(items_[static_cast<size_t>(i)].text, text)) return i;
  }
  return static_cast<int>(LB_ERR);
}

int ListBox::FindString(int start, const std::string& prefix) const {
  const int n = static_cast<int>(items_.size());
  // Same wrapping order as FindStringExact, but matching a leading part.
  for (int k = 1; k <= n; ++k) {
    const int i = (start + k + n) % n;
    if (PrefixNoCase(items_[static_cast<size_t>(i)].text, prefix)) return i;
  }
  return static_cast<int>(LB_ERR);
}

uintptr_t ListBox::GetItemData(int index) const {
  if (index < 0 || index >= static_cast<int>(items_.size())) return static_cast<uintptr_t>(LB_ERR);
  return items_[static_cast<size_t>(index)].data;
}

int ListBox::SetItemData(int index, uintptr_t data) {
  if (index < 0 || index >= static_cast<int>(items_.size())) return static_cast<int>(LB_ERR);
  items_[static_cast<size_t>(index)].data = data;
  return 0;
}

int ListBox::GetSel(int index) const {
  if (index < 0 || index >= static_cast<int>(items_.size())) return static_cast<int>(LB_ERR);
  return items_[static_cast<size_t>(index)].selected ? 1 : 0;
}

int ListBox::SetSel(int index, bool select) {
  {
    int r = 0;
    if (ForwardToUiThread([&] { r = SetSel(index, select); })) return r;
  }
  // -1 sets or clears every item at once; `cur_` is left as it was.
  if (index == -1) {
    for (auto& it : items_) it.selected = select;
  } else if (index >= 0 && index < static_cast<int>(items_.size())) {
    items_[static_cast<size_t>(index)].selected = select;
  } else {
    return static_cast<int>(LB_ERR);
  }
  Invalidate(true);
  return 0;
}

int ListBox::GetSelCount() const {
  return static_cast<int>(std::count_if(items_.begin(), items_.end(), [](const Item& i) { return i.selected; }));
}

void ListBox::SetTopIndex(int index) {
  // Lets the last item be the top one, unlike the wheel and the bar, which stop at count minus
  // visible.
  top_ = std::clamp(index, 0, std::max(0, static_cast<int>(items_.size()) - 1));
  Invalidate(true);
}

Rect ListBox::GetItemRect(int index) const {
  const int h = ItemHeight();
  Rect rc = GetClientRect();
  if (GetStyle() & WS_BORDER) rc = rc.Inflate(-1, -1);
  if (HasOwnBar()) rc.right -= kScrollWidth;
  // Positions are relative to `top_`, so items above it get rectangles above the client area.
  return Rect(rc.left, rc.top + (index - top_) * h, rc.right, rc.top + (index - top_ + 1) * h);
}

int ListBox::ItemFromPoint(Point pt) const {
  const int h = ItemHeight();
  const int top = (GetStyle() & WS_BORDER) ? 1 : 0;
  // Example: items 18 high, `top_` 2, a border, y 40 gives 2 + 39/18 = 4. The `pt.y < top` test is
  // needed because division rounds toward zero, which would put y 0 on item `top_`.
  const int i = top_ + (pt.y - top) / h;
  if (pt.y < top || i < 0 || i >= static_cast<int>(items_.size())) return -1;
  return i;
}

void ListBox::DrawItem(DrawItemInfo& info) {
  // A combo's items are drawn by the combo; otherwise the parent gets WM_DRAWITEM with the control
  // id and a pointer to `info`.
  Window* target = combo_ ? static_cast<Window*>(combo_) : GetParent();
  if (combo_) {
    combo_->DrawItem(info);
    return;
  }
  if (target) target->SendMessage(WM_DRAWITEM, static_cast<WParam>(GetDlgCtrlID()), reinterpret_cast<LParam>(&info));
}

LResult ListBox::WindowProc(uint32_t msg, WParam w, LParam l) {
  // wParam read as a signed int so -1 passes through as -1.
  const int iw = static_cast<int>(static_cast<intptr_t>(w));
  switch (msg) {
    // A null lParam stands for an empty text here and in the find messages.
    case LB_ADDSTRING: return AddString(l ? reinterpret_cast<const char*>(l) : "");
    case LB_INSERTSTRING: return InsertString(iw, l ? reinterpret_cast<const char*>(l) : "");
    case LB_DELETESTRING: return DeleteString(iw);
    case LB_RESETCONTENT: ResetContent(); return 0;
    case LB_SETCURSEL: return SetCurSel(iw);
    case LB_GETCURSEL: return cur_;
    case LB_GETCOUNT: return GetCount();
    case LB_GETTEXT:
      if (iw < 0 || iw >= GetCount()) return LB_ERR;
      // lParam here is a `std::string*`, not a character buffer; the length is returned either
      // way.
      if (l) *reinterpret_cast<std::string*>(l) = GetText(iw);
      return static_cast<LResult>(GetText(iw).size());
    case LB_GETTEXTLEN: return iw < 0 || iw >= GetCount() ? LB_ERR : static_cast<LResult>(GetText(iw).size());
    case LB_GETITEMDATA: return static_cast<LResult>(GetItemData(iw));
    case LB_SETITEMDATA: return SetItemData(iw, static_cast<uintptr_t>(l));
    // LB_SETSEL takes the index from lParam and the select flag from wParam.
    case LB_SETSEL: return SetSel(static_cast<int>(l), w != 0);
    case LB_GETSEL: return GetSel(iw);
    case LB_GETSELCOUNT: return GetSelCount();
    case LB_SETTOPINDEX: SetTopIndex(iw); return 0;
    case LB_GETTOPINDEX: return top_;
    case LB_FINDSTRING: return FindString(iw, l ? reinterpret_cast<const char*>(l) : "");
    // Keeps arrow keys and typed characters for the list instead of dialog navigation.
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case LB_FINDSTRINGEXACT: return FindStringExact(iw, l ? reinterpret_cast<const char*>(l) : "");
    default: return Window::WindowProc(msg, w, l);
  }
}

void ListBox::OnLButtonDown(unsigned, Point pt) {
  // A combo's list never takes the focus.
  if (!combo_ && GetFocus() != this) SetFocus();
  const Rect rc = GetClientRect();
  if (HasOwnBar() && pt.x >= rc.right - kScrollWidth) {
    // The bar: the upper half pages up, the lower half down.
    const int vis = VisibleCount();
    // Pages by the visible count; down stops at count minus visible: 20 items, 5 visible, `top_`
    // 14 gives min(19, 15) = 15. Up below 0 is clamped by SetTopIndex.
    SetTopIndex(pt.y < rc.Height() / 2 ? top_ - vis : std::min(top_ + vis, GetCount() - vis));
    return;
  }
  const int i = ItemFromPoint(pt);
  if (combo_) {
    // In combo mode a press outside the list cancels the drop-down; inside it moves the highlight,
    // and the release picks.
    if (!rc.Contains(pt)) {
      combo_->ListCancelled();
      return;
    }
    if (i >= 0) {
      cur_ = i;
      Invalidate(true);
    }
    dragging_ = true;
    return;
  }
  // Notifies when the item changes, and always in the multi styles since each click toggles.
  if (i >= 0) Select(i, i != cur_ || (GetStyle() & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)));
  dragging_ = true;
  // Capture lets moves and the release outside the list still reach it.
  SetCapture();
}

void ListBox::OnMouseMove(unsigned, Point pt) {
  if (combo_) {
    // The drop-down list follows the pointer.
    const int i = ItemFromPoint(pt);
    if (i >= 0 && i != cur_ && GetClientRect().Contains(pt)) {
      cur_ = i;
      Invalidate(true);
    }
    return;
  }
  // Dragging changes the selection only in single-selection styles.
  if (!dragging_ || (GetStyle() & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL))) return;
  const int i = ItemFromPoint(pt);
  if (i >= 0 && i != cur_) Select(i, true);
}

void ListBox::OnLButtonUp(unsigned, Point pt) {
  if (combo_) {
    // Picks only when the press began in the list and the release falls inside it.
    if (dragging_ && GetClientRect().Contains(pt)) {
      dragging_ = false;
      const int i = ItemFromPoint(pt);
      if (i >= 0) combo_->ListPicked(i);
    }
    dragging_ = false;
    return;
  }
  dragging_ = false;
  if (GetCapture() == this) ReleaseCapture();
}

void ListBox::OnCaptureChanged(Window* next) {
  // The mouse was taken away mid-press (a screen opened from a notification): the drag is over,
  // and a later pointer move selects nothing.
  if (next != this && !combo_) dragging_ = false;
}

void ListBox::OnLButtonDblClk(unsigned flags, Point pt) {
  // The double click first acts as a press, then reports LBN_DBLCLK only when it is on an item.
  OnLButtonDown(flags, pt);
  if ((GetStyle() & LBS_NOTIFY) && !combo_ && ItemFromPoint(pt) >= 0) NotifyParent(LBN_DBLCLK);
}

bool ListBox::OnMouseWheel(unsigned, int delta, Point) {
  // Each 120 of delta scrolls 3 items, positive upward: delta -240 from `top_` 0 gives 6, capped
  // at count minus visible; a delta of 60 rounds to nothing.
  SetTopIndex(std::min(top_ - delta / 120 * 3, std::max(0, GetCount() - VisibleCount())));
  return true;
}

void ListBox::OnKeyDown(unsigned vk, unsigned, unsigned) {
  const int n = GetCount();
  // With no items every key is ignored.
  if (n == 0) return;
  int i = cur_;
  switch (vk) {
    // From no current item (-1), both Up and Down land on item 0.
    case VK_UP: i = std::max(0, cur_ - 1); break;
    case VK_DOWN: i = std::min(n - 1, cur_ + 1); break;
    case VK_HOME: i = 0; break;
    case VK_END: i = n - 1; break;
    case VK_PRIOR: i = std::max(0, cur_ - VisibleCount()); break;
    case VK_NEXT: i = std::min(n - 1, cur_ + VisibleCount()); break;
    case VK_RETURN:
      if (combo_ && cur_ >= 0) combo_->ListPicked(cur_);
      return;
    case VK_ESCAPE:
      if (combo_) combo_->ListCancelled();
      return;
    default: return;
  }
  // In combo mode keys move only the highlight; Enter picks it.
  if (combo_) {
    cur_ = i;
    EnsureVisible(i);
    Invalidate(true);
    return;
  }
  if (i != cur_) Select(i, true);
}

void ListBox::OnSetFocus(Window*) {
  focused_ = true;
  Invalidate(false);
  if ((GetStyle() & LBS_NOTIFY) && !combo_) NotifyParent(LBN_SETFOCUS);
}

void ListBox::OnKillFocus(Window*) {
  focused_ = false;
  Invalidate(false);
  if ((GetStyle() & LBS_NOTIFY) && !combo_) NotifyParent(LBN_KILLFOCUS);
}

void ListBox::OnPaint(draw::DC& dc) {
  const Rect rc = GetClientRect();
  // A combo's list ignores the parent's colors and paints in system window colors.
  const draw::Brush* brush = combo_ ? nullptr : QueryCtlColor(dc, CTLCOLOR_LISTBOX);
  if (combo_) {
    dc.SetTextColor(SysColor(COLOR_WINDOWTEXT));
    dc.SetBkColor(SysColor(COLOR_WINDOW));
    dc.FillSolidRect(rc, SysColor(COLOR_WINDOW));
  } else if (brush) {
    dc.FillRect(rc, *brush);
  }
  // The text color after the parent's color query is used for unselected enabled items.
  const Color text = dc.GetTextColor();
  draw::Font old = dc.SelectFont(*GetFont());
  const bool ownerDraw = combo_ ? (combo_->GetStyle() & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE))
                                : (GetStyle() & LBS_OWNERDRAWFIXED);
  // One more than fits, so a partly shown bottom item is drawn too.
  const int vis = VisibleCount() + 1;
  for (int i = top_; i < std::min(GetCount(), top_ + vis); ++i) {
    const Rect ir = GetItemRect(i);
    const bool sel = combo_ ? i == cur_ : items_[static_cast<size_t>(i)].selected;
    if (ownerDraw) {
      DrawItemInfo info;
      info.ctlType = combo_ ? ODT_COMBOBOX : ODT_LISTBOX;
      info.ctlId = combo_ ? combo_->GetDlgCtrlID() : GetDlgCtrlID();
      info.itemId = i;
      info.itemState = (sel ? unsigned{ODS_SELECTED} : 0u) | (focused_ && i == cur_ ? unsigned{ODS_FOCUS} : 0u);
      info.item = combo_ ? static_cast<Window*>(combo_) : this;
      info.dc = &dc;
      info.rcItem = ir;
      info.itemData = items_[static_cast<size_t>(i)].data;
      // The DC state is saved around the owner's drawing so its changes don't reach the next item.
      const int saved = dc.SaveDC();
      DrawItem(info);
      dc.RestoreDC(saved);
      continue;
    }
    if (sel) dc.FillSolidRect(ir, SysColor(COLOR_HIGHLIGHT));
    dc.SetBkMode(draw::BkMode::Transparent);
    dc.SetTextColor(sel ? SysColor(COLOR_HIGHLIGHTTEXT) : (IsWindowEnabled() ? text : SysColor(COLOR_GRAYTEXT)));
    Rect tr = ir;
    tr.left += 2;
    dc.DrawText(items_[static_cast<size_t>(i)].text, &tr, draw::kDtSingleLine | draw::kDtVCenter | draw::kDtNoPrefix);
    if (focused_ && i == cur_ && !combo_) dc.DrawFocusRect(ir);
  }
  dc.SelectFont(old);
  if (HasOwnBar()) {
    const Rect bar(rc.right - kScrollWidth, rc.top, rc.right, rc.bottom);
    dc.FillSolidRect(bar, SysColor(COLOR_3DLIGHT));
    const int n = GetCount(), v = VisibleCount();
    // Thumb height is bar height times visible/count, at least 10; its top scales with `top_` over
    // count minus visible: bar 200, 20 items, 5 visible gives 50 high, and `top_` 15 puts it 150
    // down.
    const int th = std::max(10, bar.Height() * v / std::max(1, n));
    const int ty = bar.top + (bar.Height() - th) * top_ / std::max(1, n - v);
    const Rect thumb(bar.left, ty, bar.right, ty + th);
    dc.FillSolidRect(thumb, SysColor(COLOR_BTNFACE));
    Draw3dFrame(dc, thumb, false);
  }
  // The border is drawn last, over the items.
  if (GetStyle() & WS_BORDER) dc.FrameRect(rc, draw::Brush::Solid(SysColor(COLOR_BTNSHADOW)));
}

}  // namespace ui
