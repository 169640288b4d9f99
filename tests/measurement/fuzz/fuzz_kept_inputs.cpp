// Fuzz target of the kept count inputs of a row (the text a count that the algorithm library
// could not compute leaves for a later computation), read from a store that may hold anything:
//  * any text is read or refused without a sanitizer report;
//  * a text that is read writes back as a text that reads to the very same inputs (every float
//    bit for bit), and that text writes back unchanged;
//  * the inputs a read text gives the library point at its own readings of the count asked for
//    (the last kept count by default), or at none.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "measurement/kept_inputs.h"

namespace {

bool Same(const measurement::KeptInputs& a, const measurement::KeptInputs& b) {
  if (a.testTime != b.testTime || a.bloodMode != b.bloodMode || a.wbcTimeTenths != b.wbcTimeTenths ||
      a.hasHgb != b.hasHgb || std::memcmp(a.factors, b.factors, sizeof a.factors) != 0)
    return false;
  if (a.keptCounts != b.keptCounts || a.xbPlace != b.xbPlace || a.xbNeed != b.xbNeed || a.xbEarlier != b.xbEarlier)
    return false;
  // The readings of every kept count (one pair without counts).
  for (int i = 0; a.hasHgb && i < (a.keptCounts > 0 ? a.keptCounts : 1); ++i)
    if (a.hgb[i].blank != b.hgb[i].blank || a.hgb[i].sample != b.hgb[i].sample) return false;
  for (int i = 0; i < 3; ++i)
    if (a.stars[i] != b.stars[i]) return false;
  for (int i = 0; i < a.keptCounts; ++i)
    if (std::memcmp(&a.counts[i], &b.counts[i], sizeof a.counts[i]) != 0) return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const auto kept = measurement::ParseKeptInputs(text);
  if (!kept) return 0;
  // A place waits on no more earlier counts than it names, and only where none was taken.
  if (kept->xbNeed < 0 || static_cast<size_t>(kept->xbNeed) > kept->xbEarlier.size() ||
      (kept->xbPlace && kept->xbNeed > 0))
    std::abort();
  const std::string written = measurement::KeptInputsText(*kept);
  const auto again = measurement::ParseKeptInputs(written);
  if (!again || !Same(*kept, *again)) std::abort();
  if (measurement::KeptInputsText(*again) != written) std::abort();
  const int last = kept->keptCounts > 0 ? kept->keptCounts : 1;
  for (int n = 0; n <= 3; ++n) {
    const measurement::CountInputs count = kept->ToCountInputs(n);
    const measurement::HgbReadings& own = kept->hgb[(n == 0 ? last : n) - 1];
    if (kept->hasHgb ? count.hgbBlank != &own.blank || count.hgbSample != &own.sample
                     : count.hgbBlank != nullptr || count.hgbSample != nullptr)
      std::abort();
  }
  return 0;
}
