#pragma once
// How database engine errors reach the operator.
//
// The application installs a sink that shows the engine's text in the program's message box.
// The thread that installs it is taken as the user-interface thread: an error raised there is
// handed to the sink at once; an error raised on any other thread (LIS, printing, sending) is
// queued, the installed wake-up is called so that the user-interface thread can post itself a
// message, and that thread hands the queued texts to the sink with DeliverPendingDbErrors. So a
// worker never touches a window and never waits for the operator.
//
// Without a sink (tests, tools) the texts are only recorded: RecentDbErrors keeps the last ones.
#include <functional>
#include <string>
#include <vector>

using DbErrorSink = std::function<void(const std::string& text)>;

// Installs the sink (an empty one removes it) and records the calling thread as the
// user-interface thread.
void SetDbErrorSink(DbErrorSink sink);
// Called (on the failing worker thread) after a text was queued.
void SetDbErrorWake(std::function<void()> wake);

// Reports one engine error. Must not be called while DbLock is held by the caller's own
// operation (CADOConn releases it first; a transaction holds its errors back, see
// DbErrorsHeldBack), so the operator's box never blocks other threads' writes. `read`: the
// failure kept data from being read, not a change from being saved.
//
// What the operator is told is made here, for every path alike: the engine's refusal because
// another program holds the store ("database is locked": a copy tool, a viewer of the store) is
// told in the operator's language as that (StoreUsedElsewhereText); while a DbChangeNamed lives
// on the reporting thread, the text is headed by what was not saved.
void ReportDbError(const std::string& text, bool read = false);

// On the user-interface thread: hands every queued text to the sink. Returns how many.
int DeliverPendingDbErrors();

// While one lives, the engine errors of the thread that made it go to `divert` instead of the
// sink (they are still recorded). A path that must never stop for the operator, such as the
// count cycle, reports them its own way. They nest; the innermost one takes the errors.
class DbErrorDiversion {
 public:
  explicit DbErrorDiversion(std::function<void(const std::string& text)> divert);
  ~DbErrorDiversion();
  DbErrorDiversion(const DbErrorDiversion&) = delete;
  DbErrorDiversion& operator=(const DbErrorDiversion&) = delete;

 private:
  friend void DeliverDbError(const std::string& text);
  std::function<void(const std::string&)> divert_;
  DbErrorDiversion* outer_;
};

// While one lives, the engine errors of the thread that made it are held back; when the outermost
// one ends they are reported (recorded, diverted or shown as above) in their order. A write that
// holds the store's writers' lock for a transaction holds its errors back under it, so no box
// waits for the operator while other threads' writes wait for the lock.
class DbErrorsHeldBack {
 public:
  DbErrorsHeldBack();
  ~DbErrorsHeldBack();
  DbErrorsHeldBack(const DbErrorsHeldBack&) = delete;
  DbErrorsHeldBack& operator=(const DbErrorsHeldBack&) = delete;
};

// While one lives, every store failure reported on the thread that made it (ReportDbError) is told
// headed by `notSaved`, the operator's sentence naming what was not saved ("The new calibration
// factors were not saved."), then the reason on a line of its own. Errors held back meanwhile
// are headed when they are told, so a transaction names what it lost after its lock is released.
// They nest; the innermost one names the change.
class DbChangeNamed {
 public:
  explicit DbChangeNamed(std::string notSaved);
  ~DbChangeNamed();
  DbChangeNamed(const DbChangeNamed&) = delete;
  DbChangeNamed& operator=(const DbChangeNamed&) = delete;

 private:
  friend void ReportDbError(const std::string& text, bool read);
  std::string notSaved_;
  DbChangeNamed* outer_;
};

// The engine refused because another connection holds the store's lock past the busy time-out:
// within this program that is never so (its writes take turns under DbLock), so it is another
// program (a copy tool, a viewer of the store).
bool IsStoreHeldElsewhere(const std::string& engineText);
// What the operator is told then, in their language: for a change not saved (`read` false),
// for data not read (`read` true), or only the reason after a DbChangeNamed's heading (`named`).
std::string StoreUsedElsewhereText(bool read, bool named = false);

// The texts reported since the last ClearRecentDbErrors (at most the last 100).
std::vector<std::string> RecentDbErrors();
void ClearRecentDbErrors();
