// The keyboard after the boxes, on a real X display: tests/window/under-xvfb.sh runs this
// program on a display of its own, once without a window manager and once with one. Without
// one nobody but the program hands the keyboard back once a box has closed.
#include "MainForm.h"
#include "TestSupport.h"

#include <QGuiApplication>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QWindow>

#include <memory>

class TestFocus : public QObject {
    Q_OBJECT
public:
    explicit TestFocus(ScriptedPrompts&) {}

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void keyboardComesBackAfterTheStartUpBox();
    void keyboardComesBackAfterBoxesInARow();
    void keyboardComesBackAfterAConversionsBoxes();

private:
    // Answers each box with Return once it has the keyboard, as a user does; true when all
    // `count` were answered so.
    static bool answerBoxesWithReturn(int count, const std::function<void()>& showThem);
    void expectKeyboardInTheWindow();

    BoxPrompts m_prompts;
    std::optional<QTemporaryDir> m_folder;
    std::unique_ptr<MainForm> m_form;
};

namespace {

bool hasKeyboard(const QWidget& window) {
    return window.windowHandle() != nullptr &&
           QGuiApplication::focusWindow() == window.windowHandle();
}

} // namespace

void TestFocus::initTestCase() {
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        QSKIP("needs an X display: run through tests/window/under-xvfb.sh");
}

void TestFocus::init() {
    m_folder.emplace();
    QVERIFY(m_folder->isValid());
    m_form = std::make_unique<MainForm>(m_prompts);
    m_prompts.setWindow(m_form.get());
}

void TestFocus::cleanup() {
    m_prompts.setWindow(nullptr);
    m_form.reset();
    m_folder.reset();
}

bool TestFocus::answerBoxesWithReturn(int count, const std::function<void()>& showThem) {
    std::vector<ModalScript::Step> steps;
    for (int index = 0; index < count; ++index)
        steps.push_back(
            {[](QWidget& top) {
                 return qobject_cast<QMessageBox*>(&top) != nullptr && hasKeyboard(top);
             },
             [](QWidget&) { QTest::keyClick(QGuiApplication::focusWindow(), Qt::Key_Return); }});
    ModalScript script(steps);
    showThem();
    return QTest::qWaitFor([&script] { return script.finished() || script.timedOut(); }, 15000) &&
           !script.timedOut();
}

// The keyboard is the window's again: its window has it, and a key moves the focus on.
void TestFocus::expectKeyboardInTheWindow() {
    QTRY_VERIFY_WITH_TIMEOUT(hasKeyboard(*m_form), 5000);
    const FormControls controls(*m_form);
    controls.browseSourceButton->setFocus();
    QTest::keyClick(QGuiApplication::focusWindow(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), controls.sourceEdit);
}

// As kvconv starts with a source that does not exist: the box comes as the window appears.
void TestFocus::keyboardComesBackAfterTheStartUpBox() {
    const QString missing = QDir(m_folder->path()).filePath("fehlt.kvf");
    QVERIFY(answerBoxesWithReturn(1, [&] {
        m_form->takeCommandLine(QStringList{"kvconv", missing});
        m_form->show();
        m_form->activateWindow();
    }));
    expectKeyboardInTheWindow();
}

void TestFocus::keyboardComesBackAfterBoxesInARow() {
    m_form->show();
    m_form->activateWindow();
    QTRY_VERIFY_WITH_TIMEOUT(hasKeyboard(*m_form), 5000);
    for (const int count : {2, 3}) {
        QVERIFY(answerBoxesWithReturn(count, [&] {
            m_prompts.showMessage(QStringLiteral("erste"));
            m_prompts.showError(QStringLiteral("zweite"));
            if (count == 3)
                m_prompts.showMessage(QStringLiteral("dritte"));
        }));
        expectKeyboardInTheWindow();
    }
}

// A source the window cannot read: the error box after "Konvertieren", pressed by key.
void TestFocus::keyboardComesBackAfterAConversionsBoxes() {
    m_form->show();
    m_form->activateWindow();
    QTRY_VERIFY_WITH_TIMEOUT(hasKeyboard(*m_form), 5000);
    const QString source = QDir(m_folder->path()).filePath("weg.kvf");
    QVERIFY(writeBytes(source, "x"));
    QVERIFY(m_form->takeSource(source));
    QVERIFY(m_form->takeTarget(QDir(m_folder->path()).filePath("ziel.kvx")));
    QVERIFY(QFile::remove(source));
    const FormControls controls(*m_form);
    controls.convertButton->setFocus();
    QVERIFY(answerBoxesWithReturn(
        1, [&] { QTest::keyClick(QGuiApplication::focusWindow(), Qt::Key_Space); }));
    expectKeyboardInTheWindow();
}

KVCONV_WINDOW_TEST_MAIN(TestFocus)
#include "test_focus.moc"
