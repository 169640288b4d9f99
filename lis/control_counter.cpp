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
    if (std::sscanf(line.c_str(), "floor %15s", day) == 1 && IsDay(day)) {
      book.floor = day;
    } else if (std::sscanf(line.c_str(), "%15s %lld", word, &n) == 2 && n > 0 && n < kCounterLimit) {
      if (std::string(word) == "highest") book.highest = std::max<int64_t>(book.highest, n);
      else if (IsDay(word)) book.days[word] = std::max<int64_t>(book.days[word], n);
    }
  }
  for (const auto& [d, n] : book.days) book.highest = std::max(book.highest, n);
  return book;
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
  int64_t last = 0;
  if (const auto it = book.days.find(day); it != book.days.end()) last = it->second;
  else if (day < book.floor) last = book.highest;
  const int64_t next = last + 1;
  book.days[day] = next;
  book.highest = std::max(book.highest, next);
  while (book.days.size() > kControlCounterDays) {
    book.days.erase(book.days.begin());
    book.floor = book.days.begin()->first;
  }
  return next;
}

}  // namespace HEALTH_LEVEL_7
