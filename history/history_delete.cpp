#include "history/history_delete.h"

#include "core/person_row.h"
#include "analyzer/raw_rewrite_queue.h"
#include "analyzer/raw_test_data.h"
#include "analyzer/raw_test_data_rewrite.h"
#include "analyzer/sequences/results_purge.h"
#include "core/ado_conn.h"
#include "core/app_settings.h"
#include "core/db_errors.h"
#include "core/result_delivery.h"
#include "core/store_transaction.h"
#include "core/value_format.h"

namespace history {

std::string DeletePersonRowsSql(const std::vector<ResultKey>& keys) {
  std::string where;
  for (const ResultKey& k : keys) where += (where.empty() ? "(" : " or (") + PersonKeyWhere(k.sampleNo, k.testDate) + ")";
  return "delete from Person where " + where;
}

DeleteOutcome DeleteResultRows(CADOConn& conn, const std::vector<ResultKey>& keys) {
  DeleteOutcome out;
  if (keys.empty()) {
    out.rowsDeleted = out.rawRewritten = true;
    return out;
  }
  // A refusal on the way (another program holding the store, say) is told naming the results.
  StoreTransaction t(conn, ResultsNotDeletedText(AppSettings.LanguageIndex));
  if (!t.Begun()) {
    out.error = conn.Connection().LastError().empty() ? conn.LastError() : conn.Connection().LastError();
    return out;
  }
  if (conn.Execute(DeletePersonRowsSql(keys)) != 1) {
    out.error = conn.LastError();
    return out;  // rolled back: not one row went
  }
  if (!t.Commit()) {
    out.error = conn.Connection().LastError();
    return out;
  }
  out.rowsDeleted = true;
  return out;
}

std::vector<std::string> RawKeysOf(const std::vector<ResultKey>& keys) {
  std::vector<std::string> rawKeys;
  for (const ResultKey& k : keys) {
    const std::string key = analyzer::RawDataKey(k.testDate, k.sampleNo);
    if (!key.empty()) rawKeys.push_back(key);
  }
  return rawKeys;
}

DeleteOutcome DeleteResults(CADOConn& conn, const std::string& folder, const std::vector<ResultKey>& keys) {
  DeleteOutcome out = DeleteResultRows(conn, keys);
  if (!out.rowsDeleted || keys.empty()) return out;
  out.rawRewritten = analyzer::RemoveRawRecords(folder, RawKeysOf(keys), &out.error);
  return out;
}

RenumberOutcome RenumberResult(CADOConn& conn, const std::string& folder, const std::string& testDate,
                               const std::string& oldNo, const std::string& newNo, const std::string& rowUpdateSql,
                               std::string* error) {
  const std::string oldKey = analyzer::RawDataKey(testDate, oldNo), newKey = analyzer::RawDataKey(testDate, newNo);
  uint8_t record[analyzer::kRawDataRecordSize];
  // On the screen's thread: neither the read nor the write waits longer than a few seconds for
  // the raw files, and the records left behind go with the queued rewrites, never here.
  bool hasRecord = false;
  if (!oldKey.empty() && !newKey.empty()) {
    const analyzer::RawRead read = analyzer::ReadRawRecordWithin(folder, oldKey, record, analyzer::kRawScreenWaitMs);
    if (read == analyzer::RawRead::Busy) {
      if (error) *error = "a change of the raw files did not end";
      return RenumberOutcome::DiskSilent;
    }
    // A record that could not be read may well be there: the row does not move without it.
    if (read == analyzer::RawRead::Unreadable) {
      if (error) *error = "the raw data files (TD.dat, TDI.dat) could not be read";
      return RenumberOutcome::Failed;
    }
    hasRecord = read == analyzer::RawRead::Found;
  }
  if (hasRecord) {
    const analyzer::RawWrite w = analyzer::WriteRawRecordWithin(folder, newKey, record, analyzer::kRawScreenWaitMs, error);
    if (w == analyzer::RawWrite::Busy) return RenumberOutcome::DiskSilent;
    if (w == analyzer::RawWrite::InUse) return RenumberOutcome::RawFileHeld;
    if (w != analyzer::RawWrite::Written) return RenumberOutcome::Failed;
  }
  // Only now that the record is under the new number: a row of patient data alone there (left
  // by the profile dialog) gives the number up, in one transaction with the row's move, so a
  // refusal leaves both rows as they were.
  bool moved = false;
  {
    StoreTransaction t(conn, NotRenumberedText(oldNo, newNo, AppSettings.LanguageIndex));
    moved = t.Begun() && conn.Execute(DeletePersonSql(newNo, testDate) + " and coalesce(WBC,'')=''") == 1 &&
            conn.Execute(rowUpdateSql) == 1 && t.Commit();
  }
  if (!moved) {
    if (error) *error = conn.Connection().LastError().empty() ? conn.LastError() : conn.Connection().LastError();
    // The row kept its number: the copy under the new one goes again.
    if (hasRecord) analyzer::QueueRawRemoval(folder, {newKey});
    return RenumberOutcome::Failed;
  }
  if (hasRecord) analyzer::QueueRawRemoval(folder, {oldKey});
  return RenumberOutcome::Done;
}

std::string RawDeleteFailedText(int l) {
  return PickText(l, "已删除结果的直方图数据未能从数据文件中清除 (TD.dat, TDI.dat)！",
                  "The histogram data of the deleted results could not be removed (TD.dat, TDI.dat)!",
                  "¡No se pudieron borrar los datos de histograma de los resultados borrados (TD.dat, TDI.dat)!",
                  "Les données d'histogramme des résultats effacés n'ont pas pu être supprimées (TD.dat, TDI.dat)!",
                  "Не вдалося видалити дані гістограм видалених результатів (TD.dat, TDI.dat)!");
}

std::string ResultsNotDeletedText(int l) {
  return PickText(l, "所选结果未删除，仍保留在数据库中。", "The selected results were not deleted: they are still stored.",
                  "Los resultados seleccionados no se borraron: siguen guardados.",
                  "Les résultats sélectionnés n'ont pas été supprimés\u00A0: ils restent enregistrés.",
                  "Вибрані результати не видалено: вони й далі збережені.");
}

std::string AllResultsNotDeletedText(int l) {
  return PickText(l, "结果未删除，仍全部保留在数据库中。", "The results were not deleted: they are all still stored.",
                  "Los resultados no se borraron: siguen todos guardados.",
                  "Les résultats n'ont pas été supprimés\u00A0: ils restent tous enregistrés.",
                  "Результати не видалено: усі вони й далі збережені.");
}

std::string NotRenumberedText(const std::string& oldNo, const std::string& newNo, int l) {
  return StrPrintf(PickText(l, "样本 %s 未改为 %s，仍保留原样本号。", "Sample %s was not renumbered %s: it keeps its number.",
                            "La muestra %s no se renumeró como %s: conserva su número.",
                            "L'échantillon %s n'a pas été renuméroté %s\u00A0: il garde son numéro.",
                            "Зразок %s не перенумеровано на %s: він зберігає свій номер."),
                   oldNo.c_str(), newNo.c_str());
}

DeleteOutcome DeleteAllResults(CADOConn& conn, const std::string& folder) {
  DeleteOutcome out;
  const DbChangeNamed named(AllResultsNotDeletedText(AppSettings.LanguageIndex));
  if (conn.Execute(kDeleteAllResultsSql) != 1) {
    out.error = conn.LastError();
    return out;
  }
  out.rowsDeleted = true;
  out.rawRewritten = analyzer::ClearRawRecords(folder, &out.error);
  return out;
}

}  // namespace history
