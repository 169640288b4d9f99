/*
 * Reads and writes the Department and Doctor tables for the numbered list screens, keeping the
 * caller's vector of rows in step with the table. The load reads rows in SeqNo order, so while the
 * table is numbered 1..N the vector index is SeqNo-1. Append and modify build their SQL with
 * SqlSafeText on each operator text and change the vector only after Execute returns 1. Delete
 * runs its deletes and the renumbering in one StoreTransaction and then reads the whole list back.
 */
#include "settings/numbered_list.h"

#include <algorithm>

#include "core/ado_conn.h"
#include "core/app_settings.h"
#include "core/field_read.h"
#include "core/store_transaction.h"
#include "core/value_format.h"

namespace settings {

const NumberedTable& DepartmentTable() {
  static const NumberedTable t{"Department", {"Dept"}};
  return t;
}

const NumberedTable& DoctorTable() {
  static const NumberedTable t{"Doctor", {"Name", "Dept", "Sender", "Scrutator", "Checker"}};
  return t;
}

std::string StoredListText(const std::string& typed) {
  // Only spaces and tabs are trimmed; e.g. "  Smith\t" becomes "Smith", and an all-blank entry
  // becomes "".
  const size_t a = typed.find_first_not_of(" \t");
  if (a == std::string::npos) return {};
  const size_t b = typed.find_last_not_of(" \t");
  return SqlSafeText(typed.substr(a, b - a + 1));
}

bool LoadNumberedRows(CADOConn& conn, const NumberedTable& t, std::vector<NumberedRow>* rows) {
  rows->clear();
  RecordsetPtr& rs = conn.OpenRecordset(std::string("Select * from ") + t.table + " order by SeqNo");
  // When the recordset does not open, rows is left cleared.
  if (!conn.RecordsetOpen()) return false;
  while (!rs->IsEOF()) {
    NumberedRow r;
    int32_t seq = 0;
    ReadField(*rs, "SeqNo", seq);
    r.seqNo = seq;
    for (const char* c : t.columns) {
      std::string s;
      ReadField(*rs, c, s);
      r.cells.push_back(s);
    }
    rows->push_back(std::move(r));
    rs->MoveNext();
  }
  conn.CloseRecordset();
  return true;
}

bool AppendNumberedRow(CADOConn& conn, const NumberedTable& t, std::vector<NumberedRow>& rows,
                       const std::vector<std::string>& cells) {
  // The new row is numbered one past the list's size, so 3 rows give SeqNo 4; this holds only
  // while the vector matches the table.
  const int seq = static_cast<int>(rows.size()) + 1;
  // The insert names no columns, so the table's column order must be SeqNo followed by the cells
  // in the order given.
  std::string sql = StrPrintf("insert into %s values(%d", t.table, seq);
  for (const std::string& c : cells) sql += ",'" + SqlSafeText(c) + "'";
  sql += ")";
  if (conn.Execute(sql) != 1) return false;
  rows.push_back(NumberedRow{seq, cells});
  return true;
}

bool ModifyNumberedRow(CADOConn& conn, const NumberedTable& t, std::vector<NumberedRow>& rows, size_t index,
                       const std::vector<std::string>& cells) {
  if (index >= rows.size()) return false;
  std::string sql = StrPrintf("update %s set ", t.table);
  for (size_t i = 0; i < t.columns.size() && i < cells.size(); ++i)
    sql += StrPrintf("%s%s='%s'", i ? "," : "", t.columns[i], SqlSafeText(cells[i]).c_str());
  sql += StrPrintf(" where SeqNo = %d", rows[index].seqNo);
  if (conn.Execute(sql) != 1) return false;
  rows[index].cells = cells;
  return true;
}

std::string RowsNotDeletedText(const NumberedTable& t, int language) {
  if (std::string(t.table) == "Doctor")
    return PickText(language, "所选医生未删除，医生列表保持不变。",
                    "The selected doctors were not deleted: the list of doctors is as it was.",
                    "Los médicos seleccionados no se borraron: la lista de médicos sigue como estaba.",
                    "Les médecins sélectionnés n'ont pas été supprimés\u00A0: la liste des médecins est inchangée.",
                    "Вибраних лікарів не видалено: список лікарів не змінився.");
  return PickText(language, "所选科室未删除，科室列表保持不变。",
                  "The selected departments were not deleted: the list of departments is as it was.",
                  "Los departamentos seleccionados no se borraron: la lista de departamentos sigue como estaba.",
                  "Les services sélectionnés n'ont pas été supprimés\u00A0: la liste des services est inchangée.",
                  "Вибрані відділення не видалено: список відділень не змінився.");
}

bool DeleteNumberedRows(CADOConn& conn, const NumberedTable& t, std::vector<NumberedRow>& rows,
                        const std::vector<size_t>& indexes) {
  // Stays false when the transaction could not begin, so nothing is deleted or renumbered.
  bool ok = false;
  {
    // The writers' lock for the whole transaction, so no other thread's write waits on the
    // engine's lock meanwhile; a refusal on the way is told, naming the list, once the lock is
    // released.
    StoreTransaction tx(conn, RowsNotDeletedText(t, AppSettings.LanguageIndex));
    if (tx.Begun()) {
      ok = true;
      for (size_t i : indexes) {
        // Indexes outside the list are skipped.
        if (i >= rows.size()) continue;
        ok = conn.Execute(StrPrintf("delete from %s where SeqNo=%d", t.table, rows[i].seqNo)) == 1;
        if (!ok) break;
      }
      // Number what is left 1..N in its present order.
      if (ok) {
        std::vector<int64_t> ids;
        RecordsetPtr& rs = conn.OpenRecordset(std::string("select rowid as QxRowId from ") + t.table +
                                              " order by SeqNo, rowid");
        ok = conn.RecordsetOpen();
        while (ok && !rs->IsEOF()) {
          int64_t id = 0;
          ReadField(*rs, "QxRowId", id);
          ids.push_back(id);
          rs->MoveNext();
        }
        conn.CloseRecordset();
        // Renumbers from 1 in that order, e.g. SeqNos 1, 3, 4 left after a delete become 1, 2, 3;
        // any failed update stops the loop.
        for (size_t k = 0; ok && k < ids.size(); ++k)
          ok = conn.Execute(StrPrintf("update %s set SeqNo=%d where rowid=%lld", t.table, static_cast<int>(k + 1),
                                      static_cast<long long>(ids[k]))) == 1;
      }
      // Commit is tried only when every delete and update succeeded.
      ok = ok && tx.Commit();
    }
  }
  // The list is reloaded after the transaction's scope ends, on success and on failure alike, so a
  // partial failure can't leave the vector differing from the table.
  LoadNumberedRows(conn, t, &rows);
  return ok;
}

}  // namespace settings
