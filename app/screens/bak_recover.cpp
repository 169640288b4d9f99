#include "app/screens/bak_recover.h"

#include <memory>
#include <mutex>

#include "core/ado_conn.h"
#include "core/app_settings.h"
#include "core/data_store.h"
#include "core/dialog_layout.h"
#include "core/layout.h"
#include "app/screens/backup_files.h"
#include "app/screens/folder_pick.h"
#include "analyzer/raw_rewrite_wait.h"
#include "analyzer/sequences/startup_store.h"
#include "analyzer/sequences/startup_sweep.h"
#include "controls/busy_work.h"
#include "controls/screen_common.h"
#include "core/startup_notices.h"
#include "core/store_check.h"
#include "core/sys_log.h"
#include "platform/sys/file_io.h"
#include "platform/sys/file_ops.h"
#include "platform/sys/path_map.h"
#include "platform/ui/app.h"
#include "platform/ui/controls/controls.h"
#include "platform/ui/data_exchange.h"
#include "platform/ui/message_box.h"
#include "platform/ui/resources.h"

ui::DialogTemplate BakRecoverTemplate() {
  const uint32_t V = ui::WS_VISIBLE, TS = ui::WS_TABSTOP;
  ui::DialogTemplate t = ScreenTemplate(260, 130);
  t.Add("Button", IDC_BAK_FRAME, "", 10, 18, 240, 72, V | ui::BS_GROUPBOX);
  t.Add("Static", IDC_BAK_DESCRIPTION, "", 20, 28, 220, 22, V | ui::SS_LEFT);
  t.Add("Static", IDC_BAK_LABEL, "Folder", 20, 60, 40, 12, V | ui::SS_LEFT);
  t.Add("Edit", IDC_BAK_FOLDER, "", 62, 58, 126, 14, V | TS | ui::WS_BORDER | ui::ES_AUTOHSCROLL);
  t.Add("Button", IDC_BAK_BROWSE, "Browse...", 192, 57, 50, 16, V | TS);
  t.Add("Button", IDC_BAK_KEYBOARD, "", 20, 103, 24, 13, V | TS | ui::BS_OWNERDRAW);
  t.Add("Button", ui::IDOK, "OK(&C)", 60, 100, 60, 20, V | TS);
  t.Add("Button", ui::IDCANCEL, "Exit(&X)", 140, 100, 60, 20, V | TS);
  return t;
}

namespace {

FolderPicker g_picker = nullptr;

std::string Tr(const char* zh, const char* en, const char* es, const char* fr, const char* ua) {
  return PickText(zh, en, es, fr, ua);
}

std::string BackupBusyText() {
  return Tr("正在备份数据", "Backing up the data", "Copiando los datos", "Sauvegarde des données",
            "Резервне копіювання даних");
}

// A backup folder that takes nothing for this long is told; for this long, the backup is ended.
constexpr int64_t kBackupQuietMs = 5000;
constexpr int64_t kBackupGiveUpMs = 120000;

// The disk of the program folder, where a backup stages its copies under the store's and the raw
// files' locks: looked up by the backup's own thread as its first step (never by the screen's).
struct BackupDisks {
  std::mutex lock;
  uint64_t program = 0;
  bool programKnown = false;
};

// Which disk a backup waits on, judged by the file system the silent operation's file is on,
// whatever its path's spelling (a link, the engine's resolved name): the program folder's disk
// (which may hold the backup folder too) or else the backup folder's, the only other place a
// backup writes. A program folder whose look did not return is the silent one; a silent file
// whose disk did not even answer a look is the backup folder's.
bool InBackupFolder(const sys::IoPlace& silent, BackupDisks& disks) {
  std::lock_guard<std::mutex> g(disks.lock);
  if (!disks.programKnown) return false;
  return !silent.deviceKnown || silent.device != disks.program;
}

std::string BackupQuietText(bool backupFolder) {
  if (!backupFolder)
    return Tr("程序目录无应答，备份继续", "The program folder does not answer; going on",
              "La carpeta del programa no responde; se continúa", "Le dossier du programme ne répond pas ; on continue",
              "Папка програми не відповідає; копіювання триває");
  return Tr("备份目录无应答，备份继续", "The backup folder does not answer; going on",
            "La carpeta de copia no responde; se continúa", "Le dossier de sauvegarde ne répond pas ; on continue",
            "Папка копії не відповідає; копіювання триває");
}

std::string BackupGivenUpText(bool backupFolder) {
  if (!backupFolder)
    return Tr("备份失败！\n程序目录（数据库所在的磁盘）2分钟无应答：备份已终止，不留下不完整的备份。",
              "Backup failed!\nThe program folder (the disk of the data store) did not answer for 2 minutes: the "
              "backup was ended, leaving no half backup.",
              "¡Error en la copia de seguridad!\nLa carpeta del programa (el disco de la base de datos) no respondió "
              "en 2 minutos: la copia se detuvo sin dejar una copia a medias.",
              "Échec de la sauvegarde !\nLe dossier du programme (le disque de la base de données) n'a pas répondu "
              "pendant 2 minutes : la sauvegarde a été arrêtée, sans laisser de sauvegarde à moitié faite.",
              "Помилка резервного копіювання!\nПапка програми (диск бази даних) не відповідала 2 хвилини: "
              "копіювання зупинено, незавершеної копії не залишено.");
  return Tr("备份失败！\n备份目录2分钟无应答：备份已终止，不留下不完整的备份。",
            "Backup failed!\nThe backup folder did not answer for 2 minutes: the backup was ended, leaving no half "
            "backup.",
            "¡Error en la copia de seguridad!\nLa carpeta de copia no respondió en 2 minutos: la copia se detuvo sin "
            "dejar una copia a medias.",
            "Échec de la sauvegarde !\nLe dossier de sauvegarde n'a pas répondu pendant 2 minutes : la sauvegarde a "
            "été arrêtée, sans laisser de sauvegarde à moitié faite.",
            "Помилка резервного копіювання!\nПапка копії не відповідала 2 хвилини: копіювання зупинено, "
            "незавершеної копії не залишено.");
}

std::string RestoreBusyText() {
  return Tr("正在恢复数据", "Recovering the data", "Recuperando los datos", "Récupération des données",
            "Відновлення даних");
}

std::string FailureList(const CopyOutcome& out) {
  std::string list;
  for (const std::string& f : out.failed) list += "\n" + f;
  return list;
}

}  // namespace

void SetFolderPicker(FolderPicker picker) { g_picker = picker; }

std::string PickFolder(const std::string& start, const std::string& title) {
  if (g_picker) return g_picker(start, title);
  CFolderPick pick(start, title);
  return pick.DoModal() == ui::IDOK ? pick.path : std::string();
}

CBakRecover::CBakRecover(ui::Window* parent) : ui::Dialog(IDD_BAK_RECOVER, parent) {
  if (!ui::Resources::FindDialog(IDD_BAK_RECOVER)) ui::Resources::AddDialog(IDD_BAK_RECOVER, BakRecoverTemplate());
}

void CBakRecover::DoDataExchange(ui::DataExchange& dx) {
  ui::ExchangeControl(dx, ui::IDCANCEL, exit_);
  ui::ExchangeControl(dx, IDC_BAK_BROWSE, browse_);
  ui::ExchangeControl(dx, ui::IDOK, ok_);
  ui::ExchangeControl(dx, IDC_BAK_FRAME, frame_);
  ui::ExchangeControl(dx, IDC_BAK_KEYBOARD, keyboard_);
  ui::ExchangeText(dx, IDC_BAK_FOLDER, folder);
}

bool CBakRecover::OnInitDialog() {
  ui::Dialog::OnInitDialog();
  ui::ActOncePerDoubleTap(*this, {ui::IDOK, IDC_BAK_BROWSE, IDC_BAK_KEYBOARD});
  ScaleDialogLayout(this);
  SetDlgItemText(IDC_BAK_FOLDER, kDefaultBackupFolder);
  if (mode == 1)
    SetDlgItemText(IDC_BAK_DESCRIPTION,
                   Tr("数据备份-备份历史数据、系统设置及系统参数", "Data backup-including results,system settings and parameters",
                        "Copia de seguridad de datos-incluidos los resultados,ajustes del sistema y los parametros",
                        "Donnees sauvegardees incluant les resultats et les parametres systemes",
                        "Резервна копія даних, включаючи результати, налаштування системи і параметри"));
  else
    SetDlgItemText(IDC_BAK_DESCRIPTION,
                   Tr("数据恢复-恢复历史数据、系统设置及系统参数", "Data recover-including results,system settings and parameters",
                        "Recuperar datos-incluidos los resultados,ajustes del sistema y los parametros",
                        "Recuperation de donnees incluant les resultats et les parametres systemes",
                        "Резервні дані, включаючи результати, налаштування системи і параметри"));
  SetDlgItemText(IDC_BAK_LABEL, Tr("文件夹", "Folder", "Carpeta", "Dossier", "Папка"));
  browse_.SetWindowText(Tr("浏览...", "Browse...", "Navegar...", "Parcourir...", "Перегляд..."));
  ok_.SetWindowText(Tr("确定(&C)", "OK(&C)", "Aceptar(&C)", "OK(&C)", "OK(&C)"));
  exit_.SetWindowText(Tr("退出(&X)", "Exit(&X)", "Salir(&X)", "Quitter(&X)", "Вихід(&X)"));
  for (CXPButton* b : {&exit_, &browse_, &ok_}) b->SetBitmaps(479, 481, 480);
  keyboard_.SetKeyBitmap(ui::Resources::LoadBitmap(274));
  keyboard_.SizeToContent();
  if (AppSettings.PlatformFlag) ApplyDialogFontToChildren(this, &SharedDialogFont());
  return true;
}

bool CBakRecover::OnCommand(int id, int code, ui::Window* control) {
  if (id == IDC_BAK_KEYBOARD && code == ui::BN_CLICKED) {
    ShowOnScreenKeyboard();
    return true;
  }
  if (id == IDC_BAK_BROWSE && code == ui::BN_CLICKED) {
    const std::string chosen = PickFolder(sys::MapPath(GetDlgItemText(IDC_BAK_FOLDER)),
                                            Tr("选择目录...", "Select a directory...", "Seleccione un directorio...",
                                               "Sélectionnez un répertoire...", "Виберіть каталог..."));
    if (!chosen.empty()) SetDlgItemText(IDC_BAK_FOLDER, chosen);
    return true;
  }
  return ui::Dialog::OnCommand(id, code, control);
}

void CBakRecover::OnOK() {
  if (!UpdateData(true)) return;
  if (mode == 1) Backup();
  else Restore();
}

void CBakRecover::Backup() {
  const std::string target = sys::MapPath(folder);
  // The pop-up and the box name the disk that does not answer.
  auto disks = std::make_shared<BackupDisks>();
  const BusyLimits limits{kBackupQuietMs, kBackupGiveUpMs, BackupQuietText(true), [disks](const sys::IoPlace& silent) {
                            return BackupQuietText(InBackupFolder(silent, *disks));
                          }};
  bool givenUp = false;
  sys::IoPlace silent;
  const CopyOutcome out = RunFileWork(
      BackupBusyText(),
      [target, disks](const std::string& programFolder) {
        uint64_t device = 0;
        if (sys::DeviceOf(programFolder, &device)) {
          std::lock_guard<std::mutex> g(disks->lock);
          disks->program = device;
          disks->programKnown = true;
        }
        return BackupProgramFiles(programFolder, target);
      },
      &limits, &givenUp, &silent);
  // Given up because the program is ending: no box (it would tell a wait that did not happen).
  if (givenUp && ui::IsQuitPending()) return;
  if (givenUp) {
    // The backup's own thread still waits on a disk; its next step fails and ends it. It holds
    // the store's lock only while it stages its copies in the program folder, but that folder
    // may be the disk that does not answer, so the screen does not touch the store here: the
    // box tells it.
    ui::MessageBox(nullptr, BackupGivenUpText(InBackupFolder(silent, *disks)), "", ui::MB_ICONERROR);
    return;
  }
  if (!out.ok()) {
    // The failure is logged with the files (or the folder) it concerns.
    std::string files;
    for (const std::string& f : out.failedFiles) files += (files.empty() ? "" : ", ") + f;
    if (files.empty()) files = target;
    conn_.Connect();
    WriteSysLog(conn_, SysLogText(SysLogWord::Backup, AppSettings.LanguageIndex),
                Tr("失败", "Failed", "Fallida", "Échec", "Помилка") + std::string(": ") + files);
    conn_.Disconnect();
  }
  if (out.folderFailed) {
    ui::MessageBox(nullptr,
                   Tr("创建目录失败！", "Create directory failed!", "Error al crear directorio!",
                        "Echec de creation du repertoire!", "Не вдалося створити каталог!"),
                   "", ui::MB_ICONWARNING);
    return;
  }
  if (out.liveFolder) {
    ui::MessageBox(nullptr,
                   Tr("备份失败！", "Backup failed!", "¡Error en la copia de seguridad!", "Échec de la sauvegarde!",
                      "Помилка резервного копіювання!") +
                       "\n" +
                       Tr("不能备份到程序文件夹！", "The program folder cannot be the backup folder!",
                          "¡La carpeta del programa no puede ser la carpeta de copia de seguridad!",
                          "Le dossier du programme ne peut pas être le dossier de sauvegarde!",
                          "Папка програми не може бути папкою резервної копії!"),
                   "", ui::MB_ICONWARNING);
    return;
  }
  if (out.folderInUse) {
    ui::MessageBox(nullptr, BackupFolderInUseText(AppSettings.LanguageIndex, target), "", ui::MB_ICONWARNING);
    return;
  }
  if (!out.ok()) {
    // Every copy that failed is named; a backup with a gap is not called finished.
    ui::MessageBox(nullptr,
                   Tr("备份失败！", "Backup failed!", "¡Error en la copia de seguridad!", "Échec de la sauvegarde!",
                        "Помилка резервного копіювання!") +
                       FailureList(out),
                   "", ui::MB_ICONERROR);
    return;
  }
  conn_.Connect();
  WriteSysLog(conn_, SysLogText(SysLogWord::Backup, AppSettings.LanguageIndex),
              SysLogText(SysLogWord::Finished, AppSettings.LanguageIndex));
  conn_.Disconnect();
  ui::MessageBox(nullptr,
                 Tr("备份完毕！", "Backup finished!", "Copia de seguridad finalizada!", "Backup termine!",
                      "Резервне копіювання закінчено!"),
                 "", ui::MB_ICONINFORMATION);
}

void CBakRecover::Restore() {
  const std::string source = sys::MapPath(folder);
  if (!sys::IsDirectory(source)) {
    ui::MessageBox(nullptr,
                   Tr("目录不存在！", "The directory not found!", "¡No se encontró el directorio!", "Le repertoire non trouve!",
                        "Каталог не знайдено!"),
                   "", ui::MB_ICONWARNING);
    return;
  }
  if (ui::MessageBox(nullptr,
                     Tr("确定进行数据恢复操作吗？", "Are you sure to recover the system data?",
                          "¿Está seguro que desea recuperar los datos del sistema?",
                          "Etes vous surs de vouloir recuperer les donnees systeme?",
                          "Ви упевнені, що хочете відновити системні дані?"),
                     "", ui::MB_OKCANCEL | ui::MB_ICONQUESTION) != ui::IDOK)
    return;
  conn_.Disconnect();  // the screen's own connection is never open on the file being replaced
  CopyOutcome out = RunFileWork(RestoreBusyText(), [source](const std::string& programFolder) {
    return RestoreProgramFiles(programFolder, source);
  });
  if (out.unchecked) {
    // Nothing is changed yet: the operator decides whether a set that cannot be checked goes in.
    if (ui::MessageBox(nullptr, UncheckedRestoreQuestion(*out.unchecked, AppSettings.LanguageIndex), "",
                       ui::MB_YESNO | ui::MB_ICONQUESTION | ui::MB_DEFBUTTON2) != ui::IDYES)
      return;
    out = RunFileWork(RestoreBusyText(), [source](const std::string& programFolder) {
      return RestoreProgramFiles(programFolder, source, true);
    });
  }
  for (const std::string& path : out.missing)
    ui::MessageBox(nullptr,
                   path + Tr("文件不存在！", " file not found!", " archivo no encontrado!", " fichier non trouve!",
                               " Файл не знайдено!"),
                   "", ui::MB_ICONERROR);
  if (!out.ok()) {
    ui::MessageBox(nullptr,
                   Tr("恢复失败！", "Recovery failed!", "¡Error en la recuperación!", "Échec de la récupération!",
                        "Помилка відновлення!") +
                       FailureList(out),
                   "", ui::MB_ICONERROR);
    return;
  }
  // The restored store is the backup's, checked whole before it was copied: a store the start-up
  // left as it is is left so no longer, so every thread's connection opens it anew for writing.
  // It is checked again as the start-up checks one, through this thread's kept connection (a
  // connection of its own closed here would drop the locks the others rely on); one that fails
  // is left as it is, and said so.
  const bool wasLeftAsItIs = StoreLeftAsItIs();
  LeaveStoreAsItIs("");
  const StoreCheck check = CheckLiveStore();
  if (check.fault != StoreFault::kNone) {
    LeaveStoreAsItIs(StoreNotWrittenText(AppSettings.LanguageIndex));
    ui::MessageBox(nullptr, StoreFaultText(check, AppSettings.LanguageIndex), "", ui::MB_ICONERROR);
    return;
  }
  conn_.Connect();
  UpgradeSystemTables(conn_);  // a store from an older program gets the columns this one uses
  // The start left the store as it was: what it skipped on it is done now, the reagent account
  // above all, whose bookings would otherwise stay in memory for the rest of the run. Otherwise
  // the restored daily counters are made whole as a start would (a backup whose table lost its
  // row), so the Statistic screen and the next counts agree with the row at once.
  if (wasLeftAsItIs) {
    LoadFirstSettings(conn_);
    analyzer::TakeUpWritableStore(conn_);
  } else {
    analyzer::PrepareStatisticOfStore(conn_);
  }
  WriteSysLog(conn_, SysLogText(SysLogWord::Recovery, AppSettings.LanguageIndex),
              SysLogText(SysLogWord::Finished, AppSettings.LanguageIndex));
  conn_.Disconnect();
  // The store in place is the backup's, with the raw files that came with it: no longer one this
  // start made. What a sound start does to its results is done now rather than at the next
  // start: the oldest days past the limit purged, the raw records of no result removed.
  SetDataStoreMadeAtStart(false);
  const std::string programFolder = AppSettings.ProgramFolder;
  RunWhileBusy(this, RestoreBusyText(), [programFolder] { analyzer::SweepStoreInPlace(programFolder); });
  ui::MessageBox(nullptr,
                 Tr("恢复完毕！", "Recovery finished!", "Recuperacion finalizada!", "Recovery termine!",
                      "Відновлення завершено!"),
                 "", ui::MB_ICONINFORMATION);
  // What the sweep could not do (the oldest results kept, the raw files not rewritten).
  for (const std::string& notice : TakeStartupNotices()) ui::MessageBox(nullptr, notice, "", ui::MB_ICONEXCLAMATION);
}

CopyOutcome CBakRecover::RunFileWork(const std::string& what,
                                     const std::function<CopyOutcome(const std::string& programFolder)>& work,
                                     const BusyLimits* limits, bool* givenUp, sys::IoPlace* silent) {
  // Both read or replace the raw files: the rewrites queued after deletes end first, the screen
  // saying so (a restore would otherwise have its raw files rewritten, or replaced, by a rewrite
  // of the files it replaced). Then the copies run on a worker with the pop-up saying what they
  // do, the screens still painted; the worker gets the folder as a copy and touches no window.
  analyzer::FinishRawRewritesShown(this);
  const std::string programFolder = AppSettings.ProgramFolder;
  if (limits == nullptr) {
    CopyOutcome out;
    RunWhileBusy(this, what, [&out, &work, programFolder] { out = work(programFolder); });
    return out;
  }
  // Work that may be given up owns what it uses: the screen may be gone when it ends.
  auto out = std::make_shared<CopyOutcome>();
  const bool ended =
      RunWhileBusy(this, what, [out, work, programFolder] { *out = work(programFolder); }, *limits, silent);
  if (givenUp) *givenUp = !ended;
  return ended ? *out : CopyOutcome{};
}

bool CBakRecover::OnEraseBkgnd(draw::DC& dc) {
  DrawBandedBackground(dc, GetClientRect(), 25, 7);
  return true;
}

const draw::Brush* CBakRecover::OnCtlColor(draw::DC& dc, ui::Window* control, int ctlType) {
  if (ctlType == ui::CTLCOLOR_STATIC) return TransparentLabel(dc, draw::RGB(66, 85, 92));
  return ui::Dialog::OnCtlColor(dc, control, ctlType);
}
