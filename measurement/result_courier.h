#pragma once
// The courier of counted results: the program's one owner of a counted result from its save to the
// hand-off of each of its deliveries (the LIS send, the automatic print). The test screen that
// counted the sample gives it the result's store (RunStore) and the copies its deliveries need,
// taken when the result was shown; the courier saves it on its worker (the kept connection of
// result_saver.h), tells the screen the save's end by posting to its handle (a screen gone
// meanwhile is no danger), and then hands the stored result on itself, whether or not the screen
// is still there. The hand-off runs here and nowhere else, once per result. Each delivery's
// outcome is written to the result's delivery row by the send or the print job
// (core/result_delivery.h); at the hand-off nothing is done yet.
//
// It belongs to the program, not to a screen: it lives for the whole process, its worker is
// started at the first result, and the program's end stops it after the screens have gone and
// before the print line, the LIS's sends and the store's last close end (the save in hand is
// finished first, however long the disk takes: the count is kept).
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>

#include "measurement/result_saver.h"
#include "measurement/run_result.h"
#include "platform/sys/clock.h"
#include "platform/ui/types.h"
#include "printing/report_snapshot.h"

class CADOConn;

namespace measurement {

// What a counted result's deliveries need, taken on the screen's thread when the result is shown
// and before its save starts, from the result and the patient columns its count read: nothing of
// it is read from records that the next count, a patient edit or another screen changes later.
struct ResultDeliveries {
  HandOffSnapshot lis;
  ReportSnapshot report;
  ReportSettings reportSettings;
  int printer = 0;  // 0: the thermal printer, else the page printer
};

// A counted result in the courier's hands, shared by the screen that counted it and the courier.
// The screen reads the store (its result, notices, X-B QC state) only once Saved() says so; the
// courier reads only the deliveries after that.
class CarriedResult {
 public:
  CarriedResult(std::unique_ptr<RunStore> store, ResultDeliveries deliveries)
      : store_(std::move(store)), deliveries_(std::move(deliveries)) {}
  CarriedResult(const CarriedResult&) = delete;
  CarriedResult& operator=(const CarriedResult&) = delete;

  RunStore& store() { return *store_; }
  const RunStore& store() const { return *store_; }
  const ResultDeliveries& deliveries() const { return deliveries_; }
  // The save has ended: the store and the hand-off's plan are the screen's to read.
  bool Saved() const;
  // Waits for the save's end, however long the disk takes (the board counted the sample).
  void WaitSaved() const;
  // The courier is done with it: the result was handed on (or not, by its plan). The screen waits
  // for it before it lets go of what a send takes at its hand-off (the LIS serial port).
  bool HandedOn() const;
  void WaitHandedOn() const;
  // What the result is handed on to, and what is said when it goes nowhere (once Saved()).
  const HandOffPlan& plan() const { return plan_; }

 private:
  friend class ResultCourier;
  void Mark(bool& step);

  std::unique_ptr<RunStore> store_;
  const ResultDeliveries deliveries_;
  HandOffPlan plan_;                // written before the save's end is marked
  std::atomic<bool> taken_{false};  // given to the courier: carried once, whoever asks again
  mutable std::mutex mu_;
  mutable std::condition_variable cv_;
  bool saved_ = false, handedOn_ = false;  // under mu_
};

class ResultCourier {
 public:
  ResultCourier() = default;
  ResultCourier(const ResultCourier&) = delete;
  ResultCourier& operator=(const ResultCourier&) = delete;

  enum class Carry { OnWorker, InPlace, Refused };
  // Takes `result`: saves it, posts `savedMessage` to `screen` once the save has ended, then hands
  // it on (the LIS send, and the automatic print on the print line with its progress posted to
  // `screen`; a report that could not be queued posts its end there all the same). OnWorker: on
  // the courier's worker, after the results taken before it (one may still be handed on while the
  // next is counted); the call returns at once. InPlace: no thread to be had: carried on the
  // calling thread with `here`, before the call returns. Refused: `result` was taken already;
  // nothing is done again. From one thread (the screens').
  Carry Take(std::shared_ptr<CarriedResult> result, ui::WindowHandle screen, uint32_t savedMessage, CADOConn& here);
  // The program's end: waits for the result in hand to be saved and handed on, however long the
  // disk takes, then ends the worker and its connection to the store. A later result starts it
  // again.
  void Stop();
  // Whether the worker's thread is there (tests).
  bool Running() const { return saver_.Running(); }

 private:
  struct Waiting {
    std::shared_ptr<CarriedResult> result;
    ui::WindowHandle screen{};
    uint32_t savedMessage = 0;
  };
  // Carries the waiting results, in order, until none is left.
  void Drain(CADOConn& conn);
  static void Deliver(CarriedResult& result, CADOConn& conn, ui::WindowHandle screen, uint32_t savedMessage);

  ResultSaver saver_;
  std::mutex mu_;
  std::deque<Waiting> waiting_;  // under mu_
  bool draining_ = false;        // under mu_: a drain runs and takes what is added

};

// The program's courier. Lives for the whole process: the program's end stops it, no static
// destructor does.
ResultCourier& TheResultCourier();

// A sample's report job (run on the print line): the report on the thermal printer (`printer` 0)
// or the page printer. A report that did not print is told (printing/print_notice.h) as "The
// report of sample n was not printed", with the reason and the file a page report was kept in.
// True when it printed. The test screen's Print button prints with it too.
bool PrintSampleReportJob(const ReportSnapshot& sample, const ReportSettings& settings, const sys::LocalTime& now,
                          int printer);
// The same for a counted result's automatic report, the courier's: its outcome written to the
// result's delivery row (core/result_delivery.h), handed to the printer first (a report whose
// hand-over cannot be recorded is not printed, and told), then done or failed.
bool PrintDeliveredReportJob(const ReportSnapshot& sample, const ReportSettings& settings, const sys::LocalTime& now,
                             int printer);

}  // namespace measurement
