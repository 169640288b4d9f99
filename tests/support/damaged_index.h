#pragma once
// An index damaged on the disk, made with the engine itself: the index is built anew without
// some of its table's rows and its definition put back as it was, so the engine trusts it for
// every row while `PRAGMA integrity_check` names the rows it misses.
#include <string>

namespace support {

// Makes `index` of the store at `storePath` miss the rows of its table that the SQL condition
// `missing` selects. No connection of the program may hold the store meanwhile.
void MakeIndexMissRows(const std::string& storePath, const std::string& index, const std::string& missing);

// Makes `index` of the store at `storePath` hold, for every row of its table, the keys of the
// expressions `keys` (e.g. "TestTime, TestDate", or a case that gives some rows another date)
// in place of its own columns, as a lost write of its pages or an index built over another
// column leaves it: the engine trusts its keys, `PRAGMA integrity_check` names the rows.
void MakeIndexHoldKeys(const std::string& storePath, const std::string& index, const std::string& keys);

}  // namespace support
