// Where the on-screen keyboard comes up beside a field of a table (a limit, a QC target): what says
// which parameter the field takes, its row's caption and its column's head, is kept free after the
// field and before the buttons, so a value typed into the row beside the one meant is seen; where
// no place keeps them free, the screen says on a line of its own which parameter is typed.
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "core/layout.h"
#include "core/onscreen_keyboard.h"
#include "platform/ui/app.h"
#include "platform/ui/controls/controls.h"
#include "platform/ui/dialog.h"
#include "platform/ui/dialog_template.h"
#include "platform/ui/keys.h"
#include "platform/ui/styles.h"
#include "platform/ui/test_driver.h"
#include "platform/ui/window_class.h"

namespace {

TEST(OnScreenKeyboardPlaceCaptions, KeepsTheRowCaptionAndColumnHeadFreeAfterTheField) {
  // 640 x 480, the 397 x 104 keyboard centred across at x 121..518. The field at x 300..336,
  // y 300..312, its caption at the left of its row, its column's head at y 90..98, a row of
  // buttons across the bottom at y 412..468. The bottom places cover the buttons; the top one
  // (y 0..104) covers the head; every height from y 197 to 308 covers the field, from 309 the
  // buttons: the first place from the bottom up that covers none is y 196 (196 + 104 = 300).
  const draw::Size display(640, 480), kbd(397, 104);
  const draw::Rect field(300, 300, 336, 312);
  const std::vector<draw::Rect> buttons{draw::Rect(0, 412, 640, 468)};
  const draw::Rect caption(10, 302, 46, 310), head(300, 90, 336, 98);
  struct Case {
    const char* what;
    std::vector<draw::Rect> captions;
    draw::Point expected;
  } cases[] = {
      {"caption and head", {caption, head}, {121, 196}},
      {"no captions: the top place", {}, {121, 0}},
      // A head down to y 200 across the display: every place above the field covers it, every
      // place below covers the buttons (the keyboard spans x 300..336 wherever it goes): the
      // head comes before the buttons, and the first place of the fewest, the bottom centre.
      {"a head no place above the field leaves free", {caption, draw::Rect(0, 0, 640, 200)}, {121, 376}},
  };
  for (const Case& c : cases) {
    const draw::Point at = OnScreenKeyboardPlace(display, kbd, field, buttons, {}, {}, c.captions);
    EXPECT_EQ(at.x, c.expected.x) << c.what;
    EXPECT_EQ(at.y, c.expected.y) << c.what;
  }
}

}  // namespace

namespace {

// The keyboard's window, 397 x 104 as the set-up's, kept by the test: the program moves it.
struct CaptionsKeyboard {
  std::mutex lock;
  draw::Rect rect = draw::Rect::FromSize(-5000, -5000, 397, 104);
  bool shown = false;
};
CaptionsKeyboard* g_captionsKeyboard = nullptr;

bool KbGeometry(const std::string& title, draw::Rect* where, bool* shown) {
  if (title != kOnScreenKeyboardTitle) return false;
  std::lock_guard<std::mutex> held(g_captionsKeyboard->lock);
  *where = g_captionsKeyboard->rect;
  *shown = g_captionsKeyboard->shown;
  return true;
}
bool KbMove(const std::string&, int x, int y) {
  std::lock_guard<std::mutex> held(g_captionsKeyboard->lock);
  g_captionsKeyboard->rect = draw::Rect::FromSize(x, y, 397, 104);
  return true;
}
bool KbHide(const std::string&) {
  std::lock_guard<std::mutex> held(g_captionsKeyboard->lock);
  g_captionsKeyboard->shown = false;
  return true;
}
bool KbRaise(const char* title) {
  if (std::string(title) != kOnScreenKeyboardTitle) return false;
  std::lock_guard<std::mutex> held(g_captionsKeyboard->lock);
  g_captionsKeyboard->shown = true;
  return true;
}
const OnScreenKeyboardWindows kCaptionsKeyboardWindows{KbGeometry, KbMove, KbHide};

constexpr int kField = 100;

// A screen (640 x 480) whose field lies low at x 300..340, y 400..420, its row's caption "RBC"
// to its left and its column's head "Low" over all the display above it (y 0..396): the keyboard
// (397 wide) covers the field wherever it lies across y 400..420, and the head wherever it lies
// above; it covers the head (rows 296..396 at the least), and the screen says which parameter
// is typed on a line of its own.
// With `secondRow`, a row "HGB" under it (y 430..450) with a field of its own at x 300..340.
constexpr int kSecondField = 101;
class UnavoidableCaptions : public ui::Dialog {
 public:
  explicit UnavoidableCaptions(bool secondRow = false) : ui::Dialog(Template(secondRow)) {}

 protected:
  bool OnCommand(int id, int code, ui::Window* control) override {
    if (id == kKeyboardButtonId) {
      ShowOnScreenKeyboard();
      return true;
    }
    return ui::Dialog::OnCommand(id, code, control);
  }

 private:
  static ui::DialogTemplate Template(bool secondRow) {
    ui::DialogTemplate t;
    t.cx = 320;
    t.cy = 240;
    t.style = ui::WS_POPUP | ui::WS_VISIBLE;
    t.Add(ui::kClassStatic, 10, "Low", 0, 0, 320, 198, ui::WS_VISIBLE | ui::SS_LEFT);
    t.Add(ui::kClassStatic, 11, "RBC", 0, 200, 145, 10, ui::WS_VISIBLE | ui::SS_LEFT);
    t.Add(ui::kClassEdit, kField, "", 150, 200, 20, 10, ui::WS_VISIBLE | ui::WS_BORDER | ui::WS_TABSTOP);
    t.Add(ui::kClassButton, kKeyboardButtonId, "KBD", 290, 225, 25, 12, ui::WS_VISIBLE | ui::BS_PUSHBUTTON);
    if (secondRow) {
      t.Add(ui::kClassStatic, 12, "HGB", 0, 215, 145, 10, ui::WS_VISIBLE | ui::SS_LEFT);
      t.Add(ui::kClassEdit, kSecondField, "", 150, 215, 20, 10, ui::WS_VISIBLE | ui::WS_BORDER | ui::WS_TABSTOP);
    }
    return t;
  }
};

// The offscreen display at 640 x 480 with the test's keyboard standing in for the real one, for
// the life of a test.
struct CaptionsKeyboardTest {
  CaptionsKeyboard keyboard;
  bool started = ui::TestDriver::Start(640, 480);
  CaptionsKeyboardTest() {
    g_captionsKeyboard = &keyboard;
    SetOnScreenKeyboardWindows(&kCaptionsKeyboardWindows);
    SetForeignWindowRaiser(&KbRaise);
  }
  ~CaptionsKeyboardTest() {
    SetOnScreenKeyboardWindows(nullptr);
    SetForeignWindowRaiser(nullptr);
    g_captionsKeyboard = nullptr;
    if (started) ui::TestDriver::Stop();
  }
};

// The visible line of the program's own that reads `text` (null when none).
ui::Window* LineReading(const std::string& text) {
  for (ui::Window* w : ui::TopLevelWindows())
    if (w->IsWindowVisible() && w->GetWindowText() == text) return w;
  return nullptr;
}

TEST(OnScreenKeyboardPlaceCaptions, WhereNoPlaceKeepsThemFreeTheScreenSaysWhichParameterIsTyped) {
  CaptionsKeyboardTest on;
  ASSERT_TRUE(on.started);
  CaptionsKeyboard& keyboard = on.keyboard;
  {
    ui::TestDriver d;
    UnavoidableCaptions screen;
    bool lineUp = false, lineClear = false, lineAfter = true;
    draw::Rect kb, line;
    ASSERT_TRUE(d.RunScript([&] { screen.DoModal(); }, [&](ui::TestDriver& s) {
      ASSERT_TRUE(s.Press(kField));
      ASSERT_TRUE(s.Press(kKeyboardButtonId));
      ui::RunOnUiThread([&] {
        ui::Window* w = LineReading("RBC  Low");
        lineUp = w != nullptr;
        if (w) line = w->GetWindowRect();
      });
      {
        std::lock_guard<std::mutex> held(keyboard.lock);
        kb = keyboard.rect;
      }
      lineClear = kb.Intersect(line).IsEmpty();
      s.Press(kKeyboardButtonId);  // takes the keyboard away, and the line with it
      ui::RunOnUiThread([&] { lineAfter = LineReading("RBC  Low") != nullptr; });
      s.Key(ui::VK_ESCAPE);
    }));
    // Field first: the keyboard lies above it, covering the head's rows 296..396 (x 121..518).
    EXPECT_EQ(kb.left, 121);
    EXPECT_EQ(kb.top, 296);
    EXPECT_TRUE(lineUp);
    EXPECT_TRUE(lineClear) << line.left << "," << line.top;
    EXPECT_EQ(line.top, 420);  // under the field, the place above it being the keyboard's
    EXPECT_FALSE(lineAfter);
  }
}

// The line follows the focus: the operator taps the second row's field with the keyboard up,
// and the line names that field, not the first; wherever it stands it covers no control nor label
// of the screen (the fields, their captions, the keyboard button) and none of the keyboard.
TEST(OnScreenKeyboardPlaceCaptions, TheLineNamesTheFieldNowTypedIntoAndCoversNothingOfTheScreen) {
  CaptionsKeyboardTest on;
  ASSERT_TRUE(on.started);
  CaptionsKeyboard& keyboard = on.keyboard;
  {
    ui::TestDriver d;
    UnavoidableCaptions screen(true);
    struct Seen {
      bool first = false, second = false;
      std::vector<std::string> covered;
    } afterKey, afterSecond;
    draw::Rect kb;
    const auto look = [&](Seen& seen) {
      ui::RunOnUiThread([&] {
        ui::Window* first = LineReading("RBC  Low");
        ui::Window* second = LineReading("HGB  Low");
        seen.first = first != nullptr;
        seen.second = second != nullptr;
        ui::Window* line = second ? second : first;
        if (!line) return;
        const draw::Rect at = line->GetWindowRect();
        for (ui::Window* c : screen.Children())
          if (!at.Intersect(c->GetWindowRect()).IsEmpty() && c->GetWindowText() != "Low")
            seen.covered.push_back(c->GetWindowText().empty() ? "a field" : c->GetWindowText());
        std::lock_guard<std::mutex> held(keyboard.lock);
        if (!at.Intersect(keyboard.rect).IsEmpty()) seen.covered.push_back("the keyboard");
      });
    };
    ASSERT_TRUE(d.RunScript([&] { screen.DoModal(); }, [&](ui::TestDriver& s) {
      ASSERT_TRUE(s.Press(kField));
      ASSERT_TRUE(s.Press(kKeyboardButtonId));
      look(afterKey);
      ASSERT_TRUE(s.Press(kSecondField));
      s.Advance(250);  // the screen's watch looks at the focus on its tick
      look(afterSecond);
      {
        std::lock_guard<std::mutex> held(keyboard.lock);
        kb = keyboard.rect;
      }
      s.Press(kKeyboardButtonId);
      s.Key(ui::VK_ESCAPE);
    }));
    // The keyboard lies above the first field, over the head "Low" (it covers "Low" for both).
    EXPECT_EQ(kb.top, 296);
    EXPECT_TRUE(afterKey.first);
    EXPECT_FALSE(afterKey.second);
    EXPECT_TRUE(afterKey.covered.empty()) << afterKey.covered.front();
    EXPECT_FALSE(afterSecond.first) << "the line still names the first field";
    EXPECT_TRUE(afterSecond.second);
    EXPECT_TRUE(afterSecond.covered.empty()) << afterSecond.covered.front();
  }
}

// Where the line goes, worked by hand on a 640 x 480 display, a 60 x 20 line, the keyboard over
// x 100..500, y 210..310 and the field at x 300..340, y 320..340.
TEST(OnScreenKeyboardPlaceCaptions, TheLineTakesAFreePlaceNearTheFieldElseCoversTheFewest) {
  const draw::Size display(640, 480), line(60, 20);
  const draw::Rect keyboard(100, 210, 500, 310), field(300, 320, 340, 340);
  struct Case {
    const char* what;
    std::vector<draw::Rect> kept;
    draw::Rect expected;
  } cases[] = {
      // Above the field is the keyboard's; under it is free.
      {"nothing kept", {}, draw::Rect(300, 340, 360, 360)},
      // A label under the field, a button to its right: its left is free (x 240..300).
      {"a label under, a button right",
       {draw::Rect(280, 340, 380, 360), draw::Rect(340, 320, 400, 340)},
       draw::Rect(240, 320, 300, 340)},
      // A band of fields across the display under the field and the row itself filled left and
      // right: the nearest free places lie under the band (y 360..380); of them one whose middle
      // is nearest the field's (x 280..340 and 300..360 are as near: the first, from the left).
      {"rows all round",
       {draw::Rect(0, 340, 640, 360), draw::Rect(0, 320, 300, 340), draw::Rect(340, 320, 640, 340)},
       draw::Rect(280, 360, 340, 380)},
      // Everything but the keyboard's room and the field filled: a place wholly on one control
      // beside the field (under it, whose middle is nearest) rather than one across two.
      {"no free place",
       {draw::Rect(0, 0, 640, 210), draw::Rect(0, 310, 640, 320), draw::Rect(0, 320, 300, 340),
        draw::Rect(340, 320, 640, 340), draw::Rect(0, 340, 640, 480), draw::Rect(0, 210, 100, 310),
        draw::Rect(500, 210, 640, 310)},
       draw::Rect(300, 340, 360, 360)},
  };
  for (const Case& c : cases) {
    const draw::Rect at = OnScreenKeyboardLinePlace(display, line, keyboard, field, {}, c.kept);
    EXPECT_EQ(at, c.expected) << c.what << ": " << at.left << "," << at.top;
  }
}

}  // namespace
