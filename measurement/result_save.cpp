/*
 * Builds and runs the SQL that stores a sample's result. The Person row is an update when the
 * sample has a row on its date, else an insert. Its delivery row, the removal of a kept earlier
 * record and the day's counter are appended to the same statement text. X-B QC rows are added
 * against a per-run quota, with a trim once the table holds more than 2000 rows. Text goes through
 * Q, which quotes the SqlSafeText result; floats go through G. The LIS send entry and the notice
 * hook are process-wide callbacks under one mutex: each caller copies the hook out under the lock
 * and calls the copy after releasing it.
 */
#include "measurement/result_save.h"

#include <mutex>

#include "analyzer/sequences/shutdown_sequence.h"
#include "core/ado_conn.h"
#include "core/app_settings.h"
#include "core/field_read.h"
#include "core/param_order.h"
#include "core/value_format.h"
#include "core/person_row.h"
#include "core/result_delivery.h"
#include "measurement/kept_inputs.h"
#include "measurement/retest_keep.h"

namespace measurement {
namespace {

// Table order. Callers bring screen-order values into this order (ReorderParamsForStore) before
// these columns are written.
const char* const kValueColumns[20] = {"WBC", "LYMA", "MONA",  "GRAA",  "LYMP", "MONP", "GRAP",
                                       "RBC", "HGB",  "MCHC",  "MCH",   "MCV",  "RDWCV", "RDWSD",
                                       "HCT", "PLT",  "MPV",   "PDW",   "PCT",  "PLCR"};
// Same order as PersonRow::units and the units passed to XbQcInsertSql.
const char* const kUnitColumns[7] = {"WBCUnit", "RBCUnit", "HGBUnit", "MCHCUnit", "HCTUnit", "PLTUnit", "PCTUnit"};

std::string Q(const std::string& s) { return "'" + SqlSafeText(s) + "'"; }
std::string G(float v) { return FormatValue(v, 0, 1); }
// An empty kept-inputs text writes SQL NULL rather than ''.
std::string KeptValue(const std::string& text) { return text.empty() ? std::string("NULL") : Q(text); }

// One mutex guards both hooks, the LIS send entry and the notice.
std::mutex g_mutex;
SendHandOffEntry g_sendEntry;
HandOffNotice g_notice;

}  // namespace

std::string PersonUpdateSql(const PersonRow& r) {
  std::string s = "update Person set TestDate=" + Q(r.testDate) + ",TestTime=" + Q(r.testTime);
  for (int i = 0; i < 20; ++i) s += std::string(",") + kValueColumns[i] + "=" + Q(r.values[i]);
  s += ",Warning=" + Q(r.warning);
  for (int i = 0; i < 7; ++i) s += std::string(",") + kUnitColumns[i] + "=" + Q(r.units[i]);
  s += ",RefText=" + Q(r.refText) + ",BloodType=" + Q(r.bloodType);
  s += ",OriginalWbc=" + G(r.originalWbc) + ",WMARKER2=" + G(r.markers[0]) + ",WMARKER3=" + G(r.markers[1]) +
       ",PMARKER1=" + G(r.markers[2]) + ",PMARKER2=" + G(r.markers[3]);
  if (r.keptInputs) s += std::string(",") + kKeptInputsColumn + "=" + KeptValue(*r.keptInputs);
  if (r.referValueAsRead) s += ",ReferValue=" + (*r.referValueAsRead ? Q(**r.referValueAsRead) : std::string("Null"));
  // The row is matched by sample number and date only, so TestTime is rewritten to this count's
  // time.
  s += " where SampleNo=" + Q(r.sampleNo) + " and TestDate=" + Q(r.testDate);
  return s;
}

std::string PersonInsertSql(const PersonRow& r) {
  std::string cols = "SampleNo,TestDate,TestTime,Name,Sex,Age,AgeUnit,BloodType,ReferValue,MedicalNo,BedNo,Dept,"
                     "Sender,Scrutator,Checker";
  // The update never touches these patient columns, so they are set only here: empty texts, Age 0.
  std::string vals = Q(r.sampleNo) + "," + Q(r.testDate) + "," + Q(r.testTime) + ",'','',0,''," + Q(r.bloodType) +
                     "," + Q(r.referValue) + ",'','','','','',''";
  for (int i = 0; i < 20; ++i) {
    cols += std::string(",") + kValueColumns[i];
    vals += "," + Q(r.values[i]);
  }
  cols += ",Warning";
  vals += "," + Q(r.warning);
  for (int i = 0; i < 7; ++i) {
    cols += std::string(",") + kUnitColumns[i];
    vals += "," + Q(r.units[i]);
  }
  cols += ",RefText,OriginalWbc,WMARKER2,WMARKER3,PMARKER1,PMARKER2";
  vals += "," + Q(r.refText) + "," + G(r.originalWbc) + "," + G(r.markers[0]) + "," + G(r.markers[1]) + "," +
          G(r.markers[2]) + "," + G(r.markers[3]);
  if (r.keptInputs) {
    cols += std::string(",") + kKeptInputsColumn;
    vals += "," + KeptValue(*r.keptInputs);
  }
  return "insert into Person (" + cols + ") values (" + vals + ")";
}

bool SampleExistsToday(CADOConn& conn, const std::string& sampleNo, const std::string& testDate, bool* ok) {
  return PersonRowExists(conn, sampleNo, testDate, ok);
}

SaveStatus SavePersonRow(CADOConn& conn, const PersonRow& row, std::string* error) {
  // Whether the row is there is asked under the writers' lock, with the write: a row another
  // thread stores meanwhile (the patient data the LIS answers for the sample being counted) is
  // then found and updated, never joined by a second row of the sample.
  StoreWriteLock lock(conn);
  // A lock that could not be obtained fails the save before anything is read or written.
  if (!lock.Held()) {
    if (error) *error = conn.LastError();
    return SaveStatus::Failed;
  }
  bool ok = false;
  const bool exists = SampleExistsToday(conn, row.sampleNo, row.testDate, &ok);
  if (!ok) {
    if (error) *error = conn.LastError();
    return SaveStatus::Failed;
  }
  std::string sql = exists ? PersonUpdateSql(row) : PersonInsertSql(row);
  // The follow-on statements are joined with ';' into one SQL text, run by the single Execute
  // below under the same write lock as the existence check.
  if (row.deliveries)
    sql += ";" + DeliveryRowSql(DeliveryKey{row.sampleNo, row.testDate, row.testTime}, row.deliveries->lis,
                                row.deliveries->print);
  if (row.dropsEarlier) sql += ";" + DropEarlierRecordSql(row.sampleNo, row.testDate);
  if (row.counted) sql += ";" + analyzer::SampleCountedSql(row.testDate);
  // Any result other than 1 from Execute counts as a failure. The engine's text is passed back.
  if (conn.Execute(sql) != 1) {
    if (error) *error = conn.LastError();
    return SaveStatus::Failed;
  }
  // Inserted or Updated reports which statement ran, as decided under the lock.
  return exists ? SaveStatus::Updated : SaveStatus::Inserted;
}

// A missing XBQCSet row leaves X-B QC off with SampleNum 0. A failed count leaves resultCount 0.
// addedCount always starts at 0.
XbQcState LoadXbQcState(CADOConn& conn) {
  XbQcState s;
  RecordsetPtr& rs = conn.OpenRecordset("Select * from XBQCSet");
  if (conn.RecordsetOpen() && HasRows(*rs)) {
    int32_t n = 0;
    uint8_t on = 0;
    ReadField(*rs, "SampleNum", n);
    ReadField(*rs, "IsOn", on);
    s.sampleNum = n;
    s.isOn = on == 1;
  }
  conn.CloseRecordset();
  RecordsetPtr& count = conn.OpenRecordset("select count(*) from XBQCRunResult");
  if (conn.RecordsetOpen() && HasRows(*count)) {
    int32_t n = 0;
    ReadField(*count, 0, n);
    s.resultCount = n;
  }
  conn.CloseRecordset();
  return s;
}

// A place is taken even past the quota: with sampleNum 3, the fourth call makes addedCount 4 and
// returns false.
bool TakeXbQcPlace(XbQcState& state) {
  if (!state.isOn) return false;
  state.addedCount += 1;
  return state.addedCount <= state.sampleNum;
}

void GiveBackXbQcPlace(XbQcState& state) {
  // Never goes below 0, and does nothing while X-B QC is off.
  if (state.isOn && state.addedCount > 0) state.addedCount -= 1;
}

bool LoadXbFollowed(CADOConn& conn, uint8_t followed[20]) {
  // Zeroed first, so a failed read leaves every parameter unfollowed. The reorder below runs on
  // those zeros too.
  for (int i = 0; i < 20; ++i) followed[i] = 0;
  RecordsetPtr& rs = conn.OpenRecordset("Select * from XBQCSet");
  const bool ok = conn.RecordsetOpen() && HasRows(*rs);
  if (ok)
    for (int i = 0; i < 20; ++i) ReadField(*rs, 42 + i, followed[i]);
  conn.CloseRecordset();
  ReorderParamBytesForDisplay(followed);
  return ok;
}

std::string XbQcInsertSql(const std::string& date, const std::string& time, const float v[20],
                          const std::string units[7]) {
  std::string cols = "TestDate,TestTime", vals = Q(date) + "," + Q(time);
  for (int i = 0; i < 20; ++i) {
    cols += std::string(",") + kValueColumns[i];
    vals += "," + G(v[i]);
  }
  for (int i = 0; i < 7; ++i) {
    cols += std::string(",") + kUnitColumns[i];
    vals += "," + Q(units[i]);
  }
  return "insert into XBQCRunResult (" + cols + ") values (" + vals + ")";
}

XbQcOutcome AddXbQcRow(CADOConn& conn, XbQcState& state, const float values[20], bool incomplete,
                       const std::string& date, const std::string& time, const std::string units[7]) {
  if (!state.isOn) return XbQcOutcome::Off;
  if (incomplete) return XbQcOutcome::Incomplete;
  uint8_t followed[20];
  LoadXbFollowed(conn, followed);
  float row[20];
  // A parameter that is not followed is stored as -2.0 instead of its value: a followed WBC of 6.5
  // stays 6.5, an unfollowed HGB becomes -2.
  for (int i = 0; i < 20; ++i) row[i] = followed[i] == 1 ? values[i] : -2.0f;
  ReorderParamsForStore(row);
  // The place is taken only once X-B QC is on and the result is complete. A Full outcome still
  // leaves its increment in addedCount.
  if (!TakeXbQcPlace(state)) return XbQcOutcome::Full;
  // The trim runs only when stored plus added rows exceed 2000. With 2000 stored, the first add
  // makes 2001, so one oldest row is deleted before the insert. The trim's Execute must also
  // return 1.
  if (state.resultCount + state.addedCount > 2000 && conn.Execute(kXbQcTrimSql) != 1) return XbQcOutcome::Failed;
  if (conn.Execute(XbQcInsertSql(date, time, row, units)) != 1) return XbQcOutcome::Failed;
  return XbQcOutcome::Added;
}

void SetSendHandOffEntry(SendHandOffEntry entry) {
  std::lock_guard<std::mutex> g(g_mutex);
  // Replaces the installed entry under the lock. A running send keeps the copy it took.
  g_sendEntry = std::move(entry);
}

void SetHandOffNotice(HandOffNotice notice) {
  std::lock_guard<std::mutex> g(g_mutex);
  g_notice = std::move(notice);
}

// The hook is copied under the lock and called after release, so a hook that sets a hook itself,
// or takes long, never holds g_mutex.
void NoticeHandOff(const std::string& text) {
  HandOffNotice notice;
  {
    std::lock_guard<std::mutex> g(g_mutex);
    notice = g_notice;
  }
  if (notice) notice(text);
}

std::string NotSavedText(int language) {
  // Each text is given in five languages. PickText chooses one by the language number.
  return PickText(language, "结果保存失败，不会打印或发送", "The result could not be saved; it is not printed or sent",
                  "No se pudo guardar el resultado; no se imprime ni se envía",
                  "Le résultat n'a pas pu être enregistré ; il n'est ni imprimé ni envoyé",
                  "Результат не вдалося зберегти; його не друкують і не надсилають");
}

std::string NotComputedText(int language) {
  return PickText(language, "算法库不可用，没有结果", "No result: the algorithm library could not be used",
                  "Sin resultado: no se pudo usar la biblioteca de algoritmos",
                  "Pas de résultat\u00A0: la bibliothèque d'algorithmes n'a pas pu être utilisée",
                  "Немає результату: бібліотеку алгоритмів не вдалося використати");
}

std::string LimitsUnreadText(int language) {
  return PickText(language, "无法读取正常范围和危急范围，数值未标记", "The normal and panic limits could not be read; the values are not flagged",
                  "No se pudieron leer los límites normales y de pánico; los valores no están marcados",
                  "Les limites normales et critiques n'ont pas pu être lues\u00A0; les valeurs ne sont pas signalées",
                  "Не вдалося прочитати межі норми й критичні межі; значення не позначено");
}

// False without an installed entry, else whatever the entry returns. Like the notice, it is called
// outside the lock.
bool HandOffToLis(const HandOffSnapshot& snapshot) {
  SendHandOffEntry sendEntry;
  {
    std::lock_guard<std::mutex> g(g_mutex);
    sendEntry = g_sendEntry;
  }
  return sendEntry ? sendEntry(snapshot) : false;
}

}  // namespace measurement
