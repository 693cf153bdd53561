/*
 * Centres a widget by its outer frame and hands activation back to a visible window.
 */
#include "Placement.h"

#include <QGuiApplication>
#include <QRect>
#include <QScreen>
#include <QWidget>

void centreOnScreen(QWidget& widget) {
    const QScreen* screen = widget.screen();
    if (screen == nullptr)
        screen = QGuiApplication::primaryScreen();
    if (screen == nullptr)
        return;
    // move() sets the frame's corner, so the size includes the frame: 400 wide on a 1920 screen
    // starting at 0 gives x = 760.
    QRect placed(QPoint(0, 0), widget.frameGeometry().size());
    placed.moveCenter(screen->geometry().center());
    widget.move(placed.topLeft());
}

void reactivate(QWidget& window) {
    if (window.isVisible())
        window.activateWindow();
}
