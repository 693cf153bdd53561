// A conversion that takes a while, as a person meets it in the window: the window keeps
// painting and moving, the progress box shows how far it has come, and "Abbrechen", Escape or
// closing the window stop it with the old target as it was.
//
// The conversion's thread is held at a chosen report of its progress, so that every moment
// is met exactly, however fast the machine.
#include "ConversionRun.h"
#include "MainForm.h"
#include "SourceGenerator.h"
#include "TestSupport.h"
#include "kvconv/Conversion.h"
#include "texts/WindowTexts.h"

#include <QDir>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QTemporaryDir>

#include <chrono>
#include <condition_variable>
#include <mutex>

using namespace kvconv::testsupport;

namespace {

const QString kCancelled = QString::fromUtf8(kvconv::kTextConversionCancelled);
const QByteArray kOldTarget = "the old target, which a stopped conversion leaves as it was";
constexpr std::uint32_t kEntries = 60000;

// The moments at which the conversion is held, by the report that marks them.
enum class Moment { Reading, WritingBegins, HalfWritten, AllDelivered };

bool marks(Moment moment, const kvconv::ConversionProgress& report) {
    switch (moment) {
    case Moment::Reading:
        return !report.writing;
    case Moment::WritingBegins:
        return report.writing && report.entriesWritten == 0;
    case Moment::HalfWritten:
        return report.writing && report.entriesWritten * 2 >= report.entriesToWrite;
    case Moment::AllDelivered:
        break;
    }
    return report.writing && report.entriesWritten == report.entriesToWrite;
}

// Holds the conversion's thread at the first report that marks the moment, until released;
// never longer than ten seconds, so that a window that froze fails rather than hangs.
class ConversionHold {
public:
    explicit ConversionHold(Moment moment) {
        setConversionReportHook([this, moment](const kvconv::ConversionProgress& report) {
            std::unique_lock<std::mutex> lock(m_lock);
            if (m_held || !marks(moment, report))
                return;
            m_held = true;
            m_report = report;
            if (!m_changed.wait_for(lock, std::chrono::seconds(10), [this] { return m_released; }))
                m_timedOut = true;
        });
    }
    ~ConversionHold() {
        release();
        setConversionReportHook({});
    }
    ConversionHold(const ConversionHold&) = delete;
    ConversionHold& operator=(const ConversionHold&) = delete;

    bool held() {
        const std::lock_guard<std::mutex> lock(m_lock);
        return m_held;
    }
    kvconv::ConversionProgress report() {
        const std::lock_guard<std::mutex> lock(m_lock);
        return m_report;
    }
    bool timedOut() {
        const std::lock_guard<std::mutex> lock(m_lock);
        return m_timedOut;
    }
    void release() {
        {
            const std::lock_guard<std::mutex> lock(m_lock);
            m_released = true;
        }
        m_changed.notify_all();
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_held = false;
    bool m_released = false;
    bool m_timedOut = false;
    kvconv::ConversionProgress m_report;
};

// Steps played from the event loop while "Konvertieren" is pressed (the click returns once
// the conversion has ended): each waits for its condition, then acts. Nothing waits longer
// than the deadline.
class WhileRunning {
public:
    struct Step {
        std::function<bool()> ready;
        std::function<void()> act;
    };

    explicit WhileRunning(std::vector<Step> steps)
        : m_steps(steps.begin(), steps.end()), m_deadline(10000) {
        QTimer::singleShot(0, &m_context, [this] { poll(); });
    }
    bool finished() const { return m_steps.empty() && !m_expired; }

private:
    void poll() {
        if (m_steps.empty())
            return;
        if (m_deadline.hasExpired()) {
            m_expired = true;
            m_steps.clear();
            return;
        }
        QTimer::singleShot(10, &m_context, [this] { poll(); });
        if (!m_steps.front().ready())
            return;
        const Step step = m_steps.front();
        m_steps.pop_front();
        step.act();
    }

    std::deque<Step> m_steps;
    QDeadlineTimer m_deadline;
    QObject m_context;
    bool m_expired = false;
};

// Counts the paint events a widget gets.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget& widget) { widget.installEventFilter(this); }
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

QStringList everythingIn(const QString& folder) {
    return QDir(folder).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

bool allButtonsDisabled(const FormControls& controls) {
    return !controls.browseSourceButton->isEnabled() && !controls.browseTargetButton->isEnabled() &&
           !controls.convertButton->isEnabled() && !controls.quitButton->isEnabled();
}

enum class Way { Button, Escape, CloseRequest };

} // namespace

Q_DECLARE_METATYPE(Moment)
Q_DECLARE_METATYPE(Way)

class TestProgress : public QObject {
    Q_OBJECT
public:
    explicit TestProgress(ScriptedPrompts& applicationPrompts)
        : m_applicationPrompts(applicationPrompts) {}

private slots:
    void init();
    void cleanup();
    void stoppedAtAnyMomentLeavesTheOldTarget_data();
    void stoppedAtAnyMomentLeavesTheOldTarget();
    void longConversionShowsItsProgressAndEndsWritten();
    void quickConversionShowsNoProgressBox();
    void progressBoxIsQtsDialogWithAbbrechen_data();
    void progressBoxIsQtsDialogWithAbbrechen();

private:
    QString path(const QString& name) const { return QDir(m_folder->path()).filePath(name); }
    // The window shown with a generated source and an old target chosen.
    void prepare(MainForm& form, ScriptedPrompts& prompts);

    ScriptedPrompts& m_applicationPrompts;
    std::optional<QTemporaryDir> m_folder;
};

void TestProgress::init() {
    m_folder.emplace();
    QVERIFY(m_folder->isValid());
    m_applicationPrompts.boxes.clear();
}

void TestProgress::cleanup() { m_folder.reset(); }

void TestProgress::prepare(MainForm& form, ScriptedPrompts& prompts) {
    QVERIFY(writeBytes(path("quelle.kvf"), generatedSignedFile(kEntries, 50)));
    QVERIFY(writeBytes(path("ziel.kvx"), kOldTarget.toStdString()));
    form.show();
    // The keyboard is the window's, as after a click into it (without a window manager
    // nobody would give it).
    form.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    const FormControls controls(form);
    prompts.dialogAnswers = {path("quelle.kvf"), path("ziel.kvx")};
    QTest::mouseClick(controls.browseSourceButton, Qt::LeftButton);
    QTest::mouseClick(controls.browseTargetButton, Qt::LeftButton);
    QVERIFY(controls.convertButton->isEnabled());
}

void TestProgress::stoppedAtAnyMomentLeavesTheOldTarget_data() {
    QTest::addColumn<Moment>("moment");
    QTest::addColumn<Way>("way");
    const std::pair<const char*, Moment> moments[] = {{"reading", Moment::Reading},
                                                      {"writing begins", Moment::WritingBegins},
                                                      {"half written", Moment::HalfWritten},
                                                      {"all delivered", Moment::AllDelivered}};
    const std::pair<const char*, Way> ways[] = {
        {"Abbrechen", Way::Button}, {"Escape", Way::Escape}, {"close request", Way::CloseRequest}};
    for (const auto& [momentName, moment] : moments)
        for (const auto& [wayName, way] : ways)
            QTest::addRow("%s, %s", momentName, wayName) << moment << way;
}

void TestProgress::stoppedAtAnyMomentLeavesTheOldTarget() {
    QFETCH(Moment, moment);
    QFETCH(Way, way);
    ScriptedPrompts prompts;
    MainForm form(prompts);
    prepare(form, prompts);
    const FormControls controls(form);
    PaintCounter counter(form);
    ConversionHold hold(moment);

    // What the person sees and does while the conversion is held.
    bool disabledWhileRunning = false;
    bool stillOpenAfterCloseRequest = false;
    int paintsBefore = 0;
    QPoint movedTo;
    double shownShare = -1;
    bool progressBoxClosedFirst = false;
    prompts.onBox = [&](const ShownBox&) {
        progressBoxClosedFirst = !prompts.progressBoxes.empty() && !prompts.progressBoxes[0]->open;
    };
    WhileRunning script({
        {[&] {
             return hold.held() && !prompts.progressBoxes.empty() &&
                    !prompts.progressBoxes[0]->shares.empty();
         },
         [&] {
             disabledWhileRunning = allButtonsDisabled(controls);
             movedTo = form.pos() + QPoint(40, 30);
             form.move(movedTo);
             paintsBefore = counter.paints;
             form.update();
         }},
        {[&] { return counter.paints > paintsBefore && form.pos() == movedTo; },
         [&] {
             shownShare = prompts.progressBoxes[0]->shares.back();
             switch (way) {
             case Way::Button:
                 prompts.progressBoxes[0]->cancel();
                 break;
             case Way::Escape:
                 if (QGuiApplication::focusWindow() != nullptr)
                     QTest::keyClick(QGuiApplication::focusWindow(), Qt::Key_Escape);
                 break;
             case Way::CloseRequest:
                 form.close();
                 stillOpenAfterCloseRequest = form.isVisible();
                 break;
             }
             hold.release();
         }},
    });
    QTest::mouseClick(controls.convertButton, Qt::LeftButton);

    QVERIFY(script.finished());
    QVERIFY(!hold.timedOut());
    QVERIFY(disabledWhileRunning);
    QCOMPARE(shownShare, hold.report().shareDone());
    QCOMPARE(prompts.boxes, (std::vector<ShownBox>{{false, kCancelled}}));
    QVERIFY(progressBoxClosedFirst);
    QCOMPARE(readBytes(path("ziel.kvx")), kOldTarget);
    QCOMPARE(everythingIn(m_folder->path()), (QStringList{"quelle.kvf", "ziel.kvx"}));
    if (way == Way::CloseRequest) {
        // Closing waited for the conversion's end and its box, then closed.
        QVERIFY(stillOpenAfterCloseRequest);
        QVERIFY(!form.isVisible());
        return;
    }
    QVERIFY(form.isVisible());
    // The window is as before: every button back as the enabling rule says.
    QVERIFY(controls.browseSourceButton->isEnabled());
    QVERIFY(controls.browseTargetButton->isEnabled());
    QVERIFY(controls.convertButton->isEnabled());
    QVERIFY(controls.quitButton->isEnabled());
    QCOMPARE(form.focusWidget(), controls.convertButton);
}

void TestProgress::longConversionShowsItsProgressAndEndsWritten() {
    ScriptedPrompts prompts;
    MainForm form(prompts);
    prepare(form, prompts);
    const FormControls controls(form);
    ConversionHold hold(Moment::HalfWritten);
    QElapsedTimer clock;
    qint64 boxAfterMs = -1;
    WhileRunning script(
        {{[&] { return !prompts.progressBoxes.empty(); }, [&] { boxAfterMs = clock.elapsed(); }},
         {[&] {
              return hold.held() && !prompts.progressBoxes[0]->shares.empty() &&
                     prompts.progressBoxes[0]->shares.back() > 0.5;
          },
          [&] { hold.release(); }}});
    clock.start();
    QTest::mouseClick(controls.convertButton, Qt::LeftButton);

    QVERIFY(script.finished());
    QVERIFY(!hold.timedOut());
    QVERIFY(boxAfterMs >= ConversionRun::kProgressDelayMs);
    const std::vector<double>& shares = prompts.progressBoxes[0]->shares;
    QVERIFY(std::is_sorted(shares.begin(), shares.end()));
    QVERIFY(!prompts.progressBoxes[0]->open);
    QCOMPARE(prompts.progressBoxes.size(), std::size_t(1));
    QCOMPARE(prompts.boxes.size(), std::size_t(1));
    QVERIFY(prompts.boxes[0].text.startsWith(QStringLiteral("Konvertierung fertig")));
    QVERIFY(readBytes(path("ziel.kvx")).startsWith("<kvx version=\"1.0\">"));
    QCOMPARE(everythingIn(m_folder->path()), (QStringList{"quelle.kvf", "ziel.kvx"}));
}

// A conversion over before the box is due never shows it: no box flashes up and away.
void TestProgress::quickConversionShowsNoProgressBox() {
    ScriptedPrompts prompts;
    MainForm form(prompts);
    QVERIFY(writeBytes(path("klein.kvf"), version1File(sampleContent())));
    prompts.dialogAnswers = {path("klein.kvf"), path("klein.kvx")};
    const FormControls controls(form);
    QTest::mouseClick(controls.browseSourceButton, Qt::LeftButton);
    QTest::mouseClick(controls.browseTargetButton, Qt::LeftButton);
    QTest::mouseClick(controls.convertButton, Qt::LeftButton);
    QCOMPARE(prompts.boxes.size(), std::size_t(1));
    QTest::qWait(ConversionRun::kProgressDelayMs + 100);
    QVERIFY(prompts.progressBoxes.empty());
}

void TestProgress::progressBoxIsQtsDialogWithAbbrechen_data() {
    QTest::addColumn<bool>("byEscape");
    QTest::newRow("Abbrechen") << false;
    QTest::newRow("Escape") << true;
}

// The real box: Qt's progress dialog over the window, its bar at the share done and its
// button "Abbrechen"; the box after it is a real message box too.
void TestProgress::progressBoxIsQtsDialogWithAbbrechen() {
    QFETCH(bool, byEscape);
    BoxPrompts prompts;
    MainForm form(prompts);
    QVERIFY(writeBytes(path("quelle.kvf"), generatedSignedFile(kEntries, 50)));
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // Taken as a file manager's drop gives them, so that no file dialog is needed.
    QVERIFY(form.takeSource(path("quelle.kvf")));
    QVERIFY(form.takeTarget(path("neu.kvx")));
    const FormControls controls(form);
    ConversionHold hold(Moment::HalfWritten);
    int shownValue = -1;
    QString buttonText;
    QString title;
    bool modal = true;
    QString messageText;
    const auto progressDialog = [&form]() -> QProgressDialog* {
        auto* dialog = form.findChild<QProgressDialog*>();
        return dialog != nullptr && dialog->isVisible() ? dialog : nullptr;
    };
    // The box gets the keyboard, with or without a window manager (the system may take a
    // moment to hand it over).
    WhileRunning script(
        {{[&] {
              QProgressDialog* dialog = progressDialog();
              return hold.held() && dialog != nullptr && dialog->value() > 500 &&
                     QGuiApplication::focusWindow() == dialog->windowHandle();
          },
          [&] {
              QProgressDialog* dialog = progressDialog();
              shownValue = dialog->value();
              title = dialog->windowTitle();
              modal = dialog->isModal();
              if (auto* button = dialog->findChild<QPushButton*>())
                  buttonText = button->text();
              if (byEscape)
                  QTest::keyClick(QGuiApplication::focusWindow(), Qt::Key_Escape);
              else
                  QTest::mouseClick(dialog->findChild<QPushButton*>(), Qt::LeftButton);
              hold.release();
          }},
         {[] { return qobject_cast<QMessageBox*>(QApplication::activeModalWidget()) != nullptr; },
          [&] {
              auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
              messageText = box->text().remove(QChar(0x200B));
              box->accept();
          }}});
    QTest::mouseClick(controls.convertButton, Qt::LeftButton);

    QVERIFY(script.finished());
    QCOMPARE(shownValue, qRound(hold.report().shareDone() * 1000));
    QCOMPARE(title, QStringLiteral("Kalvor Converter"));
    QCOMPARE(buttonText, QStringLiteral("Abbrechen"));
    QVERIFY(!modal);
    QCOMPARE(messageText, kCancelled);
    QCOMPARE(everythingIn(m_folder->path()), QStringList{"quelle.kvf"});
    QCOMPARE(form.findChild<QProgressDialog*>(), nullptr);
}

KVCONV_WINDOW_TEST_MAIN(TestProgress)
#include "test_progress.moc"
