#pragma once
// Waits until the board simulator has received a command of the program's (AA command ...).
//
// A screen asks for an operation on its own thread, but the frame goes onto the line from the
// port's worker and is read by the simulator's thread, both some time later. A test that answers
// a withheld operation by hand (or says anything else that presumes the board is at work on it)
// must first wait for the board to have taken the command: an answer put on the line ahead of it
// reaches a board not at work on anything, and the board, taking the command late, holds it back
// and every answer after it.
#include <cstddef>
#include <cstdint>

#include "analyzer/frame.h"
#include "platform/ui/test_driver.h"
#include "tools/boardsim/simulator.h"

namespace support {

// True once the simulator has received the command frame AA `command` among the frames it
// received from the `from`th on (sim.ReceivedCount() taken before the screen asked).
inline bool BoardTook(const boardsim::Simulator& sim, uint8_t command, size_t from = 0) {
  const auto received = sim.Received();
  for (size_t i = from; i < received.size(); ++i)
    if (received[i][1] == analyzer::FrameClassCommand && received[i][2] == command) return true;
  return false;
}

// Runs the screen's loop until the simulator has received AA `command` (from its `from`th frame
// on); false past `realLimitMs`.
inline bool WaitBoardTook(ui::TestDriver& s, const boardsim::Simulator& sim, uint8_t command, size_t from = 0,
                          int64_t realLimitMs = 10000) {
  return s.RunUntil([&] { return BoardTook(sim, command, from); }, realLimitMs);
}

}  // namespace support
