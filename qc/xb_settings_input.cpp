/*
 * Checks and formats the X-B settings input. CheckXbSettingsInput trims every text, checks the
 * sample count is a number from 20 to 200 and then each parameter's target and limit through
 * CheckTargetAndLimit, stopping at the first error. XbInputMessage turns that error into text,
 * reusing the L-J messages where the wording is shared, and XbSettingsTextRecord builds the
 * comma-separated record sent over a port.
 */
#include "qc/xb_settings_input.h"

#include <cstdlib>

#include "core/app_settings.h"
#include "core/value_format.h"
#include "qc/lj_settings_input.h"
#include "qc/settings_checks.h"

namespace qc {

// values is trimmed in place, so the caller later parses trimmed texts; entry 2p is parameter p's
// target and 2p + 1 its limit, matching chosen[p]. *sampleNum is written only when every check
// passes.
XbInputError CheckXbSettingsInput(std::string sampleText, std::array<std::string, 40>& values,
                                  const std::array<int, 20>& chosen, int* sampleNum) {
  sampleText = TrimBlanks(sampleText);
  for (std::string& v : values) v = TrimBlanks(v);
  if (!IsTypedNumber(sampleText)) return XbInputError::SampleDigits;
  const long n = std::atol(sampleText.c_str());
  // "150" passes, while "15" and "201" give SampleRange.
  if (n < 20 || n > 200) return XbInputError::SampleRange;
  for (int p = 0; p < 20; ++p) {
    // Parameters are checked in order and the first failure is returned.
    switch (CheckTargetAndLimit(values[2 * p], values[2 * p + 1], chosen[p] == 1)) {
      // A parameter under QC names neither of its two texts.
      case TargetLimitCheck::TargetDigits: return chosen[p] == 1 ? XbInputError::ChosenDigits : XbInputError::TargetDigits;
      case TargetLimitCheck::LimitDigits: return chosen[p] == 1 ? XbInputError::ChosenDigits : XbInputError::LimitDigits;
      case TargetLimitCheck::ChosenRange: return XbInputError::ChosenRange;
      case TargetLimitCheck::TargetRange: return XbInputError::TargetRange;
      case TargetLimitCheck::LimitRange: return XbInputError::LimitRange;
      case TargetLimitCheck::None: break;
    }
  }
  *sampleNum = static_cast<int>(n);
  return XbInputError::None;
}

std::string XbInputMessage(XbInputError e, int l) {
  switch (e) {
    case XbInputError::SampleDigits:
      return PickText(l, "请为样本数输入数字!", "Please input digits for sample number!", "¡Por favor introduzca dígitos para el número de muestras!",
                      "Veuillez saisir des chiffres pour le nombre d'échantillons!", "Будь ласка, введіть цифри для кількості зразків!");
    case XbInputError::SampleRange:
      return PickText(l, "样本数应在20到200之间!", "Please input digits between 20 and 200 for sample number!",
                      "¡Por favor introduzca un número entre 20 y 200 para el número de muestras!",
                      "Veuillez saisir un nombre entre 20 et 200 pour le nombre d'échantillons!",
                      "Будь ласка, введіть число від 20 до 200 для кількості зразків!");
    case XbInputError::ChosenDigits:
      return PickText(l, "请为质控参数的参考值和偏差值输入数字!", "Please input digits for reference and deviation value of QC parameters!",
                      "¡Por favor introduzca dígitos para los valores de referencia y desviación!",
                      "Veuillez saisir des chiffres pour les valeurs de référence et de déviation!",
                      "Будь ласка, введіть цифри для довідкового значення і відхилення!");
    case XbInputError::ChosenRange: return LjInputMessage(LjInputError::ChosenRange, l);
    case XbInputError::TargetDigits: return LjInputMessage(LjInputError::TargetDigits, l);
    case XbInputError::TargetRange: return LjInputMessage(LjInputError::TargetRange, l);
    case XbInputError::LimitDigits: return LjInputMessage(LjInputError::LimitDigits, l);
    case XbInputError::LimitRange: return LjInputMessage(LjInputError::LimitRange, l);
    case XbInputError::None: break;
  }
  // None has no message, so it gives empty text.
  return "";
}

std::string XbSettingsTextRecord(int sampleNum, const std::array<float, 40>& v, const std::array<std::string, 20>& u) {
  // "XBS" and the count, then per parameter the target and limit with two decimals and the unit: a
  // target of 5, limit 0.5 and unit g/L add "5.00,0.50,g/L,".
  std::string r = StrPrintf("XBS,%d,", sampleNum);
  for (int p = 0; p < 20; ++p)
    r += StrPrintf("%.2f,%.2f,", static_cast<double>(v[2 * p]), static_cast<double>(v[2 * p + 1])) + u[p] + ",";
  return FinishTextRecord(r);
}

}  // namespace qc
