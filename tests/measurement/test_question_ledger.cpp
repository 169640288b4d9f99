// The ledger of questions in flight: which question a frame from the board answers, and what is
// forgotten then, for a board that answers in turn (a status question possibly at once).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "analyzer/frame.h"
#include "analyzer/frame_collector.h"
#include "measurement/question_ledger.h"

using namespace measurement;

namespace {

// A frame from the board as the cycle's collector hands it out.
struct Received {
  // The bytes are kept beside the collector and the frame that the collector made from them.
  std::vector<uint8_t> bytes;
  analyzer::FullCollector collector;
  analyzer::CollectedFrame frame;
  // Every byte is fed in order, but only the result of feeding the last one is kept. The bytes
  // should therefore end exactly where one whole frame ends. An empty vector leaves the frame as
  // it was default-built.
  explicit Received(std::vector<uint8_t> b) : bytes(std::move(b)) {
    for (uint8_t x : bytes) frame = collector.Feed(x);
  }
};

// The status defaults to 0, and the last argument of the builder is always 0 here. For example,
// Command(0xAA, 0x01, 0xFF) is the start acknowledgement used below.
std::vector<uint8_t> Command(uint8_t cls, uint8_t command, uint8_t status = 0) {
  const analyzer::CommandFrame f = analyzer::BuildCommandFrame(cls, command, status, 0);
  return std::vector<uint8_t>(f.begin(), f.end());
}

// Echo and alsoAck default to empty signs. Only the 5A 01 questions below set them, to name the
// frames that may answer them.
Question Make(uint8_t cls, uint8_t command, int64_t at, FrameSign echo = {}, FrameSign alsoAck = {}) {
  Question q;
  q.cls = cls;
  q.command = command;
  q.askedMs = at;
  q.echo = echo;
  q.alsoAck = alsoAck;
  return q;
}

// This takes the sign of the frame the bytes form, as the collector hands it out. It is used to
// tell a 5A 01 question which frame was the board's last.
FrameSign KindOf(const std::vector<uint8_t>& bytes) { return SignOf(Received(bytes).frame); }

// "AA 01" for the question a frame answered, "-" for none.
std::string Answer(QuestionLedger& l, const std::vector<uint8_t>& bytes) {
  Received r(bytes);
  // An empty result means no question in the ledger took the frame.
  const auto q = l.Answer(r.frame);
  if (!q) return "-";
  char b[16];
  // The answered question's class and command are printed as two-digit hex, for example 0xBB and
  // 0x04 give "BB 04". The 16-byte buffer holds those five characters and the terminator.
  std::snprintf(b, sizeof b, "%02X %02X", q->cls, q->command);
  return b;
}

}  // namespace

TEST(QuestionLedger, EachFrameAnswersTheOldestQuestionItCanAnswer) {
  const std::vector<uint8_t> startAck = Command(0xAA, 0x01, 0xFF), resetAck = Command(0xAA, 0xFF, 0xFF);
  const std::vector<uint8_t> temperature = Command(0xCC, 0x80, 0x01), key = Command(0xCC, 0xFF);
  const std::vector<uint8_t> header = analyzer::BuildRunHeader(3000, 2000);
  const std::vector<uint8_t> wbc = analyzer::BuildHistogramFrame(analyzer::ChannelWbc, std::vector<uint16_t>(256, 3));
  {
    SCOPED_TRACE("operation, data and temperature, each by its own answer; a key report answers nothing");
    QuestionLedger l;
    l.Ask(Make(0xAA, 0x01, 0));
    l.Ask(Make(0xBB, 0x04, 0));
    l.Ask(Make(0xBB, 0x01, 0));
    l.Ask(Make(0xCC, 0x80, 0));
    EXPECT_EQ(Answer(l, key), "-");
    EXPECT_EQ(Answer(l, startAck), "AA 01");
    // AA 00 acknowledged finds no AA 00 question, and the AA 01 question was already answered.
    EXPECT_EQ(Answer(l, Command(0xAA, 0x00, 0xFF)), "-");  // a next count nobody asked for
    EXPECT_EQ(Answer(l, header), "BB 04");
    EXPECT_EQ(Answer(l, wbc), "BB 01");
    EXPECT_EQ(Answer(l, temperature), "CC 80");
    EXPECT_EQ(l.size(), 0u);
  }
  {
    SCOPED_TRACE("a refusal (DD and the command's code) answers its own AA question, not another's");
    QuestionLedger l;
    l.Ask(Make(0xAA, 0x40, 0));
    l.Ask(Make(0xAA, 0x90, 1));
    // A refusal of 0x54 matches neither AA 40 nor AA 90, so both questions stay.
    EXPECT_EQ(Answer(l, Command(0xDD, 0x54)), "-");
    EXPECT_EQ(Answer(l, Command(0xDD, 0x40)), "AA 40");
    EXPECT_EQ(l.size(), 1u);
    EXPECT_EQ(Answer(l, Command(0xAA, 0x90, 0xFF)), "AA 90");
    EXPECT_EQ(l.size(), 0u);
  }
  {
    SCOPED_TRACE("an answer forgets what was asked before it and is still out; a status answer does not");
    QuestionLedger l;
    l.Ask(Make(0xAA, 0x01, 0));  // its acknowledgement still to come
    l.Ask(Make(0xCC, 0x80, 1));
    l.Ask(Make(0xAA, 0xFF, 2));
    EXPECT_EQ(Answer(l, temperature), "CC 80");  // at once, ahead of the start's acknowledgement
    // Two questions are left, AA 01 and AA FF: the status answer removed only its own question.
    EXPECT_EQ(l.size(), 2u);
    EXPECT_EQ(Answer(l, resetAck), "AA FF");  // in turn: the start's acknowledgement is lost
    EXPECT_EQ(l.size(), 0u);
    EXPECT_EQ(Answer(l, startAck), "-");
  }
  {
    SCOPED_TRACE("the same question twice: the first answer is the first's, the second the second's");
    QuestionLedger l;
    l.Ask(Make(0xAA, 0xFF, 0));
    l.Ask(Make(0xAA, 0xFF, 7000));
    EXPECT_EQ(Answer(l, resetAck), "AA FF");
    EXPECT_EQ(Answer(l, resetAck), "AA FF");
    EXPECT_EQ(Answer(l, resetAck), "-");
  }
  {
    SCOPED_TRACE("5A 01: the board's last frame, or the acknowledgement asked about, or anything when not known");
    QuestionLedger l;
    // The board's last frame was a WBC histogram, and an acknowledgement of AA 00 is also
    // accepted. A key report or a run header matches neither.
    l.Ask(Make(0x5A, 0x01, 0, KindOf(wbc), AckSign(0x00)));
    EXPECT_EQ(Answer(l, key), "-");
    EXPECT_EQ(Answer(l, header), "-");  // the last frame was a WBC histogram
    EXPECT_EQ(Answer(l, Command(0xAA, 0x00, 0xFF)), "5A 01");
    l.Ask(Make(0x5A, 0x01, 0, KindOf(wbc), AckSign(0x00)));
    EXPECT_EQ(Answer(l, wbc), "5A 01");
    // With no signs set, any frame answers, even a key report.
    l.Ask(Make(0x5A, 0x01, 0));
    EXPECT_EQ(Answer(l, key), "5A 01");
  }
}

TEST(QuestionLedger, QuestionsAreForgottenOnlyWhenTheirAnswerCanNoLongerCome) {
  const std::vector<uint8_t> startAck = Command(0xAA, 0x01, 0xFF);
  {
    SCOPED_TRACE("held by a board at work longer than any operation and the reset after it");
    QuestionLedger l;
    l.Ask(Make(0xAA, 0x01, 1000));
    // Asked at 1000, the question is still held at exactly 1000 + kHoldMs and is dropped 1 ms
    // later. Expiry is strictly after the hold.
    l.Expire(1000 + QuestionLedger::kHoldMs);
    EXPECT_EQ(l.size(), 1u);
    l.Expire(1001 + QuestionLedger::kHoldMs);
    EXPECT_EQ(l.size(), 0u);
  }
  {
    SCOPED_TRACE("the board idle after a reset: what was asked before the reset");
    QuestionLedger l;
    l.Ask(Make(0xAA, 0x01, 0));
    l.Ask(Make(0xAA, 0xFF, 1));
    l.Ask(Make(0xAA, 0xFF, 2));
    l.Ask(Make(0xAA, 0x01, 3));
    // This drops everything asked before the last AA FF question (asked at 2): the AA 01 at 0 and
    // the AA FF at 1. The AA FF at 2 and the AA 01 at 3 remain.
    l.ForgetBeforeLast(0xAA, 0xFF);
    EXPECT_EQ(l.size(), 2u);
    EXPECT_EQ(Answer(l, Command(0xAA, 0xFF, 0xFF)), "AA FF");
    EXPECT_EQ(Answer(l, startAck), "AA 01");
    EXPECT_EQ(l.size(), 0u);
  }
}
