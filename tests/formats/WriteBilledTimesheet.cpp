// Writes a timesheet with billing rules, for the timesheet test
// (tests/formats/pdf_timesheet_test.py), through the engine's own face:
//   kvconv_test_billed_timesheet SOURCE TARGET MINUTES MODE RATE_CENTS
// MODE: none, begin-down-end-up, nearest, down, up; RATE_CENTS -1 for none.
#include "kvconv/Conversion.h"

#include <cstdio>
#include <cstdlib>
#include <string_view>

int main(int argc, char** argv) {
    using kvconv::BillingRules;
    if (argc != 6) {
        std::fputs("usage: kvconv_test_billed_timesheet SOURCE TARGET MINUTES MODE RATE_CENTS\n",
                   stderr);
        return 64;
    }
    kvconv::DocumentOptions options;
    options.format = kvconv::findDocumentFormat("pdf");
    options.billing.roundingMinutes = std::atoi(argv[3]);
    const std::string_view mode = argv[4];
    using Rounding = BillingRules::Rounding;
    options.billing.rounding = mode == "begin-down-end-up" ? Rounding::BeginDownEndUp
                               : mode == "nearest"         ? Rounding::Nearest
                               : mode == "down"            ? Rounding::Down
                               : mode == "up"              ? Rounding::Up
                                                           : Rounding::None;
    options.billing.rateCents = std::atoll(argv[5]);
    const kvconv::ConversionOutcome outcome = kvconv::runConversion(argv[1], argv[2], options);
    if (!outcome.written()) {
        std::fprintf(stderr, "%s\n", outcome.errorText.c_str());
        return 1;
    }
    return 0;
}
