// The text layouts a thread keeps for reuse stay within their bound, by their estimate and by the
// memory the allocator reports, however many different texts are drawn.
#include <gtest/gtest.h>
#include <malloc.h>

#include <string>

#include "canvas.h"
#include "platform/ui/draw/text_layout_cache.h"

namespace {

// A different text of 40 characters for each number, as a browse of many result pages draws.
std::string PageText(int n) {
  std::string t = "Sample " + std::to_string(100000 + n) + " ";
  while (t.size() < 40) t += static_cast<char>('a' + (n + t.size()) % 26);
  return t;
}

TEST(TextLayoutCache, ManyDifferentTextsStayWithinTheBound) {
  drawtest::Canvas c(400, 40);
  c.dc.SelectFont(draw::Font("Arial", 16));
  const auto draw = [&](int from, int to) {
    for (int n = from; n < to; ++n) {
      draw::Rect r(0, 0, 400, 40);
      c.dc.DrawText(PageText(n), &r, draw::kDtSingleLine);
    }
  };
  draw(0, 100);  // the font resolved, the context made
  const size_t before = mallinfo2().uordblks;
  // Four thousand texts: at about 3 kB each, many times what the bound allows.
  draw(100, 4100);
  const size_t after = mallinfo2().uordblks;
  EXPECT_LE(draw::LayoutCacheBytes(), draw::kLayoutCacheBytes);
  // Full to within one layout: the bound is what it keeps, not a point where it starts anew.
  EXPECT_GT(draw::LayoutCacheBytes() + draw::LayoutBytes(PageText(0)), draw::kLayoutCacheBytes);
  // The memory really held: the bound with room for the estimate being a quarter short.
  EXPECT_LT(after > before ? after - before : 0, draw::kLayoutCacheBytes * 5 / 4);
}

}  // namespace
