// A stand-in for the algorithm library with a WBC of its own (STAND_IN_WBC) and nothing else
// computed, for the checks that a count takes the values of the library on disk at that moment.
// STAND_IN_PAD puts a table of that many bytes before the entry point, so that two builds differ
// in where things lie in the file and not only in a constant.
#include <cstring>

#include "algorithm/ZentilRecords.h"

#ifndef STAND_IN_PAD
#define STAND_IN_PAD 1
#endif

namespace {
volatile unsigned char g_pad[STAND_IN_PAD] = {1};
}

extern "C" __attribute__((visibility("default"))) int AlgorithmMain(AlgorithmResult* result, AlgorithmInput* input,
                                                                     AlgorithmPara*) {
  if (result == nullptr || input == nullptr) return 1;
  result->WBC = STAND_IN_WBC + static_cast<float>(g_pad[0] - 1);
  return 0;
}

extern "C" __attribute__((visibility("default"))) void AdjustWbcHistogram(AlgorithmResult*, AlgorithmInput*,
                                                                           const unsigned short*) {}
