/*
 * Runs the send screen's walks. DispatchSend checks that the chosen link can be used and picks one
 * of four walks by link kind (0 serial, 1 network) and data kind. Network walks send one HL7
 * message per selected item through SendLisMessage and stop at the first item not delivered; for
 * all stored data they hand the work to SendStoredSamples or SendStoredQcRuns. Serial walks build
 * checksummed text records, queue them on the port, and close each pass with kTransferFinish;
 * samples get a second pass of histograms recomputed from the raw files. Every walk that gets
 * going opens with Begin and closes with End, which restores the buttons and sets the status from
 * RunOutcome.
 */
#include "lis/send_runs.h"

#include <cstring>

#include "analyzer/serial_port.h"
#include "controls/grid/grid_ctrl.h"
#include "core/ado_conn.h"
#include "core/field_read.h"
#include "core/lis_link_state.h"
#include "core/param_order.h"
#include "core/sys_log.h"
#include "lis/hl7_messages.h"
#include "lis/send_texts.h"
#include "lis/stored_items.h"
#include "lis/stored_send.h"
#include "lis/text_cut.h"
#include "lis/text_records.h"
#include "measurement/raw_files.h"
#include "measurement/zentil_call.h"
#include "platform/sys/clock.h"
#include "platform/sys/program_dir.h"

namespace lis {
namespace {

// Waits of zero or less are skipped, so a WalkPauseMs of 0 sends items back to back.
void Pause(int ms) {
  if (ms > 0) sys::Clock::SleepMs(ms);
}

// Send is disabled for the length of the walk, and Exit is left as the caller set it: DispatchSend
// disables it for samples. upper is the progress bar's maximum.
void Begin(const SendContext& c, int upper) {
  c.panel->EnableSend(false);
  c.panel->SetProgressRange(upper);
  c.panel->SetProgress(0);
  c.panel->SetStatus(LisText(SendText::Sending, c.language));
}

// Example: with notComputed {"12", "15"}, the text is the NotComputedLeftOut text followed by "12,
// 15".
std::string NotComputedText(const RunOutcome& o, int language) {
  std::string text = LisText(SendText::NotComputedLeftOut, language);
  for (size_t i = 0; i < o.notComputed.size(); ++i) text += (i ? ", " : "") + o.notComputed[i];
  return text;
}

// Rows of counts not computed yet were left out of the walk: the operator is told which (a
// warning box, and the status at the end) and the system log keeps it.
void NoteNotComputed(const SendContext& c, const RunOutcome& o) {
  if (o.notComputed.empty()) return;
  const std::string text = NotComputedText(o, c.language);
  c.panel->Message(text, 2);
  WriteSysLog(*c.conn, LisText(SendText::LogEvent, c.language), text);
}

// The end of every walk: Send and Exit back, and the status says how it went: "Finished" only
// when everything went out.
void End(const SendContext& c, RunOutcome& o) {
  NoteNotComputed(c, o);
  c.panel->EnableSend(true);
  c.panel->EnableExit(true);
  c.panel->SetSendCaption(LisText(SendText::SendAgain, c.language));
  if (o.finished) {
    c.panel->SetStatus(LisText(SendText::Finished, c.language));
    return;
  }
  // Later checks override earlier ones. The outcome's own text comes first; the LinkLost text
  // replaces it when the link was down or lost; then the serial item that could not be queued;
  // then, if still empty, the not-computed list; and finally Stopped.
  std::string why = SendOutcomeText(o.last, c.language);
  if (o.last.outcome == SendOutcome::NotConnected || o.last.outcome == SendOutcome::LinkLost)
    why = LisText(SendText::LinkLost, c.language);
  if (!o.notSent.empty()) why = LisText(SendText::NotTakenFrom, c.language) + o.notSent;
  if (why.empty() && !o.notComputed.empty()) why = NotComputedText(o, c.language);
  if (why.empty()) why = LisText(SendText::Stopped, c.language);
  c.panel->SetStatus(why);
}

// A null grid, or a selected range the grid does not call valid, counts as no selection.
bool HasSelection(const SendContext& c) { return c.grid && c.grid->IsValidRange(c.grid->GetSelectedCellRange()); }

// Sends one message of a walk and says whether the walk goes on.
bool Exchange(const SendContext& c, const LisMessage& m, RunOutcome& o) {
  // Each message waits up to ReplyWaitMs for its acknowledgement before the walk moves on. The
  // result is kept in o.last so End can report it.
  o.last = SendLisMessage(m, ReplyWaitMs());
  if (o.last.delivered()) {
    ++o.sent;
    return true;
  }
  // Only a timeout gets its own error box here. Every other failure is reported through the status
  // that End sets.
  if (o.last.outcome == SendOutcome::NoReply) c.panel->Message(LisText(SendText::Timeout, c.language), 3);
  return false;
}

}  // namespace

// Maps a stored blood-type text to the BloodType key read from CalibrationCoef: 1 for peripheral,
// 2 for pre-diluted, in any of the five languages. Any other text, empty included, gives 0.
int BloodTypeCode(const std::string& t) {
  static const char* const peripheral[] = {"抗凝末梢血", "Peripheral blood", "Sangre periferica", "Sang peripherique",
                                           "Капілярна кров"};
  static const char* const prediluted[] = {"预稀释末梢血", "Pre-diluted blood", "Sangre Pre-diluida", "Sang pre dilue",
                                           "Передрозвед. кап. кров"};
  for (const char* p : peripheral)
    if (t == p) return 1;
  for (const char* p : prediluted)
    if (t == p) return 2;
  return 0;
}

RunOutcome SendSamplesNetwork(const SendContext& c) {
  RunOutcome o;
  UnitTable units;
  if (c.scope == 0) {
    if (!HasSelection(c)) {
      c.panel->Message(LisText(SendText::NoDataSelected, c.language), 1);
      c.panel->EnableExit(true);
      return o;
    }
    const std::vector<int> cols = c.grid->GetSortedPickedColumns();
    o.items = static_cast<int>(cols.size());
    Begin(c, o.items);
    int done = 0;
    bool stopped = false;
    for (int col : cols) {
      const std::string no = c.grid->GetItemText(0, col);
      if (no.empty()) {
        // Example: if columns 1 and 2 went out and column 3 has an empty number, items becomes 2.
        // The walk can then still count as finished.
        o.items = o.sent;  // an empty sample number ends the list: what came before went out
        break;
      }
      // A column whose first value row is empty has no result. It is taken out of items and still
      // advances the progress bar.
      if (c.grid->GetItemText(3, col).empty()) {
        --o.items;
        c.panel->SetProgress(++done);
        continue;
      }
      SampleProfileRecord p;
      SampleResultTexts t;
      p.sampleNo = CutChars(no, 50);
      // The row is found by sample number and test date. When there is no row, the message still
      // goes out with the grid's values and the unit table's current units.
      RecordsetPtr& rs = c.conn->OpenRecordset(PersonKeySql(no, c.grid->GetItemText(1, col)));
      bool kept = false;
      if (c.conn->RecordsetOpen() && HasRows(*rs)) {
        kept = RowKeptForComputation(*rs);
        ProfileFromRow(*rs, c.language, &p);
        UnitsAndRangesFromRow(*rs, units, &t);
      } else {
        ApplyUnits(units, &t);
      }
      c.conn->CloseRecordset();
      // A row holding a count not computed yet is listed, not sent, and the walk moves on to the
      // next column.
      if (kept) {
        o.notComputed.push_back(no);
        c.panel->SetProgress(++done);
        continue;
      }
      std::string cells[20];
      for (int i = 0; i < 20; ++i) cells[i] = c.grid->GetItemText(3 + i, col);
      // The grid shows values in display order. They are put back into store order before each is
      // split into a value and a flag.
      ReorderParamTextsForStore(cells);
      for (int i = 0; i < 20; ++i) SplitResultText(cells[i], &t.values[i], &t.flags[i]);
      if (!Exchange(c, BuildSampleResult(p, t), o)) {
        stopped = true;
        break;
      }
      c.panel->SetProgress(++done);
      Pause(WalkPauseMs());
    }
    // Finished requires that nothing stopped the walk, every counted item was delivered, and no
    // row was left out as not computed.
    o.finished = !stopped && o.sent == o.items && o.notComputed.empty();
  } else {
    std::vector<StoredSampleKey> keys;
    RecordsetPtr& rs = c.conn->OpenRecordset("Select SampleNo, TestDate from Person");
    if (c.conn->RecordsetOpen() && HasRows(*rs)) {
      while (!rs->IsEOF()) {
        StoredSampleKey k;
        ReadField(*rs, "SampleNo", k.sampleNo);
        ReadField(*rs, "TestDate", k.testDate);
        keys.push_back(k);
        if (!rs->MoveNext()) break;
      }
    }
    c.conn->CloseRecordset();
    o.items = static_cast<int>(keys.size());
    Begin(c, o.items);
    // Only done is shown here, because Begin already set the range to the number of keys read from
    // Person.
    BatchResult b = SendStoredSamples(*c.conn, keys, c.language, [&](int done, int) { c.panel->SetProgress(done); });
    o.sent = b.delivered;
    o.last = b.last;
    o.notComputed = b.notComputed;
    o.finished = b.complete();
    // SendStoredSamples has no screen of its own, so the timeout box is shown here.
    if (b.last.outcome == SendOutcome::NoReply) c.panel->Message(LisText(SendText::Timeout, c.language), 3);
  }
  End(c, o);
  return o;
}

RunOutcome SendQcNetwork(const SendContext& c, QcKind kind) {
  RunOutcome o;
  if (c.scope == 0) {
    // Unlike the samples walk, an empty selection returns quietly, with no box and no Begin or
    // End.
    if (!HasSelection(c)) return o;
    const std::vector<int> cols = c.grid->GetSortedPickedColumns();
    o.items = static_cast<int>(cols.size());
    Begin(c, o.items);
    bool stopped = false;
    int done = 0;
    for (int col : cols) {
      QcRun run;
      run.date = c.grid->GetItemText(1, col);
      run.time = c.grid->GetItemText(2, col);
      for (int i = 0; i < 20; ++i) run.values[i] = c.grid->GetItemText(3 + i, col);
      ReorderParamTextsForStore(run.values);
      // Progress moves on before the send, so a run that fails still shows as reached.
      c.panel->SetProgress(++done);
      if (!Exchange(c, BuildQcResultFor(kind, QcRecordFor(kind, c.qcFileNo, run)), o)) {
        stopped = true;
        break;
      }
      Pause(WalkPauseMs());
    }
    o.finished = !stopped;
  } else {
    // The total is not known yet, so Begin starts the range at 0. Each progress report then resets
    // the range to the total the batch reports.
    Begin(c, 0);
    BatchResult b = SendStoredQcRuns(*c.conn, kind, c.qcFileNo, [&](int done, int total) {
      c.panel->SetProgressRange(total);
      c.panel->SetProgress(done);
    });
    o.items = b.total;
    o.sent = b.delivered;
    o.last = b.last;
    o.finished = b.complete();
    if (b.last.outcome == SendOutcome::NoReply) c.panel->Message(LisText(SendText::Timeout, c.language), 3);
  }
  End(c, o);
  return o;
}

namespace {

// One serial sample's pass-2 facts: its key, the blood mode that picks calibration factors, the
// warning text, and four histogram markers.
struct SerialSample {
  std::string sampleNo, testDate;
  int bloodMode = 0;
  std::string warning;
  float markers[4] = {0, 0, 0, 0};  // WMARKER2, WMARKER3, PMARKER1, PMARKER2
  bool hasRow = false;
  bool kept = false;  // the row holds a count not computed yet
};

// Reads the current Person row into the record fields and the pass-2 facts.
void ReadSerialRow(db::Recordset& rs, int language, UnitTable& units, SampleRecordFields& f, SerialSample& s) {
  ReadField(rs, "TestDate", f.testDate);
  ReadField(rs, "TestTime", f.testTime);
  ReadField(rs, "Name", f.name);
  ReadField(rs, "Sex", f.sex);
  uint8_t age = 0;
  ReadField(rs, "Age", age);
  f.age = std::to_string(age);
  ReadField(rs, "AgeUnit", f.ageUnit);
  f.ageUnit = SerialAgeUnit(f.ageUnit, language);
  std::string blood;
  // Without a BloodType field the whole-blood text is sent, and the blood mode stays 0.
  if (ReadField(rs, "BloodType", blood)) {
    f.sampleType = blood;
    s.bloodMode = BloodTypeCode(blood);
  } else {
    f.sampleType = WholeBloodText(language);
  }
  std::string group;
  f.group = ReadField(rs, "ReferValue", group) ? group : GeneralGroupText(language);
  ReadField(rs, "MedicalNo", f.medicalNo);
  ReadField(rs, "BedNo", f.bedNo);
  ReadField(rs, "Dept", f.dept);
  ReadField(rs, "Sender", f.sender);
  ReadField(rs, "Scrutator", f.scrutator);
  ReadField(rs, "Checker", f.checker);
  ReadField(rs, "Warning", s.warning);
  const char* markers[4] = {"WMARKER2", "WMARKER3", "PMARKER1", "PMARKER2"};
  for (int i = 0; i < 4; ++i) ReadField(rs, markers[i], s.markers[i]);
  // The unit table is shared across the walk. A later sample with no row reuses the units of the
  // last row read.
  units.TakeFrom(rs);
  for (int i = 0; i < 20; ++i) f.units[i] = units.units[i];
  s.hasRow = true;
  s.kept = RowKeptForComputation(rs);
}

// Pass 2 of one sample: its histograms recomputed from the raw data, three "W," and one "M,".
bool SendHistograms(const SendContext& c, const SerialSample& s, uint8_t wbcTime) {
  measurement::HistogramBuffers h;
  const std::string folder = sys::ProgramFile("");
  // On the screen's thread: a change of the raw files under way is waited for a few seconds
  // only; then the sample is not sent (never taken for one without raw data), nor when the raw
  // files cannot be read.
  switch (measurement::ReadTestDataRecordWithin(folder, measurement::TestDataKey(s.testDate, s.sampleNo), &h,
                                                analyzer::kRawScreenWaitMs)) {
    case measurement::TestDataRead::Found: break;
    // Missing raw data means no histograms to send. It counts as success, and the walk goes on to
    // the next sample.
    case measurement::TestDataRead::Missing: return true;
    case measurement::TestDataRead::Busy:
    case measurement::TestDataRead::Unreadable: return false;
  }
  measurement::CountInputs in;
  in.wbcTimeTenths = wbcTime;
  {
    // Each factor is 1.0 until its column is read. With no row for the blood mode, in.calibration
    // keeps the value CountInputs starts with.
    RecordsetPtr& rs = c.conn->OpenRecordset("Select * from CalibrationCoef where BloodType=" + std::to_string(s.bloodMode));
    if (c.conn->RecordsetOpen() && HasRows(*rs)) {
      float f[20];
      for (int i = 0; i < 20; ++i) {
        f[i] = 1.0f;
        ReadField(*rs, i + 1, f[i]);
      }
      ReorderParamsForDisplay(f);
      std::memcpy(in.calibration, f, sizeof f);
    }
    c.conn->CloseRecordset();
  }
  static AlgorithmInput input;
  static AlgorithmResult result;
  measurement::FillAlgorithmInput(input, in, h);
  // result is static, so it is zeroed before each call; otherwise the previous sample's curves
  // would stay in it.
  std::memset(&result, 0, sizeof result);
  measurement::CallAlgorithmMain(result, input);
  // Line indices become histogram positions. For example, WbcLines[3] = 63 gives (63 + 1) × 1.5625
  // = 100, and RbcUpper = 127 gives 128 × 0.9765625 = 125.
  const float wbcLine4 = (result.WbcLines[3] + 1) * 1.5625f;
  const float rbcLine2 = (result.RbcUpper + 1) * 0.9765625f;
  bool ok = true;
  Pause(200);
  // ok && short-circuits, so after the first record that fails to queue none of the later ones are
  // built or queued.
  ok = ok && QueueRecord(*c.port, HistogramRecord(s.sampleNo, s.testDate, 1, {15.0f, s.markers[0], s.markers[1], wbcLine4},
                                                  result.WbcCurve, 256).WithChecksum(c.language));
  Pause(200);
  ok = ok && QueueRecord(*c.port, HistogramRecord(s.sampleNo, s.testDate, 2, {25.0f, rbcLine2}, result.RbcCurve, 256)
                                      .WithChecksum(c.language));
  Pause(200);
  ok = ok && QueueRecord(*c.port, HistogramRecord(s.sampleNo, s.testDate, 3, {s.markers[2], s.markers[3]}, result.PltCurve, 128)
                                      .WithChecksum(c.language));
  Pause(100);
  ok = ok && QueueRecord(*c.port, WarningRecord(s.warning).Plain(c.language));
  Pause(100);
  return ok;
}

}  // namespace

RunOutcome SendSamplesSerial(const SendContext& c) {
  RunOutcome o;
  // Without a selection, the selected-scope walk stops before anything is read. Exit is enabled
  // again because DispatchSend had disabled it.
  if (c.scope == 0 && !HasSelection(c)) {
    c.panel->Message(LisText(SendText::NoDataSelected, c.language), 1);
    c.panel->EnableExit(true);
    return o;
  }
  // The histograms are recomputed by the algorithm library: without it nothing is sent.
  if (CallZentilEntry(measurement::ZentilLibraryPath(), "AlgorithmMain", [](void*) {}) ==
      ZentilCallStatus::LibraryMissing) {
    c.panel->Message(LisText(SendText::LoadZentilFailed, c.language), 3);
    c.panel->EnableExit(true);
    o.last.outcome = SendOutcome::SendFailed;
    return o;
  }
  // 50 is kept when EngineeringAdjust has no row or no WBCTIME field.
  uint8_t wbcTime = 50;
  {
    RecordsetPtr& rs = c.conn->OpenRecordset("Select * from EngineeringAdjust");
    if (c.conn->RecordsetOpen() && HasRows(*rs)) ReadField(*rs, "WBCTIME", wbcTime);
    c.conn->CloseRecordset();
  }
  // The samples, each with its "R," record built and its pass-2 facts.
  std::vector<std::pair<std::string, SerialSample>> samples;
  UnitTable units;
  if (c.scope == 0) {
    for (int col : c.grid->GetSortedPickedColumns()) {
      SampleRecordFields f;
      SerialSample s;
      f.sampleNo = s.sampleNo = c.grid->GetItemText(0, col);
      // An empty sample number ends the list. An empty first value skips just that column, which
      // is then not counted in items.
      if (f.sampleNo.empty()) break;
      if (c.grid->GetItemText(3, col).empty()) continue;
      s.testDate = c.grid->GetItemText(1, col);
      RecordsetPtr& rs = c.conn->OpenRecordset(PersonKeySql(s.sampleNo, s.testDate));
      if (c.conn->RecordsetOpen() && HasRows(*rs)) ReadSerialRow(*rs, c.language, units, f, s);
      else for (int i = 0; i < 20; ++i) f.units[i] = units.units[i];
      c.conn->CloseRecordset();
      // The grid's test date replaces the date read from the row, so the histogram pass looks up
      // the raw data under the date shown.
      f.testDate = s.testDate;
      if (s.kept) {
        o.notComputed.push_back(s.sampleNo);
        continue;
      }
      std::string cells[20];
      for (int i = 0; i < 20; ++i) cells[i] = c.grid->GetItemText(3 + i, col);
      ReorderParamTextsForStore(cells);
      for (int i = 0; i < 20; ++i) f.values[i] = CleanResultText(cells[i]);
      samples.emplace_back(SampleRecord(f).WithChecksum(c.language), s);
    }
  } else {
    RecordsetPtr& rs = c.conn->OpenRecordset("Select * from Person");
    if (c.conn->RecordsetOpen() && HasRows(*rs)) {
      while (!rs->IsEOF()) {
        SampleRecordFields f;
        SerialSample s;
        ReadField(*rs, "SampleNo", s.sampleNo);
        f.sampleNo = s.sampleNo;
        ReadSerialRow(*rs, c.language, units, f, s);
        s.testDate = f.testDate;
        bool complete = true;
        for (int i = 0; i < 20; ++i) {
          std::string v;
          // A stored row with any parameter column that cannot be read is left out quietly. It is
          // neither sent nor listed as not computed.
          if (!ReadField(*rs, kParamColumns[i], v)) complete = false;
          f.values[i] = CleanResultText(v);
        }
        if (complete && s.kept) o.notComputed.push_back(s.sampleNo);
        else if (complete) samples.emplace_back(SampleRecord(f).WithChecksum(c.language), s);
        if (!rs->MoveNext()) break;
      }
    }
    c.conn->CloseRecordset();
  }
  o.items = static_cast<int>(samples.size());
  // Each sample takes two progress steps: one for its "R," record and one for its histograms.
  Begin(c, 2 * o.items);
  int progress = 0;
  bool ok = true;
  for (auto& [record, s] : samples) {
    if (!(ok = QueueRecord(*c.port, record))) {
      o.notSent = s.sampleNo + " " + s.testDate;
      break;
    }
    c.panel->SetProgress(++progress);
    Pause(50);
  }
  if (ok && !(ok = QueueRecord(*c.port, kTransferFinish))) o.notSent = kTransferFinish;
  for (auto& [record, s] : samples) {
    if (!ok) break;
    if (!(ok = SendHistograms(c, s, wbcTime))) o.notSent = s.sampleNo + " " + s.testDate;
    c.panel->SetProgress(++progress);
  }
  if (ok && !(ok = QueueRecord(*c.port, kTransferFinish))) o.notSent = kTransferFinish;
  // The serial walk counts sent as all or nothing: every sample if the last finish record went
  // out, otherwise 0.
  o.sent = ok ? o.items : 0;
  o.finished = ok && o.notComputed.empty();
  o.last.outcome = ok ? SendOutcome::Sent : SendOutcome::SendFailed;
  End(c, o);
  return o;
}

RunOutcome SendQcSerial(const SendContext& c, QcKind kind) {
  RunOutcome o;
  // The record prefix follows the QC kind. X-B runs carry no file field, because fileField is null
  // for them.
  const char* prefix = kind == QcKind::LeveyJennings ? "LJR" : kind == QcKind::XB ? "XBR" : "XRR";
  const std::string file = std::to_string(c.qcFileNo);
  const std::string* fileField = kind == QcKind::XB ? nullptr : &file;
  std::vector<std::string> records, labels;
  if (c.scope == 0) {
    if (!HasSelection(c)) return o;
    for (int col : c.grid->GetSortedPickedColumns()) {
      std::string values[20];
      for (int i = 0; i < 20; ++i) values[i] = c.grid->GetItemText(3 + i, col);
      ReorderParamTextsForStore(values);
      records.push_back(QcRunRecord(prefix, fileField, c.grid->GetItemText(1, col), c.grid->GetItemText(2, col), values)
                            .WithChecksum(c.language));
      labels.push_back(c.grid->GetItemText(1, col) + " " + c.grid->GetItemText(2, col));
    }
  } else {
    for (const QcRun& run : ReadStoredQcRuns(*c.conn, kind, c.qcFileNo, true)) {
      records.push_back(QcRunRecord(prefix, fileField, run.date, run.time, run.values).WithChecksum(c.language));
      labels.push_back(run.date + " " + run.time);
    }
  }
  o.items = static_cast<int>(records.size());
  Begin(c, o.items);
  bool ok = true;
  for (size_t i = 0; i < records.size(); ++i) {
    if (!(ok = QueueRecord(*c.port, records[i]))) {
      o.notSent = labels[i];
      break;
    }
    c.panel->SetProgress(++o.sent);
    Pause(100);
  }
  // Only the selected-scope L-J walk waits an extra 200 ms before its finish record.
  if (ok && c.scope == 0 && kind == QcKind::LeveyJennings) Pause(200);
  if (ok && !(ok = QueueRecord(*c.port, kTransferFinish))) o.notSent = kTransferFinish;
  o.finished = ok;
  if (!ok) o.last.outcome = SendOutcome::SendFailed;
  End(c, o);
  return o;
}

bool DispatchSend(const SendContext& c, SendDataKind kind, int linkKind, bool portOpen, RunOutcome* outcome) {
  // Link kind 0 (serial) needs an open port, and 1 (network) needs LisConnected to be 1. Any other
  // kind returns false with no message.
  if (linkKind == 0) {
    if (!portOpen || c.port == nullptr) {
      // In language 0 the box carries a warning icon; in the other languages it is plain.
      c.panel->Message(LisText(SendText::PortNotOpen, c.language), c.language == 0 ? 2 : 0);
      return false;
    }
  } else if (linkKind == 1) {
    if (LisLinkState.LisConnected.load() != 1) {
      c.panel->Message(LisText(SendText::NotConnected, c.language), 0);
      return false;
    }
  } else {
    return false;
  }
  // Exit stays disabled through a samples walk and is enabled again by End. The samples walks'
  // early returns enable it again themselves.
  if (kind == SendDataKind::Samples) c.panel->EnableExit(false);
  RunOutcome o;
  // Any kind other than L-J or X-B maps to X-R. For Samples the value is computed but not used.
  const QcKind qc = kind == SendDataKind::LjQc ? QcKind::LeveyJennings : kind == SendDataKind::XbQc ? QcKind::XB : QcKind::XR;
  if (linkKind == 0) o = kind == SendDataKind::Samples ? SendSamplesSerial(c) : SendQcSerial(c, qc);
  else o = kind == SendDataKind::Samples ? SendSamplesNetwork(c) : SendQcNetwork(c, qc);
  // The outcome is written only when a walk ran. The early false returns leave the caller's copy
  // as it was.
  if (outcome) *outcome = o;
  return true;
}

}  // namespace lis
