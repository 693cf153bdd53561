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

// Its controls carry object names for their role (sourceEdit, convertButton, ...),
// by which tests find them.
class MainForm : public QWidget {
public:
    explicit MainForm(Prompts& prompts, QWidget* parent = nullptr);
    ~MainForm() override;

    FileDialog& sourceDialog() { return *m_sourceDialog; }
    FileDialog& targetDialog() { return *m_targetDialog; }

private:
    void chooseSource();
    void chooseTarget();
    void convert();
    void updateConvertEnabled();

    // Runs a handler; an error that ends it goes to the error box, never into Qt.
    void runHandler(void (MainForm::*handler)());

    Prompts& m_prompts;
    PromptNotifier m_notifier;
    // One store for the whole run; every load empties it first.
    kvconv::TKVStore m_store;

    QLabel* m_sourceLabel;
    QLabel* m_targetLabel;
    QPushButton* m_browseSourceButton;
    QLineEdit* m_sourceEdit;
    QLineEdit* m_targetEdit;
    QPushButton* m_browseTargetButton;
    QPushButton* m_convertButton;
    QPushButton* m_quitButton;
    std::unique_ptr<FileDialog> m_sourceDialog;
    std::unique_ptr<FileDialog> m_targetDialog;
};
