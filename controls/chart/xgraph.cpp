/*
 * Draws a chart of data series against x and y axes that are created when first asked for, with
 * vertical marker lines on the first x axis that can be selected, hit and moved. Draw runs Layout
 * first: axes in auto-scale take the range of their visible curves, the plot rectangle is measured
 * from the first axes' labels (measured again only when the frame key changes), and every axis
 * gets its pixel range from it. On a plain screen the frame (background, inner area, grid, axes)
 * is kept as a bitmap and redrawn only when its key changes, with curves, markers and legend drawn
 * over it on each call; elsewhere every layer is drawn in order. Only the first x and y axes are
 * measured and drawn.
 */
#include "controls/chart/xgraph.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace {

// The selected marker is drawn in this colour as a three-pixel band in place of its own pen.
constexpr draw::Color kSelectedMarker = draw::RGB(250, 196, 88);

// Styles 1 to 5 choose a dashed, dotted or null pen; any other value, 0 included, gives a solid
// one.
draw::PenStyle PenStyleOf(unsigned style) {
  switch (style) {
    case 1: return draw::PenStyle::Dash;
    case 2: return draw::PenStyle::Dot;
    case 3: return draw::PenStyle::DashDot;
    case 4: return draw::PenStyle::DashDotDot;
    case 5: return draw::PenStyle::Null;
    default: return draw::PenStyle::Solid;
  }
}

// Weighted brightness from 0 to 255; pure red (255,0,0) gives 255*299/1000 = 76, under 128, so it
// counts as dark.
int Luma(draw::Color c) {
  return (draw::GetRValue(c) * 299 + draw::GetGValue(c) * 587 + draw::GetBValue(c) * 114) / 1000;
}

// Text that reads on a background of colour `bg`.
draw::Color InkOn(draw::Color bg) { return Luma(bg) < 128 ? draw::RGB(225, 230, 232) : draw::RGB(40, 50, 56); }

// Every chart text is measured and drawn in this one font, so the widths MeasureLayout reserves
// match what DrawAxes draws.
draw::Font ChartFont() { return draw::Font("Arial", -11); }

// Labels every `every`-th tick so that neighbouring labels never overlap.
int LabelEvery(const CXGraphAxis& axis, int needPixels) {
  // Pixels between two ticks one step apart; with 40 px needed and ticks 15 px apart, (40+14)/15 =
  // 3 labels every third tick.
  int spacing = std::abs(axis.ValueToPixel(axis.GetMin() + axis.GetStep()) - axis.ValueToPixel(axis.GetMin()));
  // Ticks that land on one pixel give so large a count that only the tick of index 0 gets a label.
  if (spacing <= 0) return 1 << 20;
  return std::max(1, (needPixels + spacing - 1) / spacing);
}

// Rounded so a tick that is a multiple of the step up to floating error still gets an exact index;
// labels fall on indices that are multiples of LabelEvery's count, counted from zero rather than
// from the axis minimum.
long TickIndex(const CXGraphAxis& axis, double v) { return std::lround(v / axis.GetStep()); }

}  // namespace

// Axis 0 on each side exists from the start, because Layout, MeasureLayout and the drawing code
// index the first axes without checking.
CXGraph::CXGraph() : CXGraphObject(nullptr) {
  m_graph = this;
  m_color = m_graphColor;
  GetXAxis(0);
  GetYAxis(0);
}

CXGraph::~CXGraph() = default;

// A curve index in range replaces that series' points; any other value, such as -1, appends a new
// series. Negative axis indices become 0, and the axes named are created if missing.
CXGraphDataSerie& CXGraph::SetData(const XGraphPoint* points, long count, int curve, draw::Color color,
                                   int xAxis, int yAxis, bool autoScale) {
  xAxis = std::max(0, xAxis);
  yAxis = std::max(0, yAxis);
  GetXAxis(xAxis);
  GetYAxis(yAxis);
  CXGraphDataSerie* s;
  if (curve >= 0 && curve < GetCurveCount()) {
    s = m_curves[curve].get();
  } else {
    m_curves.push_back(std::make_unique<CXGraphDataSerie>(this));
    s = m_curves.back().get();
  }
  // The index is found by position: the given one for a reused series, the last one for an
  // appended series.
  s->SetIndex(static_cast<int>(std::find_if(m_curves.begin(), m_curves.end(),
                                            [s](const auto& p) { return p.get() == s; }) -
                               m_curves.begin()));
  s->SetPoints(points, count);
  s->SetColor(color);
  s->SetAxes(xAxis, yAxis);
  // Only switches auto-scale on; false leaves the axes' setting as it was.
  if (autoScale) {
    GetXAxis(xAxis).SetAutoScale(true);
    GetYAxis(yAxis).SetAutoScale(true);
  }
  return *s;
}

bool CXGraph::DeleteCurve(int curve) {
  if (curve < 0 || curve >= GetCurveCount()) return false;
  m_curves.erase(m_curves.begin() + curve);
  // Erasing shifts later series down, so each is renumbered to match its new position.
  for (int i = 0; i < GetCurveCount(); ++i) m_curves[i]->SetIndex(i);
  return true;
}

CXGraphDataSerie* CXGraph::GetCurve(int curve) {
  if (curve < 0 || curve >= GetCurveCount()) return nullptr;
  return m_curves[curve].get();
}

// Grows the list up to the index asked for: asking for axis 3 when only axis 0 exists creates axes
// 1, 2 and 3.
CXGraphAxis& CXGraph::GetXAxis(int index) {
  index = std::max(0, index);
  while (static_cast<int>(m_xAxes.size()) <= index) m_xAxes.push_back(std::make_unique<CXGraphAxis>(this, true));
  return *m_xAxes[index];
}

CXGraphAxis& CXGraph::GetYAxis(int index) {
  index = std::max(0, index);
  while (static_cast<int>(m_yAxes.size()) <= index) m_yAxes.push_back(std::make_unique<CXGraphAxis>(this, false));
  return *m_yAxes[index];
}

// All markers live on the first x axis.
bool CXGraph::SetAxisMarkerValue(int index, double value) { return GetXAxis(0).SetAxisMarkerValue(index, value); }

// Direction 0 moves the marker down by `step`, any other value moves it up; the result is clamped
// into [min, max] and returned. An index outside the markers returns 0.0 and changes nothing.
double CXGraph::MoveStep(int marker, int direction, double step, double min, double max) {
  CXGraphAxis& axis = GetXAxis(0);
  if (marker < 0 || marker >= axis.GetAxisMarkerCount()) return 0.0;
  XGraphAxisMarker& m = axis.GetAxisMarker(marker);
  // Bounds that cross (neighbouring lines too close together) or are not numbers leave no
  // room to move: the line stays where it is.
  if (!std::isfinite(step) || std::isnan(min) || std::isnan(max) || min > max) return m.value;
  // Value 10, step 2, direction 1, bounds 0 to 11: 12 is clamped to 11.
  double v = m.value + (direction == 0 ? -step : step);
  m.value = std::clamp(v, min, max);
  return m.value;
}

bool CXGraph::SelectXAxisMarker(int index) {
  // -1 clears the selection; anything below -1 or past the last marker is refused and the
  // selection stays.
  if (index < -1 || index >= GetXAxis(0).GetAxisMarkerCount()) return false;
  m_selectedMarker = index;
  return true;
}

// Returns the marker nearest to `p` horizontally within the tolerance (at least 3 px), or -1; a
// point above or below the plot hits nothing, and on equal distance the earlier marker wins.
int CXGraph::HitTestMarker(draw::Point p) const {
  if (m_plot.IsEmpty() || m_xAxes.empty()) return -1;
  const CXGraphAxis& axis = *m_xAxes[0];
  int tolerance = std::max(3, m_snapRange);
  if (p.y < m_plot.top || p.y >= m_plot.bottom) return -1;
  int best = -1, bestDistance = std::numeric_limits<int>::max();
  const auto& markers = axis.Markers();
  for (int i = 0; i < static_cast<int>(markers.size()); ++i) {
    int d = std::abs(p.x - axis.ValueToPixel(markers[i].value));
    if (d <= tolerance && d < bestDistance) best = i, bestDistance = d;
  }
  return best;
}

bool CXGraph::OnLButtonDown(draw::Point p) {
  if (!m_interaction || m_plot.IsEmpty()) return false;
  int tolerance = std::max(3, m_snapRange);
  // The plot is widened sideways only, so a marker at its left or right edge can be grabbed from
  // just outside.
  if (!m_plot.Inflate(tolerance, 0).Contains(p)) return false;
  int hit = HitTestMarker(p);
  // True only when the selection changed, so the caller knows to repaint; a click inside the plot
  // away from every marker clears the selection.
  if (hit == m_selectedMarker) return false;
  m_selectedMarker = hit;
  return true;
}

// A curve colour whose summed channel distance from the inner colour is under 90 is lightened by
// 170 per channel on a dark inner area or quartered on a light one; (30,30,40) on (20,20,20) has
// distance 40 and becomes (200,200,210).
draw::Color CXGraph::VisibleCurveColor(draw::Color c) const {
  int d = std::abs(draw::GetRValue(c) - draw::GetRValue(m_innerColor)) +
          std::abs(draw::GetGValue(c) - draw::GetGValue(m_innerColor)) +
          std::abs(draw::GetBValue(c) - draw::GetBValue(m_innerColor));
  if (d >= 90) return c;
  return Luma(m_innerColor) < 128 ? draw::RGB(std::min(255, draw::GetRValue(c) + 170),
                                              std::min(255, draw::GetGValue(c) + 170),
                                              std::min(255, draw::GetBValue(c) + 170))
                                  : draw::RGB(draw::GetRValue(c) / 4, draw::GetGValue(c) / 4, draw::GetBValue(c) / 4);
}

void CXGraph::Layout(draw::DC& dc) {
  // Axes that follow their data take its range first, so the labels measured below fit.
  auto fit = [this](CXGraphAxis& axis, int index, bool horizontal) {
    if (!axis.GetAutoScale()) return;
    double lo = std::numeric_limits<double>::infinity(), hi = -lo;
    for (const auto& s : m_curves) {
      if ((horizontal ? s->GetXAxis() : s->GetYAxis()) != index || !s->GetVisible()) continue;
      for (long i = 0; i < s->GetCount(); ++i) {
        double v = horizontal ? s->GetPoints()[i].x : s->GetPoints()[i].y;
        if (std::isfinite(v)) lo = std::min(lo, v), hi = std::max(hi, v);
      }
    }
    // With no visible curve or no finite value lo stays above hi and the axis keeps its range.
    if (lo <= hi) axis.FitRange(lo, hi);
  };
  for (int i = 0; i < GetXAxisCount(); ++i) fit(*m_xAxes[i], i, true);
  for (int i = 0; i < GetYAxisCount(); ++i) fit(*m_yAxes[i], i, false);

  // The measures below depend only on what the frame's key holds.
  const bool keepable = CanKeepFrame(dc);
  // A frame that cannot be kept records a default key and m_layoutKept false, so the next call
  // measures again.
  const FrameKey key = keepable ? FrameKeyNow(dc) : FrameKey{};
  // The key is taken after the auto-scale above, so a new data range measures the layout again.
  if (!(keepable && m_layoutKept && key == m_layoutKey)) MeasureLayout(dc);
  m_layoutKept = keepable;
  m_layoutKey = key;
  // Pixel ranges are set on every call, even when measuring was skipped; y runs from bottom to top
  // so larger values sit higher.
  for (auto& a : m_xAxes) a->SetPixelRange(m_plot.left, m_plot.right - 1);
  for (auto& a : m_yAxes) a->SetPixelRange(m_plot.bottom - 1, m_plot.top);
}

void CXGraph::MeasureLayout(draw::DC& dc) {
  int saved = dc.SaveDC();
  dc.SelectFont(ChartFont());
  draw::TextMetrics tm = dc.GetTextMetrics();
  CXGraphAxis& xa = *m_xAxes[0];
  CXGraphAxis& ya = *m_yAxes[0];
  int labelWidth = 0;
  for (double v : ya.GetTicks()) labelWidth = std::max(labelWidth, dc.GetTextExtent(ya.FormatTick(v)).cx);
  // The last x label is centred on the right end of the axis, so half of its width overhangs the
  // plot.
  int lastHalf = dc.GetTextExtent(xa.FormatTick(xa.GetMax())).cx / 2;
  int xLabel = xa.GetLabel().empty() ? 0 : dc.GetTextExtent(xa.GetLabel()).cx + 6;
  m_markerLabelHeight = tm.height;
  dc.RestoreDC(saved);

  int tick = std::max(0, ya.GetTickSize());
  // Room above the plot for half a line (the top y label centred on its tick) plus 3 px, and a
  // whole line for the y axis name when it has one.
  int top = m_rect.top + tm.height / 2 + 3 + (ya.GetLabel().empty() ? 0 : tm.height + 2);
  int left = m_rect.left + labelWidth + tick + 5;
  // Since xLabel is never negative this is half the last x label plus 3, plus the x axis name and
  // its 6-px gap when present.
  int right = m_rect.right - std::max(lastHalf + 3, lastHalf + 3 + xLabel);
  int bottom = m_rect.bottom - (tm.height + std::max(0, xa.GetTickSize()) + 4);
  m_plot = draw::Rect(left, top, right, bottom);
  // Too small a control leaves an empty plot, and drawing then skips everything inside it.
  if (m_plot.IsEmpty()) m_plot = draw::Rect();
}

bool CXGraph::CanKeepFrame(draw::DC& dc) {
  // A kept bitmap is reused only on a text-mode, unscaled screen, where copying it pixel for pixel
  // matches drawing directly.
  return dc.GetMapMode() == draw::MapMode::Text && !dc.Info().printer && dc.Info().surfaceScale == 1.0;
}

CXGraph::FrameKey CXGraph::FrameKeyNow(draw::DC& dc) const {
  // Only the first axes enter the key, as only they are drawn into the frame.
  auto axis = [](const CXGraphAxis& a) {
    FrameAxis f;
    f.min = a.GetMin();
    f.max = a.GetMax();
    f.step = a.GetStep();
    f.label = a.GetLabel();
    f.format = a.GetDisplayFmt();
    f.tickSize = a.GetTickSize();
    f.grid = a.GetShowGrid();
    f.gridStyle = a.GetGridStyle();
    f.gridColor = a.GetGridColor();
    return f;
  };
  FrameKey k;
  k.rect = m_rect;
  k.back = m_backColor;
  k.inner = m_innerColor;
  k.graph = m_graphColor;
  k.x = axis(*m_xAxes[0]);
  k.y = axis(*m_yAxes[0]);
  // Setting smoothing returns the previous setting, which is put back at once, so the key records
  // the device's smoothing without changing it.
  k.smooth = dc.SetTextSmoothing(true);
  dc.SetTextSmoothing(k.smooth);
  k.dpiX = dc.Info().dpiX;
  k.dpiY = dc.Info().dpiY;
  return k;
}

void CXGraph::DrawFrame(draw::DC& dc) {
  dc.FillSolidRect(m_rect, m_backColor);
  if (m_plot.IsEmpty()) return;
  dc.FillSolidRect(m_plot, m_innerColor);
  DrawGrid(dc);
  DrawAxes(dc);
}

// One grid line per tick of each first axis, in that axis's grid pen, across the whole plot.
void CXGraph::DrawGrid(draw::DC& dc) {
  CXGraphAxis& xa = *m_xAxes[0];
  CXGraphAxis& ya = *m_yAxes[0];
  if (xa.GetShowGrid()) {
    dc.SelectPen(draw::Pen(PenStyleOf(xa.GetGridStyle()), 1, xa.GetGridColor()));
    for (double v : xa.GetTicks()) {
      int x = xa.ValueToPixel(v);
      dc.MoveTo(x, m_plot.top);
      dc.LineTo(x, m_plot.bottom);
    }
  }
  if (ya.GetShowGrid()) {
    dc.SelectPen(draw::Pen(PenStyleOf(ya.GetGridStyle()), 1, ya.GetGridColor()));
    for (double v : ya.GetTicks()) {
      int y = ya.ValueToPixel(v);
      dc.MoveTo(m_plot.left, y);
      dc.LineTo(m_plot.right, y);
    }
  }
}

void CXGraph::Draw(draw::DC* dcp) {
  if (!dcp || m_rect.IsEmpty() || !m_visible) return;
  draw::DC& dc = *dcp;
  Layout(dc);
  int saved = dc.SaveDC();
  dc.IntersectClipRect(m_rect);
  if (CanKeepFrame(dc)) {
    // The frame as a picture, drawn again only when what it shows changed; then what lies over
    // the plot.
    const FrameKey key = FrameKeyNow(dc);
    // The bitmap is drawn again when none is kept yet, when the key changed, or when it is null.
    if (!m_frameKept || !(key == m_frameKey) || m_frame.IsNull()) {
      m_frame = draw::Bitmap::Create(m_rect.Width(), m_rect.Height(), m_backColor);
      draw::DC layer(m_frame);
      layer.SetTextSmoothing(key.smooth);
      // The origin is shifted so the frame drawn in control coordinates lands at the bitmap's
      // corner.
      layer.SetWindowOrg(m_rect.left, m_rect.top);
      DrawFrame(layer);
      layer.Flush();
      m_frameKey = key;
      m_frameKept = true;
    }
    dc.BitBlt(m_rect.left, m_rect.top, m_rect.Width(), m_rect.Height(), m_frame, 0, 0);
    if (!m_plot.IsEmpty()) {
      for (auto& s : m_curves) s->Draw(&dc);
      DrawMarkers(dc);
      DrawLegend(dc);
    }
  } else {
    // A page: drawn whole, in the order of its layers.
    dc.FillSolidRect(m_rect, m_backColor);
    if (!m_plot.IsEmpty()) {
      dc.FillSolidRect(m_plot, m_innerColor);
      DrawGrid(dc);
      for (auto& s : m_curves) s->Draw(&dc);
      DrawMarkers(dc);
      DrawAxes(dc);
      DrawLegend(dc);
    }
  }
  dc.RestoreDC(saved);
}

void CXGraph::DrawAxes(draw::DC& dc) {
  CXGraphAxis& xa = *m_xAxes[0];
  CXGraphAxis& ya = *m_yAxes[0];
  // The frame sits one pixel outside the plot, so curves and the inner fill never cover it.
  dc.FrameRect(m_plot.Inflate(1, 1), draw::Brush::Solid(m_graphColor));
  dc.SelectFont(ChartFont());
  dc.SetBkMode(draw::BkMode::Transparent);
  dc.SetTextColor(m_graphColor);
  dc.SelectPen(draw::Pen::Solid(m_graphColor));
  draw::TextMetrics tm = dc.GetTextMetrics();
  const unsigned single = draw::kDtSingleLine | draw::kDtNoPrefix | draw::kDtNoClip;

  int xt = std::max(0, xa.GetTickSize());
  int widest = 0;
  for (double v : xa.GetTicks()) widest = std::max(widest, dc.GetTextExtent(xa.FormatTick(v)).cx);
  // X labels are spaced by the widest one plus 6 px, so no two overlap.
  int everyX = LabelEvery(xa, widest + 6);
  for (double v : xa.GetTicks()) {
    int x = xa.ValueToPixel(v);
    dc.MoveTo(x, m_plot.bottom + 1);
    dc.LineTo(x, m_plot.bottom + 1 + xt);
    // Every tick gets its mark; only ticks whose index is a multiple of everyX get a label.
    if (TickIndex(xa, v) % everyX != 0) continue;
    // Centred in an 80-px box; without clipping a wider label spills past it.
    dc.DrawText(xa.FormatTick(v), draw::Rect(x - 40, m_plot.bottom + 2 + xt, x + 40, m_plot.bottom + 2 + xt + tm.height),
                single | draw::kDtCenter);
  }
  if (!xa.GetLabel().empty()) {
    // The x axis name starts past the last label's overhanging half plus 6 px, within the room
    // MeasureLayout reserved.
    int x = m_plot.right + dc.GetTextExtent(xa.FormatTick(xa.GetMax())).cx / 2 + 6;
    dc.DrawText(xa.GetLabel(), draw::Rect(x, m_plot.bottom + 2 + xt, m_rect.right, m_plot.bottom + 2 + xt + tm.height),
                single | draw::kDtLeft);
  }

  int yt = std::max(0, ya.GetTickSize());
  int everyY = LabelEvery(ya, tm.height + 1);
  for (double v : ya.GetTicks()) {
    int y = ya.ValueToPixel(v);
    dc.MoveTo(m_plot.left - 1 - yt, y);
    dc.LineTo(m_plot.left - 1, y);
    if (TickIndex(ya, v) % everyY != 0) continue;
    // Right-aligned to end 3 px left of its tick mark and centred vertically on the tick.
    dc.DrawText(ya.FormatTick(v), draw::Rect(m_rect.left, y - tm.height / 2, m_plot.left - 3 - yt, y - tm.height / 2 + tm.height),
                single | draw::kDtRight);
  }
  if (!ya.GetLabel().empty())
    dc.DrawText(ya.GetLabel(), draw::Rect(m_rect.left + 2, m_rect.top + 1, m_plot.right, m_rect.top + 1 + tm.height),
                single | draw::kDtLeft);
}

void CXGraph::DrawMarkers(draw::DC& dc) {
  CXGraphAxis& xa = *m_xAxes[0];
  if (!xa.GetShowMarker()) return;
  int saved = dc.SaveDC();
  // Markers and their labels are clipped to the plot, so a marker outside the axis range is not
  // drawn.
  dc.IntersectClipRect(m_plot);
  dc.SelectFont(ChartFont());
  dc.SetBkMode(draw::BkMode::Transparent);
  const auto& markers = xa.Markers();
  // The selected line last, so it stays on top where lines meet.
  std::vector<int> order;
  for (int i = 0; i < static_cast<int>(markers.size()); ++i)
    if (i != m_selectedMarker) order.push_back(i);
  if (m_selectedMarker >= 0 && m_selectedMarker < static_cast<int>(markers.size())) order.push_back(m_selectedMarker);
  for (int i : order) {
    const XGraphAxisMarker& m = markers[i];
    int x = xa.ValueToPixel(m.value);
    bool selected = i == m_selectedMarker;
    draw::Color c = selected ? kSelectedMarker : m.color;
    if (selected) {
      // The selected marker is a band from x-1 to x+1, wider than any pen line.
      dc.FillSolidRect(draw::Rect(x - 1, m_plot.top, x + 2, m_plot.bottom), c);
    } else {
      dc.SelectPen(draw::Pen(PenStyleOf(static_cast<unsigned>(m.style)), 1, c));
      dc.MoveTo(x, m_plot.top);
      dc.LineTo(x, m_plot.bottom);
    }
    if (m.text.empty()) continue;
    draw::Size ext = dc.GetTextExtent(m.text);
    // The label sits right of its line, or left of it at the plot's right edge.
    int lx = x + 3 + ext.cx <= m_plot.right - 1 ? x + 3 : x - 3 - ext.cx;
    dc.SetTextColor(c);
    dc.TextOut(lx, m_plot.top + 1, m.text);
  }
  dc.RestoreDC(saved);
}

void CXGraph::DrawLegend(draw::DC& dc) {
  if (!m_showLegend) return;
  struct Entry { std::string text; draw::Color color; bool swatch; };
  std::vector<Entry> entries;
  bool labelled = std::any_of(m_curves.begin(), m_curves.end(), [](const auto& s) { return !s->GetLabel().empty(); });
  // The general legend text comes first in the first curve's colour; it shows a swatch only when
  // no curve has a label of its own.
  if (!m_legend.empty())
    entries.push_back({m_legend, m_curves.empty() ? m_graphColor : VisibleCurveColor(m_curves[0]->GetColor()), !labelled});
  for (const auto& s : m_curves)
    if (!s->GetLabel().empty() && s->GetVisible()) entries.push_back({s->GetLabel(), VisibleCurveColor(s->GetColor()), true});
  if (entries.empty()) return;

  int saved = dc.SaveDC();
  dc.IntersectClipRect(m_plot);
  dc.SelectFont(ChartFont());
  dc.SetBkMode(draw::BkMode::Transparent);
  draw::TextMetrics tm = dc.GetTextMetrics();
  const int swatch = 14;
  int w = 0;
  for (const Entry& e : entries) w = std::max(w, dc.GetTextExtent(e.text).cx + (e.swatch ? swatch + 4 : 0));
  w += 8;
  // One line per entry plus a 4-px margin.
  int h = static_cast<int>(entries.size()) * tm.height + 4;
  // Below the marker labels, so a line's number is never covered.
  int top = m_plot.top + m_markerLabelHeight + 3;
  // Aligned to the plot's left edge for laLeft, otherwise to its right edge.
  int left = m_legendAlignment == laLeft ? m_plot.left + 4 : m_plot.right - 4 - w;
  draw::Rect box(left, top, left + w, top + h);
  draw::Color ink = InkOn(m_innerColor);
  // The box is slightly lighter than a dark inner area, or near white on a light one, and its text
  // takes InkOn's contrasting ink.
  dc.FillSolidRect(box, Luma(m_innerColor) < 128 ? draw::RGB(std::min(255, draw::GetRValue(m_innerColor) + 18),
                                                               std::min(255, draw::GetGValue(m_innerColor) + 18),
                                                               std::min(255, draw::GetBValue(m_innerColor) + 18))
                                                  : draw::RGB(248, 248, 248));
  dc.FrameRect(box, draw::Brush::Solid(Luma(m_innerColor) < 128 ? draw::RGB(110, 118, 124) : draw::RGB(170, 178, 184)));
  int y = top + 2;
  for (const Entry& e : entries) {
    int x = left + 4;
    if (e.swatch) {
      dc.FillSolidRect(draw::Rect(x, y + tm.height / 2 - 1, x + swatch, y + tm.height / 2 + 1), e.color);
      x += swatch + 4;
    }
    dc.SetTextColor(ink);
    dc.TextOut(x, y, e.text);
    y += tm.height;
  }
  dc.RestoreDC(saved);
}
