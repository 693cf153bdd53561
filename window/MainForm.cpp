#include "MainForm.h"

#include "Conversion.h"
#include "ErrorBox.h"
#include "FormScale.h"
#include "Placement.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <exception>
#include <string>

namespace {

// The engine takes paths as bytes: UTF-8 on Windows, where its file layer
// widens them, and the file system's own encoding elsewhere.
std::string EnginePath(const QString& Path) {
#if defined(Q_OS_WIN)
    return Path.toUtf8().toStdString();
#else
    return QFile::encodeName(Path).toStdString();
#endif
}

} // namespace

TMainForm::TMainForm(TPrompts& Prompts, QWidget* Parent)
    : QWidget(Parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowCloseButtonHint),
      Prompts(Prompts), Notifier(Prompts) {
    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(QStringLiteral("MainForm"));
    setFont(DesignFont());
    setBackgroundRole(QPalette::Button);
    setAutoFillBackground(true);
    const int TextHeight = MeasureTextHeight(font());
    const auto Place = [TextHeight](QWidget* Control, const char* Name, int Left, int Top,
                                    int Width, int Height) {
        Control->setObjectName(QLatin1String(Name));
        Control->setGeometry(ScaleDesignRect(Left, Top, Width, Height, TextHeight));
    };
    const auto MakeLabel = [this, &Place](const char* Name, const char* Caption, int Left, int Top,
                                          int Width, int Height) {
        auto* Label = new QLabel(QString::fromUtf8(Caption), this);
        Place(Label, Name, Left, Top, Width, Height);
        // Labels fit themselves to their text, so a wider face is never cut off.
        Label->resize(qMax(Label->width(), Label->sizeHint().width()), Label->height());
        return Label;
    };
    const auto MakeButton = [this, &Place](const char* Name, const char* Caption, int Left, int Top,
                                           int Width, int Height) {
        auto* Button = new QPushButton(QString::fromUtf8(Caption), this);
        Place(Button, Name, Left, Top, Width, Height);
        // Return presses the button that has the focus; no button is the default one.
        Button->setAutoDefault(true);
        return Button;
    };
    const auto MakeEdit = [this, &Place](const char* Name, int Left, int Top, int Width,
                                         int Height) {
        auto* Edit = new QLineEdit(this);
        Place(Edit, Name, Left, Top, Width, Height);
        Edit->setReadOnly(true);
        // Flat: a plain line instead of the sunken frame.
        Edit->setStyleSheet(QStringLiteral(
            "QLineEdit { border: 1px solid palette(window-text); background: palette(base); }"));
        return Edit;
    };

    Label1 = MakeLabel("Label1", "Quelle:", 8, 10, 33, 13);
    Label2 = MakeLabel("Label2", "Ziel:", 8, 50, 20, 13);
    Button1 = MakeButton("Button1", "Durchsuchen...", 312, 8, 89, 25);
    Edit1 = MakeEdit("Edit1", 48, 8, 257, 19);
    Edit2 = MakeEdit("Edit2", 48, 48, 257, 19);
    Button2 = MakeButton("Button2", "Durchsuchen...", 312, 48, 89, 25);
    Button3 = MakeButton("Button3", "Konvertieren", 216, 80, 91, 25);
    Button3->setEnabled(false);
    Button4 = MakeButton("Button4", "Beenden", 312, 80, 89, 25);
    OpenDialog1 = CreateOpenDialog(this);
    SaveDialog1 = CreateSaveDialog(this);

    setTabOrder(Button1, Edit1);
    setTabOrder(Edit1, Edit2);
    setTabOrder(Edit2, Button2);
    setTabOrder(Button2, Button3);
    setTabOrder(Button3, Button4);

    connect(Button1, &QPushButton::clicked, this, [this] { Dispatch(&TMainForm::Button1Click); });
    connect(Button2, &QPushButton::clicked, this, [this] { Dispatch(&TMainForm::Button2Click); });
    connect(Button3, &QPushButton::clicked, this, [this] { Dispatch(&TMainForm::Button3Click); });
    connect(Button4, &QPushButton::clicked, this, [this] { Dispatch(&TMainForm::Button4Click); });
    connect(Edit1, &QLineEdit::textChanged, this, [this] { Dispatch(&TMainForm::Edit1Change); });
    connect(Edit2, &QLineEdit::textChanged, this, [this] { Dispatch(&TMainForm::Edit1Change); });

    setFixedSize(ScaleDesignSize(405, 109, TextHeight));
    CentreOnScreen(*this);
    Button1->setFocus();
    FormCreate();
}

TMainForm::~TMainForm() = default;

void TMainForm::Dispatch(void (TMainForm::*Handler)()) {
    try {
        (this->*Handler)();
    } catch (...) {
        ShowException(Prompts, std::current_exception());
    }
}

void TMainForm::FormCreate() { setWindowTitle(QApplication::applicationDisplayName()); }

void TMainForm::Button4Click() { close(); }

void TMainForm::Button1Click() {
    if (Prompts.Execute(*OpenDialog1))
        Edit1->setText(OpenDialog1->FileName());
}

void TMainForm::Button2Click() {
    if (Prompts.Execute(*SaveDialog1))
        Edit2->setText(SaveDialog1->FileName());
}

void TMainForm::Button3Click() {
    kvconv::runConversion(Store, Notifier, EnginePath(Edit1->text()), EnginePath(Edit2->text()));
}

void TMainForm::Edit1Change() {
    Button3->setEnabled(!Edit1->text().isEmpty() && !Edit2->text().isEmpty());
}
