// The raw-data index search over a large TDI.dat: records on both sides of the boundaries of the
// blocks it is read in, the last complete record, keys that are absent, and a torn tail.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "analyzer/raw_test_data.h"
#include "analyzer/raw_test_data_rewrite.h"

namespace {

std::string KeyOf(long i) {
  char key[17];
  std::snprintf(key, sizeof key, "2026%04ld %ld", i % 10000, i);
  return key;
}

}  // namespace

TEST(RawIndex, FindsEveryPositionOfALargeIndex) {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("quorvex_raw_index_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const std::string path = (dir / analyzer::kRawIndexFile).string();
  constexpr long kRecords = 5000;
  {
    std::ofstream out(path, std::ios::binary);
    for (long i = 0; i < kRecords; ++i) {
      char rec[32] = {};
      const std::string key = KeyOf(i);
      std::memcpy(rec, key.data(), key.size());
      out.write(rec, sizeof rec);
    }
    // A torn record at the end, holding a whole key: it is not a complete index record.
    out.write("20269999 99999\0\0\0\0", 18);
  }
  struct Case {
    std::string key;
    long expected;
  } cases[] = {
      {KeyOf(0), 0},       {KeyOf(1), 1},       {KeyOf(2047), 2047}, {KeyOf(2048), 2048},
      {KeyOf(2049), 2049}, {KeyOf(4095), 4095}, {KeyOf(4096), 4096}, {KeyOf(4999), 4999},
      {"20269999 99999", -1},                   // only in the torn tail
      {"2026000", -1},                          // a prefix of record 0's key
      {KeyOf(5000), -1},
  };
  for (const Case& c : cases) EXPECT_EQ(analyzer::FindRawIndex(path, c.key), c.expected) << c.key;
  EXPECT_EQ(analyzer::FindRawIndex((dir / "missing.dat").string(), KeyOf(1)), -1);
  std::filesystem::remove_all(dir);
}

namespace {

// The writer's record positions when the index changed since its last write: each case changes
// the pair behind the writer's back, then writes one key, and says at which record the key's
// data must be found and how many index records there must be.
class RawIndexWriter : public ::testing::Test {
 public:
  void SetUp() override {
    std::string t = (std::filesystem::temp_directory_path() / "qxrawidx-XXXXXX").string();
    ASSERT_NE(mkdtemp(t.data()), nullptr);
    dir = t + "/";
  }
  void TearDown() override { std::filesystem::remove_all(dir); }

  void Write(const std::string& key, uint8_t fill) {
    uint8_t record[analyzer::kRawDataRecordSize];
    std::memset(record, fill, sizeof record);
    std::string error;
    ASSERT_EQ(analyzer::WriteRawRecord(dir, key, record, &error), analyzer::RawWrite::Written) << error;
  }
  // Writes the pair as another program would: these keys, record i filled with fills[i].
  void Replace(const std::vector<std::string>& keys, const std::string& fills) {
    const std::string tdi = dir + analyzer::kRawIndexFile, td = dir + analyzer::kRawDataFile;
    std::filesystem::remove(tdi);
    std::filesystem::remove(td);
    Append(keys, fills);
  }
  void Append(const std::vector<std::string>& keys, const std::string& fills) {
    std::ofstream tdi(dir + analyzer::kRawIndexFile, std::ios::binary | std::ios::app);
    std::ofstream td(dir + analyzer::kRawDataFile, std::ios::binary | std::ios::app);
    for (size_t i = 0; i < keys.size(); ++i) {
      char rec[analyzer::kRawIndexRecordSize] = {};
      std::memcpy(rec, keys[i].data(), keys[i].size());
      tdi.write(rec, sizeof rec);
      const std::string data(analyzer::kRawDataRecordSize, fills[i]);
      td.write(data.data(), static_cast<std::streamsize>(data.size()));
    }
  }
  // The fill of data record n, and the number of index records.
  int DataFill(long n) {
    std::ifstream td(dir + analyzer::kRawDataFile, std::ios::binary);
    td.seekg(n * static_cast<long>(analyzer::kRawDataRecordSize));
    const int c = td.get();
    return td ? c : -1;
  }
  long IndexRecords() {
    return static_cast<long>(std::filesystem::file_size(dir + analyzer::kRawIndexFile) / analyzer::kRawIndexRecordSize);
  }
  std::string dir;
};

}  // namespace

TEST_F(RawIndexWriter, ASampleIsFoundWhereverTheIndexNowHoldsIt) {
  const std::string a = "20260105 1", b = "20260105 2", c = "20260105 3";
  struct Case {
    const char* what;
    std::function<void(RawIndexWriter&)> change;
    std::string key;
    long at;       // the record the key's data is written to
    long records;  // index records afterwards
  };
  const Case cases[] = {
      {"nothing changed, a new key", [](RawIndexWriter&) {}, c, 2, 3},
      {"nothing changed, a key written before", [](RawIndexWriter&) {}, a, 0, 2},
      {"a record appended by another program", [&](RawIndexWriter& t) { t.Append({c}, "c"); }, c, 2, 3},
      {"the index cut short", [&](RawIndexWriter& t) { std::filesystem::resize_file(t.dir + analyzer::kRawIndexFile, 32); },
       b, 1, 2},
      // Replaced by the program's own rewrites, or by a restore that says so.
      {"the pair replaced in another order",
       [&](RawIndexWriter& t) {
         analyzer::NoteRawPairReplaced();
         t.Replace({b, a}, "ba");
       },
       a, 1, 2},
      {"the pair replaced by a longer one",
       [&](RawIndexWriter& t) {
         analyzer::NoteRawPairReplaced();
         t.Replace({c, b, a}, "cba");
       },
       a, 2, 3},
      {"a delete's rewrite", [&](RawIndexWriter& t) { ASSERT_TRUE(analyzer::RemoveRawRecords(t.dir, {a})); }, b, 0, 1},
      {"a delete's rewrite, then the pair extended",
       [&](RawIndexWriter& t) {
         ASSERT_TRUE(analyzer::RemoveRawRecords(t.dir, {a}));
         t.Append({a, c}, "ac");
       },
       c, 2, 3},
      {"the pair emptied", [&](RawIndexWriter& t) { ASSERT_TRUE(analyzer::ClearRawRecords(t.dir)); }, a, 0, 1},
  };
  for (const Case& k : cases) {
    Replace({}, "");
    Write(a, 'a');
    Write(b, 'b');
    k.change(*this);
    Write(k.key, 'n');
    EXPECT_EQ(DataFill(k.at), 'n') << k.what;
    EXPECT_EQ(IndexRecords(), k.records) << k.what;
    EXPECT_EQ(analyzer::FindRawIndex(dir + analyzer::kRawIndexFile, k.key), k.at) << k.what;
  }
}

// The keys a queued removal takes: each key once, none written again after its last adding, and
// those added again after they were written.
TEST(RawIndex, AQueuedRemovalTakesTheKeysNotWrittenAgainSinceTheyWereAdded) {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("quorvex_raw_pending_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const std::string folder = dir.string() + "/";
  uint8_t record[analyzer::kRawDataRecordSize] = {};
  struct Case {
    const char* name;
    std::vector<std::string> steps;  // "+K": K added to the removal; "wK": K's record written
    std::vector<std::string> taken;
  } cases[] = {
      {"added twice", {"+20260101 2", "+20260101 1", "+20260101 2"}, {"20260101 1", "20260101 2"}},
      {"written after its adding", {"+20260101 1", "+20260101 2", "w20260101 1"}, {"20260101 2"}},
      {"written before its adding", {"w20260101 1", "+20260101 1"}, {"20260101 1"}},
      {"added, written, added again", {"+20260101 1", "w20260101 1", "+20260101 1"}, {"20260101 1"}},
      {"nothing added", {"w20260101 1"}, {}},
  };
  for (const Case& c : cases) {
    for (const std::string& step : c.steps) {
      if (step[0] == '+') analyzer::AddKeysToRemove(folder, {step.substr(1)});
      else ASSERT_EQ(analyzer::WriteRawRecord(folder, step.substr(1), record), analyzer::RawWrite::Written) << c.name;
    }
    EXPECT_EQ(analyzer::TakeKeysToRemove(folder), c.taken) << c.name;
    // Taken once.
    EXPECT_TRUE(analyzer::TakeKeysToRemove(folder).empty()) << c.name;
  }
  std::filesystem::remove_all(dir);
}

namespace {

// The record a save reads through the writer's kept positions, as a fill byte (0 when the read
// found none); a record read that is not one fill is reported as -1.
int ReadAsWriter(const std::string& dir, const std::string& key, analyzer::RawRead* how = nullptr) {
  uint8_t record[analyzer::kRawDataRecordSize];
  const analyzer::RawRead r = analyzer::ReadRawRecordAsWriter(dir, key, record);
  if (how) *how = r;
  if (r != analyzer::RawRead::Found) return 0;
  for (uint8_t b : record)
    if (b != record[0]) return -1;
  return record[0];
}

}  // namespace

// A retest's save reads the earlier record through the positions the writer keeps of the index:
// after the pair changed behind them (another program, a restore, a renumber, a delete's rewrite)
// each key still reads its own record, and a key no longer indexed reads none.
TEST_F(RawIndexWriter, ASaveReadsTheEarlierRecordWhereTheIndexNowHoldsIt) {
  const std::string a = "20260105 1", b = "20260105 2", c = "20260105 3";
  struct Case {
    const char* what;
    std::function<void(RawIndexWriter&)> change;
    std::string key;
    int fill;  // the record read, 0 for none
  };
  const Case cases[] = {
      {"nothing changed", [](RawIndexWriter&) {}, b, 'b'},
      {"nothing changed, a key never written", [](RawIndexWriter&) {}, c, 0},
      {"a record appended by another program", [&](RawIndexWriter& t) { t.Append({c}, "c"); }, c, 'c'},
      {"the index rewritten in place by another program, at the same size",
       [&](RawIndexWriter& t) {
         // The two index records swap; the data records stay where they were.
         std::fstream tdi(t.dir + analyzer::kRawIndexFile, std::ios::binary | std::ios::in | std::ios::out);
         char recs[2][analyzer::kRawIndexRecordSize] = {};
         std::memcpy(recs[0], b.data(), b.size());
         std::memcpy(recs[1], a.data(), a.size());
         tdi.write(recs[0], sizeof recs[0]);
         tdi.write(recs[1], sizeof recs[1]);
       },
       a, 'b'},
      {"the index cut short by another program",
       [&](RawIndexWriter& t) { std::filesystem::resize_file(t.dir + analyzer::kRawIndexFile, 32); }, b, 0},
      {"a restore: the pair replaced, said so",
       [&](RawIndexWriter& t) {
         analyzer::NoteRawPairReplaced();
         t.Replace({c, b, a}, "CBA");
       },
       a, 'A'},
      {"a renumber of a to c: the record written under c, then a's removed by a rewrite",
       [&](RawIndexWriter& t) {
         t.Write(c, 'n');
         ASSERT_TRUE(analyzer::RemoveRawRecords(t.dir, {a}));
       },
       c, 'n'},
      {"a renumber of a to c, the old number", [&](RawIndexWriter& t) {
         t.Write(c, 'n');
         ASSERT_TRUE(analyzer::RemoveRawRecords(t.dir, {a}));
       },
       a, 0},
      {"a delete's rewrite", [&](RawIndexWriter& t) { ASSERT_TRUE(analyzer::RemoveRawRecords(t.dir, {a})); }, b, 'b'},
      {"the pair emptied", [&](RawIndexWriter& t) { ASSERT_TRUE(analyzer::ClearRawRecords(t.dir)); }, b, 0},
      {"the files gone",
       [&](RawIndexWriter& t) {
         std::filesystem::remove(t.dir + analyzer::kRawIndexFile);
         std::filesystem::remove(t.dir + analyzer::kRawDataFile);
       },
       a, 0},
  };
  for (const Case& k : cases) {
    Replace({}, "");
    Write(a, 'a');
    Write(b, 'b');
    // The positions are known now: the change comes behind them.
    ASSERT_EQ(ReadAsWriter(dir, a), 'a') << k.what;
    k.change(*this);
    EXPECT_EQ(ReadAsWriter(dir, k.key), k.fill) << k.what;
    // Read the long way, the record is the same.
    uint8_t record[analyzer::kRawDataRecordSize];
    EXPECT_EQ(analyzer::ReadRawRecord(dir, k.key, record), k.fill != 0) << k.what;
    if (k.fill != 0) EXPECT_EQ(record[0], k.fill) << k.what;
  }
  // An index that is not a file is not read, never waited on.
  std::filesystem::remove(dir + analyzer::kRawIndexFile);
  ASSERT_EQ(mkfifo((dir + analyzer::kRawIndexFile).c_str(), 0600), 0);
  analyzer::RawRead how = analyzer::RawRead::Found;
  EXPECT_EQ(ReadAsWriter(dir, a, &how), 0);
  EXPECT_EQ(how, analyzer::RawRead::Unreadable);
}

namespace {

// Bytes this process has read from files so far (the kernel's count).
long BytesRead() {
  std::ifstream io("/proc/self/io");
  std::string name;
  long value = 0;
  while (io >> name >> value)
    if (name == "rchar:") return value;
  return -1;
}

}  // namespace

// A full store's index (50,000 records, 1.6 MB) is read whole by the first save that reads it,
// and then not again: the next count's read and write of its record read what was added since.
// Whatever replaces the pair makes the next read take the whole index again.
TEST_F(RawIndexWriter, TheIndexOfAFullStoreIsReadWholeOnceNotAtEachSave) {
  constexpr long kRecords = 50000;
  const long indexBytes = kRecords * static_cast<long>(analyzer::kRawIndexRecordSize);
  {
    std::ofstream tdi(dir + analyzer::kRawIndexFile, std::ios::binary);
    for (long i = 0; i < kRecords; ++i) {
      char rec[analyzer::kRawIndexRecordSize] = {};
      const std::string key = KeyOf(i);
      std::memcpy(rec, key.data(), key.size());
      tdi.write(rec, sizeof rec);
    }
  }
  // The data records are holes: zero records, read as any others.
  { std::ofstream td(dir + analyzer::kRawDataFile, std::ios::binary); }
  std::filesystem::resize_file(dir + analyzer::kRawDataFile, kRecords * analyzer::kRawDataRecordSize);
  ASSERT_GE(BytesRead(), 0);

  long before = BytesRead();
  analyzer::RawRead how = analyzer::RawRead::Missing;
  ReadAsWriter(dir, KeyOf(kRecords - 1), &how);
  const long first = BytesRead() - before;
  EXPECT_EQ(how, analyzer::RawRead::Found);
  EXPECT_GE(first, indexBytes) << "the first read takes the whole index";

  // A count's save: the earlier record looked for (none), the record written, then the next
  // count's look for its own.
  before = BytesRead();
  EXPECT_EQ(ReadAsWriter(dir, "20261209 1"), 0);
  Write("20261209 1", 'r');
  EXPECT_EQ(ReadAsWriter(dir, "20261209 1"), 'r');
  EXPECT_EQ(ReadAsWriter(dir, "20261209 2"), 0);
  const long kept = BytesRead() - before;
  EXPECT_LT(kept, indexBytes / 10) << "reads at a save with the positions kept: " << kept << " bytes";

  // The pair replaced (a restore says so): read whole again, and right.
  analyzer::NoteRawPairReplaced();
  before = BytesRead();
  EXPECT_EQ(ReadAsWriter(dir, "20261209 1"), 'r');
  EXPECT_GE(BytesRead() - before, indexBytes);
}
