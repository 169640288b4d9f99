/*
 * Writes and reads the SysLog table through CADOConn. It turns the fixed event and result words
 * and the user levels into text in one of five languages, builds and runs the insert for one row,
 * and checks whether a result text is already stored in any language. It also deletes the oldest
 * rows, holding the writers' lock from the count to the last delete.
 */
#include "core/sys_log.h"

#include <cstdio>

#include "core/ado_conn.h"
#include "core/app_settings.h"
#include "core/field_read.h"
#include "core/value_format.h"
#include "core/person_row.h"

// PickText takes the texts in language order 0 to 4; a value outside the enum falls through to an
// empty text.
const char* SysLogText(SysLogWord word, int language) {
  switch (word) {
    case SysLogWord::Startup: return PickText(language, "开机", "Startup", "Inicio", "Mise en route", "Запуск");
    case SysLogWord::Normal: return PickText(language, "正常", "Normal", "Normal", "Normale", "Норма");
    case SysLogWord::ShutDown: return PickText(language, "关机", "Shut Down", "Apagar", "Shut Down", "Вимикання");
    case SysLogWord::Abnormal: return PickText(language, "异常", "Abnormal", "Anormal", "Anormal", "За межами норми");
    case SysLogWord::ShutDownOk: return PickText(language, "正常", "OK", "OK", "OK", "Норма");
    case SysLogWord::SampleTest:
      return PickText(language, "样本测试", "Sample test", "Muestra de prueba", "Tester de echantillon", "Аналіз");
    case SysLogWord::Logon: return PickText(language, "登录", "Logon", "Login", "Logon", "Вхід в систему");
    case SysLogWord::Backup: return PickText(language, "备份", "Backup", "Copia de seguridad", "Backup", "Резервна копія");
    case SysLogWord::Recovery: return PickText(language, "恢复", "Recovery", "Recuperacion", "Recovery", "Відновити");
    case SysLogWord::Finished: return PickText(language, "完成", "Finished", "Finalizada", "Termine", "Завершено");
  }
  return "";
}

// Only levels 1 to 3 have names.
const char* UserLevelName(int level, int language) {
  switch (level) {
    case 1: return PickText(language, "管理员", "Administrator", "Administrador", "Administrateur", "Адміністратор");
    case 2: return PickText(language, "工程师", "Engineer", "Ingeniero", "Ingenieur", "Інженер");
    case 3: return PickText(language, "生产", "Factory", "Fabrica", "Factory", "Користувач");
    default: return "";
  }
}

std::string SysLogInsertSql(const sys::LocalTime& when, const std::string& event,
                            const std::string& result) {
  return "insert into SysLog values('" + StoredDateText(when) + "','" + StoredTimeText(when) + "','" +
         SqlSafeText(event) + "','" + SqlSafeText(result) + "')";
}

int WriteSysLog(CADOConn& conn, const std::string& event, const std::string& result) {
  return conn.Execute(SysLogInsertSql(sys::Clock::Now(), event, result));
}

bool SysLogHoldsAny(CADOConn& conn, const std::function<std::string(int language)>& words) {
  std::string texts;
  // Builds "'a','b','c','d','e'" from the five languages' texts; only the Result column is matched
  // against them.
  for (int language = 0; language < 5; ++language)
    texts += std::string(texts.empty() ? "" : ",") + "'" + SqlSafeText(words(language)) + "'";
  RecordsetPtr& rs = conn.OpenRecordset("select count(*) from SysLog where Result in (" + texts + ")");
  int64_t rows = 0;
  // A recordset that did not open, has no rows or whose count cannot be read gives false, as a
  // count of zero does.
  const bool read = conn.RecordsetOpen() && HasRows(*rs) && ReadField(*rs, 0, rows);
  conn.CloseRecordset();
  return read && rows > 0;
}

namespace {

// Deletes the first row of the oldest-first recordset while it holds `limit` or more rows, at
// most `maxDeletes` rows. A delete that fails ends the trim rather than looping on it. The
// recordset deletes, so the writers' lock is held from its opening on: no other write comes
// between the rows counted and the rows deleted.
int TrimOldest(CADOConn& conn, int maxDeletes) {
  StoreWriteLock lock(conn);
  // Without the lock nothing is opened and the trim reports 0.
  if (!lock.Held()) return 0;
  RecordsetPtr& rs = conn.OpenRecordset("Select * from SysLog order by Date,Time");
  int deleted = 0;
  // RecordCount is read again after each delete, so with 1005 rows stored the loop deletes six and
  // stops at 999.
  while (deleted < maxDeletes && rs->IsOpen() && rs->RecordCount() >= kSysLogMaxRows) {
    if (!rs->MoveFirst() || !rs->Delete()) break;
    ++deleted;
  }
  conn.CloseRecordset();
  return deleted;
}

}  // namespace

// 1 << 30 only caps the loop; the row count ends the trim first.
int TrimSysLogAtStartup(CADOConn& conn) { return TrimOldest(conn, 1 << 30); }

// With exactly 1000 rows stored this leaves 999, so the shutdown row written next brings the table
// back to 1000.
int TrimSysLogAtShutdown(CADOConn& conn) { return TrimOldest(conn, 1); }
