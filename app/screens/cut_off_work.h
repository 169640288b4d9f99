#pragma once
// A backup or a restore that the end of an earlier run (a power cut, a kill) cut off: settled by
// the next start before the settings or the store are read, and told once that start knows the
// operator's language: in a box at the start's end, in the system log and in the debug log.
#include <string>

#include "app/screens/backup_files.h"

class CADOConn;

struct CutOffWork {
  CutRestore restore = CutRestore::kNone;
  std::string restoreError;  // why it could not be finished (kFailed)
  std::string backupFolder;  // the folder of a backup cut off; "" when none was
};

// Finishes or drops a restore cut off and takes the note of a backup cut off (backup_files.h).
CutOffWork SettleCutOffWork(const std::string& programFolder);

// What the operator reads, in `language`; "" when there is nothing to tell.
std::string CutOffRestoreText(int language, CutRestore restore, const std::string& error);
std::string CutOffBackupText(int language, const std::string& folder);

// Tells what was found, in the language of this run: kept for the box at the start's end, and a
// system log row written through `conn` when it holds a store that may be written.
void TellCutOffWork(CADOConn& conn, const CutOffWork& found);
