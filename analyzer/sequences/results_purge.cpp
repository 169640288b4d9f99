#include "analyzer/sequences/results_purge.h"

#include <vector>

#include "core/ado_conn.h"
#include "core/app_settings.h"
#include "core/field_read.h"
#include "core/write_log.h"

namespace analyzer {

namespace {
std::function<void()> g_watch;
}  // namespace

void SetPurgeWatch(std::function<void()> watch) { g_watch = std::move(watch); }

int PurgeOldestDay(CADOConn& conn, int& personCount, const std::string& folder) {
  RecordsetPtr& rs =
      conn.OpenRecordset("Select  SampleNo,TestDate From Person where TestDate = (Select min(TestDate) from Person) ");
  if (!conn.RecordsetOpen()) return 0;
  std::vector<std::string> samples;
  std::string date;
  bool haveDate = false;
  if (HasRows(*rs)) {
    for (rs->MoveFirst(); !rs->IsEOF(); rs->MoveNext()) {
      std::string s;
      ReadField(*rs, "SampleNo", s);
      samples.push_back(s);
      if (!haveDate) haveDate = ReadField(*rs, "TestDate", date);
    }
  }
  conn.CloseRecordset();
  const int n = static_cast<int>(samples.size());
  if (n == 0 || !haveDate) return 0;
  if (!conn.Execute("delete from Person where TestDate = '" + date + "'")) return 0;
  personCount -= n;
  // Raw records only of rows that are really gone.
  std::vector<std::string> keys;
  for (const std::string& s : samples) keys.push_back(RawDataKey(date, s));
  std::string error;
  if (!RemoveRawRecords(folder, keys, &error)) WriteLog("Removing the raw records of " + date + " failed: " + error);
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
  RecordsetPtr& rs = conn_.OpenRecordset("select count(*) as N from Person not indexed");
  const bool read = conn_.RecordsetOpen() && HasRows(*rs) && ReadField(*rs, "N", tableRows_);
  conn_.CloseRecordset();
  if (!read) {
    WriteLog("The oldest results are not purged: the results table cannot be read whole");
    return false;
  }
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
    WriteLog("The oldest results are not purged: their days add up to " + std::to_string(indexed) +
             " results, the table holds " + std::to_string(tableRows_) + " (an index of the results is damaged)");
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
  std::string where = " where TestDate <= '" + SqlSafeText(days_[last].first) + "'";
  if (next_ > 0) where += " and TestDate > '" + SqlSafeText(days_[next_ - 1].first) + "'";
  int rows = 0;
  {
    RecordsetPtr& rs = conn_.OpenRecordset("select SampleNo, TestDate from Person" + where);
    if (!conn_.RecordsetOpen()) return false;
    if (HasRows(*rs)) {
      for (rs->MoveFirst(); !rs->IsEOF(); rs->MoveNext()) {
        std::string sample, date;
        ReadField(*rs, "SampleNo", sample);
        ReadField(*rs, "TestDate", date);
        keys_.push_back(RawDataKey(date, sample));
        ++rows;
      }
    }
    conn_.CloseRecordset();
  }
  if (rows > 0 && !conn_.Execute("delete from Person" + where)) {
    // The rows stay: their records too.
    keys_.resize(keys_.size() - static_cast<size_t>(rows));
    return false;
  }
  personCount_ -= rows;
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
