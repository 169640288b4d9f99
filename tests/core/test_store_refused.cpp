// The store refused by another program (a copy tool or a viewer holding its lock): the engine
// says "database is locked" in English after its busy time-out; the operator is told in their
// language that another program uses the store and what was not saved. A transaction refused at
// its start, in a statement or at its commit is told once, headed by what it would have saved,
// after its writers' lock is released.
#include <gtest/gtest.h>

#include <cerrno>
#include <optional>
#include <string>
#include <vector>

#include "core/ado_conn.h"
#include "core/app_settings.h"
#include "core/db_errors.h"
#include "core/store_transaction.h"
#include "platform/sys/file_io.h"
#include "program_folder.h"
#include "tests/support/store_held.h"

namespace {

class StoreRefusedTest : public ::testing::Test {
 protected:
  void SetUp() override {
    language_ = AppSettings.LanguageIndex;
    AppSettings.LanguageIndex = 1;
    ClearRecentDbErrors();
    SetDbErrorSink([this](const std::string& text) { told_.push_back(text); });
    RawExec("create table T (Name TEXT, Num INTEGER);"
            "insert into T values ('before', 1)");
  }
  void TearDown() override {
    SetDbErrorSink({});
    sys::SetIoFaultHook(nullptr);
    AppSettings.LanguageIndex = language_;
  }
  // Every row of T, every column.
  static std::string Rows() { return RawScalar("select group_concat(Name || ':' || Num, ',') from T"); }

  TempProgramFolder folder_;
  std::vector<std::string> told_;
  int language_ = 1;
};

// The text made for the engine's refusal, in each language: what the operator reads starts with
// the language's own words, names the store, and never carries the engine's English.
TEST_F(StoreRefusedTest, TheEnginesLockedTextIsToldInTheOperatorsLanguage) {
  struct Case {
    int language;
    const char* write;  // a change refused, not named
    const char* read;   // a read refused
    const char* named;  // the reason after a heading
  };
  const Case cases[] = {
      {0, "未保存：另一个程序", "未读取：另一个程序", "另一个程序"},
      {1, "Not saved: another program", "Not read: another program", "Another program"},
      {2, "No se guardó: otro programa", "No se leyó: otro programa", "Otro programa"},
      {3, "Non enregistré\u00A0: un autre programme", "Non lu\u00A0: un autre programme", "Un autre programme"},
      {4, "Не збережено: інша програма", "Не прочитано: інша програма", "Інша програма"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.language);
    AppSettings.LanguageIndex = c.language;
    told_.clear();
    ReportDbError("database is locked");
    ReportDbError("database is locked", true);
    {
      const DbChangeNamed named("HEADING.");
      ReportDbError("database is locked");
      ReportDbError("disk I/O error");  // any other refusal keeps the engine's words, headed
    }
    ASSERT_EQ(told_.size(), 4u);
    EXPECT_EQ(told_[0].rfind(c.write, 0), 0u) << told_[0];
    EXPECT_EQ(told_[1].rfind(c.read, 0), 0u) << told_[1];
    EXPECT_EQ(told_[2].rfind(std::string("HEADING.\n") + c.named, 0), 0u) << told_[2];
    EXPECT_EQ(told_[3], "HEADING.\ndisk I/O error");
    for (size_t i = 0; i < 3; ++i) {
      EXPECT_NE(told_[i].find("Vantorium.mdb"), std::string::npos) << told_[i];
      EXPECT_EQ(told_[i].find("locked"), std::string::npos) << told_[i];
    }
  }
}

// On a store the start left as it is, a read the engine refuses (a damaged page) is told once, in
// the operator's words, with Data Recovery as the remedy; a path that reports its errors its own
// way (a diversion) is given the words and leaves the telling to the operator's next read. A read
// refused because another program holds the store is told as that, each time and before anything
// the start found: the store may be sound (left as it is for a disk it cannot write), and a
// backup restored over it would lose what it holds.
TEST_F(StoreRefusedTest, AReadRefusedOnAStoreLeftAsItIsIsToldOnceAndOneHeldElsewhereAsHeld) {
  const std::string damaged = "database disk image is malformed", held = "database is locked";
  const std::string unfit = StoreNotReadText(), used = StoreUsedElsewhereText(true);
  struct Read {
    bool diverted;
    std::string engine;
  };
  struct Case {
    const char* name;
    std::vector<Read> reads;
    std::vector<std::string> toldOperator, toldPath;
  };
  const Case cases[] = {
      {"damaged pages, read on the operator's screen", {{false, damaged}, {false, damaged}}, {unfit}, {}},
      {"damaged pages, first read by a path of its own",
       {{true, damaged}, {false, damaged}, {false, damaged}},
       {unfit},
       {unfit}},
      {"held by another program", {{false, held}, {true, held}, {false, held}}, {used, used}, {used}},
      {"held by another program, then a damaged page", {{false, held}, {false, damaged}}, {used, unfit}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LeaveStoreAsItIs("Not saved");
    told_.clear();
    std::vector<std::string> path;
    for (const Read& r : c.reads) {
      std::optional<DbErrorDiversion> divert;
      if (r.diverted) divert.emplace([&path](const std::string& text) { path.push_back(text); });
      ReportDbError(r.engine, true);
    }
    EXPECT_EQ(told_, c.toldOperator);
    EXPECT_EQ(path, c.toldPath);
  }
  LeaveStoreAsItIs("");
  EXPECT_EQ(used.rfind("Not read: another program", 0), 0u) << used;
  EXPECT_EQ(unfit.rfind("Not read: the data store Vantorium.mdb, which the start-up found unfit", 0), 0u) << unfit;
}

// Another connection holds the store as a copy tool would. A transaction begun then, a statement
// within one refused, and a commit refused are each told once, headed by what was not saved,
// and leave the store as it was; a lone write is told as not saved; reads go on.
TEST_F(StoreRefusedTest, ARefusedTransactionIsToldOnceNamingWhatWasNotSaved) {
  struct Case {
    const char* name;
    bool heldElsewhere;
    const char* trigger;  // refuses the statement
    bool commitFails;     // the log's flush fails at the commit
    const char* reason;   // what follows the heading
  };
  const Case cases[] = {
      {"refused at its start", true, nullptr, false, "Another program (one that copies or views the data store)"},
      {"a statement refused", false,
       "create trigger refuse before update on T begin select raise(abort, 'no update of T'); end", false,
       "no update of T"},
      {"refused at its commit", false, nullptr, true, "disk I/O error"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RawExec("drop trigger if exists refuse");
    if (c.trigger) RawExec(c.trigger);
    told_.clear();
    CADOConn conn;
    bool begun = false, committed = true;
    {
      std::unique_ptr<support::StoreHeldElsewhere> held;
      if (c.heldElsewhere) held = std::make_unique<support::StoreHeldElsewhere>();
      {
        StoreTransaction t(conn, "The widgets were not saved.");
        begun = t.Begun();
        const bool updated = begun && conn.Execute("update T set Name='after', Num=2") == 1;
        if (c.commitFails)
          sys::SetIoFaultHook([](sys::IoOp op, const std::string&) {
            return op == sys::IoOp::Sync ? sys::IoFault{EIO} : sys::IoFault{};
          });
        committed = updated && t.Commit();
        sys::SetIoFaultHook(nullptr);
        EXPECT_TRUE(told_.empty()) << "told while the writers' lock is held";
      }
      // The store is read while the other program holds it.
      EXPECT_EQ(Rows(), "before:1");
      if (c.heldElsewhere) {
        EXPECT_EQ(conn.Execute("update T set Num=3"), 0);
        ASSERT_EQ(told_.size(), 2u);
        EXPECT_EQ(told_[1].rfind("Not saved: another program (one that copies or views the data store) is using the "
                                 "data store Vantorium.mdb, so this change was not written into it.",
                                 0),
                  0u)
            << told_[1];
        told_.pop_back();
      }
    }
    EXPECT_EQ(begun, !c.heldElsewhere);
    EXPECT_FALSE(committed);
    ASSERT_EQ(told_.size(), 1u);
    EXPECT_EQ(told_[0].rfind("The widgets were not saved.\n", 0), 0u) << told_[0];
    EXPECT_NE(told_[0].find(c.reason), std::string::npos) << told_[0];
    EXPECT_EQ(Rows(), "before:1");
    // Once the other program is gone the same transaction is made.
    told_.clear();
    RawExec("drop trigger if exists refuse");
    {
      StoreTransaction t(conn, "The widgets were not saved.");
      ASSERT_TRUE(t.Begun());
      EXPECT_EQ(conn.Execute("update T set Name='after', Num=2"), 1);
      EXPECT_TRUE(t.Commit());
    }
    EXPECT_TRUE(told_.empty());
    EXPECT_EQ(Rows(), "after:2");
    RawExec("update T set Name='before', Num=1");
    conn.Disconnect();
  }
}

}  // namespace
