// An open- or save-file dialog that lives as long as the window, so that each
// use opens with the name and the filter confirmed last.
#pragma once

#include <QFileDialog>
#include <QString>
#include <QStringList>

#include <memory>

class TFileDialog {
public:
    // Filters are "Description (patterns)" entries; the first is selected at the first use.
    TFileDialog(QWidget* Owner, QFileDialog::AcceptMode Mode, const QStringList& Filters,
                const QString& DefaultExt);

    // Shows the dialog modally; true when the user confirmed a name.
    bool Run();

    // The full path confirmed last, in the platform's notation; empty before any.
    QString FileName() const { return ConfirmedName; }
    void SetFileName(const QString& Name) { ConfirmedName = Name; }

    // The dialog itself, for those who drive it like a user.
    QFileDialog& Dialog() { return *Widget; }

private:
    QFileDialog* Widget; // owned by the owner widget
    QString ConfirmedName;
    QString ConfirmedFilter;
};

// The source dialog: Kalvor files or any file, the file must exist.
std::unique_ptr<TFileDialog> CreateOpenDialog(QWidget* Owner);
// The target dialog: Kalvor XML files or any file, ".kvx" added to a bare name,
// asks before an existing file is replaced.
std::unique_ptr<TFileDialog> CreateSaveDialog(QWidget* Owner);
