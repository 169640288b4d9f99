#pragma once
// Raw records that no result row refers to any more. A delete or a purge removes the rows first
// and then rewrites the raw files without their records (on a worker, after the rows are gone);
// a kill or a power cut before that rewrite committed leaves the records behind, and a count
// cut off between its raw record and its row leaves one. The start-up finds them by comparing
// the index with the rows' keys, and rewrites the files without them.
//
// A record is taken for one of no row only when the table itself proves it: the rows' keys are
// read from the table without any of its indexes (an index that misses rows would make their
// records look like orphans), and their number must equal the table's row count, also read
// without an index. When it does not, nothing is taken and the log says why.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "analyzer/raw_test_data.h"

class CADOConn;

namespace analyzer {

// The pass in pieces of bounded work, so that a screen running it draws between them: the
// table's rows a page at a time, then its row count, then the index file a page at a time, as
// far as it reached when its first page was read. Memory: one 32-byte entry per row and one per
// orphan, and one page of the index. Only before any count can start: a count writes its record
// before its row, and a record written during the pass would be taken for one of no row.
class RawOrphanPass {
 public:
  // Rows and index records read per step.
  static constexpr int kRowsPerStep = 4096;
  static constexpr size_t kIndexRecordsPerStep = 16384;

  RawOrphanPass(CADOConn& conn, std::string folder);

  // Does the next piece; false once the pass has concluded (then proven() and TakeOrphans() hold).
  bool Step();
  // The table was read whole without an index and the index file whole: TakeOrphans() gives
  // all the records no row names.
  bool proven() const { return state_ == State::Proven; }
  // Why nothing can be taken (for the log); empty while proven or still running.
  const std::string& why() const { return why_; }
  // The keys of the records no row names, in the index file's order, once proven.
  std::vector<std::string> TakeOrphans();

 private:
  using Key = std::array<unsigned char, kRawIndexRecordSize>;
  enum class State { Rows, Count, Index, Proven, Failed };
  void ReadRows();
  void CountRows();
  void ReadIndex();
  void Fail(std::string why);

  CADOConn& conn_;
  std::string folder_;
  State state_ = State::Rows;
  std::string why_;
  int64_t lastRowid_ = 0;
  long rowsRead_ = 0;
  std::vector<Key> named_;  // every row's key, sorted once the rows are read
  uint64_t replacements_ = 0;  // the pair's replacements when the index was begun
  size_t indexAt_ = 0;         // the next index record to read
  size_t indexEnd_ = 0;        // the complete records when the first page was read
  std::vector<Key> orphans_;
};

// At start-up, after RecoverRawRewrite and before any count can start (a count writes its record
// before its row): the whole pass at once, and the records it finds removed here. Returns how
// many were removed; 0 also when the table could not prove them (nothing is removed then, the
// log says why) or the rewrite failed (written to the log; the old pair stays, for the next
// start). Any thread, with a connection of its own.
int RemoveOrphanRawRecords(CADOConn& conn, const std::string& folder);

// Writes what a concluded pass found to the log: the records removed, or why none is looked for.
void LogOrphanRemoval(const RawOrphanPass& pass, const std::vector<std::string>& orphans, int removed);
// "N raw records of no result (<first key> ... <last key>)" for the log.
std::string OrphansText(size_t count, const std::vector<std::string>& keys);

}  // namespace analyzer
