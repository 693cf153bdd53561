#include "Placement.h"

#include <QGuiApplication>
#include <QRect>
#include <QScreen>
#include <QWidget>

void CentreOnScreen(QWidget& Widget) {
    const QScreen* Screen = Widget.screen();
    if (Screen == nullptr)
        Screen = QGuiApplication::primaryScreen();
    if (Screen == nullptr)
        return;
    QRect Placed(QPoint(0, 0), Widget.frameGeometry().size());
    Placed.moveCenter(Screen->geometry().center());
    Widget.move(Placed.topLeft());
}
