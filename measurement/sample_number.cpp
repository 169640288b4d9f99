#include "measurement/sample_number.h"

#include <cstdio>

#include "core/ado_conn.h"
#include "core/field_read.h"
#include "core/person_row.h"

namespace measurement {

namespace {

// The question about the next number when it has a result; else the count starts with it.
SampleNumberChoice AskIfStored(SampleNumberChoice c, const std::function<bool(uint32_t)>& hasResult) {
  const uint32_t next = c.counter < kLastSampleNo ? c.counter + 1 : kLastSampleNo;
  c.asking = hasResult(next) ? next : 0;
  c.start = c.asking == 0;
  return c;
}

// No count: the counter goes back to where it was.
SampleNumberChoice GiveUp(SampleNumberChoice c, bool noNumberLeft) {
  c.counter -= static_cast<uint32_t>(c.skipped);
  c.skipped = 0;
  c.start = false;
  c.noNumberLeft = noNumberLeft;
  return c;
}

}  // namespace

SampleNumberChoice ChooseSampleNumber(uint32_t counter, bool retestRequested, bool numberEntered,
                                      const std::function<bool(uint32_t)>& hasResult) {
  SampleNumberChoice c;
  c.counter = counter;
  if (retestRequested || numberEntered) return c;
  return AskIfStored(c, hasResult);
}

SampleNumberChoice AnswerSampleNumber(SampleNumberChoice c, ExistingSampleAnswer answer,
                                      const std::function<bool(uint32_t)>& hasResult) {
  const uint32_t asked = c.asking;
  if (asked == 0) return c;  // nothing was asked
  c.asking = 0;
  switch (answer) {
    case ExistingSampleAnswer::Skip:
      // No number above the highest: no count rather than one whose result is lost.
      if (asked == kLastSampleNo) return GiveUp(c, true);
      ++c.counter;
      ++c.skipped;
      return AskIfStored(c, hasResult);
    case ExistingSampleAnswer::Overwrite:
      c.start = true;
      return c;
    case ExistingSampleAnswer::Cancel:
      break;
  }
  return GiveUp(c, false);
}

bool SampleHasResult(CADOConn& conn, uint32_t sampleNo, const std::string& testDate) {
  RecordsetPtr& rs = conn.OpenRecordset(SelectPersonSql(std::to_string(sampleNo), testDate));
  std::string wbc;
  const bool has = conn.RecordsetOpen() && HasRows(*rs) && ReadField(*rs, "WBC", wbc);
  conn.CloseRecordset();
  return has;
}

std::string ExistingSampleQuestion(uint32_t sampleNo) {
  char text[160];
  std::snprintf(text, sizeof text, "Sample %u existed, if retest, new result will cover previous result,skip?",
                sampleNo);
  return text;
}

}  // namespace measurement
