#pragma once
// Removing stored results: their Person rows and their raw-data records.
#include <string>
#include <vector>

class CADOConn;

namespace history {

// A stored result is addressed by its sample number and test date together.
struct ResultKey {
  std::string sampleNo, testDate;
};

struct DeleteOutcome {
  bool rowsDeleted = false;  // the rows went (all of them, in one transaction)
  bool rawRewritten = false; // the raw-data files no longer hold their records
  std::string error;         // why not, for the operator
};

// The delete of the rows of `keys` as one statement: the engine compiles it, and the delete
// trigger it runs for each row, once however many results go (each statement of its own took
// its own compilation of the trigger). At most a few hundred keys (a page of the browser): the
// engine limits the depth of a condition.
std::string DeletePersonRowsSql(const std::vector<ResultKey>& keys);
// Deletes the rows of `keys` in one transaction (all or none); the raw records are left.
DeleteOutcome DeleteResultRows(CADOConn& conn, const std::vector<ResultKey>& keys);
// The raw-data keys of those results (results without a key have no raw record).
std::vector<std::string> RawKeysOf(const std::vector<ResultKey>& keys);

// Deletes the rows of `keys` in one transaction (all or none), then rewrites TD.dat and TDI.dat
// of `folder` without the records of those keys (whole keys; the files are replaced only once
// the new pair is complete). When the rows could not be deleted the files are left alone.
DeleteOutcome DeleteResults(CADOConn& conn, const std::string& folder, const std::vector<ResultKey>& keys);

// What the operator is told when the rows went but the raw-data files could not be rewritten
// (the system's own reason goes to the log).
std::string RawDeleteFailedText(int language);
// What heads a refusal of the store, in `language`: the selected results (all results) were not
// deleted; sample `oldNo` was not renumbered `newNo`.
std::string ResultsNotDeletedText(int language);
std::string AllResultsNotDeletedText(int language);
std::string NotRenumberedText(const std::string& oldNo, const std::string& newNo, int language);

enum class RenumberOutcome {
  Done,
  Failed,      // the record could not be written or the row not updated: the row is unchanged
  DiskSilent,  // the raw files stayed busy for kRawScreenWaitMs (the disk does not answer): nothing changed
  RawFileHeld, // another program holds a raw data file (*error is its path): nothing changed
};

// Gives a stored result of `testDate` the sample number `newNo` by running `rowUpdateSql` (the
// update of its row from `oldNo`); called on the screen's thread. The raw record is written
// under the new number first and the old one is queued for removal last (analyzer/
// raw_rewrite_queue.h), so a cut-off at any step leaves the row with its own histograms. A row
// of patient data alone under the new number (no result) is deleted in one transaction with the
// row's move, once the record is written: a refusal leaves both rows as they were. A result
// without a raw record is renumbered alone. *error says why when it is not Done; a refusal of
// the store is also told (naming the sample).
RenumberOutcome RenumberResult(CADOConn& conn, const std::string& folder, const std::string& testDate,
                               const std::string& oldNo, const std::string& newNo, const std::string& rowUpdateSql,
                               std::string* error = nullptr);

// Deletes every row of Person with its delivery row (kDeleteAllResultsSql), then replaces the two
// raw-data files by empty ones (the index first, so a cut-off never leaves an index record without
// its data).
DeleteOutcome DeleteAllResults(CADOConn& conn, const std::string& folder);

}  // namespace history
