/*
 * Turns the browser's and the view's selections into print jobs and LIS sending. ReadPrintSetup
 * and HistoryReportSettings gather the printer choice and report settings, and PrintColumns
 * converts the selected grid texts into report columns. ComputeKeptColumns runs on the UI thread
 * before printing: it recomputes columns that hold a kept count and reloads their stored values.
 * PrintStoredResults then runs on the print thread with its own database connection and sends the
 * reports either to the thermal printer or to the page printer. SendResults hands the grid to the
 * LIS send screen.
 */
#include "history/history_output.h"
#include "core/sys_setting.h"

#include "core/ado_conn.h"
#include "core/app_settings.h"
#include "core/field_read.h"
#include "core/person_row.h"
#include "core/screen_registry.h"
#include "history/history_list_logic.h"
#include "history/kept_recompute.h"
#include "history/view_row.h"
#include "lis/lis_send.h"
#include "platform/ui/message_box.h"
#include "printing/print_notice.h"
#include "printing/reports.h"

namespace history {

// Each field starts from its PrintSetup default and is handed to TakeSetting together with its
// stored setting value.
PrintSetup ReadPrintSetup(CADOConn& conn) {
  PrintSetup p;
  const SysSettingRow row = LoadSysSetting(conn).row;
  TakeSetting(row.Printer, p.printer);
  TakeSetting(row.PrintFormat, p.printFormat);
  TakeSetting(row.UnitName, p.unitName);
  TakeSetting(row.PrintPgHeader, p.pageHeaderLength);
  return p;
}

ReportSettings HistoryReportSettings(const PrintSetup& setup, const uint8_t printItems[kReportParams], int language) {
  ReportSettings st;
  st.language = language;
  st.printFormat = setup.printFormat;
  st.unitName = setup.unitName;
  st.pageHeaderLength = setup.pageHeaderLength;
  // A non-zero platform flag in the application settings is passed on as `ntPlatform`.
  st.ntPlatform = AppSettings.PlatformFlag != 0;
  for (int i = 0; i < kReportParams; ++i) st.printItems[i] = printItems[i];
  return st;
}

std::vector<StoredSampleColumn> PrintColumns(const std::vector<ResultSnapshot>& chosen) {
  std::vector<StoredSampleColumn> out;
  for (const ResultSnapshot& s : chosen) {
    StoredSampleColumn c;
    c.sampleNo = s.sampleNo;
    c.testDate = s.testDate;
    // Rows 3 to 22 of a column hold the 20 results.
    for (int i = 0; i < kReportParams; ++i)
      if (3 + i < static_cast<int>(s.texts.size())) c.results[i] = s.texts[3 + i];
    out.push_back(std::move(c));
  }
  return out;
}

namespace {

// Whether the stored row of the column holds a kept count; when `results` is given, the row's
// stored value texts are read into it as the browser shows them.
bool ReadKeptColumn(CADOConn& conn, const StoredSampleColumn& c, int language, std::string* results) {
  // The recordset is closed even when the row is not found, so the connection is left free for the
  // next column.
  if (!OpenPersonRow(conn, c.sampleNo, c.testDate)) {
    conn.CloseRecordset();
    return false;
  }
  db::Recordset& rs = *conn.Recordset();
  const bool kept = ReadViewRow(rs, language).keptForComputation;
  // The values are read from the same open row that the kept flag came from, before the recordset
  // is closed.
  if (results)
    for (int i = 0; i < kReportParams; ++i) ReadField(rs, kGridColumns[3 + i], results[i]);
  conn.CloseRecordset();
  return kept;
}

}  // namespace

int ComputeKeptColumns(CADOConn& conn, const std::string& folder, std::vector<StoredSampleColumn>& columns,
                       int language) {
  int computed = 0;
  for (StoredSampleColumn& c : columns) {
    // A column with no sample number ends the loop, so no column after it is computed.
    if (c.sampleNo.empty()) break;
    if (!ReadKeptColumn(conn, c, language, nullptr)) continue;
    if (RecomputeKeptResult(conn, folder, c.sampleNo, c.testDate, language) == KeptRecompute::Recomputed) {
      std::string results[kReportParams];
      // After a successful recompute the row is read again, so that the column prints the newly
      // stored values instead of the texts it was selected with.
      ReadKeptColumn(conn, c, language, results);
      for (int i = 0; i < kReportParams; ++i) c.results[i] = results[i];
      ++computed;
    } else {
      c.notComputed = true;
    }
  }
  return computed;
}

void PrintStoredResults(const std::vector<StoredSampleColumn>& columns, const PrintOrder& order,
                        const std::atomic<uint8_t>& cancel) {
  std::vector<ReportSnapshot> samples;
  {
    // The connection is closed before printing starts, so the database is not held open for the
    // length of the print.
    CADOConn conn;  // the job's own: the browser's stays the browser's
    samples = LoadHistorySnapshots(conn, columns, order.settings.language, &cancel);
    conn.Disconnect();
  }
  const int lang = order.settings.language;
  std::vector<std::string> numbers;
  for (const ReportSnapshot& s : samples) numbers.push_back(s.sampleNo);
  const ReportWords words = SampleReportWords(numbers, lang);
  // Printer 0 is the built-in thermal printer: its job runs inside PrintThermalJob. Any other
  // value goes to the page printer, and FinishPageJob reports how that job ended.
  if (order.printer == 0) {
    PrintThermalJob(words.notPrinted, [&] { PrintHistoryThermal(samples, order.settings, order.printTime, cancel); }, lang);
    return;
  }
  FinishPageJob(words, PrintHistoryPage(samples, order.settings, order.printTime, cancel).job, lang);
}

void PrintShownResult(const ReportSnapshot& result, const PrintOrder& order) {
  const int lang = order.settings.language;
  // The words are built for the single shown sample number only.
  const ReportWords words = SampleReportWords({result.sampleNo}, lang);
  if (order.printer == 0) {
    PrintThermalJob(words.notPrinted, [&] { PrintResultThermal(result, order.settings, order.printTime); }, lang);
    return;
  }
  FinishPageJob(words, PrintResultPage(result, order.settings, order.printTime).job, lang);
}

int SendResults(const CGridCtrl& grid) {
  lis::SendSource source;
  // The source names the browser's grid as its data and marks the kind as sample results.
  source.kind = lis::SendDataKind::Samples;
  source.grid = &grid;
  return lis::RunSendScreen(source);
}

}  // namespace history
