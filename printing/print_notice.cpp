#include "printing/print_notice.h"

#include <cstdint>
#include <mutex>
#include <vector>
#include <utility>

#include "core/ado_conn.h"
#include "core/app_settings.h"
#include "core/sys_log.h"
#include "controls/message_box_dlg.h"
#include "core/write_log.h"
#include "platform/sys/atomic_file.h"
#include "platform/sys/file_ops.h"
#include "platform/ui/app.h"
#include "platform/ui/message_box.h"
#include "printing/print_hint_dlg.h"
#include "printing/print_line.h"
#include "printing/report_text.h"
#include "printing/reports.h"
#include "printing/thermal_printer.h"

namespace {

std::mutex g_mutex;
NotPrintedTaker g_taker;                               // UI thread only
std::function<void(const std::string&)> g_sink;        // under g_mutex

// The notices handed to the UI thread and not yet delivered (under g_mutex): a look's notes already
// say they were told, so what the program's end leaves here goes to the system log then.
struct Pending {
  uint64_t id;
  std::string notice;
  std::vector<std::string> logged;
  bool inLog = false;  // the notice is in the system log already
};
std::vector<Pending> g_pending;
uint64_t g_lastPending = 0;
// The program's end has written what was left to the system log (under g_mutex): a notice told
// after it has no screen and no end to tell it, and goes to the note for the next start.
bool g_ended = false;

// The note of the reports the program's end left untold on a screen (one notice a line, marked as
// written to the system log or not), told by the next start's look. This run writes it; only a
// later run reads it.
std::mutex g_leftMutex;
bool g_leftWrittenHere = false;  // under g_leftMutex
constexpr const char* kLeftNoteName = ".reports_left";
constexpr const char* kInLogMark = "L\t";
constexpr const char* kNotInLogMark = "U\t";

std::string LeftNotePath() { return print::PrintOutDir() + kLeftNoteName; }

std::string OneLine(std::string s) {
  for (char& c : s)
    if (c == '\n' || c == '\r') c = ' ';
  return s;
}

// Adds `notices` to the note, durably; false (said in the debug log) when it cannot be written.
bool AddToLeftNote(const std::vector<std::string>& notices, bool inLog) {
  if (notices.empty()) return true;
  std::lock_guard<std::mutex> lock(g_leftMutex);
  g_leftWrittenHere = true;
  const std::string path = LeftNotePath();
  std::string text;
  sys::ReadWholeFile(path, &text);
  for (const std::string& n : notices) text += std::string(inLog ? kInLogMark : kNotInLogMark) + OneLine(n) + "\n";
  std::string error;
  if (sys::CreateFolders(print::PrintOutDir(), &error) && sys::WriteFileAtomic(path, text, &error)) return true;
  WriteLog("Quorvex: reports left at the end could not be noted for the next start: " + error, "");
  return false;
}

// True when the notice `id` was still to be delivered; it is not any more.
bool TakePending(uint64_t id) {
  std::lock_guard<std::mutex> lock(g_mutex);
  for (auto it = g_pending.begin(); it != g_pending.end(); ++it)
    if (it->id == id) {
      g_pending.erase(it);
      return true;
    }
  return false;
}

// The screen in front to own the box: never a print hint, which goes at its job's end and would
// take the box with it unread.
ui::Window* BoxOwner() {
  const std::vector<ui::Window*> windows = ui::TopLevelWindows();
  for (auto it = windows.rbegin(); it != windows.rend(); ++it)
    if ((*it)->IsWindowVisible() && !dynamic_cast<CPrintHintDlg*>(*it)) return *it;
  return nullptr;
}

// On the UI thread: the screen that takes notices, else the system log and a box.
void Deliver(const std::string& notice, const std::vector<std::string>& logged, bool inLog) {
  const int lang = AppSettings.LanguageIndex;
  if (!logged.empty()) {
    CADOConn conn;
    for (const std::string& line : logged) WriteSysLog(conn, PrintLogEvent(lang), line);
    conn.Disconnect();
  }
  if (g_taker && g_taker(notice)) return;
  if (!inLog) {
    CADOConn conn;
    WriteSysLog(conn, PrintLogEvent(lang), notice);
    conn.Disconnect();
  }
  CMessageBox box(notice, ui::MB_ICONWARNING, 0, BoxOwner());
  box.DoModal();
}

}  // namespace

bool ReachedPrinter(const print::JobResult& job) { return job.ok && job.fault == print::JobFault::None; }

std::string NotPrintedReason(print::JobFault fault, int l) {
  using print::JobFault;
  switch (fault) {
    case JobFault::None: return {};
    case JobFault::Refused:
      return PickText(l, "打印机拒绝了该任务", "the printer refused the job", "la impresora rechazó el trabajo",
                      "l'imprimante a refusé le travail", "принтер відхилив завдання");
    case JobFault::NoQueue:
      return PickText(l, "未找到打印机队列", "the printer queue was not found",
                      "no se encontró la cola de la impresora", "la file d'impression est introuvable",
                      "чергу принтера не знайдено");
    case JobFault::NoServer:
      return PickText(l, "打印服务器无响应", "the print server does not answer", "el servidor de impresión no responde",
                      "le serveur d'impression ne répond pas", "сервер друку не відповідає");
    case JobFault::SlowServer:
      return PickText(l, "打印服务器响应太慢或无响应", "the print server answers too slowly or not at all",
                      "el servidor de impresión responde demasiado despacio o no responde",
                      "le serveur d'impression répond trop lentement ou pas du tout",
                      "сервер друку відповідає надто повільно або не відповідає");
    case JobFault::NoDefault:
      return PickText(l, "未设置默认打印机", "no default printer is set", "no hay impresora predeterminada",
                      "aucune imprimante par défaut n'est définie", "принтер за замовчуванням не вибрано");
    case JobFault::Failed:
      return PickText(l, "无法生成文档", "the document could not be made", "no se pudo crear el documento",
                      "le document n'a pas pu être créé", "не вдалося створити документ");
    case JobFault::Waiting:
      return PickText(l, "它在打印队列中等待（打印机已停止或任务被挂起）",
                      "it waits in the printer queue (the printer is stopped or the job is held)",
                      "espera en la cola de la impresora (la impresora está detenida o el trabajo retenido)",
                      "il attend dans la file d'impression (l'imprimante est arrêtée ou le travail suspendu)",
                      "він чекає в черзі принтера (принтер зупинено або завдання утримується)");
    case JobFault::Ended:
      return PickText(l, "该任务在打印队列中被取消或中止", "the job was cancelled or aborted in the printer queue",
                      "el trabajo se canceló o se interrumpió en la cola de la impresora",
                      "le travail a été annulé ou interrompu dans la file d'impression",
                      "завдання скасовано або перервано в черзі принтера");
    case JobFault::Forgotten:
      return PickText(l, "打印服务器已不再列出该任务（它不保留任务记录，或已丢失）",
                      "the print server no longer lists the job (it keeps no record of finished jobs, or lost it)",
                      "el servidor de impresión ya no muestra el trabajo (no guarda el registro de los trabajos "
                      "terminados, o lo perdió)",
                      "le serveur d'impression ne liste plus le travail (il ne garde pas la trace des travaux "
                      "terminés, ou l'a perdue)",
                      "сервер друку більше не показує завдання (він не зберігає записів про виконані завдання "
                      "або втратив їх)");
    case JobFault::Cut:
      return PickText(l, "程序在将其交给打印机时停止，它可能未打印",
                      "the program stopped while handing it to the printer, so it may not have printed",
                      "el programa se detuvo mientras lo entregaba a la impresora, así que puede que no se haya "
                      "imprimido",
                      "le programme s'est arrêté pendant qu'il le remettait à l'imprimante, il n'a donc peut-être "
                      "pas été imprimé",
                      "програма зупинилася, передаючи його принтеру, тож його могло бути не надруковано");
    case JobFault::Unanswered:
      return PickText(l, "打印服务器收下了整个任务但没有应答，它可能已打印",
                      "the print server took all of it and did not answer, so it may have printed",
                      "el servidor de impresión lo recibió entero y no respondió, así que puede que se haya "
                      "imprimido",
                      "le serveur d'impression l'a reçu en entier et n'a pas répondu, il a donc peut-être été "
                      "imprimé",
                      "сервер друку прийняв його повністю і не відповів, тож його могло бути надруковано");
    case JobFault::QueueGone:
      return PickText(l, "其打印机队列已被删除", "its printer queue was removed",
                      "la cola de la impresora fue eliminada", "sa file d'impression a été supprimée",
                      "його чергу принтера видалено");
    case JobFault::NameWithheld:
      return PickText(l, "打印服务器列出了同一编号的已结束任务，但不提供其名称，无法确定是否就是它",
                      "the print server lists an ended job of its number but withholds that job's name, so it "
                      "cannot be told whether that job is this one",
                      "el servidor de impresión muestra un trabajo terminado con su número pero oculta su nombre, "
                      "así que no se sabe si es este",
                      "le serveur d'impression liste un travail terminé portant son numéro mais en cache le nom, on "
                      "ne peut donc pas savoir si c'est celui-ci",
                      "сервер друку показує завершене завдання з його номером, але приховує його назву, тож "
                      "невідомо, чи це воно");
    case JobFault::OnlyErrors:
      return PickText(l, "打印服务器对有关它的每次询问都回复了错误", "the print server answered every question about it with an error",
                      "el servidor de impresión respondió con un error a cada consulta sobre él",
                      "le serveur d'impression a répondu par une erreur à chaque question à son sujet",
                      "сервер друку на кожен запит про нього відповідав помилкою");
    case JobFault::Unrecorded:
      return PickText(l, "无法写入其记录，因此未交给打印机", "its record could not be written, so it was not handed to the printer",
                      "no se pudo escribir su registro, así que no se entregó a la impresora",
                      "son enregistrement n'a pas pu être écrit, il n'a donc pas été remis à l'imprimante",
                      "не вдалося записати його запис, тож його не передано принтеру");
  }
  return {};
}

namespace {

// Why a job was not handed over, with the folder its record could not be written in and the
// system's reason.
std::string UnrecordedReason(const print::JobResult& job, int l) {
  const size_t slash = job.pdfPath.rfind('/');
  const std::string folder = slash == std::string::npos ? job.pdfPath : job.pdfPath.substr(0, slash + 1);
  return FillText(PickText(l, "无法在 %s 中写入其记录（%s），因此未交给打印机",
                           "its record could not be written in %s (%s), so it was not handed to the printer",
                           "no se pudo escribir su registro en %s (%s), así que no se entregó a la impresora",
                           "son enregistrement n'a pas pu être écrit dans %s (%s), il n'a donc pas été remis à "
                           "l'imprimante",
                           "не вдалося записати його запис у %s (%s), тож його не передано принтеру"),
                  {folder, job.recordError});
}

}  // namespace

std::string ThermalNotPrintedReason(int l) {
  return PickText(l, "热敏打印机未接收完整报告（缺纸或未连接）",
                  "the thermal printer did not take all of it (out of paper or not connected)",
                  "la impresora térmica no lo recibió entero (sin papel o no conectada)",
                  "l'imprimante thermique ne l'a pas reçu en entier (plus de papier ou non connectée)",
                  "термопринтер не прийняв його повністю (немає паперу або не під'єднано)");
}

std::string ReportNotPrintedSentence(const std::string& title, int l) {
  return FillText(PickText(l, "%s 未打印", "%s was not printed", "%s no se imprimió", "%s n'a pas été imprimé",
                           "%s не надруковано"),
                  {title});
}

std::string ReportUnfollowedSentence(const std::string& title, int l) {
  return FillText(PickText(l, "无法确定 %s 是否已打印", "Whether %s printed could not be followed",
                           "No se pudo seguir si %s se imprimió", "Impossible de suivre si %s a été imprimé",
                           "Не вдалося простежити, чи надруковано %s"),
                  {title});
}

namespace {

// The samples of a report: a long pick is named by its first numbers, its last one and how many
// there are.
std::string SampleList(const std::vector<std::string>& sampleNos, int l) {
  constexpr size_t kNamed = 5;
  const std::string comma = l == 0 ? "、" : ", ";
  std::string list;
  for (size_t i = 0; i < sampleNos.size(); ++i) {
    if (sampleNos.size() > kNamed && i == kNamed - 2) {
      list += comma + "… " + sampleNos.back() + " (" + std::to_string(sampleNos.size()) + ")";
      break;
    }
    list += (i == 0 ? "" : comma) + sampleNos[i];
  }
  return list;
}

}  // namespace

std::string SampleReportNotPrintedSentence(const std::vector<std::string>& sampleNos, int l) {
  if (sampleNos.empty()) return ReportNotPrintedSentence(TestReportTitle(l), l);
  if (sampleNos.size() == 1)
    return FillText(PickText(l, "样本 %s 的报告未打印", "The report of sample %s was not printed",
                             "El informe de la muestra %s no se imprimió",
                             "Le rapport de l'échantillon %s n'a pas été imprimé", "Звіт проби %s не надруковано"),
                    {sampleNos[0]});
  return FillText(PickText(l, "样本 %s 的报告未打印", "The reports of samples %s were not printed",
                           "Los informes de las muestras %s no se imprimieron",
                           "Les rapports des échantillons %s n'ont pas été imprimés", "Звіти проб %s не надруковано"),
                  {SampleList(sampleNos, l)});
}

std::string SampleReportUnfollowedSentence(const std::vector<std::string>& sampleNos, int l) {
  if (sampleNos.empty()) return ReportUnfollowedSentence(TestReportTitle(l), l);
  if (sampleNos.size() == 1)
    return FillText(PickText(l, "无法确定样本 %s 的报告是否已打印",
                             "Whether the report of sample %s printed could not be followed",
                             "No se pudo seguir si el informe de la muestra %s se imprimió",
                             "Impossible de suivre si le rapport de l'échantillon %s a été imprimé",
                             "Не вдалося простежити, чи надруковано звіт проби %s"),
                    {sampleNos[0]});
  return FillText(PickText(l, "无法确定样本 %s 的报告是否已打印",
                           "Whether the reports of samples %s printed could not be followed",
                           "No se pudo seguir si los informes de las muestras %s se imprimieron",
                           "Impossible de suivre si les rapports des échantillons %s ont été imprimés",
                           "Не вдалося простежити, чи надруковано звіти проб %s"),
                  {SampleList(sampleNos, l)});
}

ReportWords ReportWordsOf(const std::string& title, int language) {
  return {ReportNotPrintedSentence(title, language), ReportUnfollowedSentence(title, language)};
}

ReportWords SampleReportWords(const std::vector<std::string>& sampleNos, int language) {
  return {SampleReportNotPrintedSentence(sampleNos, language), SampleReportUnfollowedSentence(sampleNos, language)};
}

namespace {

std::string Notice(const std::string& sentence, const std::string& reason, int l) {
  // French sets a colon off by a space that does not break the line before it.
  const char* colon = l == 0 ? "：" : l == 3 ? "\u00A0: " : ": ";
  return sentence + colon + reason + (l == 0 ? "。" : ".");
}

}  // namespace

std::string SlowFolderReason(const std::string& folder, int l) {
  return FillText(PickText(l, "PDF 副本文件夹 %s 未及时响应", "the folder of the PDF copies %s did not answer in time",
                           "la carpeta de las copias PDF %s no respondió a tiempo",
                           "le dossier des copies PDF %s n'a pas répondu à temps",
                           "папка PDF-копій %s не відповіла вчасно"),
                  {folder});
}

std::string NotPrintedNotice(const std::string& sentence, const print::JobResult& job, int l) {
  if (job.fault == print::JobFault::None) return {};
  const bool zh = l == 0;
  std::string reason = job.fault == print::JobFault::Unrecorded && !job.pdfPath.empty() ? UnrecordedReason(job, l)
                                                                                       : NotPrintedReason(job.fault, l);
  // What held the job is told first: a folder that did not answer is why the report came late,
  // whatever else kept it from its printer.
  if (!job.slowFolder.empty())
    reason = SlowFolderReason(job.slowFolder, l) + (zh ? "；" : l == 3 ? "\u00A0; " : "; ") + reason;
  std::string text = Notice(sentence, reason, l);
  if (job.pdfPath.empty()) return text;
  // A waiting job is the report itself, and a forgotten or cut-off one may have printed: what is
  // here is a copy of it.
  const bool copy = job.fault == print::JobFault::Waiting || job.fault == print::JobFault::Forgotten ||
                    job.fault == print::JobFault::Cut || job.fault == print::JobFault::Unanswered ||
                    job.fault == print::JobFault::QueueGone || job.fault == print::JobFault::NameWithheld ||
                    job.fault == print::JobFault::OnlyErrors;
  const char* kept = copy
                         ? PickText(l, "副本已保存为 %s", "A copy is kept as %s", "Se guardó una copia como %s",
                                    "Une copie a été conservée sous %s", "Копію збережено як %s")
                         : PickText(l, "已保存为 %s", "It was kept as %s", "Se guardó como %s",
                                    "Il a été conservé sous %s", "Його збережено як %s");
  return text + (zh ? "" : " ") + FillText(kept, {job.pdfPath});
}

std::string NotPrintedNoticeWith(const std::string& sentence, const std::string& reason, int language) {
  return Notice(sentence, reason, language);
}

std::string ThermalNotPrintedNotice(const std::string& sentence, int language) {
  return Notice(sentence, ThermalNotPrintedReason(language), language);
}

void TellNotPrinted(const std::string& notice, const std::vector<std::string>& logged, bool inLog) {
  if (notice.empty()) return;
  for (const std::string& line : logged) WriteLog(line);
  WriteLog(notice);
  std::function<void(const std::string&)> sink;
  uint64_t id = 0;
  bool ended = false;
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    sink = g_sink;
    ended = g_ended;
    if (!sink && !ended) {
      id = ++g_lastPending;
      g_pending.push_back({id, notice, logged, inLog});
    }
  }
  if (sink) {
    sink(notice);
    return;
  }
  // Without a screen to tell it (the program ending, or past its end's telling) the next start
  // tells it: each single notice a summary stands for, else the notice.
  const auto toNextStart = [&] { AddToLeftNote(logged.empty() ? std::vector<std::string>{notice} : logged, inLog); };
  if (ended) {
    toNextStart();
    return;
  }
  if (!ui::PostToUiThread([id, notice, logged, inLog] {
        if (TakePending(id)) Deliver(notice, logged, inLog);
      })) {
    if (TakePending(id)) toNextStart();
  }
}

void LogUndeliveredNotices() {
  std::vector<Pending> left;
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    left.swap(g_pending);
    g_ended = true;
  }
  if (left.empty()) return;
  const int lang = AppSettings.LanguageIndex;
  CADOConn conn;
  for (const Pending& p : left) {
    for (const std::string& line : p.logged) WriteSysLog(conn, PrintLogEvent(lang), line);
    if (!p.inLog) WriteSysLog(conn, PrintLogEvent(lang), p.notice);
  }
  conn.Disconnect();
}

std::string EndedBeforeItsTurnReason(int l) {
  return PickText(l, "程序在轮到它打印之前结束", "the program ended before its turn to print came",
                  "el programa terminó antes de que le llegara el turno de imprimirse",
                  "le programme s'est terminé avant que son tour d'impression ne vienne",
                  "програма завершилася раніше, ніж настала його черга друку");
}

std::string EndedOnItsWayReason(int l) {
  return PickText(l, "程序结束时它仍在发往打印机的途中", "the program ended while it was still on its way to the printer",
                  "el programa terminó cuando aún iba camino de la impresora",
                  "le programme s'est terminé alors qu'il était encore en route vers l'imprimante",
                  "програма завершилася, коли він ще був на шляху до принтера");
}

std::string LeftReportNotice(const LeftPrintJob& job, int language) {
  if (job.started) {
    // It may have reached the printer before the end: not called unprinted.
    const std::string& sentence = job.words.unfollowed.empty() ? job.words.notPrinted : job.words.unfollowed;
    return Notice(sentence, EndedOnItsWayReason(language), language);
  }
  return Notice(job.words.notPrinted, EndedBeforeItsTurnReason(language), language);
}

std::string LeftReportsNotice(size_t count, int l) {
  return FillText(PickText(l, "程序上次结束时有 %s 份报告未打印或无法确定是否已打印，每一份都已记入系统日志",
                           "%s reports were not printed, or could not be followed, when the program last ended; "
                           "each is told in the system log",
                           "%s informes no se imprimieron, o no se pudo seguir si se imprimieron, cuando el programa "
                           "terminó la última vez; cada uno figura en el registro del sistema",
                           "%s rapports n'ont pas été imprimés, ou leur impression n'a pas pu être suivie, quand le "
                           "programme s'est terminé la dernière fois\u00A0; chacun figure dans le journal du système",
                           "Звітів, не надрукованих або не простежених, коли програма востаннє завершилася: %s; кожен "
                           "записано в системному журналі"),
                  {std::to_string(count)}) +
         (l == 0 ? "。" : ".");
}

void TellReportsLeftAtEnd(const std::vector<LeftPrintJob>& left, int language, bool systemLog) {
  std::vector<std::string> notices;
  for (const LeftPrintJob& job : left) notices.push_back(LeftReportNotice(job, language));
  if (notices.empty()) return;
  for (const std::string& n : notices) WriteLog(n);
  if (systemLog) {
    CADOConn conn;
    for (const std::string& n : notices) WriteSysLog(conn, PrintLogEvent(language), n);
    conn.Disconnect();
  }
  AddToLeftNote(notices, systemLog);
}

void TellReportsLeftByTheLastRun(int language) {
  std::vector<std::string> inLog, notInLog;
  {
    std::lock_guard<std::mutex> lock(g_leftMutex);
    if (g_leftWrittenHere) return;  // this run's own: for the next one
    const std::string path = LeftNotePath();
    std::string text;
    if (!sys::FileExists(path) || !sys::ReadWholeFile(path, &text)) return;
    size_t at = 0;
    while (at < text.size()) {
      size_t nl = text.find('\n', at);
      if (nl == std::string::npos) nl = text.size();
      const std::string line = text.substr(at, nl - at);
      at = nl + 1;
      if (line.size() <= 2) continue;
      (line.rfind(kInLogMark, 0) == 0 ? inLog : notInLog).push_back(line.substr(2));
    }
    // Gone before it is told: a note that cannot be removed would be told at every look.
    if (!sys::DeleteFile(path)) WriteLog("Quorvex: the note of reports left at the last end could not be removed", "");
  }
  const size_t count = inLog.size() + notInLog.size();
  if (count == 1) {
    TellNotPrinted(inLog.empty() ? notInLog[0] : inLog[0], {}, !inLog.empty());
  } else if (count > 1) {
    TellNotPrinted(LeftReportsNotice(count, language), notInLog);
  }
}

bool FinishPageJob(const ReportWords& words, const print::JobResult& job, int language) {
  // A job still followed carries these words, so that a later look names the report.
  if (job.submitted && !job.pdfPath.empty()) print::NameKeptCopy(job.pdfPath, words.notPrinted, words.unfollowed);
  const bool reached = ReachedPrinter(job);
  // A job the server may have taken is not called unprinted.
  const bool unknownEnd = job.fault == print::JobFault::Unanswered;
  std::string sentence = unknownEnd && !words.unfollowed.empty() ? words.unfollowed : words.notPrinted;
  if (unknownEnd && words.unfollowed.empty()) {
    print::FollowedJob record;
    if (print::ReadKeptCopy(job.pdfPath, &record)) sentence = ReportUnfollowedSentence(record.title, language);
  }
  if (!reached) TellNotPrinted(NotPrintedNotice(sentence, job, language));
  TellFollowedJobs(language);
  return reached;
}

bool FinishPageJob(const std::string& sentence, const print::JobResult& job, int language) {
  return FinishPageJob(ReportWords{sentence, ""}, job, language);
}

std::string FollowedJobNotice(const print::FollowedJobNews& news, int language) {
  print::JobResult job;
  job.submitted = true;
  job.printer = news.job.printer;
  job.jobId = news.job.jobId;
  job.pdfPath = news.pdfPath;
  switch (news.news) {
    case print::JobNews::Waiting: job.fault = print::JobFault::Waiting; break;
    case print::JobNews::Ended: job.fault = print::JobFault::Ended; break;
    case print::JobNews::Unknown: job.fault = print::JobFault::Forgotten; break;
    case print::JobNews::Cut: job.fault = print::JobFault::Cut; break;
    case print::JobNews::QueueGone: job.fault = print::JobFault::QueueGone; break;
    case print::JobNews::NameWithheld: job.fault = print::JobFault::NameWithheld; break;
    case print::JobNews::OnlyErrors: job.fault = print::JobFault::OnlyErrors; break;
  }
  // "Was not printed" only where the server said so (or holds the job still); a job whose end is
  // not known is told as not followed.
  const bool unknownEnd = job.fault != print::JobFault::Waiting && job.fault != print::JobFault::Ended;
  std::string sentence = unknownEnd ? news.job.unfollowed : news.job.sentence;
  if (sentence.empty())
    sentence = unknownEnd ? ReportUnfollowedSentence(news.job.title, language)
                          : ReportNotPrintedSentence(news.job.title, language);
  return NotPrintedNotice(sentence, job, language);
}

std::string FollowedJobsNotice(size_t count, const std::string& folder, int l) {
  return FillText(PickText(l, "先前交给打印机的 %s 份报告未确认已打印，每一份都已记入系统日志。副本保存在 %s",
                           "%s reports handed to the printer earlier were not seen printed; each is told in the "
                           "system log. Copies are kept in %s",
                           "%s informes entregados antes a la impresora no se vieron impresos; cada uno figura en el "
                           "registro del sistema. Las copias se guardan en %s",
                           "%s rapports remis plus tôt à l'imprimante n'ont pas été vus imprimés\u00A0; chacun figure "
                           "dans le journal du système. Les copies sont conservées dans %s",
                           "Звітів, переданих раніше принтеру, без підтвердження друку: %s; кожен записано в "
                           "системному журналі. Копії збережено в %s"),
                  {std::to_string(count), folder});
}

void TellFollowedJobs(int language) {
  TellReportsLeftByTheLastRun(language);
  // A report waiting its turn on the print line is not held back behind the other records' answers:
  // the look stops for it, and the next look goes on where this one stopped.
  const std::vector<print::FollowedJobNews> news = print::LookAtKeptCopies([] { return PrintJobsWaiting(); });
  if (news.size() == 1) TellNotPrinted(FollowedJobNotice(news[0], language));
  if (news.size() <= 1) return;
  // Many at once (a queue deleted with its jobs, a server that lost its history) are told in one:
  // each in the system log, the operator once.
  std::vector<std::string> each;
  for (const print::FollowedJobNews& n : news) each.push_back(FollowedJobNotice(n, language));
  std::string folder = news[0].pdfPath.substr(0, news[0].pdfPath.rfind('/') + 1);
  TellNotPrinted(FollowedJobsNotice(news.size(), folder, language), each);
}

bool PrintThermalJob(const std::string& sentence, const std::function<void()>& send, int language) {
  // The thermal printer tells nothing back: a job with a write that did not go out whole (paper
  // out, unplugged, no port), or whose bytes never left the line's buffer, is one that did not
  // print.
  const uint64_t before = PrinterShortWrites();
  send();
  if (PrinterShortWrites() == before && PrinterDrain()) return true;
  TellNotPrinted(ThermalNotPrintedNotice(sentence, language));
  return false;
}

print::JobResult NoPageDeviceResult() {
  print::JobResult r;
  r.fault = print::JobFault::Failed;
  r.error = "no page device";
  return r;
}

void BeginNotices() {
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_ended = false;
  }
  std::lock_guard<std::mutex> lock(g_leftMutex);
  g_leftWrittenHere = false;
}

void SetNotPrintedTaker(NotPrintedTaker taker) { g_taker = std::move(taker); }

void SetNotPrintedSink(std::function<void(const std::string&)> sink) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_sink = std::move(sink);
}

std::string PrintLogEvent(int l) { return PickText(l, "打印", "Print", "Imprimir", "Imprimer", "Друк"); }
