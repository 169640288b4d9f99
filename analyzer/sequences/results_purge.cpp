#include "analyzer/sequences/results_purge.h"

#include <set>
#include <unordered_map>
#include <vector>

#include "core/ado_conn.h"
#include "core/app_settings.h"
#include "core/field_read.h"
#include "core/person_row.h"
#include "core/startup_notices.h"
#include "core/write_log.h"

namespace analyzer {

namespace {
std::function<void()> g_watch;

// The rows the date index gives for the test dates after `after` up to `upTo`, read back from
// the table by their rowids. The engine answers a condition on the date from the index's keys
// (it reads the date from the index even where it reads the row), so a key that does not hold
// its row's date (a lost write of the index's page, an index built over another column) would
// name a row of any date; only the date the row itself holds decides.
struct DayRows {
  std::vector<int64_t> rowids;    // rows whose stored date is one of the days asked for
  std::vector<std::string> keys;  // their raw records' keys, from their stored date and sample
  int astray = 0;                 // rows the index gives that hold another date, or are not there
};

std::string RowidList(const std::vector<int64_t>& rowids) {
  std::string list;
  for (int64_t id : rowids) list += (list.empty() ? "" : ",") + std::to_string(id);
  return list;
}

bool ReadDayRows(CADOConn& conn, const std::string& after, const std::string& upTo, const std::set<std::string>& days,
                 DayRows* out) {
  std::vector<int64_t> candidates;
  {
    // Rows without a date are never candidates: the lower bound is at least the empty text.
    RecordsetPtr& rs = conn.OpenRecordset("select rowid from Person where TestDate > '" + SqlSafeText(after) +
                                          "' and TestDate <= '" + SqlSafeText(upTo) + "'");
    if (!conn.RecordsetOpen()) return false;
    if (HasRows(*rs)) {
      for (rs->MoveFirst(); !rs->IsEOF(); rs->MoveNext()) {
        int64_t id = 0;
        if (ReadField(*rs, 0, id)) candidates.push_back(id);
      }
    }
    conn.CloseRecordset();
  }
  if (candidates.empty()) return true;
  // By rowid through the table itself: no index answers for the columns.
  std::unordered_map<int64_t, std::pair<std::string, std::string>> stored;
  {
    RecordsetPtr& rs = conn.OpenRecordset("select rowid, SampleNo, TestDate from Person not indexed where rowid in (" +
                                          RowidList(candidates) + ")");
    if (!conn.RecordsetOpen()) return false;
    if (HasRows(*rs)) {
      for (rs->MoveFirst(); !rs->IsEOF(); rs->MoveNext()) {
        int64_t id = 0;
        std::string sample, date;
        ReadField(*rs, 0, id);
        ReadField(*rs, 1, sample);
        ReadField(*rs, 2, date);
        stored[id] = {sample, date};
      }
    }
    conn.CloseRecordset();
  }
  for (int64_t id : candidates) {
    const auto row = stored.find(id);
    if (row == stored.end() || days.count(row->second.second) == 0) {
      ++out->astray;
      continue;
    }
    out->rowids.push_back(id);
    out->keys.push_back(RawDataKey(row->second.second, row->second.first));
  }
  return true;
}

// Deletes the rows by rowid; false (nothing deleted) when the engine refuses.
bool DeleteRows(CADOConn& conn, const std::vector<int64_t>& rowids) {
  if (rowids.empty()) return true;
  return conn.Execute("delete from Person where rowid in (" + RowidList(rowids) + ")") != 0;
}

void TellNotPurged(const std::string& why) {
  WriteLog("The oldest results are not purged: " + why);
  TellAtStartupEnd(PickText(
      "已存储超过50000个结果，但最早的结果未被删除：结果表或其日期索引已损坏。请联系维修人员修复数据库。",
      "More than 50000 results are stored, but the oldest were not removed: the results table or its date index "
      "is damaged. Call service to repair the data store.",
      "Hay más de 50000 resultados guardados, pero los más antiguos no se eliminaron: la tabla de resultados o su "
      "índice de fechas está dañado. Llame al servicio técnico para reparar la base de datos.",
      "Plus de 50000 résultats sont enregistrés, mais les plus anciens n'ont pas été supprimés : la table des "
      "résultats ou son index des dates est endommagé. Appelez le service technique pour réparer la base de données.",
      "Збережено понад 50000 результатів, але найстаріші не видалено: таблиця результатів або її індекс дат "
      "пошкоджені. Зверніться до сервісної служби, щоб відновити базу даних."));
}

}  // namespace

void SetPurgeWatch(std::function<void()> watch) { g_watch = std::move(watch); }

int PurgeOldestDay(CADOConn& conn, int& personCount, const std::string& folder) {
  RecordsetPtr& rs =
      conn.OpenRecordset("Select  SampleNo,TestDate From Person where TestDate = (Select min(TestDate) from Person) ");
  if (!conn.RecordsetOpen()) return 0;
  std::string date;
  bool haveDate = false;
  if (HasRows(*rs)) {
    rs->MoveFirst();
    haveDate = ReadField(*rs, "TestDate", date);
  }
  conn.CloseRecordset();
  if (!haveDate || date.empty()) return 0;
  // The day's rows as the table holds them, deleted by rowid.
  DayRows rows;
  if (!ReadDayRows(conn, "", date, {date}, &rows)) return 0;
  if (rows.astray > 0) {
    TellNotPurged(std::to_string(rows.astray) + " of the results the date index gives for " + date +
                  " hold another date (an index of the results is damaged)");
    return 0;
  }
  const int n = static_cast<int>(rows.rowids.size());
  if (n == 0 || !DeleteRows(conn, rows.rowids)) return 0;
  personCount -= n;
  // Raw records only of rows that are really gone.
  std::string error;
  if (!RemoveRawRecords(folder, rows.keys, &error)) WriteLog("Removing the raw records of " + date + " failed: " + error);
  return n;
}

ResultsPurge::ResultsPurge(CADOConn& conn, int& personCount) : conn_(conn), personCount_(personCount) {}

bool ResultsPurge::Step() {
  if (done_) return false;
  bool more;
  if (!counted_) more = CountRows();
  else if (!planned_) more = Plan();
  else more = RemoveNextDays();
  if (!more) done_ = true;
  return more;
}

bool ResultsPurge::CountRows() {
  counted_ = true;
  if (personCount_ <= kMaxStoredResults) return false;
  if (g_watch) g_watch();
  // The days are counted through the date index; the rows they must add up to are counted from
  // the table itself, so that an index that misses rows cannot make a day look smaller than it is
  // and take a day too many with it.
  int64_t rows = 0;
  if (!CountPersonRowsWithoutIndex(conn_, &rows)) {
    TellNotPurged("the results table cannot be read whole");
    return false;
  }
  tableRows_ = static_cast<int>(rows);
  return true;
}

bool ResultsPurge::Plan() {
  planned_ = true;
  // The oldest whole days that bring the count to the limit, as pass after pass of
  // PurgeOldestDay would take them.
  RecordsetPtr& rs =
      conn_.OpenRecordset("select TestDate, count(*) as N from Person group by TestDate order by TestDate");
  if (!conn_.RecordsetOpen()) return false;
  int remaining = tableRows_, indexed = 0;
  bool whole = true;
  if (HasRows(*rs)) {
    for (rs->MoveFirst(); !rs->IsEOF(); rs->MoveNext()) {
      std::string date;
      int n = 0;
      if (!ReadField(*rs, "N", n)) {
        whole = false;
        break;
      }
      indexed += n;
      // Rows without a date are counted, never purged.
      if (!ReadField(*rs, "TestDate", date) || date.empty() || remaining <= kMaxStoredResults) continue;
      days_.emplace_back(date, n);
      remaining -= n;
    }
  }
  conn_.CloseRecordset();
  if (!whole || indexed != tableRows_) {
    TellNotPurged("their days add up to " + std::to_string(indexed) + " results, the table holds " +
                  std::to_string(tableRows_) + " (an index of the results is damaged)");
    days_.clear();
  }
  return !days_.empty();
}

bool ResultsPurge::RemoveNextDays() {
  if (next_ >= days_.size()) return false;
  // Whole days only, so that a kill between two steps leaves no day in part.
  size_t last = next_;
  int planned = days_[next_].second;
  while (last + 1 < days_.size() && planned + days_[last + 1].second <= kRowsPerStep)
    planned += days_[++last].second;
  std::set<std::string> days;
  for (size_t i = next_; i <= last; ++i) days.insert(days_[i].first);
  DayRows rows;
  if (!ReadDayRows(conn_, next_ > 0 ? days_[next_ - 1].first : std::string(), days_[last].first, days, &rows))
    return false;
  // The days' rows as the table holds them must be the ones the index counted: a row of another
  // day among them, or fewer or more rows than counted, and the index is not the table's.
  const std::string range = days_[next_].first + (last > next_ ? " to " + days_[last].first : std::string());
  if (rows.astray > 0 || static_cast<int>(rows.rowids.size()) != planned) {
    TellNotPurged(std::to_string(rows.astray) + " of the results the date index gives for " + range +
                  " hold another date, " + std::to_string(rows.rowids.size()) + " of the " +
                  std::to_string(planned) + " counted hold theirs (an index of the results is damaged)");
    return false;
  }
  // The rows stay when the delete fails: their records too.
  if (!DeleteRows(conn_, rows.rowids)) return false;
  keys_.insert(keys_.end(), rows.keys.begin(), rows.keys.end());
  personCount_ -= static_cast<int>(rows.rowids.size());
  daysRemoved_ += static_cast<int>(last + 1 - next_);
  next_ = last + 1;
  return next_ < days_.size();
}

std::string ResultsPurge::DayRange() const {
  if (daysRemoved_ == 0) return {};
  return days_.front().first + " to " + days_[static_cast<size_t>(daysRemoved_) - 1].first;
}

std::vector<std::string> ResultsPurge::TakeKeys() { return std::move(keys_); }

int PurgeResults(CADOConn& conn, int& personCount, const std::string& folder, bool onWorker) {
  ResultsPurge purge(conn, personCount);
  while (purge.Step()) {
  }
  if (purge.days() == 0) return 0;
  // Raw records only of rows that are really gone, in one rewrite of the raw files (a store far
  // over the limit would otherwise rewrite them once a day).
  std::vector<std::string> keys = purge.TakeKeys();
  auto logFailure = [days = purge.DayRange()](bool ok, const std::string& error) {
    if (!ok) WriteLog("Removing the raw records of " + days + " failed: " + error);
  };
  if (onWorker) {
    QueueRawRemoval(folder, std::move(keys), logFailure);
  } else {
    std::string error;
    logFailure(RemoveRawRecords(folder, keys, &error), error);
  }
  return purge.days();
}

}  // namespace analyzer
