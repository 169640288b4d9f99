// A window's stamps of its children: the layout stamp moves with what decides which children
// line up with which, the text stamp with every text and with the layout.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "platform/ui/controls/controls.h"
#include "platform/ui/dialog.h"
#include "platform/ui/test_driver.h"
#include "platform/ui/window_class.h"

using namespace ui;

namespace {

// Fixture that starts the test driver around each test and builds a 200 by 100 popup dialog
// template with two visible static labels: id 1 reads "Time" and id 2 reads "Mode".
class ChildStampsTest : public ::testing::Test {
 protected:
  // A fatal failure in SetUp skips the test body, so no test runs against a driver that failed to
  // start.
  void SetUp() override { ASSERT_TRUE(TestDriver::Start()); }
  void TearDown() override { TestDriver::Stop(); }
  static DialogTemplate TwoLabels() {
    DialogTemplate t;
    t.cx = 200;
    t.cy = 100;
    t.style = WS_POPUP | WS_VISIBLE;
    t.Add(kClassStatic, 1, "Time", 10, 10, 60, 8, WS_VISIBLE | SS_LEFT);
    // The cases change this label, id 2, so setting "Mode" again is the case where the text stays
    // the same.
    t.Add(kClassStatic, 2, "Mode", 80, 10, 60, 8, WS_VISIBLE | SS_LEFT);
    return t;
  }
  TestDriver d;
};

}  // namespace

TEST_F(ChildStampsTest, EachChangeMovesTheStampsItCanMatterTo) {
  const draw::Font other("Arial", 20);
  struct Case {
    const char* what;
    std::function<void(Dialog&, Window&)> change;
    bool layout, text;
  };
  // Each case records whether its change should move the layout stamp and whether it should move
  // the text stamp. For example, any new text moves only the text stamp, while emptying the text
  // moves both, so an empty text counts towards layout.
  const Case cases[] = {
      {"another text", [](Dialog&, Window& w) { w.SetWindowText("Date"); }, false, true},
      {"the same text", [](Dialog&, Window& w) { w.SetWindowText("Mode"); }, false, false},
      {"the text emptied", [](Dialog&, Window& w) { w.SetWindowText(""); }, true, true},
      {"moved", [](Dialog&, Window& w) { w.MoveWindow(w.GetRectInParent().Offset(0, 5)); }, true, true},
      {"resized", [](Dialog&, Window& w) {
         const Rect r = w.GetRectInParent();
         w.MoveWindow(r.left, r.top, r.Width(), r.Height() + 4);
       }, true, true},
      {"moved to where it is", [](Dialog&, Window& w) { w.MoveWindow(w.GetRectInParent()); }, false, false},
      {"hidden", [](Dialog&, Window& w) { w.ShowWindow(SW_HIDE); }, true, true},
      {"shown when visible", [](Dialog&, Window& w) { w.ShowWindow(SW_SHOW); }, false, false},
      {"restyled", [](Dialog&, Window& w) { w.ModifyStyle(SS_TYPEMASK, SS_CENTER); }, true, true},
      {"given a font", [&](Dialog&, Window& w) { w.SetFont(&other); }, true, true},
      {"disabled", [](Dialog&, Window& w) { w.EnableWindow(false); }, false, false},
      {"destroyed", [](Dialog&, Window& w) { w.DestroyWindow(); }, true, true},
      {"a child made beside it", [](Dialog& dlg, Window&) {
         auto* s = new Static;
         s->SetAutoDelete(true);
         s->Create(kClassStatic, "New", WS_CHILD | WS_VISIBLE | SS_LEFT, Rect(10, 60, 100, 76), &dlg, 3);
       }, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh dialog for each case keeps one case's change from showing up in the next case's
    // baseline stamps.
    Dialog dlg(TwoLabels());
    ASSERT_TRUE(dlg.CreateModeless());
    const uint64_t layout = dlg.ChildLayoutStamp(), text = dlg.ChildTextStamp();
    EXPECT_NE(layout, 0u) << "the children made with the dialog stamped it";
    c.change(dlg, *dlg.GetDlgItem(2));
    // Only whether a stamp changed is checked, not by how much it moved.
    EXPECT_EQ(dlg.ChildLayoutStamp() != layout, c.layout);
    EXPECT_EQ(dlg.ChildTextStamp() != text, c.text);
    dlg.DestroyWindow();
  }
}

// Two dialogs built from the same template must still differ in their layout stamps, so a stamp
// can't be matched against another parent's stamp.
TEST_F(ChildStampsTest, NoTwoParentsShareAStampAndAChildsOwnChildrenAreNotItsParents) {
  Dialog a(TwoLabels()), b(TwoLabels());
  ASSERT_TRUE(a.CreateModeless());
  ASSERT_TRUE(b.CreateModeless());
  EXPECT_NE(a.ChildLayoutStamp(), b.ChildLayoutStamp());
  // A grandchild's change is its parent's business, not the dialog's.
  Window* label = a.GetDlgItem(1);
  auto* inner = new Static;
  inner->SetAutoDelete(true);
  const uint64_t before = a.ChildLayoutStamp();
  // The new static's parent is label 1, not the dialog. So creating it, and later moving it,
  // stamps only the label (which becomes non-zero) and leaves the dialog's stamp at `before`.
  ASSERT_TRUE(inner->Create(kClassStatic, "x", WS_CHILD | WS_VISIBLE, Rect(0, 0, 4, 4), label, 9));
  EXPECT_EQ(a.ChildLayoutStamp(), before);
  EXPECT_NE(label->ChildLayoutStamp(), 0u);
  inner->MoveWindow(Rect(1, 1, 5, 5));
  EXPECT_EQ(a.ChildLayoutStamp(), before);
  a.DestroyWindow();
  b.DestroyWindow();
}
