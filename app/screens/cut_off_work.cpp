/*
 * Settles and reports backup or restore work cut off by the end of an earlier run.
 * SettleCutOffWork does the file-side work and returns a CutOffWork. TellCutOffWork later turns
 * that value into operator texts through CutOffRestoreText and CutOffBackupText. Each text goes to
 * the debug log and to the notice shown at the end of the start, and becomes a system log row when
 * the store may be written. Both text functions place their value at a message's "%s" through
 * With.
 */
#include "app/screens/cut_off_work.h"

#include "core/ado_conn.h"
#include "core/app_settings.h"
#include "core/look.h"
#include "core/startup_notices.h"
#include "core/sys_log.h"
#include "core/write_log.h"

namespace {

// The text of `language` with "%s" replaced by `value`.
std::string With(int language, const char* zh, const char* en, const char* es, const char* fr, const char* ua,
                 const std::string& value) {
  // PickText chooses the text for `language`. Only the first "%s" is replaced, and a text without
  // one comes back unchanged.
  std::string text = PickText(language, zh, en, es, fr, ua);
  if (const size_t at = text.find("%s"); at != std::string::npos) text.replace(at, 2, value);
  return text;
}

}  // namespace

CutOffWork SettleCutOffWork(const std::string& programFolder) {
  CutOffWork found;
  // A failed finish is only logged here. `found` is returned either way, holding whatever restore
  // state and error the call left in it, so TellCutOffWork can report them later.
  if (!FinishInterruptedRestore(programFolder, &found.restoreError, &found.restore, true))
    WriteLog("Finishing an interrupted restore failed: " + found.restoreError, "");
  // The backup note is taken whether or not the restore could be finished. An empty folder means
  // no backup was cut off.
  found.backupFolder = TakeCutOffBackup(programFolder);
  return found;
}

std::string CutOffRestoreText(int language, CutRestore restore, const std::string& error) {
  // kNone gives "", so the caller tells nothing. Only kFailed carries the error, which is put in
  // place of %s: an error "disk full" reads "...could not be finished (disk full). It is tried
  // again...".
  switch (restore) {
    case CutRestore::kNone:
      return {};
    case CutRestore::kFinished:
      return PickText(language, "上次程序结束时中断的数据恢复已在本次启动时完成：备份的数据已恢复。",
                      "The data recovery cut off when the program last ended was finished at this start: the "
                      "backup's data are in place.",
                      "La recuperación de datos interrumpida al cerrarse el programa la última vez se terminó en "
                      "este inicio: los datos de la copia de seguridad están en su lugar.",
                      "La récupération des données interrompue à la dernière fermeture du programme a été terminée "
                      "à ce démarrage\u00A0: les données de la sauvegarde sont en place.",
                      "Відновлення даних, перерване під час останнього завершення програми, закінчено під час "
                      "цього запуску: дані резервної копії на місці.");
    case CutRestore::kDropped:
      return PickText(language, "上次程序结束时中断的数据恢复尚未更改任何数据，已被放弃：数据与恢复前相同。如仍需要，请重新进行数据恢复。",
                      "The data recovery cut off when the program last ended had not changed anything yet and was "
                      "dropped: the data are as they were before it. Run the recovery again if it is still wanted.",
                      "La recuperación de datos interrumpida al cerrarse el programa la última vez aún no había "
                      "cambiado nada y se descartó: los datos están como antes. Repita la recuperación si todavía "
                      "la necesita.",
                      "La récupération des données interrompue à la dernière fermeture du programme n'avait encore "
                      "rien changé et a été abandonnée\u00A0: les données sont comme avant. Relancez la récupération "
                      "si elle est toujours voulue.",
                      "Відновлення даних, перерване під час останнього завершення програми, ще нічого не змінило і "
                      "було скасоване: дані такі, як були до нього. Повторіть відновлення, якщо воно ще потрібне.");
    case CutRestore::kFailed:
      return With(language,
                  "上次程序结束时中断的数据恢复无法完成（%s）。下次启动时将再次尝试；在此之前，结果与原始数据可能不一致。",
                  "The data recovery cut off when the program last ended could not be finished (%s). It is tried "
                  "again at the next start; until then the results and their raw data may not match.",
                  "La recuperación de datos interrumpida al cerrarse el programa la última vez no se pudo terminar "
                  "(%s). Se intentará de nuevo en el próximo inicio; hasta entonces los resultados y sus datos "
                  "brutos pueden no coincidir.",
                  "La récupération des données interrompue à la dernière fermeture du programme n'a pas pu être "
                  "terminée (%s). Elle sera retentée au prochain démarrage\u00A0; d'ici là, les résultats et leurs "
                  "données brutes peuvent ne pas correspondre.",
                  "Відновлення даних, перерване під час останнього завершення програми, не вдалося закінчити (%s). "
                  "Його буде повторено під час наступного запуску; доти результати та їхні сирі дані можуть не "
                  "збігатися.",
                  error);
  }
  // Reached only for a restore value outside the four cases, which then tells nothing.
  return {};
}

std::string CutOffBackupText(int language, const std::string& folder) {
  // No folder gives no text. Otherwise the folder path stands on its own line between the first
  // sentence and the rest.
  if (folder.empty()) return {};
  return With(language,
              "上次程序结束时，备份到以下文件夹的操作被中断：\n%s\n该文件夹中保留的是完整的上一次备份或本次备份；"
              "未完成的文件（*.part）将在下次备份到该文件夹时删除。请重新备份。",
              "The backup into this folder was cut off when the program last ended:\n%s\nThe folder holds a whole "
              "backup, the previous one or this one; the unfinished files (*.part) are removed by the next backup "
              "into it. Make the backup again.",
              "La copia de seguridad en esta carpeta se interrumpió al cerrarse el programa la última vez:\n%s\nLa "
              "carpeta contiene una copia completa, la anterior o esta; los archivos sin terminar (*.part) se "
              "eliminan en la próxima copia en ella. Vuelva a hacer la copia de seguridad.",
              "La sauvegarde dans ce dossier a été interrompue à la dernière fermeture du programme\u00A0:\n%s\nLe "
              "dossier contient une sauvegarde complète, la précédente ou celle-ci\u00A0; les fichiers inachevés "
              "(*.part) sont supprimés par la prochaine sauvegarde dans ce dossier. Refaites la sauvegarde.",
              "Резервне копіювання в цю папку було перервано під час останнього завершення програми:\n%s\nПапка "
              "містить повну резервну копію, попередню або цю; незавершені файли (*.part) буде видалено під час "
              "наступного копіювання в неї. Зробіть резервну копію знову.",
              folder);
}

void TellCutOffWork(CADOConn& conn, const CutOffWork& found) {
  // `l` is this run's language, used for the box and the system log rows. The debug log always
  // gets language 1, so its lines read alike whatever the operator chose.
  const int l = AppSettings.LanguageIndex;
  // System log rows are written only when the store is connected and StoreLeftAsItIs() is false.
  // The box and debug log texts go out either way.
  const bool logRow = conn.IsConnected() && !StoreLeftAsItIs();
  if (found.restore != CutRestore::kNone) {
    WriteLog(CutOffRestoreText(1, found.restore, found.restoreError), "");
    TellAtStartupEnd(CutOffRestoreText(l, found.restore, found.restoreError));
    // The row's short text follows the outcome: kFinished and kDropped have their own words, and
    // any other value that reaches here (kFailed) reads as not finished. The error itself appears
    // only in the long texts.
    if (logRow)
      WriteSysLog(conn, SysLogText(SysLogWord::Recovery, l),
                  found.restore == CutRestore::kFinished
                      ? PickText(l, "中断后于启动时完成", "Cut off, finished at the start",
                               "Interrumpida, terminada al iniciar", "Interrompue, terminée au démarrage",
                               "Перервано, завершено під час запуску")
                  : found.restore == CutRestore::kDropped
                      ? PickText(l, "中断，已放弃", "Cut off, dropped", "Interrumpida, descartada",
                               "Interrompue, abandonnée", "Перервано, скасовано")
                      : PickText(l, "中断，无法完成", "Cut off, not finished", "Interrumpida, no terminada",
                               "Interrompue, non terminée", "Перервано, не завершено"));
  }
  // A cut-off backup is told independently of the restore, so one start can report both. Its row
  // puts the folder after the translated "Cut off: ".
  if (!found.backupFolder.empty()) {
    WriteLog(CutOffBackupText(1, found.backupFolder), "");
    TellAtStartupEnd(CutOffBackupText(l, found.backupFolder));
    if (logRow)
      WriteSysLog(conn, SysLogText(SysLogWord::Backup, l),
                  PickText(l, "中断", "Cut off", "Interrumpida", "Interrompue", "Перервано") + std::string(": ") +
                      found.backupFolder);
  }
}
