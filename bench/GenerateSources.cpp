// kvconv-bench-generate: writes the large source files that bench/run.sh times.
//   kvconv-bench-generate signed FILE ENTRIES PROJECTS
//   kvconv-bench-generate generated FILE ENTRIES HIGHEST_PROJECT
//   kvconv-bench-generate legacy FILE RECORDS
#include "SourceGenerator.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

// Hands back the exit status as well, so that main can return the call's result directly.
int usage() {
    std::fputs("usage: kvconv-bench-generate signed FILE ENTRIES PROJECTS\n"
               "       kvconv-bench-generate generated FILE ENTRIES HIGHEST_PROJECT\n"
               "       kvconv-bench-generate legacy FILE RECORDS\n",
               stderr);
    return 64;
}

// Accepts decimal text up to `limit` and writes `value` only on success. "-1" wraps to the largest
// unsigned long long, and a number too long for the type ends there too, so the limit refuses
// both.
bool parseCount(const char* text, std::uint32_t limit, std::uint32_t& value) {
    char* end = nullptr;
    const unsigned long long parsed = std::strtoull(text, &end, 10);
    // `end == text` catches text without digits, `*end` a leftover such as the x in "12x".
    if (end == text || *end != '\0' || parsed > limit)
        return false;
    value = static_cast<std::uint32_t>(parsed);
    return true;
}

} // namespace

int main(int argc, char** argv) {
    using namespace kvconv::testsupport;
    if (argc < 4)
        return usage();
    const std::string_view kind = argv[1];
    std::uint32_t first = 0;
    std::uint32_t second = 0;
    std::string bytes;
    // argc is compared before argv[4] is parsed, because that pointer is null when only three
    // arguments follow the program's name.
    if (kind == "signed" && argc == 5 && parseCount(argv[3], UINT32_MAX, first) &&
        parseCount(argv[4], INT32_MAX, second)) {
        bytes = generatedSignedFile(first, second);
    } else if (kind == "generated" && argc == 5 && parseCount(argv[3], UINT32_MAX, first) &&
               parseCount(argv[4], INT32_MAX, second) && first > 0) {
        // The cast loses nothing, as parseCount held `second` to INT32_MAX.
        bytes = generatedCaptionsFile(first, static_cast<std::int32_t>(second));
    } else if (kind == "legacy" && argc == 4 && parseCount(argv[3], UINT32_MAX, first)) {
        bytes = generatedLegacyFile(first);
    } else {
        return usage();
    }
    if (!writeGeneratedFile(argv[2], bytes))
        return 1;
    return 0;
}
