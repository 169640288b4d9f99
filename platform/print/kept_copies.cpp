#include "platform/print/kept_copies.h"

#include <cstdlib>
#include <map>
#include <mutex>
#include <set>
#include <utility>

#include "platform/sys/atomic_file.h"
#include "platform/sys/clock.h"
#include "platform/sys/file_ops.h"

namespace print {

namespace {

constexpr const char* kRecordEnd = ".job";

// Print threads of different screens may look at the records at once.
std::mutex g_mutex;
// The copies this process is handing over now (under g_mutex): their records say no number yet
// because the job is on its way, not because a run died. A new process starts with none.
std::set<std::string> g_handing;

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
         "\ntitle=" + OneLine(j.title) + "\nname=" + OneLine(j.jobName) + "\nsentence=" + OneLine(j.sentence) +
         "\nunfollowed=" + OneLine(j.unfollowed) + "\nhanded=" + std::to_string(j.handedAt) +
         "\nwaiting=" + (j.waitingTold ? "1" : "0") + "\ntold=" + std::to_string(j.toldAt) +
         "\nunanswered=" + (j.unanswered ? "1" : "0") + "\n";
}

bool ParseRecord(const std::string& text, FollowedJob* j) {
  *j = FollowedJob{};
  size_t at = 0;
  int line = 0;
  bool created = false;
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
      if (key == "created") {
        j->created = std::strtoll(value.c_str(), nullptr, 10);
        created = true;
      }
      if (key == "title") j->title = value;
      if (key == "name") j->jobName = value;
      if (key == "sentence") j->sentence = value;
      if (key == "unfollowed") j->unfollowed = value;
      if (key == "handed") j->handedAt = std::strtoll(value.c_str(), nullptr, 10);
      if (key == "waiting") j->waitingTold = value == "1";
      if (key == "told") j->toldAt = std::strtoll(value.c_str(), nullptr, 10);
      if (key == "unanswered") j->unanswered = value == "1";
    }
    ++line;
  }
  // The queue and the number only: a release that kept no creation times.
  if (!created || j->created < 0) j->created = kCreatedNotRecorded;
  // A job without a number is one noted before its hand-over.
  return line >= 2 && (j->jobId > 0 || (j->jobId == 0 && j->handedAt > 0));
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

// The jobs the records name by number, with their creation times (0 or kCreatedNotRecorded where
// not known).
using FollowedNumbers = std::multimap<int, int64_t>;

// Whether the listed job `l` is one another record follows: the same number and creation time, or
// the same number where either time is not known (the number is then all that names it).
bool FollowedByAnother(const JobListing& l, const FollowedNumbers& followed) {
  const auto range = followed.equal_range(l.id);
  for (auto it = range.first; it != range.second; ++it)
    if (it->second <= 0 || l.created <= 0 || it->second == l.created) return true;
  return false;
}

// The job of a hand-over noted without its number, found in the server's list: the one job that
// carries its own name and whose number no other record follows. A record of an older release
// names no job of its own (its title is every report's of its kind): it finds none. Several such
// jobs name none of them for sure; none: it never reached the server, or the server forgot it.
bool FindHandedJob(const FollowedJob& job, const std::vector<JobListing>& listed, const FollowedNumbers& followed,
                   JobListing* found) {
  if (job.jobName.empty()) return false;
  int matches = 0;
  for (const JobListing& l : listed) {
    if (l.title != job.jobName || FollowedByAnother(l, followed)) continue;
    *found = l;
    ++matches;
  }
  return matches == 1;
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
  struct Kept {
    std::string record, pdf;
    FollowedJob job;
  };
  std::vector<Kept> kept;
  FollowedNumbers followed;  // the jobs the records name by number
  for (const std::string& name : sys::ListFolder(dir, std::string(".*") + kRecordEnd)) {
    Kept k;
    k.record = dir + name;
    k.pdf = dir + name.substr(1, name.size() - 1 - std::string(kRecordEnd).size());
    if (!ReadRecord(k.record, &k.job) || !sys::FileExists(k.pdf)) {
      if (!sys::FileExists(k.pdf)) sys::DeleteFile(k.record);  // a record of nothing
      continue;
    }
    if (k.job.jobId > 0) followed.emplace(k.job.jobId, k.job.created);
    kept.push_back(k);
  }
  for (Kept& k : kept) {
    const std::string& record = k.record;
    const std::string& pdf = k.pdf;
    FollowedJob& job = k.job;
    if (job.toldAt != 0) {
      if (now - job.toldAt >= int64_t{kToldCopyDays} * 86400 && Forget(pdf, record)) ++removed;
      continue;
    }
    if (serverSilent) continue;
    if (job.jobId == 0) {
      if (g_handing.count(pdf)) continue;  // on its way in this process
      // A run ended between noting the hand-over and learning the job's number.
      const std::vector<JobListing> listed = spooler.Jobs(job.printer);
      if (listed.empty() && !spooler.Reachable()) {
        serverSilent = true;
        continue;
      }
      JobListing found;
      if (FindHandedJob(job, listed, followed, &found)) {
        if (found.state == JobState::Completed) {
          if (Forget(pdf, record)) ++removed;
          continue;
        }
        // Followed from now on under its number, as any other.
        job.jobId = found.id;
        job.created = found.created;
        job.handedAt = 0;
        followed.emplace(job.jobId, job.created);
        sys::WriteFileAtomic(record, RecordText(job));
      } else {
        if (!news) continue;
        job.toldAt = now;
        if (job.unanswered) {
          // The operator heard it may have printed when it got no answer: nothing new to tell.
          sys::WriteFileAtomic(record, RecordText(job));
          continue;
        }
        sys::WriteFileAtomic(record, RecordText(job));
        news->push_back({JobNews::Cut, pdf, job});
        continue;
      }
    }
    const JobStatus st = spooler.Status(job.printer, job.jobId);
    // Another job of the same number (the numbers started again) is not this one. A time the
    // server did not give at the hand-over is not known: the number alone names the job then.
    const bool same = st.state != JobState::Unknown && job.created != kCreatedNotRecorded &&
                      (job.created == 0 || st.created == 0 || st.created == job.created);
    if (same && st.state == JobState::Completed) {
      if (Forget(pdf, record)) ++removed;
      continue;
    }
    if (same && job.created == 0 && st.created > 0) {
      // Known from now on by its number and time, as any other.
      job.created = st.created;
      sys::WriteFileAtomic(record, RecordText(job));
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

bool NoteHandOver(const std::string& pdfPath, FollowedJob job, std::string* error) {
  std::lock_guard<std::mutex> lock(g_mutex);
  job.jobId = 0;
  job.created = 0;
  job.waitingTold = false;
  job.toldAt = 0;
  job.handedAt = sys::Clock::UnixSeconds();
  if (job.handedAt <= 0) job.handedAt = 1;
  g_handing.insert(pdfPath);
  return sys::WriteFileAtomic(KeptCopyRecordPath(pdfPath), RecordText(job), error);
}

void ForgetHandOver(const std::string& pdfPath) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_handing.erase(pdfPath);
  sys::DeleteFile(KeptCopyRecordPath(pdfPath));
}

void LeaveHandOverToLooks(const std::string& pdfPath) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_handing.erase(pdfPath);
  const std::string record = KeptCopyRecordPath(pdfPath);
  FollowedJob job;
  if (!ReadRecord(record, &job)) return;
  job.unanswered = true;
  sys::WriteFileAtomic(record, RecordText(job));
}

bool FollowKeptCopy(const std::string& pdfPath, const FollowedJob& job, std::string* error) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_handing.erase(pdfPath);
  return sys::WriteFileAtomic(KeptCopyRecordPath(pdfPath), RecordText(job), error);
}

bool NameKeptCopy(const std::string& pdfPath, const std::string& sentence, const std::string& unfollowed) {
  std::lock_guard<std::mutex> lock(g_mutex);
  const std::string record = KeptCopyRecordPath(pdfPath);
  FollowedJob job;
  if (!ReadRecord(record, &job)) return false;
  job.sentence = sentence;
  job.unfollowed = unfollowed;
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
