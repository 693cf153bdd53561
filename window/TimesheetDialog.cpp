/*
 * Asks, in a modal dialog, which entries a timesheet is to cover and how they are rounded, priced
 * and split into files. The constructor fills the project list and the month boxes from the
 * source's overview and keeps the numbers and months behind them in m_numbers and m_months, where
 * a row or index in the widget is the index in the vector. Edits to projects, months and rate run
 * through updateAcceptable(), which holds back OK while the input has a problem. Once the dialog
 * is accepted, choice() reads the widgets into a TimesheetChoice, and applyTo() carries that into
 * the document options. Both the check and choice() read the rate through rateCentsOf(), so they
 * agree on what counts as an amount.
 */
#include "TimesheetDialog.h"

#include "FormScale.h"
#include "texts/ConversionTexts.h"
#include "texts/WindowTexts.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>
#include <set>

namespace {

// Passing the length keeps text after a zero byte, which a plain character pointer would cut off.
QString fromUtf8(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// "Bäckerei Müller GmbH (Nr. 1): 27 Einträge, 61,25 Stunden": the caption first, as people
// know their clients, the number beside it.
QString projectRowText(const kvconv::ProjectOverview& project) {
    // Number 0 stands for entries without a project and is tested first, so that it is never
    // reported as missing from the project list.
    QString caption;
    if (project.number == 0)
        caption = QString::fromUtf8(kvconv::kTextWithoutProject);
    else if (!project.listed)
        caption = QStringLiteral("%1 (nicht in der Projektliste)")
                      .arg(fromUtf8(kvconv::projectNumberText(project.number)));
    else
        caption = QStringLiteral("%1 (Nr. %2)")
                      .arg(fromUtf8(project.caption).simplified())
                      .arg(project.number);
    // Only exactly one entry takes the singular; 0 falls to the plural like 2 or more.
    const QString entries = project.entries == 1 ? QStringLiteral("1 Eintrag")
                                                 : fromUtf8(kvconv::groupedCount(project.entries)) +
                                                       QString::fromUtf8(" Eintr\xC3\xA4ge");
    // One arg() call with three strings fills the markers in a single pass, so a "%2" inside the
    // caption is not taken for a marker here.
    return QStringLiteral("%1: %2, %3 Stunden")
        .arg(caption, entries, fromUtf8(kvconv::decimalHoursText(project.seconds)));
}

QString monthText(kvconv::CalendarMonth month) {
    return fromUtf8(kvconv::monthNameText(month.month)) + QLatin1Char(' ') +
           QString::number(month.year);
}

using Rounding = kvconv::BillingRules::Rounding;
// The modes in the order of the box, with the words it shows.
struct RoundingMode {
    Rounding rounding;
    const char* text;
};
// The box is filled in this order and choice() uses its index to look up the mode here, so text
// and mode must stay in one row. The second text is split in two because the "c" after \xA4 is
// itself a hex digit and would be read as part of the escape.
const RoundingMode kRoundingModes[] = {
    {Rounding::BeginDownEndUp, "Beginn abrunden, Ende aufrunden"},
    {Rounding::Nearest, "beide zur n\xC3\xA4"
                        "chsten Stufe"},
    {Rounding::Down, "beide abrunden"},
    {Rounding::Up, "beide aufrunden"},
};

} // namespace

// Projects and dates are written only when the choice narrows them; otherwise the options keep
// what they held before. The validity test covers a source without months, for which choice() sets
// neither month. filePerProjectAndMonth is not passed on here, so the caller has to act on it.
void TimesheetChoice::applyTo(kvconv::DocumentOptions& options) const {
    options.name = name;
    if (!allProjects)
        options.projects = projects;
    if (!allMonths && firstMonth.valid() && lastMonth.valid()) {
        options.fromDate = kvconv::firstDayOf(firstMonth);
        options.toDate = kvconv::lastDayOf(lastMonth);
    }
    options.billing = billing;
}

// Gives the rate in cents, -2 for an empty or blank field, and -1 for text that is no amount. The
// two are kept apart because an empty field is acceptable and a malformed one is not. No sign is
// accepted, so a real amount is never negative and cannot be mistaken for either.
std::int64_t rateCentsOf(const QString& text) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return -2;
    // One to seven digits, then optionally a comma or point with one or two more. "85,50" and
    // "85.50" match; "85,", "1.000" and "1.000,50" do not, as there is no thousands separator. The
    // limit on digits also keeps the sum in cents far from overflowing.
    static const QRegularExpression form(QStringLiteral("^([0-9]{1,7})(?:[.,]([0-9]{1,2}))?$"));
    const QRegularExpressionMatch match = form.match(trimmed);
    if (!match.hasMatch())
        return -1;
    const QString places = match.captured(2);
    // A single decimal place counts tenths: "85,5" gives 8500 + 5 * 10 = 8550, while "85,05" gives
    // 8500 + 5 = 8505.
    const std::int64_t cents =
        places.isEmpty() ? 0 : places.toLongLong() * (places.size() == 1 ? 10 : 1);
    return match.captured(1).toLongLong() * 100 + cents;
}

TimesheetDialog::TimesheetDialog(const kvconv::SourceOverview& overview, const QString& target,
                                 QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("timesheetDialog"));
    setWindowTitle(QStringLiteral("Stundennachweis"));
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    layout->addLayout(form);

    m_nameEdit = new QLineEdit(this);
    m_nameEdit->setObjectName(QStringLiteral("nameEdit"));
    m_nameEdit->setPlaceholderText(QStringLiteral("leer: eine Linie, ihn von Hand einzutragen"));
    form->addRow(QStringLiteral("&Name:"), m_nameEdit);

    m_projectList = new QListWidget(this);
    m_projectList->setObjectName(QStringLiteral("projectList"));
    // Each row is appended together with its number, so row n belongs to m_numbers[n]; sorting or
    // moving rows would break that. All projects start checked.
    for (const kvconv::ProjectOverview& project : overview.projects) {
        auto* item = new QListWidgetItem(projectRowText(project), m_projectList);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Checked);
        m_numbers.push_back(project.number);
    }
    if (m_projectList->count() > 0)
        m_projectList->setCurrentRow(0);
    // Wide enough for the rows to be read whole, as far as the screen has room.
    const int rowsWidth = m_projectList->sizeHintForColumn(0) + 2 * m_projectList->frameWidth() +
                          m_projectList->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    // The list asks for its rows' full width but at most two thirds of the room: with 1200 pixels
    // available, no more than 800.
    m_projectList->setMinimumWidth(qMin(rowsWidth, roomOnScreen(*this).width() * 2 / 3));
    m_projectList->setAccessibleName(QStringLiteral("Projekte"));
    form->addRow(QStringLiteral("&Projekte:"), m_projectList);

    // The months that have entries, in order: a file's years are few, however far its dates lie.
    std::set<kvconv::CalendarMonth> months;
    // Several projects may have entries in the same month; the set keeps it once and puts the
    // months in order. Both boxes are then filled from m_months, so their indexes can be compared
    // as dates and used to look the month up.
    for (const kvconv::ProjectOverview& project : overview.projects)
        for (const kvconv::MonthOverview& month : project.months)
            months.insert(month.month);
    m_months.assign(months.begin(), months.end());
    m_firstMonthBox = new QComboBox(this);
    m_firstMonthBox->setObjectName(QStringLiteral("firstMonthBox"));
    m_lastMonthBox = new QComboBox(this);
    m_lastMonthBox->setObjectName(QStringLiteral("lastMonthBox"));
    for (const kvconv::CalendarMonth month : m_months) {
        m_firstMonthBox->addItem(monthText(month));
        m_lastMonthBox->addItem(monthText(month));
    }
    m_firstMonthBox->setCurrentIndex(0);
    // The boxes start at the first and the last month, the whole range. Without months the count
    // is 0 and the index becomes -1, Qt's value for no selection.
    m_lastMonthBox->setCurrentIndex(m_lastMonthBox->count() - 1);
    m_firstMonthBox->setEnabled(!m_months.empty());
    m_lastMonthBox->setEnabled(!m_months.empty());
    auto* monthRow = new QHBoxLayout;
    monthRow->addWidget(m_firstMonthBox);
    auto* toLabel = new QLabel(QStringLiteral("&bis"), this);
    toLabel->setBuddy(m_lastMonthBox);
    monthRow->addWidget(toLabel);
    monthRow->addWidget(m_lastMonthBox);
    monthRow->addStretch();
    form->addRow(QStringLiteral("&Monate von:"), monthRow);
    // A form row whose field is a layout gets a label without a buddy, so the label's shortcut key
    // would lead nowhere until one is set.
    qobject_cast<QLabel*>(form->labelForField(monthRow))->setBuddy(m_firstMonthBox);

    m_roundingMinutesBox = new QSpinBox(this);
    m_roundingMinutesBox->setObjectName(QStringLiteral("roundingMinutesBox"));
    m_roundingMinutesBox->setRange(0, 1440);
    // The special text replaces the number at the minimum, so 0 is shown as "nicht runden" rather
    // than "0 Minuten".
    m_roundingMinutesBox->setSpecialValueText(QStringLiteral("nicht runden"));
    m_roundingMinutesBox->setSuffix(QStringLiteral(" Minuten"));
    m_roundingMinutesBox->setAccessibleName(QStringLiteral("Runden auf Minuten"));
    m_roundingModeBox = new QComboBox(this);
    m_roundingModeBox->setObjectName(QStringLiteral("roundingModeBox"));
    for (const RoundingMode& mode : kRoundingModes)
        m_roundingModeBox->addItem(QString::fromUtf8(mode.text));
    m_roundingModeBox->setAccessibleName(QStringLiteral("Art des Rundens"));
    // Matches the starting value of 0 minutes; from then on the handler on valueChanged switches
    // the mode box.
    m_roundingModeBox->setEnabled(false);
    auto* roundingRow = new QHBoxLayout;
    roundingRow->addWidget(m_roundingMinutesBox);
    roundingRow->addWidget(m_roundingModeBox);
    roundingRow->addStretch();
    form->addRow(QStringLiteral("&Runden je Eintrag:"), roundingRow);
    qobject_cast<QLabel*>(form->labelForField(roundingRow))->setBuddy(m_roundingMinutesBox);

    m_rateEdit = new QLineEdit(this);
    m_rateEdit->setObjectName(QStringLiteral("rateEdit"));
    m_rateEdit->setPlaceholderText(
        QStringLiteral("Euro je Stunde, z. B. 85,50; leer: ohne Betrag"));
    form->addRow(QStringLiteral("S&tundensatz:"), m_rateEdit);

    // The single file takes the target's own name; for the split only the target's folder is
    // shown, made absolute.
    const QFileInfo targetFile(target);
    m_oneFileButton =
        new QRadioButton(QStringLiteral("&Eine Datei: %1").arg(targetFile.fileName()), this);
    m_oneFileButton->setObjectName(QStringLiteral("oneFileButton"));
    m_splitButton = new QRadioButton(QStringLiteral("Eine Datei &je Projekt und Monat im Ordner %1")
                                         .arg(QDir::toNativeSeparators(targetFile.absolutePath())),
                                     this);
    m_splitButton->setObjectName(QStringLiteral("splitButton"));
    m_oneFileButton->setChecked(true);
    auto* files = new QButtonGroup(this);
    files->addButton(m_oneFileButton);
    files->addButton(m_splitButton);
    layout->addWidget(m_oneFileButton);
    layout->addWidget(m_splitButton);

    m_problem = new QLabel(this);
    m_problem->setObjectName(QStringLiteral("problemLabel"));
    layout->addWidget(m_problem);

    m_buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    m_buttons->setObjectName(QStringLiteral("buttons"));
    // Only the captions change; the buttons keep their standard roles, through which accepted and
    // rejected are emitted.
    m_buttons->button(QDialogButtonBox::Ok)->setText(QString::fromUtf8(kvconv::kTextConvert));
    m_buttons->button(QDialogButtonBox::Cancel)->setText(QString::fromUtf8(kvconv::kTextCancel));
    layout->addWidget(m_buttons);
    connect(m_buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(m_buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    // Connected only after the widgets are filled: updateAcceptable() also uses the rate field,
    // the problem label and the buttons, which do not exist while the rows are being added. The
    // direct call below sets the first state.
    connect(m_projectList, &QListWidget::itemChanged, this, [this] { updateAcceptable(); });
    for (QComboBox* box : {m_firstMonthBox, m_lastMonthBox})
        connect(box, &QComboBox::currentIndexChanged, this, [this] { updateAcceptable(); });
    connect(m_roundingMinutesBox, &QSpinBox::valueChanged, this,
            [this](int minutes) { m_roundingModeBox->setEnabled(minutes > 0); });
    connect(m_rateEdit, &QLineEdit::textChanged, this, [this] { updateAcceptable(); });
    updateAcceptable();
    m_nameEdit->setFocus();
}

// Shows the first problem found and allows OK only when there is none. An empty project list is no
// problem, since there is nothing to check in it. Equal months pass as a range of one month, and
// so does an empty rate (-2); only -1 is refused.
void TimesheetDialog::updateAcceptable() {
    QString problem;
    bool anyProject = false;
    for (int row = 0; row < m_projectList->count(); ++row)
        anyProject = anyProject || m_projectList->item(row)->checkState() == Qt::Checked;
    if (!anyProject && m_projectList->count() > 0)
        problem = QStringLiteral("Kein Projekt gew\u00e4hlt.");
    else if (!m_months.empty() && m_firstMonthBox->currentIndex() > m_lastMonthBox->currentIndex())
        problem = QStringLiteral("Der erste Monat liegt nach dem letzten.");
    else if (rateCentsOf(m_rateEdit->text()) == -1)
        problem =
            QStringLiteral("Der Stundensatz ist ein Betrag in Euro wie 85, 85,50 oder 85.50.");
    m_problem->setText(problem);
    m_problem->setVisible(!problem.isEmpty());
    m_buttons->button(QDialogButtonBox::Ok)->setEnabled(problem.isEmpty());
}

// Meant to be read after the dialog was accepted, when updateAcceptable() has ruled out a reversed
// range of months and a malformed rate.
TimesheetChoice TimesheetDialog::choice() const {
    TimesheetChoice choice;
    choice.name = m_nameEdit->text().toUtf8().toStdString();
    // One unchecked row is enough to clear allProjects. The checked numbers are collected in
    // either case, but applyTo() uses them only when allProjects is false.
    for (int row = 0; row < m_projectList->count(); ++row) {
        if (m_projectList->item(row)->checkState() == Qt::Checked)
            choice.projects.push_back(m_numbers[static_cast<std::size_t>(row)]);
        else
            choice.allProjects = false;
    }
    if (!m_months.empty()) {
        const int first = m_firstMonthBox->currentIndex();
        const int last = m_lastMonthBox->currentIndex();
        choice.firstMonth = m_months[static_cast<std::size_t>(first)];
        choice.lastMonth = m_months[static_cast<std::size_t>(last)];
        // With five months, indexes 0 and 4 mean all of them, and applyTo() sets no dates; 1 and 4
        // make a range.
        choice.allMonths = first == 0 && last == static_cast<int>(m_months.size()) - 1;
    }
    // At 0 minutes both rounding fields keep their defaults, whatever the disabled mode box shows.
    if (m_roundingMinutesBox->value() > 0) {
        choice.billing.roundingMinutes = m_roundingMinutesBox->value();
        choice.billing.rounding =
            kRoundingModes[static_cast<std::size_t>(m_roundingModeBox->currentIndex())].rounding;
    }
    const std::int64_t cents = rateCentsOf(m_rateEdit->text());
    // In the billing rules -1 means no rate, so the -2 of an empty field is turned into it as
    // well. A rate of 0 is kept as an amount.
    choice.billing.rateCents = cents >= 0 ? cents : -1;
    choice.filePerProjectAndMonth = m_splitButton->isChecked();
    return choice;
}
