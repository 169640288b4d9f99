/*
 * Keeps a count's algorithm inputs as one line of key=value words and reads such a line back.
 * KeepInputs gathers them from a CountInputs and KeptInputsText writes them. ParseKeptInputs
 * accepts a text only when every word, value and combination has the written form, and
 * ToCountInputs hands the inputs back with HGB pointers into the kept object. KeptInputsOfRow
 * reads them for a Person row only while all of its value texts are still "- - -" and the text
 * names the row's own time. The helpers check digit-only numbers, exact floats, date and time
 * shapes, count references and four-hex-digit histogram bins.
 */
#include "measurement/kept_inputs.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <strings.h>

#include "analyzer/algorithm_input.h"

namespace measurement {
namespace {

// The screen-order positions of the six factors (see analyzer::PickAlgorithmFactors).
constexpr int kFactorScreenIndex[6] = {0, 8, 7, 10, 15, 16};

// Accepts digits only, with no sign or blanks, and at most nine of them, so strtol cannot overflow
// even a 32-bit long (999999999 fits); the range check is inclusive.
bool ReadLong(const std::string& s, long lo, long hi, long* out) {
  if (s.empty() || s.size() > 9) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  const long v = std::strtol(s.c_str(), nullptr, 10);
  if (v < lo || v > hi) return false;
  *out = v;
  return true;
}

// errno is cleared because strtof only sets it on error. The whole text must be consumed, and
// infinities and NaN are refused.
bool ReadFloat(const std::string& s, float* out) {
  if (s.empty()) return false;
  errno = 0;
  char* end = nullptr;
  const float v = std::strtof(s.c_str(), &end);
  // A subnormal value is written like any other; the reader says ERANGE for it but gives it
  // exactly. A text that underflows to nothing is not one the writer makes.
  const bool subnormal = errno == ERANGE && std::fpclassify(v) == FP_SUBNORMAL;
  if ((errno != 0 && !subnormal) || end != s.c_str() + s.size() || !std::isfinite(v)) return false;
  *out = v;
  return true;
}

// Checks the shape only, so "99:99:99" passes.
bool IsTimeText(const std::string& t) {
  if (t.size() != 8 || t[2] != ':' || t[5] != ':') return false;
  for (size_t i : {0u, 1u, 3u, 4u, 6u, 7u})
    if (t[i] < '0' || t[i] > '9') return false;
  return true;
}

bool IsDateText(const std::string& d) {
  if (d.size() != 10 || d[4] != '-' || d[7] != '-') return false;
  for (size_t i : {0u, 1u, 2u, 3u, 5u, 6u, 8u, 9u})
    if (d[i] < '0' || d[i] > '9') return false;
  return true;
}

std::string RefText(const KeptCountRef& r) { return r.testDate + "/" + r.sampleNo + "/" + r.testTime; }

// Splits at the first two slashes, and any further slash lands in the time part, which then fails
// IsTimeText. A sample number with a leading zero fails the round trip: "012" reads as 12 and is
// written back as "12".
bool ReadRef(const std::string& s, KeptCountRef* out) {
  const size_t a = s.find('/'), b = a == std::string::npos ? a : s.find('/', a + 1);
  if (b == std::string::npos) return false;
  KeptCountRef r{s.substr(0, a), s.substr(a + 1, b - a - 1), s.substr(b + 1)};
  long no = 0;
  // The sample number as a count writes it ("%d", no leading zero).
  if (!IsDateText(r.testDate) || !IsTimeText(r.testTime) || !ReadLong(r.sampleNo, 0, 99999999, &no) ||
      std::to_string(no) != r.sampleNo)
    return false;
  *out = r;
  return true;
}

// 256 + 256 + 128 = 640 bins of four hexadecimal digits each gives 2560 characters per count.
constexpr size_t kCountBins = kWbcChannels + kRbcChannels + kPltChannels;
constexpr size_t kCountHexSize = 4 * kCountBins;

// Writer and reader both go through this order, WBC then RBC then PLT, so the hex text lines up
// bin for bin.
template <class F>
void ForEachBin(CountHistograms& c, F f) {
  for (uint16_t& v : c.wbc) f(v);
  for (uint16_t& v : c.rbc) f(v);
  for (uint16_t& v : c.plt) f(v);
}

// Writes the most significant digit first, so a bin of 0x1A2B is written "1a2b". The copy is taken
// by value because ForEachBin needs a modifiable one.
std::string CountHex(CountHistograms c) {
  static const char kDigits[] = "0123456789abcdef";
  std::string s;
  s.reserve(kCountHexSize);
  ForEachBin(c, [&](uint16_t v) {
    for (int shift = 12; shift >= 0; shift -= 4) s += kDigits[(v >> shift) & 0xF];
  });
  return s;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;  // upper case is not what is written
}

// The size is checked first so the reads stay in bounds. A bad digit counts as 0 and the walk goes
// on, leaving the bins partly written, but the false return makes the parser drop the whole
// result.
bool ReadCountHex(const std::string& s, CountHistograms* out) {
  if (s.size() != kCountHexSize) return false;
  size_t at = 0;
  bool ok = true;
  ForEachBin(*out, [&](uint16_t& v) {
    unsigned value = 0;
    for (int k = 0; k < 4; ++k) {
      const int d = HexDigit(s[at++]);
      if (d < 0) ok = false;
      value = value << 4 | static_cast<unsigned>(d < 0 ? 0 : d);
    }
    v = static_cast<uint16_t>(value);
  });
  return ok;
}

}  // namespace

// Factor i lands at calibration[kFactorScreenIndex[i]], and the rest of calibration keeps its
// CountInputs default. An n outside 1-3 means the last kept count, or 1 when none were kept. The
// HGB pointers point into this object, so the returned inputs are usable only while it stays alive
// and in place.
CountInputs KeptInputs::ToCountInputs(int n) const {
  CountInputs c;
  c.bloodMode = bloodMode;
  c.wbcTimeTenths = wbcTimeTenths;
  for (int i = 0; i < 6; ++i) c.calibration[kFactorScreenIndex[i]] = factors[i];
  if (n < 1 || n > 3) n = keptCounts > 0 ? keptCounts : 1;
  if (hasHgb) {
    c.hgbBlank = &hgb[n - 1].blank;
    c.hgbSample = &hgb[n - 1].sample;
  }
  return c;
}

// Counts are taken only when there are 2 or 3 of them; any other keptCounts keeps none and leaves
// keptCounts at 0. With 3 counts, hgb[0] and hgb[1] come from earlierHgb[0] and [1] and hgb[2]
// from this count; when earlierHgb is null, every slot gets this count's pair. The X-B fields keep
// their defaults.
KeptInputs KeepInputs(const CountInputs& count, const bool stars[3], const std::string& testTime,
                      const CountHistograms* counts, int keptCounts, const HgbReadings* earlierHgb) {
  KeptInputs k;
  k.testTime = testTime;
  k.bloodMode = count.bloodMode;
  k.wbcTimeTenths = count.wbcTimeTenths;
  analyzer::PickAlgorithmFactors(count.calibration, k.factors);
  for (int i = 0; i < 3; ++i) k.stars[i] = stars[i];
  if (counts != nullptr && (keptCounts == 2 || keptCounts == 3)) {
    k.keptCounts = keptCounts;
    for (int i = 0; i < keptCounts; ++i) k.counts[i] = counts[i];
  }
  k.hasHgb = count.hgbBlank != nullptr && count.hgbSample != nullptr;
  if (k.hasHgb) {
    const HgbReadings last{*count.hgbBlank, *count.hgbSample};
    const int n = k.keptCounts > 0 ? k.keptCounts : 1;
    for (int i = 0; i < n; ++i) k.hgb[i] = i + 1 < n && earlierHgb != nullptr ? earlierHgb[i] : last;
  }
  return k;
}

// Writes one HGB pair per kept count, or one pair without counts, which is exactly what the parser
// demands. xbwait is written only with a positive xbNeed, and the counts only when 2 or 3 were
// kept.
std::string KeptInputsText(const KeptInputs& k) {
  char buf[64];
  std::string s = "time=" + k.testTime + " mode=" + std::to_string(k.bloodMode) +
                  " wbct=" + std::to_string(k.wbcTimeTenths) + " hgb=";
  if (k.hasHgb) {
    const int n = k.keptCounts > 0 ? k.keptCounts : 1;
    for (int i = 0; i < n; ++i)
      s += (i == 0 ? "" : ",") + std::to_string(k.hgb[i].blank) + "/" + std::to_string(k.hgb[i].sample);
  } else {
    s += "-";
  }
  s += " f=";
  for (int i = 0; i < 6; ++i) {
    // Nine significant digits read back to the same single-precision value.
    std::snprintf(buf, sizeof buf, "%s%.9g", i == 0 ? "" : ",", static_cast<double>(k.factors[i]));
    s += buf;
  }
  s += " stars=";
  for (bool b : k.stars) s += b ? '1' : '0';
  s += k.xbPlace ? " xb=1" : " xb=0";
  if (k.xbNeed > 0) {
    s += " xbwait=" + std::to_string(k.xbNeed) + ":";
    for (size_t i = 0; i < k.xbEarlier.size(); ++i) s += (i == 0 ? "" : ",") + RefText(k.xbEarlier[i]);
  }
  if (k.keptCounts == 2 || k.keptCounts == 3)
    for (int i = 0; i < k.keptCounts; ++i) s += " c" + std::to_string(i + 1) + "=" + CountHex(k.counts[i]);
  return s;
}

std::optional<KeptInputs> ParseKeptInputs(const std::string& text) {
  KeptInputs k;
  std::istringstream in(text);
  std::string word;
  int hgbPairs = 0;
  constexpr int kKeyCount = 11;
  bool seen[kKeyCount] = {};
  static const char* const kKeys[kKeyCount] = {"time", "mode", "wbct", "hgb", "f",  "stars",
                                               "c1",   "c2",   "c3",   "xb",  "xbwait"};
  while (in >> word) {
    const size_t eq = word.find('=');
    if (eq == std::string::npos) return std::nullopt;
    const std::string key = word.substr(0, eq), value = word.substr(eq + 1);
    int which = -1;
    for (int i = 0; i < kKeyCount; ++i)
      if (key == kKeys[i]) which = i;
    if (which < 0 || seen[which]) return std::nullopt;
    seen[which] = true;
    long v = 0;
    switch (which) {
      case 0:
        if (!IsTimeText(value)) return std::nullopt;
        k.testTime = value;
        break;
      case 1:
        if (!ReadLong(value, 0, 2, &v)) return std::nullopt;
        k.bloodMode = static_cast<int>(v);
        break;
      case 2:
        if (!ReadLong(value, 0, 255, &v)) return std::nullopt;
        k.wbcTimeTenths = static_cast<uint8_t>(v);
        break;
      case 3: {
        if (value == "-") {
          k.hasHgb = false;
          break;
        }
        std::istringstream list(value);
        std::string pair;
        while (std::getline(list, pair, ',')) {
          const size_t slash = pair.find('/');
          long blank = 0, sample = 0;
          if (hgbPairs >= 3 || slash == std::string::npos || !ReadLong(pair.substr(0, slash), 0, 65535, &blank) ||
              !ReadLong(pair.substr(slash + 1), 0, 65535, &sample))
            return std::nullopt;
          k.hgb[hgbPairs++] = HgbReadings{static_cast<uint16_t>(blank), static_cast<uint16_t>(sample)};
        }
        // getline drops a trailing empty item, so without the final-comma check "3400/1210," would
        // read as one pair. An empty value is stopped by hgbPairs == 0 before back() is reached.
        if (hgbPairs == 0 || value.back() == ',') return std::nullopt;
        k.hasHgb = true;
        break;
      }
      case 4: {
        std::istringstream list(value);
        std::string item;
        int n = 0;
        while (std::getline(list, item, ',')) {
          if (n >= 6 || !ReadFloat(item, &k.factors[n])) return std::nullopt;
          ++n;
        }
        // Exactly six factors are required, with the same final-comma rule; an empty value gives n
        // == 0 and stops before back().
        if (n != 6 || value.back() == ',') return std::nullopt;
        break;
      }
      case 5:
        if (value.size() != 3) return std::nullopt;
        for (int i = 0; i < 3; ++i) {
          if (value[i] != '0' && value[i] != '1') return std::nullopt;
          k.stars[i] = value[i] == '1';
        }
        break;
      case 9:
        if (value != "0" && value != "1") return std::nullopt;
        k.xbPlace = value == "1";
        break;
      case 10: {
        const size_t colon = value.find(':');
        // xbNeed must be at least 1. An empty list after the colon passes here but then fails the
        // later check that enough earlier counts are named.
        if (colon == std::string::npos || !ReadLong(value.substr(0, colon), 1, 99999999, &v)) return std::nullopt;
        k.xbNeed = static_cast<int>(v);
        std::istringstream list(value.substr(colon + 1));
        std::string item;
        while (std::getline(list, item, ',')) {
          KeptCountRef r;
          if (!ReadRef(item, &r)) return std::nullopt;
          k.xbEarlier.push_back(r);
        }
        if (value.back() == ',') return std::nullopt;
        break;
      }
      default:
        if (!ReadCountHex(value, &k.counts[which - 6])) return std::nullopt;
        break;
    }
  }
  // time, mode, wbct, hgb, f and stars are required; xb may be absent, and xbPlace then stays
  // false.
  for (int i = 0; i < 6; ++i)
    if (!seen[i]) return std::nullopt;
  // Counts 1 and 2 together or none; count 3 only with them.
  if (seen[6] != seen[7] || (seen[8] && !seen[6])) return std::nullopt;
  // A place waits only where none was taken, on as many earlier counts at least as it needs.
  if (seen[10] && (k.xbPlace || static_cast<size_t>(k.xbNeed) > k.xbEarlier.size())) return std::nullopt;
  k.keptCounts = seen[8] ? 3 : seen[6] ? 2 : 0;
  // One pair of HGB readings per kept count, or one pair alone: the last count's, as written
  // before each count's were kept, which then stands for every count.
  if (k.hasHgb && hgbPairs != 1 && hgbPairs != k.keptCounts) return std::nullopt;
  // A lone pair is copied into all three slots, so ToCountInputs gives the same readings for any
  // n.
  if (k.hasHgb && hgbPairs == 1)
    for (HgbReadings& r : k.hgb) r = k.hgb[0];
  return k;
}

std::optional<KeptInputs> KeptInputsOfRow(const std::string storedTexts[20], const std::string& testTime,
                                          const std::string& keptText) {
  // Any row with a value text other than "- - -" (case ignored) is refused before the kept text is
  // parsed.
  for (int i = 0; i < 20; ++i)
    if (strcasecmp(storedTexts[i].c_str(), "- - -") != 0) return std::nullopt;
  std::optional<KeptInputs> k = ParseKeptInputs(keptText);
  if (!k || k->testTime != testTime) return std::nullopt;
  return k;
}

}  // namespace measurement
