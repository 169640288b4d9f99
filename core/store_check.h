#pragma once
// The check of the data store before the program writes into it. A store that fails it may
// still hold the laboratory's results, or the bytes that would bring them back (a log beside an
// empty file): the program then opens it for no writing at all, and the operator is told what is
// wrong and that "Data Recovery" restores a backup.
#include <string>
#include <vector>

namespace db {
class Connection;
}

enum class StoreFault {
  kNone,           // fit to be written (or missing: it is made)
  kEmptyWithLog,   // a file without a byte beside a log or journal that holds bytes
  kNotAStore,      // the file does not begin as a database does
  kDamaged,        // the engine's check of its pages found errors, or a read met a damaged page
  kUnreadable,     // the check could not be run (the engine's text says why)
  kMissingTables,  // one or more of the program's tables are not there
};

struct StoreCheck {
  StoreFault fault = StoreFault::kNone;
  std::string detail;                // the log's name, or the engine's first finding
  std::vector<std::string> missing;  // kMissingTables: the tables, in the program's order
  int language = -1;                 // the store's language index (0..4) read without a write; -1 when unread
};

// Checks the store file at `path` before anything writes into it: the file alone (its size, its
// header, a log beside an empty file), then its contents on a connection that reads only (the
// file alone, or through its log where the log holds changes: then the log's index, a scratch
// file, may be rebuilt; no log is made). The one change it lets happen is the engine's own: a rollback
// journal of an unfinished change beside a store that holds pages is undone (read without it
// the file may look damaged), and the contents are checked after that, the file's journal mode
// kept. A missing file, or something that is not a plain file, is kNone here (it is made, or its
// open fails as ever).
// The check opens the file through the engine only, on a connection of its own: for a store no
// connection of the program holds yet (the start-up's first look) or a copy.
StoreCheck CheckStoreFile(const std::string& path);
// The same check of the live store (DatabasePath) where the program's connections hold it (after
// a restore): its contents are read through the calling thread's kept connection
// (ThreadStoreConnection), opened to look only while the store is left as it is, and nothing
// else opens or closes the file. A rollback journal is not looked for: the kept connections keep
// the store in WAL mode.
StoreCheck CheckLiveStore();

// The contents' part of the check on an open connection: the engine's quick check of every page,
// the program's tables, the stored language. Reads only.
StoreCheck CheckStoreContents(db::Connection& c);

// The language index (0..4) kept in the settings row of the store open on `c`, where it can be
// read (also from a damaged store, whose operator is told in it); -1 when it cannot.
int StoredLanguageOn(db::Connection& c);

// The tables of the program's store that are not among `present` (names compared without
// regard to letter case), in the program's order.
std::vector<std::string> TablesMissingFrom(const std::vector<std::string>& present);

// What the operator reads about a store that failed the check, in `language` (0..4; English
// outside): what is wrong, that nothing is written into it, and that "Data Recovery" restores a
// backup; the engine's own finding, when there is one, on the last line.
std::string StoreFaultText(const StoreCheck& check, int language);

// What a write refused on such a store reports, in `language`.
std::string StoreNotWrittenText(int language);
