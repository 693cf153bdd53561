// Everything the window shows modally: the file dialogs, the message box and
// the error box. The window reaches them only through Prompts, so that tests
// can answer in the user's place.
#pragma once

#include <QString>

class FileDialog;

class Prompts {
public:
    virtual ~Prompts() = default;
    // Runs the dialog, opening with the proposal until a name has been confirmed in it; true
    // when the user confirmed a name, which the dialog then holds.
    virtual bool execute(FileDialog& dialog, const QString& proposal) = 0;
    // The message box: application title, no icon, one OK button.
    virtual void showMessage(const QString& text) = 0;
    // The error box: application title, the stop icon, one OK button.
    virtual void showError(const QString& text) = 0;
};

// The real dialogs and boxes.
class BoxPrompts : public Prompts {
public:
    bool execute(FileDialog& dialog, const QString& proposal) override;
    void showMessage(const QString& text) override;
    void showError(const QString& text) override;
};
