#include "MainForm.h"

#include "ConversionRun.h"
#include "ErrorBox.h"
#include "FormScale.h"
#include "Placement.h"
#include "TimesheetDialog.h"
#include "common/DialogFilters.h"
#include "common/HandedOver.h"
#include "common/OutcomeTexts.h"
#include "kvconv/Conversion.h"
#include "kvconv/RecordCheck.h"
#include "kvconv/SourceOverview.h"
#include "kvconv/SplitConversion.h"
#include "texts/ConversionTexts.h"
#include "texts/WindowTexts.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QSysInfo>
#include <QTimer>
#include <QUrl>

#include <cstddef>
#include <exception>
#include <string>
#include <utility>

namespace {

// The client area of the design.
constexpr int kDesignWidth = 405;
constexpr int kDesignHeight = 109;

// The addresses a drag carries; none for other things.
QList<QUrl> droppedAddresses(const QMimeData* data) {
    if (data == nullptr || !data->hasUrls())
        return {};
    return data->urls();
}

// The engine takes paths as bytes: UTF-8 on Windows, where its file layer
// widens them, and the file system's own encoding elsewhere.
std::string enginePath(const QString& path) {
#if defined(Q_OS_WIN)
    return path.toUtf8().toStdString();
#else
    return QFile::encodeName(path).toStdString();
#endif
}

// The engine's texts are UTF-8.
QString fromEngineText(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Only where no file or folder of that name exists is such a text an address.
bool isAddress(const QString& text) {
    return kvconv::window::looksLikeAddress(text.toStdString()) && !QFileInfo::exists(text);
}

// The file an address names on this computer: a file: address without a host, with
// "localhost" (RFC 8089) or with this computer's own name; empty for any other. On Windows a
// file of another computer is one of its shares, which the file system opens (\\server\share).
QString localFileOf(QUrl address) {
    if (!address.isValid() || !address.isLocalFile())
        return QString();
    const QString host = address.host();
    if (host.isEmpty() || host.compare(QStringLiteral("localhost"), Qt::CaseInsensitive) == 0 ||
        host.compare(QSysInfo::machineHostName(), Qt::CaseInsensitive) == 0) {
        address.setHost(QString());
        return address.toLocalFile();
    }
#if defined(Q_OS_WIN)
    return address.toLocalFile();
#else
    return QString();
#endif
}

// The one local file a drag carries; empty for several, for none, or for other things.
QString droppedFile(const QList<QUrl>& addresses) {
    return addresses.size() == 1 ? localFileOf(addresses.first()) : QString();
}

// What the file system says of a path handed over.
kvconv::window::PathFacts factsOf(const QString& path) {
    kvconv::window::PathFacts facts;
    if (path.isEmpty()) {
        facts.hasFileName = false;
        return facts;
    }
    const QFileInfo file(path);
    facts.exists = file.exists();
    facts.isFolder = file.isDir();
    facts.folderExists = file.absoluteDir().exists();
    facts.hasFileName = !file.fileName().isEmpty();
    return facts;
}

std::string shownPath(const QString& path) {
    return QDir::toNativeSeparators(path).toUtf8().toStdString();
}

// What a drag carries, for the decision whether it can become the source or the target.
kvconv::window::HandedOver handedOver(const QList<QUrl>& addresses) {
    kvconv::window::HandedOver dropped;
    dropped.count = static_cast<std::size_t>(addresses.size());
    const QString path = droppedFile(addresses);
    dropped.isLocalFile = !path.isEmpty();
    dropped.shownAddress = addresses.value(0).toDisplayString().toUtf8().toStdString();
    dropped.shownPath = shownPath(path);
    dropped.shownFolder = shownPath(QFileInfo(path).absolutePath());
    dropped.facts = factsOf(path);
    return dropped;
}

// The box of a document per project and month: how many files, what they lack, the findings
// of the check, and the folder they are in.
std::string splitWrittenText(const std::string& doneText, const std::string& shownFolder,
                             const kvconv::ConversionOutcome& outcome,
                             const kvconv::DocumentOptions& options, std::size_t files) {
    std::string text =
        doneText + "\n" + kvconv::splitFilesWrittenText(files, options.format->shownName);
    for (const std::string& notice : outcome.notices)
        text += "\n" + notice;
    for (const std::string& found : kvconv::findingCountLines(outcome.check, options.check))
        text += "\n" + found;
    return text + "\n\n" + kvconv::kTextWrittenFile + shownFolder;
}

} // namespace

MainForm::MainForm(Prompts& prompts, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowCloseButtonHint),
      m_prompts(prompts) {
    setObjectName(QStringLiteral("mainForm"));
    setWindowTitle(QApplication::applicationDisplayName());
    // On a small screen at a large scale the design would not fit: the whole form then
    // shrinks with a smaller font, as it grows with a larger one.
    const FittedFont fitted =
        fontFittingRoom(designFont(), kDesignWidth, kDesignHeight, roomOnScreen(*this));
    setFont(fitted.font);
    setBackgroundRole(QPalette::Button);
    setAutoFillBackground(true);
    const int textHeight = fitted.textHeight;
    const auto place = [textHeight](QWidget* control, const char* name, int left, int top,
                                    int width, int height) {
        control->setObjectName(QLatin1String(name));
        control->setGeometry(scaleDesignRect(left, top, width, height, textHeight));
    };
    const auto makeLabel = [this, &place](const char* name, const char* caption, int left, int top,
                                          int width, int height) {
        auto* label = new QLabel(QString::fromUtf8(caption), this);
        place(label, name, left, top, width, height);
        // Labels fit themselves to their text, so a wider face is never cut off.
        label->resize(qMax(label->width(), label->sizeHint().width()), label->height());
        return label;
    };
    const auto makeButton = [this, &place](const char* name, const char* caption, int left, int top,
                                           int width, int height) {
        auto* button = new QPushButton(QString::fromUtf8(caption), this);
        place(button, name, left, top, width, height);
        // Return presses the button that has the focus; no button is the default one.
        button->setAutoDefault(true);
        return button;
    };
    const auto makeEdit = [this, &place](const char* name, int left, int top, int width,
                                         int height) {
        auto* edit = new QLineEdit(this);
        place(edit, name, left, top, width, height);
        edit->setReadOnly(true);
        // Flat: a plain line instead of the sunken frame. A read-only edit shows no cursor, so
        // a band of the highlight colour three pixels wide shows where the keyboard is: two of
        // them lie on the field's own background, which the highlight stands out against in
        // light and dark palettes alike, unlike a line of text colour turned highlight. The
        // padding shrinks as the band grows, so the text does not move.
        edit->setStyleSheet(QStringLiteral(
            "QLineEdit { border: 1px solid palette(window-text); padding: 2px;"
            " background: palette(base); }"
            "QLineEdit:focus { border: 3px solid palette(highlight); padding: 0px; }"));
        return edit;
    };

    m_sourceLabel = makeLabel("sourceLabel", kvconv::kTextSourceLabel, 8, 10, 33, 13);
    m_targetLabel = makeLabel("targetLabel", kvconv::kTextTargetLabel, 8, 50, 20, 13);
    m_browseSourceButton = makeButton("browseSourceButton", kvconv::kTextBrowse, 312, 8, 89, 25);
    m_sourceEdit = makeEdit("sourceEdit", 48, 8, 257, 19);
    m_targetEdit = makeEdit("targetEdit", 48, 48, 257, 19);
    m_browseTargetButton = makeButton("browseTargetButton", kvconv::kTextBrowse, 312, 48, 89, 25);
    m_convertButton = makeButton("convertButton", kvconv::kTextConvert, 216, 80, 91, 25);
    m_convertButton->setEnabled(false);
    m_quitButton = makeButton("quitButton", kvconv::kTextQuit, 312, 80, 89, 25);
    // Screen readers name each field by its label and tell the two "Durchsuchen..." apart.
    m_sourceLabel->setBuddy(m_sourceEdit);
    m_targetLabel->setBuddy(m_targetEdit);
    const std::pair<QWidget*, const char*> accessibleNames[] = {
        {m_sourceEdit, kvconv::kTextSourceName},
        {m_targetEdit, kvconv::kTextTargetName},
        {m_browseSourceButton, kvconv::kTextBrowseSourceName},
        {m_browseTargetButton, kvconv::kTextBrowseTargetName},
        {m_convertButton, kvconv::kTextConvert},
        {m_quitButton, kvconv::kTextQuit},
    };
    for (const auto& [control, name] : accessibleNames)
        control->setAccessibleName(QString::fromUtf8(name));
    setAcceptDrops(true);
    m_sourceDialog = createSourceDialog(this);
    m_targetDialog = createTargetDialog(this);

    setTabOrder(m_browseSourceButton, m_sourceEdit);
    setTabOrder(m_sourceEdit, m_targetEdit);
    setTabOrder(m_targetEdit, m_browseTargetButton);
    setTabOrder(m_browseTargetButton, m_convertButton);
    setTabOrder(m_convertButton, m_quitButton);

    const auto handle = [this](QPushButton* button, void (MainForm::*handler)()) {
        connect(button, &QPushButton::clicked, this, [this, handler] { runHandler(handler); });
    };
    handle(m_browseSourceButton, &MainForm::chooseSource);
    handle(m_browseTargetButton, &MainForm::chooseTarget);
    handle(m_convertButton, &MainForm::convert);
    connect(m_quitButton, &QPushButton::clicked, this, &QWidget::close);
    for (QLineEdit* edit : {m_sourceEdit, m_targetEdit})
        connect(edit, &QLineEdit::textChanged, this,
                [this] { runHandler(&MainForm::updateConvertEnabled); });

    setFixedSize(scaleDesignSize(kDesignWidth, kDesignHeight, textHeight));
    centreOnScreen(*this);
    m_browseSourceButton->setFocus();
}

MainForm::~MainForm() = default;

void MainForm::runHandler(void (MainForm::*handler)()) {
    try {
        (this->*handler)();
    } catch (...) {
        showException(m_prompts, std::current_exception());
    }
}

void MainForm::chooseSource() {
    if (m_prompts.execute(*m_sourceDialog, QString()))
        m_sourceEdit->setText(m_sourceDialog->fileName());
}

void MainForm::chooseTarget() {
    // Until a target is confirmed, the source's name with the target's extension, beside it.
    QString proposal;
    if (!m_sourceEdit->text().isEmpty())
        proposal = QDir::toNativeSeparators(fromEngineText(kvconv::window::proposedTarget(
            QDir::fromNativeSeparators(m_sourceEdit->text()).toUtf8().toStdString(),
            m_targetDialog->defaultSuffix().toStdString())));
    if (m_prompts.execute(*m_targetDialog, proposal))
        m_targetEdit->setText(m_targetDialog->fileName());
}

bool MainForm::take(QLineEdit& edit, FileDialog& dialog, const QString& path) {
    dialog.takeFileName(QFileInfo(path).absoluteFilePath());
    edit.setText(dialog.fileName());
    return true;
}

bool MainForm::takeSource(const QString& path) {
    if (!kvconv::window::canBeSource(factsOf(path)))
        return false;
    return take(*m_sourceEdit, *m_sourceDialog, path);
}

bool MainForm::takeTarget(const QString& handedOver) {
    // A new name gets the extension the save dialog would give it.
    const QString path = QFileInfo::exists(handedOver)
                             ? handedOver
                             : withFilterExtension(handedOver, m_targetDialog->defaultSuffix());
    if (!kvconv::window::canBeTarget(factsOf(path)))
        return false;
    if (QFileInfo::exists(path) && !m_prompts.confirmReplace(path))
        return false;
    return take(*m_targetEdit, *m_targetDialog, path);
}

void MainForm::takeCommandLine(const QStringList& arguments) {
    if (arguments.size() < 2)
        return;
    QString path = arguments.at(1);
    // A file manager may hand over an address rather than a path.
    if (isAddress(path)) {
        const QString local = localFileOf(QUrl(path));
        if (local.isEmpty()) {
            kvconv::window::HandedOver argument;
            argument.isLocalFile = false;
            argument.shownAddress = path.toStdString();
            explainLater(kvconv::window::whyNotArgument(argument));
            return;
        }
        path = local;
    }
    kvconv::window::HandedOver argument;
    argument.shownPath = QDir::toNativeSeparators(path).toStdString();
    argument.facts = factsOf(path);
    if (const std::string why = kvconv::window::whyNotArgument(argument); !why.empty())
        explainLater(why);
    else
        takeSource(path);
}

void MainForm::takeCommandLine(int argc, char** argv) {
#if !defined(Q_OS_WIN)
    // Qt reads the arguments as UTF-8, and a name that is not would come out as another name.
    if (argc > 1) {
        const QByteArray name(argv[1]);
        const QString text = QFile::decodeName(name);
        if (QFile::encodeName(text) != name) {
            explainLater(kvconv::sourceNameNotUtf8Text(text.toStdString()));
            return;
        }
    }
#else
    (void)argc;
    (void)argv;
#endif
    takeCommandLine(QApplication::arguments());
}

void MainForm::explainLater(const std::string& text) {
    QTimer::singleShot(0, this,
                       [this, shown = fromEngineText(text)] { m_prompts.showError(shown); });
}

bool MainForm::onTarget(QPointF position) const {
    return m_targetEdit->geometry().contains(position.toPoint());
}

void MainForm::dragEnterEvent(QDragEnterEvent* event) { dragMoveEvent(event); }

// Files and addresses may be dropped anywhere: what cannot be taken is explained once it has
// been dropped, which a pointer that refused it could not do. During a conversion nothing is
// taken anywhere.
void MainForm::dragMoveEvent(QDragMoveEvent* event) {
    if (m_run == nullptr && !droppedAddresses(event->mimeData()).isEmpty())
        event->acceptProposedAction();
    else
        event->ignore();
}

void MainForm::dropEvent(QDropEvent* event) {
    if (m_run != nullptr) {
        event->ignore();
        return;
    }
    const QList<QUrl> addresses = droppedAddresses(event->mimeData());
    const bool asTarget = onTarget(event->position());
    if (const std::string why = kvconv::window::whyNotDropped(handedOver(addresses), asTarget);
        !why.empty()) {
        // The program the drop came from learns that nothing was taken.
        event->ignore();
        explainLater(why);
        return;
    }
    const QString path = droppedFile(addresses);
    if (!asTarget) {
        if (takeSource(path))
            event->acceptProposedAction();
        return;
    }
    event->acceptProposedAction();
    // The question waits until the drop has ended: a box inside it would keep the program the
    // file came from waiting for its answer.
    QTimer::singleShot(0, this, [this, path] {
        try {
            takeTarget(path);
        } catch (...) {
            showException(m_prompts, std::current_exception());
        }
    });
}

namespace {

// The pointer shows that the window is busy while it is, and no longer once a box shows; the
// progress box still takes the pointer, as the busy arrow says.
class BusyCursor {
public:
    BusyCursor() { QApplication::setOverrideCursor(Qt::BusyCursor); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

} // namespace

void MainForm::convert() {
    const QString source = m_sourceEdit->text();
    const QString target = m_targetEdit->text();
    kvconv::DocumentOptions options =
        kvconv::window::conversionOptions(targetFormat(*m_targetDialog));
    const kvconv::DocumentFormat& format = *options.format;
    // A timesheet is made for someone: first the questions of whose, which and how.
    bool split = false;
    if (format.name == "pdf" && format.writable() &&
        !askForTimesheet(source, target, options, split)) {
        if (std::exchange(m_closeWhenEnded, false))
            close();
        return;
    }
    if (!split) {
        showOutcome(runBesideWindow(source, target, options), target, options, 0, false);
        return;
    }
    std::size_t files = 0;
    const std::string folder = enginePath(QFileInfo(target).absolutePath());
    const std::string sourcePath = enginePath(source);
    const kvconv::ConversionOutcome outcome =
        runBesideWindow([&](const kvconv::ConversionControl& control) {
            const kvconv::SplitOutcome written =
                kvconv::runSplitConversion(sourcePath, folder, options, control);
            files = written.files.size();
            return written.outcome;
        });
    showOutcome(outcome, target, options, files, true);
}

bool MainForm::askForTimesheet(const QString& source, const QString& target,
                               kvconv::DocumentOptions& options, bool& filePerProjectAndMonth) {
    kvconv::SourceOverview overview;
    const std::string sourcePath = enginePath(source);
    const kvconv::ConversionOutcome reading =
        runBesideWindow([&](const kvconv::ConversionControl& control) {
            overview = kvconv::readSourceOverview(sourcePath, control);
            kvconv::ConversionOutcome outcome;
            outcome.refusal = overview.refusal;
            if (overview.refusal)
                outcome.result = kvconv::ConversionOutcome::Result::Refused;
            else if (!overview.read())
                outcome.result = control.stop.stop_requested()
                                     ? kvconv::ConversionOutcome::Result::Cancelled
                                     : kvconv::ConversionOutcome::Result::Failed;
            outcome.errorText = overview.errorText;
            outcome.fileError = overview.fileError;
            return outcome;
        });
    if (reading.result != kvconv::ConversionOutcome::Result::Written) {
        // A source refused or failing says so as its conversion would, and nothing is asked.
        showOutcome(reading, target, options, 0, false);
        return false;
    }
    TimesheetChoice choice;
    if (!m_prompts.chooseTimesheet(overview, target, choice))
        return false;
    choice.applyTo(options);
    filePerProjectAndMonth = choice.filePerProjectAndMonth;
    return true;
}

void MainForm::showOutcome(const kvconv::ConversionOutcome& outcome, const QString& target,
                           const kvconv::DocumentOptions& options, std::size_t splitFiles,
                           bool split) {
    for (kvconv::window::OutcomeBox& box :
         kvconv::window::outcomeBoxes(outcome, options, target.toUtf8().toStdString())) {
        // The files of a split are told by their number and folder: there is no one file to open.
        if (split && box.kind == kvconv::window::OutcomeBox::Kind::Written) {
            const QString folder = QDir::toNativeSeparators(QFileInfo(target).absolutePath());
            box.text = splitWrittenText(kvconv::kTextConversionDone, folder.toUtf8().toStdString(),
                                        outcome, options, splitFiles);
            box.offerOpenFile = false;
        }
        switch (box.kind) {
        case kvconv::window::OutcomeBox::Kind::Message:
            m_prompts.showMessage(fromEngineText(box.text));
            break;
        case kvconv::window::OutcomeBox::Kind::Written:
            showWritten(fromEngineText(box.text), target, box.offerOpenFile,
                        fromEngineText(box.findings));
            break;
        case kvconv::window::OutcomeBox::Kind::Error:
            m_prompts.showError(fromEngineText(box.text));
            break;
        }
    }
    if (std::exchange(m_closeWhenEnded, false))
        close();
}

kvconv::ConversionOutcome MainForm::runBesideWindow(const QString& source, const QString& target,
                                                    const kvconv::DocumentOptions& options) {
    const std::string sourcePath = enginePath(source);
    const std::string targetPath = enginePath(target);
    return runBesideWindow([&](const kvconv::ConversionControl& control) {
        return kvconv::runConversion(sourcePath, targetPath, options, control);
    });
}

kvconv::ConversionOutcome MainForm::runBesideWindow(
    const std::function<kvconv::ConversionOutcome(const kvconv::ConversionControl&)>& job) {
    ConversionRun run(m_prompts, *this);
    // A button that is disabled gives the keyboard away; it gets it back afterwards.
    const QPointer<QWidget> focused = focusWidget();
    m_run = &run;
    updateConvertEnabled();
    const auto ended = qScopeGuard([&] {
        m_run = nullptr;
        updateConvertEnabled();
        if (focused != nullptr && focused->isEnabled())
            focused->setFocus();
    });
    const BusyCursor busy;
    return run.run(job);
}

void MainForm::keyPressEvent(QKeyEvent* event) {
    if (m_run != nullptr && event->key() == Qt::Key_Escape) {
        m_run->cancel();
        return;
    }
    QWidget::keyPressEvent(event);
}

void MainForm::closeEvent(QCloseEvent* event) {
    if (m_run != nullptr) {
        m_closeWhenEnded = true;
        m_run->cancel();
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}

void MainForm::showWritten(const QString& text, const QString& target, bool offerOpenFile,
                           const QString& findings) {
    Prompts::WrittenChoice choice = Prompts::WrittenChoice::ShowFindings;
    // The report closes back to the box, which still offers the folder and the file.
    while ((choice = m_prompts.showWritten(text, offerOpenFile, !findings.isEmpty())) ==
               Prompts::WrittenChoice::ShowFindings &&
           !findings.isEmpty())
        m_prompts.showFindings(findings);
    switch (choice) {
    case Prompts::WrittenChoice::Close:
    case Prompts::WrittenChoice::ShowFindings:
        return;
    case Prompts::WrittenChoice::OpenFolder: {
        const QString folder = QFileInfo(target).absolutePath();
        if (!m_prompts.openOnDesktop(QUrl::fromLocalFile(folder)))
            m_prompts.showError(fromEngineText(
                kvconv::folderNotOpenedText(QDir::toNativeSeparators(folder).toStdString())));
        return;
    }
    case Prompts::WrittenChoice::OpenFile: {
        const QString file = QFileInfo(target).absoluteFilePath();
        if (!m_prompts.openOnDesktop(QUrl::fromLocalFile(file)))
            m_prompts.showError(fromEngineText(
                kvconv::fileNotOpenedText(QDir::toNativeSeparators(file).toStdString())));
        return;
    }
    }
}

void MainForm::updateConvertEnabled() {
    // While a conversion runs the window takes no input: every button waits for its end.
    const bool idle = m_run == nullptr;
    for (QPushButton* button : {m_browseSourceButton, m_browseTargetButton, m_quitButton})
        button->setEnabled(idle);
    m_convertButton->setEnabled(idle && !m_sourceEdit->text().isEmpty() &&
                                !m_targetEdit->text().isEmpty());
}
