#pragma once
// Keeping the results table at 50000 rows: at start-up whole days of the oldest results are
// removed, with their raw-data records in TD.dat and TDI.dat (rewritten as
// analyzer/raw_test_data_rewrite.h describes, so the two files always form a matching pair).
#include <functional>
#include <string>
#include <vector>

#include "analyzer/raw_rewrite_queue.h"
#include "analyzer/raw_test_data_rewrite.h"

class CADOConn;

namespace analyzer {

inline constexpr int kMaxStoredResults = 50000;

// One pass: removes the Person rows of the oldest test date, then their raw records. Returns
// the rows removed (personCount is lowered by as many); 0 when nothing could be removed (an
// empty table, a failed query or delete), which ends the caller's loop. A failed rewrite of the
// raw files is written to the log; the old pair then stays.
int PurgeOldestDay(CADOConn& conn, int& personCount, const std::string& folder);
// While personCount is above the limit: removes the oldest whole days that bring it to the limit
// (the days pass after pass of PurgeOldestDay would remove), about a thousand rows of whole days
// per delete (ResultsPurge), and one rewrite of the raw files. Returns the days removed; 0 when
// nothing was over the limit or could be removed.
// `onWorker` queues the rewrite on the raw files' worker (analyzer/raw_rewrite_queue.h) and the
// call returns once the rows are gone (a full store's rewrite copies and flushes a hundred
// megabytes): the rewrite holds the raw files' lock throughout, so a reader or writer of the
// pair meanwhile waits for the new pair, and until it starts they find the old one, whose extra
// records belong to no row. The start-up screen runs the purge through StartupSweep instead.
int PurgeResults(CADOConn& conn, int& personCount, const std::string& folder, bool onWorker = false);

// The removal of PurgeResults in steps, so that a screen running it draws between them: the
// first step counts the table's rows without an index, the second finds the days (and removes
// nothing unless they add up to that count), each further one removes the rows of the next whole days, about
// kRowsPerStep rows (a day with more alone), in one delete by rowid: the rows the date index gives
// are read back from the table, and only when each holds one of those days and they are as many
// as counted are they deleted; else nothing more is removed. What stops the purge on a damaged
// table or index is told to the operator at the start-up's end (core/startup_notices.h). The steps are small because each
// delete's commit is flushed to the disk on the calling thread, and the flush takes the longer
// the more it has to write. The raw records are left to the caller: TakeKeys gives the keys of
// every row removed.
class ResultsPurge {
 public:
  static constexpr int kRowsPerStep = 1024;
  ResultsPurge(CADOConn& conn, int& personCount);
  // Does the next step; false once nothing is left to do (or a query or delete failed).
  bool Step();
  int days() const { return daysRemoved_; }
  // "<first day> to <last day>" of the days removed.
  std::string DayRange() const;
  std::vector<std::string> TakeKeys();

 private:
  bool CountRows();
  bool Plan();
  bool RemoveNextDays();
  CADOConn& conn_;
  int& personCount_;
  bool counted_ = false, planned_ = false, done_ = false;
  int tableRows_ = 0;  // the table's rows, counted without an index
  std::vector<std::pair<std::string, int>> days_;  // the days to remove and their rows
  size_t next_ = 0;                                // the next of days_ to remove
  int daysRemoved_ = 0;
  std::vector<std::string> keys_;
};

// Called on the purging thread as PurgeResults begins removing (personCount over the limit),
// before anything is removed: what tests watch the screens through. Empty removes it.
void SetPurgeWatch(std::function<void()> watch);

}  // namespace analyzer
