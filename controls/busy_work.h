#pragma once
// Work that takes seconds (copying the stores, waiting for the raw files' rewrite) runs on a
// worker thread while the busy pop-up stands over the screens and says what is being done, its
// dots moving: the screens beneath keep painting and their timers keep ticking, and nothing
// takes the operator's input until the work has ended.
#include <cstdint>
#include <functional>
#include <string>

#include "platform/sys/event.h"
#include "platform/sys/file_io.h"
#include "platform/ui/dialog_template.h"

inline constexpr int IDD_BUSY_WORK = 322;

// The pop-up's template: the testing pop-up's look, its label wide enough for a sentence.
ui::DialogTemplate BusyWorkTemplate();

namespace ui {
class Window;
}

// Runs `work` on a worker thread and returns when it has ended, the pop-up saying `what` shown
// modal over `owner` (the active screen when null) meanwhile. `work` touches no window: it
// gets copies of what it needs and leaves its outcome where the caller reads it after the
// return. Without a user interface, or when no thread can be started, it runs here.
void RunWhileBusy(ui::Window* owner, const std::string& what, const std::function<void()>& work);

// How long work that writes to a place which may stop answering (a backup's folder) may go
// without starting a durable operation (sys::IoWatch), on the program clock.
struct BusyLimits {
  int64_t quietMs = 5000;     // then the pop-up says `quiet` (back to its text once one starts)
  int64_t giveUpMs = 120000;  // then the work is ended
  std::string quiet;
  // When set, what the pop-up says in place of `quiet`, given the operation that has not
  // answered (its path and disk): work that writes to two places names the one that is silent.
  std::function<std::string(const sys::IoPlace& silent)> quietFor;
};
// As above, watching the work's durable operations. Past the give-up limit the pop-up ends and
// false is returned at once: every later durable operation of the work fails (ECANCELED), so it
// ends through its own failure path once the disk answers the one it waits on, on its thread,
// which EndGivenUpBusyWork waits for. `work` must then own what it uses (shared state, copies):
// the caller does not wait for it. True when the work ended on its own. A quit (the program
// ending) while it runs waits for it only as long as its durable operations go on: with none
// started for the quiet limit it is given up the same way.
// When given up, *silent (if given) is the operation that did not answer.
bool RunWhileBusy(ui::Window* owner, const std::string& what, const std::function<void()>& work,
                  const BusyLimits& limits, sys::IoPlace* silent = nullptr);
// Waits for the threads of work given up to end (the program, before main returns), at most
// `withinMs` of program time (sys::kWaitForever: no limit). True when every one has ended; those
// still waiting on their disk stay listed.
bool EndGivenUpBusyWork(int64_t withinMs = sys::kWaitForever);
