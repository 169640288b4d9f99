#include "platform/print/printers.h"

#include <cups/cups.h>

#include <cstdlib>
#include <mutex>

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

class Cups : public Spooler {
 public:
  std::vector<PrinterInfo> List() override {
    std::vector<PrinterInfo> out;
    cups_dest_t* dests = nullptr;
    int n = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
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
    return out;
  }

  bool SetDefault(const std::string& name, std::string* error) override {
    cups_dest_t* dests = nullptr;
    int n = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
    bool found = false;
    for (int i = 0; i < n; ++i) {
      bool match = !dests[i].instance && name == dests[i].name;
      dests[i].is_default = match ? 1 : 0;
      found = found || match;
    }
    int rc = found ? cupsSetDests2(CUPS_HTTP_DEFAULT, n, dests) : -1;
    cupsFreeDests(n, dests);
    if (!found) {
      if (error) *error = "no printer named " + name;
      return false;
    }
    if (rc != 0) {
      if (error) *error = cupsLastErrorString();
      return false;
    }
    return true;
  }

  int Submit(const std::string& printer, const std::string& pdfPath, const std::string& title,
             const SubmitOptions& options, std::string* error) override {
    int num = 0;
    cups_option_t* opts = nullptr;
    if (!options.media.empty()) num = cupsAddOption("media", options.media.c_str(), num, &opts);
    if (options.copies > 1) num = cupsAddOption("copies", std::to_string(options.copies).c_str(), num, &opts);
    num = cupsAddOption("document-format", "application/pdf", num, &opts);
    int id = cupsPrintFile2(CUPS_HTTP_DEFAULT, printer.c_str(), pdfPath.c_str(), title.c_str(), num, opts);
    cupsFreeOptions(num, opts);
    if (id <= 0 && error) *error = cupsLastErrorString();
    return id > 0 ? id : 0;
  }

  JobStatus Status(const std::string& printer, int jobId) override {
    JobStatus st;
    cups_job_t* jobs = nullptr;
    const int n = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, printer.c_str(), 0, CUPS_WHICHJOBS_ALL);
    for (int i = 0; i < n; ++i)
      if (jobs[i].id == jobId) {
        st.state = StateOf(jobs[i].state);
        st.created = static_cast<int64_t>(jobs[i].creation_time);
      }
    cupsFreeJobs(n, jobs);
    if (cups_dest_t* dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, printer.c_str(), nullptr)) {
      const char* state = cupsGetOption("printer-state", dest->num_options, dest->options);
      st.queueStopped = state && std::atoi(state) == IPP_PSTATE_STOPPED;
      cupsFreeDests(1, dest);
    }
    return st;
  }

  std::vector<JobListing> Jobs(const std::string& printer) override {
    std::vector<JobListing> out;
    cups_job_t* jobs = nullptr;
    const int n = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, printer.c_str(), 0, CUPS_WHICHJOBS_ALL);
    for (int i = 0; i < n; ++i)
      out.push_back({jobs[i].id, jobs[i].title ? jobs[i].title : "", StateOf(jobs[i].state),
                     static_cast<int64_t>(jobs[i].creation_time)});
    cupsFreeJobs(n, jobs);
    return out;
  }

  bool Reachable() override {
    http_t* http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, 5000, nullptr);
    if (!http) return false;
    httpClose(http);
    return true;
  }
};

std::mutex g_mutex;
Spooler* g_spooler = nullptr;
std::string g_chosenDefault;  // chosen in this run

}  // namespace

Spooler& CupsSpooler() {
  static Cups cups;
  return cups;
}

void SetSpooler(Spooler* spooler) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_spooler = spooler;
  g_chosenDefault.clear();
}

Spooler& CurrentSpooler() {
  std::lock_guard<std::mutex> lock(g_mutex);
  return g_spooler ? *g_spooler : CupsSpooler();
}

std::vector<PrinterInfo> ListPrinters() {
  std::vector<PrinterInfo> list = CurrentSpooler().List();
  PrinterInfo pdf;
  pdf.name = kPdfPrinterName;
  pdf.description = "PDF files in " + PrintOutDir();
  pdf.pdf = true;
  list.push_back(pdf);
  std::string def = DefaultPrinterName();
  for (PrinterInfo& p : list) p.isDefault = p.name == def;
  return list;
}

std::string DefaultPrinterName() {
  std::vector<PrinterInfo> queues = CurrentSpooler().List();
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
  Spooler& spooler = CurrentSpooler();
  const std::vector<PrinterInfo> queues = spooler.List();
  if (queues.empty()) return spooler.Reachable() ? JobFault::NoQueue : JobFault::NoServer;
  for (const PrinterInfo& p : queues)
    if (p.isDefault) return JobFault::None;
  return JobFault::NoDefault;
}

JobFault WhySubmitFailed(const std::string& printer) {
  Spooler& spooler = CurrentSpooler();
  if (!spooler.Reachable()) return JobFault::NoServer;
  for (const PrinterInfo& p : spooler.List())
    if (p.name == printer) return JobFault::Refused;
  return JobFault::NoQueue;
}

bool SetDefaultPrinter(const std::string& name, std::string* error) {
  if (name.empty()) {
    if (error) *error = "no printer name";
    return false;
  }
  if (name != kPdfPrinterName) {
    if (!PrinterExists(name)) {
      if (error) *error = "no printer named " + name;
      return false;
    }
    if (!CurrentSpooler().SetDefault(name, error)) return false;
  }
  std::lock_guard<std::mutex> lock(g_mutex);
  g_chosenDefault = name;
  return true;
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
