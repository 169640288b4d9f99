// The results browser's Delete after the operator's taps, drags and Ctrl presses on its grid:
// exactly the results still shown selected are deleted.
#include <gtest/gtest.h>

#include <set>

#include "history/history_list.h"
#include "history/history_sel.h"
#include "platform/ui/keys.h"
#include "platform/ui/message_box.h"
#include "results_store.h"
#include "tests/support/grid_gestures.h"

using namespace history_test;
using namespace grid_gestures;

namespace {

constexpr int kRows = 20;  // one page; column c shows row kRows - c (newest first)

class BrowserGesturesTest : public StoreTest {
 protected:
  // The store rows left, as "i," for every row 0..kRows-1 still stored.
  std::string RowsLeft() {
    std::string out;
    for (int i = 0; i < kRows; ++i) {
      const StoreRow r = RowOf(i);
      if (Scalar("select count(*) from Person where SampleNo='" + r.sampleNo + "' and TestDate='" + r.testDate + "'") ==
          "1")
        out += std::to_string(i) + ",";
    }
    return out;
  }
  static std::string AllBut(const std::set<int>& gone) {
    std::string out;
    for (int i = 0; i < kRows; ++i)
      if (!gone.count(i)) out += std::to_string(i) + ",";
    return out;
  }
};

}  // namespace

TEST_F(BrowserGesturesTest, DeleteRemovesTheResultsStillSelected) {
  struct Case {
    const char* what;
    std::vector<Gesture> gestures;
    std::set<int> deletedRows;  // store rows: column c is row kRows - c
  };
  const Case cases[] = {
      {"drag along WBC over columns 2 to 4, Ctrl+tap column 3's cell",
       {Drag(3, 2, 3, 4), CtrlTap(3, 3)},
       {kRows - 2, kRows - 4}},
      {"tap column 2, Ctrl+tap column 4 twice", {Tap(3, 2), CtrlTap(3, 4), CtrlTap(3, 4)}, {kRows - 2}},
      {"Ctrl+tap headings 3 and 5, clear, Ctrl+tap heading 4",
       {CtrlTap(0, 3), CtrlTap(0, 5), ClearSelection(), CtrlTap(0, 4)},
       {kRows - 4}},
      {"tap column 2, then the WBC label", {Tap(3, 2), Tap(3, 0)}, {kRows - 2}},
      {"tap column 5, Ctrl+tap column 1, then select columns 2 to 3 as the Select button does",
       {Tap(3, 5), CtrlTap(3, 1), Select(0, 2, 22, 3)},
       {kRows - 2, kRows - 3}},
      {"tap column 2, then Ctrl+tap the HGB label", {Tap(3, 2), CtrlTap(11, 0)}, {kRows - 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Sql("delete from Person");
    BuildStore(kRows);
    CHistoryList screen;
    std::string question;
    EXPECT_TRUE(d.RunScript([&] { screen.DoModal(); },
                            [&](ui::TestDriver& s) {
                              PerformAll(s, screen.Grid(), c.gestures);
                              s.Press(IDC_HL_DELETE);
                              question = s.MessageBoxText();
                              s.AnswerMessageBox(ui::IDOK);
                              s.Press(ui::IDCANCEL);
                            },
                            120000));
    EXPECT_EQ(question, "Are you sure to delete selected data?");
    EXPECT_EQ(RowsLeft(), AllBut(c.deletedRows));
  }
}

TEST_F(BrowserGesturesTest, ASelectBeyondAShortPageIsRefusedAndLeavesOnlyWhatTheOperatorSelected) {
  // One page of 91 results: column c shows store row 91 - c.
  constexpr int kShort = 91;
  BuildStore(kShort);
  const auto stored = [&](int row) {
    const StoreRow r = RowOf(row);
    return Scalar("select count(*) from Person where SampleNo='" + r.sampleNo + "' and TestDate='" + r.testDate + "'") ==
           "1";
  };
  const auto retype = [](ui::TestDriver& s, int id, const std::string& text) {
    s.Press(id);
    s.Key(ui::VK_END);
    s.Type("\b\b\b\b\b" + text);
  };
  CHistoryList screen;
  EXPECT_TRUE(d.RunScript([&] { screen.DoModal(); },
                          [&](ui::TestDriver& s) {
                            PerformAll(s, screen.Grid(), {Drag(3, 2, 3, 3)});
                            EXPECT_EQ(screen.SelectedColumns(), (std::vector<int>{2, 3}));
                            // 95-96: the dialog says how far the page goes and stays open.
                            s.Press(IDC_HL_SELECT);
                            retype(s, IDC_HS_START, "95");
                            retype(s, IDC_HS_END, "96");
                            s.Press(ui::IDOK);
                            EXPECT_EQ(s.MessageBoxText(),
                                      "This page shows results 1 to 91 only: choose a start column in that range!");
                            s.AnswerMessageBox(ui::IDOK);
                            EXPECT_NE(s.Find(IDC_HS_START), nullptr);
                            // 90-96 on the page: 90 and 91, the drag's columns no longer.
                            retype(s, IDC_HS_START, "90");
                            s.Press(ui::IDOK);
                            EXPECT_EQ(s.Find(IDC_HS_START), nullptr);
                            EXPECT_EQ(screen.SelectedColumns(), (std::vector<int>{90, 91}));
                            s.Press(IDC_HL_DELETE);
                            EXPECT_EQ(screen.StatusLine(), "Delete 2 records in all");
                            EXPECT_EQ(s.MessageBoxText(), "Are you sure to delete selected data?");
                            s.AnswerMessageBox(ui::IDOK);
                            // A range the page does not hold, handed over in any other way,
                            // leaves nothing selected: Delete then asks about every result.
                            PerformAll(s, screen.Grid(), {Drag(3, 2, 3, 3)});
                            bool applied = true;
                            s.RunUntil([&] {
                              applied = screen.ApplySelection(95, 96);
                              return true;
                            });
                            EXPECT_FALSE(applied);
                            EXPECT_TRUE(screen.SelectedColumns().empty());
                            s.Press(IDC_HL_DELETE);
                            EXPECT_EQ(s.MessageBoxText(), "Are you sure to delete the data of all samples?");
                            s.AnswerMessageBox(ui::IDCANCEL);
                            s.Press(ui::IDCANCEL);
                          },
                          120000));
  // Columns 90 and 91 were rows 1 and 0; the dragged columns 2 and 3 (rows 89 and 88) stay.
  EXPECT_FALSE(stored(0));
  EXPECT_FALSE(stored(1));
  for (int row = 2; row < kShort; ++row) EXPECT_TRUE(stored(row)) << row;
}
