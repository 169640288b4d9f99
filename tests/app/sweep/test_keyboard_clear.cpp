// The on-screen keyboard, placed as the program places it, leaves free what the operator may tap
// next: every registered screen that takes typed input in English at 640 x 480, and the sample
// profile and the doctors screen also in Ukrainian and on the larger displays, each field tapped
// in turn and then the keyboard button. The
// keyboard's window is a fake of the set-up's size whose place the program sets. A tick box,
// radio, button, field, list row or tab under the keyboard is a finding when some place on the
// display, tried every 8 pixels here, covers none of them; where none does, covering them is
// allowed and counted.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "controls/grid/grid_ctrl.h"
#include "core/layout.h"
#include "core/onscreen_keyboard.h"
#include "core/screen_registry.h"
#include "label_check.h"
#include "platform/ui/app.h"
#include "platform/ui/controls/controls.h"
#include "platform/ui/dialog.h"
#include "platform/ui/draw/dc.h"
#include "platform/ui/styles.h"
#include "platform/ui/window.h"
#include "service/service_page.h"
#include "sweep_fixture.h"
#include "tests/support/program_folder.h"

namespace {

// The keyboard of the set-up (matchbox-keyboard, layout "lq1" at 14 points).
constexpr int kKeyboardWidth = 397, kKeyboardHeight = 104;
// Far off every display: a keyboard still there after the button was tapped was never placed.
constexpr int kNowhere = -5000;

struct FakeKeyboard {
  std::mutex lock;
  draw::Rect rect = draw::Rect::FromSize(kNowhere, kNowhere, kKeyboardWidth, kKeyboardHeight);
  bool shown = false;
};
FakeKeyboard* g_keyboard = nullptr;

bool Geometry(const std::string& title, draw::Rect* where, bool* shown) {
  if (title != kOnScreenKeyboardTitle) return false;
  std::lock_guard<std::mutex> held(g_keyboard->lock);
  *where = g_keyboard->rect;
  *shown = g_keyboard->shown;
  return true;
}
bool Move(const std::string&, int x, int y) {
  std::lock_guard<std::mutex> held(g_keyboard->lock);
  g_keyboard->rect = draw::Rect::FromSize(x, y, kKeyboardWidth, kKeyboardHeight);
  return true;
}
bool Hide(const std::string&) {
  std::lock_guard<std::mutex> held(g_keyboard->lock);
  g_keyboard->shown = false;
  return true;
}
bool Raise(const char* title) {
  if (std::string(title) != kOnScreenKeyboardTitle) return false;
  std::lock_guard<std::mutex> held(g_keyboard->lock);
  g_keyboard->shown = true;
  return true;
}
const OnScreenKeyboardWindows kFakeWindows{Geometry, Move, Hide};

// Something the operator can tap, in display coordinates.
struct Target {
  draw::Rect rect;
  std::string what;
  bool caption = false;  // the typed field's row caption or column head
};

draw::Rect ToDisplay(ui::Window* w, const draw::Rect& r) { return w->ClientToScreen(r); }

// What can be tapped on the shown, working controls under `w`: nothing on text, pictures,
// progress bars and group frames; the rows a list or a table shows (all of it where it scrolls);
// the tabs of a tab control; the whole control otherwise.
void CollectTargets(ui::Window* w, std::vector<Target>& out) {
  for (ui::Window* c : w->Children()) {
    if (!c->IsWindowVisible() || !c->IsWindowEnabled()) continue;
    const draw::Rect whole = c->GetWindowRect();
    if (whole.IsEmpty()) continue;
    if (dynamic_cast<ui::Static*>(c) || dynamic_cast<ui::ProgressBar*>(c)) continue;
    if (auto* b = dynamic_cast<ui::Button*>(c); b && b->Kind() == ui::BS_GROUPBOX) {
      CollectTargets(c, out);
      continue;
    }
    if (auto* list = dynamic_cast<ui::ListBox*>(c)) {
      const draw::Rect client = c->GetClientRect();
      for (int i = list->GetTopIndex(); i < list->GetCount(); ++i) {
        const draw::Rect row = list->GetItemRect(i).Intersect(client);
        if (row.IsEmpty()) break;
        out.push_back({ToDisplay(c, row), DescribeControl(c) + " row " + std::to_string(i)});
      }
      continue;
    }
    if (auto* grid = dynamic_cast<CGridCtrl*>(c)) {
      if (grid->GetScrollBarsShown() != 0) {
        out.push_back({whole, DescribeControl(c)});
        continue;
      }
      const draw::Rect client = c->GetClientRect();
      for (int row = 0; row < grid->GetRowCount(); ++row) {
        draw::Rect first, last;
        if (!grid->ComputeCellRect(row, 0, &first) ||
            !grid->ComputeCellRect(row, grid->GetColumnCount() - 1, &last))
          continue;
        // The grid's cell rectangles include their right and bottom edge.
        const draw::Rect r = draw::Rect(first.left, first.top, last.right + 1, last.bottom + 1).Intersect(client);
        if (!r.IsEmpty()) out.push_back({ToDisplay(c, r), DescribeControl(c) + " row " + std::to_string(row)});
      }
      continue;
    }
    // A page of controls (a dialog inside the screen) is tapped through its controls.
    if (dynamic_cast<ui::Dialog*>(c)) {
      CollectTargets(c, out);
      continue;
    }
    if (auto* tabs = dynamic_cast<ui::TabControl*>(c)) {
      for (int i = 0; i < tabs->GetItemCount(); ++i)
        out.push_back({ToDisplay(c, tabs->GetItemRect(i)), DescribeControl(c) + " tab " + std::to_string(i)});
      CollectTargets(c, out);
      continue;
    }
    out.push_back({whole, DescribeControl(c)});
  }
}

// The fields the operator types into: the visible edits that are enabled and not read-only.
std::vector<ui::Window*> Fields(ui::Window* screen) {
  std::vector<ui::Window*> out;
  for (ui::Window* c : VisibleControls(screen))
    if (c->ClassName() == "Edit" && c->IsWindowEnabled() && !(c->GetStyle() & ui::ES_READONLY)) out.push_back(c);
  return out;
}

ui::Window* FindKeyboardButton(ui::Window* screen) {
  for (ui::Window* c : VisibleControls(screen))
    if (c->GetDlgCtrlID() == kKeyboardButtonId) return c;
  return nullptr;
}

// What tells the operator which parameter a field takes, among the labels of its own page that
// show a word or a number: the caption of its row (the nearest label wholly to its left that
// shares some of its height) and the head of its column (the nearest label wholly above it that
// shares some of its width).
std::vector<Target> CaptionsOf(ui::Window* field) {
  std::vector<Target> out;
  ui::Window* page = field->GetParent();
  const draw::Rect f = field->GetWindowRect();
  // A label inside a group frame that does not hold the field is a caption of that frame's rows.
  std::vector<draw::Rect> otherFrames;
  for (ui::Window* c : page->Children())
    if (auto* b = dynamic_cast<ui::Button*>(c); b && b->Kind() == ui::BS_GROUPBOX && c->IsWindowVisible() &&
                                                c->GetWindowRect().Intersect(f) != f)
      otherFrames.push_back(c->GetWindowRect());
  Target row{}, head{};
  bool haveRow = false, haveHead = false;
  for (ui::Window* c : page->Children()) {
    if (!c->IsWindowVisible() || !IsTextStatic(c)) continue;
    if (std::any_of(otherFrames.begin(), otherFrames.end(),
                    [&](const draw::Rect& o) { return o.Intersect(c->GetWindowRect()) == c->GetWindowRect(); }))
      continue;
    const std::string text = c->GetWindowText();
    bool word = false;
    for (unsigned char ch : text) word = word || std::isalnum(ch) || ch >= 0x80;
    if (!word) continue;
    const draw::Rect r = c->GetWindowRect();
    const bool sharesHeight = std::max(r.top, f.top) < std::min(r.bottom, f.bottom);
    const bool sharesWidth = std::max(r.left, f.left) < std::min(r.right, f.right);
    if (sharesHeight && r.right <= f.left && (!haveRow || f.left - r.right < f.left - row.rect.right)) {
      row = {r, "its row's caption \"" + text + "\"", true};
      haveRow = true;
    }
    if (sharesWidth && r.bottom <= f.top && (!haveHead || f.top - r.bottom < f.top - head.rect.bottom)) {
      head = {r, "its column's head \"" + text + "\"", true};
      haveHead = true;
    }
  }
  if (haveRow) out.push_back(row);
  if (haveHead) out.push_back(head);
  return out;
}

// The text a caption target names (between its quotes).
std::string CaptionText(const Target& t) {
  return t.what.substr(t.what.find('"') + 1, t.what.rfind('"') - t.what.find('"') - 1);
}

// Whether a line of the program's own, clear of the keyboard `k`, reads every caption of
// `captions` (the line that says which parameter is typed where the keyboard covers them).
bool LineSays(const draw::Rect& k, ui::Window* screen, const std::vector<Target>& captions) {
  for (ui::Window* w : ui::TopLevelWindows()) {
    if (w == screen || !w->IsWindowVisible() || !k.Intersect(w->GetWindowRect()).IsEmpty()) continue;
    bool all = true;
    for (const Target& c : captions) all = all && w->GetWindowText().find(CaptionText(c)) != std::string::npos;
    if (all) return true;
  }
  return false;
}

bool CoversAny(const draw::Rect& k, const std::vector<Target>& targets) {
  return std::any_of(targets.begin(), targets.end(), [&](const Target& t) { return !k.Intersect(t.rect).IsEmpty(); });
}

// A place of the keyboard on the display that covers none of `targets`, tried every 8 pixels
// across and down (and at the right and bottom edge); false when there is none.
bool FreePlace(draw::Size display, const std::vector<Target>& targets, draw::Point* at) {
  std::vector<int> xs, ys;
  for (int x = 0; x < display.cx - kKeyboardWidth; x += 8) xs.push_back(x);
  xs.push_back(std::max(0, display.cx - kKeyboardWidth));
  for (int y = 0; y < display.cy - kKeyboardHeight; y += 8) ys.push_back(y);
  ys.push_back(std::max(0, display.cy - kKeyboardHeight));
  for (int y : ys)
    for (int x : xs)
      if (!CoversAny(draw::Rect::FromSize(x, y, kKeyboardWidth, kKeyboardHeight), targets)) {
        *at = {x, y};
        return true;
      }
  return false;
}

class KeyboardClearSweep : public ScreenSweep {
 protected:
  void SetUp() override {
    ScreenSweep::SetUp();
    commonChecks_ = false;  // the labels and captions are the other sweeps' business
    g_keyboard = &keyboard_;
    SetOnScreenKeyboardWindows(&kFakeWindows);
    SetForeignWindowRaiser(&Raise);
  }
  void TearDown() override {
    SetOnScreenKeyboardWindows(nullptr);
    SetForeignWindowRaiser(nullptr);
    g_keyboard = nullptr;
    ScreenSweep::TearDown();
  }

  // The fields of `screen` the operator types into and its keyboard button (null: none).
  static void FieldsAndKey(ui::TestDriver& s, ui::Window* screen, std::vector<ui::Window*>* fields, ui::Window** key) {
    s.RunUntil([&] {
      *fields = Fields(screen);
      *key = FindKeyboardButton(screen);
      return true;
    });
  }
  // The keyboard taken away and its window put nowhere, as before the first tap.
  void TakeKeyboardAway(ui::TestDriver& s) {
    s.RunUntil([&] {
      HideOnScreenKeyboard();
      return true;
    });
    std::lock_guard<std::mutex> held(keyboard_.lock);
    keyboard_.rect = draw::Rect::FromSize(kNowhere, kNowhere, kKeyboardWidth, kKeyboardHeight);
    keyboard_.shown = false;
  }
  // Where the keyboard's window is, and whether it is shown.
  draw::Rect KeyboardNow(bool* shown) {
    std::lock_guard<std::mutex> held(keyboard_.lock);
    *shown = keyboard_.shown;
    return keyboard_.rect;
  }

  // Each field of the screen tapped in turn, then the keyboard button, and the keyboard's place
  // looked at.
  void Check(const std::string& where, const std::function<void()>& open) {
    Sweep(where, open, [&](ui::TestDriver& s, ui::Window* screen, const draw::Bitmap&) {
      std::vector<ui::Window*> fields;
      ui::Window* key = nullptr;
      FieldsAndKey(s, screen, &fields, &key);
      if (fields.empty() || !key) return;
      ++screens_;
      for (ui::Window* field : fields) {
        TakeKeyboardAway(s);
        const std::string at = where + " field " + std::to_string(field->GetDlgCtrlID());
        if (!s.Press(field) || !s.Press(key)) {
          Finding(at, "could not be tapped, or its keyboard button");
          continue;
        }
        std::vector<Target> targets;
        draw::Size display;
        ui::Window* focus = nullptr;
        s.RunUntil([&] {
          CollectTargets(screen, targets);
          display = ui::GetScreenSize();
          focus = ui::Window::GetFocus();
          return true;
        });
        bool shown = false;
        const draw::Rect k = KeyboardNow(&shown);
        if (focus != field) continue;  // the screen moved on (a box, another screen): nothing typed here
        if (!shown || k.left == kNowhere) {
          Finding(at, "the keyboard button brought up no keyboard");
          continue;
        }
        // The field typed into counts as a target too, and so do its row's caption and its
        // column's head, which say which parameter it takes.
        targets.push_back({field->GetWindowRect(), "the field typed into"});
        const std::vector<Target> captions = CaptionsOf(field);
        for (const Target& c : captions) targets.push_back(c);
        std::string covered;
        bool othersCovered = false;
        for (const Target& t : targets)
          if (!k.Intersect(t.rect).IsEmpty()) {
            covered += "\n    " + t.what;
            othersCovered = othersCovered || !t.caption;
          }
        if (covered.empty()) continue;
        // Only captions covered, and a line says them: what the operator watches took the place.
        bool said = false;
        if (!othersCovered)
          s.RunUntil([&] {
            said = LineSays(k, screen, captions);
            return true;
          });
        if (said) continue;
        draw::Point free;
        if (FreePlace(display, targets, &free)) {
          Finding(at, "the keyboard at " + std::to_string(k.left) + "," + std::to_string(k.top) + " covers" + covered +
                          "\n  while at " + std::to_string(free.x) + "," + std::to_string(free.y) +
                          " it covers nothing the operator may tap");
        } else {
          ++allowed_;
          if (std::getenv("QUORVEX_KEYBOARD_ALLOWED")) std::printf("%s: no free place; covers%s\n", at.c_str(), covered.c_str());
        }
      }
    });
  }

  // Each field of the screen tapped in turn, then the keyboard button: the keyboard leaves the
  // field, its row's caption and its column's head free wherever some place does.
  void CheckCaptions(const std::string& where, const std::function<void()>& open) {
    Sweep(where, open, [&](ui::TestDriver& s, ui::Window* screen, const draw::Bitmap&) {
      std::vector<ui::Window*> fields;
      ui::Window* key = nullptr;
      FieldsAndKey(s, screen, &fields, &key);
      if (fields.empty() || !key) return;
      for (ui::Window* field : fields) {
        TakeKeyboardAway(s);
        const std::string at = where + " field " + std::to_string(field->GetDlgCtrlID());
        if (!s.Press(field) || !s.Press(key)) {
          Finding(at, "could not be tapped, or its keyboard button");
          continue;
        }
        std::vector<Target> kept;
        draw::Size display;
        ui::Window* focus = nullptr;
        s.RunUntil([&] {
          kept = CaptionsOf(field);
          kept.push_back({field->GetWindowRect(), "the field typed into"});
          display = ui::GetScreenSize();
          focus = ui::Window::GetFocus();
          return true;
        });
        bool shown = false;
        const draw::Rect k = KeyboardNow(&shown);
        if (focus != field) continue;  // the screen moved on: nothing typed here
        ++placements_;
        if (!shown || k.left == kNowhere) {
          Finding(at, "the keyboard button brought up no keyboard");
          continue;
        }
        std::string covered;
        for (const Target& t : kept)
          if (!k.Intersect(t.rect).IsEmpty()) covered += "\n    " + t.what;
        if (covered.empty()) continue;
        const std::string placed = "the keyboard at " + std::to_string(k.left) + "," + std::to_string(k.top);
        draw::Point free;
        if (!k.Intersect(kept.back().rect).IsEmpty()) {
          if (FreePlace(display, {kept.back()}, &free)) Finding(at, placed + " covers the field typed into");
          continue;
        }
        // A caption covered (what the operator watches on the screen may have taken the place
        // that kept it free): a line clear of the keyboard says which parameter is typed.
        bool said = false;
        std::vector<Target> keptAndWatched = kept;
        s.RunUntil([&] {
          said = LineSays(k, screen, std::vector<Target>(kept.begin(), kept.end() - 1));
          // What the screen's pages say the operator watches while typing comes first.
          std::vector<ui::Window*> pages{screen};
          for (size_t i = 0; i < pages.size(); ++i) {
            std::vector<draw::Rect> watched;
            if (dynamic_cast<ui::Dialog*>(pages[i]))
              pages[i]->SendMessage(WM_WATCHED_PARTS, 0, reinterpret_cast<ui::LParam>(&watched));
            for (const draw::Rect& w : watched) keptAndWatched.push_back({w, "a watched value"});
            for (ui::Window* c : pages[i]->Children())
              if (c->IsWindowVisible()) pages.push_back(c);
          }
          return true;
        });
        // Where no place keeps them and the watched values free, the line must still say them:
        // without it the debug page's test count was typed under a keyboard hiding its head.
        if (said) {
          ++allowed_;
          std::printf("%s: %s covers%s; a line says which parameter\n", at.c_str(), placed.c_str(), covered.c_str());
        } else if (FreePlace(display, keptAndWatched, &free)) {
          Finding(at, placed + " covers" + covered + "\n  while at " + std::to_string(free.x) + "," +
                          std::to_string(free.y) + " it covers none of it nor the watched values");
        } else {
          Finding(at, placed + " covers" + covered + "\n  and no line clear of it says which parameter is typed");
        }
      }
    });
  }

  FakeKeyboard keyboard_;
  int placements_ = 0;
  int screens_ = 0;
  int allowed_ = 0;
};

TEST_F(KeyboardClearSweep, TheKeyboardLeavesFreeWhatTheOperatorMayTapNextWhereThereIsRoom) {
  // Two doctors and two departments: the doctors screen's list shows rows.
  support::ExecSql("delete from Doctor");
  support::ExecSql("delete from Department");
  support::ExecSql("insert into Department values(1,'Haematology')");
  support::ExecSql("insert into Department values(2,'Emergency')");
  support::ExecSql("insert into Doctor values(1,'Dr Ames','Haematology','Y','N','N')");
  support::ExecSql("insert into Doctor values(2,'Dr Brook','Emergency','Y','Y','Y')");
  // Every screen in English at 640 x 480; the sample profile and the doctors screen also in
  // Ukrainian and on the larger displays.
  for (const SweepDisplay& display : kSweepDisplays)
    for (int language : {1, 4}) {
      Show(display, language);
      const bool all = &display == &kSweepDisplays[0] && language == 1;
      const std::vector<std::string> names =
          all ? RegisteredScreens() : std::vector<std::string>{"CPersonInfo", "CDoctorSet"};
      ASSERT_FALSE(names.empty());
      for (const std::string& name : names) {
        // The start-up and shutdown screens run their board sequence and take no typed input.
        if (name == "CSysStart" || name == "CSysClose") continue;
        Check(name + "_" + kSweepLanguages[language] + "_" + display.name, [name] { RunScreen(name); });
      }
    }
  EXPECT_GT(screens_, 0);
  std::printf("keyboard placed on %d screens; %d placements cover a control where no place is free\n", screens_,
              allowed_);
}

// Every screen that takes typed input, in every language on the smallest display: the keyboard
// hides neither the field typed into nor what says which parameter it takes, its row's caption
// (RBC, MCV, the pulse width) and its column's head (Low, High, Targets, Limits), wherever some
// place on the display leaves all three free; a limit or a target typed into the row beside
// would otherwise go unseen, its unit being another parameter's too. Where it must cover them, a
// line clear of it says which parameter is typed.
TEST_F(KeyboardClearSweep, TheKeyboardLeavesTheFieldsCaptionAndColumnHeadFree) {
  for (int language = 0; language < 5; ++language) {
    Show(kSweepDisplays[0], language);
    for (const std::string& name : RegisteredScreens()) {
      if (name == "CSysStart" || name == "CSysClose") continue;
      CheckCaptions(name + "_" + kSweepLanguages[language] + "_640", [name] { RunScreen(name); });
    }
  }
  EXPECT_GT(placements_, 0);
  std::printf("keyboard placed %d times; %d of them cover a caption, which a line then says\n", placements_,
              allowed_);
}

// The engineers' debug page on the smallest display, in every language: for each field an
// engineer types into (motor steps, needle positions, the test count, the pressure's target and
// deviation), the keyboard leaves free the field and what the engineer watches while typing: the
// pressure read back each second with its time, the switch of the 60 V output, of power saving
// and of the motors with their captions. What says which parameter a field takes (the test
// count's head "Test times,0:No Test,negative:Infinite Test", the target's caption) is free too,
// or read on a line clear of the keyboard.
TEST_F(KeyboardClearSweep, OnTheDebugPageTheKeyboardLeavesTheFieldAndTheWatchedValuesFree) {
  using service::CService;
  const int watched[] = {CService::kPressureId, CService::kPollTimeId, 1806, 1794, 1795, 1796,
                         CService::kSwitchIds[0], CService::kSwitchIds[1], CService::kSwitchIds[2]};
  for (int language = 0; language < 5; ++language) {
    Show(kSweepDisplays[0], language);
    const std::string where = std::string("CDebugSel_") + kSweepLanguages[language] + "_640";
    Sweep(where, [] { RunScreen("CDebugSel"); }, [&](ui::TestDriver& s, ui::Window* screen, const draw::Bitmap&) {
      std::vector<ui::Window*> fields;
      ui::Window* key = nullptr;
      FieldsAndKey(s, screen, &fields, &key);
      ASSERT_NE(key, nullptr) << where;
      ASSERT_FALSE(fields.empty()) << where;
      for (ui::Window* field : fields) {
        const std::string at = where + " field " + std::to_string(field->GetDlgCtrlID());
        TakeKeyboardAway(s);
        ASSERT_TRUE(s.Press(field)) << at;
        ASSERT_TRUE(s.Press(key)) << at;
        std::vector<std::pair<int, draw::Rect>> kept;
        std::vector<Target> captions;
        ui::Window* focus = nullptr;
        s.RunUntil([&] {
          captions = CaptionsOf(field);
          kept.push_back({field->GetDlgCtrlID(), field->GetWindowRect()});
          for (int id : watched)
            for (ui::Window* c : VisibleControls(screen))
              if (c->GetDlgCtrlID() == id) kept.push_back({id, c->GetWindowRect()});
          focus = ui::Window::GetFocus();
          return true;
        });
        EXPECT_EQ(focus, field) << at;
        bool shown = false;
        const draw::Rect k = KeyboardNow(&shown);
        ASSERT_TRUE(shown && k.left != kNowhere) << at << ": no keyboard came up";
        EXPECT_EQ(kept.size(), 1 + std::size(watched)) << at;
        for (const auto& [id, r] : kept)
          EXPECT_TRUE(k.Intersect(r).IsEmpty()) << at << ": the keyboard at " << k.left << "," << k.top
                                               << " covers control " << id << " at " << r.left << "," << r.top << " "
                                               << r.Width() << "x" << r.Height();
        // The test count's only caption is its head: "Injector", level with it across the frame's
        // line, is a caption of the motors' rows.
        if (field->GetDlgCtrlID() == CService::kTestCountId) {
          ASSERT_EQ(captions.size(), 1u) << at;
          EXPECT_NE(captions[0].what.find("head"), std::string::npos) << at << ": " << captions[0].what;
        }
        if (!CoversAny(k, captions)) continue;
        bool said = false;
        s.RunUntil([&] {
          said = LineSays(k, screen, captions);
          return true;
        });
        std::string which;
        for (const Target& c : captions) which += " " + c.what;
        EXPECT_TRUE(said) << at << ": the keyboard at " << k.left << "," << k.top << " covers" << which
                          << " and no line clear of it says them";
        // With QUORVEX_SWEEP_PNG set, the page as the engineer sees it then, the keyboard's place
        // framed in red, is kept to be looked at.
        if (std::getenv("QUORVEX_SWEEP_PNG")) {
          draw::Bitmap shot;
          s.RunUntil([&] {
            shot = s.Screen();
            return true;
          });
          {
            draw::DC dc(shot);
            dc.FrameRect(k, draw::Brush::Solid(draw::RGB(255, 0, 0)));
          }
          const std::filesystem::path dir = std::filesystem::current_path() / "png" / "sweep";
          std::filesystem::create_directories(dir);
          shot.SavePng((dir / (at + "_keyboard.png")).string());
        }
      }
    });
  }
}

}  // namespace
