#include "core/store_check.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <filesystem>

#include "core/ado_conn.h"
#include "core/app_settings.h"
#include "core/app_startup.h"
#include "core/field_read.h"
#include "platform/db/connection.h"

namespace {

// A finding of the engine is cut to what a message box shows.
constexpr size_t kDetailMax = 200;

std::string Cut(std::string text) {
  if (text.size() > kDetailMax) text = text.substr(0, kDetailMax) + "...";
  return text;
}

// A code by which the engine says that what it read is not a sound database.
bool MeansDamage(int code) {
  const int primary = code & 0xff;
  return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

StoreCheck Failed(StoreFault fault, const std::string& detail) {
  StoreCheck check;
  check.fault = fault;
  check.detail = Cut(detail);
  return check;
}

bool HoldsBytes(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && st.st_size != 0;
}

StoreCheck FromEngine(const db::Connection& c) {
  return Failed(MeansDamage(c.LastErrorCode()) ? StoreFault::kDamaged : StoreFault::kUnreadable, c.LastError());
}

StoreCheck ContentsChecked(db::Connection& c) {
  // The quick check reads every page and tells damaged ones; it leaves out only the comparison
  // of each index with its table, which would read the whole store again.
  std::vector<std::string> findings;
  {
    const std::shared_ptr<db::Recordset> rs = c.OpenRecordset("pragma quick_check");
    if (!rs->IsOpen()) return FromEngine(c);
    for (; !rs->IsEOF(); rs->MoveNext()) findings.push_back(rs->Field(0).AsText());
    if (!rs->LastError().empty()) return FromEngine(c);
  }
  if (findings.size() != 1 || findings[0] != "ok") {
    std::string text;
    for (const std::string& f : findings) {
      if (f == "ok") continue;
      text += (text.empty() ? "" : "; ") + f;
      if (text.size() > kDetailMax) break;
    }
    return Failed(StoreFault::kDamaged, text.empty() ? "quick_check" : text);
  }
  std::vector<std::string> present;
  {
    const std::shared_ptr<db::Recordset> rs = c.OpenRecordset("select name from sqlite_master where type='table'");
    if (!rs->IsOpen()) return FromEngine(c);
    for (; !rs->IsEOF(); rs->MoveNext()) present.push_back(rs->Field(0).AsText());
  }
  StoreCheck check;
  check.missing = TablesMissingFrom(present);
  if (!check.missing.empty()) check.fault = StoreFault::kMissingTables;
  return check;
}

}  // namespace

std::vector<std::string> TablesMissingFrom(const std::vector<std::string>& present) {
  std::vector<std::string> missing;
  for (const char* table : kDataStoreTables)
    if (!HasColumnNamed(present, table)) missing.push_back(table);
  return missing;
}

int StoredLanguageOn(db::Connection& c) {
  const std::shared_ptr<db::Recordset> rs = c.OpenRecordset("select SLanguage from SysSetting");
  if (!rs->IsOpen() || rs->IsEOF()) return -1;
  const int64_t language = rs->Field(0).AsInt(-1);
  return language >= 0 && language <= 4 ? static_cast<int>(language) : -1;
}

StoreCheck CheckStoreContents(db::Connection& c) {
  const int language = StoredLanguageOn(c);
  StoreCheck check = ContentsChecked(c);
  check.language = language;
  return check;
}

namespace {

// The check reads every page once: through the engine's cache, a few pages at a time, rather than
// with the whole file mapped into the program's memory for its length.
StoreCheck ContentsReadInPieces(db::Connection& c) {
  c.Execute("pragma mmap_size=0");
  return CheckStoreContents(c);
}

}  // namespace

namespace {

// The smallest file the engine takes for a database: its header.
constexpr off_t kHeaderSize = 100;

// The check of the file alone, by what the system tells of it and of its companions without
// opening any of them: *done when that settles it.
StoreCheck FileAlone(const std::string& path, bool* done) {
  *done = true;
  struct stat st;
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return {};
  if (st.st_size == 0) {
    // An empty file alone is made anew, and so is one beside a log or journal holding nothing
    // the engine would read back (zeroed, never written); beside one that holds changes it is
    // left to the operator: the engine would delete the log (or fold it in) on its first open.
    if (const std::string log = db::LogWithChanges(path); !log.empty())
      return Failed(StoreFault::kEmptyWithLog, std::filesystem::path(log).filename().string());
    return {};
  }
  if (st.st_size < kHeaderSize) return Failed(StoreFault::kNotAStore, "");
  *done = false;
  return {};
}

// What an open that failed with `code` (the engine's text `text`) says of the store: a file
// that does not begin as a database does is no store; anything else the engine's finding.
StoreCheck OpenFailed(int code, const std::string& text) {
  if ((code & 0xff) == SQLITE_NOTADB) return Failed(StoreFault::kNotAStore, "");
  return Failed(MeansDamage(code) ? StoreFault::kDamaged : StoreFault::kUnreadable, text);
}

}  // namespace

StoreCheck CheckStoreFile(const std::string& path) {
  bool done = false;
  if (StoreCheck alone = FileAlone(path, &done); done) return alone;
  // Only the engine opens the file: a descriptor of the program's own, closed, would take the
  // engine's locks on it with it (they belong to the process, not to a descriptor).
  db::Connection c;
  db::OpenOptions options;
  // A rollback journal beside a store that holds pages is an unfinished change, which the engine
  // undoes only on a connection that may write: read without it, the file may look damaged.
  if (HoldsBytes(path + "-journal")) {
    options.keepJournalMode = true;
    if (!c.Open(path, options)) return OpenFailed(c.LastErrorCode(), c.LastError());
    return ContentsReadInPieces(c);
  }
  // Committed changes in the log are read through it (a read-only connection makes no log; its
  // index, a scratch file, may be rebuilt); without them the file alone is read, and nothing at
  // all is made beside it.
  if (HoldsBytes(path + "-wal"))
    options.readOnly = true;
  else
    options.lookOnly = true;
  if (!c.Open(path, options)) return OpenFailed(c.LastErrorCode(), c.LastError());
  return ContentsReadInPieces(c);
}

StoreCheck CheckLiveStore() {
  const std::string path = DatabasePath();
  bool done = false;
  if (StoreCheck alone = FileAlone(path, &done); done) return alone;
  std::string error;
  int code = 0;
  const std::shared_ptr<db::Connection> kept = ThreadStoreConnection(&error, &code);
  if (!kept) return OpenFailed(code, error);
  return CheckStoreContents(*kept);
}

std::string StoreFaultText(const StoreCheck& check, int language) {
  if (language < 0 || language > 4) language = 1;
  std::string what;
  switch (check.fault) {
    case StoreFault::kNone:
      return {};
    case StoreFault::kEmptyWithLog:
      // The log's name is kept on the line of the words that name it.
      what = std::string(PickText(language, "数据库 Vantorium.mdb 是空的，但它旁边的日志文件含有数据，可能是数据库最后的更改：",
                                  "The data store Vantorium.mdb is empty, but the log beside it holds data that may "
                                  "be the store's last changes:\u00A0",
                                  "La base de datos Vantorium.mdb está vacía, pero el registro que tiene al lado "
                                  "contiene datos que pueden ser sus últimos cambios:\u00A0",
                                  "La base de données Vantorium.mdb est vide, mais le journal à côté d'elle contient "
                                  "des données qui peuvent être ses dernières modifications\u00A0:\u00A0",
                                  "База даних Vantorium.mdb порожня, але журнал поруч із нею містить дані, які можуть "
                                  "бути її останніми змінами:\u00A0")) +
             check.detail;
      break;
    case StoreFault::kNotAStore:
      what = PickText(language, "文件 Vantorium.mdb 不是数据库（其文件头不是数据库的文件头）。",
                      "The file Vantorium.mdb is not a data store (it does not begin as a database does).",
                      "El archivo Vantorium.mdb no es una base de datos (no empieza como una base de datos).",
                      "Le fichier Vantorium.mdb n'est pas une base de données (il ne commence pas comme une base de "
                      "données).",
                      "Файл Vantorium.mdb не є базою даних (він не починається так, як база даних).");
      break;
    case StoreFault::kDamaged:
      what = PickText(language, "数据库 Vantorium.mdb 已损坏：检查其数据页时发现错误。",
                      "The data store Vantorium.mdb is damaged: the check of its pages found errors.",
                      "La base de datos Vantorium.mdb está dañada: la comprobación de sus páginas encontró errores.",
                      "La base de données Vantorium.mdb est endommagée\u00A0: la vérification de ses pages a trouvé des "
                      "erreurs.",
                      "База даних Vantorium.mdb пошкоджена: перевірка її сторінок виявила помилки.");
      break;
    case StoreFault::kUnreadable:
      what = PickText(language, "无法检查数据库 Vantorium.mdb：无法读取它。",
                      "The data store Vantorium.mdb cannot be checked: it cannot be read.",
                      "No se puede comprobar la base de datos Vantorium.mdb: no se puede leer.",
                      "La base de données Vantorium.mdb ne peut pas être vérifiée\u00A0: elle ne peut pas être lue.",
                      "Неможливо перевірити базу даних Vantorium.mdb: її неможливо прочитати.");
      break;
    case StoreFault::kMissingTables: {
      std::string tables;
      for (const std::string& t : check.missing) tables += (tables.empty() ? "" : ", ") + t;
      what = PickText(language, "数据库 Vantorium.mdb 不完整，缺少以下表：",
                      "The data store Vantorium.mdb is incomplete. It lacks the tables: ",
                      "La base de datos Vantorium.mdb está incompleta. Le faltan las tablas: ",
                      "La base de données Vantorium.mdb est incomplète. Il lui manque les tables\u00A0: ",
                      "База даних Vantorium.mdb неповна. У ній бракує таблиць: ") +
             tables;
      break;
    }
  }
  what += "\n";
  // Where Data Recovery is, and a way to count again without a backup: the store and its log
  // kept aside, whole, for whoever can read them, with the raw files their results' histograms
  // are in (left beside a new store, they would be written over by its counts and swept).
  what += PickText(language,
                   "程序不会改动它，也不会向其中写入任何内容。请用“数据恢复”恢复一个备份（在维护菜单中：在主菜单的空白处"
                   "双击五次）。如果没有备份：退出程序，将 Vantorium.mdb、其旁边名称以“Vantorium.mdb-”开头的文件以及原始数据文件"
                   " TDI.dat 和 TD.dat 一起移到另一个文件夹，并保留给维修技术人员；下次启动时将新建一个空的数据库。",
                   "The program leaves it as it is and writes nothing into it. Restore a backup with \"Data "
                   "Recovery\" (in the maintenance menu: double-tap an empty place of the main menu five times). "
                   "Without a backup: end the program, move Vantorium.mdb, the files beside it whose names begin "
                   "with \"Vantorium.mdb-\" and the raw data files TDI.dat and TD.dat into another folder and keep "
                   "them together for a service technician; the next start makes a new, empty data store.",
                   "El programa la deja tal como está y no escribe nada en ella. Restaure una copia de seguridad "
                   "con \"Recuperación de datos\" (en el menú de mantenimiento: haga cinco dobles toques en un lugar "
                   "vacío del menú principal). Sin copia de seguridad: cierre el programa, mueva Vantorium.mdb, "
                   "los archivos a su lado cuyo nombre empieza por \"Vantorium.mdb-\" y los archivos de datos brutos "
                   "TDI.dat y TD.dat a otra carpeta y guárdelos juntos para un técnico de servicio; el próximo "
                   "inicio crea una base de datos nueva y vacía.",
                   "Le programme la laisse telle quelle et n'y écrit rien. Restaurez une sauvegarde avec "
                   "« Restauration des données » (dans le menu de maintenance\u00A0: faites cinq doubles touchers "
                   "sur un endroit vide du menu principal). Sans sauvegarde\u00A0: fermez le programme, "
                   "déplacez Vantorium.mdb, les fichiers à côté dont le nom commence par « Vantorium.mdb- » et les "
                   "fichiers de données brutes TDI.dat et TD.dat dans un autre dossier et gardez-les ensemble pour "
                   "un technicien\u00A0; le prochain démarrage crée une base de données neuve et vide.",
                   "Програма залишає її як є і нічого в неї не записує. Відновіть резервну копію через "
                   "«Відновлення даних» (у меню обслуговування: п'ять разів двічі торкніться порожнього місця "
                   "головного меню). Якщо резервної копії немає: закрийте програму, перемістіть Vantorium.mdb, "
                   "файли поруч із нею, назви яких починаються з «Vantorium.mdb-», і файли необроблених даних "
                   "TDI.dat і TD.dat до іншої папки та збережіть їх разом для сервісного інженера; під час "
                   "наступного запуску буде створено нову порожню базу даних.");
  // The engine's finding, for the service engineer; the log's name is in the first line already.
  if (check.fault != StoreFault::kEmptyWithLog && !check.detail.empty()) what += "\n(" + check.detail + ")";
  return what;
}

std::string StoreNotWrittenText(int language) {
  if (language < 0 || language > 4) language = 1;
  return PickText(language, "未保存：启动时发现数据库 Vantorium.mdb 不可用，程序不会向其中写入任何内容。请用“数据恢复”恢复一个备份。",
                  "Not saved: the program writes nothing into the data store Vantorium.mdb, which the start-up "
                  "found unfit. Restore a backup with \"Data Recovery\".",
                  "No se guardó: el programa no escribe nada en la base de datos Vantorium.mdb, que el inicio "
                  "encontró inservible. Restaure una copia de seguridad con \"Recuperación de datos\".",
                  "Non enregistré\u00A0: le programme n'écrit rien dans la base de données Vantorium.mdb, que le "
                  "démarrage a trouvée inutilisable. Restaurez une sauvegarde avec « Restauration des données ».",
                  "Не збережено: програма нічого не записує в базу даних Vantorium.mdb, яку під час запуску "
                  "визнано непридатною. Відновіть резервну копію через «Відновлення даних».");
}
