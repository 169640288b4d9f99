// The settings that change several rows at once store them in one transaction. When the engine
// refuses a statement of it, the operator is told once the transaction is undone and the store's
// writers are free again: a write another thread makes while the box is up (a LIS row, the
// system log) is stored, never refused for the transaction's sake.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/ado_conn.h"
#include "core/db_errors.h"
#include "core/value_format.h"
#include "settings/numbered_list.h"
#include "settings/unit_rescale.h"
#include "settings_fixture.h"
#include "tests/support/write_while_told.h"

namespace {

using StoreTransactionsTest = SettingsScreenTest;

TEST_F(StoreTransactionsTest, ARefusedSettingsTransactionIsToldWithTheStoresWritersFree) {
  struct Case {
    const char* name;
    const char* trigger;  // refuses one statement of the transaction
    const char* refusal;  // the engine's text for it
    std::function<bool()> change;
    const char* query;  // what the transaction would have changed
    const char* before;
  };
  const Case cases[] = {
      {"departments deleted and renumbered",
       "create trigger refuse before delete on Department when old.Dept = 'C' "
       "begin select raise(abort, 'no delete of C'); end",
       "no delete of C",
       [] {
         CADOConn conn;
         std::vector<settings::NumberedRow> rows;
         if (!settings::LoadNumberedRows(conn, settings::DepartmentTable(), &rows)) return true;
         return settings::DeleteNumberedRows(conn, settings::DepartmentTable(), rows, {1, 2});
       },
       "select group_concat(SeqNo || Dept, ',') from (select * from Department order by SeqNo)", "1A,2B,3C"},
      {"units changed and limits converted",
       "create trigger refuse before update on ParasUnit begin select raise(abort, 'no unit change'); end",
       "no unit change",
       [] {
         CADOConn conn;
         settings::UnitRow chosen;
         if (!settings::ReadUnitRow(conn, &chosen)) return true;
         const UnitTextSet previous = chosen.units;
         chosen.units[kUnitHGB] = previous[kUnitHGB] == "g/dL" ? "g/L" : "g/dL";
         return settings::SaveUnitsAndRescale(conn, previous, chosen, true);
       },
       "select HGB || ' ' || (select group_concat(HGBH, ',') from NormalLimits where Kind between 0 and 9) "
       "from ParasUnit",
       nullptr},
  };
  for (const Case& c : cases) {
    Sql("drop trigger if exists refuse");
    Sql("delete from Department");
    Sql("insert into Department values(1,'A'),(2,'B'),(3,'C')");
    Sql("delete from SysLog");
    const std::string before = c.before ? c.before : Scalar(c.query);
    Sql(c.trigger);
    ClearRecentDbErrors();
    bool changed = true;
    int otherStored = -1;
    std::vector<std::string> shown;
    {
      support::WriteWhileTold box("While the box is up");
      changed = c.change();
      otherStored = box.otherStored;
      shown = box.told;
    }
    EXPECT_FALSE(changed) << c.name;
    ASSERT_EQ(shown.size(), 1u) << c.name;
    EXPECT_NE(shown[0].find(c.refusal), std::string::npos) << c.name << ": " << shown[0];
    EXPECT_EQ(otherStored, 1) << c.name;
    EXPECT_EQ(Scalar("select Event from SysLog"), "While the box is up") << c.name;
    EXPECT_EQ(Scalar(c.query), before) << c.name;
    EXPECT_EQ(RecentDbErrors().size(), 1u) << c.name;
  }
}

}  // namespace
