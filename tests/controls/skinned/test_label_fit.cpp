// Labels too long for their rectangle drawn in a smaller size of their font (as push-button
// captions are), and the check and radio marks scaled with the layout and centred on their label.
#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

#include "controls/caption_fit.h"
#include "controls/xp_check_button.h"
#include "fixture.h"
#include "platform/ui/data_exchange.h"

namespace {

const draw::Font kArial16("Arial", 16);
const draw::Font kBold16("Arial", 16, 700);

// The width and height of `text` on one line in `font`, measured on a scratch bitmap.
ui::Rect OneLine(const std::string& text, const draw::Font& font) {
  draw::Bitmap scratch = draw::Bitmap::Create(4, 4, draw::kWhite);
  draw::DC dc(scratch);
  dc.SelectFont(font);
  ui::Rect r(0, 0, 1000, 0);
  dc.DrawText(text, &r, draw::kDtSingleLine | draw::kDtCalcRect);
  return r;
}

struct Labels : ui::Dialog {
  explicit Labels(const ui::DialogTemplate& t) : ui::Dialog(t) {}
};

// Three labels 16 px high: a short text in a wide one, and the same long text in a word-wrapped
// and in a one-line label, each narrower than the text at 16 px; no two in one row or column.
ui::DialogTemplate LabelsTemplate(int narrow) {
  ui::DialogTemplate t;
  t.cx = 300;
  t.cy = 100;
  t.style = ui::WS_POPUP | ui::WS_VISIBLE | ui::DS_CENTER;
  const uint32_t V = ui::WS_VISIBLE;
  t.Add("Static", 1, "Time", 150, 10, 100, 8, V | ui::SS_LEFT);
  t.Add("Static", 2, "Test Default Mode:", 10, 25, narrow, 8, V | ui::SS_LEFT);
  t.Add("Static", 3, "Test Default Mode:", 80, 40, narrow, 8, V | ui::SS_LEFTNOWORDWRAP);
  return t;
}

class LabelFitTest : public SkinnedTest {
 protected:
  void TearDown() override {
    ui::SetStaticTextFitter({});
    SkinnedTest::TearDown();
  }
  // Opens the labels with the 16 px face and paints them; the label controls by id.
  void Open(Labels& dlg) {
    ASSERT_TRUE(dlg.CreateModeless());
    for (int id : {1, 2, 3}) dlg.GetDlgItem(id)->SetFont(&kArial16);
    d.Screen();
  }
  static draw::Font DrawnIn(Labels& dlg, int id) { return static_cast<ui::Static*>(dlg.GetDlgItem(id))->TextFont(); }
  // Opens the label groups (LabelGroupTemplate) with the 16 px face, the fifth label in bold,
  // and paints them.
  void OpenGroups(Labels& dlg) {
    ASSERT_TRUE(dlg.CreateModeless());
    for (int id : {1, 2, 3, 4, 6, 7}) dlg.GetDlgItem(id)->SetFont(&kArial16);
    dlg.GetDlgItem(5)->SetFont(&kBold16);
    d.Screen();
  }
};

}  // namespace

TEST_F(LabelFitTest, ALabelTooLongForItsRectangleIsDrawnInTheLargestSizeThatFitsOnOneLine) {
  InstallLabelTextFitting();
  Labels dlg(LabelsTemplate(40));
  Open(dlg);
  const int room = dlg.GetDlgItem(2)->GetClientRect().Width();
  ASSERT_GT(OneLine("Test Default Mode:", kArial16).Width(), room) << "the fixture's text must not fit at 16 px";
  EXPECT_EQ(DrawnIn(dlg, 1), kArial16) << "a text that fits keeps its font";
  for (int id : {2, 3}) {
    SCOPED_TRACE(id);
    const draw::Font f = DrawnIn(dlg, id);
    EXPECT_EQ(f.face, "Arial");
    EXPECT_LT(f.height, 16);
    // The text on one line fits at the size chosen, and would not one pixel larger.
    EXPECT_LE(OneLine("Test Default Mode:", f).Width(), room);
    draw::Font larger = f;
    ++larger.height;
    EXPECT_GT(OneLine("Test Default Mode:", larger).Width(), room);
  }
  // A new text is fitted again.
  dlg.SetDlgItemText(2, "Mode");
  d.Screen();
  EXPECT_EQ(DrawnIn(dlg, 2), kArial16);
}

TEST_F(LabelFitTest, WithoutTheProgramsFitterALabelKeepsItsFont) {
  Labels dlg(LabelsTemplate(40));
  Open(dlg);
  for (int id : {1, 2, 3}) EXPECT_EQ(DrawnIn(dlg, id), kArial16) << id;
}

// Where a check box or radio button puts its mark and label: the mark is 15 px grown with the
// layout scale (rounded) and no higher than the control, 3 px before the label's room, and
// centred on the label line (on the control without a label).
TEST(CheckMarkLayout, MarkScalesWithTheLayoutAndCentresOnTheLabel) {
  draw::Bitmap scratch = draw::Bitmap::Create(4, 4, draw::kWhite);
  draw::DC dc(scratch);
  const draw::Font font("Arial", 20);
  const int line = OneLine("Auto print", font).Height();
  struct Case {
    ui::Rect item;
    const char* text;
    float scale;
    int side, markTop;
  };
  const Case cases[] = {
      {ui::Rect(0, 0, 200, 15), "", 1.0f, 15, 0},
      {ui::Rect(0, 0, 200, 30), "", 1.0f, 15, 7},     // (30 - 15) / 2
      {ui::Rect(0, 0, 200, 30), "", 1.25f, 19, 5},    // 15 x 1.25 = 18.75; (30 - 19) / 2
      {ui::Rect(0, 0, 200, 12), "", 1.25f, 12, 0},    // no higher than the control
      {ui::Rect(10, 100, 210, 140), "Auto print", 1.25f, 19, 100 + (40 - line) / 2 + (line - 19) / 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " " + std::to_string(c.item.Height()) + " at " + std::to_string(c.scale));
    const MarkLayout l = LayOutMark(dc, c.item, c.text, font, c.scale);
    EXPECT_EQ(l.mark, ui::Rect::FromSize(c.item.left, c.markTop, c.side, c.side));
    EXPECT_EQ(l.textRoom, ui::Rect(c.item.left + c.side + 3, c.item.top, c.item.right, c.item.bottom));
    if (*c.text) {
      EXPECT_EQ(l.text.top, c.item.top + (c.item.Height() - line) / 2);
    }
  }
}

namespace {

// Radio buttons in a row and check boxes in a column, each 60 x 10 units (120 x 20 px at scale
// 1.0), at 16 px; one long label in each group, and a radio of another height apart.
struct Marks : ui::Dialog {
  CXPRadioButton r1, r2, r3, other;
  CXPCheckButton c1, c2;
  Marks() : ui::Dialog(Template()) {}
  static ui::DialogTemplate Template() {
    ui::DialogTemplate t;
    t.cx = 300;
    t.cy = 100;
    t.style = ui::WS_POPUP | ui::WS_VISIBLE | ui::DS_CENTER;
    const uint32_t V = ui::WS_VISIBLE;
    t.Add("Button", 11, "Whole", 10, 10, 60, 10, V | ui::BS_AUTORADIOBUTTON | ui::WS_GROUP);
    t.Add("Button", 12, "Pre-diluted blood sample", 80, 10, 60, 10, V | ui::BS_AUTORADIOBUTTON);
    t.Add("Button", 13, "QC", 150, 10, 60, 10, V | ui::BS_AUTORADIOBUTTON);
    t.Add("Button", 14, "Apart", 150, 60, 60, 14, V | ui::BS_AUTORADIOBUTTON | ui::WS_GROUP);
    t.Add("Button", 21, "Print", 10, 40, 60, 10, V | ui::BS_AUTOCHECKBOX);
    t.Add("Button", 22, "Send every result at once", 10, 55, 60, 10, V | ui::BS_AUTOCHECKBOX);
    return t;
  }
  void DoDataExchange(ui::DataExchange& dx) override {
    ui::ExchangeControl(dx, 11, r1);
    ui::ExchangeControl(dx, 12, r2);
    ui::ExchangeControl(dx, 13, r3);
    ui::ExchangeControl(dx, 14, other);
    ui::ExchangeControl(dx, 21, c1);
    ui::ExchangeControl(dx, 22, c2);
  }
};

}  // namespace

TEST_F(SkinnedTest, CheckBoxesAndRadiosOfOneRowOrColumnDrawTheirLabelsInOneSize) {
  Marks dlg;
  ASSERT_TRUE(dlg.CreateModeless());
  for (int id : {11, 12, 13, 14, 21, 22}) dlg.GetDlgItem(id)->SetFont(&kArial16);
  d.Screen();
  // The long labels take more than one line at 16 px, and the controls have room for one.
  const int room = dlg.r2.GetClientRect().Width() - MarkSide(dlg.r2.GetClientRect().Height(), 1.0f) - 3;
  ASSERT_GT(OneLine("Pre-diluted blood sample", kArial16).Width(), room) << "the fixture's label must not fit";
  ASSERT_LT(dlg.r2.GetClientRect().Height(), 2 * 16);
  EXPECT_LT(std::abs(dlg.r2.labelFont.height), 16);
  EXPECT_EQ(dlg.r1.labelFont.height, dlg.r2.labelFont.height) << "the row's short label";
  EXPECT_EQ(dlg.r3.labelFont.height, dlg.r2.labelFont.height) << "the row's short label";
  EXPECT_LT(std::abs(dlg.c2.labelFont.height), 16);
  EXPECT_EQ(dlg.c1.labelFont.height, dlg.c2.labelFont.height) << "the column's short label";
  // Another height is another group: its short label keeps its size.
  EXPECT_EQ(std::abs(dlg.other.labelFont.height), 16);
}

namespace {

// Labels 60 x 8 units (120 x 16 px at scale 1.0) at 16 px: a row of three (one of them long) and a
// column below its first, a label of another height in the row's line and one of another font
// in the column, and a label of two lines' height in the column.
ui::DialogTemplate LabelGroupTemplate() {
  ui::DialogTemplate t;
  t.cx = 300;
  t.cy = 120;
  t.style = ui::WS_POPUP | ui::WS_VISIBLE | ui::DS_CENTER;
  const uint32_t V = ui::WS_VISIBLE | ui::SS_LEFT;
  t.Add("Static", 1, "Time", 10, 10, 60, 8, V);
  t.Add("Static", 2, "Test Default Mode of the analyzer", 75, 10, 60, 8, V);
  t.Add("Static", 3, "Mode", 140, 10, 60, 8, V);
  t.Add("Static", 4, "Date", 10, 25, 60, 8, V);       // the column under the first
  t.Add("Static", 5, "Hospital", 10, 40, 60, 8, V);   // another font
  t.Add("Static", 6, "Printer", 205, 10, 60, 12, V);  // another height
  t.Add("Static", 7, "Page header space", 10, 55, 60, 18, V);  // two lines high, in the column
  return t;
}

}  // namespace

TEST_F(LabelFitTest, LabelsOfOneRowOrColumnDrawTheirTextsInOneSize) {
  InstallLabelTextFitting();
  Labels dlg(LabelGroupTemplate());
  OpenGroups(dlg);
  const draw::Font& bold = kBold16;
  // The long text takes more than the label's one line at 16 px.
  const ui::Rect room = dlg.GetDlgItem(2)->GetClientRect();
  ASSERT_GT(OneLine("Test Default Mode of the analyzer", kArial16).Width(), room.Width());
  ASSERT_LT(room.Height(), 2 * 16);
  const draw::Font fitted = DrawnIn(dlg, 2);
  EXPECT_LT(fitted.height, 16);
  EXPECT_GE(fitted.height, 8) << "never below the readable floor";
  for (int id : {1, 3, 4, 7}) EXPECT_EQ(DrawnIn(dlg, id), fitted) << "label " << id << " of the group";
  EXPECT_EQ(DrawnIn(dlg, 5), bold) << "a label in another font is apart";
  EXPECT_EQ(DrawnIn(dlg, 6), kArial16) << "a label of another height is apart";
  // The long text shortened: the whole group draws at its font again.
  dlg.SetDlgItemText(2, "Test");
  d.Screen();
  for (int id : {1, 2, 3, 4, 7}) EXPECT_EQ(DrawnIn(dlg, id), kArial16) << "label " << id;
}

TEST_F(LabelFitTest, ALabelsGroupAndItsSizeFollowChangesMadeAfterItWasDrawn) {
  InstallLabelTextFitting();
  const draw::Font bold("Arial", 16, 700);
  // How a label draws after the change: at the size the long label needed before it, at its own
  // 16 px, in bold, or at the one size of a group that a longer text made smaller still.
  enum Drawn { kFitted, kNominal, kBold, kSmaller };
  const char* const kLonger = "Test Default Mode of the analyzer and of its printer";
  const auto moveBy = [](Labels& dlg, int id, int dx, int dy, int dh) {
    const ui::Rect r = dlg.GetDlgItem(id)->GetRectInParent();
    dlg.GetDlgItem(id)->MoveWindow(r.left + dx, r.top + dy, r.Width(), r.Height() + dh);
  };
  struct Case {
    const char* what;
    std::function<void(Labels&)> change;
    std::vector<std::pair<int, Drawn>> expected;
  };
  const Case cases[] = {
      {"a label moved out of the row", [&](Labels& dlg) { moveBy(dlg, 3, 0, 100, 0); },
       {{1, kFitted}, {2, kFitted}, {3, kNominal}, {4, kFitted}}},
      {"a label of the row made taller", [&](Labels& dlg) { moveBy(dlg, 3, 0, 0, 6); },
       {{1, kFitted}, {2, kFitted}, {3, kNominal}, {4, kFitted}}},
      {"a label of the row given a text longer than the long one's",
       [&](Labels& dlg) { dlg.SetDlgItemText(3, kLonger); },
       {{1, kSmaller}, {2, kSmaller}, {3, kSmaller}, {4, kSmaller}}},
      {"a new label in the column with a text longer than the long one's",
       [&](Labels& dlg) {
         auto* label = new ui::Static;
         label->SetAutoDelete(true);
         // Under the column's last label (the two-line one, in another font here), as high as the first.
         const ui::Rect four = dlg.GetDlgItem(4)->GetRectInParent();
         const int top = dlg.GetDlgItem(7)->GetRectInParent().bottom + 4;
         const ui::Rect under(four.left, top, four.right, top + four.Height());
         ASSERT_TRUE(label->Create("Static", kLonger, ui::WS_CHILD | ui::WS_VISIBLE | ui::SS_LEFT, under, &dlg, 8));
         label->SetFont(&kArial16);
       },
       {{1, kSmaller}, {2, kSmaller}, {3, kSmaller}, {4, kSmaller}, {8, kSmaller}}},
      {"the corner label given another font", [&](Labels& dlg) { dlg.GetDlgItem(1)->SetFont(&bold); },
       {{1, kBold}, {2, kFitted}, {3, kFitted}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Labels dlg(LabelGroupTemplate());
    ASSERT_TRUE(dlg.CreateModeless());
    for (int id : {1, 2, 3, 4, 6}) dlg.GetDlgItem(id)->SetFont(&kArial16);
    dlg.GetDlgItem(5)->SetFont(&bold);
    d.Screen();
    const draw::Font fitted = DrawnIn(dlg, 2);
    ASSERT_LT(fitted.height, 16);
    c.change(dlg);
    d.Screen();
    // The smaller size is the one the longer text needs, its label's own.
    const draw::Font smaller = DrawnIn(dlg, c.expected.back().first);
    for (const auto& [id, drawn] : c.expected) {
      const draw::Font f = DrawnIn(dlg, id);
      switch (drawn) {
        case kFitted: EXPECT_EQ(f, fitted) << "label " << id; break;
        case kNominal: EXPECT_EQ(f, kArial16) << "label " << id; break;
        case kBold: EXPECT_EQ(f, bold) << "label " << id; break;
        case kSmaller:
          EXPECT_LT(f.height, fitted.height) << "label " << id;
          EXPECT_EQ(f, smaller) << "label " << id;
          break;
      }
    }
    dlg.DestroyWindow();
  }
}

// A label's size is chosen again only when a text of its group changed, once for the whole group,
// and a changed text is the only one measured: the labels of the other groups keep what they
// chose, also through a repaint of the whole screen.
TEST_F(LabelFitTest, ALabelChoosesItsSizeAgainOnlyWhenATextOfItsGroupChanged) {
  std::vector<int> asked;              // the labels whose size was chosen
  std::vector<std::string> measured;   // the texts whose fit was measured
  ui::SetStaticTextFitter(
      [&](draw::DC& dc, const std::string& text, const draw::Font& font, const ui::Rect& room, unsigned format) {
        measured.push_back(text);
        return FitTextFont(dc, text, font, room, format);
      },
      [&](draw::DC& dc, ui::Static& label) {
        asked.push_back(label.GetDlgCtrlID());
        return GroupTextFont(dc, label);
      });
  Labels dlg(LabelGroupTemplate());
  OpenGroups(dlg);
  const char* const kLong = "Test Default Mode of the analyzer";
  struct Case {
    const char* what;
    int id;
    const char* text;
    std::vector<int> asked;  // in the order of the ids
    bool measured;           // the text new to its label
  } cases[] = {
      {"the label of another height", 6, "Printers", {6}, true},
      {"a label of the row, its size unchanged", 3, "Mood", {3}, true},
      // The group's size changes: its labels draw again in the size chosen once for them all.
      {"the long label of the row made short", 2, "Test", {2}, true},
      {"the label in another font", 5, "Hospitals", {5}, true},
      // A text the label showed before is not measured again; the group shrinks again.
      {"the long label given its long text again", 2, kLong, {2}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    asked.clear();
    measured.clear();
    dlg.SetDlgItemText(c.id, c.text);
    d.Screen();
    std::sort(asked.begin(), asked.end());
    EXPECT_EQ(asked, c.asked);
    EXPECT_EQ(measured, c.measured ? std::vector<std::string>{c.text} : std::vector<std::string>{});
    // Nothing changed since: the whole screen drawn again chooses and measures nothing.
    asked.clear();
    measured.clear();
    dlg.InvalidateRect(nullptr, true);
    d.Screen();
    EXPECT_EQ(asked, std::vector<int>{});
    EXPECT_EQ(measured, std::vector<std::string>{});
  }
  EXPECT_LT(DrawnIn(dlg, 2).height, 16);
  for (int id : {1, 3, 4, 7}) EXPECT_EQ(DrawnIn(dlg, id), DrawnIn(dlg, 2)) << "label " << id;
  dlg.DestroyWindow();
}

namespace {

// A table as the settings screens lay one out: a row of headings, a column of names under the
// first, and edit boxes with values after them among the labels' places (made after the labels).
ui::DialogTemplate TableTemplate() {
  ui::DialogTemplate t;
  t.cx = 300;
  t.cy = 120;
  t.style = ui::WS_POPUP | ui::WS_VISIBLE | ui::DS_CENTER;
  const uint32_t V = ui::WS_VISIBLE | ui::SS_LEFT;
  t.Add("Static", 1, "Name", 10, 10, 60, 8, V);
  t.Add("Static", 2, "Target", 75, 10, 60, 8, V);
  t.Add("Static", 3, "Limit", 140, 10, 60, 8, V);
  t.Add("Static", 4, "WBC", 10, 25, 60, 8, V);
  t.Add("Static", 5, "RBC", 10, 40, 60, 8, V);
  const uint32_t E = ui::WS_VISIBLE | ui::WS_BORDER;
  t.Add("Edit", 11, "7.50", 75, 25, 60, 10, E);
  t.Add("Edit", 12, "0.80", 140, 25, 60, 10, E);
  t.Add("Edit", 13, "4.60", 75, 40, 60, 10, E);
  t.Add("Edit", 14, "0.30", 140, 40, 60, 10, E);
  return t;
}

// The pixels of `r` (screen coordinates) that differ between two pictures.
int Differing(const draw::Bitmap& a, const draw::Bitmap& b, const ui::Rect& r) {
  int n = 0;
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x) n += a.GetPixel(x, y) != b.GetPixel(x, y);
  return n;
}

}  // namespace

// A text that changes a group's size draws the group again in its new size and leaves every
// other control of the window drawn: the picture after the change is the picture of the whole
// window drawn anew, whether the text changed or the language (every text at once).
TEST_F(LabelFitTest, AGroupThatChangesSizeLeavesTheControlsAfterItDrawn) {
  InstallLabelTextFitting();
  const char* const kLong = "Erythrocytes and their counts";
  const struct {
    const char* what;
    std::vector<std::pair<int, const char*>> texts;
  } cases[] = {
      {"a name too long for its label", {{5, kLong}}},
      {"a heading too long for its label", {{3, kLong}}},
      {"every text changed", {{1, "Nom"}, {2, "Cible"}, {3, "Limite"}, {4, "GB"}, {5, kLong}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Labels dlg(TableTemplate());
    ASSERT_TRUE(dlg.CreateModeless());
    for (int id : {1, 2, 3, 4, 5}) dlg.GetDlgItem(id)->SetFont(&kArial16);
    d.Screen();
    for (const auto& [id, text] : c.texts) dlg.SetDlgItemText(id, text);
    const draw::Bitmap changed = d.Screen();
    ASSERT_LT(DrawnIn(dlg, 1).height, 16) << "the group drew smaller";
    dlg.InvalidateRect(nullptr, true);
    const draw::Bitmap anew = d.Screen();
    for (ui::Window* w : dlg.Children())
      EXPECT_EQ(Differing(changed, anew, w->GetWindowRect()), 0) << "control " << w->GetDlgCtrlID();
    dlg.DestroyWindow();
  }
}
