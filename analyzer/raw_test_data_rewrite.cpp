#include "analyzer/raw_test_data_rewrite.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <optional>
#include <cstring>
#include <vector>

#include "core/app_startup.h"
#include "platform/sys/atomic_file.h"
#include "platform/sys/file_io.h"
#include "platform/sys/path_map.h"
#include "platform/sys/timed_lock.h"

namespace analyzer {
namespace {

bool (*g_checkpoint)(const char*) = nullptr;
bool Checkpoint(const char* step) { return g_checkpoint == nullptr || g_checkpoint(step); }

std::string P(const std::string& folder, const char* name) { return sys::MapPath(folder + name); }

bool Exists(const std::string& path) { return ::access(path.c_str(), F_OK) == 0; }

// Reads up to `size` bytes: the count (short only at the end of the file), -1 on an error.
long ReadUpTo(sys::File& f, void* buf, size_t size) {
  size_t got = 0;
  while (got < size) {
    const long n = f.Read(static_cast<char*>(buf) + got, size - got);
    if (n < 0) return -1;
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  return static_cast<long>(got);
}

// A temporary file written through a buffer: the rewrite makes 50000 small records.
class BufferedOut {
 public:
  bool Open(const std::string& path) { return file_.Open(path, O_WRONLY | O_CREAT | O_TRUNC); }
  bool Put(const void* data, size_t size) {
    // A long run of records goes to the file as it is, without a copy into the buffer.
    if (size >= (1u << 16)) return Flush() && file_.WriteAll(data, size);
    buffer_.append(static_cast<const char*>(data), size);
    return buffer_.size() < (1u << 20) || Flush();
  }
  // `size` bytes of `src` from `at`, after what the buffer holds: the count copied, -1 on a failure.
  long CopyFrom(sys::File& src, off_t at, size_t size) { return Flush() ? file_.CopyFrom(src, at, size) : -1; }
  // Everything written, flushed to the disk and closed.
  bool Finish() { return Flush() && file_.Sync() && file_.Close(); }
  const std::string& ErrorText() const { return file_.ErrorText(); }

 private:
  bool Flush() {
    if (buffer_.empty()) return true;
    const bool ok = file_.WriteAll(buffer_.data(), buffer_.size());
    buffer_.clear();
    return ok;
  }
  sys::File file_;
  std::string buffer_;
};

// A pair another program holds is neither rewritten nor replaced: false, saying so.
bool HeldHere(std::string* error) {
  std::string held;
  if (RawPairHeldHere(&held)) return true;
  if (error) *error = held + " is held by another program: nothing was changed";
  return false;
}

// The temporary files of a rewrite that never committed.
void DiscardTemporaries(const std::string& folder) {
  std::remove(P(folder, kRawIndexTemp).c_str());
  std::remove(P(folder, kRawDataTemp).c_str());
}

}  // namespace

void SetRawRewriteCheckpoint(bool (*checkpoint)(const char* step)) { g_checkpoint = checkpoint; }

bool FinishCommittedRewrite(const std::string& folder, std::string* error) {
  std::lock_guard<sys::RecursiveTimedLock> lock(RawFilesLock());
  const std::string marker = P(folder, kRawCommitMarker), dir = sys::MapPath(folder);
  if (!Exists(marker)) return true;
  NoteRawPairReplaced();
  const std::string tdiTemp = P(folder, kRawIndexTemp), tdTemp = P(folder, kRawDataTemp);
  const bool indexLeft = Exists(tdiTemp), dataLeft = Exists(tdTemp);
  if (indexLeft && !dataLeft) {
    // The index is renamed first, so this pair was never a committed one: the old pair stays.
    std::remove(tdiTemp.c_str());
  } else {
    // The marker stays until both renames are durable, so a failure here is finished later.
    const RawPairChange renames;
    const bool renamed = (!indexLeft || sys::RenameFile(tdiTemp, P(folder, kRawIndexFile), error)) &&
                         (!dataLeft || sys::RenameFile(tdTemp, P(folder, kRawDataFile), error));
    // The program's locks go with the names, whichever file took its name.
    LockReplacedStoreFiles();
    if (!renamed) return false;
  }
  if (!sys::SyncFolder(dir, error)) return false;
  std::remove(marker.c_str());
  sys::SyncFolder(dir);
  return true;
}

RawPairPaths SettledRawPair(const std::string& folder) {
  std::lock_guard<sys::RecursiveTimedLock> lock(RawFilesLock());
  FinishCommittedRewrite(folder);
  return CurrentRawPair(folder);
}

bool RecoverRawRewrite(const std::string& folder, std::string* error) {
  std::lock_guard<sys::RecursiveTimedLock> lock(RawFilesLock());
  if (Exists(P(folder, kRawCommitMarker))) return FinishCommittedRewrite(folder, error);
  DiscardTemporaries(folder);
  sys::SyncFolder(sys::MapPath(folder));
  return true;
}

bool RemoveRawRecords(const std::string& folder, const std::vector<std::string>& keys, std::string* error,
                      int* removed) {
  std::lock_guard<sys::RecursiveTimedLock> lock(RawFilesLock());
  NoteRawPairReplaced();
  if (removed) *removed = 0;
  // An earlier rewrite is settled first: its temporary files are about to be reused.
  if (!RecoverRawRewrite(folder, error)) return false;
  const std::string tdi = P(folder, kRawIndexFile), td = P(folder, kRawDataFile), dir = sys::MapPath(folder);
  if (!Exists(tdi) || !Exists(td)) return true;
  if (!HeldHere(error)) return false;
  const std::string tdiTemp = P(folder, kRawIndexTemp), tdTemp = P(folder, kRawDataTemp);
  const std::string marker = P(folder, kRawCommitMarker);
  auto fail = [&](const std::string& why) {
    DiscardTemporaries(folder);
    if (error) *error = why;
    return false;
  };
  sys::File inIndex, inData;
  BufferedOut outIndex, outData;
  if (!inIndex.Open(tdi, O_RDONLY)) return fail(inIndex.ErrorText());
  if (!inData.Open(td, O_RDONLY)) return fail(inData.ErrorText());
  if (!outIndex.Open(tdiTemp)) return fail(outIndex.ErrorText());
  if (!outData.Open(tdTemp)) return fail(outData.ErrorText());

  // The keys sorted in one vector: a set of a purge's 150,000 keys would take ten megabytes.
  std::vector<std::string> wanted;
  wanted.reserve(keys.size());
  for (const std::string& k : keys)
    if (!k.empty() && k.size() < kRawIndexRecordSize) wanted.push_back(k);
  std::sort(wanted.begin(), wanted.end());
  // The index is read a page at a time; its complete records pair with the data records, a
  // partial tail is dropped. The kept index records go out through the buffer, their data is
  // copied file to file in runs.
  const std::vector<unsigned char> zeros(kRawDataRecordSize, 0);
  auto copyData = [&](size_t from, size_t to) {
    if (to <= from) return true;
    const size_t bytes = (to - from) * kRawDataRecordSize;
    const long copied = outData.CopyFrom(inData, static_cast<off_t>(from * kRawDataRecordSize), bytes);
    if (copied < 0) return false;
    // A short data file: the missing records are zero records, so the pairing holds.
    for (size_t rest = bytes - static_cast<size_t>(copied); rest > 0;) {
      const size_t piece = std::min(rest, zeros.size());
      if (!outData.Put(zeros.data(), piece)) return false;
      rest -= piece;
    }
    return true;
  };
  constexpr size_t kPage = 8192 * kRawIndexRecordSize;
  std::vector<unsigned char> page(kPage);
  size_t carried = 0;  // bytes of an incomplete record at the front of the page
  size_t record = 0, runStart = 0;
  int dropped = 0;
  for (;;) {
    const long got = ReadUpTo(inIndex, page.data() + carried, kPage - carried);
    if (got < 0) return fail(inIndex.ErrorText());
    const size_t have = carried + static_cast<size_t>(got);
    const size_t whole = have / kRawIndexRecordSize;
    for (size_t i = 0; i < whole; ++i, ++record) {
      const unsigned char* rec = page.data() + i * kRawIndexRecordSize;
      const std::string key = IndexRecordKey(rec);
      if (key.size() < kRawIndexRecordSize && std::binary_search(wanted.begin(), wanted.end(), key)) {
        if (!copyData(runStart, record)) return fail(outData.ErrorText());
        runStart = record + 1;
        ++dropped;
      } else if (!outIndex.Put(rec, kRawIndexRecordSize)) {
        return fail(outIndex.ErrorText());
      }
    }
    carried = have - whole * kRawIndexRecordSize;
    if (got == 0) break;
    std::memmove(page.data(), page.data() + whole * kRawIndexRecordSize, carried);
  }
  if (!copyData(runStart, record)) return fail(outData.ErrorText());
  if (!outIndex.Finish()) return fail(outIndex.ErrorText());
  if (!outData.Finish()) return fail(outData.ErrorText());
  if (!Checkpoint("temp-written")) return false;

  // The marker makes the temporary files the pair (CurrentRawPair), the renames put them in
  // place: a reader waits for both, and for a marker taken back.
  std::optional<RawPairChange> commitAndRenames(std::in_place);
  sys::File commit;
  if (!commit.Open(marker, O_WRONLY | O_CREAT | O_TRUNC) || !commit.Sync() || !commit.Close()) {
    std::remove(marker.c_str());
    return fail(commit.ErrorText());
  }
  if (!sys::SyncFolder(dir, error)) {
    // Without a durable marker the renames must not start: the old pair stays.
    std::remove(marker.c_str());
    return fail(error ? *error : std::string());
  }
  if (!Checkpoint("committed")) return false;
  // From here on the marker stands: the new pair is the pair, and a failure is finished by the
  // next writer or start-up.
  if (!sys::RenameFile(tdiTemp, tdi, error)) return false;
  // The program's locks go with the names: the new index is locked before the old one is let go.
  LockReplacedStoreFiles();
  if (!Checkpoint("index-renamed")) return false;
  const bool dataRenamed = sys::RenameFile(tdTemp, td, error);
  LockReplacedStoreFiles();
  if (!dataRenamed) return false;
  commitAndRenames.reset();
  if (!sys::SyncFolder(dir, error)) return false;
  std::remove(marker.c_str());
  sys::SyncFolder(dir);
  if (removed) *removed = dropped;
  return true;
}

bool ClearRawRecords(const std::string& folder, std::string* error) {
  std::lock_guard<sys::RecursiveTimedLock> lock(RawFilesLock());
  if (!RecoverRawRewrite(folder, error)) return false;
  if (!HeldHere(error)) return false;
  NoteRawPairReplaced();
  const RawPairChange emptied;
  const bool ok = sys::WriteFileAtomic(P(folder, kRawIndexFile), "", error) &&
                  sys::WriteFileAtomic(P(folder, kRawDataFile), "", error);
  // The emptied files are new ones: the program's locks go with their names.
  LockReplacedStoreFiles();
  return ok;
}

}  // namespace analyzer
