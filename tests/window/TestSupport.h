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
#include <QString>
#include <QTimer>
#include <QWidget>
#include <QtTest>

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// A box the window showed: the message box or the error box, and its text.
struct TShownBox {
    bool Error = false;
    QString Text;
    bool operator==(const TShownBox&) const = default;
};

// How QCOMPARE prints the boxes when they differ.
inline char* toString(const std::vector<TShownBox>& Boxes) {
    QStringList Lines;
    for (const TShownBox& Box : Boxes)
        Lines << (Box.Error ? QStringLiteral("error box: ") : QStringLiteral("message box: ")) +
                     Box.Text;
    return QTest::toString(Lines.join(QStringLiteral(" | ")));
}

// Answers the file dialogs from a script and writes down every box.
class TScriptedPrompts : public TPrompts {
public:
    // Each use of a dialog takes the next answer: a name to confirm, or none to cancel.
    std::deque<std::optional<QString>> DialogAnswers;
    std::vector<TShownBox> Boxes;
    int DialogsRun = 0;
    // Called as a box is shown, before it is written down.
    std::function<void(const TShownBox&)> OnBox;

    bool Execute(TFileDialog& Dialog) override {
        ++DialogsRun;
        if (DialogAnswers.empty())
            return false;
        const std::optional<QString> Answer = DialogAnswers.front();
        DialogAnswers.pop_front();
        if (!Answer)
            return false;
        Dialog.SetFileName(*Answer);
        return true;
    }
    void ShowMessage(const QString& Text) override { Record({false, Text}); }
    void ShowError(const QString& Text) override { Record({true, Text}); }

private:
    void Record(const TShownBox& Box) {
        if (OnBox)
            OnBox(Box);
        Boxes.push_back(Box);
    }
};

inline bool writeBytes(const QString& Path, const std::string& Bytes) {
    QFile File(Path);
    return File.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           File.write(Bytes.data(), static_cast<qint64>(Bytes.size())) ==
               static_cast<qint64>(Bytes.size());
}

inline QByteArray readBytes(const QString& Path) {
    QFile File(Path);
    return File.open(QIODevice::ReadOnly) ? File.readAll() : QByteArray();
}

// Plays the user at real modal windows. Each step waits until Ready() holds for
// the window on top, then acts on it; an action may open a further modal window,
// which the next step then meets. Nothing waits longer than the deadline: then
// every modal window is closed and TimedOut() tells so.
class TModalScript {
public:
    struct TStep {
        std::function<bool(QWidget&)> Ready;
        std::function<void(QWidget&)> Act;
    };

    explicit TModalScript(const std::vector<TStep>& Script, int TimeoutMs = 10000)
        : Steps(Script.begin(), Script.end()), Deadline(TimeoutMs) {
        QTimer::singleShot(0, &Context, [this] { Poll(); });
    }

    bool Finished() const { return Steps.empty(); }
    bool TimedOut() const { return Expired; }

private:
    void Poll() {
        // Re-armed before acting: the action may block in a nested modal loop,
        // where the next step has to go on. Polling goes on after the last step
        // too, so that a window nobody expected cannot block for ever.
        QTimer::singleShot(10, &Context, [this] { Poll(); });
        QWidget* Top = QApplication::activeModalWidget();
        if (Deadline.hasExpired()) {
            if (!Steps.empty() || Top != nullptr)
                Expired = true;
            Steps.clear();
            while (auto* Modal = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                qWarning("closing a modal window left open: %s", qPrintable(Modal->windowTitle()));
                Modal->reject();
            }
            return;
        }
        if (Steps.empty() || Top == nullptr || !Top->isVisible() || !Steps.front().Ready(*Top))
            return;
        const TStep Step = Steps.front();
        Steps.pop_front();
        Step.Act(*Top);
    }

    std::deque<TStep> Steps;
    QDeadlineTimer Deadline;
    QObject Context;
    bool Expired = false;
};

// Tests run without a display unless told otherwise; set before the
// application object exists, since the platform is chosen then.
inline void UseOffscreenPlatformUnlessSet() {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

// The application's own prompts catch what reaches the last net.
#define KVCONV_WINDOW_TEST_MAIN(TestClass)                                                         \
    int main(int argc, char** argv) {                                                              \
        UseOffscreenPlatformUnlessSet();                                                           \
        TScriptedPrompts ApplicationPrompts;                                                       \
        TApplication Application(argc, argv, ApplicationPrompts);                                  \
        TestClass Test(ApplicationPrompts);                                                        \
        return QTest::qExec(&Test, argc, argv);                                                    \
    }
