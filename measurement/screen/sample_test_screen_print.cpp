// The test screen's reports: the Print button, the copies a count's deliveries take, and what
// happens when a report ends (the buttons come back, the soak reminder and the rinse after the count).

#include "analyzer/sequences/soak_reminder.h"
#include "core/app_settings.h"
#include "measurement/result_courier.h"
#include "measurement/result_globals.h"
#include "measurement/result_save.h"
#include "measurement/screen/sample_globals.h"
#include "measurement/screen/sample_report.h"
#include "measurement/screen/sample_test_screen.h"
#include "measurement/screen/sample_test_screen_texts.h"
#include "platform/sys/clock.h"
#include "platform/ui/app.h"
#include "platform/ui/message_box.h"
#include "printing/print_line.h"
#include "printing/print_notice.h"
#include "printing/report_fill.h"
#include "printing/reports.h"

namespace measurement {

ReportSnapshot CSampleTest::CurrentReportSnapshot() const {
  const bool stars = lastResult_ && (lastResult_->stars[0] || lastResult_->stars[1] || lastResult_->stars[2]);
  // The blood mode the sample was counted in (its row says it), whatever the Mode button says now.
  const int mode = CurrentSample.BloodType.empty() ? bloodMode_ : BloodModeFromText(CurrentSample.BloodType);
  return SampleReportSnapshot(CurrentSample, CurrentResult, ParameterMarks, MarkTexts, UnitTexts, normalLimits_,
                              SampleHistograms, Warning, MarkerPositions, mode, stars);
}

ReportSettings CSampleTest::CurrentReportSettings() const {
  ReportSettings st;
  st.language = AppSettings.LanguageIndex;
  st.printFormat = printFormat_;
  st.unitName = unitName_;
  st.pageHeaderLength = pageHeaderLength_;
  st.ntPlatform = AppSettings.PlatformFlag != 0;
  for (int i = 0; i < 20; ++i) st.printItems[i] = PrintFlags[i];
  return st;
}

void CSampleTest::OnPrint() {
  if (printBusy_) return;
  printBusy_ = true;
  const int lang = Language();
  // A press that raced a count lost after the last result finds the held values another
  // sample's than the one shown: they are not printed under its number and patient.
  if (!ShownSampleHasResult()) {
    Box(TestScreenText(ScreenText::NoSample, lang), ui::MB_ICONWARNING);
    printBusy_ = false;
    return;
  }
  if (!lastResult_->Stored() || !lastResult_->Storable()) {
    // Nothing of this result is in the data store, or it holds no value: a report would show
    // what no one can find, or nothing.
    Box(!lastResult_->Stored() ? NotSavedText(lang) : NotComputedText(lang), ui::MB_ICONWARNING);
    printBusy_ = false;
    return;
  }
  // The patient may have been edited since the count: the texts and the group are read again,
  // from the result's own row.
  CurrentSample.TestDate = lastResult_->testDate;
  CurrentSample.TestTime = lastResult_->testTime;
  ReadSampleTexts(db_, lastResult_->row.sampleNo, lastResult_->testDate, lang, CurrentSample, &groupIndex_);
  CurrentSample.TestTime = lastResult_->testTime;
  normalLimits_ = LoadNormalLimits(db_, groupIndex_);
  panicLimits_ = LoadPathologyLimits(db_, groupIndex_);
  MarkValues(CurrentResult, ParameterMarks, normalLimits_, panicLimits_, MarkTexts);
  StartSampleReport(CurrentReportSnapshot());
  ui::RemoveMouseMessages(this);
  printBusy_ = false;
}

ResultDeliveries CSampleTest::DeliveriesOf(const RunResult& r) {
  ResultDeliveries d;
  const CurrentSampleRecord sample = SampleRecordOfResult(r, SampleNoText, bloodModeText_, Language());
  d.lis = MakeHandOffSnapshot(r, sample, UnitTexts);
  const bool stars = r.stars[0] || r.stars[1] || r.stars[2];
  d.report = SampleReportSnapshot(sample, CurrentResult, ParameterMarks, MarkTexts, UnitTexts, r.normal,
                                  SampleHistograms, Warning, MarkerPositions, bloodMode_, stars);
  d.reportSettings = CurrentReportSettings();
  d.printer = printer_;
  return d;
}

void CSampleTest::ExpectReport() {
  reportPrinting_ = true;
  ReportPrintingFlag = 1;
  ++printJobs_;
  UpdateButtons();
}

bool CSampleTest::StartSampleReport(const ReportSnapshot& sample) {
  const ReportSettings settings = CurrentReportSettings();
  const int printer = printer_;
  const sys::LocalTime now = sys::Clock::Now();
  // One report at a time on the printers: a report handed on while another prints waits for it
  // on the print line, never here (the one before may wait on a print server or a stalled folder).
  ExpectReport();
  // A report that did not print is told before the job's end (the same queue), so the screen
  // says it before it gives the buttons back.
  // Named by its sample, so that the program's end tells it if it never printed.
  const bool started =
      QueuePrintJob(Handle(), [sample, settings, now, printer] { PrintSampleReportJob(sample, settings, now, printer); },
                    SampleReportWords({sample.sampleNo}, settings.language));
  if (!started) OnPrintProgress(0);
  return started;
}

void CSampleTest::OnReportNotPrinted(const std::string& notice) {
  // Said and logged; counting goes on, and the report can be printed again from the results. The
  // message line lays the kept file's path out to its box, the file name whole.
  ShowWarning(notice);
  WriteSampleTestLog(notice);
}

void CSampleTest::OnPrintProgress(int state) {
  if (state == 1) {
    printHint_.Show();
    return;
  }
  if (printJobs_ > 0) --printJobs_;
  if (printJobs_ > 0) return;
  printHint_.Hide();
  reportPrinting_ = false;
  ReportPrintingFlag = 0;
  // The buttons follow the state; a count that ended while its report printed has its soak
  // reminder and rinse decided now, once: a report printed again decides nothing.
  UpdateButtons();
  DecideAfterCount(true);
}

}  // namespace measurement
