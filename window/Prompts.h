// Everything the window shows modally: the file dialogs, the questions and the boxes. The
// window reaches them only through Prompts, so that tests can answer in the user's place.
#pragma once

#include <QString>
#include <QUrl>

#include <functional>
#include <memory>

class FileDialog;
class QWidget;

// The box that shows how far a running conversion has come, with "Abbrechen"; it closes
// when it is destroyed.
class ProgressBox {
public:
    virtual ~ProgressBox() = default;
    // The share done, from 0 to 1.
    virtual void showShare(double share) = 0;
};

class Prompts {
public:
    // What the user chose in the box of a written document.
    enum class WrittenChoice { Close, OpenFolder, OpenFile, ShowFindings };

    virtual ~Prompts() = default;
    // Runs the dialog, opening with the proposal until a name has been confirmed in it; true
    // when the user confirmed a name, which the dialog then holds.
    virtual bool execute(FileDialog& dialog, const QString& proposal) = 0;
    // The save dialog's own question before an existing file is replaced, in its words; true
    // for "Ja".
    virtual bool confirmReplace(const QString& path) = 0;
    // The message box: application title, no icon, one OK button.
    virtual void showMessage(const QString& text) = 0;
    // The message box of a written document, which also offers "Ordner öffnen", "Öffnen"
    // when `offerOpenFile`, and "Prüfbericht" when `offerFindings`.
    virtual WrittenChoice showWritten(const QString& text, bool offerOpenFile,
                                      bool offerFindings) = 0;
    // The report of the check of the records, as a list to read and copy, until it is closed.
    virtual void showFindings(const QString& report) = 0;
    // The error box: application title, the stop icon, one OK button.
    virtual void showError(const QString& text) = 0;
    // Opens the folder in the desktop's file manager, or the file in the program the desktop
    // opens it with; false when nothing could.
    virtual bool openOnDesktop(const QUrl& location) = 0;
    // Shows the progress box over the window, whose layout stays as it is, until the box is
    // destroyed. `cancel` is called when the user presses "Abbrechen" or Escape in it, or
    // closes it.
    virtual std::unique_ptr<ProgressBox> showProgress(QWidget& window,
                                                      std::function<void()> cancel) = 0;
};

// The real dialogs and boxes.
class BoxPrompts : public Prompts {
public:
    using Opener = std::function<bool(const QUrl&)>;
    // The opener shows a folder or opens a file; the desktop's own unless told otherwise.
    explicit BoxPrompts(Opener opener = {});

    // The window the boxes stand over and give the keyboard back to. Without it, the window
    // active as a box opens; but without a window manager none may be active then (at
    // start-up, or as the box before has just closed), and the keyboard would go nowhere.
    void setWindow(QWidget* window) { m_window = window; }

    bool execute(FileDialog& dialog, const QString& proposal) override;
    bool confirmReplace(const QString& path) override;
    void showMessage(const QString& text) override;
    WrittenChoice showWritten(const QString& text, bool offerOpenFile, bool offerFindings) override;
    void showFindings(const QString& report) override;
    void showError(const QString& text) override;
    bool openOnDesktop(const QUrl& location) override;
    std::unique_ptr<ProgressBox> showProgress(QWidget& window,
                                              std::function<void()> cancel) override;

private:
    QWidget* below() const;

    Opener m_opener;
    QWidget* m_window = nullptr;
};
