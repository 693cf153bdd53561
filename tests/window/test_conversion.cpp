// Conversions started from the window, with every box it shows written down.
#include "AllocationFailure.h"
#include "ConversionError.h"
#include "ErrorBox.h"
#include "MainForm.h"
#include "MemoryBudget.h"
#include "TestSupport.h"

#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include <new>
#include <stdexcept>

Q_DECLARE_METATYPE(std::exception_ptr)

using namespace kvconv::testsupport;

class TestConversion : public QObject {
    Q_OBJECT
public:
    explicit TestConversion(TScriptedPrompts& ApplicationPrompts)
        : ApplicationPrompts(ApplicationPrompts) {}

private slots:
    void init();
    void cleanup();
    void emptyFileBecomesTheEmptyDocument();
    void sampleBecomesItsDocumentAndReplacesTheOldTarget();
    void sourceMayBeItsOwnTarget();
    void refusedSourceShowsItsMessageAlone();
    void readerFailureIsReportedBeforeDone();
    void errorsEndInTheErrorBox_data();
    void errorsEndInTheErrorBox();
    void errorBoxTextFollowsTheFullStopRule_data();
    void errorBoxTextFollowsTheFullStopRule();
    void errorEscapingAnEventReachesTheApplicationsErrorBox();

private:
    // Picks both paths through the (scripted) dialogs and presses "Konvertieren".
    void Convert(TMainForm& Form, TScriptedPrompts& Prompts, const QString& Source,
                 const QString& Target);
    QString Path(const QString& Name) const { return QDir(Folder->path()).filePath(Name); }

    TScriptedPrompts& ApplicationPrompts;
    std::optional<QTemporaryDir> Folder;
};

namespace {

const char KEmptyDocument[] = "<kvx version=\"1.0\">\r\n<data>\r\n</data>\r\n</kvx>";
const QString KDone = QStringLiteral("Konvertierung fertig");

} // namespace

void TestConversion::init() {
    Folder.emplace();
    QVERIFY(Folder->isValid());
    ApplicationPrompts.Boxes.clear();
}

void TestConversion::cleanup() {
    kvconv::failAllocationAfter(-1);
    kvconv::overrideAvailableMemoryBytes(0);
    Folder.reset();
}

void TestConversion::Convert(TMainForm& Form, TScriptedPrompts& Prompts, const QString& Source,
                             const QString& Target) {
    Prompts.DialogAnswers = {Source, Target};
    QTest::mouseClick(Form.Button1, Qt::LeftButton);
    QTest::mouseClick(Form.Button2, Qt::LeftButton);
    QVERIFY(Form.Button3->isEnabled());
    QTest::mouseClick(Form.Button3, Qt::LeftButton);
}

void TestConversion::emptyFileBecomesTheEmptyDocument() {
    TScriptedPrompts Prompts;
    TMainForm Form(Prompts);
    const QString Source = Path("empty.kvf");
    const QString Target = Path("empty.kvx");
    QVERIFY(writeBytes(Source, signedHeader()));
    // "Konvertierung fertig" comes only once the document stands complete.
    QByteArray TargetWhenDone;
    Prompts.OnBox = [&](const TShownBox&) { TargetWhenDone = readBytes(Target); };

    Convert(Form, Prompts, Source, Target);
    QCOMPARE(Prompts.Boxes, (std::vector<TShownBox>{{false, KDone}}));
    QCOMPARE(TargetWhenDone, QByteArray(KEmptyDocument));
    QCOMPARE(readBytes(Target), QByteArray(KEmptyDocument));
    QCOMPARE(Form.Edit1->text(), Source);
    QCOMPARE(Form.Edit2->text(), Target);
    QVERIFY(Form.Button3->isEnabled());
}

void TestConversion::sampleBecomesItsDocumentAndReplacesTheOldTarget() {
    TScriptedPrompts Prompts;
    TMainForm Form(Prompts);
    // Names beyond ASCII, to see the paths reach the engine unchanged.
    const QString Source = Path(QStringLiteral("Stunden \u00e4\u00f6\u00fc.kvf"));
    const QString Target = Path(QStringLiteral("Ergebnis \u00df.kvx"));
    QVERIFY(writeBytes(Source, version1File(sampleContent())));
    QVERIFY(writeBytes(Target, std::string(5000, 'x')));
    const QByteArray Expected = QByteArray::fromStdString(sampleDocument());

    Convert(Form, Prompts, Source, Target);
    QCOMPARE(Prompts.Boxes, (std::vector<TShownBox>{{false, KDone}}));
    QCOMPARE(readBytes(Target), Expected);
    // Again at once with the same paths: no question, the same document.
    QVERIFY(writeBytes(Target, "stale"));
    QTest::mouseClick(Form.Button3, Qt::LeftButton);
    QCOMPARE(Prompts.Boxes, (std::vector<TShownBox>{{false, KDone}, {false, KDone}}));
    QCOMPARE(readBytes(Target), Expected);
}

void TestConversion::sourceMayBeItsOwnTarget() {
    TScriptedPrompts Prompts;
    TMainForm Form(Prompts);
    const QString Both = Path("both.kvf");
    QVERIFY(writeBytes(Both, signedHeader()));
    Convert(Form, Prompts, Both, Both);
    QCOMPARE(Prompts.Boxes, (std::vector<TShownBox>{{false, KDone}}));
    QCOMPARE(readBytes(Both), QByteArray(KEmptyDocument));
}

void TestConversion::refusedSourceShowsItsMessageAlone() {
    TScriptedPrompts Prompts;
    TMainForm Form(Prompts);
    const QString Source = Path("future.kvf");
    const QString Target = Path("future.kvx");
    QVERIFY(writeBytes(Source, signedHeader(2)));
    Convert(Form, Prompts, Source, Target);
    const QString Refusal = QStringLiteral("Version des Dateiformates der Datei \"%1\" wird nicht "
                                           "unterst\u00fctzt!")
                                .arg(Source);
    QCOMPARE(Prompts.Boxes, (std::vector<TShownBox>{{false, Refusal}}));
    QVERIFY(!QFile::exists(Target));
    QVERIFY(Form.Button3->isEnabled());
}

void TestConversion::readerFailureIsReportedBeforeDone() {
    const QString Source = Path("entries.kvf");
    const QString Target = Path("entries.kvx");
    QVERIFY(writeBytes(Source, version1File(sampleContent())));
    const QString Recovery =
        QStringLiteral("Fehler beim \u00d6ffnen. Datei wurde bis zur fehlerhaften Stelle gelesen.");
    // Let memory run out at each point in turn until one falls inside the reader.
    bool Met = false;
    for (std::int64_t Skip = 0; Skip < 50 && !Met; ++Skip) {
        TScriptedPrompts Prompts;
        TMainForm Form(Prompts);
        kvconv::failAllocationAfter(Skip);
        Convert(Form, Prompts, Source, Target);
        kvconv::failAllocationAfter(-1);
        if (!Prompts.Boxes.empty() && Prompts.Boxes.front().Text == Recovery) {
            Met = true;
            QCOMPARE(Prompts.Boxes, (std::vector<TShownBox>{{false, Recovery}, {false, KDone}}));
            QVERIFY(readBytes(Target).startsWith("<kvx"));
        }
    }
    QVERIFY(Met);
}

void TestConversion::errorsEndInTheErrorBox_data() {
    QTest::addColumn<QString>("SourceName");
    QTest::addColumn<QString>("TargetName");
    QTest::addColumn<int>("AvailableMemory"); // 0: as measured
    QTest::addColumn<QString>("Expected");    // with SOURCE and TARGET for the paths
    QTest::newRow("source gone, ends in a letter") << "gone.kvf"
                                                   << "out.kvx" << 0 << "Cannot open file SOURCE.";
    QTest::newRow("source gone, ends in a full stop")
        << "gone."
        << "out.kvx" << 0 << "Cannot open file SOURCE";
    QTest::newRow("source gone, ends in an exclamation mark")
        << "gone!"
        << "out.kvx" << 0 << "Cannot open file SOURCE";
    QTest::newRow("target folder missing")
        << "good.kvf"
        << "no such folder/out.kvx" << 0 << "Cannot create file TARGET.";
    QTest::newRow("out of memory") << "huge-project.kvf"
                                   << "out.kvx" << 1 << "Out of memory.";
}

void TestConversion::errorsEndInTheErrorBox() {
    QFETCH(QString, SourceName);
    QFETCH(QString, TargetName);
    QFETCH(int, AvailableMemory);
    QFETCH(QString, Expected);
    QVERIFY(writeBytes(Path("good.kvf"), signedHeader()));
    // Project two billion needs captions for every number below it.
    Version1Content hugeProject;
    hugeProject.entries = {{38000.0, 38000.5, 2000000000, "", {}, {}}};
    QVERIFY(writeBytes(Path("huge-project.kvf"), version1File(hugeProject)));
    kvconv::overrideAvailableMemoryBytes(static_cast<std::uint64_t>(AvailableMemory));
    TScriptedPrompts Prompts;
    TMainForm Form(Prompts);
    const QString Source = Path(SourceName);
    const QString Target = Path(TargetName);

    Convert(Form, Prompts, Source, Target);
    Expected.replace("SOURCE", Source).replace("TARGET", Target);
    QCOMPARE(Prompts.Boxes.size(), std::size_t(1));
    QCOMPARE(Prompts.Boxes.front().Text, Expected);
    QVERIFY(Prompts.Boxes.front().Error);
    QVERIFY(!QFile::exists(Target));
    // The window goes on as before.
    QCOMPARE(Form.Edit1->text(), Source);
    QCOMPARE(Form.Edit2->text(), Target);
    QVERIFY(Form.Button3->isEnabled());
    QVERIFY(ApplicationPrompts.Boxes.empty());
}

void TestConversion::errorBoxTextFollowsTheFullStopRule_data() {
    QTest::addColumn<std::exception_ptr>("Error");
    QTest::addColumn<QString>("Expected");
    const auto Raised = [](const char* Message) {
        return std::make_exception_ptr(kvconv::ConversionError(Message));
    };
    QTest::newRow("letter") << Raised("Stream read error") << "Stream read error.";
    QTest::newRow("digit") << Raised("Fehler 7") << "Fehler 7.";
    QTest::newRow("full stop") << Raised("Schon zu Ende.") << "Schon zu Ende.";
    QTest::newRow("exclamation mark") << Raised("Halt!") << "Halt!";
    QTest::newRow("closing bracket, below the full stop") << Raised("(x)") << "(x)";
    QTest::newRow("umlaut, multi-byte") << Raised("Gr\xC3\xB6\xC3\x9F") << "Gr\u00f6\u00df.";
    QTest::newRow("empty") << Raised("") << "";
    QTest::newRow("memory") << std::make_exception_ptr(std::bad_alloc()) << "Out of memory.";
    QTest::newRow("container too long")
        << std::make_exception_ptr(std::length_error("vector::reserve")) << "Out of memory.";
}

void TestConversion::errorBoxTextFollowsTheFullStopRule() {
    QFETCH(std::exception_ptr, Error);
    QFETCH(QString, Expected);
    QCOMPARE(ErrorBoxMessage(Error), Expected);
}

namespace {

// An object whose event handling fails the way a handler can.
class TFailingReceiver : public QObject {
protected:
    bool event(QEvent* Event) override {
        if (Event->type() == QEvent::User)
            throw kvconv::ConversionError("Stream write error");
        return QObject::event(Event);
    }
};

} // namespace

void TestConversion::errorEscapingAnEventReachesTheApplicationsErrorBox() {
    TFailingReceiver Receiver;
    QEvent Event(QEvent::User);
    QCoreApplication::sendEvent(&Receiver, &Event);
    QCoreApplication::postEvent(&Receiver, new QEvent(QEvent::User));
    QCoreApplication::processEvents();
    QCOMPARE(ApplicationPrompts.Boxes, (std::vector<TShownBox>{{true, "Stream write error."},
                                                               {true, "Stream write error."}}));
}

KVCONV_WINDOW_TEST_MAIN(TestConversion)
#include "test_conversion.moc"
