// The text that keeps a count's inputs for a later computation: written and read back exactly,
// and refused when it is not whole.
#include <gtest/gtest.h>

#include <cstring>

#include "algorithm/ZentilRecords.h"
#include "measurement/kept_inputs.h"

using namespace measurement;

namespace {

KeptInputs Sample() {
  CountInputs c;
  c.bloodMode = 2;
  c.wbcTimeTenths = 47;
  for (int i = 0; i < 20; ++i) c.calibration[i] = 3.0f + i;  // the six taken: 0, 8, 7, 10, 15, 16
  c.calibration[0] = 0.1f;                                       // not exact in decimal
  c.calibration[16] = 1.0000001f;
  static const uint16_t blank = 3412, sample = 65535;
  c.hgbBlank = &blank;
  c.hgbSample = &sample;
  const bool stars[3] = {false, true, true};
  return KeepInputs(c, stars, "23:59:01");
}

}  // namespace

TEST(KeptCountInputs, TextNamesEveryInputAndReadsBackExactly) {
  const KeptInputs k = Sample();
  const std::string text = KeptInputsText(k);
  // The factors in the library's order WBC, HGB, RBC, MCV, PLT, MPV; 0.1f and 1 + 2^-23 with the
  // nine digits that read back to the same float.
  EXPECT_EQ(text, "time=23:59:01 mode=2 wbct=47 hgb=3412/65535 f=0.100000001,11,10,13,18,1.00000012 stars=011 xb=0");

  const std::optional<KeptInputs> back = ParseKeptInputs(text);
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(back->testTime, "23:59:01");
  // The record the library gets is the one the count filled, byte for byte (the HGB readings
  // are compared by value: their pointers differ).
  const CountInputs a = k.ToCountInputs(), b = back->ToCountInputs();
  measurement::HistogramBuffers h;
  h.wbc[3] = 9.0f;
  AlgorithmInput ia, ib;
  FillAlgorithmInput(ia, a, h);
  FillAlgorithmInput(ib, b, h);
  ASSERT_EQ(ia.HgbReadingCount, 1u);
  EXPECT_EQ(*ia.HgbBlankReadings, 3412);
  EXPECT_EQ(*ib.HgbBlankReadings, 3412);
  EXPECT_EQ(*ib.HgbSampleReadings, 65535);
  ia.HgbBlankReadings = ib.HgbBlankReadings = nullptr;
  ia.HgbSampleReadings = ib.HgbSampleReadings = nullptr;
  EXPECT_EQ(std::memcmp(&ia, &ib, sizeof ia), 0);
  EXPECT_EQ(ib.WbcFactor, 0.1f);
  EXPECT_EQ(ib.MpvFactor, 1.0000001f);
  EXPECT_EQ(ib.BloodMode, 1);
  EXPECT_TRUE(back->stars[1] && back->stars[2] && !back->stars[0]);

  // A count without HGB readings stays without them.
  CountInputs none;
  const bool noStars[3] = {};
  const KeptInputs n = KeepInputs(none, noStars, "08:00:00");
  EXPECT_EQ(KeptInputsText(n), "time=08:00:00 mode=0 wbct=50 hgb=- f=1,1,1,1,1,1 stars=000 xb=0");
  const std::optional<KeptInputs> nb = ParseKeptInputs(KeptInputsText(n));
  ASSERT_TRUE(nb.has_value());
  const CountInputs c = nb->ToCountInputs();
  EXPECT_EQ(c.hgbBlank, nullptr);
  EXPECT_EQ(c.hgbSample, nullptr);
}

TEST(KeptCountInputs, TinyFactorsReadBackBitForBit) {
  // 2^-149 (the smallest float), 2^-130, the largest subnormal and the smallest normal value,
  // each given by its bits.
  const uint32_t bits[] = {0x00000001u, 0x00080000u, 0x007FFFFFu, 0x00800000u, 0x80000001u};
  for (uint32_t b : bits) {
    float f;
    std::memcpy(&f, &b, sizeof f);
    CountInputs c;
    c.calibration[15] = f;  // PLT
    const bool stars[3] = {};
    const std::string text = KeptInputsText(KeepInputs(c, stars, "08:00:00"));
    const std::optional<KeptInputs> back = ParseKeptInputs(text);
    ASSERT_TRUE(back.has_value()) << text;
    uint32_t read;
    std::memcpy(&read, &back->factors[4], sizeof read);
    EXPECT_EQ(read, b) << text;
  }
  // A text below the smallest float is not one the writer makes.
  EXPECT_FALSE(ParseKeptInputs("time=08:00:00 mode=0 wbct=50 hgb=- f=1,1,1,1,1e-60,1 stars=000").has_value());
}

TEST(KeptCountInputs, TextThatIsNotWholeIsRefused) {
  const std::string good = "time=08:00:00 mode=0 wbct=50 hgb=3400/1200 f=1,1,1,1,1,1 stars=000";
  ASSERT_TRUE(ParseKeptInputs(good).has_value());
  const char* const bad[] = {
      "",
      "time=08:00:00 mode=0 wbct=50 hgb=3400/1200 f=1,1,1,1,1,1",            // a key missing
      "time=08:00:00 mode=0 wbct=50 hgb=3400/1200 f=1,1,1,1,1,1 stars=000 mode=1",  // a key twice
      "time=08:00:00 mode=0 wbct=50 hgb=3400/1200 f=1,1,1,1,1,1 stars=000 x=1",     // an unknown key
      "time=8:00:00 mode=0 wbct=50 hgb=3400/1200 f=1,1,1,1,1,1 stars=000",
      "time=08:00:00 mode=3 wbct=50 hgb=3400/1200 f=1,1,1,1,1,1 stars=000",
      "time=08:00:00 mode=0 wbct=256 hgb=3400/1200 f=1,1,1,1,1,1 stars=000",
      "time=08:00:00 mode=0 wbct=-1 hgb=3400/1200 f=1,1,1,1,1,1 stars=000",
      "time=08:00:00 mode=0 wbct=50 hgb=3400 f=1,1,1,1,1,1 stars=000",
      "time=08:00:00 mode=0 wbct=50 hgb=65536/1200 f=1,1,1,1,1,1 stars=000",
      "time=08:00:00 mode=0 wbct=50 hgb=3400/1200 f=1,1,1,1,1 stars=000",
      "time=08:00:00 mode=0 wbct=50 hgb=3400/1200 f=1,1,1,1,1,1,1 stars=000",
      "time=08:00:00 mode=0 wbct=50 hgb=3400/1200 f=1,1,1,1,1,1, stars=000",
      "time=08:00:00 mode=0 wbct=50 hgb=3400/1200 f=1,1,x,1,1,1 stars=000",
      "time=08:00:00 mode=0 wbct=50 hgb=3400/1200 f=1,1,nan,1,1,1 stars=000",
      "time=08:00:00 mode=0 wbct=50 hgb=3400/1200 f=1,1,1,1,1,1 stars=0102",
      "time=08:00:00 mode=0 wbct=50 hgb=3400/1200 f=1,1,1,1,1,1 stars=012",
      "time=08:00:00 mode=0 wbct=50 hgb=3400/1200 f=1,1,1,1,1,1 stars",
      "time=08:00:00 mode=0 wbct=50 hgb=3400/1200 f=1,1,1,1,1,1 stars=000 xb=2",
      "time=08:00:00 mode=0 wbct=50 hgb=3400/1200 f=1,1,1,1,1,1 stars=000 xb=",
      "time=08:00:00 mode=0 wbct=50 hgb=3400/1200,3400/1201 f=1,1,1,1,1,1 stars=000",  // two pairs, no counts
      "time=08:00:00 mode=0 wbct=50 hgb=3400/1200, f=1,1,1,1,1,1 stars=000",
      "time=08:00:00 mode=0 wbct=50 hgb=,3400/1200 f=1,1,1,1,1,1 stars=000",
      "time=08:00:00 mode=0 wbct=50 hgb=3400/1200,- f=1,1,1,1,1,1 stars=000",
      // A place waiting on earlier counts of the run: more than it names, where one was taken,
      // none asked for, or a count named unlike a row's date, number and time.
      "time=08:00:00 mode=0 wbct=50 hgb=- f=1,1,1,1,1,1 stars=000 xb=0 xbwait=2:2026-12-09/3/07:59:00",
      "time=08:00:00 mode=0 wbct=50 hgb=- f=1,1,1,1,1,1 stars=000 xb=1 xbwait=1:2026-12-09/3/07:59:00",
      "time=08:00:00 mode=0 wbct=50 hgb=- f=1,1,1,1,1,1 stars=000 xb=0 xbwait=0:2026-12-09/3/07:59:00",
      "time=08:00:00 mode=0 wbct=50 hgb=- f=1,1,1,1,1,1 stars=000 xb=0 xbwait=1:",
      "time=08:00:00 mode=0 wbct=50 hgb=- f=1,1,1,1,1,1 stars=000 xb=0 xbwait=1:2026-12-09/03/07:59:00",
      "time=08:00:00 mode=0 wbct=50 hgb=- f=1,1,1,1,1,1 stars=000 xb=0 xbwait=1:2026-12-9/3/07:59:00",
      "time=08:00:00 mode=0 wbct=50 hgb=- f=1,1,1,1,1,1 stars=000 xb=0 xbwait=1:2026-12-09/3/7:59:00",
      "time=08:00:00 mode=0 wbct=50 hgb=- f=1,1,1,1,1,1 stars=000 xb=0 xbwait=1:2026-12-09/3/07:59:00,",
      "time=08:00:00 mode=0 wbct=50 hgb=- f=1,1,1,1,1,1 stars=000 xb=0 xbwait=1:2026-12-09/3",
  };
  for (const char* t : bad) EXPECT_FALSE(ParseKeptInputs(t).has_value()) << t;
}

// The counts themselves are kept (two, or three after a third count) so that a later
// computation can judge them; a text written before they were kept still reads, without them.
TEST(KeptCountInputs, CountsAreKeptBinForBinAndOldTextsReadWithoutThem) {
  CountHistograms counts[3];
  counts[0].wbc[0] = 0x1234;
  counts[0].plt[127] = 65535;
  counts[1].rbc[7] = 10;
  counts[2].plt[127] = 0xabcd;
  CountInputs c;
  const bool stars[3] = {};
  for (int kept : {2, 3}) {
    SCOPED_TRACE(kept);
    const std::string text = KeptInputsText(KeepInputs(c, stars, "08:00:00", counts, kept));
    const std::string head = "time=08:00:00 mode=0 wbct=50 hgb=- f=1,1,1,1,1,1 stars=000 xb=0 c1=1234";
    ASSERT_EQ(text.substr(0, head.size()), head);
    // Each count is its 640 bins (WBC, RBC, PLT) of four hexadecimal digits.
    const size_t c1 = text.find(" c1="), c2 = text.find(" c2="), c3 = text.find(" c3=");
    ASSERT_NE(c2, std::string::npos);
    EXPECT_EQ(c2 - c1, 4u + 2560u);
    EXPECT_EQ(text.substr(c2 - 4, 4), "ffff");                          // count 1's last PLT bin
    EXPECT_EQ(text.substr(c2 + 4 + 4 * (256 + 7), 4), "000a");           // count 2's RBC bin 7
    EXPECT_EQ(c3 != std::string::npos, kept == 3);
    if (kept == 3) { EXPECT_EQ(text.substr(text.size() - 4), "abcd"); }  // count 3's last PLT bin
    const std::optional<KeptInputs> back = ParseKeptInputs(text);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->keptCounts, kept);
    for (int i = 0; i < kept; ++i) EXPECT_EQ(std::memcmp(&back->counts[i], &counts[i], sizeof counts[i]), 0) << i;
  }
  const std::optional<KeptInputs> old = ParseKeptInputs("time=08:00:00 mode=0 wbct=50 hgb=- f=1,1,1,1,1,1 stars=101");
  ASSERT_TRUE(old.has_value());
  EXPECT_EQ(old->keptCounts, 0);
  EXPECT_TRUE(old->stars[0] && !old->stars[1] && old->stars[2]);

  // Counts that are not whole are refused with the text.
  const std::string base = "time=08:00:00 mode=0 wbct=50 hgb=- f=1,1,1,1,1,1 stars=000";
  const std::string zeros(2560, '0');
  ASSERT_TRUE(ParseKeptInputs(base + " c1=" + zeros + " c2=" + zeros).has_value());
  const std::string bad[] = {
      base + " c1=" + zeros,                                             // count 2 missing
      base + " c2=" + zeros + " c3=" + zeros,                            // count 1 missing
      base + " c3=" + zeros,                                             // a third without the two
      base + " c1=" + zeros + " c2=" + zeros.substr(1),                  // a digit short
      base + " c1=" + zeros + " c2=" + zeros + "0",                      // a digit over
      base + " c1=" + zeros + " c2=" + "A" + zeros.substr(1),            // not as written
      base + " c1=" + zeros + " c2=" + "g" + zeros.substr(1),
      base + " c1=" + zeros + " c2=" + zeros + " c1=" + zeros,           // a count twice
  };
  for (const std::string& t : bad) EXPECT_FALSE(ParseKeptInputs(t).has_value()) << t.substr(base.size(), 12);
}

// Each kept count's HGB readings are kept, so that the result takes those of the count the rule
// ends with; a text that holds one pair (the last count's, as written before) gives it to every
// count. The X-B place reads back; a text without it has none.
TEST(KeptCountInputs, EachCountsHgbReadingsAndTheXbPlaceReadBack) {
  CountHistograms counts[3];
  const HgbReadings earlier[2] = {{3401, 1201}, {3402, 1202}};
  static const uint16_t lastBlank = 3403, lastSample = 1203;
  CountInputs c;
  c.hgbBlank = &lastBlank;
  c.hgbSample = &lastSample;
  const bool stars[3] = {};
  struct Case {
    int kept;
    bool place;
    const char* hgb;  // as written
  } cases[] = {{2, false, "hgb=3401/1201,3403/1203"}, {3, true, "hgb=3401/1201,3402/1202,3403/1203"}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.kept);
    KeptInputs in = KeepInputs(c, stars, "08:00:00", counts, k.kept, earlier);
    in.xbPlace = k.place;
    const std::string text = KeptInputsText(in);
    EXPECT_NE(text.find(std::string(" ") + k.hgb + " "), std::string::npos) << text.substr(0, 80);
    EXPECT_NE(text.find(k.place ? " xb=1 " : " xb=0 "), std::string::npos);
    const std::optional<KeptInputs> back = ParseKeptInputs(text);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->xbPlace, k.place);
    // Count n's readings go to the library when asked for; the last count's by default.
    for (int n = 1; n <= k.kept; ++n) {
      const CountInputs ci = back->ToCountInputs(n);
      const uint16_t blank = n == k.kept ? lastBlank : earlier[n - 1].blank;
      const uint16_t sample = n == k.kept ? lastSample : earlier[n - 1].sample;
      EXPECT_EQ(*ci.hgbBlank, blank) << n;
      EXPECT_EQ(*ci.hgbSample, sample) << n;
    }
    EXPECT_EQ(*back->ToCountInputs().hgbSample, lastSample);
  }

  // A count that found the places taken waits on the run's earlier kept counts, in their order.
  KeptInputs waiting = KeepInputs(c, stars, "08:00:00", counts, 2, earlier);
  waiting.xbNeed = 1;
  waiting.xbEarlier = {{"2026-12-09", "3", "07:59:00"}, {"2026-12-10", "12", "00:00:01"}};
  const std::string text = KeptInputsText(waiting);
  EXPECT_NE(text.find(" xb=0 xbwait=1:2026-12-09/3/07:59:00,2026-12-10/12/00:00:01 c1="), std::string::npos)
      << text.substr(0, 160);
  const std::optional<KeptInputs> back = ParseKeptInputs(text);
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(back->xbNeed, 1);
  EXPECT_EQ(back->xbEarlier, waiting.xbEarlier);

  // Written before each count's readings or the place were kept: one pair, every count's.
  const std::string zeros(2560, '0');
  const std::optional<KeptInputs> old = ParseKeptInputs("time=08:00:00 mode=0 wbct=50 hgb=3400/1210 f=1,1,1,1,1,1 "
                                                        "stars=000 c1=" + zeros + " c2=" + zeros + " c3=" + zeros);
  ASSERT_TRUE(old.has_value());
  EXPECT_FALSE(old->xbPlace);
  for (int n = 1; n <= 3; ++n) EXPECT_EQ(*old->ToCountInputs(n).hgbSample, 1210) << n;
  // A pair per count, but not as many as the counts: refused.
  EXPECT_FALSE(ParseKeptInputs("time=08:00:00 mode=0 wbct=50 hgb=3400/1210,3400/1211 f=1,1,1,1,1,1 stars=000 c1=" +
                               zeros + " c2=" + zeros + " c3=" + zeros)
                   .has_value());
}
