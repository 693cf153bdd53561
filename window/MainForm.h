// The program's one window: a source path, a target path and the command
// that converts the one into the other.
#pragma once

#include "FileDialog.h"
#include "Prompts.h"
#include "kvconv/Conversion.h"

#include <QWidget>

#include <memory>
#include <string>

class ConversionRun;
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

    // A file handed over from outside the dialogs becomes the source or the target as if it
    // had been confirmed in that dialog; false, and nothing changes, when it cannot be one. A
    // source is an existing file; a target an existing file, after the save dialog's question
    // has been answered "Ja", or a new name in an existing folder.
    bool takeSource(const QString& path);
    bool takeTarget(const QString& path);
    // The program's arguments, as a file manager's "Open with" passes them: a path or a file://
    // address after the program's name becomes the source. One that cannot be is explained in
    // the error box, once the event loop runs, so that the window stands behind it.
    void takeCommandLine(const QStringList& arguments);
    // The same from the bytes the system passed, which tell a name that is no UTF-8 text.
    void takeCommandLine(int argc, char** argv);

protected:
    // A file dropped on the target field becomes the target, anywhere else the source.
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    // During a conversion, Escape and the window's close request stop it; the window closes
    // once it has ended.
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    bool take(QLineEdit& edit, FileDialog& dialog, const QString& path);
    bool onTarget(QPointF position) const;
    void showWritten(const QString& text, const QString& target, bool offerOpenFile,
                     const QString& findings);
    void explainLater(const std::string& text);
    void chooseSource();
    void chooseTarget();
    void convert();
    kvconv::ConversionOutcome runBesideWindow(const QString& source, const QString& target,
                                              const kvconv::DocumentOptions& options);
    void updateConvertEnabled();

    // Runs a handler; an error that ends it goes to the error box, never into Qt.
    void runHandler(void (MainForm::*handler)());

    Prompts& m_prompts;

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
    // The conversion under way, if any.
    ConversionRun* m_run = nullptr;
    bool m_closeWhenEnded = false;
};
