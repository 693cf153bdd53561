#include "FormScale.h"

#include <QFontDatabase>
#include <QFontMetrics>

QFont DesignFont() {
    QFont Font = QFontDatabase::hasFamily(QStringLiteral("MS Sans Serif"))
                     ? QFont(QStringLiteral("MS Sans Serif"))
                     : QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    // In points, so that a screen of higher density gets a taller font and
    // the measured text height then scales the whole form.
    Font.setPointSize(8);
    Font.setWeight(QFont::Normal);
    Font.setItalic(false);
    return Font;
}

int MeasureTextHeight(const QFont& Font) { return QFontMetrics(Font).height(); }

int ScaleDesignValue(int Value, int TextHeight) {
    // Design values and text heights are never negative, so integer rounding suffices.
    return (Value * TextHeight + KDesignTextHeight / 2) / KDesignTextHeight;
}

QRect ScaleDesignRect(int Left, int Top, int Width, int Height, int TextHeight) {
    return {ScaleDesignValue(Left, TextHeight), ScaleDesignValue(Top, TextHeight),
            ScaleDesignValue(Width, TextHeight), ScaleDesignValue(Height, TextHeight)};
}

QSize ScaleDesignSize(int Width, int Height, int TextHeight) {
    return {ScaleDesignValue(Width, TextHeight), ScaleDesignValue(Height, TextHeight)};
}
