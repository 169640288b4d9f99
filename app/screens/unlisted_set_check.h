#pragma once
// A backup folder without a manifest (written before backups named their set, or whose manifest
// was lost) says nothing of which files were written together. Its raw-data files hold, per
// record, only the sample's key (test date and sample number) and the three histograms: no time
// and nothing else of the count. A result's row and a raw record of another count (or another
// blood) of the same key are told apart by what the histograms alone give and the row stores:
// the divider lines the algorithm library finds (WMARKER2 and WMARKER3 for WBC, PMARKER2 for
// PLT) unless the operator moved them later, and the values no calibration factor, blood mode or
// count time moves (the WBC fractions, RDW-CV, RDW-SD, PDW, P-LCR). Many bloods share their
// lines; few share all of these.
//
// The check reads only and touches nothing of the screens: it may run on any thread. The caller
// refuses a mismatch (and a damaged record) and asks the operator about a set that cannot be
// checked.
#include <string>
#include <vector>

enum class UnlistedSetVerdict {
  Consistent,    // every result whose lines could be compared has the lines of its raw record
  Mismatch,      // some do and some do not (records of other counts sit under their keys), or a
                 // record is damaged
  Unverifiable,  // nothing could be compared, or nothing agrees (see UncheckedReason)
};

enum class UncheckedReason {
  None,
  LibraryMissing,  // the algorithm library cannot be loaded: no lines can be found
  NoLinesStored,   // no result holds lines or values of its count (moved or entered by the
                   // operator, not computed, or stored by a program that kept none)
  NoLineAgrees,    // no result's lines and values are those of its raw record: another library
                   // version computed them, or every record belongs to another count
};

struct UnlistedSetCheck {
  UnlistedSetVerdict verdict = UnlistedSetVerdict::Consistent;
  UncheckedReason unchecked = UncheckedReason::None;
  int results = 0;   // result rows (with a count)
  int compared = 0;  // results whose lines and values were compared with their raw record's
  int agreeing = 0;
  std::vector<std::string> differing;  // "YYYY-MM-DD <sample number>" of those that disagree
  std::vector<std::string> damaged;    // those whose record holds bins that are no counts
  std::string why;  // the reason of a mismatch or of a failure to read, for the failure list
  bool readFailed = false;  // a file could not be read: refused like a mismatch
};

// Compares every result row of the store at `storePath` with its raw record in `indexPath`
// (TDI.dat) and `dataPath` (TD.dat). Expects the keys checked already (ResultsHaveTheirRecords:
// each result has exactly one record); a result without a record is not compared here. A
// record whose bins are no counts (not a number, negative, beyond any count) is damaged: the
// set is a Mismatch naming it, also when nothing could be compared.
UnlistedSetCheck CheckRecordsAgainstRows(const std::string& storePath, const std::string& indexPath,
                                         const std::string& dataPath);

// The question put to the operator before a set that cannot be checked is restored, in the
// language `language` (0 Chinese ... 4 Ukrainian).
std::string UncheckedRestoreQuestion(const UnlistedSetCheck& check, int language);
