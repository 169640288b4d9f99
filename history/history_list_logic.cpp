/*
 * Builds the SQL text that lists, pages and purges Person rows, and keeps the page counters and
 * status texts of the results browser. A list is read either page by page (PageSql, NamePageSql
 * with `limit`/`offset`) or worked out whole as an ordered list of rowids (HeldListSql), whose
 * pages are then fetched by key (HeldPageSql). ListHeldWhole, SearchesNameByDate and
 * NamePageOverDateIndex choose between these paths from the sort style, the search condition and
 * the row counts. The Paging counters are set by OpenPaging and then changed only by PageDown,
 * PageUp and AfterDelete, which keep `position`, `currentPage` and `currentRecords` consistent
 * with each other.
 */
#include "history/history_list_logic.h"

#include <algorithm>

#include "core/app_settings.h"
#include "core/value_format.h"

namespace history {

// Indexes 0 to 2 are the key columns and 3 to 22 the 20 result columns; PurgeEmptyRowsSql relies
// on the results starting at index 3.
const char* const kGridColumns[kGridRows] = {"SampleNo", "TestDate", "TestTime", "WBC",   "LYMA", "MONA",
                                             "GRAA",     "LYMP",     "MONP",     "GRAP",  "RBC",  "HGB",
                                             "HCT",      "MCV",      "MCH",      "MCHC",  "RDWSD", "RDWCV",
                                             "PLT",      "MPV",      "PDW",      "PCT",   "PLCR"};

// `condition` is pasted straight after the table name, so it must be empty or begin with a space
// (for example " where ...").
std::string ListSql(int sortStyle, const std::string& condition) {
  // The date and time texts sort as written ("YYYY-MM-DD", "hh:mm:ss"); sample numbers as numbers.
  const char* order = sortStyle == 0 ? " order by TestDate desc, TestTime desc"
                                     : " order by cast(SampleNo as integer) desc, TestDate desc";
  return "select * from Person" + condition + order;
}

namespace {
// A plain text search, so it matches only when the condition spells exactly "Name like", with that
// case and a single space.
bool SearchesPartOfName(const std::string& condition) { return condition.find("Name like") != std::string::npos; }
}  // namespace

// The condition is not looked at: the choice rests on the sort style alone, and any non-zero style
// is held whole.
bool ListHeldWhole(int sortStyle, const std::string&) { return sortStyle != 0; }

bool SearchesNameByDate(int sortStyle, const std::string& condition) {
  return sortStyle == 0 && SearchesPartOfName(condition);
}

// Example: position 1, 5000 matches, 50000 stored rows gives a reach of 100, and 100 x 50000 =
// 5,000,000 <= 20000 x 5000, so the page is read over the index. Position 201, 500 matches and the
// same store gives 300 x 50000 = 15,000,000 > 10,000,000, so it is not.
bool NamePageOverDateIndex(int position, int matches, int storeRows) {
  if (matches <= 0) return false;
  // The products are taken in 64 bits because 20000 x matches already passes the int range above
  // about 107,000 matches.
  const int64_t reach = static_cast<int64_t>(std::max(position, 1) - 1 + kPageSize);
  // Taking the larger of storeRows and matches keeps the estimate from falling below one row read
  // per match when the store count is smaller than the match count.
  return reach * std::max(storeRows, matches) <= static_cast<int64_t>(kPassedOverRows) * matches;
}

// The trailing `rowid` breaks ties between rows with the same date and time, so this page lines up
// with HeldListSql's order, which breaks the same ties by `id` (the rowid).
std::string NamePageSql(const std::string& condition, int position) {
  return "select * from Person" + condition +
         StrPrintf(" order by TestDate desc, TestTime desc, rowid limit %d offset %d", kPageSize,
                   position > 1 ? position - 1 : 0);
}

// The pieces join as the CTE's select, then the condition, then the optional limit, then ")" and
// the outer order. So both the condition and `limit` act inside the gathering step, before
// anything is sorted.
std::string HeldListSql(int sortStyle, const std::string& condition, int atMost) {
  // The matching keys with only what orders them are gathered first (for a name over the index
  // of names, without reading a row), then sorted. Equal keys stay in stored order, as the
  // engine's sort of the rows left them.
  const char* gather = sortStyle == 0 ? "with m(id, a, b) as materialized (select rowid, TestDate, TestTime from Person"
                                      : "with m(id, a, b) as materialized (select rowid, SampleNo, TestDate from Person";
  // For sort style 0, `a` and `b` are date and time; for any other style they are SampleNo, cast
  // to an integer so that "10" sorts above "9", and TestDate.
  const char* order = sortStyle == 0 ? ") select id from m order by a desc, b desc, id"
                                     : ") select id from m order by cast(a as integer) desc, b desc, id";
  return gather + condition + (atMost > 0 ? StrPrintf(" limit %d", atMost) : std::string()) + order;
}

// The key list is written out as literal numbers; an empty vector gives "rowid in ()". The rows
// come back in no promised order, which is why each one carries its key as HeldId.
std::string HeldPageSql(const std::vector<int64_t>& ids) {
  std::string sql = "select rowid as HeldId, * from Person where rowid in (";
  for (size_t i = 0; i < ids.size(); ++i) sql += (i ? "," : "") + std::to_string(ids[i]);
  return sql + ")";
}

// Example: position 201 gives "limit 100 offset 200"; a position of 1 or less gives offset 0.
std::string PageSql(int sortStyle, const std::string& condition, int position) {
  return ListSql(sortStyle, condition) + StrPrintf(" limit %d offset %d", kPageSize, position > 1 ? position - 1 : 0);
}

std::string PurgeEmptyRowsSql() {
  std::string sql = "delete from Person where ";
  // Each result column counts as empty when it is NULL or ''; each term is followed by " and " so
  // that the next term can be appended.
  for (int i = 3; i < kGridRows; ++i) sql += std::string("coalesce(") + kGridColumns[i] + ",'')='' and ";
  for (const char* c : {"Name", "Sex", "MedicalNo", "BedNo", "Dept", "Sender", "Scrutator", "Checker"})
    sql += std::string("coalesce(") + c + ",'')='' and ";
  // Age is compared as a number, NULL counting as 0. This last term also closes the chain of
  // trailing " and " terms.
  sql += "coalesce(Age,0)=0";
  return sql;
}

// Example: a total of 250 gives 3 pages, opens on page 3 with 100 records and position 1. A
// negative total is treated as 0, giving 0 pages and 0 records.
Paging OpenPaging(int total) {
  Paging p;
  p.total = total < 0 ? 0 : total;
  p.pageCount = (p.total + kPageSize - 1) / kPageSize;
  p.currentPage = p.pageCount;
  p.currentRecords = p.total < kPageSize ? p.total : kPageSize;
  p.position = 1;
  return p;
}

bool PageDown(Paging& p) {
  if (p.currentPage <= 1) return false;
  --p.currentPage;
  // Only page 1, the oldest, can be partial. Example: with a total of 250, going from page 2 to
  // page 1 gives a remainder of 50 records at position 201.
  const int rest = p.total % kPageSize;
  p.currentRecords = p.currentPage == 1 && rest != 0 ? rest : kPageSize;
  p.position += kPageSize;
  return true;
}

bool PageUp(Paging& p) {
  if (p.currentPage >= p.pageCount) return false;
  ++p.currentPage;
  p.position -= kPageSize;
  if (p.position < 1) p.position = 1;
  // Every page above page 1 is full, so moving toward newer rows always shows kPageSize records.
  p.currentRecords = kPageSize;
  return true;
}

// Example: total 250 on page 1 (position 201, 50 rows), with 50 deleted. Remaining is 200 and
// there are 2 pages; position 201 is past 200, so it steps back to 101, currentPage becomes 2 - 1
// = 1 and 100 records are shown.
void AfterDelete(Paging& p, int deleted) {
  const int remaining = p.total - deleted;
  if (remaining <= 0) {
    // When nothing remains, the counters go back to the defaults: 0 total, 0 pages, position 1.
    p = Paging{};
    return;
  }
  p.total = remaining;
  p.pageCount = (remaining + kPageSize - 1) / kPageSize;
  // The page keeps its first list position unless the list no longer reaches it: then the
  // page before (newer rows) is shown.
  while (p.position > remaining && p.position > 1) p.position -= kPageSize;
  if (p.position < 1) p.position = 1;
  // The page number is worked out again from the position, counting back from the newest page.
  p.currentPage = p.pageCount - (p.position - 1) / kPageSize;
  const int left = remaining - (p.position - 1);
  p.currentRecords = left < kPageSize ? left : kPageSize;
}

// `openingForm` changes only the capital letter of "Current Records" in the English text; the
// other languages are the same either way.
std::string StatusText(int l, const Paging& p, bool openingForm) {
  if (p.total <= 0)
    return PickText(l, "共有记录数: 0 条", "Total records: 0", "Total registros: 0", "Total des enregistrements: 0",
                    "Всього записів: 0");
  const char* f = PickText(l, "共有记录数: %d 当前记录数: %d(第%d页)",
                           openingForm ? "Total records: %d Current records: %d(Page %d)"
                                       : "Total records: %d Current Records: %d(Page %d)",
                           "Total registros: %d Registros actuales: %d(Pagina %d)",
                           "Total des enregistrements: %d Enregistrements courants: %d(Page %d)",
                           "Всього записів: %d Поточні записи: %d(Сторінка %d)");
  return StrPrintf(f, p.total, p.currentRecords, p.currentPage);
}

std::string DeleteCountText(int l, int count) {
  return StrPrintf(PickText(l, "删除 %d 条记录", "Delete %d records in all", "Borrar %d registros en total",
                            "Effacer %d donnees sauvegardees au total", "Видалити  %d разом"),
                   count);
}

std::string DeleteAllWaitText(int l) {
  return PickText(l, "正在删除所有结果", "Deleting all results", "Borrando todos los resultados",
                  "Suppression de tous les résultats", "Видалення всіх результатів");
}

// The blank must come after the first character: "5.2 H" carries a mark, while " 5" and a single
// character do not.
bool HasMark(const std::string& t) { return t.size() > 1 && t.find(' ', 1) != std::string::npos; }

}  // namespace history
