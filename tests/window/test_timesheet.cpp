// The questions before a timesheet: asked for the timesheet alone, answered by keyboard, and
// what they choose reaching the document (one file, or one per project and month).
#include "MainForm.h"
#include "TestSupport.h"
#include "TimesheetDialog.h"
#include "kvconv/DocumentFormats.h"
#include "kvconv/SourceOverview.h"
#include "texts/ConversionTexts.h"
#include "texts/WindowTexts.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTemporaryDir>

using namespace kvconv::testsupport;

// Follows the timesheet's questions from the click on "Konvertieren" to the files written. Before
// each test a fresh folder gets a small source of five entries, whose projects, months and hours
// all the expected numbers rest on. One group of tests drives the main window with scripted
// prompts, which record what was asked and hand back a prepared choice, and then looks at the
// boxes and the folder. The other group works on the real dialog: its opening state, its keyboard
// order and its refusals, and last its place over the window.
class TestTimesheet : public QObject {
    Q_OBJECT
public:
    // The parameter has no name because the tests that need prompts make their own, so that no
    // recorded box or answer passes from one test to the next.
    explicit TestTimesheet(ScriptedPrompts&) {}

private slots:
    void init();
    void cleanup();
    void onlyTheTimesheetAsks();
    void cancellingTheQuestionsWritesNothing();
    void theChoiceReachesTheDocument();
    void oneFilePerProjectAndMonthGoesBesideTheTarget();
    void aRefusedSourceIsSaidBeforeAnythingIsAsked();
    void dialogOpensWithTheWholeSourceChosen();
    void dialogIsAnsweredByKeyboardAlone();
    void dialogRefusesWhatCannotBeMade();
    void dialogIsABoxOfTheWindow();

private:
    QString path(const QString& name) const { return QDir(m_folder->path()).filePath(name); }
    // Picks both paths through the scripted dialogs and presses "Konvertieren".
    static void convert(MainForm& form, ScriptedPrompts& prompts, const QString& source,
                        const QString& target);

    // Optional so that init can put a new folder in place and cleanup can delete it at a set
    // moment, between two tests.
    std::optional<QTemporaryDir> m_folder;
    // Set by init; the file behind it lives only as long as m_folder.
    QString m_source;
};

namespace {

// Days as the source counts them: 44927 is Sunday, 1 January 2023.
constexpr double kJanuary1 = 44927;
// Times are fractions of a day, so 12.5 * kHour is half past twelve.
constexpr double kHour = 1.0 / 24;

// Two clients of one caption, one with entries in two months, and an entry without a project.
Version1Content quarter() {
    Version1Content content;
    // Single bytes for the umlauts: E4 is ä and FC is ü, which the tests expect back as U+00E4 and
    // U+00FC. A hex escape swallows all hex digits that follow, so the literal must break before
    // the "c" of "ckerei". Entries refer to captions by number from 1; 0 means no project.
    content.captions = {"B\xE4"
                        "ckerei M\xFC"
                        "ller GmbH",
                        "Kunde", "Kunde"};
    // In order: 10 January, 3.5 hours; 2 March, 2 hours; 5 March, 1 hour; 6 March, 1.25 hours; 15
    // February, half an hour without a project. The March dates follow from 31 + 28 = 59 days
    // before 1 March, so day 60 is the 2nd. Project 1 thus has 5.5 hours in two months, and
    // February exists only through the entry without a project. A change here shifts row texts,
    // month lists, file names and counts in the tests below.
    content.entries = {
        {kJanuary1 + 9 + 9 * kHour, kJanuary1 + 9 + 12.5 * kHour, 1, "Januar", {}, {}},
        {kJanuary1 + 60 + 8 * kHour, kJanuary1 + 60 + 10 * kHour, 1, "M\xE4rz", {}, {}},
        {kJanuary1 + 63 + 10 * kHour, kJanuary1 + 63 + 11 * kHour, 2, "zwei", {}, {}},
        {kJanuary1 + 64 + 10 * kHour, kJanuary1 + 64 + 11.25 * kHour, 3, "drei", {}, {}},
        {kJanuary1 + 45 + 14 * kHour, kJanuary1 + 45 + 14.5 * kHour, 0, "ohne", {}, {}},
    };
    return content;
}

QString doneBox(int entries, const QString& target) {
    // The name and the path go in through one arg call with two arguments, which replaces both
    // marks in a single pass; a "%1" inside a path would therefore stay as it is. The shown name
    // is passed with its length, as a view need not end in a zero byte.
    return QStringLiteral("Konvertierung fertig\n%1 Eintr\u00e4ge als %2 geschrieben.\n\n"
                          "Geschrieben: %3")
        .arg(entries)
        .arg(QString::fromUtf8(
                 kvconv::findDocumentFormat("pdf")->shownName.data(),
                 static_cast<qsizetype>(kvconv::findDocumentFormat("pdf")->shownName.size())),
             QDir::toNativeSeparators(target));
}

// The text of a PDF as pdftotext reads it; empty where pdftotext is missing.
QString pdfText(const QString& file) {
    const QString program = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    if (program.isEmpty())
        return {};
    QProcess process;
    // The "-" sends the text to standard output instead of a file beside the PDF.
    process.start(program, {file, QStringLiteral("-")});
    process.waitForFinished(20000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

// Ends the run with qFatal where a test would use QVERIFY: that macro returns without a value and
// so cannot stand in a function that returns one. The same holds for child below.
kvconv::SourceOverview overviewOf(const QString& source) {
    const kvconv::SourceOverview overview =
        kvconv::readSourceOverview(QFile::encodeName(source).toStdString());
    if (!overview.read())
        qFatal("the test's source cannot be read");
    return overview;
}

// Finds a control by object name and type, so renaming a control in the dialog or changing its
// class stops the run here with the name, instead of crashing later on a null pointer.
template <typename Widget> Widget* child(QWidget& parent, const char* name) {
    auto* found = parent.findChild<Widget*>(QLatin1String(name));
    if (found == nullptr)
        qFatal("the dialog has no control named %s", name);
    return found;
}

QStringList rowsOf(QListWidget* list) {
    QStringList rows;
    for (int row = 0; row < list->count(); ++row)
        rows << list->item(row)->text();
    return rows;
}

// The button is found by its role, Ok, since its caption is "Konvertieren".
QPushButton* convertButtonOf(QWidget& dialog) {
    return child<QDialogButtonBox>(dialog, "buttons")->button(QDialogButtonBox::Ok);
}

} // namespace

// Qt Test calls this before each test function and cleanup after it, also when the test failed, so
// no test sees another's files.
void TestTimesheet::init() {
    m_folder.emplace();
    QVERIFY(m_folder->isValid());
    m_source = path(QStringLiteral("Zeiten.kvf"));
    QVERIFY(writeBytes(m_source, version1File(quarter())));
}

void TestTimesheet::cleanup() { m_folder.reset(); }

void TestTimesheet::convert(MainForm& form, ScriptedPrompts& prompts, const QString& source,
                            const QString& target) {
    const FormControls controls(form);
    // The answers are used up in the order of the clicks, so the source stands first. A failed
    // check in this helper returns to the calling test but does not end it; the caller's own
    // checks then fail as well.
    prompts.dialogAnswers = {source, target};
    QTest::mouseClick(controls.browseSourceButton, Qt::LeftButton);
    QTest::mouseClick(controls.browseTargetButton, Qt::LeftButton);
    QVERIFY(controls.convertButton->isEnabled());
    // The click returns only when the conversion has ended, so callers may look at boxes and files
    // at once.
    QTest::mouseClick(controls.convertButton, Qt::LeftButton);
}

void TestTimesheet::onlyTheTimesheetAsks() {
    // Runs over the formats the library itself lists, so a new writable format is covered without
    // a change here, and is expected to ask nothing.
    for (const kvconv::DocumentFormat& format : kvconv::documentFormats()) {
        if (!format.writable())
            continue;
        ScriptedPrompts prompts;
        MainForm form(prompts);
        const QString target =
            path(QStringLiteral("ziel") +
                 QString::fromUtf8(format.extension.data(), qsizetype(format.extension.size())));
        convert(form, prompts, m_source, target);
        const bool isTimesheet = format.name == "pdf";
        // No answer was queued, so the scripted prompt is expected to accept the choice as it
        // opens; the count of five entries below depends on that.
        QCOMPARE(prompts.timesheetOverviews.size(), std::size_t(isTimesheet ? 1 : 0));
        QVERIFY2(QFileInfo::exists(target), target.toUtf8().constData());
        QCOMPARE(prompts.boxes.size(), std::size_t(1));
        if (isTimesheet) {
            // The dialog was shown the source's projects and the target it was to write.
            QCOMPARE(prompts.timesheetTargets.front(), target);
            const kvconv::SourceOverview& shown = prompts.timesheetOverviews.front();
            // Three captions plus the entries without a project, which take index 0; index 1 is
            // therefore the first caption.
            QCOMPARE(shown.projects.size(), std::size_t(4));
            QCOMPARE(QString::fromStdString(shown.projects[1].caption),
                     QStringLiteral("B\u00e4ckerei M\u00fcller GmbH"));
            // Everything chosen as it opens: the document of the whole source.
            QCOMPARE(prompts.boxes.front().text, doneBox(5, target));
        }
    }
}

void TestTimesheet::cancellingTheQuestionsWritesNothing() {
    ScriptedPrompts prompts;
    MainForm form(prompts);
    const FormControls controls(form);
    // An empty answer stands for a person who cancels the dialog.
    prompts.timesheetAnswers.push_back(std::nullopt);
    const QString target = path(QStringLiteral("nachweis.pdf"));
    convert(form, prompts, m_source, target);
    QCOMPARE(prompts.timesheetOverviews.size(), std::size_t(1));
    QVERIFY(!QFileInfo::exists(target));
    // Cancelling is no result to report: neither the success box nor the one for a stopped
    // conversion may appear. The paths stay chosen, so the button can be pressed again straight
    // away.
    QVERIFY(prompts.boxes.empty());
    QVERIFY(controls.convertButton->isEnabled());
    QCOMPARE(controls.targetEdit->text(), target);
}

void TestTimesheet::theChoiceReachesTheDocument() {
    ScriptedPrompts prompts;
    MainForm form(prompts);
    // The answer edits the choice the dialog would open with, so what it leaves alone keeps its
    // opening value: lastMonth stays at March 2023. Both "all" flags are cleared along with the
    // narrower values, just as the dialog reports a partial choice. The name is UTF-8 here, unlike
    // the captions in the source.
    prompts.timesheetAnswers.push_back([](TimesheetChoice& choice) {
        choice.name = "Anna M\xC3\xBCller";
        choice.projects = {1, 3};
        choice.allProjects = false;
        choice.firstMonth = {2023, 3};
        choice.allMonths = false;
        choice.billing.roundingMinutes = 15;
        choice.billing.rounding = kvconv::BillingRules::Rounding::Up;
        choice.billing.rateCents = 8550;
    });
    const QString target = path(QStringLiteral("m\u00e4rz.pdf"));
    convert(form, prompts, m_source, target);
    // Of five entries, March holds those of projects 1, 2 and 3; 2 was taken out.
    QCOMPARE(prompts.boxes, (std::vector<ShownBox>{{false, doneBox(2, target)}}));
    const QString text = pdfText(target);
    if (text.isEmpty())
        QSKIP("pdftotext is not installed: the document's text is not read");
    QVERIFY(text.contains(QStringLiteral("Anna M\u00fcller")));
    QVERIFY(text.contains(QStringLiteral("M\u00e4rz 2023")));
    QVERIFY(!text.contains(QStringLiteral("Januar 2023")));
    QVERIFY(text.contains(QStringLiteral("drei")));
    QVERIFY(!text.contains(QStringLiteral("zwei")));
    // The billing rules chosen: the head says how it billed.
    QVERIFY(text.contains(QStringLiteral("Abrechnung:")));
    // The 8550 cents of the choice, written with a decimal comma.
    QVERIFY(text.contains(QStringLiteral("85,50")));
}

void TestTimesheet::oneFilePerProjectAndMonthGoesBesideTheTarget() {
    ScriptedPrompts prompts;
    MainForm form(prompts);
    prompts.timesheetAnswers.push_back(
        [](TimesheetChoice& choice) { choice.filePerProjectAndMonth = true; });
    // A folder of its own, so that the listing below holds the written files and not the source.
    QVERIFY(QDir(m_folder->path()).mkdir(QStringLiteral("Versand")));
    const QString target = path(QStringLiteral("Versand/nachweis.pdf"));
    convert(form, prompts, m_source, target);
    const QString folder = path(QStringLiteral("Versand"));
    // The five here counts files, not entries: project 1 gives one for January and one for March,
    // projects 2 and 3 one each for March, and the entry without a project one for February. With
    // one entry in each, both counts happen to be equal.
    QCOMPARE(prompts.boxes,
             (std::vector<ShownBox>{
                 {false, QStringLiteral("Konvertierung fertig\n5 Dateien (PDF-Stundennachweis, je "
                                        "Projekt und Monat) geschrieben.\n\nGeschrieben: ") +
                             QDir::toNativeSeparators(folder)}}));
    QStringList names = QDir(folder).entryList(QDir::Files);
    // Sorted again by plain character values, so that the expected order does not hang on the
    // system's language.
    names.sort();
    // The target's own name, nachweis.pdf, must not appear: only its folder is used. Two projects
    // are both called "Kunde", so their numbers go into the names; without them the second file
    // would have the name of the first.
    QCOMPARE(names, (QStringList{QStringLiteral("Stundennachweis 2023-01 B\u00e4ckerei M\u00fcller "
                                                "GmbH.pdf"),
                                 QStringLiteral("Stundennachweis 2023-02 ohne Projekt.pdf"),
                                 QStringLiteral("Stundennachweis 2023-03 B\u00e4ckerei M\u00fcller "
                                                "GmbH.pdf"),
                                 QStringLiteral("Stundennachweis 2023-03 Kunde (Projekt 2).pdf"),
                                 QStringLiteral("Stundennachweis 2023-03 Kunde (Projekt 3).pdf")}));
    // "Ordner öffnen" shows that folder; the files are no one file to open.
    QCOMPARE(prompts.openFileOffers, std::vector<bool>{false});
}

void TestTimesheet::aRefusedSourceIsSaidBeforeAnythingIsAsked() {
    ScriptedPrompts prompts;
    MainForm form(prompts);
    const QString source = path(QStringLiteral("neu.kvf"));
    // The length is given because the last byte is zero, and a plain C string would end before it.
    QVERIFY(writeBytes(source, std::string("\x03kvf\x09\x00", 6)));
    const QString target = path(QStringLiteral("nachweis.pdf"));
    convert(form, prompts, source, target);
    QVERIFY(prompts.timesheetOverviews.empty());
    QCOMPARE(prompts.boxes.size(), std::size_t(1));
    // A source that was read but is not supported is told in an ordinary box, not as an error, and
    // before the dialog could ask questions whose answers would be of no use.
    QVERIFY(!prompts.boxes.front().error);
    QVERIFY(prompts.boxes.front().text.contains(QStringLiteral("nicht unterst\u00fctzt")));
    QVERIFY(!QFileInfo::exists(target));
    // A source that is gone is the error box, as for any conversion.
    QVERIFY(QFile::remove(source));
    prompts.boxes.clear();
    // The form still holds both paths, so the button alone starts the second attempt.
    QTest::mouseClick(FormControls(form).convertButton, Qt::LeftButton);
    QCOMPARE(prompts.boxes.size(), std::size_t(1));
    QVERIFY(prompts.boxes.front().error);
    QVERIFY(prompts.timesheetOverviews.empty());
}

void TestTimesheet::dialogOpensWithTheWholeSourceChosen() {
    QWidget window;
    // Never shown: the state of the controls is complete once the dialog is constructed, so no
    // window needs to become active.
    TimesheetDialog dialog(overviewOf(m_source), path(QStringLiteral("nachweis.pdf")), &window);
    auto* list = child<QListWidget>(dialog, "projectList");
    // The rows are in the order of project numbers with the entries without a project first, so
    // row and number agree in this source. Row 1 adds up both of its months, 3.5 + 2 = 5.5 hours.
    QCOMPARE(rowsOf(list),
             (QStringList{QStringLiteral("ohne Projekt: 1 Eintrag, 0,50 Stunden"),
                          QStringLiteral("B\u00e4ckerei M\u00fcller GmbH (Nr. 1): 2 Eintr\u00e4ge, "
                                         "5,50 Stunden"),
                          QStringLiteral("Kunde (Nr. 2): 1 Eintrag, 1,00 Stunden"),
                          QStringLiteral("Kunde (Nr. 3): 1 Eintrag, 1,25 Stunden")}));
    for (int row = 0; row < list->count(); ++row)
        QCOMPARE(list->item(row)->checkState(), Qt::Checked);
    auto* first = child<QComboBox>(dialog, "firstMonthBox");
    auto* last = child<QComboBox>(dialog, "lastMonthBox");
    QCOMPARE(first->currentText(), QStringLiteral("Januar 2023"));
    QCOMPARE(last->currentText(), QStringLiteral("M\u00e4rz 2023"));
    // January to March; February is offered although only the entry without a project lies in it.
    QCOMPARE(first->count(), 3);
    QVERIFY(child<QRadioButton>(dialog, "oneFileButton")->isChecked());
    QVERIFY(child<QRadioButton>(dialog, "splitButton")
                ->text()
                .contains(QDir::toNativeSeparators(m_folder->path())));
    QCOMPARE(convertButtonOf(dialog)->text(), QStringLiteral("Konvertieren"));
    QVERIFY(convertButtonOf(dialog)->isEnabled());
    const TimesheetChoice choice = dialog.choice();
    QVERIFY(choice.allProjects);
    QVERIFY(choice.allMonths);
    QCOMPARE(choice.billing.rounding, kvconv::BillingRules::Rounding::None);
    // A rate of -1 means that none was given.
    QCOMPARE(choice.billing.rateCents, std::int64_t(-1));
    // Nothing left out: the options are those of any conversion, so the whole source,
    // entries without a date included, goes into the document.
    kvconv::DocumentOptions options;
    choice.applyTo(options);
    // Empty lists and dates mean no filter. Naming all four projects or the dates from January to
    // March instead would shut out entries that have no date.
    QVERIFY(options.projects.empty());
    QVERIFY(options.fromDate.empty() && options.toDate.empty());
}

void TestTimesheet::dialogIsAnsweredByKeyboardAlone() {
    QWidget window;
    window.show();
    TimesheetDialog dialog(overviewOf(m_source), path(QStringLiteral("nachweis.pdf")), &window);
    dialog.show();
    dialog.activateWindow();
    // Key presses reach a field only in the active window, so the test waits here before it looks
    // at the focus.
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    const auto focused = [] { return QApplication::focusWidget(); };
    auto* name = child<QLineEdit>(dialog, "nameEdit");
    QCOMPARE(focused(), name);
    QTest::keyClicks(name, QStringLiteral("Anna Meier"));
    // Tab walks every field in the order they stand.
    QTest::keyClick(focused(), Qt::Key_Tab);
    auto* list = child<QListWidget>(dialog, "projectList");
    QCOMPARE(focused(), list);
    // Down to "Kunde (Nr. 2)", Space takes it out.
    QTest::keyClick(list, Qt::Key_Down);
    QTest::keyClick(list, Qt::Key_Down);
    QTest::keyClick(list, Qt::Key_Space);
    // Row 2 is "Kunde (Nr. 2)", as row 0 holds the entries without a project.
    QCOMPARE(list->item(2)->checkState(), Qt::Unchecked);
    QTest::keyClick(focused(), Qt::Key_Tab);
    auto* first = child<QComboBox>(dialog, "firstMonthBox");
    QCOMPARE(focused(), first);
    QTest::keyClick(first, Qt::Key_Down); // Februar
    QTest::keyClick(focused(), Qt::Key_Tab);
    auto* last = child<QComboBox>(dialog, "lastMonthBox");
    QCOMPARE(focused(), last);
    QTest::keyClick(focused(), Qt::Key_Tab);
    auto* minutes = child<QSpinBox>(dialog, "roundingMinutesBox");
    QCOMPARE(focused(), minutes);
    // Selected first, so that the typed 15 replaces the number already there instead of being
    // added to it.
    minutes->selectAll();
    QTest::keyClicks(minutes, QStringLiteral("15"));
    QTest::keyClick(focused(), Qt::Key_Tab);
    // The mode becomes available once there is something to round.
    auto* mode = child<QComboBox>(dialog, "roundingModeBox");
    // Tab passes over disabled controls, so the focus arriving here also proves that typing the
    // minutes has enabled the mode.
    QCOMPARE(focused(), mode);
    QTest::keyClick(mode, Qt::Key_Down); // to the nearest
    QTest::keyClick(focused(), Qt::Key_Tab);
    auto* rate = child<QLineEdit>(dialog, "rateEdit");
    QCOMPARE(focused(), rate);
    QTest::keyClicks(rate, QStringLiteral("85,50"));
    QTest::keyClick(focused(), Qt::Key_Tab);
    QCOMPARE(focused(), child<QRadioButton>(dialog, "oneFileButton"));
    // An arrow key moves within the group of radio buttons and checks the one it reaches; Tab
    // would leave the group.
    QTest::keyClick(focused(), Qt::Key_Down);
    QVERIFY(child<QRadioButton>(dialog, "splitButton")->isChecked());
    // Return converts from wherever the keyboard is.
    QTest::keyClick(focused(), Qt::Key_Return);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    const TimesheetChoice choice = dialog.choice();
    QCOMPARE(QString::fromStdString(choice.name), QStringLiteral("Anna Meier"));
    // The 0 stands for the entries without a project, which remain chosen; 2 is the one taken out
    // with Space.
    QCOMPARE(choice.projects, (std::vector<std::int32_t>{0, 1, 3}));
    QVERIFY(!choice.allProjects);
    QCOMPARE(choice.firstMonth, (kvconv::CalendarMonth{2023, 2}));
    QCOMPARE(choice.lastMonth, (kvconv::CalendarMonth{2023, 3}));
    QVERIFY(!choice.allMonths);
    QCOMPARE(choice.billing.roundingMinutes, 15);
    QCOMPARE(choice.billing.rounding, kvconv::BillingRules::Rounding::Nearest);
    QCOMPARE(choice.billing.rateCents, std::int64_t(8550));
    QVERIFY(choice.filePerProjectAndMonth);
    kvconv::DocumentOptions options;
    choice.applyTo(options);
    // Whole months become days: from the first of February to the last of March, both written as
    // year, month and day without separators.
    QCOMPARE(options.fromDate, std::string("20230201"));
    QCOMPARE(options.toDate, std::string("20230331"));
    QCOMPARE(options.projects, (std::vector<std::int32_t>{0, 1, 3}));
    QCOMPARE(options.billing.rateCents, std::int64_t(8550));
    // Alt and a label's underlined letter lead to its field.
    TimesheetDialog letters(overviewOf(m_source), path(QStringLiteral("nachweis.pdf")), &window);
    letters.show();
    letters.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&letters));
    // The name field has the focus at the start, so it comes last; as the first it would pass
    // without its letter working. "J" before "E" has the same purpose: the first switches to split
    // files, and the second must switch back, which the check after the loop confirms.
    const std::pair<Qt::Key, const char*> mnemonics[] = {
        {Qt::Key_P, "projectList"},   {Qt::Key_M, "firstMonthBox"},
        {Qt::Key_B, "lastMonthBox"},  {Qt::Key_R, "roundingMinutesBox"},
        {Qt::Key_T, "rateEdit"},      {Qt::Key_J, "splitButton"},
        {Qt::Key_E, "oneFileButton"}, {Qt::Key_N, "nameEdit"}};
    for (const auto& [key, name] : mnemonics) {
        QTest::keyClick(&letters, key, Qt::AltModifier);
        // Retried for a while, as the focus may move only after the key press has been handled.
        QTRY_COMPARE(QApplication::focusWidget(), letters.findChild<QWidget*>(QLatin1String(name)));
    }
    QVERIFY(child<QRadioButton>(letters, "oneFileButton")->isChecked());
    // Closed before the next dialog opens, so that the two do not compete for the keyboard.
    letters.reject();
    // Escape answers "Abbrechen".
    TimesheetDialog again(overviewOf(m_source), path(QStringLiteral("nachweis.pdf")), &window);
    again.show();
    again.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&again));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QCOMPARE(again.result(), int(QDialog::Rejected));
}

void TestTimesheet::dialogRefusesWhatCannotBeMade() {
    QWidget window;
    TimesheetDialog dialog(overviewOf(m_source), path(QStringLiteral("nachweis.pdf")), &window);
    // No window is shown in this test: changing a control updates the button and the message at
    // once, so each check can follow directly.
    auto* ok = convertButtonOf(dialog);
    auto* problem = child<QLabel>(dialog, "problemLabel");
    auto* rate = child<QLineEdit>(dialog, "rateEdit");
    struct RateCase {
        QString text;
        std::int64_t cents; // -1: refused
    };
    // Blanks around the number are ignored, and comma and point both serve as decimal mark, with
    // two decimals at most: "85,5" gives 8550 cents. Refused are a third decimal, a sign, a
    // currency symbol and a separator for thousands.
    for (const RateCase& each :
         {RateCase{QStringLiteral("85"), 8500}, RateCase{QStringLiteral("85,5"), 8550},
          RateCase{QStringLiteral(" 85.50 "), 8550}, RateCase{QStringLiteral(""), -1},
          RateCase{QStringLiteral("85,505"), -2}, RateCase{QStringLiteral("-85"), -2},
          RateCase{QStringLiteral("85 \u20ac"), -2}, RateCase{QStringLiteral("1.000,00"), -2}}) {
        rate->setText(each.text);
        // -2 marks the texts that must be refused. The empty field is accepted and reports -1, no
        // rate. For a refused text no cents are compared, as there is no rate to report.
        const bool refused = each.cents == -2;
        QCOMPARE(ok->isEnabled(), !refused);
        QCOMPARE(problem->text().isEmpty(), !refused);
        if (!refused)
            QCOMPARE(dialog.choice().billing.rateCents, each.cents);
    }
    // Each refusal is cleared before the next is tried, so that the button and the message have a
    // single cause.
    rate->clear();
    // The first month after the last one.
    child<QComboBox>(dialog, "firstMonthBox")->setCurrentIndex(2);
    // March as first month against February as last. Setting both to March makes the choice good
    // again: a single month is a valid range.
    child<QComboBox>(dialog, "lastMonthBox")->setCurrentIndex(1);
    QVERIFY(!ok->isEnabled());
    QCOMPARE(problem->text(), QStringLiteral("Der erste Monat liegt nach dem letzten."));
    child<QComboBox>(dialog, "lastMonthBox")->setCurrentIndex(2);
    QVERIFY(ok->isEnabled());
    // No project at all.
    auto* list = child<QListWidget>(dialog, "projectList");
    for (int row = 0; row < list->count(); ++row)
        list->item(row)->setCheckState(Qt::Unchecked);
    QVERIFY(!ok->isEnabled());
    QCOMPARE(problem->text(), QStringLiteral("Kein Projekt gew\u00e4hlt."));
}

void TestTimesheet::dialogIsABoxOfTheWindow() {
    // The real prompts: the dialog stands modal over the window and gives it the keyboard back.
    BoxPrompts prompts;
    MainForm form(prompts);
    // Tells the prompts which window their dialog belongs to; the parent is checked in the script
    // below.
    prompts.setWindow(&form);
    form.show();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    bool sawDialog = false;
    std::vector<ModalScript::Step> steps;
    steps.push_back(
        {[](QWidget& top) { return top.objectName() == QStringLiteral("timesheetDialog"); },
         [&](QWidget& top) {
             // Kept in a flag and checked afterwards, because a failed QVERIFY in here would leave
             // the lambda before Escape is pressed, and the dialog would stay open.
             sawDialog = top.parentWidget() == &form && top.isModal() &&
                         top.windowTitle() == QStringLiteral("Stundennachweis");
             QTest::keyClick(&top, Qt::Key_Escape);
         }});
    // Made before chooseTimesheet, which does not return until the dialog is closed.
    const ModalScript script(steps);
    TimesheetChoice choice;
    // False is the answer to Escape: the caller must not convert.
    QVERIFY(!prompts.chooseTimesheet(overviewOf(m_source), path(QStringLiteral("n.pdf")), choice));
    QVERIFY(script.finished());
    QVERIFY(!script.timedOut());
    QVERIFY(sawDialog);
    // The keyboard may come back a moment after the dialog has closed, so this is retried rather
    // than checked once.
    QTRY_VERIFY(form.isActiveWindow());
}

KVCONV_WINDOW_TEST_MAIN(TestTimesheet)
#include "test_timesheet.moc"
