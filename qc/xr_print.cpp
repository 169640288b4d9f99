/*
 * Prints the X-R charts of two adjacent parameters from an XrPrintData copy, either on the thermal
 * printer or on the default page printer. SpanOf turns each parameter's limits into a span four
 * quarters tall. Each chart then gets rules, a polyline of group values marked where inside the
 * span, its three limits, a caption and a table of values and dates. The thermal path sends
 * everything in reverse order: lower parameter and R chart first, table before plot. The page path
 * runs top down and starts a new page when a chart or table block would pass the last line.
 */
#include "qc/xr_print.h"

#include <algorithm>
#include <cmath>

#include "core/app_settings.h"
#include "core/value_format.h"
#include "printing/print_notice.h"
#include "printing/r_print_helper.h"
#include "printing/report_text.h"
#include "printing/thermal_printer.h"
#include "qc/page_printers.h"
#include "qc/qc_names.h"
#include "qc/thermal_lines.h"

namespace qc {
namespace {

// Rounds half up to two decimals before formatting: 3.456 becomes floor(346.1) / 100 and prints as
// 3.46.
std::string Limit(double x) { return StrPrintf("%.2f", std::floor(x * 100 + 0.5) / 100); }

// Index 1 and any index other than 0, 2, 3 and 4 get the English wording.
std::string ChartTitle(int lang, int c, bool range) {
  const std::string name = kChartNames[c];
  switch (lang) {
    case 0: return name + (range ? "-R图" : "-X图");
    case 2: return StrPrintf(range ? "Grafico R %s" : "Grafico X %s", name.c_str());
    case 3: return StrPrintf(range ? "Courbes R %s" : "Courbes X %s", name.c_str());
    case 4: return name + (range ? "-R графік" : "-X графік");
    default: return name + (range ? "-R Graph" : "-X Graph");
  }
}

// The span of a chart: low, high, and the rows (of 150) of its limit lines.
struct Span {
  double low, high, centre, upper, lower, half;  // half: a quarter of the height in value units
  double aboveQuarters = 1, belowQuarters = 1;
};
// The R chart's quarter is the larger of the distances from mean range to its two limits, so the
// farther limit sits one quarter out and the nearer one a fraction of a quarter. Example: mean
// range 2, LCL 0 and UCL 5 give quarter 3, above 1, below 2/3 and a span from -4 to 8. A zero
// quarter leaves both fractions at 1.
Span SpanOf(const XrParamStats& s, bool range) {
  Span sp{};
  if (!range) {
    sp.centre = s.grandMean;
    sp.half = s.a2Rbar;
    sp.upper = s.uclX;
    sp.lower = s.lclX;
  } else {
    const double a = s.meanRange - s.lclR, b = s.uclR - s.meanRange, m = a > b ? a : b;
    sp.centre = s.meanRange;
    sp.half = m;
    sp.upper = s.uclR;
    sp.lower = s.lclR;
    sp.aboveQuarters = m != 0 ? b / m : 1;
    sp.belowQuarters = m != 0 ? a / m : 1;
  }
  sp.low = sp.centre - 2 * sp.half;
  sp.high = sp.centre + 2 * sp.half;
  return sp;
}

}  // namespace

// Walks the groups from the newest down, flushing every five indexes and the shorter rest at index
// 0; no values give no lines. Seven groups give a value line and a date line for groups 2 to 6,
// then a pair for groups 0 and 1.
std::vector<std::string> XrThermalTableLines(const std::vector<float>& values, const std::vector<std::string>& dates,
                                             int lang) {
  std::vector<std::string> out;
  const std::string dateLabel = PickText(lang, "日期：", "Date:  ", "Date:  ", "Date:  ", "Date:  ");
  const std::string resultLabel = PickText(lang, "结果：", "Result: ", "Result: ", "Result: ", "Result: ");
  std::vector<int> chunk;
  auto flush = [&] {
    std::reverse(chunk.begin(), chunk.end());  // oldest on the left
    std::string v = resultLabel, d = dateLabel;
    for (size_t k = 0; k < chunk.size(); ++k) {
      const size_t width = 7 + k;
      // A negative value marks a group without a usable value and prints blank, as does a missing
      // date. The resize below only pads, so a text longer than its width stays whole and shifts
      // the later entries.
      std::string vt = values[chunk[k]] < 0 ? "" : StrPrintf("%.2f", static_cast<double>(values[chunk[k]]));
      std::string dt = static_cast<size_t>(chunk[k]) < dates.size() ? dates[chunk[k]] : "";
      vt.resize(std::max(vt.size(), width), ' ');
      dt.resize(std::max(dt.size(), width), ' ');
      v += vt;
      d += dt;
    }
    out.push_back(v);
    out.push_back(d);
    chunk.clear();
  };
  for (int g = static_cast<int>(values.size()) - 1; g >= 0; --g) {
    chunk.push_back(g);
    if (chunk.size() == 5 || g == 0) flush();
  }
  return out;
}

namespace {

// Runs in reverse of the page print-out: header lines first, then the lower parameter (upper + 1)
// before the upper, each R chart before its X chart. Each chart goes out as table, plot, limits
// and caption, and the lot line, title and unit come last. Starts with PrinterSendEscU(1) and a
// 325 by 150 dot page, and ends with PrinterSendEscU(0) and 360 by 120.
void SendXrChartThermal(const XrPrintData& d, int lang, const sys::LocalTime& now) {
  PrinterSendEscU(1);
  PrinterSetPageSize(325, 150);
  ThermalPlain(" ");
  if (lang == 0) ThermalWide(StrPrintf("打印日期: %4d-%.2d-%.2d", now.year, now.month, now.day));
  else
    ThermalWide(StrPrintf(PickText(lang, "", "Print Date: %2d/%.2d/%4d", "Imp fecha: %2d/%.2d/%4d", "Date impression: %.2d/%.2d/%4d",
                            "Дата друку: %.2d/%.2d/%4d"),
                   now.month, now.day, now.year));
  ThermalWide(PickText(lang, "检验者：", "Inspector:", "Inspector:", "Inspecteur:", "Інспектор:"));
  ThermalWide(PickText(lang, "审核者：", "Verifier:", "Verificante:", "Controleur:", "Контролер:"));
  PrinterSetCharSpacing(0);
  // With no groups the step is 0 and every point sits at x = 5.
  const double step = d.groups > 0 ? 325.0 / d.groups : 0.0;
  for (int c : {d.upper + 1, d.upper}) {
    const XrParamStats& s = d.stats.params[c];
    for (bool range : {true, false}) {
      const std::vector<float>& values = range ? s.groupRanges : s.groupMeans;
      for (const std::string& line : XrThermalTableLines(values, d.stats.groupDates, lang)) ThermalWide(line);
      PrinterFeedDots(1, 5);
      PrinterClearDots();
      const Span sp = SpanOf(s, range);
      // Dots per value unit are 150 dots over four quarters, so low maps to row 0 and high to row
      // 150. Centre 10, quarter 1 and value 10 give (10 - 8) x 37.5 = 75. A zero quarter puts
      // every point on row 5.
      const double scale = sp.half != 0 ? 150.0 / (4 * sp.half) : 0.0;
      if (!range) {
        for (int y : {0, 37, 74, 111, 147}) PrinterDrawLine(0, y, 325, y);
      } else {
        // R chart limits stand by their quarter fractions: above 1 and below 2/3 put them on rows
        // 111 and 49.
        for (int y : {147, 0, 74, static_cast<int>(74 + 37 * sp.aboveQuarters), static_cast<int>(74 - 37 * sp.belowQuarters)})
          PrinterDrawLine(0, y, 325, y);
      }
      int px = 0, py = 0;
      bool first = true;
      for (size_t g = 0; g < values.size(); ++g) {
        const double v = values[g];
        if (v < 0) continue;  // a group without a usable value has no point
        const int x = std::clamp(static_cast<int>(g * step), 5, 320);
        const int y = std::clamp(static_cast<int>((v - sp.low) * scale), 5, 145);
        if (!first) PrinterDrawThickLine(px, py, x, y);
        first = false;
        // Points are clamped 5 dots inside the edges. A point outside the span stays on the
        // polyline at its clamped place but gets no cross.
        if (v >= sp.low && v <= sp.high) {
          PrinterDrawThickLine(x - 5, y, x + 5, y);
          PrinterDrawThickLine(x, y - 5, x, y + 5);
        }
        px = x;
        py = y;
      }
      PrinterPrintDots(1);
      PrinterSendDc2S(1, 0);
      ThermalPlain(" ");
      // Limits go out lower first, in keeping with the foot-first order.
      ThermalPlain(Limit(sp.lower), 20);
      ThermalPlain(Limit(sp.centre), 20);
      ThermalPlain(Limit(sp.upper), 16);
      PrinterSendDc2V();
      PrinterSendDc2U(1);
      ThermalWide(ChartTitle(lang, c, range));
      PrinterCarriageReturn();
    }
  }
  PrinterSetCharSpacing(0);
  // Index 4 has an empty slot in the shared format, so it prints expiry and lot on lines of their
  // own.
  if (lang == 4) {
    ThermalWide(StrPrintf("Термін дії: %s", d.expiry.c_str()));
    ThermalWide(StrPrintf("Група №: %s", d.batch.c_str()));
  } else {
    ThermalWide(StrPrintf(PickText(lang, "批号: %s 有效期: %s", "Lot: %s Validity: %s", "Lote: %s Caducidad: %s", "Lot: %s Validite: %s", ""),
                   d.batch.c_str(), d.expiry.c_str()));
  }
  PrinterFeedDots(1, 10);
  ThermalWide(StrPrintf(PickText(lang, "              X-R质控图(质控%d)", "                X-R QC Graph(QC %d)", "                Grafico X-R(QC %d)",
                          "                Courbes X-R(CQ %d)", "     X-R КЯ графік(КЯ %d)"),
                 d.fileNo));
  // Trims blanks and tabs from both ends, then centres the name in 46 characters plus one space. A
  // 10-character name gets 19 leading spaces, one of 46 or more gets one, and an all-blank name
  // becomes empty with 24.
  std::string unit = d.unitName;
  unit.erase(0, unit.find_first_not_of(" \t"));
  unit.erase(unit.find_last_not_of(" \t") + 1);
  ThermalWide(std::string(1 + (unit.size() < 46 ? (46 - unit.size()) / 2 : 0), ' ') + unit);
  PrinterFeedDots(1, 100);
  PrinterSendEscU(0);
  PrinterSetPageSize(360, 120);
}

}  // namespace

std::string XrChartTitle(int lang, int fileNo) {
  return StrPrintf(PickText(lang, "X-R质控图(质控%d)", "X-R QC Graph(QC %d)", " Grafico X-R(QC %d)", "Courbes X-R(CQ %d)",
                            "X-R КЯ графік(КЯ %d)"),
                   fileNo);
}

bool PrintXrChartThermal(const XrPrintData& d, int lang, const sys::LocalTime& now) {
  // The title is trimmed for the not-printed sentence, since the Spanish form starts with a space.
  return PrintThermalJob(ReportNotPrintedSentence(TrimBlanks(XrChartTitle(lang, d.fileNo)), lang),
                         [&] { SendXrChartThermal(d, lang, now); }, lang);
}

bool PrintXrChartPage(const XrPrintData& d, int lang, const sys::LocalTime& now) {
  const std::string title = XrChartTitle(lang, d.fileNo);
  const std::string sentence = ReportNotPrintedSentence(TrimBlanks(title), lang);
  RPrintHelper helper;
  if (helper.GetDefaultPrinterName().empty() || !helper.Device() || !helper.GetDC())
    return FinishPageJob(sentence, NoPageDeviceResult(), lang);
  print::PageDevice* dev = helper.Device();
  draw::DC* dc = helper.GetDC();
  const std::string face = lang == 0 ? "宋体" : "Arial";
  const int W = helper.GetPageWidth(), H = helper.GetPageHeight();
  const double k = helper.YScale() > 0 ? helper.YScale() : 1.0;
  const draw::Font f11 = helper.CreatePrintFont(11, face, draw::kFontWeightBold);
  const draw::Font f10 = helper.CreatePrintFont(10, face, draw::kFontWeightBold);
  const draw::Font f13 = helper.CreatePrintFont(13, face, draw::kFontWeightBold);
  const draw::Font f8 = helper.CreatePrintFont(8, face, draw::kFontWeightBold);
  const std::string printer = helper.GetDefaultPrinterName();
  const int inset = TableTextInset(printer);
  dc->SelectFont(f11);
  const int h = std::max(1, static_cast<int>(0.9 * dc->GetTextMetrics().height));
  const int cw = dc->GetTextMetrics().aveCharWidth;
  // A header setting of 20 or less leaves no top space; a setting of 30 gives (30 - 15) x H / 279
  // device units.
  const int top = AppSettings.PrintPageHeader > 20 ? (AppSettings.PrintPageHeader - 15) * H / 279 : 0;
  int line = top / h + 2;
  const int X0 = W / 15;
  const double BX = W / 7.5, BW = 0.75 * W;
  const int P = (H - top) / h - 2;
  const draw::Pen pen = draw::Pen::Solid(draw::kBlack, std::max(1, static_cast<int>(2 * k)));
  dev->StartDoc(TrimBlanks(title));
  dev->StartPage();
  dc->SelectPen(pen);
  auto newPageIf = [&](bool cond) {
    if (!cond) return;
    dev->EndPage();
    dev->StartPage();
    dc->SelectPen(pen);
    line = 0;
  };
  dc->SelectFont(f13);
  dc->TextOut((W - dc->GetTextExtent(title).cx) / 2, line * h, title);
  dc->SelectFont(f11);
  dc->TextOut(static_cast<int>(0.9 * W) - dc->GetTextExtent(AppSettings.ProductName).cx, (line + 1) * h, AppSettings.ProductName);
  dc->TextOut(X0, (line + 2) * h, d.unitName);
  dc->SelectFont(f10);
  dc->TextOut(X0, (line + 3) * h, StrPrintf(PickText(lang, "批号: %s", "Lot: %s", "Lote: %s", "Lot: %s", "Група №: %s"), d.batch.c_str()));
  dc->TextOut(W / 2 + 2 * cw, (line + 3) * h,
              StrPrintf(PickText(lang, "有效期: %s", "Validity: %s", "Periodo de validacion: %s", "Validite: %s", "Термін дії: %s"),
                        d.expiry.c_str()));
  line += 4;
  const int GW = (W - 3 * X0) / 15;
  for (int c : {d.upper, d.upper + 1}) {
    const XrParamStats& s = d.stats.params[c];
    for (bool range : {false, true}) {
      const std::vector<float>& values = range ? s.groupRanges : s.groupMeans;
      const Span sp = SpanOf(s, range);
      // A chart takes its caption, 8 box lines and a gap; fewer than 12 free lines start a new
      // page.
      newPageIf(line + 12 >= P);
      dc->TextOut(X0, line * h, ChartTitle(lang, c, range));
      line += 1;
      const int boxTop = line * h, boxBottom = (line + 8) * h;
      // Rules are in line units from the box top. The X chart uses fixed quarters, while the R
      // chart's limits move by their fractions, so above 1 and below 2/3 give rows 2 and 5. The
      // limit labels below stay at rows 1, 3 and 5.
      const int rows[5] = {0, range ? static_cast<int>(4 - 2 * sp.aboveQuarters) : 2, 4,
                           range ? static_cast<int>(4 + 2 * sp.belowQuarters) : 6, 8};
      for (int r : rows) {
        dc->MoveTo(static_cast<int>(BX), (line + r) * h);
        dc->LineTo(static_cast<int>(BX + BW), (line + r) * h);
      }
      dc->TextOut(X0, (line + 1) * h, Limit(sp.upper));
      dc->TextOut(X0, (line + 3) * h, Limit(sp.centre));
      dc->TextOut(X0, (line + 5) * h, Limit(sp.lower));
      bool first = true;
      for (size_t g = 0; g < values.size(); ++g) {
        const double v = values[g];
        if (v < 0) continue;
        // Dividing by groups + 1 keeps a zero group count from dividing by zero; points stay 10
        // units inside the box.
        int x = static_cast<int>(BX + g * BW / (d.groups + 1));
        // Quarter 1, low 8, value 10 and h 20 put the point 2 x 160 / 4 = 80 units above the
        // bottom, on the centre rule.
        int y = sp.half != 0 ? static_cast<int>(boxBottom - (v - sp.low) * 8 * h / (4 * sp.half)) : boxBottom;
        x = std::clamp(x, static_cast<int>(BX) + 10, static_cast<int>(BX + BW) - 10);
        y = std::clamp(y, boxTop + 10, boxBottom - 10);
        if (first) dc->MoveTo(x, y);
        else dc->LineTo(x, y);
        if (v >= sp.low && v <= sp.high) {
          // The MoveTo after the circle starts the next segment from the point's centre.
          const int rr = static_cast<int>((HasSmallPointMarks(printer) ? 3 : 15) * k);
          dc->Ellipse(x - rr, y - rr, x + rr, y + rr);
          dc->MoveTo(x, y);
        }
        first = false;
      }
      line += 9;
      // The table in ruled cells, the label in a cell of its own and each text set in from the
      // top-left corner of its cell, as the other chart print-outs have it.
      dc->SelectFont(f8);
      const draw::BkMode mode = dc->SetBkMode(draw::BkMode::Transparent);  // the texts never cover a rule
      // Groups go 15 to a block of two ruled lines, each block with a label cell of its own; 17
      // groups give blocks of 16 and 3 cells.
      for (size_t g0 = 0; g0 < values.size(); g0 += 15) {
        newPageIf(line + 2 >= P);
        const int cells = static_cast<int>(std::min<size_t>(15, values.size() - g0)) + 1;
        for (int j = 0; j < 3; ++j) {
          dc->MoveTo(X0, (line + j) * h);
          dc->LineTo(X0 + cells * GW, (line + j) * h);
        }
        for (int j = 0; j <= cells; ++j) {
          dc->MoveTo(X0 + j * GW, line * h);
          dc->LineTo(X0 + j * GW, (line + 2) * h);
        }
        dc->TextOut(X0 + inset, line * h + inset, PickText(lang, "日期 ", "Date  ", "Date  ", "Date  ", "Date  "));
        dc->TextOut(X0 + inset, (line + 1) * h + inset, PickText(lang, "结果 ", "Result", "Result", "Result", "Result"));
        for (size_t g = g0; g < std::min(values.size(), g0 + 15); ++g) {
          const int x = X0 + static_cast<int>((static_cast<double>(g - g0) + 1.1) * GW) + inset;
          dc->TextOut(x, line * h + inset, g < d.stats.groupDates.size() ? d.stats.groupDates[g] : "");
          dc->TextOut(x, (line + 1) * h + inset, values[g] < 0 ? "" : StrPrintf("%.2f", static_cast<double>(values[g])));
        }
        line += 2;
      }
      dc->SetBkMode(mode);
      dc->SelectFont(f10);
      line += 1;
    }
  }
  dc->SelectFont(f10);
  dc->TextOut(X0, line * h, PickText(lang, "检验者：", "Inspector:", "Inspector:", "Inspecteur:", "Інспектор:"));
  dc->TextOut(W / 2 - 10 * cw, line * h, PickText(lang, "审核者：", "Verifier:", "Verificante:", "Controleur:", "Контролер:"));
  dc->TextOut(3 * W / 4 - 5 * cw, line * h,
              StrPrintf(PickText(lang, "打印日期: %.2d/%.2d/%4d", "Print Date: %2d/%.2d/%4d", "Imp fecha: %2d/%.2d/%4d",
                                 "Date impression: %2d/%.2d/%4d", "Дата друку: %2d/%.2d/%4d"),
                        now.month, now.day, now.year));
  dev->EndPage();
  dev->EndDoc();
  return FinishPageJob(sentence, dev->Result(), lang);
}

}  // namespace qc
