#pragma once
// The labels, check boxes and radio buttons of a screen looked over as the buttons are: their
// text, at the font the control drew it in, fits the control (no word broken, no line below
// the control's bottom edge, no value wrapped to the line after its caption) at a readable size
// not squeezed below four fifths of its font's, the inked text keeps a blank's width clear of any
// other control that shows text (of a check box's or radio's mark), and the letters read against
// what is behind them.
#include <string>
#include <vector>

#include "platform/ui/draw/bitmap.h"
#include "platform/ui/draw/font.h"
#include "platform/ui/types.h"

namespace ui {
class Window;
}

// One line per problem found among the visible controls of `screen`; with the screen's picture,
// also the labels whose letters are too close in brightness to their background.
std::vector<std::string> CheckLabels(ui::Window* screen, const draw::Bitmap* shot = nullptr);

// One line per pair of labels (statics showing text in one font) of one parent side by side in a
// row (same top, one height) or one above the other in a column (same left), whose texts are
// drawn in different sizes: one long text must not make its label look apart from the others.
std::vector<std::string> CheckLabelSizes(ui::Window* screen);

// The box round the letters of the text of a label, check box or radio button as drawn on the
// screen (not the lines' cells: the font's leading and descent are left out), laid out at the
// font the control drew it in as the checks above lay it out; an empty rectangle for a control
// that draws no such text.
ui::Rect InkedText(ui::Window* control);

// The box round the letters `text` shows drawn in `room` (screen coordinates) in `font` with
// the text layout `format`, measured on a drawing of its own; empty for a text of blanks.
ui::Rect LettersOf(const std::string& text, const draw::Font& font, const ui::Rect& room, unsigned format);

// The contrast ratio of two colours (1 to 21) from their relative luminance (sRGB).
double Contrast(draw::Color a, draw::Color b);

// The measures the label checks share: a blank's width between two words in `font`; the lines of
// a word-wrapped text; whether a
// control's face shows text or a value the operator reads (a label, a button of any kind but a
// group frame, an edit box, a combo box or a list); where a label (a static, a check box's
// or radio's text) puts its text, in screen coordinates (empty for other controls); a control
// named in a finding; the visible controls of a screen, each parent before its children.
int BlankWidth(const draw::Font& font);
// A check box's or radio button's caption: where it goes (screen coordinates) and the font it
// was drawn in last; false for other controls and for a control without a caption.
bool MarkCaption(ui::Window* control, ui::Rect* room, draw::Font* font);
// The lines `text` takes laid out word-wrapped in `width` in `font` ('&' a mnemonic unless
// `format` holds kDtNoPrefix).
int TextLines(const std::string& text, const draw::Font& font, int width, unsigned format = 0);
bool ShowsText(ui::Window* w);
// A static that shows its text (not a picture, a frame or an owner-drawn face).
bool IsTextStatic(ui::Window* w);
ui::Rect LabelTextRoom(ui::Window* label);
std::string DescribeControl(ui::Window* w);
std::vector<ui::Window*> VisibleControls(ui::Window* screen);
