#include "FormScale.h"

#include <QFontDatabase>
#include <QFontMetrics>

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
