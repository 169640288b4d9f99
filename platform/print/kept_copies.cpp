#include "platform/print/kept_copies.h"

#include <cstdlib>
#include <mutex>

#include "platform/sys/atomic_file.h"
#include "platform/sys/clock.h"
#include "platform/sys/file_ops.h"

namespace print {

namespace {

constexpr const char* kRecordEnd = ".job";

// Print threads of different screens may look at the records at once.
std::mutex g_mutex;

// One line of the record: a name or a sentence must not break it.
std::string OneLine(std::string s) {
  for (char& c : s)
    if (c == '\n' || c == '\r') c = ' ';
  return s;
}

// The record: the queue and the job number on the first two lines (as older records hold them,
// so those are still followed), then "key=value" lines.
std::string RecordText(const FollowedJob& j) {
  return OneLine(j.printer) + "\n" + std::to_string(j.jobId) + "\ncreated=" + std::to_string(j.created) +
         "\ntitle=" + OneLine(j.title) + "\nsentence=" + OneLine(j.sentence) +
         "\nwaiting=" + (j.waitingTold ? "1" : "0") + "\ntold=" + std::to_string(j.toldAt) + "\n";
}

bool ParseRecord(const std::string& text, FollowedJob* j) {
  *j = FollowedJob{};
  size_t at = 0;
  int line = 0;
  while (at < text.size()) {
    size_t nl = text.find('\n', at);
    if (nl == std::string::npos) nl = text.size();
    const std::string s = text.substr(at, nl - at);
    at = nl + 1;
    if (line == 0) {
      j->printer = s;
    } else if (line == 1) {
      j->jobId = std::atoi(s.c_str());
    } else {
      const size_t eq = s.find('=');
      const std::string key = s.substr(0, eq), value = eq == std::string::npos ? "" : s.substr(eq + 1);
      if (key == "created") j->created = std::strtoll(value.c_str(), nullptr, 10);
      if (key == "title") j->title = value;
      if (key == "sentence") j->sentence = value;
      if (key == "waiting") j->waitingTold = value == "1";
      if (key == "told") j->toldAt = std::strtoll(value.c_str(), nullptr, 10);
    }
    ++line;
  }
  return line >= 2 && j->jobId > 0;
}

bool ReadRecord(const std::string& recordPath, FollowedJob* j) {
  std::string text;
  return sys::ReadWholeFile(recordPath, &text) && ParseRecord(text, j);
}

// Removes a copy and then its record; a copy that cannot be removed keeps its record, so that it
// is not left in the folder unnamed.
bool Forget(const std::string& pdf, const std::string& record) {
  if (!sys::DeleteFile(pdf)) return false;
  sys::DeleteFile(record);
  return true;
}

// One pass over the records; with `news` null only completed jobs and expired copies go.
int Look(std::vector<FollowedJobNews>* news) {
  std::lock_guard<std::mutex> lock(g_mutex);
  const std::string dir = PrintOutDir();
  const SpoolerInUse spooler = CurrentSpooler();
  const int64_t now = sys::Clock::UnixSeconds();
  int removed = 0;
  // A server found not answering would answer for no other job of this look either: the rest
  // stay followed without asking it again (each ask may wait for the connection's time-out).
  bool serverSilent = false;
  for (const std::string& name : sys::ListFolder(dir, std::string(".*") + kRecordEnd)) {
    const std::string record = dir + name;
    const std::string pdf = dir + name.substr(1, name.size() - 1 - std::string(kRecordEnd).size());
    FollowedJob job;
    if (!ReadRecord(record, &job) || !sys::FileExists(pdf)) {
      if (!sys::FileExists(pdf)) sys::DeleteFile(record);  // a record of nothing
      continue;
    }
    if (job.toldAt != 0) {
      if (now - job.toldAt >= int64_t{kToldCopyDays} * 86400 && Forget(pdf, record)) ++removed;
      continue;
    }
    if (serverSilent) continue;
    const JobStatus st = spooler.Status(job.printer, job.jobId);
    // Another job of the same number (the numbers started again) is not this one.
    const bool same = st.state != JobState::Unknown && st.created == job.created;
    if (same && st.state == JobState::Completed) {
      if (Forget(pdf, record)) ++removed;
      continue;
    }
    if (!news) continue;
    FollowedJobNews item;
    item.pdfPath = pdf;
    if (!same) {
      // No answer at all is no news: the server is asked again at the next look.
      if (st.state == JobState::Unknown && !spooler.Reachable()) {
        serverSilent = true;
        continue;
      }
      item.news = JobNews::Unknown;
      job.toldAt = now;
    } else if (st.state == JobState::Cancelled || st.state == JobState::Aborted) {
      item.news = JobNews::Ended;
      job.toldAt = now;
    } else if (st.state == JobState::Held || st.state == JobState::Stopped || st.queueStopped) {
      if (job.waitingTold) continue;
      item.news = JobNews::Waiting;
      job.waitingTold = true;
    } else {
      continue;  // on its way
    }
    // Told now: the record says so, so that no later look tells it again.
    sys::WriteFileAtomic(record, RecordText(job));
    item.job = job;
    news->push_back(item);
  }
  return removed;
}

}  // namespace

std::string KeptCopyRecordPath(const std::string& pdfPath) {
  const size_t slash = pdfPath.rfind('/');
  const std::string dir = slash == std::string::npos ? "" : pdfPath.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? pdfPath : pdfPath.substr(slash + 1);
  return dir + "." + name + kRecordEnd;
}

bool FollowKeptCopy(const std::string& pdfPath, const FollowedJob& job, std::string* error) {
  std::lock_guard<std::mutex> lock(g_mutex);
  return sys::WriteFileAtomic(KeptCopyRecordPath(pdfPath), RecordText(job), error);
}

bool NameKeptCopy(const std::string& pdfPath, const std::string& sentence) {
  std::lock_guard<std::mutex> lock(g_mutex);
  const std::string record = KeptCopyRecordPath(pdfPath);
  FollowedJob job;
  if (!ReadRecord(record, &job)) return false;
  job.sentence = sentence;
  return sys::WriteFileAtomic(record, RecordText(job));
}

bool ReadKeptCopy(const std::string& pdfPath, FollowedJob* job) {
  std::lock_guard<std::mutex> lock(g_mutex);
  return ReadRecord(KeptCopyRecordPath(pdfPath), job);
}

std::vector<FollowedJobNews> LookAtKeptCopies() {
  std::vector<FollowedJobNews> news;
  Look(&news);
  return news;
}

int RemovePrintedCopies() { return Look(nullptr); }

}  // namespace print
