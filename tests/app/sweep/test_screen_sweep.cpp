// Every screen the program registers, every menu and the message box, in the five languages on
// three display sizes: captions fit their buttons and no control lies outside its screen or off
// the display.
#include <algorithm>
#include <set>

#include <cmath>
#include <cstdio>

#include "app/screens/bak_recover.h"
#include "app/screens/main_menu_texts.h"
#include "app/screens/vantorium_dlg.h"
#include "core/result_delivery.h"
#include "measurement/count_note.h"
#include "core/screen_registry.h"
#include "platform/ui/controls/controls.h"
#include "settings/sys_set.h"
#include "settings/sys_set_rules.h"
#include "platform/ui/draw/dc.h"
#include "platform/ui/message_box.h"
#include "platform/ui/window.h"
#include "label_check.h"
#include "sweep_fixture.h"

namespace {

// The screens the sweep opens by name: the core screens, and the screens of the other
// subsystems as the program registers them.
const char* const kScreens[] = {
    // the application core
    "CSysStart", "CSysClose", "CAboutDlg", "CDormancyDlg", "CUserLogon", "CSysInfoSel", "CSysState", "CStatistic",
    "CSysLog",
    // measurement and results
    "CSampleTest", "CPersonInfo", "CHistoryList", "CPrintItemsSet",
    // service
    "CServiceSel", "CSpitDiluent", "CBackDoor2", "CMechCheckDlg", "CEngineeringAdjust", "CDebugSel",
    // settings
    "CSysSet", "COtherSysSet", "CSetSoakFreq", "CNormalLimits", "CPathologyLimits", "CParasUnit", "CDeptSet",
    "CDoctorSet",
    // LIS
    "CCommuSel", "CCommSet", "CDlgLis", "CSerSend",
    // QC
    "CQCSel", "CXRQCGraph", "CXRQCList", "CXRQCRun", "CXBQCList", "CXBQCGraph", "CXBQcSet", "CXRQCSet", "CLJQCSet",
    // calibration
    "CCaliSel", "CCalibAuto", "CCalibAutoSet", "CCalibManual", "CUserCaliManual",
};

class RegisteredScreen : public ScreenSweep, public ::testing::WithParamInterface<const char*> {};

TEST_P(RegisteredScreen, CaptionsFitAndControlsStayOnTheScreen) { SweepRegistered(GetParam()); }

std::string CaseName(const ::testing::TestParamInfo<const char*>& info) { return info.param; }

INSTANTIATE_TEST_SUITE_P(Sweep, RegisteredScreen, ::testing::ValuesIn(kScreens), CaseName);

TEST_F(ScreenSweep, EveryRegisteredScreenIsSwept) {
  Show(kSweepDisplays[0], 1);
  const std::set<std::string> swept(std::begin(kScreens), std::end(kScreens));
  for (const std::string& name : RegisteredScreens()) EXPECT_TRUE(swept.count(name)) << name << " is not swept";
}

// The menu's status line in grey over the painted background: every operator text of the
// language fits the line; behind the line and the shut-down button no artwork is drawn (each
// row of their rectangles is one colour), and the grey reads against every row.
std::vector<std::string> CheckMenuFooter(ui::TestDriver& s, ui::Window* menu, int language) {
  std::vector<std::string> out;
  ui::Window* status = menu->GetDlgItem(IDC_MENU_STATUS);
  ui::Window* shutdown = menu->GetDlgItem(IDC_MENU_SHUTDOWN);
  if (!status || !shutdown) return {"no status line or shut-down button"};
  s.RunUntil([&] {
    draw::Bitmap scratch = draw::Bitmap::Create(4, 4, draw::kWhite);
    draw::DC dc(scratch);
    dc.SelectFont(*status->GetFont());
    for (int level = 0; level <= 3; ++level)
      for (bool refresh : {false, true}) {
        const std::string line = StatusLineText(level, language, {2026, 12, 25, 23, 59, 0}, refresh);
        draw::Rect r(0, 0, 0, 0);
        dc.DrawText(line, &r, draw::kDtSingleLine | draw::kDtCalcRect | draw::kDtNoPrefix);
        const ui::Rect box = status->GetClientRect();
        if (r.Width() > box.Width() || r.Height() > box.Height())
          out.push_back("status line \"" + line + "\" is " + std::to_string(r.Width()) + "x" +
                        std::to_string(r.Height()) + ", the line " + std::to_string(box.Width()) + "x" +
                        std::to_string(box.Height()));
      }
    status->SetWindowText("");
    shutdown->ShowWindow(ui::SW_HIDE);
    menu->Invalidate(true);  // the transparent line shows the background it was painted on
    return true;
  });
  const draw::Bitmap bare = s.Screen();
  const draw::Color grey = draw::RGB(150, 150, 150);
  for (ui::Window* w : {status, shutdown}) {
    const ui::Rect r = w->GetWindowRect();
    for (int y = r.top; y < r.bottom; ++y) {
      const draw::Color first = bare.GetPixel(r.left, y);
      int x = r.left;
      while (x < r.right && bare.GetPixel(x, y) == first) ++x;
      if (x != r.right)
        out.push_back("artwork behind control " + std::to_string(w->GetDlgCtrlID()) + " at row " +
                      std::to_string(y - r.top) + ", x " + std::to_string(x - r.left));
      if (w == status && Contrast(first, grey) < 3.0)
        out.push_back("the status line's grey is hard to read at row " + std::to_string(y - r.top));
    }
  }
  return out;
}

TEST_F(ScreenSweep, MainMenu) {
  for (const SweepDisplay& display : kSweepDisplays)
    for (int lang = 0; lang < 5; ++lang) {
      Show(display, lang);
      RegisterScreen("CSampleTest", {});  // the menu shows at once instead of the test screen first
      const std::string where = std::string("CVantoriumDlg_") + kSweepLanguages[lang] + "_" + display.name;
      Sweep(
          where,
          [] {
            CVantoriumDlg menu(nullptr);
            menu.DoModal();
          },
          [&](ui::TestDriver& s, ui::Window* menu, const draw::Bitmap&) {
            for (const std::string& p : CheckMenuFooter(s, menu, lang)) Finding(where, p);
          });
    }
}

// System Settings while it is open, its language chosen in its own list: the screen takes the
// language's texts at once, and every control showing text is drawn in it.
TEST_F(ScreenSweep, SystemSettingsInEachLanguageChosenInItsList) {
  for (const SweepDisplay& display : {kSweepDisplays[0], kSweepDisplays[1]})
    for (int lang = 0; lang < 5; ++lang) {
      Show(display, lang);
      const std::string where = std::string("CSysSet_") + kSweepLanguages[lang] + "_" + display.name;
      Sweep(where, [] { RunScreen("CSysSet"); }, [&](ui::TestDriver& s, ui::Window* screen, const draw::Bitmap&) {
        for (int to = 0; to < 5; ++to) {
          if (to == lang) continue;
          CheckAfter(where, std::string("to_") + kSweepLanguages[to], s, screen, [&] {
            auto* list = dynamic_cast<ui::ComboBox*>(screen->GetDlgItem(IDC_SS_LANGUAGE));
            if (!list) {
              ADD_FAILURE() << where << ": no language list";
              return false;
            }
            list->ListPicked(settings::EntryOfLanguage(to, AppSettings.ChineseEdition != 0));
            return true;
          });
        }
      });
    }
}

TEST_F(ScreenSweep, BackupAndRestore) {
  for (const SweepDisplay& display : kSweepDisplays)
    for (int lang = 0; lang < 5; ++lang)
      for (int mode : {0, 1}) {
        Show(display, lang);
        Sweep(std::string("CBakRecover") + (mode ? "_restore_" : "_backup_") + kSweepLanguages[lang] + "_" + display.name,
              [&] {
                CBakRecover dlg(nullptr);
                dlg.mode = mode;
                dlg.DoModal();
              });
      }
}

TEST_F(ScreenSweep, MessageBoxes) {
  for (const SweepDisplay& display : kSweepDisplays)
    for (int lang = 0; lang < 5; ++lang)
      for (unsigned type : {unsigned{ui::MB_OK}, ui::MB_OKCANCEL | ui::MB_ICONQUESTION, ui::MB_YESNO | ui::MB_ICONWARNING,
                            unsigned{ui::MB_YESNOCANCEL}}) {
        Show(display, lang);
        Sweep(std::string("MessageBox_") + std::to_string(type) + "_" + kSweepLanguages[lang] + "_" + display.name,
              [&] { ui::MessageBox(nullptr, "Are you sure to shutdown?", "", type); });
      }
}

// The start's box naming what the last end left open (results whose send or print has no
// known outcome, a count whose result was lost), with 1, 2, 5 and 30 results and with a lost
// count, in every language on the two smaller displays: the box lies on the display and its
// words fit the message's place (a screenful at a time where they scroll).
TEST_F(ScreenSweep, StartsBoxOfOpenDeliveriesAndALostCount) {
  struct Case {
    const char* name;
    int results;
    bool lost;
  };
  const Case cases[] = {{"1", 1, false},  {"2", 2, false},     {"5", 5, false},
                        {"30", 30, false}, {"lost", 0, true}, {"lost_5", 5, true}};
  for (int dsp = 0; dsp < 2; ++dsp)
    for (int language = 0; language < 5; ++language)
      for (const Case& c : cases) {
        Show(kSweepDisplays[dsp], language);
        std::string text;
        if (c.lost) text = measurement::LostResultText({"118", "2026-03-07", "09:05:02"}, language);
        for (int i = 0; i < c.results; ++i) {
          char time[16];
          std::snprintf(time, sizeof time, "09:%02d:%02d", i / 60, i % 60);
          OpenDelivery open;
          open.key = {std::to_string(100 + i), "2026-03-07", time};
          open.lis = i % 2 ? DeliveryState::Handed : DeliveryState::Queued;
          open.print = i % 3 ? DeliveryState::Handed : DeliveryState::Queued;
          text += (text.empty() ? "" : "\n") + OpenDeliveryText(open, language);
        }
        Sweep(std::string("StartsBox_") + c.name + "_" + kSweepLanguages[language] + "_" + kSweepDisplays[dsp].name,
              [&] { ui::MessageBox(nullptr, text, "", ui::MB_OK | ui::MB_ICONWARNING); });
      }
}

}  // namespace
