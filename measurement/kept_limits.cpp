#include "measurement/kept_limits.h"

#include <sys/stat.h>

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <utility>

#include "core/ado_conn.h"

namespace measurement {
namespace {

// The store file the kept limits were read from.
struct StoreFile {
  std::string path;
  dev_t device = 0;
  ino_t inode = 0;
  bool operator==(const StoreFile&) const = default;
};

StoreFile StoreFileNow() {
  StoreFile f;
  f.path = DatabasePath();
  struct stat st;
  if (stat(f.path.c_str(), &st) == 0) {
    f.device = st.st_dev;
    f.inode = st.st_ino;
  }
  return f;
}

enum Table { kNormal, kPanic };

struct Kept {
  std::mutex mutex;
  uint64_t version = 0;  // moved by every ForgetKeptLimits
  StoreFile file;
  std::map<std::pair<int, int>, LimitPairs> limits;  // (table, kind)
};
Kept& KeptState() {
  static Kept kept;
  return kept;
}

LimitPairs KeptLimits(CADOConn& conn, Table table, int kind) {
  Kept& k = KeptState();
  const StoreFile file = StoreFileNow();
  uint64_t version = 0;
  {
    std::lock_guard<std::mutex> lock(k.mutex);
    if (!(k.file == file)) {
      k.limits.clear();
      k.file = file;
    }
    const auto it = k.limits.find({table, kind});
    if (it != k.limits.end()) return it->second;
    version = k.version;
  }
  const LimitPairs read = table == kNormal ? LoadNormalLimits(conn, kind) : LoadPathologyLimits(conn, kind);
  std::lock_guard<std::mutex> lock(k.mutex);
  // A writer that told of a change while this was read may have written after the read: what
  // was read is used once, not kept. Nor is a read that failed: the next count reads again.
  if (!read.unread && k.version == version && k.file == file) k.limits[{table, kind}] = read;
  return read;
}

}  // namespace

LimitPairs KeptNormalLimits(CADOConn& conn, int kind) { return KeptLimits(conn, kNormal, kind); }
LimitPairs KeptPathologyLimits(CADOConn& conn, int kind) { return KeptLimits(conn, kPanic, kind); }

void ForgetKeptLimits() {
  Kept& k = KeptState();
  std::lock_guard<std::mutex> lock(k.mutex);
  ++k.version;
  k.limits.clear();
}

}  // namespace measurement
