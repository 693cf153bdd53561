// The window itself: its layout, its keyboard order and the rule that enables "Konvertieren".
#include "FormScale.h"
#include "MainForm.h"
#include "TestSupport.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>

class TestForm : public QObject {
    Q_OBJECT
public:
    explicit TestForm(TScriptedPrompts&) {}

private slots:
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
};

namespace {

void Click(QPushButton* Button) { QTest::mouseClick(Button, Qt::LeftButton); }

} // namespace

void TestForm::startsUnderItsTitleWithNothingChosen() {
    TScriptedPrompts Prompts;
    TMainForm Form(Prompts);
    Form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&Form));
    QCOMPARE(Form.windowTitle(), QStringLiteral("Kalvor Converter"));
    QCOMPARE(Form.objectName(), QStringLiteral("MainForm"));
    QVERIFY(Form.Edit1->text().isEmpty());
    QVERIFY(Form.Edit2->text().isEmpty());
    QVERIFY(!Form.Button3->isEnabled());
    QCOMPARE(Form.focusWidget(), Form.Button1);
    // A click on the disabled command runs nothing.
    Click(Form.Button3);
    QVERIFY(Prompts.Boxes.empty());
    // Centred on the screen, to within the window frame that the platform adds.
    const QPoint Offset = Form.frameGeometry().center() - Form.screen()->geometry().center();
    QVERIFY2(qAbs(Offset.x()) <= 20 && qAbs(Offset.y()) <= 40,
             qPrintable(QStringLiteral("off centre by %1,%2").arg(Offset.x()).arg(Offset.y())));
}

void TestForm::isLaidOutByTheDesignTable_data() {
    QTest::addColumn<QString>("Name");
    QTest::addColumn<QString>("Caption");
    QTest::addColumn<QRect>("Design");
    QTest::newRow("Label1") << "Label1"
                            << "Quelle:" << QRect(8, 10, 33, 13);
    QTest::newRow("Label2") << "Label2"
                            << "Ziel:" << QRect(8, 50, 20, 13);
    QTest::newRow("Button1") << "Button1"
                             << "Durchsuchen..." << QRect(312, 8, 89, 25);
    QTest::newRow("Edit1") << "Edit1"
                           << "" << QRect(48, 8, 257, 19);
    QTest::newRow("Edit2") << "Edit2"
                           << "" << QRect(48, 48, 257, 19);
    QTest::newRow("Button2") << "Button2"
                             << "Durchsuchen..." << QRect(312, 48, 89, 25);
    QTest::newRow("Button3") << "Button3"
                             << "Konvertieren" << QRect(216, 80, 91, 25);
    QTest::newRow("Button4") << "Button4"
                             << "Beenden" << QRect(312, 80, 89, 25);
}

void TestForm::isLaidOutByTheDesignTable() {
    QFETCH(QString, Name);
    QFETCH(QString, Caption);
    QFETCH(QRect, Design);
    TScriptedPrompts Prompts;
    TMainForm Form(Prompts);
    const int TextHeight = QFontMetrics(Form.font()).height();
    const auto Scaled = [TextHeight](int Value) { return qRound(Value * TextHeight / 13.0); };
    QCOMPARE(Form.size(), QSize(Scaled(405), Scaled(109)));

    QWidget* Control = Form.findChild<QWidget*>(Name);
    QVERIFY(Control != nullptr);
    QCOMPARE(Control->font(), Form.font());
    QCOMPARE(Control->pos(), QPoint(Scaled(Design.x()), Scaled(Design.y())));
    QCOMPARE(Control->height(), Scaled(Design.height()));
    if (auto* Label = qobject_cast<QLabel*>(Control)) {
        QCOMPARE(Label->text(), Caption);
        // A label is as wide as the design says or as its text needs.
        QVERIFY(Label->width() >= Scaled(Design.width()));
        QVERIFY(Label->width() >= Label->sizeHint().width());
    } else {
        QCOMPARE(Control->width(), Scaled(Design.width()));
    }
    if (auto* Button = qobject_cast<QPushButton*>(Control))
        QCOMPARE(Button->text(), Caption);
    QVERIFY(Form.rect().contains(Control->geometry()));
}

void TestForm::keepsItsSizeAndOffersNoMaximise() {
    TScriptedPrompts Prompts;
    TMainForm Form(Prompts);
    QCOMPARE(Form.minimumSize(), Form.maximumSize());
    const Qt::WindowFlags Flags = Form.windowFlags();
    QVERIFY(Flags.testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(Flags.testFlag(Qt::WindowCloseButtonHint));
    QVERIFY(Flags.testFlag(Qt::WindowSystemMenuHint));
    QVERIFY(!Flags.testFlag(Qt::WindowMaximizeButtonHint));
    Form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&Form));
    const QSize Before = Form.size();
    Form.resize(Before * 2);
    QCOMPARE(Form.size(), Before);
}

void TestForm::tabVisitsTheControlsInOrder_data() {
    QTest::addColumn<bool>("BothChosen");
    QTest::addColumn<QStringList>("Order");
    QTest::newRow("Konvertieren disabled, passed over")
        << false << QStringList{"Edit1", "Edit2", "Button2", "Button4", "Button1"};
    QTest::newRow("Konvertieren enabled")
        << true << QStringList{"Edit1", "Edit2", "Button2", "Button3", "Button4", "Button1"};
}

void TestForm::tabVisitsTheControlsInOrder() {
    QFETCH(bool, BothChosen);
    QFETCH(QStringList, Order);
    TScriptedPrompts Prompts;
    TMainForm Form(Prompts);
    if (BothChosen) {
        Prompts.DialogAnswers = {QStringLiteral("/data/a.kvf"), QStringLiteral("/data/a.kvx")};
        Click(Form.Button1);
        Click(Form.Button2);
        Form.Button1->setFocus();
    }
    Form.show();
    Form.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&Form));
    QCOMPARE(QApplication::focusWidget(), Form.Button1);
    QStringList Visited;
    for (qsizetype Step = 0; Step < Order.size(); ++Step) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        Visited << QApplication::focusWidget()->objectName();
    }
    QCOMPARE(Visited, Order);
}

void TestForm::editsShowButDoNotTakeTyping() {
    TScriptedPrompts Prompts;
    TMainForm Form(Prompts);
    Prompts.DialogAnswers = {QStringLiteral("/data/source.kvf")};
    Click(Form.Button1);
    Form.show();
    Form.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&Form));
    for (QLineEdit* Edit : {Form.Edit1, Form.Edit2}) {
        const QString Before = Edit->text();
        Edit->setFocus();
        QTest::keyClicks(Edit, QStringLiteral("xyz"));
        QTest::keyClick(Edit, Qt::Key_Backspace);
        QTest::keyClick(Edit, Qt::Key_Delete);
        QCOMPARE(Edit->text(), Before);
    }
    // The path can still be selected, and so copied.
    Form.Edit1->selectAll();
    QCOMPARE(Form.Edit1->selectedText(), QStringLiteral("/data/source.kvf"));
    QVERIFY(!Form.Button3->isEnabled());
}

void TestForm::convertEnablesOnceBothPathsAreChosen_data() {
    QTest::addColumn<bool>("SourceFirst");
    QTest::newRow("source, then target") << true;
    QTest::newRow("target, then source") << false;
}

void TestForm::convertEnablesOnceBothPathsAreChosen() {
    QFETCH(bool, SourceFirst);
    TScriptedPrompts Prompts;
    TMainForm Form(Prompts);
    QPushButton* First = SourceFirst ? Form.Button1 : Form.Button2;
    QPushButton* Second = SourceFirst ? Form.Button2 : Form.Button1;
    Prompts.DialogAnswers = {QStringLiteral("/data/first"), QStringLiteral("/data/second")};

    Click(First);
    QCOMPARE((SourceFirst ? Form.Edit1 : Form.Edit2)->text(), QStringLiteral("/data/first"));
    QVERIFY(!Form.Button3->isEnabled());
    Click(Second);
    QCOMPARE((SourceFirst ? Form.Edit2 : Form.Edit1)->text(), QStringLiteral("/data/second"));
    QVERIFY(Form.Button3->isEnabled());
    // A path can be replaced, never removed, so the command stays available.
    Prompts.DialogAnswers = {QStringLiteral("/data/third")};
    Click(First);
    QVERIFY(Form.Button3->isEnabled());
    QCOMPARE(Prompts.DialogsRun, 3);
    QVERIFY(Prompts.Boxes.empty());
}

void TestForm::cancelLeavesEverythingAsItWas_data() {
    QTest::addColumn<bool>("Source");
    QTest::addColumn<bool>("BothChosenBefore");
    QTest::newRow("source dialog, nothing chosen yet") << true << false;
    QTest::newRow("target dialog, nothing chosen yet") << false << false;
    QTest::newRow("source dialog, both chosen") << true << true;
    QTest::newRow("target dialog, both chosen") << false << true;
}

void TestForm::cancelLeavesEverythingAsItWas() {
    QFETCH(bool, Source);
    QFETCH(bool, BothChosenBefore);
    TScriptedPrompts Prompts;
    TMainForm Form(Prompts);
    if (BothChosenBefore) {
        Prompts.DialogAnswers = {QStringLiteral("/data/a.kvf"), QStringLiteral("/data/a.kvx")};
        Click(Form.Button1);
        Click(Form.Button2);
    }
    const QString Edit1Before = Form.Edit1->text();
    const QString Edit2Before = Form.Edit2->text();
    const bool EnabledBefore = Form.Button3->isEnabled();
    QSignalSpy Changes1(Form.Edit1, &QLineEdit::textChanged);
    QSignalSpy Changes2(Form.Edit2, &QLineEdit::textChanged);

    Prompts.DialogAnswers = {std::nullopt};
    Click(Source ? Form.Button1 : Form.Button2);
    QVERIFY(Prompts.DialogAnswers.empty());
    QCOMPARE(Form.Edit1->text(), Edit1Before);
    QCOMPARE(Form.Edit2->text(), Edit2Before);
    QCOMPARE(Form.Button3->isEnabled(), EnabledBefore);
    QCOMPARE(Changes1.count() + Changes2.count(), 0);
    // The dialog still holds the name confirmed before the cancel.
    QCOMPARE((Source ? Form.OpenDialog1 : Form.SaveDialog1)->FileName(),
             Source ? Edit1Before : Edit2Before);
}

void TestForm::choosingTheSameFileAgainRaisesNoChange() {
    TScriptedPrompts Prompts;
    TMainForm Form(Prompts);
    Prompts.DialogAnswers = {QStringLiteral("/data/a.kvf"), QStringLiteral("/data/a.kvf")};
    QSignalSpy Changes(Form.Edit1, &QLineEdit::textChanged);
    Click(Form.Button1);
    QCOMPARE(Changes.count(), 1);
    Click(Form.Button1);
    QCOMPARE(Changes.count(), 1);
    QCOMPARE(Form.Edit1->text(), QStringLiteral("/data/a.kvf"));
}

void TestForm::quitButtonClosesTheWindow() {
    TScriptedPrompts Prompts;
    TMainForm Form(Prompts);
    Form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&Form));
    Click(Form.Button4);
    QVERIFY(!Form.isVisible());
    QVERIFY(Prompts.Boxes.empty());
}

void TestForm::designValuesScaleWithTheTextHeight_data() {
    QTest::addColumn<int>("Value");
    QTest::addColumn<int>("TextHeight");
    QTest::addColumn<int>("Expected");
    QTest::newRow("design height") << 405 << 13 << 405;
    QTest::newRow("double") << 405 << 26 << 810;
    QTest::newRow("rounded down") << 109 << 16 << 134; // 134.15
    QTest::newRow("rounded up") << 25 << 16 << 31;     // 30.77
    QTest::newRow("smaller text") << 89 << 12 << 82;   // 82.15
    QTest::newRow("zero stays zero") << 0 << 20 << 0;
}

void TestForm::designValuesScaleWithTheTextHeight() {
    QFETCH(int, Value);
    QFETCH(int, TextHeight);
    QFETCH(int, Expected);
    QCOMPARE(ScaleDesignValue(Value, TextHeight), Expected);
}

void TestForm::applicationIconComesInThreeSizes() {
    const QList<QSize> Sizes = QApplication::windowIcon().availableSizes();
    for (const int Size : {16, 32, 48})
        QVERIFY2(Sizes.contains(QSize(Size, Size)), qPrintable(QString::number(Size)));
    QVERIFY(!QApplication::windowIcon().pixmap(48, 48).isNull());
}

KVCONV_WINDOW_TEST_MAIN(TestForm)
#include "test_form.moc"
