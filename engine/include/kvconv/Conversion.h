// The conversion: from a source file to a written target document, and what
// happened, as one value that every program reads the same way.
#pragma once

#include "kvconv/ConversionProgress.h"
#include "kvconv/DocumentFormats.h"
#include "kvconv/FileError.h"
#include "kvconv/FileLocation.h"
#include "kvconv/RecordCheck.h"
#include "kvconv/Refusal.h"
#include "kvconv/SourceCounts.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace kvconv {

// What a message of a written document tells, so that each program shows it its own way.
enum class MessageKind {
    Recovery, // the version-1 body could be read only up to a failure
    Done,     // the target document has been written
};

struct ConversionOutcome {
    enum class Result {
        Written,    // the whole document was written
        Incomplete, // written, but holding only what could be read of the source
        Refused,    // the source was refused; nothing written
        Failed,     // an error ended it; an existing target is unchanged
        Cancelled,  // stopped on request (ConversionControl); an existing target is unchanged
    };
    Result result = Result::Written;
    // Why it was refused, when it was: the source (a version this program
    // does not read), or where source and target are (a terminal, the same
    // file). Programs decide by its reason; every refusal lands here.
    Refusal refusal;
    // What the user is to be told of a written document, in order: the
    // recovery message, "Konvertierung fertig".
    std::vector<std::pair<MessageKind, std::string>> messages;
    // What a written document lacks of its source, or what of it was changed
    // to be written, one German line each: a source that ends early, entries
    // left out, times written empty, characters replaced, and hints of a
    // selection (a project the source does not have, nothing matched). Every
    // program shows them all, with or beside "Konvertierung fertig"; empty
    // when nothing was written.
    std::vector<std::string> notices;
    // The error's text as the error box shows it, when it failed: any
    // exception that reached the conversion's edge (exceptionText).
    std::string errorText;
    // A German line that programs show below errorText where the error
    // tells something of the source (a time that is no number: the file is
    // probably no Kalvor file); empty otherwise.
    std::string errorHelp;
    // When a file's error ended it: which file, at which step, and why, with
    // its path; fileErrorHelpText gives the German line that programs show
    // below errorText.
    FileError fileError;
    // Entries the source gave (0 when it was refused or failed before).
    std::uint64_t entriesRead = 0;
    // What the source announced of itself and how much of it was there; a
    // source cut short makes the result Incomplete.
    SourceCounts source;
    DocumentCounts document;
    // What the check of the records found in the source (all its entries,
    // whatever the options select); not performed when nothing was read.
    RecordCheck check;
    // The target was a pipe (or standard output leading to one) whose reader
    // went away while the document was written: a failure as any write
    // error, which a program at the head of a pipeline may end quietly.
    bool targetReaderGone = false;

    bool written() const { return result == Result::Written || result == Result::Incomplete; }
};

// Loads the source and, when that succeeds, writes the target in the options'
// format. A source that is a terminal, or a target that is the source's own
// file, is refused before anything is read. Nothing of it reaches beyond the
// call: no messages shown, and no exception leaves it. `control` lets the
// caller follow its progress and stop it.
ConversionOutcome runConversion(const FileLocation& source, const FileLocation& target,
                                const DocumentOptions& options = {},
                                const ConversionControl& control = {});

// Loads the source and checks its records as a conversion does, without
// writing anything: the outcome's result is Written for a source read whole,
// Incomplete for one read in part, and its check holds the findings, each
// with its line (the options' check.describe is set).
ConversionOutcome checkSourceRecords(const FileLocation& source,
                                     const DocumentOptions& options = {},
                                     const ConversionControl& control = {});

// Removes the hidden files that documents of this process are being written
// into, for a program that ends on a signal: the engine installs no handler of
// the signals that end a process (SIGINT, SIGTERM, SIGHUP, SIGPIPE), the
// program decides what such a signal does and calls this in its handler.
// Async-signal-safe: it neither locks nor allocates.
//
// The one handler the engine does install is for SIGBUS, on Linux, when it
// first maps a source: a mapped file that shrinks under its reader raises it,
// and the handler gives the lost page zero bytes and fails that conversion
// alone ("Stream read error") instead of ending the process. A bus error
// outside a mapped source goes to the handler that was installed before, or
// ends the process as it would have.
void removeUnfinishedTargets() noexcept;

} // namespace kvconv
