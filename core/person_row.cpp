/*
 * Builds the SQL that reaches a sample's Person row by its sample number and test date, and
 * formats the stored date and time texts from clock readings. It also opens, reads, checks and
 * counts rows through a CADOConn. OpenPersonRow leaves the row open as the connection's recordset.
 * ReadPersonPatient and PersonRowExists call it and close the recordset afterwards, so any other
 * caller of OpenPersonRow must close it too.
 */
#include "core/person_row.h"

#include <cstdio>

#include "core/ado_conn.h"
#include "core/app_settings.h"
#include "core/field_read.h"

std::string StoredDateText(const sys::LocalTime& t) {
  char buf[32];
  // "%.2d" pads month and day with a zero, so year 2026, month 3, day 9 gives "2026-03-09"; the
  // year is printed unpadded.
  std::snprintf(buf, sizeof buf, "%d-%.2d-%.2d", t.year, t.month, t.day);
  return buf;
}

std::string StoredTimeText(const sys::LocalTime& t) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.2d:%.2d:%.2d", t.hour, t.minute, t.second);
  return buf;
}

// Each call reads the clock anew, so a date and a time taken by these two calls come from separate
// readings.
std::string StoredDateToday() { return StoredDateText(sys::Clock::Now()); }
std::string StoredTimeNow() { return StoredTimeText(sys::Clock::Now()); }

std::string PersonKeyWhere(const std::string& sampleNo, const std::string& testDate) {
  return "SampleNo='" + SqlSafeText(sampleNo) + "' and TestDate='" + SqlSafeText(testDate) + "'";
}

std::string SelectPersonSql(const std::string& sampleNo, const std::string& testDate) {
  return "Select * from Person where " + PersonKeyWhere(sampleNo, testDate);
}

std::string UpdatePersonSql(const std::string& assignments, const std::string& sampleNo, const std::string& testDate,
                            const char* verb) {
  return std::string(verb) + " Person set " + assignments + " where " + PersonKeyWhere(sampleNo, testDate);
}

std::string DeletePersonSql(const std::string& sampleNo, const std::string& testDate) {
  return "delete from Person where " + PersonKeyWhere(sampleNo, testDate);
}

bool OpenPersonRow(CADOConn& conn, const std::string& sampleNo, const std::string& testDate, bool* opened) {
  // The key as values of one text, which the connection keeps prepared: a count reads its
  // sample's row without parsing a query over the table's columns again. The values are made
  // safe as the key's SQL text makes them, so that they meet the rows as that text does.
  RecordsetPtr& rs = conn.OpenRecordset("Select * from Person where SampleNo=?1 and TestDate=?2",
                                        {db::Value(SqlSafeText(sampleNo)), db::Value(SqlSafeText(testDate))});
  const bool open = conn.RecordsetOpen();
  // *opened reports whether the query ran, apart from whether a row came back: false returned with
  // *opened true means no such row.
  if (opened) *opened = open;
  return open && HasRows(*rs);
}

PersonPatient ReadPersonPatient(CADOConn& conn, const std::string& sampleNo, const std::string& testDate) {
  PersonPatient p;
  p.found = OpenPersonRow(conn, sampleNo, testDate);
  if (p.found) {
    db::Recordset& rs = *conn.Recordset();
    auto text = [&rs](const char* column, std::optional<std::string>& out) {
      std::string v;
      // A field ReadField cannot read leaves its optional disengaged, which stays distinct from a
      // read empty text.
      if (ReadField(rs, column, v)) out = v;
    };
    text("Name", p.Name);
    text("Sex", p.Sex);
    text("AgeUnit", p.AgeUnit);
    text("ReferValue", p.ReferValue);
    text("MedicalNo", p.MedicalNo);
    text("BedNo", p.BedNo);
    text("Dept", p.Dept);
    text("Sender", p.Sender);
    text("Scrutator", p.Scrutator);
    text("Checker", p.Checker);
    int32_t age = 0;
    if (ReadField(rs, "Age", age)) p.Age = age;
  }
  // Closed whether or not the row was found, so the connection never keeps this recordset open.
  conn.CloseRecordset();
  return p;
}

PersonPatient InsertedPersonPatient(const std::string& referValue) {
  PersonPatient p;
  p.found = true;
  // The chained assignment engages every text optional with "", unlike unread fields of
  // ReadPersonPatient, which stay disengaged.
  p.Name = p.Sex = p.AgeUnit = p.MedicalNo = p.BedNo = p.Dept = p.Sender = p.Scrutator = p.Checker = "";
  p.ReferValue = referValue;
  p.Age = 0;
  return p;
}

bool PersonRowExists(CADOConn& conn, const std::string& sampleNo, const std::string& testDate, bool* opened) {
  const bool found = OpenPersonRow(conn, sampleNo, testDate, opened);
  conn.CloseRecordset();
  return found;
}

bool CountPersonRowsWithoutIndex(CADOConn& conn, int64_t* rows) {
  // SQLite's "not indexed" makes the count scan the table itself rather than any index.
  RecordsetPtr& rs = conn.OpenRecordset("select count(*) from Person not indexed");
  int64_t n = -1;
  // n starts at -1 and must end non-negative; on any failure *rows is left untouched.
  const bool read = conn.RecordsetOpen() && HasRows(*rs) && ReadField(*rs, 0, n) && n >= 0;
  conn.CloseRecordset();
  if (read) *rows = n;
  return read;
}
