// Where the on-screen keyboard comes up when lists, tables and edit boxes lie where it would go:
// after the field and the buttons it keeps clear of the controls the operator may tap next, so
// that a tap on a list row never lands on a key, and where it cannot it covers as little of them
// as it can (the list screens have their list down to the bottom row, a field above it).
#include <gtest/gtest.h>

#include <vector>

#include "core/onscreen_keyboard.h"

namespace {

TEST(OnScreenKeyboardPlaceControls, KeepsClearOfListsAfterTheFieldAndTheButtons) {
  // The 397 x 104 keyboard on 640 x 480: centred x 121..518, left 0..397, right 243..640; at the
  // bottom y 376..480, at the top y 0..104.
  const draw::Size kbd(397, 104), display(640, 480);
  struct Case {
    const char* what;
    draw::Rect field;
    std::vector<draw::Rect> buttons;
    std::vector<draw::Rect> controls;
    draw::Point expected;
  } cases[] = {
      // The bottom covers the list (from y 300), the top the field (to y 44): the lowest place
      // between them ends on the list's top edge, 300 - 104 = 196.
      {"field and key at the top, a list near the bottom",
       draw::Rect(100, 20, 300, 44),
       {draw::Rect(560, 20, 600, 44)},
       {draw::Rect(20, 300, 620, 460)},
       {121, 196}},
      {"field at the top, a list clear of the bottom place",
       draw::Rect(100, 20, 300, 44),
       {},
       {draw::Rect(20, 120, 620, 370)},
       {121, 376}},
      // The top covers the list (to y 150), the bottom the field (from y 420): the lowest place
      // clear of the field ends on its top edge, 420 - 104 = 316.
      {"field at the bottom, a list at the top",
       draw::Rect(100, 420, 300, 444),
       {},
       {draw::Rect(20, 0, 620, 150)},
       {121, 316}},
      {"field at the bottom, a list clear of the top place",
       draw::Rect(100, 420, 300, 444),
       {},
       {draw::Rect(20, 110, 620, 400)},
       {121, 0}},
      // No place clear of the field leaves the list (y 60..470) free: the least of it is covered
      // right under the field, y 44..148 (88 rows of the list), against the left edge, where the
      // keyboard overlaps 377 of the list's columns (x 20..397) against 397 centred; the bottom
      // covers 94 rows of it.
      {"no room: the least of the list under the field",
       draw::Rect(100, 20, 300, 44),
       {},
       {draw::Rect(20, 60, 620, 470)},
       {0, 44}},
      // A button from the top down to y 296 in every place's columns above a list from y 300: the
      // places clear of the button (from y 296 down) all cover the list, the highest the least of
      // it (100 rows), against the left edge (377 columns of it; the right edge ties, later).
      {"a button outranks a list",
       draw::Rect(),
       {draw::Rect(300, 0, 340, 296)},
       {draw::Rect(20, 300, 620, 480)},
       {0, 296}},
      // The field comes before the list: at the bottom it covers the list, the field stays free.
      {"field outranks a list at the bottom",
       draw::Rect(100, 20, 300, 44),
       {},
       {draw::Rect(0, 0, 640, 480)},
       {121, 376}},
      // Two edit boxes in the bottom row beside a centred one: every bottom place covers one of
      // them; the rows above y 380 leave both free, the lowest of them at 380 - 104 = 276.
      {"edit boxes in the bottom row, field at the top",
       draw::Rect(100, 20, 300, 44),
       {},
       {draw::Rect(10, 400, 110, 424), draw::Rect(530, 400, 630, 424), draw::Rect(270, 380, 370, 404)},
       {121, 276}},
  };
  for (const Case& c : cases) {
    const draw::Point at = OnScreenKeyboardPlace(display, kbd, c.field, c.buttons, c.controls);
    EXPECT_EQ(at.x, c.expected.x) << c.what;
    EXPECT_EQ(at.y, c.expected.y) << c.what;
  }
}

}  // namespace
