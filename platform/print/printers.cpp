#include "platform/print/printers.h"

#include <cups/cups.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/sys/clock.h"
#include "platform/sys/program_dir.h"

namespace print {

namespace {

JobState StateOf(ipp_jstate_t s) {
  switch (s) {
    case IPP_JSTATE_PENDING: return JobState::Pending;
    case IPP_JSTATE_HELD: return JobState::Held;
    case IPP_JSTATE_PROCESSING: return JobState::Processing;
    case IPP_JSTATE_STOPPED: return JobState::Stopped;
    case IPP_JSTATE_CANCELED: return JobState::Cancelled;
    case IPP_JSTATE_ABORTED: return JobState::Aborted;
    case IPP_JSTATE_COMPLETED: return JobState::Completed;
  }
  return JobState::Unknown;
}

std::atomic<int> g_timeoutMs{kCupsTimeoutMs};

// How often a wait for the server looks at its call's deadline, in seconds.
constexpr double kDeadlineLookSeconds = 0.1;

// A connection to the server for one call, which gives up once the call has lasted the limit
// (kCupsTimeoutMs) and the server is silent; a server that accepts and never answers must not hold
// a print job (or a screen) for good. One call may make several requests (the list of printers
// does), each of which would wait the whole limit again: every wait looks at the one deadline of
// the call, on the program's clock and on the machine's (in production the same clock).
class Connection {
 public:
  Connection()
      : limitMs_(g_timeoutMs.load()),
        startTick_(sys::Clock::TickMs()),
        start_(std::chrono::steady_clock::now()),
        http_(httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, limitMs_, nullptr)) {
    if (http_) httpSetTimeout(http_, kDeadlineLookSeconds, KeepWaiting, this);
  }
  ~Connection() {
    if (http_) httpClose(http_);
  }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  // Null when no server could be reached in time (never CUPS_HTTP_DEFAULT, which has no deadline).
  http_t* get() const { return http_; }
  // Whether a request of this call was given up at the deadline: what the call learnt is then not
  // all the server would have said (a slow server is not one without queues).
  bool GaveUp() const { return gaveUp_; }

 private:
  // Called by libcups after each kDeadlineLookSeconds of silence: 1 waits on, 0 gives up.
  static int KeepWaiting(http_t*, void* self) {
    Connection* c = static_cast<Connection*>(self);
    const bool programPast = sys::Clock::TickMs() - c->startTick_ >= c->limitMs_;
    const bool machinePast = std::chrono::steady_clock::now() - c->start_ >= std::chrono::milliseconds(c->limitMs_);
    if (programPast || machinePast) c->gaveUp_ = true;
    return programPast || machinePast ? 0 : 1;
  }

  bool gaveUp_ = false;

  int limitMs_;
  int64_t startTick_;
  std::chrono::steady_clock::time_point start_;
  http_t* http_;
};

const char* kNoAnswer = "the print server does not answer";

// libcups' words for the last failure of this thread; it gives none (null) for some.
std::string LastError() {
  const char* s = cupsLastErrorString();
  return s && *s ? s : "the print server gave no reason";
}

// A request about the queue `printer` (and its job `jobId`, when above 0), from this user.
ipp_t* QueueRequest(ipp_op_t op, const std::string& printer, int jobId = 0) {
  char uri[HTTP_MAX_URI];
  httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", 0, "/printers/%s",
                   printer.c_str());
  ipp_t* request = ippNewRequest(op);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
  if (jobId > 0) ippAddInteger(request, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "job-id", jobId);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
  return request;
}

// Whether the server refused the last request of `http` with an HTTP error of its own (a reply it
// gave, unlike one that never came whole).
bool ServerSaidNo(http_t* http) { return httpGetStatus(http) >= HTTP_STATUS_BAD_REQUEST; }

// An HTTP 5xx (libcups' own statuses, such as a password not given, are numbered from 1000).
bool ServerError(http_status_t status) { return status >= HTTP_STATUS_SERVER_ERROR && status < 600; }

// Asks a request's reply for `attributes` only.
void AskFor(ipp_t* request, std::initializer_list<const char*> attributes) {
  const std::vector<const char*> names(attributes);
  ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", static_cast<int>(names.size()),
                nullptr, names.data());
}

// The job whose attributes start at *at in `reply`: read to the end of their group, and *at left at
// what follows (null at the end). The state stays Unknown when the group gives none.
JobListing ReadJob(ipp_t* reply, ipp_attribute_t** at) {
  JobListing job;
  ipp_attribute_t* a = *at;
  const ipp_tag_t group = a ? ippGetGroupTag(a) : IPP_TAG_ZERO;
  for (; a && ippGetName(a) && ippGetGroupTag(a) == group; a = ippNextAttribute(reply)) {
    const std::string name = ippGetName(a);
    const ipp_tag_t tag = ippGetValueTag(a);
    if (name == "job-id" && tag == IPP_TAG_INTEGER) job.id = ippGetInteger(a, 0);
    if (name == "job-state" && tag == IPP_TAG_ENUM) job.state = StateOf(static_cast<ipp_jstate_t>(ippGetInteger(a, 0)));
    if (name == "time-at-creation" && tag == IPP_TAG_INTEGER) job.created = ippGetInteger(a, 0);
    if (name == "job-name" && (tag == IPP_TAG_NAME || tag == IPP_TAG_NAMELANG)) {
      const char* v = ippGetString(a, 0, nullptr);
      job.title = v ? v : "";
    }
  }
  *at = a;
  return job;
}

class Cups : public Spooler {
 public:
  std::vector<PrinterInfo> List() override {
    std::vector<PrinterInfo> out;
    ListAnswered(&out);
    return out;
  }

  // No queue is told from no answer by a second request on the same connection, within the one
  // deadline of the call. A list the deadline cut short (a server that answers each request, too
  // slowly for all of them) is not an answer: its queues or its default may be missing from it.
  bool ListAnswered(std::vector<PrinterInfo>* list) override {
    std::vector<PrinterInfo>& out = *list;
    out.clear();
    Connection http;
    if (!http.get()) return false;
    cups_dest_t* dests = nullptr;
    int n = cupsGetDests2(http.get(), &dests);
    for (int i = 0; i < n; ++i) {
      if (dests[i].instance) continue;  // instances are option sets of a queue, not printers
      PrinterInfo p;
      p.name = dests[i].name;
      p.isDefault = dests[i].is_default != 0;
      if (const char* v = cupsGetOption("printer-info", dests[i].num_options, dests[i].options)) p.description = v;
      if (const char* v = cupsGetOption("printer-location", dests[i].num_options, dests[i].options)) p.location = v;
      out.push_back(p);
    }
    cupsFreeDests(n, dests);
    bool answered = n > 0;
    if (!answered && !http.GaveUp()) {
      ipp_t* reply = cupsDoRequest(http.get(), ippNewRequest(IPP_OP_CUPS_GET_DEFAULT), "/");
      answered = reply != nullptr;
      ippDelete(reply);
    }
    if (http.GaveUp()) answered = false;
    if (!answered) out.clear();
    return answered;
  }

  bool SetDefault(const std::string& name, std::string* error) override {
    Connection http;
    if (!http.get()) {
      if (error) *error = kNoAnswer;
      return false;
    }
    cups_dest_t* dests = nullptr;
    int n = cupsGetDests2(http.get(), &dests);
    bool found = false;
    for (int i = 0; i < n; ++i) {
      bool match = !dests[i].instance && name == dests[i].name;
      dests[i].is_default = match ? 1 : 0;
      found = found || match;
    }
    int rc = found ? cupsSetDests2(http.get(), n, dests) : -1;
    cupsFreeDests(n, dests);
    if (!found) {
      if (error) *error = "no printer named " + name;
      return false;
    }
    if (rc != 0) {
      if (error) *error = LastError();
      return false;
    }
    return true;
  }

  // The job goes as one Print-Job request, and the queue's state comes from a request of its own:
  // libcups' helpers for both look the queue up through a path that no deadline holds.
  int Submit(const std::string& printer, const std::string& pdfPath, const std::string& title,
             const SubmitOptions& options, std::string* error) override {
    Connection http;
    if (!http.get()) {
      if (error) *error = kNoAnswer;
      return 0;
    }
    int num = 0;
    cups_option_t* opts = nullptr;
    if (!options.media.empty()) num = cupsAddOption("media", options.media.c_str(), num, &opts);
    if (options.copies > 1) num = cupsAddOption("copies", std::to_string(options.copies).c_str(), num, &opts);
    ipp_t* request = QueueRequest(IPP_OP_PRINT_JOB, printer);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "job-name", nullptr, title.c_str());
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_MIMETYPE, "document-format", nullptr, "application/pdf");
    cupsEncodeOptions2(request, num, opts, IPP_TAG_JOB);
    cupsFreeOptions(num, opts);
    // Sent step by step, to know whether the whole job went before the server fell silent: a job
    // sent whole may have been taken even though no answer came.
    const std::string resource = "/printers/" + printer;
    bool sentWhole = false;
    bool answered = false;  // the server said something: a reply, or an HTTP status of its own
    http_status_t said = HTTP_STATUS_NONE;
    ipp_t* reply = nullptr;
    FILE* f = std::fopen(pdfPath.c_str(), "rb");
    if (!f) {
      ippDelete(request);
      if (error) *error = "cannot read " + pdfPath;
      return 0;
    }
    std::fseek(f, 0, SEEK_END);
    const size_t length = ippLength(request) + static_cast<size_t>(std::ftell(f));  // the request and the file
    // A server that asks who is printing (a local certificate) gets the request again, as libcups'
    // own file request does.
    for (int attempt = 0; attempt < 3; ++attempt) {
      std::rewind(f);
      http_status_t status = cupsSendRequest(http.get(), request, resource.c_str(), length);
      char buffer[32768];
      size_t n = 0;
      while (status == HTTP_STATUS_CONTINUE && (n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
        status = cupsWriteRequestData(http.get(), buffer, n);
      sentWhole = status == HTTP_STATUS_CONTINUE && std::feof(f);
      reply = cupsGetResponse(http.get(), resource.c_str());
      said = httpGetStatus(http.get());
      // The server's refusal (4xx, or a password it wants that nobody gives) is an answer. A 5xx after
      // the whole job went is not: a gateway that gave up waiting, or a server failing on its way out,
      // says nothing of the job, which the server may have taken and printed.
      answered = reply != nullptr || (said >= HTTP_STATUS_BAD_REQUEST && !(sentWhole && ServerError(said)));
      if (reply || said != HTTP_STATUS_UNAUTHORIZED ||
          cupsDoAuthentication(http.get(), "POST", resource.c_str()) != 0)
        break;
    }
    std::fclose(f);
    ippDelete(request);
    int id = 0;
    if (reply && cupsLastError() <= IPP_STATUS_OK_CONFLICTING)
      if (ipp_attribute_t* a = ippFindAttribute(reply, "job-id", IPP_TAG_INTEGER)) id = ippGetInteger(a, 0);
    ippDelete(reply);
    if (id > 0) return id;
    if (error) *error = LastError();
    if (!answered && sentWhole) {
      if (error)
        *error = ServerError(said)
                     ? "the print server took the whole job and answered only HTTP " + std::to_string(said)
                     : "the print server took the whole job and did not answer";
      return kSubmitUnanswered;
    }
    return 0;
  }

  // One question about the job itself (its number on its queue) and one about the queue, each for
  // the few attributes the follower reads: a server with a long history answers them as fast as
  // one without. A question given up, or a half answer, is no answer (NoAnswer), never "not known";
  // an answer with an error of the server's own, or without the job's state, tells nothing of the
  // job (NoState) and is an answer all the same.
  JobStatus Status(const std::string& printer, int jobId) override {
    JobStatus st;
    st.state = JobState::NoAnswer;
    Connection http;
    if (!http.get()) return st;
    ipp_t* request = QueueRequest(IPP_OP_GET_JOB_ATTRIBUTES, printer, jobId);
    AskFor(request, {"job-state", "job-name", "time-at-creation"});
    ipp_t* reply = cupsDoRequest(http.get(), request, "/");
    if (reply && ippGetStatusCode(reply) == IPP_STATUS_ERROR_NOT_FOUND) {
      st.state = JobState::Unknown;  // the server said it has no such job
    } else if (reply && ippGetStatusCode(reply) <= IPP_STATUS_OK_CONFLICTING) {
      ipp_attribute_t* a = ippFirstAttribute(reply);
      while (a && ippGetGroupTag(a) != IPP_TAG_JOB) a = ippNextAttribute(reply);
      const JobListing job = ReadJob(reply, &a);
      st.state = JobState::NoState;  // an answer without the job's state says nothing of it
      if (job.state != JobState::Unknown) {
        st.state = job.state;
        st.created = job.created;
        st.name = job.title;
      }
    } else if (reply || ServerSaidNo(http.get())) {
      st.state = JobState::NoState;
    }
    ippDelete(reply);
    // The queue's state, and for a job the server does not know, whether its queue is still there: a
    // queue removed takes its jobs with it.
    if (st.state != JobState::NoAnswer && st.state != JobState::NoState) {
      request = QueueRequest(IPP_OP_GET_PRINTER_ATTRIBUTES, printer);
      AskFor(request, {"printer-state"});
      reply = cupsDoRequest(http.get(), request, "/");
      if (!reply && !ServerSaidNo(http.get())) st.state = JobState::NoAnswer;
      if (st.state == JobState::Unknown) st.queueGone = reply && ippGetStatusCode(reply) == IPP_STATUS_ERROR_NOT_FOUND;
      if (ipp_attribute_t* a = reply ? ippFindAttribute(reply, "printer-state", IPP_TAG_ENUM) : nullptr)
        st.queueStopped = ippGetInteger(a, 0) == IPP_PSTATE_STOPPED;
      ippDelete(reply);
    }
    if (http.GaveUp()) st = JobStatus{JobState::NoAnswer};
    return st;
  }

  // This user's jobs only, with the attributes that find a job by its name: the number is not known,
  // so the list cannot be narrowed to one job.
  // Not-found is the server's word that the queue is not there (removed with its jobs); any other
  // error of its own is an answer about this queue's list only.
  JobsAnswer Jobs(const std::string& printer, std::vector<JobListing>* out) override {
    out->clear();
    Connection http;
    if (!http.get()) return JobsAnswer::NoAnswer;
    ipp_t* request = QueueRequest(IPP_OP_GET_JOBS, printer);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "which-jobs", nullptr, "all");
    ippAddBoolean(request, IPP_TAG_OPERATION, "my-jobs", 1);
    AskFor(request, {"job-id", "job-name", "job-state", "time-at-creation"});
    ipp_t* reply = cupsDoRequest(http.get(), request, "/");
    JobsAnswer answer = JobsAnswer::NoAnswer;
    if (http.GaveUp()) answer = JobsAnswer::NoAnswer;
    else if (reply && ippGetStatusCode(reply) <= IPP_STATUS_OK_CONFLICTING) answer = JobsAnswer::Listed;
    else if (reply && ippGetStatusCode(reply) == IPP_STATUS_ERROR_NOT_FOUND) answer = JobsAnswer::NoQueue;
    else if (reply || ServerSaidNo(http.get())) answer = JobsAnswer::Error;
    // Each job's attributes are a group of their own, after the operation's.
    ipp_attribute_t* a = answer == JobsAnswer::Listed ? ippFirstAttribute(reply) : nullptr;
    while (a) {
      if (ippGetGroupTag(a) != IPP_TAG_JOB || !ippGetName(a)) {
        a = ippNextAttribute(reply);
        continue;
      }
      const JobListing job = ReadJob(reply, &a);
      if (job.id > 0) out->push_back(job);
    }
    ippDelete(reply);
    return answer;
  }

  // A server answers when a request gets a reply: one that takes the connection and never
  // answers does not.
  bool Reachable() override {
    Connection http;
    if (!http.get()) return false;
    ipp_t* reply = cupsDoRequest(http.get(), ippNewRequest(IPP_OP_CUPS_GET_DEFAULT), "/");
    const bool answered = reply != nullptr;
    ippDelete(reply);
    return answered;
  }
};

std::mutex g_mutex;
std::condition_variable g_released;  // a caller let a spooler go
Spooler* g_spooler = nullptr;
std::map<Spooler*, int> g_users;     // callers holding each spooler
std::string g_chosenDefault;  // chosen in this run

}  // namespace

void SetCupsTimeoutMs(int ms) { g_timeoutMs = ms > 0 ? ms : kCupsTimeoutMs; }

Spooler& CupsSpooler() {
  static Cups cups;
  return cups;
}

void SetSpooler(Spooler* spooler) {
  std::unique_lock<std::mutex> lock(g_mutex);
  Spooler* replaced = g_spooler;
  g_spooler = spooler;
  g_chosenDefault.clear();
  // The caller may destroy the replaced spooler as soon as this returns.
  if (replaced && replaced != spooler) g_released.wait(lock, [&] { return g_users.count(replaced) == 0; });
}

SpoolerInUse CurrentSpooler() {
  std::lock_guard<std::mutex> lock(g_mutex);
  Spooler* s = g_spooler ? g_spooler : &CupsSpooler();
  ++g_users[s];
  return SpoolerInUse(s);
}

SpoolerInUse::~SpoolerInUse() {
  std::lock_guard<std::mutex> lock(g_mutex);
  const auto it = g_users.find(spooler_);
  if (it != g_users.end() && --it->second == 0) g_users.erase(it);
  g_released.notify_all();
}

namespace {

// The default among `queues` as the printing system listed them (see DefaultPrinterName).
std::string DefaultAmong(const std::vector<PrinterInfo>& queues) {
  std::string chosen;
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    chosen = g_chosenDefault;
  }
  if (chosen == kPdfPrinterName) return chosen;
  for (const PrinterInfo& p : queues)
    if (!chosen.empty() && p.name == chosen) return chosen;
  for (const PrinterInfo& p : queues)
    if (p.isDefault) return p.name;
  return kPdfPrinterName;
}

}  // namespace

std::vector<PrinterInfo> ListPrinters() {
  PrinterListing listing = ListPrintersOnce();
  if (!listing.answered) listing.printers.back().isDefault = true;  // the PDF printer stands in
  return listing.printers;
}

std::string DefaultPrinterName() { return DefaultAmong(CurrentSpooler().List()); }

bool PrinterExists(const std::string& name) {
  if (name == kPdfPrinterName) return true;
  for (const PrinterInfo& p : CurrentSpooler().List())
    if (p.name == name) return true;
  return false;
}

bool PdfPrinterChosen() {
  std::lock_guard<std::mutex> lock(g_mutex);
  return g_chosenDefault == kPdfPrinterName;
}

JobFault WhyNoDefaultQueue() {
  if (PdfPrinterChosen()) return JobFault::None;
  const SpoolerInUse spooler = CurrentSpooler();
  std::vector<PrinterInfo> queues;
  const bool answered = spooler.ListAnswered(&queues);
  if (!answered || queues.empty()) {
    if (!spooler.Reachable()) return JobFault::NoServer;
    // A server that answers one request but not the whole list in time has not said it has no queue.
    return answered ? JobFault::NoQueue : JobFault::SlowServer;
  }
  // The PDF printer stands in, and now there is a default queue: the server did not answer in time
  // when the printer was chosen. The report is not quietly a file.
  for (const PrinterInfo& p : queues)
    if (p.isDefault) return JobFault::SlowServer;
  return JobFault::NoDefault;
}

JobFault WhySubmitFailed(const std::string& printer) {
  const SpoolerInUse spooler = CurrentSpooler();
  if (!spooler.Reachable()) return JobFault::NoServer;
  std::vector<PrinterInfo> queues;
  if (!spooler.ListAnswered(&queues)) return JobFault::SlowServer;
  for (const PrinterInfo& p : queues)
    if (p.name == printer) return JobFault::Refused;
  return JobFault::NoQueue;
}

bool SetDefaultPrinter(const std::string& name, std::string* error) {
  if (!name.empty() && !PrinterExists(name)) {
    if (error) *error = "no printer named " + name;
    return false;
  }
  return SetListedDefaultPrinter(name, error);
}

bool SetListedDefaultPrinter(const std::string& name, std::string* error) {
  if (name.empty()) {
    if (error) *error = "no printer name";
    return false;
  }
  if (name != kPdfPrinterName && !CurrentSpooler().SetDefault(name, error)) return false;
  std::lock_guard<std::mutex> lock(g_mutex);
  g_chosenDefault = name;
  return true;
}

PrinterListing ListPrintersOnce() {
  PrinterListing listing;
  listing.answered = CurrentSpooler().ListAnswered(&listing.printers);
  if (listing.answered)
    listing.defaultName = DefaultAmong(listing.printers);
  else if (PdfPrinterChosen())
    listing.defaultName = kPdfPrinterName;  // chosen in this run: no server needed to know it
  PrinterInfo pdf;
  pdf.name = kPdfPrinterName;
  pdf.description = "PDF files in " + PrintOutDir();
  pdf.pdf = true;
  listing.printers.push_back(pdf);
  for (PrinterInfo& p : listing.printers) p.isDefault = p.name == listing.defaultName;
  return listing;
}

std::string DefaultDeviceEntry() {
  std::string name = DefaultPrinterName();
  if (name == kPdfPrinterName) return name + ",PDF,PrintOut";
  return name + ",CUPS," + name;
}

std::string PrintOutDir() {
  const char* env = std::getenv("QUORVEX_PRINT_DIR");
  std::string dir = (env && *env) ? env : sys::ProgramDir() + "PrintOut/";
  if (dir.back() != '/') dir += '/';
  return dir;
}

}  // namespace print
