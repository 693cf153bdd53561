// One document per project and calendar month, each in a file of its own
// named for sending it ("Stundennachweis 2023-03 Bäckerei Müller GmbH.pdf"):
// what a freelancer attaches to each client's invoice.
#pragma once

#include "kvconv/Conversion.h"
#include "kvconv/SourceOverview.h"

#include <string>
#include <string_view>
#include <vector>

namespace kvconv {

// A file name (UTF-8) that Linux and Windows both take as it is: the
// characters neither allows (/ \ : * ? " < > |, control characters) and
// those that turn the text's direction (which could show another extension)
// become "_", runs of spaces one space; no space or dot at either end; a
// name the system reserves for a device (CON, NUL, COM1, LPT1, ...: also
// with an extension) gets "_" after its stem; at most kMaxFileNameBytes bytes,
// cut between characters. Never empty.
inline constexpr std::size_t kMaxFileNameBytes = 200;
std::string safeFileName(std::string_view name);

// "Stundennachweis 2023-03 Bäckerei Müller GmbH.pdf" for the timesheet,
// "Zeiten 2023-03 Bäckerei Müller GmbH.csv" for any other format: the
// project's caption (of project 0 "ohne Projekt", of a number no project has
// "Projekt N"), made safe.
std::string splitFileName(const DocumentFormat& format, CalendarMonth month,
                          std::string_view projectName);

struct SplitOutcome {
    // As one conversion's: the result (Written, or Incomplete for a source
    // read only in part), a refusal, the messages and notices, the error;
    // the document counts are those of all files together.
    ConversionOutcome outcome;
    // The paths of the files written, in order. A failure part way leaves
    // those written before it, each whole; the one under way is not left.
    std::vector<std::string> files;
};

// Reads the source once and writes one document of the options' format and
// selection for each project and month that has entries into `folder`
// (made if missing); an existing file of the same name is replaced. Names
// that would be the same (two projects of one caption) get the project's
// number: "... Bäckerei (Projekt 4).pdf". Entries without a date are in no
// file, and a notice says how many.
SplitOutcome runSplitConversion(const FileLocation& source, const std::string& folder,
                                const DocumentOptions& options,
                                const ConversionControl& control = {});

} // namespace kvconv
