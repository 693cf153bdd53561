// What kvconv-cli prints of a conversion's outcome, and the exit status it
// gives: one conversion, or a batch of them into a folder.
#pragma once

#include "CommandLine.h"
#include "kvconv/Conversion.h"

#include <string>

namespace kvconv::cli {

// Exit statuses that scripts can tell apart.
inline constexpr int kExitWritten = 0;
inline constexpr int kExitRefused = 1;
inline constexpr int kExitFailed = 2;
inline constexpr int kExitIncomplete = 3; // written, but only up to a damaged place
inline constexpr int kExitFindings = 4;   // --check: the records were read and something was found
inline constexpr int kExitUsage = 64;     // EX_USAGE
// The document's reader on standard output went away: as a program ended by
// SIGPIPE, 128 + 13, whatever the system.
inline constexpr int kExitReaderGone = 141;

// The status of a result; a refusal of where source and target are (a
// terminal, the source's own file, two sources with one target) is a wrong
// call, whatever the result.
int exitStatusOf(ConversionOutcome::Result result, const Refusal& refusal = {});

// Runs the one conversion. With showProgress, one that runs longer than a
// second shows its share done ("42 %") on a line of standard error meanwhile,
// which is empty again when it returns.
ConversionOutcome convertShowingProgress(const FileLocation& source, const FileLocation& target,
                                         const DocumentOptions& options, bool showProgress);

// The outcome of the one conversion, one line per message and notice:
// "Konvertierung fertig" on standard output (standard error when that holds
// the document), everything else on standard error. A document on standard
// output whose reader went away ends quietly with kExitReaderGone.
int reportConversion(const ConversionOutcome& outcome, const CommandLine& line,
                     bool documentOnStandardOutput);

// Checks the one source's records and prints the report on standard output:
// per kind a heading and a line per finding, then the counts. The status is
// kExitFindings when something was found, as exitStatusOf otherwise.
int checkSource(const CommandLine& line);

// Converts the sources into the folder, one line per source as each ends; on a
// terminal a progress line ("17/240") below them while the batch runs. The
// status is the batch's own.
int convertIntoFolder(const CommandLine& line);

} // namespace kvconv::cli
