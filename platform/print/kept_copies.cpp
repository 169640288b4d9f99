#include "platform/print/kept_copies.h"

#include <cstdlib>
#include <mutex>

#include "platform/print/printers.h"
#include "platform/sys/atomic_file.h"
#include "platform/sys/file_ops.h"

namespace print {

namespace {

constexpr const char* kRecordEnd = ".job";

// Print threads of different screens may look at the records at once.
std::mutex g_mutex;

}  // namespace

std::string KeptCopyRecordPath(const std::string& pdfPath) {
  const size_t slash = pdfPath.rfind('/');
  const std::string dir = slash == std::string::npos ? "" : pdfPath.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? pdfPath : pdfPath.substr(slash + 1);
  return dir + "." + name + kRecordEnd;
}

bool FollowKeptCopy(const std::string& pdfPath, const std::string& printer, int jobId, std::string* error) {
  std::lock_guard<std::mutex> lock(g_mutex);
  return sys::WriteFileAtomic(KeptCopyRecordPath(pdfPath), printer + "\n" + std::to_string(jobId) + "\n", error);
}

int RemovePrintedCopies() {
  std::lock_guard<std::mutex> lock(g_mutex);
  const std::string dir = PrintOutDir();
  Spooler& spooler = CurrentSpooler();
  int removed = 0;
  for (const std::string& name : sys::ListFolder(dir, std::string(".*") + kRecordEnd)) {
    const std::string record = dir + name;
    const std::string pdf = dir + name.substr(1, name.size() - 1 - std::string(kRecordEnd).size());
    std::string text;
    if (!sys::ReadWholeFile(record, &text)) continue;
    const size_t nl = text.find('\n');
    const int jobId = nl == std::string::npos ? 0 : std::atoi(text.c_str() + nl + 1);
    if (jobId <= 0 || !sys::FileExists(pdf)) {
      sys::DeleteFile(record);  // a record of nothing
      continue;
    }
    const JobStatus st = spooler.Status(text.substr(0, nl), jobId);
    switch (st.state) {
      case JobState::Completed:
        if (sys::DeleteFile(pdf)) ++removed;
        sys::DeleteFile(record);
        break;
      case JobState::Cancelled:
      case JobState::Aborted:
        sys::DeleteFile(record);  // never printed: the PDF stays for the operator
        break;
      case JobState::Unknown:
        // Gone from the queue without being seen printed (purged), or no server to ask.
        if (spooler.Reachable()) sys::DeleteFile(record);
        break;
      default:
        break;
    }
  }
  return removed;
}

}  // namespace print
