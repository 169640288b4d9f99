/*
 * Collects notices from any thread under one mutex, in arrival order; a take empties the list.
 */
#include "core/startup_notices.h"

#include <mutex>

namespace {
std::mutex g_lock;
std::vector<std::string> g_notices;
}  // namespace

void TellAtStartupEnd(const std::string& text) {
  // Empty texts are dropped.
  if (text.empty()) return;
  std::lock_guard<std::mutex> l(g_lock);
  g_notices.push_back(text);
}

std::vector<std::string> TakeStartupNotices() {
  std::lock_guard<std::mutex> l(g_lock);
  std::vector<std::string> out;
  out.swap(g_notices);
  return out;
}
