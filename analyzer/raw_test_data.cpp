#include "analyzer/raw_test_data.h"

#include "analyzer/raw_test_data_rewrite.h"
#include "core/app_startup.h"
#include "platform/sys/file_io.h"
#include "platform/sys/path_map.h"
#include "platform/sys/timed_lock.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <set>
#include <unordered_map>
#include <vector>

namespace analyzer {
namespace {

bool IsDigits(const std::string& s, size_t from, size_t n) {
  for (size_t i = from; i < from + n; ++i)
    if (i >= s.size() || s[i] < '0' || s[i] > '9') return false;
  return true;
}

void IndexRecordOf(const std::string& key, uint8_t out[kRawIndexRecordSize]) {
  std::memset(out, 0, kRawIndexRecordSize);
  std::memcpy(out, key.data(), key.size());
}

// Reads index records [from, to) of `file` in blocks (a full store holds 50,000 of them) and
// hands each to `take` with its position; `take` returns true to stop. -2 on a read error, else
// the position it stopped at or -1.
template <class Take>
long ScanIndex(sys::File& file, long from, long to, Take take) {
  constexpr long kBlockRecords = 2048;
  std::vector<uint8_t> block(static_cast<size_t>(kBlockRecords) * kRawIndexRecordSize);
  for (long first = from; first < to; first += kBlockRecords) {
    const long count = std::min(kBlockRecords, to - first);
    if (!file.ReadAt(block.data(), static_cast<size_t>(count) * kRawIndexRecordSize,
                     static_cast<off_t>(first) * kRawIndexRecordSize))
      return -2;
    for (long i = 0; i < count; ++i)
      if (take(block.data() + i * kRawIndexRecordSize, first + i)) return first + i;
  }
  return -1;
}

long FindIn(sys::File& file, const std::string& key, long* completeRecords) {
  off_t size = 0;
  if (!file.Size(&size)) return -2;
  const long n = static_cast<long>(size / kRawIndexRecordSize);
  if (completeRecords) *completeRecords = n;
  uint8_t want[kRawIndexRecordSize];
  IndexRecordOf(key, want);
  return ScanIndex(file, 0, n, [&](const uint8_t* rec, long) { return std::memcmp(rec, want, kRawIndexRecordSize) == 0; });
}

std::atomic<uint64_t> g_pairReplacements{0};

// Where each complete record of the index file last written sits, so that adding a sample's
// record reads only the records added since (none, when this program added them all) instead
// of the whole index. Records are only ever added at the end of the index file; whatever
// replaces the pair says so (NoteRawPairReplaced). Besides, the file is known by its device,
// inode, size, times and its last known record: a file replaced, cut short, changed at the
// same size or holding another record there is read whole again. Used under RawFilesLock.
class IndexPositions {
 public:
  // The position of `key` in the open index `file`, or -1; -2 on a read error. *complete is the
  // number of complete records.
  long Find(sys::File& file, const std::string& path, const std::string& key, long* complete) {
    struct stat st {};
    if (::fstat(file.fd(), &st) != 0) {
      valid_ = false;
      return FindIn(file, key, complete);
    }
    const long n = static_cast<long>(st.st_size / kRawIndexRecordSize);
    bool same = valid_ && replacements_ == g_pairReplacements.load() && path == path_ && st.st_dev == dev_ &&
                st.st_ino == ino_ &&
                (st.st_size > size_ ||
                 (st.st_size == size_ && SameTime(st.st_mtim, mtime_) && SameTime(st.st_ctim, ctime_)));
    if (same && known_ > 0) {
      uint8_t rec[kRawIndexRecordSize];
      same = file.ReadAt(rec, sizeof rec, static_cast<off_t>(known_ - 1) * kRawIndexRecordSize) &&
             std::memcmp(rec, last_, sizeof rec) == 0;
    }
    if (!same) {
      slots_.clear();
      known_ = 0;
    }
    valid_ = false;
    replacements_ = g_pairReplacements.load();
    if (ScanIndex(file, known_, n, [&](const uint8_t* rec, long at) {
          slots_.emplace(std::string(reinterpret_cast<const char*>(rec), kRawIndexRecordSize), at);
          if (at == n - 1) std::memcpy(last_, rec, sizeof last_);
          return false;
        }) == -2)
      return -2;
    Remember(path, st, n);
    *complete = n;
    const auto it = slots_.find(RecordText(key));
    return it == slots_.end() ? -1 : it->second;
  }

  // The writer has put `key` at `slot`, the last complete record of the open index `file`.
  void Added(sys::File& file, const std::string& path, const std::string& key, long slot) {
    struct stat st {};
    if (!valid_ || ::fstat(file.fd(), &st) != 0) {
      valid_ = false;
      return;
    }
    const std::string rec = RecordText(key);
    slots_.emplace(rec, slot);
    std::memcpy(last_, rec.data(), sizeof last_);
    Remember(path, st, slot + 1);
  }

  void Forget() { valid_ = false; }

 private:
  static bool SameTime(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }
  static std::string RecordText(const std::string& key) {
    uint8_t rec[kRawIndexRecordSize];
    IndexRecordOf(key, rec);
    return std::string(reinterpret_cast<const char*>(rec), kRawIndexRecordSize);
  }
  void Remember(const std::string& path, const struct stat& st, long complete) {
    path_ = path;
    dev_ = st.st_dev;
    ino_ = st.st_ino;
    size_ = st.st_size;
    mtime_ = st.st_mtim;
    ctime_ = st.st_ctim;
    known_ = complete;
    valid_ = true;
  }

  bool valid_ = false;
  std::string path_;
  dev_t dev_ = 0;
  ino_t ino_ = 0;
  off_t size_ = 0;
  timespec mtime_{}, ctime_{};
  uint64_t replacements_ = 0;
  long known_ = 0;                        // complete records read into slots_
  uint8_t last_[kRawIndexRecordSize] = {};  // record known_ - 1
  std::unordered_map<std::string, long> slots_;
};

IndexPositions& WrittenIndex() {
  static IndexPositions positions;
  return positions;
}

}  // namespace

void NoteRawPairReplaced() { g_pairReplacements.fetch_add(1); }
uint64_t RawPairReplacements() { return g_pairReplacements.load(); }

namespace {

// The failure of one file as the writer reports it.
RawWrite Failed(RawWrite kind, const sys::File& file, std::string* error) {
  if (error) *error = file.ErrorText();
  return kind;
}

bool Exists(const std::string& path) { return ::access(path.c_str(), F_OK) == 0; }

}  // namespace

bool RawPairHeldHere(std::string* heldFile) {
  std::string held;
  if (LockReplacedStoreFiles(&held) != StoreLock::kInUse) return true;
  if (heldFile) *heldFile = held;
  return false;
}

sys::RecursiveTimedLock& RawFilesLock() {
  static sys::RecursiveTimedLock lock;
  return lock;
}

namespace {

// Odd while a change of the pair is under way; each change adds two. Readers wait on `ended`.
struct PairChanges {
  std::atomic<uint64_t> sequence{0};
  int depth = 0;  // nested marks, under RawFilesLock
  std::mutex lock;
  std::condition_variable ended;
};
// Lives for the whole process: a detached worker may mark a change while the program ends.
PairChanges& Changes() {
  static PairChanges* changes = new PairChanges;
  return *changes;
}

}  // namespace

RawPairChange::RawPairChange() {
  PairChanges& c = Changes();
  if (c.depth++ == 0) c.sequence.fetch_add(1);
}

RawPairChange::~RawPairChange() {
  PairChanges& c = Changes();
  if (--c.depth != 0) return;
  {
    std::lock_guard<std::mutex> g(c.lock);
    c.sequence.fetch_add(1);
  }
  c.ended.notify_all();
}

RawPairPaths CurrentRawPair(const std::string& folder) {
  RawPairPaths p;
  p.index = sys::MapPath(folder + kRawIndexFile);
  p.data = sys::MapPath(folder + kRawDataFile);
  if (!Exists(sys::MapPath(folder + kRawCommitMarker))) return p;
  const std::string indexTemp = sys::MapPath(folder + kRawIndexTemp), dataTemp = sys::MapPath(folder + kRawDataTemp);
  const bool indexLeft = Exists(indexTemp), dataLeft = Exists(dataTemp);
  // A temporary index without its data file was never committed (the index is renamed first).
  if (indexLeft && !dataLeft) return p;
  if (indexLeft) p.index = indexTemp;
  if (dataLeft) p.data = dataTemp;
  p.committedRewrite = indexLeft || dataLeft;
  return p;
}

std::string RawDataKey(const std::string& date, const std::string& sampleNoText) {
  // "%d-%.2d-%.2d" of a four-digit year: YYYY-MM-DD.
  if (date.size() != 10 || !IsDigits(date, 0, 4) || date[4] != '-' || !IsDigits(date, 5, 2) || date[7] != '-' ||
      !IsDigits(date, 8, 2))
    return {};
  const long number = std::strtol(sampleNoText.c_str(), nullptr, 10);
  char num[32];
  std::snprintf(num, sizeof num, "%2ld", number);
  std::string key = date.substr(0, 4) + date.substr(5, 2) + date.substr(8, 2) + num;
  if (key.size() > kRawKeyMax) return {};
  return key;
}

long FindRawIndex(const std::string& indexPath, const std::string& key) {
  sys::File index;
  if (!index.Open(indexPath, O_RDONLY)) return -1;
  const long r = FindIn(index, key, nullptr);
  return r < 0 ? -1 : r;
}

namespace {

// The keys a queued removal is to take, per folder, as they were added (a purge adds hundreds of
// thousands at once: a set of them would take tens of megabytes and a tenth of a second to
// build), and the keys written again since then, which it must leave.
struct FolderKeys {
  std::vector<std::string> added;
  std::set<std::string> writtenAgain;
};
struct PendingKeys {
  std::mutex lock;
  std::map<std::string, FolderKeys> byFolder;
};
PendingKeys& KeysToRemove() {
  static PendingKeys keys;
  return keys;
}

RawWrite WriteRecord(const std::string& folder, const std::string& key, const uint8_t record[kRawDataRecordSize],
                     std::string* error) {
  if (key.empty() || key.size() > kRawKeyMax) {
    if (error) *error = "no key for the sample";
    return RawWrite::BadKey;
  }
  // A record added to the old pair under a committed rewrite would be lost by its renames.
  FinishCommittedRewrite(folder);
  const RawPairPaths pair = CurrentRawPair(folder);
  // A file made here exists after a power cut only once its folder is flushed as well.
  const bool newIndex = !Exists(pair.index), newData = !Exists(pair.data);
  const std::string dir = sys::MapPath(folder);
  auto entryDurable = [&](RawWrite kind) {
    std::string why;
    if (sys::SyncFolder(dir, &why)) return RawWrite::Written;
    if (error) *error = why;
    return kind;
  };
  sys::File index, data;
  if (!index.Open(pair.index, O_RDWR | O_CREAT)) return Failed(RawWrite::IndexFailed, index, error);
  if (!data.Open(pair.data, O_RDWR | O_CREAT)) return Failed(RawWrite::DataFailed, data, error);
  // Before anything is written: the files are this program's (a file it made just now is locked
  // as its own), not another's reached through a link.
  if (!RawPairHeldHere(error)) return RawWrite::InUse;
  long complete = 0;
  const long found = WrittenIndex().Find(index, pair.index, key, &complete);
  if (found == -2) return Failed(RawWrite::IndexFailed, index, error);
  const long slot = found >= 0 ? found : complete;
  // A record replaced in place changes what a reader of the key may be reading.
  std::optional<RawPairChange> inPlace;
  if (found >= 0) inPlace.emplace();

  off_t size = 0;
  if (!data.Size(&size)) return Failed(RawWrite::DataFailed, data, error);
  const off_t at = static_cast<off_t>(slot) * kRawDataRecordSize;
  // Records missing before the slot (a data file cut short) become zero records, so every
  // record keeps the position of its index record.
  if (size < at && !data.Truncate(at)) return Failed(RawWrite::DataFailed, data, error);
  // A record replaced in place is kept to be put back if the new one cannot be written whole.
  uint8_t previous[kRawDataRecordSize];
  const bool havePrevious = found >= 0 && data.ReadAt(previous, sizeof previous, at);
  if (!data.WriteAllAt(record, kRawDataRecordSize, at) || !data.Sync()) {
    const RawWrite r = Failed(RawWrite::DataFailed, data, error);
    if (havePrevious && data.WriteAllAt(previous, sizeof previous, at)) data.Sync();
    return r;
  }
  if (!data.Close()) return Failed(RawWrite::DataFailed, data, error);
  if (newData) {
    if (const RawWrite r = entryDurable(RawWrite::DataFailed); r != RawWrite::Written) return r;
  }
  if (found < 0) {
    uint8_t rec[kRawIndexRecordSize];
    IndexRecordOf(key, rec);
    const off_t indexAt = static_cast<off_t>(slot) * kRawIndexRecordSize;
    // An incomplete tail left by an interrupted write is replaced, not kept in front of the record.
    if (!index.Truncate(indexAt) || !index.WriteAllAt(rec, sizeof rec, indexAt) || !index.Sync()) {
      WrittenIndex().Forget();
      return Failed(RawWrite::IndexFailed, index, error);
    }
    WrittenIndex().Added(index, pair.index, key, slot);
  }
  if (!index.Close()) return Failed(RawWrite::IndexFailed, index, error);
  return newIndex ? entryDurable(RawWrite::IndexFailed) : RawWrite::Written;
}

}  // namespace

namespace {

// WriteRawRecord's work, RawFilesLock held.
RawWrite WriteLocked(const std::string& folder, const std::string& key, const uint8_t record[kRawDataRecordSize],
                     std::string* error) {
  const RawWrite r = WriteRecord(folder, key, record, error);
  // The key's record is a live result's now: a queued removal of a deleted one's record that
  // has not begun must not take it.
  if (r == RawWrite::Written) {
    std::lock_guard<std::mutex> g(KeysToRemove().lock);
    const auto pending = KeysToRemove().byFolder.find(folder);
    if (pending != KeysToRemove().byFolder.end()) pending->second.writtenAgain.insert(key);
  }
  return r;
}

}  // namespace

RawWrite WriteRawRecord(const std::string& folder, const std::string& key, const uint8_t record[kRawDataRecordSize],
                        std::string* error) {
  std::lock_guard<sys::RecursiveTimedLock> lock(RawFilesLock());
  return WriteLocked(folder, key, record, error);
}

RawWrite WriteRawRecordWithin(const std::string& folder, const std::string& key,
                              const uint8_t record[kRawDataRecordSize], int64_t waitMs, std::string* error) {
  std::unique_lock<sys::RecursiveTimedLock> lock(RawFilesLock(), std::defer_lock);
  if (!lock.try_lock_for(std::chrono::milliseconds(waitMs))) {
    if (error) *error = "the raw files stayed locked for " + std::to_string(waitMs) + " ms";
    return RawWrite::Busy;
  }
  return WriteLocked(folder, key, record, error);
}

void AddKeysToRemove(const std::string& folder, const std::vector<std::string>& keys) {
  std::lock_guard<std::mutex> g(KeysToRemove().lock);
  FolderKeys& pending = KeysToRemove().byFolder[folder];
  pending.added.reserve(pending.added.size() + keys.size());
  for (const std::string& k : keys) {
    if (k.empty()) continue;
    // A key deleted again after it was written again is to be removed after all.
    if (!pending.writtenAgain.empty()) pending.writtenAgain.erase(k);
    pending.added.push_back(k);
  }
}

std::vector<std::string> TakeKeysToRemove(const std::string& folder) {
  std::lock_guard<std::mutex> g(KeysToRemove().lock);
  const auto found = KeysToRemove().byFolder.find(folder);
  if (found == KeysToRemove().byFolder.end()) return {};
  std::vector<std::string> keys = std::move(found->second.added);
  std::sort(keys.begin(), keys.end());
  keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
  const std::set<std::string>& again = found->second.writtenAgain;
  if (!again.empty())
    std::erase_if(keys, [&again](const std::string& k) { return again.count(k) != 0; });
  KeysToRemove().byFolder.erase(found);
  return keys;
}

namespace {

// The data record at index position `i` (-1: the key is not indexed, < -1: the index could not
// be read) of the data file at `path`.
RawRead ReadDataRecord(const std::string& path, long i, uint8_t out[kRawDataRecordSize]) {
  if (i == -1) return RawRead::Missing;
  if (i < 0) return RawRead::Unreadable;
  sys::File data;
  if (!data.Open(path, O_RDONLY | O_NONBLOCK)) return data.LastError() == ENOENT ? RawRead::Missing : RawRead::Unreadable;
  const off_t at = static_cast<off_t>(i) * kRawDataRecordSize;
  struct stat st {};
  if (::fstat(data.fd(), &st) != 0 || !S_ISREG(st.st_mode)) return RawRead::Unreadable;
  // An index record whose data the file does not reach (a cut-off) has no record.
  if (st.st_size < at + static_cast<off_t>(kRawDataRecordSize)) return RawRead::Missing;
  return data.ReadAt(out, kRawDataRecordSize, at) ? RawRead::Found : RawRead::Unreadable;
}

// A file that is not there holds no record; one that is there and cannot be opened or read
// tells nothing of it. Opened without blocking: something other than a file at the path (a
// FIFO) is refused, never waited on.
RawRead ReadOnce(const std::string& folder, const std::string& key, uint8_t out[kRawDataRecordSize]) {
  const RawPairPaths pair = CurrentRawPair(folder);
  sys::File index;
  if (!index.Open(pair.index, O_RDONLY | O_NONBLOCK)) return index.LastError() == ENOENT ? RawRead::Missing : RawRead::Unreadable;
  struct stat st {};
  if (::fstat(index.fd(), &st) != 0 || !S_ISREG(st.st_mode)) return RawRead::Unreadable;
  return ReadDataRecord(pair.data, FindIn(index, key, nullptr), out);
}

// Reads the key's record between two changes of the pair; waitMs < 0 waits as long as it takes.
RawRead ReadBetweenChanges(const std::string& folder, const std::string& key, uint8_t out[kRawDataRecordSize],
                           int64_t waitMs) {
  PairChanges& c = Changes();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max<int64_t>(waitMs, 0));
  for (;;) {
    uint64_t before = c.sequence.load();
    if (before & 1) {
      std::unique_lock<std::mutex> l(c.lock);
      auto settled = [&] { return (c.sequence.load() & 1) == 0; };
      if (waitMs < 0) c.ended.wait(l, settled);
      else if (!c.ended.wait_until(l, deadline, settled)) return RawRead::Busy;
      continue;
    }
    const RawRead read = ReadOnce(folder, key, out);
    if (c.sequence.load() == before) return read;
    // The pair changed while it was read: what was read may be half of each.
  }
}

}  // namespace

RawRead ReadRawRecordWithin(const std::string& folder, const std::string& key, uint8_t out[kRawDataRecordSize],
                            int64_t waitMs) {
  return ReadBetweenChanges(folder, key, out, waitMs);
}

bool ReadRawRecord(const std::string& folder, const std::string& key, uint8_t out[kRawDataRecordSize]) {
  return ReadBetweenChanges(folder, key, out, -1) == RawRead::Found;
}

RawRead ReadRawRecordAsWriter(const std::string& folder, const std::string& key, uint8_t out[kRawDataRecordSize]) {
  if (key.empty() || key.size() > kRawKeyMax) return RawRead::Missing;
  // No change of the pair is under way while the lock is held: every change holds it.
  std::lock_guard<sys::RecursiveTimedLock> lock(RawFilesLock());
  const RawPairPaths pair = CurrentRawPair(folder);
  sys::File index;
  if (!index.Open(pair.index, O_RDONLY | O_NONBLOCK)) return index.LastError() == ENOENT ? RawRead::Missing : RawRead::Unreadable;
  struct stat st {};
  if (::fstat(index.fd(), &st) != 0 || !S_ISREG(st.st_mode)) return RawRead::Unreadable;
  long complete = 0;
  return ReadDataRecord(pair.data, WrittenIndex().Find(index, pair.index, key, &complete), out);
}

bool IndexRecordMatches(const unsigned char* record, const std::string& key) {
  if (key.empty() || key.size() >= kRawIndexRecordSize) return false;
  return std::memcmp(record, key.data(), key.size()) == 0 && record[key.size()] == 0;
}

std::string IndexRecordKey(const unsigned char* record) {
  const char* text = reinterpret_cast<const char*>(record);
  return std::string(text, strnlen(text, kRawIndexRecordSize));
}

}  // namespace analyzer
