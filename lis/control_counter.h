#pragma once
// The book of LIS message control counters kept in "LisControlCounter.txt": the last counter
// given on each recent day, so that an id ("YYYYMMDD" and the day's counter) is never given
// twice, also when the PC's date is set back to a day already counted (a clock found wrong and
// corrected). Plain text, the newest day first:
//   20261214 1
//   20261212 3
//   highest 6
//   floor 20251101
// "highest" is the largest counter given on any day; "floor" (only once days were dropped to
// keep the file small) is the oldest day still kept: days before it may have been counted, with
// counters up to "highest". The file of one line an earlier version kept ("20261211 4") reads
// as a book of that day.
//
// The book is kept twice, in "LisControlCounter.txt" and then in "LisControlCounterCopy.txt"
// beside it, each before an id goes out. At the next run the two are read together (each
// counter at the higher of the two), so a file cut, emptied, filled with garbage or set back by
// hand loses no counter its copy holds. When neither is whole, the ids go on from a floor of the
// clock that no counter given earlier that day can have reached.
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

namespace HEALTH_LEVEL_7 {

// The days kept: more than a year, so a clock set back by one finds its day.
inline constexpr size_t kControlCounterDays = 400;

struct ControlCounterBook {
  std::map<std::string, int64_t> days;  // "YYYYMMDD" -> the last counter given that day
  int64_t highest = 0;                  // the largest counter given on any day
  std::string floor;                    // days before it were dropped ("": none was)
};

// Lines that make no sense are passed over; counters outside 1..1999999999 too.
ControlCounterBook ParseControlCounters(const std::string& text);
// Whether a kept text is whole: not empty, every line one of the book's and ended, with its
// "highest" line (at least every day's counter); or, where `oneLineForm` allows it (a folder
// where no copy was ever kept), the one-line file of an earlier version.
bool ControlCountersWhole(const std::string& text, bool oneLineForm);
// Takes every counter of `other` that `book` lacks or holds lower, and the higher "highest" and
// the later floor: what either book says was given is never given again.
void MergeControlCounters(ControlCounterBook& book, const ControlCounterBook& other);

// The floor of the clock for a day whose counters are lost: 1000000000 and ten thousand for
// each second of the day gone by (`secondOfDay`, 0..86399). A day's own counters, counted from 1,
// never come near it, and an earlier floor of the same day stays below it unless more than ten
// thousand ids a second followed it.
int64_t ClockCounterFloor(int secondOfDay);
// Makes `book` give counters from `floor` on for `day`, and treats every earlier day as counted
// up to it (the book cannot tell which days were).
void RaiseToCounterFloor(ControlCounterBook& book, const std::string& day, int64_t floor);
std::string ControlCountersText(const ControlCounterBook& book);

// Counts one on `day` in the book and returns the counter: one past the day's last; 1 for a day
// never counted; one past the highest for a day before the floor (it may have been counted).
// The oldest days beyond kControlCounterDays are dropped, the floor following them (never
// falling back).
int64_t NextControlCounter(ControlCounterBook& book, const std::string& day);

}  // namespace HEALTH_LEVEL_7
