// The result history's plain rules: the shared name table, the search condition, paging, the
// statistics, the column range, a stored value taken apart for the view, the percentage entry.
#include <gtest/gtest.h>

#include "core/sample_names.h"
#include "history/history_list_logic.h"
#include "history/history_search.h"
#include "history/history_sel.h"
#include "history/history_sort_jump.h"
#include "history/history_stat.h"
#include "history/view_navigation.h"
#include "history/view_row.h"
#include "measurement/flagging.h"
#include "measurement/patient/patient_input.h"
#include "measurement/patient/set_user_value.h"
#include "measurement/screen/sample_test_screen_texts.h"

using namespace history;

TEST(SampleNames, EveryNameGivesItsCodeAndWritersUseTheSameTable) {
  const struct {
    const char* text;
    int blood, group;
  } cases[] = {
      {"Controle", 3, 0},          {"Control ", 0, 0},         {"Control", 3, 0},
      {"Sang pre dilue", 2, 0},     {"Капілярна кров", 1, 0},   {"Premiere Semaine", 0, 8},
      {"premiere semaine", 0, 0},  {"", 0, 0},                 {"2 місяці – 2 роки", 0, 6},
      {"8 dias-1 meses", 0, 7},    {"Utilisateur defini", 0, 9}, {"Adulto Femenino", 0, 2},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(BloodTypeCodeFromText(c.text), c.blood) << c.text;
    EXPECT_EQ(ReferenceGroupCodeFromText(c.text), c.group) << c.text;
  }
  // Rows written with the older French name still read as the general group; an unknown name
  // keeps the caller's fallback.
  EXPECT_EQ(ReferenceGroupCodeOr("Général", 5), 0);
  EXPECT_EQ(ReferenceGroupCodeOr("Nobody", 5), 5);
  // The French writer now stores "General", the name every reader knows.
  EXPECT_STREQ(measurement::GroupName(0, 3), "General");
  // The patient screen and the test screen write the same blood-mode names.
  for (int lang = 0; lang < 5; ++lang)
    for (int mode = 0; mode < 3; ++mode) {
      EXPECT_EQ(std::string(measurement::BloodTypeName(static_cast<unsigned>(mode), lang)),
                measurement::BloodModeName(mode, lang));
      EXPECT_EQ(BloodTypeCodeFromText(measurement::BloodModeName(mode, lang)), mode);
    }
}

// Each case lists the twelve search fields in order: sample number, name, sex, medical number,
// bed, department, then start year, month and day and end year, month and day. The sample number
// is trimmed, so "  12 " gives '12'. A name becomes a like pattern in which %, _ and backslash are
// escaped with a backslash. An apostrophe is searched in both stored forms, as U+2018 and as a
// doubled quote.
TEST(SearchCondition, FieldsDatesAndLiteralWildcards) {
  const struct {
    SearchFields f;
    const char* condition;
    SearchError error;
  } cases[] = {
      {{"  12 ", "", "", "", "", "", "", "", "", "", "", ""}, " where SampleNo='12'", SearchError::None},
      // No date chosen: no date limit at all (not this year only).
      {{"", "Ann", "", "", "", "", "", "", "", "", "", ""}, " where Name like '%Ann%' escape '\\'", SearchError::None},
      {{"", "50%_x\\", "", "", "", "", "", "", "", "", "", ""},
       " where Name like '%50\\%\\_x\\\\%' escape '\\'", SearchError::None},
      {{"", "O'Brien", "Male", "M1", "B2", "ICU", "", "", "", "", "", ""},
       " where (Name like '%O\u2018Brien%' escape '\\' or Name like '%O''Brien%' escape '\\') and Sex ='Male' and "
       "MedicalNo ='M1' and BedNo ='B2' and Dept ='ICU'",
       SearchError::None},
      // Exact fields find either stored form of an apostrophe too.
      {{"", "", "", "M'1", "", "St' Ann", "", "", "", "", "", ""},
       " where MedicalNo in ('M\u20181','M''1') and Dept in ('St\u2018 Ann','St'' Ann')", SearchError::None},
      {{"", "", "", "", "", "", "", "", "", "", "3", "5"}, " where TestDate <='2026-03-05'", SearchError::None},
      {{"", "", "", "", "", "", "2024", "", "", "", "", ""}, " where TestDate >= '2024-01-01'", SearchError::None},
      {{"", "", "", "", "", "", "2024", "1", "2", "2024", "01", "02"}, " where TestDate='2024-01-02'", SearchError::None},
      {{"7", "", "", "", "", "", "2024", "1", "2", "2025", "6", "30"},
       " where SampleNo='7' and (TestDate >= '2024-01-02' and TestDate <='2025-06-30')", SearchError::None},
      {{"", "", "", "", "", "", "2025", "", "", "2024", "", ""}, "", SearchError::ReversedDates},
      {{"", "", "", "", "", "", "", "", "", "", "", ""}, "", SearchError::NoCondition},
  };
  for (const auto& c : cases) {
    SearchError e = SearchError::None;
    // The year 2026 passed here fills an end date whose year is left empty, so end month 3 and day
    // 5 give '2026-03-05'. A start year alone gives its first of January. Equal start and end
    // dates give one TestDate equality. An error comes back through the pointer with an empty
    // condition.
    EXPECT_EQ(BuildSearchCondition(c.f, 2026, &e), c.condition) << c.condition;
    EXPECT_EQ(e, c.error) << c.condition;
  }
  // For 2026 the list of years runs from 2009 to 2031, five years past the given year; only its
  // two ends are checked.
  const std::vector<std::string> years = SearchYears(2026);
  EXPECT_EQ(years.front(), "2009");
  EXPECT_EQ(years.back(), "2031");
  EXPECT_EQ(SearchErrorText(SearchError::ReversedDates, 1), "The start date should be earlier than end date!");
}

// With 100 rows a page, 101 rows make two pages. Opening shows page 2 with a full 100 rows. Paging
// down reaches page 1, which holds the single leftover row at position 101.
TEST(BrowserPaging, PagesCountFromTheOldestAndDeletesMoveTowardNewerRows) {
  Paging p = OpenPaging(101);
  EXPECT_EQ(p.pageCount, 2);
  EXPECT_EQ(p.currentPage, 2);
  EXPECT_EQ(p.currentRecords, 100);
  // Passing true gives "Current records"; the default argument gives "Current Records" instead.
  EXPECT_EQ(StatusText(1, p, true), "Total records: 101 Current records: 100(Page 2)");
  ASSERT_TRUE(PageDown(p));
  EXPECT_EQ(p.currentPage, 1);
  EXPECT_EQ(p.currentRecords, 1);
  EXPECT_EQ(p.position, 101);
  EXPECT_FALSE(PageDown(p));
  EXPECT_EQ(StatusText(1, p), "Total records: 101 Current Records: 1(Page 1)");
  // The one row of the last page goes: the page before it is shown.
  AfterDelete(p, 1);
  // Deleting the only row of page 1 leaves 100 rows, which fit on one page. The view falls back to
  // page 1 at position 1 with 100 rows, and there is no page above it.
  EXPECT_EQ(p.total, 100);
  EXPECT_EQ(p.pageCount, 1);
  EXPECT_EQ(p.currentPage, 1);
  EXPECT_EQ(p.position, 1);
  EXPECT_EQ(p.currentRecords, 100);
  EXPECT_FALSE(PageUp(p));
  // 250 rows make three pages; one PageDown lands on the middle page.
  Paging q = OpenPaging(250);
  ASSERT_TRUE(PageDown(q));
  AfterDelete(q, 2);  // two of the middle page: still page 2 of 3, 100 rows
  EXPECT_EQ(q.total, 248);
  EXPECT_EQ(q.currentPage, 2);
  EXPECT_EQ(q.currentRecords, 100);
  AfterDelete(q, 248);
  EXPECT_EQ(q.total, 0);
  // With no rows the status shows only the total, in each language from 0 to 4.
  const char* empty[5] = {"共有记录数: 0 条", "Total records: 0", "Total registros: 0", "Total des enregistrements: 0",
                          "Всього записів: 0"};
  for (int l = 0; l < 5; ++l) EXPECT_EQ(StatusText(l, q), empty[l]);
  // The double space is part of the expected language-4 text. HasMark tells a value with a
  // trailing mark from a bare number.
  EXPECT_EQ(DeleteCountText(4, 3), "Видалити  3 разом");
  EXPECT_TRUE(HasMark("5.0 H"));
  EXPECT_FALSE(HasMark("5.0"));
}

TEST(BrowserPaging, ANameSearchReadsAPageOverTheDateIndexWhileFewRowsArePassedOver) {
  // Reaching the end of the page at `position` passes over about
  // (position - 1 + 100) x store rows / matches rows; up to 20,000 the page is read straight.
  struct Case {
    int position, matches, storeRows;
    bool overDateIndex;
  };
  // The estimate is compared with 20,000, and a value equal to it still reads over the date index.
  // Worked through: position 9901 gives 10,000 x 200,000 / 111,111 = 18,000, which is true. No
  // matches gives false. A position of 0 counts as 1, so 100 x 200,000 / 2,000 = 10,000, which is
  // true.
  const Case cases[] = {
      {1, 111111, 200000, true},     // 180 rows
      {1, 1000, 200000, true},       // 20,000 exactly
      {1, 999, 200000, false},       // 20,020
      {1, 11, 200000, false},        // a rare name: worked out whole at once
      {9901, 111111, 200000, true},  // 10,000 x 200,000 / 111,111 = 18,000
      {11101, 111111, 200000, false},  // 11,200 x 200,000 / 111,111 = 20,160
      {1, 1, 150, true},             // a small store: 15,000
      {1, 1, 201, false},            // 20,100
      {1, 500, 0, true},             // a store smaller than its matches counts as the matches
      {1, 0, 200000, false},         // nothing to read
      {0, 2000, 200000, true},       // a position before the first counts as the first
  };
  for (const Case& c : cases)
    EXPECT_EQ(NamePageOverDateIndex(c.position, c.matches, c.storeRows), c.overDateIndex)
        << c.position << " " << c.matches << " " << c.storeRows;
  // Only a search by a part of the name in date order reads its pages so.
  EXPECT_TRUE(SearchesNameByDate(0, " where Name like '%ab%' escape '\\'"));
  EXPECT_FALSE(SearchesNameByDate(1, " where Name like '%ab%' escape '\\'"));
  EXPECT_FALSE(SearchesNameByDate(0, " where Sex ='Male'"));
}

TEST(Statistics, MeansAndCvLeaveOutEmptyAndInvalidCells) {
  // The cells are laid out as a 23-cell result row with WBC at index 3, RBC at index 10 and HGB at
  // index 11, which is fixed at 130.
  auto column = [](const std::string& wbc, const std::string& rbc) {
    std::vector<std::string> c(23);
    c[3] = wbc;
    c[10] = rbc;
    c[11] = "130";
    return c;
  };
  // "- - -" and empty cells are skipped, while "*7.0 H" still counts as 7 once its lead and mark
  // are removed. The SD uses n - 1, so WBC values 5, 6 and 7 give SD 1 and CV 16.7.
  const StatTexts t = ComputeStatistics({column("5.0 H", "4.00"), column("6.0 H", "- - -"), column("*7.0 H", ""),
                                         column("", "5.00")});
  // WBC 5, 6, 7: mean 6, SD 1, CV 100/6.
  EXPECT_EQ(t.mean[0], "6.00");
  EXPECT_EQ(t.cv[0], "16.7");
  // RBC 4 and 5 only: mean 4.5, SD sqrt(0.5) = 0.7071, CV 15.7.
  EXPECT_EQ(t.mean[1], "4.50");
  EXPECT_EQ(t.cv[1], "15.7");
  // HGB equal: CV 0.
  EXPECT_EQ(t.mean[2], "130.00");
  EXPECT_EQ(t.cv[2], "0.0");
  // No row fills this column, so both texts stay empty.
  EXPECT_EQ(t.mean[3], "");
  // A single value gives a mean but no CV, since the SD needs at least two values.
  const StatTexts one = ComputeStatistics({column("5.0", "4.00")});
  EXPECT_EQ(one.mean[0], "5.00");
  EXPECT_EQ(one.cv[0], "");
}

// Only the start must fall on the page. With 91 results, 91-96 passes, while 92-92 and 95-96 fail.
// With 0 results, even 1-1 fails. Numbers below 1 are out of range, as is 200. Text that is empty
// or not a number fails as not an integer.
TEST(ColumnRange, NumbersInRangeInOrderAndStartingOnThePage) {
  const struct {
    const char *start, *end;
    int page;  // results the page shows
    RangeError error;
  } cases[] = {{"5", "8", 100, RangeError::None},        {"5", "200", 100, RangeError::OutOfRange},
               {"0", "3", 100, RangeError::OutOfRange},  {"a", "3", 100, RangeError::NotInteger},
               {"", "3", 100, RangeError::NotInteger},   {"8", "3", 100, RangeError::Reversed},
               {"95", "96", 91, RangeError::BeyondPage}, {"92", "92", 91, RangeError::BeyondPage},
               {"91", "96", 91, RangeError::None},       {"5", "8", 6, RangeError::None},
               {"1", "1", 0, RangeError::BeyondPage}};
  for (const auto& c : cases) {
    int s = 0, e = 0;
    EXPECT_EQ(CheckColumnRange(c.start, c.end, c.page, &s, &e), c.error) << c.start << "-" << c.end << " of " << c.page;
  }
  EXPECT_FALSE(RangeErrorText(RangeError::Reversed, 1).empty());
  // The page's extent is named in every language.
  for (int l = 0; l < 5; ++l)
    EXPECT_NE(RangeErrorText(RangeError::BeyondPage, l, 91).find("91"), std::string::npos) << l;
}

// Which lead characters split off depends on the row. Row 8 keeps "*130" whole, and row 4 splits
// "E30.0" but keeps "e30.0" whole. A mark follows a space, and a trailing space is dropped.
TEST(ViewRow, StoredTextsTakenApart) {
  const struct {
    int row;
    const char* stored;
    const char *lead, *value, *mark;
  } cases[] = {
      {0, "*5.6 H", "*", "5.6", "H"}, {8, "- - -", "", "- - -", ""},  {1, "e1.2 L", "e", "1.2", "L"},
      {4, "E30.0", "E", "30.0", ""},  {8, "*130", "", "*130", ""},    {3, "5.0 ", "", "5.0", ""},
      {15, "!210 H+", "!", "210", "H+"}, {4, "e30.0", "", "e30.0", ""}, {0, "", "", "", ""},
  };
  for (const auto& c : cases) {
    const ShownValue v = SplitShownValue(c.row, c.stored);
    EXPECT_EQ(v.lead, c.lead) << c.stored;
    EXPECT_EQ(v.value, c.value) << c.stored;
    EXPECT_EQ(v.mark, c.mark) << c.stored;
  }
  // The cut-off depends on the unit. For 10^9/L, 0.2 is off and 0.3 is on. For 10^2/uL, 1.5 is off
  // and 2.5 is on. A non-number such as "- - -" is always off.
  const struct {
    const char *wbc, *unit;
    bool enabled;
  } adjust[] = {{"0.2", "10^9/L", false}, {"0.3", "10^9/L", true},  {"1.5", "10^2/uL", false},
                {"2.5", "10^2/uL", true}, {"0.3", "10^3/uL", true}, {"- - -", "10^9/L", false}};
  for (const auto& a : adjust) EXPECT_EQ(ViewAdjustEnabled(a.wbc, a.unit), a.enabled) << a.wbc << a.unit;
  bool flags[6];
  // Space-separated codes each set one of the six flags. Here "LF2 PF1 " sets indexes 1 and 4, and
  // every other flag is cleared.
  WarningFlags("LF2 PF1 ", flags);
  const bool expected[6] = {false, true, false, false, true, false};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(flags[i], expected[i]) << i;
  // The last argument picks the language. The double space in the language-4 text is expected, and
  // the false flag gives an empty age.
  EXPECT_EQ(AgeText(true, 30, "Y", 1), "30 years");
  EXPECT_EQ(AgeText(true, 30, "Р", 4), "30  років");
  EXPECT_EQ(AgeText(true, 3, "J", 3), "3 jours");
  EXPECT_EQ(AgeText(false, 30, "Y", 1), "");
  // Language 2 keeps the stored English text, while language 0 translates it. With the flag true,
  // an empty stored blood type or group still yields a language-3 name.
  EXPECT_EQ(ShownSex("Male", 2), "Male");
  EXPECT_EQ(ShownSex("Male", 0), "男");
  EXPECT_EQ(ShownBloodType("Whole blood", false, 0), "抗凝全血");
  EXPECT_EQ(ShownBloodType("", true, 3), "Sang total");
  EXPECT_EQ(ShownGroup("", true, 3), "General");
}

TEST(PercentageEntry, LeavingAFieldFillsTheRestAndOkNeedsOneHundred) {
  // Leaving field 1 fills field 2 with the rest of 100: 100 - 30 - 10 = 60. In the second array,
  // 70 + 40 = 110 would leave -10, which is held at 0.
  float a[3] = {30, 10, 0};
  measurement::FillPercentagesOnLeave(1, a);
  EXPECT_FLOAT_EQ(a[2], 60);
  float b[3] = {70, 40, 0};
  measurement::FillPercentagesOnLeave(1, b);
  EXPECT_FLOAT_EQ(b[2], 0);  // not -10
  EXPECT_FALSE(measurement::AcceptPercentages(b));
  // The three values must add up to 100. 33.33 + 33.33 + 33.34 passes, but all zeros fail.
  float c[3] = {33.33f, 33.33f, 33.34f};
  EXPECT_TRUE(measurement::AcceptPercentages(c));
  float d[3] = {0, 0, 0};
  EXPECT_FALSE(measurement::AcceptPercentages(d));
  // Accepting also fills the one empty field: 100 - 20 - 50 = 30.
  float e[3] = {20, 0, 50};
  EXPECT_TRUE(measurement::AcceptPercentages(e));
  EXPECT_FLOAT_EQ(e[1], 30);
}

TEST(SmallDialogs, JumpLimitsSortUpdateAndRenumberingProfile) {
  // Enter is accepted for 500 but not for 600. OK accepts empty text as position 0 and rejects 21
  // when the limit is 20.
  EXPECT_FALSE(JumpEnterAccepted(600));
  EXPECT_TRUE(JumpEnterAccepted(500));
  int pos = -1;
  EXPECT_TRUE(JumpOkAccepted("", 20, &pos));
  EXPECT_EQ(pos, 0);
  EXPECT_FALSE(JumpOkAccepted("21", 20, &pos));
  EXPECT_EQ(SortStyleUpdateSql(1), "update SysSetting set HistoryListSortStyle = 1");
  // Stepping wraps around: forward from 10 of 10 goes to 1, and back from 1 goes to 10.
  EXPECT_EQ(StepPosition(10, 10, true), 1);
  EXPECT_EQ(StepPosition(1, 10, false), 10);
  measurement::PatientColumns p;
  p.sampleNo = "12";
  p.name = "Ann";
  // Given an old sample number of "7", the new number is set first and the row is found by the old
  // number and the test date. Without an old number, SampleNo is left out of the set list and the
  // row is found by the new number.
  const std::string sql = measurement::PatientUpdateSql(p, "2026-01-02", "7");
  EXPECT_EQ(sql.rfind("update Person set SampleNo='12',Name='Ann'", 0), 0u) << sql;
  EXPECT_NE(sql.find("where SampleNo='7' and TestDate='2026-01-02'"), std::string::npos) << sql;
  const std::string same = measurement::PatientUpdateSql(p, "2026-01-02");
  EXPECT_EQ(same.find("SampleNo='12',"), std::string::npos);
  EXPECT_NE(same.find("where SampleNo='12'"), std::string::npos);
}
