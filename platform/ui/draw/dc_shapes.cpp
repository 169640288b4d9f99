// Lines and figures. One-pixel pens on pixel surfaces are drawn pixel by pixel, so end
// points, corners, dash patterns and the XOR mode come out exactly; everything else goes
// through Cairo paths without anti-aliasing.
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>
#include <vector>

#include "platform/ui/draw/dc.h"
#include "platform/ui/draw/dc_impl.h"

namespace draw {

namespace {

// On/off run lengths of the pen styles, in pixels for a one-pixel pen.
const std::vector<int>& Pattern(PenStyle s) {
  // Each pattern alternates on and off runs, starting with an on run; solid and any other style
  // get the empty pattern, which draws every pixel. The vectors are function statics, so the
  // reference a Styler keeps stays valid.
  static const std::vector<int> none, dash{18, 6}, dot{3, 3}, dashDot{9, 6, 3, 6}, dashDotDot{9, 3, 3, 3, 3, 3};
  switch (s) {
    case PenStyle::Dash: return dash;
    case PenStyle::Dot: return dot;
    case PenStyle::DashDot: return dashDot;
    case PenStyle::DashDotDot: return dashDotDot;
    default: return none;
  }
}

// Walks a pen pattern one pixel at a time; it carries on across the segments of a figure.
struct Styler {
  // Borrowed from Pattern, whose statics outlive every Styler.
  const std::vector<int>& pat;
  // `index` is the current run in `pat` and `left` is the number of pixels still to go in it.
  int index = 0, left = 0;
  explicit Styler(const std::vector<int>& p) : pat(p) { left = pat.empty() ? 0 : pat[0]; }
  // Even runs are on and odd runs off; an empty pattern is always on.
  bool On() const { return pat.empty() || (index % 2) == 0; }
  // Called once per pixel, drawn or not. For Dot {3, 3}, pixels 0 to 2 are on, 3 to 5 off, and
  // then the pattern wraps to on again.
  void Step() {
    if (pat.empty()) return;
    if (--left <= 0) {
      index = (index + 1) % static_cast<int>(pat.size());
      left = pat[index];
    }
  }
};

// std::lround rounds halves away from zero: 2.5 gives 3 and -2.5 gives -3.
long Round(double v) { return std::lround(v); }

}  // namespace

// Helpers that need the inside of the DC live in this class to reach Impl.
struct ShapeOps {
  DC::Impl& d;

  // A width of zero or less means one pixel. Otherwise the logical width is scaled by the
  // horizontal scale's magnitude, rounded and kept at least 1. For example, width 3 at scale 0.5
  // gives 1.5, which rounds to 2.
  int PenWidth() const {
    const Pen& p = d.st.pen;
    if (p.width <= 0) return 1;
    return std::max(1, static_cast<int>(Round(p.width * std::fabs(d.ScaleX()))));
  }
  // Only one-pixel visible pens on raster surfaces take the pixel-by-pixel path; every other pen
  // is stroked through Cairo.
  bool PixelPen() const { return d.Raster() && PenWidth() == 1 && d.st.pen.style != PenStyle::Null; }

  // Takes surface coordinates, so device points must already carry devOrigin. An empty clip list
  // contains no point.
  bool InClip(int sx, int sy) const {
    for (const Rect& r : d.EffectiveClip())
      if (r.Contains(Point(sx, sy))) return true;
    return false;
  }

  // One pixel at surface coordinates through the binary raster operation.
  void Plot(int sx, int sy, Color c) const {
    // The clip test comes first, so Row is only reached for pixels inside a clip rectangle.
    if (!InClip(sx, sy)) return;
    uint32_t* px = d.Row(sy) + sx;
    *px = ApplyRop2(d.st.rop2, ToPixel(d.Ink(c)), *px);
  }

  // Device coordinates; the end point is left out unless `withEnd`.
  void PixelLine(Point a, Point b, bool withEnd, Styler& style) const {
    // With a styled pen and an opaque background, off pixels are painted in the background colour
    // instead of being skipped.
    const bool opaqueGaps = d.st.bkMode == BkMode::Opaque;
    const Color on = d.st.pen.color, off = d.st.bkColor;
    // Device coordinates become surface coordinates by adding devOrigin.
    int x = a.x + d.devOrigin.x, y = a.y + d.devOrigin.y;
    const int x1 = b.x + d.devOrigin.x, y1 = b.y + d.devOrigin.y;
    // Bresenham set-up: dx is positive and dy negative, so err = dx + dy balances both axes.
    const int dx = std::abs(x1 - x), dy = -std::abs(y1 - y);
    const int sx = x < x1 ? 1 : -1, sy = y < y1 ? 1 : -1;
    // Fast path for solid, copied, horizontal or vertical lines. A zero-length line falls through
    // to the loop, which plots nothing when the end point is left out.
    if (style.pat.empty() && d.st.rop2 == Rop2::CopyPen && (y == y1 || x == x1) && !(x == x1 && y == y1)) {
      // A solid rule copied onto the surface sets each of its pixels once, whatever the clip's
      // rectangles: it is set span by span within them, so that a long rule across a box of
      // which a small part is repainted costs that part only.
      int lo = x == x1 ? y : x, hi = x == x1 ? y1 : x1;
      const int step = lo < hi ? 1 : -1;
      // Leaving out the end point pulls `hi` one step back toward `lo`. For example, from 10 to 4
      // gives hi 5 and the pixels 5 to 10.
      if (!withEnd) hi -= step;
      if (lo > hi) std::swap(lo, hi);
      const uint32_t ink = ToPixel(d.Ink(on));
      // Each span is clamped to the rectangle's half-open extent, hence the right - 1 and bottom -
      // 1.
      for (const Rect& r : d.EffectiveClip()) {
        if (y == y1) {
          if (y < r.top || y >= r.bottom) continue;
          uint32_t* row = d.Row(y);
          for (int i = std::max(lo, r.left), e = std::min(hi, r.right - 1); i <= e; ++i) row[i] = ApplyRop2(Rop2::CopyPen, ink, row[i]);
        } else {
          if (x < r.left || x >= r.right) continue;
          for (int i = std::max(lo, r.top), e = std::min(hi, r.bottom - 1); i <= e; ++i) {
            uint32_t* px = d.Row(i) + x;
            *px = ApplyRop2(Rop2::CopyPen, ink, *px);
          }
        }
      }
      return;
    }
    int err = dx + dy;
    while (true) {
      const bool last = x == x1 && y == y1;
      // The end point is left out so that joined segments do not draw a shared vertex twice; under
      // an XOR operation that would erase it.
      if (last && !withEnd) break;
      if (style.On())
        Plot(x, y, on);
      else if (opaqueGaps)
        Plot(x, y, off);
      // The style advances on every pixel, on or off, so dashes keep their rhythm along the line
      // and across segments that share a Styler.
      style.Step();
      if (last) break;
      // Both tests can pass on one step, which moves diagonally.
      int e2 = 2 * err;
      if (e2 >= dy) { err += dy; x += sx; }
      if (e2 <= dx) { err += dx; y += sy; }
    }
  }

  // Logical to device coordinates, rounded to whole pixels.
  Point Dev(int x, int y) const { return Point(static_cast<int>(Round(d.Dx(x))), static_cast<int>(Round(d.Dy(y)))); }

  // Runs `draw` (which builds and fills or strokes a path in device coordinates) in colour c,
  // combining with the surface through the binary raster operation when it is not a copy.
  void Paint(Color c, const std::function<void(cairo_t*)>& draw) const {
    Rop2 rop = d.st.rop2;
    if (rop == Rop2::Nop) return;
    // Operations that ignore the destination, and every operation on a non-raster surface, draw
    // with Cairo in a substituted colour. On non-raster surfaces the remaining operations simply
    // draw colour `c`.
    if (rop == Rop2::CopyPen || rop == Rop2::Black || rop == Rop2::White || rop == Rop2::NotCopyPen ||
        !d.Raster()) {
      Color use = rop == Rop2::Black ? kBlack : rop == Rop2::White ? kWhite
                : rop == Rop2::NotCopyPen ? (~c & 0xFFFFFF) : c;
      d.Begin();
      SetSource(d.cr, d.Ink(use));
      draw(d.cr);
      d.End();
      return;
    }
    // Draw the figure into a mask, then combine pixel by pixel where the mask is set.
    const int w = d.SurfW(), h = d.SurfH();
    // The A8 mask covers the whole surface. After the loop below, the destination is touched only
    // where the figure set coverage.
    cairo_surface_t* mask = cairo_image_surface_create(CAIRO_FORMAT_A8, w, h);
    cairo_t* m = cairo_create(mask);
    cairo_set_antialias(m, CAIRO_ANTIALIAS_NONE);
    // Clip rectangles are in surface coordinates, so they are added before the translation. The
    // figure's device coordinates are then shifted by devOrigin.
    for (const Rect& r : d.EffectiveClip()) cairo_rectangle(m, r.left, r.top, r.Width(), r.Height());
    cairo_clip(m);
    cairo_translate(m, d.devOrigin.x, d.devOrigin.y);
    cairo_set_source_rgba(m, 0, 0, 0, 1);
    draw(m);
    cairo_destroy(m);
    cairo_surface_flush(mask);
    const uint8_t* md = cairo_image_surface_get_data(mask);
    const int ms = cairo_image_surface_get_stride(mask);
    d.PixelsBegin();
    const uint32_t pen = ToPixel(d.Ink(c));
    for (int y = 0; y < h; ++y) {
      const uint8_t* mr = md + static_cast<size_t>(y) * ms;
      uint32_t* row = nullptr;
      for (int x = 0; x < w; ++x) {
        // Any nonzero coverage counts as inside, and a row's pixels are fetched only once the row
        // is known to have a covered pixel.
        if (!mr[x]) continue;
        if (!row) row = d.Row(y);
        row[x] = ApplyRop2(rop, pen, row[x]);
      }
    }
    d.PixelsEnd();
    cairo_surface_destroy(mask);
  }

  // Wide pens get round caps and joins; one-pixel pens get butt caps and miter joins so their ends
  // stay square.
  void SetStrokeStyle(cairo_t* cr, double width, bool dashed) const {
    cairo_set_line_width(cr, width);
    cairo_set_line_cap(cr, width > 1 ? CAIRO_LINE_CAP_ROUND : CAIRO_LINE_CAP_BUTT);
    cairo_set_line_join(cr, width > 1 ? CAIRO_LINE_JOIN_ROUND : CAIRO_LINE_JOIN_MITER);
    const auto& pat = Pattern(d.st.pen.style);
    if (dashed && !pat.empty()) {
      std::vector<double> dashes;
      // Dash lengths scale with the pen, so Dash at width 2 becomes 36 on and 12 off.
      for (int v : pat) dashes.push_back(v * width);
      // Round caps would reach half a width into each gap, so dashed wide pens use butt caps.
      if (width > 1) cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
      cairo_set_dash(cr, dashes.data(), static_cast<int>(dashes.size()), 0);
    } else {
      // Clears any dash left on the context by an earlier stroke.
      cairo_set_dash(cr, nullptr, 0, 0);
    }
  }

  // Strokes the path `build` makes with the current pen (gaps in the background colour
  // when the background is opaque).
  void Stroke(const std::function<void(cairo_t*)>& build) const {
    const Pen& p = d.st.pen;
    if (p.style == PenStyle::Null) return;
    const double w = PenWidth();
    const bool styled = !Pattern(p.style).empty();
    // The background is stroked solid first and the dashed pen is drawn over it, so the gaps show
    // the background colour.
    if (styled && d.st.bkMode == BkMode::Opaque) {
      Paint(d.st.bkColor, [&](cairo_t* cr) {
        build(cr);
        SetStrokeStyle(cr, w, false);
        cairo_stroke(cr);
      });
    }
    Paint(p.color, [&](cairo_t* cr) {
      build(cr);
      SetStrokeStyle(cr, w, true);
      cairo_stroke(cr);
    });
  }

  // Fills with the brush colour. The polygon fill mode chooses Cairo's winding or even-odd rule.
  void Fill(const std::function<void(cairo_t*)>& build) const {
    const Brush& b = d.st.brush;
    if (b.style == BrushStyle::Null) return;
    Paint(b.color, [&](cairo_t* cr) {
      build(cr);
      cairo_set_fill_rule(cr, d.st.fillMode == PolyFillMode::Winding ? CAIRO_FILL_RULE_WINDING
                                                                    : CAIRO_FILL_RULE_EVEN_ODD);
      cairo_fill(cr);
    });
  }

  // A closed outline through device points, pixel by pixel.
  void PixelOutline(const std::vector<Point>& pts) const {
    // One Styler for all edges carries the dash pattern around the corners. The last edge closes
    // back to the first point, and because each edge leaves out its end, every vertex is drawn
    // once.
    Styler style(Pattern(d.st.pen.style));
    d.PixelsBegin();
    for (size_t i = 0; i < pts.size(); ++i) PixelLine(pts[i], pts[(i + 1) % pts.size()], false, style);
    d.PixelsEnd();
  }

  // The outline rectangle of a closed figure in device coordinates (pixel edges).
  struct Box { double l, t, r, b; };
  // InsideFrame insets the centre line by half the pen so the whole stroke stays inside `dev`.
  // Other styles centre it on the outermost pixels: for a box spanning 0 to 10, the line runs at
  // 0.5 and 9.5.
  Box Outline(const Rect& dev) const {
    double w = PenWidth();
    if (d.st.pen.style == PenStyle::InsideFrame)
      return Box{dev.left + w / 2, dev.top + w / 2, dev.right - w / 2, dev.bottom - w / 2};
    return Box{dev.left + 0.5, dev.top + 0.5, dev.right - 0.5, dev.bottom - 0.5};
  }
};

// Returns the previous position.
Point DC::MoveTo(int x, int y) { return std::exchange(impl_->st.cur, Point(x, y)); }
Point DC::GetCurrentPosition() const { return impl_->st.cur; }

// The current position moves even when nothing is drawn, for example with a null pen.
void DC::LineTo(int x, int y) {
  Point from = impl_->st.cur;
  impl_->st.cur = Point(x, y);
  Point pts[2] = {from, Point(x, y)};
  Polyline(pts, 2);
}

void DC::Polyline(const Point* pts, int count) {
  // Fewer than two points draw nothing.
  if (!IsValid() || !pts || count < 2) return;
  ShapeOps ops{*impl_};
  if (impl_->st.pen.style == PenStyle::Null) return;
  // Every segment leaves out its end point, including the last one, so the final point of the
  // polyline is not drawn.
  if (ops.PixelPen()) {
    Styler style(Pattern(impl_->st.pen.style));
    impl_->PixelsBegin();
    for (int i = 0; i + 1 < count; ++i)
      ops.PixelLine(ops.Dev(pts[i].x, pts[i].y), ops.Dev(pts[i + 1].x, pts[i + 1].y), false, style);
    impl_->PixelsEnd();
    return;
  }
  ops.Stroke([&](cairo_t* cr) {
    for (int i = 0; i < count; ++i) {
      // The half-pixel offset puts the path on pixel centres, so one-pixel strokes cover whole
      // pixels.
      double x = impl_->Dx(pts[i].x) + 0.5, y = impl_->Dy(pts[i].y) + 0.5;
      if (i == 0)
        cairo_move_to(cr, x, y);
      else
        cairo_line_to(cr, x, y);
    }
  });
}

void DC::Polygon(const Point* pts, int count) {
  if (!IsValid() || !pts || count < 2) return;
  ShapeOps ops{*impl_};
  auto path = [&](cairo_t* cr) {
    for (int i = 0; i < count; ++i) {
      double x = impl_->Dx(pts[i].x) + 0.5, y = impl_->Dy(pts[i].y) + 0.5;
      if (i == 0)
        cairo_move_to(cr, x, y);
      else
        cairo_line_to(cr, x, y);
    }
    cairo_close_path(cr);
  };
  // The fill is drawn before the outline, so the outline lies on top.
  ops.Fill(path);
  if (impl_->st.pen.style == PenStyle::Null) return;
  if (ops.PixelPen()) {
    std::vector<Point> dev;
    for (int i = 0; i < count; ++i) dev.push_back(ops.Dev(pts[i].x, pts[i].y));
    ops.PixelOutline(dev);
    return;
  }
  ops.Stroke(path);
}

void DC::Rectangle(int left, int top, int right, int bottom) {
  if (!IsValid()) return;
  ShapeOps ops{*impl_};
  Rect dev = impl_->DevRect(left, top, right, bottom);
  if (dev.IsEmpty()) return;
  if (impl_->st.pen.style == PenStyle::Null) {
    // Without an outline the filled area is one pixel smaller on the right and bottom.
    Rect in(dev.left, dev.top, dev.right - 1, dev.bottom - 1);
    ops.Fill([&](cairo_t* cr) { cairo_rectangle(cr, in.left, in.top, in.Width(), in.Height()); });
    return;
  }
  const double w = ops.PenWidth();
  ShapeOps::Box o = ops.Outline(dev);
  // The interior starts inside the stroke. With a one-pixel pen on a box from 0 to 10, the outline
  // runs from 0.5 to 9.5 and the fill covers 1 to 9, the eight pixels inside the frame.
  const double il = o.l + w / 2, it = o.t + w / 2, ir = o.r - w / 2, ib = o.b - w / 2;
  // A pen as wide as the box leaves no interior, and then no fill is drawn.
  if (ir > il && ib > it)
    ops.Fill([&](cairo_t* cr) { cairo_rectangle(cr, il, it, ir - il, ib - it); });
  if (ops.PixelPen()) {
    // Corners are inclusive pixels, hence right - 1 and bottom - 1.
    ops.PixelOutline({Point(dev.left, dev.top), Point(dev.right - 1, dev.top), Point(dev.right - 1, dev.bottom - 1),
                      Point(dev.left, dev.bottom - 1)});
    return;
  }
  ops.Stroke([&](cairo_t* cr) {
    cairo_rectangle(cr, o.l, o.t, o.r - o.l, o.b - o.t);
  });
}

namespace {
void RoundRectPath(cairo_t* cr, double l, double t, double r, double b, double rx, double ry) {
  // The radii are clamped to half the sides; a zero radius gives a plain rectangle.
  rx = std::min(rx, (r - l) / 2);
  ry = std::min(ry, (b - t) / 2);
  if (rx <= 0 || ry <= 0) {
    cairo_rectangle(cr, l, t, r - l, b - t);
    return;
  }
  // Each corner is a quarter of a unit circle scaled to the radii. The save and restore keep the
  // scale out of the rest of the path.
  auto corner = [&](double cx, double cy, double a0) {
    cairo_save(cr);
    cairo_translate(cr, cx, cy);
    cairo_scale(cr, rx, ry);
    cairo_arc(cr, 0, 0, 1, a0, a0 + M_PI / 2);
    cairo_restore(cr);
  };
  // A new sub-path keeps the first arc from joining any earlier current point. The corners then
  // run clockwise from top right.
  cairo_new_sub_path(cr);
  corner(r - rx, t + ry, -M_PI / 2);
  corner(r - rx, b - ry, 0);
  corner(l + rx, b - ry, M_PI / 2);
  corner(l + rx, t + ry, M_PI);
  cairo_close_path(cr);
}
}  // namespace

void DC::RoundRect(int left, int top, int right, int bottom, int ew, int eh) {
  if (!IsValid()) return;
  ShapeOps ops{*impl_};
  Rect dev = impl_->DevRect(left, top, right, bottom);
  if (dev.IsEmpty()) return;
  // ew and eh are the corner ellipse's full sizes, so the radii are half of them, scaled to the
  // device.
  const double rx = std::fabs(ew * impl_->ScaleX()) / 2, ry = std::fabs(eh * impl_->ScaleY()) / 2;
  ShapeOps::Box o = ops.Outline(dev);
  // Without a pen, the edges match Rectangle's pen-less fill area.
  if (impl_->st.pen.style == PenStyle::Null) o = ShapeOps::Box{double(dev.left), double(dev.top), dev.right - 1.0, dev.bottom - 1.0};
  auto path = [&](cairo_t* cr) { RoundRectPath(cr, o.l, o.t, o.r, o.b, rx, ry); };
  ops.Fill(path);
  ops.Stroke(path);
}

void DC::Ellipse(int left, int top, int right, int bottom) {
  if (!IsValid()) return;
  ShapeOps ops{*impl_};
  Rect dev = impl_->DevRect(left, top, right, bottom);
  if (dev.IsEmpty()) return;
  ShapeOps::Box o = ops.Outline(dev);
  if (impl_->st.pen.style == PenStyle::Null) o = ShapeOps::Box{double(dev.left), double(dev.top), dev.right - 1.0, dev.bottom - 1.0};
  auto path = [&](cairo_t* cr) {
    double cx = (o.l + o.r) / 2, cy = (o.t + o.b) / 2, rx = (o.r - o.l) / 2, ry = (o.b - o.t) / 2;
    if (rx <= 0 || ry <= 0) return;
    // The scale is undone before Stroke sets the line width, so the pen is not stretched with the
    // ellipse.
    cairo_save(cr);
    cairo_translate(cr, cx, cy);
    cairo_scale(cr, rx, ry);
    cairo_new_sub_path(cr);
    cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
    cairo_close_path(cr);
    cairo_restore(cr);
  };
  ops.Fill(path);
  ops.Stroke(path);
}

void DC::FillRect(const Rect& r, const Brush& brush) {
  if (!IsValid() || brush.style == BrushStyle::Null) return;
  Rect dev = impl_->DevRect(r.left, r.top, r.right, r.bottom);
  if (dev.IsEmpty()) return;
  // On raster surfaces the pixels are written directly with the brush ink, without the binary
  // raster operation.
  if (impl_->Raster()) {
    const uint32_t px = ToPixel(impl_->Ink(brush.color));
    // The rectangle is moved into surface coordinates to match the clip rectangles.
    Rect s = dev.Offset(impl_->devOrigin.x, impl_->devOrigin.y);
    impl_->PixelsBegin();
    for (const Rect& c : impl_->EffectiveClip()) {
      Rect i = s.Intersect(c);
      for (int y = i.top; y < i.bottom; ++y) FillPixels(impl_->Row(y) + i.left, i.right - i.left, px);
    }
    impl_->PixelsEnd();
    return;
  }
  impl_->Begin();
  SetSource(impl_->cr, impl_->Ink(brush.color));
  cairo_rectangle(impl_->cr, dev.left, dev.top, dev.Width(), dev.Height());
  cairo_fill(impl_->cr);
  impl_->End();
}

void DC::FrameRect(const Rect& r, const Brush& brush) {
  Rect n = r.Normalized();
  if (n.IsEmpty()) return;
  // Four one-unit strips form the frame. The sides run between the top and bottom strips, so no
  // corner is filled twice.
  FillRect(Rect(n.left, n.top, n.right, n.top + 1), brush);
  FillRect(Rect(n.left, n.bottom - 1, n.right, n.bottom), brush);
  FillRect(Rect(n.left, n.top + 1, n.left + 1, n.bottom - 1), brush);
  FillRect(Rect(n.right - 1, n.top + 1, n.right, n.bottom - 1), brush);
}

// Delegates to PatBlt with the destination-invert operation.
void DC::InvertRect(const Rect& r) { PatBlt(r.left, r.top, r.right - r.left, r.bottom - r.top, kDstInvert); }

void DC::DrawFocusRect(const Rect& r) {
  if (!IsValid() || !impl_->Raster()) return;
  Rect dev = impl_->DevRect(r.left, r.top, r.right, r.bottom);
  if (dev.Width() < 1 || dev.Height() < 1) return;
  ShapeOps ops{*impl_};
  impl_->PixelsBegin();
  // Inverts RGB and forces full alpha; a second call on the same rectangle restores the pixels.
  auto inv = [&](int x, int y) {
    int sx = x + impl_->devOrigin.x, sy = y + impl_->devOrigin.y;
    if (!ops.InClip(sx, sy)) return;
    uint32_t* p = impl_->Row(sy) + sx;
    *p = (~*p & 0x00FFFFFFu) | 0xFF000000u;
  };
  // Every other pixel around the frame, each pixel once.
  std::vector<Point> border;
  for (int x = dev.left; x < dev.right; ++x) border.emplace_back(x, dev.top);
  for (int y = dev.top + 1; y < dev.bottom; ++y) border.emplace_back(dev.right - 1, y);
  // A one-pixel-high box has its bottom row on its top row, so the bottom row is skipped.
  if (dev.Height() > 1)
    for (int x = dev.right - 2; x >= dev.left; --x) border.emplace_back(x, dev.bottom - 1);
  if (dev.Width() > 1)
    for (int y = dev.bottom - 2; y > dev.top; --y) border.emplace_back(dev.left, y);
  for (size_t i = 0; i < border.size(); i += 2) inv(border[i].x, border[i].y);
  impl_->PixelsEnd();
}

// On raster surfaces the ink actually written is returned, and a point outside the clip gives
// kInvalidColor. Other surfaces fill a 1 by 1 rectangle and return the requested colour's RGB.
Color DC::SetPixel(int x, int y, Color c) {
  if (!IsValid()) return kInvalidColor;
  ShapeOps ops{*impl_};
  Point dp = ops.Dev(x, y);
  if (impl_->Raster()) {
    int sx = dp.x + impl_->devOrigin.x, sy = dp.y + impl_->devOrigin.y;
    if (!ops.InClip(sx, sy)) return kInvalidColor;
    impl_->PixelsBegin();
    impl_->Row(sy)[sx] = ToPixel(impl_->Ink(c));
    impl_->PixelsEnd();
    return impl_->Ink(c);
  }
  impl_->Begin();
  SetSource(impl_->cr, impl_->Ink(c));
  cairo_rectangle(impl_->cr, dp.x, dp.y, 1, 1);
  cairo_fill(impl_->cr);
  impl_->End();
  return c & 0xFFFFFF;
}

Color DC::GetPixel(int x, int y) const {
  // Only raster surfaces can be read. Points outside the clip give kInvalidColor.
  if (!IsValid() || !impl_->Raster()) return kInvalidColor;
  ShapeOps ops{*impl_};
  Point dp = ops.Dev(x, y);
  int sx = dp.x + impl_->devOrigin.x, sy = dp.y + impl_->devOrigin.y;
  if (!ops.InClip(sx, sy)) return kInvalidColor;
  impl_->PixelsBegin();
  return FromPixel(impl_->Row(sy)[sx]);
}

}  // namespace draw
