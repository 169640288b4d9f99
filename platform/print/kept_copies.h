#pragma once
// The PDF of a job handed to a CUPS queue stays in PrintOutDir() until the job is seen completed.
// A queue stopped by a printer fault keeps the job only until someone purges it; the copy here is
// then all that is left of the report. Each kept copy has a small record beside it (a hidden file
// named after the PDF) naming the queue and the job, looked at again at the next print.
#include <string>

namespace print {

// Records that `pdfPath` is the copy of job `jobId` on `printer`. False (and the reason) when the
// record could not be written: the PDF then simply stays.
bool FollowKeptCopy(const std::string& pdfPath, const std::string& printer, int jobId, std::string* error = nullptr);

// Asks the printing system about every followed copy in PrintOutDir(): the PDF of a completed job
// is removed with its record; a job cancelled or aborted, or one the printing system answers it
// does not know, leaves its PDF as a kept file and its record goes; any other (waiting, printing,
// or no answer) stays followed. Returns how many PDFs were removed.
int RemovePrintedCopies();

// The record file of a kept copy (tests).
std::string KeptCopyRecordPath(const std::string& pdfPath);

}  // namespace print
