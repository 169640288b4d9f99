// Dialog templates, keyboard handling, data exchange and the message box.
#include <gtest/gtest.h>

#include "platform/ui/app.h"
#include "platform/ui/controls/controls.h"
#include "platform/ui/data_exchange.h"
#include "platform/ui/dialog.h"
#include "platform/ui/input.h"
#include "platform/ui/keys.h"
#include "platform/ui/message_box.h"
#include "platform/ui/resources.h"
#include "platform/ui/test_driver.h"
#include "platform/ui/window_class.h"

using namespace ui;

namespace {

// Each test gets a fresh driver: SetUp fails the test at once if TestDriver::Start cannot start,
// and TearDown stops it again, so windows and pending state do not carry over to the next test.
class DialogTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(TestDriver::Start()); }
  void TearDown() override { TestDriver::Stop(); }
  TestDriver d;
};

struct ChartPlaceholder : Window {
  // The count is static and never reset, so the later check for exactly one construction counts
  // every ChartPlaceholder made in the process.
  static int made;
  ChartPlaceholder() { ++made; }
};
int ChartPlaceholder::made = 0;

// A popup dialog of the given size in dialog units, with `style` beside WS_POPUP and no controls yet.
DialogTemplate Popup(int cx = 100, int cy = 60, uint32_t style = 0) {
  DialogTemplate t;
  t.cx = cx;
  t.cy = cy;
  t.style = uint32_t{WS_POPUP} | style;
  return t;
}

}  // namespace

// The expectations show two pixels per dialog unit. The 320 x 240 template gives a 640 x 480
// client area. The button at 34, 47 sized 54 x 32 lands at (68, 94) to ((34+54)*2, (47+32)*2) =
// (176, 158). Centring on 800 x 600 puts the window at ((800-640)/2, (600-480)/2) = (80, 60).
TEST_F(DialogTest, TemplatesAreLaidOutInDialogUnitsAndNameCustomClasses) {
  // The factory is what the template's "ChartHolder" entry calls, so item 1054 must be a
  // ChartPlaceholder, and ClassName still reports the registered name.
  RegisterWindowClass("ChartHolder", 0, [] { return new ChartPlaceholder; });
  DialogTemplate t = Popup(320, 240, WS_VISIBLE | DS_CENTER);
  t.Add(kClassButton, 1019, "TEST", 34, 47, 54, 32, uint32_t{WS_VISIBLE} | BS_PUSHBUTTON);
  t.Add("ChartHolder", 1054, "", 10, 100, 100, 50, WS_VISIBLE);
  Resources::AddDialog(104, t);
  Dialog dlg(104);
  ASSERT_TRUE(dlg.CreateModeless());
  EXPECT_EQ(dlg.GetClientRect(), Rect(0, 0, 640, 480));
  EXPECT_EQ(dlg.GetWindowRect(), Rect(80, 60, 720, 540));  // centred on the 800 x 600 screen
  EXPECT_EQ(dlg.GetDlgItem(1019)->GetRectInParent(), Rect(68, 94, 176, 158));
  EXPECT_EQ(ChartPlaceholder::made, 1);
  EXPECT_NE(dynamic_cast<ChartPlaceholder*>(dlg.GetDlgItem(1054)), nullptr);
  EXPECT_EQ(dlg.GetDlgItem(1054)->ClassName(), "ChartHolder");
}

TEST_F(DialogTest, EnterPressesTheDefaultButtonEscapeCancelsUnlessSwallowed) {
  struct Case {
    const char* name;
    bool swallow;
    unsigned key;
    int expected;  // 0: still open
  };
  const Case cases[] = {
      {"enter", false, VK_RETURN, 10},
      {"escape", false, VK_ESCAPE, IDCANCEL},
      {"enter swallowed", true, VK_RETURN, 0},
      {"escape swallowed", true, VK_ESCAPE, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    struct Menu : Dialog {
      bool swallow = false;
      explicit Menu(const DialogTemplate& t) : Dialog(t) {}
      // Returning true consumes Enter and Escape before Dialog's own translation, so neither the
      // default button nor the cancel path sees them.
      bool PreTranslateMessage(Message& m) override {
        if (swallow && m.message == WM_KEYDOWN && (m.wParam == VK_ESCAPE || m.wParam == VK_RETURN)) return true;
        return Dialog::PreTranslateMessage(m);
      }
      // Only the button's click is handled here. Escape's IDCANCEL gets false, yet the expected
      // result is IDCANCEL, so the dialog's own handling ends it.
      bool OnCommand(int id, int code, Window*) override {
        if (id == 10 && code == BN_CLICKED) {
          EndDialog(10);
          return true;
        }
        return false;
      }
    };
    DialogTemplate t = Popup();
    t.Add(kClassEdit, 5, "", 5, 5, 50, 12, WS_VISIBLE | WS_TABSTOP | WS_BORDER);
    t.Add(kClassButton, 10, "Go", 5, 30, 40, 14, WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON);
    Menu m(t);
    m.swallow = c.swallow;
    int result = -2;
    // The first lambda runs the modal loop and the second drives input. result is read only after
    // RunScript returns.
    d.RunScript([&] { result = m.DoModal(); },
                [&](TestDriver& s) {
                  s.Key(c.key);
                  // A swallowed key leaves the dialog open, so the script closes it itself with
                  // EndDialog(0); otherwise DoModal would never return. The 0 matches the table's
                  // "still open" value.
                  if (c.expected == 0) {
                    // An empty call round-trips to the UI thread, so the key has been handled
                    // before IsWindow is read.
                    EXPECT_TRUE(RunOnUiThread([] {}));
                    bool open = false;
                    RunOnUiThread([&] { open = m.IsWindow(); });
                    EXPECT_TRUE(open);
                    RunOnUiThread([&] { m.EndDialog(0); });
                  }
                });
    EXPECT_EQ(result, c.expected);
  }
}

// Only enabled WS_TABSTOP controls take part. The static (2) has no tab stop and button 4 is
// disabled, so Tab from 1 visits 3, then 5, then wraps to 1. Shift+Tab from 1 goes back to 5.
TEST_F(DialogTest, TabMovesThroughTheTabStopsInOrder) {
  DialogTemplate t = Popup(100, 80, WS_VISIBLE);
  t.Add(kClassEdit, 1, "", 5, 5, 50, 12, WS_VISIBLE | WS_TABSTOP);
  t.Add(kClassStatic, 2, "label", 5, 20, 50, 10, WS_VISIBLE);
  t.Add(kClassEdit, 3, "", 5, 32, 50, 12, WS_VISIBLE | WS_TABSTOP);
  t.Add(kClassButton, 4, "x", 5, 50, 50, 12, WS_VISIBLE | WS_TABSTOP | WS_DISABLED);
  t.Add(kClassButton, 5, "y", 5, 64, 50, 12, WS_VISIBLE | WS_TABSTOP);
  Dialog dlg(t);
  ASSERT_TRUE(dlg.CreateModeless());
  // Settle lets creation finish so that focus has reached the first tab stop, edit 1, before it is
  // checked.
  d.Settle();
  EXPECT_EQ(Window::GetFocus(), dlg.GetDlgItem(1));
  const int order[] = {3, 5, 1};
  for (int id : order) {
    d.Key(VK_TAB);
    EXPECT_EQ(Window::GetFocus(), dlg.GetDlgItem(id));
  }
  d.Key(VK_TAB, true);
  EXPECT_EQ(Window::GetFocus(), dlg.GetDlgItem(5));
}

TEST_F(DialogTest, DataExchangeMovesValuesAndPromptsOnBadInput) {
  struct Form : Dialog {
    float factor = 1.25f;
    double mean = 4.50;
    int count = 7;
    uint8_t clean = 12;
    std::string name = "Doe";
    explicit Form(const DialogTemplate& t) : Dialog(t) {}
    void DoDataExchange(DataExchange& dx) override {
      ExchangeText(dx, 1, factor);
      ValidateRange(dx, factor, 0.0f, 100.0f);
      ExchangeText(dx, 2, mean);
      ExchangeText(dx, 3, count);
      ExchangeText(dx, 4, clean);
      ExchangeText(dx, 5, name);
      ValidateMaxChars(dx, name, 5);
    }
  };
  DialogTemplate t = Popup(120, 100, WS_VISIBLE);
  for (int i = 1; i <= 5; ++i) t.Add(kClassEdit, i, "", 5, 5 + 14 * (i - 1), 60, 12, WS_VISIBLE | WS_TABSTOP);
  Form f(t);
  ASSERT_TRUE(f.CreateModeless());
  // Creation already ran the exchange into the controls. The double 4.50 is shown as "4.5",
  // without trailing zeros.
  EXPECT_EQ(f.GetDlgItemText(1), "1.25");
  EXPECT_EQ(f.GetDlgItemText(2), "4.5");
  EXPECT_EQ(f.GetDlgItemText(3), "7");

  struct Case {
    const char* name;
    int id;
    const char* text;
    const char* prompt;  // "" = accepted
  };
  // Each prompt names the rule broken. 150 is above ValidateRange's 100. "4,5" is not read as a
  // number. 7.5 is not an integer. 256 does not fit a uint8_t's 0 to 255. "Doe Jr." is 7
  // characters against a limit of 5.
  const Case cases[] = {
      {"float out of range", 1, "150", "Please enter a number between 0 and 100."},
      {"not a number", 2, "4,5", "Please enter a number."},
      {"not an integer", 3, "7.5", "Please enter an integer."},
      {"byte too large", 4, "256", "Please enter an integer between 0 and 255."},
      {"too long", 5, "Doe Jr.", "Please enter no more than 5 characters."},
      {"all good", 1, "99.5", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A failed check leaves the typed value in its member (as the exchange assigns before
    // it checks); start each case from good values.
    f.factor = 1.25f;
    f.name = "Doe";
    // UpdateData(false) rewrites all five fields from the members, so the previous case's bad text
    // cannot fail this case. Only field c.id then gets the case's text.
    f.UpdateData(false);
    f.SetDlgItemText(c.id, c.text);
    std::string prompt;
    bool saved = true;
    // A failed check shows a modal prompt inside UpdateData(true), so the call runs under
    // RunScript while the script reads and answers the box.
    d.RunScript([&] { saved = f.UpdateData(true); },
                [&](TestDriver& s) {
                  if (*c.prompt) {
                    EXPECT_TRUE(s.RunUntil([&] { return s.MessageBox() != nullptr; }));
                    prompt = s.MessageBoxText();
                    s.AnswerMessageBox(IDOK);
                  }
                });
    EXPECT_EQ(prompt, c.prompt);
    // UpdateData(true) reports success only when no prompt was raised.
    EXPECT_EQ(saved, *c.prompt == 0);
    if (*c.prompt) {
      EXPECT_EQ(Window::GetFocus(), f.GetDlgItem(c.id));  // the faulty field gets the focus
    }
  }
  // The last case, "all good", stored its 99.5 in factor.
  EXPECT_FLOAT_EQ(f.factor, 99.5f);
}

TEST_F(DialogTest, AnInstalledMessageBoxReplacesTheFrameworksBox) {
  std::string seen;
  SetMessageBoxHandler([&](Window*, const std::string& text, const std::string&, unsigned type) {
    seen = text;
    // MB_TYPEMASK strips MB_ICONQUESTION before the compare. Any Yes/No box is answered IDNO and
    // every other box IDOK.
    return (type & MB_TYPEMASK) == MB_YESNO ? IDNO : IDOK;
  });
  EXPECT_EQ(MessageBox(nullptr, "Are you sure to shutdown?", "", MB_YESNO | MB_ICONQUESTION), IDNO);
  EXPECT_EQ(seen, "Are you sure to shutdown?");
  // With the handler cleared, MessageBox shows the framework's own modal box. It blocks, so it
  // must run under RunScript and be answered by the script.
  SetMessageBoxHandler({});
  int answer = 0;
  d.RunScript([&] { answer = MessageBox(nullptr, "Yes or no?", "Q", MB_YESNO); },
              [&](TestDriver& s) {
                EXPECT_TRUE(s.RunUntil([&] { return s.MessageBox() != nullptr; }));
                EXPECT_EQ(s.MessageBoxText(), "Yes or no?");
                s.AnswerMessageBox(IDYES);
              });
  EXPECT_EQ(answer, IDYES);
}

TEST_F(DialogTest, AControlCanKeepTabEnterAndArrowsForItself) {
  struct GridLike : Window {
    std::vector<unsigned> keys;
    LResult WindowProc(uint32_t msg, WParam w, LParam l) override {
      // Claiming arrows, characters and Tab makes the dialog hand Tab and Down to the grid instead
      // of moving focus. The recorded keys and the unchanged focus check exactly that.
      if (msg == WM_GETDLGCODE) return DLGC_WANTARROWS | DLGC_WANTCHARS | DLGC_WANTTAB;
      if (msg == WM_KEYDOWN) keys.push_back(static_cast<unsigned>(w));
      return Window::WindowProc(msg, w, l);
    }
  };
  RegisterWindowClass("GridLike", 0, [] { return new GridLike; });
  DialogTemplate t = Popup(100, 80, WS_VISIBLE);
  t.Add("GridLike", 1, "", 5, 5, 50, 30, WS_VISIBLE | WS_TABSTOP);
  t.Add(kClassEdit, 2, "", 5, 40, 50, 12, WS_VISIBLE | WS_TABSTOP | ES_MULTILINE | ES_WANTRETURN);
  Dialog dlg(t);
  ASSERT_TRUE(dlg.CreateModeless());
  auto* grid = dynamic_cast<GridLike*>(dlg.GetDlgItem(1));
  ASSERT_NE(grid, nullptr);
  grid->SetFocus();
  d.Key(VK_TAB);
  d.Key(VK_DOWN);
  EXPECT_EQ(grid->keys, (std::vector<unsigned>{VK_TAB, VK_DOWN}));
  EXPECT_EQ(Window::GetFocus(), grid);
  // A multi-line edit that wants Enter gets its line break.
  dlg.GetDlgItem(2)->SetFocus();
  d.Type("a");
  d.Key(VK_RETURN);
  d.Type("\rb");
  EXPECT_EQ(dlg.GetDlgItemText(2), "a\nb");
}

TEST_F(DialogTest, AScriptThatLeavesItsScreenOpenFailsInsteadOfHanging) {
  DialogTemplate t = Popup();
  Dialog dlg(t);
  int result = 0;
  // The script does nothing, so the dialog is still up when the 300 ms limit passes. RunScript
  // then returns false and DoModal returns kModalQuit. The quit it used is spent, so none is left
  // pending.
  EXPECT_FALSE(d.RunScript([&] { result = dlg.DoModal(); }, [](TestDriver&) {}, 300));
  EXPECT_EQ(result, kModalQuit);
  EXPECT_FALSE(IsQuitPending());
}

// The quit that ends a box shown by a dialog's init (the start's warning box) ends the dialog too:
// it is not spent on the box, so the dialog is never shown and run on after the end was asked.
TEST_F(DialogTest, AQuitDuringABoxOfTheInitEndsTheDialogToo) {
  struct Screen : Dialog {
    explicit Screen(const DialogTemplate& t) : Dialog(t) {}
    bool OnInitDialog() override {
      Dialog::OnInitDialog();
      DialogTemplate bt = Popup(60, 40);
      Dialog box(bt);
      // The nested box runs its own modal loop inside the outer dialog's init. The timeout's quit
      // must end it and also still be pending afterwards.
      boxResult = box.DoModal();
      quitAfterBox = IsQuitPending();
      // Were the quit spent on the box, the dialog would loop for good: it ends itself so that
      // the test reports.
      if (!quitAfterBox) EndDialog(IDCANCEL);
      return true;
    }
    // These record what the box returned and whether the quit survived it, for the checks made
    // after DoModal returns.
    int boxResult = 0;
    bool quitAfterBox = false;
  };
  DialogTemplate t = Popup();
  Screen s(t);
  int result = 0;
  EXPECT_FALSE(d.RunScript([&] { result = s.DoModal(); }, [](TestDriver&) {}, 300));
  EXPECT_EQ(s.boxResult, kModalQuit);
  EXPECT_TRUE(s.quitAfterBox);
  EXPECT_EQ(result, kModalQuit);
  EXPECT_FALSE(IsQuitPending());  // spent once the outermost loop has ended
}

TEST_F(DialogTest, CloseRequestsReachTheActiveWindowAsSystemCommands) {
  struct Screen : Dialog {
    std::vector<LParam> closes;
    explicit Screen(const DialogTemplate& t) : Dialog(t) {}
    void OnSysCommand(uint32_t cmd, LParam l) override {
      // Every close is recorded after masking the low four bits of cmd. The keyboard's close
      // arrives with an lParam of 0 and is dropped; any other close goes to Dialog, which ends the
      // dialog with IDCANCEL.
      if ((cmd & 0xFFF0) == SC_CLOSE) closes.push_back(l);
      if ((cmd & 0xFFF0) == SC_CLOSE && l == 0) return;  // the keyboard's close is ignored
      Dialog::OnSysCommand(cmd, l);
    }
  };
  DialogTemplate t = Popup();
  Screen s(t);
  int result = 0;
  d.RunScript([&] { result = s.DoModal(); },
              [&](TestDriver& sd) {
                sd.Key(VK_F4, false, false, true);
                bool open = false;
                RunOnUiThread([&] { open = s.IsWindow(); });
                EXPECT_TRUE(open);
                // A Quit input event yields the second close, with a non-zero lParam. It is the
                // one that ends DoModal.
                InputEvent q;
                q.kind = InputEvent::Kind::Quit;
                InjectInput(q);
                sd.Settle();
              });
  EXPECT_EQ(result, IDCANCEL);
  ASSERT_EQ(s.closes.size(), 2u);
  EXPECT_EQ(s.closes[0], 0);
  EXPECT_NE(s.closes[1], 0);
}

TEST_F(DialogTest, ChecksRadioGroupsAndListsExchangeTheirChoices) {
  struct Form : Dialog {
    // radio is an index within the group starting at 12. The value 2 selects button 14, and
    // pressing 13 later reads back as 1.
    int check = 1, radio = 2, combo = 1, list = 0;
    std::string comboText = "peripheral";
    explicit Form(const DialogTemplate& t) : Dialog(t) {}
    // The items are added before Dialog::OnInitDialog. The exchange at creation then finds index 1
    // ("peripheral") to select, as the check on item 15 confirms.
    bool OnInitDialog() override {
      for (const char* s : {"whole", "peripheral", "prediluted"}) {
        SendDlgItemMessage(15, CB_ADDSTRING, 0, reinterpret_cast<LParam>(s));
        SendDlgItemMessage(16, LB_ADDSTRING, 0, reinterpret_cast<LParam>(s));
      }
      return Dialog::OnInitDialog();
    }
    void DoDataExchange(DataExchange& dx) override {
      ExchangeCheck(dx, 11, check);
      ExchangeRadio(dx, 12, radio);
      ExchangeComboIndex(dx, 15, combo);
      // Both exchanges read the same selection of control 15. After CB_SETCURSEL 2 they give 2 and
      // "prediluted".
      ExchangeComboText(dx, 15, comboText);
      ExchangeListIndex(dx, 16, list);
    }
  };
  DialogTemplate t = Popup(150, 120, WS_VISIBLE);
  t.Add(kClassButton, 11, "check", 5, 5, 60, 10, WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX);
  t.Add(kClassButton, 12, "a", 5, 18, 60, 10, WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_AUTORADIOBUTTON);
  t.Add(kClassButton, 13, "b", 5, 30, 60, 10, WS_VISIBLE | BS_AUTORADIOBUTTON);
  t.Add(kClassButton, 14, "c", 5, 42, 60, 10, WS_VISIBLE | BS_AUTORADIOBUTTON);
  // WS_GROUP on the combo closes the radio group opened at 12, so the group holds only 12 to 14.
  t.Add(kClassComboBox, 15, "", 70, 5, 70, 60, WS_VISIBLE | WS_TABSTOP | WS_GROUP | CBS_DROPDOWNLIST);
  t.Add(kClassListBox, 16, "", 70, 30, 70, 40, WS_VISIBLE | WS_TABSTOP | WS_BORDER | LBS_NOTIFY);
  Form f(t);
  ASSERT_TRUE(f.CreateModeless());
  EXPECT_EQ(f.IsDlgButtonChecked(11), BST_CHECKED);
  EXPECT_EQ(f.GetCheckedRadioButton(12, 14), 14);
  EXPECT_EQ(f.GetDlgItemText(15), "peripheral");
  d.Press(11);
  d.Press(13);
  f.SendDlgItemMessage(15, CB_SETCURSEL, 2);
  f.SendDlgItemMessage(16, LB_SETCURSEL, 1);
  ASSERT_TRUE(f.UpdateData(true));
  EXPECT_EQ(f.check, 0);
  EXPECT_EQ(f.radio, 1);
  EXPECT_EQ(f.combo, 2);
  EXPECT_EQ(f.comboText, "prediluted");
  EXPECT_EQ(f.list, 1);
}

TEST_F(DialogTest, AControlWithTheOkIdEndsTheDialogLikeItsOkButton) {
  DialogTemplate t = Popup();
  // A check box carrying IDOK as its id is enough: pressing it ends the modal dialog with IDOK, as
  // an OK button would.
  t.Add(kClassButton, IDOK, "check", 5, 5, 60, 10, WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX);
  Dialog dlg(t);
  int result = 0;
  EXPECT_TRUE(d.RunScript([&] { result = dlg.DoModal(); }, [](TestDriver& s) { s.Press(IDOK); }));
  EXPECT_EQ(result, IDOK);
}

// A box posted while another box stands opens inside the standing box's loop, over it. Each box is
// answered on its own: the inner one goes and the outer one stays up and answerable; and the end
// of the program, asked for with both up, ends both. So too when the two boxes each name the other
// as owner: taking down the inner one neither spins for good nor takes down the outer one.
TEST_F(DialogTest, ABoxPostedInsideAnotherBoxsLoopIsAnsweredOnItsOwn) {
  struct Case {
    const char* name;
    bool ownEachOther;
    bool quit;  // the end is asked for with both boxes up, instead of answers
  } cases[] = {
      {"answered", false, false},
      {"answered, owning each other", true, false},
      {"ended", false, true},
      {"ended, owning each other", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DialogTemplate t = Popup();
    Dialog outer(t), inner(Popup(60, 40));
    int outerResult = 0, innerResult = 0;
    bool innerGone = false, outerStands = false, outerActive = false;
    ASSERT_TRUE(d.RunScript([&] { outerResult = outer.DoModal(); },
                            [&](TestDriver& s) {
                              ASSERT_TRUE(s.RunUntil([&] { return Window::GetActiveWindow() == &outer; }));
                              // Posting makes the inner DoModal start inside the outer dialog's
                              // running loop, so the inner loop is nested within it.
                              PostToUiThread([&] { innerResult = inner.DoModal(); });
                              ASSERT_TRUE(s.RunUntil([&] { return Window::GetActiveWindow() == &inner; }));
                              // This sets inner as outer's owner while inner is up. The case then
                              // checks that taking inner down neither loops nor destroys outer.
                              if (c.ownEachOther) RunOnUiThread([&] { outer.SetOwner(&inner); });
                              if (c.quit) {
                                // As the program's end on SIGTERM asks for it.
                                PostToUiThread([] { PostQuitMessage(0); });
                                s.Settle();
                                return;
                              }
                              // Enter goes to the active inner box and ends it with IDOK. The
                              // second Enter then ends outer the same way.
                              s.Key(VK_RETURN);
                              innerGone = s.RunUntil([&] { return !inner.IsWindow(); });
                              // The predicate always returns true, so the states are sampled just
                              // once, after the inner box has gone.
                              s.RunUntil([&] {
                                outerStands = outer.IsWindow() && outer.IsWindowVisible();
                                outerActive = Window::GetActiveWindow() == &outer;
                                return true;
                              });
                              s.Key(VK_RETURN);
                            },
                            3000));
    if (c.quit) {
      EXPECT_EQ(innerResult, kModalQuit);
      EXPECT_EQ(outerResult, kModalQuit);
    } else {
      EXPECT_TRUE(innerGone);
      EXPECT_TRUE(outerStands);
      EXPECT_TRUE(outerActive);
      EXPECT_EQ(innerResult, IDOK);
      EXPECT_EQ(outerResult, IDOK);
    }
    // Whether answered or ended by the quit, neither window may survive.
    EXPECT_FALSE(outer.IsWindow());
    EXPECT_FALSE(inner.IsWindow());
  }
}
