/*
 * Prints the system log on the built-in thermal printer as text commands, or on the default page
 * printer as drawn pages. The thermal job sends everything in reverse reading order: the print
 * date first, then the rows from last to first, then the column headings, then the title. The page
 * job draws from the top down: title, headings, rows from last to first, then the print date. Both
 * jobs check the shared cancel flag before each row and report through the print-notice helpers
 * with the report's not-printed sentence.
 */
#include "app/screens/sys_log_print.h"

#include <cstdio>

#include "core/app_settings.h"
#include "platform/print/device_mode.h"
#include "platform/print/printers.h"
#include "printing/print_notice.h"
#include "printing/r_print_helper.h"
#include "printing/reports.h"
#include "printing/thermal_printer.h"
#include "printing/utf8_chars.h"

namespace {

// Pads on the right with blanks to `width` characters (a character is one code point).
std::string PadRight(const std::string& s, size_t width) {
  // Counts every byte that is not a UTF-8 continuation byte (10xxxxxx), so a two-byte Cyrillic
  // letter counts once. "Ok" padded to 5 becomes "Ok" plus three blanks. Text already at or past
  // the width comes back unchanged, not cut.
  size_t chars = 0;
  for (unsigned char c : s)
    if ((c & 0xC0) != 0x80) ++chars;
  return chars >= width ? s : s + std::string(width - chars, ' ');
}

// The report's character spacing (ESC ' ' 2).
constexpr int kLogCharSpacing = 2;

// Prints one line of the log in size 4. A line wider than the head goes out as several, the
// last first, so that it reads in its own order: plain text breaks after 38 characters, and a
// Chinese or accented character (a downloaded glyph) counts 18 dots against the head's 384.
void PrintLogLine(const std::string& text) {
  std::vector<std::string> pieces;
  SplitTextToDots(text, kLogCharSpacing, kPrinterHeadDots, &pieces);
  // When SplitTextToDots gives no pieces, the line goes out whole so that it still takes its
  // place.
  if (pieces.empty()) pieces.push_back(text);
  for (size_t k = pieces.size(); k-- > 0;) PrinterPrintText(pieces[k], 4, 1, 1);
}

}  // namespace

std::string SysLogPrintDateText(int language, const sys::LocalTime& t) {
  char buf[96];
  // Language 0 writes year-month-day; the other languages write month/day/year after their label.
  // %.2d keeps month and day at two digits.
  if (language == 0) std::snprintf(buf, sizeof buf, "打印日期: %4d-%.2d-%.2d", t.year, t.month, t.day);
  else
    std::snprintf(buf, sizeof buf, "%s: %.2d/%.2d/%4d",
                  PickText(language, "", "Print date", "Imp fecha", "Date impression", "Дата друку"), t.month, t.day,
                  t.year);
  return buf;
}

namespace {

std::string SysLogTitle(int language) { return PickText(language, "日志", "Log", "Registro", "Log", "Лог"); }

void SendSysLogText(const std::vector<SysLogRow>& rows, int language, const sys::LocalTime& now,
                    const std::atomic<uint8_t>& cancel) {
  PrinterSendEscU(1);
  // The log's character spacing is set before any line so that the dot count PrintLogLine splits
  // by matches what is printed.
  PrinterSetCharSpacing(kLogCharSpacing);
  PrinterPrintText(" ", 16, 1, 1);
  PrinterPrintText(SysLogPrintDateText(language, now), 16, 1, 1);
  // The title, sent last, stands at the top of the strip as it is read. Sending the rows from last
  // to first puts the first row directly under the headings.
  for (size_t i = rows.size(); i-- > 0;) {
    if (cancel.load()) break;
    const SysLogRow& r = rows[i];
    // Language 4 puts each field on a line of its own, sending the result first so the strip reads
    // date, time, event, result. Its headings below follow the same order.
    if (language == 4) {
      for (const std::string* s : {&r.result, &r.event, &r.time, &r.date}) PrintLogLine(*s);
      continue;
    }
    // Other languages get two lines per row, with the text after the 19-character pad lined up
    // under the headings' second column. The event line is sent first, so the date line reads
    // above it.
    PrintLogLine(PadRight(r.event, 19) + r.result);
    PrintLogLine(PadRight(r.date, 19) + r.time);
  }
  PrinterSendDc3Pattern(3);
  switch (language) {
    case 0:
      PrinterPrintText("事件             结果", 4, 1, 1);
      PrinterPrintText("日期             时间", 4, 1, 1);
      break;
    case 2:
      PrinterPrintText("Evento            Resultado", 4, 1, 1);
      PrinterPrintText("Fecha             Hora", 4, 1, 1);
      break;
    case 3:
      PrinterPrintText("Evenement         Resultat", 4, 1, 1);
      PrinterPrintText("Date              Heure", 4, 1, 1);
      break;
    case 4:
      for (const char* s : {"Результат", "Подія", "Час", "Дата"}) PrinterPrintText(s, 4, 1, 1);
      break;
    default:
      PrinterPrintText("Event            Result", 4, 1, 1);
      PrinterPrintText("Date             Time", 4, 1, 1);
      break;
  }
  PrinterSendDc3Pattern(3);
  PrinterPrintText(PickText(language, "                日志记录", "                 Log", "                 Registro",
                            "                 Log", "           Журнал"),
                   16, 1, 1);
  PrinterFeedDots(1, 125);
  PrinterSendEscU(0);
}

}  // namespace

bool PrintSysLogTextJob(const std::vector<SysLogRow>& rows, int language, const sys::LocalTime& now,
                        const std::atomic<uint8_t>& cancel) {
  // PrintThermalJob runs the sending; if it fails, the operator is told with the sentence that
  // names this report.
  return PrintThermalJob(ReportNotPrintedSentence(SysLogTitle(language), language),
                         [&] { SendSysLogText(rows, language, now, cancel); }, language);
}

bool IsSysLogDotMatrixPrinter(const std::string& name) {
  for (const char* m : {"Epson LX-300+", "Jolimark LQ-300KII", "Panasonic KX-P1121", "EPSON LQ-300+II ESC/P2"})
    if (name == m) return true;
  return false;
}

bool PrintSysLogGraphicsJob(const std::vector<SysLogRow>& rows, int language, const sys::LocalTime& now,
                            const std::atomic<uint8_t>& cancel) {
  const std::string titleText = SysLogTitle(language);
  const std::string sentence = ReportNotPrintedSentence(titleText, language);
  const std::string printer = print::DefaultPrinterName();
  // A missing default printer and a missing device context end the same way, in FinishPageJob with
  // NoPageDeviceResult, before any document is started.
  if (printer.empty()) return FinishPageJob(sentence, NoPageDeviceResult(), language);
  print::DeviceMode mode = print::ApplicationDeviceMode();
  // A listed dot-matrix printer gets DotMatrixPaperMode applied to the application's device mode.
  // The printer name is set after that, so the job goes to the default printer.
  if (IsSysLogDotMatrixPrinter(printer)) mode = DotMatrixPaperMode(mode, false);
  mode.printer = printer;
  RPrintHelper helper(mode);
  print::PageDevice* dev = helper.Device();
  draw::DC* dc = dev ? helper.GetDC() : nullptr;
  if (!dc) return FinishPageJob(sentence, NoPageDeviceResult(), language);
  const std::string face = language == 0 ? "宋体" : "Arial";
  const draw::Font font = helper.CreatePrintFont(10, face, draw::kFontWeightBold);
  const draw::Font title = helper.CreatePrintFont(16, face, draw::kFontWeightBold);
  dev->StartDoc(titleText);
  dev->StartPage();
  dc->SelectFont(font);
  // The line height is one and a half times the height of "Ag": text 40 high gives 60, and a page
  // 3300 high then holds 55 lines. A zero height falls back to 40 lines instead of dividing by
  // zero.
  const int lineHeight = dc->GetTextExtent("Ag").cy * 3 / 2;
  const int width = helper.GetPageWidth();
  const int pageLines = lineHeight > 0 ? helper.GetPageHeight() / lineHeight : 40;
  const int left = width / 12;
  // The first column starts at one twelfth of the width, and the others start 17, 32 and 55 per
  // cent of the width further on. A width of 2400 puts the columns at 200, 608, 968 and 1520.
  const int col[4] = {left, left + width * 17 / 100, left + width * 32 / 100, left + width * 55 / 100};
  dc->SelectFont(title);
  const int tw = dc->GetTextExtent(titleText).cx;
  dc->TextOut((width - tw) / 2, lineHeight, titleText);
  dc->SelectFont(font);
  const char* const heads[5][4] = {{"日期", "时间", "事件", "结果"},
                                   {"Date", "Time", "Event", "Result"},
                                   {"Fecha", "Hora", "Evento", "Resultado"},
                                   {"Date", "Heure", "Evenement", "Resultat"},
                                   {"Дата", "Час", "Подія", "Результат"}};
  // A language outside 0 to 4 takes the English headings in row 1.
  const int l = (language >= 0 && language <= 4) ? language : 1;
  int line = 3;
  for (int c = 0; c < 4; ++c) dc->TextOut(col[c], line * lineHeight, heads[l][c]);
  ++line;
  for (size_t i = rows.size(); i-- > 0;) {
    if (cancel.load()) break;
    const SysLogRow& r = rows[i];
    const std::string* cells[4] = {&r.date, &r.time, &r.event, &r.result};
    for (int c = 0; c < 4; ++c) dc->TextOut(col[c], line * lineHeight, *cells[c]);
    ++line;
    if (line > pageLines - 3) {
      dev->EndPage();
      dev->StartPage();
      dc->SelectFont(font);
      line = 2;
    }
  }
  // The print date goes one blank line below the last row, on the last page.
  dc->TextOut(col[0], (line + 1) * lineHeight, SysLogPrintDateText(language, now));
  dev->EndPage();
  dev->EndDoc();
  return FinishPageJob(sentence, dev->Result(), language);
}
