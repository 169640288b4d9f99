/*
 * An owner-drawn, skinned push button. Each paint picks the normal, hover or disabled skin bitmap,
 * or a drawn rounded face when the bitmap fails to load, then draws either a centred caption or a
 * filled triangle. Caption size is shared across a row: each button fits its own caption font and
 * caches it against the text, the nominal font and the room, while RowCaptionFont takes the
 * smallest height in the row and caches it against the parent's layout stamp and the row's text
 * stamps. Mouse movement starts hover tracking; hover turns the highlight on and leave turns it
 * off.
 */
#include "controls/xp_button.h"

#include <algorithm>
#include <cstdlib>

#include "controls/caption_fit.h"
#include "controls/caption_font.h"
#include "controls/hover_tracking.h"
#include "controls/skin_loader.h"
#include "platform/ui/keys.h"
#include "platform/ui/message_box.h"

namespace {

constexpr draw::Color kArrowColour = draw::RGB(166, 175, 182);
constexpr draw::Color kTextColour = draw::RGB(235, 235, 235);

// The look drawn when a skin bitmap cannot be loaded: a plain rounded face per state.
void DrawPlainFace(draw::DC& dc, const ui::Rect& r, bool enabled, bool hover) {
  // A disabled face is grey, a hovered one lighter blue, otherwise dark blue.
  const draw::Color face = !enabled ? draw::RGB(150, 158, 162) : hover ? draw::RGB(58, 110, 150) : draw::RGB(35, 75, 105);
  dc.SelectPen(draw::Pen::Solid(draw::RGB(20, 45, 65)));
  dc.SelectBrush(draw::Brush::Solid(face));
  dc.RoundRect(r.left, r.top, r.right, r.bottom, 6, 6);
}

}  // namespace

// The triangle fills a 16×16 square centred on the button: width 40 and height 30 give x0 12 and
// y0 7, so style 1 (up) has its apex at (20,7) and its base at y 23. Styles 2, 3 and 4 point down,
// left and right; pressing shifts the square by 1,1, and any other style returns false and no
// arrow is drawn.
bool XPButtonArrowPoints(int style, int width, int height, bool down, ui::Point out[3]) {
  int x0 = width / 2 - 8, y0 = height / 2 - 8;
  if (down) {
    ++x0;
    ++y0;
  }
  const int x1 = x0 + 16, y1 = y0 + 16, xm = x0 + 8, ym = y0 + 8;
  switch (style) {
    case 1: out[0] = {xm, y0}; out[1] = {x1, y1}; out[2] = {x0, y1}; return true;
    case 2: out[0] = {xm, y1}; out[1] = {x0, y0}; out[2] = {x1, y0}; return true;
    case 3: out[0] = {x0, ym}; out[1] = {x1, y0}; out[2] = {x1, y1}; return true;
    case 4: out[0] = {x1, ym}; out[1] = {x0, y1}; out[2] = {x0, y0}; return true;
    default: return false;
  }
}

void CXPButton::SetBitmaps(unsigned normalId, unsigned hoverId, unsigned disabledId) {
  // The normal and hover ids are required: a zero one shows a message box and leaves all three ids
  // unchanged. The disabled id may be 0.
  if (normalId == 0) {
    ui::MessageBox(nullptr, "BTN First Resource ID Error!");
    return;
  }
  if (hoverId == 0) {
    ui::MessageBox(nullptr, "BTN Second Resource ID Error!");
    return;
  }
  normalBitmapId = normalId;
  hoverBitmapId = hoverId;
  disabledBitmapId = disabledId;
}

void CXPButton::SetArrowStyle(int style) {
  if (style == arrowStyle) return;
  arrowStyle = style;
  // A caption turned triangle, or back, leaves or joins its row: the row's buttons look again
  // (the style change moves the parent's layout stamp).
  if (IsWindow()) ModifyStyle(0, 0);
}

// The tab stop is removed and the button type is replaced by owner-draw, so DrawItem paints the
// button.
void CXPButton::MakeOwnerDrawn() { ModifyStyle(uint32_t{ui::WS_TABSTOP} | ui::BS_TYPEMASK, ui::BS_OWNERDRAW); }

int CXPButton::OnCreate() {
  // Applied both here and in PreSubclassWindow, so buttons created in code and buttons taken from
  // a template both become owner-drawn.
  MakeOwnerDrawn();
  return ui::Button::OnCreate();
}

void CXPButton::PreSubclassWindow() {
  ui::Button::PreSubclassWindow();
  MakeOwnerDrawn();
}

bool CXPButton::PreTranslateMessage(ui::Message& msg) {
  // A space key-down never reaches the button, so the space bar cannot press it.
  if (msg.message == ui::WM_KEYDOWN && msg.wParam == ui::VK_SPACE) return true;
  return ui::Button::PreTranslateMessage(msg);
}

void CXPButton::OnMouseMove(unsigned flags, ui::Point pt) {
  // OnMouseLeave clears the tracking flag, so the next entry of the mouse starts tracking again.
  StartHoverTracking(this, tracking);
  ui::Button::OnMouseMove(flags, pt);
}

void CXPButton::OnMouseHover(unsigned, ui::Point) {
  hover = true;
  Invalidate(true);
}

void CXPButton::OnMouseLeave() {
  hover = false;
  tracking = false;
  Invalidate(false);
}

draw::Font CXPButton::OwnCaptionFont(draw::DC& dc, const ui::Rect& face) {
  const draw::Font nominal = ButtonCaptionFont();
  const ui::Rect room = CaptionRoom(face);
  const std::string text = GetWindowText();
  // The caption is fitted again only when its text, the nominal font or the room has changed;
  // otherwise the cached font is returned.
  if (!fitted_ || fittedText_ != text || !(fittedNominal_ == nominal) || !(fittedRoom_ == room)) {
    const draw::Font font = FitCaptionFont(dc, text, nominal, room);
    // ownChanged_ is set by the first fit or by any fit that gives a different font, and stays set
    // until RowCaptionFont has told the row.
    ownChanged_ = ownChanged_ || !fitted_ || !(font == ownFont_);
    ownFont_ = font;
    fittedText_ = text, fittedNominal_ = nominal, fittedRoom_ = room, fitted_ = true;
  }
  return ownFont_;
}

std::vector<CXPButton*> CXPButton::RowButtons() const {
  auto* self = const_cast<CXPButton*>(this);
  const ui::Window* parent = GetParent();
  const uint64_t layout = parent ? parent->ChildLayoutStamp() : 0;
  // The cached row is reused while the parent is the same and its layout stamp has not moved.
  if (rowFound_ && parent && rowParent_ == parent && rowLayout_ == layout) return row_;
  std::vector<CXPButton*> row;
  // Only captioned buttons count; arrow buttons (arrowStyle not 0) never join a row.
  const auto captioned = [](ui::Window* w) {
    auto* b = dynamic_cast<CXPButton*>(w);
    return b && b->arrowStyle == 0;
  };
  // Its row, and the rows of a block of buttons one above the other (a column of one left).
  for (ui::Window* w : SizeGroup(self, captioned))
    if (w != self) row.push_back(static_cast<CXPButton*>(w));
  // Without a parent nothing tells when it changes: found at every call.
  if (parent) {
    self->row_ = row;
    self->rowParent_ = parent;
    self->rowLayout_ = layout;
    self->rowFound_ = true;
  }
  return row;
}

draw::Font CXPButton::RowCaptionFont(draw::DC& dc, const ui::Rect& face) {
  const ui::Window* parent = GetParent();
  const std::vector<CXPButton*> row = RowButtons();
  RowFontSeen now;
  now.layout = parent ? parent->ChildLayoutStamp() : 0;
  now.texts = TextStamp();
  // Takes the newest text stamp in the row, so a caption change on any row button makes the cached
  // font stale.
  for (const CXPButton* b : row) now.texts = std::max(now.texts, b->TextStamp());
  now.nominal = ButtonCaptionFont();
  now.face = face;
  // The cached row font is reused only when nothing seen has changed and this button's own font is
  // unchanged; without a parent it is worked out on every paint.
  if (parent && rowFontKnown_ && rowFontSeen_ == now && !ownChanged_) return rowFont_;
  draw::Font font = OwnCaptionFont(dc, face);
  for (CXPButton* b : row) {
    const draw::Font f = b->OwnCaptionFont(dc, b->GetClientRect());
    // Heights are compared by size because a font height may be negative: own -16 and a
    // neighbour's -13 give the row -13.
    if (std::abs(f.height) < std::abs(font.height)) font = f;
  }
  // A caption that now needs another size changes the row's size: the others draw again.
  if (ownChanged_) {
    ownChanged_ = false;
    // The other buttons repaint with the new shared size.
    for (CXPButton* b : row) b->Invalidate(false);
  }
  rowFont_ = font;
  rowFontSeen_ = now;
  rowFontKnown_ = true;
  return font;
}

void CXPButton::DrawItem(ui::DrawItemInfo& info) {
  draw::DC& dc = *info.dc;
  const ui::Rect rc = info.rcItem;
  // The saved state is restored at the end, so the fonts, pens, brushes and colours chosen here do
  // not stay on the DC.
  const int saved = dc.SaveDC();
  const std::string text = GetWindowText();
  const bool enabled = !(info.itemState & ui::ODS_DISABLED);
  pressed = (info.itemState & ui::ODS_SELECTED) != 0;

  unsigned id = 0;
  const char* failure = nullptr;
  // Enabled without hover takes the normal bitmap and enabled with hover the hover bitmap; a
  // disabled button with no disabled id gets no background at all.
  if (enabled && !hover) {
    id = normalBitmapId;
    failure = "Load BTN Normal status Bitmap Error!";
  } else if (enabled) {
    id = hoverBitmapId;
    failure = "Load BTN Hover status Bitmap Error!";
  } else if (disabledBitmapId != 0) {
    id = disabledBitmapId;
    failure = "Load BTN Hover status Bitmap Error!";
  }
  if (failure) {
    draw::Bitmap bmp = LoadSkinBitmap(id, failure);
    if (bmp.IsNull()) {
      DrawPlainFace(dc, rc, enabled, hover);
    } else {
      // The bitmap is stretched over the whole button, and its magenta pixels are left
      // transparent.
      dc.TransparentBlt(rc.left, rc.top, rc.Width(), rc.Height(), bmp, 0, 0, bmp.Width(), bmp.Height(), draw::kMagenta);
    }
  }

  if (arrowStyle == 0) {
    // A caption too long for the button at its font is drawn smaller until it fits, and the
    // whole row at the smallest size one of its captions needs.
    captionFont = RowCaptionFont(dc, rc);
    dc.SelectFont(captionFont);
    ui::Rect work = rc;
    if (enabled && pressed) work = work.Offset(1, 1);
    ui::Rect block = CaptionRoom(work);
    // kDtCalcRect only measures the wrapped block; it is then centred: a work area 80 wide with a
    // 60-wide block gives dx 10.
    dc.DrawText(text, &block, draw::kDtCenter | draw::kDtWordBreak | draw::kDtCalcRect);
    const int dx = (work.Width() - block.Width()) / 2;
    const int dy = (work.Height() - block.Height()) / 2;
    block = ui::Rect::FromSize(work.left + dx, work.top + dy, block.Width(), block.Height());
    // Arrow characters used as captions are raised by 2 pixels.
    if (text == "←" || text == "→") block = block.Offset(0, -2);
    dc.SetBkMode(draw::BkMode::Transparent);
    const unsigned fmt = draw::kDtCenter | draw::kDtWordBreak;
    if (enabled) {
      dc.SetTextColor(hover ? ui::SysColor(ui::COLOR_BTNHIGHLIGHT) : kTextColour);
      dc.DrawText(text, block, fmt);
    } else {
      // A disabled caption is embossed: a highlight copy one pixel down and right, with the shadow
      // colour drawn over it at the true position.
      dc.SetTextColor(ui::SysColor(ui::COLOR_BTNHIGHLIGHT));
      dc.DrawText(text, block.Offset(1, 1), fmt);
      dc.SetTextColor(ui::SysColor(ui::COLOR_BTNSHADOW));
      dc.DrawText(text, block, fmt);
    }
  } else {
    ui::Point pts[3];
    const ui::Rect client = GetClientRect();
    // The arrow is placed by the client rectangle, not by rcItem.
    if (XPButtonArrowPoints(arrowStyle, client.Width(), client.Height(), enabled && pressed, pts)) {
      dc.SelectPen(draw::Pen::Solid(kArrowColour));
      dc.SelectBrush(draw::Brush::Solid(kArrowColour));
      dc.Polygon(pts, 3);
    }
  }
  dc.RestoreDC(saved);
}
