// Where a fitted text may break its lines: at blanks, between Chinese characters (not before a
// closing mark nor after an opening one) and after the '/' of a path; and that a text fits a
// room when each such run fits its width and the wrapped block fits the room.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "controls/caption_fit.h"
#include "platform/ui/draw/bitmap.h"

namespace {

const draw::Font kArial13("Arial", 13);
constexpr unsigned kWrapped = draw::kDtCenter | draw::kDtWordBreak;

TEST(TextFitsRuns, ALineBreaksAtBlanksBetweenChineseCharactersAndAfterAPathsSlash) {
  using Runs = std::vector<std::string>;
  const struct {
    const char* text;
    bool chineseRunsWhole;  // as a button's caption is fitted
    Runs want;
  } cases[] = {
      {"It was kept as", false, {"It", "was", "kept", "as"}},
      {"  Pre-diluted\nblood\r\n", false, {"Pre-diluted", "blood"}},
      {"样本 1 的报告", false, {"样", "本", "1", "的", "报", "告"}},
      // A closing mark stays with the character before it, an opening mark with the one after it.
      {"未打印：热敏（缺纸）。", false, {"未", "打", "印：", "热", "敏", "（缺", "纸）。"}},
      {"无结果 | Нет", false, {"无", "结", "果", "|", "Нет"}},
      {"/tmp/q_12/PrintOut/x.pdf", false, {"/", "tmp/", "q_12/", "PrintOut/", "x.pdf"}},
      {"Визначається користувачем", false, {"Визначається", "користувачем"}},
      {"", false, {}},
      {"稀释液(&L) 样本", true, {"稀释液(&L)", "样本"}},
      {"打印/out/x", true, {"打印/", "out/", "x"}},
  };
  for (const auto& c : cases) EXPECT_EQ(UnbrokenRuns(c.text, c.chineseRunsWhole), c.want) << c.text;
}

// The width of `text` on one line in `font`, measured on a scratch bitmap.
int OneLineWidth(draw::DC& dc, const std::string& text, const draw::Font& font) {
  dc.SelectFont(font);
  ui::Rect r(0, 0, 1000, 0);
  dc.DrawText(text, &r, draw::kDtSingleLine | draw::kDtCalcRect);
  return r.Width();
}

TEST(TextFitsRuns, ATextFitsWhenEachOfItsRunsAndItsWrappedBlockFit) {
  draw::Bitmap scratch = draw::Bitmap::Create(4, 4, draw::kWhite);
  draw::DC dc(scratch);
  const std::string chinese = "样本 12 的报告未打印：热敏打印机未接收完整报告（缺纸或未连接）。";
  const std::string path = "/tmp/quorvex_12/PrintOut/Test_Report_20261211_100000.pdf";
  ui::Rect one(0, 0, 1000, 0);
  dc.SelectFont(kArial13);
  dc.DrawText("X", &one, kWrapped | draw::kDtCalcRect);
  const int line = one.Height();  // a wrapped line of 13 px Arial as the platform spaces it
  ASSERT_GT(line, 0);
  const int chineseWidth = OneLineWidth(dc, chinese, kArial13);
  const int pathWidth = OneLineWidth(dc, path, kArial13);
  const int longestFolder = OneLineWidth(dc, "Test_Report_20261211_100000.pdf", kArial13);
  const int word = OneLineWidth(dc, "Antidisestablishmentarianism", kArial13);
  const struct {
    const char* name;
    std::string text;
    ui::Rect room;
    bool fits;
  } cases[] = {
      // A third of the Chinese notice's width: it takes four lines or so, each broken between characters.
      {"Chinese, room for its lines", chinese, ui::Rect(0, 0, chineseWidth / 3 + 14, 8 * line), true},
      {"Chinese, one line's height", chinese, ui::Rect(0, 0, chineseWidth / 3 + 14, line), false},
      {"path, wider than its file name", path, ui::Rect(0, 0, longestFolder + 2, 6 * line), true},
      {"path, narrower than its file name", path, ui::Rect(0, 0, longestFolder - 4, 6 * line), false},
      {"path on one line", path, ui::Rect(0, 0, pathWidth + 4, line), true},
      {"a word wider than the room", "An Antidisestablishmentarianism", ui::Rect(0, 0, word - 4, 6 * line), false},
  };
  for (const auto& c : cases) EXPECT_EQ(TextFits(dc, c.text, kArial13, c.room, kWrapped), c.fits) << c.name;
  // A button's caption keeps a run of Chinese characters on one line, where a label breaks it.
  const ui::Rect twoThirds(0, 0, OneLineWidth(dc, "稀释液", kArial13) * 2 / 3, 4 * line);
  EXPECT_TRUE(TextFits(dc, "稀释液", kArial13, twoThirds, kWrapped));
  EXPECT_FALSE(CaptionFits(dc, "稀释液", kArial13, twoThirds));
}

// A value (one run, one line) fits by its width and the line's height alone, in a word-wrapped
// label, a one-line label and a label that does not wrap alike: at its width it fits, a pixel
// narrower it does not; a room lower than the line but as high as the font's cell takes it, a
// lower one does not. A mnemonic's '&' is not counted in the width unless the label draws it.
TEST(TextFitsRuns, AValueFitsByItsWidthAndTheLinesHeight) {
  // A font of 13-pixel characters, whose line is taller than its cell.
  const draw::Font kValueFont("Arial", -13);
  draw::Bitmap scratch = draw::Bitmap::Create(4, 4, draw::kWhite);
  draw::DC dc(scratch);
  ui::Rect one(0, 0, 1000, 0);
  dc.SelectFont(kValueFont);
  dc.DrawText("X", &one, draw::kDtSingleLine | draw::kDtCalcRect);
  const int line = one.Height();
  ASSERT_GT(line, 13) << "the rule for a room between the font's cell and the line needs a line taller than 13 px";
  const int value = OneLineWidth(dc, "123.45", kValueFont);
  const int prefixed = OneLineWidth(dc, "AB", kValueFont);  // "A&B" as drawn with its mnemonic
  ui::Rect drawn(0, 0, 1000, 0);  // and as drawn with the '&'
  dc.DrawText("A&B", &drawn, draw::kDtSingleLine | draw::kDtNoPrefix | draw::kDtCalcRect);
  const int literal = drawn.Width();
  ASSERT_LT(prefixed, literal);
  for (const unsigned format : {kWrapped, unsigned{draw::kDtSingleLine}, unsigned{draw::kDtExpandTabs}}) {
    const struct {
      const char* name;
      std::string text;
      unsigned extra;
      ui::Rect room;
      bool fits;
    } cases[] = {
        {"its width", "123.45", 0, ui::Rect(0, 0, value, line), true},
        {"a pixel narrower", "123.45", 0, ui::Rect(0, 0, value - 1, 3 * line), false},
        {"as high as the font", "123.45", 0, ui::Rect(0, 0, value, 13), true},
        {"lower than the font", "123.45", 0, ui::Rect(0, 0, value, 12), false},
        {"mnemonic, its width", "A&B", 0, ui::Rect(0, 0, prefixed, line), true},
        {"mnemonic drawn, that width", "A&B", draw::kDtNoPrefix, ui::Rect(0, 0, prefixed, line), false},
        {"mnemonic drawn, its width", "A&B", draw::kDtNoPrefix, ui::Rect(0, 0, literal, line), true},
    };
    for (const auto& c : cases)
      EXPECT_EQ(TextFits(dc, c.text, kValueFont, c.room, format | c.extra), c.fits) << c.name << ", format " << format;
  }
}

}  // namespace
