// The program's one window: a source path, a target path and the command
// that converts the one into the other.
#pragma once

#include "FileDialog.h"
#include "Prompts.h"
#include "Store.h"

#include <QWidget>

#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;

class TMainForm : public QWidget {
public:
    explicit TMainForm(TPrompts& Prompts, QWidget* Parent = nullptr);
    ~TMainForm() override;

    // The components, numbered by kind in the order the form creates them.
    QPushButton* Button1;
    QLineEdit* Edit1; // source path
    QLineEdit* Edit2; // target path
    QPushButton* Button2;
    QPushButton* Button3; // "Konvertieren"
    QPushButton* Button4;
    std::unique_ptr<TFileDialog> OpenDialog1;
    std::unique_ptr<TFileDialog> SaveDialog1;
    QLabel* Label1;
    QLabel* Label2;

    void FormCreate();
    void Button4Click();
    void Button1Click();
    void Button2Click();
    void Button3Click();
    void Edit1Change();

private:
    // Runs a handler; an error that ends it goes to the error box, never into Qt.
    void Dispatch(void (TMainForm::*Handler)());

    TPrompts& Prompts;
    TPromptNotifier Notifier;
    // One store for the whole run; every load empties it first.
    kvconv::Store Store;
};
