// The notice of a page report that did not reach its printer, in the five languages, and which
// job results call for one.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "printing/print_notice.h"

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
       "Log n'a pas été imprimé: aucune imprimante par défaut n'est définie. Il a été conservé sous /out/L.pdf"},
      {4, JobFault::Failed, "", "Лог не надруковано: не вдалося створити документ."},
      {1, JobFault::Failed, "", "Log was not printed: the document could not be made."},
  };
  const char* titles[5] = {"日志", "Log", "Registro", "Log", "Лог"};
  for (const auto& c : cases) {
    const std::string sentence = ReportNotPrintedSentence(titles[c.language], c.language);
    EXPECT_EQ(NotPrintedNotice(sentence, Job(c.fault == JobFault::NoQueue || c.fault == JobFault::NoServer ||
                                                 c.fault == JobFault::NoDefault,
                                             c.fault, c.pdf),
                               c.language),
              c.want)
        << c.language;
  }
}

// A title or a file name with "%s" in it is taken as it stands.
TEST(PrintNotice, TextsAreTakenAsTheyStand) {
  EXPECT_EQ(NotPrintedNotice(ReportNotPrintedSentence("100%s", 1), Job(false, print::JobFault::Refused, "/o/%s.pdf"), 1),
            "100%s was not printed: the printer refused the job. It was kept as /o/%s.pdf");
}

}  // namespace
