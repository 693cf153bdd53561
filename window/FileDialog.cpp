#include "FileDialog.h"

#include "DocumentFormat.h"
#include "Placement.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>

namespace {

// Return in the name field while its completion list is up closes the dialog from inside the
// list's key handling. Qt hides that list only once the field has lost the focus, which a field
// in a closing window never does: the list would stay up after the dialog, holding keyboard and
// mouse, and since the keyboard sat in the list and not in the dialog as it closed, the window
// below would not get it back either. So every list the dialog opened closes before it does.
class ListClosingFileDialog : public QFileDialog {
public:
    using QFileDialog::QFileDialog;

    void done(int result) override {
        while (QWidget* popup = QApplication::activePopupWidget())
            popup->hide();
        QFileDialog::done(result);
    }
};

} // namespace

FileDialog::FileDialog(QWidget* owner, QFileDialog::AcceptMode mode, const QStringList& filters,
                       const QString& defaultExt)
    : m_owner(owner), m_mode(mode), m_filters(filters), m_defaultExt(defaultExt) {}

// Building Qt's file dialog takes about as long as all the rest of the start-up, so it waits
// until the dialog is first wanted.
QFileDialog& FileDialog::dialog() {
    if (m_dialog != nullptr)
        return *m_dialog;
    m_dialog = new ListClosingFileDialog(m_owner);
    m_dialog->setAcceptMode(m_mode);
    m_dialog->setFileMode(m_mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile
                                                            : QFileDialog::AnyFile);
#if !defined(Q_OS_WIN)
    // Elsewhere a native dialog would show the filter texts in its own words.
    m_dialog->setOption(QFileDialog::DontUseNativeDialog);
#endif
    // Each filter entry ends in the patterns really used, after the visible text.
    m_dialog->setOption(QFileDialog::HideNameFilterDetails);
    m_dialog->setNameFilters(m_filters);
    m_dialog->setDefaultSuffix(m_defaultExt);
    m_dialog->setSizeGripEnabled(true);
    return *m_dialog;
}

namespace {

// With the patterns hidden, Qt's own dialog reports the entry in use by its
// visible text, while selectNameFilter() wants the whole entry back.
QString selectedFilterEntry(const QFileDialog& dialog) {
    const QString selected = dialog.selectedNameFilter();
    for (const QString& entry : dialog.nameFilters()) {
        if (entry == selected || entry.startsWith(selected + QStringLiteral(" (")))
            return entry;
    }
    return selected;
}

} // namespace

void FileDialog::takeFileName(const QString& path) {
    m_confirmedName = QDir::toNativeSeparators(path);
    const QString name = QFileInfo(path).fileName();
    for (const QString& entry : m_filters) {
        // The patterns stand in the entry's last brackets.
        const QString patterns = entry.section(QLatin1Char('('), -1).chopped(1);
        if (QDir::match(patterns.split(QLatin1Char(' '), Qt::SkipEmptyParts), name)) {
            m_confirmedFilter = entry;
            return;
        }
    }
}

bool FileDialog::run(const QString& proposal) {
    QFileDialog& dialog = this->dialog();
    // The filter first: in a save dialog, choosing a filter rewrites the name's extension.
    if (!m_confirmedFilter.isEmpty())
        dialog.selectNameFilter(m_confirmedFilter);
    if (!m_confirmedName.isEmpty())
        dialog.selectFile(m_confirmedName);
    else if (!proposal.isEmpty())
        dialog.selectFile(proposal);
    const int result = dialog.exec();
    if (QWidget* owner = dialog.parentWidget())
        reactivate(*owner->window());
    if (result != QDialog::Accepted)
        return false;
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty())
        return false;
    m_confirmedName = QDir::toNativeSeparators(chosen.first());
    m_confirmedFilter = selectedFilterEntry(dialog);
    return true;
}

// "*.*" would hide names without a dot here; the entry's own pattern, "*", lists them
// while the visible text stays "Alle Dateien (*.*)".
namespace {
const char* const kAllFilesFilter = "Alle Dateien (*.*) (*)";
} // namespace

std::unique_ptr<FileDialog> createSourceDialog(QWidget* owner) {
    return std::make_unique<FileDialog>(owner, QFileDialog::AcceptOpen,
                                        QStringList{QStringLiteral("Kalvor File (*.kvf) (*.kvf)"),
                                                    QString::fromLatin1(kAllFilesFilter)},
                                        QString());
}

std::unique_ptr<FileDialog> createTargetDialog(QWidget* owner) {
    const kvconv::DocumentFormat& format = kvconv::kvxDocumentFormat();
    const QString extension = QString::fromUtf8(
        format.extension.data() + 1, static_cast<qsizetype>(format.extension.size() - 1));
    const QString filter = QString::fromUtf8(format.dialogFilter.data(),
                                             static_cast<qsizetype>(format.dialogFilter.size()));
    return std::make_unique<FileDialog>(
        owner, QFileDialog::AcceptSave,
        QStringList{filter + QStringLiteral(" (*.") + extension + QLatin1Char(')'),
                    QString::fromLatin1(kAllFilesFilter)},
        extension);
}
