// The units screen in every language on the two smaller displays: its row captions keep their
// size whatever the length of the column headings in the language.
#include <cstdlib>
#include <string>

#include "controls/xp_button.h"
#include "core/screen_registry.h"
#include "platform/ui/controls/controls.h"
#include "sweep_fixture.h"

namespace {

// The units screen in every language on the two smaller displays: the row captions (the
// parameters' names) are drawn at the size of their font, whatever the length of the column
// headings in the language (the Ukrainian "Знаків після коми" made every caption smaller).
TEST_F(ScreenSweep, UnitsScreenRowCaptionsKeepTheirSizeInEveryLanguage) {
  for (int d = 0; d < 2; ++d)
    for (int language = 0; language < 5; ++language) {
      Show(kSweepDisplays[d], language);
      const std::string where = std::string("CParasUnit_captions_") + kSweepLanguages[language] + "_" + kSweepDisplays[d].name;
      Sweep(where, [] { RunScreen("CParasUnit"); }, [&](ui::TestDriver& s, ui::Window* screen, const draw::Bitmap&) {
        s.RunUntil([&] {
          for (int r = 0; r < 14; ++r) {
            auto* label = dynamic_cast<ui::Static*>(screen->GetDlgItem(2600 + r));
            if (!label) continue;
            const int drawn = std::abs(label->TextFont().height), nominal = std::abs(label->GetFont()->height);
            if (drawn != nominal)
              Finding(where, "row caption \"" + label->GetWindowText() + "\" drawn at " + std::to_string(drawn) +
                                 " px, its font " + std::to_string(nominal) + " px");
          }
          return true;
        });
      });
    }
}

}  // namespace

namespace {

// The link-type screen in every language on the two smaller displays: the set-up button's
// caption (the Ukrainian "Налаштування" the longest) is drawn at a readable size, at least four
// fifths of the caption font's.
TEST_F(ScreenSweep, LinkTypeSetUpCaptionIsReadableInEveryLanguage) {
  for (int d = 0; d < 2; ++d)
    for (int language = 0; language < 5; ++language) {
      Show(kSweepDisplays[d], language);
      const std::string where = std::string("CCommuSel_setup_") + kSweepLanguages[language] + "_" + kSweepDisplays[d].name;
      Sweep(where, [] { RunScreen("CCommuSel"); }, [&](ui::TestDriver& s, ui::Window* screen, const draw::Bitmap&) {
        s.RunUntil([&] {
          auto* button = dynamic_cast<CXPButton*>(screen->GetDlgItem(2109));
          if (!button) {
            Finding(where, "no set-up button");
            return true;
          }
          const int drawn = std::abs(button->captionFont.height);
          const int nominal = std::abs(button->GetFont()->height);
          if (drawn * 5 < nominal * 4)
            Finding(where, "\"" + button->GetWindowText() + "\" drawn at " + std::to_string(drawn) + " px of " +
                               std::to_string(nominal));
          return true;
        });
      });
    }
}

}  // namespace
