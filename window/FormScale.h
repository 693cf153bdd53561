// The window is laid out in pixels for a text height of 13 at 96 dpi; these
// turn those design values into the ones for the font the window really gets.
#pragma once

#include <QFont>
#include <QRect>
#include <QSize>

class QWidget;

// The text height the design values were measured with.
inline constexpr int kDesignTextHeight = 13;

// "MS Sans Serif" 8 pt where the system has it, its sans-serif face at 8 pt elsewhere.
QFont designFont();

// Ascent plus descent of the font, in the window's pixels.
int measureTextHeight(const QFont& font);

// A design value scaled by TextHeight / 13, rounded to the nearest pixel.
int scaleDesignValue(int value, int textHeight);
QRect scaleDesignRect(int left, int top, int width, int height, int textHeight);
QSize scaleDesignSize(int width, int height, int textHeight);

// The font of a window of the design size and the text height its design values are scaled
// by. Where the window scaled by the font's own height fits the room, that is the font and its
// height. Else the height is the largest that fits, and the font the same face at the largest
// pixel size (6 at least) no taller than that, so that captions keep their room beside them.
struct FittedFont {
    QFont font;
    int textHeight = kDesignTextHeight;
};
FittedFont fontFittingRoom(const QFont& font, int designWidth, int designHeight, const QSize& room);

// The room a top-level window has on the screen, its frame taken off. The window manager's
// frame is not known before the window shows, so an ordinary one is allowed for.
QSize roomOnScreen(const QWidget& window);
