#pragma once
// Work that takes seconds (copying the stores, waiting for the raw files' rewrite) runs on a
// worker thread while the busy pop-up stands over the screens and says what is being done, its
// dots moving: the screens beneath keep painting and their timers keep ticking, and nothing
// takes the operator's input until the work has ended.
#include <functional>
#include <string>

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
