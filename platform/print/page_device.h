#pragma once
// A page device: a printer device context whose pages become a PDF document.
//
//   print::PageDevice dev(mode);               // the DC exists at once (mapping, fonts …)
//   dev.StartDoc("Specimen");
//   dev.StartPage(); … draw on dev.Dc() … dev.EndPage();
//   dev.EndDoc();                              // submitted and/or kept in PrintOutDir()
//   dev.Result().pdfPath / .jobId / .error
//
// Device units are dots at the nominal resolution (600 dpi unless the mode says otherwise);
// device (0, 0) is the top-left of the printable area, which starts marginMm into the sheet.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/print/device_mode.h"
#include "platform/print/printers.h"
#include "platform/ui/draw/dc.h"

namespace print {

// ok: the document was made and either handed to a queue or kept as a PDF file. Whether it
// reached the printer it was meant for is `fault`: None when it did (or when the operator chose
// the PDF printer), else why it is only a file in PrintOutDir() (or, for Failed, nowhere).
struct JobResult {
  bool ok = false;
  JobFault fault = JobFault::None;
  bool submitted = false;  // handed to a CUPS queue
  int jobId = 0;           // the CUPS job id when submitted
  int pages = 0;
  std::string printer;
  // Where the PDF is kept: a submitted job's copy stays until the job is seen completed (now, or
  // by a later look: kept_copies.h); empty once it was removed.
  std::string pdfPath;
  std::string error;
  // Unrecorded: the system's reason the job's record could not be written beside pdfPath.
  std::string recordError;
  // The folder of the copies (PrintOutDir()) when it took kFolderAnswerMs or more to answer while
  // the document was kept there: what held the job, to be told with it. Empty when it answered.
  std::string slowFolder;
};

// How long the folder of the copies may take to make and keep a document before the job is told
// as held by it (a frozen file system, a network folder gone silent), in program milliseconds.
constexpr int64_t kFolderAnswerMs = 5000;

class PageDevice {
 public:
  explicit PageDevice(const DeviceMode& mode = DeviceMode());
  ~PageDevice();
  PageDevice(const PageDevice&) = delete;
  PageDevice& operator=(const PageDevice&) = delete;

  draw::DC& Dc() { return dc_; }
  const DeviceMode& Mode() const { return mode_; }
  const std::string& PrinterName() const { return printer_; }
  int GetDeviceCaps(draw::DeviceCap cap) const { return dc_.GetDeviceCaps(cap); }

  // Each returns a value above 0 on success and 0 (the reason in Result().error) on failure.
  int StartDoc(const std::string& docName);
  int StartPage();
  int EndPage();
  int EndDoc();
  int AbortDoc();
  // What the caller calls the document in its notices (kept_copies.h: a report that did not print,
  // one whose fate is not known), given after StartDoc: the record made before the hand-over holds
  // them, so a run that ends there has its report told in these words by the next run's look.
  void NameReport(const std::string& sentence, const std::string& unfollowed);
  // What only this report is of (its sample numbers), given after StartDoc: it goes into the job's
  // name on the server with the time and a mark of the job's own, so that a later look knows this
  // job from every other report of the same title.
  void TagJob(const std::string& what);
  // The name the job of the open document has (or had) on the print server.
  const std::string& JobName() const { return jobName_; }

  const JobResult& Result() const { return result_; }
  // The PDF bytes of the finished document (kept until the next StartDoc).
  const std::vector<uint8_t>& PdfBytes() const { return pdf_; }

 private:
  void NewSurface();
  int Fail(const std::string& why);  // records the reason; returns 0

  DeviceMode mode_;
  std::string printer_;
  draw::DC dc_;
  std::vector<uint8_t> pdf_;
  std::string docName_;
  std::string sentence_, unfollowed_;  // NameReport's words for the open document
  std::string tag_;                    // TagJob's words
  std::string jobName_;                // the job's own name, made at EndDoc
  enum class State { Idle, InDoc, InPage } state_ = State::Idle;
  int pages_ = 0;
  double widthPt_ = 0, heightPt_ = 0;
  JobResult result_;
};

}  // namespace print
