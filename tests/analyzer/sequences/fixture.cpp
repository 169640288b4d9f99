/*
 * Helpers for the sequence tests. SequenceFolder builds a scratch program folder with a data
 * store, the manual clock and reset process values. BoardScreenTest adds the screen driver, a copy
 * of the algorithm library and the board simulator, reached through QUORVEX_COM4. WriteRaw and
 * ReadRaw handle the raw pair as 32-byte index records beside 2560-byte data records. Frame,
 * CommandName and RecordingHost build frames and name the commands a sequence sent.
 */
#include "fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <cstdlib>
#include <filesystem>

#include "analyzer/reagent.h"
#include "analyzer/sequences/process_values.h"
#include "core/app_settings.h"
#include "core/data_store.h"
#include "platform/sys/clock.h"

// The store is created only after ProgramFolder points at the scratch folder; a creation error
// becomes a test failure, but construction goes on.
SequenceFolder::SequenceFolder() : ScratchProgramFolder("quorvex_seq_", /*withDataStore=*/false) {
  AppSettings.ProgramFolder = folder();
  sys::Clock::UseManual(sys::LocalTime{2026, 3, 5, 9, 30, 0, 0, 4});
  std::string error;
  if (!CreateDataStoreIfMissing(nullptr, &error)) ADD_FAILURE() << error;
  ResetProcessValues();
}

void BoardScreenTest::SetUp() {
  ASSERT_TRUE(ui::TestDriver::Start());
  ResetProcessValues();
  std::filesystem::copy_file(std::string(QUORVEX_PROGRAM_DIR) + "/libZentil.so", folder.file("libZentil.so"));
  // QUORVEX_COM4 is set only after the simulator has started, because its value comes from the
  // simulator's DevicePath.
  ASSERT_TRUE(sim.Start().ok());
  ::setenv("QUORVEX_COM4", sim.DevicePath().c_str(), 1);
}

// Stops the pieces in the reverse order of SetUp.
void BoardScreenTest::TearDown() {
  sim.Stop();
  ::unsetenv("QUORVEX_COM4");
  ui::TestDriver::Stop();
}

int RawCount(const std::string& sql) { return std::atoi(RawScalar(sql).c_str()); }

// Each record adds a zero-padded index entry, with the key cut at 32 bytes, and a data record of
// its fill byte. For example, two records with 5 extra bytes give a 69-byte TDI.dat and a
// 5120-byte TD.dat.
void WriteRaw(const std::string& folder, const std::vector<RawRecord>& records, size_t extraIndexBytes) {
  std::ofstream tdi(folder + "TDI.dat", std::ios::binary), td(folder + "TD.dat", std::ios::binary);
  for (const RawRecord& r : records) {
    char index[32] = {};
    std::memcpy(index, r.key.data(), std::min<size_t>(r.key.size(), 32));
    tdi.write(index, 32);
    std::string data(2560, static_cast<char>(r.fill));
    td.write(data.data(), static_cast<std::streamsize>(data.size()));
  }
  tdi.write("junkjunkjunkjunkjunkjunkjunkjun", static_cast<std::streamsize>(extraIndexBytes));
}

std::vector<RawRecord> ReadRaw(const std::string& folder) {
  std::ifstream tdi(folder + "TDI.dat", std::ios::binary), td(folder + "TD.dat", std::ios::binary);
  std::vector<RawRecord> out;
  char index[32];
  std::string data(2560, '\0');
  // A partial index record at the tail ends the loop, so a torn tail is never read as a record. A
  // key ends at its first zero byte.
  while (tdi.read(index, 32)) {
    td.read(data.data(), 2560);
    EXPECT_EQ(td.gcount(), 2560);
    RawRecord r{std::string(index, strnlen(index, 32)), static_cast<uint8_t>(data[0])};
    EXPECT_EQ(data, std::string(2560, data[0])) << "data record of " << r.key << " is not whole";
    out.push_back(r);
  }
  return out;
}

std::vector<std::string> Keys(const std::vector<RawRecord>& records) {
  std::vector<std::string> k;
  for (const auto& r : records) k.push_back(r.key);
  return k;
}

void ResetProcessValues() {
  using namespace analyzer;
  BlankHistograms.Clear();
  RunHeaderValue = 0xFFFF;
  BlankCountPhase = 1;
  BoardParametersSent = 0;
  StartupBlankEvaluated = 0;
  StartupLogWritten = 0;
  SampleCounters = {};
  ShutdownRowWritten = 0;
  StartupStoreRead = 0;
  Soak = {};
  ShutdownDotsCount = 1;
  Reagents().SetStore(nullptr);
  Reagents().volumes() = ReagentVolumes{};
  Reagents().volumes().DiluentVol = 10000.0f;
  Reagents().volumes().LyseVol = 1000.0f;
  Reagents().volumes().CleanerVol = 1000.0f;
  Reagents().coefficients() = ReagentCoefficients{};
  AppSettings.LanguageIndex = 1;
  AppSettings.ReagentAlarmType = 0;
  AppSettings.UserLevel = 0;
  AppSettings.ChineseEdition = 0;
}

std::vector<uint8_t> Frame(uint8_t cls, uint8_t command, uint8_t p1, uint8_t p2, bool badCheck) {
  analyzer::CommandFrame f = analyzer::BuildCommandFrame(cls, command, p1, p2);
  // XOR with a nonzero mask always changes byte 12, so the check byte never matches.
  if (badCheck) f[12] ^= 0x5A;
  return std::vector<uint8_t>(f.begin(), f.end());
}

std::string CommandName(const analyzer::CommandFrame& f) {
  char buf[8];
  // Bytes 1 and 2 as two hex digits each, e.g. 0xAA and 0xFF give "AA FF".
  std::snprintf(buf, sizeof buf, "%02X %02X", f[1], f[2]);
  return buf;
}

std::vector<std::string> RecordingHost::Commands() const {
  std::vector<std::string> out;
  for (const auto& f : sent) out.push_back(CommandName(f));
  return out;
}

std::string RecordingHost::Last() const { return sent.empty() ? std::string() : CommandName(sent.back()); }
