// The limits a count marks its values with are kept from one count to the next: each way the
// store's limits change makes the next count read them again, and without one of them the count
// does not read the store.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "core/ado_conn.h"
#include "measurement/kept_limits.h"
#include "platform/db/connection.h"
#include "settings/limit_tables.h"
#include "settings/unit_rescale.h"
#include "settings_fixture.h"

namespace {

class KeptLimitsTest : public SettingsScreenTest {
 protected:
  // General's WBC high and HGB high as the count takes them (pairs in screen order: WBC first,
  // HGB ninth).
  std::pair<float, float> Kept() {
    CADOConn conn;
    const measurement::LimitPairs normal = measurement::KeptNormalLimits(conn, 0);
    return {normal.pairs[1], normal.pairs[2 * 8 + 1]};
  }
};

TEST_F(KeptLimitsTest, EveryWayTheLimitsChangeIsReadByTheNextCount) {
  namespace fs = std::filesystem;
  struct Case {
    const char* what;
    std::function<void()> change;
    float wbcHigh, hgbHigh;  // worked out from the change
  };
  const Case cases[] = {
      {"saved by the limit screens",
       [] {
         CADOConn conn;
         float pairs[40];
         ASSERT_TRUE(settings::LoadLimitsOfGroup(conn, settings::LimitTable::kNormal, 0, pairs));
         pairs[1] = 7.5f;
         ASSERT_TRUE(settings::SaveLimitsOfGroup(conn, settings::LimitTable::kNormal, 0, pairs, true));
       },
       7.5f, 160.0f},
      {"converted by a unit change (HGB g/L to g/dL)",
       [] {
         CADOConn conn;
         settings::UnitRow chosen;
         ASSERT_TRUE(settings::ReadUnitRow(conn, &chosen));
         const UnitTextSet previous = chosen.units;
         chosen.units[kUnitHGB] = "g/dL";
         ASSERT_TRUE(settings::SaveUnitsAndRescale(conn, previous, chosen, true));
       },
       10.0f, 16.0f},
      {"the store replaced by another file",
       [&] {
         const std::string store = DatabasePath();
         // As a tool that replaces the file does it right: the log folded into the file and
         // emptied first, so that the copy holds every row and no log of the old file is left.
         Sql("pragma wal_checkpoint(TRUNCATE)");
         fs::copy_file(store, store + ".new");
         db::Connection c;
         ASSERT_TRUE(c.Open(store + ".new"));
         ASSERT_TRUE(c.Execute("update NormalLimits set WBCH=12.5 where Kind=0"));
         c.Close();
         fs::rename(store + ".new", store);
       },
       12.5f, 160.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Sql("update NormalLimits set WBCH=10, HGBH=160 where Kind=0");
    measurement::ForgetKeptLimits();
    ASSERT_EQ(Kept(), std::make_pair(10.0f, 160.0f));
    // Written behind the count's back: the count keeps what it read.
    Sql("update NormalLimits set WBCH=99 where Kind=0");
    EXPECT_EQ(Kept(), std::make_pair(10.0f, 160.0f));
    Sql("update NormalLimits set WBCH=10 where Kind=0");
    c.change();
    const std::pair<float, float> now = Kept();
    EXPECT_FLOAT_EQ(now.first, c.wbcHigh);
    EXPECT_FLOAT_EQ(now.second, c.hgbHigh);
  }
}

}  // namespace
