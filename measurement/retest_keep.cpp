#include "measurement/retest_keep.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "core/ado_conn.h"
#include "core/app_settings.h"
#include "core/field_read.h"
#include "core/sys_log.h"
#include "core/write_log.h"
#include "measurement/raw_files.h"
#include "platform/sys/atomic_file.h"
#include "platform/sys/file_io.h"
#include "platform/sys/file_ops.h"

namespace measurement {

namespace {

constexpr const char* kHeading = "Quorvex retest earlier records";
constexpr const char* kVersionLine = "version=1";

std::string PathIn(const std::string& folder) { return folder + kRetestKeepFile; }

bool IsDigits(const std::string& s, size_t n) {
  if (s.size() != n) return false;
  for (char c : s)
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  return true;
}

bool IsDate(const std::string& s) {
  return s.size() == 10 && IsDigits(s.substr(0, 4), 4) && s[4] == '-' && IsDigits(s.substr(5, 2), 2) && s[7] == '-' &&
         IsDigits(s.substr(8, 2), 2);
}

bool IsTime(const std::string& s) {
  return s.size() == 8 && IsDigits(s.substr(0, 2), 2) && s[2] == ':' && IsDigits(s.substr(3, 2), 2) && s[5] == ':' &&
         IsDigits(s.substr(6, 2), 2);
}

bool IsSampleNumber(const std::string& s) {
  if (s.empty() || s.size() > 8) return false;
  return IsDigits(s, s.size());
}

std::string Hex(const HistogramBuffers& h) {
  static const char kDigits[] = "0123456789abcdef";
  const auto* bytes = reinterpret_cast<const uint8_t*>(&h);
  std::string out;
  out.reserve(2 * sizeof h);
  for (size_t i = 0; i < sizeof h; ++i) {
    out += kDigits[bytes[i] >> 4];
    out += kDigits[bytes[i] & 0x0F];
  }
  return out;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

bool FromHex(const std::string& text, HistogramBuffers* h) {
  if (text.size() != 2 * sizeof *h) return false;
  auto* bytes = reinterpret_cast<uint8_t*>(h);
  for (size_t i = 0; i < sizeof *h; ++i) {
    const int hi = HexDigit(text[2 * i]), lo = HexDigit(text[2 * i + 1]);
    if (hi < 0 || lo < 0) return false;
    bytes[i] = static_cast<uint8_t>(hi << 4 | lo);
  }
  return true;
}

std::vector<std::string> SplitOn(const std::string& text, char sep) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    const size_t at = text.find(sep, start);
    parts.push_back(text.substr(start, at == std::string::npos ? std::string::npos : at - start));
    if (at == std::string::npos) return parts;
    start = at + 1;
  }
}

RetestKeepRead Unread(RetestKeepState state, const std::string& problem) {
  RetestKeepRead r;
  r.state = state;
  r.problem = problem;
  return r;
}

RetestKeepRead Parse(const std::string& text) {
  std::vector<std::string> lines = SplitOn(text, '\n');
  for (std::string& l : lines)
    if (!l.empty() && l.back() == '\r') l.pop_back();
  if (lines.size() < 2 || lines[0] != kHeading) return Unread(RetestKeepState::Damaged, "it has no heading");
  if (lines[1] != kVersionLine) return Unread(RetestKeepState::Damaged, "it is of another version");
  RetestKeepRead r;
  r.state = RetestKeepState::Read;
  for (size_t i = 2; i < lines.size(); ++i) {
    if (lines[i].empty()) continue;
    if (lines[i].rfind("Sample=", 0) != 0) return Unread(RetestKeepState::Damaged, "line " + std::to_string(i + 1) + " is damaged");
    const std::vector<std::string> f = SplitOn(lines[i].substr(7), '|');
    RetestEarlier e;
    if (f.size() != 5 || !IsSampleNumber(f[0]) || !IsDate(f[1]) || !IsTime(f[2]) || !IsTime(f[3]) ||
        !FromHex(f[4], &e.record))
      return Unread(RetestKeepState::Damaged, "line " + std::to_string(i + 1) + " is damaged");
    e.sampleNo = f[0];
    e.testDate = f[1];
    e.earlierTime = f[2];
    e.retestTime = f[3];
    r.entries.push_back(e);
  }
  return r;
}

std::string Text(const std::vector<RetestEarlier>& entries) {
  std::string text = std::string(kHeading) + "\n" + kVersionLine + "\n";
  for (const RetestEarlier& e : entries)
    text += "Sample=" + e.sampleNo + "|" + e.testDate + "|" + e.earlierTime + "|" + e.retestTime + "|" + Hex(e.record) + "\n";
  return text;
}

// Replaces the file with `entries` (removes it when there are none), flushed either way.
bool WriteEntries(const std::string& folder, const std::vector<RetestEarlier>& entries, std::string* error) {
  const std::string path = PathIn(folder);
  if (!entries.empty()) return sys::WriteFileAtomic(path, Text(entries), error);
  if (!sys::FileExists(path)) return true;
  return sys::DeleteFile(path, error) && sys::SyncFolder(folder, error);
}

bool SameSample(const RetestEarlier& e, const std::string& sampleNo, const std::string& testDate) {
  return e.sampleNo == sampleNo && e.testDate == testDate;
}

}  // namespace

RetestKeepRead ReadRetestKeep(const std::string& folder) {
  const std::string path = PathIn(folder);
  if (!sys::FileExists(path)) return {};
  std::string text, error;
  if (!sys::ReadWholeFile(path, &text, &error)) return Unread(RetestKeepState::Unreadable, error);
  return Parse(text);
}

bool KeepEarlierRecord(const std::string& folder, RetestEarlier* given, std::string* error) {
  RetestEarlier& e = *given;
  RetestKeepRead read = ReadRetestKeep(folder);
  if (read.state == RetestKeepState::Unreadable) {
    // Written over, an earlier sample's kept record would be lost.
    if (error) *error = std::string(kRetestKeepFile) + " cannot be read: " + read.problem;
    return false;
  }
  // A damaged file holds nothing that can be put back: it is replaced.
  std::vector<RetestEarlier> entries = read.state == RetestKeepState::Read ? read.entries : std::vector<RetestEarlier>{};
  bool found = false;
  for (RetestEarlier& kept : entries) {
    if (!SameSample(kept, e.sampleNo, e.testDate)) continue;
    found = true;
    // Still the stored result's (its put-back failed): its record is the true one, not what the
    // raw file holds now.
    if (kept.earlierTime == e.earlierTime) {
      kept.retestTime = e.retestTime;
      e.record = kept.record;
    } else {
      kept = e;
    }
  }
  if (!found) entries.push_back(e);
  std::string why;
  if (WriteEntries(folder, entries, &why)) return true;
  if (error) *error = std::string(kRetestKeepFile) + ": " + why;
  return false;
}

bool DropEarlierRecord(const std::string& folder, const std::string& sampleNo, const std::string& testDate,
                       std::string* error) {
  RetestKeepRead read = ReadRetestKeep(folder);
  if (read.state == RetestKeepState::Missing) return true;
  if (read.state != RetestKeepState::Read) {
    if (error) *error = std::string(kRetestKeepFile) + " is not read: " + read.problem;
    return false;
  }
  std::vector<RetestEarlier> left;
  for (const RetestEarlier& e : read.entries)
    if (!SameSample(e, sampleNo, testDate)) left.push_back(e);
  if (left.size() == read.entries.size()) return true;
  std::string why;
  if (WriteEntries(folder, left, &why)) return true;
  if (error) *error = std::string(kRetestKeepFile) + ": " + why;
  return false;
}

bool PutBackEarlierRecord(const std::string& folder, const RetestEarlier& e, std::string* error) {
  const std::string key = TestDataKey(e.testDate, e.sampleNo);
  std::string why;
  if (!key.empty() && WriteTestDataRecord(folder, key, e.record, &why) == TestDataWrite::Written) return true;
  if (error) *error = "TD.dat: " + (key.empty() ? std::string("no key") : why);
  return false;
}

bool StoredTestTime(CADOConn& conn, const std::string& sampleNo, const std::string& testDate, std::string* time,
                    bool* asked) {
  if (asked) *asked = false;
  RecordsetPtr& rs = conn.OpenRecordset("select TestTime from Person where SampleNo='" + SqlSafeText(sampleNo) +
                                        "' and TestDate='" + SqlSafeText(testDate) + "'");
  const bool open = conn.RecordsetOpen();
  std::string t;
  const bool found = open && HasRows(*rs) && ReadField(*rs, 0, t);
  conn.CloseRecordset();
  if (asked) *asked = open;
  if (found && time) *time = t;
  return found;
}

std::string EarlierRecordNotPutBackText(const RetestEarlier& e, int language) {
  const std::string no = e.sampleNo, at = e.testDate + " " + e.earlierTime;
  switch (language) {
    case 0: return "样本 " + no + "（" + at + "）：其已保存结果的直方图未能恢复，可能是之后一次未保存的复测的直方图";
    case 2:
      return "Muestra " + no + " (" + at +
             "): no se pudieron restituir los histogramas de su resultado guardado; pueden ser los de un recuento "
             "posterior no guardado";
    case 3:
      return "Échantillon " + no + " (" + at +
             ") : les histogrammes de son résultat enregistré n'ont pas pu être remis ; ce peuvent être ceux d'un "
             "comptage ultérieur non enregistré";
    case 4:
      return "Проба " + no + " (" + at +
             "): гістограми її збереженого результату не вдалося повернути; це можуть бути гістограми пізнішого "
             "незбереженого аналізу";
    default:
      return "Sample " + no + " (" + at +
             "): the histograms of its stored result could not be put back; they may be those of a later count that "
             "was not kept";
  }
}

std::vector<std::string> SettleRetestKeep(CADOConn& conn, const std::string& folder, int language) {
  std::vector<std::string> told;
  const RetestKeepRead read = ReadRetestKeep(folder);
  if (read.state == RetestKeepState::Missing) return told;
  std::string error;
  if (read.state == RetestKeepState::Unreadable) {
    WriteLog(std::string(kRetestKeepFile) + " cannot be read and is kept: " + read.problem);
    return told;
  }
  if (read.state == RetestKeepState::Damaged) {
    // Nothing in it can be put back or named; a crash-safe replacement never leaves it so.
    WriteLog(std::string(kRetestKeepFile) + " is not read: " + read.problem);
    if (!WriteEntries(folder, {}, &error)) WriteLog(std::string(kRetestKeepFile) + ": " + error);
    return told;
  }
  std::vector<RetestEarlier> left;
  const auto tell = [&](const RetestEarlier& e) {
    const std::string text = EarlierRecordNotPutBackText(e, language);
    WriteLog(text);
    WriteSysLog(conn, SysLogText(SysLogWord::SampleTest, language), text);
    told.push_back(text);
  };
  for (const RetestEarlier& e : read.entries) {
    std::string rowTime;
    bool asked = false;
    const bool row = StoredTestTime(conn, e.sampleNo, e.testDate, &rowTime, &asked);
    if (!asked) {
      left.push_back(e);  // the next start that reaches the store decides
      continue;
    }
    if (!row || (rowTime != e.earlierTime && rowTime != e.retestTime)) {
      // The sample's row is neither result: the record belongs to none of them.
      WriteLog(std::string(kRetestKeepFile) + ": sample " + e.sampleNo + " of " + e.testDate +
               " has no row of either count; its kept record is dropped");
      continue;
    }
    if (rowTime == e.earlierTime && rowTime == e.retestTime) {
      // Both stamped at the same second: which one is stored cannot be told from the row.
      tell(e);
      continue;
    }
    if (rowTime == e.retestTime) continue;  // the retest's row was written: its record is its own
    // The row is still the earlier result's: its record goes back.
    if (PutBackEarlierRecord(folder, e, &error)) {
      WriteLog(std::string(kRetestKeepFile) + ": the earlier record of sample " + e.sampleNo + " of " + e.testDate +
               " is put back");
      continue;
    }
    WriteLog(std::string(kRetestKeepFile) + ": " + error);
    tell(e);
    left.push_back(e);  // tried again at the next start
  }
  if (left.size() != read.entries.size() && !WriteEntries(folder, left, &error))
    WriteLog(std::string(kRetestKeepFile) + ": " + error);
  return told;
}

}  // namespace measurement
