#include "filled_label_check.h"

#include <map>
#include <optional>

#include "controls/static_trans.h"
#include "label_check.h"
#include "platform/ui/controls/controls.h"
#include "platform/ui/draw/dc.h"
#include "platform/ui/messages.h"
#include "platform/ui/styles.h"
#include "platform/ui/window.h"

namespace {

// The colour a static fills its box with when it paints: a label of the screens answers its
// colour query itself (its own colour, or nothing behind its text); any other static takes the
// brush its parent answers with, the face colour when the parent does not answer. None for a
// hollow brush: the parent's background shows through.
std::optional<draw::Color> FillOf(ui::Window* label) {
  if (auto* own = dynamic_cast<CStaticTrans*>(label)) {
    if (own->backColour == CStaticTrans::kNoBackground) return std::nullopt;
    return own->backColour;
  }
  ui::Window* parent = label->GetParent();
  if (!parent) return std::nullopt;
  draw::Bitmap scratch = draw::Bitmap::Create(4, 4, draw::kWhite);
  draw::DC dc(scratch);
  const auto* brush = reinterpret_cast<const draw::Brush*>(parent->SendMessage(
      ui::WM_CTLCOLORSTATIC, reinterpret_cast<ui::WParam>(&dc), static_cast<ui::LParam>(label->Handle())));
  if (!brush) return ui::SysColor(ui::COLOR_BTNFACE);
  if (brush->style == draw::BrushStyle::Null) return std::nullopt;
  return brush->color;
}

// Two colours told apart at a glance: two greys a shade apart (the stripes of a table, 1.16:1)
// are, two a level apart (1.002:1) are not.
bool Apart(draw::Color a, draw::Color b) { return Contrast(a, b) >= 1.1; }

// The commonest colour of `counts`; none when it is empty.
std::optional<draw::Color> Commonest(const std::map<draw::Color, int>& counts) {
  std::optional<draw::Color> best;
  int most = 0;
  for (const auto& [colour, n] : counts)
    if (n > most) best = colour, most = n;
  return best;
}

// What the parent paints round `box`: the commonest colour of the ring of pixels just outside it,
// leaving out the pixels of other controls lying there (a control lying over the whole box, as a
// group's frame, is the background the box stands on and counts).
std::optional<draw::Color> Surrounding(const ui::Rect& box, ui::Window* label, const std::vector<ui::Window*>& controls,
                                       const draw::Bitmap& shot) {
  std::vector<ui::Rect> covers;
  for (ui::Window* c : controls) {
    const ui::Rect r = c->GetWindowRect();
    if (c != label && !(r.Intersect(box) == box)) covers.push_back(r);
  }
  std::map<draw::Color, int> counts;
  const ui::Rect ring = box.Inflate(1, 1);
  for (int y = ring.top; y < ring.bottom; ++y)
    for (int x = ring.left; x < ring.right; ++x) {
      if (box.Contains(ui::Point{x, y}) || x < 0 || y < 0 || x >= shot.Width() || y >= shot.Height()) continue;
      bool covered = false;
      for (const ui::Rect& r : covers) covered = covered || r.Contains(ui::Point{x, y});
      if (!covered) ++counts[shot.GetPixel(x, y)];
    }
  return Commonest(counts);
}

// The nearest control showing text beside `box` on one side (`right` or left) in its row: the
// two share at least half the lower one's height, the other's middle lies past that side, and the
// gap between the boxes is under a line's height (farther, the two no longer read as one row's
// neighbours).
ui::Window* Beside(ui::Window* label, const ui::Rect& box, bool right, const std::vector<ui::Window*>& controls) {
  ui::Window* nearest = nullptr;
  int nearestGap = 0;
  for (ui::Window* o : controls) {
    if (o == label || !ShowsText(o) || o->IsChild(label) || label->IsChild(o)) continue;
    const ui::Rect r = o->GetWindowRect();
    const int shared = std::min(r.bottom, box.bottom) - std::max(r.top, box.top);
    if (shared * 2 < std::min(r.Height(), box.Height())) continue;
    const int middle = (r.left + r.right) / 2;
    if (right ? middle <= box.right : middle >= box.left) continue;
    const int gap = right ? r.left - box.right : box.left - r.right;
    if (gap >= box.Height()) continue;
    if (!nearest || gap < nearestGap) nearest = o, nearestGap = gap;
  }
  return nearest;
}

// Whether the side of `box` shows as an edge: the pixels just past it are mostly of a colour
// apart from its fill. A box touching another of its colour (a caption cell and its value cell drawn as
// one, a row of a striped table) has no edge there; its letters are measured against the other
// control's by the blank rule.
bool EdgeShows(const ui::Rect& box, bool right, draw::Color fill, const draw::Bitmap& shot) {
  const int x = right ? box.right : box.left - 1;
  if (x < 0 || x >= shot.Width()) return false;
  int same = 0;
  for (int y = box.top; y < box.bottom; ++y) same += !Apart(shot.GetPixel(x, y), fill);
  return same * 2 < box.Height();
}

}  // namespace

std::vector<std::string> CheckFilledLabels(ui::Window* screen, const draw::Bitmap& shot) {
  std::vector<std::string> out;
  const std::vector<ui::Window*> controls = VisibleControls(screen);
  const ui::Rect display(0, 0, shot.Width(), shot.Height());
  for (ui::Window* c : controls) {
    auto* label = dynamic_cast<ui::Static*>(c);
    const ui::Rect room = label ? LabelTextRoom(label) : ui::Rect();
    if (room.IsEmpty() || !(room.Intersect(display) == room)) continue;
    const std::optional<draw::Color> fill = FillOf(label);
    if (!fill) continue;
    const ui::Rect box = label->GetWindowRect();
    const std::optional<draw::Color> round = Surrounding(box, label, controls, shot);
    if (!round || !Apart(*round, *fill)) continue;
    // The box as the picture shows it: mostly its fill (else something else was drawn over it
    // since), its letters the columns holding any other colour.
    std::map<draw::Color, int> inside;
    int first = room.right, last = room.left - 1;
    for (int x = room.left; x < room.right; ++x)
      for (int y = room.top; y < room.bottom; ++y) {
        const draw::Color p = shot.GetPixel(x, y);
        ++inside[p];
        if (p != *fill) first = std::min(first, x), last = std::max(last, x);
      }
    if (Commonest(inside) != fill || last < first) continue;
    const int blank = BlankWidth(label->TextFont());
    for (bool right : {false, true}) {
      ui::Window* other = Beside(label, box, right, controls);
      if (!other || !EdgeShows(box, right, *fill, shot)) continue;
      const int clear = right ? room.right - 1 - last : first - room.left;
      if (clear >= blank) continue;
      const std::string side = right ? "right" : "left";
      out.push_back("the text of " + DescribeControl(label) +
                    (clear == 0 ? " runs to the " + side + " edge of its filled box"
                                : " comes within " + std::to_string(clear) + " px of the " + side + " edge of its filled box") +
                    " beside " + DescribeControl(other) + " (a blank is " + std::to_string(blank) + " px)");
    }
  }
  return out;
}
