// The check of check boxes' and radio buttons' captions on a dialog of its own: captions placed
// in a row or a column, on one line, broken onto two by a box too narrow for them, written on
// two (apart beside a one-line row, not in a column), and drawn smaller to fit a box one line high, with the findings worked out by hand.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "controls/xp_check_button.h"
#include "mark_check.h"
#include "platform/ui/controls/controls.h"
#include "platform/ui/dialog.h"
#include "platform/ui/draw/dc.h"
#include "platform/ui/styles.h"
#include "platform/ui/test_driver.h"
#include "platform/ui/window.h"

namespace {

// Room for "QC 10" on one line; a little short of it (a size smaller fits); room for "QC" and
// not "QC 10" at any size.
enum class Width { kWide, kSnug, kNarrow };
enum class Height { kOneLine, kTwoLines };

struct Placement {
  bool tick;  // a check box, else a radio button
  const char* caption;
  int x, y;
  Width width;
  Height height;
};

struct Case {
  const char* name;
  std::vector<Placement> controls;  // ids 1001, 1002 ... in this order
  // Parts of each finding, in the order the check gives them (lines first, then sizes).
  std::vector<std::vector<std::string>> expected;
};

class MarkCheck : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(ui::TestDriver::Start(640, 480)); }
  void TearDown() override { ui::TestDriver::Stop(); }
  ui::TestDriver d;
};

TEST_F(MarkCheck, FindsCaptionsBrokenOrSizedApartFromTheirRowOrColumn) {
  const Width W = Width::kWide, S = Width::kSnug, N = Width::kNarrow;
  const Height one = Height::kOneLine, two = Height::kTwoLines;
  const Case cases[] = {
      {"a row on one line", {{false, "QC 1", 10, 10, W, two}, {false, "QC 10", 300, 10, W, two}}, {}},
      {"a row, one caption broken by a narrow box two lines high",
       {{false, "QC 1", 10, 10, W, two}, {false, "QC 10", 300, 10, N, two}},
       {{"caption of control 1002", "broken onto 2 lines", "control 1001", "of its row"}}},
      {"a column, one caption broken",
       {{false, "QC 1", 10, 10, W, two}, {false, "QC 10", 10, 100, N, two}},
       {{"caption of control 1002", "broken onto 2 lines", "control 1001", "of its column"}}},
      {"a row of tick boxes, one caption broken",
       {{true, "QC 1", 10, 10, W, two}, {true, "QC 10", 300, 10, N, two}},
       {{"caption of control 1002", "broken onto 2 lines", "control 1001", "of its row"}}},
      {"a row whose captions are all broken",
       {{false, "QC 10", 10, 10, N, two}, {false, "QC 20", 300, 10, N, two}}, {}},
      {"a broken caption with no sibling in its row or column",
       {{false, "QC 10", 10, 10, N, two}, {false, "QC 1", 300, 100, W, two}}, {}},
      {"a row, one caption written on two lines",
       {{false, "QC 1", 10, 10, W, two}, {false, "QC\n10", 300, 10, W, two}},
       {{"caption of control 1002", "written on 2 lines", "control 1001", "of its row"}}},
      {"a column, one caption written on two lines",
       {{false, "QC 1", 10, 10, W, two}, {false, "QC\n10", 10, 100, W, two}}, {}},
      {"a column of two heights, the one-line box's caption drawn smaller",
       {{false, "QC 10", 10, 10, S, one}, {false, "QC 1", 10, 100, W, two}},
       {{"captions of control 1001", "and control 1002", "of one column are drawn at"}}},
      {"a column of one height, both drawn smaller alike",
       {{false, "QC 10", 10, 10, S, one}, {false, "QC 1", 10, 100, W, one}}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ui::DialogTemplate t;
    t.cx = 320;
    t.cy = 240;
    t.style = uint32_t{ui::WS_POPUP} | ui::WS_VISIBLE;
    for (size_t i = 0; i < c.controls.size(); ++i)
      t.Add("Button", 1001 + static_cast<int>(i), c.controls[i].caption, 0, 0, 10, 10,
            uint32_t{ui::WS_VISIBLE} | (c.controls[i].tick ? ui::BS_AUTOCHECKBOX : ui::BS_AUTORADIOBUTTON));
    ui::Dialog dlg(t);
    ASSERT_TRUE(dlg.CreateModeless());
    dlg.MoveWindow(0, 0, 640, 480);
    std::vector<std::unique_ptr<ui::Button>> controls;
    for (size_t i = 0; i < c.controls.size(); ++i) {
      const Placement& p = c.controls[i];
      const int id = 1001 + static_cast<int>(i);
      if (p.tick) controls.push_back(std::make_unique<CXPCheckButton>());
      else controls.push_back(std::make_unique<CXPRadioButton>());
      ASSERT_TRUE(controls.back()->SubclassDlgItem(id, &dlg));
      // The caption's room starts after the 15 px mark and its 3 px gap (layout scale 1). A
      // wide box holds "QC 10" on one line with room to spare, a snug one two pixels short of
      // it, a narrow one "QC" and not "QC 10". One line high: a line's cell and a pixel; two
      // lines: two cells and two pixels.
      draw::Bitmap scratch = draw::Bitmap::Create(4, 4, draw::kWhite);
      draw::DC dc(scratch);
      dc.SelectFont(*controls.back()->GetFont());
      draw::Rect word(0, 0, 0, 0), whole(0, 0, 0, 0);
      dc.DrawText("QC", &word, draw::kDtSingleLine | draw::kDtCalcRect);
      dc.DrawText("QC 10", &whole, draw::kDtSingleLine | draw::kDtCalcRect);
      ASSERT_LT(word.Width() + 4, whole.Width());
      const int room = p.width == Width::kWide   ? whole.Width() + 60
                       : p.width == Width::kSnug ? whole.Width() - 2
                                                 : word.Width() + 4;
      const int height = p.height == Height::kOneLine ? word.Height() + 1 : 2 * word.Height() + 2;
      controls.back()->MoveWindow(p.x, p.y, 15 + 3 + room, std::max(height, 15));
    }
    d.Settle();
    d.Screen();
    const std::vector<std::string> found = CheckMarkCaptions(&dlg);
    ASSERT_EQ(found.size(), c.expected.size()) << (found.empty() ? "" : found.front() + " / " + found.back());
    for (size_t i = 0; i < found.size(); ++i)
      for (const std::string& part : c.expected[i]) EXPECT_NE(found[i].find(part), std::string::npos) << found[i];
    dlg.DestroyWindow();
    d.Settle();
  }
}

}  // namespace
