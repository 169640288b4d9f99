#pragma once
// A backup folder without a manifest (written before backups named their set, or whose manifest
// was lost) says nothing of which files were written together. Its raw-data files hold, per
// record, only the sample's key (test date and sample number) and the three histograms: no time
// and nothing else of the count. A result's row and a raw record of another count (or another
// blood) of the same key are told apart by what the histograms give and the row stores: the
// divider lines the algorithm library finds (WMARKER2 and WMARKER3 for WBC, PMARKER2 for PLT)
// unless the operator moved them later, and the values no calibration factor or HGB reading
// moves (the WBC fractions, RDW-CV, RDW-SD, PDW, P-LCR), computed as the count computed them:
// with the row's blood mode and the store's count time, rounded to the decimals the row was
// stored with. Many bloods share their lines; few share all of these. A count kept for a later
// computation (the library could not be used) holds no values yet: its record is compared bin
// for bin with the mean of its own counts 1 and 2, which its kept inputs hold.
//
// The check reads only and touches nothing of the screens or the program's settings: it may
// run on any thread. The caller refuses a mismatch (and a damaged record) and asks the operator
// about a set that cannot be checked.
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
  KeptWithoutCounts,  // all else agrees, but counts kept for later by an earlier program hold no
                      // counts to compare their records with (see keptUnchecked)
};

struct UnlistedSetCheck {
  UnlistedSetVerdict verdict = UnlistedSetVerdict::Consistent;
  UncheckedReason unchecked = UncheckedReason::None;
  int results = 0;   // result rows (with a count)
  int compared = 0;  // results whose lines and values were compared with their raw record's
  int agreeing = 0;
  std::vector<std::string> differing;  // "YYYY-MM-DD <sample number>" of those that disagree
  std::vector<std::string> damaged;    // those whose record holds bins that are no counts
  int keptAgreeing = 0;                // counts kept for later whose record is their counts' mean
  std::vector<std::string> keptUnchecked;  // counts kept for later without their counts
  std::string why;  // the reason of a mismatch or of a failure to read, for the failure list
  bool readFailed = false;  // a file could not be read: refused like a mismatch
};

// Compares every result row of the store at `storePath` with its raw record in `indexPath`
// (TDI.dat) and `dataPath` (TD.dat). Expects the keys checked already (ResultsHaveTheirRecords:
// each result has exactly one record); a result without a record is not compared here. A
// record whose bins are no counts (not a number, negative, beyond any count) is damaged, and a
// kept count whose record is not its counts' mean holds another count's record: either makes
// the set a Mismatch naming them, also when nothing else could be compared.
UnlistedSetCheck CheckRecordsAgainstRows(const std::string& storePath, const std::string& indexPath,
                                         const std::string& dataPath);

// The question put to the operator before a set that cannot be checked is restored, in the
// language `language` (0 Chinese ... 4 Ukrainian).
std::string UncheckedRestoreQuestion(const UnlistedSetCheck& check, int language);
