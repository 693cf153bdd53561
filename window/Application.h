// The application object: title, icon and the last net for errors.
#pragma once

#include "texts/WindowTexts.h"

#include <QApplication>
#include <QTranslator>

class Prompts;

inline const char* const kApplicationTitle = kvconv::kTextApplicationTitle;

class Application : public QApplication {
public:
    // Errors that no handler caught go to the error box of Prompts.
    Application(int& argc, char** argv, Prompts& prompts);

    // Every handler catches its own errors; this only keeps one that slipped
    // through from ending the program from inside the event loop.
    bool notify(QObject* receiver, QEvent* event) override;

private:
    Prompts& m_prompts;
    // Qt's own texts (dialogs, questions, menus) in German, as the program's own are.
    QTranslator m_qtTexts;
};
