#pragma once
// What the operator is told when a report did not reach its printer: the same outcome and the
// same notice for every report that prints on a page printer, and one for every thermal print.
//
// A print job ends with FinishPageJob (on its own thread): a job that reached its printer ends
// there; any other is told by one notice text that says which report, why, and where the
// document went (it stays a PDF file in the print folder whenever one was made; a job left
// waiting in a stopped queue is told as well, with where its copy is). A job handed to a queue
// stays followed until it is seen completed: one that later comes to wait, ends unprinted or is
// forgotten by the server is told the same way at the end of the next page job. The notice is
// handed to the UI thread and the job goes on at once: no print failure ever waits for the
// operator, so it never holds up a count.
//
// On the UI thread the notice goes to the screen that shows notices itself (the test screen:
// its message line and its log), or else is written to the system log and shown in a box.
#include <functional>
#include <string>
#include <vector>

#include "platform/print/kept_copies.h"
#include "platform/print/page_device.h"
#include "platform/print/printers.h"

// True when the job reached the printer it was meant for (or the PDF printer the operator chose).
bool ReachedPrinter(const print::JobResult& job);

// The reason of a fault in the operator's language ("" for JobFault::None).
std::string NotPrintedReason(print::JobFault fault, int language);

// The reason a thermal job did not print, in the operator's language.
std::string ThermalNotPrintedReason(int language);

// "<title> was not printed" in the language.
std::string ReportNotPrintedSentence(const std::string& title, int language);
// "The report of sample <n> was not printed", or for several samples "The reports of samples
// <n>, <m> were not printed" (a long pick named by its first numbers, its last and its count).
std::string SampleReportNotPrintedSentence(const std::vector<std::string>& sampleNos, int language);

// "Whether <title> printed could not be followed" in the language.
std::string ReportUnfollowedSentence(const std::string& title, int language);
// The same for sample reports, the samples named as SampleReportNotPrintedSentence names them.
std::string SampleReportUnfollowedSentence(const std::vector<std::string>& sampleNos, int language);

// What a report is called in its notices: that it was not printed, and that whether it printed
// could not be followed (a job the server no longer lists, or one the program stopped handing
// over). A report is called "not printed" only when that is known.
struct ReportWords {
  std::string notPrinted;
  std::string unfollowed;  // "": said of the document's title
};
ReportWords ReportWordsOf(const std::string& title, int language);
ReportWords SampleReportWords(const std::vector<std::string>& sampleNos, int language);

// The reason of a job held by the folder of the PDF copies, `folder`, that did not answer in time.
std::string SlowFolderReason(const std::string& folder, int language);

// The whole notice: `sentence` (ReportNotPrintedSentence, or a screen's own), the reason, and
// where the document was kept. "" when the job reached its printer or was cancelled.
std::string NotPrintedNotice(const std::string& sentence, const print::JobResult& job, int language);
// The notice of a thermal report the printer did not take whole: `sentence` and why.
std::string ThermalNotPrintedNotice(const std::string& sentence, int language);
// The notice of a report not printed for the reason given (in the language).
std::string NotPrintedNoticeWith(const std::string& sentence, const std::string& reason, int language);

// Tells `notice` (see above) without waiting; nothing for "". The `logged` lines (the single
// notices a summary stands for) go to the system log beside it; `inLog`: the notice is there
// already (it is shown, not written again). With no screen to tell it (the program past its end's
// telling) the notice is noted for the next start, which tells it.
void TellNotPrinted(const std::string& notice, const std::vector<std::string>& logged = {}, bool inLog = false);
// At the program's end, once its print line has ended or been left: the notices handed to the UI
// thread that no screen took any more are written to the system log (with their `logged` lines),
// so that what a look found is not lost with the screens; a late delivery of one of them does
// nothing, and a notice told after this goes to the next start (TellNotPrinted).
void LogUndeliveredNotices();

struct LeftPrintJob;
// The notice of a report the print line still held at the program's end: one waiting its turn was
// not printed; one on its way may have reached its printer, so whether it printed is not known.
std::string LeftReportNotice(const LeftPrintJob& job, int language);
// The one notice, at the next start, of several reports the last run's end left.
std::string LeftReportsNotice(size_t count, int language);
// At the program's end: the reports the print line still held (LeavePrintJobs) are written to the
// system log now (when `systemLog`) and noted for the next start, which tells them once.
void TellReportsLeftAtEnd(const std::vector<LeftPrintJob>& left, int language, bool systemLog = true);
// The reports an earlier run's end left (and notices told after it), told once; nothing from this
// run's own end. TellFollowedJobs does it first.
void TellReportsLeftByTheLastRun(int language);
// At the program's start: notices go to the screens (until the end's LogUndeliveredNotices), and
// the note of reports left is an earlier run's (a test runs the program more than once).
void BeginNotices();

// The end of every page job: true when it reached its printer; otherwise tells the notice made
// from `sentence` and returns false. Either way the jobs handed over earlier are looked at
// (TellFollowedJobs), and a job still followed keeps `sentence` to be named by later notices.
bool FinishPageJob(const ReportWords& words, const print::JobResult& job, int language);
// The same with only the words of a report not printed (one whose fate is not known is named by
// its document's title).
bool FinishPageJob(const std::string& sentence, const print::JobResult& job, int language);

// The notice of what a look learnt of a job handed over earlier: its words (or its document's
// title), the reason, and where its copy is.
std::string FollowedJobNotice(const print::FollowedJobNews& news, int language);
// The one notice of several such jobs told at once: how many, and the folder of their copies.
std::string FollowedJobsNotice(size_t count, const std::string& folder, int language);
// Asks the printing system about every job handed over and not yet seen completed, and tells
// each job that has come to wait, ended unprinted, that the server no longer knows, or whose
// hand-over the program's end cut off, once; several found by one look are told in one notice
// (each of them in the system log).
void TellFollowedJobs(int language);

// Every thermal job: runs `send` (the job's writes to the thermal printer) and returns true when
// all of it went out; otherwise tells `sentence` with the thermal reason, as a page job's notice is
// told, and returns false.
bool PrintThermalJob(const std::string& sentence, const std::function<void()>& send, int language);

// A job that could not even open a page device (no printer DC): its result, Failed.
print::JobResult NoPageDeviceResult();

// The screen that shows notices itself while it is up (set and cleared on the UI thread; an
// empty function clears it). It returns false for a notice it cannot show now (another screen
// is over it), which then goes to the log and a box.
using NotPrintedTaker = std::function<bool(const std::string& notice)>;
void SetNotPrintedTaker(NotPrintedTaker taker);

// Replaces the whole delivery (tests): the sink gets every notice on the thread that tells it.
// An empty function goes back to the UI thread.
void SetNotPrintedSink(std::function<void(const std::string& notice)> sink);

// The event of the system-log row of a notice ("Print" in the language).
std::string PrintLogEvent(int language);
