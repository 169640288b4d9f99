#include "measurement/screen/message_line.h"

#include "core/look.h"
#include "measurement/result_save.h"
#include "measurement/screen/sample_test_screen_texts.h"

namespace measurement {

std::string MessageLineText(const HeldNotice& held, const std::string& warning) {
  if (held.text.empty()) return warning;
  if (warning.empty() || warning == held.text) return held.text;
  return held.mark + " | " + warning;
}

HeldNotice StoreNotWritableNotice(int language) {
  return {TestScreenText(ScreenText::StoreNotWritable, language), TestScreenText(ScreenText::StoreNotWritableMark, language)};
}

HeldNotice NotSavedNotice(const std::string& text, int language) {
  return {text, TestScreenText(ScreenText::ResultNotSaved, language)};
}

HeldNotice CountLostNotice(const std::string& sampleNo, int language) {
  // The mark is the sample number as the header line shows it ("No.:" and the number).
  return {CountLostText(sampleNo, language), CaptionText(1544, language) + sampleNo};
}

HeldNotice NotComputedNotice(int language) {
  return {NotComputedText(language),
          PickText(language, "无结果", "No result", "Sin resultado", "Pas de résultat", "Немає результату")};
}

}  // namespace measurement
