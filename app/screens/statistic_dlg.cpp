/*
 * Shows the analyzer's running time since start-up, its total running time and the samples tested
 * today and in total, and lets a user above level 0 reset them. The dialog builds its own template
 * on first use, binds the controls in DoDataExchange, and fills the labels and figures once in
 * OnInitDialog from the shared SampleCounters and the Statistic table read through conn_. OnReset
 * writes zeros to that table first and only then zeroes the screen and the in-memory running
 * minutes, so the table and the screen keep the same figures.
 */
#include "app/screens/statistic_dlg.h"

#include <cstdio>
#include <optional>

#include "analyzer/sequences/process_values.h"
#include "analyzer/sequences/shutdown_sequence.h"
#include "analyzer/sequences/startup_store.h"
#include "core/app_settings.h"
#include "core/dialog_layout.h"
#include "core/layout.h"
#include "controls/screen_common.h"
#include "platform/ui/data_exchange.h"
#include "platform/ui/keys.h"
#include "platform/ui/resources.h"

// Lays out the 320 x 240 screen in dialog units: an outer frame, an inner frame holding four label
// and value rows, and the Reset and Exit buttons below it. The label ids 1672 to 1675 are the ones
// OnInitDialog fills with the translated captions.
ui::DialogTemplate StatisticTemplate() {
  const uint32_t V = ui::WS_VISIBLE;
  ui::DialogTemplate t = ScreenTemplate(320, 240);
  t.Add("Button", IDC_STAT_OUTER, "", 4, 4, 312, 232, V | ui::BS_GROUPBOX);
  t.Add("Button", IDC_STAT_INNER, "", 20, 20, 280, 140, V | ui::BS_GROUPBOX);
  const int ids[4][2] = {{1672, IDC_STAT_RUNNING}, {1673, IDC_STAT_TOTAL_TIME}, {1674, IDC_STAT_TODAY}, {1675, IDC_STAT_ALL}};
  for (int i = 0; i < 4; ++i) {
    // Each row on its own of the inner frame's four bands (35 units from y 20); label and value
    // box share the row and centre their text in it: the value on the label's line.
    t.Add("Static", ids[i][0], "", 30, 28 + i * 35, 130, 20, V | ui::SS_LEFT | ui::SS_CENTERIMAGE);
    t.Add("Static", ids[i][1], "", 164, 28 + i * 35, 126, 20, V | ui::SS_CENTER | ui::SS_CENTERIMAGE);
  }
  t.Add("Button", IDC_STAT_RESET, "Reset(&R)", 80, 206, 60, 22, V | ui::WS_TABSTOP);
  t.Add("Button", ui::IDOK, "Exit(&X)", 180, 206, 60, 22, V | ui::WS_TABSTOP);
  return t;
}

// Splits the minutes into whole hours and the rest: 135 minutes gives 2 and 15, which reads "2
// Hours 15 Minutes" in English. snprintf never writes past the 96-byte buffer and cuts off
// anything longer.
std::string RunningTimeText(long minutes, int language) {
  char buf[96];
  std::snprintf(buf, sizeof buf,
                PickText(language, "%d小时%d分钟", "%d Hours %d Minutes", "%d Horas %d Minutos", "%d Heures %d Minutes",
                         "%d Години %d Хвилини"),
                static_cast<int>(minutes / 60), static_cast<int>(minutes % 60));
  return buf;
}

// Fixed text rather than RunningTimeText(0), whose English would read "0 Hours 0 Minutes"; this
// one is in the singular.
std::string ZeroTimeText(int language) {
  return PickText(language, "0小时0分钟", "0 Hour 0 Minute", "0 Hora 0 Minuto", "0 Heure 0 Minute", "0 Години 0 Хвилини");
}

CStatistic::CStatistic(ui::Window* parent) : ui::Dialog(IDD_STATISTIC, parent) {
  // The template is registered only once, and later instances reuse it.
  if (!ui::Resources::FindDialog(IDD_STATISTIC)) ui::Resources::AddDialog(IDD_STATISTIC, StatisticTemplate());
}

void CStatistic::DoDataExchange(ui::DataExchange& dx) {
  ui::ExchangeControl(dx, IDC_STAT_ALL, all_);
  ui::ExchangeControl(dx, IDC_STAT_TODAY, today_);
  ui::ExchangeControl(dx, IDC_STAT_TOTAL_TIME, totalTime_);
  ui::ExchangeControl(dx, IDC_STAT_RUNNING, running_);
  ui::ExchangeControl(dx, IDC_STAT_INNER, inner_);
  ui::ExchangeControl(dx, IDC_STAT_RESET, reset_);
  ui::ExchangeControl(dx, ui::IDOK, exit_);
  ui::ExchangeControl(dx, IDC_STAT_OUTER, outer_);
}

bool CStatistic::OnInitDialog() {
  ui::Dialog::OnInitDialog();
  ui::ActOncePerDoubleTap(*this, {IDC_STAT_RESET});
  ScaleDialogLayout(this);
  const int lang = AppSettings.LanguageIndex;
  SetWindowText(PickText(lang, "统计信息", "Statistic information", "Información estadística", "Informations statistiques",
                         "Статистична інформація"));
  SetDlgItemText(1672, PickText(lang, "本次开机运行时间:", "Running time since startup:", "Tiempo desde el inicio:",
                                "Durée depuis le démarrage:", "Час роботи після запуску:"));
  SetDlgItemText(1673, PickText(lang, "总运行时间:", "Total running time:", "Tiempo total de funcionamiento:",
                                "Durée totale de fonctionnement:", "Загальний час роботи:"));
  SetDlgItemText(1674, PickText(lang, "今日测试样本数:", "Tested samples today:", "Muestras analizadas hoy:",
                                "Échantillons testés aujourd'hui:", "Зразків сьогодні:"));
  SetDlgItemText(1675, PickText(lang, "测试样本总数:", "Total samples tested:", "Total de muestras analizadas:",
                                "Total des échantillons testés:", "Всього зразків:"));
  reset_.SetWindowText(PickText(lang, "复位(&R)", "Reset(&R)", "Reiniciar(&R)", "Remise à zéro(&R)", "Скинути(&R)"));
  exit_.SetWindowText(ExitButtonText(lang));

  // The running minutes come from memory only; the sample counts and the saved total come from the
  // table read below.
  const auto& counters = analyzer::SampleCounters;
  running_.SetWindowText(RunningTimeText(counters.RunningMinutes, lang));
  // The sample counts are the table's, as every count's statement left them: what a restart or a
  // restore reads is what is shown now. A table that could not be read shows none of its figures.
  const std::optional<analyzer::StoredStatistic> stored = analyzer::ReadStoredStatistic(conn_, analyzer::TodayText());
  if (stored) {
    // The total holds the minutes of this run already saved (a stop-use that did not switch off).
    totalTime_.SetWindowText(RunningTimeText(
        static_cast<long>(stored->totalMinutes + counters.RunningMinutes - counters.RunningMinutesSaved), lang));
    today_.SetWindowText(std::to_string(stored->samplesToday));
    all_.SetWindowText(std::to_string(stored->samplesAll));
  }
  // At user level 0 the Reset button stays disabled, so OnReset cannot be reached through it.
  if (AppSettings.UserLevel == 0) reset_.EnableWindow(false);
  if (AppSettings.PlatformFlag) ApplyDialogFontToChildren(this, &SharedDialogFont());
  reset_.SetBitmaps(479, 481, 480);
  exit_.SetBitmaps(479, 481, 480);
  inner_.SetBands(true, 4);  // one band behind each row
  outer_.SetBands(true, 15);
  running_.SetBkColor(draw::RGB(205, 213, 215));
  today_.SetBkColor(draw::RGB(205, 213, 215));
  totalTime_.SetBkColor(draw::RGB(190, 198, 201));
  all_.SetBkColor(draw::RGB(190, 198, 201));
  return true;
}

void CStatistic::OnReset() {
  // The figures go to zero only once the data store took the reset; a refused update leaves
  // both the table and the screen as they were.
  if (!conn_.Execute("update Statistic set TotalTime=0,SampleCountToday=0,SampleCountAll=0")) return;
  const int lang = AppSettings.LanguageIndex;
  running_.SetWindowText(ZeroTimeText(lang));
  totalTime_.SetWindowText(ZeroTimeText(lang));
  today_.SetWindowText("0");
  all_.SetWindowText("0");
  // Both running and saved minutes go to zero so that the next total (stored + running - saved)
  // starts from the zeroed table and not from minutes counted before the reset.
  analyzer::SampleCounters.RunningMinutes = 0;
  analyzer::SampleCounters.RunningMinutesSaved = 0;
  // Repaints the four value boxes so the zero texts replace the figures already drawn.
  for (CStaticTrans* s : {&running_, &totalTime_, &today_, &all_}) s->Invalidate(true);
}

bool CStatistic::OnCommand(int id, int code, ui::Window* control) {
  // Only Reset's click is handled here; Exit and every other command go to the dialog's default
  // handling.
  if (id == IDC_STAT_RESET && code == ui::BN_CLICKED) {
    OnReset();
    return true;
  }
  return ui::Dialog::OnCommand(id, code, control);
}

bool CStatistic::PreTranslateMessage(ui::Message& msg) {
  // Enter and Escape are swallowed here, so neither key reaches the dialog's default handling.
  if (IsEnterOrEscapeKey(msg)) return true;
  return ui::Dialog::PreTranslateMessage(msg);
}

bool CStatistic::OnEraseBkgnd(draw::DC& dc) {
  // The background is drawn by DrawPlainScreen around the outer frame and both buttons; returning
  // true tells the framework the erase is done.
  DrawPlainScreen(dc, this, IDC_STAT_OUTER, IDC_STAT_RESET, ui::IDOK);
  return true;
}

const draw::Brush* CStatistic::OnCtlColor(draw::DC& dc, ui::Window* control, int ctlType) {
  // Static and edit controls get TransparentLabel with one fixed text colour; other control types
  // keep the default brush.
  if (ctlType == ui::CTLCOLOR_STATIC || ctlType == ui::CTLCOLOR_EDIT) return TransparentLabel(dc, draw::RGB(66, 85, 92));
  return ui::Dialog::OnCtlColor(dc, control, ctlType);
}
