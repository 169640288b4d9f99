#pragma once
// The inputs of a counted sample of normal blood (the board simulator's two equal counts), ready
// for the result processing, and the unit texts it is shown with.
#include <cstdint>
#include <string>

#include "measurement/run_result.h"
#include "tools/boardsim/blood_profile.h"

inline const std::string kUnits[20] = {"10^9/L", "10^9/L", "10^9/L", "10^9/L", "%",  "%",      "%",
                                       "10^12/L", "g/L",   "%",      "fL",     "pg", "g/L",    "fL",
                                       "%",      "10^9/L", "fL",     "fL",     "%",  "%"};

// `blank`, `sample` and `last` must outlive the inputs (they point at the first two).
inline measurement::RunInputs NormalRun(const std::string& folder, const std::string& sampleNo, uint16_t* blank,
                                        uint16_t* sample, measurement::HistogramBuffers* last) {
  using namespace measurement;
  RunInputs in;
  const boardsim::BloodProfile& p = boardsim::ProfileData(boardsim::Profile::Normal);
  for (int k = 0; k < 2; ++k) {
    boardsim::CountData d = boardsim::GenerateCount(p, 5.0f, false, 10 + k, true);
    for (size_t i = 0; i < kWbcChannels; ++i) in.counts[k].wbc[i] = d.wbc[i];
    for (size_t i = 0; i < kRbcChannels; ++i) in.counts[k].rbc[i] = d.rbc[i];
    for (size_t i = 0; i < kPltChannels; ++i) in.counts[k].plt[i] = d.plt[i];
    in.hgb[k] = HgbReadings{d.hgbBlank, d.hgbSample};
    *blank = d.hgbBlank;
    *sample = d.hgbSample;
    for (size_t i = 0; i < kWbcChannels; ++i) last->wbc[i] = d.wbc[i];
  }
  in.count.hgbBlank = blank;
  in.count.hgbSample = sample;
  in.sampleNo = sampleNo;
  in.bloodModeText = "Whole blood";
  for (int i = 0; i < 20; ++i) in.units[i] = kUnits[i];
  in.folder = folder;
  return in;
}
