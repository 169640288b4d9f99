// Each language in its own spelling and words: the texts that stood without their accents, in
// English inside another language or broken inside a word, as the operator reads them in each of
// the five languages. The expected texts are written here from each language's spelling, not
// taken from the program's tables; the screens' texts are read from the screens as they come up.
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/screens/bak_recover.h"
#include "app/screens/main_menu_texts.h"
#include "core/screen_registry.h"
#include "core/sys_log.h"
#include "history/history_graphics.h"
#include "history/history_list.h"
#include "measurement/screen/board_reports.h"
#include "measurement/screen/sample_test_screen_texts.h"
#include "platform/ui/controls/controls.h"
#include "platform/ui/dialog.h"
#include "platform/ui/keys.h"
#include "platform/ui/message_box.h"
#include "qc/lj_qc_para_set.h"
#include "qc/westgard.h"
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
  const auto ready = [](int l) { return [l] { return TestScreenText(ScreenText::Ready, l); }; };
  const auto op = [](int level, int l) { return [level, l] { return OperatorText(level, l); }; };
  const auto log = [](SysLogWord w, int l) { return [w, l] { return std::string(SysLogText(w, l)); }; };
  const auto level = [](int v, int l) { return [v, l] { return std::string(UserLevelName(v, l)); }; };
  const auto fault = [](int code, int l) { return [code, l] { return measurement::FaultCodeLogText(code, l); }; };
  const auto valve = [](int l) {
    return [l] { return service::GivenUpText({service::ValveButtonText(3, l), service::ValveButtonText(12, l)}, l); };
  };
  const std::string nb = kNbsp;
  return {
      // The status the notices ask the operator to wait for, as the status line shows it.
      {"status Ready", 0, ready(0), "就绪"},
      {"status Ready", 1, ready(1), "Ready"},
      {"status Ready", 2, ready(2), "Listo"},
      {"status Ready", 3, ready(3), "Prêt"},
      {"status Ready", 4, ready(4), "Готовий"},
      {"status Ready quoted", 3, [] { return measurement::KeyRefusalText(measurement::KeyRefusal::NotReady, 3); },
       "Pas prêt : la touche n'a pas été prise, appuyez à nouveau à \"Prêt\" !"},
      // The main menu's operator line.
      {"operator 0", 3, op(0, 3), "Opérateur : Utilisateur standard"},
      {"operator 2", 3, op(2, 3), "Opérateur : Ingénieur"},
      {"operator 3", 2, op(3, 2), "Operador: Fábrica"},
      {"operator 3", 3, op(3, 3), "Opérateur : Usine"},
      {"operator 2", 4, op(2, 4), "Оператор: Інженер"},
      {"menu SETTING", 3, [] { return MenuButtonText(IDC_MENU_SETTING, 3); }, "PARAMÈTRES"},
      // The system log's words, written in the operator's language.
      {"log shutdown", 3, log(SysLogWord::ShutDown, 3), "Arrêt"},
      {"log logon", 3, log(SysLogWord::Logon, 3), "Connexion"},
      {"log backup", 3, log(SysLogWord::Backup, 3), "Sauvegarde"},
      {"log recovery", 2, log(SysLogWord::Recovery, 2), "Recuperación"},
      {"log recovery", 3, log(SysLogWord::Recovery, 3), "Restauration"},
      {"log finished", 3, log(SysLogWord::Finished, 3), "Terminé"},
      {"log sample test", 3, log(SysLogWord::SampleTest, 3), "Test d’échantillon"},
      {"log level 2", 3, level(2, 3), "Ingénieur"},
      {"log level 3", 2, level(3, 2), "Fábrica"},
      {"log level 3", 3, level(3, 3), "Usine"},
      // A board fault's row in the system log.
      {"log fault 2", 0, fault(2, 0), "液体注射器异常"},
      {"log fault 2", 1, fault(2, 1), "Liquid syringe abnormal"},
      {"log fault 2", 2, fault(2, 2), "Jeringa de líquido anormal"},
      {"log fault 2", 3, fault(2, 3), "Seringue liquide anormale"},
      {"log fault 2", 4, fault(2, 4), "Несправність шприца рідини"},
      // The QC rule a run broke, as the rules box words it.
      {"rule 0 broken", 3, [] { return qc::RuleBreakMessage({0, 13}, 3); },
       "Le paramètre RDW-SD est hors contrôle" + nb + ": dépasse 3DS une fois"},
      {"rule 2 broken", 3, [] { return qc::RuleBreakMessage({2, 9}, 3); },
       "Le paramètre HCT est hors contrôle" + nb + ": cinq fois de suite entre 1DS et 2DS du même côté"},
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

void OpenBackup() {
  CBakRecover backup;
  backup.mode = 1;
  backup.DoModal();
}
void OpenRestore() {
  CBakRecover restore;
  restore.mode = 0;
  restore.DoModal();
}
void OpenRules() {
  qc::CWestgard rules;
  rules.DoModal();
}

const std::function<void()> kOpen[] = {[] { RunScreen("CSetSoakFreq"); }, [] { RunScreen("CHistoryList"); },
                                       OpenBackup,
                                       OpenRestore,
                                       OpenRules,
                                       [] { RunScreen("CCommuSel"); }};
const char* const kOpenNames[] = {"CSetSoakFreq", "CHistoryList", "CBakRecover_backup", "CBakRecover_restore",
                                  "CWestgard", "CCommuSel"};

const ScreenTextCase kScreenTexts[] = {
    {"CSetSoakFreq", IDC_SOAK_TIMES_LABEL,
     {"[100 - 800] 次", "[100 - 800] Times", "[100 - 800] veces", "[100 - 800] fois", "[100 - 800] разів"}},
    {"CSetSoakFreq", IDC_SOAK_DAYS_LABEL, {"[1-7] 天", "[1-7] Days", "[1-7] días", "[1-7] jours", "[1-7] днів"}},
    // Button captions whole, never broken inside a word.
    {"CHistoryList", IDC_HL_SELECT, {"选中", "Select", "Seleccionar", "Sélectionner", "Вибрати"}},
    {"CHistoryList", IDC_HL_SEND, {nullptr, nullptr, nullptr, nullptr, "Відправити"}},
    {"CHistoryList", IDC_HL_DETAIL, {nullptr, nullptr, nullptr, "Détail", "Деталізація"}},
    {"CBakRecover_backup", IDC_BAK_DESCRIPTION,
     {nullptr, nullptr, nullptr, "Sauvegarde des données, y compris les résultats et les paramètres du système", nullptr}},
    {"CBakRecover_restore", IDC_BAK_DESCRIPTION,
     {nullptr, nullptr, nullptr, "Restauration des données, y compris les résultats et les paramètres du système",
      nullptr}},
    {"CHistoryList_detail", IDC_HG_LAST, {nullptr, nullptr, "Último(&L)", nullptr, nullptr}},
    {"CHistoryList_detail", IDC_HG_NEXT, {nullptr, nullptr, "Siguiente(&N)", nullptr, nullptr}},
    {"CHistoryList_detail", IDC_HG_ADJUST, {nullptr, nullptr, "Ajuste(&J)", nullptr, nullptr}},
    {"CHistoryList_detail", IDC_HG_PRINT, {"打印(&P)", "Print(&P)", "Imprimir(&P)", "Imprimer", "Друк(&P)"}},
    // The link type's set-up button says "set up", not "always" nor "together".
    {"CCommuSel", 2109, {"设置", "Set up", "Configurar", "Configurer", "Налаштування"}},
    {"CWestgard", 2009, {"质控规则", "QC Rule", "Regla de QC", "Règle CQ", "Правила КЯ"}},
    {"CWestgard", qc::IDC_RULE_CHECK0, {nullptr, nullptr, nullptr, "Dépasse 3DS une fois", nullptr}},
    {"CWestgard", qc::IDC_RULE_CHECK0 + 1, {nullptr, nullptr, nullptr, "Dépasse 2DS deux fois de suite", nullptr}},
    {"CWestgard", qc::IDC_RULE_CHECK0 + 2, {nullptr, nullptr, nullptr, "Cinq fois de suite entre 1DS et 2DS du même côté", nullptr}},
    {"CWestgard", qc::IDC_RULE_CHECK0 + 3, {nullptr, nullptr, nullptr, "Sept fois de suite du même côté", nullptr}},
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

// The box that names the valves given up, in every language on the two smaller displays, goes
// through the common checks of every box; with QUORVEX_SWEEP_PNG set its picture is kept with the
// sweep's, to be looked at: each quoted name stands whole on one line.
TEST_F(ScreenSweep, ValvesGivenUpBoxInEveryLanguage) {
  for (int d = 0; d < 2; ++d)
    for (int language = 0; language < 5; ++language) {
      Show(kSweepDisplays[d], language);
      const std::string text = service::GivenUpText(
          {service::ValveButtonText(3, language), service::ValveButtonText(12, language)}, language);
      const std::string where = std::string("ValvesGivenUp_") + kSweepLanguages[language] + "_" + kSweepDisplays[d].name;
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
                                      const std::filesystem::path dir = std::filesystem::current_path() / "png" / "sweep";
                                      std::filesystem::create_directories(dir);
                                      shot.SavePng((dir / (where + ".png")).string());
                                      s.Key(ui::VK_RETURN);
                                    }));
    }
}

}  // namespace
