#pragma once
// The note of the count in progress: a small file beside the data store that names the sample
// being counted (its number and the moment its count started). The test screen writes it, and
// flushes it to the disk, when a count starts, long before the board sends the result, so the
// path from the board's last byte to the shown result pays nothing for it. It is removed (and
// the removal flushed) once the count's raw record and row are stored, or when the count ended
// without a result in a way the operator saw (aborted, a fault, a time-out, the screen left by
// its Exit). A count that the program's own end cuts off (a termination signal, the display
// gone, the end of a timed run, the main window closed) keeps its note, as a kill or a power
// cut does: the sample was aspirated and nothing of it was stored. A note found at the next
// start-up therefore names a result that may have been shown and then lost: unless a row of
// that count is stored, the start-up says so on the test screen and in the system log.
//
// The file, "CountInProgress.txt", is text:
//   Quorvex count in progress
//   version=1
//   SampleNo=12
//   TestDate=2026-12-09
//   TestTime=08:15:30
// A file that is empty, damaged or of another version is not read (a log line says why). A file
// that cannot be read at all (another user's, an I/O error) is left as it is: its count may be
// running or lost.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/result_delivery.h"
#include "platform/sys/clock.h"

class CADOConn;

namespace measurement {

inline constexpr const char* kCountNoteFile = "CountInProgress.txt";
inline constexpr int kCountNoteVersion = 1;

struct CountNote {
  std::string sampleNo;  // "%d" of the sample number
  std::string testDate;  // "YYYY-MM-DD" when the count started
  std::string testTime;  // "HH:MM:SS" when the count started
};

std::string CountNoteText(const CountNote& note);

enum class CountNoteState { Missing, Read, Empty, Damaged, OtherVersion, Unreadable };
struct CountNoteRead {
  CountNoteState state = CountNoteState::Missing;
  CountNote note;      // with Read
  std::string problem;  // why a note that is there was not read
};
CountNoteRead ParseCountNote(const std::string& text);
CountNoteRead ReadCountNote(const std::string& path);

// Writes the note through the platform's crash-safe replace (the old note or the new one is on
// the disk, never half of one). False with the reason in *error.
bool WriteCountNote(const std::string& path, const CountNote& note, std::string* error = nullptr);
// Removes the note and flushes its folder. True when no note is left (there was none).
bool ClearCountNote(const std::string& path, std::string* error = nullptr);

// How long after its count's start a row can be stamped: the count's time-out, and a minute for
// the result to be taken and computed after the board's last frame.
inline constexpr int64_t kCountNoteRowWindowS = 120 + 60;

// Whether the store holds the row of the noted count: a row of the sample number with a result
// stamped between the count's start and kCountNoteRowWindowS after it (a row from before it, one
// of a later count of the same number, a later day's above all, or one that only holds patient
// data entered during the count, is not the count's). `ok` false when the store could not be
// asked.
bool CountNoteRowStored(CADOConn& conn, const CountNote& note, bool* ok = nullptr);

// The words that name a lost result, in the language: sample number, date and time.
std::string LostResultText(const CountNote& note, int language);

// The start-up's part: reads the note in `folder` (ending in '/'). A note whose count left no
// row is named in the system log (one row) and its text returned for the test screen; the note
// stays until the operator has answered the test screen's box (LostCountSeen), so that a start
// cut off before that names it again. A row naming it that is already in the log (a start cut
// off between the row and the box) is not written again. A row of the count that is there gives
// an empty text and the note is removed (what became of the result's deliveries is its delivery
// row's to tell: core/result_delivery.h); so is a note whose text is empty, damaged or of another
// version (with a log line). A note that cannot be read at all stays (with a log line).
// When the store cannot be asked the note stays for the next start. The caller has the store
// open (an attempt to open it here would tell the operator once more that it cannot be).
std::string NameLostCount(CADOConn& conn, const std::string& folder, int language);

// The lost result and the results with an open delivery the start-up named, until the test
// screen has shown them in its box (empty: none).
extern std::string LostCountNotice;
// The open deliveries named in LostCountNotice.
extern std::vector<OpenDelivery> OpenDeliveriesNamed;

// The start-up's naming: the lost result (NameLostCount), then each stored result whose
// delivery an end left open (NameOpenDeliveries), into LostCountNotice and OpenDeliveriesNamed.
void NameWhatTheLastEndLeft(CADOConn& conn, const std::string& folder, int language);

// The operator has answered the box that named them: the notice is cleared, the note at
// `notePath` removed and the named deliveries marked so.
void LostCountSeen(const std::string& notePath);

// The test screen's note over a count's life.
class CountNoteKeeper {
 public:
  explicit CountNoteKeeper(std::string path = std::string()) : path_(std::move(path)) {}
  void SetPath(std::string path) { path_ = std::move(path); }
  // A count of `sampleNo` starts at `now`: the note is written and flushed. A note that cannot
  // be written does not stop the count; a log line says so (and the result is false). A note on
  // the disk that this program did not write (a count cut off before this run, not yet named:
  // the store was left as it is, or could not be asked) or cannot read is never written over:
  // the count goes without one (a log line says so).
  bool Begin(const std::string& sampleNo, const sys::LocalTime& now);
  // The count's row and raw record are stored: the note is removed.
  void Stored();
  // The count's result was shown but its row was not stored (the screen says so now): the note
  // stays, so that a start after the program's end names it too.
  void NotStored() { counting_ = false; }
  // The count ended without a result in a way the operator saw (aborted, a fault, a time-out,
  // the screen left by its Exit): nothing was shown, so nothing is named; the note of this count
  // is removed. The program's own end calls nothing: its note stays for the next start.
  void EndedWithoutResult();
  bool counting() const { return counting_; }

 private:
  void Clear();
  std::string path_;
  bool counting_ = false;
};

// The test screen's note, written off the screen's thread: each step of the note's life is done
// on a thread of its own, in the order given, so that a disk that does not answer never holds
// the count's start (nor the screen) while the note is written. What `counting()` says follows
// the steps as they are given. The destructor waits for the steps given (the program's end waits
// for the note as it waits for a result's save).
class CountNoteWriter {
 public:
  CountNoteWriter() = default;
  ~CountNoteWriter();
  CountNoteWriter(const CountNoteWriter&) = delete;
  CountNoteWriter& operator=(const CountNoteWriter&) = delete;

  void SetPath(std::string path);
  void Begin(const std::string& sampleNo, const sys::LocalTime& now);
  void Stored();
  void NotStored();
  void EndedWithoutResult();
  bool counting() const { return counting_; }
  // Waits until every step given so far is done (tests).
  void Wait();

 private:
  void Post(std::function<void(CountNoteKeeper&)> step);
  void Run();

  bool counting_ = false;
  CountNoteKeeper keeper_;  // used by the writer's thread only
  std::mutex mu_;
  std::condition_variable cv_;
  std::deque<std::function<void(CountNoteKeeper&)>> steps_;
  bool busy_ = false, stop_ = false;
  std::thread thread_;
};

}  // namespace measurement
