#pragma once
// The on-screen keyboard of a touch-only instrument, as every screen's keyboard button works it
// (ShowOnScreenKeyboard in layout.h): the key hands the focus back to the field the operator was
// in, the keyboard comes up where it leaves that field free, a second tap takes it away, so does
// the end of the screen that called it up, and the program ends the keyboard it started when it
// ends itself.
#include <string>
#include <vector>

#include "platform/ui/draw/geometry.h"
#include "platform/ui/messages.h"

// Control id of the keyboard button on every screen that takes typed input.
inline constexpr int kKeyboardButtonId = 1514;

// Sent by the keyboard to a list-like control of the screen (a table) to learn how much of it,
// from its top, holds what can be tapped: its header and the rows it shows. `lParam` points to an
// int that takes that height in client pixels; the answer is 1 when the control set it. A
// control that does not answer counts whole.
inline constexpr uint32_t WM_TAPPED_HEIGHT = ui::WM_USER + 1514;

// Sent by the keyboard to every page of controls (a dialog) of the screen it types into, to learn
// what on it the operator watches while typing: the readings of the instrument and the state of
// its outputs, which change as the typed values are sent. `lParam` points to a
// std::vector<draw::Rect> that takes their rectangles in display coordinates; the answer is 1
// when the page answered. A page that does not answer shows nothing watched.
inline constexpr uint32_t WM_WATCHED_PARTS = ui::WM_USER + 1515;

// Where the keyboard's window (of size `keyboard`) goes on a display of size `display` so that
// it leaves `field` (the field it types into, in display coordinates; empty when there is none),
// `captions` (what says which parameter the field takes: its row's caption and its column's head),
// `watched` (what the operator watches while typing, WM_WATCHED_PARTS) and `buttons` free: the
// screen's keyboard button (whose second tap takes the keyboard away) and the other buttons the
// operator reaches for while typing or right after, OK, Save, Cancel, the group choices. A tap
// meant for one of them then never lands on a key. Where there is room it also leaves `controls`
// free, the screen's other controls the operator may tap next (the rows lists and tables show,
// edit and combo boxes); other static text is never kept free. The places
// tried, in this order: centred across at the bottom of the display, centred at the top, at the
// bottom and the top against the left and the right edge, then every height from the bottom up
// (centred, left, right), then, from the bottom up, every place against the edges of the field,
// its captions, the watched parts, the buttons and the controls (where a free place is, one of
// these is free too). The first place that covers none of the field, its captions, the watched
// parts, the buttons and the controls is taken; when there is none, the place that covers the
// least of the field, then the least of the watched parts, then the least of its captions, then
// the fewest buttons, then the fewest controls, then the least of their area (the earlier on a
// tie). Never off the display's top-left corner.
draw::Point OnScreenKeyboardPlace(draw::Size display, draw::Size keyboard, const draw::Rect& field,
                                  const std::vector<draw::Rect>& buttons = {},
                                  const std::vector<draw::Rect>& controls = {},
                                  const std::vector<draw::Rect>& watched = {},
                                  const std::vector<draw::Rect>& captions = {});

// Where the line that names the typed parameter (shown where the keyboard covers the field's
// captions) goes: a `line`-sized room wholly on the display, clear of the `keyboard` and the
// `field`, then of what the operator `watched`, then of every control the operator may tap or
// read (`kept`: the screen's buttons, fields, lists and text labels), counted and then by area;
// of equal places, the one nearest the field (beside it where it can be).
draw::Rect OnScreenKeyboardLinePlace(draw::Size display, draw::Size line, const draw::Rect& keyboard,
                                     const draw::Rect& field, const std::vector<draw::Rect>& watched,
                                     const std::vector<draw::Rect>& kept);

// Takes the keyboard off the display when it is shown (its program goes on running, for the
// next tap).
void HideOnScreenKeyboard();
// Ends the keyboard program this program started; called once at the program's end.
void EndOnScreenKeyboard();

// The keyboard's window on the display, as the keyboard reaches it; by default through the X
// display. Tests install their own; null puts the X display's back. Showing and raising goes
// through the foreign-window raiser of layout.h.
struct OnScreenKeyboardWindows {
  // Where the window with this title lies and whether it is shown; false when there is none.
  bool (*geometry)(const std::string& title, draw::Rect* where, bool* shown);
  bool (*move)(const std::string& title, int x, int y);
  bool (*hide)(const std::string& title);
};
void SetOnScreenKeyboardWindows(const OnScreenKeyboardWindows* windows);
