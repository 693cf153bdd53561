#include "FormScale.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>

QFont designFont() {
    QFont font = QFontDatabase::hasFamily(QStringLiteral("MS Sans Serif"))
                     ? QFont(QStringLiteral("MS Sans Serif"))
                     : QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    // In points, so that a screen of higher density gets a taller font and
    // the measured text height then scales the whole form.
    font.setPointSize(8);
    font.setWeight(QFont::Normal);
    font.setItalic(false);
    return font;
}

int measureTextHeight(const QFont& font) { return QFontMetrics(font).height(); }

int scaleDesignValue(int value, int textHeight) {
    // Design values and text heights are never negative, so integer rounding suffices.
    return (value * textHeight + kDesignTextHeight / 2) / kDesignTextHeight;
}

QRect scaleDesignRect(int left, int top, int width, int height, int textHeight) {
    return {scaleDesignValue(left, textHeight), scaleDesignValue(top, textHeight),
            scaleDesignValue(width, textHeight), scaleDesignValue(height, textHeight)};
}

QSize scaleDesignSize(int width, int height, int textHeight) {
    return {scaleDesignValue(width, textHeight), scaleDesignValue(height, textHeight)};
}

FittedFont fontFittingRoom(const QFont& font, int designWidth, int designHeight,
                           const QSize& room) {
    const int own = measureTextHeight(font);
    // Design values and room are never negative, so integer division rounds down.
    const int fitting = std::min({own, kDesignTextHeight * room.width() / designWidth,
                                  kDesignTextHeight * room.height() / designHeight});
    if (fitting >= own)
        return {font, own};
    QFont smaller = font;
    for (int pixels = QFontInfo(font).pixelSize() - 1; pixels >= 6; --pixels) {
        smaller.setPixelSize(pixels);
        if (measureTextHeight(smaller) <= fitting)
            break;
    }
    return {smaller, std::max(fitting, 1)};
}

QSize roomOnScreen(const QWidget& window) {
    const QScreen* screen = window.screen();
    if (screen == nullptr)
        screen = QGuiApplication::primaryScreen();
    if (screen == nullptr)
        return {QWIDGETSIZE_MAX, QWIDGETSIZE_MAX};
    // Borders of a few pixels and a title bar of about two text lines.
    const int line = QFontMetrics(window.font()).height();
    return screen->availableGeometry().size() - QSize(2 * 4, 2 * line + 4);
}
