#pragma once
// The PDF of a job handed to a CUPS queue stays in PrintOutDir() until the job is seen completed.
// A queue stopped by a printer fault keeps the job only until someone purges it; the copy here is
// then all that is left of the report. Each kept copy has a small record beside it (a hidden file
// named after the PDF) naming the queue, the job and what the operator was told of it; every look
// asks the printing system about each followed job again.
//
// A job is known by its number and its own name together (below): job numbers start again at 1
// when the server's spool is cleared, and another job of the same number must not stand for this
// one, whether or not the server gave creation times. A record of a release that kept no job names
// is known by its number and creation time, both known, or names no job for sure. A question the
// server did not answer in time is no news: the job stays followed. An answer that is an error of
// the server's own (a gateway's, or a policy that keeps the job from this user) is no news either,
// for kOnlyErrorsSeconds from the hand-over; then the record is concluded, told once as one whose
// printing could not be followed.
//
// The record is made (and flushed) before the job is handed over, saying when it was handed over
// and the job's own name on the server (the report's title, what it is of, when, and a mark of its
// own): a program that dies before it learns the job's number leaves a record all the same, and a
// later look finds the job by that name, never by the title every report of its kind shares, or
// tells it may not have printed.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/print/printers.h"

namespace print {

// The creation time of a record written before creation times were kept.
constexpr int64_t kCreatedNotRecorded = -1;

// A copy whose end was told (ended unprinted, or not known to the server any more) stays this
// many days for the operator, then goes with its record, so the folder does not grow for good.
constexpr int kToldCopyDays = 30;

// How long a record whose server answers only with errors is followed before it is concluded
// (program clock, seconds): from its hand-over, or from the first error after the server last said
// where its job stands. A look after that time tells it at its next error.
constexpr int64_t kOnlyErrorsSeconds = 300;

// The record of a kept copy.
struct FollowedJob {
  std::string printer;
  int jobId = 0;
  // The job's creation time on the server (seconds), as the answer at the hand-over gave it. 0: the
  // server did not say; kCreatedNotRecorded: a record of a release that kept no times. Only a
  // record without a job name is known by it.
  int64_t created = 0;
  std::string title;          // the document's name
  std::string jobName;        // the job's own name on the server (empty in records of older releases)
  std::string sentence;       // what the caller calls the report, for the notice (may be empty)
  std::string unfollowed;     // the caller's words for a report whose fate is not known (may be empty)
  // When it was handed over (program clock, seconds); errors of the server's own about it count
  // from then. 0 once the server has said where its job stands (or in a record of a release that
  // kept it only until the number came): then the first such error a look meets sets it.
  int64_t handedAt = 0;
  bool waitingTold = false;   // the operator has heard that the job waits in its queue
  int64_t toldAt = 0;         // when its end was told (program clock, seconds); 0 while followed
  bool unanswered = false;    // handed over whole and the server never answered (no number came)
};

// Records, durably, that `pdfPath` is about to be handed to `job.printer` as `job.title` (with the
// caller's words for the report, when it has given them): the record of a job whose number is not
// known yet. Until FollowKeptCopy or ForgetHandOver this process's looks leave it alone (the job is
// on its way); a later run's look finds it as one cut off and tells it in those words. False (and
// the reason) when it could not be written.
bool NoteHandOver(const std::string& pdfPath, FollowedJob job, std::string* error = nullptr);
// The hand-over of `pdfPath` came to nothing to follow (refused, ended or printed at once, the
// caller tells it now): its record goes.
void ForgetHandOver(const std::string& pdfPath);
// The hand-over of `pdfPath` got no answer after the whole job went: the server may have it, and
// the caller tells so now. Its record stays and the looks follow it from now on by its job's own
// name; one the server does not list is not told again (its copy stays kToldCopyDays).
void LeaveHandOverToLooks(const std::string& pdfPath);
// Records that `pdfPath` is the copy of `job`. False (and the reason) when the record could not be
// written: the PDF then simply stays.
bool FollowKeptCopy(const std::string& pdfPath, const FollowedJob& job, std::string* error = nullptr);
// Adds the caller's words for the report to the record of `pdfPath`: `sentence` for a report that
// did not print, `unfollowed` for one whose fate could not be followed. False without a record.
bool NameKeptCopy(const std::string& pdfPath, const std::string& sentence, const std::string& unfollowed = "");
// Reads the record of `pdfPath`; false when there is none or it cannot be read.
bool ReadKeptCopy(const std::string& pdfPath, FollowedJob* job);

// What a look learnt of a followed job that the operator has not heard yet.
enum class JobNews {
  Waiting,  // it waits: the job is held or stopped, or its queue is stopped
  Ended,    // it was cancelled or aborted without printing
  Unknown,  // the server answers but no longer knows the job (purged, history off, numbers reset)
  Cut,      // the program stopped while handing it over, and the server lists no job that is it
  QueueGone,     // the program stopped while handing it over, and the server no longer has its queue
  NameWithheld,  // a job of its number ended, and the server withholds that job's name, and a creation
                 // time on one side is not known: whether it is this one is not known
  OnlyErrors,    // the server answered every question about it with an error of its own until
                 // kOnlyErrorsSeconds after its hand-over
};

struct FollowedJobNews {
  JobNews news = JobNews::Unknown;
  std::string pdfPath;
  FollowedJob job;
};

// Asks the printing system about every followed copy in PrintOutDir(). The PDF of a job seen
// completed (its number and its own name, or with its name withheld its number and its creation
// time) is removed with its record; a job that waits is reported once; a job that ended unprinted,
// that the server no longer lists (no job of its number, or one of another name) or whose queue it
// no longer has, whose hand-over was cut off by the program's end and that the server does not
// list by the job's own name (a job listed without its name is asked about on its own first) or
// whose queue the server no longer has, a job of whose number the server lists an ended job with
// its name withheld, or one the server has answered about only with errors of its own for
// kOnlyErrorsSeconds since its hand-over, is reported once and its copy stays kToldCopyDays; a job
// still on its way, one the server answers about with an error before that time, or one the server
// does not answer for in time, stays followed. Each answer concerns its own record: only a question
// given up leaves the other records to the next look without asking. Told copies past their time go.
// The records are locked only while they are read and written, never while the server is asked, so
// a hand-over on another thread does not wait for the look. `giveWay` (when given) is asked before
// each question: true ends the look there, the rest stay followed, and the next look begins with
// them (a report waiting its turn is handed over before the other records' answers).
// The caller tells the operator every item returned: the records now say it was told.
std::vector<FollowedJobNews> LookAtKeptCopies(const std::function<bool()>& giveWay = {});

// The record file of a kept copy (tests).
std::string KeptCopyRecordPath(const std::string& pdfPath);

}  // namespace print
