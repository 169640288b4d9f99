#pragma once
// Printers: the list, the default printer, and handing a finished document to the
// printing system (CUPS).
//
// Besides the CUPS queues there is always the PDF printer kPdfPrinterName: what is printed
// on it is kept as a PDF file in PrintOutDir(). It is the default printer when CUPS has
// none (or no CUPS server runs), so a report is never lost for want of a printer.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace print {

constexpr const char* kPdfPrinterName = "Quorvex PDF";

struct PrinterInfo {
  std::string name;
  std::string description;
  std::string location;
  bool isDefault = false;
  bool pdf = false;  // the PDF printer
};

// Why a document meant for a queue did not reach one. The document itself is kept as a PDF
// file in PrintOutDir() in every case but Failed.
enum class JobFault {
  None,       // handed to its queue, or kept on the PDF printer the operator chose
  Refused,    // the queue is there and refused the job
  NoQueue,    // the queue is gone, or the printing system lists none
  NoServer,   // the printing system does not answer
  SlowServer, // the printing system answers, too slowly to list its queues within the deadline
  NoDefault,  // there are queues but none is the default
  Failed,     // no document was made or kept (the reason is in the job's error)
  Waiting,    // handed to its queue, which does not print it now: the queue is stopped or holds the job
  Ended,      // handed to its queue and later cancelled or aborted there without printing
  Forgotten,  // handed to its queue, which no longer knows it: whether it printed is unknown
  Cut,        // the program stopped while handing it to its queue, which lists no job that is it
  Unanswered, // handed to its queue whole, and the server never answered: it may have printed
  Unrecorded, // not handed to its queue: the record that follows the job could not be written (the
              // folder and the system's reason are in the job result)
  QueueGone,  // handed to its queue, which the server has since removed: whether it printed is unknown
  NameWithheld, // handed to its queue, which lists a job of its number that ended, and withholds that
                // job's name: whether it is this one, and so whether it printed, is unknown
  OnlyErrors,   // handed to its queue, and the server answered every question about it with an error:
                // whether it printed could not be followed
};

// Where a job handed to a queue stands. Unknown: the server answered and does not know the job.
// NoAnswer: no answer came in time (the request was given up) or at all, and where the job stands
// is not known: it is no news, never "gone". NoState: the server answered, with an error of its own
// (other than not knowing the job) or without the job's state: no news of this job, and no silence
// of the server either.
enum class JobState { Unknown, NoAnswer, NoState, Pending, Held, Processing, Stopped, Cancelled, Aborted, Completed };
struct JobStatus {
  JobState state = JobState::Unknown;
  bool queueStopped = false;  // the job's queue is stopped (paused, or disabled after a printer fault)
  int64_t created = 0;        // when the server made the job (seconds; 0 when it does not say)
  std::string name{};         // the job's name on the server (empty when it does not say: it may
                              // withhold it from anyone but the job's owner)
  bool queueGone = false;     // Unknown: the server does not have the job's queue either (removed)
};

// One job of a queue as the server lists it.
struct JobListing {
  int id = 0;
  std::string title;
  JobState state = JobState::Unknown;
  int64_t created = 0;
};

// How the server answered the question about one queue's jobs.
enum class JobsAnswer {
  Listed,    // the whole list came (it may be empty)
  NoQueue,   // the server says it has no such queue: it was removed, with its jobs
  Error,     // the server answered with another error of its own: nothing is learnt of any job there
  NoAnswer,  // no answer came in time (the request was given up), or only part of one
};

struct SubmitOptions {
  std::string media;  // "A4", "Custom.210x279mm"
  int copies = 1;
};

// The printing system behind the printer functions. The real one talks to CUPS; tests
// install a fake with SetSpooler.
class Spooler {
 public:
  virtual ~Spooler() = default;
  // Queues with their default flag; empty when there is no server.
  virtual std::vector<PrinterInfo> List() = 0;
  // The queues into *out, and whether the printing system answered the whole list in time, in one
  // call (no queue from a server that answered is not no queue from a silent or slow one; false
  // leaves *out empty).
  virtual bool ListAnswered(std::vector<PrinterInfo>* out) {
    *out = List();
    return true;
  }
  virtual bool SetDefault(const std::string& name, std::string* error) = 0;
  // Submits a PDF file; the job id, or 0 and the reason, or kSubmitUnanswered (and the reason) when
  // the whole job went to the server and no answer came: it may have taken the job.
  virtual int Submit(const std::string& printer, const std::string& pdfPath, const std::string& title,
                     const SubmitOptions& options, std::string* error) = 0;
  // Whether the printing system answers at all; asked only to tell why no queue took a job.
  virtual bool Reachable() { return true; }
  // Where job `jobId` of `printer` stands, whether that queue is stopped, and the job's name and
  // when it was made (job numbers start again when the server's spool is cleared, so the number
  // alone does not name a job). A spooler that does not follow its jobs says every job it took has
  // completed.
  virtual JobStatus Status(const std::string& printer, int jobId) {
    (void)printer, (void)jobId;
    return {JobState::Completed, false};
  }
  // The jobs of this user the server lists for `printer` into *out, ended ones too while it keeps
  // them, and how it answered (anything but Listed leaves *out empty: no list is not an empty one,
  // and a queue the server does not have is not one without the job). Asked only for a job whose
  // number was never learnt.
  virtual JobsAnswer Jobs(const std::string& printer, std::vector<JobListing>* out) {
    (void)printer;
    out->clear();
    return JobsAnswer::Listed;
  }
};

constexpr int kSubmitUnanswered = -1;

// The CUPS spooler (libcups, the server of CUPS_SERVER / client.conf). Each of its calls (however
// many requests it makes) gives up once it has lasted kCupsTimeoutMs, on the program's clock or the
// machine's, while the server is silent (a server that accepts and never answers included).
Spooler& CupsSpooler();
constexpr int kCupsTimeoutMs = 5000;
// Another limit for those calls (tests); 0 goes back to kCupsTimeoutMs.
void SetCupsTimeoutMs(int ms);

// The spooler as one caller uses it, for as long as it holds this: a spooler is never replaced
// under a call into it (SetSpooler waits until no caller holds the one it replaces).
class SpoolerInUse {
 public:
  SpoolerInUse(const SpoolerInUse&) = delete;
  SpoolerInUse& operator=(const SpoolerInUse&) = delete;
  ~SpoolerInUse();
  std::vector<PrinterInfo> List() const { return spooler_->List(); }
  bool ListAnswered(std::vector<PrinterInfo>* out) const { return spooler_->ListAnswered(out); }
  bool SetDefault(const std::string& name, std::string* error) const { return spooler_->SetDefault(name, error); }
  int Submit(const std::string& printer, const std::string& pdfPath, const std::string& title,
             const SubmitOptions& options, std::string* error) const {
    return spooler_->Submit(printer, pdfPath, title, options, error);
  }
  bool Reachable() const { return spooler_->Reachable(); }
  JobStatus Status(const std::string& printer, int jobId) const { return spooler_->Status(printer, jobId); }
  JobsAnswer Jobs(const std::string& printer, std::vector<JobListing>* out) const {
    return spooler_->Jobs(printer, out);
  }

 private:
  friend SpoolerInUse CurrentSpooler();
  explicit SpoolerInUse(Spooler* spooler) : spooler_(spooler) {}
  Spooler* spooler_;
};

// nullptr goes back to CUPS. Not owned: once this returns, no call into the spooler it replaced
// is running or can start, so that one may be destroyed.
void SetSpooler(Spooler* spooler);
SpoolerInUse CurrentSpooler();

// Every printer: the CUPS queues, then the PDF printer.
std::vector<PrinterInfo> ListPrinters();
// The default printer: the one chosen with SetDefaultPrinter in this run when it still
// exists, else the printing system's default, else the PDF printer. Never empty.
std::string DefaultPrinterName();
// Makes `name` the default. False (and the reason) when there is no such printer or the
// printing system refuses.
bool SetDefaultPrinter(const std::string& name, std::string* error = nullptr);
// What one call to the printing system found, for a screen that must not wait on it more than once:
// every printer (the queues, then the PDF printer) with the default marked, or, when the server did
// not answer, the PDF printer alone, nothing marked and `answered` false.
struct PrinterListing {
  std::vector<PrinterInfo> printers;
  std::string defaultName;  // empty when the server did not answer
  bool answered = false;
};
PrinterListing ListPrintersOnce();
// SetDefaultPrinter for a printer a listing just showed, in one call to the printing system (none
// for the PDF printer).
bool SetListedDefaultPrinter(const std::string& name, std::string* error = nullptr);
bool PrinterExists(const std::string& name);
// Whether the PDF printer is the default because it was chosen with SetDefaultPrinter.
bool PdfPrinterChosen();
// Why the PDF printer stands in for a queue: NoServer, SlowServer (the list did not come whole in
// time, or a default queue is listed now that was not when the printer was chosen), NoQueue or
// NoDefault (None when the operator chose it).
JobFault WhyNoDefaultQueue();
// Why a job that `printer` did not take failed: NoServer, SlowServer (the list did not come whole
// in time), NoQueue (the queue is not listed any more) or Refused.
JobFault WhySubmitFailed(const std::string& printer);
// "name,driver,port" for the default printer, as the old profile entry held it.
std::string DefaultDeviceEntry();

// Where PDF-printer output goes: $QUORVEX_PRINT_DIR when set, else <program folder>PrintOut/.
// Ends in '/'.
std::string PrintOutDir();

}  // namespace print
