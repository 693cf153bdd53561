#include "Prompts.h"

#include "FileDialog.h"
#include "Placement.h"

#include <QApplication>
#include <QMessageBox>
#include <QScreen>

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

void showBox(QMessageBox::Icon icon, const QString& text) {
    ScreenCentredBox box(icon, QApplication::applicationDisplayName(), text, QMessageBox::Ok,
                         QApplication::activeWindow());
    // Paths in the texts may hold anything, also what looks like markup.
    box.setTextFormat(Qt::PlainText);
    QWidget* below = box.parentWidget();
    box.exec();
    if (below != nullptr)
        reactivate(*below);
}

} // namespace

bool BoxPrompts::execute(FileDialog& dialog) { return dialog.run(); }

void BoxPrompts::showMessage(const QString& text) { showBox(QMessageBox::NoIcon, text); }

void BoxPrompts::showError(const QString& text) { showBox(QMessageBox::Critical, text); }

void PromptNotifier::ShowMessage(kvconv::TMessageKind, const std::string& text) {
    m_prompts.showMessage(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
}
