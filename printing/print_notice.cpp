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
#include "platform/ui/app.h"
#include "platform/ui/message_box.h"
#include "printing/print_hint_dlg.h"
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
};
std::vector<Pending> g_pending;
uint64_t g_lastPending = 0;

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
void Deliver(const std::string& notice, const std::vector<std::string>& logged) {
  const int lang = AppSettings.LanguageIndex;
  if (!logged.empty()) {
    CADOConn conn;
    for (const std::string& line : logged) WriteSysLog(conn, PrintLogEvent(lang), line);
    conn.Disconnect();
  }
  if (g_taker && g_taker(notice)) return;
  {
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
                    job.fault == print::JobFault::Cut || job.fault == print::JobFault::Unanswered;
  const char* kept = copy
                         ? PickText(l, "副本已保存为 %s", "A copy is kept as %s", "Se guardó una copia como %s",
                                    "Une copie a été conservée sous %s", "Копію збережено як %s")
                         : PickText(l, "已保存为 %s", "It was kept as %s", "Se guardó como %s",
                                    "Il a été conservé sous %s", "Його збережено як %s");
  return text + (zh ? "" : " ") + FillText(kept, {job.pdfPath});
}

std::string ThermalNotPrintedNotice(const std::string& sentence, int language) {
  return Notice(sentence, ThermalNotPrintedReason(language), language);
}

void TellNotPrinted(const std::string& notice, const std::vector<std::string>& logged) {
  if (notice.empty()) return;
  for (const std::string& line : logged) WriteLog(line);
  WriteLog(notice);
  std::function<void(const std::string&)> sink;
  uint64_t id = 0;
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    sink = g_sink;
    if (!sink) {
      id = ++g_lastPending;
      g_pending.push_back({id, notice, logged});
    }
  }
  if (sink) {
    sink(notice);
    return;
  }
  // Without a UI thread (a program ending) the debug line above is all there is.
  if (!ui::PostToUiThread([id, notice, logged] {
        if (TakePending(id)) Deliver(notice, logged);
      }))
    TakePending(id);
}

void LogUndeliveredNotices() {
  std::vector<Pending> left;
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    left.swap(g_pending);
  }
  if (left.empty()) return;
  const int lang = AppSettings.LanguageIndex;
  CADOConn conn;
  for (const Pending& p : left) {
    for (const std::string& line : p.logged) WriteSysLog(conn, PrintLogEvent(lang), line);
    WriteSysLog(conn, PrintLogEvent(lang), p.notice);
  }
  conn.Disconnect();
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
  }
  // "Was not printed" only where the server said so (or holds the job still); a job whose end is
  // not known is told as not followed.
  const bool unknownEnd = job.fault == print::JobFault::Forgotten || job.fault == print::JobFault::Cut;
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
  const std::vector<print::FollowedJobNews> news = print::LookAtKeptCopies();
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

void SetNotPrintedTaker(NotPrintedTaker taker) { g_taker = std::move(taker); }

void SetNotPrintedSink(std::function<void(const std::string&)> sink) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_sink = std::move(sink);
}

std::string PrintLogEvent(int l) { return PickText(l, "打印", "Print", "Imprimir", "Imprimer", "Друк"); }
