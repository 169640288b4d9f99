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

namespace measurement {

namespace {

bool IsDigits(const std::string& s, size_t n) {
  if (s.size() != n) return false;
  for (char c : s)
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  return true;
}

bool IsTime(const std::string& s) {
  return s.size() == 8 && IsDigits(s.substr(0, 2), 2) && s[2] == ':' && IsDigits(s.substr(3, 2), 2) && s[5] == ':' &&
         IsDigits(s.substr(6, 2), 2);
}

std::string Q(const std::string& s) { return "'" + SqlSafeText(s) + "'"; }

std::string EntryWhere(const std::string& sampleNo, const std::string& testDate) {
  return " where SampleNo=" + Q(sampleNo) + " and TestDate=" + Q(testDate);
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

// An entry as the store holds it; `damaged` when its times or its record cannot be read (the
// sample and day are its key, always there).
struct StoredEntry {
  RetestEarlier e;
  bool damaged = false;
};

std::vector<StoredEntry> ReadEntries(CADOConn& conn, const std::string& where, bool* asked) {
  std::vector<StoredEntry> entries;
  RecordsetPtr& rs =
      conn.OpenRecordset("select SampleNo, TestDate, EarlierTime, RetestTime, Record from RetestEarlier" + where);
  *asked = conn.RecordsetOpen();
  if (*asked && HasRows(*rs)) {
    for (rs->MoveFirst(); !rs->IsEOF(); rs->MoveNext()) {
      StoredEntry s;
      std::string hex;
      ReadField(*rs, 0, s.e.sampleNo);
      ReadField(*rs, 1, s.e.testDate);
      const bool read = ReadField(*rs, 2, s.e.earlierTime) && ReadField(*rs, 3, s.e.retestTime) &&
                        ReadField(*rs, 4, hex);
      s.damaged = !read || !IsTime(s.e.earlierTime) || !IsTime(s.e.retestTime) || !FromHex(hex, &s.e.record);
      entries.push_back(std::move(s));
    }
  }
  conn.CloseRecordset();
  return entries;
}

}  // namespace

bool KeepEarlierRecord(CADOConn& conn, RetestEarlier* given, std::string* error) {
  RetestEarlier& e = *given;
  bool asked = false;
  const std::vector<StoredEntry> there = ReadEntries(conn, EntryWhere(e.sampleNo, e.testDate), &asked);
  if (!asked) {
    if (error) *error = "RetestEarlier: " + conn.LastError();
    return false;
  }
  // Still the stored result's (its put-back failed): its record is the true one, not what the
  // raw file holds now. A damaged entry holds nothing to put back: it is replaced.
  if (!there.empty() && !there[0].damaged && there[0].e.earlierTime == e.earlierTime) e.record = there[0].e.record;
  if (conn.Execute("insert or replace into RetestEarlier (SampleNo,TestDate,EarlierTime,RetestTime,Record) values (" +
                   Q(e.sampleNo) + "," + Q(e.testDate) + "," + Q(e.earlierTime) + "," + Q(e.retestTime) + "," +
                   Q(Hex(e.record)) + ")") == 1)
    return true;
  if (error) *error = "RetestEarlier: " + conn.LastError();
  return false;
}

std::string DropEarlierRecordSql(const std::string& sampleNo, const std::string& testDate) {
  return "delete from RetestEarlier" + EntryWhere(sampleNo, testDate);
}

bool DropEarlierRecord(CADOConn& conn, const std::string& sampleNo, const std::string& testDate, std::string* error) {
  if (conn.Execute(DropEarlierRecordSql(sampleNo, testDate)) == 1) return true;
  if (error) *error = "RetestEarlier: " + conn.LastError();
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
  bool asked = false;
  const std::vector<StoredEntry> entries = ReadEntries(conn, "", &asked);
  if (!asked) return told;  // the next start that reaches the store settles them
  std::string error;
  const auto tell = [&](const RetestEarlier& e) {
    const std::string text = EarlierRecordNotPutBackText(e, language);
    WriteLog(text);
    WriteSysLog(conn, SysLogText(SysLogWord::SampleTest, language), text);
    told.push_back(text);
  };
  const auto drop = [&](const RetestEarlier& e) {
    if (!DropEarlierRecord(conn, e.sampleNo, e.testDate, &error)) WriteLog(error);
  };
  for (const StoredEntry& s : entries) {
    const RetestEarlier& e = s.e;
    std::string rowTime;
    bool rowAsked = false;
    const bool row = StoredTestTime(conn, e.sampleNo, e.testDate, &rowTime, &rowAsked);
    if (!rowAsked) continue;  // the next start that reaches the store decides
    if (s.damaged) {
      // Nothing in it can be put back. Named when the row may still be the earlier result's
      // (anything but a retest's row of another time than the entry's): its histograms may be a
      // later count's.
      WriteLog("RetestEarlier: the entry of sample " + e.sampleNo + " of " + e.testDate + " is damaged and dropped");
      if (row && (!IsTime(e.retestTime) || rowTime != e.retestTime)) {
        RetestEarlier named = e;
        if (!IsTime(named.earlierTime)) named.earlierTime = rowTime;
        tell(named);
      }
      drop(e);
      continue;
    }
    if (!row || (rowTime != e.earlierTime && rowTime != e.retestTime)) {
      // The sample's row is neither result: the record belongs to none of them.
      WriteLog("RetestEarlier: sample " + e.sampleNo + " of " + e.testDate +
               " has no row of either count; its kept record is dropped");
      drop(e);
      continue;
    }
    if (rowTime == e.earlierTime && rowTime == e.retestTime) {
      // Both stamped at the same second: which one is stored cannot be told from the row.
      tell(e);
      drop(e);
      continue;
    }
    if (rowTime == e.retestTime) {
      drop(e);  // the retest's row was written: its record is its own
      continue;
    }
    // The row is still the earlier result's: its record goes back.
    if (PutBackEarlierRecord(folder, e, &error)) {
      WriteLog("RetestEarlier: the earlier record of sample " + e.sampleNo + " of " + e.testDate + " is put back");
      drop(e);
      continue;
    }
    WriteLog("RetestEarlier: " + error);
    tell(e);  // the entry stays: tried again at the next start
  }
  return told;
}

}  // namespace measurement
