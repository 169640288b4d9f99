#include <algorithm>
#include <cstdlib>

#include "platform/ui/controls/controls.h"
#include "platform/ui/detail/context.h"
#include "platform/ui/resources.h"

namespace ui {

namespace {
TextFontFitter& StaticTextFitter() {
  static TextFontFitter fitter;
  return fitter;
}
TextFontGrouping& StaticTextGrouping() {
  static TextFontGrouping grouping;
  return grouping;
}
// Counts the installations, so that what a static chose with an earlier fitter is chosen again.
uint64_t& FitterInstalled() {
  static uint64_t installed = 1;
  return installed;
}
}  // namespace

void SetStaticTextFitter(TextFontFitter fitter, TextFontGrouping grouping) {
  StaticTextFitter() = std::move(fitter);
  StaticTextGrouping() = std::move(grouping);
  ++FitterInstalled();
  detail::NextStamp();  // every static is laid out again before the next paint
}

Rect Static::TextRoom() const {
  Rect tr = GetClientRect();
  if (GetStyle() & SS_SUNKEN) tr = tr.Inflate(-2, -2);
  if (GetStyle() & WS_BORDER) tr = tr.Inflate(-1, -1);
  return tr;
}

unsigned Static::TextFormat() const {
  const uint32_t style = GetStyle();
  const uint32_t kind = style & SS_TYPEMASK;
  unsigned fmt = 0;
  if (kind == SS_CENTER) fmt |= draw::kDtCenter;
  else if (kind == SS_RIGHT) fmt |= draw::kDtRight;
  if (kind == SS_LEFTNOWORDWRAP || kind == SS_SIMPLE) fmt |= draw::kDtExpandTabs;
  else fmt |= draw::kDtWordBreak | draw::kDtExpandTabs;
  if (style & SS_CENTERIMAGE) fmt = (fmt & ~draw::kDtWordBreak) | draw::kDtSingleLine | draw::kDtVCenter;
  if (style & SS_NOPREFIX) fmt |= draw::kDtNoPrefix;
  if (style & SS_ENDELLIPSIS) fmt |= draw::kDtEndEllipsis;
  return fmt;
}

draw::Font Static::OwnTextFont(draw::DC& dc) {
  const draw::Font& nominal = *GetFont();
  const Rect tr = TextRoom();
  const unsigned fmt = TextFormat();
  const bool sameRoom = fitted_ && fittedNominal_ == nominal && fittedRoom_ == tr && fittedFormat_ == fmt &&
                        fittedBy_ == FitterInstalled();
  if (sameRoom && fittedText_ == Text()) return ownFont_;
  // A label shows the same few texts again and again (a value of a count, then of the next):
  // the sizes its texts fitted at in this room are kept, and only a text not met yet is measured.
  if (!sameRoom) fitsSeen_.clear();
  const auto seen = std::find_if(fitsSeen_.begin(), fitsSeen_.end(), [&](const auto& f) { return f.first == Text(); });
  if (seen != fitsSeen_.end()) {
    ownFont_ = seen->second;
  } else {
    const TextFontFitter& fitter = StaticTextFitter();
    ownFont_ = fitter ? fitter(dc, Text(), nominal, tr, fmt) : nominal;
    if (fitsSeen_.size() >= kFitsKept) fitsSeen_.erase(fitsSeen_.begin());
    fitsSeen_.emplace_back(Text(), ownFont_);
  }
  fittedText_ = Text(), fittedNominal_ = nominal, fittedRoom_ = tr, fittedFormat_ = fmt, fitted_ = true;
  fittedBy_ = FitterInstalled();
  return ownFont_;
}

Static::SiblingsSeen Static::SeenNow() const {
  const Window* parent = GetParent();
  return {parent, parent ? parent->ChildLayoutStamp() : 0, FitterInstalled()};
}

const std::vector<Window*>& Static::TextGroup(const GroupRule& rule, bool mutual) {
  const SiblingsSeen now = SeenNow();
  if (!grouped_ || !(groupSeen_ == now)) {
    group_ = rule(this);
    groupSeen_ = now;
    grouped_ = true;
    groupMutual_ = mutual;
    if (mutual)
      for (Window* w : group_)
        if (auto* s = dynamic_cast<Static*>(w); s && s != this && s->GetParent() == GetParent()) {
          s->group_ = group_;
          s->groupSeen_ = now;
          s->grouped_ = true;
          s->groupMutual_ = true;
        }
  }
  return group_;
}

uint64_t Static::GroupTextsStamp() const {
  uint64_t texts = TextStamp();
  for (const Window* w : group_) texts = std::max(texts, w->TextStamp());
  return texts;
}

draw::Font Static::GroupedTextFont(draw::DC& dc, const TextFontGrouping& grouping) {
  // Without a parent nothing tells when the text changed: chosen at every paint.
  if (!GetParent()) return grouping(dc, *this);
  // The font depends on the texts of the group only: a text changed elsewhere among the
  // siblings leaves it as it was. Until the group is known for the siblings' places now, it is
  // chosen again (which finds the group).
  const SiblingsSeen now = SeenNow();
  const bool groupKnown = grouped_ && groupSeen_ == now;
  if (groupFontChosen_ && groupKnown && groupFontSeen_ == now && groupFontTexts_ == GroupTextsStamp()) return groupFont_;
  groupFont_ = grouping(dc, *this);
  groupFontSeen_ = now;
  // The texts the choice read: the group's as the grouping found it. Not kept when it found none.
  groupFontChosen_ = grouped_ && groupSeen_ == now;
  groupFontTexts_ = groupFontChosen_ ? GroupTextsStamp() : 0;
  // A group found alike from each of its statics draws in one size: what was chosen for this
  // one stands for the others, which then choose nothing (a label without text chooses its own).
  if (groupFontChosen_ && groupMutual_ && !Text().empty())
    for (Window* w : group_)
      if (auto* s = dynamic_cast<Static*>(w); s && s != this && s->GetParent() == GetParent() && s->grouped_ &&
                                              s->groupSeen_ == now && s->group_ == group_) {
        s->groupFont_ = groupFont_;
        s->groupFontSeen_ = now;
        s->groupFontTexts_ = groupFontTexts_;
        s->groupFontChosen_ = true;
      }
  return groupFont_;
}

bool Static::ShowsTextKind() const {
  const uint32_t kind = GetStyle() & SS_TYPEMASK;
  return kind == SS_LEFT || kind == SS_CENTER || kind == SS_RIGHT || kind == SS_SIMPLE || kind == SS_LEFTNOWORDWRAP;
}

void Static::OnLayout(draw::DC& dc) {
  const TextFontGrouping& grouping = StaticTextGrouping();
  if (!grouping || !drawn_ || !ShowsTextKind()) return;
  // A group's one size is chosen by the static of it whose text changed last (the others then
  // find it chosen), so that a changed text is what is measured.
  Static* chooser = this;
  if (grouped_ && groupMutual_ && groupSeen_ == SeenNow())
    for (Window* w : group_)
      if (auto* s = dynamic_cast<Static*>(w); s && s->GetParent() == GetParent() && !s->Text().empty() &&
                                              s->TextStamp() > chooser->TextStamp())
        chooser = s;
  if (chooser != this) chooser->GroupedTextFont(dc, grouping);
  const draw::Font font = GroupedTextFont(dc, grouping);
  if (font == textFont_) return;
  if (Window* parent = GetParent()) {
    const Rect under = GetRectInParent();
    parent->InvalidateRect(&under, true);
  }
  Invalidate(true);
}

int Static::OnCreate() {
  // A picture static names its resource in the text: "#128" or "128".
  const uint32_t kind = GetStyle() & SS_TYPEMASK;
  if ((kind == SS_BITMAP || kind == SS_ICON) && !Text().empty()) {
    const char* s = Text().c_str();
    if (*s == '#') ++s;
    const int id = std::atoi(s);
    if (id > 0) image_ = kind == SS_ICON ? Resources::LoadIcon(id) : Resources::LoadBitmap(id);
    if (image_.IsNull() && kind == SS_ICON) image_ = Resources::LoadBitmap(id);
  }
  return 0;
}

void Static::SetBitmap(const draw::Bitmap& bmp) {
  if (ForwardToUiThread([&] { SetBitmap(bmp); })) return;
  image_ = bmp;
  Invalidate(true);
}

void Static::TakeOverState(Window& from) {
  if (auto* s = dynamic_cast<Static*>(&from)) image_ = s->image_;
}

LResult Static::WindowProc(uint32_t msg, WParam w, LParam l) {
  if (msg == STM_SETIMAGE || msg == STM_SETICON) {
    const draw::Bitmap* b = reinterpret_cast<const draw::Bitmap*>(msg == STM_SETICON ? w : l);
    SetBitmap(b ? *b : draw::Bitmap());
    return 0;
  }
  return Window::WindowProc(msg, w, l);
}

void Static::DrawItem(DrawItemInfo& info) {
  if (GetParent()) GetParent()->SendMessage(WM_DRAWITEM, static_cast<WParam>(GetDlgCtrlID()), reinterpret_cast<LParam>(&info));
}

void Static::OnLButtonDown(unsigned, Point) {
  if (GetStyle() & SS_NOTIFY) NotifyParent(STN_CLICKED);
}

void Static::OnLButtonDblClk(unsigned, Point) {
  if (GetStyle() & SS_NOTIFY) NotifyParent(STN_DBLCLK);
}

void Static::OnPaint(draw::DC& dc) {
  const Rect rc = GetClientRect();
  const uint32_t style = GetStyle();
  const uint32_t kind = style & SS_TYPEMASK;
  switch (kind) {
    case SS_BLACKRECT: dc.FillSolidRect(rc, SysColor(COLOR_3DDKSHADOW)); return;
    case SS_GRAYRECT: dc.FillSolidRect(rc, SysColor(COLOR_BTNSHADOW)); return;
    case SS_WHITERECT: dc.FillSolidRect(rc, SysColor(COLOR_BTNHIGHLIGHT)); return;
    case SS_BLACKFRAME: dc.FrameRect(rc, draw::Brush::Solid(SysColor(COLOR_3DDKSHADOW))); return;
    case SS_GRAYFRAME: dc.FrameRect(rc, draw::Brush::Solid(SysColor(COLOR_BTNSHADOW))); return;
    case SS_WHITEFRAME: dc.FrameRect(rc, draw::Brush::Solid(SysColor(COLOR_BTNHIGHLIGHT))); return;
    case SS_ETCHEDFRAME:
      dc.FrameRect(rc, draw::Brush::Solid(SysColor(COLOR_BTNSHADOW)));
      dc.FrameRect(rc.Offset(1, 1), draw::Brush::Solid(SysColor(COLOR_BTNHIGHLIGHT)));
      return;
    case SS_OWNERDRAW: {
      DrawItemInfo info;
      info.ctlType = ODT_STATIC;
      info.ctlId = GetDlgCtrlID();
      info.itemState = IsWindowEnabled() ? 0u : unsigned{ODS_DISABLED};
      info.item = this;
      info.dc = &dc;
      info.rcItem = rc;
      DrawItem(info);
      return;
    }
    default:
      break;
  }
  const draw::Brush* brush = QueryCtlColor(dc, CTLCOLOR_STATIC);
  if (brush) dc.FillRect(rc, *brush);
  if (kind == SS_BITMAP || kind == SS_ICON) {
    if (image_.IsNull()) return;
    int x = 0, y = 0;
    if (style & SS_CENTERIMAGE) {
      x = (rc.Width() - image_.Width()) / 2;
      y = (rc.Height() - image_.Height()) / 2;
    }
    if (kind == SS_ICON || image_.HasAlpha()) dc.DrawBitmap(x, y, image_);
    else dc.BitBlt(x, y, image_.Width(), image_.Height(), image_, 0, 0);
    return;
  }
  if (style & SS_SUNKEN) Draw3dFrame(dc, rc, true);
  if (style & WS_BORDER) dc.FrameRect(rc, draw::Brush::Solid(SysColor(COLOR_3DDKSHADOW)));
  Rect tr = TextRoom();
  const TextFontGrouping& grouping = StaticTextGrouping();
  textFont_ = grouping ? GroupedTextFont(dc, grouping) : OwnTextFont(dc);
  drawn_ = true;
  draw::Font old = dc.SelectFont(textFont_);
  if (!IsWindowEnabled()) dc.SetTextColor(SysColor(COLOR_GRAYTEXT));
  dc.DrawText(Text(), &tr, TextFormat());
  dc.SelectFont(old);
}

}  // namespace ui
