/*
 * Implements the self-drawn button control: push buttons, check boxes, radio buttons, three-state
 * boxes, group boxes and owner-drawn buttons. A mouse press or the space key sets the pushed look
 * through SetState, and a release inside the button calls Click. Click moves the auto kinds to
 * their next check value and sends BN_CLICKED to the parent. BM_* messages reach the same setters,
 * and setters called off the UI thread are re-run on it first. OnPaint picks the painter from the
 * button kind and BS_PUSHLIKE, or hands owner-drawn buttons to DrawItem.
 */
#include "platform/ui/controls/controls.h"
#include "platform/ui/keys.h"
#include "platform/ui/window_class.h"

namespace ui {

namespace {
bool IsRadioKind(uint32_t k) { return k == BS_RADIOBUTTON || k == BS_AUTORADIOBUTTON; }
// Covers plain, auto and three-state check boxes; the painter uses these tests to choose between a
// box and a circle.
bool IsCheckKind(uint32_t k) { return k == BS_CHECKBOX || k == BS_AUTOCHECKBOX || k == BS_3STATE || k == BS_AUTO3STATE; }
}  // namespace

// Carries over the check value, bitmap, focus and acts-once mark only from another Button; a press
// in progress (pushed, tracking, space held) does not carry over.
void Button::TakeOverState(Window& from) {
  if (auto* b = dynamic_cast<Button*>(&from)) {
    check_ = b->check_;
    bitmap_ = b->bitmap_;
    focused_ = b->focused_;
    actsOnce_ = b->actsOnce_;
  }
}

void Button::SetCheck(int check) {
  // Off the UI thread the same call is re-run there and this one returns; on the UI thread
  // ForwardToUiThread returns false and the work goes on here.
  if (ForwardToUiThread([&] { SetCheck(check); })) return;
  // An unchanged value causes no repaint.
  if (check_ == check) return;
  check_ = check;
  Invalidate(true);
}

unsigned Button::GetState() const {
  // The check value (0, 1 or 2) fills the low bits, and the pushed and focus flags are ORed over
  // it.
  return static_cast<unsigned>(check_) | (pushed_ ? BST_PUSHED : 0) | (focused_ ? BST_FOCUS : 0);
}

void Button::SetState(bool pushed) {
  if (ForwardToUiThread([&] { SetState(pushed); })) return;
  if (pushed_ == pushed) return;
  pushed_ = pushed;
  Invalidate(true);
}

void Button::SetButtonStyle(uint32_t style, bool redraw) {
  // Only the low 16 style bits, the button kind and BS_ flags, are replaced; the window style bits
  // above them stay.
  ModifyStyle(0xFFFF, style & 0xFFFF);
  if (redraw) Invalidate(true);
}

void Button::SetBitmap(const draw::Bitmap& bmp) {
  if (ForwardToUiThread([&] { SetBitmap(bmp); })) return;
  bitmap_ = bmp;
  Invalidate(true);
}

void Button::Click() {
  if (ForwardToUiThread([&] { Click(); })) return;
  // A destroyed or disabled button ignores clicks, including those from BM_CLICK.
  if (!IsWindow() || !IsWindowEnabled()) return;
  const uint32_t k = Kind();
  if (k == BS_AUTOCHECKBOX) {
    // An indeterminate value counts as checked here, so it goes to unchecked.
    SetCheck(check_ ? BST_UNCHECKED : BST_CHECKED);
  } else if (k == BS_AUTO3STATE) {
    // Cycles unchecked, checked, indeterminate, then back: 0→1→2→0.
    SetCheck((check_ + 1) % 3);
  } else if (k == BS_AUTORADIOBUTTON) {
    // Checks this button and clears the other radio buttons of its group.
    SetCheck(BST_CHECKED);
    // Finds this button among its siblings, then walks back to the nearest earlier sibling with
    // WS_GROUP (or the first one); if this button is not found, start equals size and nothing is
    // cleared.
    if (Window* p = GetParent()) {
      const auto& kids = p->Children();
      size_t i = 0;
      while (i < kids.size() && kids[i] != this) ++i;
      size_t start = i;
      while (start > 0 && start < kids.size() && !(kids[start]->GetStyle() & WS_GROUP)) --start;
      for (size_t j = start; j < kids.size(); ++j) {
        Window* w = kids[j];
        // The group ends at the next WS_GROUP sibling after its start.
        if (j > start && (w->GetStyle() & WS_GROUP)) break;
        if (w == this || w->ClassName() != kClassButton) continue;
        // Only auto radio buttons of the button class are cleared, each through its own message
        // handler.
        if ((w->GetStyle() & BS_TYPEMASK) == BS_AUTORADIOBUTTON) w->SendMessage(BM_SETCHECK, BST_UNCHECKED);
      }
    }
  }
  // Sent for every kind, after any check change, so the parent reads the new value.
  NotifyParent(BN_CLICKED);
}

void ActOncePerDoubleTap(Window& screen, std::initializer_list<int> ids) {
  // Walks all descendants depth first; it only sets the mark and never clears it.
  for (Window* c : screen.Children()) {
    if (auto* b = dynamic_cast<Button*>(c)) {
      for (const int id : ids)
        if (b->GetDlgCtrlID() == id) b->SetActsOncePerDoubleTap(true);
    }
    ActOncePerDoubleTap(*c, ids);
  }
}

LResult Button::WindowProc(uint32_t msg, WParam w, LParam l) {
  switch (msg) {
    case BM_GETCHECK: return check_;
    case BM_SETCHECK: SetCheck(static_cast<int>(w)); return 0;
    case BM_GETSTATE: return static_cast<LResult>(GetState());
    case BM_SETSTATE: SetState(w != 0); return 0;
    // wParam carries the new style and a non-zero lParam asks for a repaint.
    case BM_SETSTYLE: SetButtonStyle(static_cast<uint32_t>(w), l != 0); return 0;
    case BM_CLICK: Click(); return 0;
    default: return Window::WindowProc(msg, w, l);
  }
}

void Button::OnLButtonDown(unsigned, Point) {
  // Group boxes never press.
  if (Kind() == BS_GROUPBOX) return;
  // A button that does not activate (an on-screen key) leaves the focus where it is.
  if (!(GetExStyle() & WS_EX_NOACTIVATE) && (GetStyle() & WS_TABSTOP || Kind() != BS_OWNERDRAW)) SetFocus();
  // Capture lets the release reach this button even outside it; tracking_ marks a mouse press in
  // progress.
  SetCapture();
  tracking_ = true;
  SetState(true);
}

void Button::OnLButtonDblClk(unsigned flags, Point pt) {
  // The second press of a double click is a press like the first: its release clicks once.
  // Only a button that asks for double clicks (BS_NOTIFY) is told of it as well, and after the
  // press took the mouse, so that a screen run from the notification releases that capture
  // rather than leave it to be taken after the release it swallowed.
  OnLButtonDown(flags, pt);
  if (GetStyle() & BS_NOTIFY) NotifyParent(BN_DOUBLECLICKED);
}

void Button::OnMouseMove(unsigned, Point pt) {
  if (!tracking_) return;
  // Dragging out shows the button raised and back in shows it pushed; no click happens yet.
  SetState(GetClientRect().Contains(pt));
}

void Button::OnLButtonUp(unsigned, Point pt) {
  if (!tracking_) return;
  tracking_ = false;
  // Decided before the state is reset; a release outside cancels the press without a click.
  const bool inside = GetClientRect().Contains(pt);
  SetState(false);
  if (GetCapture() == this) ReleaseCapture();
  if (inside) Click();
}

void Button::OnCaptureChanged(Window* next) {
  // Losing capture to another window during a press cancels it, so the later OnLButtonUp finds
  // tracking_ false and does nothing.
  if (next != this && tracking_) {
    tracking_ = false;
    SetState(false);
  }
}

void Button::OnKeyDown(unsigned vk, unsigned, unsigned) {
  if (vk == VK_SPACE && Kind() != BS_GROUPBOX) {
    // Marks a key press begun here, so only a space release that follows it clicks.
    spaceDown_ = true;
    SetState(true);
  }
}

void Button::OnKeyUp(unsigned vk, unsigned, unsigned) {
  if (vk == VK_SPACE && spaceDown_) {
    spaceDown_ = false;
    SetState(false);
    Click();
  }
}

void Button::OnSetFocus(Window*) {
  focused_ = true;
  Invalidate(false);
  if (GetStyle() & BS_NOTIFY) NotifyParent(BN_SETFOCUS);
}

void Button::OnKillFocus(Window*) {
  focused_ = false;
  // A held space is dropped so its release no longer clicks; a pushed look from the keyboard
  // clears, but a mouse press in progress keeps it.
  spaceDown_ = false;
  if (pushed_ && !tracking_) pushed_ = false;
  Invalidate(false);
  if (GetStyle() & BS_NOTIFY) NotifyParent(BN_KILLFOCUS);
}

void Button::DrawItem(DrawItemInfo& info) {
  // Sends WM_DRAWITEM with the control id and the record's address; the record lives only for this
  // paint.
  if (GetParent()) GetParent()->SendMessage(WM_DRAWITEM, static_cast<WParam>(GetDlgCtrlID()), reinterpret_cast<LParam>(&info));
}

void Button::OnPaint(draw::DC& dc) {
  const uint32_t k = Kind();
  if (k == BS_OWNERDRAW) {
    DrawItemInfo info;
    info.ctlType = ODT_BUTTON;
    info.ctlId = GetDlgCtrlID();
    info.itemAction = ODA_DRAWENTIRE;
    info.itemState = (pushed_ ? unsigned{ODS_SELECTED} : 0u) | (IsWindowEnabled() ? 0u : unsigned{ODS_DISABLED}) | (focused_ ? unsigned{ODS_FOCUS} : 0u);
    info.item = this;
    info.dc = &dc;
    info.rcItem = GetClientRect();
    // Whatever pen, brush or font the drawer selects is undone by restoring the saved DC.
    const int saved = dc.SaveDC();
    DrawItem(info);
    dc.RestoreDC(saved);
    return;
  }
  if (k == BS_GROUPBOX) {
    PaintGroup(dc);
  } else if (IsCheckKind(k) && !(GetStyle() & BS_PUSHLIKE)) {
    PaintCheck(dc, false);
  } else if (IsRadioKind(k) && !(GetStyle() & BS_PUSHLIKE)) {
    PaintCheck(dc, true);
  } else {
    PaintPush(dc);
  }
}

void Button::PaintPush(draw::DC& dc) {
  const Rect rc = GetClientRect();
  // The brush request lets the parent set colours, but the face is filled with the button face
  // colour.
  const draw::Brush* brush = QueryCtlColor(dc, CTLCOLOR_BTN);
  (void)brush;
  // A pushlike button also looks down while checked.
  const bool down = pushed_ || ((GetStyle() & BS_PUSHLIKE) && check_);
  dc.FillSolidRect(rc, SysColor(COLOR_BTNFACE));
  Rect frame = rc;
  // The default push button gets a dark outer line, and everything else is drawn one pixel inside
  // it.
  if (Kind() == BS_DEFPUSHBUTTON) {
    dc.FrameRect(rc, draw::Brush::Solid(SysColor(COLOR_3DDKSHADOW)));
    frame = rc.Inflate(-1, -1);
  }
  if (down) {
    dc.FrameRect(frame, draw::Brush::Solid(SysColor(COLOR_BTNSHADOW)));
  } else {
    Draw3dFrame(dc, frame, false);
  }
  // Content sits 3 px inside the frame and shifts by 1,1 when down, so it looks pressed.
  Rect tr = frame.Inflate(-3, -3);
  if (down) tr = tr.Offset(1, 1);
  if ((GetStyle() & (BS_BITMAP | BS_ICON)) && !bitmap_.IsNull()) {
    // Centred: for a 40 px wide area and a 16 px bitmap, x is left + 12.
    const int x = tr.left + (tr.Width() - bitmap_.Width()) / 2;
    const int y = tr.top + (tr.Height() - bitmap_.Height()) / 2;
    dc.TransparentBlt(x, y, bitmap_.Width(), bitmap_.Height(), bitmap_, 0, 0, bitmap_.Width(), bitmap_.Height());
  } else {
    draw::Font old = dc.SelectFont(*GetFont());
    dc.SetBkMode(draw::BkMode::Transparent);
    unsigned fmt = draw::kDtCenter;
    if (GetStyle() & BS_MULTILINE) {
      Rect m = tr;
      // Measures the wrapped text to centre it vertically: for a 30 px area and 14 px of text, dy
      // is 8.
      dc.DrawText(Text(), &m, fmt | draw::kDtWordBreak | draw::kDtCalcRect);
      const int dy = (tr.Height() - m.Height()) / 2;
      tr.top += dy;
      fmt |= draw::kDtWordBreak;
    } else {
      fmt |= draw::kDtSingleLine | draw::kDtVCenter;
    }
    if (IsWindowEnabled()) {
      dc.SetTextColor(SysColor(COLOR_BTNTEXT));
      dc.DrawText(Text(), &tr, fmt);
    } else {
      // Disabled text is embossed: a highlight copy 1 px down and right, then gray text over it.
      Rect t2 = tr.Offset(1, 1);
      dc.SetTextColor(SysColor(COLOR_BTNHIGHLIGHT));
      dc.DrawText(Text(), &t2, fmt);
      dc.SetTextColor(SysColor(COLOR_GRAYTEXT));
      dc.DrawText(Text(), &tr, fmt);
    }
    dc.SelectFont(old);
  }
  if (focused_) dc.DrawFocusRect(frame.Inflate(-3, -3));
}

void Button::PaintCheck(draw::DC& dc, bool radio) {
  const Rect rc = GetClientRect();
  const draw::Brush* brush = QueryCtlColor(dc, CTLCOLOR_STATIC);
  if (brush) dc.FillRect(rc, *brush);
  // A 13 px box, at the right edge with BS_LEFTTEXT, centred vertically.
  const int box = 13;
  const bool leftText = GetStyle() & BS_LEFTTEXT;
  const int bx = leftText ? rc.right - box : rc.left;
  const int by = rc.top + (rc.Height() - box) / 2;
  const Rect b = Rect::FromSize(bx, by, box, box);
  const Color fill = pushed_ || !IsWindowEnabled() ? SysColor(COLOR_BTNFACE) : SysColor(COLOR_WINDOW);
  const Color ink = IsWindowEnabled() ? SysColor(COLOR_WINDOWTEXT) : SysColor(COLOR_GRAYTEXT);
  if (radio) {
    dc.SelectPen(draw::Pen::Solid(SysColor(COLOR_BTNSHADOW)));
    dc.SelectBrush(draw::Brush::Solid(fill));
    dc.Ellipse(b);
    if (check_) {
      dc.SelectPen(draw::Pen::Solid(ink));
      dc.SelectBrush(draw::Brush::Solid(ink));
      // The dot is the circle inset by 4 px on each side, 5 px across.
      dc.Ellipse(b.Inflate(-4, -4));
    }
  } else {
    dc.FillSolidRect(b, fill);
    dc.FrameRect(b, draw::Brush::Solid(SysColor(COLOR_BTNSHADOW)));
    // Both 1 and 2 draw the tick; the indeterminate value draws it in gray.
    if (check_ == BST_CHECKED || check_ == BST_INDETERMINATE) {
      const Color c = check_ == BST_INDETERMINATE ? SysColor(COLOR_GRAYTEXT) : ink;
      dc.SelectPen(draw::Pen::Solid(c, 2));
      dc.MoveTo(b.left + 3, b.top + 6);
      dc.LineTo(b.left + 5, b.top + 9);
      dc.LineTo(b.left + 10, b.top + 3);
    }
  }
  // The text starts 4 px from the box, on whichever side the box is not.
  Rect tr = leftText ? Rect(rc.left, rc.top, bx - 4, rc.bottom) : Rect(bx + box + 4, rc.top, rc.right, rc.bottom);
  draw::Font old = dc.SelectFont(*GetFont());
  if (!IsWindowEnabled()) dc.SetTextColor(SysColor(COLOR_GRAYTEXT));
  unsigned fmt = (GetStyle() & BS_MULTILINE) ? draw::kDtWordBreak : (draw::kDtSingleLine | draw::kDtVCenter);
  if (leftText) fmt |= draw::kDtRight;
  dc.DrawText(Text(), &tr, fmt);
  if (focused_ && !Text().empty()) {
    Rect m = tr;
    dc.DrawText(Text(), &m, fmt | draw::kDtCalcRect);
    // Hugs the measured text with a 1 px margin, centred vertically in the client area.
    Rect fr(tr.left - 1, rc.top + (rc.Height() - m.Height()) / 2 - 1, tr.left + m.Width() + 1,
            rc.top + (rc.Height() + m.Height()) / 2 + 1);
    dc.DrawFocusRect(fr);
  }
  dc.SelectFont(old);
}

void Button::PaintGroup(draw::DC& dc) {
  const Rect rc = GetClientRect();
  const draw::Brush* brush = QueryCtlColor(dc, CTLCOLOR_STATIC);
  draw::Font old = dc.SelectFont(*GetFont());
  const draw::TextMetrics tm = dc.GetTextMetrics();
  // The frame top sits at half the text height, so its line runs through the caption's middle.
  const int top = rc.top + tm.height / 2;
  const Rect frame(rc.left, top, rc.right, rc.bottom);
  dc.FrameRect(frame, draw::Brush::Solid(SysColor(COLOR_BTNSHADOW)));
  // Shadow, then highlight offset by one, then shadow again gives an etched line.
  dc.FrameRect(Rect(frame.left + 1, frame.top + 1, frame.right, frame.bottom), draw::Brush::Solid(SysColor(COLOR_BTNHIGHLIGHT)));
  dc.FrameRect(Rect(frame.left, frame.top, frame.right - 1, frame.bottom - 1), draw::Brush::Solid(SysColor(COLOR_BTNSHADOW)));
  if (!Text().empty()) {
    Rect m(0, 0, rc.Width(), tm.height);
    dc.DrawText(Text(), &m, draw::kDtSingleLine | draw::kDtCalcRect);
    // The caption starts 8 px in; filling behind it with the parent's brush hides the frame line
    // there, with 2 px of padding.
    Rect tr = Rect::FromSize(rc.left + 8, rc.top, m.Width() + 4, tm.height);
    if (brush) dc.FillRect(tr, *brush);
    if (!IsWindowEnabled()) dc.SetTextColor(SysColor(COLOR_GRAYTEXT));
    tr.left += 2;
    dc.DrawText(Text(), &tr, draw::kDtSingleLine | draw::kDtLeft);
  }
  dc.SelectFont(old);
}

}  // namespace ui
