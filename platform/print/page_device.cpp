#include "platform/print/page_device.h"

#include <cairo-pdf.h>
#include <cairo.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <random>

#include "platform/print/kept_copies.h"
#include "platform/print/printers.h"
#include "platform/sys/atomic_file.h"
#include "platform/sys/clock.h"

namespace print {

namespace {

cairo_status_t AppendBytes(void* closure, const unsigned char* data, unsigned int length) {
  if (closure) {
    auto* out = static_cast<std::vector<uint8_t>*>(closure);
    out->insert(out->end(), data, data + length);
  }
  return CAIRO_STATUS_SUCCESS;
}

int Dots(double mm, int dpi) { return static_cast<int>(std::floor(mm / 25.4 * dpi + 0.5)); }

// Makes every folder of `dir` (ending in '/').
bool MakeDirs(const std::string& dir, std::string* error) {
  for (size_t i = 1; i <= dir.size(); ++i) {
    if (i < dir.size() && dir[i] != '/') continue;
    std::string part = dir.substr(0, i);
    if (mkdir(part.c_str(), 0777) != 0 && errno != EEXIST) {
      if (error) *error = "cannot create " + part + ": " + std::strerror(errno);
      return false;
    }
  }
  return true;
}

// A file name from the document name: letters, digits and a few marks kept.
std::string SafeName(const std::string& doc) {
  std::string out;
  for (unsigned char c : doc) {
    if (c >= 0x80 || std::isalnum(c) || c == '-' || c == '_' || c == '.')
      out += static_cast<char>(c);
    else if (c == ' ')
      out += '_';
  }
  while (!out.empty() && out.front() == '.') out.erase(out.begin());
  if (out.size() > 80) out.resize(80);
  return out.empty() ? "document" : out;
}

// A mark no other job is likely to carry, even one of the same report made in the same second by
// this or another run (a copy removed leaves its file name free again).
std::string JobMark() {
  static std::mutex mutex;
  static std::mt19937_64 random{std::random_device{}()};
  static uint64_t sequence = 0;
  std::lock_guard<std::mutex> lock(mutex);
  const uint64_t mark = random() ^ (++sequence * 0x9E3779B97F4A7C15ull) ^ static_cast<uint64_t>(getpid());
  char text[20];
  std::snprintf(text, sizeof text, "%08x", static_cast<unsigned>(mark ^ (mark >> 32)));
  return text;
}

// At most `bytes` of `s`, not cutting a UTF-8 character.
std::string Clip(std::string s, size_t bytes) {
  if (s.size() <= bytes) return s;
  size_t n = bytes;
  while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) --n;
  s.resize(n);
  return s;
}

}  // namespace

PageDevice::PageDevice(const DeviceMode& mode) : mode_(mode) {
  if (mode_.dpi < 72 || mode_.dpi > 2400) mode_.dpi = 600;
  if (mode_.copies < 1) mode_.copies = 1;
  if (mode_.marginMm < 0) mode_.marginMm = 0;
  printer_ = mode_.printer.empty() ? DefaultPrinterName() : mode_.printer;
  const PaperMm paper = PaperSizeMm(mode_);
  if (mode_.marginMm * 2 >= std::min(paper.width, paper.height)) mode_.marginMm = 0;
  widthPt_ = paper.width / 25.4 * 72.0;
  heightPt_ = paper.height / 25.4 * 72.0;

  draw::DeviceInfo info;
  info.printer = true;
  info.dpiX = info.dpiY = mode_.dpi;
  info.surfaceScale = 72.0 / mode_.dpi;
  info.physicalWidth = Dots(paper.width, mode_.dpi);
  info.physicalHeight = Dots(paper.height, mode_.dpi);
  info.offsetX = info.offsetY = Dots(mode_.marginMm, mode_.dpi);
  info.width = info.physicalWidth - 2 * info.offsetX;
  info.height = info.physicalHeight - 2 * info.offsetY;
  // Until a document starts, drawing goes to a page nobody keeps.
  cairo_surface_t* scratch = cairo_pdf_surface_create_for_stream(AppendBytes, nullptr, widthPt_, heightPt_);
  dc_ = draw::DC(scratch, info);
  dc_.SetDeviceOrigin(info.offsetX, info.offsetY);
  dc_.SetDeviceClip({draw::Rect(info.offsetX, info.offsetY, info.offsetX + info.width, info.offsetY + info.height)});
  result_.printer = printer_;
}

PageDevice::~PageDevice() {
  if (state_ != State::Idle) AbortDoc();
}

int PageDevice::Fail(const std::string& why) {
  result_.ok = false;
  result_.fault = JobFault::Failed;
  result_.error = why;
  return 0;
}

void PageDevice::NewSurface() {
  pdf_.clear();
  cairo_surface_t* s = cairo_pdf_surface_create_for_stream(AppendBytes, &pdf_, widthPt_, heightPt_);
  cairo_pdf_surface_set_metadata(s, CAIRO_PDF_METADATA_TITLE, docName_.c_str());
  cairo_pdf_surface_set_metadata(s, CAIRO_PDF_METADATA_CREATOR, "Quorvex");
  dc_.ReplaceSurface(s);
}

int PageDevice::StartDoc(const std::string& docName) {
  if (state_ != State::Idle) return Fail("a document is already open");
  result_ = JobResult();
  result_.printer = printer_;
  if (!dc_.IsValid()) return Fail("no page device");
  docName_ = docName;
  sentence_.clear();
  unfollowed_.clear();
  tag_.clear();
  jobName_.clear();
  pages_ = 0;
  NewSurface();
  state_ = State::InDoc;
  return 1;
}

void PageDevice::NameReport(const std::string& sentence, const std::string& unfollowed) {
  sentence_ = sentence;
  unfollowed_ = unfollowed;
}

void PageDevice::TagJob(const std::string& what) {
  tag_.clear();
  for (char c : what) tag_ += c == '\n' || c == '\r' ? ' ' : c;
}

int PageDevice::StartPage() {
  if (state_ != State::InDoc) return Fail(state_ == State::Idle ? "no document started" : "a page is already open");
  state_ = State::InPage;
  return 1;
}

int PageDevice::EndPage() {
  if (state_ != State::InPage) return Fail("no page started");
  cairo_surface_show_page(dc_.Surface());
  ++pages_;
  state_ = State::InDoc;
  return 1;
}

int PageDevice::AbortDoc() {
  if (state_ == State::Idle) return Fail("no document started");
  state_ = State::Idle;
  cairo_surface_t* s = cairo_pdf_surface_create_for_stream(AppendBytes, nullptr, widthPt_, heightPt_);
  dc_.ReplaceSurface(s);  // the unfinished document is dropped with its surface
  pdf_.clear();
  result_.ok = false;
  result_.error = "aborted";
  return 1;
}

int PageDevice::EndDoc() {
  if (state_ == State::Idle) return Fail("no document started");
  if (state_ == State::InPage) EndPage();
  state_ = State::Idle;
  // Finishing the surface writes the rest of the PDF into pdf_; then start a fresh one.
  cairo_surface_t* scratch = cairo_pdf_surface_create_for_stream(AppendBytes, nullptr, widthPt_, heightPt_);
  dc_.ReplaceSurface(scratch);
  result_.pages = pages_;
  if (pages_ == 0) return Fail("the document has no pages");

  // The file first: kept for the PDF printer, and the spool copy for a CUPS queue.
  const std::string dir = PrintOutDir();
  std::string err;
  // A folder that does not answer holds the job here (creating a folder or a file blocks on a
  // frozen file system): once it answers, the job says it was held by it.
  const int64_t folderAsked = sys::Clock::TickMs();
  const auto folderAnswered = [&] {
    if (sys::Clock::TickMs() - folderAsked >= kFolderAnswerMs) result_.slowFolder = dir;
  };
  if (!MakeDirs(dir, &err)) {
    folderAnswered();
    return Fail(err);
  }
  const sys::LocalTime t = sys::Clock::Now();
  char stamp[32];
  std::snprintf(stamp, sizeof stamp, "_%04d%02d%02d_%02d%02d%02d", t.year, t.month, t.day, t.hour, t.minute, t.second);
  const std::string base = dir + SafeName(docName_) + stamp;
  // The job's own name on the server: every report of a kind has the same title.
  char when[32];
  std::snprintf(when, sizeof when, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute,
                t.second);
  jobName_ = Clip(docName_, 100) + (tag_.empty() ? "" : " " + Clip(tag_, 60)) + " " + when + " #" + JobMark();
  std::string path = base + ".pdf";
  for (int n = 2; access(path.c_str(), F_OK) == 0 && n < 1000; ++n) path = base + "_" + std::to_string(n) + ".pdf";
  const bool kept = sys::WriteFileAtomic(path, std::string(pdf_.begin(), pdf_.end()), &err);
  folderAnswered();
  if (!kept) return Fail(err);
  result_.pdfPath = path;

  if (printer_ == kPdfPrinterName) {
    // Kept, as the PDF printer keeps everything; the caller learns whether the operator chose
    // it or it stands in for a queue that is not there.
    result_.ok = true;
    result_.fault = WhyNoDefaultQueue();
    return 1;
  }
  // The copies of earlier jobs are looked at after the job (LookAtKeptCopies), never before it: the
  // report is not held back behind other records' answers.
  SubmitOptions opts;
  opts.media = MediaName(mode_);
  opts.copies = mode_.copies;
  const SpoolerInUse spooler = CurrentSpooler();
  // Noted before the hand-over: a run that ends before the job's number comes back leaves the
  // copy with a record that the next look tells (or finds printed), never a copy nobody follows.
  FollowedJob note;
  note.printer = printer_;
  note.title = docName_;
  note.jobName = jobName_;
  note.sentence = sentence_;
  note.unfollowed = unfollowed_;
  // A job whose record cannot be written is not handed over: nobody could follow it. The PDF stays
  // and the caller learns where and why the record failed.
  std::string noteError;
  if (!NoteHandOver(path, note, &noteError)) {
    ForgetHandOver(path);
    Fail("printer " + printer_ + ": not handed over, its record could not be written in " + dir + ": " +
         noteError + "; kept as " + path);
    result_.fault = JobFault::Unrecorded;
    result_.recordError = noteError;
    return 0;
  }
  int id = spooler.Submit(printer_, path, jobName_, opts, &err);
  if (id == kSubmitUnanswered) {
    // The server may have the job: its record and copy stay, and the looks follow it from now on
    // (by its job's own name, as a hand-over whose number never came).
    LeaveHandOverToLooks(path);
    Fail("printer " + printer_ + ": " + err + "; a copy is kept as " + path);
    result_.fault = JobFault::Unanswered;
    result_.submitted = true;
    return 0;
  }
  if (id <= 0) {
    ForgetHandOver(path);
    // Nothing is lost: the document stays in the folder and the caller learns why.
    Fail("printer " + printer_ + ": " + (err.empty() ? "job refused" : err) + "; kept as " + path);
    result_.fault = WhySubmitFailed(printer_);
    return 0;
  }
  result_.submitted = true;
  result_.jobId = id;
  result_.ok = true;
  // A queue takes a job even while it is stopped (its printer off or jammed): the copy here stays
  // until the job is seen completed, and the caller learns when the job cannot print now.
  const JobStatus st = spooler.Status(printer_, id);
  switch (st.state) {
    case JobState::Completed:
      std::remove(path.c_str());
      ForgetHandOver(path);
      result_.pdfPath.clear();
      return id;
    case JobState::Cancelled:
    case JobState::Aborted:
      ForgetHandOver(path);
      Fail("printer " + printer_ + ": job " + std::to_string(id) + " ended unprinted; kept as " + path);
      result_.fault = JobFault::Refused;
      return 0;
    case JobState::Held:
    case JobState::Stopped:
      result_.fault = JobFault::Waiting;
      break;
    default:
      if (st.queueStopped) result_.fault = JobFault::Waiting;
      break;
  }
  FollowedJob follow;
  follow.printer = printer_;
  follow.jobId = id;
  follow.created = st.created;
  follow.title = docName_;
  follow.jobName = jobName_;
  follow.sentence = sentence_;
  follow.unfollowed = unfollowed_;
  follow.waitingTold = result_.fault == JobFault::Waiting;  // the caller tells it with the result
  FollowKeptCopy(path, follow);
  return id;
}

}  // namespace print
