// Each language in its own words where a text said something else or was of another language:
// a Spanish question opening with "i" for its inverted question mark, a Russian word in Ukrainian,
// a set-up button that said "always" or "together", English range labels, a board fault's system
// log row, and valve names broken inside their quotes. The expected texts are written here from
// each language, not taken from the program's tables; the screens' texts are read from the screens
// as they come up.
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/screens/backup_files.h"
#include "core/screen_registry.h"
#include "core/store_check.h"
#include "history/history_graphics.h"
#include "history/history_list.h"
#include "measurement/screen/board_reports.h"
#include "measurement/screen/sample_test_screen_texts.h"
#include "platform/ui/controls/controls.h"
#include "platform/ui/dialog.h"
#include "platform/ui/keys.h"
#include "platform/ui/message_box.h"
#include "service/mech_check.h"
#include "service/service_link.h"
#include "settings/set_soak_freq.h"
#include "sweep_fixture.h"
#include "tests/support/program_folder.h"

namespace {

constexpr const char* kNbsp = "\xC2\xA0";

// A text of the program's own functions, by its key, in one language.
struct FunctionText {
  const char* key;
  int language;
  std::function<std::string()> text;
  std::string expected;
};

std::vector<FunctionText> FunctionTexts() {
  using measurement::ScreenText;
  using measurement::TestScreenText;
  const auto fault = [](int code, int l) { return [code, l] { return measurement::FaultCodeLogText(code, l); }; };
  const auto valve = [](int l) {
    return [l] { return service::GivenUpText({service::ValveButtonText(3, l), service::ValveButtonText(12, l)}, l); };
  };
  const std::string nb = kNbsp;
  return {
      // A question opens with its inverted question mark, not with a letter "i".
      {"retest question", 2, [] { return TestScreenText(ScreenText::RetestQuestion, 2); },
       "¿Está seguro de volver a hacer la muestra?"},
      // A board fault's row in the system log.
      {"log fault 2", 0, fault(2, 0), "液体注射器异常"},
      {"log fault 2", 1, fault(2, 1), "Liquid syringe abnormal"},
      {"log fault 2", 2, fault(2, 2), "Jeringa de líquido anormal"},
      {"log fault 2", 3, fault(2, 3), "Seringue liquide anormale"},
      {"log fault 2", 4, fault(2, 4), "Несправність шприца рідини"},
      // Valve names stay whole inside their quotes: no blank to break the line at.
      {"valves given up", 0, valve(0), "前端无应答（阀" + nb + "3，所有阀），正在复位！"},
      {"valves given up", 1, valve(1),
       "No reply from the analyzer to \"Valve" + nb + "3\", \"All" + nb + "Valves\", it is being reset!"},
      {"valves given up", 2, valve(2),
       "¡El analizador no responde a \"Válvula" + nb + "3\", \"Todas" + nb + "las" + nb +
           "válvulas\", se está reiniciando!"},
      {"valves given up", 3, valve(3),
       "L'analyseur ne répond pas à \"Vanne" + nb + "3\", \"Toutes" + nb + "les" + nb + "vannes\", il est réinitialisé !"},
      {"valves given up", 4, valve(4),
       "Аналізатор не відповідає на \"Клапан" + nb + "3\", \"Усі" + nb + "клапани\", виконується скидання!"},
  };
}

TEST(LanguageTexts, EachTextInItsLanguagesOwnSpelling) {
  for (const FunctionText& t : FunctionTexts()) EXPECT_EQ(t.text(), t.expected) << t.key << " in language " << t.language;
}

// A text of a screen's control as the screen shows it, by the screen and the control's id.
struct ScreenTextCase {
  const char* screen;
  int control;
  const char* expected[5];  // Chinese, English, Spanish, French, Ukrainian; null: not looked at
};

const std::function<void()> kOpen[] = {[] { RunScreen("CSetSoakFreq"); }, [] { RunScreen("CHistoryList"); },
                                       [] { RunScreen("CCommuSel"); }};
const char* const kOpenNames[] = {"CSetSoakFreq", "CHistoryList", "CCommuSel"};

const ScreenTextCase kScreenTexts[] = {
    // The soak limits' range labels: the Spanish and French screens show the English ones.
    {"CSetSoakFreq", IDC_SOAK_TIMES_LABEL,
     {"[100 - 800] 次", "[100 - 800] Times", "[100 - 800] Times", "[100 - 800] Times", "[100 - 800] разів"}},
    {"CSetSoakFreq", IDC_SOAK_DAYS_LABEL, {"[1-7] 天", "[1-7] Days", "[1-7] Days", "[1-7] Days", "[1-7] днів"}},
    // The single result's print button in Ukrainian, not in Russian ("Печать").
    {"CHistoryList_detail", IDC_HG_PRINT, {nullptr, nullptr, nullptr, nullptr, "Друк(&P)"}},
    // The link type's set-up button says "set up", not "always" nor "together".
    {"CCommuSel", 2109, {"设置", "Set up", "Configurar", "Configurer", "Налаштування"}},
};

// The screens in every language at 640 x 480: each text of the table as its control shows it.
TEST_F(ScreenSweep, ScreenTextsInEachLanguagesOwnSpelling) {
  commonChecks_ = false;  // the other sweeps look at the screens' pictures
  // One stored result for the results and the single result's view.
  support::ExecSql("insert into Person(SampleNo,TestDate,TestTime,Name,WBC,RBC,HGB,PLT) "
                   "values('1','2026-01-05','08:00:00','Ann','7.2','4.5','14.1','220')");
  for (int language = 0; language < 5; ++language) {
    Show(kSweepDisplays[0], language);
    for (size_t o = 0; o < std::size(kOpen); ++o) {
      const std::string where = std::string(kOpenNames[o]) + "_texts_" + kSweepLanguages[language];
      Sweep(where, kOpen[o], [&](ui::TestDriver& s, ui::Window* screen, const draw::Bitmap&) {
        for (const ScreenTextCase& c : kScreenTexts) {
          if (std::string(c.screen) != kOpenNames[o] || c.expected[language] == nullptr) continue;
          std::string shown;
          bool found = false;
          s.RunUntil([&] {
            if (ui::Window* w = screen->GetDlgItem(c.control)) {
              found = true;
              shown = w->GetWindowText();
            }
            return true;
          });
          EXPECT_TRUE(found) << where << ": no control " << c.control;
          EXPECT_EQ(shown, c.expected[language]) << where << ": control " << c.control;
        }
        if (std::string(kOpenNames[o]) != "CHistoryList") return;
        // The single result's view, opened from the browser with its result chosen.
        s.RunUntil([&] {
          if (auto* list = dynamic_cast<CHistoryList*>(screen))
            list->Grid().SetSelectedRange(0, 1, list->Grid().GetRowCount() - 1, 1, false, true);
          return true;
        });
        ASSERT_TRUE(s.Press(IDC_HL_DETAIL)) << where;
        ui::Window* view = nullptr;
        s.RunUntil([&] {
          ui::Window* a = ui::Window::GetActiveWindow();
          view = a ? a->GetTopLevel() : nullptr;
          return view != nullptr && view != screen && !view->IsMessageBox();
        }, 5000);
        ASSERT_TRUE(view != nullptr && view != screen) << where << ": the single result's view did not come up";
        for (const ScreenTextCase& c : kScreenTexts) {
          if (std::string(c.screen) != "CHistoryList_detail" || c.expected[language] == nullptr) continue;
          std::string shown;
          s.RunUntil([&] {
            if (ui::Window* w = view->GetDlgItem(c.control)) shown = w->GetWindowText();
            return true;
          });
          EXPECT_EQ(shown, c.expected[language]) << where << " view: control " << c.control;
        }
        s.Press(ui::IDCANCEL);
        s.RunUntil([&] { return ui::Window::GetActiveWindow() == screen; }, 5000);
      });
    }
  }
}

// Boxes of long words, in every language on the two smaller displays, go through the common
// checks of every box; with QUORVEX_SWEEP_PNG set their pictures are kept with the sweep's, to be
// looked at: the one that names the valves given up (each quoted name stands whole on one line),
// the start's box of a store left as it is (what to do, with a backup and without one), and a
// backup refused because another writes into its folder.
TEST_F(ScreenSweep, BoxesOfLongWordsInEveryLanguage) {
  StoreCheck emptyWithLog;
  emptyWithLog.fault = StoreFault::kEmptyWithLog;
  emptyWithLog.detail = "Vantorium.mdb-wal";
  const struct {
    const char* name;
    std::function<std::string(int language)> text;
  } boxes[] = {
      {"ValvesGivenUp",
       [](int l) { return service::GivenUpText({service::ValveButtonText(3, l), service::ValveButtonText(12, l)}, l); }},
      {"StoreLeftAsItIs", [&](int l) { return StoreFaultText(emptyWithLog, l); }},
      {"BackupFolderInUse", [](int l) { return BackupFolderInUseText(l, "/media/usb0/QuorvexData"); }},
  };
  for (const auto& box : boxes)
    for (int d = 0; d < 2; ++d)
      for (int language = 0; language < 5; ++language) {
        Show(kSweepDisplays[d], language);
        const std::string text = box.text(language);
        const std::string where =
            std::string(box.name) + "_" + kSweepLanguages[language] + "_" + kSweepDisplays[d].name;
        Sweep(where, [&] { ui::MessageBox(nullptr, text, "", ui::MB_OK | ui::MB_ICONWARNING); });
        if (!std::getenv("QUORVEX_SWEEP_PNG")) continue;
        ASSERT_TRUE(this->d.RunScript([&] { ui::MessageBox(nullptr, text, "", ui::MB_OK | ui::MB_ICONWARNING); },
                                      [&](ui::TestDriver& s) {
                                        s.RunUntil([&] { return s.MessageBox() != nullptr; }, 3000);
                                        draw::Bitmap shot;
                                        s.RunUntil([&] {
                                          shot = s.Screen();
                                          return true;
                                        });
                                        const std::filesystem::path dir =
                                            std::filesystem::current_path() / "png" / "sweep";
                                        std::filesystem::create_directories(dir);
                                        shot.SavePng((dir / (where + ".png")).string());
                                        s.Key(ui::VK_RETURN);
                                      }));
      }
}

}  // namespace
