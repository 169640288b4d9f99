#include "core/data_store.h"

#include <filesystem>

#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "core/ado_conn.h"
#include "core/app_settings.h"
#include "core/app_startup.h"
#include "core/field_read.h"
#include "core/look.h"
#include "core/result_delivery.h"
#include "core/store_check.h"
#include "platform/db/connection.h"
#include "platform/sys/file_io.h"
#include "core/sys_setting.h"
#include "platform/sys/timed_lock.h"

extern const char kSchemaSql[];

const char* SchemaSql() { return kSchemaSql; }

namespace {

// A store file without a byte (a copy cut off at its start, a file made by hand, a cut during a
// new store's first write) holds nothing, unless a log or journal beside it holds changes the
// engine would read back (db::LogWithChanges, the judgement the opening makes): such a file is left
// as it is. An empty, zeroed or never written log beside it holds nothing, whatever its size.
bool HoldsNothing(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size == 0 && db::LogWithChanges(path).empty();
}

void RemoveDatabaseFiles(const std::string& path) {
  std::remove(path.c_str());
  std::remove((path + "-wal").c_str());
  std::remove((path + "-shm").c_str());
  std::remove((path + "-journal").c_str());
}

}  // namespace

StorePath ExamineStorePath(const std::string& path) {
  StorePath found;
  struct stat st;
  const auto refused = [&found](StorePath::Kind kind, const std::string& reason) {
    found.kind = kind;
    found.reason = reason;
    return found;
  };
  if (::lstat(path.c_str(), &st) != 0)
    return errno == ENOENT ? found : refused(StorePath::Kind::kUnusable, std::strerror(errno));
  if (S_ISLNK(st.st_mode)) {
    std::vector<char> target(static_cast<size_t>(st.st_size > 0 ? st.st_size : 255) + 1);
    const ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
    if (n > 0) found.target.assign(target.data(), static_cast<size_t>(n));
    // Through the link: a target that is missing (a disk not mounted, a folder moved) or a loop.
    if (::stat(path.c_str(), &st) != 0) return refused(StorePath::Kind::kUnusable, std::strerror(errno));
  }
  if (S_ISDIR(st.st_mode)) return refused(StorePath::Kind::kUnusable, std::strerror(EISDIR));
  if (!S_ISREG(st.st_mode)) return refused(StorePath::Kind::kUnusable, "not a plain file");
  if (::access(path.c_str(), R_OK) != 0) return refused(StorePath::Kind::kUnusable, std::strerror(errno));
  if (::access(path.c_str(), W_OK) != 0) return refused(StorePath::Kind::kReadOnly, std::strerror(errno));
  found.kind = StorePath::Kind::kPlainFile;
  return found;
}

std::string StorePathText(int language, const std::string& path, const StorePath& found) {
  if (language < 0 || language > 4) language = 1;
  const bool readOnly = found.kind == StorePath::Kind::kReadOnly;
  std::string text =
      readOnly ? PickText(language, "无法写入数据库：", "The data store cannot be written:",
                          "No se puede escribir en la base de datos:",
                          "La base de données ne peut pas être modifiée\u00A0:", "До бази даних неможливо записати:")
               : PickText(language, "无法将数据库作为文件打开：", "The data store cannot be opened as a file:",
                          "La base de datos no se puede abrir como archivo:",
                          "La base de données ne peut pas être ouverte comme fichier\u00A0:",
                          "Базу даних неможливо відкрити як файл:");
  text += "\n" + path + "\n";
  if (found.target.empty()) {
    text += "(" + found.reason + ")";
  } else {
    std::string link = PickText(language, "它是指向 @ 的链接（%）。", "It is a link to @ (%).", "Es un enlace a @ (%).",
                                "C'est un lien vers @ (%).", "Це посилання на @ (%).");
    link.replace(link.find('%'), 1, found.reason);
    link.replace(link.find('@'), 1, found.target);
    text += link;
  }
  text += "\n";
  text += readOnly
              ? PickText(language, "程序不会改动它，也不会向其中写入任何内容。",
                         "The program leaves it as it is and writes nothing into it.",
                         "El programa la deja tal como está y no escribe nada en ella.",
                         "Le programme la laisse telle quelle et n'y écrit rien.",
                         "Програма залишає її як є і нічого в неї не записує.")
              : PickText(language,
                         "程序没有在其位置新建数据库，也不会向任何数据库写入内容。如果其磁盘尚未连接或其文件夹已被移动，"
                         "请关闭程序，将其放回后重新启动。",
                         "No new data store was made in its place, and the program writes into none. If its disk is "
                         "not connected or its folder was moved, end the program, put it back and start again.",
                         "No se creó ninguna base de datos nueva en su lugar y el programa no escribe en ninguna. Si "
                         "su disco no está conectado o su carpeta se movió, cierre el programa, vuelva a ponerla en "
                         "su sitio e inícielo de nuevo.",
                         "Aucune nouvelle base de données n'a été créée à sa place et le programme n'écrit dans "
                         "aucune. Si son disque n'est pas connecté ou si son dossier a été déplacé, fermez le "
                         "programme, remettez-la en place et redémarrez.",
                         "Нову базу даних на її місці не створено, і програма не записує в жодну. Якщо її диск не "
                         "підключено або її папку переміщено, закрийте програму, поверніть її на місце і запустіть "
                         "програму знову.");
  return text;
}

bool ProveStoreWritable(const std::string& path, std::string* what) {
  db::Connection c;
  bool ok = c.Open(path);
  // A write transaction takes what every write needs: the log and its shared index, made or
  // opened for writing, and the store's write lock.
  if (ok) ok = c.Begin() && c.Commit();
  if (ok) return true;
  const int code = c.LastErrorCode() & 0xff;
  const std::string engine = c.LastError();
  c.Close();
  // Another program's lock is no proof that the store cannot be written.
  if (code == SQLITE_BUSY || code == SQLITE_LOCKED) return true;
  // The engine keeps its log and index beside the file the path leads to.
  std::error_code ec;
  std::filesystem::path real = std::filesystem::canonical(path, ec);
  if (ec) real = path;
  const std::string folder = real.parent_path().string();
  std::string named;
  for (const char* companion : {"-wal", "-shm"}) {
    const std::string file = real.string() + companion;
    if (::access(file.c_str(), F_OK) == 0) {
      if (::access(file.c_str(), R_OK | W_OK) != 0 && named.empty()) named = file + ": " + std::strerror(errno);
    } else if (::access(folder.c_str(), W_OK) != 0 && named.empty()) {
      named = folder + ": " + std::strerror(errno);
    }
  }
  if (what) *what = named.empty() ? engine : named;
  return false;
}

bool CreateDataStoreIfMissing(bool* created, std::string* error) {
  if (created) *created = false;
  const std::string path = DatabasePath();
  std::unique_lock<sys::RecursiveTimedLock> g(DbLock(), std::defer_lock);
  if (!LockStoreWrites(g)) {
    if (error) *error = StoreNotAnsweringText();
    return false;
  }
  // Only a path where nothing is gets a new store: a link whose target is missing (a disk not
  // mounted yet, a folder moved) keeps its place, and the laboratory's data stays where it points.
  const StorePath found = ExamineStorePath(path);
  if (found.kind == StorePath::Kind::kUnusable) {
    if (error)
      *error = "The data store " + path + (found.target.empty() ? "" : " (a link to " + found.target + ")") +
               " cannot be opened: " + found.reason + "; no new store is made in its place";
    return false;
  }
  // A link keeps its place: a store is built where it points (the laboratory's own disk), never
  // in place of the link, and the engine keeps its logs beside that file too.
  std::string place = path;
  if (!found.target.empty()) {
    std::error_code ec;
    const std::filesystem::path real = std::filesystem::canonical(path, ec);
    if (!ec) place = real.string();
  }
  // An empty file is no store: it is replaced by a new one as a missing file would be made.
  const bool emptyFile = HoldsNothing(place);
  if (found.kind != StorePath::Kind::kMissing && !emptyFile) return true;

  // Built beside the target and renamed into place, so an interrupted build never leaves a
  // file that looks like a data store but lacks tables.
  const std::string temp = place + ".new";
  RemoveDatabaseFiles(temp);
  std::string failure;
  {
    db::Connection c;
    db::OpenOptions options;
    options.create = true;
    if (!c.Open(temp, options)) {
      failure = c.LastError();
    } else if (!c.Execute(SchemaSql())) {
      failure = c.LastError();
    }
    c.Close();
  }
  if (failure.empty() && emptyFile) {
    // The empty file's companions (logs that hold nothing, a stale shared-memory index) belong to
    // no store. Removed before the rename: a cut between the two leaves the empty file alone,
    // which the next start makes anew as well.
    for (const char* companion : {"-wal", "-shm", "-journal"}) std::remove((place + companion).c_str());
  }
  if (failure.empty() && !sys::RenameFile(temp, place, &failure)) failure = "Cannot create " + place + ": " + failure;
  // The new store's name survives a power cut only once its folder is flushed; without that the
  // fresh store goes again (it holds nothing yet) and the failure is said.
  if (failure.empty() && !sys::SyncFolder(std::filesystem::path(place).parent_path().string(), &failure)) {
    failure = "Cannot create " + place + ": " + failure;
    RemoveDatabaseFiles(place);
    // A link is left pointing at an empty file, as it was found, never dangling.
    if (place != path)
      if (std::FILE* f = std::fopen(place.c_str(), "w")) std::fclose(f);
  }
  if (!failure.empty()) {
    RemoveDatabaseFiles(temp);
    if (error) *error = failure;
    return false;
  }
  std::remove((temp + "-wal").c_str());
  std::remove((temp + "-shm").c_str());
  if (created) *created = true;
  return true;
}

namespace {
bool g_madeAtStart = false;
}  // namespace

bool DataStoreMadeAtStart() { return g_madeAtStart; }
void SetDataStoreMadeAtStart(bool made) { g_madeAtStart = made; }

std::string NewStoreText(int language, const std::string& path, long records) {
  const std::string n = std::to_string(records);
  switch (language) {
    case 0:
      return "未找到数据库，已新建一个空数据库：\n" + path + "\n其旁边的原始数据文件（" + n +
             " 个样本的直方图）已保留。如果原数据库被移走或所在磁盘尚未连接，请关闭程序，将其放回后重新启动。";
    case 2:
      return "No se encontró la base de datos; se creó una nueva vacía:\n" + path +
             "\nLos archivos de datos brutos que hay a su lado (histogramas de " + n +
             " muestras) se conservan. Si la base de datos se movió o su disco aún no está conectado, cierre el "
             "programa, vuelva a ponerla en su sitio e inícielo de nuevo.";
    case 3:
      return "La base de données est introuvable ; une nouvelle base vide a été créée :\n" + path +
             "\nLes fichiers de données brutes à côté (histogrammes de " + n +
             " échantillons) sont conservés. Si la base a été déplacée ou si son disque n'est pas encore connecté, "
             "fermez le programme, remettez-la en place et redémarrez.";
    case 4:
      return "Базу даних не знайдено; створено нову порожню:\n" + path +
             "\nФайли необроблених даних поруч із нею (гістограми " + n +
             " проб) збережено. Якщо базу даних переміщено або її диск ще не підключено, закрийте програму, "
             "поверніть її на місце і запустіть програму знову.";
    default:
      return "No data store was found; a new, empty one was made:\n" + path +
             "\nThe raw data files beside it (histograms of " + n +
             " samples) are kept. If the data store was moved away or its disk is not connected yet, end the "
             "program, put it back and start again.";
  }
}

std::vector<std::string> MissingStoreTables(CADOConn& conn) {
  RecordsetPtr& rs = conn.OpenRecordset("select name from sqlite_master where type='table'");
  if (!conn.RecordsetOpen()) return {};
  std::vector<std::string> present;
  if (HasRows(*rs)) {
    for (rs->MoveFirst(); !rs->IsEOF(); rs->MoveNext()) {
      std::string name;
      if (ReadField(*rs, "name", name)) present.push_back(name);
    }
  }
  conn.CloseRecordset();
  return TablesMissingFrom(present);
}

std::vector<std::string> TableColumns(CADOConn& conn, const std::string& table) {
  // From the table's schema, in the table's order: no row of the table is read.
  std::string quoted;
  for (char c : table) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
  RecordsetPtr& rs = conn.OpenRecordset("pragma table_info(\"" + quoted + "\")");
  std::vector<std::string> names;
  if (conn.RecordsetOpen() && HasRows(*rs)) {
    for (rs->MoveFirst(); !rs->IsEOF(); rs->MoveNext()) {
      std::string name;
      if (ReadField(*rs, "name", name)) names.push_back(name);
    }
  }
  conn.CloseRecordset();
  return names;
}

const SysSettingUpgrade kSysSettingUpgrades[10] = {
    {"PrintPgHeader", "alter table SysSetting add column PrintPgHeader BYTE default 20",
     "update SysSetting set PrintPgHeader=20"},
    {"TestDefaultMode", "alter table SysSetting add column TestDefaultMode BYTE default 0",
     "update SysSetting set TestDefaultMode=0"},
    {"ReagentAlarmType", "alter table SysSetting add column ReagentAlarmType BYTE default 0",
     "update SysSetting set ReagentAlarmType=0"},
    {"IsOpenSoakTips", "alter table SysSetting add column IsOpenSoakTips BYTE default 1",
     "update SysSetting set IsOpenSoakTips=1"},
    {"IsOpenAjustHistogram", "alter table SysSetting add column IsOpenAjustHistogram BYTE default 0",
     "update SysSetting set IsOpenAjustHistogram=0"},
    {"IsKJQX", "alter table SysSetting add column IsKJQX BYTE default 1",
     "update SysSetting set IsKJQX=1"},
    {"SetSoakTimes", "alter table SysSetting add column SetSoakTimes integer default 200",
     "update SysSetting set SetSoakTimes=200"},
    {"SetSoakDays", "alter table SysSetting add column SetSoakDays integer default 7",
     "update SysSetting set SetSoakDays=7"},
    {"DeviceTestTimes", "alter table SysSetting add column DeviceTestTimes integer default 0",
     "update SysSetting set DeviceTestTimes=0"},
    {"SoakDaysStartDate",
     "alter table SysSetting add column SoakDaysStartDate TEXT(20) default '2015-10-26 9:25:2'",
     "update SysSetting set SoakDaysStartDate='2015-10-26 9:25:2'"},
};

void UpgradeSystemTables(CADOConn& conn) {
  const std::vector<std::string> settings = TableColumns(conn, "SysSetting");
  // A table the query could not read tells nothing about its columns: adding them blindly
  // would only pile up refusals.
  if (!settings.empty()) {
    for (const auto& u : kSysSettingUpgrades) {
      if (HasColumnNamed(settings, u.column)) continue;
      conn.Execute(u.alter);
      // The existing rows get the value whether or not the column was just added.
      conn.Execute(u.update);
      if (std::string(u.column) == "PrintPgHeader") AppSettings.PrintPageHeader = 20;
    }
  }

  const std::vector<std::string> person = TableColumns(conn, "Person");
  if (!person.empty() && !HasColumnNamed(person, "PMARKER1")) {
    // Both columns as one unit: when either cannot be added, neither is.
    conn.Execute("alter table Person add column PMARKER1 real;"
                 "alter table Person add column PMARKER2 real");
  }
  if (!person.empty()) AddCountInputsColumn(conn, person);
  // A store from before the results' deliveries and a retest's earlier record were kept in it:
  // a count's row is written with its delivery row, so the tables are there before the first count.
  if (!person.empty() && TableColumns(conn, "ResultDelivery").empty()) conn.Execute(kResultDeliveryTableSql);
  // Only beside the table: a trigger naming a table that is not there would refuse every delete
  // of a result.
  if (!person.empty() && !TableColumns(conn, "ResultDelivery").empty()) conn.Execute(kResultDeliveryCompanionsSql);
  if (!person.empty() && TableColumns(conn, "RetestEarlier").empty()) conn.Execute(kRetestEarlierTableSql);
}

void AddCountInputsColumn(CADOConn& conn, const std::vector<std::string>& personColumns) {
  // What a count that the algorithm library could not compute keeps for its later computation.
  if (!HasColumnNamed(personColumns, "CountInputs")) conn.Execute("alter table Person add column CountInputs text");
}

void LoadFirstSettings(CADOConn& conn) {
  const SysSettingRow row = LoadSysSetting(conn).row;
  TakeSetting(row.SerialNum, AppSettings.SerialNumber);
  TakeSetting(row.SLanguage, AppSettings.LanguageIndex);
  // The language the operator sees from here on (and the one noted for a program turned away):
  // the international edition shows a Chinese setting in English.
  FitLanguageToEdition();
}

const char* const kSysSettingColumns[37] = {
    "SerialNum",        "Printer",          "PrintInstant",         "PrintFormat",
    "UnitName",         "DormancyTime",     "AutoCleanTime",        "SLanguage",
    "IsKJKB",           "DiluentVol",       "LyseVol",              "CleanerVol",
    "DiluentReplDate",  "LyseReplDate",     "CleanerReplDate",      "IsModelChangePrompt",
    "IsTransInstant",   "HistoryListSortStyle", "BlockTime",        "LeakTime",
    "NewDiluentVol",    "NewLyseVol",       "NewCleanerVol",        "AdjustGraph",
    "ReviseVol",        "LyseReviseVol",    "CleanerReviseVol",     "PrintPgHeader",
    "TestDefaultMode",  "ReagentAlarmType", "IsOpenSoakTips",       "IsOpenAjustHistogram",
    "IsKJQX",           "SetSoakTimes",     "SetSoakDays",          "DeviceTestTimes",
    "SoakDaysStartDate"};

std::string DefaultSettingsRowSql() {
  std::string sql = "insert into SysSetting(";
  for (int i = 0; i < 27; ++i) {
    if (i) sql += ",";
    sql += kSysSettingColumns[i];
  }
  sql += ") values('',0,0,1,'',60,60,0,0,10000.000,1000.000,1000.000,'2009-3-1','2009-3-1',"
         "'2009-3-1',0,0,0,5.00,3.00,10.00,1.00,1.00,0,0.00,0.00,0.00)";
  return sql;
}
