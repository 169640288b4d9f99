#include "core/result_delivery.h"

#include <chrono>
#include <thread>

#include "core/ado_conn.h"
#include "core/app_settings.h"
#include "core/db_errors.h"
#include "core/field_read.h"
#include "core/look.h"
#include "core/store_waits.h"
#include "core/sys_log.h"
#include "core/write_log.h"

const char* const kResultDeliveryTableSql =
    "create table if not exists ResultDelivery (SampleNo TEXT not null, TestDate TEXT not null, "
    "TestTime TEXT not null, Lis INTEGER not null, Print INTEGER not null, primary key (SampleNo, TestDate))";

// The delivery row lives and dies with the result's Person row, in the statement that changes
// it, whichever module runs it: a renumber (or a date put right) takes the row to the result's new
// key, and a delete or the purge ends it. Only when no Person row is left under the old key (a
// store from before the key was kept to one row may hold two): the row is then nobody else's.
// A row at the new key is one no result of that key owns (a number holding a result is not given
// to another) and gives way. The open rows, all the start asks for, have an index of their own.
const char* const kResultDeliveryCompanionsSql =
    "create index if not exists ResultDeliveryOpen on ResultDelivery(TestDate, TestTime) "
    "where Lis in (1,2) or Print in (1,2);"
    "create trigger if not exists ResultDeliveryFollowsKey after update of SampleNo, TestDate on Person "
    "when old.SampleNo is not new.SampleNo or old.TestDate is not new.TestDate begin "
    "update or replace ResultDelivery set SampleNo=new.SampleNo, TestDate=new.TestDate "
    "where SampleNo=old.SampleNo and TestDate=old.TestDate and not exists (select 1 from Person p "
    "where p.SampleNo=old.SampleNo and p.TestDate=old.TestDate); end;"
    "create trigger if not exists ResultDeliveryGoesWithRow after delete on Person begin "
    "delete from ResultDelivery where SampleNo=old.SampleNo and TestDate=old.TestDate and not exists "
    "(select 1 from Person p where p.SampleNo=old.SampleNo and p.TestDate=old.TestDate); end";

// The engine empties a table whole, a page at a time, only where no delete trigger runs for its
// rows; with one it deletes them row by row, at a laboratory's size many times as long. So the
// trigger is taken off for this one statement and put back in the same unit, and the delivery
// rows are emptied beside the results: no other connection ever sees the store without it, and a
// refusal or a cut anywhere leaves all as it was.
const std::string kDeleteAllResultsSql = std::string(
    "drop trigger if exists ResultDeliveryGoesWithRow;delete from Person;delete from ResultDelivery;") +
    kResultDeliveryCompanionsSql;

const char* const kRetestEarlierTableSql =
    "create table if not exists RetestEarlier (SampleNo TEXT not null, TestDate TEXT not null, EarlierTime TEXT, "
    "RetestTime TEXT, Record TEXT, primary key (SampleNo, TestDate))";

namespace {

std::string Q(const std::string& s) { return "'" + SqlSafeText(s) + "'"; }

const char* ColumnOf(DeliveryChannel channel) { return channel == DeliveryChannel::Lis ? "Lis" : "Print"; }

std::string Number(DeliveryState s) { return std::to_string(static_cast<int>(s)); }

DeliveryState StateOf(int64_t value) {
  return value >= 0 && value <= static_cast<int>(DeliveryState::Named) ? static_cast<DeliveryState>(value)
                                                                         : DeliveryState::Queued;
}

std::string KeyWhere(const DeliveryKey& k) {
  return "SampleNo=" + Q(k.sampleNo) + " and TestDate=" + Q(k.testDate) + " and TestTime=" + Q(k.testTime);
}

bool IsOpen(DeliveryState s) { return s == DeliveryState::Queued || s == DeliveryState::Handed; }

}  // namespace

std::string DeliveryRowSql(const DeliveryKey& k, bool lisWanted, bool printWanted) {
  const DeliveryState lis = lisWanted ? DeliveryState::Queued : DeliveryState::NotWanted;
  const DeliveryState print = printWanted ? DeliveryState::Queued : DeliveryState::NotWanted;
  return "insert or replace into ResultDelivery (SampleNo,TestDate,TestTime,Lis,Print) values (" + Q(k.sampleNo) +
         "," + Q(k.testDate) + "," + Q(k.testTime) + "," + Number(lis) + "," + Number(print) + ")";
}

bool MarkDelivery(CADOConn& conn, const DeliveryKey& key, DeliveryChannel channel, DeliveryState state) {
  const std::string column = ColumnOf(channel);
  // Named is the operator's answer to an open state; every other state only moves forwards.
  const std::string forwards =
      state == DeliveryState::Named ? column + " in (1,2)" : column + "<" + Number(state) + " and " + column + "<>0";
  // The statement's success alone says nothing of the outcome: a row no longer there (the result
  // deleted, renumbered or counted again) or already further on takes no change.
  return conn.Execute("update ResultDelivery set " + column + "=" + Number(state) + " where " + KeyWhere(key) +
                      " and " + forwards) == 1 &&
         conn.Connection().ChangedRows() > 0;
}

// Its condition on the states is the open rows' index's own, so that the index is used: the rows
// done with, all but a few, are never read. A row with no result left under its key is one a
// program from before the rows moved with their results left behind (a renumber, a delete): it is
// named all the same, for the send or print it records is not known to be done.
const char* const kOpenDeliveriesSql =
    "select d.SampleNo, d.TestDate, d.TestTime, d.Lis, d.Print, not exists (select 1 from Person p where "
    "p.SampleNo=d.SampleNo and p.TestDate=d.TestDate) from ResultDelivery d "
    "where (Lis in (1,2) or Print in (1,2)) and (exists (select 1 from Person p where p.SampleNo=d.SampleNo "
    "and p.TestDate=d.TestDate and p.TestTime=d.TestTime) or not exists (select 1 from Person p where "
    "p.SampleNo=d.SampleNo and p.TestDate=d.TestDate)) order by d.TestDate, d.TestTime, d.rowid";

std::vector<OpenDelivery> OpenDeliveries(CADOConn& conn, bool* ok) {
  std::vector<OpenDelivery> open;
  RecordsetPtr& rs = conn.OpenRecordset(kOpenDeliveriesSql);
  const bool read = conn.RecordsetOpen();
  if (read && HasRows(*rs)) {
    for (rs->MoveFirst(); !rs->IsEOF(); rs->MoveNext()) {
      OpenDelivery d;
      int64_t lis = 0, print = 0;
      ReadField(*rs, 0, d.key.sampleNo);
      ReadField(*rs, 1, d.key.testDate);
      ReadField(*rs, 2, d.key.testTime);
      ReadField(*rs, 3, lis);
      ReadField(*rs, 4, print);
      int64_t unkeyed = 0;
      ReadField(*rs, 5, unkeyed);
      d.resultGone = unkeyed != 0;
      d.lis = StateOf(lis);
      d.print = StateOf(print);
      open.push_back(std::move(d));
    }
  }
  conn.CloseRecordset();
  if (ok) *ok = read;
  return open;
}

std::string OpenDeliveryText(const OpenDelivery& d, int language) {
  std::string text =
      PickText(language, "样本 ", "Sample ", "Muestra ", "Échantillon ", "Проба ") + d.key.sampleNo + " (" +
      d.key.testDate + " " + d.key.testTime + ")" +
      (d.resultGone
           ? PickText(language, " 的结果已不在此编号下（之后被改号或删除），程序结束时：",
                      " is no longer stored under this number (renumbered or deleted since), and when the program "
                      "ended it was ",
                      " ya no está guardada con este número (renumerada o borrada después), y cuando el programa "
                      "terminó estaba ",
                      " n'est plus enregistré sous ce numéro (renuméroté ou supprimé depuis), et à l'arrêt du "
                      "programme il était ",
                      " більше не збережена під цим номером (перенумерована або видалена), а коли програма "
                      "завершилася, її було ")
           : PickText(language, " 的结果已保存，但程序结束时：", " is stored, but when the program ended it was ",
                      " está guardada, pero cuando el programa terminó estaba ",
                      " est enregistré, mais à l'arrêt du programme il était ",
                      " збережена, але коли програма завершилася, її було "));
  std::string parts;
  const auto add = [&](const char* part) {
    if (!parts.empty()) parts += PickText(language, "；", "; ", "; ", " ; ", "; ");
    parts += part;
  };
  if (d.lis == DeliveryState::Queued)
    add(PickText(language, "未发送给 LIS", "not sent to the LIS", "no enviada al LIS", "non envoyé au LIS",
                 "не надіслано в LIS"));
  if (d.lis == DeliveryState::Handed)
    add(PickText(language, "已发送给 LIS 但未获确认（再次发送前请在 LIS 上查看是否已收到）",
                 "sent to the LIS and not acknowledged (check at the LIS whether it has it before sending it again)",
                 "enviada al LIS y sin confirmación (compruebe en el LIS si la tiene antes de enviarla otra vez)",
                 "envoyé au LIS et non confirmé (vérifiez au LIS s'il l'a avant de l'envoyer à nouveau)",
                 "надіслано в LIS без підтвердження (перевірте в LIS, чи отримано її, перш ніж надсилати знову)"));
  if (d.print == DeliveryState::Queued)
    add(PickText(language, "未打印", "not printed", "no impresa", "non imprimé", "не надруковано"));
  if (d.print == DeliveryState::Handed)
    add(PickText(language, "已交给打印机但不知是否打印完成（再次打印前请查看纸张）",
                 "handed to the printer and not known printed (look at the paper before printing it again)",
                 "entregada a la impresora sin saber si se imprimió (mire el papel antes de imprimirla otra vez)",
                 "remis à l'imprimante sans savoir s'il a été imprimé (regardez le papier avant de l'imprimer à nouveau)",
                 "передано на принтер, невідомо, чи надруковано (перегляньте папір, перш ніж друкувати знову)"));
  text += parts;
  text += PickText(language, "。请在结果查询中按需发送或打印", ". Send or print it from the results as needed",
                   ". Envíela o imprímala desde los resultados según haga falta",
                   ". Envoyez-le ou imprimez-le depuis les résultats selon le besoin",
                   ". Надішліть або надрукуйте її з результатів за потреби");
  return text;
}

bool DeliveriesNamed(CADOConn& conn, const std::vector<OpenDelivery>& named) {
  bool all = true;
  for (const OpenDelivery& d : named) {
    if (IsOpen(d.lis)) all = MarkDelivery(conn, d.key, DeliveryChannel::Lis, DeliveryState::Named) && all;
    if (IsOpen(d.print)) all = MarkDelivery(conn, d.key, DeliveryChannel::Print, DeliveryState::Named) && all;
  }
  return all;
}

std::string DeliveryUnrecordedReason(int language) {
  return PickText(language, "无法在数据库中记录其发送状态", "its delivery could not be recorded in the data store",
                  "no se pudo registrar su entrega en la base de datos",
                  "sa remise n'a pas pu être enregistrée dans la base de données",
                  "її доставку не вдалося записати в базу даних");
}

namespace {

// What a refused record of a delivery's step means to the operator, heading the store's refusal
// (the engine's words alone name neither the sample nor what became of it): a hand-over that
// could not be recorded did not go; an outcome that could not be recorded leaves the step as the
// row had it, for the next start to name.
std::string DeliveryNotRecordedText(const DeliveryKey& k, DeliveryChannel channel, DeliveryState state, int language) {
  const bool lis = channel == DeliveryChannel::Lis;
  const char* text =
      state == DeliveryState::Handed
          ? (lis ? PickText(language, "样本 %s (%s) 未发送给 LIS：无法在数据库中记录其发送状态",
                            "Sample %s (%s) was not sent to the LIS: its delivery could not be recorded in the data store",
                            "La muestra %s (%s) no se envió al LIS: no se pudo registrar su entrega en la base de datos",
                            "L'échantillon %s (%s) n'a pas été envoyé au LIS\u00A0: sa remise n'a pas pu être "
                            "enregistrée dans la base de données",
                            "Пробу %s (%s) не надіслано в LIS: її доставку не вдалося записати в базу даних")
                 : PickText(language, "样本 %s (%s) 的报告未打印：无法在数据库中记录其发送状态",
                            "The report of sample %s (%s) was not printed: its delivery could not be recorded in the "
                            "data store",
                            "El informe de la muestra %s (%s) no se imprimió: no se pudo registrar su entrega en la "
                            "base de datos",
                            "Le rapport de l'échantillon %s (%s) n'a pas été imprimé\u00A0: sa remise n'a pas pu être "
                            "enregistrée dans la base de données",
                            "Звіт проби %s (%s) не надруковано: його доставку не вдалося записати в базу даних"))
          : (lis ? PickText(language, "样本 %s (%s)：无法在数据库中记录其发送给 LIS 的结果",
                            "Sample %s (%s): the outcome of its sending to the LIS could not be recorded in the data "
                            "store",
                            "Muestra %s (%s): no se pudo registrar en la base de datos el resultado de su envío al LIS",
                            "Échantillon %s (%s)\u00A0: l'issue de son envoi au LIS n'a pas pu être enregistrée dans "
                            "la base de données",
                            "Проба %s (%s): результат її надсилання в LIS не вдалося записати в базу даних")
                 : PickText(language, "样本 %s (%s)：无法在数据库中记录其报告的打印结果",
                            "Sample %s (%s): the outcome of its report on the printer could not be recorded in the "
                            "data store",
                            "Muestra %s (%s): no se pudo registrar en la base de datos el resultado de la impresión "
                            "de su informe",
                            "Échantillon %s (%s)\u00A0: l'issue de l'impression de son rapport n'a pas pu être "
                            "enregistrée dans la base de données",
                            "Проба %s (%s): результат друку її звіту не вдалося записати в базу даних"));
  std::string result = text;
  for (const std::string& part : {k.sampleNo, k.testDate + " " + k.testTime}) {
    const size_t at = result.find("%s");
    if (at != std::string::npos) result.replace(at, 2, part);
  }
  return result;
}

}  // namespace

bool MarkDeliveryHere(const DeliveryKey& key, DeliveryChannel channel, DeliveryState state) {
  CADOConn conn;
  const auto until = std::chrono::steady_clock::now() +
                     std::chrono::milliseconds(StoreWaitOf(StoreWait::DeliveryRecord).limitMs);
  bool marked = false;
  // The thread's connection, which the record's tries use, while it is set to refuse at once.
  std::shared_ptr<db::Connection> tried;
  for (;;) {
    // Another program holding the store (a backup tool) is waited for, as the result's save waits
    // for it: its refusals are no refusal of the record until the wait is over. The wait is this
    // loop's, between the tries and outside the writers' lock: a try takes the lock only for its
    // own instant, without the engine's busy wait in it, so the screen's writes meanwhile are not
    // held behind the record (to be told the disk does not answer) but meet the held store
    // themselves and say so. A connection that cannot be opened is told by the try itself.
    // (`conn` takes the same connection at its first try and keeps it through the loop.)
    if (!tried) {
      std::string unopened;
      tried = ThreadStoreConnection(&unopened);
      if (tried) tried->SetBusyTimeout(0);
    }
    std::vector<std::string> refused;
    {
      const DbErrorDiversion keep([&refused](const std::string& text) { refused.push_back(text); });
      marked = MarkDelivery(conn, key, channel, state);
    }
    const int code = conn.Connection().LastErrorCode() & 0xff;
    const bool held = !marked && (code == 5 /* busy */ || code == 6 /* locked */);
    if (!held || std::chrono::steady_clock::now() >= until) {
      const DbChangeNamed named(DeliveryNotRecordedText(key, channel, state, AppSettings.LanguageIndex));
      for (const std::string& text : refused) ReportDbError(text);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  // The connection is kept for the thread's other users, who wait for a held store as ever.
  if (tried) tried->SetBusyTimeout(static_cast<int>(StoreWaitOf(StoreWait::EngineBusy).limitMs));
  conn.Disconnect();
  return marked;
}

std::string NameOpenDeliveries(CADOConn& conn, int language, std::vector<OpenDelivery>* named) {
  bool asked = false;
  std::vector<OpenDelivery> open = OpenDeliveries(conn, &asked);
  std::string box;
  if (!asked) return box;
  for (const OpenDelivery& d : open) {
    const std::string text = OpenDeliveryText(d, language);
    if (!SysLogHoldsAny(conn, [&d](int l) { return OpenDeliveryText(d, l); })) {
      WriteLog(text);
      WriteSysLog(conn, SysLogText(SysLogWord::SampleTest, language), text);
    }
    box += (box.empty() ? "" : "\n") + text;
  }
  if (named) *named = std::move(open);
  return box;
}
