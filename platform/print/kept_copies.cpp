#include "platform/print/kept_copies.h"

#include <algorithm>
#include <cstdlib>
#include <functional>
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
// cleared), so the job must also carry the name this program gave it, which no other job carries.
// A server may withhold a job's name from anyone but the job's owner (another user, another client
// set-up after a restart): a job of the number without a name is the record's own where both
// creation times are known and the same, another where both are known and differ, and neither for
// sure where either is not known. A record of a release that kept no job names is its job only
// where both creation times are known and the same; without a time it names no job for sure.
enum class Match { Its, Other, NameWithheld };
Match MatchOf(const FollowedJob& job, const JobStatus& st) {
  if (st.state == JobState::Unknown || st.state == JobState::NoAnswer || st.state == JobState::NoState)
    return Match::Other;
  const bool timesKnown = job.created > 0 && st.created > 0;
  if (!job.jobName.empty()) {
    if (st.name == job.jobName) return Match::Its;
    if (!st.name.empty()) return Match::Other;
    if (!timesKnown) return Match::NameWithheld;
  }
  return timesKnown && st.created == job.created ? Match::Its : Match::Other;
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

// What one question about a record came to: nothing to do, the record rewritten (with news for the
// operator, or without), or its job seen completed and its copy gone.
struct Outcome {
  enum class Act { Keep, Rewrite, Remove } act = Act::Keep;
  FollowedJob job;  // the record as it is to be written
  bool tell = false;
  JobNews news = JobNews::Unknown;
};

Outcome Keep() { return {}; }
Outcome Rewrite(const FollowedJob& job) { return {Outcome::Act::Rewrite, job}; }
Outcome Told(FollowedJob job, JobNews news) {
  job.toldAt = sys::Clock::UnixSeconds();
  return {Outcome::Act::Rewrite, job, true, news};
}
Outcome Remove() { return {Outcome::Act::Remove}; }
// Told, or for a job the server took without an answer, concluded without a word: the operator heard
// at its hand-over that it may have printed, and nothing new is known.
Outcome ToldUnlessUnanswered(FollowedJob job, JobNews news) {
  if (!job.unanswered) return Told(job, news);
  job.toldAt = sys::Clock::UnixSeconds();
  return Rewrite(job);
}

// The server answered the question about `job` with an error of its own. Such a record is followed
// for kOnlyErrorsSeconds from its hand-over, or from the first error after the server last said
// where the job stands, then concluded: whether it printed could not be followed.
Outcome AnsweredWithAnError(FollowedJob job) {
  const int64_t now = sys::Clock::UnixSeconds();
  if (job.handedAt <= 0) {
    job.handedAt = now > 0 ? now : 1;
    return Rewrite(job);
  }
  if (now - job.handedAt < kOnlyErrorsSeconds) return Keep();
  return ToldUnlessUnanswered(job, JobNews::OnlyErrors);
}

// The server said where the job stands and nothing is to be told: the record stays followed, and
// an error it meets later counts from then, not from the hand-over (the time is cleared once).
Outcome AnsweredWithItsState(FollowedJob job) {
  if (job.handedAt == 0) return Keep();
  job.handedAt = 0;
  return Rewrite(job);
}

// Asks the server about one followed record (no lock held: it may take the connection's time-out)
// and says what became of it. *silent: the server did not answer in time, and would answer for no
// other record of this look either.
Outcome Ask(const SpoolerInUse& spooler, FollowedJob job, bool* silent) {
  if (job.jobId == 0) {
    // A run ended between noting the hand-over and learning the job's number, or the server took the
    // whole job without answering.
    std::vector<JobListing> listed;
    const JobsAnswer answer = spooler.Jobs(job.printer, &listed);
    if (answer == JobsAnswer::NoAnswer) {
      *silent = true;  // no list is not a list without the job
      return Keep();
    }
    // Nothing learnt of this queue's jobs: asked again later, within the time errors are given.
    if (answer == JobsAnswer::Error) return AnsweredWithAnError(job);
    // The queue was removed, and its jobs with it: nothing more can be learnt of this one.
    if (answer == JobsAnswer::NoQueue) return ToldUnlessUnanswered(job, JobNews::QueueGone);
    JobListing found;
    bool its = FindHandedJob(job, listed, &found);
    if (!its && !job.jobName.empty()) {
      // A job listed without its name may be this one: its own answer says, before the record is
      // concluded.
      const Asked asked = AskNameless(spooler, job, &listed);
      if (asked == Asked::Silent) {
        *silent = true;
        return Keep();
      }
      if (asked == Asked::Unsure) return AnsweredWithAnError(job);
      its = FindHandedJob(job, listed, &found);
    }
    if (!its) return ToldUnlessUnanswered(job, JobNews::Cut);
    if (found.state == JobState::Completed) return Remove();
    // Followed from now on under its number, as any other; its hand-over time stays.
    job.jobId = found.id;
    job.created = found.created;
    Outcome asked = Ask(spooler, job, silent);
    return asked.act == Outcome::Act::Keep ? Rewrite(job) : asked;
  }
  const JobStatus st = spooler.Status(job.printer, job.jobId);
  // No answer in time is no news: the server is asked again at the next look.
  if (st.state == JobState::NoAnswer) {
    *silent = true;
    return Keep();
  }
  // An error of the server's own about this job tells nothing of it: asked again at the next look,
  // within the time errors are given.
  if (st.state == JobState::NoState) return AnsweredWithAnError(job);
  const Match match = MatchOf(job, st);
  if (match == Match::Its && st.state == JobState::Completed) return Remove();
  // The server answered, and lists no job that is this one (purged, or its number now names another
  // job), or no longer has its queue: whether it printed is not known. Its copy stays.
  if (match == Match::Other) return Told(job, st.queueGone ? JobNews::QueueGone : JobNews::Unknown);
  // It may be this job or another of its number: nothing is said while it is on its way or waits;
  // once it ended, whether the report printed is not known, and never "not listed".
  if (match == Match::NameWithheld) return Ended(st.state) ? Told(job, JobNews::NameWithheld) : AnsweredWithItsState(job);
  if (st.state == JobState::Cancelled || st.state == JobState::Aborted) return Told(job, JobNews::Ended);
  if (st.state == JobState::Held || st.state == JobState::Stopped || st.queueStopped) {
    if (job.waitingTold) return AnsweredWithItsState(job);
    job.waitingTold = true;
    job.handedAt = 0;
    return {Outcome::Act::Rewrite, job, true, JobNews::Waiting};
  }
  return AnsweredWithItsState(job);  // on its way
}

// The record as a look or a hand-over decides on it: everything but the caller's words for the
// report, which may be added meanwhile.
std::string FollowedPart(FollowedJob j) {
  j.sentence.clear();
  j.unfollowed.clear();
  return RecordText(j);
}

// Carries out what a look learnt of the record `seen` at `record`, under the lock: only if the record
// still is as the look read it (another look, or this process's hand-over, may have concluded or
// changed it while the server was asked), so that nothing is told twice or undone.
void Conclude(const std::string& pdf, const std::string& record, const FollowedJob& seen, Outcome outcome,
              std::vector<FollowedJobNews>* news) {
  if (outcome.act == Outcome::Act::Keep) return;
  std::lock_guard<std::mutex> lock(g_mutex);
  FollowedJob now;
  if (!ReadRecord(record, &now) || FollowedPart(now) != FollowedPart(seen)) return;
  if (now.jobId == 0 && g_handing.count(pdf)) return;
  if (outcome.act == Outcome::Act::Remove) {
    Forget(pdf, record);
    return;
  }
  outcome.job.sentence = now.sentence;
  outcome.job.unfollowed = now.unfollowed;
  // Told now: the record says so, so that no later look tells it again.
  sys::WriteFileAtomic(record, RecordText(outcome.job));
  if (outcome.tell) news->push_back({outcome.news, pdf, outcome.job});
}

// The record a look that gave way did not reach: the next look begins there, so that a print line
// busy with reports still reaches every record in turn (under g_mutex).
std::string g_resumeAt;

// One pass over the records. The lock is held only to read and to write them, never while the
// server is asked. `giveWay`, asked before each question, stops the look (what it did not ask stays
// followed for the next one).
void Look(std::vector<FollowedJobNews>* news, const std::function<bool()>& giveWay) {
  const std::string dir = PrintOutDir();
  struct Followed {
    std::string name, pdf, record;
    FollowedJob job;
  };
  std::vector<Followed> followed;
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    const int64_t now = sys::Clock::UnixSeconds();
    for (const std::string& name : sys::ListFolder(dir, std::string(".*") + kRecordEnd)) {
      const std::string record = dir + name;
      const std::string pdf = dir + name.substr(1, name.size() - 1 - std::string(kRecordEnd).size());
      FollowedJob job;
      if (!ReadRecord(record, &job) || !sys::FileExists(pdf)) {
        if (!sys::FileExists(pdf)) sys::DeleteFile(record);  // a record of nothing
        continue;
      }
      if (job.toldAt != 0) {
        if (now - job.toldAt >= int64_t{kToldCopyDays} * 86400) Forget(pdf, record);
        continue;
      }
      if (job.jobId == 0 && g_handing.count(pdf)) continue;  // on its way in this process
      followed.push_back({name, pdf, record, job});
    }
    const auto resume = std::find_if(followed.begin(), followed.end(),
                                     [](const Followed& f) { return f.name >= g_resumeAt; });
    std::rotate(followed.begin(), resume, followed.end());
    g_resumeAt.clear();
  }
  const SpoolerInUse spooler = CurrentSpooler();
  for (const Followed& f : followed) {
    if (giveWay && giveWay()) {
      std::lock_guard<std::mutex> lock(g_mutex);
      g_resumeAt = f.name;
      return;
    }
    // A server that gave no answer in time would answer for no other record of this look either:
    // the rest stay followed without asking it again (each ask may wait for the connection's
    // time-out). Any answer, an error included, concerns the one record it was asked for.
    bool silent = false;
    Conclude(f.pdf, f.record, f.job, Ask(spooler, f.job, &silent), news);
    if (silent) return;
  }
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
  const std::string record = KeptCopyRecordPath(pdfPath);
  // The hand-over time its note gave it stays with the record once the number is known.
  FollowedJob noted;
  FollowedJob follow = job;
  if (follow.handedAt == 0 && ReadRecord(record, &noted)) follow.handedAt = noted.handedAt;
  return sys::WriteFileAtomic(record, RecordText(follow), error);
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

std::vector<FollowedJobNews> LookAtKeptCopies(const std::function<bool()>& giveWay) {
  std::vector<FollowedJobNews> news;
  Look(&news, giveWay);
  return news;
}

}  // namespace print
