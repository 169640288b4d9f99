#include "platform/print/kept_copies.h"

#include <cstdlib>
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

// Whether the server's answer `st` about the record's job number is about the record's own job. A
// number names a job only within one life of the server (numbers start again at 1 when its spool is
// cleared), so the job must also carry the name this program gave it, which no other job carries;
// a time not known widens nothing. A server may withhold a job's name from anyone but the job's
// owner (another user, another client set-up after a restart): a job of the number without a name
// is then neither this one nor another for sure. A record of a release that kept no job names is
// its job only where both creation times are known and the same; without a time it names no job
// for sure.
enum class Match { Its, Other, NameWithheld };
Match MatchOf(const FollowedJob& job, const JobStatus& st) {
  if (st.state == JobState::Unknown || st.state == JobState::NoAnswer || st.state == JobState::NoState)
    return Match::Other;
  if (!job.jobName.empty()) {
    if (st.name == job.jobName) return Match::Its;
    return st.name.empty() ? Match::NameWithheld : Match::Other;
  }
  return job.created > 0 && st.created == job.created ? Match::Its : Match::Other;
}

bool Ended(JobState s) { return s == JobState::Completed || s == JobState::Cancelled || s == JobState::Aborted; }

// The job of a hand-over noted without its number, found in the server's list: the one job that
// carries its own name. A record of an older release names no job of its own (its title is every
// report's of its kind): it finds none. Several such jobs name none of them for sure; none: it
// never reached the server, or the server forgot it.
bool FindHandedJob(const FollowedJob& job, const std::vector<JobListing>& listed, JobListing* found) {
  if (job.jobName.empty()) return false;
  int matches = 0;
  for (const JobListing& l : listed) {
    if (l.title != job.jobName) continue;
    *found = l;
    ++matches;
  }
  return matches == 1;
}

// How the jobs a list gave without their names fared when each was asked about on its own.
enum class Asked { Answered, Silent, Unsure };

// Each job of `listed` that came without its name (left out of the list, or withheld) is asked about
// on its own and takes the name, state and creation time that answer gives, until one carries the
// name of `job`. Silent: a question went unanswered (the server is left for the next look); Unsure:
// one was answered with an error of the server's own, so the list does not say for sure that the job
// is not there.
Asked AskNameless(const SpoolerInUse& spooler, const FollowedJob& job, std::vector<JobListing>* listed) {
  for (JobListing& l : *listed) {
    if (!l.title.empty()) continue;
    const JobStatus st = spooler.Status(job.printer, l.id);
    if (st.state == JobState::NoAnswer) return Asked::Silent;
    if (st.state == JobState::NoState) return Asked::Unsure;
    if (st.state == JobState::Unknown) continue;  // gone since the list came
    l.title = st.name;
    l.state = st.state;
    l.created = st.created;
    if (l.title == job.jobName) break;
  }
  return Asked::Answered;
}

// One pass over the records; with `news` null only completed jobs and expired copies go.
int Look(std::vector<FollowedJobNews>* news) {
  std::lock_guard<std::mutex> lock(g_mutex);
  const std::string dir = PrintOutDir();
  const SpoolerInUse spooler = CurrentSpooler();
  const int64_t now = sys::Clock::UnixSeconds();
  int removed = 0;
  // A server that gave no answer in time would answer for no other job of this look either: the
  // rest stay followed without asking it again (each ask may wait for the connection's time-out).
  // Any answer, an error included, concerns the one record it was asked for.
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
    if (job.jobId == 0) {
      if (g_handing.count(pdf)) continue;  // on its way in this process
      // A run ended between noting the hand-over and learning the job's number.
      std::vector<JobListing> listed;
      const JobsAnswer answer = spooler.Jobs(job.printer, &listed);
      if (answer == JobsAnswer::NoAnswer) {
        serverSilent = true;  // no list is not a list without the job
        continue;
      }
      if (answer == JobsAnswer::Error) continue;  // nothing learnt of this queue's jobs: asked again later
      if (answer == JobsAnswer::NoQueue) {
        // The queue was removed, and its jobs with it: nothing more can be learnt of this one.
        if (!news) continue;
        job.toldAt = now;
        sys::WriteFileAtomic(record, RecordText(job));
        // The operator heard it may have printed when it got no answer: nothing new to tell.
        if (!job.unanswered) news->push_back({JobNews::QueueGone, pdf, job});
        continue;
      }
      JobListing found;
      bool its = FindHandedJob(job, listed, &found);
      if (!its && !job.jobName.empty()) {
        // A job listed without its name may be this one: its own answer says, before the record is
        // concluded.
        const Asked asked = AskNameless(spooler, job, &listed);
        if (asked == Asked::Silent) serverSilent = true;
        if (asked != Asked::Answered) continue;
        its = FindHandedJob(job, listed, &found);
      }
      if (its) {
        if (found.state == JobState::Completed) {
          if (Forget(pdf, record)) ++removed;
          continue;
        }
        // Followed from now on under its number, as any other.
        job.jobId = found.id;
        job.created = found.created;
        job.handedAt = 0;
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
    // No answer in time is no news: the server is asked again at the next look.
    if (st.state == JobState::NoAnswer) {
      serverSilent = true;
      continue;
    }
    // An error of the server's own about this job tells nothing of it: asked again at the next look.
    if (st.state == JobState::NoState) continue;
    const Match match = MatchOf(job, st);
    if (match == Match::Its && st.state == JobState::Completed) {
      if (Forget(pdf, record)) ++removed;
      continue;
    }
    if (!news) continue;
    FollowedJobNews item;
    item.pdfPath = pdf;
    if (match == Match::Other) {
      // The server answered, and lists no job that is this one (purged, or its number now names
      // another job): whether it printed is not known. Its copy stays.
      item.news = JobNews::Unknown;
      job.toldAt = now;
    } else if (match == Match::NameWithheld) {
      // It may be this job or another of its number: nothing is said while it is on its way or
      // waits; once it ended, whether the report printed is not known, and never "not listed".
      if (!Ended(st.state)) continue;
      item.news = JobNews::NameWithheld;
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
