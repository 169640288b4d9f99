// The group-frame check on a window of its own: a plain frame and a skinned one, with labels
// and boxes placed inside, across and outside their lines, and on the plain frame's caption.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "controls/xp_group_box.h"
#include "frame_check.h"
#include "platform/ui/controls/controls.h"
#include "platform/ui/data_exchange.h"
#include "platform/ui/dialog.h"
#include "platform/ui/draw/dc.h"
#include "platform/ui/styles.h"
#include "platform/ui/test_driver.h"

namespace {

enum : int {
  kPlainFrame = 10,
  kSkinnedFrame = 11,
  kInside = 1,        // a short label well inside the plain frame
  kAcross = 2,        // a label whose text starts inside and runs on past the right line
  kWideBoxShort = 3,  // a label whose box crosses the right line but whose few letters stay inside
  kOnCaption = 4,     // a label inside the lines, level with the caption's lower half
  kBelowCaption = 5,  // the same label a line lower, clear of the caption
  kOutside = 6,       // a label right of the frames
  kCheckAcross = 7,   // a check box whose box crosses the bottom line
  kCheckInside = 8,   // a check box inside the skinned frame
};

struct Frames : ui::Dialog {
  CXPGroupBox skinned;
  explicit Frames(const ui::DialogTemplate& t) : ui::Dialog(t) {}
  void DoDataExchange(ui::DataExchange& dx) override { ui::ExchangeControl(dx, kSkinnedFrame, skinned); }
};

ui::DialogTemplate FramesTemplate() {
  ui::DialogTemplate t;
  t.cx = 500;
  t.cy = 350;
  t.style = ui::WS_POPUP | ui::WS_VISIBLE;
  const uint32_t V = ui::WS_VISIBLE;
  // The sizes are set in pixels below; the template only makes the controls.
  t.Add("Button", kPlainFrame, "Operator", 0, 0, 10, 10, V | ui::BS_GROUPBOX);
  t.Add("Button", kSkinnedFrame, "Verification by the operator", 0, 0, 10, 10, V | ui::BS_GROUPBOX);
  t.Add("Static", kInside, "Inside", 0, 0, 10, 10, V | ui::SS_LEFT);
  t.Add("Static", kAcross, "Across the right line", 0, 0, 10, 10, V | ui::SS_LEFTNOWORDWRAP);
  t.Add("Static", kWideBoxShort, "Short", 0, 0, 10, 10, V | ui::SS_LEFT);
  t.Add("Static", kOnCaption, "On", 0, 0, 10, 10, V | ui::SS_LEFT);
  t.Add("Static", kBelowCaption, "Below", 0, 0, 10, 10, V | ui::SS_LEFT);
  t.Add("Static", kOutside, "Outside", 0, 0, 10, 10, V | ui::SS_LEFT);
  t.Add("Button", kCheckAcross, "Tick", 0, 0, 10, 10, V | ui::BS_AUTOCHECKBOX);
  t.Add("Button", kCheckInside, "Tick", 0, 0, 10, 10, V | ui::BS_AUTOCHECKBOX);
  return t;
}

class FrameCheck : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(ui::TestDriver::Start(800, 600)); }
  void TearDown() override { ui::TestDriver::Stop(); }
  ui::TestDriver d;
};

// The findings about `id`: those whose first named control it is.
std::vector<std::string> About(const std::vector<std::string>& findings, int id) {
  std::vector<std::string> out;
  const std::string tag = "control " + std::to_string(id) + " (";
  for (const std::string& f : findings)
    if (const size_t at = f.find("control "); at != std::string::npos && f.compare(at, tag.size(), tag) == 0)
      out.push_back(f);
  return out;
}

TEST_F(FrameCheck, FindsTextAndBoxesAcrossAFramesLinesOrOnItsCaptionOnly) {
  Frames dlg(FramesTemplate());
  ASSERT_TRUE(dlg.CreateModeless());
  dlg.MoveWindow(0, 0, 500, 350);
  // The caption's line in the dialog's font: the plain frame's top line runs through its middle.
  draw::Bitmap scratch = draw::Bitmap::Create(4, 4, draw::kWhite);
  draw::DC dc(scratch);
  dc.SelectFont(*dlg.GetDlgItem(kPlainFrame)->GetFont());
  const int cell = dc.GetTextMetrics().height;
  ASSERT_GT(cell, 8);
  auto place = [&](int id, int x, int y, int w, int h) { dlg.GetDlgItem(id)->MoveWindow(x, y, w, h); };
  // The plain frame from x 20 to 220, its lines two pixels wide: inside, x 22 to 218 and y below
  // 40 + cell/2 + 2; its caption from x 30 on the first `cell` rows.
  place(kPlainFrame, 20, 40, 200, 160);
  place(kInside, 40, 100, 100, cell + 2);
  // Starts at 180, 38 px before the right line's inner edge: "Across the right line" is wider.
  place(kAcross, 180, 130, 200, cell + 2);
  // The box runs to 300, the five letters end well before 218.
  place(kWideBoxShort, 150, 160, 150, cell + 2);
  // Its box starts at 40 + cell/2 + 2, inside the lines; its letters stand beside the lower half
  // of the caption's letters ("p" of "Operator" reaching to the foot of the caption's line).
  place(kOnCaption, 34, 40 + cell / 2 + 2, 60, cell + 2);
  place(kBelowCaption, 120, 40 + cell + 2, 60, cell + 2);
  place(kOutside, 240, 100, 100, cell + 2);
  // The box from y 190 to 210 crosses the bottom line at 198 to 200.
  place(kCheckAcross, 40, 190, 100, 20);
  // The skinned frame from x 400 to 470 (its panel edged at 399 and 467), too narrow for its caption.
  place(kSkinnedFrame, 400, 40, 70, 200);
  place(kCheckInside, 410, 100, 50, 20);
  d.RunUntil([] { return true; });

  const std::vector<std::string> findings = CheckGroupFrames(&dlg);
  const struct {
    int id;
    std::vector<std::string> expected;  // parts of the one finding that names the control, or none
  } cases[] = {
      {kInside, {}},
      {kAcross, {"text of control 2", "crosses the right line of group frame control 10"}},
      {kWideBoxShort, {}},
      {kOnCaption, {"text of control 4", "runs into the caption of group frame control 10"}},
      {kBelowCaption, {}},
      {kOutside, {}},
      {kCheckAcross, {"box of control 7", "crosses the bottom line of group frame control 10"}},
      {kCheckInside, {}},
      {kSkinnedFrame, {"caption of group frame control 11", "past the frame's right line"}},
      {kPlainFrame, {}},
  };
  for (const auto& c : cases) {
    const std::vector<std::string> got = About(findings, c.id);
    if (c.expected.empty()) {
      EXPECT_TRUE(got.empty()) << "control " << c.id << ": " << (got.empty() ? "" : got[0]);
      continue;
    }
    ASSERT_EQ(got.size(), 1u) << "control " << c.id;
    for (const std::string& part : c.expected) EXPECT_NE(got[0].find(part), std::string::npos) << got[0];
  }
  EXPECT_EQ(findings.size(), 4u);
  dlg.DestroyWindow();
}

}  // namespace
