/*
 * Turns a CalibrationPrintout copy into paper, either as padded text lines for the thermal printer
 * or as a drawn page through RPrintHelper. Both paths build a "not printed" sentence from the
 * report title and hand it with the job to PrintThermalJob or FinishPageJob, which report the
 * outcome to the operator. The thermal lines are built by ThermalLines and only sent by
 * SendThermal, which relies on their fixed order to pick the pitch of the item lines.
 */
#include "calibration/calibration_print.h"

#include <cctype>

#include "platform/print/device_mode.h"
#include "platform/print/printers.h"

#include "calibration/calibration_texts.h"
#include "core/app_settings.h"
#include "core/value_format.h"
#include "printing/print_notice.h"
#include "printing/r_print_helper.h"
#include "printing/reports.h"
#include "printing/thermal_printer.h"

namespace calibration {

namespace {

// The names are indexed like p.values, so value i is always printed under name i.
const char* const kItemNames[6] = {"WBC", "RBC", "HGB", "MCV", "PLT", "MPV"};

// Characters are counted, not bytes: UTF-8 continuation bytes (10xxxxxx) are skipped, so "项目" (six
// bytes) counts as 2. A text already at or past the width is returned unpadded.
std::string Pad(const std::string& s, size_t width) {
  size_t chars = 0;
  for (unsigned char c : s)
    if ((c & 0xC0) != 0x80) ++chars;
  return chars >= width ? s : s + std::string(width - chars, ' ');
}

std::string HeadLine(bool percents, int lang) {
  if (percents)
    return PickText(lang, "项目    当前系数(%)     校准日期", "Item    Current coef.(%) Calib.Date",
                    "Elemento Coef. actual(%)  Fecha calib.", "Elément Coef. actuel(%)  Date calib.",
                    "Параметр Поточний коеф.(%) Дата калібр.");
  return PickText(lang, "项目    当前系数         校准日期", "Item    Current coef.    Calib.Date",
                  "Elemento Coef. actual     Fecha calib.", "Elément Coef. actuel     Date calib.",
                  "Параметр Поточний коеф.  Дата калібр.");
}

std::string TypeLabel(bool percents, int lang) {
  if (percents) return PickText(lang, "类型: ", "Type: ", "Tipo: ", "Type: ", "Тип: ");
  return PickText(lang, "样本类型: ", "Sample Type: ", "Tipo de muestra: ", "Type d'échantillon: ", "Тип зразку: ");
}

}  // namespace

std::string PrintDateText(int lang, const sys::LocalTime& t) {
  // Chinese prints year-month-day, French, Spanish and Ukrainian print day/month/year, and every
  // other index prints month/day/year.
  if (lang == 0) return StrPrintf("打印日期: %4d-%.2d-%.2d", t.year, t.month, t.day);
  if (lang == 3) return StrPrintf("Date impression: %2d/%.2d/%4d", t.day, t.month, t.year);
  if (lang == 2) return StrPrintf("Fecha impresión: %.2d/%.2d/%4d", t.day, t.month, t.year);
  if (lang == 4) return StrPrintf("Дата друку: %.2d/%.2d/%4d", t.day, t.month, t.year);
  return StrPrintf("Print date: %.2d/%.2d/%4d", t.month, t.day, t.year);
}

// For example, "WBC" becomes "WBC" plus five spaces, so each value starts at character 8 and each
// date at 25.
std::string ItemLine(const std::string& name, const std::string& value, const std::string& date) {
  return Pad(name, 8) + Pad(value, 17) + Pad(date, 14);
}

std::vector<std::string> ThermalLines(const CalibrationPrintout& p) {
  const int lang = p.language;
  std::vector<std::string> lines;
  lines.push_back(" ");
  lines.push_back(PrintDateText(lang, p.now));
  // The items are sent last to first (MPV or PLT first, WBC last) so WBC reads at the top. An item
  // without a date gets blank padding.
  for (size_t i = p.values.size(); i-- > 0;)
    lines.push_back(ItemLine(kItemNames[i], p.values[i], i < p.dates.size() ? p.dates[i] : ""));
  lines.push_back("");
  lines.push_back(HeadLine(p.percents, lang));
  lines.push_back("");
  const std::string label = TypeLabel(p.percents, lang);
  // The type line is sent last of all, so it prints at the top, above the heading.
  if (lang == 4) {
    // Ukrainian: the name on a line of its own below its label.
    lines.push_back(BloodTypeName(p.bloodType, lang));
    // The label, trimmed of its trailing spaces ("Тип: " becomes "Тип:"), is sent after the name
    // so that it reads above it.
    lines.push_back(label.substr(0, label.find_last_not_of(' ') + 1));
  } else if (p.bloodType == 2 && lang != 0) {
    // The long pre-diluted name goes over two lines: its tail is sent (printed) below.
    const char* head = PickText(lang, "", "Pre-diluted peripheral", "Sangre periférica", "Sang périphérique", "");
    const char* tail = PickText(lang, "", "blood", "Pre-diluida", "pre dilue", "");
    // The tail is sent before the label line so that it prints below it. In Chinese the whole name
    // takes the last branch instead.
    lines.push_back(tail);
    lines.push_back(label + head);
  } else {
    lines.push_back(label + BloodTypeName(p.bloodType, lang));
  }
  return lines;
}

bool PrintThermal(const CalibrationPrintout& p) {
  const std::string sentence = ReportNotPrintedSentence(CalibrationReportTitle(p.percents, p.language), p.language);
  return PrintThermalJob(sentence, [&] { SendThermal(p); }, p.language);
}

void SendThermal(const CalibrationPrintout& p) {
  PrinterSendEscU(1);
  PrinterSetCharSpacing(2);
  const std::vector<std::string> lines = ThermalLines(p);
  // The item lines sit at indices 2 up to 2 + size - 1, after the " " line and the date line, as
  // ThermalLines puts them.
  const size_t firstItem = 2, lastItem = 2 + p.values.size();
  for (size_t i = 0; i < lines.size(); ++i) {
    // An empty line is sent as a DC3 pattern instead of text, which is what draws the separators.
    if (lines[i].empty()) {
      PrinterSendDc3Pattern(3);
      continue;
    }
    // The item lines use pitch 0 and every other text line uses 16.
    const uint8_t pitch = (i >= firstItem && i < lastItem) ? 0 : 16;
    PrinterPrintText(lines[i], pitch, 1, 1);
  }
  // The final feed and EscU 0 close the job that EscU 1 opened.
  PrinterFeedDots(1, 125);
  PrinterSendEscU(0);
}

std::string CalibrationReportTitle(bool percents, int lang) {
  if (percents)
    return PickText(lang, "用户校准", "User Calibration", "Calibración de usuario", "Étalonnage utilisateur",
                    "Калібрування користувача");
  return TextOf(CaliText::ManualCalibration, lang);
}

bool PrintPage(const CalibrationPrintout& p) {
  const int lang = p.language;
  const std::string title = CalibrationReportTitle(p.percents, lang);
  const std::string sentence = ReportNotPrintedSentence(title, lang);
  // The device mode is changed before the helper is created, and only for the factor print-out on
  // a dot-matrix default printer.
  if (!p.percents && IsDotMatrixPrinter(print::DefaultPrinterName()))
    print::SetApplicationDeviceMode(DotMatrixPaperMode(print::ApplicationDeviceMode(), false));
  RPrintHelper helper;
  draw::DC* dc = helper.Device() ? helper.GetDC() : nullptr;
  // With no default printer or no DC, no document is started, and the operator is told through
  // NoPageDeviceResult.
  if (helper.GetDefaultPrinterName().empty() || !dc) return FinishPageJob(sentence, NoPageDeviceResult(), lang);
  print::PageDevice* dev = helper.Device();
  const int W = helper.GetPageWidth(), H = helper.GetPageHeight();
  const int header = AppSettings.PrintPageHeader;
  // A header of 20 or less gives no top margin. Otherwise it scales against 279: for example,
  // header 25 with H 3300 gives 10*3300/279 = 118.
  const int top = header <= 20 ? 0 : (header - 15) * H / 279;
  const draw::Font font = helper.CreatePrintFont(11, lang == 0 ? "宋体" : "Arial", 700);
  const draw::Font titleFont = helper.CreatePrintFont(14, lang == 0 ? "宋体" : "Arial", 700);
  dev->StartDoc(title);
  dev->StartPage();
  dc->SelectFont(font);
  // Both extents are floored at 1, so top / h never divides by zero and lines never collapse onto
  // one another.
  const int h = dc->GetTextExtent("Ag").cy > 0 ? dc->GetTextExtent("Ag").cy : 1;
  const int c = dc->GetTextExtent("x").cx > 0 ? dc->GetTextExtent("x").cx : 1;
  double line = top / h + 2;
  auto y = [&](double l) { return static_cast<int>(l * h); };
  // The title, centred, two lines above the type and date.
  dc->SelectFont(titleFont);
  dc->TextOut((W - dc->GetTextExtent(title).cx) / 2, y(line), title);
  dc->SelectFont(font);
  line += 2;
  dc->TextOut(W / 15, y(line), TypeLabel(p.percents, lang) + BloodTypeName(p.bloodType, lang));
  dc->TextOut(W / 2 + 2 * c, y(line), PrintDateText(lang, p.now));
  line += 2;
  const draw::Pen pen(draw::PenStyle::Solid, 2, draw::RGB(0, 0, 0));
  dc->SelectPen(pen);
  dc->MoveTo(W / 20, y(line));
  dc->LineTo(W - W / 20, y(line));
  line += 0.4;
  const int valueX = W / 4 + 10 * c;
  const std::string valueHead = std::string(TextOf(CaliText::CurrentCoef, lang)) + (p.percents ? "(%)" : "");
  // The date column follows the value heading's own width plus 15 character widths, so a long
  // translated heading cannot overlap it.
  const int dateX = valueX + dc->GetTextExtent(valueHead).cx + 15 * c;
  dc->TextOut(W / 20, y(line), TextOf(CaliText::Item, lang));
  dc->TextOut(valueX, y(line), valueHead);
  dc->TextOut(dateX, y(line), TextOf(CaliText::CalibDate, lang));
  line += 1;
  dc->MoveTo(W / 20, y(line));
  dc->LineTo(W - W / 20, y(line));
  line += 0.4;
  for (size_t i = 0; i < p.values.size(); ++i) {
    dc->TextOut(W / 20, y(line), kItemNames[i]);
    dc->TextOut(valueX, y(line), p.values[i]);
    // When an item has no date, its date column stays blank.
    if (i < p.dates.size()) dc->TextOut(dateX, y(line), p.dates[i]);
    line += 1.5;
  }
  dev->EndPage();
  dev->EndDoc();
  // The device's result decides between success and telling the operator why the job failed.
  return FinishPageJob(sentence, dev->Result(), lang);
}

}  // namespace calibration
