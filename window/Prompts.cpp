#include "Prompts.h"

#include "FileDialog.h"
#include "Placement.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGridLayout>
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

void showBox(QMessageBox::Icon icon, const QString& text) {
    ScreenCentredBox box(icon, QApplication::applicationDisplayName(), text, QMessageBox::Ok,
                         QApplication::activeWindow());
    // Paths in the texts may hold anything, also what looks like markup.
    box.setTextFormat(Qt::PlainText);
    // The box sizes itself to its layout, so the room for the title goes in as a spacer.
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout()))
        grid->addItem(new QSpacerItem(titleBarWidth(box.windowTitle()), 0, QSizePolicy::Minimum,
                                      QSizePolicy::Minimum),
                      grid->rowCount(), 0, 1, grid->columnCount());
    QWidget* below = box.parentWidget();
    box.exec();
    if (below != nullptr)
        reactivate(*below);
}

} // namespace

bool BoxPrompts::execute(FileDialog& dialog, const QString& proposal) {
    return dialog.run(proposal);
}

void BoxPrompts::showMessage(const QString& text) { showBox(QMessageBox::NoIcon, text); }

void BoxPrompts::showError(const QString& text) { showBox(QMessageBox::Critical, text); }
