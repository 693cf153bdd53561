#include "Application.h"

#include "ErrorBox.h"

#include <QIcon>

#include <exception>

TApplication::TApplication(int& Argc, char** Argv, TPrompts& Prompts)
    : QApplication(Argc, Argv), Prompts(Prompts) {
    setApplicationName(QStringLiteral("kvconv"));
    // The title of the main window and of every box.
    setApplicationDisplayName(QString::fromLatin1(KApplicationTitle));
    setDesktopFileName(QStringLiteral("kvconv"));
    QIcon Icon;
    for (const int Size : {16, 32, 48})
        Icon.addFile(QStringLiteral(":/icons/kvconv-%1.png").arg(Size), QSize(Size, Size));
    setWindowIcon(Icon);
}

bool TApplication::notify(QObject* Receiver, QEvent* Event) {
    try {
        return QApplication::notify(Receiver, Event);
    } catch (...) {
        try {
            ShowException(Prompts, std::current_exception());
        } catch (...) {
            // Not even the box could be shown; going on beats ending the program.
        }
        return false;
    }
}
