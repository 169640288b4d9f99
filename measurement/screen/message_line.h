#pragma once
// What the message line of a counting screen (the test screen, the control run screens) shows.
// A notice that a result was not kept, or that a sample gave none, is held: no lesser warning
// that follows (a reagent short, the aperture, the temperature, the analyzer not answering)
// replaces it; the warning is shown beside the notice's short mark instead, and clearing the
// warning shows the notice again. The screen lets go of the notice when the next count starts.
#include <string>

#include "platform/ui/controls/controls.h"
#include "platform/ui/draw/dc.h"
#include "platform/ui/types.h"

namespace ui {
class Window;
}

namespace measurement {

struct HeldNotice {
  std::string text;  // shown alone
  std::string mark;  // shown before a warning that joins it
};

std::string MessageLineText(const HeldNotice& held, const std::string& warning);

// The notice of a store that could not be opened or written: results are not kept.
HeldNotice StoreNotWritableNotice(int language);
// The notice of one result the store did not take, in the screen's words (`text`).
HeldNotice NotSavedNotice(const std::string& text, int language);
// The notice of a sample aspirated whose count was given up or stopped: its number, beside the
// warning that says why.
HeldNotice CountLostNotice(const std::string& sampleNo, int language);
// The notice of a result whose save has not ended in its time: the program's disk does not
// answer, the sample is being saved. The save's end takes it back.
HeldNotice SaveOverdueNotice(const std::string& sampleNo, int language, bool storeBusy = false);
// The notice of a sample without a result: the algorithm library could not be used.
HeldNotice NotComputedNotice(int language);

// A notice ending in a file's path ("… It was kept as /…/PrintOut/x.pdf") as the message line
// shows it: the path on lines of its own, its folder broken after a '/' wherever a line would
// pass `lineChars` characters and the file name on the last line, so that a line breaks only
// where a word ends and the whole path is read. Any other text is returned as it is.
std::string BreakNoticePath(const std::string& notice, size_t lineChars);

// Whether `notice` ends in a file's path (after its last blank, starting with '/').
bool EndsInPath(const std::string& notice);

// A notice ending in a file's path as it is drawn in `font` in a room of `width` x `height`
// (centred, word-wrapped): the path on lines of its own after the sentence, broken after a '/'
// where a line would pass the room's width, the file name whole on the last line. With
// `afterSentence`, the path starts on the sentence's last line, as much of it (up to a '/') as
// that line still holds, and goes on on lines of its own. With `dropFolders`, folders are left
// out of the path's middle ("…/" in their place), the first and the file's own folder last,
// until the notice fits the room; the path's start (its first folder) and the file name are
// never left out. `fits` tells whether the
// text returned fits. Any other text is returned as it is.
std::string NoticeInRoom(draw::DC& dc, const std::string& notice, const draw::Font& font, int width, int height,
                         bool dropFolders, bool afterSentence, bool* fits);

// Where the message line stands for a text and the size it draws it in, chosen by one
// measurement so that the box and the text agree.
struct MessageLineFit {
  ui::Rect place;    // in the screen
  draw::Font font;
  std::string text;  // as drawn: a file's path broken to the box (NoticeInRoom)
};

// The part of a message line box `box` that its text, in `font`, is laid out in: clear of the
// box's edge by about a third of the font's height at the sides and an eighth above and below.
ui::Rect MessageTextRoom(const ui::Rect& box, const draw::Font& font);
// The smallest size a notice is drawn in: three quarters of the screen's label size, and never
// below 10 px.
draw::Font SmallestNoticeFont(const draw::Font& nominal);

// Where the message line stands for `text` (centred, word-wrapped, clear of the box's edge) and
// its font: its place in the top row (`rowPlace`) in `nominal` when the text fits there; else
// the same width reaching down to `bottom` (over what lies below, until the text is short
// again), in the largest size from `nominal` down to SmallestNoticeFont that fits; else also
// reaching left to `left` (over the row's other labels) likewise; else that widest box in the
// smallest size. A notice ending in a file's path is laid out for each box and size
// (NoticeInRoom): the whole path on lines of its own where some box and size holds it, else the
// whole path starting on the sentence's last line, else likewise with folders left out of its
// middle, so that the file name is always read.
MessageLineFit FitMessageLine(draw::DC& dc, const std::string& text, const draw::Font& nominal,
                              const ui::Rect& rowPlace, int left, int bottom);

// The message line: a label that stands and draws its text as FitMessageLine chose (PlaceMessageLine),
// centred in its box, clear of the box's edge; its colours are the screen's, as any label's. It
// draws itself (an owner-drawn kind of static), so the labels beside it never take its size
// into theirs, nor it theirs.
class CMessageLine : public ui::Static {
 public:
  // The text as the screen set it (the window's text is the text as drawn, a path broken).
  const std::string& Notice() const { return notice_; }
  // The font the text is drawn in (the window's font until it was placed).
  draw::Font DrawnFont() const { return placed_ ? font_ : *GetFont(); }
  // Its place in the top row, as the screen laid it out.
  ui::Rect HomePlace() const { return placed_ ? home_ : GetRectInParent(); }
  void Place(const MessageLineFit& fit);

 protected:
  int OnCreate() override;
  void PreSubclassWindow() override;
  void OnPaint(draw::DC& dc) override;
  void OnSetText(const std::string& text) override;

 private:
  std::string notice_;
  bool placing_ = false;
  draw::Font font_;
  ui::Rect home_;
  bool placed_ = false;
};

// Puts the message line `line` where its text (CMessageLine::Notice) is read whole
// (FitMessageLine) and shows it as laid out there: its row is the row of `rowNeighbour`, it may
// reach left to `rowStart`'s left and down to just above `below`.
void PlaceMessageLine(CMessageLine* line, ui::Window* rowNeighbour, ui::Window* rowStart, ui::Window* below);

}  // namespace measurement
