#include "FileDialog.h"

#include <QDir>

TFileDialog::TFileDialog(QWidget* Owner, QFileDialog::AcceptMode Mode, const QStringList& Filters,
                         const QString& DefaultExt)
    : Widget(new QFileDialog(Owner)) {
    Widget->setAcceptMode(Mode);
    Widget->setFileMode(Mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile
                                                        : QFileDialog::AnyFile);
#if !defined(Q_OS_WIN)
    // Elsewhere a native dialog would show the filter texts in its own words.
    Widget->setOption(QFileDialog::DontUseNativeDialog);
#endif
    // Each filter entry ends in the patterns really used, after the visible text.
    Widget->setOption(QFileDialog::HideNameFilterDetails);
    Widget->setNameFilters(Filters);
    Widget->setDefaultSuffix(DefaultExt);
    Widget->setSizeGripEnabled(true);
}

namespace {

// With the patterns hidden, Qt's own dialog reports the entry in use by its
// visible text, while selectNameFilter() wants the whole entry back.
QString SelectedFilterEntry(const QFileDialog& Dialog) {
    const QString Selected = Dialog.selectedNameFilter();
    for (const QString& Entry : Dialog.nameFilters()) {
        if (Entry == Selected || Entry.startsWith(Selected + QStringLiteral(" (")))
            return Entry;
    }
    return Selected;
}

} // namespace

bool TFileDialog::Run() {
    // The filter first: in a save dialog, choosing a filter rewrites the name's extension.
    if (!ConfirmedFilter.isEmpty())
        Widget->selectNameFilter(ConfirmedFilter);
    if (!ConfirmedName.isEmpty())
        Widget->selectFile(ConfirmedName);
    if (Widget->exec() != QDialog::Accepted)
        return false;
    const QStringList Chosen = Widget->selectedFiles();
    if (Chosen.isEmpty())
        return false;
    ConfirmedName = QDir::toNativeSeparators(Chosen.first());
    ConfirmedFilter = SelectedFilterEntry(*Widget);
    return true;
}

// "*.*" would hide names without a dot here; the entry's own pattern, "*", lists them
// while the visible text stays "Alle Dateien (*.*)".
namespace {
const char* const KAllFilesFilter = "Alle Dateien (*.*) (*)";
} // namespace

std::unique_ptr<TFileDialog> CreateOpenDialog(QWidget* Owner) {
    return std::make_unique<TFileDialog>(Owner, QFileDialog::AcceptOpen,
                                         QStringList{QStringLiteral("Kalvor File (*.kvf) (*.kvf)"),
                                                     QString::fromLatin1(KAllFilesFilter)},
                                         QString());
}

std::unique_ptr<TFileDialog> CreateSaveDialog(QWidget* Owner) {
    return std::make_unique<TFileDialog>(
        Owner, QFileDialog::AcceptSave,
        QStringList{QStringLiteral("Kalvor XML File (*.kvx) (*.kvx)"),
                    QString::fromLatin1(KAllFilesFilter)},
        QStringLiteral("kvx"));
}
