// What the window tests share: a headless application, prompts that answer in
// the user's place, files on disk and a driver for real modal windows.
#pragma once

#include "Application.h"
#include "FileDialog.h"
#include "Prompts.h"
#include "SourceBuilder.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QString>
#include <QTimer>
#include <QUrl>
#include <QWidget>
#include <QtTest>

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// A box the window showed: the message box or the error box, and its text.
struct ShownBox {
    bool error = false;
    QString text;
    bool operator==(const ShownBox&) const = default;
};

// How QCOMPARE prints the boxes when they differ.
inline char* toString(const std::vector<ShownBox>& boxes) {
    QStringList lines;
    for (const ShownBox& box : boxes)
        lines << (box.error ? QStringLiteral("error box: ") : QStringLiteral("message box: ")) +
                     box.text;
    return QTest::toString(lines.join(QStringLiteral(" | ")));
}

// A progress box the window showed: the shares it showed, whether it is still open, and its
// "Abbrechen" for the test to press.
struct ShownProgress {
    std::vector<double> shares;
    bool open = true;
    std::function<void()> cancel;
};

class ScriptedProgressBox final : public ProgressBox {
public:
    explicit ScriptedProgressBox(std::shared_ptr<ShownProgress> shown)
        : m_shown(std::move(shown)) {}
    ~ScriptedProgressBox() override { m_shown->open = false; }
    ScriptedProgressBox(const ScriptedProgressBox&) = delete;
    ScriptedProgressBox& operator=(const ScriptedProgressBox&) = delete;
    void showShare(double share) override { m_shown->shares.push_back(share); }

private:
    std::shared_ptr<ShownProgress> m_shown;
};

// Answers the file dialogs from a script and writes down every box.
class ScriptedPrompts : public Prompts {
public:
    // Each use of a dialog takes the next answer: a name to confirm, or none to cancel.
    std::deque<std::optional<QString>> dialogAnswers;
    std::vector<ShownBox> boxes;
    int dialogsRun = 0;
    // What each use of a dialog was offered to open with, while it had no name of its own.
    std::vector<QString> proposals;
    // Called as a box is shown, before it is written down.
    std::function<void(const ShownBox&)> onBox;
    // The filter entry each confirmed name comes with, in turn; the one the dialog opens with
    // once none is left.
    std::deque<int> filterAnswers;
    // Each question before replacing a file takes the next answer; "Nein" once none is left.
    std::deque<bool> replaceAnswers;
    std::vector<QString> replaceQuestions;
    // What the user chooses in the box of a written document: OK, "Ordner öffnen" or "Öffnen";
    // the choices queued here come first, one per box.
    Prompts::WrittenChoice writtenChoice = Prompts::WrittenChoice::Close;
    std::deque<Prompts::WrittenChoice> writtenChoices;
    // Whether each box of a written document offered "Öffnen", and "Prüfbericht".
    std::vector<bool> openFileOffers;
    std::vector<bool> findingsOffers;
    // Every report of the check shown, in turn.
    std::vector<QString> reportsShown;
    // The folders and files the window asked the desktop to open, and whether it could.
    std::vector<QUrl> openedOnDesktop;
    bool desktopOpens = true;
    // Every progress box shown, in turn.
    std::vector<std::shared_ptr<ShownProgress>> progressBoxes;

    bool execute(FileDialog& dialog, const QString& proposal) override {
        ++dialogsRun;
        proposals.push_back(proposal);
        if (dialogAnswers.empty())
            return false;
        const std::optional<QString> answer = dialogAnswers.front();
        dialogAnswers.pop_front();
        if (!answer)
            return false;
        dialog.setFileName(*answer);
        if (!filterAnswers.empty()) {
            dialog.setFilterIndex(filterAnswers.front());
            filterAnswers.pop_front();
        }
        return true;
    }
    bool confirmReplace(const QString& path) override {
        replaceQuestions.push_back(path);
        if (replaceAnswers.empty())
            return false;
        const bool answer = replaceAnswers.front();
        replaceAnswers.pop_front();
        return answer;
    }
    void showMessage(const QString& text) override { record({false, text}); }
    WrittenChoice showWritten(const QString& text, bool offerOpenFile,
                              bool offerFindings) override {
        record({false, text});
        openFileOffers.push_back(offerOpenFile);
        findingsOffers.push_back(offerFindings);
        if (writtenChoices.empty())
            return writtenChoice;
        const WrittenChoice choice = writtenChoices.front();
        writtenChoices.pop_front();
        return choice;
    }
    void showFindings(const QString& report) override { reportsShown.push_back(report); }
    void showError(const QString& text) override { record({true, text}); }
    bool openOnDesktop(const QUrl& location) override {
        openedOnDesktop.push_back(location);
        return desktopOpens;
    }
    std::unique_ptr<ProgressBox> showProgress(QWidget&, std::function<void()> cancel) override {
        auto shown = std::make_shared<ShownProgress>();
        shown->cancel = std::move(cancel);
        progressBoxes.push_back(shown);
        return std::make_unique<ScriptedProgressBox>(shown);
    }

private:
    void record(const ShownBox& box) {
        if (onBox)
            onBox(box);
        boxes.push_back(box);
    }
};

// The main window's controls, found by the object names that name their role.
struct FormControls {
    explicit FormControls(const QWidget& form)
        : sourceLabel(find<QLabel>(form, "sourceLabel")),
          targetLabel(find<QLabel>(form, "targetLabel")),
          browseSourceButton(find<QPushButton>(form, "browseSourceButton")),
          sourceEdit(find<QLineEdit>(form, "sourceEdit")),
          targetEdit(find<QLineEdit>(form, "targetEdit")),
          browseTargetButton(find<QPushButton>(form, "browseTargetButton")),
          convertButton(find<QPushButton>(form, "convertButton")),
          quitButton(find<QPushButton>(form, "quitButton")) {}

    QLabel* sourceLabel;
    QLabel* targetLabel;
    QPushButton* browseSourceButton;
    QLineEdit* sourceEdit;
    QLineEdit* targetEdit;
    QPushButton* browseTargetButton;
    QPushButton* convertButton;
    QPushButton* quitButton;

private:
    // A control that is missing leaves every later check meaningless, so it ends the run.
    template <typename Widget> static Widget* find(const QWidget& form, const char* name) {
        auto* found = form.findChild<Widget*>(QLatin1String(name));
        if (found == nullptr)
            qFatal("the window has no control named %s", name);
        return found;
    }
};

inline bool writeBytes(const QString& path, const std::string& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(bytes.data(), static_cast<qint64>(bytes.size())) ==
               static_cast<qint64>(bytes.size());
}

inline QByteArray readBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Plays the user at real modal windows. Each step waits until ready() holds for
// the window on top, then acts on it; an action may open a further modal window,
// which the next step then meets. Nothing waits longer than the deadline: then
// every modal window is closed and timedOut() tells so.
class ModalScript {
public:
    struct Step {
        std::function<bool(QWidget&)> ready;
        std::function<void(QWidget&)> act;
    };

    explicit ModalScript(const std::vector<Step>& script, int timeoutMs = 10000)
        : m_steps(script.begin(), script.end()), m_deadline(timeoutMs) {
        QTimer::singleShot(0, &m_context, [this] { poll(); });
    }

    bool finished() const { return m_steps.empty(); }
    bool timedOut() const { return m_expired; }

private:
    void poll() {
        // Re-armed before acting: the action may block in a nested modal loop,
        // where the next step has to go on. Polling goes on after the last step
        // too, so that a window nobody expected cannot block for ever.
        QTimer::singleShot(10, &m_context, [this] { poll(); });
        QWidget* top = QApplication::activeModalWidget();
        if (m_deadline.hasExpired()) {
            if (!m_steps.empty() || top != nullptr)
                m_expired = true;
            m_steps.clear();
            while (auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                qWarning("closing a modal window left open: %s", qPrintable(modal->windowTitle()));
                modal->reject();
            }
            return;
        }
        if (m_steps.empty() || top == nullptr || !top->isVisible() || !m_steps.front().ready(*top))
            return;
        const Step step = m_steps.front();
        m_steps.pop_front();
        step.act(*top);
    }

    std::deque<Step> m_steps;
    QDeadlineTimer m_deadline;
    QObject m_context;
    bool m_expired = false;
};

// Tests run without a display unless told otherwise; set before the
// application object exists, since the platform is chosen then.
inline void useOffscreenPlatformUnlessSet() {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

// The application's own prompts catch what reaches the last net.
#define KVCONV_WINDOW_TEST_MAIN(TestClass)                                                         \
    int main(int argc, char** argv) {                                                              \
        useOffscreenPlatformUnlessSet();                                                           \
        ScriptedPrompts applicationPrompts;                                                        \
        Application application(argc, argv, applicationPrompts);                                   \
        TestClass test(applicationPrompts);                                                        \
        return QTest::qExec(&test, argc, argv);                                                    \
    }
