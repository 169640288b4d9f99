// The boardsim program's command line: each flag, read and applied to a board model, changes
// the board's answers the way its help text says; a flag or value it cannot read is refused.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "analyzer/command_catalogue.h"
#include "analyzer/frame.h"
#include "tools/boardsim/command_line.h"

using namespace boardsim;

namespace {

// The board's answers to AA `command` asked `times` times in turn: "AA 20 FF +800" (the frame's
// class, command and byte 3, and its delay), "-" for a command taken without an answer.
// A board still working on a withheld operation answers nothing else until it is reset, so with
// `resetBetween` each ask after the first follows a reset (whose answer is not listed).
std::vector<std::string> Answers(BoardModel& m, uint8_t command, int times, bool resetBetween = false) {
  std::vector<std::string> out;
  for (int i = 0; i < times; ++i) {
    if (resetBetween && i > 0)
      m.OnFrame(analyzer::BuildCommandFrame(analyzer::FrameClassCommand, analyzer::cmd::Reset, 0, 0), true);
    const std::vector<Emission> e =
        m.OnFrame(analyzer::BuildCommandFrame(analyzer::FrameClassCommand, command, 0, 0), true);
    if (e.empty()) {
      out.push_back("-");
      continue;
    }
    char text[32];
    std::snprintf(text, sizeof text, "%02X %02X %02X +%d", e[0].bytes[1], e[0].bytes[2], e[0].bytes[3], e[0].delayMs);
    out.push_back(text);
  }
  return out;
}

// Reads the flags and applies their commands to a model built with the options they give.
bool Board(const std::vector<std::string>& args, BoardModel* m, CommandLine* line, std::string* why) {
  if (!ParseCommandLine(args, line, why)) return false;
  *m = BoardModel(line->board);
  for (const auto& c : line->commands)
    if (!IsBoardReport(c) && !ApplySetting(*m, c, why)) return false;
  return true;
}

}  // namespace

TEST(BoardsimCommandLine, EachFlagShapesTheAnswersItNames) {
  struct Case {
    std::vector<std::string> args;
    uint8_t command;  // asked as often as `answers` has entries
    std::vector<std::string> answers;
    bool resetBetween = false;
  };
  // Without flags a short answer comes after 50 ms, an operation's after 800 ms.
  const Case cases[] = {
      {{}, 0x90, {"AA 90 FF +50"}},
      {{}, 0x20, {"AA 20 FF +800"}},
      {{"--reply-delay", "5", "--count-delay", "70"}, 0x20, {"AA 20 FF +70"}},
      // A per-command delay wins over the others and stays; -1 takes it back.
      {{"--delay", "54:60000"}, 0x54, {"AA 54 FF +60000", "AA 54 FF +60000"}},
      {{"--delay", "90:200"}, 0x90, {"AA 90 FF +200"}},
      {{"--delay", "54:60000", "--delay", "54:-1"}, 0x54, {"AA 54 FF +800"}},
      // Withheld: taken and never answered, the given number of times; meanwhile the board, still
      // at work on it, answers nothing until it is reset.
      {{"--withhold", "31"}, 0x31, {"-", "-"}},
      {{"--withhold", "31"}, 0x31, {"-", "AA 31 FF +800"}, true},
      {{"--withhold", "40:2"}, 0x40, {"-", "-", "AA 40 FF +800"}, true},
      // Refused with DD command code (after the short delay), the given number of times.
      {{"--refuse", "40:01"}, 0x40, {"DD 40 01 +50", "AA 40 FF +800"}},
      {{"--refuse", "A2:02:2"}, 0xA2, {"DD A2 02 +50", "DD A2 02 +50", "AA A2 FF +800"}},
      {{"--answer", "05:01"}, 0x05, {"AA 05 01 +800", "AA 05 FF +800"}},
      {{"--answer", "a9:00:2"}, 0xA9, {"AA A9 00 +50", "AA A9 00 +50", "AA A9 FF +50"}},
      // A dropped frame: the next acknowledgement is left out, the one after comes.
      {{"--drop", "ack"}, 0x90, {"-", "AA 90 FF +50"}},
      {{"--drop", "ack:2"}, 0x90, {"-", "-", "AA 90 FF +50"}},
      {{"--silent"}, 0x90, {"-", "-"}},
  };
  for (const Case& c : cases) {
    std::string joined;
    for (const auto& a : c.args) joined += a + " ";
    SCOPED_TRACE(joined);
    BoardModel m;
    CommandLine line;
    std::string why;
    ASSERT_TRUE(Board(c.args, &m, &line, &why)) << why;
    EXPECT_EQ(Answers(m, c.command, static_cast<int>(c.answers.size()), c.resetBetween), c.answers);
  }
}

TEST(BoardsimCommandLine, TheProgramsOwnOptions) {
  CommandLine line;
  std::string why;
  ASSERT_TRUE(ParseCommandLine({"--real-timing", "--key-every", "30", "--quiet", "--seed", "7", "--coupler", "3",
                                "--empty", "lyse", "--help"},
                               &line, &why))
      << why;
  EXPECT_TRUE(line.realTiming);
  EXPECT_EQ(line.keyEvery, 30);
  EXPECT_TRUE(line.quiet);
  EXPECT_EQ(line.board.seed, 7u);
  EXPECT_TRUE(line.help);
  // The board's own reports go out once the program can read them, not on the model.
  const std::vector<std::vector<std::string>> reports{{"coupler", "3"}, {"empty", "lyse"}};
  EXPECT_EQ(line.commands, reports);
  for (const auto& r : reports) EXPECT_TRUE(IsBoardReport(r));
}

// A board that answers status questions at once while it works, from the flag or the command.
TEST(BoardsimCommandLine, StatusAtOnceIsSwitchedByFlagAndCommand) {
  BoardModel m;
  CommandLine line;
  std::string why;
  ASSERT_TRUE(Board({}, &m, &line, &why)) << why;
  EXPECT_FALSE(m.statusAtOnce());
  ASSERT_TRUE(Board({"--status-at-once"}, &m, &line, &why)) << why;
  EXPECT_TRUE(m.statusAtOnce());
  ASSERT_TRUE(ApplySetting(m, {"status-at-once", "off"}, &why)) << why;
  EXPECT_FALSE(m.statusAtOnce());
  ASSERT_TRUE(ApplySetting(m, {"status-at-once", "on"}, &why)) << why;
  EXPECT_TRUE(m.statusAtOnce());
  EXPECT_FALSE(ApplySetting(m, {"status-at-once", "on", "now"}, &why));
}

TEST(BoardsimCommandLine, AFlagOrValueItCannotReadIsRefused) {
  const std::vector<std::vector<std::string>> bad = {
      {"--delay", "54"},          // no time
      {"--delay", "zz:100"},      // no command
      {"--delay", "54:soon"},     // no number
      {"--withhold", "154"},      // not a byte
      {"--withhold", "54:0"},     // never
      {"--refuse", "40"},         // no code
      {"--answer", "40:FF:x"},    // no count
      {"--drop", "everything"},   // no such frame
      {"--fault", "9"},           // codes 1 to 5
      {"--reply-delay", "-5"},
      {"--count-delay"},          // no value
      {"--bogus", "1"},
      {"stray"},
  };
  for (const auto& args : bad) {
    SCOPED_TRACE(args[0] + (args.size() > 1 ? " " + args[1] : ""));
    BoardModel m;
    CommandLine line;
    std::string why;
    EXPECT_FALSE(Board(args, &m, &line, &why));
    EXPECT_FALSE(why.empty());
  }
}

// What the program prints when it refuses its flags names the flag and why: a flag it does not
// know is called unknown (with or without a value after it), not one that lacks its value.
TEST(BoardsimCommandLine, ARefusedFlagIsNamedWithItsReason) {
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"--no-such-flag"}, "unknown flag --no-such-flag"},
      {{"--no-such-flag", "1"}, "unknown flag --no-such-flag"},
      {{"--quiet", "--bogus", "3"}, "unknown flag --bogus"},
      {{"--count-delay"}, "--count-delay needs a value"},
      {{"--withhold"}, "--withhold needs a value"},
      {{"--key-every", "soon"}, "cannot read --key-every soon"},
      {{"stray"}, "unknown argument stray"},
  };
  for (const auto& [args, reason] : cases) {
    SCOPED_TRACE(args[0]);
    CommandLine line;
    std::string why;
    EXPECT_FALSE(ParseCommandLine(args, &line, &why));
    EXPECT_EQ(why, reason);
  }
}
