// Conversions started from the window, with every box it shows written down.
#include "ErrorBox.h"
#include "MainForm.h"
#include "TestSupport.h"
#include "base/ConversionError.h"
#include "kvconv/Conversion.h"
#include "kvconv/DocumentFormats.h"
#include "system/AllocationFailure.h"
#include "system/MemoryBudget.h"
#include "system/Tuning.h"
#include "texts/ConversionTexts.h"

#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <QTemporaryDir>

#include <cmath>
#include <new>
#include <stdexcept>

// Plays a user's conversions at a real MainForm and checks the boxes it shows, in order, and the
// bytes it leaves on disk. A test writes its source into a temporary folder, lets convert() answer
// the two file dialogs and press the button, and then compares the recorded boxes with texts put
// together by written(). Expected documents are spelled out here, or come from the engine called
// directly with the same source. The folder is new for each run of a test, while the application's
// prompts, the allocation failure and the memory tuning are shared by the process, so init() and
// cleanup() reset them. The declaration below lets a test table have a column of exceptions.
Q_DECLARE_METATYPE(std::exception_ptr)

using namespace kvconv::testsupport;

// QTest finds the tests by the slots declared private here and runs them in that order, with
// init() before and cleanup() after each run. convert() and path() stand outside the slots
// section, so they are not taken for tests.
class TestConversion : public QObject {
    Q_OBJECT
public:
    // Keeps a reference only, so the prompts have to outlive the test object. The main function at
    // the end of the file creates them first and so destroys them last.
    explicit TestConversion(ScriptedPrompts& applicationPrompts)
        : m_applicationPrompts(applicationPrompts) {}

private slots:
    void init();
    void cleanup();
    void emptyFileBecomesTheEmptyDocument();
    void sampleBecomesItsDocumentAndReplacesTheOldTarget();
    void sourceAsItsOwnTargetIsRefusedInTheRefusalsBox();
    void refusedSourceShowsItsMessageAlone();
    void readerFailureIsReportedBeforeDone();
    // A slot ending in _data fills the table for the slot of the same name without that ending,
    // which then runs once per row. init() and cleanup() run around each row too, so one row's
    // files never meet the next row's.
    void whatTheDocumentLacksStandsUnderDone_data();
    void whatTheDocumentLacksStandsUnderDone();
    void errorsEndInTheErrorBox_data();
    void errorsEndInTheErrorBox();
    void errorBoxTextFollowsTheFullStopRule_data();
    void errorBoxTextFollowsTheFullStopRule();
    void errorEscapingAnEventReachesTheApplicationsErrorBox();
    void everyFormatOfTheTableIsWrittenByItsExtension();
    void formatFollowsTheNameThenTheFilter_data();
    void formatFollowsTheNameThenTheFilter();
    void writtenBoxOpensTheFolderOrTheFile_data();
    void writtenBoxOpensTheFolderOrTheFile();
    void writtenBoxSaysHowFarTheMemoryReached();
    void writtenBoxTellsWhatTheFormatCouldNotHold();
    void writtenBoxTellsWhatTheCheckFoundAndShowsItsReport();
    void errorBoxSaysASourceIsProbablyNoKalvorFile();

private:
    // Picks both paths through the (scripted) dialogs and presses "Konvertieren".
    void convert(MainForm& form, ScriptedPrompts& prompts, const QString& source,
                 const QString& target);
    // Gives an absolute path in the current test's folder. It dereferences m_folder, so it may
    // only be called between init() and cleanup().
    QString path(const QString& name) const { return QDir(m_folder->path()).filePath(name); }

    // Receives the boxes for errors that escape an event handler. The windows get their own
    // ScriptedPrompts in each test, so a box landing here means that the window did not handle the
    // error itself.
    ScriptedPrompts& m_applicationPrompts;
    // Optional so that init() can make a new folder and cleanup() can delete the old one with its
    // files, though the test object lives through the whole run.
    std::optional<QTemporaryDir> m_folder;
};

namespace {

// Compared byte for byte: the lines end in CR LF, and nothing follows the closing tag.
const char kEmptyDocument[] = "<kvx version=\"1.0\">\r\n<data>\r\n</data>\r\n</kvx>";
const QString kDone = QStringLiteral("Konvertierung fertig");

// The line of what was written: "3 Einträge als Kalvor-XML-Dokument geschrieben."
QString writtenLine(int entries, const QString& formatName) {
    // The count goes through the engine's own grouping, so that large numbers match what the box
    // shows. Only 1 takes the singular; 0 gives "0 Einträge".
    const QString count = QString::fromStdString(kvconv::groupedCount(std::uint64_t(entries)));
    return count + (entries == 1 ? QStringLiteral(" Eintrag") : QStringLiteral(" Eintr\u00e4ge")) +
           QStringLiteral(" als ") + formatName + QStringLiteral(" geschrieben.");
}

// The box of a written document: "Konvertierung fertig", what was written, what the document
// lacks, and the file's path.
ShownBox written(const QString& target, int entries,
                 const QString& formatName = QStringLiteral("Kalvor-XML-Dokument"),
                 const QString& notices = QString()) {
    // Without notices, 3 entries give "Konvertierung fertig", a line break, "3 Einträge als
    // Kalvor-XML-Dokument geschrieben.", an empty line and "Geschrieben: " with the path. Notices
    // go in ahead of the empty line, and they may hold several lines of their own.
    return {false, kDone + QLatin1Char('\n') + writtenLine(entries, formatName) +
                       (notices.isEmpty() ? QString() : QLatin1Char('\n') + notices) +
                       QStringLiteral("\n\nGeschrieben: ") + QDir::toNativeSeparators(target)};
}

// Engine texts are UTF-8. The length is passed along because a string_view need not end in a null
// character.
QString fromEngineText(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

// Should the folder be invalid, QVERIFY leaves init() and QTest skips the test function. The
// application's boxes are cleared here because the same object serves all tests, and a box left by
// one would count against the next.
void TestConversion::init() {
    m_folder.emplace();
    QVERIFY(m_folder->isValid());
    m_applicationPrompts.boxes.clear();
}

// Runs after a failed test as well. That matters because a failing QCOMPARE returns from the test
// at once and skips any resetting further down; without these calls a simulated shortage of memory
// would reach the tests that follow.
void TestConversion::cleanup() {
    kvconv::failAllocationAfter(-1);
    kvconv::restoreEngineTuning(&kvconv::EngineTuning::availableMemoryBytes);
    m_folder.reset();
}

// A QVERIFY failing in here ends only this method, and the caller goes on to its own checks.
// Callers look at the boxes right after it returns, so they count on the click coming back only
// when the conversion has ended.
void TestConversion::convert(MainForm& form, ScriptedPrompts& prompts, const QString& source,
                             const QString& target) {
    const FormControls controls(form);
    // The answers are taken from the front, so their order has to match the two clicks below:
    // source first, then target. Assigning drops whatever an earlier call left in the queue.
    prompts.dialogAnswers = {source, target};
    QTest::mouseClick(controls.browseSourceButton, Qt::LeftButton);
    QTest::mouseClick(controls.browseTargetButton, Qt::LeftButton);
    // A click on a disabled button does nothing; this check makes such a case fail here and not as
    // a puzzling lack of boxes later.
    QVERIFY(controls.convertButton->isEnabled());
    QTest::mouseClick(controls.convertButton, Qt::LeftButton);
}

// A source that holds a header and no entries is a valid one: it gives a document with an empty
// data element and a count of 0, not an error.
void TestConversion::emptyFileBecomesTheEmptyDocument() {
    ScriptedPrompts prompts;
    MainForm form(prompts);
    const FormControls controls(form);
    const QString source = path("empty.kvf");
    const QString target = path("empty.kvx");
    QVERIFY(writeBytes(source, signedHeader()));
    // "Konvertierung fertig" comes only once the document stands complete.
    QByteArray targetWhenDone;
    // The hook runs before the box is written down, so it sees the file as it is at the moment the
    // user would read the message. Had no box come, the byte array would stay empty.
    prompts.onBox = [&](const ShownBox&) { targetWhenDone = readBytes(target); };

    convert(form, prompts, source, target);
    QCOMPARE(prompts.boxes, (std::vector<ShownBox>{written(target, 0)}));
    // The first comparison is for the moment of the box, the second for the time after the click;
    // together they show that nothing was still to be written when success was reported.
    QCOMPARE(targetWhenDone, QByteArray(kEmptyDocument));
    QCOMPARE(readBytes(target), QByteArray(kEmptyDocument));
    QCOMPARE(controls.sourceEdit->text(), source);
    QCOMPARE(controls.targetEdit->text(), target);
    QVERIFY(controls.convertButton->isEnabled());
}

void TestConversion::sampleBecomesItsDocumentAndReplacesTheOldTarget() {
    ScriptedPrompts prompts;
    MainForm form(prompts);
    const FormControls controls(form);
    // Names beyond ASCII, to see the paths reach the engine unchanged.
    const QString source = path(QStringLiteral("Stunden \u00e4\u00f6\u00fc.kvf"));
    const QString target = path(QStringLiteral("Ergebnis \u00df.kvx"));
    QVERIFY(writeBytes(source, version1File(sampleContent())));
    // Old content of 5000 bytes: if the new document were written over it without cutting the
    // file, the leftover would stand behind the closing tag and the comparison below would fail.
    QVERIFY(writeBytes(target, std::string(5000, 'x')));
    const QByteArray expected = QByteArray::fromStdString(sampleDocument());

    convert(form, prompts, source, target);
    QCOMPARE(prompts.boxes, (std::vector<ShownBox>{written(target, 3)}));
    QCOMPARE(readBytes(target), expected);
    // The .kvx document is no file a desktop program opens: only the folder is offered.
    QCOMPARE(prompts.openFileOffers, std::vector<bool>{false});
    // Again at once with the same paths: no question, the same document.
    QVERIFY(writeBytes(target, "stale"));
    // Pressed directly and not through convert(), so no dialog runs and the window has to use the
    // paths it still holds. A question before replacing would get the answer no, as replaceAnswers
    // is empty.
    QTest::mouseClick(controls.convertButton, Qt::LeftButton);
    QCOMPARE(prompts.boxes, (std::vector<ShownBox>{written(target, 3), written(target, 3)}));
    QCOMPARE(readBytes(target), expected);
}

// The document would replace the only copy of its data: refused in the box
// that every refusal shows in (no icon, as a source of another version), and
// the source stays as it was.
void TestConversion::sourceAsItsOwnTargetIsRefusedInTheRefusalsBox() {
    ScriptedPrompts prompts;
    MainForm form(prompts);
    const QString both = path("both.kvf");
    QVERIFY(writeBytes(both, signedHeader()));
    // Both dialogs return the same path, so the conversion has to notice this before it opens the
    // target for writing; opening it would already empty the source.
    convert(form, prompts, both, both);
    // One arg() call fills both places, since it replaces each occurrence of the lowest numbered
    // marker.
    const QString refusal =
        QStringLiteral("Quelle %1 und Ziel %1 sind dieselbe Datei; nichts geschrieben").arg(both);
    QCOMPARE(prompts.boxes, (std::vector<ShownBox>{{false, refusal}}));
    QCOMPARE(readBytes(both), QByteArray::fromStdString(signedHeader()));
}

// A header made with 2 is refused for its version. The refusal is the only box, shown as a message
// and not as an error, and no success box may follow it.
void TestConversion::refusedSourceShowsItsMessageAlone() {
    ScriptedPrompts prompts;
    MainForm form(prompts);
    const FormControls controls(form);
    const QString source = path("future.kvf");
    const QString target = path("future.kvx");
    QVERIFY(writeBytes(source, signedHeader(2)));
    convert(form, prompts, source, target);
    const QString refusal = QStringLiteral("Version des Dateiformates der Datei \"%1\" wird nicht "
                                           "unterst\u00fctzt!")
                                .arg(source);
    QCOMPARE(prompts.boxes, (std::vector<ShownBox>{{false, refusal}}));
    // A refusal must not leave an empty or half written target behind.
    QVERIFY(!QFile::exists(target));
    QVERIFY(controls.convertButton->isEnabled());
}

// Where in the conversion memory runs out decides what the user sees. Only a failure inside the
// reader shows the recovery box and still writes a document, so the test searches for such a point
// and checks the boxes there.
void TestConversion::readerFailureIsReportedBeforeDone() {
    const QString source = path("entries.kvf");
    const QString target = path("entries.kvx");
    QVERIFY(writeBytes(source, version1File(sampleContent())));
    const QString recovery =
        QStringLiteral("Fehler beim \u00d6ffnen. Datei wurde bis zur fehlerhaften Stelle gelesen.");
    // Let memory run out at each point in turn until one falls inside the reader.
    bool met = false;
    // Each round starts with a new window, since the failure before it may have come at any point.
    // The limit of 50 keeps the search finite.
    for (std::int64_t skip = 0; skip < 50 && !met; ++skip) {
        ScriptedPrompts prompts;
        MainForm form(prompts);
        // Armed only after the form is built, so that its construction uses up none of the
        // allocations counted. It is switched off right after the conversion, or the test's own
        // strings and vectors could be hit instead.
        kvconv::failAllocationAfter(skip);
        convert(form, prompts, source, target);
        kvconv::failAllocationAfter(-1);
        // The check for an empty list comes first because front() needs an element. Rounds that
        // end in some other box are passed over.
        if (!prompts.boxes.empty() && prompts.boxes.front().text == recovery) {
            met = true;
            // The success box says what was written and how far the memory let it read.
            const QByteArray document = readBytes(target);
            QVERIFY(document.startsWith("<kvx"));
            // The space in the pattern ties it to opening tags with attributes. How many entries
            // fitted depends on the point of failure, so the number is read from the document and
            // then required in the box: with 2 items the box has to say "2 von 3".
            const int items = int(document.count("<item "));
            QVERIFY(items < 3);
            const QString howFar =
                QStringLiteral(
                    "Der Arbeitsspeicher reichte nicht: %1 von 3 Eintr\u00e4gen gelesen.")
                    .arg(items);
            // The recovery box has to come first and the success box after it, in this order and
            // with nothing between or behind them.
            QCOMPARE(prompts.boxes,
                     (std::vector<ShownBox>{
                         {false, recovery},
                         written(target, items, QStringLiteral("Kalvor-XML-Dokument"), howFar)}));
        }
    }
    // Without this the test would pass having checked nothing, should none of the 50 points fall
    // inside the reader.
    QVERIFY(met);
}

// Each row holds a source that stops early or names a project it lacks, together with the count,
// the notices and the exact document that must come out all the same.
void TestConversion::whatTheDocumentLacksStandsUnderDone_data() {
    QTest::addColumn<QByteArray>("source");
    QTest::addColumn<int>("entries"); // written into the document
    QTest::addColumn<QString>("notices");
    QTest::addColumn<QByteArray>("document");
    const std::string sample = version1File(sampleContent());
    // The offset at which the third entry starts: 10 bytes stand ahead of the first entry, then
    // come the records of the first two. It is computed from the records because their length
    // varies with their text.
    const std::size_t thirdEntry = 6 + 4 + entryRecord(sampleContent().entries[0]).size() +
                                   entryRecord(sampleContent().entries[1]).size();
    const QString early = QStringLiteral("Die Quelle endet vorzeitig: ");
    // The cut falls 20 bytes into the third record. That entry is dropped whole, the two before it
    // are kept, and the box says "2 von 3".
    QTest::newRow("entries cut")
        << QByteArray::fromStdString(sample.substr(0, thirdEntry + 20)) << 2
        << early + QStringLiteral("2 von 3 Eintr\u00e4gen gelesen.")
        << QByteArray("<kvx version=\"1.0\">\r\n<data>\r\n"
                      "<item starttime=\"20040114090000\" endtime=\"20040114120000\">\r\n"
                      "<comment/>\r\n</item>\r\n"
                      "<project caption=\"Project 1\">\r\n"
                      "<item starttime=\"20040115073000\" endtime=\"20040115120000\">\r\n"
                      "<comment><![CDATA[Angebot geschrieben]]></comment>\r\n</item>\r\n"
                      "</project>\r\n</data>\r\n</kvx>");
    // The last 3 bytes belong to the default project. Without them all 3 entries are still
    // written, and the document differs from the full one only in the missing default attribute.
    QTest::newRow("default project missing")
        << QByteArray::fromStdString(sample.substr(0, sample.size() - 3)) << 3
        << early + QStringLiteral("das Standardprojekt fehlt.")
        << QByteArray::fromStdString(sampleDocument()).replace(" default=\"1\"", "");
    // One whole record is followed by 10 more bytes, which are reported against the 280 a record
    // takes. The times are days with a fraction: 38000.375 is 14 January 2004 at 0.375 × 24 = 9
    // o'clock, and 38000.5 is noon, as the expected item shows.
    QTest::newRow("legacy record cut")
        << QByteArray::fromStdString(legacyFile({{38000.375, 38000.5, "alt", 0, 0}}) +
                                     std::string(10, '\x01'))
        << 1
        << early + QStringLiteral("1 Eintrag gelesen, der letzte Datensatz hat nur 10 von 280 "
                                  "Bytes.")
        << QByteArray("<kvx version=\"1.0\">\r\n<data>\r\n"
                      "<item starttime=\"20040114090000\" endtime=\"20040114120000\">\r\n"
                      "<comment><![CDATA[alt]]></comment>\r\n</item>\r\n</data>\r\n</kvx>");
    // Two kinds at once: a line each, in the same box.
    Version1Content unlisted = sampleContent();
    // A fourth entry whose project number, -1, belongs to no project. It is read but has no place
    // in the document, so the count stays at 3.
    unlisted.entries.push_back({38003.25, 38003.5, -1, "negativ", {}, {}});
    const std::string unlistedFile = version1File(unlisted);
    // The source is cut as well, so the notices of both kinds have to appear together: first the
    // one on the early end, then the two on the project number.
    QTest::newRow("entry of no project, default project missing")
        << QByteArray::fromStdString(unlistedFile.substr(0, unlistedFile.size() - 4)) << 3
        << early +
               QStringLiteral("das Standardprojekt fehlt.\n1 Eintrag nicht geschrieben: seine "
                              "Projektnummer nennt kein Projekt der Quelle, und .kvx hat f\u00fcr "
                              "ihn keinen Platz.\n1 Eintrag hat eine Projektnummer, die die Quelle "
                              "nicht auff\u00fchrt.")
        << QByteArray::fromStdString(sampleDocument()).replace(" default=\"1\"", "");
}

// "Konvertierung fertig" in its box, what was written, and below it a line for
// each thing the document lacks; a source that holds what it announces shows
// no such line (the tests above).
void TestConversion::whatTheDocumentLacksStandsUnderDone() {
    // The single expected box also shows that a source cut short does not bring up the recovery
    // box, which belongs to a failure while reading.
    QFETCH(QByteArray, source);
    QFETCH(int, entries);
    QFETCH(QString, notices);
    QFETCH(QByteArray, document);
    ScriptedPrompts prompts;
    MainForm form(prompts);
    const QString sourcePath = path("cut.kvf");
    const QString targetPath = path("cut.kvx");
    QVERIFY(writeBytes(sourcePath, source.toStdString()));
    convert(form, prompts, sourcePath, targetPath);
    QCOMPARE(prompts.boxes,
             (std::vector<ShownBox>{
                 written(targetPath, entries, QStringLiteral("Kalvor-XML-Dokument"), notices)}));
    QCOMPARE(readBytes(targetPath), document);
}

// The rows cover the errors that stop a conversion with no document: a source that is not there, a
// target that cannot be created, and too little memory.
void TestConversion::errorsEndInTheErrorBox_data() {
    QTest::addColumn<QString>("sourceName");
    QTest::addColumn<QString>("targetName");
    QTest::addColumn<int>("availableMemory"); // 0: as measured
    QTest::addColumn<QString>("expected");    // with SOURCE and TARGET for the paths
    // Below the platform's text, kept as it is, the German line of what it means.
    const QString gone = QStringLiteral("\nDie Datei \"SOURCE\" gibt es nicht (mehr): wurde sie "
                                        "verschoben, umbenannt oder gel\u00f6scht?");
    // The three "gone" rows differ in the last character of the path, which ends the platform's
    // text. After a letter a full stop is added; after "." or "!" the text stays as it is. The
    // German line follows on a line of its own in each case.
    QTest::newRow("source gone, ends in a letter")
        << "gone.kvf"
        << "out.kvx" << 0 << "Cannot open file SOURCE." + gone;
    QTest::newRow("source gone, ends in a full stop")
        << "gone."
        << "out.kvx" << 0 << "Cannot open file SOURCE" + gone;
    QTest::newRow("source gone, ends in an exclamation mark")
        << "gone!"
        << "out.kvx" << 0 << "Cannot open file SOURCE" + gone;
    QTest::newRow("target folder missing")
        << "good.kvf"
        << "no such folder/out.kvx" << 0
        << "Cannot create file TARGET.\nDen Ordner f\u00fcr \"TARGET\" gibt es nicht (mehr): ein "
           "Ziel in einem vorhandenen Ordner w\u00e4hlen.";
    // The name has 304 characters, well above the 255 that common file systems allow for one name.
    QTest::newRow("target name too long")
        << "good.kvf" << QString(300, 'n') + ".kvx" << 0
        << "Cannot create file TARGET.\nDer Name \"TARGET\" ist zu lang f\u00fcr das Dateisystem: "
           "einen k\u00fcrzeren Namen oder Pfad w\u00e4hlen.";
    // The engine is told that 1 byte is available, so the captions this source calls for cannot be
    // had, however much memory the machine has.
    QTest::newRow("out of memory") << "huge-project.kvf"
                                   << "out.kvx" << 1 << "Out of memory.";
}

void TestConversion::errorsEndInTheErrorBox() {
    QFETCH(QString, sourceName);
    QFETCH(QString, targetName);
    QFETCH(int, availableMemory);
    QFETCH(QString, expected);
    // Both good sources are written for each row, even if the row uses neither; the "gone" names
    // are never created.
    QVERIFY(writeBytes(path("good.kvf"), signedHeader()));
    // Project two billion needs captions for every number below it.
    Version1Content hugeProject;
    hugeProject.entries = {{38000.0, 38000.5, 2000000000, "", {}, {}}};
    QVERIFY(writeBytes(path("huge-project.kvf"), version1File(hugeProject)));
    // Set for the whole process, and put back by cleanup() also when a check below fails.
    kvconv::tuneEngine(&kvconv::EngineTuning::availableMemoryBytes,
                       static_cast<std::uint64_t>(availableMemory));
    ScriptedPrompts prompts;
    MainForm form(prompts);
    const FormControls controls(form);
    const QString source = path(sourceName);
    const QString target = path(targetName);

    convert(form, prompts, source, target);
    // The table cannot know the temporary folder, so the paths are filled in here. Each occurrence
    // is replaced, as a path may stand in the platform's text and again in the German line.
    expected.replace("SOURCE", source).replace("TARGET", target);
    // The count is checked first: on a mismatch QCOMPARE returns, so front() below is never called
    // on an empty list.
    QCOMPARE(prompts.boxes.size(), std::size_t(1));
    QCOMPARE(prompts.boxes.front().text, expected);
    QVERIFY(prompts.boxes.front().error);
    QVERIFY(!QFile::exists(target));
    // The window goes on as before.
    QCOMPARE(controls.sourceEdit->text(), source);
    QCOMPARE(controls.targetEdit->text(), target);
    QVERIFY(controls.convertButton->isEnabled());
    // The window has to catch the error itself; a box here would mean that it got as far as the
    // application.
    QVERIFY(m_applicationPrompts.boxes.empty());
}

// The rows agree with one comparison: a full stop is added if the last character's code lies above
// that of "." (46). The "7" is 55 and gets one; "!" is 33 and ")" is 41, so they get none.
void TestConversion::errorBoxTextFollowsTheFullStopRule_data() {
    QTest::addColumn<std::exception_ptr>("error");
    QTest::addColumn<QString>("expected");
    // Wraps the error without throwing it, so that a row can hold it as a value.
    const auto raised = [](const char* message) {
        return std::make_exception_ptr(kvconv::ConversionError(message));
    };
    QTest::newRow("letter") << raised("Stream read error") << "Stream read error.";
    QTest::newRow("digit") << raised("Fehler 7") << "Fehler 7.";
    QTest::newRow("full stop") << raised("Schon zu Ende.") << "Schon zu Ende.";
    QTest::newRow("exclamation mark") << raised("Halt!") << "Halt!";
    QTest::newRow("closing bracket, below the full stop") << raised("(x)") << "(x)";
    // The text ends in the byte 0x9F. Taken as a signed char that is negative and would fall below
    // the full stop, so this row keeps the rule right for letters beyond ASCII.
    QTest::newRow("umlaut, multi-byte") << raised("Gr\xC3\xB6\xC3\x9F") << "Gr\u00f6\u00df.";
    // There is no last character to look at, and the text must stay empty and not turn into a lone
    // full stop.
    QTest::newRow("empty") << raised("") << "";
    // Both kinds of exception mean that a container could not grow, so the user reads the same
    // words for them, and the library's own text, such as "vector::reserve", does not appear.
    QTest::newRow("memory") << std::make_exception_ptr(std::bad_alloc()) << "Out of memory.";
    QTest::newRow("container too long")
        << std::make_exception_ptr(std::length_error("vector::reserve")) << "Out of memory.";
}

// Calls errorBoxMessage() directly, with no window or file involved, so that endings can be tried
// which no real conversion here would produce.
void TestConversion::errorBoxTextFollowsTheFullStopRule() {
    QFETCH(std::exception_ptr, error);
    QFETCH(QString, expected);
    QCOMPARE(errorBoxMessage(error), expected);
}

namespace {

// An object whose event handling fails the way a handler can.
class FailingReceiver : public QObject {
protected:
    bool event(QEvent* event) override {
        // Fails on the user event alone; the events Qt itself sends to the object are handled as
        // usual.
        if (event->type() == QEvent::User)
            throw kvconv::ConversionError("Stream write error");
        return QObject::event(event);
    }
};

} // namespace

// Tries both ways an event can arrive: sendEvent() delivers at once, postEvent() only when
// processEvents() runs. One box for each shows that the first error did not stop later events from
// being delivered.
void TestConversion::errorEscapingAnEventReachesTheApplicationsErrorBox() {
    FailingReceiver receiver;
    QEvent event(QEvent::User);
    QCoreApplication::sendEvent(&receiver, &event);
    // A posted event has to be on the heap, since the queue takes ownership and deletes it; the
    // one sent directly may live on the stack.
    QCoreApplication::postEvent(&receiver, new QEvent(QEvent::User));
    QCoreApplication::processEvents();
    QCOMPARE(m_applicationPrompts.boxes,
             (std::vector<ShownBox>{{true, "Stream write error."}, {true, "Stream write error."}}));
}

namespace {

// What the engine itself writes of the source in the format, as kvconv-cli would.
QByteArray engineDocument(const QString& source, const QString& scratch,
                          const kvconv::DocumentFormat& format) {
    // The options hold only a pointer to the format, which therefore has to live until the
    // conversion is over.
    kvconv::DocumentOptions options;
    options.format = &format;
    const kvconv::ConversionOutcome outcome = kvconv::runConversion(
        QFile::encodeName(source).toStdString(), QFile::encodeName(scratch).toStdString(), options);
    // The failure is returned in place of the document, so that the caller's comparison fails with
    // the engine's reason in its output and not with an empty array.
    if (!outcome.written())
        return QByteArray("not written: ") + outcome.errorText.c_str();
    return readBytes(scratch);
}

} // namespace

// Goes through the engine's own table, so a format added there is tested without a change here. No
// filter answer is queued, which leaves the choice of format to the extension.
void TestConversion::everyFormatOfTheTableIsWrittenByItsExtension() {
    const QString source = path("Stunden.kvf");
    QVERIFY(writeBytes(source, version1File(sampleContent())));
    QSet<QByteArray> documents;
    for (const kvconv::DocumentFormat& format : kvconv::documentFormats()) {
        const QString extension = fromEngineText(format.extension);
        ScriptedPrompts prompts;
        MainForm form(prompts);
        const QString target = path("window" + extension);
        convert(form, prompts, source, target);
        // The formats of UTC moments name the system's zone they were read in, as the engine says.
        const QString zone =
            format.libraries == "die Zeitzonen-Datenbank"
                ? fromEngineText(kvconv::timeZoneText(kvconv::systemTimeZoneName(), true))
                : QString();
        // For formats without a time zone the notice is empty, and written() then leaves its line
        // out.
        QCOMPARE(prompts.boxes, (std::vector<ShownBox>{
                                    written(target, 3, fromEngineText(format.shownName), zone)}));
        // The spreadsheets open in a desktop program, and the box offers that.
        QCOMPARE(prompts.openFileOffers, std::vector<bool>{format.opensOnDesktop});
        const QByteArray document = readBytes(target);
        // The reference goes into a second file, so that the window's document cannot be compared
        // with itself.
        QCOMPARE(document, engineDocument(source, path("engine" + extension), format));
        // The set keeps equal documents once. Its size matches the table only if no two formats
        // gave the same bytes, as would happen if the extension were ignored.
        documents.insert(document);
    }
    // Each format really is another document.
    QCOMPARE(documents.size(), qsizetype(kvconv::documentFormats().size()));
}

// The rule behind the rows: a known extension decides, in capitals as well; failing that, the
// chosen filter; and with "Alle Dateien" and no known extension it is .kvx.
void TestConversion::formatFollowsTheNameThenTheFilter_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("filter"); // a format's name, or "all" for "Alle Dateien"
    QTest::addColumn<QString>("format"); // the format written
    QTest::newRow("extension of another format") << "stunden.csv"
                                                 << "kvx"
                                                 << "csv";
    QTest::newRow("extension in capitals") << "STUNDEN.JSON"
                                           << "kvx"
                                           << "json";
    QTest::newRow("extension beats the filter") << "stunden.kvx"
                                                << "csv"
                                                << "kvx";
    QTest::newRow("unknown extension, format filter") << "stunden.txt"
                                                      << "csv"
                                                      << "csv";
    QTest::newRow("no extension, format filter") << "stunden"
                                                 << "xml"
                                                 << "xml";
    QTest::newRow("unknown extension, all files") << "stunden.txt"
                                                  << "all"
                                                  << "kvx";
    QTest::newRow("known extension, all files") << "stunden.xml"
                                                << "all"
                                                << "xml";
    // Only the file's own name counts. Were the last dot of the whole path used, the folder
    // "v1.csv" would turn this document into a CSV table.
    QTest::newRow("dot in a folder's name only") << "v1.csv/stunden"
                                                 << "json"
                                                 << "json";
}

void TestConversion::formatFollowsTheNameThenTheFilter() {
    QFETCH(QString, name);
    QFETCH(QString, filter);
    QFETCH(QString, format);
    const QString source = path("Stunden.kvf");
    QVERIFY(writeBytes(source, version1File(sampleContent())));
    // Needed by the row with a dot in the folder's name, as a target in a missing folder is an
    // error.
    QVERIFY(QDir(m_folder->path()).mkpath("v1.csv"));
    int filterIndex = int(kvconv::documentFormats().size()); // "Alle Dateien" follows them
    // The lookup returns a pointer into the table, so its distance from the start is the index:
    // the third format gives 2. The rows have to use names the table knows, for the result is not
    // checked before the subtraction.
    if (filter != "all")
        filterIndex = int(kvconv::findDocumentFormat(filter.toStdString()) -
                          kvconv::documentFormats().data());
    ScriptedPrompts prompts;
    // Each confirmed dialog takes one filter answer, and the source dialog comes first; without
    // the 0 for it, the index meant for the target would be used up there.
    prompts.filterAnswers = {0, filterIndex};
    MainForm form(prompts);
    const QString target = path(name);
    convert(form, prompts, source, target);
    const kvconv::DocumentFormat* expected = kvconv::findDocumentFormat(format.toStdString());
    QVERIFY(expected != nullptr);
    QCOMPARE(prompts.boxes,
             (std::vector<ShownBox>{written(target, 3, fromEngineText(expected->shownName))}));
    // The reference file has no extension, so its format comes from the options alone.
    QCOMPARE(readBytes(target), engineDocument(source, path("reference"), *expected));
}

// The choice is kept as an int and turned back into the enum in the test. The rows pair each
// choice with a desktop that can or cannot open the place.
void TestConversion::writtenBoxOpensTheFolderOrTheFile_data() {
    QTest::addColumn<QString>("name"); // of the target
    QTest::addColumn<int>("choice");   // Prompts::WrittenChoice
    QTest::addColumn<bool>("opens");   // whether the desktop can
    using Choice = Prompts::WrittenChoice;
    QTest::newRow("OK") << "Stunden.kvx" << int(Choice::Close) << true;
    QTest::newRow("Ordner \u00f6ffnen") << "Stunden.kvx" << int(Choice::OpenFolder) << true;
    QTest::newRow("Ordner \u00f6ffnen, no file manager")
        << "Stunden.kvx" << int(Choice::OpenFolder) << false;
    QTest::newRow("\u00d6ffnen, a workbook") << "Stunden.xlsx" << int(Choice::OpenFile) << true;
    QTest::newRow("\u00d6ffnen, a table, no program for it")
        << "Stunden.csv" << int(Choice::OpenFile) << false;
}

void TestConversion::writtenBoxOpensTheFolderOrTheFile() {
    QFETCH(QString, name);
    QFETCH(int, choice);
    QFETCH(bool, opens);
    ScriptedPrompts prompts;
    prompts.writtenChoice = Prompts::WrittenChoice(choice);
    prompts.desktopOpens = opens;
    MainForm form(prompts);
    // A folder with a space and an umlaut shows that the location reaches the desktop as a proper
    // file URL.
    QVERIFY(QDir(m_folder->path()).mkpath("Ziel \u00e4"));
    const QString source = path("Stunden.kvf");
    const QString target = path("Ziel \u00e4/" + name);
    QVERIFY(writeBytes(source, signedHeader()));
    // The busy pointer is gone before any box shows.
    std::vector<bool> busyAtBox;
    prompts.onBox = [&](const ShownBox&) {
        busyAtBox.push_back(QApplication::overrideCursor() != nullptr);
    };
    convert(form, prompts, source, target);
    const QString folder = path("Ziel \u00e4");
    const kvconv::DocumentFormat& format =
        *kvconv::findDocumentFormatOfPath(QFile::encodeName(target).toStdString());
    // The success box comes first in each row. A second box is expected only if the desktop was
    // asked and could not open the place; with OK it is not asked at all, so the list of opened
    // locations stays empty.
    std::vector<ShownBox> boxes{written(target, 0, fromEngineText(format.shownName))};
    std::vector<QUrl> opened;
    if (prompts.writtenChoice == Prompts::WrittenChoice::OpenFolder) {
        opened = {QUrl::fromLocalFile(folder)};
        if (!opens)
            boxes.push_back({true, "Der Ordner \"" + QDir::toNativeSeparators(folder) +
                                       "\" konnte nicht ge\u00f6ffnet werden."});
    } else if (prompts.writtenChoice == Prompts::WrittenChoice::OpenFile) {
        opened = {QUrl::fromLocalFile(target)};
        if (!opens)
            boxes.push_back({true, "Die Datei \"" + QDir::toNativeSeparators(target) +
                                       "\" konnte nicht ge\u00f6ffnet werden."});
    }
    QCOMPARE(prompts.boxes, boxes);
    QCOMPARE(prompts.openFileOffers, std::vector<bool>{format.opensOnDesktop});
    QCOMPARE(prompts.openedOnDesktop, opened);
    // One entry is recorded per box, so the lengths have to agree too. This covers the error box
    // that follows a failed attempt to open, not just the first box.
    QCOMPARE(busyAtBox, std::vector<bool>(boxes.size(), false));
    QCOMPARE(QApplication::overrideCursor(), nullptr);
}

// With less memory than the source's entries need, the document holds those
// that fitted, and the success box says how many of how many those are.
void TestConversion::writtenBoxSaysHowFarTheMemoryReached() {
    const kvconv::testsupport::Version1Content content =
        kvconv::testsupport::contentTooLargeForTwoMebibytes();
    const QString source = path("gross.kvf");
    const QString target = path("gross.csv");
    QVERIFY(writeBytes(source, version1File(content)));
    // 2 << 20 is 2097152 bytes, the two mebibytes for which the content was made too large.
    kvconv::tuneEngine(&kvconv::EngineTuning::availableMemoryBytes, std::uint64_t(2) << 20);
    ScriptedPrompts prompts;
    MainForm form(prompts);
    convert(form, prompts, source, target);
    // Put back before the checks, because the engine is used again below to work out the expected
    // lines and must not run short there.
    kvconv::restoreEngineTuning(&kvconv::EngineTuning::availableMemoryBytes);
    // One row per entry below the header, each ending in CR LF.
    const int rows = int(readBytes(target).count("\r\n")) - 1;
    // Together the two limits show that reading stopped partway. A missing target would have no
    // line ends and give -1, which fails here.
    QVERIFY(rows > 0);
    QVERIFY(rows < int(content.entries.size()));
    const QString recovery =
        QStringLiteral("Fehler beim \u00d6ffnen. Datei wurde bis zur fehlerhaften Stelle gelesen.");
    const QString howFar =
        QStringLiteral("Der Arbeitsspeicher reichte nicht: %1 von %2 "
                       "Eintr\u00e4gen gelesen.")
            .arg(QString::fromStdString(kvconv::groupedCount(rows)),
                 QString::fromStdString(kvconv::groupedCount(content.entries.size())));
    // Below it what the check found in the entries read, as the engine words it.
    Version1Content part = content;
    // Cuts the content to the entries that were read, for example the first 1000 if 1000 rows were
    // written. A check of this smaller file then has to find just what the window's check found.
    part.entries.resize(std::size_t(rows));
    QVERIFY(writeBytes(path("teil.kvf"), version1File(part)));
    QString found;
    for (const std::string& line : kvconv::findingCountLines(
             kvconv::checkSourceRecords(kvconv::FileLocation(path("teil.kvf").toStdString())).check,
             {}))
        found += QLatin1Char('\n') + fromEngineText(line);
    QCOMPARE(prompts.boxes,
             (std::vector<ShownBox>{
                 {false, recovery},
                 written(target, rows, QStringLiteral("CSV-Tabelle"), howFar + found)}));
}

void TestConversion::writtenBoxTellsWhatTheFormatCouldNotHold() {
    Version1Content content;
    // The explicit length keeps the null character inside the comment, where a plain literal would
    // end. The comment holds 2 control characters and the caption below holds 1, which makes the 3
    // in the notice.
    content.entries = {{38000.5, 38000.75, 1, std::string("a\0b\x01", 4), {}, {}}};
    content.captions = {std::string("P\x02", 2)};
    const QString source = path("q.kvf");
    QVERIFY(writeBytes(source, version1File(content)));
    ScriptedPrompts prompts;
    MainForm form(prompts);
    convert(form, prompts, source, path("q.xml"));
    QCOMPARE(prompts.boxes,
             (std::vector<ShownBox>{written(path("q.xml"), 1, QStringLiteral("XML-Dokument"),
                                            "3 Steuerzeichen durch U+FFFD ersetzt")}));
}

// The lines of the check stand below the counts; "Prüfbericht" shows the report and returns to
// the box, whose other choices still work. A clean source offers no report.
void TestConversion::writtenBoxTellsWhatTheCheckFoundAndShowsItsReport() {
    Version1Content content;
    // The second entry repeats the first, 09:00 to 12:00. The third runs from 45362.4375, or
    // 10:30, to 13:00 and so overlaps both, yet it counts once; the duplicate is not counted as an
    // overlap as well.
    content.entries = {{45362.375, 45362.5, 1, "Besprechung", {}, {}},
                       {45362.375, 45362.5, 1, "Besprechung", {}, {}},
                       {45362.4375, 45362.54166666666, 0, "", {}, {}}};
    content.captions = {"Kunde A"};
    const QString source = path("zeit.kvf");
    const QString target = path("zeit.kvx");
    QVERIFY(writeBytes(source, version1File(content)));
    ScriptedPrompts prompts;
    // One choice is taken per box. After the report the box has to come back, or the second choice
    // would stay unused, and this is why the same box is expected twice.
    prompts.writtenChoices = {Prompts::WrittenChoice::ShowFindings,
                              Prompts::WrittenChoice::OpenFolder};
    MainForm form(prompts);
    convert(form, prompts, source, target);
    const ShownBox box = written(
        target, 3, QStringLiteral("Kalvor-XML-Dokument"),
        QStringLiteral("1 Eintrag ist doppelt: gleicher Beginn, gleiches Ende, Projekt und "
                       "Kommentar wie ein fr\u00fcherer Eintrag.\n"
                       "1 Eintrag \u00fcberschneidet sich mit einem fr\u00fcheren Eintrag."));
    QCOMPARE(prompts.boxes, (std::vector<ShownBox>{box, box}));
    QCOMPARE(prompts.findingsOffers, (std::vector<bool>{true, true}));
    // Checked before front() is called, which needs at least one report.
    QCOMPARE(prompts.reportsShown.size(), std::size_t(1));
    const QString report = prompts.reportsShown.front();
    QVERIFY2(report.startsWith(QStringLiteral("Doppelte Eintr\u00e4ge (1):\n  11.03.2024 "
                                              "09:00\u201312:00  \u201eKunde A\u201c  "
                                              "\u201e"
                                              "Besprechung\u201c  (Eintrag 2): doppelt zu "
                                              "Eintrag 1\n")),
             qPrintable(report));
    QVERIFY(report.contains(QStringLiteral("(Eintrag 3) \u00fcberschneidet sich mit")));
    // The folder was opened from the second box, so the choices still work after the report has
    // been shown.
    QCOMPARE(prompts.openedOnDesktop, (std::vector<QUrl>{QUrl::fromLocalFile(m_folder->path())}));
    // The document is the source's, whatever the check found.
    QVERIFY(readBytes(target).startsWith("<kvx version=\"1.0\">\r\n<data>\r\n<item "));

    // The counterpart with nothing to find: the report is not offered, and the default choice
    // closes the box at once.
    ScriptedPrompts clean;
    MainForm cleanForm(clean);
    QVERIFY(writeBytes(path("leer.kvf"), signedHeader()));
    convert(cleanForm, clean, path("leer.kvf"), path("leer.kvx"));
    QCOMPARE(clean.boxes, (std::vector<ShownBox>{written(path("leer.kvx"), 0)}));
    QCOMPARE(clean.findingsOffers, (std::vector<bool>{false}));
    QVERIFY(clean.reportsShown.empty());
}

// A time that is no number: the platform's text, and below it that the file is probably none
// of Kalvor's.
void TestConversion::errorBoxSaysASourceIsProbablyNoKalvorFile() {
    ScriptedPrompts prompts;
    MainForm form(prompts);
    // The start time is a NaN. Nothing in the file's layout is wrong, so the error arises only
    // when the time is used.
    QVERIFY(writeBytes(path("bild.kvf"), legacyFile({{std::nan(""), 1.0, "", 0, 0}})));
    convert(form, prompts, path("bild.kvf"), path("bild.kvx"));
    QCOMPARE(prompts.boxes,
             (std::vector<ShownBox>{
                 {true, QStringLiteral("Invalid floating point operation.\nDie Quelle ist "
                                       "wahrscheinlich keine Kalvor-Datei oder besch\u00e4digt: "
                                       "eine ihrer Zeiten ist keine g\u00fcltige Zeitangabe.")}}));
    QVERIFY(!QFile::exists(path("bild.kvx")));
}

// Expands to main(): the platform is chosen before the application exists, and the prompts are
// created ahead of both the application and the test that refer to them. The moc output is
// included below because the class with Q_OBJECT is declared in this source file and not in a
// header.
KVCONV_WINDOW_TEST_MAIN(TestConversion)
#include "test_conversion.moc"
