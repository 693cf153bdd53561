// An open- or save-file dialog that lives as long as the window, so that each
// use opens with the name and the filter confirmed last.
#pragma once

#include <QFileDialog>
#include <QString>
#include <QStringList>

#include <memory>

class FileDialog {
public:
    // Filters are "Description (patterns)" entries; the first is selected at the first use.
    FileDialog(QWidget* owner, QFileDialog::AcceptMode mode, const QStringList& filters,
               const QString& defaultExt);

    // Shows the dialog modally; true when the user confirmed a name. Until a name has been
    // confirmed, the dialog opens with the proposal, when there is one.
    bool run(const QString& proposal = QString());

    // The full path confirmed last, in the platform's notation; empty before any.
    QString fileName() const { return m_confirmedName; }
    void setFileName(const QString& name) { m_confirmedName = name; }
    // The extension, without its dot, added to a bare name.
    QString defaultSuffix() const { return m_defaultExt; }
    // A path chosen elsewhere (dropped on the window, given on the command line) counts as
    // confirmed here, with the first filter entry that shows it.
    void takeFileName(const QString& path);

    // The dialog itself, for those who drive it like a user; built at its first use.
    QFileDialog& dialog();

private:
    QWidget* m_owner;
    QFileDialog::AcceptMode m_mode;
    QStringList m_filters;
    QString m_defaultExt;
    QFileDialog* m_dialog = nullptr; // owned by the owner widget
    QString m_confirmedName;
    QString m_confirmedFilter;
};

// The source dialog: Kalvor files or any file, the file must exist.
std::unique_ptr<FileDialog> createSourceDialog(QWidget* owner);
// The target dialog: Kalvor XML files or any file, ".kvx" added to a bare name,
// asks before an existing file is replaced.
std::unique_ptr<FileDialog> createTargetDialog(QWidget* owner);
