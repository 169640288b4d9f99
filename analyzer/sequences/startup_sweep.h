#pragma once
// What the start-up screen does to the stored results once it is up: the purge of the oldest
// days, then the raw records no row names. One pass: the purge leaves its rows' records to the
// pass, which finds them among the records of no row, so the raw files are rewritten once, on
// their worker (analyzer/raw_rewrite_queue.h), and nothing on the screen's thread waits for
// that rewrite. When the table cannot prove which records are of no row, the rewrite takes only
// the records of the rows the purge removed.
//
// In steps of bounded work (a page of rows or of the index, about a thousand rows deleted), so
// the screen draws and reads the board's replies between them.
#include <functional>
#include <string>

#include "analyzer/sequences/raw_orphans.h"
#include "analyzer/sequences/results_purge.h"

class CADOConn;

namespace analyzer {

// What the operator is told when the sweep's rewrite of the raw files fails (`error`, the
// system's words for it: on a full disk, that no space is left).
std::string RawRewriteFailedText(int language, const std::string& error);

// A store made new at this start (core/data_store.h) holds no results: the sweep then takes no
// raw record for one of no result, and leaves the raw files as they are.
class StartupSweep {
 public:
  // `personCount` is lowered by the rows the purge removes; `folder` ends in '/'.
  StartupSweep(CADOConn& conn, int& personCount, std::string folder);
  // Does the next step; false once everything is done and the rewrite queued.
  bool Step();
  // Steps until done (a caller with nothing to draw).
  void Finish();
  int daysPurged() const { return purge_.days(); }
  // Called on the sweeping thread as each step begins: what tests watch the screen through.
  // Empty removes it.
  static void SetStepWatch(std::function<void()> watch);

 private:
  void QueueRemoval();
  std::string folder_;
  ResultsPurge purge_;
  RawOrphanPass orphans_;
  bool purging_ = true, done_ = false;
};

// The sweep a sound start runs, to its end on the calling thread, on the store now in place (one a
// restore has just put there), with a connection of its own; returns once the raw files'
// rewrite has ended too. Nothing on a store left as it is. What it could not do is told as at
// the start-up's end (core/startup_notices.h): the caller shows TakeStartupNotices. Not on the
// screen's thread: a full store's purge and rewrite take seconds.
void SweepStoreInPlace(const std::string& folder);

}  // namespace analyzer
