// Where the program's windows appear.
#pragma once

class QWidget;

// Moves a top-level widget so that it stands in the middle of its screen.
void centreOnScreen(QWidget& widget);

// Gives the keyboard back to a window once a modal window above it has closed; a window
// manager would, but without one the keyboard would stay with nobody.
void reactivate(QWidget& window);
