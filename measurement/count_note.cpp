#include "measurement/count_note.h"

#include <system_error>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <optional>
#include <vector>

#include "core/ado_conn.h"
#include "core/app_settings.h"
#include "core/field_read.h"
#include "core/person_row.h"
#include "core/sys_log.h"
#include "core/write_log.h"
#include "measurement/count_cycle.h"
#include "platform/sys/atomic_file.h"
#include "platform/sys/file_io.h"
#include "platform/sys/file_ops.h"

namespace measurement {

std::string LostCountNotice;
std::vector<OpenDelivery> OpenDeliveriesNamed;

static_assert(kCountNoteRowWindowS * 1000 >= CountCycle::kCountTimeoutMs + 60000,
              "a count's row is looked for up to its time-out and a minute after its start");

namespace {

constexpr const char* kHeading = "Quorvex count in progress";

// Digits and fixed separators at the positions of `pattern` ('9' a digit, anything else itself).
bool Matches(const std::string& text, const char* pattern) {
  const std::string p(pattern);
  if (text.size() != p.size()) return false;
  for (size_t i = 0; i < p.size(); ++i) {
    if (p[i] == '9' ? !std::isdigit(static_cast<unsigned char>(text[i])) : text[i] != p[i]) return false;
  }
  return true;
}

bool IsSampleNumber(const std::string& s) {
  if (s.empty() || s.size() > 8) return false;
  for (char c : s)
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  return true;
}

CountNoteRead Unread(CountNoteState state, const std::string& problem) {
  CountNoteRead r;
  r.state = state;
  r.problem = problem;
  return r;
}

std::string FolderOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string(".") : path.substr(0, slash + 1);
}

// "YYYY-MM-DD HH:MM:SS" `seconds` after the given date and time (checked texts), by the calendar.
std::string StampAfter(const std::string& date, const std::string& time, int64_t seconds) {
  using namespace std::chrono;
  const year_month_day day{year{std::stoi(date.substr(0, 4))}, month{static_cast<unsigned>(std::stoi(date.substr(5, 2)))},
                           std::chrono::day{static_cast<unsigned>(std::stoi(date.substr(8, 2)))}};
  const sys_seconds at = sys_days{day} + hours{std::stoi(time.substr(0, 2))} + minutes{std::stoi(time.substr(3, 2))} +
                         std::chrono::seconds{std::stoi(time.substr(6, 2)) + seconds};
  const sys_days d = floor<days>(at);
  const year_month_day ymd{d};
  const hh_mm_ss<std::chrono::seconds> hms{at - d};
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02u-%02u %02ld:%02ld:%02ld", static_cast<int>(ymd.year()),
                static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()), static_cast<long>(hms.hours().count()),
                static_cast<long>(hms.minutes().count()), static_cast<long>(hms.seconds().count()));
  return text;
}

}  // namespace

std::string CountNoteText(const CountNote& n) {
  return std::string(kHeading) + "\nversion=" + std::to_string(kCountNoteVersion) + "\nSampleNo=" + n.sampleNo +
         "\nTestDate=" + n.testDate + "\nTestTime=" + n.testTime + "\n";
}

CountNoteRead ParseCountNote(const std::string& text) {
  if (text.empty()) return Unread(CountNoteState::Empty, "the note is empty");
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    start = end + 1;
  }
  if (lines.empty() || lines[0] != kHeading) return Unread(CountNoteState::Damaged, "the note has no heading");
  std::string version, sampleNo, date, time;
  for (size_t i = 1; i < lines.size(); ++i) {
    const size_t eq = lines[i].find('=');
    if (eq == std::string::npos) continue;
    const std::string key = lines[i].substr(0, eq), value = lines[i].substr(eq + 1);
    if (key == "version") version = value;
    else if (key == "SampleNo") sampleNo = value;
    else if (key == "TestDate") date = value;
    else if (key == "TestTime") time = value;
  }
  if (version.empty()) return Unread(CountNoteState::Damaged, "the note has no version");
  if (version != std::to_string(kCountNoteVersion))
    return Unread(CountNoteState::OtherVersion, "the note is of version " + version);
  if (!IsSampleNumber(sampleNo) || !Matches(date, "9999-99-99") || !Matches(time, "99:99:99"))
    return Unread(CountNoteState::Damaged, "the note's sample number, date or time is damaged");
  CountNoteRead r;
  r.state = CountNoteState::Read;
  r.note = CountNote{sampleNo, date, time};
  return r;
}

CountNoteRead ReadCountNote(const std::string& path) {
  if (!sys::FileExists(path)) return {};
  std::string text, error;
  if (!sys::ReadWholeFile(path, &text, &error)) return Unread(CountNoteState::Unreadable, error);
  return ParseCountNote(text);
}

bool WriteCountNote(const std::string& path, const CountNote& note, std::string* error) {
  return sys::WriteFileAtomic(path, CountNoteText(note), error);
}

bool ClearCountNote(const std::string& path, std::string* error) {
  if (!sys::FileExists(path)) return true;
  return sys::DeleteFile(path, error) && sys::SyncFolder(FolderOf(path), error);
}

bool CountNoteRowStored(CADOConn& conn, const CountNote& n, bool* ok) {
  if (ok) *ok = false;
  // The count writes a value text into every value column (a value, or "- - -"); the patient
  // screen's and the LIS's rows have none. The row is stamped when the result is taken, which
  // is after the count's start and before its time-out (plus the time the result takes to be
  // computed): a row of the same number stored at another time, a later day's above all, is
  // another count's. The texts were checked when the note was read.
  const std::string from = n.testDate + " " + n.testTime;
  const std::string to = StampAfter(n.testDate, n.testTime, kCountNoteRowWindowS);
  RecordsetPtr& rs = conn.OpenRecordset("select count(*) from Person where SampleNo='" + n.sampleNo +
                                        "' and coalesce(WBC,'')<>'' and TestDate || ' ' || TestTime between '" + from +
                                        "' and '" + to + "'");
  int64_t rows = 0;
  const bool read = conn.RecordsetOpen() && HasRows(*rs) && ReadField(*rs, 0, rows);
  conn.CloseRecordset();
  if (ok) *ok = read;
  return read && rows > 0;
}

std::string LostResultText(const CountNote& n, int language) {
  const std::string no = n.sampleNo, at = n.testDate + " " + n.testTime;
  switch (language) {
    case 0: return "样本 " + no + "（" + at + " 开始测试）的结果可能已显示但未保存，请重新测试";
    case 2:
      return "Muestra " + no + " (recuento iniciado " + at +
             "): su resultado pudo mostrarse pero no se guardó; vuelva a contarla";
    case 3:
      return "Échantillon " + no + " (comptage commencé le " + at +
             ") : son résultat a pu être affiché mais n'a pas été enregistré ; comptez-le à nouveau";
    case 4:
      return "Проба " + no + " (аналіз розпочато " + at +
             "): її результат міг бути показаний, але не збережений; повторіть аналіз";
    default:
      return "Sample " + no + " (count started " + at +
             "): its result may have been shown but was not kept; count it again";
  }
}

std::string NameLostCount(CADOConn& conn, const std::string& folder, int language) {
  const std::string path = folder + kCountNoteFile;
  const CountNoteRead read = ReadCountNote(path);
  if (read.state == CountNoteState::Missing) return {};
  std::string error;
  // What cannot be read is not known to be over: it stays.
  if (read.state == CountNoteState::Unreadable) {
    WriteLog(std::string(kCountNoteFile) + " cannot be read and is kept: " + read.problem);
    return {};
  }
  if (read.state != CountNoteState::Read) {
    WriteLog(std::string(kCountNoteFile) + " is not read: " + read.problem);
    if (!ClearCountNote(path, &error)) WriteLog(std::string(kCountNoteFile) + ": " + error);
    return {};
  }
  bool asked = false;
  const bool stored = CountNoteRowStored(conn, read.note, &asked);
  if (!asked) return {};  // the next start that reaches the store decides
  if (stored) {
    // The row is there: the count was not lost. What became of its deliveries (the LIS, the
    // automatic print) is its delivery row's to tell, written with the row.
    if (!ClearCountNote(path, &error)) WriteLog(std::string(kCountNoteFile) + ": " + error);
    return {};
  }
  const std::string text = LostResultText(read.note, language);
  if (!SysLogHoldsAny(conn, [&read](int l) { return LostResultText(read.note, l); })) {
    WriteLog(text);
    WriteSysLog(conn, SysLogText(SysLogWord::SampleTest, language), text);
  }
  return text;
}

void NameWhatTheLastEndLeft(CADOConn& conn, const std::string& folder, int language) {
  const std::string lost = NameLostCount(conn, folder, language);
  const std::string open = NameOpenDeliveries(conn, language, &OpenDeliveriesNamed);
  LostCountNotice = lost + (!lost.empty() && !open.empty() ? "\n" : "") + open;
}

void LostCountSeen(const std::string& notePath) {
  LostCountNotice.clear();
  std::string error;
  if (!ClearCountNote(notePath, &error)) WriteLog(std::string(kCountNoteFile) + ": " + error);
  if (!OpenDeliveriesNamed.empty()) {
    CADOConn conn;
    // Not marked, they are named again at the next start.
    DeliveriesNamed(conn, OpenDeliveriesNamed);
    conn.Disconnect();
    OpenDeliveriesNamed.clear();
  }
}

namespace {

// The note this program wrote last, and where: a note on the disk that is not it was left by a
// count cut off before this run.
struct WrittenNote {
  std::string path;
  CountNote note;
};
std::optional<WrittenNote> g_written;

bool WrittenHere(const std::string& path, const CountNote& note) {
  return g_written && g_written->path == path && g_written->note.sampleNo == note.sampleNo &&
         g_written->note.testDate == note.testDate && g_written->note.testTime == note.testTime;
}

}  // namespace

bool CountNoteKeeper::Begin(const std::string& sampleNo, const sys::LocalTime& now) {
  counting_ = true;
  if (path_.empty()) return false;
  // A note of a count cut off before this run that the start-up has not named (the store could
  // not be asked, or was left as it is) stays for the start that names it; one that cannot be
  // read may be another program's. This count then goes without a note.
  const CountNoteRead there = ReadCountNote(path_);
  if ((there.state == CountNoteState::Read && !WrittenHere(path_, there.note)) ||
      there.state == CountNoteState::Unreadable) {
    WriteLog(std::string(kCountNoteFile) + " of a count cut off before this run is kept" +
             (there.state == CountNoteState::Read
                  ? " (sample " + there.note.sampleNo + ", " + there.note.testDate + " " + there.note.testTime + ")"
                  : std::string()) +
             "; the count of sample " + sampleNo + " has no note");
    return false;
  }
  std::string error;
  const CountNote note{sampleNo, StoredDateText(now), StoredTimeText(now)};
  if (WriteCountNote(path_, note, &error)) {
    g_written = WrittenNote{path_, note};
    return true;
  }
  WriteLog(std::string(kCountNoteFile) + ": " + error);
  return false;
}

void CountNoteKeeper::Stored() {
  counting_ = false;
  Clear();
}

void CountNoteKeeper::EndedWithoutResult() {
  if (!counting_) return;
  counting_ = false;
  Clear();
}

void CountNoteKeeper::Clear() {
  if (path_.empty()) return;
  std::string error;
  if (!ClearCountNote(path_, &error)) WriteLog(std::string(kCountNoteFile) + ": " + error);
}

CountNoteWriter::~CountNoteWriter() {
  {
    std::lock_guard<std::mutex> l(mu_);
    stop_ = true;
    cv_.notify_all();
  }
  if (thread_.joinable()) thread_.join();
}

void CountNoteWriter::Post(std::function<void(CountNoteKeeper&)> step) {
  std::unique_lock<std::mutex> l(mu_);
  if (!thread_.joinable() && !stop_) {
    try {
      thread_ = std::thread([this] { Run(); });
    } catch (const std::system_error&) {
      // No thread to be had: the step is done here, as it must be done somewhere.
      l.unlock();
      step(keeper_);
      return;
    }
  }
  steps_.push_back(std::move(step));
  cv_.notify_all();
}

void CountNoteWriter::Run() {
  std::unique_lock<std::mutex> l(mu_);
  for (;;) {
    cv_.wait(l, [&] { return stop_ || !steps_.empty(); });
    if (steps_.empty()) return;  // stopped, and everything given is done
    std::function<void(CountNoteKeeper&)> step = std::move(steps_.front());
    steps_.pop_front();
    busy_ = true;
    l.unlock();
    step(keeper_);
    l.lock();
    busy_ = false;
    cv_.notify_all();
  }
}

void CountNoteWriter::Wait() {
  std::unique_lock<std::mutex> l(mu_);
  if (!thread_.joinable()) return;
  cv_.wait(l, [&] { return steps_.empty() && !busy_; });
}

void CountNoteWriter::SetPath(std::string path) {
  Post([path = std::move(path)](CountNoteKeeper& k) { k.SetPath(path); });
}

void CountNoteWriter::Begin(const std::string& sampleNo, const sys::LocalTime& now) {
  counting_ = true;
  Post([sampleNo, now](CountNoteKeeper& k) { k.Begin(sampleNo, now); });
}

void CountNoteWriter::Stored() {
  counting_ = false;
  Post([](CountNoteKeeper& k) { k.Stored(); });
}

void CountNoteWriter::NotStored() {
  counting_ = false;
  Post([](CountNoteKeeper& k) { k.NotStored(); });
}

void CountNoteWriter::EndedWithoutResult() {
  if (!counting_) return;
  counting_ = false;
  Post([](CountNoteKeeper& k) { k.EndedWithoutResult(); });
}

}  // namespace measurement
