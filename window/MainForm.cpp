#include "MainForm.h"

#include "Conversion.h"
#include "ErrorBox.h"
#include "FormScale.h"
#include "Placement.h"

#include <QApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QUrl>

#include <exception>
#include <string>
#include <utility>

namespace {

// The one local file a drag carries; empty for several, for none, or for other things.
QString droppedFile(const QMimeData* data) {
    if (data == nullptr || !data->hasUrls())
        return QString();
    const QList<QUrl> urls = data->urls();
    if (urls.size() != 1 || !urls.first().isLocalFile())
        return QString();
    return urls.first().toLocalFile();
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

} // namespace

MainForm::MainForm(Prompts& prompts, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowCloseButtonHint),
      m_prompts(prompts) {
    setObjectName(QStringLiteral("mainForm"));
    setWindowTitle(QApplication::applicationDisplayName());
    setFont(designFont());
    setBackgroundRole(QPalette::Button);
    setAutoFillBackground(true);
    const int textHeight = measureTextHeight(font());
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
        // the line takes the highlight colour to show where the keyboard is.
        edit->setStyleSheet(QStringLiteral(
            "QLineEdit { border: 1px solid palette(window-text); background: palette(base); }"
            "QLineEdit:focus { border-color: palette(highlight); }"));
        return edit;
    };

    m_sourceLabel = makeLabel("sourceLabel", "Quelle:", 8, 10, 33, 13);
    m_targetLabel = makeLabel("targetLabel", "Ziel:", 8, 50, 20, 13);
    m_browseSourceButton = makeButton("browseSourceButton", "Durchsuchen...", 312, 8, 89, 25);
    m_sourceEdit = makeEdit("sourceEdit", 48, 8, 257, 19);
    m_targetEdit = makeEdit("targetEdit", 48, 48, 257, 19);
    m_browseTargetButton = makeButton("browseTargetButton", "Durchsuchen...", 312, 48, 89, 25);
    m_convertButton = makeButton("convertButton", "Konvertieren", 216, 80, 91, 25);
    m_convertButton->setEnabled(false);
    m_quitButton = makeButton("quitButton", "Beenden", 312, 80, 89, 25);
    // Screen readers name each field by its label and tell the two "Durchsuchen..." apart.
    m_sourceLabel->setBuddy(m_sourceEdit);
    m_targetLabel->setBuddy(m_targetEdit);
    const std::pair<QWidget*, const char*> accessibleNames[] = {
        {m_sourceEdit, "Quelle"},
        {m_targetEdit, "Ziel"},
        {m_browseSourceButton, "Quelle durchsuchen"},
        {m_browseTargetButton, "Ziel durchsuchen"},
        {m_convertButton, "Konvertieren"},
        {m_quitButton, "Beenden"},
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

    setFixedSize(scaleDesignSize(405, 109, textHeight));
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
    if (!m_sourceEdit->text().isEmpty()) {
        const QFileInfo source(m_sourceEdit->text());
        proposal = QDir::toNativeSeparators(source.dir().filePath(
            source.completeBaseName() + QLatin1Char('.') + m_targetDialog->defaultSuffix()));
    }
    if (m_prompts.execute(*m_targetDialog, proposal))
        m_targetEdit->setText(m_targetDialog->fileName());
}

bool MainForm::take(QLineEdit& edit, FileDialog& dialog, const QString& path) {
    const QFileInfo file(path);
    if (path.isEmpty() || !file.exists() || file.isDir())
        return false;
    dialog.takeFileName(file.absoluteFilePath());
    edit.setText(dialog.fileName());
    return true;
}

bool MainForm::takeSource(const QString& path) {
    return take(*m_sourceEdit, *m_sourceDialog, path);
}

bool MainForm::takeTarget(const QString& path) {
    return take(*m_targetEdit, *m_targetDialog, path);
}

void MainForm::takeCommandLine(const QStringList& arguments) {
    if (arguments.size() > 1)
        takeSource(arguments.at(1));
}

void MainForm::dragEnterEvent(QDragEnterEvent* event) {
    const QFileInfo file(droppedFile(event->mimeData()));
    if (file.exists() && !file.isDir())
        event->acceptProposedAction();
}

void MainForm::dropEvent(QDropEvent* event) {
    const QString path = droppedFile(event->mimeData());
    const bool onTarget = m_targetEdit->geometry().contains(event->position().toPoint());
    if (onTarget ? takeTarget(path) : takeSource(path))
        event->acceptProposedAction();
}

void MainForm::convert() {
    const kvconv::ConversionOutcome outcome =
        kvconv::runConversion(enginePath(m_sourceEdit->text()), enginePath(m_targetEdit->text()));
    for (const auto& [kind, text] : outcome.messages) {
        QString shown = fromEngineText(text);
        // What the document lacks stands under "Konvertierung fertig", in the same box.
        if (kind == kvconv::MessageKind::Done)
            for (const std::string& notice : outcome.notices)
                shown += QLatin1Char('\n') + fromEngineText(notice);
        m_prompts.showMessage(shown);
    }
    if (!outcome.errorText.empty())
        m_prompts.showError(fromEngineText(outcome.errorText));
}

void MainForm::updateConvertEnabled() {
    m_convertButton->setEnabled(!m_sourceEdit->text().isEmpty() && !m_targetEdit->text().isEmpty());
}
