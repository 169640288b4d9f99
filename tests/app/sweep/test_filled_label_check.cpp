// The filled-label check on a dialog of its own: a caption on a grey box of its own with a value
// beside it, its text laid out with room to spare or up to (past) the box's edge, and the labels
// the check leaves alone (no box drawn, a box a level off the dialog's colour, nothing beside, a
// value's box of the same colour joined to it).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "controls/static_trans.h"
#include "filled_label_check.h"
#include "platform/ui/controls/controls.h"
#include "platform/ui/dialog.h"
#include "platform/ui/draw/dc.h"
#include "platform/ui/styles.h"
#include "platform/ui/test_driver.h"
#include "platform/ui/window.h"

namespace {

enum class Fill { kNone, kGrey, kDialogColour };
enum class Side { kNone, kLeft, kRight };

struct Case {
  const char* name;
  Fill fill;
  uint32_t align;  // SS_LEFT or SS_CENTER
  int spare;       // the box's width less the text's, px
  Side value;      // where the value stands
  int gap;         // between the boxes, px
  bool greyValue;  // the value on a box of the caption's grey
  const char* expected;  // the side named in the one finding; null: none
};

constexpr int kCaption = 10, kValue = 11;

class FilledLabelCheck : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(ui::TestDriver::Start(320, 240)); }
  void TearDown() override { ui::TestDriver::Stop(); }
  ui::TestDriver d;
};

TEST_F(FilledLabelCheck, FindsLettersAtTheEdgeOfTheirBoxFacingAValue) {
  const Case cases[] = {
      {"centred with room on both sides, value on the right", Fill::kGrey, ui::SS_CENTER, 40, Side::kRight, 4, false, nullptr},
      {"centred, a pixel or two short of a blank", Fill::kGrey, ui::SS_CENTER, 2, Side::kRight, 4, false, "right edge"},
      {"up to the right edge, value on the right", Fill::kGrey, ui::SS_LEFT, 0, Side::kRight, 4, false, "right edge"},
      {"cut at the right edge, value on the right", Fill::kGrey, ui::SS_LEFT, -10, Side::kRight, 4, false, "right edge"},
      {"left-aligned from the left edge, value on the left", Fill::kGrey, ui::SS_LEFT, 40, Side::kLeft, 4, false, "left edge"},
      {"left-aligned with room on the right, value on the right", Fill::kGrey, ui::SS_LEFT, 40, Side::kRight, 4, false, nullptr},
      {"up to the right edge, nothing beside", Fill::kGrey, ui::SS_LEFT, 0, Side::kNone, 4, false, nullptr},
      {"up to the right edge, value on a grey box of its own", Fill::kGrey, ui::SS_LEFT, 0, Side::kRight, 4, true, "right edge"},
      {"up to the right edge, value's grey box joined to it", Fill::kGrey, ui::SS_LEFT, 0, Side::kRight, 0, true, nullptr},
      {"no box drawn, up to its edge", Fill::kNone, ui::SS_LEFT, 0, Side::kRight, 4, false, nullptr},
      {"a box a level off the dialog's colour", Fill::kDialogColour, ui::SS_LEFT, 0, Side::kRight, 4, false, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ui::DialogTemplate t;
    t.cx = 160;
    t.cy = 120;
    t.style = uint32_t{ui::WS_POPUP} | ui::WS_VISIBLE;
    t.Add("Static", kCaption, "Caducidad:", 0, 0, 10, 10, uint32_t{ui::WS_VISIBLE} | c.align);
    t.Add("Static", kValue, "7", 0, 0, 10, 10, uint32_t{ui::WS_VISIBLE} | ui::SS_CENTER);  // room to spare
    ui::Dialog dlg(t);
    ASSERT_TRUE(dlg.CreateModeless());
    CStaticTrans caption;
    ASSERT_TRUE(caption.SubclassDlgItem(kCaption, &dlg));
    if (c.fill == Fill::kGrey) caption.SetBkColor(draw::RGB(190, 198, 201));
    // A level off the dialog's own colour, as a panel's band beside a label's box: no edge shows.
    const draw::Color face = ui::SysColor(ui::COLOR_BTNFACE);
    if (c.fill == Fill::kDialogColour)
      caption.SetBkColor(draw::RGB(draw::GetRValue(face) ^ 1, draw::GetGValue(face), draw::GetBValue(face)));
    CStaticTrans value;
    ASSERT_TRUE(value.SubclassDlgItem(kValue, &dlg));
    if (c.greyValue) value.SetBkColor(draw::RGB(190, 198, 201));
    // The caption's box: its text's width in its font and the spare room, 16 px high, with the
    // value's box `gap` px to the chosen side (or far off, below).
    draw::Bitmap scratch = draw::Bitmap::Create(4, 4, draw::kWhite);
    draw::DC dc(scratch);
    dc.SelectFont(*caption.GetFont());
    draw::Rect text(0, 0, 0, 0);
    dc.DrawText("Caducidad:", &text, draw::kDtSingleLine | draw::kDtCalcRect);
    const int width = text.Width() + c.spare;
    caption.MoveWindow(100, 40, width, 16);
    if (c.value == Side::kRight) value.MoveWindow(100 + width + c.gap, 40, 60, 16);
    else if (c.value == Side::kLeft) value.MoveWindow(100 - c.gap - 60, 40, 60, 16);
    else value.MoveWindow(100, 120, 60, 16);
    d.Settle();
    const std::vector<std::string> found = CheckFilledLabels(&dlg, d.Screen());
    if (!c.expected) {
      EXPECT_TRUE(found.empty()) << found.front();
    } else {
      ASSERT_EQ(found.size(), 1u);
      EXPECT_NE(found[0].find("control 10"), std::string::npos) << found[0];
      EXPECT_NE(found[0].find(c.expected), std::string::npos) << found[0];
      EXPECT_NE(found[0].find("beside control 11"), std::string::npos) << found[0];
    }
    dlg.DestroyWindow();
    d.Settle();
  }
}

}  // namespace
