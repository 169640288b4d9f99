#pragma once
// What a restore checks in a backup folder before anything of the program is replaced: that the
// store is one of this program's stores and undamaged, and that the raw-data files belong
// together. Each check reads only; false with the reason in *why.
#include <map>
#include <string>
#include <vector>

// The file is a database that passes the engine's integrity check and holds every table of the
// program's store with every column (the columns the start-up upgrade adds may be missing: an
// older store gets them on the next start).
bool IsProgramStore(const std::string& path, std::string* why);

// Every complete index record of `indexPath` (TDI.dat) has its data record inside `dataPath`
// (TD.dat). An incomplete index tail is no record (the next write replaces it).
bool RawFilesFit(const std::string& indexPath, const std::string& dataPath, std::string* why);

// Every result row of the store at `storePath` (a row with a count: WBC not empty) has its own
// raw record: its key stands in exactly one complete index record of `indexPath`, whose data
// record lies whole inside `dataPath`. Besides, TD.dat holds at most one record more than
// TDI.dat indexes (a write cut off between its data and its index): more means the two files
// come from different moments and the records no longer pair.
bool ResultsHaveTheirRecords(const std::string& storePath, const std::string& indexPath, const std::string& dataPath,
                             std::string* why);

// The keys of the complete index records in `index` (the bytes of a TDI.dat), each with the
// positions of its records in order: only a record that is its key followed by zeros is the
// key's, as the reader finds it. An incomplete tail is no record.
std::map<std::string, std::vector<long>> IndexedKeys(const std::string& index);

// The first five of `samples` ("YYYY-MM-DD <sample number>"), comma-separated, then ", ..." when
// there are more: the samples a refusal names.
std::string ShortSampleList(const std::vector<std::string>& samples);
