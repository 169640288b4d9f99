#pragma once
// Xlib ends the process with `exit` from inside whatever call finds the X server's connection
// lost, which runs the static destructors under threads that still use them. Watching the
// window's X display replaces that exit: `onLost` is called instead (on the thread of that call)
// and Xlib makes every later call on the display do nothing.
#include <cstdint>

#include "platform/ui/input.h"

struct SDL_Window;
union SDL_Event;

namespace ui::detail {

// Returns the X connection's descriptor (to wait on for input), or -1 for a window that is not
// on X. A libX11 that cannot be told keeps its own exit (a line on stderr says so).
int WatchX11Connection(SDL_Window* window, void (*onLost)());

// A mouse button press or release as the X server sent it: its time (ms on the server's clock),
// its button (1 left, 2 middle, 3 right, as SDL numbers them) and whether it was a press.
struct X11Button {
  int64_t time = -1;  // -1: no button event
  int button = 0;
  bool press = false;
};
// The X button event carried by an SDL window-system event (SDL sends one just before the mouse
// event it makes of it); time -1 for any other event.
X11Button X11ButtonOf(const SDL_Event& event);
// Stamps the mouse press or release SDL made (`press`, SDL's `button` and `timestamp`): with the
// X server's time when `before` is that very press or release, else with SDL's own time. The X
// event before it may belong to none (a wheel step, a button SDL does not turn into one): its time
// is never lent to another press.
void StampMouseEvent(const X11Button& before, bool press, int button, uint32_t timestamp, InputEvent* ev);

}  // namespace ui::detail
