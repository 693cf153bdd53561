// An open- or save-file dialog that lives as long as the window, so that each
// use opens with the name and the filter confirmed last.
#pragma once

#include "common/DialogFilters.h"

#include <QFileDialog>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace kvconv {
struct DocumentFormat;
}

class FileDialog {
public:
    // One filter entry: "Description (patterns)", and the extension (without its dot) that a
    // bare name gets while the entry is chosen; empty for none.
    struct Filter {
        QString entry;
        QString suffix;
    };

    // The entries as both windows decide them; the first is selected at the first use.
    FileDialog(QWidget* owner, QFileDialog::AcceptMode mode,
               std::vector<kvconv::window::DialogFilter> choices);

    // Shows the dialog modally; true when the user confirmed a name. Until a name has been
    // confirmed, the dialog opens with the proposal, when there is one.
    bool run(const QString& proposal = QString());

    // The full path confirmed last, in the platform's notation; empty before any.
    QString fileName() const { return m_confirmedName; }
    void setFileName(const QString& name) { m_confirmedName = name; }
    // The filter entry confirmed last, or the first one before any.
    int filterIndex() const { return m_confirmedFilter; }
    void setFilterIndex(int index);
    // The extension, without its dot, that a bare name gets in the filter entry the dialog
    // opens with.
    QString defaultSuffix() const { return m_filters.value(m_confirmedFilter).suffix; }
    // A path chosen elsewhere (dropped on the window, given on the command line) counts as
    // confirmed here, with the first filter entry that shows it.
    void takeFileName(const QString& path);

    const std::vector<kvconv::window::DialogFilter>& choices() const { return m_choices; }

    // The dialog itself, for those who drive it like a user; built at its first use.
    QFileDialog& dialog();

private:
    int selectedFilterIndex() const;

    QWidget* m_owner;
    QFileDialog::AcceptMode m_mode;
    QList<Filter> m_filters;
    std::vector<kvconv::window::DialogFilter> m_choices;
    QFileDialog* m_dialog = nullptr; // owned by the owner widget
    QString m_confirmedName;
    int m_confirmedFilter = 0;
};

// The path with ".suffix" added unless its file name already ends in a known extension: one
// of a document format, or one the system's file types know ("notes.txt") that is not digits
// alone. A dot alone makes no extension ("Zeiten 2024.03", "Stunden v1.2", ".stunden" get
// one); a name ending in a dot asks for none, as in Qt's own dialog. An empty suffix adds
// nothing.
QString withFilterExtension(const QString& path, const QString& suffix);

// The source dialog: Kalvor files or any file, the file must exist.
std::unique_ptr<FileDialog> createSourceDialog(QWidget* owner);
// The target dialog: one entry per document format of the engine, the .kvx document first,
// then any file; the chosen entry's extension is added to a bare name; asks before an
// existing file is replaced.
std::unique_ptr<FileDialog> createTargetDialog(QWidget* owner);
// The format the target dialog's confirmed name is written in, decided as kvconv-cli decides
// it from a target path: the format whose extension the name ends in; for another extension
// or none, the format of the filter entry it was confirmed with ("Alle Dateien": the .kvx
// document).
const kvconv::DocumentFormat& targetFormat(const FileDialog& targetDialog);
