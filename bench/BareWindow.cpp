// The floor of a window's start-up: Qt's application object and one empty widget, shown.
// bench/window-startup.sh times it beside kvconv.
#include <QApplication>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QWidget window;
    window.resize(405, 109);
    window.show();
    return application.exec();
}
