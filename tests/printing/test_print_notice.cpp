// The notice of a page report that did not reach its printer, in the five languages, and which
// job results call for one.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <future>
#include <map>
#include <string>
#include <vector>

#include "platform/print/kept_copies.h"
#include "platform/print/page_device.h"
#include "platform/print/printers.h"
#include "printing/print_line.h"
#include "printing/print_notice.h"
#include "printing/thermal_printer.h"

namespace {

print::JobResult Job(bool ok, print::JobFault fault, const std::string& pdf) {
  print::JobResult r;
  r.ok = ok;
  r.fault = fault;
  r.pdfPath = pdf;
  return r;
}

TEST(PrintNotice, WhichJobsReachedTheirPrinter) {
  using print::JobFault;
  const struct {
    const char* name;
    print::JobResult job;
    bool reached;
    bool told;
  } cases[] = {
      {"handed to its queue", Job(true, JobFault::None, ""), true, false},
      {"kept on the PDF printer chosen", Job(true, JobFault::None, "/out/a.pdf"), true, false},
      {"kept for want of a server", Job(true, JobFault::NoServer, "/out/a.pdf"), false, true},
      {"refused, kept", Job(false, JobFault::Refused, "/out/a.pdf"), false, true},
      {"not made", Job(false, JobFault::Failed, ""), false, true},
      {"waiting in a stopped queue", Job(true, JobFault::Waiting, "/out/a.pdf"), false, true},
      {"cancelled", Job(false, JobFault::None, ""), false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ReachedPrinter(c.job), c.reached) << c.name;
    EXPECT_EQ(!NotPrintedNotice("X was not printed", c.job, 1).empty(), c.told) << c.name;
  }
}

TEST(PrintNotice, TheWholeNoticeInEachLanguage) {
  using print::JobFault;
  const struct {
    int language;
    JobFault fault;
    const char* pdf;
    const char* want;
  } cases[] = {
      {0, JobFault::Refused, "/out/L.pdf", "日志 未打印：打印机拒绝了该任务。已保存为 /out/L.pdf"},
      {1, JobFault::NoQueue, "/out/L.pdf", "Log was not printed: the printer queue was not found. It was kept as /out/L.pdf"},
      {2, JobFault::NoServer, "/out/L.pdf",
       "Registro no se imprimió: el servidor de impresión no responde. Se guardó como /out/L.pdf"},
      {3, JobFault::NoDefault, "/out/L.pdf",
       "Log n'a pas été imprimé\u00A0: aucune imprimante par défaut n'est définie. Il a été conservé sous /out/L.pdf"},
      {4, JobFault::Failed, "", "Лог не надруковано: не вдалося створити документ."},
      {1, JobFault::Failed, "", "Log was not printed: the document could not be made."},
      {0, JobFault::SlowServer, "/out/L.pdf", "日志 未打印：打印服务器响应太慢或无响应。已保存为 /out/L.pdf"},
      {1, JobFault::SlowServer, "/out/L.pdf",
       "Log was not printed: the print server answers too slowly or not at all. It was kept as /out/L.pdf"},
      {2, JobFault::SlowServer, "/out/L.pdf",
       "Registro no se imprimió: el servidor de impresión responde demasiado despacio o no responde. Se guardó "
       "como /out/L.pdf"},
      {3, JobFault::SlowServer, "/out/L.pdf",
       "Log n'a pas été imprimé\u00A0: le serveur d'impression répond trop lentement ou pas du tout. Il a été "
       "conservé sous /out/L.pdf"},
      {4, JobFault::SlowServer, "/out/L.pdf",
       "Лог не надруковано: сервер друку відповідає надто повільно або не відповідає. Його збережено як /out/L.pdf"},
      {0, JobFault::Waiting, "/out/L.pdf", "日志 未打印：它在打印队列中等待（打印机已停止或任务被挂起）。副本已保存为 /out/L.pdf"},
      {1, JobFault::Waiting, "/out/L.pdf",
       "Log was not printed: it waits in the printer queue (the printer is stopped or the job is held). A copy is "
       "kept as /out/L.pdf"},
      {2, JobFault::Waiting, "/out/L.pdf",
       "Registro no se imprimió: espera en la cola de la impresora (la impresora está detenida o el trabajo "
       "retenido). Se guardó una copia como /out/L.pdf"},
      {3, JobFault::Waiting, "/out/L.pdf",
       "Log n'a pas été imprimé\u00A0: il attend dans la file d'impression (l'imprimante est arrêtée ou le travail "
       "suspendu). Une copie a été conservée sous /out/L.pdf"},
      {4, JobFault::Waiting, "/out/L.pdf",
       "Лог не надруковано: він чекає в черзі принтера (принтер зупинено або завдання утримується). Копію "
       "збережено як /out/L.pdf"},
      {0, JobFault::Ended, "/out/L.pdf", "日志 未打印：该任务在打印队列中被取消或中止。已保存为 /out/L.pdf"},
      {1, JobFault::Ended, "/out/L.pdf",
       "Log was not printed: the job was cancelled or aborted in the printer queue. It was kept as /out/L.pdf"},
      {2, JobFault::Ended, "/out/L.pdf",
       "Registro no se imprimió: el trabajo se canceló o se interrumpió en la cola de la impresora. Se guardó "
       "como /out/L.pdf"},
      {3, JobFault::Ended, "/out/L.pdf",
       "Log n'a pas été imprimé\u00A0: le travail a été annulé ou interrompu dans la file d'impression. Il a été "
       "conservé sous /out/L.pdf"},
      {4, JobFault::Ended, "/out/L.pdf",
       "Лог не надруковано: завдання скасовано або перервано в черзі принтера. Його збережено як /out/L.pdf"},
      // A job whose end is not known is named by the words of a report not followed.
      {0, JobFault::Forgotten, "/out/L.pdf",
       "无法确定 日志 是否已打印：打印服务器已不再列出该任务（它不保留任务记录，或已丢失）。副本已保存为 /out/L.pdf"},
      {1, JobFault::Forgotten, "/out/L.pdf",
       "Whether Log printed could not be followed: the print server no longer lists the job (it keeps no record of "
       "finished jobs, or lost it). A copy is kept as /out/L.pdf"},
      {2, JobFault::Forgotten, "/out/L.pdf",
       "No se pudo seguir si Registro se imprimió: el servidor de impresión ya no muestra el trabajo (no guarda el "
       "registro de los trabajos terminados, o lo perdió). Se guardó una copia como /out/L.pdf"},
      {3, JobFault::Forgotten, "/out/L.pdf",
       "Impossible de suivre si Log a été imprimé\u00A0: le serveur d'impression ne liste plus le travail (il ne "
       "garde pas la trace des travaux terminés, ou l'a perdue). Une copie a été conservée sous /out/L.pdf"},
      {4, JobFault::Forgotten, "/out/L.pdf",
       "Не вдалося простежити, чи надруковано Лог: сервер друку більше не показує завдання (він не зберігає "
       "записів про виконані завдання або втратив їх). Копію збережено як /out/L.pdf"},
      {0, JobFault::Cut, "/out/L.pdf",
       "无法确定 日志 是否已打印：程序在将其交给打印机时停止，它可能未打印。副本已保存为 /out/L.pdf"},
      {1, JobFault::Cut, "/out/L.pdf",
       "Whether Log printed could not be followed: the program stopped while handing it to the printer, so it may "
       "not have printed. A copy is kept as /out/L.pdf"},
      {2, JobFault::Cut, "/out/L.pdf",
       "No se pudo seguir si Registro se imprimió: el programa se detuvo mientras lo entregaba a la impresora, así "
       "que puede que no se haya imprimido. Se guardó una copia como /out/L.pdf"},
      {3, JobFault::Cut, "/out/L.pdf",
       "Impossible de suivre si Log a été imprimé\u00A0: le programme s'est arrêté pendant qu'il le remettait à "
       "l'imprimante, il n'a donc peut-être pas été imprimé. Une copie a été conservée sous /out/L.pdf"},
      {4, JobFault::Cut, "/out/L.pdf",
       "Не вдалося простежити, чи надруковано Лог: програма зупинилася, передаючи його принтеру, тож його могло "
       "бути не надруковано. Копію збережено як /out/L.pdf"},
      {0, JobFault::Unanswered, "/out/L.pdf",
       "无法确定 日志 是否已打印：打印服务器收下了整个任务但没有应答，它可能已打印。副本已保存为 /out/L.pdf"},
      {1, JobFault::Unanswered, "/out/L.pdf",
       "Whether Log printed could not be followed: the print server took all of it and did not answer, so it may "
       "have printed. A copy is kept as /out/L.pdf"},
      {2, JobFault::Unanswered, "/out/L.pdf",
       "No se pudo seguir si Registro se imprimió: el servidor de impresión lo recibió entero y no respondió, así "
       "que puede que se haya imprimido. Se guardó una copia como /out/L.pdf"},
      {3, JobFault::Unanswered, "/out/L.pdf",
       "Impossible de suivre si Log a été imprimé\u00A0: le serveur d'impression l'a reçu en entier et n'a pas "
       "répondu, il a donc peut-être été imprimé. Une copie a été conservée sous /out/L.pdf"},
      {4, JobFault::Unanswered, "/out/L.pdf",
       "Не вдалося простежити, чи надруковано Лог: сервер друку прийняв його повністю і не відповів, тож його "
       "могло бути надруковано. Копію збережено як /out/L.pdf"},
      {0, JobFault::QueueGone, "/out/L.pdf", "无法确定 日志 是否已打印：其打印机队列已被删除。副本已保存为 /out/L.pdf"},
      {1, JobFault::QueueGone, "/out/L.pdf",
       "Whether Log printed could not be followed: its printer queue was removed. A copy is kept as /out/L.pdf"},
      {2, JobFault::QueueGone, "/out/L.pdf",
       "No se pudo seguir si Registro se imprimió: la cola de la impresora fue eliminada. Se guardó una copia como "
       "/out/L.pdf"},
      {3, JobFault::QueueGone, "/out/L.pdf",
       "Impossible de suivre si Log a été imprimé\u00A0: sa file d'impression a été supprimée. Une copie a été "
       "conservée sous /out/L.pdf"},
      {4, JobFault::QueueGone, "/out/L.pdf",
       "Не вдалося простежити, чи надруковано Лог: його чергу принтера видалено. Копію збережено як /out/L.pdf"},
      {0, JobFault::NameWithheld, "/out/L.pdf",
       "无法确定 日志 是否已打印：打印服务器列出了同一编号的已结束任务，但不提供其名称，无法确定是否就是它。副本已保存为 "
       "/out/L.pdf"},
      {1, JobFault::NameWithheld, "/out/L.pdf",
       "Whether Log printed could not be followed: the print server lists an ended job of its number but withholds "
       "that job's name, so it cannot be told whether that job is this one. A copy is kept as /out/L.pdf"},
      {2, JobFault::NameWithheld, "/out/L.pdf",
       "No se pudo seguir si Registro se imprimió: el servidor de impresión muestra un trabajo terminado con su "
       "número pero oculta su nombre, así que no se sabe si es este. Se guardó una copia como /out/L.pdf"},
      {3, JobFault::NameWithheld, "/out/L.pdf",
       "Impossible de suivre si Log a été imprimé\u00A0: le serveur d'impression liste un travail terminé portant "
       "son numéro mais en cache le nom, on ne peut donc pas savoir si c'est celui-ci. Une copie a été conservée "
       "sous /out/L.pdf"},
      {4, JobFault::NameWithheld, "/out/L.pdf",
       "Не вдалося простежити, чи надруковано Лог: сервер друку показує завершене завдання з його номером, але "
       "приховує його назву, тож невідомо, чи це воно. Копію збережено як /out/L.pdf"},
      {0, JobFault::OnlyErrors, "/out/L.pdf",
       "无法确定 日志 是否已打印：打印服务器对有关它的每次询问都回复了错误。副本已保存为 /out/L.pdf"},
      {1, JobFault::OnlyErrors, "/out/L.pdf",
       "Whether Log printed could not be followed: the print server answered every question about it with an "
       "error. A copy is kept as /out/L.pdf"},
      {2, JobFault::OnlyErrors, "/out/L.pdf",
       "No se pudo seguir si Registro se imprimió: el servidor de impresión respondió con un error a cada consulta "
       "sobre él. Se guardó una copia como /out/L.pdf"},
      {3, JobFault::OnlyErrors, "/out/L.pdf",
       "Impossible de suivre si Log a été imprimé\u00A0: le serveur d'impression a répondu par une erreur à chaque "
       "question à son sujet. Une copie a été conservée sous /out/L.pdf"},
      {4, JobFault::OnlyErrors, "/out/L.pdf",
       "Не вдалося простежити, чи надруковано Лог: сервер друку на кожен запит про нього відповідав помилкою. "
       "Копію збережено як /out/L.pdf"},
      // Not handed over: the folder its record could not be written in and the system's reason.
      {0, JobFault::Unrecorded, "/out/L.pdf",
       "日志 未打印：无法在 /out/ 中写入其记录（Input/output error），因此未交给打印机。已保存为 /out/L.pdf"},
      {1, JobFault::Unrecorded, "/out/L.pdf",
       "Log was not printed: its record could not be written in /out/ (Input/output error), so it was not handed "
       "to the printer. It was kept as /out/L.pdf"},
      {2, JobFault::Unrecorded, "/out/L.pdf",
       "Registro no se imprimió: no se pudo escribir su registro en /out/ (Input/output error), así que no se "
       "entregó a la impresora. Se guardó como /out/L.pdf"},
      {3, JobFault::Unrecorded, "/out/L.pdf",
       "Log n'a pas été imprimé\u00A0: son enregistrement n'a pas pu être écrit dans /out/ (Input/output error), "
       "il n'a donc pas été remis à l'imprimante. Il a été conservé sous /out/L.pdf"},
      {4, JobFault::Unrecorded, "/out/L.pdf",
       "Лог не надруковано: не вдалося записати його запис у /out/ (Input/output error), тож його не передано "
       "принтеру. Його збережено як /out/L.pdf"},
  };
  const char* titles[5] = {"日志", "Log", "Registro", "Log", "Лог"};
  for (const auto& c : cases) {
    const bool unknownEnd = c.fault == JobFault::Forgotten || c.fault == JobFault::Cut ||
                            c.fault == JobFault::Unanswered || c.fault == JobFault::QueueGone ||
                            c.fault == JobFault::NameWithheld || c.fault == JobFault::OnlyErrors;
    const std::string sentence = unknownEnd ? ReportUnfollowedSentence(titles[c.language], c.language)
                                            : ReportNotPrintedSentence(titles[c.language], c.language);
    print::JobResult job = Job(c.fault == JobFault::NoQueue || c.fault == JobFault::NoServer ||
                                   c.fault == JobFault::SlowServer || c.fault == JobFault::NoDefault ||
                                   c.fault == JobFault::Waiting,
                               c.fault, c.pdf);
    job.recordError = "Input/output error";  // said only of a job whose record could not be written
    EXPECT_EQ(NotPrintedNotice(sentence, job, c.language), c.want) << c.language;
  }
}

// A title or a file name with "%s" in it is taken as it stands.
TEST(PrintNotice, TextsAreTakenAsTheyStand) {
  EXPECT_EQ(NotPrintedNotice(ReportNotPrintedSentence("100%s", 1), Job(false, print::JobFault::Refused, "/o/%s.pdf"), 1),
            "100%s was not printed: the printer refused the job. It was kept as /o/%s.pdf");
}

// The sentence of a sample report names its sample, or the samples of a pick: a long pick by its
// first numbers, its last one and how many there are.
TEST(PrintNotice, SampleReportSentencesNameTheSamples) {
  const struct {
    int language;
    std::vector<std::string> samples;
    const char* want;
  } cases[] = {
      {1, {"7"}, "The report of sample 7 was not printed"},
      {0, {"7"}, "样本 7 的报告未打印"},
      {2, {"7"}, "El informe de la muestra 7 no se imprimió"},
      {3, {"7"}, "Le rapport de l'échantillon 7 n'a pas été imprimé"},
      {4, {"7"}, "Звіт проби 7 не надруковано"},
      {1, {"7", "8"}, "The reports of samples 7, 8 were not printed"},
      {1, {"1", "2", "3", "4", "5"}, "The reports of samples 1, 2, 3, 4, 5 were not printed"},
      {1, {"1", "2", "3", "4", "5", "6"}, "The reports of samples 1, 2, 3, … 6 (6) were not printed"},
      {0, {"7", "8"}, "样本 7、8 的报告未打印"},
      {2, {"7", "8"}, "Los informes de las muestras 7, 8 no se imprimieron"},
      {3, {"7", "8"}, "Les rapports des échantillons 7, 8 n'ont pas été imprimés"},
      {4, {"7", "8"}, "Звіти проб 7, 8 не надруковано"},
      {1, {}, "Test Report was not printed"},
  };
  for (const auto& c : cases) EXPECT_EQ(SampleReportNotPrintedSentence(c.samples, c.language), c.want);
  // The words of a report whose fate could not be followed name the samples the same way.
  const struct {
    int language;
    std::vector<std::string> samples;
    const char* want;
  } unfollowed[] = {
      {1, {"14"}, "Whether the report of sample 14 printed could not be followed"},
      {0, {"14"}, "无法确定样本 14 的报告是否已打印"},
      {2, {"14"}, "No se pudo seguir si el informe de la muestra 14 se imprimió"},
      {3, {"14"}, "Impossible de suivre si le rapport de l'échantillon 14 a été imprimé"},
      {4, {"14"}, "Не вдалося простежити, чи надруковано звіт проби 14"},
      {1, {"14", "15"}, "Whether the reports of samples 14, 15 printed could not be followed"},
      {1, {"1", "2", "3", "4", "5", "6"}, "Whether the reports of samples 1, 2, 3, … 6 (6) printed could not be followed"},
      {0, {"14", "15"}, "无法确定样本 14、15 的报告是否已打印"},
      {2, {"14", "15"}, "No se pudo seguir si los informes de las muestras 14, 15 se imprimieron"},
      {3, {"14", "15"}, "Impossible de suivre si les rapports des échantillons 14, 15 ont été imprimés"},
      {4, {"14", "15"}, "Не вдалося простежити, чи надруковано звіти проб 14, 15"},
      {1, {}, "Whether Test Report printed could not be followed"},
  };
  for (const auto& c : unfollowed) {
    EXPECT_EQ(SampleReportUnfollowedSentence(c.samples, c.language), c.want);
    EXPECT_EQ(SampleReportWords(c.samples, c.language).unfollowed, c.want);
  }
}

// A thermal job is told when one of its writes did not go out whole, with the thermal reason,
// and not when all of it went.
TEST(PrintNotice, AThermalJobIsToldWhenNotAllOfItWentOut) {
  struct Takes : ThermalOutput {
    size_t room = 0;  // bytes the printer takes at most per write
    size_t Send(const uint8_t*, size_t len, int, bool* timedOut) override {
      *timedOut = len > room;
      return std::min(len, room);
    }
  } printer;
  std::vector<std::string> told;
  SetNotPrintedSink([&](const std::string& n) { told.push_back(n); });
  PrinterSetOutput(&printer);
  PrinterSetWriteTimeout(0);
  const auto job = [] {
    PrinterSendEscU(1);
    PrinterPrintText("Calibration", 16, 1, 1);
    PrinterSendEscU(0);
  };
  printer.room = 1000;
  EXPECT_TRUE(PrintThermalJob("X was not printed", job, 1));
  EXPECT_TRUE(told.empty());
  for (const size_t room : {size_t{0}, size_t{2}}) {
    printer.room = room;
    told.clear();
    EXPECT_FALSE(PrintThermalJob("X was not printed", job, 1));
    EXPECT_EQ(told, std::vector<std::string>{"X was not printed: the thermal printer did not take all of it (out of "
                                             "paper or not connected)."});
    PrinterResetState();
  }
  const struct {
    int language;
    const char* want;
  } languages[] = {
      {0, "X：热敏打印机未接收完整报告（缺纸或未连接）。"},
      {2, "X: la impresora térmica no lo recibió entero (sin papel o no conectada)."},
      {3, "X\u00A0: l'imprimante thermique ne l'a pas reçu en entier (plus de papier ou non connectée)."},
      {4, "X: термопринтер не прийняв його повністю (немає паперу або не під'єднано)."},
  };
  printer.room = 0;
  for (const auto& l : languages) {
    told.clear();
    EXPECT_FALSE(PrintThermalJob("X", job, l.language));
    EXPECT_EQ(told, std::vector<std::string>{l.want});
  }
  PrinterSetOutput(nullptr);
  PrinterResetState();
  SetNotPrintedSink({});
}

// One queue, "Lab", whose jobs stand where the test puts them; a print folder of the test's own.
class FollowedJobs : public ::testing::Test {
 protected:
  struct Queue : print::Spooler {
    std::map<int, print::JobStatus> status;
    std::map<int, std::string> names;  // the name each job was handed over with, which it carries
    int next = 0;
    std::vector<print::PrinterInfo> List() override { return {{"Lab", "", "", true, false}}; }
    bool SetDefault(const std::string&, std::string*) override { return true; }
    std::vector<std::string> calls;  // "submit n" and "status n", in the order they came
    int Submit(const std::string&, const std::string&, const std::string& name, const print::SubmitOptions&,
               std::string*) override {
      names[++next] = name;
      calls.push_back("submit " + std::to_string(next));
      return next;
    }
    print::JobStatus Status(const std::string&, int id) override {
      calls.push_back("status " + std::to_string(id));
      const auto it = status.find(id);
      if (it == status.end()) return {};
      print::JobStatus st = it->second;
      st.name = names[id];
      return st;
    }
  };
  void SetUp() override {
    char tmpl[] = "/tmp/quorvex_followed_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    root_ = tmpl;
    setenv("QUORVEX_PRINT_DIR", (root_ + "/out/").c_str(), 1);
    print::SetSpooler(&queue_);
    SetNotPrintedSink([this](const std::string& n) { told_.push_back(n); });
  }
  void TearDown() override {
    SetNotPrintedSink({});
    print::SetSpooler(nullptr);
    unsetenv("QUORVEX_PRINT_DIR");
    (void)std::system(("rm -rf '" + root_ + "'").c_str());
  }
  // A one-page document titled `title`, handed to the queue as job `id` standing at `state`.
  print::JobResult Print(const std::string& title, int id, print::JobState state) {
    print::JobStatus st;
    st.state = state;
    st.created = 1796000000 + id;
    queue_.status[id] = st;
    print::PageDevice dev;
    if (dev.StartDoc(title) <= 0) return {};
    dev.StartPage();
    dev.Dc().TextOut(100, 100, title);
    dev.EndPage();
    dev.EndDoc();
    return dev.Result();
  }
  std::string root_;
  Queue queue_;
  std::vector<std::string> told_;
};

// A report that waits its turn on the print line while the report before it ends is handed over
// before the look at that end asks about any earlier job: the look gives way to it, and the look at
// the waiting report's own end, with nothing behind it, asks about every job.
TEST_F(FollowedJobs, AReportWaitingOnThePrintLineGoesBeforeTheLookAsksAboutEarlierJobs) {
  using print::JobState;
  for (int id = 1; id <= 3; ++id) ASSERT_TRUE(Print("Earlier", id, JobState::Pending).submitted);
  queue_.calls.clear();
  std::promise<void> go;
  std::shared_future<void> started = go.get_future().share();
  const auto report = [this](int id, std::shared_future<void> wait) {
    return [this, id, wait] {
      if (wait.valid()) wait.wait();
      FinishPageJob("Report " + std::to_string(id) + " was not printed", Print("Report", id, JobState::Pending), 1);
    };
  };
  ASSERT_TRUE(QueuePrintJob(ui::WindowHandle{}, report(4, started)));
  ASSERT_TRUE(QueuePrintJob(ui::WindowHandle{}, report(5, {})));
  go.set_value();
  ASSERT_TRUE(FinishPrintJobs());
  const std::vector<std::string> first(queue_.calls.begin(), queue_.calls.begin() + 4);
  EXPECT_EQ(first, (std::vector<std::string>{"submit 4", "status 4", "submit 5", "status 5"}));
  std::vector<std::string> looked(queue_.calls.begin() + 4, queue_.calls.end());
  std::sort(looked.begin(), looked.end());
  EXPECT_EQ(looked, (std::vector<std::string>{"status 1", "status 2", "status 3", "status 4", "status 5"}));
  EXPECT_TRUE(told_.empty());
}

// A job handed to its queue and later held, cancelled or forgotten is told at the end of a later
// page job, once, in the words its own job ended with; a job told to wait when it was handed over
// is not told a second time by the look at that same end.
TEST_F(FollowedJobs, ALaterJobTellsEarlierJobsInTheirOwnWordsOnce) {
  using print::JobState;
  const print::JobResult sample = Print("Specimen", 1, JobState::Pending);
  ASSERT_TRUE(sample.submitted);
  ASSERT_FALSE(sample.pdfPath.empty());
  EXPECT_TRUE(FinishPageJob("The report of sample 7 was not printed", sample, 1));
  EXPECT_TRUE(told_.empty());

  const print::JobResult waiting = Print("Log", 2, JobState::Held);
  ASSERT_EQ(waiting.fault, print::JobFault::Waiting);
  EXPECT_FALSE(FinishPageJob("Log was not printed", waiting, 1));
  ASSERT_EQ(told_, std::vector<std::string>{"Log was not printed: it waits in the printer queue (the printer is "
                                            "stopped or the job is held). A copy is kept as " +
                                            waiting.pdfPath});
  told_.clear();

  // Job 1 is held now, job 2 was cancelled; job 3 reaches its printer.
  queue_.status[1].state = JobState::Held;
  queue_.status[2].state = JobState::Cancelled;
  // Both are told at the end of the next job, in one notice (each in the system log).
  std::vector<std::string> each;
  for (const print::FollowedJobNews& n : print::LookAtKeptCopies()) each.push_back(FollowedJobNotice(n, 1));
  std::sort(each.begin(), each.end());
  EXPECT_EQ(each, (std::vector<std::string>{
                      "Log was not printed: the job was cancelled or aborted in the printer queue. It was kept as " +
                          waiting.pdfPath,
                      "The report of sample 7 was not printed: it waits in the printer queue (the printer is "
                      "stopped or the job is held). A copy is kept as " +
                          sample.pdfPath}));
  EXPECT_TRUE(told_.empty());
  // Looked at again by the next job, as if not yet told.
  for (const std::string& pdf : {sample.pdfPath, waiting.pdfPath}) {
    print::FollowedJob record;
    ASSERT_TRUE(print::ReadKeptCopy(pdf, &record));
    record.toldAt = 0;
    record.waitingTold = false;
    ASSERT_TRUE(print::FollowKeptCopy(pdf, record));
  }
  const print::JobResult done = Print("QC", 3, JobState::Completed);
  EXPECT_TRUE(FinishPageJob("QC was not printed", done, 1));
  EXPECT_EQ(told_, std::vector<std::string>{"2 reports handed to the printer earlier were not seen printed; each is "
                                            "told in the system log. Copies are kept in " +
                                            root_ + "/out/"});
  told_.clear();

  // Nothing new: nothing told again.
  const print::JobResult again = Print("QC", 4, JobState::Completed);
  EXPECT_TRUE(FinishPageJob("QC was not printed", again, 1));
  EXPECT_TRUE(told_.empty());

  // A record without the caller's words names the report by its document's title; a job the
  // server no longer knows may have printed, so its copy is told as a copy.
  const std::string old = root_ + "/out/Old.pdf";
  ASSERT_TRUE(static_cast<bool>(std::ofstream(old) << "%PDF-1.4\n"));
  print::FollowedJob record;
  record.printer = "Lab";
  record.jobId = 9;
  record.created = 1796000000;
  record.title = "Histogram";
  ASSERT_TRUE(print::FollowKeptCopy(old, record));
  const print::JobResult last = Print("QC", 5, JobState::Completed);
  EXPECT_TRUE(FinishPageJob("QC was not printed", last, 1));
  EXPECT_EQ(told_, std::vector<std::string>{"Whether Histogram printed could not be followed: the print server no "
                                            "longer lists the job (it keeps no record of finished jobs, or lost it). "
                                            "A copy is kept as " +
                                            old});
}

// A server that keeps no history of finished jobs lists a printed job no more: it is told as one
// whose printing could not be followed, in the words of its report, never as not printed; its copy
// stays. Many found at once (a queue deleted with its jobs) are told in one notice.
TEST_F(FollowedJobs, AJobTheServerNoLongerListsIsNotCalledUnprinted) {
  using print::JobState;
  const print::JobResult sample = Print("Test Report", 1, JobState::Pending);
  ASSERT_TRUE(sample.submitted);
  EXPECT_TRUE(FinishPageJob(SampleReportWords({"14"}, 1), sample, 1));
  queue_.status.erase(1);
  const print::JobResult next = Print("Test Report", 2, JobState::Completed);
  EXPECT_TRUE(FinishPageJob(SampleReportWords({"15"}, 1), next, 1));
  EXPECT_EQ(told_, std::vector<std::string>{"Whether the report of sample 14 printed could not be followed: the print "
                                            "server no longer lists the job (it keeps no record of finished jobs, or "
                                            "lost it). A copy is kept as " +
                                            sample.pdfPath});
  EXPECT_EQ(access(sample.pdfPath.c_str(), F_OK), 0);
  told_.clear();

  // 51 jobs, then the queue deleted with them.
  for (int id = 3; id < 3 + 51; ++id) {
    const print::JobResult r = Print("Test Report", id, JobState::Pending);
    EXPECT_TRUE(FinishPageJob(SampleReportWords({std::to_string(id)}, 1), r, 1));
  }
  EXPECT_TRUE(told_.empty());
  queue_.status.clear();
  const print::JobResult last = Print("Test Report", 54, JobState::Completed);
  EXPECT_TRUE(FinishPageJob(SampleReportWords({"54"}, 1), last, 1));
  EXPECT_EQ(told_, std::vector<std::string>{"51 reports handed to the printer earlier were not seen printed; each is "
                                            "told in the system log. Copies are kept in " +
                                            root_ + "/out/"});
}

// What a look learnt is told in the report's own words: "not printed" only where the server said
// the job ended unprinted or holds it; a job whose end is not known (the server lists no job that
// is it, its queue was removed, it withholds the name of the job of its number, or it answered only
// with errors) in the words of
// a report not followed, never as not printed.
TEST(PrintNotice, AFollowedJobIsCalledUnprintedOnlyWhereThatIsKnown) {
  const struct {
    print::JobNews news;
    const char* want;
  } cases[] = {
      {print::JobNews::Waiting, "S7 was not printed: it waits in the printer queue (the printer is stopped or the "
                                "job is held). A copy is kept as /out/S.pdf"},
      {print::JobNews::Ended, "S7 was not printed: the job was cancelled or aborted in the printer queue. It was kept "
                              "as /out/S.pdf"},
      {print::JobNews::Unknown, "Whether S7 printed is not known: the print server no longer lists the job (it keeps "
                                "no record of finished jobs, or lost it). A copy is kept as /out/S.pdf"},
      {print::JobNews::Cut, "Whether S7 printed is not known: the program stopped while handing it to the printer, so "
                            "it may not have printed. A copy is kept as /out/S.pdf"},
      {print::JobNews::QueueGone, "Whether S7 printed is not known: its printer queue was removed. A copy is kept as "
                                  "/out/S.pdf"},
      {print::JobNews::NameWithheld,
       "Whether S7 printed is not known: the print server lists an ended job of its number but withholds that job's "
       "name, so it cannot be told whether that job is this one. A copy is kept as /out/S.pdf"},
      {print::JobNews::OnlyErrors, "Whether S7 printed is not known: the print server answered every question about "
                                   "it with an error. A copy is kept as /out/S.pdf"},
  };
  for (const auto& c : cases) {
    print::FollowedJobNews n;
    n.news = c.news;
    n.pdfPath = "/out/S.pdf";
    n.job.printer = "Lab";
    n.job.title = "Test Report";
    n.job.sentence = "S7 was not printed";
    n.job.unfollowed = "Whether S7 printed is not known";
    EXPECT_EQ(FollowedJobNotice(n, 1), c.want) << int(c.news);
  }
}

TEST(PrintNotice, ManyFollowedJobsInOneNoticeInEachLanguage) {
  const struct {
    int language;
    const char* want;
  } cases[] = {
      {0, "先前交给打印机的 51 份报告未确认已打印，每一份都已记入系统日志。副本保存在 /out/"},
      {1, "51 reports handed to the printer earlier were not seen printed; each is told in the system log. Copies "
          "are kept in /out/"},
      {2, "51 informes entregados antes a la impresora no se vieron impresos; cada uno figura en el registro del "
          "sistema. Las copias se guardan en /out/"},
      {3, "51 rapports remis plus tôt à l'imprimante n'ont pas été vus imprimés\u00A0; chacun figure dans le journal "
          "du système. Les copies sont conservées dans /out/"},
      {4, "Звітів, переданих раніше принтеру, без підтвердження друку: 51; кожен записано в системному журналі. "
          "Копії збережено в /out/"},
  };
  for (const auto& c : cases) EXPECT_EQ(FollowedJobsNotice(51, "/out/", c.language), c.want) << c.language;
}

}  // namespace


// A job the server took whole without answering is told at once as one whose printing could not be
// followed, in the report's own words (else by its title), never as not printed; the look at the
// end of that same job tells nothing more of it.
TEST_F(FollowedJobs, AJobTakenWithoutAnAnswerIsToldOnceAsNotFollowed) {
  struct Silent : Queue {
    int Submit(const std::string&, const std::string&, const std::string&, const print::SubmitOptions&,
               std::string* error) override {
      *error = "no answer";
      return print::kSubmitUnanswered;
    }
  } silent;
  print::SetSpooler(&silent);
  const print::JobResult withWords = Print("Specimen", 1, print::JobState::Pending);
  ASSERT_EQ(withWords.fault, print::JobFault::Unanswered);
  EXPECT_FALSE(FinishPageJob(ReportWords{"The report of sample 7 was not printed",
                                         "Whether the report of sample 7 printed could not be followed"},
                             withWords, 1));
  const print::JobResult titled = Print("Log", 2, print::JobState::Pending);
  EXPECT_FALSE(FinishPageJob("Log was not printed", titled, 1));
  EXPECT_EQ(told_, (std::vector<std::string>{
                       "Whether the report of sample 7 printed could not be followed: the print server took all of "
                       "it and did not answer, so it may have printed. A copy is kept as " +
                           withWords.pdfPath,
                       "Whether Log printed could not be followed: the print server took all of it and did not "
                       "answer, so it may have printed. A copy is kept as " +
                           titled.pdfPath}));
  print::SetSpooler(&queue_);
}
