#pragma once
// The print line: every report that prints off the screen's thread runs here, one after another,
// on a thread the program owns. A screen hands its report over and goes on at once: it never
// waits for the report before it (which may wait on a print server or a stalled folder), and
// nothing it hands over is lost. The program's end, and a test, wait for what was handed over
// before they change or destroy what the jobs use.
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/sys/event.h"
#include "platform/ui/types.h"
#include "printing/print_notice.h"

// Queues `job` behind the jobs handed over before it and returns at once. When the job starts,
// WM_PRINT_PROGRESS 1 is posted to `screen`, and 0 when it ends (on every way out of it); a null
// handle is told nothing. False when no thread could be started: the job has not run, nothing is
// posted, and the caller undoes what it did for it. `words` name the report the job prints (empty
// for a job that prints none), for the program's end to tell it when the job never ran or never
// ended (LeavePrintJobs).
bool QueuePrintJob(ui::WindowHandle screen, std::function<void()> job, ReportWords words = {});

// A report the line still held when the program ended.
struct LeftPrintJob {
  ReportWords words;
  bool started = false;  // it was on its way (running), not waiting its turn
};
// At the program's end, once FinishPrintJobs gave up: the reports still waiting their turn or on
// their way, by their words. Those waiting are taken off the line and never run; the one on its way
// goes on as far as the program lets it, and its own end tells nothing the end has not told.
std::vector<LeftPrintJob> LeavePrintJobs();

// Waits until every job handed over has ended and its thread is gone, or `timeoutMs` of program
// time have passed (sys::kWaitForever: no limit). True when none is left. On the screen's thread
// what is sent to it is handled meanwhile.
bool FinishPrintJobs(int64_t timeoutMs = sys::kWaitForever);

// True while a job is queued or running.
bool PrintJobsPending();
// True while a job waits its turn (not the one running).
bool PrintJobsWaiting();
