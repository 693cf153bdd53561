#include "Application.h"

#include "ErrorBox.h"

#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QSettings>

#include <exception>

namespace {

// The program keeps nothing between runs, but Qt's own file dialog reads and writes its
// settings file (last folder, history, view) on its own. Pointed below a path that is a
// file, so that no folder can ever be made there, that file can be neither read nor written.
// On Windows these settings live in the registry, which has no such path to point elsewhere.
void keepNoSettings() {
#if !defined(Q_OS_WIN)
    const QString nowhere = QStringLiteral("/dev/null");
    for (const QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat}) {
        for (const QSettings::Scope scope : {QSettings::UserScope, QSettings::SystemScope})
            QSettings::setPath(format, scope, nowhere);
    }
#endif
}

} // namespace

Application::Application(int& argc, char** argv, Prompts& prompts)
    : QApplication(argc, argv), m_prompts(prompts) {
    keepNoSettings();
    // German whatever the user's language is: the window around these texts speaks only German.
    // The default locale also gives the file list its German type names.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    if (m_qtTexts.load(QLocale(QLocale::German, QLocale::Germany), QStringLiteral("qtbase"),
                       QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        installTranslator(&m_qtTexts);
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
