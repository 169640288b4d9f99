#pragma once
// The shaped text layouts each thread keeps for reuse when it draws and measures text
// (dc_text.cpp). They are bounded by the memory they hold, so that a long browse through pages
// of results, each with texts of its own, does not leave the program megabytes larger.
#include <cstddef>
#include <string>

namespace draw {

inline constexpr size_t kLayoutCacheBytes = size_t{1} << 20;

// The memory a layout of `text` holds with its key, as estimated for the bound.
size_t LayoutBytes(const std::string& text);

// What the calling thread's layouts hold now by that estimate: at most kLayoutCacheBytes (or one
// layout's, when that alone is larger).
size_t LayoutCacheBytes();

}  // namespace draw
