#include "core/sys_log.h"

#include <algorithm>
#include <cstdio>

#include "core/ado_conn.h"
#include "core/app_settings.h"
#include "core/value_format.h"
#include "core/person_row.h"

const char* SysLogText(SysLogWord word, int language) {
  switch (word) {
    case SysLogWord::Startup: return PickText(language, "开机", "Startup", "Inicio", "Mise en route", "Запуск");
    case SysLogWord::Normal: return PickText(language, "正常", "Normal", "Normal", "Normale", "Норма");
    case SysLogWord::ShutDown: return PickText(language, "关机", "Shut Down", "Apagar", "Arrêt", "Вимикання");
    case SysLogWord::Abnormal: return PickText(language, "异常", "Abnormal", "Anormal", "Anormal", "За межами норми");
    case SysLogWord::ShutDownOk: return PickText(language, "正常", "OK", "OK", "OK", "Норма");
    case SysLogWord::SampleTest:
      return PickText(language, "样本测试", "Sample test", "Muestra de prueba", "Test d’échantillon", "Аналіз");
    case SysLogWord::Logon: return PickText(language, "登录", "Logon", "Login", "Connexion", "Вхід в систему");
    case SysLogWord::Backup: return PickText(language, "备份", "Backup", "Copia de seguridad", "Sauvegarde", "Резервна копія");
    case SysLogWord::Recovery: return PickText(language, "恢复", "Recovery", "Recuperación", "Restauration", "Відновити");
    case SysLogWord::Finished: return PickText(language, "完成", "Finished", "Finalizada", "Terminé", "Завершено");
  }
  return "";
}

std::vector<std::string> SysLogTextsOfEveryLanguage(SysLogWord word) {
  std::vector<std::string> texts;
  const auto add = [&](const std::string& t) {
    if (std::find(texts.begin(), texts.end(), t) == texts.end()) texts.push_back(t);
  };
  for (int language = 0; language < 5; ++language) add(SysLogText(word, language));
  // Rows written before the French and Spanish words were spelled as their languages spell them.
  switch (word) {
    case SysLogWord::ShutDown: add("Shut Down"); break;
    case SysLogWord::SampleTest: add("Tester de echantillon"); break;
    case SysLogWord::Logon: add("Logon"); break;
    case SysLogWord::Backup: add("Backup"); break;
    case SysLogWord::Recovery: add("Recuperacion"); add("Recovery"); break;
    case SysLogWord::Finished: add("Termine"); break;
    default: break;
  }
  return texts;
}

const char* UserLevelName(int level, int language) {
  switch (level) {
    case 1: return PickText(language, "管理员", "Administrator", "Administrador", "Administrateur", "Адміністратор");
    case 2: return PickText(language, "工程师", "Engineer", "Ingeniero", "Ingénieur", "Інженер");
    case 3: return PickText(language, "生产", "Factory", "Fábrica", "Usine", "Користувач");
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

namespace {

// Deletes the first row of the oldest-first recordset while it holds `limit` or more rows, at
// most `maxDeletes` rows. A delete that fails ends the trim rather than looping on it. The
// recordset deletes, so the writers' lock is held from its opening on: no other write comes
// between the rows counted and the rows deleted.
int TrimOldest(CADOConn& conn, int maxDeletes) {
  StoreWriteLock lock(conn);
  if (!lock.Held()) return 0;
  RecordsetPtr& rs = conn.OpenRecordset("Select * from SysLog order by Date,Time");
  int deleted = 0;
  while (deleted < maxDeletes && rs->IsOpen() && rs->RecordCount() >= kSysLogMaxRows) {
    if (!rs->MoveFirst() || !rs->Delete()) break;
    ++deleted;
  }
  conn.CloseRecordset();
  return deleted;
}

}  // namespace

int TrimSysLogAtStartup(CADOConn& conn) { return TrimOldest(conn, 1 << 30); }

int TrimSysLogAtShutdown(CADOConn& conn) { return TrimOldest(conn, 1); }
