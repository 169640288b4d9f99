#include "core/db_errors.h"

#include "core/ado_conn.h"
#include "core/app_settings.h"

#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace {

struct State {
  std::mutex mutex;
  DbErrorSink sink;
  std::function<void()> wake;
  std::thread::id uiThread;
  std::deque<std::string> pending;
  std::deque<std::string> recent;
};

State& S() {
  static State s;
  return s;
}

thread_local DbErrorDiversion* t_diversion = nullptr;
thread_local DbChangeNamed* t_named = nullptr;
thread_local int t_heldBackDepth = 0;
thread_local std::vector<std::string> t_heldBack;  // while t_heldBackDepth > 0

}  // namespace

// Hands a text, made for the operator, to where this thread's store errors go.
void DeliverDbError(const std::string& text);

DbErrorDiversion::DbErrorDiversion(std::function<void(const std::string&)> divert)
    : divert_(std::move(divert)), outer_(t_diversion) {
  t_diversion = this;
}

DbErrorDiversion::~DbErrorDiversion() { t_diversion = outer_; }

DbErrorsHeldBack::DbErrorsHeldBack() { ++t_heldBackDepth; }

DbErrorsHeldBack::~DbErrorsHeldBack() {
  if (--t_heldBackDepth != 0) return;
  std::vector<std::string> held;
  held.swap(t_heldBack);
  for (const std::string& text : held) DeliverDbError(text);
}

DbChangeNamed::DbChangeNamed(std::string notSaved) : notSaved_(std::move(notSaved)), outer_(t_named) {
  t_named = this;
}

DbChangeNamed::~DbChangeNamed() { t_named = outer_; }

bool IsStoreHeldElsewhere(const std::string& engineText) {
  // The engine's words for SQLITE_BUSY, whichever call met it (a transaction's begin, a
  // statement, a read, the opening).
  return engineText.find("database is locked") != std::string::npos;
}

std::string StoreUsedElsewhereText(bool read, bool named) {
  if (named)
    return PickText("另一个程序（复制或查看数据库的程序）正在使用数据库 Vantorium.mdb。请在该程序结束后重试。",
                    "Another program (one that copies or views the data store) is using the data store "
                    "Vantorium.mdb. Try again once that program has finished.",
                    "Otro programa (uno que copia o consulta la base de datos) está usando la base de datos "
                    "Vantorium.mdb. Inténtelo de nuevo cuando ese programa termine.",
                    "Un autre programme (qui copie ou consulte la base de données) utilise la base de données "
                    "Vantorium.mdb. Réessayez quand ce programme aura terminé.",
                    "Інша програма (яка копіює або переглядає базу даних) використовує базу даних "
                    "Vantorium.mdb. Спробуйте ще раз, коли ця програма завершить роботу.");
  if (read)
    return PickText("未读取：另一个程序（复制或查看数据库的程序）正在使用数据库 Vantorium.mdb，所需数据未能读取。"
                    "请在该程序结束后重试。",
                    "Not read: another program (one that copies or views the data store) is using the data store "
                    "Vantorium.mdb, so the data asked for could not be read. Try again once that program has "
                    "finished.",
                    "No se leyó: otro programa (uno que copia o consulta la base de datos) está usando la base de "
                    "datos Vantorium.mdb, así que no se pudieron leer los datos pedidos. Inténtelo de nuevo cuando "
                    "ese programa termine.",
                    "Non lu\u00A0: un autre programme (qui copie ou consulte la base de données) utilise la base "
                    "de données Vantorium.mdb, les données demandées n'ont donc pas pu être lues. Réessayez quand "
                    "ce programme aura terminé.",
                    "Не прочитано: інша програма (яка копіює або переглядає базу даних) використовує базу даних "
                    "Vantorium.mdb, тому потрібні дані не вдалося прочитати. Спробуйте ще раз, коли ця програма "
                    "завершить роботу.");
  return PickText("未保存：另一个程序（复制或查看数据库的程序）正在使用数据库 Vantorium.mdb，此更改未写入。"
                  "请在该程序结束后重试。",
                  "Not saved: another program (one that copies or views the data store) is using the data store "
                  "Vantorium.mdb, so this change was not written into it. Try again once that program has "
                  "finished.",
                  "No se guardó: otro programa (uno que copia o consulta la base de datos) está usando la base de "
                  "datos Vantorium.mdb, así que este cambio no se escribió en ella. Inténtelo de nuevo cuando ese "
                  "programa termine.",
                  "Non enregistré\u00A0: un autre programme (qui copie ou consulte la base de données) utilise la "
                  "base de données Vantorium.mdb, cette modification n'y a donc pas été écrite. Réessayez quand ce "
                  "programme aura terminé.",
                  "Не збережено: інша програма (яка копіює або переглядає базу даних) використовує базу даних "
                  "Vantorium.mdb, тому цю зміну не записано. Спробуйте ще раз, коли ця програма завершить "
                  "роботу.");
}

void SetDbErrorSink(DbErrorSink sink) {
  State& s = S();
  std::lock_guard<std::mutex> g(s.mutex);
  s.sink = std::move(sink);
  s.uiThread = std::this_thread::get_id();
}

void SetDbErrorWake(std::function<void()> wake) {
  State& s = S();
  std::lock_guard<std::mutex> g(s.mutex);
  s.wake = std::move(wake);
}

void ReportDbError(const std::string& engineText, bool read) {
  // A read the engine refused on a store left as it is (a damaged page, a table it lacks) is told
  // once, in the operator's words; the engine's English of the others only recorded. One refused
  // because another program holds the store is told as that, whatever the start found: the store
  // may be sound (left as it is for a disk it cannot write), and restoring a backup over it would
  // lose what it holds.
  if (read && StoreLeftAsItIs() && !IsStoreHeldElsewhere(engineText)) {
    const std::string told = StoreNotReadText();
    if (t_heldBackDepth > 0) {
      t_heldBack.push_back(told);
      return;
    }
    // A read whose errors a path reports its own way (a diversion) leaves the turn to the next.
    if (t_diversion == nullptr && !TakeFirstReadRefusal()) {
      State& s = S();
      std::lock_guard<std::mutex> g(s.mutex);
      s.recent.push_back(engineText);
      if (s.recent.size() > 100) s.recent.pop_front();
      return;
    }
    DeliverDbError(told);
    return;
  }
  // A write refused on a store left as it is is told as such, in the operator's language, and
  // so is a store another program holds. The text is made now, while what it names is known.
  std::string text = InTermsOfAStoreLeftAsItIs(engineText);
  const bool named = t_named != nullptr && !t_named->notSaved_.empty();
  if (IsStoreHeldElsewhere(text)) text = StoreUsedElsewhereText(read, named);
  if (named) text = t_named->notSaved_ + "\n" + text;
  if (t_heldBackDepth > 0) {
    t_heldBack.push_back(text);
    return;
  }
  DeliverDbError(text);
}

void DeliverDbError(const std::string& text) {
  State& s = S();
  DbErrorSink sink;
  std::function<void()> wake;
  DbErrorDiversion* diverted = nullptr;
  {
    std::lock_guard<std::mutex> g(s.mutex);
    s.recent.push_back(text);
    if (s.recent.size() > 100) s.recent.pop_front();
    if (t_diversion != nullptr) {
      diverted = t_diversion;
    } else if (!s.sink) {
      return;
    } else if (std::this_thread::get_id() == s.uiThread) {
      sink = s.sink;
    } else {
      s.pending.push_back(text);
      wake = s.wake;
    }
  }
  // Outside the mutex: the sink runs a modal box, and a wake-up may post to a window.
  if (diverted != nullptr) {
    // The diversion's owner runs it on this thread; it may not block on the operator.
    diverted->divert_(text);
    return;
  }
  if (sink) sink(text);
  if (wake) wake();
}

int DeliverPendingDbErrors() {
  State& s = S();
  int n = 0;
  for (;;) {
    std::string text;
    DbErrorSink sink;
    {
      std::lock_guard<std::mutex> g(s.mutex);
      if (s.pending.empty() || !s.sink) return n;
      text = std::move(s.pending.front());
      s.pending.pop_front();
      sink = s.sink;
    }
    sink(text);
    ++n;
  }
}

std::vector<std::string> RecentDbErrors() {
  State& s = S();
  std::lock_guard<std::mutex> g(s.mutex);
  return std::vector<std::string>(s.recent.begin(), s.recent.end());
}

void ClearRecentDbErrors() {
  State& s = S();
  std::lock_guard<std::mutex> g(s.mutex);
  s.recent.clear();
}
