#pragma once
// Xlib ends the process with `exit` from inside whatever call finds the X server's connection
// lost, which runs the static destructors under threads that still use them. Watching the
// window's X display replaces that exit: `onLost` is called instead (on the thread of that call)
// and Xlib makes every later call on the display do nothing.
#include <cstdint>

struct SDL_Window;
union SDL_Event;

namespace ui::detail {

// Returns the X connection's descriptor (to wait on for input), or -1 for a window that is not
// on X. A libX11 that cannot be told keeps its own exit (a line on stderr says so).
int WatchX11Connection(SDL_Window* window, void (*onLost)());

// The X server's time (ms on its own clock) of a mouse button press or release carried by an
// SDL window-system event (SDL sends one just before the mouse event it makes of it), or -1.
int64_t X11ButtonTime(const SDL_Event& event);

}  // namespace ui::detail
