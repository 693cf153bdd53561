/*
 * Turns a finished conversion into the ordered boxes a window shows. outcomeBoxes walks the
 * outcome and calls writtenText for a written document and errorText for a failure. The options
 * passed to it must be those of the conversion, as their format and check settings shape the
 * texts.
 */
#include "common/OutcomeTexts.h"

#include "texts/ConversionTexts.h"
#include "texts/WindowTexts.h"

namespace kvconv::window {

DocumentOptions conversionOptions(const DocumentFormat& format) {
    DocumentOptions options;
    // Only the address is kept, so the format must outlive the options.
    options.format = &format;
    options.check.describe = true;
    return options;
}

std::string writtenText(const std::string& doneText, const std::string& shownTarget,
                        const ConversionOutcome& outcome, const DocumentFormat& format,
                        const CheckOptions& check) {
    std::string text =
        doneText + "\n" + writtenEntriesText(outcome.document.entriesWritten, format.shownName);
    // One notice and two finding lines stand as three lines between the entries and the blank line
    // before the path.
    for (const std::string& notice : outcome.notices)
        text += "\n" + notice;
    for (const std::string& found : findingCountLines(outcome.check, check))
        text += "\n" + found;
    return text + "\n\n" + kTextWrittenFile + shownTarget;
}

std::string errorText(const ConversionOutcome& outcome) {
    std::string text = outcome.errorText;
    if (!outcome.errorHelp.empty())
        text += "\n" + outcome.errorHelp;
    if (const std::string help = fileErrorHelpText(outcome.fileError); !help.empty())
        text += "\n" + help;
    return text;
}

std::vector<OutcomeBox> outcomeBoxes(const ConversionOutcome& outcome,
                                     const DocumentOptions& options,
                                     const std::string& shownTarget) {
    // The format must be set even for a refusal or a stop, since it is dereferenced before either
    // is looked at.
    const DocumentFormat& format = *options.format;
    std::vector<OutcomeBox> boxes;
    // Every refusal in the box that the old program refused a source with.
    if (outcome.refusal)
        boxes.push_back({OutcomeBox::Kind::Message, outcome.refusal.text, false, {}});
    if (outcome.result == ConversionOutcome::Result::Cancelled)
        boxes.push_back({OutcomeBox::Kind::Message, kTextConversionCancelled, false, {}});
    for (const auto& [kind, text] : outcome.messages) {
        // A Done message without a written document falls through to a plain box, which offers
        // nothing to open.
        if (kind == MessageKind::Done && outcome.written())
            boxes.push_back(
                {OutcomeBox::Kind::Written,
                 writtenText(text, shownTarget, outcome, format, options.check),
                 format.opensOnDesktop,
                 outcome.check.found() ? checkReportText(outcome.check, options.check) : ""});
        else
            boxes.push_back({OutcomeBox::Kind::Message, text, false, {}});
    }
    // The error follows the boxes already added and replaces none. With an empty errorText its
    // help lines are not shown either.
    if (!outcome.errorText.empty())
        boxes.push_back({OutcomeBox::Kind::Error, errorText(outcome), false, {}});
    return boxes;
}

} // namespace kvconv::window
