#pragma once
// The raw test data kept beside the program: TD.dat holds one 2560-byte record per sample (the
// final WBC, RBC and PLT histograms as little-endian floats, at 0, 1024 and 2048) and TDI.dat one
// 32-byte index record per data record (the sample's key, zero-padded). Record n of both files
// is the same sample. This layer knows the files and records as bytes; the histograms are the
// measurement's.
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "platform/sys/timed_lock.h"

namespace analyzer {

inline constexpr const char* kRawDataFile = "TD.dat";
inline constexpr const char* kRawIndexFile = "TDI.dat";
// A rewrite of the pair (analyzer/raw_test_data_rewrite.h) writes these, then the marker.
inline constexpr const char* kRawDataTemp = "TDTemp.dat";
inline constexpr const char* kRawIndexTemp = "TDITemp.dat";
inline constexpr const char* kRawCommitMarker = "TDCommit.dat";
inline constexpr size_t kRawDataRecordSize = 2560;
inline constexpr size_t kRawIndexRecordSize = 32;
inline constexpr size_t kRawKeyMax = 16;

// The key of a sample: the eight date digits of "YYYY-MM-DD" and the sample number (the integer
// value of the text) as "%2d". Sample 7 of 2026-12-09: "20261209 7". Empty when the date text
// is not of that form or the key would not fit in 16 characters.
std::string RawDataKey(const std::string& testDate, const std::string& sampleNo);

// True when the index record holds exactly this key (the byte after it is 0).
bool IndexRecordMatches(const unsigned char* record, const std::string& key);
// The key an index record holds: its text up to the first zero byte (all 32 bytes when none).
std::string IndexRecordKey(const unsigned char* record);

// The position of a key among the complete index records of TDI.dat (the whole 32-byte record
// must be the key followed by zeros), or -1.
long FindRawIndex(const std::string& indexPath, const std::string& key);

// Held by every writer and rewrite of the pair, so none sees another's half-done work. A rewrite
// holds it while it copies the whole pair, and any holder while the disk does not answer: the
// screen's thread never waits for it longer than kRawScreenWaitMs (WriteRawRecordWithin), and
// the readers do not take it (ReadRawRecordWithin).
sys::RecursiveTimedLock& RawFilesLock();

// The longest the screen's thread waits for the raw files; then the operation is refused and the
// operator told that the program's disk does not answer, nothing changed.
inline constexpr int64_t kRawScreenWaitMs = 3000;

// Marks, under RawFilesLock, a change of the files that are the pair now: their renames, their
// replacement, a record overwritten in place. A reader that found one under way, or saw one
// begin or end while it read, reads again. Appends need none: the data record is written before
// its index record. Nested marks count as one.
class RawPairChange {
 public:
  RawPairChange();
  ~RawPairChange();
  RawPairChange(const RawPairChange&) = delete;
  RawPairChange& operator=(const RawPairChange&) = delete;
};

// The writer remembers where each key of the index sits, and reads only the records added
// since its last write. Whatever replaces or rewrites the pair (a delete's rewrite, emptying it,
// a restore) calls this first, so the writer reads the index whole again.
void NoteRawPairReplaced();
// How many times the pair was replaced so far: a reader that reads the pair in pieces, letting
// go of RawFilesLock between them, sees by it whether the pair it began with is still the pair.
uint64_t RawPairReplacements();

// The two files that hold the pair now. Normally TDI.dat and TD.dat; while a rewrite's commit
// marker stands, each is its temporary file until that has been renamed (the index goes
// first), so a rewrite interrupted after its commit is already the pair.
struct RawPairPaths {
  std::string index, data;
  bool committedRewrite = false;  // a committed rewrite's renames are not finished
};
RawPairPaths CurrentRawPair(const std::string& folder);

enum class RawWrite {
  Written,      // a new record was added or the sample's record replaced
  BadKey,       // no key could be made
  IndexFailed,  // TDI.dat could not be opened, read or written
  DataFailed,   // TD.dat could not be opened or written
  Busy,         // the raw files stayed locked past the wait (WriteRawRecordWithin): nothing written
  InUse,        // another program holds one of the files (RawPairHeldHere; the error is its path):
                // nothing written
};

// Whether the files of the pair (and the store) are this program's to write: it holds their
// locks, taking them on a file it finds unlocked (one it made just now, or one made since its
// start). False, with *heldFile the path of the file, when another program holds one (a program
// of another folder whose raw files are links to these, which made them first). The writer of a
// record and the rewrites of the pair (the removal of deleted results' records, emptying it) ask
// before they change anything. A restore and the finishing of a committed rewrite do not: they
// rename files over this folder's own names, and the locks then move to the files now there.
bool RawPairHeldHere(std::string* heldFile);

// Writes the sample's data record into the files of `folder` (ending in '/'): first the renames
// of a committed rewrite are finished (when they still fail, the record goes into the pair as
// CurrentRawPair finds it, which the renames later put in place); then in place when the
// key is indexed, else as record n = the number of complete index records. The data record is
// written (and flushed to the disk) at n x 2560 before its index record is written at n x 32, so
// an interruption never leaves an index record without its data; a TD.dat shorter than n
// records is padded with zero records first, and an incomplete index tail is overwritten.
RawWrite WriteRawRecord(const std::string& folder, const std::string& key, const uint8_t record[kRawDataRecordSize],
                        std::string* error = nullptr);
// The same from the screen's thread: Busy, with nothing written, when another holder keeps the
// raw files locked for longer than `waitMs`.
RawWrite WriteRawRecordWithin(const std::string& folder, const std::string& key,
                              const uint8_t record[kRawDataRecordSize], int64_t waitMs, std::string* error = nullptr);

// The keys of deleted results whose records a queued rewrite is still to remove
// (analyzer/raw_rewrite_queue.h), by folder. A record written under one of them belongs to a
// live result again: WriteRawRecord takes the key out. The rewrite takes the keys holding
// RawFilesLock, so no writer comes between.
void AddKeysToRemove(const std::string& folder, const std::vector<std::string>& keys);
std::vector<std::string> TakeKeysToRemove(const std::string& folder);

enum class RawRead {
  Found,
  Missing,     // the key is not indexed, or its record (or the files) are not there
  Busy,        // a change of the pair stayed under way past the wait: nothing is known
  Unreadable,  // the files are there but could not be opened or read: nothing is known
};

// Reads the data record of a key from the pair as CurrentRawPair finds it, without the lock: a
// rewrite copying the pair into its temporary files leaves the pair as it is, so a reader is
// answered from it meanwhile (a deleted result's record is still there until the renames; no
// row asks for it). A change under way (RawPairChange) is waited for at most `waitMs`.
RawRead ReadRawRecordWithin(const std::string& folder, const std::string& key, uint8_t out[kRawDataRecordSize],
                            int64_t waitMs);
// The same for a worker, which waits for a change under way as long as it takes; false when
// the key is not indexed, its record is missing or the files cannot be read.
bool ReadRawRecord(const std::string& folder, const std::string& key, uint8_t out[kRawDataRecordSize]);

// The data record of a key as the writer finds it, for a worker about to write the key's record
// (a retest's save reads the earlier result's first): under RawFilesLock, waited for as long as
// it takes, through the positions the writer keeps of the index records. The index is read whole
// once and then only the records added since, whole again when it is another file, was changed
// beside this program (cut short, changed in place, its last known record another) or the pair
// was replaced (NoteRawPairReplaced: a delete's rewrite, a restore), so a save does not read the
// whole index of a full store each time.
RawRead ReadRawRecordAsWriter(const std::string& folder, const std::string& key, uint8_t out[kRawDataRecordSize]);

}  // namespace analyzer
