// The real file dialogs and boxes, driven the way a user drives them.
#include "MainForm.h"
#include "TestSupport.h"

#include <QComboBox>
#include <QDir>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>

class TestDialogs : public QObject {
    Q_OBJECT
public:
    explicit TestDialogs(TScriptedPrompts&) {}

private slots:
    void init();
    void cleanup();
    void dialogsShowTheirFilterTexts();
    void bareNameInTheSaveDialogGetsKvx();
    void saveDialogAsksBeforeReplacing();
    void openDialogTakesOnlyExistingFiles();
    void allFilesListsNamesWithoutDot();
    void dialogReopensWithLastNameAndFilter();
    void boxesCarryTitleIconAndOneButton_data();
    void boxesCarryTitleIconAndOneButton();

private:
    QString Path(const QString& Name) const { return QDir(Folder->path()).filePath(Name); }
    // Presses the button while the script plays the user; true when the script played out.
    static bool PlayWhileClicking(QPushButton* Button,
                                  const std::vector<TModalScript::TStep>& Steps);

    std::optional<QTemporaryDir> Folder;
    TBoxPrompts Prompts;
    std::unique_ptr<TMainForm> Form;
};

namespace {

QFileDialog* AsFileDialog(QWidget& Top) { return qobject_cast<QFileDialog*>(&Top); }

// The names the dialog lists in its folder; empty until its background listing arrives.
QStringList Listed(QFileDialog& Dialog) {
    auto* Model = Dialog.findChild<QFileSystemModel*>();
    if (Model == nullptr)
        return {};
    const QModelIndex Folder = Model->index(Dialog.directory().absolutePath());
    QStringList Names;
    for (int Row = 0; Row < Model->rowCount(Folder); ++Row)
        Names << Model->fileName(Model->index(Row, 0, Folder));
    return Names;
}

// Ready once the file dialog is up, has the keyboard as it has for a user,
// and lists Name.
std::function<bool(QWidget&)> DialogListing(const QString& Name) {
    return [Name](QWidget& Top) {
        QFileDialog* Dialog = AsFileDialog(Top);
        if (Dialog == nullptr)
            return false;
        if (!Dialog->isActiveWindow()) {
            Dialog->activateWindow();
            return false;
        }
        return Listed(*Dialog).contains(Name);
    };
}

// Types a name into the dialog's name field and confirms it with Return.
std::function<void(QWidget&)> TypeAndConfirm(const QString& Name) {
    return [Name](QWidget& Top) {
        auto* NameEdit = Top.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        QVERIFY(NameEdit != nullptr);
        NameEdit->setFocus();
        QVERIFY(NameEdit->hasFocus());
        NameEdit->selectAll();
        QTest::keyClicks(NameEdit, Name);
        QTest::keyClick(NameEdit, Qt::Key_Return);
    };
}

bool IsMessageBox(QWidget& Top) { return qobject_cast<QMessageBox*>(&Top) != nullptr; }

QComboBox* FilterBox(QWidget& Dialog) {
    return Dialog.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
}

QStringList Entries(QComboBox* Box) {
    QStringList Texts;
    for (int Index = 0; Index < Box->count(); ++Index)
        Texts << Box->itemText(Index);
    return Texts;
}

} // namespace

void TestDialogs::init() {
    Folder.emplace();
    QVERIFY(Folder->isValid());
    for (const char* Name : {"a.kvf", "b.kvf", "noext", "existing.kvx", "notes.txt"})
        QVERIFY(writeBytes(Path(Name), "content of " + std::string(Name)));
    Form = std::make_unique<TMainForm>(Prompts);
    Form->OpenDialog1->Dialog().setDirectory(Folder->path());
    Form->SaveDialog1->Dialog().setDirectory(Folder->path());
    Form->show();
    QVERIFY(QTest::qWaitForWindowExposed(Form.get()));
}

void TestDialogs::cleanup() {
    Form.reset();
    Folder.reset();
}

bool TestDialogs::PlayWhileClicking(QPushButton* Button,
                                    const std::vector<TModalScript::TStep>& Steps) {
    TModalScript Script(Steps);
    // The click returns once the dialog has closed.
    QTest::mouseClick(Button, Qt::LeftButton);
    return Script.Finished() && !Script.TimedOut();
}

void TestDialogs::dialogsShowTheirFilterTexts() {
    QStringList OpenFilters, SaveFilters;
    const auto Read = [](QStringList& Into) {
        return [&Into](QWidget& Top) {
            Into = Entries(FilterBox(Top));
            static_cast<QDialog&>(Top).reject();
        };
    };
    QVERIFY(PlayWhileClicking(Form->Button1, {{DialogListing("a.kvf"), Read(OpenFilters)}}));
    QVERIFY(PlayWhileClicking(Form->Button2, {{DialogListing("existing.kvx"), Read(SaveFilters)}}));
    QCOMPARE(OpenFilters, (QStringList{"Kalvor File (*.kvf)", "Alle Dateien (*.*)"}));
    QCOMPARE(SaveFilters, (QStringList{"Kalvor XML File (*.kvx)", "Alle Dateien (*.*)"}));
    QCOMPARE(Form->OpenDialog1->Dialog().defaultSuffix(), QString());
    QVERIFY(Form->Edit1->text().isEmpty());
    QVERIFY(Form->Edit2->text().isEmpty());
}

void TestDialogs::bareNameInTheSaveDialogGetsKvx() {
    QVERIFY(PlayWhileClicking(Form->Button2,
                              {{DialogListing("existing.kvx"), TypeAndConfirm("report")}}));
    QCOMPARE(Form->Edit2->text(), QDir::toNativeSeparators(Path("report.kvx")));
    QVERIFY(!Form->Button3->isEnabled());
}

void TestDialogs::saveDialogAsksBeforeReplacing() {
    QString Question;
    QVERIFY(PlayWhileClicking(Form->Button2,
                              {{DialogListing("existing.kvx"), TypeAndConfirm("existing")},
                               {IsMessageBox,
                                [&Question](QWidget& Top) {
                                    auto& Box = static_cast<QMessageBox&>(Top);
                                    Question = Box.text();
                                    Box.button(QMessageBox::No)->click();
                                }},
                               {DialogListing("existing.kvx"), TypeAndConfirm("fresh.kvx")}}));
    QVERIFY2(Question.contains("existing.kvx"), qPrintable(Question));
    QCOMPARE(Form->Edit2->text(), QDir::toNativeSeparators(Path("fresh.kvx")));

    // Saying yes takes the existing name; the dialog does not touch the file.
    QVERIFY(PlayWhileClicking(
        Form->Button2, {{DialogListing("existing.kvx"), TypeAndConfirm("existing.kvx")},
                        {IsMessageBox, [](QWidget& Top) {
                             static_cast<QMessageBox&>(Top).button(QMessageBox::Yes)->click();
                         }}}));
    QCOMPARE(Form->Edit2->text(), QDir::toNativeSeparators(Path("existing.kvx")));
    QCOMPARE(readBytes(Path("existing.kvx")), QByteArray("content of existing.kvx"));
}

void TestDialogs::openDialogTakesOnlyExistingFiles() {
    bool Warned = false;
    QVERIFY(
        PlayWhileClicking(Form->Button1, {{DialogListing("a.kvf"), TypeAndConfirm("missing.kvf")},
                                          {IsMessageBox,
                                           [&Warned](QWidget& Top) {
                                               Warned = true;
                                               static_cast<QMessageBox&>(Top).accept();
                                           }},
                                          {DialogListing("a.kvf"), TypeAndConfirm("b.kvf")}}));
    QVERIFY(Warned);
    QCOMPARE(Form->Edit1->text(), QDir::toNativeSeparators(Path("b.kvf")));
}

void TestDialogs::allFilesListsNamesWithoutDot() {
    QStringList KalvorOnly, Everything;
    QVERIFY(PlayWhileClicking(Form->Button1, {{DialogListing("a.kvf"),
                                               [&KalvorOnly](QWidget& Top) {
                                                   KalvorOnly = Listed(*AsFileDialog(Top));
                                                   FilterBox(Top)->setCurrentIndex(1);
                                                   FilterBox(Top)->activated(1);
                                               }},
                                              {DialogListing("noext"), [&Everything](QWidget& Top) {
                                                   Everything = Listed(*AsFileDialog(Top));
                                                   TypeAndConfirm("noext")(Top);
                                               }}}));
    KalvorOnly.sort();
    Everything.sort();
    QCOMPARE(KalvorOnly, (QStringList{"a.kvf", "b.kvf"}));
    QCOMPARE(Everything, (QStringList{"a.kvf", "b.kvf", "existing.kvx", "noext", "notes.txt"}));
    QCOMPARE(Form->Edit1->text(), QDir::toNativeSeparators(Path("noext")));
}

void TestDialogs::dialogReopensWithLastNameAndFilter() {
    QVERIFY(PlayWhileClicking(Form->Button2, {{DialogListing("existing.kvx"), [](QWidget& Top) {
                                                   FilterBox(Top)->setCurrentIndex(1);
                                                   FilterBox(Top)->activated(1);
                                                   TypeAndConfirm("plain.txt")(Top);
                                               }}}));
    QCOMPARE(Form->Edit2->text(), QDir::toNativeSeparators(Path("plain.txt")));

    // What the dialog shows as it opens; Leave then ends the use without confirming.
    struct TShown {
        QString Name, Filter, Folder;
    };
    const auto Reopen = [this](std::function<void(QWidget&)> Leave) {
        TShown Shown;
        const bool Played = PlayWhileClicking(
            Form->Button2, {{DialogListing("notes.txt"), [&Shown, Leave](QWidget& Top) {
                                 Shown = {Top.findChild<QLineEdit*>("fileNameEdit")->text(),
                                          FilterBox(Top)->currentText(),
                                          AsFileDialog(Top)->directory().absolutePath()};
                                 Leave(Top);
                             }}});
        return Played ? std::optional<TShown>(Shown) : std::nullopt;
    };
    const TShown Confirmed{"plain.txt", "Alle Dateien (*.*)", QDir(Folder->path()).absolutePath()};
    const auto Same = [](const TShown& A, const TShown& B) {
        return A.Name == B.Name && A.Filter == B.Filter && A.Folder == B.Folder;
    };

    // This use changes filter and name, then is cancelled: the next one does not keep them.
    const std::optional<TShown> Second = Reopen([](QWidget& Top) {
        FilterBox(Top)->setCurrentIndex(0);
        FilterBox(Top)->activated(0);
        Top.findChild<QLineEdit*>("fileNameEdit")->setText("other");
        static_cast<QDialog&>(Top).reject();
    });
    QVERIFY(Second);
    QVERIFY2(Same(*Second, Confirmed), qPrintable(Second->Name + " " + Second->Filter));
    const std::optional<TShown> Third =
        Reopen([](QWidget& Top) { static_cast<QDialog&>(Top).reject(); });
    QVERIFY(Third);
    QVERIFY2(Same(*Third, Confirmed), qPrintable(Third->Name + " " + Third->Filter));
    QCOMPARE(Form->Edit2->text(), QDir::toNativeSeparators(Path("plain.txt")));
}

void TestDialogs::boxesCarryTitleIconAndOneButton_data() {
    QTest::addColumn<bool>("Error");
    QTest::addColumn<int>("Key");
    QTest::newRow("message box, closed by Return") << false << int(Qt::Key_Return);
    QTest::newRow("message box, closed by Escape") << false << int(Qt::Key_Escape);
    QTest::newRow("error box, closed by Return") << true << int(Qt::Key_Return);
}

void TestDialogs::boxesCarryTitleIconAndOneButton() {
    QFETCH(bool, Error);
    QFETCH(int, Key);
    QString Title, Text;
    QMessageBox::Icon Icon = QMessageBox::Question;
    int Buttons = 0;
    QString ButtonText;
    const QString Message = QStringLiteral("Datei <b>x</b> & \"y\"");
    TModalScript Script({{IsMessageBox, [&](QWidget& Top) {
                              auto& Box = static_cast<QMessageBox&>(Top);
                              Title = Box.windowTitle();
                              Text = Box.text();
                              Icon = Box.icon();
                              Buttons = int(Box.buttons().size());
                              ButtonText = Box.buttons().value(0)->text();
                              QTest::keyClick(&Box, Qt::Key(Key));
                          }}});
    if (Error)
        Prompts.ShowError(Message);
    else
        Prompts.ShowMessage(Message);
    QVERIFY(Script.Finished() && !Script.TimedOut());
    QCOMPARE(Title, QStringLiteral("Kalvor Converter"));
    QCOMPARE(Text, Message);
    QCOMPARE(Icon, Error ? QMessageBox::Critical : QMessageBox::NoIcon);
    QCOMPARE(Buttons, 1);
    QCOMPARE(ButtonText.remove('&'), QStringLiteral("OK"));
}

KVCONV_WINDOW_TEST_MAIN(TestDialogs)
#include "test_dialogs.moc"
