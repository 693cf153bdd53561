#include "FileDialog.h"

#include "FormScale.h"
#include "Placement.h"
#include "common/DialogFilters.h"
#include "kvconv/DocumentFormats.h"
#include "texts/WindowTexts.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QLineEdit>
#include <QLocale>
#include <QMimeDatabase>
#include <QTreeView>

#include <functional>
#include <string>
#include <string_view>
#include <utility>

namespace {

// Return in the name field while its completion list is up closes the dialog from inside the
// list's key handling. Qt hides that list only once the field has lost the focus, which a field
// in a closing window never does: the list would stay up after the dialog, holding keyboard and
// mouse, and since the keyboard sat in the list and not in the dialog as it closed, the window
// below would not get it back either. So every list the dialog opened closes before it does.
//
// A bare name gets the extension of the filter entry chosen as it is confirmed, not of the one
// the dialog opened with; Qt adds it only to a name without any dot, so a name whose ending is
// no known extension gets it here.
class ListClosingFileDialog : public QFileDialog {
public:
    ListClosingFileDialog(QWidget* owner, std::function<QString()> suffixNow)
        : QFileDialog(owner), m_suffixNow(std::move(suffixNow)) {}

    void accept() override {
        const QString suffix = m_suffixNow();
        setDefaultSuffix(suffix);
        auto* nameEdit = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        if (acceptMode() == AcceptSave && nameEdit != nullptr && !nameEdit->text().isEmpty()) {
            const QString typed = nameEdit->text();
            // A file or folder of that name is meant as it is: to be replaced, or entered.
            if (!QFileInfo::exists(directory().absoluteFilePath(typed)))
                nameEdit->setText(withFilterExtension(typed, suffix));
        }
        QFileDialog::accept();
    }

    void done(int result) override {
        while (QWidget* popup = QApplication::activePopupWidget())
            popup->hide();
        QFileDialog::done(result);
    }

private:
    std::function<QString()> m_suffixNow;
};

// Qt's file dialog opens at a size of its own, which on a small screen at a large scale puts
// its buttons off the screen; there it opens as large as the screen allows.
void fitOnScreen(QFileDialog& dialog) {
    const QSize room = roomOnScreen(dialog);
    if (dialog.width() > room.width() || dialog.height() > room.height())
        dialog.resize(dialog.size().boundedTo(room));
}

// Qt's file list writes sizes and dates in the system's language whatever its own texts are;
// the window speaks German whatever the system does, so these two columns are written again.
class GermanDetails : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex& index, int role) const override {
        const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
        if (role != Qt::DisplayRole || files == nullptr || !index.isValid() ||
            (index.column() != kSizeColumn && index.column() != kDateColumn))
            return QIdentityProxyModel::data(index, role);
        const QModelIndex file = mapToSource(index);
        if (index.column() == kDateColumn)
            return german().toString(files->lastModified(file), QLocale::ShortFormat);
        if (files->isDir(file))
            return QIdentityProxyModel::data(index, role);
        return german().formattedDataSize(files->size(file));
    }

    static QLocale german() { return QLocale(QLocale::German, QLocale::Germany); }

    static constexpr int kSizeColumn = 1;
    static constexpr int kTypeColumn = 2;
    static constexpr int kDateColumn = 3;
};

// Qt sizes the list's columns for English texts, "128.88 GB", "10/29/81 02:02PM"; the German
// ones are longer.
void widenDetailColumns(QFileDialog& dialog) {
    auto* view = dialog.findChild<QTreeView*>();
    if (view == nullptr)
        return;
    const QFontMetrics metrics(view->font());
    const QLocale german = GermanDetails::german();
    // The item's own margins and a little room beside the next column.
    const int margins = 3 * metrics.horizontalAdvance(QLatin1Char(' '));
    const auto widen = [&](int column, const QStringList& samples) {
        int needed = 0;
        for (const QString& sample : samples)
            needed = qMax(needed, metrics.horizontalAdvance(sample) + margins);
        if (view->header()->sectionSize(column) < needed)
            view->header()->resizeSection(column, needed);
    };
    widen(GermanDetails::kSizeColumn,
          {german.formattedDataSize(1023), german.formattedDataSize(1023 * 1024 + 1000),
           german.formattedDataSize(qint64(1023) * 1024 * 1024 + 1000000)});
    widen(GermanDetails::kTypeColumn, {QStringLiteral("Einfaches Textdokument")});
    widen(GermanDetails::kDateColumn,
          {german.toString(QDateTime(QDate(2028, 12, 28), QTime(20, 28)), QLocale::ShortFormat)});
}

} // namespace

namespace {

QString fromUtf8Text(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

std::string toUtf8Text(const QString& text) { return text.toUtf8().toStdString(); }

// The dialog lists by the pattern after the visible text, which HideNameFilterDetails leaves out.
QList<FileDialog::Filter> qtFilters(const std::vector<kvconv::window::DialogFilter>& choices) {
    QList<FileDialog::Filter> filters;
    for (const kvconv::window::DialogFilter& choice : choices)
        filters.append({fromUtf8Text(choice.description + " (" + choice.pattern + ")"),
                        fromUtf8Text(choice.extension)});
    return filters;
}

} // namespace

FileDialog::FileDialog(QWidget* owner, QFileDialog::AcceptMode mode,
                       std::vector<kvconv::window::DialogFilter> choices)
    : m_owner(owner), m_mode(mode), m_filters(qtFilters(choices)), m_choices(std::move(choices)) {}

// Building Qt's file dialog takes about as long as all the rest of the start-up, so it waits
// until the dialog is first wanted.
QFileDialog& FileDialog::dialog() {
    if (m_dialog != nullptr)
        return *m_dialog;
    m_dialog = new ListClosingFileDialog(
        m_owner, [this] { return m_filters.value(selectedFilterIndex()).suffix; });
    m_dialog->setAcceptMode(m_mode);
    m_dialog->setFileMode(m_mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile
                                                            : QFileDialog::AnyFile);
#if !defined(Q_OS_WIN)
    // Elsewhere a native dialog would show the filter texts in its own words.
    m_dialog->setOption(QFileDialog::DontUseNativeDialog);
#endif
    // Each filter entry ends in the patterns really used, after the visible text.
    m_dialog->setOption(QFileDialog::HideNameFilterDetails);
    QStringList entries;
    for (const Filter& filter : m_filters)
        entries << filter.entry;
    m_dialog->setNameFilters(entries);
    m_dialog->setSizeGripEnabled(true);
    m_dialog->setProxyModel(new GermanDetails(m_dialog));
    widenDetailColumns(*m_dialog);
    return *m_dialog;
}

void FileDialog::setFilterIndex(int index) {
    if (index >= 0 && index < m_filters.size())
        m_confirmedFilter = index;
}

// With the patterns hidden, Qt's own dialog reports the entry in use by its
// visible text, while selectNameFilter() wants the whole entry back.
int FileDialog::selectedFilterIndex() const {
    const QString selected = m_dialog->selectedNameFilter();
    for (int index = 0; index < m_filters.size(); ++index) {
        const QString& entry = m_filters.at(index).entry;
        if (entry == selected || entry.startsWith(selected + QStringLiteral(" (")))
            return index;
    }
    return 0;
}

void FileDialog::takeFileName(const QString& path) {
    m_confirmedName = QDir::toNativeSeparators(path);
    m_confirmedFilter = static_cast<int>(
        kvconv::window::filterIndexShowing(m_choices, QFileInfo(path).fileName().toStdString(),
                                           static_cast<std::size_t>(m_confirmedFilter)));
}

bool FileDialog::run(const QString& proposal) {
    QFileDialog& dialog = this->dialog();
    // The filter first: in a save dialog, choosing a filter rewrites the name's extension. A
    // filter chosen in a use that was cancelled is not kept.
    dialog.selectNameFilter(m_filters.value(m_confirmedFilter).entry);
    if (!m_confirmedName.isEmpty())
        dialog.selectFile(m_confirmedName);
    else if (!proposal.isEmpty())
        dialog.selectFile(proposal);
    fitOnScreen(dialog);
    const int result = dialog.exec();
    if (QWidget* owner = dialog.parentWidget())
        reactivate(*owner->window());
    if (result != QDialog::Accepted)
        return false;
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty())
        return false;
    m_confirmedName = QDir::toNativeSeparators(chosen.first());
    m_confirmedFilter = selectedFilterIndex();
    return true;
}

QString withFilterExtension(const QString& path, const QString& suffix) {
    return fromUtf8Text(kvconv::window::withFilterExtension(
        toUtf8Text(path), toUtf8Text(suffix), [](std::string_view name) {
            return !QMimeDatabase()
                        .mimeTypesForFileName(
                            QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())))
                        .isEmpty();
        }));
}

std::unique_ptr<FileDialog> createSourceDialog(QWidget* owner) {
    return std::make_unique<FileDialog>(owner, QFileDialog::AcceptOpen,
                                        kvconv::window::sourceFilters());
}

std::unique_ptr<FileDialog> createTargetDialog(QWidget* owner) {
    return std::make_unique<FileDialog>(owner, QFileDialog::AcceptSave,
                                        kvconv::window::targetFilters());
}

const kvconv::DocumentFormat& targetFormat(const FileDialog& targetDialog) {
    return kvconv::window::targetFormat(toUtf8Text(targetDialog.fileName()), targetDialog.choices(),
                                        static_cast<std::size_t>(targetDialog.filterIndex()));
}
