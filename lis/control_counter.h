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
std::string ControlCountersText(const ControlCounterBook& book);

// Counts one on `day` in the book and returns the counter: one past the day's last; 1 for a day
// never counted; one past the highest for a day before the floor (it may have been counted).
// The oldest days beyond kControlCounterDays are dropped, the floor following them.
int64_t NextControlCounter(ControlCounterBook& book, const std::string& day);

}  // namespace HEALTH_LEVEL_7
