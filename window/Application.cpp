#include "Application.h"

#include "ErrorBox.h"

#include <QIcon>

#include <exception>

Application::Application(int& argc, char** argv, Prompts& prompts)
    : QApplication(argc, argv), m_prompts(prompts) {
    setApplicationName(QStringLiteral("kvconv"));
    // The title of the main window and of every box.
    setApplicationDisplayName(QString::fromLatin1(kApplicationTitle));
    setDesktopFileName(QStringLiteral("kvconv"));
    QIcon icon;
    for (const int size : {16, 32, 48})
        icon.addFile(QStringLiteral(":/icons/kvconv-%1.png").arg(size), QSize(size, size));
    setWindowIcon(icon);
}

bool Application::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        try {
            showException(m_prompts, std::current_exception());
        } catch (...) {
            // Not even the box could be shown; going on beats ending the program.
        }
        return false;
    }
}
