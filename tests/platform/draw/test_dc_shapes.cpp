// Lines, figures, clipping and coordinates on a pixel canvas.
#include <cairo.h>
#include <gtest/gtest.h>

#include "canvas.h"

using namespace draw;
using drawtest::Canvas;

namespace {
constexpr Color kRed = RGB(255, 0, 0);
constexpr Color kBlue = RGB(0, 0, 255);
}  // namespace

TEST(DcFigures, RectangleExcludesRightAndBottomEdges) {
  Canvas c;
  c.dc.SelectPen(Pen::Solid(kRed));
  c.dc.SelectBrush(Brush::Solid(kBlue));
  // The pen outline takes columns 10..19 and rows 10..14, and the brush fills what lies inside it
  // (11..18 by 11..13). Ink therefore comes out as Rect(10, 10, 20, 15): its right and bottom are
  // one past the last inked pixel.
  c.dc.Rectangle(10, 10, 20, 15);
  EXPECT_EQ(c.At(10, 10), kRed);
  EXPECT_EQ(c.At(19, 14), kRed);   // last column and row of the outline
  EXPECT_EQ(c.At(20, 12), kWhite); // right edge left out
  EXPECT_EQ(c.At(15, 15), kWhite); // bottom edge left out
  EXPECT_EQ(c.At(11, 11), kBlue);  // inside filled
  EXPECT_EQ(c.At(18, 13), kBlue);
  EXPECT_EQ(c.Ink(), Rect(10, 10, 20, 15));
}

// With no outline, only the fill is drawn. It covers pixels 10..18 each way, a 9 by 9 square
// instead of the 10 by 10 a pen would give.
TEST(DcFigures, NullPenRectangleIsOnePixelSmaller) {
  Canvas c;
  c.dc.SelectPen(Pen::NullPen());
  c.dc.SelectBrush(Brush::Solid(kBlue));
  c.dc.Rectangle(10, 10, 20, 20);
  EXPECT_EQ(c.Ink(), Rect(10, 10, 19, 19));
}

// No pen is selected, so the default black pen draws the outline. Columns and rows 10..29 give a
// 20-pixel square whose outline has 4 * 20 - 4 = 76 = 4 * 19 pixels.
TEST(DcFigures, HollowBrushLeavesInsideAlone) {
  Canvas c;
  c.dc.SelectBrush(Brush::NullBrush());
  c.dc.Rectangle(10, 10, 30, 30);
  EXPECT_EQ(c.At(20, 20), kWhite);
  EXPECT_EQ(c.At(10, 20), kBlack);
  EXPECT_EQ(c.CountNot(kWhite), 4 * 19);
}

// The 4-pixel pen is drawn inward from the box: columns 10..13 are red and column 14 is already
// inside.
TEST(DcFigures, InsideFramePenStaysInsideTheBox) {
  Canvas c;
  c.dc.SelectPen(Pen(PenStyle::InsideFrame, 4, kRed));
  c.dc.SelectBrush(Brush::NullBrush());
  c.dc.Rectangle(10, 10, 40, 40);
  EXPECT_EQ(c.Ink(), Rect(10, 10, 40, 40));
  EXPECT_EQ(c.At(13, 20), kRed);
  EXPECT_EQ(c.At(14, 20), kWhite);
}

TEST(DcFigures, EllipseAndRoundRectStayInTheirBox) {
  struct Case {
    const char* name;
    void (*draw)(DC&);
  } cases[] = {
      {"ellipse", [](DC& dc) { dc.Ellipse(10, 20, 50, 40); }},
      {"round rect", [](DC& dc) { dc.RoundRect(10, 20, 50, 40, 10, 10); }},
  };
  // Each figure must keep its ink inside the box (10, 20)-(50, 40) while still spanning at least
  // 38 of its 40 columns. Its curved corners must leave the box's corner pixel white.
  for (const auto& k : cases) {
    Canvas c;
    c.dc.SelectBrush(Brush::Solid(kBlue));
    k.draw(c.dc);
    Rect ink = c.Ink();
    EXPECT_GE(ink.left, 10) << k.name;
    EXPECT_GE(ink.top, 20) << k.name;
    EXPECT_LE(ink.right, 50) << k.name;
    EXPECT_LE(ink.bottom, 40) << k.name;
    EXPECT_GE(ink.Width(), 38) << k.name;
    EXPECT_EQ(c.At(30, 30), kBlue) << k.name;
    EXPECT_EQ(c.At(10, 20), kWhite) << k.name;  // corners are cut
  }
}

TEST(DcFigures, PolygonFillsAndPolylineLeavesLastPoint) {
  Canvas c;
  c.dc.SelectPen(Pen::Solid(kRed));
  c.dc.SelectBrush(Brush::Solid(kBlue));
  // The point (45, 45) lies beyond the hypotenuse x + y = 60 (45 + 45 = 90), so it stays unfilled;
  // (15, 15) gives 30 and is inside.
  Point tri[] = {{10, 10}, {50, 10}, {10, 50}};
  c.dc.Polygon(tri, 3);
  EXPECT_EQ(c.At(15, 15), kBlue);
  EXPECT_EQ(c.At(45, 45), kWhite);
  EXPECT_EQ(c.At(50, 10), kRed);  // a closed outline reaches every vertex

  Canvas d;
  Point pl[] = {{10, 60}, {40, 60}, {40, 80}};
  // A polyline, unlike the polygon, is not closed, so its final point (40, 80) is not drawn. Only
  // 40..79 of the last segment is inked.
  d.dc.Polyline(pl, 3);
  EXPECT_EQ(d.At(40, 60), kBlack);   // inner vertex drawn
  EXPECT_EQ(d.At(40, 79), kBlack);
  EXPECT_EQ(d.At(40, 80), kWhite);   // last point left out
}

TEST(DcLines, LineExcludesItsEndPoint) {
  struct Case {
    Point from, to;
    int pixels;
  } cases[] = {
      {{5, 5}, {15, 5}, 10},    // horizontal
      {{5, 5}, {5, 25}, 20},    // vertical
      {{15, 5}, {5, 5}, 10},    // right to left
      {{5, 5}, {15, 15}, 10},   // diagonal
      {{5, 5}, {5, 5}, 0},      // nothing
  };
  // The counts follow from leaving out the end point. From 5 to 15 gives pixels 5..14, i.e. 10;
  // from 5 to 25 vertically gives 20. A zero-length line draws nothing but still moves the current
  // position to `to`.
  for (const auto& k : cases) {
    Canvas c(40, 40);
    c.dc.MoveTo(k.from.x, k.from.y);
    c.dc.LineTo(k.to.x, k.to.y);
    EXPECT_EQ(c.CountNot(kWhite), k.pixels) << k.to.x << "," << k.to.y;
    if (k.pixels) {
      EXPECT_EQ(c.At(k.from.x, k.from.y), kBlack);
      EXPECT_EQ(c.At(k.to.x, k.to.y), kWhite);
    }
    EXPECT_EQ(c.dc.GetCurrentPosition(), k.to);
  }
}

// Rules within a clip of several rectangles (overlapping, as a window's visible parts may be),
// through a device origin: exactly the pixels of the rule that lie in the clip are set, once.
// The pixels expected are worked out here from the rule's ends and the clip, pixel by pixel.
TEST(DcLines, RulesWithinAClipOfSeveralRectangles) {
  // Clip rectangles are in surface pixels, while rules are in logical units shifted by the device
  // origin. The first two rectangles overlap on columns 25..29, rows 10..19. The third is a single
  // column, x = 60.
  const std::vector<Rect> clip = {Rect(10, 10, 30, 30), Rect(25, 5, 50, 20), Rect(60, 0, 61, 100)};
  struct Case {
    Point from, to;
    bool polylineEnd;  // drawn as the last segment of a figure closed on itself: its end too
  } cases[] = {
      {{0, 12}, {99, 12}, false}, {{99, 15}, {0, 15}, false}, {{20, 0}, {20, 99}, false},
      {{27, 99}, {27, 0}, false}, {{60, 3}, {60, 40}, false}, {{0, 40}, {99, 40}, false},
      {{28, 12}, {29, 12}, false}, {{29, 11}, {29, 11}, false},
  };
  // With this origin, logical (0, 12) lands on surface (3, 14).
  const Point origin(3, 2);
  for (const Case& k : cases) {
    Canvas c(110, 110);
    c.dc.SetDeviceOrigin(origin.x, origin.y);
    c.dc.SetDeviceClip(clip);
    c.dc.SelectPen(Pen::Solid(kRed));
    c.dc.MoveTo(k.from.x, k.from.y);
    c.dc.LineTo(k.to.x, k.to.y);
    for (int y = 0; y < 110; ++y)
      for (int x = 0; x < 110; ++x) {
        const int lx = x - origin.x, ly = y - origin.y;
        // The vertical clause requires from.y != to.y, so the zero-length case (29, 11) expects no
        // pixel at all. Worked case: (28, 12) to (29, 12) expects only logical (28, 12). That is
        // surface (31, 14), which lies in the second rectangle, so that one pixel is red.
        const bool onRule = (k.from.y == k.to.y && ly == k.from.y && lx >= std::min(k.from.x, k.to.x) &&
                             lx <= std::max(k.from.x, k.to.x) && lx != k.to.x) ||
                            (k.from.x == k.to.x && k.from.y != k.to.y && lx == k.from.x &&
                             ly >= std::min(k.from.y, k.to.y) && ly <= std::max(k.from.y, k.to.y) && ly != k.to.y);
        bool inClip = false;
        // A pixel is expected once if any rectangle holds it, so overlapping rectangles do not
        // change the expectation.
        for (const Rect& r : clip) inClip = inClip || r.Contains(Point(x, y));
        // ASSERT ends the test at the first wrong pixel instead of reporting each of the 12100.
        ASSERT_EQ(c.At(x, y), onRule && inClip ? kRed : kWhite)
            << "rule " << k.from.x << "," << k.from.y << " to " << k.to.x << "," << k.to.y << " at " << x << "," << y;
      }
  }
  // A closed figure draws its last corner too; a dashed rule keeps its pattern across the clip.
  Canvas c(110, 110);
  c.dc.SetDeviceClip(clip);
  c.dc.SelectPen(Pen::Solid(kBlue));
  // Without an origin, the outline runs over columns and rows 12..27 and lies wholly in the first
  // clip rectangle. That gives 4 * 16 - 4 = 60 = 4 * 15 pixels, including the far corner (27, 27).
  c.dc.Rectangle(12, 12, 28, 28);
  EXPECT_EQ(c.At(27, 27), kBlue);
  EXPECT_EQ(c.At(12, 12), kBlue);
  EXPECT_EQ(c.CountNot(kWhite), 4 * 15);
  Canvas dashed(110, 110);
  dashed.dc.SetDeviceClip({Rect(0, 0, 110, 10), Rect(0, 20, 110, 30)});
  dashed.dc.SetBkMode(BkMode::Transparent);
  dashed.dc.SelectPen(Pen(PenStyle::Dash, 1, kBlack));
  dashed.dc.MoveTo(5, 0);
  dashed.dc.LineTo(5, 30);
  // On 0-17 and 24-29 (18 on, 6 off): 0-9 and 24-29 lie in the clip.
  EXPECT_EQ(dashed.CountNot(kWhite), 10 + 6);
  EXPECT_EQ(dashed.At(5, 24), kBlack);
  EXPECT_EQ(dashed.At(5, 22), kWhite);
}

TEST(DcLines, PenStylesMakeTheirPatterns) {
  struct Case {
    PenStyle style;
    // A 96-pixel line spans exactly four 24-pixel pattern periods, and the transparent background
    // leaves the gaps white.
    int on;  // pixels drawn along a 96-pixel line
  } cases[] = {
      {PenStyle::Solid, 96},
      {PenStyle::Dash, 72},        // 18 on 6 off, four times
      {PenStyle::Dot, 48},         // 3 on 3 off
      {PenStyle::DashDot, 48},     // 9 6 3 6, four times
      {PenStyle::DashDotDot, 60},  // 9 3 3 3 3 3: 15 of every 24
      {PenStyle::Null, 0},
  };
  for (const auto& k : cases) {
    Canvas c(120, 10);
    c.dc.SetBkMode(BkMode::Transparent);
    c.dc.SelectPen(Pen(k.style, 1, kBlack));
    c.dc.MoveTo(0, 5);
    c.dc.LineTo(96, 5);
    EXPECT_EQ(c.CountNot(kWhite), k.on) << static_cast<int>(k.style);
  }
}

// In opaque mode the gaps get the background colour. All 48 pixels are inked, and pixel 20 falls
// in the first gap (18..23).
TEST(DcLines, OpaqueBackgroundFillsDashGaps) {
  Canvas c(60, 10);
  c.dc.SetBkMode(BkMode::Opaque);
  c.dc.SetBkColor(kBlue);
  c.dc.SelectPen(Pen(PenStyle::Dash, 1, kRed));
  c.dc.MoveTo(0, 5);
  c.dc.LineTo(48, 5);
  EXPECT_EQ(c.At(0, 5), kRed);
  EXPECT_EQ(c.At(20, 5), kBlue);
  EXPECT_EQ(c.CountNot(kWhite), 48);
}

// XOR with white turns each channel c into 255 - c. A second pass of the same line and rectangle
// therefore restores every pixel, checked against the clone. This holds even where the line and
// the rectangle cross within one pass.
TEST(DcLines, XorLineDrawnTwiceErases) {
  Canvas c(60, 60, RGB(10, 200, 30));
  c.dc.FillRect(Rect(20, 0, 40, 60), Brush::Solid(RGB(90, 20, 250)));
  Bitmap before = c.bmp.Clone();
  c.dc.SetROP2(Rop2::XorPen);
  c.dc.SelectPen(Pen::Solid(kWhite));
  for (int pass = 0; pass < 2; ++pass) {
    c.dc.MoveTo(0, 0);
    c.dc.LineTo(59, 45);
    c.dc.Rectangle(5, 5, 50, 50);
    if (pass == 0) {
      EXPECT_EQ(c.At(0, 0), RGB(255 - 10, 255 - 200, 255 - 30));
      // Column 5 lies left of the filled strip (20..39), so this edge pixel inverts the original
      // background.
      EXPECT_EQ(c.At(5, 30), RGB(255 - 10, 255 - 200, 255 - 30));  // rectangle edge
    }
  }
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 60; ++x) ASSERT_EQ(c.At(x, y), before.GetPixel(x, y)) << x << "," << y;
}

// Not ignores the pen colour and gives 255 - c per channel: (0, 128, 255) becomes (255, 127, 0).
// Drawing again gives the original back.
TEST(DcLines, NotModeInvertsWhateverIsThere) {
  Canvas c(30, 30, RGB(0, 128, 255));
  c.dc.SetROP2(Rop2::Not);
  c.dc.SelectPen(Pen(PenStyle::Solid, 3, kRed));  // a wide pen goes through the mask path
  c.dc.MoveTo(0, 15);
  c.dc.LineTo(29, 15);
  EXPECT_EQ(c.At(10, 15), RGB(255, 127, 0));
  c.dc.MoveTo(0, 15);
  c.dc.LineTo(29, 15);
  EXPECT_EQ(c.At(10, 15), RGB(0, 128, 255));
}

TEST(DcPixels, FillFrameInvertAndSinglePixels) {
  Canvas c;
  c.dc.FillRect(Rect(0, 0, 10, 10), Brush::Solid(kRed));
  EXPECT_EQ(c.Ink(), Rect(0, 0, 10, 10));
  c.dc.FrameRect(Rect(20, 20, 30, 30), Brush::Solid(kBlue));
  // A 10 by 10 frame has 4 * 10 - 4 = 36 border pixels. The inverted red that follows, (255, 0,
  // 0), gives (0, 255, 255).
  EXPECT_EQ(c.CountNot(kWhite, Rect(20, 20, 30, 30)), 36);
  c.dc.InvertRect(Rect(0, 0, 5, 5));
  EXPECT_EQ(c.At(2, 2), RGB(0, 255, 255));
  EXPECT_EQ(c.dc.SetPixel(50, 50, kBlue), kBlue);
  EXPECT_EQ(c.dc.GetPixel(50, 50), kBlue);
  EXPECT_EQ(c.dc.GetPixel(500, 50), kInvalidColor);
  c.dc.DrawFocusRect(Rect(60, 60, 70, 70));
  int dotted = c.CountNot(kWhite, Rect(60, 60, 70, 70));
  EXPECT_EQ(dotted, 18);  // every other pixel of 36
  // A second focus rectangle at the same place clears the first, leaving the box white again.
  c.dc.DrawFocusRect(Rect(60, 60, 70, 70));
  EXPECT_EQ(c.CountNot(kWhite, Rect(60, 60, 70, 70)), 0);
}

TEST(DcClip, IntersectExcludeSaveAndRestore) {
  Canvas c;
  int level = c.dc.SaveDC();
  c.dc.IntersectClipRect(Rect(10, 10, 50, 50));
  c.dc.ExcludeClipRect(Rect(20, 20, 30, 30));
  // The clip box is the bounding box of the clip, so the excluded hole does not shrink it.
  EXPECT_EQ(c.dc.GetClipBox(), Rect(10, 10, 50, 50));
  c.dc.FillRect(Rect(0, 0, 100, 100), Brush::Solid(kRed));
  EXPECT_EQ(c.CountNot(kWhite), 40 * 40 - 10 * 10);
  EXPECT_EQ(c.At(25, 25), kWhite);
  EXPECT_FALSE(c.dc.PtVisible(Point(25, 25)));
  EXPECT_TRUE(c.dc.PtVisible(Point(15, 25)));
  // Text, lines and blits honour the clip as well.
  c.dc.SelectPen(Pen::Solid(kBlue));
  c.dc.MoveTo(0, 60);
  c.dc.LineTo(100, 60);
  // Row 60 is outside the clip, so nothing is drawn there. After RestoreDC the same line inks
  // columns 0..99, its end point 100 left out.
  EXPECT_EQ(c.CountNot(kWhite, Rect(0, 60, 100, 61)), 0);
  ASSERT_TRUE(c.dc.RestoreDC(level));
  c.dc.MoveTo(0, 60);
  c.dc.LineTo(100, 60);
  EXPECT_EQ(c.CountNot(kWhite, Rect(0, 60, 100, 61)), 100);
  EXPECT_FALSE(c.dc.RestoreDC(1));  // nothing left to restore
}

TEST(DcClip, SaveRestoreKeepsObjectsAndAttributes) {
  Canvas c;
  c.dc.SelectPen(Pen::Solid(kRed, 3));
  c.dc.SetTextColor(kBlue);
  c.dc.SetWindowOrg(5, 5);
  c.dc.SaveDC();
  c.dc.SaveDC();
  c.dc.SelectPen(Pen::NullPen());
  c.dc.SetTextColor(kRed);
  c.dc.SetWindowOrg(0, 0);
  // -1 restores the latest save. Both saves held the same state, so either gives the red 3-pixel
  // pen, blue text and window origin (5, 5) back.
  ASSERT_TRUE(c.dc.RestoreDC(-1));
  EXPECT_EQ(c.dc.GetPen(), Pen::Solid(kRed, 3));
  EXPECT_EQ(c.dc.GetTextColor(), kBlue);
  EXPECT_EQ(c.dc.GetWindowOrg(), Point(5, 5));
  EXPECT_EQ(c.dc.SaveDC(), 2);  // one level was left
}

TEST(DcCoordinates, OriginsAndDeviceOriginShiftDrawing) {
  Canvas c;
  c.dc.SetWindowOrg(10, 0);    // logical 10 is device 0
  c.dc.SetViewportOrg(0, 20);  // logical 0 is device 20 in y
  c.dc.SetDeviceOrigin(5, 5);  // and the whole DC sits at (5, 5) of the surface
  // Logical (10, 0) minus the window origin gives (0, 0). Adding the viewport origin gives device
  // (0, 20), and the device origin gives surface (5, 25). LPtoDP stops at the device value and
  // does not add the device origin.
  c.dc.FillRect(Rect(10, 0, 12, 2), Brush::Solid(kRed));
  EXPECT_EQ(c.Ink(), Rect(5, 25, 7, 27));
  EXPECT_EQ(c.dc.LPtoDP(Point(10, 0)), Point(0, 20));
  EXPECT_EQ(c.dc.DPtoLP(Point(0, 20)), Point(10, 0));
  c.dc.SetDeviceClip({Rect(0, 0, 6, 100)});
  c.dc.FillRect(Rect(0, 10, 100, 12), Brush::Solid(kBlue));
  // Logical rows 10..11 become device rows 30..31, which are surface rows 35..36. The surface clip
  // keeps columns 0..5, so 6 columns by 2 rows makes 12 pixels.
  EXPECT_EQ(c.CountNot(kWhite, Rect(0, 35, 100, 37)), 12);  // surface columns 0..5, two rows
  EXPECT_EQ(c.At(6, 35), kWhite);
}

TEST(DcCoordinates, MappingModes) {
  struct Case {
    const char* name;
    MapMode mode;
    Size win, vp;
    Point logical, device;
  } cases[] = {
      {"text", MapMode::Text, {}, {}, {7, 9}, {7, 9}},
      {"anisotropic 7200/in at 600 dpi", MapMode::Anisotropic, {12, 12}, {1, 1}, {7200, 3600}, {600, 300}},
      {"anisotropic stretched", MapMode::Anisotropic, {10, 20}, {20, 10}, {5, 40}, {10, 20}},
      {"isotropic keeps the smaller scale", MapMode::Isotropic, {10, 10}, {20, 40}, {5, 5}, {10, 10}},
      {"lo-english is y up", MapMode::LoEnglish, {}, {}, {100, -100}, {600, 600}},
  };
  for (const auto& k : cases) {
    Bitmap b = Bitmap::Create(10, 10);
    DeviceInfo info;
    info.width = info.height = 10;
    info.dpiX = info.dpiY = 600;
    DC dc(cairo_surface_reference(b.Surface()), info);
    dc.SetMapMode(k.mode);
    // The text and lo-english cases leave their sizes zero and keep their own fixed scale, so no
    // extents are set for them.
    if (k.win.cx) {
      dc.SetWindowExt(k.win.cx, k.win.cy);
      dc.SetViewportExt(k.vp.cx, k.vp.cy);
    }
    EXPECT_EQ(dc.LPtoDP(k.logical), k.device) << k.name;
    EXPECT_EQ(dc.DPtoLP(k.device), k.logical) << k.name;
  }
}

TEST(DcCoordinates, ScaledFiguresLandOnDevicePixels) {
  Canvas c(200, 200);
  c.dc.SetMapMode(MapMode::Anisotropic);
  c.dc.SetWindowExt(12, 12);
  c.dc.SetViewportExt(1, 1);
  // At 12 logical units per pixel, 1200 maps to 100 and 2400 to 200.
  c.dc.FillRect(Rect(1200, 1200, 2400, 2400), Brush::Solid(kRed));
  EXPECT_EQ(c.Ink(), Rect(100, 100, 200, 200));
  // A 24-unit pen is two pixels wide.
  Canvas d(200, 200);
  d.dc.SetMapMode(MapMode::Anisotropic);
  d.dc.SetWindowExt(12, 12);
  d.dc.SetViewportExt(1, 1);
  d.dc.SelectPen(Pen::Solid(kBlack, 24));
  d.dc.MoveTo(0, 1200);
  d.dc.LineTo(1200, 1200);
  // The line at logical y 1200 lands on device row 100, so column 50 across rows 90..109 should
  // show exactly the two pixels of the 24-unit pen.
  EXPECT_EQ(d.CountNot(kWhite, Rect(50, 90, 51, 110)), 2);
}
