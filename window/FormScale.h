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

// The font for a window of the design size: the font itself where the scaled window fits the
// room, else the same face at the largest pixel size at which it does (never below 6 pixels).
QFont fontFittingRoom(const QFont& font, int designWidth, int designHeight, const QSize& room);

// The room a top-level window has on the screen, its frame taken off. The window manager's
// frame is not known before the window shows, so an ordinary one is allowed for.
QSize roomOnScreen(const QWidget& window);
