#include "frame_check.h"

#include "controls/xp_group_box.h"
#include "label_check.h"
#include "platform/ui/controls/controls.h"
#include "platform/ui/draw/dc.h"
#include "platform/ui/styles.h"
#include "platform/ui/window.h"

namespace {

bool IsFrame(ui::Window* w) {
  auto* b = dynamic_cast<ui::Button*>(w);
  return b && b->Kind() == ui::BS_GROUPBOX;
}

// What a control draws over whatever lies under it: a label its letters only (its box is
// see-through), any other control that shows text its whole box.
ui::Rect Drawn(ui::Window* w) {
  if (!ShowsText(w)) return {};
  if (dynamic_cast<ui::Static*>(w)) return InkedText(w);
  return w->GetWindowRect();
}

// The lines a region crosses, by name.
std::string Crossed(const ui::Rect& r, const ui::Rect& inner) {
  std::string lines;
  auto add = [&](bool crossed, const char* name) {
    if (!crossed) return;
    if (!lines.empty()) lines += ", ";
    lines += name;
  };
  add(r.left < inner.left, "left");
  add(r.top < inner.top, "top");
  add(r.right > inner.right, "right");
  add(r.bottom > inner.bottom, "bottom");
  return lines;
}

std::string Corners(const ui::Rect& r) {
  return std::to_string(r.left) + "," + std::to_string(r.top) + " to " + std::to_string(r.right) + "," +
         std::to_string(r.bottom);
}

}  // namespace

GroupFrameLines FrameLinesOf(ui::Window* frame) {
  GroupFrameLines f;
  const ui::Rect win = frame->GetWindowRect();
  const std::string text = frame->GetWindowText();
  draw::Bitmap scratch = draw::Bitmap::Create(4, 4, draw::kWhite);
  draw::DC dc(scratch);
  if (auto* x = dynamic_cast<CXPGroupBox*>(frame)) {
    // The rounded panel one pixel up and left of the box and three short of its right and bottom,
    // edged by an outer and an inner line; the caption, padded by a blank each side, inside its top.
    dc.SelectFont(x->font);
    f.outline = ui::Rect(win.left - 1, win.top - 1, win.right - 3, win.bottom - 3);
    f.line = x->windowLook ? 1 : 2;
    if (text.empty()) return f;
    const std::string shown = " " + text + " ";
    const draw::Size padded = dc.GetTextExtent(shown);
    int left = f.outline.left + (x->windowLook ? 2 : 10);
    if (x->alignment == 1) left = f.outline.left + (f.outline.Width() - padded.cx) / 2;
    else if (x->alignment == 2) left = f.outline.right - (x->windowLook ? 2 : 10) - padded.cx;
    const int top = f.outline.top + (x->windowLook ? 2 : 0);
    f.caption = LettersOf(shown, x->font, ui::Rect::FromSize(left, top, padded.cx, padded.cy),
                          draw::kDtSingleLine | draw::kDtVCenter);
    return f;
  }
  // The plain frame: two lines round the box, the top one through the middle of the caption's
  // line, and the caption eight pixels plus two in from the left on a cleared band.
  dc.SelectFont(*frame->GetFont());
  const int cell = dc.GetTextMetrics().height;
  f.outline = ui::Rect(win.left, win.top + cell / 2, win.right, win.bottom);
  f.line = 2;
  if (text.empty()) return f;
  draw::Rect m(0, 0, win.Width(), cell);
  dc.DrawText(text, &m, draw::kDtSingleLine | draw::kDtCalcRect);
  f.caption = LettersOf(text, *frame->GetFont(), ui::Rect::FromSize(win.left + 10, win.top, m.Width() + 2, cell),
                        draw::kDtSingleLine | draw::kDtLeft);
  return f;
}

std::vector<std::string> CheckGroupFrames(ui::Window* screen) {
  std::vector<std::string> out;
  const std::vector<ui::Window*> controls = VisibleControls(screen);
  for (ui::Window* g : controls) {
    if (!IsFrame(g)) continue;
    const GroupFrameLines f = FrameLinesOf(g);
    const ui::Rect inner = f.outline.Inflate(-f.line, -f.line);
    if (!f.caption.IsEmpty() && f.caption.right > inner.right)
      out.push_back("the caption of group frame " + DescribeControl(g) + " runs " +
                    std::to_string(f.caption.right - inner.right) + " px past the frame's right line");
    for (ui::Window* c : controls) {
      if (c == g || c->IsChild(g) || g->IsChild(c)) continue;
      // Another frame's caption is text like a label's; its lines are checked from its side.
      ui::Rect drawn = IsFrame(c) ? FrameLinesOf(c).caption : Drawn(c);
      if (drawn.IsEmpty()) continue;
      const char* what = IsFrame(c) ? "caption" : dynamic_cast<ui::Static*>(c) ? "text" : "box";
      if (drawn.Intersects(f.outline) && !(inner.Intersect(drawn) == drawn))
        out.push_back("the " + std::string(what) + " of " + DescribeControl(c) + " crosses the " + Crossed(drawn, inner) +
                      " line of group frame " + DescribeControl(g) + " (" + what + " " + Corners(drawn) +
                    ", inside the lines " + Corners(inner) + ")");
      else if (!f.caption.IsEmpty() && drawn.Intersects(f.caption))
        out.push_back("the " + std::string(what) + " of " + DescribeControl(c) + " runs into the caption of group frame " +
                      DescribeControl(g));
    }
  }
  return out;
}
