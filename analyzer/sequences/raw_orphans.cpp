/*
 * Finds raw index records whose key no result row names, in bounded steps. It reads the Person
 * rows' keys page by page, then checks their number against the table's count. It then reads the
 * index file page by page, holding the raw files' lock. Any read failure, count mismatch or file
 * replacement ends the pass as Failed with a reason. RemoveOrphanRawRecords runs all the steps at
 * once and removes what a proven pass found.
 */
#include "analyzer/sequences/raw_orphans.h"

#include <fcntl.h>

#include <algorithm>
#include <cstring>
#include <mutex>

#include "analyzer/raw_test_data_rewrite.h"
#include "core/ado_conn.h"
#include "core/field_read.h"
#include "core/person_row.h"
#include "core/write_log.h"
#include "platform/sys/file_io.h"
#include "platform/sys/file_ops.h"
#include "platform/sys/timed_lock.h"

namespace analyzer {

RawOrphanPass::RawOrphanPass(CADOConn& conn, std::string folder) : conn_(conn), folder_(std::move(folder)) {}

// Both vectors are released, so a failed pass holds no memory; why_ is what LogOrphanRemoval
// writes.
void RawOrphanPass::Fail(std::string why) {
  state_ = State::Failed;
  why_ = std::move(why);
  named_ = {};
  orphans_ = {};
}

// One piece of work per call; once Proven or Failed, further calls do nothing and return false.
bool RawOrphanPass::Step() {
  switch (state_) {
    case State::Rows: ReadRows(); break;
    case State::Count: CountRows(); break;
    case State::Index: ReadIndex(); break;
    case State::Proven:
    case State::Failed: break;
  }
  return state_ != State::Proven && state_ != State::Failed;
}

// Each page continues after lastRowid_, which ReadField updates from every row read, so rows are
// paged by rowid without an offset.
void RawOrphanPass::ReadRows() {
  // In the table's own order, without any index: an index that misses rows would hide them.
  RecordsetPtr& rs = conn_.OpenRecordset(
      "select rowid, SampleNo, TestDate from Person not indexed where rowid > " + std::to_string(lastRowid_) +
      " order by rowid limit " + std::to_string(kRowsPerStep));
  if (!conn_.RecordsetOpen()) return Fail("the results could not be read");
  int got = 0;
  if (HasRows(*rs)) {
    for (rs->MoveFirst(); !rs->IsEOF(); rs->MoveNext()) {
      std::string sample, date;
      ReadField(*rs, 0, lastRowid_);
      ReadField(*rs, 1, sample);
      ReadField(*rs, 2, date);
      ++got;
      // A row with no key names no record.
      const std::string key = RawDataKey(date, sample);
      if (key.empty()) continue;
      Key k{};
      std::memcpy(k.data(), key.data(), key.size());
      named_.push_back(k);
    }
  }
  conn_.CloseRecordset();
  rowsRead_ += got;
  // A full page may have more behind it; a shorter one, even 0, ends the rows. For 8192 rows the
  // pages hold 4096, 4096 and then 0.
  if (got == kRowsPerStep) return;
  // Sorted and without duplicates, so ReadIndex can use binary_search; rows sharing a key leave
  // one entry.
  std::sort(named_.begin(), named_.end());
  named_.erase(std::unique(named_.begin(), named_.end()), named_.end());
  named_.shrink_to_fit();
  state_ = State::Count;
}

void RawOrphanPass::CountRows() {
  int64_t count = 0;
  if (!CountPersonRowsWithoutIndex(conn_, &count)) return Fail("the results could not be counted");
  // rowsRead_ includes rows whose key was empty, so it is comparable with the table's full count.
  if (count != rowsRead_)
    return Fail(std::to_string(rowsRead_) + " of the " + std::to_string(count) + " results could be read");
  // The counter is kept so ReadIndex can tell whether the pair was replaced between its pages.
  replacements_ = RawPairReplacements();
  state_ = State::Index;
}

void RawOrphanPass::ReadIndex() {
  // The lock keeps a rewrite out during this page; the counter check covers the time between
  // pages.
  std::lock_guard<sys::RecursiveTimedLock> lock(RawFilesLock());
  // The pair replaced between two pages (a rewrite): its records are not the ones compared.
  if (RawPairReplacements() != replacements_) return Fail("the raw files were replaced while they were read");
  const RawPairPaths pair = CurrentRawPair(folder_);
  // With no index file there are no records, so the pass is proven with no orphans.
  if (!sys::FileExists(pair.index)) {
    state_ = State::Proven;
    return;
  }
  sys::File index;
  off_t size = 0;
  if (!index.Open(pair.index, O_RDONLY) || !index.Size(&size))
    return Fail("the raw index could not be read: " + index.ErrorText());
  // Complete records only: a torn tail names nothing.
  if (indexAt_ == 0) indexEnd_ = static_cast<size_t>(size) / kRawIndexRecordSize;
  // If the file shrank since, only the records it still has are read.
  const size_t records = std::min(indexEnd_, static_cast<size_t>(size) / kRawIndexRecordSize);
  const size_t n = indexAt_ < records ? std::min(kIndexRecordsPerStep, records - indexAt_) : 0;
  std::vector<unsigned char> page(n * kRawIndexRecordSize);
  if (n > 0 && !index.ReadAt(page.data(), page.size(), static_cast<off_t>(indexAt_ * kRawIndexRecordSize)))
    return Fail("the raw index could not be read: " + index.ErrorText());
  for (size_t i = 0; i < n; ++i) {
    // The record's key as the rewrite reads it: its text up to the first zero byte.
    const std::string key = IndexRecordKey(page.data() + i * kRawIndexRecordSize);
    // A key that fills the whole record has no zero byte within it and is skipped.
    if (key.empty() || key.size() >= kRawIndexRecordSize) continue;
    Key k{};
    std::memcpy(k.data(), key.data(), key.size());
    if (!std::binary_search(named_.begin(), named_.end(), k)) orphans_.push_back(k);
  }
  indexAt_ += n;
  if (indexAt_ < records) return;
  state_ = State::Proven;
  // The rows' keys are no longer needed; the orphans stay until TakeOrphans.
  named_ = {};
}

// Each Key was zero-filled before its shorter text was copied in, so reading it as a C string
// gives the key. The orphans are handed over once.
std::vector<std::string> RawOrphanPass::TakeOrphans() {
  std::vector<std::string> keys;
  keys.reserve(orphans_.size());
  for (const Key& k : orphans_) keys.emplace_back(reinterpret_cast<const char*>(k.data()));
  orphans_ = {};
  return keys;
}

// A pass that was not proven logs only its reason; a proven one with no orphans logs nothing.
void LogOrphanRemoval(const RawOrphanPass& pass, const std::vector<std::string>& orphans, int removed) {
  if (!pass.proven()) {
    WriteLog("Raw records of no result are not looked for: " + pass.why());
    return;
  }
  if (orphans.empty()) return;
  WriteLog("Removed " + OrphansText(static_cast<size_t>(removed), orphans));
}

// For count 3 and keys a, b, c this gives "3 raw records of no result (a ... c)"; a single key
// gives "(a)".
std::string OrphansText(size_t count, const std::vector<std::string>& keys) {
  std::string text = std::to_string(count) + " raw records of no result";
  if (!keys.empty()) text += " (" + keys.front() + (keys.size() > 1 ? " ... " + keys.back() : std::string()) + ")";
  return text;
}

// All steps run without drawing in between; a caller that must keep a screen responsive steps a
// RawOrphanPass itself.
int RemoveOrphanRawRecords(CADOConn& conn, const std::string& folder) {
  RawOrphanPass pass(conn, folder);
  while (pass.Step()) {
  }
  std::vector<std::string> orphans = pass.TakeOrphans();
  if (!pass.proven() || orphans.empty()) {
    LogOrphanRemoval(pass, orphans, 0);
    return 0;
  }
  std::string error;
  int removed = 0;
  // On failure the count found is logged and 0 returned; LogOrphanRemoval is not called.
  if (!RemoveRawRecords(folder, orphans, &error, &removed)) {
    WriteLog("Removing " + std::to_string(orphans.size()) + " raw records of no result failed: " + error);
    return 0;
  }
  LogOrphanRemoval(pass, orphans, removed);
  return removed;
}

}  // namespace analyzer
