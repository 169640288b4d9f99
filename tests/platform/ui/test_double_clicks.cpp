// Double clicks and the mouse capture: a double tap is two clicks at most, told as a double
// click only to buttons that ask for it; a press whose release a modal box swallowed leaves no
// capture behind; and a box opened by a tap closes with one tap.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/sys/clock.h"
#include "platform/ui/app.h"
#include "platform/ui/controls/controls.h"
#include "platform/ui/detail/x11_display_watch.h"
#include "platform/ui/dialog.h"
#include "platform/ui/input.h"
#include "platform/ui/test_driver.h"
#include "platform/ui/window_class.h"

using namespace ui;

namespace {

struct Note {
  int id;
  int code;
};

constexpr int kTapped = 10;   // the button tapped twice
constexpr int kOther = 20;    // another button of the screen
constexpr int kOpener = 30;   // a button whose click opens the box
constexpr int kNoBox = -100;  // no notification opens the box
constexpr int kPanel = 70;    // a plain window of the screen holding the tapped button

// A popup window's template at (x, y) of cx by cy dialog units, before its controls are added.
DialogTemplate Popup(int x, int y, int cx, int cy) {
  DialogTemplate t;
  t.x = x;
  t.y = y;
  t.cx = cx;
  t.cy = cy;
  t.style = WS_POPUP;
  return t;
}

// The box: away from the screen's buttons, so a release at a button's point never lands on it.
DialogTemplate BoxTemplate() {
  DialogTemplate t = Popup(200, 150, 100, 60);
  t.Add(kClassButton, IDOK, "OK", 10, 20, 40, 14, WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON);
  return t;
}

class Box : public Dialog {
 public:
  Box(Window* owner, Window* grab) : Dialog(BoxTemplate(), owner), grab_(grab) {}
  bool OnInitDialog() override {
    Dialog::OnInitDialog();
    // A control of the screen beneath that takes the mouse while the box is up.
    if (grab_) grab_->SetCapture();
    return true;
  }

 private:
  Window* grab_;
};

// A plain window holding controls of a screen: it hands their notifications on to the screen.
class Panel : public Window {
 public:
  LResult WindowProc(uint32_t msg, WParam w, LParam l) override {
    if (msg == WM_COMMAND) return GetParent()->SendMessage(msg, w, l);
    return Window::WindowProc(msg, w, l);
  }
};

// A screen that records its buttons' notifications and opens the box on the n-th notification
// `boxCode` of the tapped button, or on any click of the opener. The tapped button may act once
// per double tap, and may lie inside a panel of the screen rather than on the screen itself.
class Screen : public Dialog {
 public:
  Screen(uint32_t tappedStyle, int boxCode, int boxNth, bool grabUnderBox, bool actsOnce = false, bool nested = false)
      : Dialog(Template(tappedStyle, nested)),
        tappedStyle_(tappedStyle),
        boxCode_(boxCode),
        boxNth_(boxNth),
        grab_(grabUnderBox),
        actsOnce_(actsOnce),
        nested_(nested) {}
  std::vector<Note> notes;
  bool boxOpen = false;
  int boxesOpened = 0;

  std::vector<int> Codes(int id) const {
    std::vector<int> out;
    for (const Note& n : notes)
      if (n.id == id && (n.code == BN_CLICKED || n.code == BN_DOUBLECLICKED)) out.push_back(n.code);
    return out;
  }

 protected:
  bool OnInitDialog() override {
    Dialog::OnInitDialog();
    if (nested_) {
      panel_.SubclassDlgItem(kPanel, this);
      const Rect r = panel_.GetClientRect();
      nestedTapped_.Create(kClassButton, "Tap", WS_CHILD | WS_VISIBLE | tappedStyle_, r, &panel_, kTapped);
    }
    if (actsOnce_) ActOncePerDoubleTap(*this, {kTapped});
    return true;
  }
  bool OnCommand(int id, int code, Window*) override {
    notes.push_back({id, code});
    if (id == IDCANCEL) return false;
    if (id == kTapped && code == boxCode_ && ++seen_ == boxNth_) OpenBox();
    if (id == kOpener && code == BN_CLICKED) OpenBox();
    return true;
  }

 private:
  static DialogTemplate Template(uint32_t tappedStyle, bool nested) {
    DialogTemplate t = Popup(0, 0, 150, 100);
    if (nested)
      t.Add(kClassStatic, kPanel, "", 10, 10, 50, 14, WS_VISIBLE | SS_NOTIFY);
    else
      t.Add(kClassButton, kTapped, "Tap", 10, 10, 50, 14, WS_VISIBLE | tappedStyle);
    t.Add(kClassButton, kOther, "Other", 70, 10, 50, 14, WS_VISIBLE | BS_PUSHBUTTON);
    t.Add(kClassButton, kOpener, "Open", 10, 40, 50, 14, WS_VISIBLE | BS_PUSHBUTTON);
    t.Add(kClassButton, IDCANCEL, "Exit", 70, 40, 50, 14, WS_VISIBLE | BS_PUSHBUTTON);
    return t;
  }
  void OpenBox() {
    boxOpen = true;
    ++boxesOpened;
    Box box(this, grab_ ? GetDlgItem(kOther) : nullptr);
    box.DoModal();
    boxOpen = false;
  }
  uint32_t tappedStyle_;
  int boxCode_, boxNth_;
  bool grab_;
  bool actsOnce_;
  bool nested_;
  Panel panel_;
  Button nestedTapped_;
  int seen_ = 0;
};

class DoubleClickTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(TestDriver::Start()); }
  void TearDown() override { TestDriver::Stop(); }
  TestDriver d;
};

Point CenterOf(TestDriver& s, Window* w) {
  Point p;
  RunOnUiThread([&] { p = w->GetWindowRect().Center(); });
  return p;
}

}  // namespace

// A double tap on a button that opted into acting once (it starts something) acts once: its
// second press is not delivered; the screen's one call reaches a button inside a panel of it as
// well. Every other button takes both taps, whatever its kind: a push
// button that steps, a check box, a radio button; a button that asks for double clicks
// (BS_NOTIFY) is told the double click between its two clicks.
TEST_F(DoubleClickTest, ADoubleTapActsOnceOnlyOnAButtonThatOptedIn) {
  const int C = BN_CLICKED, D = BN_DOUBLECLICKED;
  const struct {
    const char* name;
    uint32_t style;
    bool actsOnce;
    std::vector<int> codes;
    int check;  // the check state after the double tap
    bool nested = false;
  } cases[] = {
      {"push, opted in", BS_PUSHBUTTON, true, {C}, 0},
      {"default push, opted in", BS_DEFPUSHBUTTON, true, {C}, 0},
      {"owner-drawn, opted in", BS_OWNERDRAW, true, {C}, 0},
      {"push inside a panel, opted in", BS_PUSHBUTTON, true, {C}, 0, true},
      {"push", BS_PUSHBUTTON, false, {C, C}, 0},
      {"default push", BS_DEFPUSHBUTTON, false, {C, C}, 0},
      {"owner-drawn", BS_OWNERDRAW, false, {C, C}, 0},
      {"check box", BS_AUTOCHECKBOX, false, {C, C}, 0},  // checked, then cleared again
      {"radio", BS_AUTORADIOBUTTON, false, {C, C}, 1},
      {"push asking", BS_PUSHBUTTON | BS_NOTIFY, false, {C, D, C}, 0},
      {"owner-drawn asking", BS_OWNERDRAW | BS_NOTIFY, false, {C, D, C}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Screen screen(c.style, kNoBox, 0, false, c.actsOnce, c.nested);
    std::vector<int> codes;
    int check = -1;
    bool captureLeft = true, pushedLeft = true;
    ASSERT_TRUE(d.RunScript([&] { screen.DoModal(); },
                            [&](TestDriver& s) {
                              Window* tapped = s.Find(kTapped);
                              s.DoubleClickAt(CenterOf(s, tapped));
                              check = s.Check(kTapped);
                              RunOnUiThread([&] {
                                captureLeft = Window::GetCapture() != nullptr;
                                pushedLeft = (tapped->SendMessage(BM_GETSTATE) & BST_PUSHED) != 0;
                              });
                              s.Press(IDCANCEL);
                            }));
    EXPECT_EQ(screen.Codes(kTapped), c.codes);
    EXPECT_EQ(check, c.check);
    EXPECT_FALSE(captureLeft);
    EXPECT_FALSE(pushedLeft);
  }
}

// A tap 0.7 s after the tap before on a button that acts once (Print tapped again) is held back
// only when that tap acted, and 0.7 s after its release, however long it was held (it acted on
// the release). One held back itself (the second of a double tap) or made on the button while it
// was disabled did nothing: the tap after it is judged against the tap that last acted, and a
// second on from that it acts.
TEST_F(DoubleClickTest, ATapIsJudgedAgainstThePressThatLastActed) {
  enum class Before { Acted, ActedHeld, HeldBack, OnTheDisabledButton };
  const struct {
    const char* name;
    Before before;
    size_t clicks;
  } cases[] = {
      {"after a press that acted", Before::Acted, 1},                       // 0 s acts, 0.7 s held
      {"after a press held 0.9 s that acted", Before::ActedHeld, 1},        // 0 - 0.9 s acts, 1.6 s held
      {"after a press held back", Before::HeldBack, 2},                     // 0 s, 0.6 s held, 1.3 s
      {"after a press on the disabled button", Before::OnTheDisabledButton, 1},  // nothing, then 0.7 s
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Screen screen(BS_PUSHBUTTON, kNoBox, 0, false, true);
    ASSERT_TRUE(d.RunScript([&] { screen.DoModal(); },
                            [&](TestDriver& s) {
                              Window* tapped = s.Find(kTapped);
                              s.Advance(2000);  // the screen has long been up
                              switch (c.before) {
                                case Before::Acted: s.QuickTap(kTapped); break;
                                case Before::ActedHeld: s.TapAt(CenterOf(s, tapped), 0, 900); break;
                                case Before::HeldBack:
                                  s.QuickTap(kTapped);
                                  s.Advance(600);
                                  s.QuickTap(kTapped);
                                  break;
                                case Before::OnTheDisabledButton:
                                  RunOnUiThread([&] { tapped->EnableWindow(false); });
                                  s.TapAt(CenterOf(s, tapped));
                                  RunOnUiThread([&] { tapped->EnableWindow(true); });
                                  break;
                              }
                              s.Advance(700);
                              s.QuickTap(kTapped);
                              s.Press(IDCANCEL);
                            }));
    EXPECT_EQ(screen.Codes(kTapped).size(), c.clicks);
  }
}

// A box opened from a tap of a double tap: whichever notification opens it, it closes with one
// tap on its OK, the screen beneath holds no capture and shows no button pressed afterwards,
// each later tap acts once, and the next box closes with one tap too.
TEST_F(DoubleClickTest, ABoxOpenedDuringADoubleTapClosesWithOneTapAndLeavesNoCapture) {
  const int C = BN_CLICKED, D = BN_DOUBLECLICKED;
  const struct {
    const char* name;
    uint32_t style;
    int boxCode, boxNth;
    bool grab, actsOnce;
    std::vector<int> codes;  // of the tapped button
  } cases[] = {
      // The box of the second tap on a button that takes every tap, on its click.
      {"second click", BS_OWNERDRAW, C, 2, false, false, {C, C}},
      // The first click's box: the second press lands on the disabled screen and is lost.
      {"first click", BS_PUSHBUTTON, C, 1, false, true, {C}},
      // Inside the double-click notification: the box swallows the release of the second press.
      {"double-click notification", BS_OWNERDRAW | BS_NOTIFY, D, 1, false, false, {C, D}},
      {"double-click notification, push", BS_PUSHBUTTON | BS_NOTIFY, D, 1, false, false, {C, D}},
      // A control of the screen beneath takes the mouse while the box is up.
      {"capture taken under the box", BS_OWNERDRAW, C, 2, true, false, {C, C}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Screen screen(c.style, c.boxCode, c.boxNth, c.grab, c.actsOnce);
    bool openAfterDoubleTap = false, openAfterOneTap = true, captureAfter = true, pushedAfter = true;
    bool secondBoxOpened = false, secondBoxOpenAfterOneTap = true, ended = false;
    ASSERT_TRUE(d.RunScript([&] { ended = screen.DoModal() == IDCANCEL; },
                            [&](TestDriver& s) {
                              Window* tapped = s.Find(kTapped);
                              s.DoubleClickAt(CenterOf(s, tapped));
                              RunOnUiThread([&] { openAfterDoubleTap = screen.boxOpen; });
                              s.Press(IDOK);
                              RunOnUiThread([&] {
                                openAfterOneTap = screen.boxOpen;
                                captureAfter = Window::GetCapture() != nullptr;
                                pushedAfter = (tapped->SendMessage(BM_GETSTATE) & BST_PUSHED) != 0;
                              });
                              s.Press(kOther);
                              s.Press(kOpener);
                              RunOnUiThread([&] { secondBoxOpened = screen.boxOpen; });
                              s.Press(IDOK);
                              RunOnUiThread([&] { secondBoxOpenAfterOneTap = screen.boxOpen; });
                              s.Press(IDCANCEL);
                            },
                            5000));
    EXPECT_TRUE(openAfterDoubleTap);
    EXPECT_FALSE(openAfterOneTap);
    EXPECT_FALSE(captureAfter);
    EXPECT_FALSE(pushedAfter);
    EXPECT_EQ(screen.Codes(kTapped), c.codes);
    EXPECT_EQ(screen.Codes(kOther), std::vector<int>{C});
    EXPECT_TRUE(secondBoxOpened);
    EXPECT_FALSE(secondBoxOpenAfterOneTap);
    EXPECT_EQ(screen.boxesOpened, 2);
    EXPECT_TRUE(ended);
  }
}

// A window disabled while it or one of its controls holds the mouse lets it go.
TEST_F(DoubleClickTest, DisablingAScreenReleasesTheCaptureOfItsControls) {
  Screen screen(BS_PUSHBUTTON, kNoBox, 0, false);
  ASSERT_TRUE(screen.CreateModeless());
  for (Window* holder : {static_cast<Window*>(&screen), screen.GetDlgItem(kTapped)}) {
    holder->SetCapture();
    screen.EnableWindow(false);
    EXPECT_EQ(Window::GetCapture(), nullptr);
    screen.EnableWindow(true);
  }
  // Another window's capture is left alone.
  Screen other(BS_PUSHBUTTON, kNoBox, 0, false);
  ASSERT_TRUE(other.CreateModeless());
  other.GetDlgItem(kTapped)->SetCapture();
  screen.EnableWindow(false);
  EXPECT_EQ(Window::GetCapture(), other.GetDlgItem(kTapped));
  Window::ReleaseCapture();
  other.DestroyWindow();
  screen.DestroyWindow();
}

// The second press of a double click that lands on another window (the first press closed the
// window above it) is no double click: the window it uncovered was not there for the operator to
// aim at, so the press is not delivered at all.
TEST_F(DoubleClickTest, ASecondPressOnAnotherWindowIsNoDoubleClick) {
  struct Counting : Window {
    int downs = 0, doubles = 0;
    bool closeOnRelease = false;
    void OnLButtonDown(unsigned, Point) override { ++downs; }
    void OnLButtonDblClk(unsigned, Point) override { ++doubles; }
    void OnLButtonUp(unsigned, Point) override {
      if (closeOnRelease) DestroyWindow();
    }
  };
  RegisterWindowClass("CountsDoubles", CS_DBLCLKS);
  Counting under, above;
  above.closeOnRelease = true;
  ASSERT_TRUE(under.Create("CountsDoubles", "", WS_POPUP | WS_VISIBLE, Rect(0, 0, 200, 200), nullptr));
  ASSERT_TRUE(above.Create("CountsDoubles", "", WS_POPUP | WS_VISIBLE, Rect(50, 50, 150, 150), nullptr));
  d.DoubleClickAt(Point(100, 100));
  EXPECT_EQ(above.downs, 1);
  EXPECT_EQ(above.doubles, 0);
  EXPECT_EQ(under.downs, 0);
  EXPECT_EQ(under.doubles, 0);
  // On one window the second press stays a double click.
  d.DoubleClickAt(Point(20, 20));
  EXPECT_EQ(under.downs, 1);
  EXPECT_EQ(under.doubles, 1);
  under.DestroyWindow();
}

namespace {

constexpr int kNew = 40;  // the button of what the first tap brings, under the tapped point

// What the first tap brings up, with a button lying under the tapped point; it counts its clicks.
class Brought : public Dialog {
 public:
  Brought() : Dialog(Template()) {}
  int clicks = 0;

 protected:
  bool OnCommand(int id, int code, Window* control) override {
    if (id == kNew && code == BN_CLICKED) ++clicks;
    return Dialog::OnCommand(id, code, control);
  }

 private:
  static DialogTemplate Template() {
    DialogTemplate t = Popup(0, 0, 150, 100);
    t.Add(kClassButton, kNew, "New", 0, 0, 150, 60, WS_VISIBLE | BS_PUSHBUTTON);
    t.Add(kClassButton, IDCANCEL, "Exit", 0, 70, 60, 20, WS_VISIBLE | BS_PUSHBUTTON);
    return t;
  }
};

enum class Brings { ModalScreenOnClick, ModelessWindowOnClick, HiddenControlOnClick, ModalScreenOnPress };

// A screen whose tapped button brings something up: on its click, or already on its press.
class Bringer : public Dialog {
 public:
  explicit Bringer(Brings how) : Dialog(Template()), how_(how) {}
  Brought brought;
  int hiddenClicks = 0;

  void Bring() {
    switch (how_) {
      case Brings::ModalScreenOnClick:
      case Brings::ModalScreenOnPress: brought.DoModal(); break;
      case Brings::ModelessWindowOnClick:
        brought.CreateModeless();
        brought.ShowWindow(SW_SHOW);
        break;
      case Brings::HiddenControlOnClick:
        GetDlgItem(kTapped)->ShowWindow(SW_HIDE);
        GetDlgItem(kNew)->ShowWindow(SW_SHOW);
        break;
    }
  }

 protected:
  bool PreTranslateMessage(Message& m) override {
    // The screen comes up from the press itself, before its release.
    if (how_ == Brings::ModalScreenOnPress && m.message == WM_LBUTTONDOWN && m.hwnd == GetDlgItem(kTapped)->Handle()) {
      Bring();
      return true;
    }
    return Dialog::PreTranslateMessage(m);
  }
  bool OnCommand(int id, int code, Window* control) override {
    if (id == kTapped && code == BN_CLICKED && how_ != Brings::ModalScreenOnPress) Bring();
    if (id == kNew && code == BN_CLICKED) ++hiddenClicks;
    return Dialog::OnCommand(id, code, control);
  }

 private:
  static DialogTemplate Template() {
    DialogTemplate t = Popup(0, 0, 150, 100);
    t.Add(kClassButton, kTapped, "Tap", 10, 10, 50, 14, WS_VISIBLE | BS_PUSHBUTTON);
    t.Add(kClassButton, kNew, "Shown", 10, 10, 50, 14, BS_PUSHBUTTON);
    t.Add(kClassButton, IDCANCEL, "Exit", 70, 40, 50, 14, WS_VISIBLE | BS_PUSHBUTTON);
    return t;
  }
  Brings how_;
};

}  // namespace

// A quick double tap on a button that brings up a screen, a window or a control where the tap
// lands: the second press is not delivered to what the first one brought (it was not there when
// the double tap began), nor its release; a tap of its own afterwards acts.
TEST_F(DoubleClickTest, ASecondPressOnWhatTheFirstTapBroughtIsNotDelivered) {
  const struct {
    const char* name;
    Brings how;
  } cases[] = {
      {"modal screen on the click", Brings::ModalScreenOnClick},
      {"window on the click", Brings::ModelessWindowOnClick},
      {"hidden control shown on the click", Brings::HiddenControlOnClick},
      {"modal screen on the press", Brings::ModalScreenOnPress},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Bringer screen(c.how);
    int afterDoubleTap = -1, afterOwnTap = -1;
    ASSERT_TRUE(d.RunScript([&] { screen.DoModal(); },
                            [&](TestDriver& s) {
                              const Point p = CenterOf(s, s.Find(kTapped));
                              s.DoubleClickAt(p);
                              const auto clicks = [&] { return screen.brought.clicks + screen.hiddenClicks; };
                              RunOnUiThread([&] { afterDoubleTap = clicks(); });
                              s.ClickAt(p);
                              RunOnUiThread([&] { afterOwnTap = clicks(); });
                              if (c.how == Brings::ModelessWindowOnClick) {
                                RunOnUiThread([&] { screen.brought.DestroyWindow(); });
                              } else if (c.how != Brings::HiddenControlOnClick) {
                                s.Press(IDCANCEL);  // the brought screen's Exit
                              }
                              s.Press(IDCANCEL);
                            }));
    EXPECT_EQ(afterDoubleTap, 0);
    EXPECT_EQ(afterOwnTap, 1);
  }
}

namespace {

constexpr int kUnder = 50;  // the button the box's OK lies over

// A box whose OK lies over the screen's button at the same place on the screen.
class OverBox : public Dialog {
 public:
  explicit OverBox(Window* owner) : Dialog(Template(), owner) {}
  int okClicks = 0;

 protected:
  bool OnCommand(int id, int code, Window* control) override {
    if (id == IDOK && code == BN_CLICKED) ++okClicks;
    return Dialog::OnCommand(id, code, control);
  }

 private:
  static DialogTemplate Template() {
    DialogTemplate t = Popup(0, 0, 150, 60);
    t.Add(kClassButton, IDOK, "OK", 10, 10, 50, 14, WS_VISIBLE | BS_PUSHBUTTON);
    return t;
  }
};

// A screen whose button opens the box; it counts the button's clicks and the box's OKs. The
// button may be taken over by an object of the screen (as a skinned button is) once it is shown.
class UnderScreen : public Dialog {
 public:
  explicit UnderScreen(bool takenOver = false) : Dialog(Template()), takenOver_(takenOver) {}
  int buttonClicks = 0, okClicks = 0;
  bool boxOpen = false;

 protected:
  bool OnInitDialog() override {
    Dialog::OnInitDialog();
    if (takenOver_) under_.SubclassDlgItem(kUnder, this);
    return true;
  }
  bool OnCommand(int id, int code, Window* control) override {
    if (id == kUnder && code == BN_CLICKED) {
      ++buttonClicks;
      OverBox box(this);
      boxOpen = true;
      box.DoModal();
      boxOpen = false;
      okClicks += box.okClicks;
      return true;
    }
    return Dialog::OnCommand(id, code, control);
  }

 private:
  static DialogTemplate Template() {
    DialogTemplate t = Popup(0, 0, 150, 100);
    t.Add(kClassButton, kUnder, "Open", 10, 10, 50, 14, WS_VISIBLE | BS_PUSHBUTTON);
    t.Add(kClassButton, IDCANCEL, "Exit", 70, 70, 50, 14, WS_VISIBLE | BS_PUSHBUTTON);
    return t;
  }
  bool takenOver_;
  Button under_;
};

// A press and its release as the display's backend hands them over, counted as it counts them
// (a press within half a second of the one before is its second, fourth ...; the third is a
// first again), made `time` on the display's clock (-1: now).
void RawTap(Point p, int clicks, int64_t time = -1, InputEvent::Clock clock = InputEvent::Clock::Program) {
  InputEvent e;
  e.pt = p;
  e.kind = InputEvent::Kind::MouseDown;
  e.clicks = clicks;
  e.time = time;
  e.clock = clock;
  InjectInput(e);
  e.kind = InputEvent::Kind::MouseUp;
  InjectInput(e);
}

}  // namespace

// Two taps at one place, the first held `hold` ms, the second `gap` ms after the first's release
// (where the first acted), where the first tap brings a box whose OK lies under the finger, or
// takes one away uncovering a button under it (one the screen's own object took over, as it takes
// over every skinned button, as well): a press on what came on the screen after the last press
// and less than a second after that press's release is not delivered, however long that press
// was held (a finger's bounce after it rested on the glass) and whatever the display counted it
// as; a press a second on is.
TEST_F(DoubleClickTest, ATapSoonAfterAnotherDoesNotReachWhatTheFirstBroughtOrUncovered) {
  enum class Under { BroughtOk, UncoveredButton, UncoveredTakenOverButton };
  for (const Under under : {Under::BroughtOk, Under::UncoveredButton, Under::UncoveredTakenOverButton}) {
    const bool uncovered = under != Under::BroughtOk;
    for (const int64_t hold : {0, 600, 900, 1200}) {
      for (const int64_t gap : {100, 200, 300, 400, 600, 900, 1100}) {
        SCOPED_TRACE(std::string(under == Under::BroughtOk         ? "the OK that came over the button"
                                 : under == Under::UncoveredButton ? "the button the OK uncovered"
                                                                   : "the taken-over button the OK uncovered") +
                     ", held " + std::to_string(hold) + " ms, " + std::to_string(gap) + " ms after the release");
        const bool delivered = gap >= 1000;
        // The display counts a press within half a second of the one before as its second.
        const bool counted2 = hold + gap < 500;
        UnderScreen screen(under == Under::UncoveredTakenOverButton);
        bool boxAfterSecond = false;
        int buttonAfterSecond = -1, okAfterSecond = -1;
        ASSERT_TRUE(d.RunScript([&] { screen.DoModal(); },
                                [&](TestDriver& s) {
                                  const Point p = CenterOf(s, s.Find(kUnder));
                                  s.Advance(2000);  // the screen has long been up
                                  if (!uncovered) {
                                    s.TapAt(p, 0, hold);  // opens the box on its release
                                    s.Advance(gap);
                                    RawTap(p, counted2 ? 2 : 1);  // on the box's OK
                                    s.Settle();
                                    if (counted2) {
                                      // A third press soon after: counted 3, a first again.
                                      s.Advance(std::min<int64_t>(gap, 999 - gap));
                                      RawTap(p, 1);
                                      s.Settle();
                                    }
                                  } else {
                                    RawTap(p, 1);  // opens the box
                                    s.Settle();
                                    s.Advance(2000);
                                    s.TapAt(p, 0, hold);  // its OK, a second after it came: takes it away
                                    s.Advance(gap);
                                    RawTap(p, counted2 ? 2 : 1);  // on the button the box uncovered
                                    s.Settle();
                                  }
                                  RunOnUiThread([&] {
                                    boxAfterSecond = screen.boxOpen;
                                    buttonAfterSecond = screen.buttonClicks;
                                    okAfterSecond = screen.okClicks;
                                  });
                                  if (boxAfterSecond) s.Press(IDOK);
                                  s.Press(IDCANCEL);
                                }));
        if (!uncovered) {
          EXPECT_EQ(boxAfterSecond, !delivered);
          EXPECT_EQ(okAfterSecond, delivered ? 1 : 0);
          EXPECT_EQ(buttonAfterSecond, 1);
        } else {
          EXPECT_EQ(okAfterSecond, 1);
          // A delivered press on the button opens the box again.
          EXPECT_EQ(buttonAfterSecond, delivered ? 2 : 1);
          EXPECT_EQ(boxAfterSecond, delivered);
        }
      }
    }
  }
}

namespace {

constexpr int kSideButton = 60;  // a button of the screen away from where the box comes
constexpr unsigned kBoxTimer = 7;

// A screen on which the box comes by itself (a timer, as a board's message or a reminder brings
// one), not from a press; it counts the box's OKs and its own button's clicks.
class SelfBoxScreen : public Dialog {
 public:
  SelfBoxScreen() : Dialog(Template()) {}
  int okClicks = 0, sideClicks = 0;
  bool boxOpen = false;
  int64_t boxCameMs = -1;
  void BringBoxIn(int64_t ms) { SetTimer(kBoxTimer, static_cast<unsigned>(ms)); }

 protected:
  void OnTimer(uintptr_t id) override {
    if (id != kBoxTimer) return;
    KillTimer(kBoxTimer);
    OverBox box(this);
    boxOpen = true;
    boxCameMs = sys::Clock::TickMs();
    box.DoModal();
    boxOpen = false;
    okClicks += box.okClicks;
  }
  bool OnCommand(int id, int code, Window* control) override {
    if (id == kSideButton && code == BN_CLICKED) ++sideClicks;
    return Dialog::OnCommand(id, code, control);
  }

 private:
  static DialogTemplate Template() {
    DialogTemplate t = Popup(0, 0, 150, 100);
    t.Add(kClassButton, kSideButton, "Side", 80, 40, 50, 14, WS_VISIBLE | BS_PUSHBUTTON);
    t.Add(kClassButton, IDCANCEL, "Exit", 70, 70, 50, 14, WS_VISIBLE | BS_PUSHBUTTON);
    return t;
  }
};

}  // namespace

namespace {

// Holds the UI thread busy while the program clock moves on `beforeMs`, `tap` is made, and the
// clock moves on `afterMs` more: the input reaches the program only when the screen's thread is
// free again, late.
void TapWhileStalled(int64_t beforeMs, int64_t afterMs, const std::function<void()>& tap) {
  std::atomic<int> step{0};
  const auto waitFor = [&step](int value) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (step.load() < value && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
  };
  PostToUiThread([&step, waitFor] {
    step = 1;
    waitFor(2);
    step = 3;
  });
  waitFor(1);
  sys::Clock::Advance(beforeMs);
  tap();
  sys::Clock::Advance(afterMs);
  step = 2;
  waitFor(3);
}

// The box's OK on the screen: the box comes at the screen's top left corner, its OK at 10, 10 by
// 50 x 14 dialog units, two pixels a unit.
constexpr Point kOkSpot(70, 34);

}  // namespace

// A box that comes by itself (a board's fault, a reminder) takes the operator's tap on its OK,
// whatever press came before it: none, one a moment before at the very spot (bare screen then),
// one elsewhere, or one that closed another box at the same place (the place that press uncovered
// held the screen then, not this box); and whether or not the screen's thread was busy between
// the two taps, so that the tap reaches the program late. Only the second tap of a double tap on
// what the first tap's action brought or uncovered is held back, and the box came from no tap.
TEST_F(DoubleClickTest, ABoxThatCameByItselfTakesTheTap) {
  enum class Before { None, AtTheSpot, Elsewhere, ClosedABox };
  const struct {
    const char* name;
    Before before;
    int64_t msBeforeBox;
  } befores[] = {
      {"no press before", Before::None, 0},
      {"a press at the spot 0.2 s before the box", Before::AtTheSpot, 200},
      {"a press at the spot 0.5 s before the box", Before::AtTheSpot, 500},
      {"a press elsewhere 0.2 s before the box", Before::Elsewhere, 200},
      {"a press that closed a box there 0.2 s before the box", Before::ClosedABox, 200},
      {"a press that closed a box there 0.4 s before the box", Before::ClosedABox, 400},
  };
  for (const auto& b : befores) {
    for (const int64_t tapAfter : {350, 700, 1100}) {
      for (const bool stalled : {false, true}) {
        SCOPED_TRACE(std::string(b.name) + ", its OK tapped " + std::to_string(tapAfter) + " ms after it came" +
                     (stalled ? ", the screen busy in between" : ""));
        SelfBoxScreen screen;
        bool openAfter = true, okWhereExpected = false;
        int sideClicks = -1;
        ASSERT_TRUE(d.RunScript([&] { screen.DoModal(); },
                                [&](TestDriver& s) {
                                  s.Advance(2000);  // the screen has long been up
                                  if (b.before == Before::ClosedABox) {
                                    // The box before, come by itself as well, up a while.
                                    RunOnUiThread([&] { screen.BringBoxIn(100); });
                                    s.Advance(100);
                                    ASSERT_TRUE(s.RunUntil([&] { return screen.boxOpen; }));
                                    s.Advance(2000);
                                    RawTap(kOkSpot, 1);  // its OK closes it
                                    s.Settle();
                                    ASSERT_TRUE(s.RunUntil([&] { return !screen.boxOpen; }));
                                  } else if (b.before != Before::None) {
                                    RawTap(b.before == Before::AtTheSpot ? kOkSpot : CenterOf(s, s.Find(kSideButton)), 1);
                                    s.Settle();
                                  }
                                  const int64_t boxIn = b.before == Before::None ? 300 : b.msBeforeBox;
                                  RunOnUiThread([&] { screen.BringBoxIn(boxIn); });
                                  s.Advance(boxIn);
                                  ASSERT_TRUE(s.RunUntil([&] { return screen.boxOpen; }));
                                  int64_t cameMs = 0;
                                  RunOnUiThread([&] { cameMs = screen.boxCameMs; });
                                  okWhereExpected = CenterOf(s, s.Find(IDOK)) == kOkSpot;
                                  if (stalled) {
                                    TapWhileStalled(cameMs + tapAfter - sys::Clock::TickMs(), 800,
                                                    [&] { RawTap(kOkSpot, 1); });
                                  } else {
                                    s.Advance(cameMs + tapAfter - sys::Clock::TickMs());
                                    RawTap(kOkSpot, 1);
                                  }
                                  s.Settle();
                                  RunOnUiThread([&] {
                                    openAfter = screen.boxOpen;
                                    sideClicks = screen.sideClicks;
                                  });
                                  if (openAfter) s.Press(IDOK);
                                  s.Press(IDCANCEL);
                                }));
        EXPECT_TRUE(okWhereExpected);
        EXPECT_FALSE(openAfter);
        EXPECT_EQ(screen.okClicks, b.before == Before::ClosedABox ? 2 : 1);
        EXPECT_EQ(sideClicks, b.before == Before::Elsewhere ? 1 : 0);
      }
    }
  }
}

// The second tap of a double tap on the box the first tap opened under the finger is judged by
// the times the display gave the two presses, not by when the program routes them: with the
// screen's thread busy after the box came, the second tap reaches the program a second or more
// after the first, and is still held back when it was made less than a second after it; made
// later, it is the operator's own tap on the box.
// What the second of two taps on the screen's button did: the first opens the box with its OK
// under the finger; `second` makes the second tap (its time after the first's is the test's).
struct SecondTap {
  bool boxOpen = false;
  int okClicks = -1;
};
SecondTap AfterSecondTap(TestDriver& d, UnderScreen& screen,
                         const std::function<void(TestDriver& s, Point p, int64_t first)>& second) {
  SecondTap after;
  EXPECT_TRUE(d.RunScript([&] { screen.DoModal(); },
                          [&](TestDriver& s) {
                            const Point p = CenterOf(s, s.Find(kUnder));
                            s.Advance(2000);
                            const int64_t first = sys::Clock::TickMs();
                            second(s, p, first);
                            s.Settle();
                            RunOnUiThread([&] {
                              after.boxOpen = screen.boxOpen;
                              after.okClicks = screen.okClicks;
                            });
                            if (after.boxOpen) s.Press(IDOK);
                            s.Press(IDCANCEL);
                          }));
  return after;
}

TEST_F(DoubleClickTest, TheSecondTapIsJudgedByWhenItWasMade) {
  for (const int64_t gap : {350, 700, 1100}) {
    for (const bool stalled : {false, true}) {
      SCOPED_TRACE(std::to_string(gap) + " ms apart" + (stalled ? ", the screen busy in between" : ""));
      UnderScreen screen;
      const SecondTap after = AfterSecondTap(d, screen, [&](TestDriver& s, Point p, int64_t first) {
        RawTap(p, 1);  // opens the box, its OK under the finger
        s.Settle();
        if (stalled) {
          TapWhileStalled(first + gap - sys::Clock::TickMs(), 800, [&] { RawTap(p, 1); });
        } else {
          s.Advance(first + gap - sys::Clock::TickMs());
          RawTap(p, 1);
        }
      });
      EXPECT_EQ(after.boxOpen, gap < 1000);
      EXPECT_EQ(after.okClicks, gap < 1000 ? 0 : 1);
      EXPECT_EQ(screen.buttonClicks, 1);
    }
  }
}

// A mouse's press is timed by the X server, a touch the toolkit turned into a press by the
// toolkit. Two presses on one clock are compared by their own times, however late the program
// took them; two on different clocks, whose own times say nothing of each other, by when the
// program took them.
TEST_F(DoubleClickTest, PressesOnTwoClocksAreComparedByWhenTheProgramTookThem) {
  using C = InputEvent::Clock;
  const struct {
    C first, second;
    int64_t ownGap;    // between the presses' own times
    int64_t takenGap;  // between the moments the program took them
    bool held;
  } cases[] = {
      {C::Display, C::Display, 200, 200, true},
      {C::Toolkit, C::Toolkit, 200, 200, true},
      {C::Display, C::Display, 200, 1100, true},   // taken late: made 0.2 s apart
      {C::Display, C::Display, 1100, 200, false},  // taken together: made 1.1 s apart
      {C::Display, C::Toolkit, 200, 200, true},
      {C::Toolkit, C::Display, 200, 200, true},
      {C::Display, C::Toolkit, -30000, 200, true},  // the clocks' readings differ widely
      {C::Display, C::Toolkit, 200, 1100, false},
      {C::Toolkit, C::Display, 200, 1100, false},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(std::to_string(static_cast<int>(k.first)) + " then " + std::to_string(static_cast<int>(k.second)) +
                 ", " + std::to_string(k.ownGap) + " ms by their own times, taken " + std::to_string(k.takenGap) +
                 " ms apart");
    UnderScreen screen;
    const SecondTap after = AfterSecondTap(d, screen, [&](TestDriver& s, Point p, int64_t) {
      RawTap(p, 1, 40000, k.first);  // opens the box, its OK under the finger
      s.Settle();
      s.Advance(k.takenGap);
      RawTap(p, 1, 40000 + k.ownGap, k.second);
    });
    EXPECT_EQ(after.boxOpen, k.held);
    EXPECT_EQ(after.okClicks, k.held ? 0 : 1);
    EXPECT_EQ(screen.buttonClicks, 1);
  }
}

// The X server's time goes only to the press or release it was sent for: a wheel step's or
// another button's event just before a touch's press lends it nothing.
TEST(MouseEventStamp, TheServersTimeGoesOnlyToItsOwnButtonEvent) {
  using C = InputEvent::Clock;
  const struct {
    const char* what;
    detail::X11Button before;
    bool press;
    int button;
    int64_t time;
    C clock;
  } cases[] = {
      {"the left press", {5000, 1, true}, true, 1, 5000, C::Display},
      {"the right release", {5100, 3, false}, false, 3, 5100, C::Display},
      {"no X event before", {}, true, 1, 77, C::Toolkit},
      {"a wheel step before", {5200, 4, true}, true, 1, 77, C::Toolkit},
      {"another button's press", {5300, 3, true}, true, 1, 77, C::Toolkit},
      {"the release before a press", {5400, 1, false}, true, 1, 77, C::Toolkit},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    InputEvent ev;
    detail::StampMouseEvent(k.before, k.press, k.button, 77, &ev);
    EXPECT_EQ(ev.time, k.time);
    EXPECT_EQ(ev.clock, k.clock);
  }
}
