// The window and everything it shows stay on a small screen at a large scale: 800 x 600
// pixels at scale 2 leave 400 x 300 of the window's own pixels.
#include "MainForm.h"
#include "TestSupport.h"

#include <QDir>
#include <QLabel>
#include <QMessageBox>
#include <QScreen>
#include <QTemporaryDir>

// Checks that the main window, its two file dialogs and its message boxes lie wholly inside a very
// small screen. main makes that screen: it writes a description for Qt's offscreen platform and
// sets the scale in the environment, both before the application object exists. The tests then
// compare the frames of real widgets with the screen's available area. A modal dialog blocks the
// call that opens it, so a ModalScript, made before that call, measures and closes it from inside.
class TestScale : public QObject {
    Q_OBJECT
public:
    explicit TestScale(ScriptedPrompts&) {}

private slots:
    void initTestCase();
    void windowFitsTheScreen();
    void dialogsAndBoxesFitTheScreen();
};

namespace {

// Gives for example "-10,0 420x310 on 400x300": the widget's position and size, then the screen's
// size without its position, all in scaled pixels.
QString describe(const QRect& shown, const QRect& screen) {
    return QStringLiteral("%1,%2 %3x%4 on %5x%6")
        .arg(shown.x())
        .arg(shown.y())
        .arg(shown.width())
        .arg(shown.height())
        .arg(screen.width())
        .arg(screen.height());
}

} // namespace

void TestScale::initTestCase() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    QVERIFY(screen != nullptr);
    qInfo("screen %dx%d, scale %g", screen->geometry().width(), screen->geometry().height(),
          screen->devicePixelRatio());
}

void TestScale::windowFitsTheScreen() {
    ScriptedPrompts prompts;
    MainForm form(prompts);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    const QRect screen = form.screen()->availableGeometry();
    // frameGeometry counts the window's frame and title bar too, which geometry() would leave out.
    QVERIFY2(screen.contains(form.frameGeometry()),
             qPrintable(describe(form.frameGeometry(), screen)));
    // Smaller, but every caption still whole.
    for (QPushButton* button : form.findChildren<QPushButton*>()) {
        // The comparison is strict because a button also needs room for its border; a label may be
        // filled to its last pixel.
        const int text = button->fontMetrics().horizontalAdvance(button->text());
        QVERIFY2(text < button->width(), qPrintable(button->text()));
    }
    for (QLabel* label : form.findChildren<QLabel*>())
        QVERIFY2(label->fontMetrics().horizontalAdvance(label->text()) <= label->width(),
                 qPrintable(label->text()));
}

void TestScale::dialogsAndBoxesFitTheScreen() {
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    QVERIFY(writeBytes(QDir(folder.path()).filePath("a.kvf"), "x"));
    BoxPrompts prompts;
    MainForm form(prompts);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    form.sourceDialog().dialog().setDirectory(folder.path());
    form.targetDialog().dialog().setDirectory(folder.path());
    const FormControls controls(form);
    QStringList outside;
    // Makes the action of a script step. It notes an overflow instead of failing there, since a
    // failed check would leave the lambda before reject() and the modal dialog would stay open.
    // The name is copied because the action runs after measure has returned.
    const auto measure = [&outside](const QString& which) {
        return [&outside, which](QWidget& top) {
            const QRect screen = top.screen()->availableGeometry();
            if (!screen.contains(top.frameGeometry()))
                outside << which + ": " + describe(top.frameGeometry(), screen);
            static_cast<QDialog&>(top).reject();
        };
    };
    const auto isFileDialog = [](QWidget& top) { return qobject_cast<QFileDialog*>(&top); };
    const auto isBox = [](QWidget& top) { return qobject_cast<QMessageBox*>(&top); };
    for (QPushButton* button : {controls.browseSourceButton, controls.browseTargetButton}) {
        ModalScript script({{isFileDialog, measure(button->objectName())}});
        QTest::mouseClick(button, Qt::LeftButton);
        QVERIFY(script.finished() && !script.timedOut());
    }
    const QString longPath =
        QDir(folder.path())
            .filePath(QStringLiteral("Stundenzettel_der_Abteilung_Buchhaltung_"
                                     "fuer_das_ganze_Jahr_2004_endgueltig.kvx"));
    // Written first so that the target already exists: the script below counts on takeTarget
    // putting up a box.
    QVERIFY(writeBytes(longPath, "x"));
    {
        ModalScript script({{isBox, measure("question")}});
        form.takeTarget(longPath);
        QVERIFY(script.finished() && !script.timedOut());
    }
    const QString text = QStringLiteral("Konvertierung fertig\n\nGeschrieben: ") + longPath;
    QString shown;
    {
        ModalScript script({{isBox, [&](QWidget& top) {
                                 // Read before measure, which rejects the box and so ends it.
                                 shown = static_cast<QMessageBox&>(top).text();
                                 measure("written box")(top);
                             }}});
        prompts.showWritten(text, true, true);
        QVERIFY(script.finished() && !script.timedOut());
    }
    // The path may wrap, at invisible marks only.
    QCOMPARE(shown.remove(QChar(0x200B)), text);
    // Checked last, so that one run names each dialog that did not fit.
    QVERIFY2(outside.isEmpty(), qPrintable(outside.join(QStringLiteral("; "))));
}

// A screen of 800 x 600 pixels at scale 2, set before the application exists.
int main(int argc, char** argv) {
    QTemporaryDir folder;
    const QString config = QDir(folder.path()).filePath(QStringLiteral("screen.json"));
    if (!folder.isValid() ||
        !writeBytes(config, R"({"screens": [{"name": "small", "x": 0, "y": 0, "width": 800, )"
                            R"("height": 600, "logicalDpi": 96, "dpr": 1}]})"))
        qFatal("cannot write the screen's description");
    // The description keeps dpr at 1, so the factor of 2 comes from QT_SCALE_FACTOR alone. Qt
    // reads both variables as the application starts; set after that, they would change nothing.
    qputenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + config).toLocal8Bit());
    qputenv("QT_SCALE_FACTOR", "2");
    ScriptedPrompts applicationPrompts;
    Application application(argc, argv, applicationPrompts);
    TestScale test(applicationPrompts);
    return QTest::qExec(&test, argc, argv);
}
#include "test_scale.moc"
