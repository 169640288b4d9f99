#pragma once
// The questions the count cycle has put to the board and whose answers are still to come: an
// operation's acknowledgement, a data request's frame, the temperature, the board's last frame
// asked for again (5A 01). Every frame the board sends passes through here first: a frame that
// answers a question is that question's, whatever state the cycle is in by then, so an answer
// that comes after its wait was given up, after a reset or after a time-out is known for what it
// is and never taken for a key press, a reset's answer or the end of another wait.
//
// The board answers its questions in turn; only a status question may be answered at once, ahead
// of an operation it works on. A question still out when a later one (not a status question) is
// answered was lost on the line, and one out longer than the board may hold an answer is
// forgotten.
#include <cstdint>
#include <deque>
#include <optional>

#include "analyzer/frame_collector.h"
#include "measurement/count_waits.h"

namespace measurement {

// A frame as an answer is matched: its kind, class and command, and a histogram's channel.
struct FrameSign {
  analyzer::FrameKind kind = analyzer::FrameKind::None;  // None: no frame known
  uint8_t cls = 0, command = 0, channel = 0;
  bool known() const { return kind != analyzer::FrameKind::None; }
  bool IsKeyReport() const;
  bool operator==(const FrameSign&) const = default;
};
FrameSign SignOf(const analyzer::CollectedFrame& f);
// The acknowledgement (or any reply with a status byte) of AA `command`; its refusal (DD
// `command` code) answers the command too.
FrameSign AckSign(uint8_t command);

// Why a question was asked, which says what its answer does.
enum class Asked {
  // The command of one of the cycle's waits (an operation, a data request, the reset): its answer
  // ends that wait while it is open, and changes nothing once it is not.
  Wait,
  // Whether an operation is done (5A 01 for the board's last frame): its answer is the operation's
  // own acknowledgement brought again while the operation is awaited; any other answer (a key
  // report brought again among them) says the board is done and the acknowledgement was lost.
  Probe,
  // A frame that came damaged or broken off, asked for again (5A 01): its answer is that frame,
  // never a key press.
  Resend,
  // The temperature after a test, the board's readiness: its answer is the temperature report.
  Readiness,
};

struct Question {
  uint8_t cls = 0, command = 0;
  Asked why = Asked::Wait;
  uint64_t wait = 0;       // the cycle's wait that asked it (CountCycle's serial of its waits)
  int64_t askedMs = 0;
  // 5A 01: the frame it brings (the board's last frame as the cycle knows it; unknown: any
  // frame), and for a probe the awaited operation's acknowledgement besides.
  FrameSign echo, alsoAck;
};

class QuestionLedger {
 public:
  // The longest the board may hold an answer: behind an operation at its longest, the reset after
  // it asked again and given up, and the answer's own time.
  static constexpr int64_t kHoldMs = kOperationLongestMs + 5 * kProbeRepeatMs;

  void Ask(const Question& q);
  // The question `f` answers, taken off the ledger (the oldest it answers; those asked before it
  // and not answered by then are forgotten, unless it is a status answer, which may have come
  // ahead of them); nothing when it answers none.
  std::optional<Question> Answer(const analyzer::CollectedFrame& f);
  // Forgets the questions asked more than kHoldMs before `nowMs`.
  void Expire(int64_t nowMs);
  // The board is known to be idle: what was asked before the last question of that kind (the
  // reset) will not be answered any more.
  void ForgetBeforeLast(uint8_t cls, uint8_t command);
  // Whether a question of the wait, asked for that reason, is out.
  bool Out(uint64_t wait, Asked why) const;
  size_t size() const { return questions_.size(); }

 private:
  static bool Answers(const Question& q, const FrameSign& s);
  std::deque<Question> questions_;  // in the order of asking
};

}  // namespace measurement
