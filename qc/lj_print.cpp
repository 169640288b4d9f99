/*
 * Prints the Levey-Jennings chart of a QC file, and its X-B chart, either on the thermal
 * micro-printer or as a document on the default page printer. Both read an LjChartData and use
 * only the four parameters in chartParams; a parameter whose SD is not above zero gets no chart.
 * The thermal paths draw each chart into the 325 x 150 dot page, add the value/date rows and the
 * target -/+ 1 SD labels, and send everything in reverse, since the printer puts the first row it
 * gets at the bottom of the strip. Each thermal path runs inside PrintThermalJob. The page path
 * lays out a header, a chart and a date/result grid per parameter, counting text lines to break
 * pages, and hands the device's result to FinishPageJob.
 */
#include "qc/lj_print.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "core/app_settings.h"
#include "core/value_format.h"
#include "printing/print_notice.h"
#include "printing/r_print_helper.h"
#include "printing/thermal_printer.h"
#include "qc/page_printers.h"
#include "qc/qc_names.h"
#include "qc/thermal_lines.h"

namespace qc {
namespace {

// The file number is filled into the chosen language's text, e.g. "L-J QC Graph(QC 3)" for file 3
// in English.
std::string TitleText(int lang, int fileNo) {
  return StrPrintf(PickText(lang, "L-J质控图(质控 %d)", "L-J QC Graph(QC %d)", "Gráfico L-J QC(QC %d)", "Graphique L-J CQ(CQ %d)",
                            "Графік L-J КЯ(КЯ %d)"),
                   fileNo);
}

// The display index of a chart position, for the value formatter.
int DisplayOfChart(int c) { return DisplayFromStore(kStoreFromChart[c]); }

}  // namespace

namespace {

// The characters of a thermal text line.
constexpr size_t kThermalLineChars = 46;

// The (result, date) rows of runs [start, end) of chart position c, newest row first, oldest on
// the left in a row; runs without a value are passed over. Every entry takes the width of the
// widest of them and one space more (at least 7), so that no value runs into the next; a row
// holds five entries, or as many as the line takes when they are wider.
std::string TwoDecimals(float v) { return StrPrintf("%.2f", static_cast<double>(v)); }
// %g drops trailing zeros, so 5.20 prints as "5.2"; the X-B rows use this instead of two decimals.
std::string Shortest(float v) { return StrPrintf("%g", static_cast<double>(v)); }

// Runs with no values at all give an empty vector; the caller then prints no rows.
std::vector<ValueRowPair> ValueRows(const LjChartData& d, int c, int start, int end, std::string (*format)(float),
                                    const std::string& resultLabel, const std::string& dateLabel) {
  std::vector<ValueRowPair> out;
  // The 7 columns match the width of the "Result:" and "Date:  " labels; the 46 - 7 below is what
  // a line leaves after the label.
  size_t width = 7;
  for (int i = start; i < end; ++i)
    if (d.values[c][static_cast<size_t>(i)] >= 0.0f)
      width = std::max({width, format(d.values[c][static_cast<size_t>(i)]).size() + 1,
                        d.shortDates[static_cast<size_t>(i)].size() + 1});
  // With the minimum width of 7: 39 / 7 = 5 entries. With 9-character values: 39 / 9 = 4. An entry
  // wider than 39 still gets one per row.
  const int perRow = static_cast<int>(std::clamp<size_t>((kThermalLineChars - 7) / width, 1, 5));
  std::string results, dates;
  int count = 0;
  // Walking backwards and prepending keeps the oldest entry on the left within a row. The newest
  // row comes out first, which puts it lowest on the strip. With 7 runs and 5 per row, runs 2..6
  // form the first row and runs 0..1 the second.
  for (int i = end - 1; i >= start; --i) {
    const float v = d.values[c][static_cast<size_t>(i)];
    if (v >= 0.0f) {
      results = PadRight(format(v), width) + results;
      dates = PadRight(d.shortDates[static_cast<size_t>(i)], width) + dates;
      ++count;
    }
    // The i == start test flushes a part-filled last row. A row just flushed at count == perRow
    // leaves count 0, so no empty row follows.
    if (count == perRow || (i == start && count > 0)) {
      out.push_back({resultLabel + results, dateLabel + dates});
      results.clear();
      dates.clear();
      count = 0;
    }
  }
  return out;
}

}  // namespace

// Lists every run of the file, with two decimals.
std::vector<ValueRowPair> ThermalValueRows(const LjChartData& d, int c, int lang) {
  return ValueRows(d, c, 0, d.runCount, TwoDecimals, PickText(lang, "结果:", "Result:", "Result:", "Result:", "Result:"),
                   PickText(lang, "日期:  ", "Date:  ", "Date:  ", "Date:  ", "Date:  "));
}

// u is the value, t the target and l the SD; l must be above zero or the scale divides by it.
// Callers skip such parameters first.
ChartDot ThermalChartDot(int index, int runCount, float u, float t, float l) {
  // Dots per run across the 325-dot page; the +1 keeps the last run off the edge. With 24 runs: 13
  // dots, so run 10 falls at column 130.
  const double s = 325.0 / (runCount + 1);
  // Dots per unit, so that target -/+ 2 SD spans the 150-dot height. With t = 5 and l = 0.5 the
  // scale is 75, and u = 5.2 lands on row (5.2 - 4) x 75 = 90.
  const double v = 150.0 / (4.0 * l);
  ChartDot p;
  // The clamps keep the 5-dot cross inside the page. A value outside -/+ 2 SD sits on the edge row
  // (u = 6.5 would be 187 and gives 145), without a cross.
  p.column = std::clamp(static_cast<int>(index * s), 5, 320);
  p.row = std::clamp(static_cast<int>((u - (t - 2 * l)) * v), 5, 145);
  p.cross = u >= t - 2 * l && u <= t + 2 * l;
  return p;
}

namespace {

// Sent in reverse reading order. The print date, inspector and verifier lines go first and so end
// lowest. Then come the charts from the fourth parameter to the first, the statistics table and
// its heading, lot and expiry, and the title and institution, which end up on top.
void SendLjChartThermal(const LjChartData& d, int lang, const sys::LocalTime& now) {
  PrinterSendEscU(1);
  PrinterSetCharSpacing(2);
  // The chart page is 325 x 150 dots, the size ThermalChartDot and the grid lines below assume.
  PrinterSetPageSize(325, 150);
  ThermalPlain(" ");
  ThermalWide(StrPrintf(PickText(lang, "打印日期: %.2d/%.2d/%4d", "Print date: %.2d/%.2d/%4d", "Fecha de impresión: %.2d/%.2d/%4d",
                          "Date d'impression: %.2d/%.2d/%4d", "Дата друку: %.2d/%.2d/%4d"),
                 now.month, now.day, now.year));
  ThermalWide(PickText(lang, "检验者:", "Inspector:", "Inspector:", "Inspecteur:", "Інспектор:"));
  ThermalWide(PickText(lang, "审核者:", "Verifier:", "Verificador:", "Vérificateur:", "Перевірив:"));
  PrinterSetCharSpacing(0);
  for (int k = 3; k >= 0; --k) {
    const int c = d.chartParams[static_cast<size_t>(k)];
    const float t = d.targets[c], l = d.sds[c];
    if (!(l > 0.0f)) continue;  // no chart for a parameter without a limit (and no division by it)
    for (const ValueRowPair& p : ThermalValueRows(d, c, lang)) {
      ThermalWide(p.results);
      ThermalWide(p.dates);
    }
    PrinterFeedDots(1, 5);
    PrinterClearDots();
    // The five grid lines are about 37.5 dots apart, one SD each: 0 is target - 2 SD, 74 the
    // target, 147 target + 2 SD.
    for (int y : {147, 111, 74, 37, 0}) PrinterDrawLine(0, y, 325, y);
    bool first = true;
    ChartDot prev{};
    for (int i = 0; i < d.runCount; ++i) {
      const float u = d.values[c][static_cast<size_t>(i)];
      if (u < 0.0f) continue;
      const ChartDot p = ThermalChartDot(i, d.runCount, u, t, l);
      if (!first) PrinterDrawThickLine(prev.column, prev.row, p.column, p.row);
      // Only values inside -/+ 2 SD get a cross of -/+ 5 dots. Clamped outliers are joined by the
      // line alone.
      if (p.cross) {
        PrinterDrawThickLine(p.column, p.row - 5, p.column, p.row + 5);
        PrinterDrawThickLine(p.column - 5, p.row, p.column + 5, p.row);
      }
      prev = p;
      first = false;
    }
    // The value rows were sent before the dots, so they read below the chart. The name, sent after
    // the labels, reads above it.
    PrinterPrintDots(1);
    PrinterSendDc2S(1, 0);
    ThermalPlain(" ");
    ThermalPlain(FormatValue(t - l, DisplayOfChart(c), 1), 20);
    ThermalPlain(FormatValue(t, DisplayOfChart(c), 1), 20);
    ThermalPlain(FormatValue(t + l, DisplayOfChart(c), 1), 16);
    PrinterSendDc2V();
    PrinterSendDc2U(1);
    ThermalWide(kChartNames[c]);
    PrinterCarriageReturn();
  }
  PrinterFeedDots(1, 5);
  PrinterSetCharSpacing(1);
  // One row per shown parameter: name, target, SD and the CV% from shownStats. The row is sent
  // before the heading line, so it reads under it.
  for (int k = 3; k >= 0; --k) {
    const int c = d.chartParams[static_cast<size_t>(k)];
    ThermalWide(PadRight(kChartNames[c], 11) + PadRight(StrPrintf("%.2f", static_cast<double>(d.targets[c])), 11) +
         PadRight(StrPrintf("%.2f", static_cast<double>(d.sds[c])), 11) +
         StrPrintf("%.2f", static_cast<double>(d.shownStats[2][static_cast<size_t>(k)])));
  }
  PrinterSendDc3Pattern(3);
  ThermalWide(PickText(lang, "项目       参考值      偏差值       CV(%)", "Item       Targets     Limits       CV(%)",
                "Item       Referencia  Limites      CV(%)", "Item       Reference   Limites      CV(%)",
                "Параметр   Довідник    Відхилення   CV(%)"));
  PrinterSendDc3Pattern(3);
  PrinterSetCharSpacing(0);
  ThermalWide(StrPrintf(PickText(lang, "批号: %s 有效期: %s", "Lot: %s Validity: %s", "Lote: %s Caducidad: %s", "Lot: %s Validite: %s",
                          "Група №: %s Термін дії: %s"),
                 PadRight(d.lot, 16).c_str(), d.expiry.c_str()));
  PrinterFeedDots(1, 10);
  ThermalWide("             " + TitleText(lang, d.fileNo));
  std::string unit = d.unitName;
  // Trims spaces at both ends. A name of only spaces becomes empty, because find_first_not_of
  // gives npos and erase(0, npos) clears it.
  unit.erase(0, unit.find_first_not_of(' '));
  unit.erase(unit.find_last_not_of(' ') + 1);
  const size_t len = unit.size();
  // Centres the name on the 46-column line: 20 characters get 1 + 13 = 14 leading spaces. A name
  // of 46 or more gets one.
  ThermalWide(std::string(len < 46 ? 1 + (46 - len) / 2 : 1, ' ') + unit);
  PrinterFeedDots(1, 125);
  PrinterSendEscU(0);
  // The job leaves the page at 360 x 120, not at the chart's 325 x 150.
  PrinterSetPageSize(360, 120);
}

}  // namespace

// Returns what PrintThermalJob returns. The sentence built from the title is handed to it along
// with the sending.
bool PrintLjChartThermal(const LjChartData& d, int lang, const sys::LocalTime& now) {
  return PrintThermalJob(ReportNotPrintedSentence(TitleText(lang, d.fileNo), lang),
                         [&] { SendLjChartThermal(d, lang, now); }, lang);
}

// The X-B title carries no file number; the L-J title does.
std::string LjChartPageTitle(const LjChartData& d, int lang, bool xb) {
  if (xb) return PickText(lang, "X-B质控图", "X-B QC Graph", "Grafico X-B", "Courbes X-B", "X-B діаграма");
  return TitleText(lang, d.fileNo);
}

// Without a default printer, device or drawing context, nothing is drawn and FinishPageJob gets
// NoPageDeviceResult.
bool PrintLjChartPage(const LjChartData& d, int lang, const sys::LocalTime& now, bool xb) {
  const std::string jobTitle = LjChartPageTitle(d, lang, xb);
  const std::string sentence = ReportNotPrintedSentence(jobTitle, lang);
  RPrintHelper helper;
  if (helper.GetDefaultPrinterName().empty() || !helper.Device() || !helper.GetDC())
    return FinishPageJob(sentence, NoPageDeviceResult(), lang);
  print::PageDevice* dev = helper.Device();
  draw::DC* dc = helper.GetDC();
  const std::string face = lang == 0 ? "宋体" : "Arial";
  const int W = helper.GetPageWidth(), H = helper.GetPageHeight();
  const double k = helper.YScale() > 0 ? helper.YScale() : 1.0;
  const draw::Font f11 = helper.CreatePrintFont(11, face, draw::kFontWeightBold);
  dc->SelectFont(f11);
  const draw::TextMetrics tm = dc->GetTextMetrics();
  // The line height is 90% of the 11-point font's height, and at least 1, so the line counts below
  // never divide by zero. All vertical positions are whole or fractional multiples of it.
  const int lh = std::max(1, static_cast<int>(0.9 * tm.height));
  const int cw = tm.aveCharWidth;
  // Room kept for a printed page header when PrintPageHeader exceeds 20. A value of 29 on a
  // 2800-unit page gives (29 - 15) x 2800 / 280 = 140 units.
  const int m = AppSettings.PrintPageHeader > 20 ? (AppSettings.PrintPageHeader - 15) * H / 280 : 0;
  // Text lines per page, two kept spare. The page breaks below compare the running line against
  // it.
  const int P = (H - m) / lh - 2;
  const int X0 = W / 15;
  const double X1 = W / 7.5, CW = 0.75 * W;
  // GW works out to W / 20, since 3 x X0 is W / 5. It is the width of the label cell of the
  // date/result grid and the least width of a value cell.
  const int C = W / 7, GX = W / 14, GW = (W - 3 * X0) / 16;
  const draw::Pen pen = draw::Pen::Solid(draw::kBlack, std::max(1, static_cast<int>(2 * k)));
  dc->SelectPen(pen);

  dev->StartDoc(jobTitle);
  int line = m / lh + 2;
  dev->StartPage();
  // The pen is selected again on each new page, so chart lines and grid rules keep their width.
  auto newPageIf = [&](bool cond) {
    if (!cond) return;
    dev->EndPage();
    dev->StartPage();
    dc->SelectPen(pen);
    line = 0;
  };
  const draw::Font f9 = helper.CreatePrintFont(9, face, draw::kFontWeightBold);
  if (xb) {
    // The X-B print-out: its title, the product and the institution, then the charts.
    dc->SelectFont(helper.CreatePrintFont(14, face, draw::kFontWeightBold));
    dc->TextOut((W - dc->GetTextExtent(jobTitle).cx) / 2, line * lh, jobTitle);
    dc->SelectFont(f11);
    dc->TextOut(static_cast<int>(0.9 * W) - dc->GetTextExtent(AppSettings.ProductName).cx, (line + 1) * lh,
                AppSettings.ProductName);
    dc->TextOut(X0, (line + 2) * lh, d.unitName);
    line += 4;
  } else {
  dc->SelectFont(helper.CreatePrintFont(13, face, draw::kFontWeightBold));
  const std::string title = " " + jobTitle;
  dc->TextOut((W - dc->GetTextExtent(title).cx) / 2, line * lh, title);
  line += 2;
  dc->SelectFont(f11);
  dc->TextOut(X0, line * lh, d.unitName);
  line += 1;
  dc->SelectFont(helper.CreatePrintFont(8, face, draw::kFontWeightBold));
  dc->TextOut(X0, line * lh, StrPrintf(PickText(lang, "批号: %s", "Lot: %s", "Lote: %s", "Lot: %s", "Група №: %s"), d.lot.c_str()));
  dc->TextOut(2 * W / 3, line * lh,
              StrPrintf(PickText(lang, "有效期: %s", "Validity: %s", "Caducidad: %s", "Validite: %s", "Термін дії: %s"),
                        d.expiry.c_str()));
  dc->TextOut(static_cast<int>(0.9 * W) - dc->GetTextExtent(AppSettings.ProductName).cx, line * lh, AppSettings.ProductName);
  line += 1;
  dc->SelectFont(f9);
  dc->MoveTo(X0, line * lh);
  dc->LineTo(static_cast<int>(X1 + CW), line * lh);
  const char* heads[6] = {PickText(lang, "项目", "Item", "Item", "Item", "Параметр"),
                          PickText(lang, "参考值", "Targets", "Referencia", "Reference", "Довідник"),
                          PickText(lang, "偏差值", "Limits", "Limites", "Limites", "Відхилення"),
                          PickText(lang, "平均值", "Average", "Promedio", "Moyenne", "Середнє"), "SD", "CV(%)"};
  for (int i = 0; i < 6; ++i) dc->TextOut(X0 + i * C, static_cast<int>((line + 0.2) * lh), heads[i]);
  line += 1;
  dc->MoveTo(X0, static_cast<int>((line + 0.3) * lh));
  dc->LineTo(static_cast<int>(X1 + CW), static_cast<int>((line + 0.3) * lh));
  for (int kk = 0; kk < 4; ++kk) {
    const int c = d.chartParams[static_cast<size_t>(kk)];
    const std::string cells[6] = {kChartNames[c], StrPrintf("%g", static_cast<double>(d.targets[c])),
                                  StrPrintf("%g", static_cast<double>(d.sds[c])),
                                  StrPrintf("%g", static_cast<double>(d.shownStats[0][static_cast<size_t>(kk)])),
                                  StrPrintf("%g", static_cast<double>(d.shownStats[1][static_cast<size_t>(kk)])),
                                  StrPrintf("%g", static_cast<double>(d.shownStats[2][static_cast<size_t>(kk)]))};
    for (int i = 0; i < 6; ++i) dc->TextOut(X0 + i * C, static_cast<int>((line + 0.5) * lh), cells[i]);
    line += 1;
  }
  line += 1;
  }
  const draw::Font f10 = helper.CreatePrintFont(10, face, draw::kFontWeightBold);
  const draw::Font f8 = helper.CreatePrintFont(8, face, draw::kFontWeightBold);
  dc->SelectFont(f10);
  // Below 55 runs the L-J chart keeps the spacing of a full chart screen, so 20 runs on a width of
  // 3000 are about 53.6 units apart. The X-B chart spreads its runs over the whole width.
  const double s = xb ? CW / (d.runCount + 1) : CW / (std::max(d.runCount, kPointsPerScreen) + 1);
  // Dot-matrix models get smaller marks and a narrower inset of the table texts.
  const std::string printer = helper.GetDefaultPrinterName();
  // The radius of the in-range circle follows the vertical scale: 3 or 15 units times k.
  const int r = static_cast<int>((HasSmallPointMarks(printer) ? 3 : 15) * k);
  for (int kk = 0; kk < 4; ++kk) {
    const int c = d.chartParams[static_cast<size_t>(kk)];
    const float T = d.targets[c], L = d.sds[c];
    if (!(L > 0.0f)) continue;
    dc->TextOut(X0, line * lh, kChartNames[c]);
    line += 1;
    // Keeps the 8-line chart on one page, checked after the name line is drawn.
    newPageIf(line + 8 >= P);
    for (int g = 0; g <= 8; g += 2) {
      dc->MoveTo(static_cast<int>(X1), (line + g) * lh);
      dc->LineTo(static_cast<int>(CW + X1), (line + g) * lh);
    }
    bool first = true;
    for (int i = 0; i < d.runCount; ++i) {
      const float u = d.values[c][static_cast<size_t>(i)];
      if (u < 0.0f) continue;
      const int px = std::max(10, static_cast<int>(i * s + X1));
      // The target lies on the middle grid line, line + 4, and each SD moves two lines: u = T + L
      // is drawn on line + 2.
      int py = static_cast<int>((line + 4) * lh - (u - T) * 2 * lh / L);
      // Values beyond -/+ 2 SD are pulled 10 units inside the band, not drawn outside it.
      if (py > (line + 8) * lh) py = (line + 8) * lh - 10;
      if (py < line * lh) py = line * lh + 10;
      if (first) dc->MoveTo(px, py);
      else dc->LineTo(px, py);
      if (u >= T - 2 * L && u <= T + 2 * L) {
        dc->Ellipse(px - r, py - r, px + r, py + r);
        // Returns the current point to the centre of the circle, so the next LineTo starts from
        // the point.
        dc->MoveTo(px, py);
      }
      first = false;
    }
    // The labels sit half a line above the +1 SD, target and -1 SD grid lines.
    dc->TextOut(X0, static_cast<int>((line + 1.5) * lh), FormatValue(T + L, DisplayOfChart(c), 1));
    dc->TextOut(X0, static_cast<int>((line + 3.5) * lh), FormatValue(T, DisplayOfChart(c), 1));
    dc->TextOut(X0, static_cast<int>((line + 5.5) * lh), FormatValue(T - L, DisplayOfChart(c), 1));
    line += 9;
    newPageIf(line >= P);
    dc->SelectFont(f8);
    int col = 0;
    const int inset = TableTextInset(printer);
    // A cell holds its widest date or value with room on both sides: values of three decimals
    // widen the cells and fewer go on a row, so no two of them run into one another.
    int widest = 0;
    for (int i = 0; i < d.runCount; ++i) {
      const float u = d.values[c][static_cast<size_t>(i)];
      if (u < 0.0f) continue;
      widest = std::max({widest, dc->GetTextExtent(d.shortDates[static_cast<size_t>(i)]).cx,
                         dc->GetTextExtent(FormatValue(u, DisplayOfChart(c), 1)).cx});
    }
    // A cell is as wide as its widest date or value, plus a fifth of GW and the inset on both
    // sides, and never narrower than GW.
    const int cellW = std::max(GW, widest + GW / 5 + 2 * std::abs(inset));
    // The grid spans about 16 GW: with cellW = GW, 15 cells fit; with cellW = 2 GW, 7 fit.
    const int perRow = std::clamp(16 * GW / std::max(1, cellW) - 1, 1, 15);
    for (int i = 0; i < d.runCount; ++i) {
      const float u = d.values[c][static_cast<size_t>(i)];
      const bool newest = i == d.runCount - 1;
      if (u >= 0.0f) {
        // The labels and rules of a grid row are drawn with its first entry. Every row gets perRow
        // cells, even a last row that is only part filled.
        if (col == 0) {
          dc->TextOut(GX + inset, line * lh + inset, PickText(lang, "日期", "Date   ", "Fecha  ", "Date   ", "Дата   "));
          dc->TextOut(GX + inset, (line + 1) * lh + inset, PickText(lang, "结果", "Result ", "Result ", "Result ", "Рез.   "));
          for (int j = 0; j < 3; ++j) {
            dc->MoveTo(GX, (line + j) * lh);
            dc->LineTo(GX + GW + perRow * cellW, (line + j) * lh);
          }
          for (int j = 0; j <= perRow; ++j) {
            dc->MoveTo(GX + GW + j * cellW, line * lh);
            dc->LineTo(GX + GW + j * cellW, (line + 2) * lh);
          }
          dc->MoveTo(GX, line * lh);
          dc->LineTo(GX, (line + 2) * lh);
        }
        ++col;
        const int x = static_cast<int>(GX + GW + (col - 1) * cellW + 0.1 * GW + inset);
        dc->TextOut(x, static_cast<int>((line + 0.1) * lh) + inset, d.shortDates[static_cast<size_t>(i)]);
        dc->TextOut(x, static_cast<int>((line + 1.1) * lh) + inset, FormatValue(u, DisplayOfChart(c), 1));
      }
      // The test runs for every run, with or without a value. A part-filled row still ends at the
      // newest run when that run has no value.
      if (col > 0 && (col == perRow || newest)) {
        line += 2;
        newPageIf(line >= P);
        col = 0;
      }
    }
    dc->SelectFont(f10);
    line += 1;
  }
  dc->SelectFont(f9);
  dc->TextOut(X0, line * lh, PickText(lang, "检验者:", "Inspector:", "Inspector:", "Inspecteur:", "Інспектор:"));
  dc->TextOut(W / 2 - 10 * cw, line * lh, PickText(lang, "审核者:", "Verifier:", "Verificador:", "Vérificateur:", "Перевірив:"));
  // The print date reads month/day/year in every language.
  dc->TextOut(3 * W / 4 - 5 * cw, line * lh,
              StrPrintf(PickText(lang, "打印日期: %.2d/%.2d/%4d", "Print Date: %.2d/%.2d/%4d", "Fecha: %.2d/%.2d/%4d",
                                 "Date: %.2d/%.2d/%4d", "Дата друку: %.2d/%.2d/%4d"),
                        now.month, now.day, now.year));
  dev->EndPage();
  dev->EndDoc();
  // The outcome comes from the device's own result of the document.
  return FinishPageJob(sentence, dev->Result(), lang);
}

namespace {

// Prints one page of the X-B chart: 25 runs per page, page numbered from 1. With 60 runs, page 3
// covers runs 50..59; a page past the runs prints empty charts with their grid and labels.
void SendXbChartThermal(const LjChartData& d, int page, int lang, const sys::LocalTime& now) {
  constexpr int kPer = 25;
  PrinterSendEscU(1);
  PrinterSetPageSize(325, 150);
  PrinterSetCharSpacing(2);
  ThermalPlain(" ");
  ThermalWide(StrPrintf(PickText(lang, "                     第%d页", "                     Page %d", "                   Pagina %d",
                          "                     Page %d", "          Сторінка %d"),
                 page));
  PrinterSetCharSpacing(0);
  const double step = 325.0 / kPer;
  const int start = (page - 1) * kPer, end = std::min(page * kPer, d.runCount);
  for (int k = 3; k >= 0; --k) {
    const int c = d.chartParams[static_cast<size_t>(k)];
    const float t = d.targets[c], l = d.sds[c];
    if (!(l > 0.0f)) continue;  // a parameter without a limit has no chart (and no division by it)
    const double scale = 150.0 / (4.0 * l);
    PrinterClearDots();
    if (start < end) {
      for (const ValueRowPair& p :
           ValueRows(d, c, start, end, Shortest, PickText(lang, "结果：", "Result:", "Result:", "Result:", "Result:"),
                     PickText(lang, "日期：", "Date:  ", "Date:  ", "Date:  ", "Date:  "))) {
        ThermalWide(p.results);
        ThermalWide(p.dates);
      }
      bool first = true;
      int px = 0, py = 0;
      for (int i = start; i < end; ++i) {
        const float v = d.values[c][static_cast<size_t>(i)];
        if (v < 0.0f) continue;
        // Points are placed by their place on the page, 13 dots apart. They are clamped to leave
        // room for the 4-dot cross.
        const int x = std::clamp(static_cast<int>((i % kPer) * step), 4, 321);
        const int y = std::clamp(static_cast<int>((v - (t - 2 * l)) * scale), 4, 146);
        if (!first) PrinterDrawThickLine(px, py, x, y);
        if (v >= t - 2 * l && v <= t + 2 * l) {
          PrinterDrawThickLine(x, y - 4, x, y + 4);
          PrinterDrawThickLine(x - 4, y, x + 4, y);
        }
        px = x;
        py = y;
        first = false;
      }
    }
    // The grid lines go into the same buffer after the points, so both appear in the one dot page
    // sent next.
    for (int y : {147, 111, 74, 37, 0}) PrinterDrawLine(0, y, 325, y);
    PrinterPrintDots(1);
    PrinterSendDc2S(1, 0);
    ThermalPlain(" ");
    // The SD labels here use %g, not the value formatter of the L-J chart.
    ThermalPlain(StrPrintf("%g", static_cast<double>(t - l)), 20);
    ThermalPlain(StrPrintf("%g", static_cast<double>(t)), 20);
    ThermalPlain(StrPrintf("%g", static_cast<double>(t + l)), 16);
    PrinterSendDc2V();
    PrinterSendDc2U(1);
    ThermalWide(kChartNames[c]);
    PrinterCarriageReturn();
  }
  PrinterFeedDots(1, 3);
  // Chinese dates read year-month-day; the other languages month/day/year. The empty Chinese text
  // in PickText is never used.
  if (lang == 0) ThermalWide(StrPrintf("打印日期: %4d-%.2d-%.2d", now.year, now.month, now.day));
  else
    ThermalWide(StrPrintf(PickText(lang, "", "Print Date: %2d / %2d / %4d", "Imp fecha: %2d/%.2d/%4d", "Date impression: %.2d/%.2d/%4d",
                            "Дата друку: %.2d/%.2d/%4d"),
                   now.month, now.day, now.year));
  PrinterFeedDots(1, 2);
  ThermalWide(PickText(lang, "                 X-B质控图", "                X-B QC Graph", "                Grafico X-B",
                "                Courbes X-B", "        X-B діаграма"));
  std::string unit = d.unitName;
  unit.erase(0, unit.find_first_not_of(' '));
  unit.erase(unit.find_last_not_of(' ') + 1);
  // The same number of spaces goes on both sides, so the line is centred the way the L-J title is.
  const std::string pad(1 + (unit.size() < 46 ? (46 - unit.size()) / 2 : 0), ' ');
  ThermalWide(pad + unit + pad);
  PrinterFeedDots(1, 125);
  PrinterSendEscU(0);
  PrinterSendDc2F(0);
  // DC2 'F' 0 and the 360 x 120 page are left set for what prints next.
  PrinterSetPageSize(360, 120);
}

}  // namespace

// Prints the X-B page as one thermal job under the X-B title.
bool PrintXbChartThermal(const LjChartData& d, int page, int lang, const sys::LocalTime& now) {
  return PrintThermalJob(ReportNotPrintedSentence(LjChartPageTitle(d, lang, true), lang),
                         [&] { SendXbChartThermal(d, page, lang, now); }, lang);
}

}  // namespace qc
