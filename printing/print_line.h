#pragma once
// The print line: every report that prints off the screen's thread runs here, one after another,
// on a thread the program owns. A screen hands its report over and goes on at once: it never
// waits for the report before it (which may wait on a print server or a stalled folder), and
// nothing it hands over is lost. The program's end, and a test, wait for what was handed over
// before they change or destroy what the jobs use.
#include <cstdint>
#include <functional>

#include "platform/sys/event.h"
#include "platform/ui/types.h"

// Queues `job` behind the jobs handed over before it and returns at once. When the job starts,
// WM_PRINT_PROGRESS 1 is posted to `screen`, and 0 when it ends (on every way out of it); a null
// handle is told nothing. False when no thread could be started: the job has not run, nothing is
// posted, and the caller undoes what it did for it.
bool QueuePrintJob(ui::WindowHandle screen, std::function<void()> job);

// Waits until every job handed over has ended and its thread is gone, or `timeoutMs` of program
// time have passed (sys::kWaitForever: no limit). True when none is left. On the screen's thread
// what is sent to it is handled meanwhile.
bool FinishPrintJobs(int64_t timeoutMs = sys::kWaitForever);

// True while a job is queued or running.
bool PrintJobsPending();
