#pragma once
// A data store damaged as a failing disk or a cut copy leaves it, and the state of its files, for
// tests that prove a start leaves such a store as it is.
#include <map>
#include <string>

namespace support {

// Overwrites the first page of `table` (its root) in the closed store file at `path` with bytes
// that are no page of a table, as a bad sector would: the file still opens, its other tables read,
// and reading that table or the engine's check of the pages fails. The store's log must be folded
// in (no connection open). False (with a test failure) when the page cannot be found or written.
bool DamageTablePage(const std::string& path, const std::string& table);

// What a program killed in the middle of its work leaves beside a store, made by the engine.
// The write-ahead log of `sql` committed on a copy of the sound store at `path` (left as it is)
// while its connection is still open: a header and a committed run of frames.
std::string CommittedLogOf(const std::string& path, const std::string& sql);
// The rollback journal of `sql` begun on the store at `path` and not committed, spilled into the
// file (so the journal is flushed with its header). The store is left in rollback mode, holding
// 3000 more rows, as it was when the change began: the journal is its own.
std::string JournalOf(const std::string& path, const std::string& sql);

// A short stand-in for a file's bytes that tells any change (its size and a 64-bit FNV-1a hash),
// so a failed comparison prints a line rather than the file.
std::string FileFingerprint(const std::string& path);

// The store file at `path` and each of its companions that exists beside it ("-wal", "-shm",
// "-journal"), by name, with their fingerprints.
std::map<std::string, std::string> StoreFiles(const std::string& path);

}  // namespace support
