#pragma once
// The earlier result's raw record while a retest is saved. A retest (the sample counted again on
// the same day under its number) replaces the sample's record in TD.dat in place, before its row
// is written; until the row is written the stored result is still the earlier one, and a cut in
// between would leave it drawn (history, reprint, re-adjustment) with the new count's histograms.
// So the earlier record is first kept in the data store (RetestEarlier, core/result_delivery.h),
// committed before the record is written over, and:
//  - the retest's row written: its entry is removed by the statement that writes the row (one
//    unit: the row is the retest's exactly when the entry is gone);
//  - the row refused: the earlier record is put back, then its entry removed; a put-back that
//    fails is told, and the entry stays for the next start to try again;
//  - the program cut off in between: the next start puts the record back while the sample's row
//    is still the earlier result (its test time), and removes the entry when the row is the
//    retest's. Where it cannot tell which (both stamped at the same second), cannot put the
//    record back or cannot read the entry (damaged), it names the earlier result as affected.
// The record is kept as 5120 hex digits (its 2560 bytes).
#include <string>
#include <vector>

#include "measurement/histograms.h"

class CADOConn;

namespace measurement {

struct RetestEarlier {
  std::string sampleNo;     // "%d" of the sample number
  std::string testDate;     // "YYYY-MM-DD"
  std::string earlierTime;  // the stored result's TestTime ("HH:MM:SS") when the retest began
  std::string retestTime;   // the retest's TestTime
  HistogramBuffers record;  // the earlier result's raw record
};

// Keeps `*e` in the store, before the retest's record goes in place of the earlier one. An
// entry of the sample already there whose earlier time is still the row's (its put-back failed
// before) keeps its record, the true one: only its retest time is changed, and *e is given that
// record. False with the reason in *error: nothing may then be written over the record.
bool KeepEarlierRecord(CADOConn& conn, RetestEarlier* e, std::string* error = nullptr);
// The statement that removes the sample's entry (written with the retest's row).
std::string DropEarlierRecordSql(const std::string& sampleNo, const std::string& testDate);
// Removes the sample's entry.
bool DropEarlierRecord(CADOConn& conn, const std::string& sampleNo, const std::string& testDate,
                       std::string* error = nullptr);
// Writes the entry's record back in place of the sample's record.
bool PutBackEarlierRecord(const std::string& folder, const RetestEarlier& e, std::string* error = nullptr);

// The stored result's test time of the sample on the day; false when it has no row (or the
// store could not be asked: `asked` false).
bool StoredTestTime(CADOConn& conn, const std::string& sampleNo, const std::string& testDate, std::string* time,
                    bool* asked = nullptr);

// "Sample 12 (2026-12-09 07:40:00): its stored histograms could not be put back ..." in the
// language.
std::string EarlierRecordNotPutBackText(const RetestEarlier& e, int language);

// The start-up's part, before anything reads the raw files or counts: settles every entry kept
// in the store as said above (the raw files in `folder`). Returns what the operator is told (each also in the system log
// and the log); entries the store could not be asked about stay for the next start.
std::vector<std::string> SettleRetestKeep(CADOConn& conn, const std::string& folder, int language);

}  // namespace measurement
