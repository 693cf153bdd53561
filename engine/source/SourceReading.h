// What a reader found in a source besides the entries and projects it put
// into the store, as one value that the conversion turns into its outcome.
#pragma once

#include "kvconv/Refusal.h"
#include "kvconv/SourceCounts.h"

namespace kvconv {

struct SourceReading {
    // Set when the source was refused: the store is empty and nothing is to be written.
    Refusal refusal;
    // The body could be read only up to a failure (memory ran out); what was
    // read up to there is in the store and may be written.
    bool recovered = false;
    // What the source announced of itself and how much of it was there.
    SourceCounts counts;
    // Read as legacy records (the format without a signature).
    bool legacy = false;
};

} // namespace kvconv
