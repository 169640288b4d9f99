#pragma once
// The PDF of a job handed to a CUPS queue stays in PrintOutDir() until the job is seen completed.
// A queue stopped by a printer fault keeps the job only until someone purges it; the copy here is
// then all that is left of the report. Each kept copy has a small record beside it (a hidden file
// named after the PDF) naming the queue, the job and what the operator was told of it; every look
// asks the printing system about each followed job again.
//
// A job is known by its number and its creation time together: job numbers start again at 1 when
// the server's spool is cleared, and another job of the same number must not stand for this one.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/print/printers.h"

namespace print {

// A copy whose end was told (ended unprinted, or not known to the server any more) stays this
// many days for the operator, then goes with its record, so the folder does not grow for good.
constexpr int kToldCopyDays = 30;

// The record of a kept copy.
struct FollowedJob {
  std::string printer;
  int jobId = 0;
  int64_t created = 0;        // the job's creation time on the server (seconds; 0: none given)
  std::string title;          // the document's name
  std::string sentence;       // what the caller calls the report, for the notice (may be empty)
  bool waitingTold = false;   // the operator has heard that the job waits in its queue
  int64_t toldAt = 0;         // when its end was told (program clock, seconds); 0 while followed
};

// Records that `pdfPath` is the copy of `job`. False (and the reason) when the record could not be
// written: the PDF then simply stays.
bool FollowKeptCopy(const std::string& pdfPath, const FollowedJob& job, std::string* error = nullptr);
// Adds the caller's words for the report to the record of `pdfPath`; false without a record.
bool NameKeptCopy(const std::string& pdfPath, const std::string& sentence);
// Reads the record of `pdfPath`; false when there is none or it cannot be read.
bool ReadKeptCopy(const std::string& pdfPath, FollowedJob* job);

// What a look learnt of a followed job that the operator has not heard yet.
enum class JobNews {
  Waiting,  // it waits: the job is held or stopped, or its queue is stopped
  Ended,    // it was cancelled or aborted without printing
  Unknown,  // the server answers but no longer knows the job (purged, history off, numbers reset)
};
struct FollowedJobNews {
  JobNews news = JobNews::Unknown;
  std::string pdfPath;
  FollowedJob job;
};

// Asks the printing system about every followed copy in PrintOutDir(). The PDF of a completed job
// is removed with its record; a job that waits is reported once; a job that ended unprinted or
// that the server no longer knows is reported once and its copy stays kToldCopyDays; a job
// still on its way, or one no server answers for, stays followed. Told copies past their time go.
// The caller tells the operator every item returned: the records now say it was told.
std::vector<FollowedJobNews> LookAtKeptCopies();

// The same look without news (before a submission): removes the copies of completed jobs and
// expired told copies only, and leaves everything else for LookAtKeptCopies. Returns how many
// PDFs were removed.
int RemovePrintedCopies();

// The record file of a kept copy (tests).
std::string KeptCopyRecordPath(const std::string& pdfPath);

}  // namespace print
