// The window itself: its layout, its keyboard order and the rule that enables "Konvertieren".
#include "FormScale.h"
#include "MainForm.h"
#include "TestSupport.h"

#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QStyle>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QUrl>

#include <algorithm>
#include <cmath>

// Drives a MainForm the way a user does, with clicks, keys, drops and command-line arguments, and
// reads the result back from its controls. The form's questions go to a ScriptedPrompts, which
// answers dialogs from a list filled beforehand and records the boxes, questions and proposals
// that came up. Answers must therefore be in place before the click that uses them, and boxes that
// follow a drop or a command line are looked for after the event loop has run once. Cases that
// differ in values alone sit in a _data function, whose columns the test fetches by name. No test
// leaves anything in the class for the next one.
class TestForm : public QObject {
    Q_OBJECT
public:
    // The prompts passed in are left unused: a test that opens a form makes its own, so that
    // answers left over and boxes recorded in one test cannot reach another.
    explicit TestForm(ScriptedPrompts&) {}

private slots:
    // Qt Test runs the private slots in the order they are declared. A slot whose name ends in
    // _data is not a test itself: it fills the table for the slot of the same name, which then
    // runs once for each row.
    void startsUnderItsTitleWithNothingChosen();
    void isLaidOutByTheDesignTable_data();
    void isLaidOutByTheDesignTable();
    void keepsItsSizeAndOffersNoMaximise();
    void tabVisitsTheControlsInOrder_data();
    void tabVisitsTheControlsInOrder();
    void editsShowButDoNotTakeTyping();
    void convertEnablesOnceBothPathsAreChosen_data();
    void convertEnablesOnceBothPathsAreChosen();
    void cancelLeavesEverythingAsItWas_data();
    void cancelLeavesEverythingAsItWas();
    void choosingTheSameFileAgainRaisesNoChange();
    void quitButtonClosesTheWindow();
    void designValuesScaleWithTheTextHeight_data();
    void designValuesScaleWithTheTextHeight();
    void applicationIconComesInThreeSizes();
    void focusShowsOnEveryControl();
    void focusMarkOfTheFieldsIsClear_data();
    void focusMarkOfTheFieldsIsClear();
    void droppedFileBecomesSourceOrTarget_data();
    void droppedFileBecomesSourceOrTarget();
    void pathOnTheCommandLineBecomesTheSource_data();
    void pathOnTheCommandLineBecomesTheSource();
    void sourceNameThatIsNoUtf8IsExplained();
    void targetDialogIsOfferedTheSourcesName();
    void fieldsAreNamedForScreenReaders();
};

namespace {

// Sends a press and a release to the middle of the button, so the button's own mouse handling
// decides what happens and a disabled one stays inert. Several tests use it on a form that was
// never shown.
void click(QPushButton* button) { QTest::mouseClick(button, Qt::LeftButton); }

} // namespace

void TestForm::startsUnderItsTitleWithNothingChosen() {
    // Declared before the form here and in the other tests, so it is destroyed after it. The form
    // keeps using this object: answers set after the form was built still reach it.
    ScriptedPrompts prompts;
    MainForm form(prompts);
    const FormControls controls(form);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QCOMPARE(form.windowTitle(), QStringLiteral("Kalvor Converter"));
    QCOMPARE(form.objectName(), QStringLiteral("mainForm"));
    QVERIFY(controls.sourceEdit->text().isEmpty());
    QVERIFY(controls.targetEdit->text().isEmpty());
    QVERIFY(!controls.convertButton->isEnabled());
    // QWidget::focusWidget() names the control that has or would get the focus within this window.
    // That is why waiting for exposure is enough here, while the tests that ask QApplication wait
    // until the window is active.
    QCOMPARE(form.focusWidget(), controls.browseSourceButton);
    // A click on the disabled command runs nothing.
    click(controls.convertButton);
    QVERIFY(prompts.boxes.empty());
    // Centred on the screen, to within the window frame that the platform adds.
    const QPoint offset = form.frameGeometry().center() - form.screen()->geometry().center();
    // Off by 12 and 30 pixels passes, off by 25 sideways does not. The vertical allowance is the
    // larger one, since a title bar adds height to the frame at the top alone.
    QVERIFY2(qAbs(offset.x()) <= 20 && qAbs(offset.y()) <= 40,
             qPrintable(QStringLiteral("off centre by %1,%2").arg(offset.x()).arg(offset.y())));
}

// The rectangles are x, y, width and height in design units, which equal pixels when the text is
// 13 pixels high. The name is the control's object name. The two edits have an empty caption,
// which the test does not compare, as it checks captions of labels and buttons only.
void TestForm::isLaidOutByTheDesignTable_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QRect>("design");
    QTest::newRow("sourceLabel") << "sourceLabel"
                                 << "Quelle:" << QRect(8, 10, 33, 13);
    QTest::newRow("targetLabel") << "targetLabel"
                                 << "Ziel:" << QRect(8, 50, 20, 13);
    QTest::newRow("browseSourceButton") << "browseSourceButton"
                                        << "Durchsuchen..." << QRect(312, 8, 89, 25);
    QTest::newRow("sourceEdit") << "sourceEdit"
                                << "" << QRect(48, 8, 257, 19);
    QTest::newRow("targetEdit") << "targetEdit"
                                << "" << QRect(48, 48, 257, 19);
    QTest::newRow("browseTargetButton") << "browseTargetButton"
                                        << "Durchsuchen..." << QRect(312, 48, 89, 25);
    QTest::newRow("convertButton") << "convertButton"
                                   << "Konvertieren" << QRect(216, 80, 91, 25);
    QTest::newRow("quitButton") << "quitButton"
                                << "Beenden" << QRect(312, 80, 89, 25);
}

void TestForm::isLaidOutByTheDesignTable() {
    QFETCH(QString, name);
    QFETCH(QString, caption);
    QFETCH(QRect, design);
    ScriptedPrompts prompts;
    MainForm form(prompts);
    // The expected values are worked out here from the font's height, without scaleDesignValue, so
    // that a mistake there cannot hide itself. With text 16 pixels high the width 405 becomes 498
    // (498.46) and the height 109 becomes 134 (134.15).
    const int textHeight = QFontMetrics(form.font()).height();
    const auto scaled = [textHeight](int value) { return qRound(value * textHeight / 13.0); };
    QCOMPARE(form.size(), QSize(scaled(405), scaled(109)));

    // Looked up by object name, so renaming a control in the form breaks its row here.
    QWidget* control = form.findChild<QWidget*>(name);
    QVERIFY(control != nullptr);
    // Sizes follow the height of the form's font. A control with a font of its own would no longer
    // fit the space computed for it.
    QCOMPARE(control->font(), form.font());
    QCOMPARE(control->pos(), QPoint(scaled(design.x()), scaled(design.y())));
    QCOMPARE(control->height(), scaled(design.height()));
    if (auto* label = qobject_cast<QLabel*>(control)) {
        QCOMPARE(label->text(), caption);
        // A label is as wide as the design says or as its text needs.
        QVERIFY(label->width() >= scaled(design.width()));
        // Checked on top of the design width because fonts of equal height differ in width: the
        // text must not be cut off even where the scaled width would be too narrow.
        QVERIFY(label->width() >= label->sizeHint().width());
    } else {
        // Edits and buttons get exactly the scaled width. Each value is rounded by itself, the
        // width apart from the position.
        QCOMPARE(control->width(), scaled(design.width()));
    }
    if (auto* button = qobject_cast<QPushButton*>(control))
        QCOMPARE(button->text(), caption);
    // Both rectangles are in the form's coordinates. In design units the rightmost controls end at
    // 312 + 89 = 401 of 405 and the lowest at 80 + 25 = 105 of 109, so a margin of 4 is left for
    // rounding.
    QVERIFY(form.rect().contains(control->geometry()));
}

void TestForm::keepsItsSizeAndOffersNoMaximise() {
    ScriptedPrompts prompts;
    MainForm form(prompts);
    // Equal minimum and maximum are what fixes the size: Qt clamps a resize to them, which the end
    // of this test relies on.
    QCOMPARE(form.minimumSize(), form.maximumSize());
    const Qt::WindowFlags flags = form.windowFlags();
    QVERIFY(flags.testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
    QVERIFY(flags.testFlag(Qt::WindowSystemMenuHint));
    QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    const QSize before = form.size();
    // Asks for double the size from within the program. The request must come to nothing, not just
    // dragging by the user.
    form.resize(before * 2);
    QCOMPARE(form.size(), before);
}

// The order starts after browseSourceButton, which has the focus at the start, and ends with it.
// The last entry thus shows that the chain closes into a ring: five steps with the command
// disabled, six with it enabled.
void TestForm::tabVisitsTheControlsInOrder_data() {
    QTest::addColumn<bool>("bothChosen");
    QTest::addColumn<QStringList>("order");
    QTest::newRow("Konvertieren disabled, passed over")
        << false
        << QStringList{"sourceEdit", "targetEdit", "browseTargetButton", "quitButton",
                       "browseSourceButton"};
    QTest::newRow("Konvertieren enabled")
        << true << QStringList{"sourceEdit",    "targetEdit", "browseTargetButton",
                               "convertButton", "quitButton", "browseSourceButton"};
}

void TestForm::tabVisitsTheControlsInOrder() {
    QFETCH(bool, bothChosen);
    QFETCH(QStringList, order);
    ScriptedPrompts prompts;
    MainForm form(prompts);
    const FormControls controls(form);
    if (bothChosen) {
        // Used up in the order of the clicks: the first answer goes to the source dialog, the
        // second to the target dialog. The files need not exist, since nothing is converted here.
        prompts.dialogAnswers = {QStringLiteral("/data/a.kvf"), QStringLiteral("/data/a.kvx")};
        click(controls.browseSourceButton);
        click(controls.browseTargetButton);
        // A click can move the focus to the button clicked. Setting it back gives both rows the
        // same starting point.
        controls.browseSourceButton->setFocus();
    }
    form.show();
    form.activateWindow();
    // QApplication::focusWidget() is null while no window of the program is active, and the key
    // clicks below are sent to the widget it returns.
    QVERIFY(QTest::qWaitForWindowActive(&form));
    QCOMPARE(QApplication::focusWidget(), controls.browseSourceButton);
    QStringList visited;
    for (qsizetype step = 0; step < order.size(); ++step) {
        // The receiver is asked for anew at each step: the key has to go to the control that the
        // previous Tab reached, or the walk would not advance.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        visited << QApplication::focusWidget()->objectName();
    }
    QCOMPARE(visited, order);
}

// Tries both fields, one holding a path and one empty, with characters as well as both deleting
// keys. An editable field would fail on the letters even when it is empty.
void TestForm::editsShowButDoNotTakeTyping() {
    ScriptedPrompts prompts;
    MainForm form(prompts);
    const FormControls controls(form);
    prompts.dialogAnswers = {QStringLiteral("/data/source.kvf")};
    click(controls.browseSourceButton);
    form.show();
    form.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    for (QLineEdit* edit : {controls.sourceEdit, controls.targetEdit}) {
        const QString before = edit->text();
        edit->setFocus();
        // Sent to the edit directly, so the keys arrive there whichever control has the focus.
        QTest::keyClicks(edit, QStringLiteral("xyz"));
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClick(edit, Qt::Key_Delete);
        QCOMPARE(edit->text(), before);
    }
    // The path can still be selected, and so copied.
    controls.sourceEdit->selectAll();
    QCOMPARE(controls.sourceEdit->selectedText(), QStringLiteral("/data/source.kvf"));
    // Only the source was chosen, and the keys sent to the target field must not count as a
    // target.
    QVERIFY(!controls.convertButton->isEnabled());
}

// The two rows show that the order of choosing does not matter: the first path alone leaves the
// command disabled, whichever one it is.
void TestForm::convertEnablesOnceBothPathsAreChosen_data() {
    QTest::addColumn<bool>("sourceFirst");
    QTest::newRow("source, then target") << true;
    QTest::newRow("target, then source") << false;
}

void TestForm::convertEnablesOnceBothPathsAreChosen() {
    QFETCH(bool, sourceFirst);
    ScriptedPrompts prompts;
    MainForm form(prompts);
    const FormControls controls(form);
    // Answers are dealt out by order of clicks, not by dialog. "/data/first" therefore lands in
    // the source field in one row and in the target field in the other, and the fields compared
    // below swap with it.
    QPushButton* first = sourceFirst ? controls.browseSourceButton : controls.browseTargetButton;
    QPushButton* second = sourceFirst ? controls.browseTargetButton : controls.browseSourceButton;
    prompts.dialogAnswers = {QStringLiteral("/data/first"), QStringLiteral("/data/second")};

    click(first);
    QCOMPARE((sourceFirst ? controls.sourceEdit : controls.targetEdit)->text(),
             QStringLiteral("/data/first"));
    QVERIFY(!controls.convertButton->isEnabled());
    click(second);
    QCOMPARE((sourceFirst ? controls.targetEdit : controls.sourceEdit)->text(),
             QStringLiteral("/data/second"));
    QVERIFY(controls.convertButton->isEnabled());
    // A path can be replaced, never removed, so the command stays available.
    prompts.dialogAnswers = {QStringLiteral("/data/third")};
    click(first);
    QVERIFY(controls.convertButton->isEnabled());
    // Two dialogs for the first choices and one for the replacement. The counter covers source and
    // target dialogs together.
    QCOMPARE(prompts.dialogsRun, 3);
    QVERIFY(prompts.boxes.empty());
}

// Crosses the dialog that is cancelled with the state before it, so that a cancel is tried against
// empty fields as well as filled ones.
void TestForm::cancelLeavesEverythingAsItWas_data() {
    QTest::addColumn<bool>("source");
    QTest::addColumn<bool>("bothChosenBefore");
    QTest::newRow("source dialog, nothing chosen yet") << true << false;
    QTest::newRow("target dialog, nothing chosen yet") << false << false;
    QTest::newRow("source dialog, both chosen") << true << true;
    QTest::newRow("target dialog, both chosen") << false << true;
}

void TestForm::cancelLeavesEverythingAsItWas() {
    QFETCH(bool, source);
    QFETCH(bool, bothChosenBefore);
    ScriptedPrompts prompts;
    MainForm form(prompts);
    const FormControls controls(form);
    if (bothChosenBefore) {
        prompts.dialogAnswers = {QStringLiteral("/data/a.kvf"), QStringLiteral("/data/a.kvx")};
        click(controls.browseSourceButton);
        click(controls.browseTargetButton);
    }
    const QString sourceBefore = controls.sourceEdit->text();
    const QString targetBefore = controls.targetEdit->text();
    const bool enabledBefore = controls.convertButton->isEnabled();
    // Attached after the paths were set up, so the changes made by the setup are not counted. The
    // spies also catch a field that is cleared and then filled again, which comparing the text
    // before and after would miss.
    QSignalSpy sourceChanges(controls.sourceEdit, &QLineEdit::textChanged);
    QSignalSpy targetChanges(controls.targetEdit, &QLineEdit::textChanged);

    // An empty optional stands for a dialog closed without a choice.
    prompts.dialogAnswers = {std::nullopt};
    click(source ? controls.browseSourceButton : controls.browseTargetButton);
    // Proves that the dialog was run and took the answer. Without this check a button that does
    // nothing would pass the rest of the test.
    QVERIFY(prompts.dialogAnswers.empty());
    QCOMPARE(controls.sourceEdit->text(), sourceBefore);
    QCOMPARE(controls.targetEdit->text(), targetBefore);
    QCOMPARE(controls.convertButton->isEnabled(), enabledBefore);
    QCOMPARE(sourceChanges.count() + targetChanges.count(), 0);
    // The dialog still holds the name confirmed before the cancel.
    QCOMPARE((source ? form.sourceDialog() : form.targetDialog()).fileName(),
             source ? sourceBefore : targetBefore);
}

// The same name is given twice. The count goes from 0 to 1 with the first choice and must stay at
// 1 after the second, so whatever listens to the field is not told of a change that is none.
void TestForm::choosingTheSameFileAgainRaisesNoChange() {
    ScriptedPrompts prompts;
    MainForm form(prompts);
    const FormControls controls(form);
    prompts.dialogAnswers = {QStringLiteral("/data/a.kvf"), QStringLiteral("/data/a.kvf")};
    QSignalSpy changes(controls.sourceEdit, &QLineEdit::textChanged);
    click(controls.browseSourceButton);
    QCOMPARE(changes.count(), 1);
    click(controls.browseSourceButton);
    QCOMPARE(changes.count(), 1);
    QCOMPARE(controls.sourceEdit->text(), QStringLiteral("/data/a.kvf"));
}

// The window closes at once: no box may come up in between, neither a question nor a message.
void TestForm::quitButtonClosesTheWindow() {
    ScriptedPrompts prompts;
    MainForm form(prompts);
    const FormControls controls(form);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    click(controls.quitButton);
    QVERIFY(!form.isVisible());
    QVERIFY(prompts.boxes.empty());
}

// The expected values are value * textHeight / 13, rounded to the nearest whole number. 25 at
// height 16 is 400 / 13 = 30.77 and gives 31, where cutting off the fraction would give 30; 109 at
// 16 shows that it does not simply round up.
void TestForm::designValuesScaleWithTheTextHeight_data() {
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("textHeight");
    QTest::addColumn<int>("expected");
    QTest::newRow("design height") << 405 << 13 << 405;
    QTest::newRow("double") << 405 << 26 << 810;
    QTest::newRow("rounded down") << 109 << 16 << 134; // 134.15
    QTest::newRow("rounded up") << 25 << 16 << 31;     // 30.77
    QTest::newRow("smaller text") << 89 << 12 << 82;   // 82.15
    QTest::newRow("zero stays zero") << 0 << 20 << 0;
}

// Tests the function by itself, without a form. The font of the machine thus has no say, and
// heights can be tried that its own font does not have.
void TestForm::designValuesScaleWithTheTextHeight() {
    QFETCH(int, value);
    QFETCH(int, textHeight);
    QFETCH(int, expected);
    QCOMPARE(scaleDesignValue(value, textHeight), expected);
}

// Nothing here sets the icon, so it must have been given to the application before the tests run.
void TestForm::applicationIconComesInThreeSizes() {
    const QList<QSize> sizes = QApplication::windowIcon().availableSizes();
    for (const int size : {16, 32, 48})
        QVERIFY2(sizes.contains(QSize(size, size)), qPrintable(QString::number(size)));
    // Asks for a real picture as well, since a list of sizes alone does not show that one can be
    // drawn.
    QVERIFY(!QApplication::windowIcon().pixmap(48, 48).isNull());
}

// Takes a picture of each control without and with the focus and wants them to differ in at least
// one pixel. How clearly they differ is measured for the two fields in
// focusMarkOfTheFieldsIsClear.
void TestForm::focusShowsOnEveryControl() {
    ScriptedPrompts prompts;
    MainForm form(prompts);
    const FormControls controls(form);
    // Convert stays disabled and takes no focus; the edits stay empty, as at the start.
    form.show();
    form.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    // convertButton is left out: a disabled widget cannot take the focus, so waiting for it would
    // run into the timeout.
    const QList<QWidget*> focusable{controls.browseSourceButton, controls.sourceEdit,
                                    controls.targetEdit, controls.browseTargetButton,
                                    controls.quitButton};
    for (QWidget* control : focusable) {
        // Something else has the focus first, so that the control is seen without it.
        QWidget* other = control == controls.quitButton ? static_cast<QWidget*>(controls.sourceEdit)
                                                        : controls.quitButton;
        // The quit button serves as the other control, except for its own turn, when the source
        // field does. The wait after setFocus() matters: a picture taken too early could still
        // show the old state.
        other->setFocus();
        QTRY_VERIFY(other->hasFocus());
        // grab() draws the control itself into a picture and does not read the screen, so a window
        // lying on top does not show in it.
        const QImage without = control->grab().toImage();
        control->setFocus();
        QTRY_VERIFY(control->hasFocus());
        const QImage with = control->grab().toImage();
        QVERIFY2(with != without, qPrintable(control->objectName()));
    }
}

namespace {

// Brightness of a colour as the eye weighs it, from 0 for black to 1 for white. Each channel is
// brought to 0..1 and made linear before weighting; the weights add up to 1, and green counts
// most. The alpha value is ignored.
double relativeLuminance(QRgb pixel) {
    const auto channel = [](int value) {
        const double c = value / 255.0;
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(qRed(pixel)) + 0.7152 * channel(qGreen(pixel)) +
           0.0722 * channel(qBlue(pixel));
}

// The order of the arguments does not matter. The 0.05 keeps the divisor above zero: white against
// black gives 1.05 / 0.05 = 21, and two equal colours give 1, so a pixel that did not change can
// never reach the 3.0 asked for below.
double contrastRatio(QRgb one, QRgb other) {
    const double lighter = std::max(relativeLuminance(one), relativeLuminance(other));
    const double darker = std::min(relativeLuminance(one), relativeLuminance(other));
    return (lighter + 0.05) / (darker + 0.05);
}

// A dark desktop palette: light text on dark grey, a bright blue highlight.
QPalette darkPalette() {
    // Roles not set below keep the default palette's colours. setColor() without a colour group
    // sets the active, inactive and disabled groups alike, so disabled controls get these colours
    // too.
    QPalette palette;
    palette.setColor(QPalette::Window, QColor(0x2a, 0x2e, 0x32));
    palette.setColor(QPalette::WindowText, QColor(0xfc, 0xfc, 0xfc));
    palette.setColor(QPalette::Base, QColor(0x1b, 0x1e, 0x20));
    palette.setColor(QPalette::Text, QColor(0xfc, 0xfc, 0xfc));
    palette.setColor(QPalette::Button, QColor(0x31, 0x36, 0x3b));
    palette.setColor(QPalette::ButtonText, QColor(0xfc, 0xfc, 0xfc));
    palette.setColor(QPalette::Highlight, QColor(0x3d, 0xae, 0xe9));
    palette.setColor(QPalette::HighlightedText, QColor(0xfc, 0xfc, 0xfc));
    return palette;
}

} // namespace

// The light row takes the style's own palette and not the one the application is using at the
// moment. The dark row is fixed in this file.
void TestForm::focusMarkOfTheFieldsIsClear_data() {
    QTest::addColumn<QPalette>("palette");
    QTest::newRow("light") << QApplication::style()->standardPalette();
    QTest::newRow("dark") << darkPalette();
}

// The pixels that change when a field takes the focus change by a contrast of at least 3:1
// and make a band at least two pixels wide around it, as accessibility guidelines ask of a
// focus mark; with an empty field there is nothing else that could show it.
void TestForm::focusMarkOfTheFieldsIsClear() {
    QFETCH(QPalette, palette);
    ScriptedPrompts prompts;
    MainForm form(prompts);
    // Set before the window is shown and before the first picture. The controls take over the
    // form's palette, so both pictures of a field are drawn in the same colours and differ by the
    // focus alone.
    form.setPalette(palette);
    const FormControls controls(form);
    form.show();
    form.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    for (QLineEdit* edit : {controls.sourceEdit, controls.targetEdit}) {
        controls.quitButton->setFocus();
        QTRY_VERIFY(controls.quitButton->hasFocus());
        // Converted to a format without transparency, because the contrast is computed from red,
        // green and blue alone.
        const QImage without = edit->grab().toImage().convertToFormat(QImage::Format_RGB32);
        edit->setFocus();
        QTRY_VERIFY(edit->hasFocus());
        const QImage with = edit->grab().toImage().convertToFormat(QImage::Format_RGB32);
        // The loops read both pictures at the same x and y, so the sizes have to match first.
        QCOMPARE(with.size(), without.size());
        int clear = 0;
        for (int y = 0; y < with.height(); ++y) {
            for (int x = 0; x < with.width(); ++x) {
                if (contrastRatio(with.pixel(x, y), without.pixel(x, y)) >= 3.0)
                    ++clear;
            }
        }
        // The number of pixels in a ring two pixels wide: the outer line has 2w + 2h - 4, the next
        // one inwards 2w + 2h - 12, together 4w + 4h - 16. A field of 257 by 19 needs 548 + 540 =
        // 1088.
        const int band = 2 * (2 * with.width() + 2 * with.height()) - 16;
        QVERIFY2(clear >= band,
                 qPrintable(QStringLiteral("%1: %2 pixels changed clearly, %3 wanted")
                                .arg(edit->objectName())
                                .arg(clear)
                                .arg(band)));
    }
}

// Both browse buttons show the same text, "Durchsuchen...", so a listener could not tell them
// apart by it. Their accessible names say which path each one is for.
void TestForm::fieldsAreNamedForScreenReaders() {
    ScriptedPrompts prompts;
    MainForm form(prompts);
    const FormControls controls(form);
    // The buddy ties a label to its field, so that assistive tools can connect the two.
    QCOMPARE(controls.sourceLabel->buddy(), controls.sourceEdit);
    QCOMPARE(controls.targetLabel->buddy(), controls.targetEdit);
    const std::pair<QWidget*, QString> names[] = {
        {controls.sourceEdit, "Quelle"},
        {controls.targetEdit, "Ziel"},
        {controls.browseSourceButton, "Quelle durchsuchen"},
        {controls.browseTargetButton, "Ziel durchsuchen"},
        {controls.convertButton, "Konvertieren"},
        {controls.quitButton, "Beenden"},
    };
    for (const auto& [control, name] : names)
        QCOMPARE(control->accessibleName(), name);
}

namespace {

// Drags the data onto the control under the point (in the window's coordinates) and lets go,
// as the window system delivers a drop: to the widget under the pointer first.
void dropAt(QWidget& form, QPoint point, const QList<QUrl>& urls) {
    // The events below hold just a pointer to this data. sendEvent() returns after the event has
    // been handled, so an object on the stack lives long enough.
    QMimeData data;
    data.setUrls(urls);
    // childAt() gives null for a spot no control covers; the form is then the receiver itself.
    QWidget* receiver = form.childAt(point);
    if (receiver == nullptr)
        receiver = &form;
    // A drag event carries its position in the coordinates of the widget it is sent to, so the
    // point has to be converted from the form's.
    const QPoint local = receiver->mapFrom(&form, point);
    QDragEnterEvent enter(local, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    // QApplication offers an enter event that a widget does not take to its parent, up to the
    // window. A drop on a label or on the disabled button can reach the form that way.
    QApplication::sendEvent(receiver, &enter);
    // A drag refused on entering ends here: Qt delivers a drop only where the enter was accepted
    // before.
    if (!enter.isAccepted())
        return;
    QDropEvent drop(QPointF(local), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(receiver, &drop);
}

} // namespace

// Only the target field makes a target of the file; other spots, the target's own browse button
// included, make it the source. Rows expecting "nothing" along with a box have the answer true, so
// a refusal cannot be mistaken for a declined question.
void TestForm::droppedFileBecomesSourceOrTarget_data() {
    QTest::addColumn<QString>("where");   // a control's name, or "window" for a bare spot
    QTest::addColumn<QString>("what");    // "file", "new file", "folder", "two files", "web", ...
    QTest::addColumn<bool>("answer");     // to the question before replacing a file
    QTest::addColumn<QString>("becomes"); // "source", "target", "bare target" or "nothing"
    QTest::addColumn<bool>("asked");      // whether the question came
    QTest::addColumn<QString>("box");     // why it was not taken, FOLDER for the scratch folder
    QTest::newRow("bare spot of the window") << "window"
                                             << "file" << false << "source" << false << "";
    QTest::newRow("source field") << "sourceEdit"
                                  << "file" << false << "source" << false << "";
    QTest::newRow("source label") << "sourceLabel"
                                  << "file" << false << "source" << false << "";
    QTest::newRow("target's Durchsuchen") << "browseTargetButton"
                                          << "file" << false << "source" << false << "";
    QTest::newRow("Konvertieren, disabled") << "convertButton"
                                            << "file" << false << "source" << false << "";
    // A file address may name a host. "localhost" means this computer, so the file is taken as if
    // no host were given.
    QTest::newRow("an address of localhost")
        << "window"
        << "localhost file" << false << "source" << false << "";
    QTest::newRow("target field, replacing confirmed") << "targetEdit"
                                                       << "file" << true << "target" << true << "";
    // The file exists, so the question comes; after a no the field stays empty, and no box
    // follows, as the user has just decided it.
    QTest::newRow("target field, replacing declined") << "targetEdit"
                                                      << "file" << false << "nothing" << true << "";
    // Nothing exists under that name, so there is nothing to replace. The answer is false here to
    // show that the question is not asked: if it were, the target would stay empty.
    QTest::newRow("a new name on the target field")
        << "targetEdit"
        << "new file" << false << "target" << false << "";
    // As the save dialog would give it: the first filter's, Kalvor XML File.
    QTest::newRow("a new bare name on the target field")
        << "targetEdit"
        << "bare new file" << false << "bare target" << false << "";
    // The same name that makes a good target is refused as a source, since a source has to exist
    // in order to be read.
    QTest::newRow("a new name as the source") << "window"
                                              << "new file" << true << "nothing" << false
                                              << "Die Datei \"FOLDER/Neu.csv\" gibt es nicht.";
    QTest::newRow("a folder") << "window"
                              << "folder" << true << "nothing" << false
                              << "\"FOLDER\" ist ein Ordner, keine Datei.";
    QTest::newRow("a folder on the target field")
        << "targetEdit"
        << "folder" << true << "nothing" << false << "\"FOLDER\" ist ein Ordner, keine Datei.";
    // A target file may be new, but its folder must be there already.
    QTest::newRow("a new name in a missing folder")
        << "targetEdit"
        << "new file in missing folder" << true << "nothing" << false
        << "Den Ordner \"FOLDER/missing\" gibt es nicht.";
    QTest::newRow("two files") << "window"
                               << "two files" << true << "nothing" << false
                               << "2 Dateien abgelegt; es wird eine Datei auf einmal konvertiert.";
    QTest::newRow("a web address")
        << "targetEdit"
        << "web" << true << "nothing" << false
        << "\"https://example.org/Stunden.kvf\" ist keine Datei auf diesem Rechner.";
#if !defined(Q_OS_WIN)
    // On Windows that is a share of the other computer, a file like any other.
    QTest::newRow("a file of another computer")
        << "window"
        << "remote file" << true << "nothing" << false
        << "\"file://server/share/Stunden.kvf\" ist keine Datei auf diesem Rechner.";
#endif
}

void TestForm::droppedFileBecomesSourceOrTarget() {
    QFETCH(QString, where);
    QFETCH(QString, what);
    QFETCH(bool, answer);
    QFETCH(QString, becomes);
    QFETCH(bool, asked);
    QFETCH(QString, box);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString file = QDir(folder.path()).filePath("Stunden.kvf");
    const QString newFile = QDir(folder.path()).filePath("Neu.csv");
    const QString bareFile = QDir(folder.path()).filePath("Neu");
    QVERIFY(writeBytes(file, "x"));
    QUrl localhost = QUrl::fromLocalFile(file);
    localhost.setHost(QStringLiteral("localhost"));
    // The keys are the words used in the "what" column. A word missing here would give an empty
    // list, a drop without addresses. "two files" holds the same file twice: the number of
    // addresses counts, not whether they differ.
    const QMap<QString, QList<QUrl>> dragged{
        {"file", {QUrl::fromLocalFile(file)}},
        {"localhost file", {localhost}},
        {"new file", {QUrl::fromLocalFile(newFile)}},
        {"bare new file", {QUrl::fromLocalFile(bareFile)}},
        {"remote file", {QUrl("file://server/share/Stunden.kvf")}},
        {"new file in missing folder",
         {QUrl::fromLocalFile(QDir(folder.path()).filePath("missing/Neu.csv"))}},
        {"folder", {QUrl::fromLocalFile(folder.path())}},
        {"two files", {QUrl::fromLocalFile(file), QUrl::fromLocalFile(file)}},
        {"web", {QUrl("https://example.org/Stunden.kvf")}},
    };
    ScriptedPrompts prompts;
    prompts.replaceAnswers = {answer};
    MainForm form(prompts);
    const FormControls controls(form);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // Two pixels in from the lower left corner. The controls begin at x = 8 in the design and end
    // at y = 105 of 109, so at text height 13 the point (2, 107) lies on none of them.
    QPoint point(2, form.height() - 2);
    if (where != "window") {
        auto* control = form.findChild<QWidget*>(where);
        QVERIFY(control != nullptr);
        point = control->geometry().center();
    }
    // Makes sure the point hits what the row says, in both directions: bare for "window", covered
    // by a control otherwise. A change of layout would otherwise quietly turn one case into
    // another.
    QCOMPARE(form.childAt(point) == nullptr, where == "window");

    dropAt(form, point, dragged.value(what));
    // The question comes once the drop has ended.
    QCoreApplication::processEvents();
    // The fields show paths with the platform's separators. For rows that expect nothing this
    // value is not used.
    QString dropped = QDir::toNativeSeparators(what == "new file" ? newFile : file);
    if (becomes == "bare target") {
        // The name dropped has no extension, so "Neu" must come back as "Neu.kvx". From here on
        // the row is checked like any other target.
        dropped = QDir::toNativeSeparators(bareFile + ".kvx");
        becomes = "target";
    }
    const QString expectedSource = becomes == "source" ? dropped : "";
    const QString expectedTarget = becomes == "target" ? dropped : "";
    QCOMPARE(controls.sourceEdit->text(), expectedSource);
    QCOMPARE(controls.targetEdit->text(), expectedTarget);
    // The question names the file that is there already and comes once at most; where it is not
    // expected, the list must be empty.
    QCOMPARE(prompts.replaceQuestions, asked ? std::vector<QString>{file} : std::vector<QString>{});
    // As if confirmed there: the dialog opens with the name next time.
    QCOMPARE(form.sourceDialog().fileName(), expectedSource);
    QCOMPARE(form.targetDialog().fileName(), expectedTarget);
    // A drop sets one path at most, and the command needs both.
    QVERIFY(!controls.convertButton->isEnabled());
    // The dialogs learned the name above without having been opened.
    QCOMPARE(prompts.dialogsRun, 0);
    // What was not taken is said, once the drop has ended.
    const std::vector<ShownBox> boxes =
        box.isEmpty() ? std::vector<ShownBox>{}
                      : std::vector<ShownBox>{{true, box.replace("FOLDER", folder.path())}};
    QCOMPARE(prompts.boxes, boxes);
    // Nothing was written or removed by the drop.
    QCOMPARE(readBytes(file), QByteArray("x"));
    QVERIFY(!QFile::exists(newFile));
    QVERIFY(!QFile::exists(bareFile + ".kvx"));
}

// FOLDER is replaced by a scratch folder's path in the arguments, the expected text and the box.
// In that folder a.kvf, notes, "Stunden März.kvf" and zeit:2004.kvf exist; gone.kvf does not.
void TestForm::pathOnTheCommandLineBecomesTheSource_data() {
    QTest::addColumn<QStringList>("arguments"); // FOLDER stands for a scratch folder
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QString>("box"); // the error box that says why not; empty for none
    QTest::newRow("no argument") << QStringList{"kvconv"} << ""
                                 << "";
    QTest::newRow("full path") << QStringList{"kvconv", "FOLDER/a.kvf"} << "FOLDER/a.kvf"
                               << "";
    // Resolved against the current folder, which the test sets to the scratch folder for the call.
    QTest::newRow("relative path") << QStringList{"kvconv", "a.kvf"} << "FOLDER/a.kvf"
                                   << "";
    // The extension plays no part in taking a source: a file that exists is enough.
    QTest::newRow("not a Kalvor name") << QStringList{"kvconv", "FOLDER/notes"} << "FOLDER/notes"
                                       << "";
    QTest::newRow("missing file") << QStringList{"kvconv", "FOLDER/gone.kvf"} << ""
                                  << "Die Datei \"FOLDER/gone.kvf\" gibt es nicht.";
    QTest::newRow("folder") << QStringList{"kvconv", "FOLDER"} << ""
                            << "\"FOLDER\" ist ein Ordner, keine Datei.";
    QTest::newRow("file address") << QStringList{"kvconv", "file://FOLDER/a.kvf"} << "FOLDER/a.kvf"
                                  << "";
    // %20 is a space and %C3%A4 the two UTF-8 bytes of ä; the field shows the decoded name.
    QTest::newRow("file address, escaped characters")
        << QStringList{"kvconv", "file://FOLDER/Stunden%20M%C3%A4rz.kvf"}
        << "FOLDER/Stunden M\u00e4rz.kvf"
        << "";
    QTest::newRow("file address of a missing file")
        << QStringList{"kvconv", "file://FOLDER/gone.kvf"} << ""
        << "Die Datei \"FOLDER/gone.kvf\" gibt es nicht.";
#if !defined(Q_OS_WIN)
    // Left out on Windows, where such an address names a share that the system can open like a
    // file.
    QTest::newRow("file address on another computer")
        << QStringList{"kvconv", "file://server/share/a.kvf"} << ""
        << "\"file://server/share/a.kvf\" ist keine Datei auf diesem Rechner.";
#endif
    // RFC 8089: "localhost" is this computer, and so is its own name.
    QTest::newRow("file address of localhost")
        << QStringList{"kvconv", "file://localhost/FOLDER/a.kvf"} << "FOLDER/a.kvf"
        << "";
    // Host names do not distinguish capitals. On systems where the folder's path begins with a
    // slash of its own, the address has two after the host, and the path shown must still have
    // one.
    QTest::newRow("file address of LOCALHOST")
        << QStringList{"kvconv", "file://LOCALHOST/FOLDER/a.kvf"} << "FOLDER/a.kvf"
        << "";
    // The name is asked from the system when the table is built, so the row fits whatever machine
    // runs it.
    QTest::newRow("file address of this computer's name")
        << QStringList{"kvconv", "file://" + QSysInfo::machineHostName() + "/FOLDER/a.kvf"}
        << "FOLDER/a.kvf"
        << "";
    QTest::newRow("web address") << QStringList{"kvconv", "http://example.org/x.kvf"} << ""
                                 << "\"http://example.org/x.kvf\" ist keine Datei auf diesem "
                                    "Rechner.";
    QTest::newRow("web address, secure") << QStringList{"kvconv", "https://example.org/x.kvf"} << ""
                                         << "\"https://example.org/x.kvf\" ist keine Datei auf "
                                            "diesem Rechner.";
    // A name with a colon is a file where one of that name exists.
    QTest::newRow("a file whose name looks like an address")
        << QStringList{"kvconv", "zeit:2004.kvf"} << "FOLDER/zeit:2004.kvf"
        << "";
}

void TestForm::pathOnTheCommandLineBecomesTheSource() {
    // The values fetched are copies, so replacing FOLDER in them below does not touch the table.
    QFETCH(QStringList, arguments);
    QFETCH(QString, expected);
    QFETCH(QString, box);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    QVERIFY(writeBytes(QDir(folder.path()).filePath("a.kvf"), "x"));
    QVERIFY(writeBytes(QDir(folder.path()).filePath("notes"), "x"));
    QVERIFY(writeBytes(QDir(folder.path()).filePath("Stunden M\u00e4rz.kvf"), "x"));
    QVERIFY(writeBytes(QDir(folder.path()).filePath("zeit:2004.kvf"), "x"));
    // The current folder belongs to the whole process. It is put back right after the call, before
    // the scratch folder is deleted and before the field is compared, so a relative argument must
    // have been made a full path by then.
    const QString before = QDir::currentPath();
    QVERIFY(QDir::setCurrent(folder.path()));
    arguments.replaceInStrings("FOLDER", folder.path());
    ScriptedPrompts prompts;
    MainForm form(prompts);
    const FormControls controls(form);
    form.takeCommandLine(arguments);
    QVERIFY(QDir::setCurrent(before));
    QCOMPARE(controls.sourceEdit->text(),
             QDir::toNativeSeparators(expected.replace("FOLDER", folder.path())));
    QVERIFY(controls.targetEdit->text().isEmpty());
    QVERIFY(!controls.convertButton->isEnabled());
    // The box comes once the window runs, not while it is being built.
    QVERIFY(prompts.boxes.empty());
    // Runs the events waiting in the queue, among them the one that brings the box. The list was
    // empty before this call and is compared after it.
    QCoreApplication::processEvents();
    const std::vector<ShownBox> expectedBoxes =
        box.isEmpty() ? std::vector<ShownBox>{}
                      : std::vector<ShownBox>{{true, box.replace("FOLDER", folder.path())}};
    QCOMPARE(prompts.boxes, expectedBoxes);
}

void TestForm::sourceNameThatIsNoUtf8IsExplained() {
#if defined(Q_OS_WIN)
    // There the arguments cannot hold a broken UTF-8 sequence, so the case does not arise.
    QSKIP("Windows passes the window its arguments as UTF-16");
#else
    ScriptedPrompts prompts;
    MainForm form(prompts);
    const FormControls controls(form);
    char program[] = "kvconv";
    // In UTF-8 the byte E4 opens a sequence of three bytes, but a plain "r" follows, so the name
    // cannot be decoded. The r is no hexadecimal digit either, which is why the escape ends where
    // it should.
    char name[] = "Stunden M\xe4rz.kvf"; // Latin-1
    char* argv[] = {program, name, nullptr};
    // This overload takes the raw bytes as main() gets them. In a QStringList the broken byte
    // would already have been replaced, and the window could not tell it from a name that really
    // contains the replacement character.
    form.takeCommandLine(2, argv);
    QCoreApplication::processEvents();
    // The name is refused, not taken over in altered form: with U+FFFD in place of the byte it
    // would point to another file. The box shows that form only to let the user recognise the
    // name.
    QVERIFY(controls.sourceEdit->text().isEmpty());
    QCOMPARE(prompts.boxes,
             (std::vector<ShownBox>{{true, QStringLiteral("Der Name \"Stunden M\ufffdrz.kvf\" ist "
                                                          "kein UTF-8-Text; die Datei kann nicht "
                                                          "ge\u00f6ffnet werden.")}}));
#endif
}

// Runs five dialogs in turn: target, source, target, source, target. The target dialogs are
// cancelled each time, so that no chosen target gets in the way and the proposal has to follow the
// source chosen last.
void TestForm::targetDialogIsOfferedTheSourcesName() {
    ScriptedPrompts prompts;
    MainForm form(prompts);
    const FormControls controls(form);
    // Target first: no source, nothing to propose.
    prompts.dialogAnswers = {std::nullopt, QStringLiteral("/data/in/Stunden M\u00e4rz.kvf"),
                             std::nullopt, QStringLiteral("/data/in/archiv.2004.kvf"),
                             std::nullopt};
    click(controls.browseTargetButton);
    click(controls.browseSourceButton);
    click(controls.browseTargetButton);
    click(controls.browseSourceButton);
    click(controls.browseTargetButton);
    // One entry for each dialog, source dialogs included, for which nothing is proposed. Only the
    // last extension is exchanged: "archiv.2004.kvf" becomes "archiv.2004.kvx" and keeps its
    // ".2004", and the folder is that of the source.
    QCOMPARE(
        prompts.proposals,
        (std::vector<QString>{"", "", QDir::toNativeSeparators("/data/in/Stunden M\u00e4rz.kvx"),
                              "", QDir::toNativeSeparators("/data/in/archiv.2004.kvx")}));
    // A proposal is just an offer in the dialog; after a cancel it must not turn up in the field.
    QVERIFY(controls.targetEdit->text().isEmpty());
}

// The class uses Q_OBJECT inside a .cpp, so the meta-object code generated for it has to be
// included below, after the class definition; without it the program does not link.
KVCONV_WINDOW_TEST_MAIN(TestForm)
#include "test_form.moc"
