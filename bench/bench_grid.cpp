// The grid window, offscreen at 800 x 600:
//  - a results-browser grid of 23 rows by 600 columns, filled with text and repainted whole
//    (aim: well under 16 ms, one frame);
//  - a 50,000-row list scrolled page by page, each page painted (aim: under 16 ms a page).
#include <benchmark/benchmark.h>

#include <string>

#include "app/setup/program_setup.h"
#include "controls/grid/grid_ctrl.h"
#include "platform/sys/clock.h"
#include "platform/ui/app.h"

namespace {

// Sets up the offscreen 800 x 600 UI with the program's screens and a popup host window covering
// the whole surface; the destructor destroys the host before shutting the UI down.
struct Screen {
  Screen() {
    sys::Clock::UseManual();
    ui::InitOptions o;
    o.backend = ui::BackendKind::Offscreen;
    o.width = 800;
    o.height = 600;
    ui::Init(o);
    InstallProgramScreens();
    host.Create("BenchHost", "", ui::WS_POPUP | ui::WS_VISIBLE, draw::Rect(0, 0, 800, 600), nullptr);
  }
  ~Screen() {
    host.DestroyWindow();
    ui::Shutdown();
  }
  ui::Window host;
};

void BM_Repaint23x600(benchmark::State& state) {
  Screen screen;
  {
    CGridCtrl grid(23, 600, 1, 1);
    grid.Create(draw::Rect(0, 0, 800, 600), &screen.host, 1000, ui::WS_CHILD | ui::WS_VISIBLE);
    // Redraw stays off while about 14,000 cells are filled, and is turned back on once they all
    // hold text.
    grid.EnableRedraw(false);
    for (int c = 0; c < 600; ++c) {
      std::string heading = "No.";
      heading += std::to_string(c);
      grid.SetItemText(0, c, heading);
      for (int r = 1; r < 23; ++r) grid.SetItemText(r, c, "12.34");
    }
    // Shades rows 1, 3, … 21 (11 rows), from column 1 on.
    for (int r = 1; r < 23; r += 2)
      for (int c = 1; c < 600; ++c) grid.SetItemBkColour(r, c, draw::RGB(190, 198, 201));
    grid.EnableRedraw(true, true);
    grid.SetSelectedRange(3, 3, 6, 8);
    ui::PumpPending();
    // Each iteration invalidates the whole grid and paints it at once through UpdateWindow, so one
    // iteration is one full repaint.
    for (auto _ : state) {
      grid.Invalidate(true);
      grid.UpdateWindow();
    }
  }
}
BENCHMARK(BM_Repaint23x600)->Unit(benchmark::kMillisecond);

void BM_Scroll50000RowsByPage(benchmark::State& state) {
  Screen screen;
  {
    // 50,001 rows, so rows 0 to 50,000 can all be filled.
    CGridCtrl grid(50001, 8, 1, 1);
    grid.Create(draw::Rect(0, 0, 800, 600), &screen.host, 1000, ui::WS_CHILD | ui::WS_VISIBLE);
    grid.SetListMode(true);
    grid.EnableRedraw(false);
    for (int r = 0; r <= 50000; ++r)
      for (int c = 0; c < 8; ++c) grid.SetItemText(r, c, std::to_string(r * 8 + c));
    grid.EnableRedraw(true, true);
    ui::PumpPending();
    int pages = 0;
    for (auto _ : state) {
      // Near the end of the scroll range, the grid goes back to the top so that each timed
      // page-down still moves a whole page.
      if (grid.GetScrollPos(ui::SB_VERT) >= grid.GetVerticalScrollMax() - 600) {
        grid.SendMessage(ui::WM_VSCROLL, ui::SB_TOP);
      }
      grid.SendMessage(ui::WM_VSCROLL, ui::SB_PAGEDOWN);
      grid.UpdateWindow();
      ++pages;
    }
    state.counters["pages"] = pages;
  }
}
BENCHMARK(BM_Scroll50000RowsByPage)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
