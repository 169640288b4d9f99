#include "measurement/question_ledger.h"

#include "analyzer/command_catalogue.h"
#include "analyzer/frame.h"

namespace measurement {

using analyzer::FrameKind;

bool FrameSign::IsKeyReport() const {
  return kind == FrameKind::Command && cls == analyzer::FrameClassStatus && command == analyzer::status::CountKey;
}

FrameSign SignOf(const analyzer::CollectedFrame& f) {
  FrameSign s;
  s.kind = f.kind;
  if (f.kind == FrameKind::Command) {
    s.cls = f.cls();
    s.command = f.command();
  } else if (f.kind == FrameKind::Histogram) {
    s.channel = f.channel();
  }
  return s;
}

FrameSign AckSign(uint8_t command) {
  FrameSign s;
  s.kind = FrameKind::Command;
  s.cls = analyzer::FrameClassCommand;
  s.command = command;
  return s;
}

bool QuestionLedger::Answers(const Question& q, const FrameSign& s) {
  switch (q.cls) {
    case analyzer::FrameClassCommand:
      // Its acknowledgement, or the board's refusal of it (DD command code): a refused command is
      // answered, and the next one's acknowledgement is its own.
      return s == AckSign(q.command) ||
             (s.kind == FrameKind::Command && s.cls == analyzer::FrameClassFault && s.command == q.command);
    case analyzer::FrameClassData:
      if (q.command == analyzer::data::RunHeader) return s.kind == FrameKind::RunHeader;
      return s.kind == FrameKind::Histogram && s.channel == q.command;
    case analyzer::FrameClassStatus:
      return s.kind == FrameKind::Command && s.cls == analyzer::FrameClassStatus && s.command == q.command;
    case analyzer::FrameClassResend:
      return !q.echo.known() || s == q.echo || (q.alsoAck.known() && s == q.alsoAck);
    default:
      return false;
  }
}

void QuestionLedger::Ask(const Question& q) { questions_.push_back(q); }

std::optional<Question> QuestionLedger::Answer(const analyzer::CollectedFrame& f) {
  const FrameSign s = SignOf(f);
  for (auto it = questions_.begin(); it != questions_.end(); ++it) {
    if (!Answers(*it, s)) continue;
    const Question q = *it;
    // The board answers in turn: what was asked before this and is still out will not be
    // answered now. A status answer may have come at once, ahead of the others.
    const bool statusAnswer = q.cls == analyzer::FrameClassStatus;
    if (statusAnswer)
      questions_.erase(it);
    else
      questions_.erase(questions_.begin(), it + 1);
    return q;
  }
  return std::nullopt;
}

void QuestionLedger::Expire(int64_t nowMs) {
  // Kept in the order of asking: the oldest first.
  while (!questions_.empty() && nowMs - questions_.front().askedMs > kHoldMs) questions_.pop_front();
}

void QuestionLedger::ForgetBeforeLast(uint8_t cls, uint8_t command) {
  for (auto it = questions_.end(); it != questions_.begin();) {
    --it;
    if (it->cls == cls && it->command == command) {
      questions_.erase(questions_.begin(), it);
      return;
    }
  }
}

bool QuestionLedger::Out(uint64_t wait, Asked why) const {
  for (const Question& q : questions_)
    if (q.wait == wait && q.why == why) return true;
  return false;
}

}  // namespace measurement
