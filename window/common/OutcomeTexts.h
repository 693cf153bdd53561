// What a window tells of a finished conversion, box after box in this order: a refusal, a stop,
// the recovery message, the written document with what it lacks, an error with the German line
// of help below it. The texts are UTF-8; each window shows them in its own boxes.
#pragma once

#include "kvconv/Conversion.h"
#include "kvconv/RecordCheck.h"

#include <string>
#include <vector>

namespace kvconv::window {

struct OutcomeBox {
    enum class Kind {
        Message, // the message box: application title, no icon, OK
        Written, // the same, offering "Ordner öffnen" (and "Öffnen" when offerOpenFile)
        Error,   // the error box: the stop icon
    };
    Kind kind = Kind::Message;
    std::string text;
    bool offerOpenFile = false;
    // A written document's box offers the report of the check of the records ("Prüfbericht")
    // when it is not empty.
    std::string findings;
};

// What both windows convert with: the format, and a line for each finding of the check, for
// the report the box offers.
DocumentOptions conversionOptions(const DocumentFormat& format);

// `shownTarget` is the target's path as the window shows it; `options` those it converted with.
std::vector<OutcomeBox> outcomeBoxes(const ConversionOutcome& outcome,
                                     const DocumentOptions& options,
                                     const std::string& shownTarget);

// "Konvertierung fertig", what was written, under it a line for each thing the document lacks
// and for each kind of finding of the check (read together with the success, closed with it),
// and then the document's path.
std::string writtenText(const std::string& doneText, const std::string& shownTarget,
                        const ConversionOutcome& outcome, const DocumentFormat& format,
                        const CheckOptions& check);

// The platform's text of an error, and below it the German lines of what it means and what to
// do, when the error or its cause tells one.
std::string errorText(const ConversionOutcome& outcome);

} // namespace kvconv::window
