#pragma once
// Results as a count stores them (its raw record, then its row), the check that each stored
// result still has its own raw record, and a store's whole content: shared by the backup and
// restore suites.
#include <cstddef>
#include <string>

class CADOConn;

namespace counted {

inline constexpr const char* kDate = "2026-12-09";

// The raw record of sample n: histograms of counts no other sample has.
std::string RecordOf(int n);
// The raw key of sample n on kDate.
std::string KeyOf(int n);

// A count's save of sample n: the raw record into the files of `dir`, then its row (with a WBC,
// so a result).
void SaveCount(CADOConn& conn, const std::string& dir, int n);

// The sample numbers of the live store's results (rows with a count) in order ("1,2,3"); each
// one missing its own raw record fails the test, naming `where`.
std::string RowsWithTheirRecords(const std::string& dir, const std::string& where);

// Every row of every table of the store at `path` with every column, in a fixed order: two
// stores with the same dump hold the same data.
std::string StoreDump(const std::string& path);

// Exchanges records a and b (of `size` bytes each) of a file.
void ExchangeRecords(const std::string& path, size_t size, size_t a, size_t b);
// Runs SQL on a store outside the program; fails the test on an engine error.
void SqlOn(const std::string& store, const std::string& sql);

}  // namespace counted
