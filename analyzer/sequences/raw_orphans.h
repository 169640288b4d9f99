#pragma once
// Raw records that no result row refers to any more. A delete or a purge removes the rows first
// and then rewrites the raw files without their records (on a worker, after the rows are gone);
// a kill or a power cut before that rewrite committed leaves the records behind, and a count
// cut off between its raw record and its row leaves one. The start-up finds them by comparing
// the index with the rows' keys, and rewrites the files without them.
#include <string>

class CADOConn;

namespace analyzer {

// At start-up, after RecoverRawRewrite and before any count can start (a count writes its record
// before its row): removes the records of `folder` (ending in '/') whose key no Person row has,
// holding the raw files' lock throughout. Returns how many were removed; 0 also when the rows
// could not be read (nothing is removed then) or the rewrite failed (written to the log; the old
// pair stays, for the next start). Any thread, with a connection of its own.
int RemoveOrphanRawRecords(CADOConn& conn, const std::string& folder);

}  // namespace analyzer
