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
class UnavoidableCaptions : public ui::Dialog {
 public:
  UnavoidableCaptions() : ui::Dialog(Template()) {}

 protected:
  bool OnCommand(int id, int code, ui::Window* control) override {
    if (id == kKeyboardButtonId) {
      ShowOnScreenKeyboard();
      return true;
    }
    return ui::Dialog::OnCommand(id, code, control);
  }

 private:
  static ui::DialogTemplate Template() {
    ui::DialogTemplate t;
    t.cx = 320;
    t.cy = 240;
    t.style = ui::WS_POPUP | ui::WS_VISIBLE;
    t.Add(ui::kClassStatic, 10, "Low", 0, 0, 320, 198, ui::WS_VISIBLE | ui::SS_LEFT);
    t.Add(ui::kClassStatic, 11, "RBC", 0, 200, 145, 10, ui::WS_VISIBLE | ui::SS_LEFT);
    t.Add(ui::kClassEdit, kField, "", 150, 200, 20, 10, ui::WS_VISIBLE | ui::WS_BORDER | ui::WS_TABSTOP);
    t.Add(ui::kClassButton, kKeyboardButtonId, "KBD", 290, 225, 25, 12, ui::WS_VISIBLE | ui::BS_PUSHBUTTON);
    return t;
  }
};

// The visible line of the program's own that reads `text` (null when none).
ui::Window* LineReading(const std::string& text) {
  for (ui::Window* w : ui::TopLevelWindows())
    if (w->IsWindowVisible() && w->GetWindowText() == text) return w;
  return nullptr;
}

TEST(OnScreenKeyboardPlaceCaptions, WhereNoPlaceKeepsThemFreeTheScreenSaysWhichParameterIsTyped) {
  ASSERT_TRUE(ui::TestDriver::Start(640, 480));
  CaptionsKeyboard keyboard;
  g_captionsKeyboard = &keyboard;
  SetOnScreenKeyboardWindows(&kCaptionsKeyboardWindows);
  SetForeignWindowRaiser(&KbRaise);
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
  SetOnScreenKeyboardWindows(nullptr);
  SetForeignWindowRaiser(nullptr);
  g_captionsKeyboard = nullptr;
  ui::TestDriver::Stop();
}

}  // namespace
