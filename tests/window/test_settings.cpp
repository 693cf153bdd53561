// The window keeps nothing between runs: Qt's own dialogs neither write nor read a settings
// file in the user's home folder.
#include "MainForm.h"
#include "TestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QTemporaryDir>

namespace {

// The scratch home folder of the whole run; set before the application exists, as Qt looks
// up the settings folders once.
QTemporaryDir* scratchHome = nullptr;

QStringList filesBelow(const QString& folder) {
    QStringList names;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        names << QDir(folder).relativeFilePath(it.next());
    names.sort();
    return names;
}

} // namespace

class TestSettings : public QObject {
    Q_OBJECT
public:
    explicit TestSettings(ScriptedPrompts&) {}

private slots:
    void usingBothDialogsLeavesTheHomeFolderEmpty();
    void aSettingsFileLeftByOthersIsNotRead();

private:
    // Opens each dialog once and closes it again, as a user who looks and cancels.
    static void openAndCancelBothDialogs(MainForm& form);
};

void TestSettings::openAndCancelBothDialogs(MainForm& form) {
    const FormControls controls(form);
    for (QPushButton* button : {controls.browseSourceButton, controls.browseTargetButton}) {
        ModalScript script({{[](QWidget& top) { return qobject_cast<QFileDialog*>(&top); },
                             [](QWidget& top) { static_cast<QDialog&>(top).reject(); }}});
        QTest::mouseClick(button, Qt::LeftButton);
        QVERIFY(script.finished() && !script.timedOut());
    }
}

void TestSettings::usingBothDialogsLeavesTheHomeFolderEmpty() {
    QCOMPARE(filesBelow(scratchHome->path()), QStringList());
    {
        BoxPrompts prompts;
        MainForm form(prompts);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        openAndCancelBothDialogs(form);
    }
    // Qt's dialog writes its settings as it is destroyed, with the window.
    QCoreApplication::processEvents();
    QCOMPARE(filesBelow(scratchHome->path()), QStringList());
}

void TestSettings::aSettingsFileLeftByOthersIsNotRead() {
    QTemporaryDir elsewhere;
    QVERIFY(elsewhere.isValid());
    const QString settingsFile = QDir(scratchHome->path()).filePath(".config/QtProject.conf");
    QVERIFY(QDir().mkpath(QFileInfo(settingsFile).absolutePath()));
    const std::string written =
        "[FileDialog]\nlastVisited=" +
        QUrl::fromLocalFile(elsewhere.path()).toString().toStdString() +
        "\nhistory=" + QUrl::fromLocalFile(elsewhere.path()).toString().toStdString() +
        "\nviewMode=List\n";
    QVERIFY(writeBytes(settingsFile, written));
    {
        BoxPrompts prompts;
        MainForm form(prompts);
        QVERIFY(form.sourceDialog().dialog().directory() != QDir(elsewhere.path()));
        QVERIFY(!form.sourceDialog().dialog().history().contains(elsewhere.path()));
        QCOMPARE(form.sourceDialog().dialog().viewMode(), QFileDialog::Detail);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        openAndCancelBothDialogs(form);
    }
    QCoreApplication::processEvents();
    QCOMPARE(readBytes(settingsFile), QByteArray::fromStdString(written));
    QVERIFY(QFile::remove(settingsFile));
}

int main(int argc, char** argv) {
    useOffscreenPlatformUnlessSet();
    QTemporaryDir home;
    if (!home.isValid())
        return 1;
    scratchHome = &home;
    qputenv("HOME", QFile::encodeName(home.path()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(QDir(home.path()).filePath(".config")));
    // Caches of others (fonts) are not settings of the window; they go elsewhere.
    QTemporaryDir cache;
    qputenv("XDG_CACHE_HOME", QFile::encodeName(cache.path()));
    ScriptedPrompts applicationPrompts;
    Application application(argc, argv, applicationPrompts);
    TestSettings test(applicationPrompts);
    return QTest::qExec(&test, argc, argv);
}

#include "test_settings.moc"
