/*
 * Tests db::Recordset, opened through db::Connection on a temporary database file. A fixture
 * creates a five-row Person table, and each test opens recordsets over it and checks several
 * things: which queries are held as a keyset and which whole, cursor moves and the BOF/EOF ends,
 * positions and pages, field lookup, and editing through SetField, Update and Delete. Further
 * tests cover changes made by another connection, closing, bound parameters and how failures are
 * reported through LastError. The helpers Rest and All walk the cursor and collect SampleNo, so
 * most checks compare row order as a vector of strings.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/db/connection.h"
#include "temp_db.h"

namespace {

using db::Value;

// A small results-like table: SampleNo 1..5 inserted out of order, one row with Nulls.
class RecordsetTest : public ::testing::Test {
 protected:
  // An ASSERT failing here ends the test before its body runs. The streamed LastError shows why
  // the open or the script failed.
  void SetUp() override {
    ASSERT_TRUE(c.Open(dir.File("t.db"), {.create = true})) << c.LastError();
    // The rows go in as 3, 1, 5, 2, 4, so any ascending order a test expects must come from the
    // query's ORDER BY. Row 5 holds Null in Name, WBC and Kind, so every Kind filter leaves it
    // out.
    ASSERT_TRUE(c.Execute(
        "CREATE TABLE Person(SampleNo TEXT, TestDate TEXT, Name TEXT, WBC REAL, Kind INTEGER);"
        "INSERT INTO Person VALUES('3','2026-01-03','Cc',7.5,1);"
        "INSERT INTO Person VALUES('1','2026-01-01','Aa',4.25,0);"
        "INSERT INTO Person VALUES('5','2026-01-05',NULL,NULL,NULL);"
        "INSERT INTO Person VALUES('2','2026-01-02','Bb',5,0);"
        "INSERT INTO Person VALUES('4','2026-01-04','Dd',6.5,1);"))
        << c.LastError();
  }

  // Sample numbers from the current position to EOF.
  static std::vector<std::string> Rest(db::Recordset& rs) {
    // Reads SampleNo at each row until IsEOF. A row that reads as deleted yields Null, and AsText
    // turns that into "", which is how later tests spot a deleted row in the list.
    std::vector<std::string> out;
    while (!rs.IsEOF()) {
      out.push_back(rs.Field("SampleNo").AsText());
      // A failed move ends the walk, so the loop cannot keep reading the same row if MoveNext
      // fails while IsEOF stays false.
      if (!rs.MoveNext()) break;
    }
    return out;
  }
  // Rewinds before walking. MoveFirst's result is ignored: on an empty recordset it fails, IsEOF
  // is already true, and the result is an empty vector.
  static std::vector<std::string> All(db::Recordset& rs) {
    rs.MoveFirst();
    return Rest(rs);
  }

  // Declared before c, so c is destroyed first and the connection closes before the folder holding
  // t.db goes away.
  dbtest::TempFolder dir;
  db::Connection c;
};

using Names = std::vector<std::string>;

// Plain columns from one table stay keysets, whatever WHERE, LIKE, ORDER BY expression or LIMIT
// they carry. Ordering by ordinal, computed columns, DISTINCT and joins are held whole. In both
// kinds, RecordCount and the row order must match the query.
TEST_F(RecordsetTest, KeysetAndWholeQueriesReadTheSameRows) {
  struct Case {
    const char* sql;
    bool keyset;
    Names order;
  };
  // For example, the LIMIT case orders by integer value 1..5, skips one row and keeps two, giving
  // "2" and "3".
  const Case cases[] = {
      {"select * from Person order by SampleNo", true, {"1", "2", "3", "4", "5"}},
      {"select * from Person order by TestDate desc", true, {"5", "4", "3", "2", "1"}},
      {"select * from Person where Kind=1 order by SampleNo", true, {"3", "4"}},
      {"select SampleNo, Name from Person where Name like 'b%' collate nocase", true, {"2"}},
      {"select * from Person order by CAST(SampleNo AS INTEGER) limit 2 offset 1", true, {"2", "3"}},
      {"select * from Person order by 1", false, {"1", "2", "3", "4", "5"}},
      {"select SampleNo, WBC*2 from Person order by SampleNo", false, {"1", "2", "3", "4", "5"}},
      {"select distinct SampleNo from Person where SampleNo < '3' order by SampleNo", false, {"1", "2"}},
      {"select a.SampleNo from Person a join Person b on a.SampleNo=b.SampleNo where a.Kind=0 order by 1",
       false, {"1", "2"}},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.sql);
    auto rs = c.OpenRecordset(k.sql);
    ASSERT_TRUE(rs->IsOpen()) << rs->LastError();
    EXPECT_EQ(rs->IsKeyset(), k.keyset);
    // RecordCount returns int, so the vector size is cast for the comparison.
    EXPECT_EQ(rs->RecordCount(), static_cast<int>(k.order.size()));
    EXPECT_EQ(All(*rs), k.order);
  }
}

// The second query differs only by a constant column, the kind of computed column the first test
// shows being held whole. The same walk therefore runs over both kinds of recordset.
TEST_F(RecordsetTest, MovesAndEndsOfTheCursor) {
  for (const char* sql : {"select * from Person order by SampleNo", "select *, 0 from Person order by SampleNo"}) {
    SCOPED_TRACE(sql);
    auto rs = c.OpenRecordset(sql);
    ASSERT_TRUE(rs->IsOpen());
    // Opening puts the cursor on the first row.
    EXPECT_FALSE(rs->IsBOF());
    EXPECT_FALSE(rs->IsEOF());
    EXPECT_EQ(rs->AbsolutePosition(), 1);
    // Moving back from row 1 succeeds and lands on BOF. There the position becomes kBOFPosition, a
    // field reads Null and LastError is set, and a further MovePrevious fails.
    EXPECT_TRUE(rs->MovePrevious());
    EXPECT_TRUE(rs->IsBOF());
    EXPECT_FALSE(rs->IsEOF());
    EXPECT_EQ(rs->AbsolutePosition(), db::kBOFPosition);
    EXPECT_TRUE(rs->Field(0).IsNull());
    EXPECT_FALSE(rs->LastError().empty());
    EXPECT_FALSE(rs->MovePrevious());  // already at BOF
    EXPECT_TRUE(rs->MoveNext());
    EXPECT_EQ(rs->Field("SampleNo").AsText(), "1");
    EXPECT_TRUE(rs->MoveLast());
    EXPECT_EQ(rs->Field("SampleNo").AsText(), "5");
    EXPECT_EQ(rs->AbsolutePosition(), 5);
    // Moving past the last row also succeeds, landing on EOF at kEOFPosition. Only the next
    // MoveNext fails, and MovePrevious from EOF returns to row 5.
    EXPECT_TRUE(rs->MoveNext());
    EXPECT_TRUE(rs->IsEOF());
    EXPECT_FALSE(rs->IsBOF());
    EXPECT_EQ(rs->AbsolutePosition(), db::kEOFPosition);
    EXPECT_FALSE(rs->MoveNext());  // already at EOF
    EXPECT_TRUE(rs->MovePrevious());
    EXPECT_EQ(rs->Field("SampleNo").AsText(), "5");
    EXPECT_TRUE(rs->MoveFirst());
    EXPECT_EQ(rs->Field("SampleNo").AsText(), "1");
  }
}

// With no rows, both ends hold at once. Every move and positioning call fails, and the flags stay
// as they were.
TEST_F(RecordsetTest, EmptyResultIsAtBothEnds) {
  for (const char* sql : {"select * from Person where Kind=9", "select *, 0 from Person where Kind=9"}) {
    SCOPED_TRACE(sql);
    auto rs = c.OpenRecordset(sql);
    ASSERT_TRUE(rs->IsOpen());
    EXPECT_TRUE(rs->IsBOF());
    EXPECT_TRUE(rs->IsEOF());
    EXPECT_EQ(rs->RecordCount(), 0);
    EXPECT_EQ(rs->PageCount(), 0);
    EXPECT_FALSE(rs->MoveFirst());
    EXPECT_FALSE(rs->MoveLast());
    EXPECT_FALSE(rs->MoveNext());
    EXPECT_FALSE(rs->MovePrevious());
    EXPECT_FALSE(rs->SetAbsolutePosition(1));
    EXPECT_TRUE(rs->IsBOF() && rs->IsEOF());
    EXPECT_TRUE(rs->Field("SampleNo").IsNull());
    EXPECT_GE(rs->FieldCount(), 5);  // the columns are known without rows
  }
}

// The default page size is 10, so five rows make one page. With size 2 they make three pages,
// since 5/2 is rounded up. SetPageSize(0) is rejected, and PageCount still shows the size of 2.
TEST_F(RecordsetTest, AbsolutePositionAndPages) {
  auto rs = c.OpenRecordset("select * from Person order by SampleNo");
  ASSERT_TRUE(rs->IsOpen());
  EXPECT_EQ(rs->PageSize(), 10);
  EXPECT_EQ(rs->PageCount(), 1);
  ASSERT_TRUE(rs->SetPageSize(2));
  EXPECT_FALSE(rs->SetPageSize(0));
  EXPECT_EQ(rs->PageCount(), 3);

  struct PosCase {
    int set;
    bool ok;
    int position;  // after the call
    int page;
    const char* sampleNo;
  };
  // Page is (position - 1) / 2 + 1; for example, position 5 gives (5-1)/2+1 = 3. Each failing
  // position (0, 6, -2) leaves the cursor on row 1, where the previous case put it.
  const PosCase cases[] = {
      {3, true, 3, 2, "3"}, {5, true, 5, 3, "5"}, {1, true, 1, 1, "1"},
      {0, false, 1, 1, "1"}, {6, false, 1, 1, "1"}, {-2, false, 1, 1, "1"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.set);
    EXPECT_EQ(rs->SetAbsolutePosition(k.set), k.ok);
    EXPECT_EQ(rs->AbsolutePosition(), k.position);
    EXPECT_EQ(rs->AbsolutePage(), k.page);
    EXPECT_EQ(rs->Field("SampleNo").AsText(), k.sampleNo);
  }
  const std::pair<int, const char*> pages[] = {{2, "3"}, {3, "5"}, {1, "1"}};
  // SetAbsolutePage moves to the first row of that page: page 3 gives position (3-1)*2+1 = 5,
  // which is SampleNo "5".
  for (const auto& [page, first] : pages) {
    ASSERT_TRUE(rs->SetAbsolutePage(page));
    EXPECT_EQ(rs->AbsolutePosition(), (page - 1) * 2 + 1);
    EXPECT_EQ(rs->Field("SampleNo").AsText(), first);
  }
  // Pages outside 1..3 fail and leave the cursor on page 1.
  EXPECT_FALSE(rs->SetAbsolutePage(4));
  EXPECT_FALSE(rs->SetAbsolutePage(0));
  EXPECT_EQ(rs->AbsolutePage(), 1);
}

// Name lookup ignores case, ordinals count from 0, and an ordinal past the last column gives an
// empty name.
TEST_F(RecordsetTest, FieldsByNameInAnyCaseAndByOrdinal) {
  auto rs = c.OpenRecordset("select * from Person where SampleNo='3'");
  ASSERT_TRUE(rs->IsOpen());
  EXPECT_EQ(rs->FieldNames(), (Names{"SampleNo", "TestDate", "Name", "WBC", "Kind"}));
  EXPECT_EQ(rs->FieldCount(), 5);
  EXPECT_EQ(rs->FieldName(3), "WBC");
  EXPECT_EQ(rs->FieldName(5), "");
  for (const char* name : {"wbc", "WBC", "Wbc", "wBc"}) EXPECT_EQ(rs->Field(name), Value(7.5)) << name;
  EXPECT_EQ(rs->Field(3), Value(7.5));
  EXPECT_EQ(rs->Field(4), Value(1));
  EXPECT_EQ(rs->Field("testdate"), Value("2026-01-03"));
  EXPECT_EQ(rs->FieldIndex("KIND"), 4);

  // A missing field or ordinal reads Null with a reason, and the recordset stays usable.
  EXPECT_TRUE(rs->Field("NoSuchColumn").IsNull());
  // The error text names the missing column. The final Name read shows that a failed lookup does
  // not spoil later reads.
  EXPECT_NE(rs->LastError().find("NoSuchColumn"), std::string::npos);
  EXPECT_TRUE(rs->Field(5).IsNull());
  EXPECT_TRUE(rs->Field(-1).IsNull());
  EXPECT_EQ(rs->FieldIndex("NoSuchColumn"), -1);
  EXPECT_EQ(rs->Field("Name"), Value("Cc"));
}

// Row 5 stores Null. AsDouble returns the given fallback for Null, and AsText returns "".
TEST_F(RecordsetTest, NullColumnsReadAsNull) {
  auto rs = c.OpenRecordset("select * from Person where SampleNo='5'");
  ASSERT_TRUE(rs->IsOpen());
  EXPECT_TRUE(rs->Field("Name").IsNull());
  EXPECT_TRUE(rs->Field("WBC").IsNull());
  EXPECT_EQ(rs->Field("WBC").AsDouble(-1), -1);
  EXPECT_EQ(rs->Field("Name").AsText(), "");
  EXPECT_FALSE(rs->RowDeleted());
  // A stored Null is told apart from a failed read by the empty error text.
  EXPECT_TRUE(rs->LastError().empty());
  EXPECT_TRUE(rs->Field("NoSuchColumn").IsNull());
  EXPECT_FALSE(rs->LastError().empty());
  EXPECT_TRUE(rs->Field("Name").IsNull());
  EXPECT_TRUE(rs->LastError().empty());
  // This one is an aggregate query, so it is held whole; a Null column still reads as Null there.
  auto whole = c.OpenRecordset("select Name, count(*) from Person where SampleNo='5'");
  ASSERT_TRUE(whole->IsOpen());
  EXPECT_TRUE(whole->Field(0).IsNull());
  EXPECT_EQ(whole->Field(1), Value(1));
}

// An aggregate or GROUP BY result is held whole. It refuses SetField, Update and Delete and
// records an error.
TEST_F(RecordsetTest, AggregatesAreHeldWhole) {
  auto rs = c.OpenRecordset("select count(*) from Person");
  ASSERT_TRUE(rs->IsOpen());
  EXPECT_FALSE(rs->IsKeyset());
  EXPECT_EQ(rs->RecordCount(), 1);
  EXPECT_EQ(rs->Field(0), Value(5));
  auto g = c.OpenRecordset("select Kind, count(*) as N, avg(WBC) from Person where Kind is not null group by Kind order by Kind");
  ASSERT_TRUE(g->IsOpen());
  EXPECT_EQ(g->RecordCount(), 2);
  // The alias N is found as "n". The first group is Kind 0, rows 1 and 2, so count is 2 and
  // avg(WBC) is (4.25 + 5) / 2 = 4.625.
  EXPECT_EQ(g->Field("n"), Value(2));
  EXPECT_DOUBLE_EQ(g->Field(2).AsDouble(), (4.25 + 5) / 2);
  EXPECT_FALSE(g->SetField("N", Value(3)));
  EXPECT_FALSE(g->Update());
  EXPECT_FALSE(g->Delete());
  EXPECT_FALSE(g->LastError().empty());
}

// Position 2 in SampleNo order is row "2". Its Name is set by a lowercase name and its WBC
// (ordinal 3) is set to Null.
TEST_F(RecordsetTest, UpdateWritesTheCurrentRowBack) {
  auto rs = c.OpenRecordset("select * from Person order by SampleNo");
  ASSERT_TRUE(rs->SetAbsolutePosition(2));
  ASSERT_TRUE(rs->SetField("name", Value("O'Brien")));
  ASSERT_TRUE(rs->SetField(3, Value()));
  EXPECT_TRUE(rs->IsEditing());
  EXPECT_EQ(rs->Field("Name"), Value("O'Brien"));  // the assigned value reads back before Update
  ASSERT_TRUE(rs->Update()) << rs->LastError();
  EXPECT_FALSE(rs->IsEditing());

  auto check = c.OpenRecordset("select Name, WBC from Person where SampleNo='2'");
  EXPECT_EQ(check->Field(0), Value("O'Brien"));
  EXPECT_TRUE(check->Field(1).IsNull());
  // Only row 2 changed.
  auto others = c.OpenRecordset("select count(*) from Person where Name is null or WBC is null");
  EXPECT_EQ(others->Field(0), Value(2));

  // Column affinity applies as for any write: a text number in a REAL column is stored as a number.
  ASSERT_TRUE(rs->SetField("WBC", Value("8.5")));
  ASSERT_TRUE(rs->Update());
  // The read after Update gives the stored REAL 8.5, not the text "8.5" that was assigned.
  EXPECT_EQ(rs->Field("WBC"), Value(8.5));

  // Moving off an edited row writes it; CancelUpdate drops the assignment.
  ASSERT_TRUE(rs->SetField("Kind", Value(7)));
  // Kind 7 is pending on row 2 when MoveNext runs, and the move writes it. Kind 8 on row 3 is
  // dropped by CancelUpdate, so row 3 keeps its 1.
  ASSERT_TRUE(rs->MoveNext());
  ASSERT_TRUE(rs->SetField("Kind", Value(8)));
  rs->CancelUpdate();
  auto kinds = c.OpenRecordset("select Kind from Person where SampleNo in ('2','3') order by SampleNo");
  EXPECT_EQ(kinds->Field(0), Value(7));
  kinds->MoveNext();
  EXPECT_EQ(kinds->Field(0), Value(1));
}

// Deleting position 2 removes row "2", and RecordCount drops to 4 at once. The cursor stays on a
// row that reads as deleted: its position is unknown, it is neither at BOF nor EOF, and a second
// Delete fails.
TEST_F(RecordsetTest, DeleteRemovesTheRowAndRenumbersLaterOnes) {
  auto rs = c.OpenRecordset("select * from Person order by SampleNo");
  ASSERT_TRUE(rs->SetAbsolutePosition(2));
  ASSERT_TRUE(rs->Delete()) << rs->LastError();
  EXPECT_EQ(rs->RecordCount(), 4);
  // Still on the deleted row until the next move.
  EXPECT_TRUE(rs->RowDeleted());
  EXPECT_TRUE(rs->Field("SampleNo").IsNull());
  EXPECT_EQ(rs->AbsolutePosition(), db::kUnknownPosition);
  EXPECT_FALSE(rs->IsBOF());
  EXPECT_FALSE(rs->IsEOF());
  EXPECT_FALSE(rs->Delete());
  // The next move goes to "3", which is now at position 2.
  ASSERT_TRUE(rs->MoveNext());
  EXPECT_EQ(rs->Field("SampleNo").AsText(), "3");
  EXPECT_EQ(rs->AbsolutePosition(), 2);  // the later row moved up

  // MovePrevious from a deleted row goes to the row before it.
  ASSERT_TRUE(rs->Delete());
  ASSERT_TRUE(rs->MovePrevious());
  EXPECT_EQ(rs->Field("SampleNo").AsText(), "1");
  EXPECT_EQ(All(*rs), (Names{"1", "4", "5"}));

  // The deletions reached the table.
  auto count = c.OpenRecordset("select count(*) from Person");
  EXPECT_EQ(count->Field(0), Value(3));
}

// The query selects rows 1 and 2 (Kind 0) and row 5 (Null Kind). After the third delete, MoveNext
// still succeeds and lands on EOF. With no rows left, BOF is true as well.
TEST_F(RecordsetTest, DeletingEveryRowInALoopEndsAtEOF) {
  auto rs = c.OpenRecordset("select * from Person where Kind=0 or Kind is null order by SampleNo");
  ASSERT_EQ(rs->RecordCount(), 3);
  int deleted = 0;
  while (!rs->IsEOF()) {
    ASSERT_TRUE(rs->Delete());
    ++deleted;
    ASSERT_TRUE(rs->MoveNext());
  }
  EXPECT_EQ(deleted, 3);
  EXPECT_EQ(rs->RecordCount(), 0);
  EXPECT_TRUE(rs->IsBOF() && rs->IsEOF());
  EXPECT_EQ(All(*c.OpenRecordset("select * from Person order by SampleNo")), (Names{"3", "4"}));
}

TEST_F(RecordsetTest, DeletingPickedRowsByPositionAsTheHistoryListDoes) {
  // Rows picked at positions 2 and 4 of the list; each deletion moves the later ones up.
  auto rs = c.OpenRecordset("select * from Person order by SampleNo");
  const int picked[] = {2, 4};
  for (int i = 0; i < 2; ++i) {
    // Each deletion moves the later rows up by one. Picked position 4 is therefore found at 4 - 1
    // = 3 after the first delete, so rows "2" and "4" go. Moving to row 1 takes the cursor off the
    // deleted row before the next pick.
    ASSERT_TRUE(rs->SetAbsolutePosition(picked[i] - i));
    ASSERT_TRUE(rs->Delete());
    ASSERT_TRUE(rs->SetAbsolutePosition(1));
  }
  EXPECT_EQ(All(*rs), (Names{"1", "3", "5"}));
}

// The keyset is fixed at open: the row deleted elsewhere keeps its slot and RecordCount stays 5,
// while the inserted "9" never appears. Row contents are read when reached, so row 2 shows the
// other connection's new Name.
TEST_F(RecordsetTest, KeysetSeesChangesOfOtherConnections) {
  auto rs = c.OpenRecordset("select * from Person order by SampleNo");
  db::Connection other;
  ASSERT_TRUE(other.Open(dir.File("t.db")));
  ASSERT_TRUE(other.Execute("update Person set Name='Changed' where SampleNo='2'"));
  ASSERT_TRUE(other.Execute("delete from Person where SampleNo='3'"));
  ASSERT_TRUE(other.Execute("insert into Person(SampleNo) values('9')"));

  // Changed contents show; the deleted row keeps its place and reads as deleted; the new
  // row is not in the keyset.
  EXPECT_EQ(rs->RecordCount(), 5);
  ASSERT_TRUE(rs->SetAbsolutePosition(2));
  EXPECT_EQ(rs->Field("Name"), Value("Changed"));
  ASSERT_TRUE(rs->MoveNext());
  EXPECT_TRUE(rs->RowDeleted());
  EXPECT_TRUE(rs->Field("SampleNo").IsNull());
  // Unlike a delete through this recordset, a row deleted elsewhere keeps its numeric position.
  EXPECT_EQ(rs->AbsolutePosition(), 3);
  ASSERT_TRUE(rs->SetField("Name", Value("x")));
  EXPECT_FALSE(rs->Update());  // the row is gone: nothing written, reported
  // Drops the pending edit before the move. Moving off an edited row would otherwise try to write
  // it again.
  rs->CancelUpdate();
  ASSERT_TRUE(rs->MoveNext());
  EXPECT_EQ(rs->Field("SampleNo").AsText(), "4");
  EXPECT_EQ(All(*rs), (Names{"1", "2", "", "4", "5"}));
}

// Closing the connection closes its recordsets. RecordCount becomes -1, both ends report true,
// moves, reads and Delete fail, and repeated Close calls are harmless.
TEST_F(RecordsetTest, RecordsetOfAClosedConnectionIsClosed) {
  auto rs = c.OpenRecordset("select * from Person");
  ASSERT_TRUE(rs->IsOpen());
  c.Close();
  EXPECT_FALSE(rs->IsOpen());
  EXPECT_EQ(rs->GetState(), db::Recordset::State::Closed);
  EXPECT_EQ(rs->RecordCount(), -1);
  EXPECT_TRUE(rs->IsEOF());
  EXPECT_TRUE(rs->IsBOF());
  EXPECT_FALSE(rs->MoveNext());
  EXPECT_TRUE(rs->Field("SampleNo").IsNull());
  EXPECT_FALSE(rs->Delete());
  rs->Close();
  rs->Close();
}

// A default-constructed recordset starts closed. OpenRecordset can fill an existing one through
// the pointer and report a bool, and Open can reuse it after Close.
TEST_F(RecordsetTest, CloseAndReopen) {
  db::Recordset rs;
  EXPECT_EQ(rs.GetState(), db::Recordset::State::Closed);
  EXPECT_FALSE(rs.MoveNext());  // never opened: a failure, not a crash
  EXPECT_TRUE(rs.Field(0).IsNull());
  ASSERT_TRUE(c.OpenRecordset("select * from Person", &rs));
  EXPECT_EQ(rs.GetState(), db::Recordset::State::Open);
  rs.Close();
  EXPECT_EQ(rs.GetState(), db::Recordset::State::Closed);
  EXPECT_FALSE(rs.IsOpen());
  ASSERT_TRUE(rs.Open(c, "select count(*) from Person"));
  EXPECT_EQ(rs.Field(0), Value(5));
  // Failed open leaves it closed with the engine's text.
  EXPECT_FALSE(rs.Open(c, "select * from NoSuchTable"));
  EXPECT_FALSE(rs.IsOpen());
  EXPECT_NE(rs.LastError().find("no such table"), std::string::npos);
  EXPECT_NE(c.LastError().find("no such table"), std::string::npos);
}

// Each failure puts the same text on the connection and the recordset. An empty query and a script
// of two statements are refused like engine errors.
TEST_F(RecordsetTest, BadQueriesFailWithTheEngineText) {
  struct Case {
    const char* sql;
    const char* text;
  };
  const Case cases[] = {
      {"select * from NoSuchTable", "no such table: NoSuchTable"},
      {"select NoSuchColumn from Person", "no such column: NoSuchColumn"},
      {"selec * from Person", "syntax error"},
      {"select * from Person where", "incomplete input"},
      {"", "empty"},
      {"select * from Person; select * from Person", "one statement"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.sql);
    auto rs = c.OpenRecordset(k.sql);
    EXPECT_FALSE(rs->IsOpen());
    EXPECT_NE(rs->LastError().find(k.text), std::string::npos) << rs->LastError();
    EXPECT_EQ(c.LastError(), rs->LastError());
  }
  // The connection works on after failures.
  EXPECT_TRUE(c.OpenRecordset("select * from Person")->IsOpen());
  // A successful open clears the connection's error left by the failures.
  EXPECT_TRUE(c.LastError().empty());
}

// A view and a table created without rowid both open and read normally, but neither is held as a
// keyset.
TEST_F(RecordsetTest, ViewsAndTablesWithoutRowidsAreHeldWhole) {
  ASSERT_TRUE(c.Execute("create view Kinds as select SampleNo, Kind from Person where Kind=1"));
  ASSERT_TRUE(c.Execute("create table Pairs(k TEXT PRIMARY KEY, v TEXT) without rowid; insert into Pairs values('a','b')"));
  auto v = c.OpenRecordset("select * from Kinds");
  ASSERT_TRUE(v->IsOpen()) << v->LastError();
  EXPECT_FALSE(v->IsKeyset());
  EXPECT_EQ(v->RecordCount(), 2);
  auto p = c.OpenRecordset("select * from Pairs");
  ASSERT_TRUE(p->IsOpen()) << p->LastError();
  EXPECT_FALSE(p->IsKeyset());
  EXPECT_EQ(p->Field("v"), Value("b"));
}

// A column added after opening does not change an open recordset. It still has five fields, and
// ordinal 4 is still Kind (0 for row "2"). Only a new open sees Extra at ordinal 5.
TEST_F(RecordsetTest, ColumnsAddedAfterOpeningDoNotShiftFields) {
  auto rs = c.OpenRecordset("select * from Person order by SampleNo");
  ASSERT_TRUE(c.Execute("alter table Person add column Extra TEXT default 'x'"));
  ASSERT_TRUE(rs->MoveNext());
  EXPECT_EQ(rs->FieldCount(), 5);
  EXPECT_EQ(rs->Field("SampleNo").AsText(), "2");
  EXPECT_EQ(rs->Field(4), Value(0));
  auto fresh = c.OpenRecordset("select * from Person");
  EXPECT_EQ(fresh->FieldName(5), "Extra");
}

// A connection kept open takes a table as it is now, also when another connection changed it
// since this one last read its schema: the column added there is in its next "select *", whole
// or held as a keyset, and a table rebuilt there with fewer columns shows only those.
TEST_F(RecordsetTest, AConnectionKeptOpenTakesATableAsAnotherConnectionLeftIt) {
  // The name of the added column includes the current column count. Each pass ends by recreating
  // Person with five columns, so the second pass starts again from five columns and an empty
  // table.
  for (const char* query : {"select * from Person", "select * from Person order by SampleNo"}) {
    SCOPED_TRACE(query);
    auto before = c.OpenRecordset(query);
    const int columns = before->FieldCount();
    before->Close();
    db::Connection other;
    ASSERT_TRUE(other.Open(dir.File("t.db")));
    ASSERT_TRUE(other.Execute(std::string("alter table Person add column Added") + std::to_string(columns) + " TEXT"));
    auto after = c.OpenRecordset(query);
    ASSERT_EQ(after->FieldCount(), columns + 1);
    EXPECT_EQ(after->FieldName(columns), "Added" + std::to_string(columns));
    after->Close();
    ASSERT_TRUE(other.Execute("create table P2 as select SampleNo, Name from Person"));
    ASSERT_TRUE(other.Execute("drop table Person"));
    ASSERT_TRUE(other.Execute("alter table P2 rename to Person"));
    auto rebuilt = c.OpenRecordset(query);
    EXPECT_EQ(rebuilt->FieldCount(), 2);
    EXPECT_EQ(rebuilt->FieldName(1), "Name");
    rebuilt->Close();
    ASSERT_TRUE(other.Execute("drop table Person"));
    ASSERT_TRUE(other.Execute("create table Person(SampleNo TEXT, Name TEXT, A, B, C)"));
    other.Close();
  }
}

// Values bound to a query's parameters: the query opened again with other values (as a count
// reads its sample's row) finds the rows those values name, held as a keyset where the query
// allows it, and a value that has no parameter fails the open.
TEST_F(RecordsetTest, ValuesBoundToTheParametersPickTheRows) {
  // Parameters are numbered ?1 and ?2. Opening the same text again with other values selects other
  // rows, and a mismatched date gives no rows at all.
  struct Case {
    const char* sql;
    std::vector<Value> params;
    std::vector<std::string> rows;
    bool keyset;
  } cases[] = {
      {"SELECT * FROM Person WHERE SampleNo=?1 AND TestDate=?2", {Value("3"), Value("2026-01-03")}, {"3"}, true},
      {"SELECT * FROM Person WHERE SampleNo=?1 AND TestDate=?2", {Value("3"), Value("2026-01-04")}, {}, true},
      {"SELECT * FROM Person WHERE SampleNo=?1 AND TestDate=?2", {Value("4"), Value("2026-01-04")}, {"4"}, true},
      {"SELECT * FROM Person WHERE Kind=?1 ORDER BY SampleNo", {Value(1)}, {"3", "4"}, true},
      {"SELECT SampleNo, count(*) FROM Person WHERE WBC>?1 GROUP BY SampleNo ORDER BY SampleNo", {Value(5.0)},
       {"3", "4"}, false},
  };
  for (const Case& k : cases) {
    db::Recordset rs;
    ASSERT_TRUE(rs.Open(c, k.sql, k.params)) << k.sql << ": " << rs.LastError();
    EXPECT_EQ(rs.IsKeyset(), k.keyset) << k.sql;
    EXPECT_EQ(All(rs), k.rows) << k.sql;
  }
  // A row found by values can be changed through the recordset, as one found by literal text.
  {
    db::Recordset rs;
    ASSERT_TRUE(rs.Open(c, "SELECT * FROM Person WHERE SampleNo=?1", {Value("2")}));
    ASSERT_FALSE(rs.IsEOF());
    // SetField's result is not checked here. The Update assertion shows whether the write went
    // through.
    rs.SetField("Name", Value("Zz"));
    ASSERT_TRUE(rs.Update()) << rs.LastError();
  }
  auto named = c.OpenRecordset("SELECT Name FROM Person WHERE SampleNo='2'");
  EXPECT_EQ(named->Field("Name").AsText(), "Zz");

  db::Recordset extra;
  // Two values are given for a query with one parameter, so the open fails and the recordset stays
  // closed.
  EXPECT_FALSE(extra.Open(c, "SELECT * FROM Person WHERE SampleNo=?1", {Value("1"), Value("2")}));
  EXPECT_FALSE(extra.IsOpen());
  EXPECT_FALSE(extra.LastError().empty());
}

}  // namespace
