// The program's message box: buttons and answers per type and language, keys, the close
// button, the layout, its looks, and its installation as the framework's box.
#include "controls/message_box_dlg.h"
#include "core/result_delivery.h"
#include "fixture.h"
#include "platform/ui/app.h"
#include "platform/ui/input.h"
#include "platform/ui/keys.h"
#include "platform/ui/scroll_parts.h"

#include <atomic>
#include <string>
#include <vector>
#include <chrono>
#include <thread>
#include <utility>

namespace {

struct Answer {
  unsigned type;
  int language;
  const char* texts[3];  // nullptr: hidden
  int answers[3];        // by pressing button 1, 2, 5 (0: does nothing)
};

const Answer kCases[] = {
    {0, 0, {"确定", nullptr, nullptr}, {ui::IDOK, 0, 0}},
    {0, 1, {"OK", nullptr, nullptr}, {ui::IDOK, 0, 0}},
    {0, 2, {"Aceptar", nullptr, nullptr}, {ui::IDOK, 0, 0}},
    {0, 3, {"OK", nullptr, nullptr}, {ui::IDOK, 0, 0}},
    {1, 0, {"确定", "取消", nullptr}, {ui::IDOK, ui::IDCANCEL, 0}},
    {1, 2, {"Aceptar", "Cancelar", nullptr}, {ui::IDOK, ui::IDCANCEL, 0}},
    {1, 3, {"OK", "Annuler", nullptr}, {ui::IDOK, ui::IDCANCEL, 0}},
    {1, 4, {"OK", "Відміна", nullptr}, {ui::IDOK, ui::IDCANCEL, 0}},
    {2, 0, {"中止", "重试", "忽略"}, {ui::IDABORT, ui::IDRETRY, ui::IDIGNORE}},
    {2, 3, {"Abort", "Retry", "Ignore"}, {ui::IDABORT, ui::IDRETRY, ui::IDIGNORE}},
    {3, 1, {"Yes", "No", "Cancel"}, {ui::IDYES, ui::IDNO, ui::IDCANCEL}},
    {3, 0, {"是", "否", "取消"}, {ui::IDYES, ui::IDNO, ui::IDCANCEL}},
    {4, 4, {"Yes", "No", nullptr}, {ui::IDYES, ui::IDNO, 0}},
    {5, 2, {"Retry", "Cancel", nullptr}, {ui::IDRETRY, ui::IDCANCEL, 0}},
    {6, 1, {"Cancel", "Try Again", "Continue"}, {ui::IDCANCEL, IDTRYAGAIN, IDCONTINUE}},
    {0x4000, 0, {"帮助", nullptr, nullptr}, {IDHELP, 0, 0}},
    {0x4000, 3, {"Help", nullptr, nullptr}, {IDHELP, 0, 0}},
    // Icon and default-button bits change nothing.
    {0x4 | 0x20 | 0x100, 1, {"Yes", "No", nullptr}, {ui::IDYES, ui::IDNO, 0}},
    // Types without answers of their own still get an answering button.
    {7, 1, {"OK", nullptr, nullptr}, {ui::IDOK, 0, 0}},
    {0x4001, 1, {"OK", "Cancel", nullptr}, {ui::IDOK, ui::IDCANCEL, 0}},
};

const int kIds[3] = {IDC_MESSAGE_BOX_BUTTON1, IDC_MESSAGE_BOX_BUTTON2, IDC_MESSAGE_BOX_BUTTON3};

}  // namespace

TEST_F(SkinnedTest, MessageBoxButtonsAndAnswersPerTypeAndLanguage) {
  for (const Answer& c : kCases) {
    for (int slot = 0; slot < 3; ++slot) {
      if (!c.texts[slot]) continue;
      SCOPED_TRACE(::testing::Message() << "type " << c.type << " language " << c.language << " button " << slot);
      AppSettings.LanguageIndex = static_cast<uint8_t>(c.language);
      int result = -5;
      bool ok = d.RunScript([&] { result = ShowProgramMessageBox("Question?", c.type); },
                            [&](ui::TestDriver& s) {
                              for (int i = 0; i < 3; ++i) {
                                EXPECT_EQ(s.Visible(kIds[i]), c.texts[i] != nullptr) << i;
                                if (c.texts[i]) {
                                  EXPECT_EQ(s.Text(kIds[i]), c.texts[i]) << i;
                                }
                              }
                              EXPECT_EQ(s.Text(IDC_MESSAGE_BOX_CLOSE), "");
                              s.Press(kIds[slot]);
                              if (c.answers[slot] == 0) {
                                EXPECT_NE(s.MessageBox(), nullptr);
                                s.Press(IDC_MESSAGE_BOX_CLOSE);
                              }
                            });
      EXPECT_TRUE(ok);
      EXPECT_EQ(result, c.answers[slot] ? c.answers[slot] : ui::IDCANCEL);
    }
  }
}

TEST_F(SkinnedTest, MessageBoxKeysReturnEscapeSpaceAndClose) {
  struct Case {
    const char* name;
    unsigned type;
    unsigned key;  // 0: press the close button
    int expected;  // 0: the key does nothing
  };
  const Case cases[] = {
      {"return answers button 1", 4, ui::VK_RETURN, ui::IDYES},
      {"escape answers button 2", 4, ui::VK_ESCAPE, ui::IDNO},
      {"escape in an OK box does nothing", 0, ui::VK_ESCAPE, 0},
      {"space never answers", 1, ui::VK_SPACE, 0},
      {"close answers cancel in an OK box", 0, 0, ui::IDCANCEL},
      {"close answers cancel in a yes/no box", 4, 0, ui::IDCANCEL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int result = -5;
    d.RunScript([&] { result = ShowProgramMessageBox("Key?", c.type); },
                [&](ui::TestDriver& s) {
                  if (c.key == 0) {
                    s.Press(IDC_MESSAGE_BOX_CLOSE);
                    return;
                  }
                  s.Key(c.key);
                  if (c.expected == 0) {
                    EXPECT_NE(s.MessageBox(), nullptr);
                    s.Press(IDC_MESSAGE_BOX_CLOSE);
                  }
                });
    EXPECT_EQ(result, c.expected ? c.expected : ui::IDCANCEL);
  }
}

// Escape cancels wherever the box has a Cancel answer, whatever button Cancel is on; a box
// without Cancel answers with its second button, and a one-button box ignores the key.
TEST_F(SkinnedTest, MessageBoxEscapeCancelsWhereverTheBoxHasCancel) {
  const struct {
    unsigned type;
    int expected;  // 0: Escape does nothing
  } cases[] = {
      {0, 0},                       // OK
      {1, ui::IDCANCEL},            // OK, Cancel
      {2, ui::IDRETRY},             // Abort, Retry, Ignore: no Cancel
      {3, ui::IDCANCEL},            // Yes, No, Cancel: not No
      {4, ui::IDNO},                // Yes, No: no Cancel
      {5, ui::IDCANCEL},            // Retry, Cancel
      {6, ui::IDCANCEL},            // Cancel, Try Again, Continue: not Try Again
      {7, 0},                       // no set: an OK box
      {0x4000, 0},                  // Help
      {0x3 | 0x40 | 0x100, ui::IDCANCEL},  // icon and default-button bits change nothing
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "type " << c.type);
    int result = -5;
    EXPECT_TRUE(d.RunScript([&] { result = ShowProgramMessageBox("Escape?", c.type); },
                            [&](ui::TestDriver& s) {
                              s.Key(ui::VK_ESCAPE);
                              if (c.expected == 0) {
                                EXPECT_NE(s.MessageBox(), nullptr);
                                s.Press(IDC_MESSAGE_BOX_CLOSE);
                              }
                            }));
    EXPECT_EQ(result, c.expected ? c.expected : ui::IDCANCEL);
  }
}

TEST_F(SkinnedTest, MessageBoxPlacesOneTwoAndThreeButtons) {
  // Template places (scale 1): button 2 at x 170, button 5 at x 278, y 150, 90 x 26.
  struct Case {
    unsigned type;
    ui::Rect b1, b2;
  };
  const Case cases[] = {
      {0, ui::Rect(170, 150, 260, 176), ui::Rect()},
      {1, ui::Rect(110, 150, 200, 176), ui::Rect(218, 150, 308, 176)},
      {3, ui::Rect(62, 150, 152, 176), ui::Rect(170, 150, 260, 176)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    CMessageBox box("Place", c.type);
    ASSERT_TRUE(box.CreateModeless());
    d.Settle();
    EXPECT_EQ(box.GetDlgItem(1)->GetRectInParent(), c.b1);
    if (!c.b2.IsEmpty()) {
      EXPECT_EQ(box.GetDlgItem(2)->GetRectInParent(), c.b2);
    }
    box.DestroyWindow();
  }
}

TEST_F(SkinnedTest, MessageBoxCentresShortTextAndGrowsForLongText) {
  // Message area: y 48, 96 px high; the buttons at y 150 below it. One line stands lower than the
  // area's top; a text of many lines keeps the area's top, and the area and the box grow by what
  // the text needs beyond it, the buttons moving down by as much.
  CMessageBox shortBox("One line", 0);
  ASSERT_TRUE(shortBox.CreateModeless());
  const int shortTop = shortBox.GetDlgItem(IDC_MESSAGE_BOX_TEXT)->GetRectInParent().top;
  EXPECT_GT(shortTop, 48 + 20);
  const int shortHeight = shortBox.GetWindowRect().Height();
  shortBox.DestroyWindow();
  std::string lng;
  for (int i = 0; i < 12; ++i) lng += "A rather long sentence that wraps. ";
  CMessageBox longBox(lng, 0);
  ASSERT_TRUE(longBox.CreateModeless());
  ui::Window* msg = longBox.GetDlgItem(IDC_MESSAGE_BOX_TEXT);
  const ui::Rect mr = msg->GetRectInParent();
  EXPECT_EQ(mr.top, 48);
  auto dc = msg->GetDC();
  dc->SelectFont(*msg->GetFont());
  ui::Rect need(0, 0, mr.Width(), 0);
  dc->DrawText(lng, &need, draw::kDtCenter | draw::kDtWordBreak | draw::kDtCalcRect);
  ASSERT_GT(need.Height(), 96);
  EXPECT_GE(mr.Height(), need.Height());
  EXPECT_EQ(longBox.GetWindowRect().Height() - shortHeight, mr.Height() - 96);
  EXPECT_EQ(longBox.GetDlgItem(1)->GetRectInParent().top, 150 + mr.Height() - 96);
  EXPECT_FALSE(msg->HasScrollBar(ui::SB_VERT));
  longBox.DestroyWindow();
}

// A message of more lines than the display holds (the start's naming of many results): the box
// takes the display's height and scrolls; stepping through it line by line shows every word of
// the message, in order, each step's lines within the message's place. Its answer is taken once
// its last lines have been shown.
TEST_F(SkinnedTest, MessageBoxTallerThanTheDisplayScrollsThroughEveryWord) {
  const char* sentences[] = {
      "样本 12（2026-03-07 09:05:02）：未发送到LIS，未打印；请查看LIS和打印纸后再决定是否重新发送或打印。",
      "Sample 12 (2026-03-07 09:05:02): not sent to the LIS, not printed; look at the LIS and the paper before sending or printing it again.",
      "Muestra 12 (2026-03-07 09:05:02): no enviada al LIS, no impresa; mire el LIS y el papel antes de enviarla o imprimirla de nuevo.",
      "Échantillon 12 (2026-03-07 09:05:02) : non envoyé au LIS, non imprimé ; regardez le LIS et le papier avant de le renvoyer.",
      "Зразок 12 (2026-03-07 09:05:02): не надіслано до LIS, не надруковано; перегляньте LIS і папір, перш ніж надсилати знову.",
  };
  auto squeezed = [](const std::string& t) {
    std::string out;
    for (char c : t)
      if (c != ' ' && c != '\n') out += c;
    return out;
  };
  for (int lang = 0; lang < 5; ++lang) {
    SCOPED_TRACE(lang);
    AppSettings.LanguageIndex = static_cast<uint8_t>(lang);
    std::string text;
    for (int i = 0; i < 40; ++i) text += (i ? "\n" : "") + std::string(sentences[lang]);
    CMessageBox box(text, 0);
    ASSERT_TRUE(box.CreateModeless());
    const ui::Rect wr = box.GetWindowRect();
    EXPECT_GE(wr.top, 0);
    EXPECT_LE(wr.bottom, 600);
    EXPECT_GE(wr.left, 0);
    EXPECT_LE(wr.right, 800);
    ui::Window* msg = box.GetDlgItem(IDC_MESSAGE_BOX_TEXT);
    ASSERT_TRUE(msg->HasScrollBar(ui::SB_VERT));
    const ui::Rect mr = msg->GetClientRect();
    EXPECT_LE(box.GetDlgItem(1)->GetRectInParent().top, box.GetClientRect().bottom);
    auto dc = msg->GetDC();
    dc->SelectFont(*msg->GetFont());
    auto lines = [](const std::string& t) {
      std::vector<std::string> out;
      size_t pos = 0;
      for (size_t nl; (nl = t.find('\n', pos)) != std::string::npos; pos = nl + 1) out.push_back(t.substr(pos, nl - pos));
      out.push_back(t.substr(pos));
      return out;
    };
    // Not answered before its last lines are shown: its answer button waits, and so does Return.
    ui::Window* ok = box.GetDlgItem(IDC_MESSAGE_BOX_BUTTON1);
    EXPECT_FALSE(ok->IsWindowEnabled());
    box.SendMessage(ui::WM_COMMAND, ui::MakeWParam(IDC_MESSAGE_BOX_BUTTON1, ui::BN_CLICKED), 0);
    EXPECT_FALSE(box.IsEnded());
    std::string seen;
    std::string last;
    for (int step = 0; step < 2000; ++step) {
      const std::string shown = msg->GetWindowText();
      ui::Rect calc(0, 0, mr.Width(), 0);
      dc->DrawText(shown, &calc, draw::kDtCenter | draw::kDtWordBreak | draw::kDtCalcRect);
      EXPECT_LE(calc.Height(), mr.Height()) << "step " << step;
      if (shown == last) {  // the end: the rest of the lines shown
        const std::vector<std::string> l = lines(shown);
        for (size_t i = 1; i < l.size(); ++i) seen += l[i];
        break;
      }
      seen += lines(shown).front();
      last = shown;
      msg->SendMessage(ui::WM_VSCROLL, ui::SB_LINEDOWN, 0);
    }
    EXPECT_EQ(squeezed(seen), squeezed(text));
    EXPECT_TRUE(ok->IsWindowEnabled());
    // Back to the top with the bar's own code.
    msg->SendMessage(ui::WM_VSCROLL, ui::SB_TOP, 0);
    EXPECT_EQ(lines(msg->GetWindowText()).front().substr(0, 6), std::string(sentences[lang]).substr(0, 6));
    // Read once to its end, it is answered.
    box.SendMessage(ui::WM_COMMAND, ui::MakeWParam(IDC_MESSAGE_BOX_BUTTON1, ui::BN_CLICKED), 0);
    EXPECT_TRUE(box.IsEnded());
    EXPECT_EQ(box.ModalResult(), ui::IDOK);
    box.DestroyWindow();
  }
}

TEST_F(SkinnedTest, MessageBoxLooksInFiveLanguages) {
  const char* texts[] = {"数据库打开失败！", "Failed to open the database!", "¡No se pudo abrir la base de datos!",
                         "Impossible d'ouvrir la base de données !", "Не вдалося відкрити базу даних!"};
  for (int lang = 0; lang < 5; ++lang) {
    SCOPED_TRACE(lang);
    AppSettings.LanguageIndex = static_cast<uint8_t>(lang);
    CMessageBox box(texts[lang], 1);
    ASSERT_TRUE(box.CreateModeless());
    const draw::Bitmap screen = d.Screen();
    screen.SavePng(PngPath("message_box_" + std::to_string(lang)));
    const ui::Rect rc = box.GetClientRect();
    // Frame on the edge, a light band below the title, a darker band below that.
    EXPECT_EQ(At(screen, &box, 1, rc.Height() / 2), draw::RGB(0, 76, 120));
    const int h = (rc.Height() - 25) / 9;
    EXPECT_EQ(At(screen, &box, 6, 25 + h / 2), draw::RGB(205, 213, 215));
    EXPECT_EQ(At(screen, &box, 6, 25 + h + h / 2), draw::RGB(190, 198, 201));
    // The title band comes from its skin: not a band colour.
    EXPECT_NE(At(screen, &box, rc.Width() / 2, 12), draw::RGB(205, 213, 215));
    // Text of the message: some pixels in the label colour's neighbourhood in the middle.
    int ink = 0;
    for (int x = 40; x < rc.Width() - 40; ++x)
      for (int y = 70; y < 140; ++y)
        if (ColourDistance(At(screen, &box, x, y), draw::RGB(66, 85, 92)) < 60) ++ink;
    EXPECT_GT(ink, 20);
    box.DestroyWindow();
  }
}

TEST_F(SkinnedTest, InstalledBoxAnswersEveryFrameworkMessageBox) {
  InstallProgramMessageBox();
  int result = -5;
  d.RunScript([&] { result = ui::MessageBox(nullptr, "Delete?", "ignored caption", ui::MB_YESNO | ui::MB_ICONQUESTION); },
              [&](ui::TestDriver& s) {
                EXPECT_EQ(s.MessageBoxText(), "Delete?");
                EXPECT_NE(s.Find(IDC_MESSAGE_BOX_FRAME), nullptr);
                s.Press(MessageBoxButtonForAnswer(ui::MB_YESNO, ui::IDNO));
              });
  EXPECT_EQ(result, ui::IDNO);
}

TEST_F(SkinnedTest, MessageBoxIsDraggedByTheLeftButtonOnly) {
  CMessageBox box("Drag me", 0);
  ASSERT_TRUE(box.CreateModeless());
  d.Settle();
  const ui::Rect before = box.GetWindowRect();
  box.SendMessage(ui::WM_LBUTTONDOWN, ui::MK_LBUTTON, ui::MakePointLParam(30, 40));
  box.SendMessage(ui::WM_MOUSEMOVE, ui::MK_LBUTTON, ui::MakePointLParam(50, 50));
  EXPECT_EQ(box.GetWindowRect(), before.Offset(20, 10));
  // With another key held nothing moves.
  box.SendMessage(ui::WM_MOUSEMOVE, ui::MK_LBUTTON | ui::MK_SHIFT, ui::MakePointLParam(70, 70));
  EXPECT_EQ(box.GetWindowRect(), before.Offset(20, 10));
  box.SendMessage(ui::WM_LBUTTONUP, 0, ui::MakePointLParam(30, 40));
  box.SendMessage(ui::WM_MOUSEMOVE, ui::MK_LBUTTON, ui::MakePointLParam(90, 90));
  EXPECT_EQ(box.GetWindowRect(), before.Offset(20, 10));
  box.DestroyWindow();
}

TEST_F(SkinnedTest, BoxAskedForOnAWorkerThreadIsShownByTheUserInterfaceThread) {
  InstallProgramMessageBox();
  std::atomic<int> result{-5};
  std::atomic<bool> done{false};
  d.RunScript(
      [&] {
        std::thread worker([&] {
          result = ui::MessageBox(nullptr, "Port closed", "", ui::MB_OKCANCEL);
          done = true;
        });
        while (!done) {
          ui::PumpPending();
          std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        worker.join();
      },
      [&](ui::TestDriver& s) {
        ASSERT_TRUE(s.RunUntil([&] { return s.MessageBox() != nullptr; }));
        EXPECT_EQ(s.MessageBoxText(), "Port closed");
        s.Press(MessageBoxButtonForAnswer(ui::MB_OKCANCEL, ui::IDOK));
      });
  EXPECT_EQ(result, ui::IDOK);
}

// The start's naming of open deliveries, too long for the display, read by touch alone: taps on the
// scroll bar's arrow and track, a drag of its thumb, and the wheel each move it on; after every
// step the message's place (its lines and the bar) is exactly what a box drawn whole at that line
// shows, and once the last line has been shown a tap on OK answers it.
namespace {

enum class Touch { Arrow, Track, Thumb, Wheel };

struct ScrollDisplay {
  const char* name;
  int width, height;
  float scale;  // screens are laid out for 640x480 and scaled by 1.25 on the other sizes
};

// The start's box naming twelve results whose deliveries were left open: more lines than the
// display holds at either size, in either language.
std::string OpenDeliveriesText(int language) {
  std::string text;
  for (int i = 0; i < 12; ++i) {
    OpenDelivery open;
    open.key = {std::to_string(100 + i), "2026-03-07", "09:0" + std::to_string(i % 10) + ":15"};
    open.lis = i % 2 ? DeliveryState::Handed : DeliveryState::Queued;
    open.print = i % 3 ? DeliveryState::Handed : DeliveryState::Queued;
    text += (text.empty() ? "" : "\n") + OpenDeliveryText(open, language);
  }
  return text;
}

// The screen's pixels over `area` (screen coordinates).
std::vector<draw::Color> Pixels(ui::TestDriver& d, const ui::Rect& area) {
  const draw::Bitmap screen = d.Screen();
  std::vector<draw::Color> out;
  for (int y = area.top; y < area.bottom; ++y)
    for (int x = area.left; x < area.right; ++x) out.push_back(screen.GetPixel(x, y));
  return out;
}

ui::ScrollGeometry BarOf(ui::Window* msg) {
  ui::ScrollInfo si;
  si.mask = ui::SIF_ALL;
  msg->GetScrollInfo(ui::SB_VERT, si);
  const ui::Rect cr = msg->ClientToScreen(msg->GetClientRect());
  ui::ScrollGeometry g;
  g.bar = ui::Rect(cr.right, cr.top, cr.right + ui::kScrollBarSize, cr.bottom);
  g.min = si.min;
  g.max = si.max;
  g.page = static_cast<int>(si.page);
  g.pos = si.pos;
  return g;
}

void Pointer(ui::TestDriver& d, ui::InputEvent::Kind kind, ui::Point p, int wheel = 0) {
  if (kind == ui::InputEvent::Kind::MouseDown) d.WaitUntilPressable(p);
  ui::InputEvent e;
  e.kind = kind;
  e.pt = p;
  e.wheel = wheel;
  ui::InjectInput(e);
  d.Settle();
}

// One step on the box's message, as an operator makes it.
void Step(ui::TestDriver& d, ui::Window* msg, Touch touch) {
  using K = ui::InputEvent::Kind;
  const ui::ScrollGeometry g = BarOf(msg);
  const ui::Rect thumb = ui::ScrollThumbRect(g);
  const int arrow = ui::ScrollArrowLength(g);
  switch (touch) {
    case Touch::Arrow: d.ClickAt(ui::Point(g.bar.Center().x, g.bar.bottom - arrow / 2)); break;
    case Touch::Track: d.ClickAt(ui::Point(g.bar.Center().x, (thumb.bottom + g.bar.bottom - arrow) / 2)); break;
    case Touch::Thumb: {
      const ui::Point from = thumb.Center();
      Pointer(d, K::MouseMove, from);
      Pointer(d, K::MouseDown, from);
      const ui::Point to(from.x, from.y + thumb.Height());
      Pointer(d, K::MouseMove, ui::Point(from.x, from.y + thumb.Height() / 2));
      Pointer(d, K::MouseMove, to);
      Pointer(d, K::MouseUp, to);
      break;
    }
    case Touch::Wheel: Pointer(d, K::Wheel, msg->GetWindowRect().Center(), -120); break;
  }
}

}  // namespace

TEST_F(SkinnedTest, LongBoxIsReadWholeByTouch) {
  const ScrollDisplay displays[] = {{"640x480", 640, 480, 1.0f}, {"800x600", 800, 600, 1.25f}};
  const std::pair<Touch, const char*> touches[] = {
      {Touch::Arrow, "arrow tap"}, {Touch::Track, "track tap"}, {Touch::Thumb, "thumb drag"}, {Touch::Wheel, "wheel"}};
  for (const ScrollDisplay& display : displays)
    for (const auto& [touch, touchName] : touches)
      for (int language : {0, 4}) {
        SCOPED_TRACE(std::string(display.name) + ", " + touchName + ", language " + std::to_string(language));
        ui::TestDriver::Stop();
        ASSERT_TRUE(ui::TestDriver::Start(display.width, display.height));
        AppSettings.LayoutScale = display.scale;
        AppSettings.LanguageIndex = static_cast<uint8_t>(language);
        const std::string text = OpenDeliveriesText(language);
        CMessageBox box(text, 0);
        ASSERT_TRUE(box.CreateModeless());
        d.Settle();
        ui::Window* msg = box.GetDlgItem(IDC_MESSAGE_BOX_TEXT);
        ASSERT_TRUE(msg->HasScrollBar(ui::SB_VERT));
        const ui::Rect area = msg->GetWindowRect();
        const ui::ScrollGeometry start = BarOf(msg);
        const int last = start.max - start.page + 1;
        ASSERT_GT(last, 0);
        // OK waits for the last line.
        ui::Window* ok = box.GetDlgItem(IDC_MESSAGE_BOX_BUTTON1);
        d.ClickAt(ok->GetWindowRect().Center());
        EXPECT_FALSE(box.IsEnded());
        int steps = 0;
        for (int pos = 0; pos < last && steps <= last; ++steps) {
          Step(d, msg, touch);
          const int now = msg->GetScrollPos(ui::SB_VERT);
          ASSERT_GT(now, pos) << "step " << steps << " did not move the message on";
          pos = now;
          const std::vector<draw::Color> shown = Pixels(d, area);
          // A box drawn whole at that line, in the same place.
          CMessageBox fresh(text, 0);
          ASSERT_TRUE(fresh.CreateModeless());
          fresh.GetDlgItem(IDC_MESSAGE_BOX_TEXT)->SendMessage(ui::WM_VSCROLL, ui::MakeWParam(ui::SB_THUMBPOSITION, pos), 0);
          fresh.Invalidate(true);
          d.Settle();
          ASSERT_EQ(fresh.GetDlgItem(IDC_MESSAGE_BOX_TEXT)->GetWindowRect(), area);
          const std::vector<draw::Color> whole = Pixels(d, area);
          fresh.DestroyWindow();
          d.Settle();
          size_t differ = 0;
          for (size_t i = 0; i < shown.size(); ++i) differ += shown[i] != whole[i];
          EXPECT_EQ(differ, 0u) << "at line " << pos;
        }
        EXPECT_EQ(msg->GetScrollPos(ui::SB_VERT), last);
        d.ClickAt(ok->GetWindowRect().Center());
        EXPECT_TRUE(box.IsEnded());
        EXPECT_EQ(box.ModalResult(), ui::IDOK);
        box.DestroyWindow();
      }
  AppSettings.LayoutScale = 1.0f;
}
