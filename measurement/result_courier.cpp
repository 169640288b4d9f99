#include "measurement/result_courier.h"

#include <utility>

#include "core/result_delivery.h"
#include "core/write_log.h"
#include "platform/sys/clock.h"
#include "platform/ui/app.h"
#include "printing/print_hint_dlg.h"
#include "printing/print_line.h"
#include "printing/print_notice.h"
#include "printing/reports.h"

namespace measurement {

bool CarriedResult::Saved() const {
  std::lock_guard<std::mutex> l(mu_);
  return saved_;
}

void CarriedResult::WaitSaved() const {
  std::unique_lock<std::mutex> l(mu_);
  cv_.wait(l, [&] { return saved_; });
}

bool CarriedResult::HandedOn() const {
  std::lock_guard<std::mutex> l(mu_);
  return handedOn_;
}

void CarriedResult::WaitHandedOn() const {
  std::unique_lock<std::mutex> l(mu_);
  cv_.wait(l, [&] { return handedOn_; });
}

void CarriedResult::Mark(bool& step) {
  {
    std::lock_guard<std::mutex> l(mu_);
    step = true;
  }
  cv_.notify_all();
}

ResultCourier::Carry ResultCourier::Take(std::shared_ptr<CarriedResult> result, ui::WindowHandle screen,
                                         uint32_t savedMessage, CADOConn& here) {
  if (!result || result->taken_.exchange(true)) return Carry::Refused;
  {
    // The worker holds its own share: the result outlives the screen that counted it until it has
    // been handed on.
    std::lock_guard<std::mutex> g(mu_);
    waiting_.push_back(Waiting{std::move(result), screen, savedMessage});
    if (draining_) return Carry::OnWorker;  // taken after the ones before it
    draining_ = true;
  }
  // A drain that found nothing more ends a moment later: that moment is waited for, never a save.
  if (!saver_.Done()) saver_.Wait();
  if (saver_.Start([this](CADOConn& conn) { Drain(conn); }, ui::WindowHandle{}, 0)) return Carry::OnWorker;
  // No thread to be had: carried here, as it must be carried somewhere.
  Drain(here);
  return Carry::InPlace;
}

void ResultCourier::Drain(CADOConn& conn) {
  for (;;) {
    Waiting next;
    {
      std::lock_guard<std::mutex> g(mu_);
      if (waiting_.empty()) {
        draining_ = false;
        return;
      }
      next = std::move(waiting_.front());
      waiting_.pop_front();
    }
    Deliver(*next.result, conn, next.screen, next.savedMessage);
  }
}

void ResultCourier::Stop() {
  // The drain in hand takes every result waiting before it ends.
  saver_.Stop();
}

void ResultCourier::Deliver(CarriedResult& c, CADOConn& conn, ui::WindowHandle screen, uint32_t savedMessage) {
  RunStore& store = c.store();
  store.Run(conn);
  c.plan_ = PlanHandOff(*store.result, store.inputs.printWanted, store.inputs.sendWanted, store.inputs.language);
  const HandOffPlan plan = c.plan_;
  if (!plan.notice.empty()) WriteLog(plan.notice);
  // From here the store is the screen's. Its save's end is posted before the report is queued, so
  // the screen takes the save's end (and counts the report as its own) before the report's
  // progress reaches it.
  c.Mark(c.saved_);
  ui::PostMessageTo(screen, savedMessage, 0, 0);
  const ResultDeliveries& d = c.deliveries();
  if (plan.send) HandOffToLis(d.lis);
  if (plan.print) {
    const ReportSnapshot sample = d.report;
    const ReportSettings settings = d.reportSettings;
    const int printer = d.printer;
    const sys::LocalTime now = sys::Clock::Now();
    // One report at a time on the printers: behind the reports handed over before it. A report
    // that could not be queued was recorded nowhere as handed; the screen gets its end all the same.
    if (!QueuePrintJob(
            screen, [sample, settings, now, printer] { PrintDeliveredReportJob(sample, settings, now, printer); },
            SampleReportWords({sample.sampleNo}, settings.language)))
      ui::PostMessageTo(screen, WM_PRINT_PROGRESS, 0, 0);
  }
  c.Mark(c.handedOn_);
}

bool PrintSampleReportJob(const ReportSnapshot& sample, const ReportSettings& settings, const sys::LocalTime& now,
                          int printer) {
  const ReportWords words = SampleReportWords({sample.sampleNo}, settings.language);
  if (printer != 0)
    return FinishPageJob(words, PrintSampleReportPage(sample, settings, now).job, settings.language);
  return PrintThermalJob(words.notPrinted, [&] { PrintSampleReportThermal(sample, settings, now); }, settings.language);
}

bool PrintDeliveredReportJob(const ReportSnapshot& sample, const ReportSettings& settings, const sys::LocalTime& now,
                             int printer) {
  // The result's delivery row says what became of its report, each step before it is taken:
  // handed to the printer before the first byte goes, then done when the printer took it whole
  // (or the print server accepted it: its later fate is followed and told) or failed once told.
  // A report whose start cannot be recorded (the store refused it, or the result is no longer
  // stored as it was counted: deleted, renumbered or counted again) is not printed, and told: a
  // cut after it would leave the result named as not printed while the paper holds it.
  const DeliveryKey key{sample.sampleNo, sample.testDate, sample.testTime};
  if (!MarkDeliveryHere(key, DeliveryChannel::Print, DeliveryState::Handed)) {
    const ReportWords words = SampleReportWords({sample.sampleNo}, settings.language);
    TellNotPrinted(NotPrintedNoticeWith(words.notPrinted, DeliveryUnrecordedReason(settings.language), settings.language));
    MarkDeliveryHere(key, DeliveryChannel::Print, DeliveryState::Failed);
    return false;
  }
  const bool printed = PrintSampleReportJob(sample, settings, now, printer);
  MarkDeliveryHere(key, DeliveryChannel::Print, printed ? DeliveryState::Done : DeliveryState::Failed);
  return printed;
}

ResultCourier& TheResultCourier() {
  static ResultCourier* courier = new ResultCourier;
  return *courier;
}

}  // namespace measurement
