#include "Prompts.h"

#include "FileDialog.h"
#include "Placement.h"

#include <QApplication>
#include <QMessageBox>
#include <QScreen>

namespace {

// A message box that stands in the middle of the screen rather than over its parent.
class TScreenCentredBox : public QMessageBox {
public:
    using QMessageBox::QMessageBox;

protected:
    void showEvent(QShowEvent* Event) override {
        // The box has its final size only once QMessageBox has seen the event.
        QMessageBox::showEvent(Event);
        CentreOnScreen(*this);
    }
};

void ShowBox(QMessageBox::Icon Icon, const QString& Text) {
    TScreenCentredBox Box(Icon, QApplication::applicationDisplayName(), Text, QMessageBox::Ok,
                          QApplication::activeWindow());
    // Paths in the texts may hold anything, also what looks like markup.
    Box.setTextFormat(Qt::PlainText);
    Box.exec();
}

} // namespace

bool TBoxPrompts::Execute(TFileDialog& Dialog) { return Dialog.Run(); }

void TBoxPrompts::ShowMessage(const QString& Text) { ShowBox(QMessageBox::NoIcon, Text); }

void TBoxPrompts::ShowError(const QString& Text) { ShowBox(QMessageBox::Critical, Text); }

void TPromptNotifier::showMessage(kvconv::MessageKind, const std::string& Text) {
    Prompts.ShowMessage(QString::fromUtf8(Text.data(), static_cast<qsizetype>(Text.size())));
}
