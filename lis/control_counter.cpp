/*
 * Keeps the book of message control counters per day as text. ParseControlCounters reads a file
 * leniently, ControlCountersWhole judges whether a file is whole, MergeControlCounters joins two
 * books, and NextControlCounter hands out the next counter for a day and trims the book. Day keys
 * are "YYYYMMDD" strings, so std::map order and std::max on them follow the calendar, and the
 * empty floor sorts before every day.
 */
#include "lis/control_counter.h"

#include <algorithm>
#include <cstdio>

namespace HEALTH_LEVEL_7 {
namespace {

constexpr int64_t kCounterLimit = 2000000000;

bool IsDay(const std::string& s) {
  return s.size() == 8 && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

ControlCounterBook ParseControlCounters(const std::string& text) {
  ControlCounterBook book;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(start, end - start);
    start = end + 1;
    char word[16] = {};
    long long n = 0;
    char day[16] = {};
    // A floor line counts only with an eight-digit value, and the last such line wins. Any other
    // line needs a word and a counter in 1..1999999999, and a day that repeats keeps its largest
    // counter.
    if (std::sscanf(line.c_str(), "floor %15s", day) == 1 && IsDay(day)) {
      book.floor = day;
    } else if (std::sscanf(line.c_str(), "%15s %lld", word, &n) == 2 && n > 0 && n < kCounterLimit) {
      if (std::string(word) == "highest") book.highest = std::max<int64_t>(book.highest, n);
      else if (IsDay(word)) book.days[word] = std::max<int64_t>(book.days[word], n);
    }
  }
  // Raises highest to every day's counter, so a file whose highest line is lost or low still never
  // repeats a counter: "20261212 3" alone reads as highest 3.
  for (const auto& [d, n] : book.days) book.highest = std::max(book.highest, n);
  return book;
}

bool ControlCountersWhole(const std::string& text, bool oneLineForm) {
  if (text.empty() || text.back() != '\n') return false;
  // A counter as the book writes it: digits without a leading zero, inside the range.
  const auto counter = [](const std::string& s, int64_t* n) {
    if (s.empty() || s.size() > 10 || s[0] == '0' || !std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; }))
      return false;
    *n = std::stoll(s);
    return *n < kCounterLimit;
  };
  size_t lines = 0, days = 0;
  int64_t highest = -1, dayHighest = 0;
  // The text was checked to end with '\n', so every find here succeeds and end is never npos.
  for (size_t start = 0; start < text.size(); ++lines) {
    const size_t end = text.find('\n', start);
    const std::string line = text.substr(start, end - start);
    start = end + 1;
    const size_t blank = line.find(' ');
    if (blank == std::string::npos) return false;
    const std::string word = line.substr(0, blank), value = line.substr(blank + 1);
    int64_t n = 0;
    if (word == "floor" && IsDay(value)) continue;
    if (word == "highest" && highest < 0 && counter(value, &n)) {
      highest = n;
    } else if (IsDay(word) && counter(value, &n)) {
      ++days;
      dayHighest = std::max(dayHighest, n);
    } else {
      return false;
    }
  }
  // Without a highest line, only a single day line passes, and only when oneLineForm allows it.
  // Otherwise highest must cover every day: days at 1 and 3 with highest 2 is not whole. A second
  // highest line fails above.
  if (highest < 0) return oneLineForm && lines == 1 && days == 1;  // the one line of an earlier version
  return highest >= dayHighest;
}

void MergeControlCounters(ControlCounterBook& book, const ControlCounterBook& other) {
  for (const auto& [d, n] : other.days) book.days[d] = std::max(book.days[d], n);
  book.highest = std::max(book.highest, other.highest);
  book.floor = std::max(book.floor, other.floor);
}

int64_t ClockCounterFloor(int secondOfDay) {
  // Worked number: second 3600 gives 1036000000. The clamp keeps the largest value, 1863990000,
  // under the parser's limit of 2000000000.
  return 1000000000 + int64_t{10000} * std::clamp(secondOfDay, 0, 86399);
}

void RaiseToCounterFloor(ControlCounterBook& book, const std::string& day, int64_t floor) {
  // Storing floor - 1 as the day's last makes NextControlCounter return floor itself next.
  book.days[day] = std::max(book.days[day], floor - 1);
  book.highest = std::max(book.highest, floor - 1);
  book.floor = std::max(book.floor, day);
}

std::string ControlCountersText(const ControlCounterBook& book) {
  std::string text;
  // The newest day first: a reader of the one-line form finds the day it counts in.
  for (auto it = book.days.rbegin(); it != book.days.rend(); ++it)
    text += it->first + " " + std::to_string(it->second) + "\n";
  text += "highest " + std::to_string(book.highest) + "\n";
  if (!book.floor.empty()) text += "floor " + book.floor + "\n";
  return text;
}

int64_t NextControlCounter(ControlCounterBook& book, const std::string& day) {
  // A listed day continues from its own counter, even one before the floor. An unlisted day before
  // the floor continues from highest. Any other unlisted day starts at 1.
  int64_t last = 0;
  if (const auto it = book.days.find(day); it != book.days.end()) last = it->second;
  else if (day < book.floor) last = book.highest;
  const int64_t next = last + 1;
  book.days[day] = next;
  book.highest = std::max(book.highest, next);
  // At 401 days the oldest is dropped and the floor moves to the oldest day left. If the dropped
  // day is asked for again, it falls before the floor and continues from highest.
  while (book.days.size() > kControlCounterDays) {
    book.days.erase(book.days.begin());
    book.floor = std::max(book.floor, book.days.begin()->first);
  }
  return next;
}

}  // namespace HEALTH_LEVEL_7
