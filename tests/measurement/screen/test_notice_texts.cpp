// The texts of the test screen's own notices in each language: a notice that asks for the key to
// be pressed again at the status "Ready" quotes that status word as the status line shows it (the
// French status is "Pret"), and the program's own words are spelled as their language spells them.
#include <gtest/gtest.h>

#include <string>

#include "measurement/screen/board_reports.h"
#include "measurement/screen/sample_test_screen_texts.h"

using namespace measurement;

namespace {

TEST(NoticeTexts, TheKeyNoticesQuoteTheStatusAsShownAndEachLanguageIsSpelledItsOwnWay) {
  const struct {
    int language;
    const char* ready;   // the status as the line shows it
    const char* quoted;  // as the notices quote it
    const char* predilutedQuestion;
  } rows[] = {
      {0, "就绪", "“就绪”", "确定在预稀释模式下测试吗?"},
      {1, "Ready", "\"Ready\"", "Are you sure to test in Pre-diluted mode?"},
      {2, "Listo", "\"Listo\"", "¿Seguro que desea analizar en modo prediluido?"},
      {3, "Pret", "\"Pret\"", "Voulez-vous tester en mode prédilué ?"},
      {4, "Готовий", "\"Готовий\"", "Ви впевнені, що бажаєте аналіз у режимі передрозведення?"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.language);
    EXPECT_EQ(TestScreenText(ScreenText::Ready, r.language), r.ready);
    // The status line as the screen first shows it, before any cycle has set it.
    EXPECT_EQ(CaptionText(1060, r.language), r.ready);
    for (const KeyRefusal why : {KeyRefusal::NotReady, KeyRefusal::BoardBack}) {
      const std::string notice = KeyRefusalText(why, r.language);
      EXPECT_NE(notice.find(r.quoted), std::string::npos) << notice;
    }
    EXPECT_EQ(TestScreenText(ScreenText::PredilutedQuestion, r.language), r.predilutedQuestion);
  }
}

}  // namespace
