/*
 * Tests the main menu in two parts: text and layout functions checked against fixed strings, ids
 * and rectangles, then the CVantoriumDlg menu driven by a scripted TestDriver. In the menu tests,
 * the screens the menu opens are replaced by stubs registered through RegisterScreen that count
 * their runs. Every menu script ends by confirming shutdown so that the menu's DoModal returns.
 * The fixture's counters, AppSettings and MainMenuState are shared between the menu and the
 * script, and TearDown registers empty functions so that no stub outlives its test.
 */
#include <gtest/gtest.h>

#include <string>

#include "analyzer/sequences/process_values.h"
#include "core/app_settings.h"
#include "app/screens/main_menu_texts.h"
#include "core/screen_registry.h"
#include "app/screens/vantorium_dlg.h"
#include "controls/message_box_dlg.h"
#include "platform/sys/clock.h"
#include "platform/ui/app.h"
#include "platform/ui/dialog.h"
#include "platform/ui/input.h"
#include "platform/ui/keys.h"
#include "platform/ui/message_box.h"
#include "platform/ui/window_class.h"
#include "screen_fixture.h"

namespace {

TEST(MainMenuTexts, StatusLinePerLevelAndLanguage) {
  const sys::LocalTime t{2024, 3, 5, 9, 7, 0};
  struct Case {
    int level, language;
    const char* line;
  } cases[] = {
      {1, 1, "Operator: Administrator    F1: Help    2024-3-5 09:07"},
      {0, 1, "Operator: General User    F1: Help    2024-3-5 09:07"},
      {2, 0, "操作者: 工程师    F1: 帮助    2024-3-5 09:07"},
      {3, 2, "Operador: Fabrica    F1: Ayuda    2024-3-5 09:07"},
      {0, 3, "Operateur: Utilisateur standard      F1: Aide    2024-3-5 09:07"},
      {1, 4, "Оператор: Адміністратор    F1: Допомога    2024-3-5 09:07"},
      {4, 1, "    F1: Help    2024-3-5 09:07"},  // no operator text above level 3
  };
  // The last argument false is the first paint: for French (level 0, language 3) it puts six
  // blanks before "F1", while the clock refresh checked next writes four.
  for (const Case& c : cases) EXPECT_EQ(StatusLineText(c.level, c.language, t, false), c.line) << c.level << c.language;
  // The clock refresh writes the French hint with four blanks.
  EXPECT_EQ(StatusLineText(0, 3, t, true), "Operateur: Utilisateur standard    F1: Aide    2024-3-5 09:07");
  // ClockText is only the date and time behind four blanks, with no operator or hint; hours and
  // minutes keep two digits, as "09:07" shows above.
  EXPECT_EQ(ClockText({2024, 12, 25, 23, 59, 0}), "    2024-12-25 23:59");
}

TEST(MainMenuTexts, ProductLineAndPictures) {
  EXPECT_EQ(ProductLineText("QX-4150", "Auto Hematology Analyzer"), "QX-4150  Auto Hematology Analyzer");
  // A blank description is still joined after two spaces ("QX-4150" + "  " + " "), while an empty
  // one gives an empty line.
  EXPECT_EQ(ProductLineText("QX-4150", " "), "QX-4150   ");
  EXPECT_EQ(ProductLineText("QX-4150", ""), "");
  struct Case {
    const char* name;
    int chinese;
    float scale;
    int id;
  } cases[] = {{"QX-4150", 1, 1.0f, 415}, {"QX-4150", 1, 1.25f, 527}, {"qx-4150", 0, 1.0f, 503},
               {"QX-4150", 0, 1.25f, 528}, {"kt-190", 0, 1.0f, 516},   {"KT-190", 1, 1.25f, 117},
               {"Norvik 40", 0, 1.25f, 531}, {"VAREN 7", 0, 1.0f, 518}, {"", 0, 1.0f, 509},
               {"Other", 0, 1.25f, 509}};
  // The id depends on the name, the Chinese flag and the scale together; names not in the table,
  // the empty one included, give 509 at either scale.
  for (const Case& c : cases) EXPECT_EQ(InstrumentPictureId(c.name, c.chinese, c.scale), c.id) << c.name;
}

TEST(MainMenuTexts, BackgroundRectangles) {
  // At 640x480 and scale 1 the strips stack upward with one pixel of overlap: upper 368+35=403
  // reaches into the picture at 402, and the picture 402+53=455 reaches into the bottom strip at
  // 454.
  MenuBackgroundRects small = MenuBackgroundLayout(640, 480, 1.0f, 0);
  EXPECT_EQ(small.bottomStrip, ui::Rect::FromSize(6, 454, 630, 12));
  EXPECT_EQ(small.picture, ui::Rect::FromSize(6, 402, 630, 53));
  EXPECT_EQ(small.upperStrip, ui::Rect::FromSize(6, 368, 630, 35));
  // At 800x600, scale 1.25 and last argument 1 they meet exactly (459+43=502, 502+66=568), and the
  // picture is two pixels wider than the strips.
  MenuBackgroundRects large = MenuBackgroundLayout(800, 600, 1.25f, 1);
  EXPECT_EQ(large.bottomStrip, ui::Rect::FromSize(6, 568, 785, 15));
  EXPECT_EQ(large.picture, ui::Rect::FromSize(6, 502, 787, 66));
  EXPECT_EQ(large.upperStrip, ui::Rect::FromSize(6, 459, 785, 43));
}

class MainMenuTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    // Each stub counts its runs and returns 1 as its screen's result.
    RegisterScreen("CSysClose", [this] { ++closeRuns; return 1; });
    RegisterScreen("CBackDoor2", [this] { ++backDoorRuns; return 1; });
    RegisterScreen("CSampleTest", [this] { ++testRuns; return 1; });
    // The About stub opens a real centred 100x50 modal dialog, so tests have a modal child above
    // the menu; its DoModal result is passed back.
    RegisterScreen("CAboutDlg", [this] {
      ui::DialogTemplate t;
      t.cx = 100;
      t.cy = 50;
      t.style = ui::WS_POPUP | ui::WS_VISIBLE | ui::DS_CENTER;
      ui::Dialog child(t);
      ++childRuns;
      return child.DoModal();
    });
  }
  void TearDown() override {
    // CSysSet is cleared too, because one test registers it itself.
    for (const char* n : {"CSysClose", "CBackDoor2", "CAboutDlg", "CSysSet", "CSampleTest"}) RegisterScreen(n, {});
    ScreenTest::TearDown();
  }
  // Shuts the menu down through its button and the question.
  void ShutDown(ui::TestDriver& s) {
    s.Press(IDC_MENU_SHUTDOWN);
    ASSERT_EQ(s.MessageBoxText(), "Are you sure to shutdown?");
    // Answering OK confirms; the tests then expect CSysClose to have run once and PowerOffFlag to
    // be 1.
    s.AnswerMessageBox(MessageBoxButtonForAnswer(ui::MB_OKCANCEL, ui::IDOK));
  }
  int closeRuns = 0, backDoorRuns = 0, childRuns = 0, testRuns = 0;
};

TEST_F(MainMenuTest, RunningMinutesKeepCountingUnderAModalChild) {
  CVantoriumDlg menu;
  bool ok = d.RunScript([&] { menu.DoModal(); }, [&](ui::TestDriver& s) {
    EXPECT_EQ(s.Text(IDC_MENU_TEST), "TEST");
    EXPECT_EQ(s.Text(IDC_MENU_PRODUCT_TOP), "QX-4150  Auto Hematology Analyzer");
    // After 40 s no whole minute has passed; 20 s more under the About child makes 60 s and one
    // minute, so the count keeps running while the child is modal.
    s.Advance(40000);
    EXPECT_EQ(analyzer::SampleCounters.RunningMinutes, 0);
    s.Press(IDC_MENU_ABOUT);  // a modal child on top of the menu
    EXPECT_EQ(childRuns, 1);
    s.Advance(20000);
    EXPECT_EQ(analyzer::SampleCounters.RunningMinutes, 1);
    s.Advance(60000);
    EXPECT_EQ(analyzer::SampleCounters.RunningMinutes, 2);
    s.Key(ui::VK_ESCAPE);  // closes the child, not the menu
    Shot("main_menu_en");
    ShutDown(s);
  });
  EXPECT_TRUE(ok);
  EXPECT_EQ(closeRuns, 1);
  EXPECT_EQ(AppSettings.PowerOffFlag, 1);
}

TEST_F(MainMenuTest, FifthDoubleClickOnTheBackgroundOpensTheHiddenMenu) {
  CVantoriumDlg menu;
  bool ok = d.RunScript([&] { menu.DoModal(); }, [&](ui::TestDriver& s) {
    const ui::Point background = menu.ClientToScreen(ui::Point(400, 240));
    const ui::Rect button = s.Find(IDC_MENU_TEST)->GetWindowRect();
    EXPECT_EQ(testRuns, 1);  // the test screen comes first
    s.DoubleClickAt(ui::Point((button.left + button.right) / 2, (button.top + button.bottom) / 2));  // on a button: not counted
    // The double click on TEST presses the button, so the test screen runs again.
    EXPECT_GE(testRuns, 2);
    // Only each fifth double click on the background opens CBackDoor2, and the count starts over
    // after it opens: the tenth opens it a second time, while the sixth to ninth do nothing.
    for (int i = 0; i < 4; ++i) s.DoubleClickAt(background);
    EXPECT_EQ(backDoorRuns, 0);
    s.DoubleClickAt(background);
    EXPECT_EQ(backDoorRuns, 1);
    for (int i = 0; i < 4; ++i) s.DoubleClickAt(background);
    EXPECT_EQ(backDoorRuns, 1);
    s.DoubleClickAt(background);
    EXPECT_EQ(backDoorRuns, 2);
    ShutDown(s);
  });
  EXPECT_TRUE(ok);
}

TEST_F(MainMenuTest, EscapeEnterAndSpaceAreIgnoredAndCancellingShutdownChangesNothing) {
  CVantoriumDlg menu;
  bool ok = d.RunScript([&] { menu.DoModal(); }, [&](ui::TestDriver& s) {
    // With focus on About, an Enter or Space that got through would press it; childRuns staying 0
    // shows that none did.
    s.Find(IDC_MENU_ABOUT)->SetFocus();
    for (unsigned vk : {ui::VK_ESCAPE, ui::VK_RETURN, ui::VK_SPACE}) s.Key(vk);
    EXPECT_FALSE(menu.IsEnded());
    EXPECT_EQ(childRuns, 0);
    s.Press(IDC_MENU_SHUTDOWN);
    // Cancel leaves the menu open, runs no close screen and leaves PowerOffFlag at 0.
    s.AnswerMessageBox(MessageBoxButtonForAnswer(ui::MB_OKCANCEL, ui::IDCANCEL));
    EXPECT_FALSE(menu.IsEnded());
    EXPECT_EQ(closeRuns, 0);
    EXPECT_EQ(AppSettings.PowerOffFlag, 0);
    ShutDown(s);
  });
  EXPECT_TRUE(ok);
}

TEST_F(MainMenuTest, ScreensNotYetBuiltSayTheFunctionIsNotAvailable) {
  CVantoriumDlg menu;
  bool ok = d.RunScript([&] { menu.DoModal(); }, [&](ui::TestDriver& s) {
    // The fixture registers no screen behind these three buttons.
    for (int id : {IDC_MENU_QC, IDC_MENU_CALIBRATION, IDC_MENU_RESULTS}) {
      s.Press(id);
      EXPECT_EQ(s.MessageBoxText(), "This function is not available.");
      s.AnswerMessageBox(MessageBoxButtonForAnswer(ui::MB_OK, ui::IDOK));
    }
    EXPECT_EQ(MainMenuState.resultsGuard, 0);
    ShutDown(s);
  });
  EXPECT_TRUE(ok);
}

TEST_F(MainMenuTest, SettingReappliesTextsAndTheStatusLineFollowsTheLevel) {
  CVantoriumDlg menu;
  // The settings stub switches to French at level 2, so pressing SETTING must reapply the button
  // texts and the status line from the new values.
  RegisterScreen("CSysSet", [] {
    AppSettings.LanguageIndex = 3;
    AppSettings.UserLevel = 2;
    return 1;
  });
  bool ok = d.RunScript([&] { menu.DoModal(); }, [&](ui::TestDriver& s) {
    s.Press(IDC_MENU_SETTING);
    EXPECT_EQ(s.Text(IDC_MENU_SETTING), "PARAMETRES");
    // Right after the return the status line has six blanks before "F1"; the clock refresh after
    // 20 s writes it with four, as StatusLineText does for false and true.
    EXPECT_EQ(s.Text(IDC_MENU_STATUS).rfind("Operateur: Ingenieur      F1: Aide    ", 0), 0u) << s.Text(IDC_MENU_STATUS);
    s.Advance(20000);
    EXPECT_EQ(s.Text(IDC_MENU_STATUS).rfind("Operateur: Ingenieur    F1: Aide    ", 0), 0u) << s.Text(IDC_MENU_STATUS);
    s.Press(IDC_MENU_SHUTDOWN);
    EXPECT_EQ(s.MessageBoxText(), "Etes vous sur de faire la mise a l'arret?");
    s.AnswerMessageBox(MessageBoxButtonForAnswer(ui::MB_OKCANCEL, ui::IDOK));
  });
  EXPECT_TRUE(ok);
}

// A screen that fills the display with one button, so that whatever lands on it after it opens
// presses that button; Exit ends it.
class WholeScreenButton : public ui::Dialog {
 public:
  // The command id of the large button; the script presses it by this id.
  static constexpr int kButton = 500;
  WholeScreenButton() : ui::Dialog(Template()) {}
  int clicks = 0;

 protected:
  bool OnCommand(int id, int code, ui::Window* control) override {
    // Counts only clicks of the large button, then hands every command to the base so that Exit
    // (IDCANCEL) still ends the dialog.
    if (id == kButton && code == ui::BN_CLICKED) ++clicks;
    return ui::Dialog::OnCommand(id, code, control);
  }

 private:
  static ui::DialogTemplate Template() {
    ui::DialogTemplate t;
    t.cx = 800;
    t.cy = 600;
    t.style = ui::WS_POPUP | ui::WS_VISIBLE;
    // The button covers 800x560 from the top-left corner, so a press at any menu button's place
    // lands on it; Exit sits below it at y 570.
    t.Add(ui::kClassButton, kButton, "Button", 0, 0, 800, 560, ui::WS_VISIBLE | ui::BS_PUSHBUTTON);
    t.Add(ui::kClassButton, ui::IDCANCEL, "Exit", 0, 570, 100, 30, ui::WS_VISIBLE | ui::BS_PUSHBUTTON);
    return t;
  }
};

// Two quick taps on a menu button that opens a screen: the screen opens once and the second tap
// does not land on it (on the real screens it would tap Stop Use under SERVICE, or tick
// "Transmit instantly" under SETTING); a tap of its own on the screen then acts.
TEST_F(MainMenuTest, ADoubleTapOnAMenuButtonOpensItsScreenOnceAndDoesNotTapIt) {
  const struct {
    int button;
    const char* screen;
  } rows[] = {
      {IDC_MENU_TEST, "CSampleTest"}, {IDC_MENU_RESULTS, "CHistoryList"}, {IDC_MENU_SYSINFO, "CSysInfoSel"},
      {IDC_MENU_ABOUT, "CAboutDlg"},  {IDC_MENU_QC, "CQCSel"},            {IDC_MENU_CALIBRATION, "CCaliSel"},
      {IDC_MENU_SERVICE, "CServiceSel"}, {IDC_MENU_SETTING, "CSysSet"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.screen);
    // -1 means no screen was shown when the value was read.
    int opened = 0, tappedByDoubleTap = -1, tappedAfter = -1;
    WholeScreenButton* shown = nullptr;
    // The stub keeps a pointer to its screen only while it is modal, so the script can read its
    // click count.
    RegisterScreen(row.screen, [&] {
      WholeScreenButton screen;
      shown = &screen;
      ++opened;
      const int result = screen.DoModal();
      shown = nullptr;
      return result;
    });
    // Reset so that state left by the previous row does not carry over into this one.
    MainMenuState = {};
    CVantoriumDlg menu;
    bool ok = d.RunScript([&] { menu.DoModal(); }, [&](ui::TestDriver& s) {
      if (row.button != IDC_MENU_TEST) {
        // The menu opens the test screen first.
        ASSERT_EQ(opened, 0);
      } else {
        ASSERT_EQ(opened, 1);
        s.Press(ui::IDCANCEL);
        opened = 0;
      }
      const ui::Rect r = s.Find(row.button)->GetWindowRect();
      s.DoubleClickAt(ui::Point((r.left + r.right) / 2, (r.top + r.bottom) / 2));
      // Read on the UI thread, where the screen lives.
      ui::RunOnUiThread([&] { tappedByDoubleTap = shown ? shown->clicks : -1; });
      s.Press(WholeScreenButton::kButton);
      ui::RunOnUiThread([&] { tappedAfter = shown ? shown->clicks : -1; });
      s.Press(ui::IDCANCEL);
      ShutDown(s);
    });
    EXPECT_TRUE(ok);
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(tappedByDoubleTap, 0);
    EXPECT_EQ(tappedAfter, 1);
    // Unregistered so the next row, and later tests, do not call a stub whose captured locals have
    // gone.
    RegisterScreen(row.screen, {});
  }
}

// Two taps on a menu button as the display hands them over, the first held `hold` ms, the second
// `gap` ms after the first's release, where the button acted (counted as a double click within
// half a second of the first press), and for the quicker ones a third (counted 3, a first again):
// the screen opens once, and neither later press lands on it (under SERVICE it would press Stop
// Use) however long the first took to bring it, up to a second, and however long the finger
// rested before it bounced. A tap of its own a second after the screen came acts.
TEST_F(MainMenuTest, QuickTapsOnAMenuButtonDoNotActOnTheScreenItOpened) {
  const int buttons[] = {IDC_MENU_TEST, IDC_MENU_RESULTS,     IDC_MENU_SYSINFO, IDC_MENU_ABOUT,
                         IDC_MENU_QC,   IDC_MENU_CALIBRATION, IDC_MENU_SERVICE, IDC_MENU_SETTING};
  const char* screens[] = {"CSampleTest", "CHistoryList", "CSysInfoSel", "CAboutDlg",
                           "CQCSel",      "CCaliSel",     "CServiceSel", "CSysSet"};
  // Injects a press and release with the given click count directly, without the driver's own
  // timing.
  const auto rawTap = [](ui::Point p, int clicks) {
    ui::InputEvent e;
    e.pt = p;
    e.kind = ui::InputEvent::Kind::MouseDown;
    e.clicks = clicks;
    ui::InjectInput(e);
    e.kind = ui::InputEvent::Kind::MouseUp;
    ui::InjectInput(e);
  };
  const struct {
    int64_t hold, gap;
  } taps[] = {{0, 100}, {0, 400}, {0, 600}, {0, 900}, {600, 100}, {900, 200}, {1200, 300}};
  for (const auto& t : taps) {
    const int64_t hold = t.hold, gap = t.gap;
    for (int b = 0; b < 8; ++b) {
      SCOPED_TRACE(std::string(screens[b]) + ", held " + std::to_string(hold) + " ms, " + std::to_string(gap) + " ms");
      int opened = 0, tappedByLaterPresses = -1, tappedAfter = -1;
      WholeScreenButton* shown = nullptr;
      RegisterScreen(screens[b], [&] {
        WholeScreenButton screen;
        shown = &screen;
        ++opened;
        const int result = screen.DoModal();
        shown = nullptr;
        return result;
      });
      MainMenuState = {};
      CVantoriumDlg menu;
      bool ok = d.RunScript([&] { menu.DoModal(); }, [&](ui::TestDriver& s) {
        if (buttons[b] == IDC_MENU_TEST) {
          ASSERT_EQ(opened, 1);  // the menu opens the test screen first
          s.Press(ui::IDCANCEL);
          opened = 0;
        }
        const ui::Rect r = s.Find(buttons[b])->GetWindowRect();
        const ui::Point p((r.left + r.right) / 2, (r.top + r.bottom) / 2);
        s.Advance(2000);  // the menu has long been up
        s.TapAt(p, 0, hold);
        s.Advance(gap);
        // Counted 2 when the second press falls within 500 ms of the first: 0+400 gives 2, while
        // 600+100 and 0+600 give 1.
        rawTap(p, hold + gap < 500 ? 2 : 1);
        s.Settle();
        // A third press only for the quicker pairs: 0+2*100=200 and 600+2*100=800 get one, while
        // 0+2*600=1200 and 900+2*200=1300 do not.
        if (hold + 2 * gap < 1000) {
          s.Advance(gap);
          rawTap(p, 1);
          s.Settle();
        }
        ui::RunOnUiThread([&] { tappedByLaterPresses = shown ? shown->clicks : -1; });
        // A press of its own, well after the screen came, must reach it.
        s.Press(WholeScreenButton::kButton);
        ui::RunOnUiThread([&] { tappedAfter = shown ? shown->clicks : -1; });
        s.Press(ui::IDCANCEL);
        ShutDown(s);
      });
      EXPECT_TRUE(ok);
      EXPECT_EQ(opened, 1);
      EXPECT_EQ(tappedByLaterPresses, 0);
      EXPECT_EQ(tappedAfter, 1);
      RegisterScreen(screens[b], {});
    }
  }
}

TEST_F(MainMenuTest, ScreenshotsInFiveLanguages) {
  for (int lang = 0; lang < 5; ++lang) {
    AppSettings.LanguageIndex = static_cast<uint8_t>(lang);
    // Levels cycle 0, 1, 2, 3, 0 so the screenshots also show different operator texts.
    AppSettings.UserLevel = static_cast<uint8_t>(lang % 4);
    CVantoriumDlg menu;
    bool ok = d.RunScript([&] { menu.DoModal(); }, [&](ui::TestDriver& s) {
      EXPECT_EQ(s.Text(IDC_MENU_SYSINFO), MenuButtonText(IDC_MENU_SYSINFO, lang));
      // Each shot is named by the language's entry in kLanguageNames.
      Shot(std::string("main_menu_") + kLanguageNames[lang]);
      s.Press(IDC_MENU_SHUTDOWN);
      s.AnswerMessageBox(MessageBoxButtonForAnswer(ui::MB_OKCANCEL, ui::IDOK));
    });
    EXPECT_TRUE(ok);
  }
}

}  // namespace
