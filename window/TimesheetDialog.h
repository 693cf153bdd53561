// The questions before a timesheet is made: whose name it carries, which
// projects and months it holds, how times are billed, and whether it becomes
// one file or one file per project and month to send.
#pragma once

#include "kvconv/DocumentFormats.h"
#include "kvconv/SourceOverview.h"

#include <QDialog>
#include <QString>

#include <cstdint>
#include <string>
#include <vector>

class QButtonGroup;
class QComboBox;
class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QRadioButton;
class QSpinBox;

// What the user chose; the dialog opens with everything of the source chosen.
struct TimesheetChoice {
    std::string name; // UTF-8; empty: a line to write it on
    // The projects chosen, in the listing's order; all of them unless the user took some out.
    std::vector<std::int32_t> projects;
    bool allProjects = true;
    // The months from and to, both included; invalid where the source has no dated entry.
    kvconv::CalendarMonth firstMonth;
    kvconv::CalendarMonth lastMonth;
    bool allMonths = true;
    kvconv::BillingRules billing;
    bool filePerProjectAndMonth = false;

    // The options of the conversion: the selection only where it leaves something out, so that
    // the whole source keeps its entries without a date.
    void applyTo(kvconv::DocumentOptions& options) const;
};

// "85", "85,50", "85.5": euros per hour as cents; -1 for any other text, -2 for an empty one.
std::int64_t rateCentsOf(const QString& text);

// Its controls carry object names for their role (nameEdit, projectList, firstMonthBox,
// lastMonthBox, roundingMinutesBox, roundingModeBox, rateEdit, oneFileButton, splitButton,
// buttons), by which tests find them.
class TimesheetDialog : public QDialog {
public:
    // `target`: the path chosen as the target, whose folder takes the files of a split.
    TimesheetDialog(const kvconv::SourceOverview& overview, const QString& target, QWidget* parent);

    TimesheetChoice choice() const;

private:
    void updateAcceptable();

    std::vector<kvconv::CalendarMonth> m_months;
    std::vector<std::int32_t> m_numbers; // of the list's rows
    QLineEdit* m_nameEdit;
    QListWidget* m_projectList;
    QComboBox* m_firstMonthBox;
    QComboBox* m_lastMonthBox;
    QSpinBox* m_roundingMinutesBox;
    QComboBox* m_roundingModeBox;
    QLineEdit* m_rateEdit;
    QRadioButton* m_oneFileButton;
    QRadioButton* m_splitButton;
    QLabel* m_problem;
    QDialogButtonBox* m_buttons;
};
