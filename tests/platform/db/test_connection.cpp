#include <gtest/gtest.h>

#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/db/connection.h"
#include "temp_db.h"

namespace {

using db::Value;

int64_t Count(db::Connection& c, const std::string& sql) {
  auto rs = c.OpenRecordset(sql);
  return rs->IsOpen() ? rs->Field(0).AsInt(-1) : -1;
}

class ConnectionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    path = dir.File("t.db");
    ASSERT_TRUE(c.Open(path, {.create = true})) << c.LastError();
    ASSERT_TRUE(c.Execute("CREATE TABLE T(id INTEGER PRIMARY KEY, name TEXT NOT NULL, n INTEGER)"));
  }
  dbtest::TempFolder dir;
  std::string path;
  db::Connection c;
};

TEST_F(ConnectionTest, OpeningFailuresComeBackWithText) {
  db::Connection d;
  EXPECT_FALSE(d.IsOpen());
  EXPECT_FALSE(d.Execute("select 1"));
  EXPECT_FALSE(d.LastError().empty());
  EXPECT_FALSE(d.OpenRecordset("select 1")->IsOpen());

  // Missing file without create: no file appears.
  EXPECT_FALSE(d.Open(dir.File("missing.db")));
  EXPECT_NE(d.LastError().find("unable to open"), std::string::npos) << d.LastError();
  EXPECT_FALSE(std::filesystem::exists(dir.File("missing.db")));
  EXPECT_FALSE(d.IsOpen());

  // A folder that does not exist, even with create.
  EXPECT_FALSE(d.Open(dir.File("no/such/folder/x.db"), {.create = true}));
  EXPECT_FALSE(d.LastError().empty());

  // No name at all (the engine would make a temporary database of it).
  EXPECT_FALSE(d.Open("", {.create = true}));
  EXPECT_FALSE(d.LastError().empty());

  // A file that is not a database.
  {
    std::ofstream f(dir.File("text.db"));
    f << "This is a text file, long enough to fill the header of a database file. 0123456789 0123456789";
  }
  EXPECT_FALSE(d.Open(dir.File("text.db")));
  EXPECT_NE(d.LastError().find("not a database"), std::string::npos) << d.LastError();

  // Anything but a plain file is refused at once, whatever the way of opening: a FIFO would hold
  // the open itself until some writer came. In a child, so a hang ends as a failure.
  ASSERT_EQ(::mkfifo(dir.File("fifo.db").c_str(), 0600), 0);
  std::filesystem::create_directory(dir.File("folder.db"));
  std::filesystem::create_symlink(dir.File("fifo.db"), dir.File("link.db"));
  for (const char* name : {"fifo.db", "folder.db", "link.db"}) {
    for (const db::OpenOptions& how : {db::OpenOptions{}, db::OpenOptions{.create = true},
                                       db::OpenOptions{.readOnly = true}, db::OpenOptions{.lookOnly = true}}) {
      const pid_t child = ::fork();
      ASSERT_GE(child, 0);
      if (child == 0) {
        ::alarm(10);
        db::Connection e;
        const bool refused = !e.Open(dir.File(name), how) &&
                             e.LastError().find("not a plain file") != std::string::npos;
        ::_exit(refused ? 0 : 1);
      }
      int status = 0;
      ASSERT_EQ(::waitpid(child, &status, 0), child);
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
          << name << (how.lookOnly ? " look-only" : how.readOnly ? " read-only" : how.create ? " create" : "")
          << (WIFSIGNALED(status) ? ": the open never returned" : ": not refused as not a plain file");
    }
  }

  // Open works after failures; WAL is on.
  ASSERT_TRUE(d.Open(path));
  auto rs = d.OpenRecordset("PRAGMA journal_mode");
  EXPECT_EQ(rs->Field(0), Value("wal"));
  d.Close();
  d.Close();
  EXPECT_FALSE(d.IsOpen());
}

// An empty file beside a log or journal that holds changes (what a cut copy or a lost write
// leaves: a journal with its header, a log with committed frames): the engine would take it for a
// new database and delete the log on its first read, read-only or not, so it is not opened at
// all, however asked, and the log keeps every byte. A log or journal holding nothing the engine
// reads back (empty, zeroed, bytes that begin neither) is no reason to keep the file shut: it is
// opened as a new database.
TEST_F(ConnectionTest, AnEmptyFileBesideALogThatHoldsChangesIsNeverOpened) {
  const std::string empty = dir.File("empty.db");
  // The log or journal of a change made by the engine on a database of its own, read while the
  // change's connection is open (the journal's change not committed).
  const auto engineLog = [&](const char* log) {
    const std::string source = dir.File(std::string("source") + log + ".db");
    db::Connection c;
    EXPECT_TRUE(c.Open(source, {.create = true, .keepJournalMode = true})) << c.LastError();
    const bool journal = std::string(log) == "-journal";
    EXPECT_TRUE(c.Execute(journal ? "pragma journal_mode=DELETE" : "pragma journal_mode=WAL"));
    EXPECT_TRUE(c.Execute("pragma wal_autocheckpoint=0"));
    EXPECT_TRUE(c.Execute("CREATE TABLE T(id INTEGER, name TEXT)"));
    // A journal is flushed with its header (its magic number, left zero until then) before its
    // change reaches the file: a change of more pages than a small cache holds spills there.
    EXPECT_TRUE(c.Execute("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i < 3000) "
                          "INSERT INTO T(id) SELECT i FROM n"));
    EXPECT_TRUE(c.Execute("pragma cache_size=5"));
    if (journal) EXPECT_TRUE(c.Begin());
    EXPECT_TRUE(c.Execute("UPDATE T SET name='a name long enough to grow every row of the table'"));
    std::ifstream in(source + log, std::ios::binary);
    std::string bytes(std::istreambuf_iterator<char>(in), {});
    EXPECT_FALSE(bytes.empty()) << log;
    if (journal) c.Rollback();
    return bytes;
  };
  const std::string journal = engineLog("-journal");
  std::string neither(4152, '\0');
  for (size_t i = 0; i < neither.size(); ++i) neither[i] = static_cast<char>(i % 251 + 1);
  const struct {
    const char* log;
    std::string bytes;
    bool holdsChanges;
  } cases[] = {
      {"-wal", engineLog("-wal"), true},
      {"-journal", journal, true},
      {"-wal", "", false},
      {"-journal", std::string(4096, '\0'), false},
      // Begun and never flushed: its header's magic number is still zero, nothing is played back.
      {"-journal", std::string(8, '\0') + journal.substr(8), false},
      {"-wal", neither, false},
      {"-journal", neither, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.log) + (c.holdsChanges ? " holding changes" : " holding none") + ", " +
                 std::to_string(c.bytes.size()) + " bytes");
    std::filesystem::remove(empty + "-wal");
    std::filesystem::remove(empty + "-journal");
    std::ofstream(empty, std::ios::binary | std::ios::trunc).close();
    std::ofstream(empty + c.log, std::ios::binary | std::ios::trunc) << c.bytes;
    EXPECT_EQ(db::EmptyBesideALog(empty), c.holdsChanges);
    if (!c.holdsChanges) {
      db::Connection e;
      ASSERT_TRUE(e.Open(empty)) << e.LastError();
      EXPECT_TRUE(e.Execute("CREATE TABLE T(id INTEGER)"));
      continue;
    }
    for (const db::OpenOptions& how :
         {db::OpenOptions{}, db::OpenOptions{.create = true}, db::OpenOptions{.readOnly = true},
          db::OpenOptions{.lookOnly = true}, db::OpenOptions{.keepJournalMode = true}}) {
      SCOPED_TRACE(how.lookOnly ? "look-only" : how.readOnly ? "read-only" : how.create ? "create"
                                                : how.keepJournalMode ? "journal kept" : "");
      db::Connection e;
      EXPECT_FALSE(e.Open(empty, how));
      EXPECT_NE(e.LastError().find("the log beside it holds data"), std::string::npos) << e.LastError();
      std::ifstream in(empty + c.log, std::ios::binary);
      EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), c.bytes);
      EXPECT_EQ(std::filesystem::file_size(empty), 0u);
    }
  }
}

TEST_F(ConnectionTest, ExecuteReportsEngineErrorsAndGoesOn) {
  struct Case {
    const char* sql;
    const char* text;
  };
  const Case cases[] = {
      {"insert into T(name) valuse('a')", "syntax error"},
      {"insert into Nope values(1)", "no such table: Nope"},
      {"insert into T(name) values(NULL)", "NOT NULL constraint failed: T.name"},
      {"insert into T(id, name) values(1, 'a'), (1, 'b')", "UNIQUE constraint failed: T.id"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.sql);
    EXPECT_FALSE(c.Execute(k.sql));
    EXPECT_NE(c.LastError().find(k.text), std::string::npos) << c.LastError();
    EXPECT_NE(c.LastErrorCode(), 0);
    // Each statement is atomic: the two-row insert left neither row.
    EXPECT_EQ(Count(c, "select count(*) from T"), 0);
    EXPECT_TRUE(c.Execute("select 1"));
    EXPECT_TRUE(c.LastError().empty());
  }
  ASSERT_TRUE(c.Execute("insert into T(name, n) values('a', 1)"));
  EXPECT_EQ(c.ChangedRows(), 1);
  EXPECT_EQ(c.LastInsertRowId(), 1);
}

TEST_F(ConnectionTest, SeveralStatementsInOneExecuteAreAllOrNothing) {
  EXPECT_TRUE(c.Execute("insert into T(name) values('a'); insert into T(name) values('b');"));
  EXPECT_EQ(Count(c, "select count(*) from T"), 2);
  // The third statement fails: the first two are undone.
  EXPECT_FALSE(c.Execute("insert into T(name) values('c'); update T set n=5; insert into T(name) values(NULL)"));
  EXPECT_NE(c.LastError().find("NOT NULL"), std::string::npos) << c.LastError();
  EXPECT_EQ(Count(c, "select count(*) from T"), 2);
  EXPECT_EQ(Count(c, "select count(*) from T where n=5"), 0);
  // A syntax error further on: nothing of the text runs.
  EXPECT_FALSE(c.Execute("insert into T(name) values('d'); inser into T(name) values('e')"));
  EXPECT_EQ(Count(c, "select count(*) from T"), 2);
  EXPECT_FALSE(c.InTransaction());
  // Inside a caller's transaction the failed text is undone, the transaction goes on.
  ASSERT_TRUE(c.Begin());
  ASSERT_TRUE(c.Execute("insert into T(name) values('x')"));
  EXPECT_FALSE(c.Execute("insert into T(name) values('y'); insert into T(name) values(NULL)"));
  EXPECT_TRUE(c.InTransaction());
  ASSERT_TRUE(c.Commit());
  EXPECT_EQ(Count(c, "select count(*) from T where name in ('x','y')"), 1);
  // Blank text and comments do nothing and succeed.
  EXPECT_TRUE(c.Execute(""));
  EXPECT_TRUE(c.Execute("  -- nothing\n /* at all */ ;"));
}

TEST_F(ConnectionTest, TransactionsCommitAndRollBack) {
  ASSERT_TRUE(c.Begin());
  EXPECT_TRUE(c.InTransaction());
  ASSERT_TRUE(c.Execute("insert into T(name) values('kept')"));
  ASSERT_TRUE(c.Commit());
  EXPECT_FALSE(c.InTransaction());

  ASSERT_TRUE(c.Begin());
  ASSERT_TRUE(c.Execute("insert into T(name) values('dropped')"));
  EXPECT_EQ(Count(c, "select count(*) from T"), 2);  // seen inside the transaction
  ASSERT_TRUE(c.Rollback());
  EXPECT_EQ(Count(c, "select count(*) from T"), 1);
  EXPECT_TRUE(c.Rollback());  // nothing to roll back: fine

  EXPECT_FALSE(c.Commit());  // no transaction
  EXPECT_FALSE(c.LastError().empty());
  ASSERT_TRUE(c.Begin());
  EXPECT_FALSE(c.Begin());  // no nesting
  ASSERT_TRUE(c.Rollback());

  // The guard rolls back unless committed, also after a failure inside.
  {
    db::Transaction t(c);
    ASSERT_TRUE(t.Begun());
    ASSERT_TRUE(c.Execute("insert into T(name) values('guarded')"));
    EXPECT_FALSE(c.Execute("insert into T(name) values(NULL)"));
  }
  EXPECT_FALSE(c.InTransaction());
  EXPECT_NE(c.LastError().find("NOT NULL"), std::string::npos) << "the guard keeps the first failure's text";
  EXPECT_EQ(Count(c, "select count(*) from T where name='guarded'"), 0);
  {
    db::Transaction t(c);
    ASSERT_TRUE(c.Execute("insert into T(name) values('committed')"));
    ASSERT_TRUE(t.Commit());
    EXPECT_FALSE(t.Commit());
  }
  EXPECT_EQ(Count(c, "select count(*) from T where name='committed'"), 1);

  // Closing with an open transaction rolls it back.
  ASSERT_TRUE(c.Begin());
  ASSERT_TRUE(c.Execute("insert into T(name) values('lost')"));
  c.Close();
  ASSERT_TRUE(c.Open(path));
  EXPECT_EQ(Count(c, "select count(*) from T where name='lost'"), 0);
}

TEST_F(ConnectionTest, RecordsetsAndUpdatesInsideATransactionRollBack) {
  ASSERT_TRUE(c.Execute("insert into T(name, n) values('a', 1), ('b', 2)"));
  db::Transaction t(c);
  auto rs = c.OpenRecordset("select * from T order by id");
  ASSERT_TRUE(rs->SetField("n", Value(10)));
  ASSERT_TRUE(rs->Update());
  ASSERT_TRUE(rs->MoveNext());
  ASSERT_TRUE(rs->Delete());
  t.Rollback();
  EXPECT_EQ(Count(c, "select sum(n) from T"), 3);
  EXPECT_EQ(Count(c, "select count(*) from T"), 2);
}

TEST_F(ConnectionTest, TwoThreadsWritingThroughTwoConnectionsLoseNothing) {
  constexpr int kPerThread = 200;
  std::atomic<int> failures{0};
  std::string firstError;
  std::mutex errorLock;
  auto writer = [&](int who) {
    db::Connection w;
    if (!w.Open(path)) {
      ++failures;
      return;
    }
    for (int i = 0; i < kPerThread; ++i) {
      bool ok;
      if (i % 2 == 0) {
        ok = w.Execute("insert into T(name, n) values('w" + std::to_string(who) + "', " + std::to_string(i) + ")");
      } else {
        // Read-modify-write in a transaction: the count read must still hold when writing.
        db::Transaction t(w);
        auto rs = w.OpenRecordset("select count(*) from T");
        const int64_t n = rs->Field(0).AsInt(-1);
        ok = t.Begun() && rs->IsOpen() &&
             w.Execute("insert into T(name, n) values('t" + std::to_string(who) + "', " + std::to_string(n) + ")") &&
             t.Commit();
      }
      if (!ok) {
        ++failures;
        std::lock_guard<std::mutex> g(errorLock);
        if (firstError.empty()) firstError = w.LastError();
      }
    }
  };
  std::thread a(writer, 1), b(writer, 2);
  // A reader goes on while both write.
  db::Connection r;
  ASSERT_TRUE(r.Open(path));
  for (int i = 0; i < 20; ++i) EXPECT_GE(Count(r, "select count(*) from T"), 0);
  a.join();
  b.join();
  EXPECT_EQ(failures.load(), 0) << firstError;
  EXPECT_EQ(Count(c, "select count(*) from T"), 2 * kPerThread);
  // Every read-modify-write saw a different count: no two of them read the same state and
  // both wrote.
  EXPECT_EQ(Count(c, "select count(*) - count(distinct n) from T where name like 't%'"), 0);
}

TEST_F(ConnectionTest, LockedDatabaseFailsOrWaitsButNeverAborts) {
  ASSERT_TRUE(c.Execute("insert into T(name) values('a')"));
  db::Connection other;
  ASSERT_TRUE(other.Open(path, {.busyTimeoutMs = 0}));
  ASSERT_TRUE(c.Begin());  // holds the write lock
  ASSERT_TRUE(c.Execute("insert into T(name) values('b')"));

  // Writers fail at once with the engine's text; readers go on and see the committed state.
  EXPECT_FALSE(other.Execute("insert into T(name) values('c')"));
  EXPECT_NE(other.LastError().find("locked"), std::string::npos) << other.LastError();
  EXPECT_EQ((other.LastErrorCode() & 0xff), SQLITE_BUSY);
  EXPECT_FALSE(other.Begin());
  EXPECT_FALSE(other.InTransaction());
  EXPECT_EQ(Count(other, "select count(*) from T"), 1);
  auto rs = other.OpenRecordset("select * from T");
  ASSERT_TRUE(rs->IsOpen());
  ASSERT_TRUE(rs->SetField("name", Value("z")));
  EXPECT_FALSE(rs->Update());
  EXPECT_NE(rs->LastError().find("locked"), std::string::npos) << rs->LastError();
  rs->CancelUpdate();
  EXPECT_FALSE(rs->Delete());
  EXPECT_EQ(rs->RecordCount(), 1);
  ASSERT_TRUE(c.Commit());
  EXPECT_TRUE(other.Execute("insert into T(name) values('c')"));
  EXPECT_EQ(Count(other, "select count(*) from T"), 3);

  // A writer with a busy time-out waits for the lock to go: one given it at the opening, and one
  // given it afterwards on a connection without a busy watch (as a delivery's record gives the
  // thread's connection its wait back after its tries).
  struct Waiter {
    const char* name;
    int openedWithMs;
    int setAfterMs;  // 0: none set after the opening
  } waiters[] = {{"at the opening", 10000, 0}, {"set after the opening", 0, 60000}};
  for (const Waiter& w : waiters) {
    SCOPED_TRACE(w.name);
    db::Connection waiting;
    ASSERT_TRUE(waiting.Open(path, {.busyTimeoutMs = w.openedWithMs}));
    if (w.setAfterMs > 0) waiting.SetBusyTimeout(w.setAfterMs);
    ASSERT_TRUE(c.Begin());
    std::atomic<bool> done{false}, wrote{false};
    std::thread t([&] {
      wrote = waiting.Execute("insert into T(name) values('after')");
      done = true;
    });
    // The holder lets go once the write has had time to begin its wait (a write that did not
    // wait has ended by then).
    for (int i = 0; i < 100 && !done; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_FALSE(done.load());
    ASSERT_TRUE(c.Commit());
    t.join();
    EXPECT_TRUE(wrote.load()) << waiting.LastError();
  }
  EXPECT_EQ(Count(c, "select count(*) from T where name='after'"), 2);
}

// A watched connection learns at the start of each wait that another connection holds the file,
// while the wait itself (its time-out, its outcome, the engine's text) stays as it was.
TEST_F(ConnectionTest, ABusyWatchIsToldWhenAWaitForAnotherConnectionsLockBegins) {
  ASSERT_TRUE(c.Execute("insert into T(name) values('a')"));
  db::Connection watched;
  ASSERT_TRUE(watched.Open(path, {.busyTimeoutMs = 60000}));
  std::atomic<int> told{0};
  watched.SetBusyWatch([&] { ++told; });
  // No lock held: nothing is told.
  ASSERT_TRUE(watched.Execute("insert into T(name) values('free')"));
  EXPECT_EQ(told.load(), 0);

  // Told while it still waits: the holder lets go only after that, and the write then goes in.
  ASSERT_TRUE(c.Begin());
  std::atomic<bool> done{false}, wrote{false};
  std::thread t([&] {
    wrote = watched.Execute("insert into T(name) values('after')");
    done = true;
  });
  for (int i = 0; i < 6000 && told == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(told.load(), 1);
  EXPECT_FALSE(done.load());
  ASSERT_TRUE(c.Commit());
  t.join();
  EXPECT_TRUE(wrote.load()) << watched.LastError();
  EXPECT_EQ(told.load(), 1);
  EXPECT_EQ(Count(c, "select count(*) from T where name='after'"), 1);

  // A time-out still ends the wait with the engine's refusal; each wait is told once.
  db::Connection quick;
  ASSERT_TRUE(quick.Open(path, {.busyTimeoutMs = 0}));
  int quickTold = 0;
  quick.SetBusyWatch([&] { ++quickTold; });
  ASSERT_TRUE(c.Begin());
  for (int i = 1; i <= 2; ++i) {
    EXPECT_FALSE(quick.Execute("insert into T(name) values('c')"));
    EXPECT_EQ((quick.LastErrorCode() & 0xff), SQLITE_BUSY);
    EXPECT_NE(quick.LastError().find("locked"), std::string::npos) << quick.LastError();
    EXPECT_EQ(quickTold, i);
  }
  EXPECT_FALSE(quick.Begin());
  EXPECT_EQ(quickTold, 3);
  // Without the watch nothing is told, and the refusal is the same.
  quick.SetBusyWatch(nullptr);
  EXPECT_FALSE(quick.Execute("insert into T(name) values('c')"));
  EXPECT_EQ((quick.LastErrorCode() & 0xff), SQLITE_BUSY);
  EXPECT_EQ(quickTold, 3);
  ASSERT_TRUE(c.Commit());
  EXPECT_TRUE(quick.Execute("insert into T(name) values('c')")) << quick.LastError();
  EXPECT_EQ(quickTold, 3);

  // Removed from a connection with a time-out, the engine's own wait is back: it waits for the lock.
  watched.SetBusyWatch(nullptr);
  ASSERT_TRUE(c.Begin());
  done = false;
  std::thread u([&] {
    wrote = watched.Execute("insert into T(name) values('late')");
    done = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(done.load());
  ASSERT_TRUE(c.Commit());
  u.join();
  EXPECT_TRUE(wrote.load()) << watched.LastError();
  EXPECT_EQ(told.load(), 1);
}

TEST_F(ConnectionTest, ExclusivelyLockedDatabaseFailsReadsToo) {
  ASSERT_TRUE(c.Execute("insert into T(name) values('a')"));
  c.Close();
  db::Connection holder;
  ASSERT_TRUE(holder.Open(path));
  ASSERT_TRUE(holder.Execute("PRAGMA locking_mode=EXCLUSIVE"));
  ASSERT_TRUE(holder.Execute("insert into T(name) values('b')")) << holder.LastError();  // takes and keeps the lock
  db::Connection d;
  const bool opened = d.Open(path, {.busyTimeoutMs = 0});
  if (opened) {
    auto rs = d.OpenRecordset("select * from T");
    EXPECT_FALSE(rs->IsOpen());
    EXPECT_NE(rs->LastError().find("locked"), std::string::npos) << rs->LastError();
    EXPECT_FALSE(d.Execute("insert into T(name) values('c')"));
  } else {
    EXPECT_NE(d.LastError().find("locked"), std::string::npos) << d.LastError();
  }
  holder.Close();
  ASSERT_TRUE(d.Open(path));
  EXPECT_EQ(Count(d, "select count(*) from T"), 2);
}

TEST_F(ConnectionTest, ReadOnlyConnectionRefusesWrites) {
  ASSERT_TRUE(c.Execute("insert into T(name) values('a')"));
  db::Connection ro;
  ASSERT_TRUE(ro.Open(path, {.readOnly = true})) << ro.LastError();
  EXPECT_EQ(Count(ro, "select count(*) from T"), 1);
  EXPECT_FALSE(ro.Execute("insert into T(name) values('b')"));
  EXPECT_NE(ro.LastError().find("readonly"), std::string::npos) << ro.LastError();
  auto rs = ro.OpenRecordset("select * from T");
  ASSERT_TRUE(rs->IsKeyset());
  ASSERT_TRUE(rs->SetField("name", Value("z")));
  EXPECT_FALSE(rs->Update());
  EXPECT_FALSE(rs->Delete());
  EXPECT_EQ(rs->RecordCount(), 1);
  rs->CancelUpdate();
  EXPECT_EQ(rs->Field("name"), Value("a"));
  // Read-only never creates a file.
  EXPECT_FALSE(ro.Open(dir.File("new.db"), {.create = true, .readOnly = true}));
  EXPECT_FALSE(std::filesystem::exists(dir.File("new.db")));
}

// Every file of the folder with its mode and bytes.
std::map<std::string, std::string> FolderState(const std::string& folder) {
  std::map<std::string, std::string> files;
  for (const auto& e : std::filesystem::directory_iterator(folder)) {
    std::ifstream in(e.path(), std::ios::binary);
    files[e.path().filename().string()] =
        std::to_string(static_cast<int>(e.status().permissions())) + ":" +
        std::string(std::istreambuf_iterator<char>(in), {});
  }
  return files;
}

// A store another program holds is looked into without a change on the disk: no log or index
// made, joined, written or removed, whatever state the holder left them in; what it committed
// is read where its log can be read.
TEST(ConnectionLookOnly, ReadsTheHoldersStoreAndChangesNothingOnTheDisk) {
  struct Case {
    const char* name;
    // Brings the folder into the case's state; returns the holder's pid (0: none runs).
    std::function<pid_t(const std::string& path, const int* ready, const int* quit)> prepare;
    const char* seen;  // the name read back; null: the store cannot be read
  };
  const auto keep = [](const std::string& path, const char* name) {
    db::Connection w;
    return w.Open(path, {.create = true}) && w.Execute("create table if not exists T(name text)") &&
           w.Execute("delete from T") && w.Execute(std::string("insert into T values('") + name + "')");
  };
  // A holder that commits "two" over "one" and keeps its connection (the commit stays in its
  // log) until told to quit; or dies at once, leaving the log and its index as they are.
  const auto holder = [&](const std::string& path, const int* ready, const int* quit, bool dies) {
    if (!keep(path, "one")) return pid_t(-1);
    const pid_t pid = fork();
    if (pid == 0) {
      db::Connection w;
      char c = 'r';
      if (!w.Open(path) || !w.Execute("update T set name='two'") || write(ready[1], &c, 1) != 1) _exit(2);
      if (!dies && read(quit[0], &c, 1) != 1) _exit(3);
      _exit(0);  // no close: the log is not folded into the file
    }
    char c;
    if (read(ready[0], &c, 1) != 1) return pid_t(-1);
    if (dies) waitpid(pid, nullptr, 0);
    return dies ? pid_t(0) : pid;
  };
  const Case cases[] = {
      {"the holder runs with its commit in the log",
       [&](const std::string& p, const int* r, const int* q) { return holder(p, r, q, false); }, "two"},
      {"nobody holds it and no log is left", [&](const std::string& p, const int*, const int*) { return keep(p, "one") ? 0 : -1; },
       "one"},
      {"a holder died and left its log and index", [&](const std::string& p, const int* r, const int* q) { return holder(p, r, q, true); },
       "two"},
      {"a log without its index: the file alone",
       [&](const std::string& p, const int* r, const int* q) {
         const pid_t pid = holder(p, r, q, true);
         std::filesystem::remove(p + "-shm");
         return pid;
       },
       "one"},
      {"an empty file with a log beside it",
       [&](const std::string& p, const int* r, const int* q) {
         const pid_t pid = holder(p, r, q, true);
         std::filesystem::remove(p + "-shm");
         std::filesystem::resize_file(p, 0);
         return pid;
       },
       nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dbtest::TempFolder dir;
    const std::string path = dir.File("held.db");
    int ready[2], quit[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(quit), 0);
    const pid_t pid = c.prepare(path, ready, quit);
    ASSERT_GE(pid, 0);
    const auto before = FolderState(dir.path());
    {
      db::Connection look;
      const bool opened = look.Open(path, {.lookOnly = true});
      auto rs = look.OpenRecordset("select name from T");
      if (c.seen) {
        ASSERT_TRUE(opened) << look.LastError();
        ASSERT_TRUE(rs->IsOpen()) << look.LastError();
        EXPECT_EQ(rs->Field(0).AsText(), c.seen);
        EXPECT_FALSE(look.Execute("update T set name='three'"));
      } else {
        EXPECT_FALSE(rs->IsOpen());
      }
    }
    EXPECT_EQ(FolderState(dir.path()), before);
    if (pid > 0) {
      char q = 'q';
      ASSERT_EQ(write(quit[1], &q, 1), 1);
      waitpid(pid, nullptr, 0);
    }
    for (int fd : {ready[0], ready[1], quit[0], quit[1]}) close(fd);
  }
}

TEST_F(ConnectionTest, FullDiskLeavesNoHalfWrittenRows) {
  // The page limit stands in for a full disk: the engine reports the same failure.
  ASSERT_TRUE(c.Execute("insert into T(name) values('before')"));
  auto pages = c.OpenRecordset("PRAGMA page_count");
  const int64_t used = pages->Field(0).AsInt();
  ASSERT_TRUE(c.Execute("PRAGMA max_page_count=" + std::to_string(used + 2)));
  const std::string big(3000, 'x');
  std::string many = "insert into T(name) values";
  for (int i = 0; i < 20; ++i) many += std::string(i ? "," : "") + "('" + big + "')";
  EXPECT_FALSE(c.Execute(many));
  EXPECT_NE(c.LastError().find("full"), std::string::npos) << c.LastError();
  EXPECT_EQ((c.LastErrorCode() & 0xff), SQLITE_FULL);
  EXPECT_EQ(Count(c, "select count(*) from T"), 1);
  {
    db::Transaction t(c);
    ASSERT_TRUE(t.Begun());
    bool ok = true;
    for (int i = 0; i < 20 && ok; ++i) ok = c.Execute("insert into T(name) values('" + big + "')");
    EXPECT_FALSE(ok);
    EXPECT_FALSE(t.Commit());
  }
  EXPECT_FALSE(c.InTransaction());
  EXPECT_EQ(Count(c, "select count(*) from T"), 1);
  // Small writes still fit and work.
  EXPECT_TRUE(c.Execute("insert into T(name) values('small')")) << c.LastError();
  EXPECT_EQ(Count(c, "select count(*) from T"), 2);
}

TEST_F(ConnectionTest, WriterKilledHalfWayLeavesTheFileWhole) {
  ASSERT_TRUE(c.Execute("insert into T(name) values('before')"));
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // A small cache makes the engine spill the unfinished transaction into the journal
    // before the process dies without committing or closing.
    db::Connection w;
    if (!w.Open(path) || !w.Execute("PRAGMA cache_size=5") || !w.Begin()) _exit(2);
    const std::string big(2000, 'x');
    for (int i = 0; i < 500; ++i)
      if (!w.Execute("insert into T(name) values('" + big + "')")) _exit(3);
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0);
  // The unfinished rows did reach the file's journal.
  EXPECT_GT(std::filesystem::file_size(path + "-wal"), 500u * 1000u);
  db::Connection after;
  ASSERT_TRUE(after.Open(path)) << after.LastError();
  EXPECT_EQ(Count(after, "select count(*) from T"), 1);
  auto check = after.OpenRecordset("PRAGMA integrity_check");
  EXPECT_EQ(check->Field(0), Value("ok"));
  EXPECT_TRUE(after.Execute("insert into T(name) values('after')"));
  EXPECT_EQ(Count(c, "select count(*) from T"), 2);
}

TEST_F(ConnectionTest, MovedConnectionKeepsItsHandle) {
  db::Connection moved(std::move(c));
  EXPECT_TRUE(moved.IsOpen());
  EXPECT_FALSE(c.IsOpen());
  EXPECT_TRUE(moved.Execute("insert into T(name) values('a')"));
  db::Connection target;
  target = std::move(moved);
  EXPECT_EQ(Count(target, "select count(*) from T"), 1);
}

// A large delete fills the connection's page cache with the pages it wrote; a kept connection
// hands that memory back once the work is done, and a recordset still open on it reads on as
// before (its own page stays in use).
TEST_F(ConnectionTest, TheCacheAWriteFilledIsHandedBackAndAnOpenRecordsetReadsOn) {
  ASSERT_TRUE(c.Begin());
  for (int i = 1; i <= 20000; ++i)
    ASSERT_TRUE(c.Execute("insert into T(name, n) values('" + std::string(80, 'a' + i % 26) + "', " +
                          std::to_string(i) + ")"));
  ASSERT_TRUE(c.Commit());
  ASSERT_TRUE(c.Execute("delete from T where n > 1000"));
  // 19,000 rows of about 90 bytes: far more than a megabyte of pages written.
  EXPECT_GT(c.CacheBytes(), 1 << 20);
  auto rs = c.OpenRecordset("select n from T order by id");
  ASSERT_TRUE(rs->IsOpen());
  EXPECT_EQ(rs->Field(0).AsInt(-1), 1);
  c.ReleaseCacheMemory();
  EXPECT_LT(c.CacheBytes(), 64 << 10);
  int64_t rows = 1, sum = 1;
  while (rs->MoveNext() && !rs->IsEOF()) {
    ++rows;
    sum += rs->Field(0).AsInt(-1);
  }
  EXPECT_EQ(rows, 1000);
  EXPECT_EQ(sum, 1000 * 1001 / 2);
  rs->Close();
  db::Connection closed;
  closed.ReleaseCacheMemory();
  EXPECT_EQ(closed.CacheBytes(), 0);
}

}  // namespace

namespace {

// The same texts run again come from the connection's prepared statements: what they read and
// write must be what a fresh preparation gives, whatever changed in between.
TEST_F(ConnectionTest, StatementsRunAgainSeeTheTableAsItIsNow) {
  const std::string insert = "INSERT INTO T(name, n) VALUES('a', 1)";
  const std::string select = "SELECT * FROM T WHERE n=1";
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(c.Execute(insert)) << c.LastError();
  EXPECT_EQ(Count(c, "SELECT count(*) FROM T"), 3);
  {
    auto rs = c.OpenRecordset(select);
    ASSERT_TRUE(rs->IsOpen());
    EXPECT_EQ(rs->FieldNames(), (std::vector<std::string>{"id", "name", "n"}));
    EXPECT_EQ(rs->RecordCount(), 3);
  }
  // A column added: the same query names it and reads it.
  ASSERT_TRUE(c.Execute("ALTER TABLE T ADD COLUMN extra TEXT DEFAULT 'x'")) << c.LastError();
  {
    auto rs = c.OpenRecordset(select);
    ASSERT_TRUE(rs->IsOpen());
    EXPECT_EQ(rs->FieldNames(), (std::vector<std::string>{"id", "name", "n", "extra"}));
    EXPECT_EQ(rs->Field("extra").AsText(), "x");
  }
  // The table dropped and made again with other columns.
  ASSERT_TRUE(c.Execute("DROP TABLE T")) << c.LastError();
  ASSERT_TRUE(c.Execute("CREATE TABLE T(n INTEGER, name TEXT)")) << c.LastError();
  ASSERT_TRUE(c.Execute("INSERT INTO T VALUES(1, 'b')"));
  {
    auto rs = c.OpenRecordset(select);
    ASSERT_TRUE(rs->IsOpen()) << c.LastError();
    EXPECT_EQ(rs->FieldNames(), (std::vector<std::string>{"n", "name"}));
    EXPECT_EQ(rs->Field("name").AsText(), "b");
    EXPECT_EQ(rs->RecordCount(), 1);
  }
  // An insert that now fails says so, and the one after it that fits runs.
  EXPECT_FALSE(c.Execute("INSERT INTO T(name, n, missing) VALUES('c', 2, 3)"));
  EXPECT_FALSE(c.LastError().empty());
  EXPECT_TRUE(c.Execute("INSERT INTO T(name, n) VALUES('c', 2)")) << c.LastError();
  EXPECT_EQ(Count(c, "SELECT count(*) FROM T WHERE n=2"), 1);
}

TEST_F(ConnectionTest, TheSameQueryOpenTwiceAndManyTextsKeepTheirOwnRows) {
  ASSERT_TRUE(c.Execute("INSERT INTO T(name, n) VALUES('a', 1); INSERT INTO T(name, n) VALUES('b', 2)"));
  // Two recordsets of one text at once, each on its own row.
  auto first = c.OpenRecordset("SELECT * FROM T ORDER BY id");
  auto second = c.OpenRecordset("SELECT * FROM T ORDER BY id");
  ASSERT_TRUE(first->IsOpen() && second->IsOpen());
  ASSERT_TRUE(second->MoveNext());
  EXPECT_EQ(first->Field("name").AsText(), "a");
  EXPECT_EQ(second->Field("name").AsText(), "b");
  // More distinct texts than the connection keeps prepared, then the first ones again.
  for (int round = 0; round < 2; ++round)
    for (int n = 0; n < 120; ++n)
      EXPECT_EQ(Count(c, "SELECT count(*) FROM T WHERE n<=" + std::to_string(n)), std::min(n, 2)) << n;
  // The connection closes with statements kept: the file is released (a new connection may
  // change the schema, which a kept statement would otherwise block).
  first.reset();
  second.reset();
  c.Close();
  db::Connection other;
  ASSERT_TRUE(other.Open(path));
  EXPECT_TRUE(other.Execute("DROP TABLE T")) << other.LastError();
}

}  // namespace
