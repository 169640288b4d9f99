/*
 * Sends stored patient samples and stored QC runs to the LIS, one message at a time, each waiting
 * up to the reply limit for its acknowledgement. Both walks stop at the first message that is not
 * delivered and keep its result in BatchResult::last. They pause for the walk pause after each
 * item and report progress after it. The pause and reply limit are process-wide atomics, so a test
 * or benchmark can change them while another thread reads them.
 */
#include "lis/stored_send.h"

#include <atomic>

#include "core/ado_conn.h"
#include "core/field_read.h"
#include "core/value_format.h"
#include "lis/hl7_messages.h"
#include "lis/stored_items.h"
#include "lis/text_cut.h"
#include "measurement/screen/sample_test_store.h"
#include "platform/sys/clock.h"

namespace lis {
namespace {
std::atomic<int> g_pauseMs{50};
std::atomic<int> g_replyWaitMs{10000};
}

// Zero or a negative value restores the 10000 ms default rather than allowing no wait.
void SetReplyWaitMs(int ms) { g_replyWaitMs = ms > 0 ? ms : 10000; }
int ReplyWaitMs() { return g_replyWaitMs.load(); }

// A negative pause is clamped to 0, which turns the sleep off.
void SetWalkPauseMs(int ms) { g_pauseMs = ms < 0 ? 0 : ms; }
int WalkPauseMs() { return g_pauseMs.load(); }

// X-B records leave identity1 at its default, since that kind has no file number; the run time is
// cut to 20 characters and each value to 15.
QcMessageRecord QcRecordFor(QcKind kind, int qcFileNo, const QcRun& run) {
  QcMessageRecord r;
  if (kind != QcKind::XB) r.identity1 = std::to_string(qcFileNo);
  r.runTime = CutChars(run.date + " " + run.time, 20);
  for (int i = 0; i < 20; ++i) r.results[i] = CutChars(run.values[i], 15);
  return r;
}

std::string QcAllSql(QcKind kind, int qcFileNo) {
  switch (kind) {
    case QcKind::LeveyJennings: return "Select * from LJQCRunResult where QcFileNo = " + std::to_string(qcFileNo);
    case QcKind::XB: return "Select * from XBQCRunResult";
    case QcKind::XR: return "select * from XRQCRunResult where QcFileNo = " + std::to_string(qcFileNo);
  }
  return std::string();
}

// Each value is seeded with -1 before its read, then converted from the run's own stored units to
// the current screen units in `now`. The walk also stops if MoveNext fails, and the recordset is
// closed whether or not it had rows.
std::vector<QcRun> ReadStoredQcRuns(CADOConn& conn, QcKind kind, int qcFileNo, bool serial) {
  std::string now[20];
  measurement::LoadScreenUnitTexts(conn, now);
  std::vector<QcRun> runs;
  RecordsetPtr& rs = conn.OpenRecordset(QcAllSql(kind, qcFileNo));
  if (conn.RecordsetOpen() && HasRows(*rs)) {
    while (!rs->IsEOF()) {
      QcRun run;
      ReadField(*rs, "TestDate", run.date);
      ReadField(*rs, "TestTime", run.time);
      double values[20];
      std::string units[7];
      for (int i = 0; i < 20; ++i) {
        values[i] = -1;
        ReadField(*rs, kParamColumns[i], values[i]);
      }
      for (int k = 0; k < 7; ++k) ReadField(*rs, kStoredUnitColumns[k], units[k]);
      StoredValuesInUnits(values, units, now);
      for (int i = 0; i < 20; ++i) run.values[i] = QcValueText(values[i], serial);
      runs.push_back(run);
      if (!rs->MoveNext()) break;
    }
  }
  conn.CloseRecordset();
  return runs;
}

LisMessage BuildQcResultFor(QcKind kind, const QcMessageRecord& r) {
  switch (kind) {
    case QcKind::LeveyJennings: return BuildLjQcResultMessage(r);
    case QcKind::XB: return BuildXbQcResultMessage(r);
    case QcKind::XR: return BuildXrQcResultMessage(r);
  }
  return LisMessage{};
}

// A key whose row is missing is counted in skipped. A row still kept for computation goes to
// notComputed by its sample number and is not sent. The recordset is closed before the send so the
// connection is free during the wait. A failed send breaks out before `done` is incremented, so
// progress never counts the failing item, while skipped and not-computed items are counted and
// followed by the pause.
BatchResult SendStoredSamples(CADOConn& conn, const std::vector<StoredSampleKey>& keys, int language,
                              const SendProgress& progress) {
  BatchResult b;
  b.total = static_cast<int>(keys.size());
  UnitTable units;
  int done = 0;
  for (const StoredSampleKey& k : keys) {
    SampleProfileRecord p;
    SampleResultTexts t;
    RecordsetPtr& rs = conn.OpenRecordset(PersonKeySql(k.sampleNo, k.testDate));
    const bool found = conn.RecordsetOpen() && HasRows(*rs);
    const bool kept = found && RowKeptForComputation(*rs);
    if (found && !kept) {
      ProfileFromRow(*rs, language, &p);
      TextsFromRow(*rs, units, &t);
    }
    conn.CloseRecordset();
    if (!found) {
      ++b.skipped;
    } else if (kept) {
      b.notComputed.push_back(k.sampleNo);
    } else {
      b.last = SendLisMessage(BuildSampleResult(p, t), ReplyWaitMs());
      if (!b.last.delivered()) break;
      ++b.delivered;
    }
    ++done;
    if (progress) progress(done, b.total);
    if (WalkPauseMs() > 0) sys::Clock::SleepMs(WalkPauseMs());
  }
  return b;
}

BatchResult SendStoredQcRuns(CADOConn& conn, QcKind kind, int qcFileNo, const SendProgress& progress) {
  BatchResult b;
  // The runs are read with serial set to false, so their value texts take the network form.
  const std::vector<QcRun> runs = ReadStoredQcRuns(conn, kind, qcFileNo, false);
  b.total = static_cast<int>(runs.size());
  int done = 0;
  for (const QcRun& run : runs) {
    b.last = SendLisMessage(BuildQcResultFor(kind, QcRecordFor(kind, qcFileNo, run)), ReplyWaitMs());
    // As in the sample walk, the failing run is neither counted as delivered nor reported to
    // progress.
    if (!b.last.delivered()) break;
    ++b.delivered;
    ++done;
    if (progress) progress(done, b.total);
    if (WalkPauseMs() > 0) sys::Clock::SleepMs(WalkPauseMs());
  }
  return b;
}

}  // namespace lis
