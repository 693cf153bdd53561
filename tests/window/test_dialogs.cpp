// The real file dialogs and boxes, driven the way a user drives them.
#include "MainForm.h"
#include "SourceBuilder.h"
#include "TestSupport.h"
#include "kvconv/DocumentFormats.h"

#include <QClipboard>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileSystemModel>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeView>
#include <QWindow>

// Plays a user against the file dialogs and message boxes of a real main form and checks what the
// form's fields, the files on disk and the boxes show afterwards. A test describes the user as
// steps, each a condition on a top-level window paired with an action, and hands them to a
// ModalScript before it triggers the dialog, because the triggering call blocks until that dialog
// has closed. What the actions see goes into captured locals, which are compared once the call has
// returned. init() gives every test function and data row its own folder of sample files and its
// own form, and cleanup() takes them down in reverse; the prompts object is the one member that
// stays across tests.
class TestDialogs : public QObject {
    Q_OBJECT
public:
    // The argument is ignored: the form under test is built on m_prompts, so that real QMessageBox
    // windows come up for the scripts to answer.
    explicit TestDialogs(ScriptedPrompts&) {}

private slots:
    // Qt Test calls init() before and cleanup() after each test function, and once per row for a
    // function with data, so no row sees the files or the dialog state of the row before.
    void init();
    void cleanup();
    void dialogsShowTheirFilterTexts();
    void bareNameInTheSaveDialogGetsKvx();
    void saveDialogAsksBeforeReplacing();
    void openDialogTakesOnlyExistingFiles();
    void allFilesListsNamesWithoutDot();
    void dialogReopensWithLastNameAndFilter();
    void keyboardKeepsWorkingAfterACompletedName();
    void qtsOwnTextsAreGerman();
    void handedOverFilesOpenTheirDialogs();
    void targetDialogProposesTheSourcesNameUntilOneIsConfirmed();
    void chosenFilterGivesTheNameItsExtension();
    // Qt Test pairs a function with its table through the _data suffix; renaming one without the
    // other leaves QFETCH without its columns.
    void aDotIsNoExtension_data();
    void aDotIsNoExtension();
    void fileListDetailsAreGermanAndUncut();
    void writtenBoxOffersToOpenTheFolder_data();
    void writtenBoxOffersToOpenTheFolder();
    void writtenBoxOpensTheCheckReportAsACopyableList();
    void boxesCarryTitleIconAndOneButton_data();
    void boxesCarryTitleIconAndOneButton();

private:
    // Gives the path with forward slashes, so comparisons with the form's edits go through
    // QDir::toNativeSeparators. It dereferences m_folder and is therefore valid just between
    // init() and cleanup().
    QString path(const QString& name) const { return QDir(m_folder->path()).filePath(name); }
    // Presses the button while the script plays the user; true when the script played out.
    static bool playWhileClicking(QPushButton* button, const std::vector<ModalScript::Step>& steps);

    // Optional, so that init() can create a new directory per test and cleanup() can delete it:
    // QTemporaryDir removes its directory when it is destroyed.
    std::optional<QTemporaryDir> m_folder;
    // Declared before m_form, which is constructed with it. Members are destroyed in reverse
    // order, so the prompts outlive the form even if cleanup() has not run.
    BoxPrompts m_prompts;
    std::unique_ptr<MainForm> m_form;
    // Built from the current form and replaced along with it; its widget pointers are of no use
    // once m_form has been reset.
    std::optional<FormControls> m_controls;
};

namespace {

// Null for a window that is no file dialog, which is how dialogListing passes over message boxes
// and the form itself.
QFileDialog* asFileDialog(QWidget& top) { return qobject_cast<QFileDialog*>(&top); }

// The names the dialog lists in its folder; empty until its background listing arrives.
QStringList listed(QFileDialog& dialog) {
    // The file system model is a child of Qt's own file dialog widget. A dialog of the platform
    // would have no such child, and the list would stay empty.
    auto* model = dialog.findChild<QFileSystemModel*>();
    if (model == nullptr)
        return {};
    // The rows under this index are those the dialog offers, so a name hidden by the chosen filter
    // is missing here too. Their order is not fixed, which is why the test comparing whole lists
    // sorts them first.
    const QModelIndex folderIndex = model->index(dialog.directory().absolutePath());
    QStringList names;
    for (int row = 0; row < model->rowCount(folderIndex); ++row)
        names << model->fileName(model->index(row, 0, folderIndex));
    return names;
}

// Ready once the file dialog is up, has the keyboard as it has for a user,
// and lists Name.
std::function<bool(QWidget&)> dialogListing(const QString& name) {
    // The name is captured by value because the condition runs long after this function has
    // returned, while the dialog is open.
    return [name](QWidget& top) {
        QFileDialog* dialog = asFileDialog(top);
        if (dialog == nullptr)
            return false;
        // Asks for activation and reports "not ready", so that a later check finds the window
        // active. Without this, setFocus() in typeAndConfirm would not give the name field the
        // keyboard focus and its hasFocus() check would fail.
        if (!dialog->isActiveWindow()) {
            dialog->activateWindow();
            return false;
        }
        // Waiting for a name also proves which filter is in force: "notes.txt" turns up under
        // "Alle Dateien" but never under "Kalvor File (*.kvf)".
        return listed(*dialog).contains(name);
    };
}

// Types a name into the dialog's name field and confirms it with Return.
std::function<void(QWidget&)> typeAndConfirm(const QString& name) {
    return [name](QWidget& top) {
        // "fileNameEdit" is the object name Qt's dialog gives its name field. A failing QVERIFY in
        // here marks the test as failed but leaves just this action, not the test function.
        auto* nameEdit = top.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        QVERIFY(nameEdit != nullptr);
        nameEdit->setFocus();
        QVERIFY(nameEdit->hasFocus());
        // Typing replaces the selection, so a name the dialog already proposes does not end up in
        // front of or behind the new one.
        nameEdit->selectAll();
        // Real key events instead of setText(), so the dialog handles the name as user input.
        // Return goes straight to the edit, whether or not a completion list is open;
        // pressInFocusWindow covers the other route.
        QTest::keyClicks(nameEdit, name);
        QTest::keyClick(nameEdit, Qt::Key_Return);
    };
}

// Keys as the window system delivers them: to the window that has the keyboard, where an
// open popup list takes them before any widget.
void pressInFocusWindow(Qt::Key key) {
    // The QWindow overload of keyClick sends the key through Qt's window system layer, so focus
    // and popup handling apply. Sending it to a widget would bypass both and hide a keyboard that
    // no longer works.
    QWindow* window = QGuiApplication::focusWindow();
    QVERIFY2(window != nullptr, "no window has the keyboard");
    QTest::keyClick(window, key);
}

// The focus window is looked up again for every letter, because a letter can open the completion
// list and move the keyboard. Letters are sent as Latin-1, so text beyond that range cannot be
// typed this way.
void typeIntoFocusWindow(const QString& text) {
    for (const QChar letter : text) {
        QWindow* window = QGuiApplication::focusWindow();
        QVERIFY2(window != nullptr, "no window has the keyboard");
        QTest::keyClick(window, letter.toLatin1());
    }
}

// Steps guarded by this condition may static_cast the window to QMessageBox. It does not tell one
// box from another, so the order of the steps decides which box is meant.
bool isMessageBox(QWidget& top) { return qobject_cast<QMessageBox*>(&top) != nullptr; }

// "fileTypeCombo" is the object name Qt's dialog gives its filter list. An entry's index there
// equals its position in the filter list handed to the dialog.
QComboBox* filterBox(QWidget& dialog) {
    return dialog.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
}

// Keeps the order of the list, because the filter test compares positions as well as texts.
QStringList entries(QComboBox* box) {
    QStringList texts;
    for (int index = 0; index < box->count(); ++index)
        texts << box->itemText(index);
    return texts;
}

} // namespace

void TestDialogs::init() {
    // Comes first: path(), the sample files and the start folder of both dialogs depend on it.
    m_folder.emplace();
    QVERIFY(m_folder->isValid());
    // A mix that tells the filters apart: two names for the source filter, one for the target
    // filter, and two, one of them without a dot, that just "Alle Dateien" lists. Each file's
    // content names the file, so a test can prove that a file was left untouched.
    for (const char* name : {"a.kvf", "b.kvf", "noext", "existing.kvx", "notes.txt"})
        QVERIFY(writeBytes(path(name), "content of " + std::string(name)));
    m_form = std::make_unique<MainForm>(m_prompts);
    m_controls.emplace(*m_form);
    // Both dialogs start in the temporary folder; otherwise they would list the working directory
    // and the conditions waiting for sample files would not come true.
    m_form->sourceDialog().dialog().setDirectory(m_folder->path());
    m_form->targetDialog().dialog().setDirectory(m_folder->path());
    m_form->show();
    // Mouse clicks and activation need a window that is on screen, so no test begins before the
    // form is exposed.
    QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
}

// The order matters: the controls point into the form, and the form's dialogs look into the
// folder, so the folder is deleted last.
void TestDialogs::cleanup() {
    m_controls.reset();
    m_form.reset();
    m_folder.reset();
}

bool TestDialogs::playWhileClicking(QPushButton* button,
                                    const std::vector<ModalScript::Step>& steps) {
    // Must exist before the click, since mouseClick does not return while the dialog is open and
    // nothing after it could drive the dialog.
    ModalScript script(steps);
    // The click returns once the dialog has closed.
    QTest::mouseClick(button, Qt::LeftButton);
    // Both are asked: a dialog that closes before the last step leaves the script unfinished, and
    // one that never meets a condition runs into the time limit.
    return script.finished() && !script.timedOut();
}

// Opens each dialog once, reads its filter list and cancels. The save dialog's list is compared
// with the engine's format table instead of a copied one, so a new format needs no change here.
void TestDialogs::dialogsShowTheirFilterTexts() {
    QStringList openFilters, saveFilters;
    const auto read = [](QStringList& into) {
        // Captures the caller's list by reference; that is sound because playWhileClicking returns
        // before the list goes out of scope.
        return [&into](QWidget& top) {
            into = entries(filterBox(top));
            static_cast<QDialog&>(top).reject();
        };
    };
    QVERIFY(playWhileClicking(m_controls->browseSourceButton,
                              {{dialogListing("a.kvf"), read(openFilters)}}));
    QVERIFY(playWhileClicking(m_controls->browseTargetButton,
                              {{dialogListing("existing.kvx"), read(saveFilters)}}));
    QCOMPARE(openFilters, (QStringList{"Kalvor File (*.kvf)", "Alle Dateien (*.*)"}));
    // Every format of the engine's table, in its order, the .kvx document first.
    QStringList formatFilters;
    // The filter text is passed with its length, as a view's data need not end in a null
    // character.
    for (const kvconv::DocumentFormat& format : kvconv::documentFormats())
        formatFilters << QString::fromUtf8(format.dialogFilter.data(),
                                           static_cast<qsizetype>(format.dialogFilter.size()));
    QCOMPARE(saveFilters, formatFilters + QStringList{"Alle Dateien (*.*)"});
    QCOMPARE(saveFilters.first(), QStringLiteral("Kalvor XML File (*.kvx)"));
    QVERIFY(saveFilters.contains(QStringLiteral("CSV-Tabelle (*.csv)")));
    // The source dialog must not complete names; with a default suffix, typing "noext" would look
    // for a different file.
    QCOMPARE(m_form->sourceDialog().dialog().defaultSuffix(), QString());
    // Both dialogs were cancelled, so neither may have left anything in the form.
    QVERIFY(m_controls->sourceEdit->text().isEmpty());
    QVERIFY(m_controls->targetEdit->text().isEmpty());
}

// Typing "report" while the Kalvor XML filter is chosen yields "report.kvx" in the target field.
void TestDialogs::bareNameInTheSaveDialogGetsKvx() {
    QVERIFY(playWhileClicking(m_controls->browseTargetButton,
                              {{dialogListing("existing.kvx"), typeAndConfirm("report")}}));
    QCOMPARE(m_controls->targetEdit->text(), QDir::toNativeSeparators(path("report.kvx")));
    // A target alone is not enough to convert; no source has been taken yet.
    QVERIFY(!m_controls->convertButton->isEnabled());
}

// The first run answers "Nein" and must land in the still open dialog, where another name can be
// given; the second answers "Ja". Both go through the same box but differ in what reaches the
// target field.
void TestDialogs::saveDialogAsksBeforeReplacing() {
    QString question;
    // Typed without extension on purpose: "existing" is no file, "existing.kvx" is. That the
    // question appears and names "existing.kvx" shows that the name is completed before the check
    // for an existing file.
    QVERIFY(playWhileClicking(m_controls->browseTargetButton,
                              {{dialogListing("existing.kvx"), typeAndConfirm("existing")},
                               {isMessageBox,
                                [&question](QWidget& top) {
                                    auto& box = static_cast<QMessageBox&>(top);
                                    question = box.text();
                                    box.button(QMessageBox::No)->click();
                                }},
                               {dialogListing("existing.kvx"), typeAndConfirm("fresh.kvx")}}));
    QVERIFY2(question.contains("existing.kvx"), qPrintable(question));
    QCOMPARE(m_controls->targetEdit->text(), QDir::toNativeSeparators(path("fresh.kvx")));

    // Saying yes takes the existing name; the dialog does not touch the file.
    QVERIFY(
        playWhileClicking(m_controls->browseTargetButton,
                          {{dialogListing("existing.kvx"), typeAndConfirm("existing.kvx")},
                           {isMessageBox, [](QWidget& top) {
                                static_cast<QMessageBox&>(top).button(QMessageBox::Yes)->click();
                            }}}));
    QCOMPARE(m_controls->targetEdit->text(), QDir::toNativeSeparators(path("existing.kvx")));
    QCOMPARE(readBytes(path("existing.kvx")), QByteArray("content of existing.kvx"));
}

// A name that does not exist brings up a box, and closing it leads back to the same dialog, so the
// third step can still choose "b.kvf". The flag shows that the box really appeared.
void TestDialogs::openDialogTakesOnlyExistingFiles() {
    bool warned = false;
    QVERIFY(playWhileClicking(m_controls->browseSourceButton,
                              {{dialogListing("a.kvf"), typeAndConfirm("missing.kvf")},
                               {isMessageBox,
                                [&warned](QWidget& top) {
                                    warned = true;
                                    static_cast<QMessageBox&>(top).accept();
                                }},
                               {dialogListing("a.kvf"), typeAndConfirm("b.kvf")}}));
    QVERIFY(warned);
    QCOMPARE(m_controls->sourceEdit->text(), QDir::toNativeSeparators(path("b.kvf")));
}

void TestDialogs::allFilesListsNamesWithoutDot() {
    QStringList kalvorOnly, everything;
    QVERIFY(playWhileClicking(m_controls->browseSourceButton,
                              {{dialogListing("a.kvf"),
                                [&kalvorOnly](QWidget& top) {
                                    kalvorOnly = listed(*asFileDialog(top));
                                    // Index 1 is "Alle Dateien (*.*)". Setting the index from code
                                    // does not emit activated(), the signal a user's choice sends,
                                    // so it is emitted by hand; otherwise the dialog would keep
                                    // listing by the old filter.
                                    filterBox(top)->setCurrentIndex(1);
                                    filterBox(top)->activated(1);
                                }},
                               {dialogListing("noext"), [&everything](QWidget& top) {
                                    everything = listed(*asFileDialog(top));
                                    typeAndConfirm("noext")(top);
                                }}}));
    kalvorOnly.sort();
    everything.sort();
    QCOMPARE(kalvorOnly, (QStringList{"a.kvf", "b.kvf"}));
    QCOMPARE(everything, (QStringList{"a.kvf", "b.kvf", "existing.kvx", "noext", "notes.txt"}));
    QCOMPARE(m_controls->sourceEdit->text(), QDir::toNativeSeparators(path("noext")));
}

// Confirms "plain.txt" under "Alle Dateien", then opens the dialog twice more. What a confirmed
// use leaves must come back, and what a cancelled use changed must not.
void TestDialogs::dialogReopensWithLastNameAndFilter() {
    QVERIFY(playWhileClicking(m_controls->browseTargetButton,
                              {{dialogListing("existing.kvx"), [](QWidget& top) {
                                    // "Alle Dateien" is the last entry, after all formats, so its
                                    // index follows from the count and stays right when a format
                                    // is added.
                                    const int allFiles = filterBox(top)->count() - 1;
                                    filterBox(top)->setCurrentIndex(allFiles);
                                    filterBox(top)->activated(allFiles);
                                    typeAndConfirm("plain.txt")(top);
                                }}}));
    QCOMPARE(m_controls->targetEdit->text(), QDir::toNativeSeparators(path("plain.txt")));

    // What the dialog shows as it opens; Leave then ends the use without confirming.
    struct Shown {
        QString name, filter, folder;
    };
    // Reads the dialog's state first and calls leave afterwards, so the result is the state at
    // opening. It waits for "notes.txt", which already requires the "Alle Dateien" filter to be
    // back. The result is empty when the script did not play out.
    const auto reopen = [this](std::function<void(QWidget&)> leave) {
        Shown shown;
        const bool played =
            playWhileClicking(m_controls->browseTargetButton,
                              {{dialogListing("notes.txt"), [&shown, leave](QWidget& top) {
                                    shown = {top.findChild<QLineEdit*>("fileNameEdit")->text(),
                                             filterBox(top)->currentText(),
                                             asFileDialog(top)->directory().absolutePath()};
                                    leave(top);
                                }}});
        return played ? std::optional<Shown>(shown) : std::nullopt;
    };
    const Shown confirmed{"plain.txt", "Alle Dateien (*.*)", QDir(m_folder->path()).absolutePath()};
    const auto same = [](const Shown& left, const Shown& right) {
        return left.name == right.name && left.filter == right.filter &&
               left.folder == right.folder;
    };

    // This use changes filter and name, then is cancelled: the next one does not keep them.
    const std::optional<Shown> second = reopen([](QWidget& top) {
        filterBox(top)->setCurrentIndex(0);
        filterBox(top)->activated(0);
        top.findChild<QLineEdit*>("fileNameEdit")->setText("other");
        static_cast<QDialog&>(top).reject();
    });
    QVERIFY(second);
    QVERIFY2(same(*second, confirmed), qPrintable(second->name + " " + second->filter));
    const std::optional<Shown> third =
        reopen([](QWidget& top) { static_cast<QDialog&>(top).reject(); });
    QVERIFY(third);
    QVERIFY2(same(*third, confirmed), qPrintable(third->name + " " + third->filter));
    QCOMPARE(m_controls->targetEdit->text(), QDir::toNativeSeparators(path("plain.txt")));
}

// Goes from opening the source dialog to cancelling the target dialog with keys alone, sent to
// whichever window has the keyboard. It would fail if the completion list kept the keyboard after
// its name was accepted.
void TestDialogs::keyboardKeepsWorkingAfterACompletedName() {
    m_form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
    // The walk depends on this start: Space presses the focused button, and the Tab order further
    // down is counted from it.
    QCOMPARE(QApplication::focusWidget(), m_controls->browseSourceButton);
    bool listShown = false;
    // Space opens the source dialog; there the name is typed until the completion list shows
    // it, and Return, pressed while the list is up, confirms it.
    ModalScript script(
        {{dialogListing("a.kvf"), [](QWidget&) { typeIntoFocusWindow(QStringLiteral("a.kvf")); }},
         {[](QWidget&) {
              QWidget* list = QApplication::activePopupWidget();
              return list != nullptr && list->isVisible();
          },
          [&listShown](QWidget&) {
              listShown = true;
              // Goes to the window with the keyboard while the list is open, so the list gets
              // Return first. This one key has to accept the name and close the dialog, as the
              // script has no further step.
              pressInFocusWindow(Qt::Key_Return);
          }}});
    // Blocks like a click: the key opens the dialog, and the call returns after the dialog has
    // closed.
    pressInFocusWindow(Qt::Key_Space);
    QVERIFY(script.finished() && !script.timedOut());
    QVERIFY(listShown);
    QCOMPARE(m_controls->sourceEdit->text(), QDir::toNativeSeparators(path("a.kvf")));
    // A popup left behind would swallow the Tab keys that follow.
    QCOMPARE(QApplication::activePopupWidget(), nullptr);

    // Tab walks on to "Durchsuchen..." of the target, and Space there opens its dialog.
    QCOMPARE(QGuiApplication::focusWindow(), m_form->windowHandle());
    // Focus is checked after every Tab, so a failure names the stop where the walk went wrong
    // instead of showing up later as a dialog that never opened.
    for (QWidget* next : std::initializer_list<QWidget*>{
             m_controls->sourceEdit, m_controls->targetEdit, m_controls->browseTargetButton}) {
        pressInFocusWindow(Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), next);
    }
    bool targetDialogShown = false;
    ModalScript cancel({{dialogListing("existing.kvx"), [&targetDialogShown](QWidget&) {
                             targetDialogShown = true;
                             pressInFocusWindow(Qt::Key_Escape);
                         }}});
    pressInFocusWindow(Qt::Key_Space);
    QVERIFY(cancel.finished() && !cancel.timedOut());
    QVERIFY(targetDialogShown);
    QCOMPARE(QGuiApplication::focusWindow(), m_form->windowHandle());
}

// Collects each text under a key such as "open cancel" while the dialogs and boxes are up, then
// compares the whole map at the end. The actions just note and answer, so a wrong text does not
// leave a dialog open.
void TestDialogs::qtsOwnTextsAreGerman() {
    // What a user reads, by where it stands; mnemonic marks removed.
    QMap<QString, QString> seen;
    // Takes the text by value because remove() changes the string in place; "&Ja" is noted as
    // "Ja".
    const auto note = [&seen](const QString& where, QString text) {
        seen[where] = text.remove('&');
    };
    const auto readDialog = [&note](const QString& which) {
        return [&note, which](QWidget& top) {
            note(which + " title", top.windowTitle());
            note(which + " folder label",
                 top.findChild<QLabel*>(QStringLiteral("lookInLabel"))->text());
            note(which + " cancel",
                 top.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel)->text());
        };
    };
    // button() gives null for a button the box does not have, so a box without "Ja" and "Nein"
    // adds no such keys. That is why "missing" stands alone in the expected map, while "replace"
    // has two companions.
    const auto readBox = [&note](const QString& which, QMessageBox::StandardButton answer) {
        return [&note, which, answer](QWidget& top) {
            auto& box = static_cast<QMessageBox&>(top);
            note(which, box.text());
            if (QAbstractButton* yes = box.button(QMessageBox::Yes))
                note(which + " yes", yes->text());
            if (QAbstractButton* no = box.button(QMessageBox::No))
                note(which + " no", no->text());
            box.button(answer)->click();
        };
    };
    QVERIFY(playWhileClicking(
        m_controls->browseSourceButton,
        {{dialogListing("a.kvf"),
          [&](QWidget& top) {
              readDialog("open")(top);
              typeAndConfirm("missing.kvf")(top);
          }},
         {isMessageBox, readBox("missing", QMessageBox::Ok)},
         {dialogListing("a.kvf"), [](QWidget& top) { static_cast<QDialog&>(top).reject(); }}}));
    // After "Nein" the save dialog is open again, so a third step has to cancel it before the
    // click can return.
    QVERIFY(playWhileClicking(m_controls->browseTargetButton,
                              {{dialogListing("existing.kvx"),
                                [&](QWidget& top) {
                                    readDialog("save")(top);
                                    typeAndConfirm("existing.kvx")(top);
                                }},
                               {isMessageBox, readBox("replace", QMessageBox::No)},
                               {dialogListing("existing.kvx"),
                                [](QWidget& top) { static_cast<QDialog&>(top).reject(); }}}));
    // A target handed over from outside the dialog (dropped) meets the same question, and
    // "Nein" leaves the target as it was.
    {
        // No click is involved: takeTarget() itself shows the question and blocks, so the script
        // is built right before the call. Its false result says that the target was refused.
        ModalScript script({{isMessageBox, readBox("dropped", QMessageBox::No)}});
        QVERIFY(!m_form->takeTarget(path("existing.kvx")));
        QVERIFY(script.finished() && !script.timedOut());
        QVERIFY(m_controls->targetEdit->text().isEmpty());
        QVERIFY(m_form->targetDialog().fileName().isEmpty());
    }
    // A read-only edit offers copying and selecting; the shortcut follows a tab.
    const std::unique_ptr<QMenu> menu(m_controls->sourceEdit->createStandardContextMenu());
    QStringList menuTexts;
    for (QAction* action : menu->actions()) {
        if (!action->isSeparator())
            menuTexts << action->text().remove('&').section('\t', 0, 0);
    }
    note("edit menu", menuTexts.join(" | "));

    const QMap<QString, QString> expected{
        {"open title", "\u00d6ffnen"},
        {"open folder label", "Suchen in:"},
        {"open cancel", "Abbrechen"},
        {"missing", "missing.kvf\nDie Datei konnte nicht gefunden werden.\nStellen Sie sicher, "
                    "dass der Dateiname richtig ist."},
        {"save title", "Speichern unter"},
        {"save folder label", "Suchen in:"},
        {"save cancel", "Abbrechen"},
        {"replace", "Die Datei existing.kvx existiert bereits.\nSoll sie \u00fcberschrieben "
                    "werden?"},
        {"replace yes", "Ja"},
        {"replace no", "Nein"},
        {"dropped", "Die Datei existing.kvx existiert bereits.\nSoll sie \u00fcberschrieben "
                    "werden?"},
        {"dropped yes", "Ja"},
        {"dropped no", "Nein"},
        {"edit menu", "Kopieren | Alles ausw\u00e4hlen"},
    };
    // QMap keeps its keys sorted, so the two lists can be compared directly. This catches texts
    // that were never seen and texts nobody expected, which the loop over the expected values
    // alone would miss.
    QCOMPARE(seen.keys(), expected.keys());
    for (auto it = expected.cbegin(); it != expected.cend(); ++it)
        QCOMPARE(seen.value(it.key()), it.value());
}

namespace {

// What a file dialog shows: the name field, the filter, the folder.
struct Shown {
    QString name, filter, folder;
    bool operator==(const Shown&) const = default;
};

// The folder is an absolute path with forward slashes; expected values are built with
// absolutePath() as well, so that both sides have the same form.
Shown shownBy(QWidget& top) {
    return {top.findChild<QLineEdit*>("fileNameEdit")->text(), filterBox(top)->currentText(),
            asFileDialog(top)->directory().absolutePath()};
}

} // namespace

// Files given to the form from outside must show in the dialogs as if chosen there. The target
// lies in a second folder, so a dialog that merely stayed in its start folder would be noticed.
void TestDialogs::handedOverFilesOpenTheirDialogs() {
    QTemporaryDir other;
    QVERIFY(other.isValid());
    const QString target = QDir(other.path()).filePath("out.kvx");
    // The file must exist before takeTarget(), or no question would come up and the script would
    // remain unfinished.
    QVERIFY(writeBytes(target, "old"));
    QVERIFY(m_form->takeSource(path("notes.txt")));
    {
        // An existing target is taken only once the save dialog's question has been answered.
        ModalScript yes({{isMessageBox, [](QWidget& top) {
                              static_cast<QMessageBox&>(top).button(QMessageBox::Yes)->click();
                          }}});
        QVERIFY(m_form->takeTarget(target));
        QVERIFY(yes.finished() && !yes.timedOut());
    }
    Shown source, targetShown;
    QVERIFY(playWhileClicking(m_controls->browseSourceButton,
                              {{dialogListing("notes.txt"), [&source](QWidget& top) {
                                    source = shownBy(top);
                                    static_cast<QDialog&>(top).reject();
                                }}}));
    QVERIFY(playWhileClicking(m_controls->browseTargetButton,
                              {{dialogListing("out.kvx"), [&targetShown](QWidget& top) {
                                    targetShown = shownBy(top);
                                    static_cast<QDialog&>(top).reject();
                                }}}));
    // A name the Kalvor filter would hide comes with the filter that lists it.
    QCOMPARE(source,
             (Shown{"notes.txt", "Alle Dateien (*.*)", QDir(m_folder->path()).absolutePath()}));
    QCOMPARE(targetShown,
             (Shown{"out.kvx", "Kalvor XML File (*.kvx)", QDir(other.path()).absolutePath()}));
    // Source and target are both set, although neither dialog was confirmed: the two takes alone
    // make the form ready.
    QVERIFY(m_controls->convertButton->isEnabled());
}

// Opens the target dialog three times. The first two must propose "Stunden.kvx" beside the source;
// after "eigen" has been confirmed, the third must show "eigen.kvx" although the source has
// changed to "a.kvf" in another folder.
void TestDialogs::targetDialogProposesTheSourcesNameUntilOneIsConfirmed() {
    QTemporaryDir sourceFolder;
    QVERIFY(sourceFolder.isValid());
    QVERIFY(writeBytes(QDir(sourceFolder.path()).filePath("Stunden.kvf"), "x"));
    // The target dialog lists Kalvor XML files; one to wait for.
    QVERIFY(writeBytes(QDir(sourceFolder.path()).filePath("older.kvx"), "x"));
    QVERIFY(m_form->takeSource(QDir(sourceFolder.path()).filePath("Stunden.kvf")));
    const QString beside = QDir(sourceFolder.path()).absolutePath();
    std::vector<Shown> opened;
    // Notes the dialog's state before the given action changes or closes it, so the second entry
    // holds the proposal and not the typed "eigen".
    const auto look = [&opened](std::function<void(QWidget&)> then) {
        return [&opened, then](QWidget& top) {
            opened.push_back(shownBy(top));
            then(top);
        };
    };
    const auto cancel = [](QWidget& top) { static_cast<QDialog&>(top).reject(); };
    // Proposed, cancelled: proposed again; then a name of the user's own is kept.
    QVERIFY(playWhileClicking(m_controls->browseTargetButton,
                              {{dialogListing("older.kvx"), look(cancel)}}));
    QVERIFY(playWhileClicking(m_controls->browseTargetButton,
                              {{dialogListing("older.kvx"), look(typeAndConfirm("eigen"))}}));
    QCOMPARE(m_controls->targetEdit->text(),
             QDir::toNativeSeparators(QDir(sourceFolder.path()).filePath("eigen.kvx")));
    QVERIFY(m_form->takeSource(path("a.kvf")));
    QVERIFY(playWhileClicking(m_controls->browseTargetButton,
                              {{dialogListing("older.kvx"), look(cancel)}}));
    const QString kvx = "Kalvor XML File (*.kvx)";
    QCOMPARE(opened, (std::vector<Shown>{{"Stunden.kvx", kvx, beside},
                                         {"Stunden.kvx", kvx, beside},
                                         {"eigen.kvx", kvx, beside}}));
}

namespace {

// The save dialog lists the formats in table order, so the distance of an entry from the start of
// the table is its filter index. The name has to be one in the table.
int filterIndexOf(const char* formatName) {
    return int(kvconv::findDocumentFormat(formatName) - kvconv::documentFormats().data());
}

// Chooses the filter entry as a user does, from the list.
void chooseFilter(QWidget& dialog, int index) {
    QComboBox* box = filterBox(dialog);
    // setCurrentIndex() moves the selection without the signals of a user's choice. Both of them,
    // with the index and with the text, are sent by hand, so that a listener to either one hears
    // of the change.
    box->setCurrentIndex(index);
    box->activated(index);
    box->textActivated(box->itemText(index));
}

} // namespace

// Covers both directions between filter and name: choosing an entry sets the extension of the
// name, and typing a known extension sets the format even against the chosen entry.
void TestDialogs::chosenFilterGivesTheNameItsExtension() {
    QVERIFY(m_form->takeSource(path("a.kvf")));
    // The CSV entry lists it, to wait for.
    QVERIFY(writeBytes(path("older.csv"), "x"));
    const int csv = filterIndexOf("csv");
    const int json = filterIndexOf("json");
    // The proposal follows the chosen entry, and a bare name gets that entry's extension.
    QString proposed;
    QVERIFY(playWhileClicking(m_controls->browseTargetButton,
                              {{dialogListing("existing.kvx"), [&](QWidget& top) {
                                    // With source "a.kvf" the proposal becomes "a.json" here. It
                                    // is read before the switch to CSV, which would change it
                                    // again.
                                    chooseFilter(top, json);
                                    proposed = top.findChild<QLineEdit*>("fileNameEdit")->text();
                                    chooseFilter(top, csv);
                                    typeAndConfirm("stunden")(top);
                                }}}));
    QCOMPARE(proposed, QStringLiteral("a.json"));
    QCOMPARE(m_controls->targetEdit->text(), QDir::toNativeSeparators(path("stunden.csv")));
    QCOMPARE(targetFormat(m_form->targetDialog()).name, std::string_view("csv"));
    // It opens again with that entry; a name of another format's extension is that format.
    QString filterShown;
    // Waits for "older.csv", which the list shows just when the CSV entry is back in force. Typing
    // "stunden.xml" then has to give the XML format in spite of that entry.
    QVERIFY(playWhileClicking(m_controls->browseTargetButton,
                              {{dialogListing("older.csv"), [&](QWidget& top) {
                                    filterShown = filterBox(top)->currentText();
                                    typeAndConfirm("stunden.xml")(top);
                                }}}));
    QCOMPARE(filterShown, QStringLiteral("CSV-Tabelle (*.csv)"));
    QCOMPARE(m_controls->targetEdit->text(), QDir::toNativeSeparators(path("stunden.xml")));
    QCOMPARE(targetFormat(m_form->targetDialog()).name, std::string_view("xml"));
}

void TestDialogs::aDotIsNoExtension_data() {
    // The rows fall into two groups: where "confirmed" is longer than "typed", the ending did not
    // count as an extension; where they are equal, it did or the file already existed.
    QTest::addColumn<QString>("filter"); // a format's name, or "all" for "Alle Dateien"
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("confirmed");
    // The part after the last dot is "03", which is no extension, so ".csv" is added behind it
    // instead of replacing it.
    QTest::newRow("a date in the name, CSV") << "csv"
                                             << "Zeiten 2024.03"
                                             << "Zeiten 2024.03.csv";
    QTest::newRow("a version in the name, workbook") << "xlsx"
                                                     << "Stunden v1.2"
                                                     << "Stunden v1.2.xlsx";
    QTest::newRow("a date in the name, all files") << "all"
                                                   << "Zeiten 2024.03"
                                                   << "Zeiten 2024.03.kvx";
    QTest::newRow("another format's extension") << "csv"
                                                << "Zeiten.json"
                                                << "Zeiten.json";
    QTest::newRow("an extension in capitals") << "csv"
                                              << "Zeiten.CSV"
                                              << "Zeiten.CSV";
    QTest::newRow("an extension the system knows") << "csv"
                                                   << "Zeiten.txt"
                                                   << "Zeiten.txt";
    // The one dot leads the name, so "stunden" must not be read as its extension.
    QTest::newRow("a hidden name") << "json"
                                   << ".stunden"
                                   << ".stunden.json";
    QTest::newRow("digits only are no extension either") << "csv"
                                                         << "Stunden 2024.1"
                                                         << "Stunden 2024.1.csv";
    // The ending alone would not do, as ".2004" is no known extension; the name is kept because
    // such a file is there. Compare "Zeiten 2024.03" under the same filter, which becomes "Zeiten
    // 2024.03.kvx".
    QTest::newRow("an existing file of no known extension") << "all"
                                                            << "noext.2004"
                                                            << "noext.2004";
}

// Qt adds the filter's extension only to a name without a dot; a name whose ending is no
// extension gets it too, one with an extension keeps it.
void TestDialogs::aDotIsNoExtension() {
    QFETCH(QString, filter);
    QFETCH(QString, typed);
    QFETCH(QString, confirmed);
    // Written for every row, though just the row that types this name depends on it.
    QVERIFY(writeBytes(path("noext.2004"), "x"));
    // "Alle Dateien" follows the last format, so its index equals the number of formats.
    const int index =
        filter == "all" ? int(kvconv::documentFormats().size()) : filterIndexOf(qPrintable(filter));
    // The steps refer to index and typed by reference, so they must be played before this function
    // returns. The list is a variable because the number of steps depends on the row.
    std::vector<ModalScript::Step> steps{{dialogListing("existing.kvx"), [&](QWidget& top) {
                                              chooseFilter(top, index);
                                              typeAndConfirm(typed)(top);
                                          }}};
    // An existing file is replaced only after the question.
    if (QFile::exists(path(confirmed)))
        steps.push_back({isMessageBox, [](QWidget& top) {
                             static_cast<QMessageBox&>(top).button(QMessageBox::Yes)->click();
                         }});
    QVERIFY(playWhileClicking(m_controls->browseTargetButton, steps));
    QCOMPARE(m_controls->targetEdit->text(), QDir::toNativeSeparators(path(confirmed)));
}

// Reads one known file's row from the dialog's detail view, together with the column headers, and
// measures whether each cell fits its column.
void TestDialogs::fileListDetailsAreGermanAndUncut() {
    // 173 bytes, changed on 14 March 2004 at 09:05.
    QVERIFY(writeBytes(path("Stunden.kvf"), std::string(173, 'x')));
    {
        QFile file(path("Stunden.kvf"));
        QVERIFY(file.open(QIODevice::ReadWrite));
        // A fixed local time makes the date column predictable: it has to read "14.03.04 09:05".
        // Setting a file time needs the file open, hence the open() before it.
        QVERIFY(file.setFileTime(QDateTime(QDate(2004, 3, 14), QTime(9, 5)),
                                 QFileDevice::FileModificationTime));
    }
    QStringList headers, details, cut;
    QVERIFY(playWhileClicking(
        m_controls->browseSourceButton,
        {{dialogListing("Stunden.kvf"), [&](QWidget& top) {
              auto* view = top.findChild<QTreeView*>(QStringLiteral("treeView"));
              QVERIFY(view != nullptr);
              // The measurement concerns the table with its columns, so the view mode is set
              // instead of relying on the default.
              asFileDialog(top)->setViewMode(QFileDialog::Detail);
              // Model and root are taken from the view itself, so the indexes belong together and
              // the rows are those under the folder shown.
              QAbstractItemModel* model = view->model();
              const QModelIndex root = view->rootIndex();
              for (int row = 0; row < model->rowCount(root); ++row) {
                  if (model->index(row, 0, root).data().toString() != "Stunden.kvf")
                      continue;
                  for (int column = 0; column < model->columnCount(root); ++column) {
                      headers << model->headerData(column, Qt::Horizontal).toString();
                      const QString text = model->index(row, column, root).data().toString();
                      details << text;
                      const int room = view->header()->sectionSize(column);
                      // Eight pixels are allowed for the cell's margins. A text 100 pixels wide
                      // needs a column of at least 108; at 107 it is noted as cut.
                      if (view->fontMetrics().horizontalAdvance(text) + 8 > room)
                          cut << text;
                  }
              }
              static_cast<QDialog&>(top).reject();
          }}}));
    // German also where the system's language is not (the tests run under LC_ALL=C).
    QCOMPARE(headers, (QStringList{"Name", "Gr\u00f6\u00dfe", "Typ", "\u00c4nderungsdatum"}));
    QCOMPARE(details,
             (QStringList{"Stunden.kvf", "173 Bytes", "Einfaches Textdokument", "14.03.04 09:05"}));
    // An empty list means every cell of the row fits; comparing lists makes a failure print the
    // texts that do not.
    QCOMPARE(cut, QStringList());
}

// The answer column holds a button caption or the name of a key, and the test tells them apart by
// the words "Escape" and "Return". Both keys are expected to open nothing, just as "OK" does.
void TestDialogs::writtenBoxOffersToOpenTheFolder_data() {
    QTest::addColumn<QString>("answer"); // the button clicked, or a key pressed
    QTest::addColumn<QString>("opened"); // "folder", "file" or nothing
    QTest::newRow("Ordner \u00f6ffnen") << "Ordner \u00f6ffnen"
                                        << "folder";
    QTest::newRow("\u00d6ffnen") << "\u00d6ffnen"
                                 << "file";
    QTest::newRow("OK") << "OK"
                        << "";
    QTest::newRow("Escape") << "Escape"
                            << "";
    QTest::newRow("Return") << "Return"
                            << "";
}

void TestDialogs::writtenBoxOffersToOpenTheFolder() {
    QFETCH(QString, answer);
    QFETCH(QString, opened);
    std::vector<QUrl> shown;
    // Records each address instead of opening a program, and returns true as if opening had
    // worked. It receives files as well as folders, depending on the button.
    BoxPrompts prompts([&shown](const QUrl& folder) {
        shown.push_back(folder);
        return true;
    });
    // A form of its own, because m_form is tied to m_prompts, which has no recorder. The prompts
    // are declared first and so outlive the form.
    MainForm form(prompts);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    const FormControls controls(form);
    // A source holding just the signed header has no entries, which is where the "0 Einträge" in
    // the box comes from.
    QVERIFY(writeBytes(path("leer.kvf"), kvconv::testsupport::signedHeader()));
    QVERIFY(form.takeSource(path("leer.kvf")));
    QVERIFY(form.takeTarget(path("leer.csv")));
    QString text;
    QStringList buttons;
    ModalScript script({{isMessageBox, [&](QWidget& top) {
                             auto& box = static_cast<QMessageBox&>(top);
                             text = box.text();
                             for (QAbstractButton* button : box.buttons())
                                 buttons << button->text().remove('&');
                             if (answer == "Escape" || answer == "Return") {
                                 // The key goes to the box and not to a particular button, so the
                                 // box itself decides what Return and Escape mean.
                                 QTest::keyClick(&box, answer == "Escape" ? Qt::Key_Escape
                                                                          : Qt::Key_Return);
                                 return;
                             }
                             // Captions are compared without their mnemonic marks. If none
                             // matches, nothing is clicked and the box stays open, so the script
                             // cannot end in time unnoticed.
                             for (QAbstractButton* button : box.buttons())
                                 if (button->text().remove('&') == answer)
                                     button->click();
                         }}});
    QTest::mouseClick(controls.convertButton, Qt::LeftButton);
    QVERIFY(script.finished() && !script.timedOut());
    QCOMPARE(text, "Konvertierung fertig\n0 Eintr\u00e4ge als CSV-Tabelle geschrieben.\n\n"
                   "Geschrieben: " +
                       QDir::toNativeSeparators(path("leer.csv")));
    // A table opens in a spreadsheet program: "Öffnen" besides the folder.
    buttons.sort();
    QCOMPARE(buttons, (QStringList{"OK", "Ordner \u00f6ffnen", "\u00d6ffnen"}));
    std::vector<QUrl> expected;
    if (opened == "folder")
        expected = {QUrl::fromLocalFile(m_folder->path())};
    else if (opened == "file")
        expected = {QUrl::fromLocalFile(path("leer.csv"))};
    // Comparing whole lists also proves that nothing was opened twice, and that nothing was opened
    // at all for "OK" and the two keys.
    QCOMPARE(shown, expected);
    // The name chose the format: a CSV table with its byte order mark.
    QVERIFY(readBytes(path("leer.csv")).startsWith("\xEF\xBB\xBFProjektnummer"));
}

// A source whose check found something: the box says it below the counts and offers
// "Prüfbericht", which opens the findings as a list that can be read, selected and copied, and
// closes back to the box.
void TestDialogs::writtenBoxOpensTheCheckReportAsACopyableList() {
    kvconv::testsupport::Version1Content content;
    // Times are day numbers with the time as a fraction: 45362.375 is 11.03.2024 at 0.375 * 24 =
    // 9:00, and 45362.5 is 12:00. The second entry runs from 10:30 (0.4375) to 13:00 and so begins
    // before the first one ends, which is the single overlap expected.
    content.entries = {{45362.375, 45362.5, 1, "Besprechung", {}, {}},
                       {45362.4375, 45362.54166666666, 2, "Review", {}, {}}};
    // The entries refer to these by number: 1 is "Kunde A" and 2 is "Kunde B", as the report's
    // text shows.
    content.captions = {"Kunde A", "Kunde B"};
    QVERIFY(writeBytes(path("zeit.kvf"), kvconv::testsupport::version1File(content)));
    QVERIFY(m_form->takeSource(path("zeit.kvf")));
    QVERIFY(m_form->takeTarget(path("zeit.kvx")));
    // Cleared so that text from an earlier copy cannot pass for the result of "Alles kopieren".
    QApplication::clipboard()->clear();
    QString boxText;
    QStringList buttons;
    QString report;
    bool readOnly = false;
    QString copied;
    int boxesShown = 0;
    // Searches the whole window by visible caption, since the report is no QMessageBox with a
    // button list. It stops after the first click, which may already close the window; a caption
    // that is not found leaves a warning in the log.
    const auto clickButton = [](QWidget& top, const QString& caption) {
        for (QAbstractButton* button : top.findChildren<QAbstractButton*>())
            if (button->text().remove('&') == caption && button->isVisible()) {
                button->click();
                return;
            }
        qWarning("no button %s", qPrintable(caption));
    };
    // The report window is recognised by its object name, so it cannot be mistaken for the box it
    // was opened from.
    const auto isReport = [](QWidget& top) {
        return top.objectName() == QStringLiteral("checkReport");
    };
    // The third step meets the box again after the report has closed. Without it the box would
    // stay open and the click on the convert button would not return.
    ModalScript script({{isMessageBox,
                         [&](QWidget& top) {
                             ++boxesShown;
                             auto& box = static_cast<QMessageBox&>(top);
                             boxText = box.text();
                             for (QAbstractButton* button : box.buttons())
                                 buttons << button->text().remove('&');
                             clickButton(top, QStringLiteral("Pr\u00fcfbericht"));
                         }},
                        {isReport,
                         [&](QWidget& top) {
                             auto* list =
                                 top.findChild<QPlainTextEdit*>(QStringLiteral("checkReportText"));
                             if (list == nullptr)
                                 return;
                             report = list->toPlainText();
                             // Read-only by itself would not show that the text can be marked with
                             // the keyboard, so that flag is checked too.
                             readOnly = list->isReadOnly() && (list->textInteractionFlags() &
                                                               Qt::TextSelectableByKeyboard) != 0;
                             // The clipboard is read before "Schließen", while the report is still
                             // open.
                             clickButton(top, QStringLiteral("Alles kopieren"));
                             copied = QApplication::clipboard()->text();
                             clickButton(top, QStringLiteral("Schlie\u00dfen"));
                         }},
                        {isMessageBox, [&](QWidget& top) {
                             ++boxesShown;
                             clickButton(top, QStringLiteral("OK"));
                         }}});
    QTest::mouseClick(m_controls->convertButton, Qt::LeftButton);
    QVERIFY(script.finished() && !script.timedOut());
    // Once before the report and once after it.
    QCOMPARE(boxesShown, 2);
    // Both number forms occur here: "2 Einträge" for what was written and "1 Eintrag" for the
    // overlap.
    QCOMPARE(boxText, "Konvertierung fertig\n2 Eintr\u00e4ge als Kalvor-XML-Dokument geschrieben.\n"
                      "1 Eintrag \u00fcberschneidet sich mit einem fr\u00fcheren Eintrag.\n\n"
                      "Geschrieben: " +
                          QDir::toNativeSeparators(path("zeit.kvx")));
    buttons.sort();
    // There is no "Öffnen" for the XML document, unlike the CSV table of the test before;
    // "Prüfbericht" is there because the check had a finding.
    QCOMPARE(buttons, (QStringList{"OK", "Ordner \u00f6ffnen", "Pr\u00fcfbericht"}));
    QCOMPARE(report, QStringLiteral(
                         "\u00dcberschneidungen (1):\n"
                         "  11.03.2024 10:30\u201313:00  \u201eKunde B\u201c  \u201eReview\u201c  "
                         "(Eintrag 2) \u00fcberschneidet sich mit 11.03.2024 09:00\u201312:00  "
                         "\u201eKunde A\u201c  \u201e"
                         "Besprechung\u201c  (Eintrag 1)\n\n"
                         "1 Eintrag \u00fcberschneidet sich mit einem fr\u00fcheren Eintrag.\n"));
    QVERIFY(readOnly);
    QCOMPARE(copied, report);
}

void TestDialogs::boxesCarryTitleIconAndOneButton_data() {
    QTest::addColumn<bool>("error");
    QTest::addColumn<int>("key");
    QTest::newRow("message box, closed by Return") << false << int(Qt::Key_Return);
    QTest::newRow("message box, closed by Escape") << false << int(Qt::Key_Escape);
    QTest::newRow("error box, closed by Return") << true << int(Qt::Key_Return);
}

// Calls the prompts directly, without the form. The box is read and then closed by a key, and the
// comparisons follow after the call has returned.
void TestDialogs::boxesCarryTitleIconAndOneButton() {
    QFETCH(bool, error);
    QFETCH(int, key);
    QString title, text;
    // Starts with an icon neither kind of box is expected to have, so a script that never ran
    // could not pass as a message box without an icon.
    QMessageBox::Icon icon = QMessageBox::Question;
    int buttons = 0;
    QString buttonText;
    int width = 0;
    // Contains markup, an ampersand and quotes, to check that the box holds the message exactly as
    // given.
    const QString message = QStringLiteral("Datei <b>x</b> & \"y\"");
    ModalScript script({{isMessageBox, [&](QWidget& top) {
                             auto& box = static_cast<QMessageBox&>(top);
                             title = box.windowTitle();
                             text = box.text();
                             icon = box.icon();
                             buttons = int(box.buttons().size());
                             buttonText = box.buttons().value(0)->text();
                             width = box.width();
                             QTest::keyClick(&box, Qt::Key(key));
                         }}});
    // Both calls block until the scripted key has closed the box.
    if (error)
        m_prompts.showError(message);
    else
        m_prompts.showMessage(message);
    QVERIFY(script.finished() && !script.timedOut());
    QCOMPARE(title, QStringLiteral("Kalvor Converter"));
    QCOMPARE(text, message);
    QCOMPARE(icon, error ? QMessageBox::Critical : QMessageBox::NoIcon);
    QCOMPARE(buttons, 1);
    QCOMPARE(buttonText.remove('&'), QStringLiteral("OK"));
    // A window manager's title bar: the title in bold, and beside it at least an icon and a
    // close button of about 40 pixels each.
    QFont titleFont = QFontDatabase::systemFont(QFontDatabase::TitleFont);
    titleFont.setBold(true);
    // With a bold title of 130 pixels, for example, the box has to be at least 130 + 80 = 210
    // pixels wide, or the title bar would shorten the title.
    const int titleNeeds = QFontMetrics(titleFont).horizontalAdvance(title) + 80;
    QVERIFY2(width >= titleNeeds, qPrintable(QStringLiteral("%1 < %2").arg(width).arg(titleNeeds)));
}

// The moc include after this line is needed because the Q_OBJECT class is defined in a source file
// and not in a header.
KVCONV_WINDOW_TEST_MAIN(TestDialogs)
#include "test_dialogs.moc"
