// Everything the window shows modally: the file dialogs, the message box and
// the error box. The window reaches them only through TPrompts, so that tests
// can answer in the user's place.
#pragma once

#include "Notifier.h"

#include <QString>

class TFileDialog;

class TPrompts {
public:
    virtual ~TPrompts() = default;
    // Runs the dialog; true when the user confirmed a name, which the dialog then holds.
    virtual bool Execute(TFileDialog& Dialog) = 0;
    // The message box: application title, no icon, one OK button.
    virtual void ShowMessage(const QString& Text) = 0;
    // The error box: application title, the stop icon, one OK button.
    virtual void ShowError(const QString& Text) = 0;
};

// The real dialogs and boxes.
class TBoxPrompts : public TPrompts {
public:
    bool Execute(TFileDialog& Dialog) override;
    void ShowMessage(const QString& Text) override;
    void ShowError(const QString& Text) override;
};

// Passes the engine's messages on to the message box.
class TPromptNotifier : public kvconv::Notifier {
public:
    explicit TPromptNotifier(TPrompts& Prompts) : Prompts(Prompts) {}
    void showMessage(kvconv::MessageKind Kind, const std::string& Text) override;

private:
    TPrompts& Prompts;
};
