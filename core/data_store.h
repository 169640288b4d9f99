#pragma once
// The data store file: creating a new one from the schema, the start-up column upgrade of the
// settings and results tables, and the first settings load.
#include <string>
#include <vector>

class CADOConn;

// The schema and first rows (resources/schema/schema.sql).
const char* SchemaSql();

// What stands at the data store's path before a start builds or opens it.
struct StorePath {
  enum class Kind {
    kMissing,    // nothing at all (not even a link): a new store may be made there
    kPlainFile,  // a plain file, itself or through a link, that can be read and written
    kReadOnly,   // a plain file that can be read but not written (a read-only disk, its mode)
    kUnusable,   // something that is no plain file to open: a link whose target is missing, a
                 // loop of links, a folder, a device, or a path the system refuses to look at
  };
  Kind kind = Kind::kMissing;
  std::string target;  // where a link at the path points; "" when the path is no link
  std::string reason;  // the system's words for what stops the open or the write
};
// Looks at `path` without following it first: only a path that truly does not exist is
// kMissing, so a link to a disk not mounted yet is never taken for a missing store.
StorePath ExamineStorePath(const std::string& path);
// What the operator is told of a store path found kUnusable or kReadOnly, in `language` (0..4;
// English outside): the path, the link's target, the system's reason, and that no store was made
// in its place and nothing is written.
std::string StorePathText(int language, const std::string& path, const StorePath& found);

// Whether the engine can write the store at `path`: a write transaction begun and committed (which
// makes or opens for writing the log and its shared index beside the file a link leads to). False,
// with *what naming what cannot be written and the system's words (the folder where the log cannot
// be made, a log or index file this user may not write) or else the engine's text, when it cannot.
// Another program's lock on the store is not taken for a refusal.
bool ProveStoreWritable(const std::string& path, std::string* what);

// When Vantorium.mdb does not exist in the program folder, or exists without a byte (and no log
// beside it holds pages), builds it from the schema: every table with its first rows. The new
// file appears whole or not at all. Returns true when the file exists afterwards; *created
// tells whether it was made now. A path that exists but is no plain file to open (a link whose
// target is missing, a folder: ExamineStorePath's kUnusable) is left as it is: false, nothing
// made, *error says what was found.
bool CreateDataStoreIfMissing(bool* created = nullptr, std::string* error = nullptr);

// Whether this start made the data store it runs on (none was there: moved away, a link to a
// disk not mounted yet, a first start). Such a store holds no results, so it proves nothing about
// the raw files beside it: no raw record is taken for one of no result on it.
bool DataStoreMadeAtStart();
void SetDataStoreMadeAtStart(bool made);
// What the operator is told when a start made a new, empty data store at `path` beside raw data
// files that hold `records` counted samples: they are kept.
std::string NewStoreText(int language, const std::string& path, long records);

// The tables of the program's store (kDataStoreTables) that the store open on `conn` lacks, in
// that order; empty when it has them all or its tables cannot be read (that failure is
// reported as every query's is).
std::vector<std::string> MissingStoreTables(CADOConn& conn);

// The column names of a table in their order, from "Select * from <table>" (empty when the
// query fails; the failure is reported as every query's is).
std::vector<std::string> TableColumns(CADOConn& conn, const std::string& table);

// One column the start-up upgrade adds to SysSetting when it is missing.
struct SysSettingUpgrade {
  const char* column;
  const char* alter;
  const char* update;
};
extern const SysSettingUpgrade kSysSettingUpgrades[10];

// Adds the SysSetting columns, the Person marker columns and Person's CountInputs an older file
// lacks, each with its default: the upgrade of every store the program opens, at start-up and
// after a restore. A column that differs only in letter case is the same column. Refused
// statements are reported and the next one runs; they are tried again at the next start.
void UpgradeSystemTables(CADOConn& conn);
// Person's CountInputs when `personColumns` (Person's columns as read) lacks it.
void AddCountInputsColumn(CADOConn& conn, const std::vector<std::string>& personColumns);

// Reads the settings row into AppSettings: SerialNum (serial number) and SLanguage (language
// index, fitted to the edition: FitLanguageToEdition). Null columns and a missing row leave the
// values as they are.
void LoadFirstSettings(CADOConn& conn);

// SysSetting's columns in table order. The first 27 are those the start-up's default settings
// row fills; the rest are the upgrade's additions, which take their defaults.
extern const char* const kSysSettingColumns[37];

// The default settings row for an empty SysSetting, naming the 27 columns it fills (so the
// statement holds whatever columns the table has after them): '', 0, 0, 1, '', 60, 60, 0, 0,
// 10000.000, 1000.000, 1000.000, '2009-3-1' three times, 0, 0, 0, 5.00, 3.00, 10.00, 1.00,
// 1.00, 0, 0.00, 0.00, 0.00.
std::string DefaultSettingsRowSql();
