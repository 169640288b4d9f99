/*
 * Runs a query into a cursor that moves, pages and edits over its result. Open prepares the
 * statement to learn its column names, then holds it as a keyset (the rowids of a single-table
 * select, each row fetched by rowid when read) or, when that shape does not apply, copies every
 * row into memory ("whole"). The cursor state lives in Impl: each move first writes pending field
 * edits, and Moved drops the cached row so the next read fetches it again. Only a keyset can
 * change rows: SetField collects values, Update writes them with one UPDATE by rowid, and Delete
 * removes the row and leaves the cursor on a deleted position.
 */
#include "platform/db/recordset.h"

#include <sqlite3.h>

#include <cctype>
#include <optional>
#include <unordered_map>

#include "platform/db/connection.h"
#include "platform/db/session.h"
#include "platform/db/sql_blank.h"
#include "platform/db/sql_text.h"

namespace db {

namespace {

// Field lookups compare names in this form, so 'SampleNo' and 'sampleno' find the same column.
std::string LowerAscii(std::string_view s) {
  std::string out(s);
  for (auto& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Maps the storage class of column i to a Value: a blob becomes a text Value holding its bytes,
// and a null pointer from the engine gives an empty string rather than Null.
Value ColumnValue(sqlite3_stmt* st, int i) {
  switch (sqlite3_column_type(st, i)) {
    case SQLITE_INTEGER: return Value(static_cast<int64_t>(sqlite3_column_int64(st, i)));
    case SQLITE_FLOAT: return Value(sqlite3_column_double(st, i));
    case SQLITE_NULL: return Value();
    case SQLITE_BLOB: {
      const void* p = sqlite3_column_blob(st, i);
      const int n = sqlite3_column_bytes(st, i);
      return Value(std::string(static_cast<const char*>(p), p ? n : 0));
    }
    default: {
      const unsigned char* p = sqlite3_column_text(st, i);
      const int n = sqlite3_column_bytes(st, i);
      return Value(std::string(reinterpret_cast<const char*>(p), p ? n : 0));
    }
  }
}

// Slots are 1-based; text is bound with SQLITE_TRANSIENT, so the engine copies it and the Value
// need not outlive the statement.
int Bind(sqlite3_stmt* st, int slot, const Value& v) {
  switch (v.type()) {
    case Value::Type::Null: return sqlite3_bind_null(st, slot);
    case Value::Type::Integer: return sqlite3_bind_int64(st, slot, v.integer());
    case Value::Type::Real: return sqlite3_bind_double(st, slot, v.real());
    case Value::Type::Text:
      return sqlite3_bind_text(st, slot, v.text().data(), static_cast<int>(v.text().size()),
                               SQLITE_TRANSIENT);
  }
  return SQLITE_MISUSE;
}

struct StmtGuard {
  sqlite3_stmt* st = nullptr;
  ~StmtGuard() { sqlite3_finalize(st); }
};

const char kNotOpen[] = "the recordset is not open";
const char kNoRow[] = "there is no current row (BOF or EOF)";
const char kDeletedRow[] = "the current row has been deleted";
const char kWhole[] = "the recordset cannot change rows: its query is not over a single table";

}  // namespace

struct Recordset::Impl {
  std::shared_ptr<Session> session;
  std::string sql;
  bool open = false;
  bool keyset = false;
  std::vector<std::string> names;
  std::unordered_map<std::string, int> byName;  // lower-case name -> first index

  std::vector<std::vector<Value>> rows;  // whole
  std::vector<int64_t> keys;             // keyset
  std::string table;                     // keyset: table name as written
  sqlite3_stmt* fetch = nullptr;         // keyset: SELECT <columns> FROM <table> WHERE rowid=?1

  int index = 0;           // 0-based; -1 before the first; size() after the last
  bool onDeleted = false;  // the current row was deleted here; index is the row that followed
  int pageSize = 10;

  bool cached = false;  // `row` holds the current row
  bool rowGone = false;  // the current row no longer exists in its table
  std::vector<Value> row;
  // One slot per column; a filled slot holds a value SetField assigned that is not yet written,
  // and Field returns it in place of the stored one.
  std::vector<std::optional<Value>> pending;
  bool editing = false;

  std::string error;

  ~Impl() { GiveBack(session.get(), fetch); }

  sqlite3* db() const { return session ? session->db : nullptr; }
  bool live() const { return open && db() != nullptr; }
  int count() const { return keyset ? static_cast<int>(keys.size()) : static_cast<int>(rows.size()); }
  // While on a deleted position the cursor is at neither BOF nor EOF nor on a row, so moves remain
  // allowed while Field and edits fail.
  bool bof() const { return !onDeleted && (count() == 0 || index < 0); }
  bool eof() const { return !onDeleted && (count() == 0 || index >= count()); }
  bool onRow() const { return !onDeleted && index >= 0 && index < count(); }

  bool Fail(std::string text) {
    error = std::move(text);
    return false;
  }
  bool FailEngine() { return Fail(db() ? sqlite3_errmsg(db()) : kNotOpen); }

  // Called after each change of position or of stored data, so the next LoadRow fetches the row
  // again instead of serving an old copy.
  void Moved() {
    cached = false;
    rowGone = false;
  }

  // Error and sql are left alone: Close puts its query text back, and Open's failure path sets the
  // error after resetting.
  void Reset() {
    GiveBack(session.get(), fetch);
    fetch = nullptr;
    session.reset();
    open = keyset = false;
    names.clear();
    byName.clear();
    rows.clear();
    keys.clear();
    table.clear();
    index = 0;
    onDeleted = false;
    cached = rowGone = false;
    row.clear();
    pending.clear();
    editing = false;
  }

  void SetNames(sqlite3_stmt* st) {
    const int n = sqlite3_column_count(st);
    for (int i = 0; i < n; ++i) {
      const char* name = sqlite3_column_name(st, i);
      names.emplace_back(name ? name : "");
      // emplace keeps an existing key, so with two columns named ID and Id, both names find the
      // first column.
      byName.emplace(LowerAscii(names.back()), i);
    }
  }

  // Tries to hold the query as a keyset. False (with nothing changed) when it cannot be.
  bool TryKeyset(std::string_view text, const std::vector<Value>& params, std::string* engineError) {
    // Example: with table Person, columns Name, Age and rest WHERE Age>?1 ORDER BY Name, the keys
    // come from SELECT rowid FROM Person WHERE Age>?1 ORDER BY Name, and each row from SELECT
    // Name, Age FROM Person WHERE rowid=?1.
    const SingleTableSelect shape = MatchSingleTableSelect(text);
    if (!shape.matches) return false;
    sqlite3* h = db();
    CachedStatement keyQuery;
    const std::string keySql = "SELECT rowid FROM " + shape.table + (shape.rest.empty() ? "" : " ") + shape.rest;
    // The open has just looked at the schema for its query.
    if (keyQuery.Prepare(*session, keySql, nullptr, true) != SQLITE_OK || !keyQuery.st) return false;
    // The caller's parameters are bound to the key query in the same slots as in the full query.
    for (size_t i = 0; i < params.size(); ++i)
      if (Bind(keyQuery.st, static_cast<int>(i + 1), params[i]) != SQLITE_OK) return false;
    CachedStatement rowQuery;
    const std::string rowSql = "SELECT " + shape.columns + " FROM " + shape.table + " WHERE rowid=?1";
    if (rowQuery.Prepare(*session, rowSql, nullptr, true) != SQLITE_OK || !rowQuery.st) return false;
    // A column count that differs from the full query's means the row query does not give the same
    // columns; the query is then held whole.
    if (sqlite3_column_count(rowQuery.st) != static_cast<int>(names.size())) return false;
    std::vector<int64_t> found;
    int rc;
    while ((rc = sqlite3_step(keyQuery.st)) == SQLITE_ROW) {
      // A view has no rowids (they read Null): hold it whole.
      if (found.empty() && sqlite3_column_type(keyQuery.st, 0) != SQLITE_INTEGER) return false;
      found.push_back(sqlite3_column_int64(keyQuery.st, 0));
    }
    if (rc != SQLITE_DONE) {
      *engineError = sqlite3_errmsg(h);
      return true;  // a real failure (locked, I/O): report it, do not retry whole
    }
    // A query with no rows also becomes a keyset, with no keys.
    keys = std::move(found);
    table = shape.table;
    fetch = rowQuery.Keep();
    keyset = true;
    return true;
  }

  // For a keyset, fetches keys[index] through the kept row query into `row`; a rowid with no row
  // gives all Null with rowGone set, and an engine failure leaves cached false so the next read
  // tries again. Whole rows need no load: Field reads them from `rows` in place.
  bool LoadRow() {
    if (cached) return true;
    const size_t n = names.size();
    if (!keyset) {
      cached = true;  // whole rows are read in place
      rowGone = false;
      return true;
    }
    sqlite3_reset(fetch);
    sqlite3_bind_int64(fetch, 1, keys[static_cast<size_t>(index)]);
    const int rc = sqlite3_step(fetch);
    if (rc == SQLITE_ROW) {
      row.resize(n);
      // The table may have been altered since opening; read what both sides have.
      const int have = sqlite3_column_count(fetch);
      for (size_t i = 0; i < n; ++i) row[i] = static_cast<int>(i) < have ? ColumnValue(fetch, static_cast<int>(i)) : Value();
      rowGone = false;
    } else if (rc == SQLITE_DONE) {
      row.assign(n, Value());
      rowGone = true;
    } else {
      error = sqlite3_errmsg(db());
      sqlite3_reset(fetch);
      return false;
    }
    sqlite3_reset(fetch);  // never keep a read transaction open between calls
    cached = true;
    return true;
  }

  bool FlushEdits() {
    if (!editing) return true;
    return DoUpdate();
  }

  bool DoUpdate() {
    if (!live()) return Fail(kNotOpen);
    if (!keyset) return Fail(kWhole);
    if (onDeleted) return Fail(kDeletedRow);
    if (!onRow()) return Fail(kNoRow);
    if (!editing) return true;
    // Parameters are numbered by column position, so gaps occur: with three columns and only
    // column 1 pending, the text is UPDATE <table> SET <quoted name of column 1>=?2 WHERE
    // rowid=?4.
    std::string sqlText = "UPDATE " + table + " SET ";
    bool first = true;
    for (size_t i = 0; i < pending.size(); ++i) {
      if (!pending[i]) continue;
      if (!first) sqlText += ", ";
      first = false;
      sqlText += QuoteIdentifier(names[i]) + "=?" + std::to_string(i + 1);
    }
    sqlText += " WHERE rowid=?" + std::to_string(names.size() + 1);
    CachedStatement st;
    if (st.Prepare(*session, sqlText) != SQLITE_OK || !st.st) return FailEngine();
    for (size_t i = 0; i < pending.size(); ++i)
      if (pending[i]) Bind(st.st, static_cast<int>(i + 1), *pending[i]);
    sqlite3_bind_int64(st.st, static_cast<int>(names.size() + 1), keys[static_cast<size_t>(index)]);
    if (sqlite3_step(st.st) != SQLITE_DONE) return FailEngine();
    if (sqlite3_changes(db()) == 0) return Fail("the row no longer exists in its table");
    pending.assign(names.size(), std::nullopt);
    editing = false;
    Moved();  // read back what the table stored
    return true;
  }

  // Moves prepared by the public calls: pending assignments are written first, as a cursor
  // does when it leaves an edited row.
  bool BeginMove() {
    if (!live()) return Fail(kNotOpen);
    return FlushEdits();
  }
};

Recordset::Recordset() : impl_(std::make_unique<Impl>()) {}
Recordset::~Recordset() = default;
// A moved-from recordset keeps a fresh, closed state of its own, so calls on it fail
// instead of touching nothing.
Recordset::Recordset(Recordset&& other) noexcept : impl_(std::make_unique<Impl>()) { impl_.swap(other.impl_); }
Recordset& Recordset::operator=(Recordset&& other) noexcept {
  if (this != &other) {
    impl_.swap(other.impl_);
    // The former state of this object lands in `other` and is closed there; `other` then reports
    // this object's former query text through Sql().
    other.Close();
  }
  return *this;
}

bool Recordset::Open(Connection& connection, std::string_view sql) { return Open(connection, sql, {}); }

bool Recordset::Open(Connection& connection, std::string_view sql, const std::vector<Value>& params) {
  if (!impl_) impl_ = std::make_unique<Impl>();
  Impl& m = *impl_;
  m.Reset();
  m.error.clear();
  m.sql = std::string(sql);
  auto fail = [&](std::string text, int code) {
    m.Reset();
    m.error = text;
    connection.Fail(text, code);
    return false;
  };
  if (!connection.IsOpen()) return fail("the database connection is not open", SQLITE_MISUSE);
  connection.ClearError();
  // live() also checks the session's handle, so the recordset stops counting as open once that
  // handle is gone.
  m.session = connection.session_;
  sqlite3* h = m.db();

  CachedStatement query;
  size_t tail = 0;
  // tail receives the offset where the first statement ends; any non-blank text after it is
  // refused, so 'select 1; delete from Person' fails instead of running half.
  if (query.Prepare(*m.session, m.sql, &tail) != SQLITE_OK) return fail(sqlite3_errmsg(h), sqlite3_extended_errcode(h));
  if (!query.st) return fail("the query is empty", SQLITE_MISUSE);
  if (!IsBlankSql(std::string_view(m.sql).substr(tail))) return fail("a recordset opens one statement only", SQLITE_MISUSE);
  for (size_t i = 0; i < params.size(); ++i)
    if (Bind(query.st, static_cast<int>(i + 1), params[i]) != SQLITE_OK)
      return fail(sqlite3_errmsg(h), sqlite3_extended_errcode(h));
  m.SetNames(query.st);

  std::string engineError;
  // On the keyset path the full query is prepared and bound but never stepped: it supplies the
  // names and the checks, while the rows come from the key query.
  if (m.TryKeyset(m.sql, params, &engineError)) {
    if (!engineError.empty()) return fail(engineError, sqlite3_extended_errcode(h));
  } else {
    int rc;
    const int n = static_cast<int>(m.names.size());
    while ((rc = sqlite3_step(query.st)) == SQLITE_ROW) {
      std::vector<Value> r;
      r.reserve(static_cast<size_t>(n));
      for (int i = 0; i < n; ++i) r.push_back(ColumnValue(query.st, i));
      m.rows.push_back(std::move(r));
    }
    if (rc != SQLITE_DONE) return fail(sqlite3_errmsg(h), sqlite3_extended_errcode(h));
  }
  // The cursor starts on the first row; with no rows it is at both BOF and EOF.
  m.open = true;
  m.index = 0;
  m.pending.assign(m.names.size(), std::nullopt);
  return true;
}

void Recordset::Close() {
  if (!impl_) return;
  std::string sql = std::move(impl_->sql);
  impl_->Reset();
  impl_->sql = std::move(sql);
}

bool Recordset::IsOpen() const { return impl_ && impl_->live(); }
bool Recordset::IsKeyset() const { return IsOpen() && impl_->keyset; }
const std::string& Recordset::Sql() const { return impl_->sql; }
const std::string& Recordset::LastError() const { return impl_->error; }

bool Recordset::IsBOF() const { return !IsOpen() || impl_->bof(); }
bool Recordset::IsEOF() const { return !IsOpen() || impl_->eof(); }

bool Recordset::MoveFirst() {
  Impl& m = *impl_;
  m.error.clear();
  if (!m.BeginMove()) return false;
  m.onDeleted = false;
  m.index = 0;
  m.Moved();
  // The result tells whether a row exists; with none, index 0 leaves the cursor at both BOF and
  // EOF.
  return m.count() > 0;
}

bool Recordset::MoveLast() {
  Impl& m = *impl_;
  m.error.clear();
  if (!m.BeginMove()) return false;
  m.onDeleted = false;
  m.index = m.count() > 0 ? m.count() - 1 : 0;
  m.Moved();
  return m.count() > 0;
}

bool Recordset::MoveNext() {
  Impl& m = *impl_;
  m.error.clear();
  if (!m.live()) return m.Fail(kNotOpen);
  // A deleted position passes this test, since eof() is false while onDeleted is set.
  if (m.eof()) return m.Fail("the cursor is already past the last row (EOF)");
  if (!m.BeginMove()) return false;
  // After Delete, index already names the following row, so moving there takes no step.
  if (m.onDeleted) {
    m.onDeleted = false;  // index already names the row that followed the deleted one
  } else {
    ++m.index;
  }
  if (m.index > m.count()) m.index = m.count();
  m.Moved();
  return true;
}

bool Recordset::MovePrevious() {
  Impl& m = *impl_;
  m.error.clear();
  if (!m.live()) return m.Fail(kNotOpen);
  if (m.bof()) return m.Fail("the cursor is already before the first row (BOF)");
  if (!m.BeginMove()) return false;
  m.onDeleted = false;
  --m.index;
  // From EOF (index equal to count) the step lands on the last row; the clamps keep index between
  // -1 and count-1.
  if (m.index > m.count() - 1) m.index = m.count() - 1;
  if (m.index < -1) m.index = -1;
  m.Moved();
  return true;
}

int Recordset::RecordCount() const { return IsOpen() ? impl_->count() : -1; }

int Recordset::AbsolutePosition() const {
  // Positions are 1-based, index 0 giving 1; a deleted position is tested first, because the BOF
  // and EOF tests are false on it.
  if (!IsOpen() || impl_->onDeleted) return kUnknownPosition;
  if (impl_->bof()) return kBOFPosition;
  if (impl_->eof()) return kEOFPosition;
  return impl_->index + 1;
}

bool Recordset::SetAbsolutePosition(int position) {
  Impl& m = *impl_;
  m.error.clear();
  if (!m.live()) return m.Fail(kNotOpen);
  if (position < 1 || position > m.count())
    return m.Fail("position " + std::to_string(position) + " is outside the rows 1 to " + std::to_string(m.count()));
  if (!m.BeginMove()) return false;
  m.onDeleted = false;
  m.index = position - 1;
  m.Moved();
  return true;
}

int Recordset::PageSize() const { return impl_->pageSize; }

bool Recordset::SetPageSize(int rows) {
  if (rows < 1) return impl_->Fail("the page size must be at least 1");
  impl_->pageSize = rows;
  return true;
}

int Recordset::PageCount() const {
  if (!IsOpen()) return -1;
  // Rounds up: 25 rows at 10 per page give (25+9)/10 = 3 pages; no rows give 0.
  return (impl_->count() + impl_->pageSize - 1) / impl_->pageSize;
}

int Recordset::AbsolutePage() const {
  const int pos = AbsolutePosition();
  // A position below 1 is returned unchanged; position 11 at 10 per page gives (11-1)/10+1 = page
  // 2.
  if (pos < 1) return pos;
  return (pos - 1) / impl_->pageSize + 1;
}

bool Recordset::SetAbsolutePage(int page) {
  Impl& m = *impl_;
  m.error.clear();
  if (!m.live()) return m.Fail(kNotOpen);
  if (page < 1 || page > PageCount())
    return m.Fail("page " + std::to_string(page) + " is outside the pages 1 to " + std::to_string(PageCount()));
  // Page 3 at 10 per page moves to position 21, the first row of that page.
  return SetAbsolutePosition((page - 1) * m.pageSize + 1);
}

int Recordset::FieldCount() const { return IsOpen() ? static_cast<int>(impl_->names.size()) : 0; }

std::string Recordset::FieldName(int index) const {
  if (index < 0 || index >= static_cast<int>(impl_->names.size())) return std::string();
  return impl_->names[static_cast<size_t>(index)];
}

const std::vector<std::string>& Recordset::FieldNames() const { return impl_->names; }

int Recordset::FieldIndex(std::string_view name) const {
  auto it = impl_->byName.find(LowerAscii(name));
  return it == impl_->byName.end() ? -1 : it->second;
}

Value Recordset::Field(int index) {
  Impl& m = *impl_;
  m.error.clear();
  if (!m.live()) return (m.Fail(kNotOpen), Value());
  if (index < 0 || index >= static_cast<int>(m.names.size()))
    return (m.Fail("there is no field number " + std::to_string(index)), Value());
  if (m.onDeleted) return (m.Fail(kDeletedRow), Value());
  if (!m.onRow()) return (m.Fail(kNoRow), Value());
  // An assigned but unwritten value comes back ahead of the stored one, so reads see the edit
  // before Update.
  if (m.pending[static_cast<size_t>(index)]) return *m.pending[static_cast<size_t>(index)];
  if (!m.LoadRow()) return Value();
  if (m.rowGone) return (m.Fail(kDeletedRow), Value());
  const auto& current = m.keyset ? m.row : m.rows[static_cast<size_t>(m.index)];
  return current[static_cast<size_t>(index)];
}

Value Recordset::Field(std::string_view name) {
  impl_->error.clear();
  const int i = FieldIndex(name);
  if (i < 0) return (impl_->Fail("there is no field named '" + std::string(name) + "'"), Value());
  return Field(i);
}

bool Recordset::RowDeleted() {
  Impl& m = *impl_;
  m.error.clear();
  // Asks the table, not only this cursor: a keyset row removed by another statement reads as
  // deleted once LoadRow finds no row for its rowid. Rows held whole are never reported deleted.
  if (!m.live()) return false;
  if (m.onDeleted) return true;
  if (!m.onRow() || !m.LoadRow()) return false;
  return m.rowGone;
}

bool Recordset::SetField(int index, const Value& v) {
  Impl& m = *impl_;
  m.error.clear();
  if (!m.live()) return m.Fail(kNotOpen);
  if (!m.keyset) return m.Fail(kWhole);
  if (index < 0 || index >= static_cast<int>(m.names.size()))
    return m.Fail("there is no field number " + std::to_string(index));
  if (m.onDeleted) return m.Fail(kDeletedRow);
  if (!m.onRow()) return m.Fail(kNoRow);
  // Only records the value; nothing reaches the table until Update or a move writes it.
  m.pending[static_cast<size_t>(index)] = v;
  m.editing = true;
  return true;
}

bool Recordset::SetField(std::string_view name, const Value& v) {
  impl_->error.clear();
  const int i = FieldIndex(name);
  if (i < 0) return impl_->Fail("there is no field named '" + std::string(name) + "'");
  return SetField(i, v);
}

bool Recordset::IsEditing() const { return IsOpen() && impl_->editing; }

bool Recordset::Update() {
  impl_->error.clear();
  return impl_->DoUpdate();
}

void Recordset::CancelUpdate() {
  impl_->pending.assign(impl_->names.size(), std::nullopt);
  impl_->editing = false;
}

bool Recordset::Delete() {
  Impl& m = *impl_;
  m.error.clear();
  if (!m.live()) return m.Fail(kNotOpen);
  if (!m.keyset) return m.Fail(kWhole);
  if (m.onDeleted) return m.Fail(kDeletedRow);
  if (!m.onRow()) return m.Fail(kNoRow);
  StmtGuard st;
  const std::string sqlText = "DELETE FROM " + m.table + " WHERE rowid=?1";
  if (sqlite3_prepare_v2(m.db(), sqlText.c_str(), -1, &st.st, nullptr) != SQLITE_OK) return m.FailEngine();
  sqlite3_bind_int64(st.st, 1, m.keys[static_cast<size_t>(m.index)]);
  if (sqlite3_step(st.st) != SQLITE_DONE) return m.FailEngine();
  // Already gone (deleted elsewhere) counts as deleted too.
  CancelUpdate();
  // Example: keys 5, 7, 9 with the cursor on 7; erasing leaves 5, 9 with index 1, so MoveNext
  // lands on 9 without advancing and MovePrevious lands on 5.
  m.keys.erase(m.keys.begin() + m.index);
  m.onDeleted = true;
  m.Moved();
  return true;
}

}  // namespace db
