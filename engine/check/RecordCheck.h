// The check of the records in a store, for the conversion that read them.
#pragma once

#include "kvconv/FileLocation.h"
#include "kvconv/RecordCheck.h"
#include "model/Store.h"

#include <cstdint>
#include <string>

namespace kvconv {

// Seconds since the start of 30 December 1899 (the day of the value 0), in
// the wall-clock time the entries are recorded in.
using WallSecond = std::int64_t;

// The first second of 1 January 1990: earlier entries are no plausible date.
inline constexpr WallSecond kEarliestPlausibleSecond = WallSecond(32874) * 86400;

// The latest plausible moment of an entry of this source: its file's last
// change, or now for a source that is no file with a time of change (a pipe),
// in local wall-clock time.
WallSecond latestPlausibleSecond(const FileLocation& source);

// Checks every entry of the store; changes nothing. Entries after `latest`
// have no plausible date.
RecordCheck checkRecords(const Store& store, const CheckOptions& options, WallSecond latest);

// The line of each finding (RecordCheck::lines), from the store it was found in.
void describeFindings(const Store& store, const CheckOptions& options, RecordCheck& check);

// A finding's kind in the singular, for a row of its own ("Ã" "berschneidung").
const char* findingKindName(FindingKind kind);
// What the mark of an entry with a finding of the kind means, for a
// document's legend ("ueberschneidet sich mit einem anderen Eintrag"), in German.
std::string findingMarkText(FindingKind kind, const CheckOptions& options);
// What was measured of a finding, without its entries ("dauert 14:02 h"), in German.
std::string findingDetailText(const Finding& finding);

} // namespace kvconv
