#include "core/app_startup.h"

#include <fcntl.h>

#include <atomic>
#include <charconv>
#include <functional>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

#include "core/ado_conn.h"
#include "core/app_settings.h"
#include "core/data_store.h"
#include "core/db_errors.h"
#include "core/layout.h"
#include "core/lis_link_state.h"
#include "core/lis_settings_file.h"
#include "core/store_check.h"
#include "core/write_log.h"
#include "core/field_read.h"
#include "platform/sys/file_io.h"
#include "platform/ui/message_box.h"
#include "platform/sys/append_writer.h"
#include "platform/sys/crash_handler.h"
#include "platform/sys/file_ops.h"
#include "platform/sys/path_map.h"
#include "platform/sys/host.h"
#include "platform/sys/profile.h"
#include "platform/sys/program_dir.h"

bool InstallCrashDumps() { return sys::InstallCrashHandler(sys::ProgramDir()); }

std::string SingleInstanceName() {
  return AppSettings.PlatformFlag == 1 ? "Quorvex.EXE" : "QX-4150.EXE";
}

bool AcquireSingleInstance(sys::SingleInstance& lock, const std::string& folder) {
  return lock.Acquire(SingleInstanceName(), folder) != sys::SingleInstance::Result::kNotFirst;
}

StoreLock AcquireStoreLock(sys::SingleInstance& lock, const std::string& folder) {
  using R = sys::SingleInstance::Result;
  switch (lock.Acquire(kStoreLockName, folder)) {
    case R::kFirst:
      return StoreLock::kTaken;
    case R::kNotFirst:
      return StoreLock::kInUse;
    case R::kUnopenable:
      WriteLog("The program folder's lock file cannot be opened: " + lock.Error());
      return StoreLock::kUnopenable;
    case R::kReadOnly:
      WriteLog("The program folder is read-only: " + lock.Error());
      return StoreLock::kReadOnly;
    case R::kNotAFile:
      WriteLog("The program folder's lock file is not a plain file: " + lock.Error());
      return StoreLock::kNotAFile;
    case R::kNoLocking:
    case R::kError:
      break;
  }
  WriteLog("The program folder is not locked: " + lock.Error());
  return StoreLock::kUnprotected;
}

namespace {
// The files another program folder may reach through a link, a hard link or a bind mount: the
// store and the raw data files, in this order.
constexpr const char* kSharedFileNames[StoreFileLocks::kFiles] = {"Vantorium.mdb", "TDI.dat", "TD.dat"};
}  // namespace

StoreLock StoreFileLocks::Take(const std::string& programFolder, std::string* refusedFile) {
  using R = sys::FileOwnerLock::Result;
  const std::string folder = programFolder.empty() || programFolder.back() == '/' ? programFolder : programFolder + "/";
  for (int i = 0; i < kFiles; ++i) {
    const std::string path = sys::ResolveCase(folder + kSharedFileNames[i]);
    if (locks_[i].Held() && locks_[i].IsFileAt(path)) continue;
    // Not held, or held on a file renamed over or removed since: the file now there is locked
    // first, then the old lock goes (with the old file's descriptor).
    sys::FileOwnerLock now;
    const R taken = now.Acquire(path);
    // A file another program holds is not this one's: the lock held on the old file is kept
    // (a store's lock holds the engine's locks on it as well) until one is taken on its successor.
    if (taken != R::kInUse) {
      now.Swap(locks_[i]);
      now.Release();
    }
    switch (taken) {
      case R::kTaken:
      case R::kMissing:  // locked once it is made
        break;
      case R::kInUse:
        if (refusedFile) *refusedFile = path;
        WriteLog(path + " is held by another program");
        return StoreLock::kInUse;
      case R::kUnopenable:
        // The engine cannot open it either: the store's own checks tell the operator.
        WriteLog(path + " cannot be opened to lock it: " + locks_[i].Reason());
        break;
      case R::kNoLocking:
        WriteLog(path + " is not locked: " + locks_[i].Reason());
        break;
    }
  }
  return StoreLock::kTaken;
}

void StoreFileLocks::Release() {
  for (sys::FileOwnerLock& lock : locks_) lock.Release();
}

namespace {
std::atomic<StoreFileLocks*> g_heldFileLocks{nullptr};
std::string g_heldFileLocksFolder;  // written with the pointer, on the UI thread, while none is held
}  // namespace

void SetHeldStoreFileLocks(StoreFileLocks* locks, const std::string& programFolder) {
  if (locks) g_heldFileLocksFolder = programFolder;
  g_heldFileLocks.store(locks);
}

void LetGoOfHeldStoreFileLocks(StoreFileLocks* locks) {
  StoreFileLocks* held = locks;
  g_heldFileLocks.compare_exchange_strong(held, nullptr);
}

StoreLock LockReplacedStoreFiles(std::string* refusedFile) {
  StoreFileLocks* locks = g_heldFileLocks.load();
  return locks ? locks->Take(g_heldFileLocksFolder, refusedFile) : StoreLock::kTaken;
}

namespace {

// The text of the language with "%s" replaced by `value`; empty for a language outside 0..4.
std::string TextWith(int language, const char* zh, const char* en, const char* es, const char* fr, const char* ua,
                     const std::string& value) {
  if (language < 0 || language > 4) return {};
  std::string out = PickText(language, zh, en, es, fr, ua);
  out.replace(out.find("%s"), 2, value);
  return out;
}

}  // namespace

std::string StoreInUseText(int language, const std::string& folder) {
  return TextWith(
      language, "另一个程序（由其他用户或会话启动）正在使用此程序文件夹中的数据库：\n%s\n本程序将退出。",
      "Another copy of the program (started by another user or session) is already using the data store of this "
      "folder:\n%s\nThis copy ends.",
      "Otra copia del programa (iniciada por otro usuario o sesión) ya usa la base de datos de esta carpeta:\n%s\n"
      "Esta copia se cierra.",
      "Une autre copie du programme (lancée par un autre utilisateur ou une autre session) utilise déjà la base de "
      "données de ce dossier\u00A0:\n%s\nCette copie se ferme.",
      "Інша копія програми (запущена іншим користувачем або сеансом) вже працює з базою даних цієї папки:\n%s\n"
      "Ця копія завершує роботу.",
      folder);
}

std::string RawFileInUseText(int language, const std::string& file) {
  return TextWith(language, "未写入：另一个程序副本（其他文件夹、用户或会话的）正在使用原始数据文件 %s",
                  "Not written: another copy of the program (of another folder, user or session) uses the raw data "
                  "file %s",
                  "No se escribió: otra copia del programa (de otra carpeta, usuario o sesión) usa el archivo de "
                  "datos brutos %s",
                  "Non écrit\u00A0: une autre copie du programme (d'un autre dossier, utilisateur ou session) utilise "
                  "le fichier de données brutes %s",
                  "Не записано: інша копія програми (з іншої папки, іншого користувача або сеансу) використовує файл "
                  "необроблених даних %s",
                  file);
}

std::string StoreLockNotAFileText(int language, const std::string& lockFile) {
  return TextWith(
      language,
      "此文件夹中数据库的锁文件不是普通文件（而是链接、文件夹或其他类型的文件）：\n%s\n"
      "请删除它，然后重新启动程序。本程序将退出。",
      "The lock file of the data store of this folder is not a plain file (it is a link, a folder or another kind "
      "of file):\n%s\nRemove it, then start the program again. This copy ends.",
      "El archivo de bloqueo de la base de datos de esta carpeta no es un archivo normal (es un enlace, una carpeta "
      "u otro tipo de archivo):\n%s\nElimínelo y vuelva a iniciar el programa. Esta copia se cierra.",
      "Le fichier de verrou de la base de données de ce dossier n'est pas un fichier ordinaire (c'est un lien, un "
      "dossier ou un autre type de fichier)\u00A0:\n%s\nSupprimez-le, puis redémarrez le programme. Cette copie se ferme.",
      "Файл блокування бази даних цієї папки не є звичайним файлом (це посилання, папка або файл іншого типу):\n%s\n"
      "Видаліть його і запустіть програму знову. Ця копія завершує роботу.",
      lockFile);
}

std::string StoreLockUnopenableText(int language, const std::string& lockFile, const std::string& reason) {
  std::string text = TextWith(
      language,
      "此文件夹中数据库的锁文件无法打开（%s）：\n@\n它可能属于其他用户帐户或早期版本。如果没有其他程序副本在使用此文件夹，"
      "可以删除它，然后重新启动程序。本程序将退出。",
      "The lock file of the data store of this folder cannot be opened (%s):\n@\nIt may belong to another user "
      "account or an earlier version. If no other copy of the program runs on this folder, it may be removed; then "
      "start the program again. This copy ends.",
      "El archivo de bloqueo de la base de datos de esta carpeta no se puede abrir (%s):\n@\nPuede pertenecer a otra "
      "cuenta de usuario o a una versión anterior. Si ninguna otra copia del programa usa esta carpeta, se puede "
      "eliminar; después vuelva a iniciar el programa. Esta copia se cierra.",
      "Le fichier de verrou de la base de données de ce dossier ne peut pas être ouvert (%s)\u00A0:\n@\nIl appartient "
      "peut-être à un autre compte d'utilisateur ou à une version antérieure. Si aucune autre copie du programme "
      "n'utilise ce dossier, il peut être supprimé\u00A0; redémarrez ensuite le programme. Cette copie se ferme.",
      "Файл блокування бази даних цієї папки неможливо відкрити (%s):\n@\nМожливо, він належить іншому обліковому "
      "запису або попередній версії. Якщо з цією папкою не працює інша копія програми, його можна видалити; потім "
      "запустіть програму знову. Ця копія завершує роботу.",
      reason);
  if (const size_t at = text.find('@'); at != std::string::npos) text.replace(at, 1, lockFile);
  return text;
}

std::string StoreReadOnlyText(int language, const std::string& folder) {
  return TextWith(
      language, "此程序文件夹位于只读文件系统上，程序无法在其中保存任何内容：\n%s\n本程序将退出。",
      "The program folder is on a read-only file system; the program cannot keep anything in it:\n%s\nThis copy ends.",
      "La carpeta del programa está en un sistema de archivos de solo lectura; el programa no puede guardar nada en "
      "ella:\n%s\nEsta copia se cierra.",
      "Le dossier du programme se trouve sur un système de fichiers en lecture seule\u00A0; le programme ne peut rien y "
      "conserver\u00A0:\n%s\nCette copie se ferme.",
      "Папка програми розташована у файловій системі лише для читання; програма не може нічого в ній зберігати:\n%s\n"
      "Ця копія завершує роботу.",
      folder);
}

std::string StoreUnprotectedText(int language, const std::string& lockFile) {
  return TextWith(
      language,
      "此文件夹中的数据库无法防止另一个程序副本同时使用：其锁文件无法创建或锁定（文件系统可能不支持文件锁）。\n%s\n"
      "请确保只有一个程序副本使用此文件夹。",
      "The data store of this folder is not protected against a second copy of the program: its lock file cannot "
      "be made or locked (the file system may offer no locks).\n%s\nMake sure that only one copy of the program "
      "runs on this folder.",
      "La base de datos de esta carpeta no está protegida frente a una segunda copia del programa: su archivo de "
      "bloqueo no se puede crear ni bloquear (puede que el sistema de archivos no admita bloqueos).\n%s\n"
      "Asegúrese de que solo una copia del programa use esta carpeta.",
      "La base de données de ce dossier n'est pas protégée contre une deuxième copie du programme\u00A0: son fichier de "
      "verrou ne peut être ni créé ni verrouillé (le système de fichiers ne gère peut-être pas les verrous).\n%s\n"
      "Veillez à ce qu'une seule copie du programme utilise ce dossier.",
      "База даних цієї папки не захищена від другої копії програми: її файл блокування неможливо створити або "
      "заблокувати (файлова система може не підтримувати блокування).\n%s\n"
      "Переконайтеся, що з цією папкою працює лише одна копія програми.",
      lockFile);
}

int StoredLanguage(const std::string& storePath) {
  db::Connection look;
  if (!look.Open(storePath, {.lookOnly = true})) return -1;
  return StoredLanguageOn(look);
}

namespace {
sys::SingleInstance* HeldStoreLock = nullptr;  // UI thread only
constexpr const char* kLanguageNoteKey = "language=";

// The language noted in a store lock file's text; -1 when none is.
int LanguageInStoreLockNote(const std::string& text) {
  const std::string key = std::string("\n") + kLanguageNoteKey;
  const size_t at = text.find(key);
  if (at == std::string::npos) return -1;
  const size_t from = at + key.size();
  if (from >= text.size() || text[from] < '0' || text[from] > '4') return -1;
  if (from + 1 < text.size() && text[from + 1] != '\n') return -1;
  return text[from] - '0';
}
}  // namespace

void SetHeldStoreLock(sys::SingleInstance* lock) { HeldStoreLock = lock; }

void NoteOperatorLanguage() {
  if (HeldStoreLock == nullptr) return;
  std::function<bool()> job =
      HeldStoreLock->NoteJob(kLanguageNoteKey + std::to_string(AppSettings.LanguageIndex) + "\n");
  if (job) sys::QueueFileJob(std::move(job));
}

int LanguageOfSystemLocale() {
  for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* v = std::getenv(var);
    if (v == nullptr || *v == '\0') continue;
    // "fr_FR.UTF-8", "fr", "fr@euro": the language is the part before "_", "." or "@".
    const std::string language(v, std::strcspn(v, "_.@"));
    const char* const codes[5] = {"zh", "en", "es", "fr", "uk"};
    for (int l = 0; l < 5; ++l)
      if (language == codes[l]) return l;
    return -1;
  }
  return -1;
}

void TakeLanguageOfATurnedAwayProgram(const std::string& lockFile, const std::string& storePath) {
  AppSettings.ChineseEdition = ChineseEditionFromSettings(ChineseEditionFromSystemLanguage());
  int language = -1;
  if (!lockFile.empty()) {
    sys::File lock;
    // Read without following a link nor waiting on a pipe.
    if (lock.Open(lockFile, O_RDONLY | O_NOFOLLOW | O_NONBLOCK)) {
      char text[512];
      const long n = lock.Read(text, sizeof text);
      if (n > 0) language = LanguageInStoreLockNote(std::string(text, static_cast<size_t>(n)));
    }
    // Chinese is shown only by the Chinese edition: the holder runs that one.
    if (language == 0) AppSettings.ChineseEdition = 1;
  }
  if (language < 0) language = StoredLanguage(storePath);
  if (language < 0) language = LanguageOfSystemLocale();
  AppSettings.LanguageIndex = static_cast<uint8_t>(language >= 0 ? language : 1);
  FitLanguageToEdition();
}

double ParseLeadingNumber(const std::string& text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  double v = 0.0;
  auto r = std::from_chars(text.data() + i, text.data() + text.size(), v);
  if (r.ec != std::errc()) return 0.0;
  return negative ? -v : v;
}

int ParseLeadingInt(const std::string& text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  long long v = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    v = v * 10 + (text[i] - '0');
    if (v > 2147483648LL) v = 2147483648LL;
  }
  if (negative) v = -v;
  if (v > 2147483647LL) v = 2147483647LL;
  return static_cast<int>(v);
}

namespace {

std::string SettingsFile() { return sys::ProgramFile("Setting.ini"); }

// Texts are read with a 100-character buffer, as the start-up always did.
std::string ReadIni(const char* section, const char* key, const char* def) {
  return sys::ProfileReadString(SettingsFile(), section, key, def, 100);
}

}  // namespace

void ReadProduceInfo() {
  const std::string file = sys::ProgramFile("ProduceInfo\\Produceinfo.ver");
  if (!sys::FileExists(file)) return;
  // A missing key reads as the one-blank default (the settings reader would trim it away).
  std::string name = sys::ProfileHasKey(file, "Module", "Name")
                         ? sys::ProfileReadString(file, "Module", "Name", " ", 100)
                         : std::string(" ");
  if (!name.empty()) AppSettings.ProductName = name;
}

int CleanUpStartupFiles() {
  for (const char* name : {"Vantorium.ldb", "serialdata.txt", "sampletestdata.txt"}) {
    const std::string path = sys::ProgramFile(name);
    if (sys::FileExists(path)) sys::DeleteFile(path);
  }
  const std::string folder = sys::ProgramDir();
  std::vector<std::string> dumps = sys::ListFolder(folder, "*.dmp");
  if (dumps.size() <= 5) return 0;
  int deleted = 0;
  for (const auto& d : dumps)
    if (sys::DeleteFile(folder + d)) ++deleted;
  return deleted;
}

std::vector<std::string> DropReplaceLeftovers(const std::vector<std::string>& files) {
  std::vector<std::string> all;
  for (const std::string& file : files) {
    std::string error;
    for (const std::string& name : sys::RemoveReplaceLeftovers(file, &error)) {
      WriteLog(name + " removed: a write of " + file + " was cut off");
      all.push_back(name);
    }
    if (!error.empty()) WriteLog(file + ": " + error);
  }
  return all;
}

int ChineseEditionFromSystemLanguage() {
  for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* v = std::getenv(var);
    if (v == nullptr || *v == '\0') continue;
    return std::strncmp(v, "zh", 2) == 0 ? 1 : 0;
  }
  return 0;
}

int ChineseEditionFromSettings(int current) {
  if (!sys::FileExists(SettingsFile())) return current;
  std::string v = ReadIni("Setting", "SOFTWAREVERSION", std::to_string(current).c_str());
  if (v.empty()) return current;
  return ParseLeadingInt(v) == 1 ? 1 : 0;
}

void FitLanguageToEdition() {
  if (!AppSettings.ChineseEdition && AppSettings.LanguageIndex == 0) AppSettings.LanguageIndex = 1;
}

void ReadStartupSettings() {
  // [ReagentCalcCoef] is the reagent account's, read by it once at the board's start-up.
  const LisSectionTexts lis = ReadLisSection();
  LisLinkState.OwnAddress = lis.client;
  LisLinkState.SubnetMask = lis.mask;
  LisLinkState.Gateway = lis.gateway;
  LisLinkState.ServerAddress = lis.server;
  LisLinkState.ServerPort = ParseLeadingInt(lis.port);
  // A port outside 1..65535 names no server: the link then makes no attempt.
  if (LisLinkState.ServerPort < 1 || LisLinkState.ServerPort > 65535) LisLinkState.ServerPort = 0;
  LisLinkState.Bidirectional = ParseLeadingInt(lis.bidirectional);
  LisLinkState.AlarmSending = ParseLeadingInt(lis.alarms);
  LisLinkState.AddressMode = ParseLeadingInt(lis.addressMode);
  if (LisLinkState.AddressMode == 1) {
    // Automatic addressing: the PC's own settings are left as they are.
    LisLinkState.NetworkReady = 1;
    LisLinkState.ApplyPending = 0;
  }
  LisLinkState.LinkKind = ReadLinkKind();
}

namespace {

// A store that failed its check, or that cannot be written, is left as it is for the rest of the
// run, and the operator is told why (`told`, by language) in the store's language where it could
// be read without a write, else the edition's. A write refused afterwards says `refusal`.
void LeaveAsItIs(int storeLanguage, const std::function<std::string(int language)>& told,
                 const std::function<std::string(int language)>& refusal) {
  if (storeLanguage >= 0) AppSettings.LanguageIndex = storeLanguage;
  // The international edition has no Chinese: a Chinese index read from the store is English.
  FitLanguageToEdition();
  LeaveStoreAsItIs(refusal(AppSettings.LanguageIndex));
  WriteLog(told(1), "");
  ui::MessageBox(nullptr, told(AppSettings.LanguageIndex), "", ui::MB_OK | ui::MB_ICONERROR);
}

// A store made now holds nothing: said in the log, and to the operator when raw data files of
// earlier counts lie beside it (the store they belong to may only be away for a moment).
void TellNewStore() {
  const std::string path = DatabasePath();
  off_t size = 0;
  sys::File index;
  const long records = index.Open(AppSettings.ProgramFolder + "TDI.dat", O_RDONLY) && index.Size(&size)
                           ? static_cast<long>(size / 32)
                           : 0;
  WriteLog("A new, empty data store was made: " + path + " (raw data files beside it: " + std::to_string(records) +
               " records, kept)",
           "");
  if (records > 0) ui::MessageBox(nullptr, NewStoreText(AppSettings.LanguageIndex, path, records), "", ui::MB_OK | ui::MB_ICONWARNING);
}

}  // namespace

bool OpenAndUpgradeDataStore(CADOConn& conn) {
  LeaveStoreAsItIs("");
  const std::string path = DatabasePath();
  // Something at the store's path that is no plain file to open (a link to a disk not mounted
  // yet, a loop of links, a folder) is told as what it is: no store is made in its place and
  // none is opened, so nothing is counted into a new store while the laboratory's sits elsewhere.
  const StorePath found = ExamineStorePath(path);
  if (found.kind == StorePath::Kind::kUnusable) {
    // No language can be read from a store that cannot be opened: the operator's is the system's.
    if (const int language = LanguageOfSystemLocale(); language >= 0) AppSettings.LanguageIndex = language;
    FitLanguageToEdition();
    const std::string told = StorePathText(AppSettings.LanguageIndex, path, found);
    // Every write of the run is refused with these words rather than tried on the path.
    LeaveStoreAsItIs(told);
    WriteLog(StorePathText(1, path, found), "");
    ReportDbError(told);
    return false;
  }
  std::string error;
  bool created = false;
  if (!CreateDataStoreIfMissing(&created, &error)) ReportDbError(error);
  SetDataStoreMadeAtStart(created);
  if (created) TellNewStore();
  // Checked before anything can write into it: a store that may hold results, or the bytes that
  // would bring them back, is neither upgraded nor written into. No connection of the program
  // holds the store yet (the threads that use it start later), so the check opens one of its own.
  const StoreCheck check = CheckStoreFile(path);
  if (check.fault != StoreFault::kNone) {
    LeaveAsItIs(
        check.language, [&check](int l) { return StoreFaultText(check, l); }, StoreNotWrittenText);
    return true;
  }
  // A store that can be read but not written (a link to a read-only disk) is only read. So is one
  // whose file may be written but whose log cannot be made or written beside it (its folder is not
  // the program's to write, the log or its index is another user's): every write would fail.
  StorePath fit = found;
  if (fit.kind != StorePath::Kind::kReadOnly) {
    std::string what;
    if (!ProveStoreWritable(path, &what)) {
      fit.kind = StorePath::Kind::kReadOnly;
      fit.reason = what;
    }
  }
  if (fit.kind == StorePath::Kind::kReadOnly) {
    const StorePath& found = fit;
    const auto told = [&](int l) { return StorePathText(l, path, found); };
    LeaveAsItIs(check.language, told, told);
    return true;
  }
  conn.Connect();
  if (!conn.IsConnected()) return false;
  UpgradeSystemTables(conn);
  LoadFirstSettings(conn);
  return true;
}

bool RunCoreStartup(CADOConn& conn) {
  AppSettings.ProgramFolder = sys::ProgramDir();
  ReadProduceInfo();
  CleanUpStartupFiles();
  AppSettings.ChineseEdition = ChineseEditionFromSystemLanguage();
  AppSettings.ChineseEdition = ChineseEditionFromSettings(AppSettings.ChineseEdition);
  ReadStartupSettings();
  InitSharedDialogFont();  // from the layout scale worked out before
  // A store that cannot be opened is told before its language can be read: in the edition's
  // language, the one every later box of this start takes too.
  FitLanguageToEdition();
  return OpenAndUpgradeDataStore(conn);
}

std::string HelpFilePath(int language) {
  static const char* const kFiles[5] = {"Quorvex.chm", "QuorvexEN.chm", "QuorvexSP.chm",
                                        "QuorvexFH.chm", "QuorvexUA.chm"};
  const char* name = (language >= 0 && language <= 4) ? kFiles[language] : kFiles[1];
  return sys::ProgramDir() + name;
}

std::string HelpWindowTitle(int language) {
  const char* suffix = language == 0   ? " 全自动血细胞分析仪"
                       : language == 4 ? " Автоматичний гематологічний аналізатор"
                                       : " Auto Hematology Analyzer";
  return AppSettings.ProductName + suffix;
}

const char* PrinterPortFailedText(int language) {
  if (language < 0 || language > 4) return nullptr;
  return PickText(language, "打印机口初始化失败", "Failed to initialize printer COM port!",
                  "Error al iniciar puerto COM de impresora interna!",
                  "Echec initialisation port COM de l'imprimante!",
                  "Помилка з'єднання з СОМ портом принтера!");
}

const char* BoardPortFailedText(int language) {
  if (language < 0 || language > 4) return nullptr;
  return PickText(language, "前端通信串口初始化失败！", "Failed to initialize communications COM port!",
                  "Error al iniciar puerto COM!", "Echec initialisation port COM communications!",
                  "Помилка ініціалізації COM порту!");
}

bool PowerOffIfRequested() {
  if (AppSettings.PowerOffFlag == 0) return false;
  sys::PowerOffPc();  // its outcome changes nothing: the program is ending either way
  return true;
}

const char* const kDataStoreTables[22] = {
    "SysSetting",      "Person",          "Statistic",     "SysLog",        "Users",
    "EngineeringAdjust", "EngineeringDebug", "ParasUnit",   "CalibrationCoef", "AutoCalibration",
    "NormalLimits",    "PathologyLimits", "PrintItemsSet", "CommSet",       "Department",
    "Doctor",          "LJQCSet",         "LJQCRunResult", "XRQCSet",       "XRQCRunResult",
    "XBQCSet",         "XBQCRunResult"};
