#include "Prompts.h"

#include "FileDialog.h"
#include "FormScale.h"
#include "Placement.h"
#include "TimesheetDialog.h"
#include "kvconv/RecordCheck.h"
#include "texts/ConversionTexts.h"
#include "texts/WindowTexts.h"

#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include <cmath>
#include <utility>

namespace {

// A message box that stands in the middle of the screen rather than over its parent.
class ScreenCentredBox : public QMessageBox {
public:
    using QMessageBox::QMessageBox;

protected:
    void showEvent(QShowEvent* event) override {
        // The box has its final size only once QMessageBox has seen the event.
        QMessageBox::showEvent(event);
        centreOnScreen(*this);
    }
};

// Window managers set the title in a bold face beside the title bar's icon and buttons (about
// two text lines square each, three of them at most on one side or spread over both); a box
// narrower than that shows its title cut short.
int titleBarWidth(const QString& title) {
    QFont font = QFontDatabase::systemFont(QFontDatabase::TitleFont);
    font.setBold(true);
    const QFontMetrics metrics(font);
    const int iconAndButtons = 3 * 2 * metrics.height();
    return metrics.horizontalAdvance(title) + iconAndButtons;
}

// A path or file name is one long word to the box, which grows to hold it even beyond a small
// screen. Words wider than half the room get invisible break opportunities (zero-width spaces)
// after their separators, and every 16 characters where there are none.
QString breakableText(const QString& text, const QFont& font, int room) {
    const QFontMetrics metrics(font);
    const QChar breakHere(0x200B);
    QString result;
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype end = start;
        while (end < text.size() && !text.at(end).isSpace())
            ++end;
        const QString word = text.mid(start, end - start);
        if (metrics.horizontalAdvance(word) <= room / 2) {
            result += word;
        } else {
            int sinceBreak = 0;
            for (const QChar letter : word) {
                result += letter;
                ++sinceBreak;
                if (QStringLiteral("/\\_-.").contains(letter) || sinceBreak >= 16) {
                    result += breakHere;
                    sinceBreak = 0;
                }
            }
        }
        while (end < text.size() && text.at(end).isSpace())
            result += text.at(end++);
        start = end;
    }
    return result;
}

// Shows the box over `below` until it is answered; the button that answered it. Further
// buttons come after the standard ones; `extraChosen`, when given, receives the index of the
// one chosen, or -1.
QMessageBox::StandardButton showBox(QWidget* below, QMessageBox::Icon icon, const QString& text,
                                    QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                                    QMessageBox::StandardButton defaultButton = QMessageBox::Ok,
                                    const QStringList& extraButtons = {},
                                    int* extraChosen = nullptr) {
    ScreenCentredBox box(icon, QApplication::applicationDisplayName(), QString(), buttons, below);
    box.setText(breakableText(text, box.font(), roomOnScreen(box).width()));
    box.setDefaultButton(defaultButton);
    // Escape answers as OK does, also beside a further button.
    if (buttons == QMessageBox::Ok)
        box.setEscapeButton(QMessageBox::Ok);
    QList<QPushButton*> extras;
    for (const QString& extraButton : extraButtons)
        extras << box.addButton(extraButton, QMessageBox::ActionRole);
    // Paths in the texts may hold anything, also what looks like markup.
    box.setTextFormat(Qt::PlainText);
    // The box sizes itself to its layout, so the room for the title goes in as a spacer.
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout()))
        grid->addItem(new QSpacerItem(titleBarWidth(box.windowTitle()), 0, QSizePolicy::Minimum,
                                      QSizePolicy::Minimum),
                      grid->rowCount(), 0, 1, grid->columnCount());
    box.exec();
    if (below != nullptr)
        reactivate(*below);
    if (extraChosen != nullptr)
        *extraChosen = int(extras.indexOf(qobject_cast<QPushButton*>(box.clickedButton())));
    return box.standardButton(box.clickedButton());
}

} // namespace

BoxPrompts::BoxPrompts(Opener opener) : m_opener(std::move(opener)) {
    if (!m_opener)
        m_opener = [](const QUrl& folder) { return QDesktopServices::openUrl(folder); };
}

QWidget* BoxPrompts::below() const {
    // A dialog running over the window (none does while a box shows today) keeps its place.
    if (QWidget* modal = QApplication::activeModalWidget())
        return modal;
    if (m_window != nullptr && m_window->isVisible())
        return m_window;
    return QApplication::activeWindow();
}

bool BoxPrompts::execute(FileDialog& dialog, const QString& proposal) {
    return dialog.run(proposal);
}

bool BoxPrompts::confirmReplace(const QString& path) {
    // Qt's save dialog asks in these words, from Qt's own translation, so that a dropped
    // target is asked about exactly as one chosen in the dialog.
    const QString question =
        QCoreApplication::translate("QFileDialog", "%1 already exists.\nDo you want to replace it?")
            .arg(QFileInfo(path).fileName());
    return showBox(below(), QMessageBox::Warning, question, QMessageBox::Yes | QMessageBox::No,
                   QMessageBox::No) == QMessageBox::Yes;
}

void BoxPrompts::showMessage(const QString& text) { showBox(below(), QMessageBox::NoIcon, text); }

BoxPrompts::WrittenChoice BoxPrompts::showWritten(const QString& text, bool offerOpenFile,
                                                  bool offerFindings) {
    QStringList extras{QString::fromUtf8(kvconv::kTextOpenFolder)};
    std::vector<WrittenChoice> choices{WrittenChoice::OpenFolder};
    if (offerOpenFile) {
        extras << QString::fromUtf8(kvconv::kTextOpenFile);
        choices.push_back(WrittenChoice::OpenFile);
    }
    if (offerFindings) {
        extras << QString::fromUtf8(kvconv::kTextShowCheckReport);
        choices.push_back(WrittenChoice::ShowFindings);
    }
    int chosen = -1;
    showBox(below(), QMessageBox::NoIcon, text, QMessageBox::Ok, QMessageBox::Ok, extras, &chosen);
    if (chosen < 0 || static_cast<std::size_t>(chosen) >= choices.size())
        return WrittenChoice::Close;
    return choices[static_cast<std::size_t>(chosen)];
}

void BoxPrompts::showFindings(const QString& report) {
    QDialog dialog(below());
    dialog.setObjectName(QStringLiteral("checkReport"));
    dialog.setWindowTitle(QApplication::applicationDisplayName() + QStringLiteral(" \u2013 ") +
                          QString::fromUtf8(kvconv::kTextShowCheckReport));
    auto* list = new QPlainTextEdit(&dialog);
    list->setObjectName(QStringLiteral("checkReportText"));
    // Read-only, but every line can be selected and copied, by mouse and by keyboard.
    list->setReadOnly(true);
    list->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    list->setLineWrapMode(QPlainTextEdit::NoWrap);
    list->setPlainText(report);
    auto* buttons = new QDialogButtonBox(&dialog);
    QPushButton* copy = buttons->addButton(QString::fromUtf8(kvconv::kTextCopyCheckReport),
                                           QDialogButtonBox::ActionRole);
    copy->setObjectName(QStringLiteral("copyCheckReport"));
    QPushButton* close = buttons->addButton(QString::fromUtf8(kvconv::kTextCloseCheckReport),
                                            QDialogButtonBox::RejectRole);
    close->setObjectName(QStringLiteral("closeCheckReport"));
    close->setDefault(true);
    QObject::connect(copy, &QPushButton::clicked, list,
                     [list] { QApplication::clipboard()->setText(list->toPlainText()); });
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(list);
    layout->addWidget(buttons);
    // Wide enough for a line of a finding, never larger than the screen.
    const QFontMetrics metrics(list->font());
    const QSize room = roomOnScreen(dialog);
    dialog.resize(qMin(metrics.horizontalAdvance(QLatin1Char('x')) * 110, room.width()),
                  qMin(metrics.height() * 30, room.height()));
    list->setFocus();
    dialog.exec();
    if (QWidget* window = below())
        reactivate(*window);
}

void BoxPrompts::showError(const QString& text) { showBox(below(), QMessageBox::Critical, text); }

bool BoxPrompts::openOnDesktop(const QUrl& location) { return m_opener(location); }

bool BoxPrompts::chooseTimesheet(const kvconv::SourceOverview& overview, const QString& target,
                                 TimesheetChoice& choice) {
    QWidget* const window = below();
    TimesheetDialog dialog(overview, target, window);
    const bool chosen = dialog.exec() == QDialog::Accepted;
    if (window != nullptr)
        reactivate(*window);
    if (chosen)
        choice = dialog.choice();
    return chosen;
}

namespace {

// Qt's progress dialog, without a modal hold on the window: the window takes no input while
// a conversion runs anyway (its buttons are disabled), and a window blocked by a modal one
// never hears its close request, which is to stop the conversion too.
class DialogProgressBox final : public ProgressBox {
public:
    DialogProgressBox(QWidget& window, std::function<void()> cancel)
        : m_window(window), m_dialog(new QProgressDialog(&window)) {
        m_dialog->setWindowTitle(QApplication::applicationDisplayName());
        m_dialog->setCancelButtonText(QString::fromUtf8(kvconv::kTextCancel));
        m_dialog->setWindowModality(Qt::NonModal);
        m_dialog->setAutoReset(false);
        m_dialog->setAutoClose(false);
        m_dialog->setRange(0, kSteps);
        // Escape rejects the dialog rather than pressing its button; both stop the conversion.
        QObject::connect(m_dialog.get(), &QProgressDialog::canceled, m_dialog.get(), cancel);
        QObject::connect(m_dialog.get(), &QDialog::rejected, m_dialog.get(), cancel);
        m_dialog->show();
        m_dialog->activateWindow();
    }
    ~DialogProgressBox() override {
        m_dialog.reset();
        reactivate(m_window);
    }
    DialogProgressBox(const DialogProgressBox&) = delete;
    DialogProgressBox& operator=(const DialogProgressBox&) = delete;

    void showShare(double share) override {
        m_dialog->setValue(static_cast<int>(std::lround(share * kSteps)));
    }

private:
    static constexpr int kSteps = 1000;
    QWidget& m_window;
    std::unique_ptr<QProgressDialog> m_dialog;
};

} // namespace

std::unique_ptr<ProgressBox> BoxPrompts::showProgress(QWidget& window,
                                                      std::function<void()> cancel) {
    return std::make_unique<DialogProgressBox>(window, std::move(cancel));
}
