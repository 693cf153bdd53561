// Where the program's windows appear.
#pragma once

class QWidget;

// Moves a top-level widget so that it stands in the middle of its screen.
void centreOnScreen(QWidget& widget);
