/*
 * Shows the X-B quality-control results as four stacked line charts, one parameter each, one
 * screen of kXbPointsPerScreen runs at a time, with a cursor whose run's values, time and position
 * appear above the charts. OnInitDialog loads the chart data once into data_, places the four
 * chart controls over hidden frame statics and sets the scroll bar to the screen count.
 * ShowNamesAndRanges then gives each chart its name, axis labels and range, and ShowScreen fills
 * the charts and puts the cursor on the screen's first run. MoveCursor steps within the screen,
 * MovePage shifts the shown parameters by four, and OnPrint prints a copy of the data on a worker
 * thread.
 */
#include "qc/xb_qc_graph.h"
#include "core/sys_setting.h"

#include <algorithm>

#include "controls/screen_common.h"
#include "core/app_settings.h"
#include "core/dialog_layout.h"
#include "core/layout.h"
#include "core/screen_registry.h"
#include "core/value_format.h"
#include "platform/ui/keys.h"
#include "platform/ui/resources.h"
#include "qc/lj_print.h"
#include "qc/chart_navigation.h"
#include "qc/chart_print_progress.h"
#include "qc/qc_common.h"
#include "qc/qc_print_style.h"
#include "core/field_read.h"
#include "platform/sys/clock.h"
#include "platform/ui/message_box.h"
#include "printing/print_hint_dlg.h"
#include "qc/qc_names.h"

namespace qc {

// For each chart row k, the three statics that ShowNamesAndRanges fills, top to bottom, with
// target plus limit, target, and target minus limit.
const int kXbAxisLabelIds[4][3] = {{1333, 1334, 1335}, {1336, 1337, 1338}, {1339, 1340, 1410}, {1411, 1412, 1413}};

namespace {

// Placeholder statics made without WS_VISIBLE; only their rectangles are used, to place the chart
// controls in OnInitDialog.
const int kFrames[4] = {1167, 1168, 1169, 1171};

// Used by the constructor only when no dialog resource of this id is registered. The four chart
// rows sit 44 units apart from y 22: row 2 starts at 110, its name at 118, its value at 132 and
// its axis labels at 116, 126 and 136.
ui::DialogTemplate XbGraphTemplate() {
  const uint32_t V = ui::WS_VISIBLE;
  ui::DialogTemplate t = ScreenTemplate(320, 240);
  t.Add("Button", 2015, "", 5, 2, 311, 16, V | ui::BS_GROUPBOX);
  t.Add("Static", 1592, "Current/Total:", 12, 7, 58, 10, V | ui::SS_LEFT);
  // The values centred in their grey boxes, away from their captions' boxes: letters reaching
  // the edge of a box read as one word with the next box's text.
  t.Add("Static", IDC_XBG_POSITION, "", 72, 7, 60, 10, V | ui::SS_CENTER);
  t.Add("Static", 1591, "Time:", 150, 7, 28, 10, V | ui::SS_LEFT);
  t.Add("Static", IDC_XBG_TIME, "", 180, 7, 100, 10, V | ui::SS_CENTER);
  t.Add("Button", 2016, "", 5, 18, 311, 192, V | ui::BS_GROUPBOX);
  for (int k = 0; k < 4; ++k) {
    const int y = 22 + k * 44;
    t.Add("Static", IDC_XBG_NAME0 + k, kChartNames[k], 8, y + 8, 30, 10, V | ui::SS_LEFT);
    t.Add("Static", IDC_XBG_VALUE0 + k, "", 8, y + 22, 30, 10, V | ui::SS_LEFT);
    // The axis values stand right-aligned against the chart, away from the name's and value's
    // grey boxes: letters reaching the edge of a box read as one word with the next box's text.
    for (int j = 0; j < 3; ++j) t.Add("Static", kXbAxisLabelIds[k][j], "", 40, y + 6 + j * 10, 30, 10, V | ui::SS_RIGHT);
    t.Add("Static", kFrames[k], "", 72, y, 236, 40, 0);
  }
  t.Add("ScrollBar", IDC_XBG_SCROLL, "", 72, 198, 236, 10, V | ui::SBS_HORZ);
  const int ids[6] = {IDC_XBG_UP, IDC_XBG_DOWN, IDC_XBG_LEFT, IDC_XBG_RIGHT, IDC_XBG_PRINT, ui::IDCANCEL};
  const int xs[6] = {8, 34, 60, 86, 160, 240}, ws[6] = {22, 22, 22, 22, 60, 60};
  // One bottom row at y 214: four 22-wide arrow buttons 26 apart, then the 60-wide print and
  // cancel buttons.
  for (int i = 0; i < 6; ++i) t.Add("Button", ids[i], "", xs[i], 214, ws[i], 20, V | ui::WS_TABSTOP);
  return t;
}

// A negative value shows as blank text; any other value prints with %g, so 4.50 shows as "4.5".
std::string ValueText(float v) { return v < 0.0f ? "" : StrPrintf("%g", static_cast<double>(v)); }

}  // namespace

CXBQCGraph::CXBQCGraph(ui::Window* parent) : QcChartDialog(IDD_XB_QC_GRAPH, parent) {
  // Registers the template once, so every later instance reuses it.
  if (!ui::Resources::FindDialog(IDD_XB_QC_GRAPH)) ui::Resources::AddDialog(IDD_XB_QC_GRAPH, XbGraphTemplate());
}

bool CXBQCGraph::OnInitDialog() {
  QcChartDialog::OnInitDialog();
  const int lang = AppSettings.LanguageIndex;
  SetWindowText(PickText(lang, "X-B质控图", "X-B QC Graph", "Grafico X-B", "Courbes X-B", "X-B діаграма"));
  // Loaded before the scroll range is set, since the range depends on runCount.
  LoadXbChartData(conn_, &data_);
  // The printer setting chooses the print path in OnPrint: 0 gives the thermal print-out.
  TakeSetting(LoadSysSetting(conn_).row.Printer, printer_);
  for (int k = 0; k < 4; ++k)
    charts_[k].Create(ui::WS_CHILD | ui::WS_VISIBLE, GetDlgItem(kFrames[k])->GetRectInParent(), this, 1700 + k);
  // The cast yields null if the control is not a scroll bar; OnInitDialog and OnHScroll both check
  // scroll_ before use.
  scroll_ = dynamic_cast<ui::ScrollBar*>(GetDlgItem(IDC_XBG_SCROLL));
  // As many chart screens as it takes to reach every result, an exact multiple without an empty one.
  if (scroll_) {
    scroll_->SetScrollRange(1, ChartScreenCount(data_.runCount, kXbPointsPerScreen));
    scroll_->SetScrollPos(1);
  }
  SetDlgItemText(1592, PickText(lang, "位置/总数:", "Current/Total:", "Actual/Total:", "Position/Total:", "Положення:"));
  SetDlgItemText(1591, PickText(lang, "时间:", "Time:", "Hora:", "Heure:", "Час:"));
  TakeOverButtons({IDC_XBG_UP, IDC_XBG_DOWN, IDC_XBG_LEFT, IDC_XBG_RIGHT}, IDC_XBG_PRINT, lang);
  up_.SetBitmaps(466, 465, 464);
  for (CXPButton* b : {&down_, &left_, &right_, &print_}) b->SetBitmaps(469, 468, 467);
  exit_.SetBitmaps(472, 471, 470);
  ApplyDialogFontToChildren(this, &SharedDialogFont());
  // Ranges and x steps go in before ShowScreen appends the first points.
  ShowNamesAndRanges();
  ShowScreen(1);
  return true;
}

void CXBQCGraph::ShowNamesAndRanges() {
  for (int k = 0; k < 4; ++k) {
    // chartParams[k] is the parameter index drawn in row k; targets, sds and values are indexed by
    // that parameter, not by the row.
    const int c = data_.chartParams[k];
    SetDlgItemText(IDC_XBG_NAME0 + k, kChartNames[c]);
    const float t = data_.targets[c], l = data_.sds[c];
    // With a target of 5 and a limit of 0.5 the labels read 5.5, 5 and 4.5.
    SetDlgItemText(kXbAxisLabelIds[k][0], StrPrintf("%g", static_cast<double>(t + l)));
    SetDlgItemText(kXbAxisLabelIds[k][1], StrPrintf("%g", static_cast<double>(t)));
    SetDlgItemText(kXbAxisLabelIds[k][2], StrPrintf("%g", static_cast<double>(t - l)));
    double lo = 0, hi = 0;
    ChartRange(t, l, &lo, &hi);  // a limit of 0 still gives a range to draw in
    charts_[k].SetRange(lo, hi, 1.0, 1.0);
    // The x step spreads a full screen of points over the plot width, at least 1: a width of 200
    // with 50 points per screen gives 4, a width below the point count gives 1.
    charts_[k].SetXStep(std::max(1, charts_[k].plotWidth / kXbPointsPerScreen));
  }
}

// s is 1-based, matching the scroll range that starts at 1; the screen number is kept in screen_
// so MoveCursor, MovePage and OnPrint work on the same screen.
void CXBQCGraph::ShowScreen(int s) {
  screen_ = s;
  int first = 0, count = 0;
  // first is the 0-based index of the screen's first run and count how many runs it holds.
  ChartScreenRuns(data_.runCount, s, &first, &count, kXbPointsPerScreen);
  for (int k = 0; k < 4; ++k) {
    charts_[k].InvalidateCtrl();
    // Every result takes its step, so the cursor stays on the point whose value it shows.
    for (int i = first; i < first + count; ++i) charts_[k].AppendPoint(data_.values[data_.chartParams[k]][i]);
  }
  // position_ is 1-based, so the cursor lands on the screen's first run.
  position_ = first + 1;
  ShowCursor();
}

void CXBQCGraph::ShowCursor() {
  // position_ is 1-based and run 0-based; with no runs at all position_ is 1, run 0 fails run <
  // runCount, and every field is blanked.
  const int run = position_ - 1;
  const bool has = run >= 0 && run < data_.runCount;
  for (int k = 0; k < 4; ++k) SetDlgItemText(IDC_XBG_VALUE0 + k, has ? ValueText(data_.values[data_.chartParams[k]][run]) : "");
  SetDlgItemText(IDC_XBG_TIME, has ? data_.runTimes[run] : "");
  SetDlgItemText(IDC_XBG_POSITION, has ? StrPrintf("%d/%d", position_, data_.runCount) : "");
  labels_.RedrawAll();
}

void CXBQCGraph::MoveCursor(int direction) {
  int first = 0, count = 0;
  ChartScreenRuns(data_.runCount, screen_, &first, &count, kXbPointsPerScreen);
  // An empty screen leaves the cursor where it is.
  if (count == 0) return;
  // StepCursor moves position_ within the screen's runs first to first + count - 1.
  StepCursor(direction, position_, first, count);
  ShowCursor();
}

void CXBQCGraph::MovePage(int direction) {
  // The four shown parameters move as a block: leftward stops once row 0 shows parameter 0,
  // rightward once row 3 shows parameter 19, the last of 20. Rows showing 4 to 7 step left to 0 to
  // 3.
  if (direction < 0 && data_.chartParams[0] == 0) return;
  if (direction > 0 && data_.chartParams[3] == 19) return;
  for (int& p : data_.chartParams) p += direction < 0 ? -4 : 4;
  ShowNamesAndRanges();
  // Redrawing the same screen puts the cursor back on its first run.
  ShowScreen(screen_);
}

void CXBQCGraph::OnHScroll(int code, int pos, ui::Window* bar) {
  if (!scroll_ || bar != scroll_) return;
  int p = 0;
  // ScrollChartBar turns the scroll code into a new screen number and reports whether the screen
  // should change.
  if (ScrollChartBar(*scroll_, code, pos, &p)) ShowScreen(p);
}

void CXBQCGraph::OnPrint() {
  CQCPrintStyle style(this);
  if (style.DoModal() != ui::IDOK) return;
  // The print-out works on its own copy; a range is loaded into the copy, never into the screen.
  LjChartData job = data_;
  // Range choice 1 keeps only runs whose date lies between the two dates picked in the style
  // dialog.
  if (style.rangeChoice == 1) {
    const std::string from = RangeDateText(style.start), to = RangeDateText(style.end);
    LjChartData all;
    LoadXbChartData(conn_, &all);
    job.runCount = 0;
    job.runTimes.clear();
    job.shortDates.clear();
    for (auto& v : job.values) v.clear();
    for (int i = 0; i < all.runCount; ++i) {
      // The date is the run time's text before the first space; without a space find returns npos
      // and the whole text is used. It is compared as text, inclusive at both ends.
      const std::string date = all.runTimes[i].substr(0, all.runTimes[i].find(' '));
      if (date < from || date > to) continue;
      // Each run keeps its values for all 20 parameters, whichever four are shown.
      for (int c = 0; c < 20; ++c) job.values[c].push_back(all.values[c][i]);
      job.runTimes.push_back(all.runTimes[i]);
      job.shortDates.push_back(all.shortDates[i]);
      ++job.runCount;
    }
  }
  const int lang = AppSettings.LanguageIndex;
  // Either no runs at all or none inside the chosen dates.
  if (job.runCount < 1) {
    QcMessage(this, PickText(lang, "没有数据，不能打印！", "No data, can not print!", "No existen datos para imprimir!",
                             "Pas de donnees, pas d'impression!", "Друк неможливий, немає даних!"),
              ui::MB_ICONWARNING);
    return;
  }
  // lastPrinted_ keeps its own copy before job is moved into the worker.
  lastPrinted_ = job;
  EnableButtons(false);  // before the thread starts: nothing changes the page while it prints
  hint_.Show();
  const sys::LocalTime now = sys::Clock::Now();
  // The current screen is printed on the thermal path; the other path takes the whole job.
  const bool thermal = printer_ == 0;
  const int page = screen_;
  // The worker owns job by move, so later changes to data_ do not reach the print-out; after the
  // print call returns it posts WM_PRINT_PROGRESS with 1 back to the dialog.
  auto body = [this, job = std::move(job), lang, now, thermal, page] {
    if (thermal) PrintXbChartThermal(job, page, lang, now);
    else PrintLjChartPage(job, lang, now, true);
    PostMessage(WM_PRINT_PROGRESS, 1, 0);
  };
  StartPrint(std::move(body));
}

}  // namespace qc
