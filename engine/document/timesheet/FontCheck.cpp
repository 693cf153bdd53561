#include "document/timesheet/FontCheck.h"

#include "base/ConversionError.h"
#include "system/MemoryBudget.h"

#include <fontconfig/fontconfig.h>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <cstdint>
#include <memory>
#include <new>
#include <string>

namespace kvconv::timesheet {

namespace {

const char* const kTextNoFont =
    "Keine Schrift f\xC3\xBCr den Stundennachweis gefunden: \"DejaVu Sans\" fehlt oder "
    "enth\xC3\xA4lt "
    "nicht alle Zeichen. Bitte das Paket fonts-dejavu-core installieren (apt-get install "
    "fonts-dejavu-core); nichts wurde geschrieben.";

// Every character the timesheet draws: its own German texts, digits and
// signs, and what a source text becomes (Windows-1252, U+FFFD for the rest).
bool coversTimesheetCharacters(const FcCharSet* characters) {
    for (FcChar32 character = 0x20; character < 0x7F; ++character)
        if (!FcCharSetHasChar(characters, character))
            return false;
    for (FcChar32 character = 0xA0; character <= 0xFF; ++character)
        if (!FcCharSetHasChar(characters, character))
            return false;
    for (const FcChar32 character :
         {0x20AC, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
          0x2039, 0x0152, 0x017D, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
          0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x017E, 0x0178, 0xFFFD})
        if (!FcCharSetHasChar(characters, character))
            return false;
    return true;
}

// What the libraries take for a timesheet of three entries beyond what a
// .kvx document takes: 6 MiB of memory in use (15 MiB peak against 9 MiB),
// kept with room to spare.
constexpr std::uint64_t kLibraryMemoryBytes = std::uint64_t(16) << 20;
// The address space they take beyond it, where a cap is set: pango starts
// threads of its own (8 MiB of stack each, several at once) and fontconfig
// maps its caches. Measured under `ulimit -v` with the heaps shared (below):
// with 19 MiB left here a run was ended by GLib failing to start a thread,
// and once, on a busy machine, with 35 MiB left; 64 MiB leaves a margin.
constexpr std::uint64_t kLibraryAddressSpaceBytes = std::uint64_t(64) << 20;

struct PatternDeleter {
    void operator()(FcPattern* pattern) const { FcPatternDestroy(pattern); }
};
using PatternPointer = std::unique_ptr<FcPattern, PatternDeleter>;

} // namespace

void checkTimesheetFont(std::string_view family) {
    // The configuration pango uses too: it is read once, here, before any page.
    if (!FcInit())
        throw std::bad_alloc();
    FcConfig* const config = FcConfigGetCurrent();
    PatternPointer pattern(FcPatternCreate());
    if (config == nullptr || !pattern)
        throw std::bad_alloc();
    const std::string name(family);
    if (!FcPatternAddString(pattern.get(), FC_FAMILY,
                            reinterpret_cast<const FcChar8*>(name.c_str())))
        throw std::bad_alloc();
    if (!FcConfigSubstitute(config, pattern.get(), FcMatchPattern))
        throw std::bad_alloc();
    FcDefaultSubstitute(pattern.get());
    FcResult result = FcResultNoMatch;
    const PatternPointer match(FcFontMatch(config, pattern.get(), &result));
    FcChar8* file = nullptr;
    FcCharSet* characters = nullptr;
    if (!match || FcPatternGetString(match.get(), FC_FILE, 0, &file) != FcResultMatch ||
        FcPatternGetCharSet(match.get(), FC_CHARSET, 0, &characters) != FcResultMatch ||
        !coversTimesheetCharacters(characters))
        throw ConversionError(kTextNoFont);
}

void reserveLibraryNeeds() {
    const std::uint64_t addressSpaceLeft = addressSpaceLeftBytes();
#if defined(__GLIBC__)
    // Under a cap of address space every new thread of pango's would reserve
    // a heap of 64 MiB of its own (128 MiB while it is aligned): the threads
    // share the one heap instead, as they would with a single processor.
    if (addressSpaceLeft != UINT64_MAX)
        mallopt(M_ARENA_MAX, 1);
#endif
    if (addressSpaceLeft < kLibraryAddressSpaceBytes || !fitsInAvailableMemory(kLibraryMemoryBytes))
        throw std::bad_alloc();
}

} // namespace kvconv::timesheet
