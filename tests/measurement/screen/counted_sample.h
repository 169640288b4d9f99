#pragma once
// Steps shared by the tests that work on a counted sample: wait for the screen, count one
// sample on the board simulator, touch a divider line, leave.
#include <atomic>
#include <functional>
#include <memory>

#include "measurement/screen/sample_test_screen.h"
#include "screen_fixture.h"

class CountedSampleTest : public TestScreenTest {
 protected:
  // Waits until the board has put the screen into sample mode and it shows "Ready".
  static bool WaitReady(ui::TestDriver& s, measurement::CSampleTest& screen);
  // Presses the count key and waits until the result is in and the screen is ready again.
  bool CountOne(ui::TestDriver& s, measurement::CSampleTest& screen);
  // Touches line `line` of chart `chart` (0 WBC, 1 RBC, 2 PLT) where it is drawn.
  static void TouchLine(ui::TestDriver& s, measurement::CSampleTest& screen, int chart, int line);
  // The position (fL) of line `line` of chart `chart`.
  static double LinePosition(ui::TestDriver& s, measurement::CSampleTest& screen, int chart, int line);
  // Dark (text) pixels on the screen inside control `id` of the window on top.
  static int InkIn(ui::TestDriver& s, int id);
  static void Leave(ui::TestDriver& s, measurement::CSampleTest& screen);
  // Shows `screen` modally and runs `script` on it once it is ready (3.1 s on); the screen's thread
  // deletes the screen when it ends, as the main menu does, and `gone` turns true then. False when
  // the script could not run to its end.
  bool RunUntilDeleted(std::unique_ptr<measurement::CSampleTest>& screen, std::atomic<bool>& gone,
                       const std::function<void(ui::TestDriver& s, measurement::CSampleTest& screen)>& script);
};
