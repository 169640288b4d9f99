// The notices of the QC run screens' message line, as the operator sees them on every display in
// every language: each is drawn whole, every line with its descenders, in the box the line took
// in the lot row, at a readable size. The line may reach down to the run table's top; its last
// line's descenders are never cut there. It may reach left over the lot row's labels, which then
// give way: no label shows under it.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <utility>
#include <string>
#include <vector>

#include "core/ado_conn.h"
#include "measurement/count_cycle.h"
#include "measurement/count_waits.h"
#include "measurement/screen/message_line.h"
#include "platform/ui/app.h"
#include "platform/ui/controls/controls.h"
#include "platform/ui/draw/dc.h"
#include "qc/lj_qc_run.h"
#include "qc/qc_run_screen.h"
#include "qc/xr_qc_run.h"
#include "sweep_fixture.h"

namespace {

constexpr unsigned kNoticeFormat = draw::kDtCenter | draw::kDtWordBreak | draw::kDtNoPrefix;

// Whether the pixel is of the notice's letters: darker than the screen's light background and
// not grey (the letters are drawn in a colour of their own).
bool Lettered(draw::Color c, draw::Color letters) {
  const int dr = std::abs(static_cast<int>(draw::GetRValue(c)) - draw::GetRValue(letters));
  const int dg = std::abs(static_cast<int>(draw::GetGValue(c)) - draw::GetGValue(letters));
  const int db = std::abs(static_cast<int>(draw::GetBValue(c)) - draw::GetBValue(letters));
  return dr + dg + db < 120;
}

// The rows of `r` in `shot` holding a pixel of the letters' colour: first and one past the last.
std::pair<int, int> InkRows(const draw::Bitmap& shot, const ui::Rect& r, draw::Color letters) {
  int top = r.bottom, bottom = r.top;
  for (int y = std::max(0, r.top); y < std::min(shot.Height(), r.bottom); ++y)
    for (int x = std::max(0, r.left); x < std::min(shot.Width(), r.right); ++x)
      if (Lettered(shot.GetPixel(x, y), letters)) {
        top = std::min(top, y);
        bottom = std::max(bottom, y + 1);
      }
  return {top, bottom};
}

// The height of the letters of `text` laid out as the line lays it out, `width` wide, in `font`,
// drawn on a sheet of their own with room below them.
int WholeInkHeight(const std::string& text, const draw::Font& font, int width, draw::Color letters) {
  draw::Bitmap sheet = draw::Bitmap::Create(width + 8, 400, draw::kWhite);
  draw::DC dc(sheet);
  dc.SelectFont(font);
  dc.SetTextColor(letters);
  dc.SetBkMode(draw::BkMode::Transparent);
  ui::Rect r(4, 4, 4 + width, 396);
  dc.DrawText(text, &r, kNoticeFormat);
  const auto [top, bottom] = InkRows(sheet, ui::Rect(0, 0, sheet.Width(), sheet.Height()), letters);
  return bottom - top;
}

TEST_F(ScreenSweep, QcRunNoticesAreDrawnWholeOnEveryDisplay) {
  using measurement::CycleWait;
  using measurement::KeyRefusal;
  const struct {
    const char* name;
    std::function<void(qc::QcRunScreen&)> tell;
  } notices[] = {
      {"key not ready", [](qc::QcRunScreen& r) { r.OnKeyRefused(KeyRefusal::NotReady); }},
      {"board back", [](qc::QcRunScreen& r) { r.OnKeyRefused(KeyRefusal::BoardBack); }},
      {"reset given up", [](qc::QcRunScreen& r) { r.OnResetGivenUp(); }},
      {"end of test given up", [](qc::QcRunScreen& r) { r.OnOperationGivenUp(CycleWait::EndOfTest); }},
      {"dispense given up", [](qc::QcRunScreen& r) { r.OnOperationGivenUp(CycleWait::Dispense); }},
      {"sample mode given up", [](qc::QcRunScreen& r) { r.OnOperationGivenUp(CycleWait::SampleMode); }},
      // The longest: a result not saved because the program's disk does not answer, alone on the
      // line (no warning beside it, which would show the notice's short mark instead).
      {"not saved, the disk silent",
       [](qc::QcRunScreen& r) {
         r.ShowMessage("");
         r.HoldNotice(measurement::NotSavedNotice(StoreNotAnsweringText(), r.Language()));
       }},
  };
  const struct {
    const char* name;
    std::function<void()> open;
  } screens[] = {
      {"CLJQCRun", [] {
         qc::CLJQCRun run(nullptr);
         run.QcFileNo = 1;
         run.DoModal();
       }},
      {"CXRQCRun", [] {
         qc::CXRQCRun run(nullptr);
         run.QcFileNo = 1;
         run.DoModal();
       }},
  };
  for (const SweepDisplay& display : kSweepDisplays)
    for (int language = 0; language < 5; ++language) {
      Show(display, language);
      const int smallest = display.scale > 1.0f ? 12 : 10;
      for (const auto& screen : screens) {
        const std::string where = std::string(screen.name) + "_notices_" + kSweepLanguages[language] + "_" + display.name;
        Sweep(where, screen.open, [&](ui::TestDriver& s, ui::Window* w, const draw::Bitmap&) {
          auto* run = dynamic_cast<qc::QcRunScreen*>(w);
          ASSERT_NE(run, nullptr) << where;
          for (const auto& n : notices) {
            std::string text;
            ui::Rect box, below;
            draw::Font font;
            draw::Color letters = draw::kBlack;
            std::vector<std::string> under;  // the texts of labels shown under the line
            s.RunUntil([&] {
              n.tell(*run);
              auto* line = dynamic_cast<measurement::CMessageLine*>(run->GetDlgItem(qc::IDC_QC_RUN_MESSAGE));
              if (!line) return true;
              text = line->GetWindowText();
              box = line->GetWindowRect();
              font = line->DrawnFont();
              below = run->grid().GetWindowRect();
              under.clear();
              for (ui::Window* label : run->Children())
                if (label != line && label->IsWindowVisible() && dynamic_cast<ui::Static*>(label) &&
                    !label->GetWindowText().empty() && !label->GetWindowRect().Intersect(box).IsEmpty())
                  under.push_back(label->GetWindowText());
              return true;
            });
            const draw::Bitmap shot = s.Screen();
            const std::string at = where + " " + n.name;
            if (text.empty()) {
              Finding(at, "no notice shown");
              continue;
            }
            // The letters' colour: the darkest pixel inside the box that is not grey.
            int best = 1000;
            for (int y = box.top; y < box.bottom; ++y)
              for (int x = box.left; x < box.right; ++x) {
                const draw::Color c = shot.GetPixel(x, y);
                const int r = draw::GetRValue(c), g = draw::GetGValue(c), b = draw::GetBValue(c);
                const int spread = std::max({r, g, b}) - std::min({r, g, b});
                if (spread > 60 && r + g + b < best) {
                  best = r + g + b;
                  letters = c;
                }
              }
            if (best == 1000) {
              Finding(at, "nothing of the notice drawn");
              continue;
            }
            if (std::abs(font.height) < smallest)
              Finding(at, "drawn at " + std::to_string(std::abs(font.height)) + " px");
            if (box.bottom > below.top)
              Finding(at, "the line reaches over the run table");
            // The line is drawn on the screen's background: a label it reaches over must give way.
            for (const std::string& label : under)
              Finding(at, "the line lies over the label \"" + label + "\"");
            const ui::Rect room = measurement::MessageTextRoom(box, font);
            const int whole = WholeInkHeight(text, font, room.Width(), letters);
            const auto [top, bottom] = InkRows(shot, box, letters);
            // Whole: every row of its letters drawn, above the table's top line.
            if (bottom - top < whole || bottom >= below.top) {
              Finding(at, "\"" + text + "\" cut: its letters take " + std::to_string(bottom - top) + " of " +
                              std::to_string(whole) + " px rows in a box of " + std::to_string(box.Height()) + " at " +
                              std::to_string(std::abs(font.height)) + " px, ink rows " + std::to_string(top - box.top) +
                              ".." + std::to_string(bottom - box.top) + " box x " + std::to_string(box.left) + " w " +
                              std::to_string(box.Width()) + " room h " + std::to_string(room.Height()));
              const std::filesystem::path dir = std::filesystem::current_path() / "png" / "sweep";
              std::filesystem::create_directories(dir);
              shot.SavePng((dir / (at + ".png")).string());
            }
          }
        });
      }
    }
}

}  // namespace
