#include "ink_check.h"

#include <algorithm>
#include <cstdlib>

#include "label_check.h"
#include "platform/ui/app.h"
#include "platform/ui/controls/controls.h"
#include "platform/ui/draw/dc.h"
#include "platform/ui/styles.h"
#include "platform/ui/window.h"

namespace {

// The part of `w` (screen coordinates) its ancestors' client areas and the picture leave in view.
ui::Rect InView(ui::Window* w, const draw::Bitmap& shot) {
  ui::Rect r = w->GetWindowRect().Intersect(ui::Rect(0, 0, shot.Width(), shot.Height()));
  for (ui::Window* p = w->GetParent(); p && !r.IsEmpty(); p = p->GetParent()) {
    const ui::Point o = p->ClientOrigin();
    r = r.Intersect(p->GetClientRect().Offset(o.x, o.y));
  }
  return r;
}

bool OneColour(const draw::Bitmap& shot, const ui::Rect& r) {
  const draw::Color first = shot.GetPixel(r.left, r.top);
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x)
      if (shot.GetPixel(x, y) != first) return false;
  return true;
}

// Whether a window of another top level lies over `r` (a box, a keyboard, a tip).
bool Covered(ui::Window* screen, const ui::Rect& r) {
  const ui::Point corners[] = {{r.left, r.top}, {r.right - 1, r.top}, {r.left, r.bottom - 1}, {r.right - 1, r.bottom - 1}};
  for (const ui::Point& p : corners) {
    ui::Window* at = ui::WindowFromPoint(p);
    if (at && at->GetTopLevel() != screen->GetTopLevel()) return true;
  }
  return false;
}

}  // namespace

std::vector<std::string> CheckInk(ui::Window* screen, const draw::Bitmap& shot) {
  std::vector<std::string> out;
  for (ui::Window* c : VisibleControls(screen)) {
    if (!ShowsText(c) || c->GetWindowText().empty()) continue;
    ui::Rect where = InView(c, shot);
    // A label's letters: the rest of its rectangle may rightly be its background alone.
    if (IsTextStatic(c)) where = where.Intersect(InkedText(c));
    if (where.IsEmpty() || Covered(screen, where)) continue;
    if (OneColour(shot, where))
      out.push_back(DescribeControl(c) + " is not drawn: its " + (IsTextStatic(c) ? "letters' box " : "rectangle ") +
                    std::to_string(where.Width()) + "x" + std::to_string(where.Height()) + " at " +
                    std::to_string(where.left) + "," + std::to_string(where.top) + " is one colour");
  }
  return out;
}

int LengthenLabelGroups(ui::Window* screen) {
  int changed = 0;
  std::vector<ui::Window*> parents{screen};
  for (size_t i = 0; i < parents.size(); ++i) {
    std::vector<ui::Window*> labels;
    for (ui::Window* c : parents[i]->Children()) {
      if (!c->IsWindowVisible()) continue;
      parents.push_back(c);
      if (IsTextStatic(c) && !c->GetWindowText().empty()) labels.push_back(c);
    }
    // The label of the parent with the most others of its font in its row or column.
    ui::Window* chosen = nullptr;
    int most = 0;
    for (ui::Window* a : labels) {
      int kin = 0;
      for (ui::Window* b : labels) {
        if (a == b || !(*a->GetFont() == *b->GetFont())) continue;
        const ui::Rect ra = a->GetWindowRect(), rb = b->GetWindowRect();
        kin += (ra.top == rb.top && ra.Height() == rb.Height()) || ra.left == rb.left;
      }
      if (kin > most) most = kin, chosen = a;
    }
    if (!chosen) continue;
    // A name without blanks a third wider than the label, at its font.
    draw::Bitmap scratch = draw::Bitmap::Create(4, 4, draw::kWhite);
    draw::DC dc(scratch);
    dc.SelectFont(*chosen->GetFont());
    std::string name = "Maximiliano";
    while (dc.GetTextExtent(name).cx * 3 < chosen->GetClientRect().Width() * 4) name += "Fernandez";
    chosen->SetWindowText(name);
    ++changed;
  }
  return changed;
}
