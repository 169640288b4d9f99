#include "counted_sample.h"

#include <algorithm>

#include "measurement/count_cycle.h"

using namespace measurement;

// The real-time limits below only catch a screen that never gets there: a sanitized suite run
// beside a dozen others on a loaded machine can take many seconds to get a frame through the
// pseudo-terminal, so they are a minute.
bool CountedSampleTest::WaitReady(ui::TestDriver& s, CSampleTest& screen) {
  return s.RunUntil([&] { return screen.ready() && screen.cycle().sampleMode(); }, 60000);
}

bool CountedSampleTest::RunUntilDeleted(std::unique_ptr<CSampleTest>& screen, std::atomic<bool>& gone,
                                        const std::function<void(ui::TestDriver& s, CSampleTest& screen)>& script) {
  CSampleTest& shown = *screen;
  return d.RunScript(
      [&] {
        screen->DoModal();
        screen.reset();
        gone = true;
      },
      [&](ui::TestDriver& s) {
        ASSERT_TRUE(WaitReady(s, shown));
        s.Advance(3100);
        script(s, shown);
      });
}

bool CountedSampleTest::CountOne(ui::TestDriver& s, CSampleTest& screen) {
  int before = 0;
  s.RunUntil([&] {
    before = screen.hasResult();
    return true;
  });
  sim.PressCountKey();
  return s.RunUntil(
      [&] { return screen.hasResult() > before && screen.cycle().state() == CycleState::Idle && screen.ready(); },
      60000);
}

void CountedSampleTest::TouchLine(ui::TestDriver& s, CSampleTest& screen, int chart, int line) {
  ui::Point p;
  s.RunUntil([&] {
    CGraphView& view = screen.graph(chart);
    CXGraph& g = view.Graph();
    CXGraphAxis& x = g.GetXAxis(0);
    const ui::Rect plot = g.GetPlotRect();
    p = view.ChartWindow()->ClientToScreen(
        ui::Point(x.ValueToPixel(x.GetAxisMarker(line).value), (plot.top + plot.bottom) / 2));
    return true;
  });
  s.ClickAt(p);
}

double CountedSampleTest::LinePosition(ui::TestDriver& s, CSampleTest& screen, int chart, int line) {
  double v = 0.0;
  s.RunUntil([&] {
    v = screen.graph(chart).Graph().GetXAxis(0).GetAxisMarker(line).value;
    return true;
  });
  return v;
}

int CountedSampleTest::InkIn(ui::TestDriver& s, int id) {
  ui::Rect r;
  s.RunUntil([&] {
    if (ui::Window* w = s.Find(id)) r = w->GetWindowRect();
    return true;
  });
  const draw::Bitmap screen = s.Screen();
  int ink = 0;
  for (int y = std::max(0, r.top); y < std::min(r.bottom, screen.Height()); ++y)
    for (int x = std::max(0, r.left); x < std::min(r.right, screen.Width()); ++x) {
      const draw::Color c = screen.GetPixel(x, y);
      if (draw::GetRValue(c) + draw::GetGValue(c) + draw::GetBValue(c) < 3 * 110) ++ink;
    }
  return ink;
}

void CountedSampleTest::Leave(ui::TestDriver& s, CSampleTest& screen) {
  // Exit is on once the screen may be left (no count runs, the board answered what it was asked);
  // a press before that is not taken. A screen that is being left already (after a fault stop it
  // leaves by itself) is not pressed again. The limits only catch a screen that never gets there.
  const auto exitOn = [&] {
    const ui::Window* exit = screen.GetDlgItem(IDC_EXIT);
    return exit != nullptr && exit->IsWindowEnabled();
  };
  bool leaving = false;
  ASSERT_TRUE(s.RunUntil(
      [&] {
        leaving = screen.IsEnded() || screen.ScreenState().leaving;
        return leaving || exitOn();
      },
      60000))
      << "Exit stayed off";
  if (!leaving) s.Press(IDC_EXIT);
  s.Advance(1600);  // the pause before the port is let go
  EXPECT_TRUE(s.RunUntil([&] { return screen.IsEnded(); }, 60000)) << "the screen did not end on Exit";
}
