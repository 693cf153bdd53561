// The application object: title, icon and the last net for errors.
#pragma once

#include <QApplication>

class TPrompts;

inline const char* const KApplicationTitle = "Kalvor Converter";

class TApplication : public QApplication {
public:
    // Errors that no handler caught go to the error box of Prompts.
    TApplication(int& Argc, char** Argv, TPrompts& Prompts);

    // Every handler catches its own errors; this only keeps one that slipped
    // through from ending the program from inside the event loop.
    bool notify(QObject* Receiver, QEvent* Event) override;

private:
    TPrompts& Prompts;
};
