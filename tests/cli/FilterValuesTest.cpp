// The filters' values on the command line: which are taken, as what, and
// which make a wrong call.
#include "CommandLine.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace kvconv::cli {
namespace {

// Puts the program's name in front and a source and a target behind, so that a line whose options
// are accepted comes out as Convert. Because two paths always follow, an option without its value
// at the end of the list would take "quelle.kvf" as that value; tests of a missing value call
// parseCommandLine directly.
CommandLine parse(std::vector<std::string> options) {
    options.insert(options.begin(), "kvconv-cli");
    options.push_back("quelle.kvf");
    options.push_back("ziel.csv");
    return parseCommandLine(options);
}

// One value, tried with --from and with --to. The digits are the form the parsed field must have,
// year first and padded with zeros: "5.1.2004" becomes "20040105".
struct DateCase {
    std::string value;
    std::string digits; // empty: a wrong call
};

// The rows pair each accepted shape with near misses: a day the month lacks, a month 0 or 13, a
// missing or surplus digit, a trailing blank, a sign in the year. Refused means a wrong call; no
// row is rounded to the nearest real day, so "2004-04-31" does not turn into 1 May.
TEST(FilterValues, DatesMustExistInTheCalendar) {
    const std::vector<DateCase> cases = {
        {"2004-01-15", "20040115"},
        {"2004-02-29", "20040229"}, // leap year
        {"2000-02-29", "20000229"}, // divisible by 400
        {"1900-02-28", "19000228"},
        {"2003-12-31", "20031231"},
        {"0001-01-01", "00010101"},
        {"9999-12-31", "99991231"},
        {"2004-02-30", ""},
        {"2003-02-29", ""},
        {"1900-02-29", ""}, // divisible by 100, not by 400
        {"2004-13-01", ""},
        {"2004-00-10", ""},
        {"2004-01-00", ""},
        {"2004-04-31", ""},
        {"2004-99-99", ""},
        {"0000-01-01", ""},
        {"2004-1-15", ""},
        {"2004/01/15", ""},
        {"20040115", ""},
        {"2004-01-15 ", ""},
        {"+004-01-15", ""},
        {"", ""},
        // The German way, day and month also with one digit.
        {"15.01.2004", "20040115"},
        {"5.1.2004", "20040105"},
        {"29.02.2004", "20040229"},
        {"01.01.0001", "00010101"},
        {"31.12.9999", "99991231"},
        {"29.02.2003", ""},
        {"31.04.2004", ""},
        {"15.01.04", ""},
        {"15.1.", ""},
        {"15..2004", ""},
        {"015.01.2004", ""},
        {".01.2004", ""},
        {"15.13.2004", ""},
        {"00.01.2004", ""},
        {"15.01.20041", ""},
        {"15.01.2004.", ""},
        {"a5.01.2004", ""},
        {"15-01-2004", ""},
    };
    for (const DateCase& each : cases) {
        for (const std::string option : {"--from", "--to"}) {
            // The value is joined with "=", so that the empty row still reaches the option as an
            // empty value and does not take the next argument instead.
            const CommandLine line = parse({option + "=" + each.value});
            if (each.digits.empty()) {
                EXPECT_EQ(line.action, CommandLine::Action::WrongCall) << option << each.value;
                // The forms taken are named, or the month that lacks the day.
                EXPECT_TRUE(line.error.starts_with("Ung\xC3\xBCltiges Datum: " + each.value + " ("))
                    << line.error;
                // Either ending passes for any refused value; the table does not fix which value
                // gets which hint.
                EXPECT_TRUE(line.error.ends_with("(erwartet JJJJ-MM-TT oder TT.MM.JJJJ)") ||
                            line.error.ends_with(" w\xC3\xA4hlt den ganzen Monat)"))
                    << line.error;
            } else {
                // ASSERT leaves the whole test at the first failure, since the date fields mean
                // something only for an accepted line.
                ASSERT_EQ(line.action, CommandLine::Action::Convert) << option << each.value;
                EXPECT_EQ(option == "--from" ? line.options.fromDate : line.options.toDate,
                          each.digits);
            }
        }
    }
}

// Both bounds belong to the range, so the same day twice is accepted and only a later --from is
// refused. 2004-03-01 follows directly on 2004-02-29, which makes the first pair wrong by a single
// day.
TEST(FilterValues, FromAfterToIsAWrongCall) {
    const CommandLine later = parse({"--from=2004-03-01", "--to", "2004-02-29"});
    EXPECT_EQ(later.action, CommandLine::Action::WrongCall);
    // The message gives both dates in the form they were typed, not as the eight digits kept in
    // the options.
    EXPECT_EQ(later.error, "--from 2004-03-01 liegt nach --to 2004-02-29");
    // The order on the command line plays no part.
    EXPECT_EQ(parse({"--to=2003-12-31", "--from=2004-01-01"}).action,
              CommandLine::Action::WrongCall);
    // The last pair crosses from a year with a leading zero: 09991231 must count as earlier than
    // 10000101. The type is spelled out because a range-for cannot deduce nested braces.
    for (const std::vector<std::string>& fine :
         std::vector<std::vector<std::string>>{{"--from=2004-02-29", "--to=2004-02-29"},
                                               {"--from=2003-12-31", "--to=2004-01-01"},
                                               {"--from=0999-12-31", "--to=1000-01-01"}}) {
        const CommandLine line = parse(fine);
        EXPECT_EQ(line.action, CommandLine::Action::Convert) << fine[0];
    }
}

// The number is compared only where taken is true; the 0 in refused rows is a filler.
struct ProjectCase {
    std::string value;
    bool taken;
    std::int32_t number;
};

// The rows stand on both sides of each limit: 2147483647 is taken and 2147483648 is not,
// -2147483648 is taken and -2147483649 is not. A number that does not fit is refused and must not
// slip through as a caption, although other text is accepted as one.
TEST(FilterValues, ProjectsTakeEvery32BitSignedNumber) {
    const std::vector<ProjectCase> cases = {
        {"0", true, 0},
        {"7", true, 7},
        {"-1", true, -1},
        {"007", true, 7},
        {"2147483646", true, 2147483646},
        {"2147483647", true, 2147483647},
        {"-2147483648", true, INT32_MIN},
        {"2147483648", false, 0},
        {"-2147483649", false, 0},
        {"99999999999", false, 0},
        {"-00", true, 0},
        {"", false, 0},
    };
    for (const ProjectCase& each : cases) {
        const CommandLine line = parse({"--project=" + each.value});
        if (!each.taken) {
            EXPECT_EQ(line.action, CommandLine::Action::WrongCall) << each.value;
            // For the empty value the message simply ends after the colon and blank.
            EXPECT_EQ(line.error, "Ung\xC3\xBCltige Projektnummer: " + each.value);
            continue;
        }
        ASSERT_EQ(line.action, CommandLine::Action::Convert) << each.value;
        // Leading zeros change nothing: "007" is stored as 7 and "-00" as 0. The comparison with a
        // whole vector also shows that the number is entered once.
        EXPECT_EQ(line.options.projects, std::vector<std::int32_t>{each.number});
        EXPECT_TRUE(line.options.projectCaptions.empty());
    }
    // A negative number as the separate value of the option, not as an option of its own.
    const CommandLine separate = parse({"--project", "-3", "--project", "4"});
    ASSERT_EQ(separate.action, CommandLine::Action::Convert);
    // Repeating --project adds to the list in the order given; a later one does not replace an
    // earlier one.
    EXPECT_EQ(separate.options.projects, (std::vector<std::int32_t>{-3, 4}));
}

// Any text that is no number is a caption, as given; the source decides whether it is one.
TEST(FilterValues, ProjectsTakeCaptions) {
    // Only digits with an optional minus in front count as a number, so "+5", " 5" and "1.5" are
    // captions. "-x" and "--from=2004-01-01" look like options, yet the argument after --project
    // is its value whatever it starts with.
    for (const std::string caption : {"+5", " 5", "5 ", "5x", "x", "-", "1.5", "-x",
                                      "M\xC3\xBCller", "Kunde (Projekt 2)", "--from=2004-01-01"}) {
        // The number beside the caption shows that the two kinds go to separate lists and do not
        // disturb each other.
        const CommandLine line = parse({"--project", caption, "--project=2"});
        ASSERT_EQ(line.action, CommandLine::Action::Convert) << caption;
        EXPECT_EQ(line.options.projectCaptions, std::vector<std::string>{caption});
        EXPECT_EQ(line.options.projects, std::vector<std::int32_t>{2});
    }
}

// The first and the last day that the months cover, both included, in the same eight digits as
// --from and --to give.
struct MonthCase {
    std::string value;
    std::string from; // empty: a wrong call
    std::string to;
};

// A range runs from the first day of its first month to the last day of its second:
// "2023-11..2024-02" gives 20231101 and, 2024 being a leap year, 20240229. The same month on both
// sides is a range of one month; a reversed range, an open end or a third dot is refused.
TEST(FilterValues, MonthsAndRangesOfMonthsBecomeTheirDays) {
    const std::vector<MonthCase> cases = {
        {"2023-03", "20230301", "20230331"},
        {"2023-02", "20230201", "20230228"},
        {"2024-02", "20240201", "20240229"},
        {"1900-02", "19000201", "19000228"},
        {"2023-04", "20230401", "20230430"},
        {"2023-12", "20231201", "20231231"},
        {"0001-01", "00010101", "00010131"},
        {"9999-12", "99991201", "99991231"},
        {"2023-01..2023-03", "20230101", "20230331"},
        {"2023-11..2024-02", "20231101", "20240229"},
        {"2023-03..2023-03", "20230301", "20230331"},
        {"2023-03..2023-01", "", ""},
        {"2023-13", "", ""},
        {"2023-00", "", ""},
        {"0000-01", "", ""},
        {"2023-3", "", ""},
        {"03.2023", "", ""},
        {"2023-03-01", "", ""},
        {"2023-01..", "", ""},
        {"..2023-01", "", ""},
        {"2023-01...2023-02", "", ""},
        {"", "", ""},
    };
    for (const MonthCase& each : cases) {
        const CommandLine line = parse({"--month=" + each.value});
        if (each.from.empty()) {
            EXPECT_EQ(line.action, CommandLine::Action::WrongCall) << each.value;
            // Two beginnings are accepted here, the month named as invalid or the option named as
            // lacking its value; the test leaves open which row gets which.
            EXPECT_TRUE(line.error.starts_with("Ung\xC3\xBCltiger Monat: ") ||
                        line.error.starts_with("Option ohne Wert"))
                << line.error;
            continue;
        }
        ASSERT_EQ(line.action, CommandLine::Action::Convert) << each.value;
        EXPECT_EQ(line.options.fromDate, each.from) << each.value;
        EXPECT_EQ(line.options.toDate, each.to) << each.value;
    }
    // --month fills both date fields, so a --to beside it is refused, even though 10 March lies
    // within the month.
    EXPECT_EQ(parse({"--month=2023-03", "--to=2023-03-10"}).action, CommandLine::Action::WrongCall);
}

// A rounding is a number of minutes from 1 to 1440, with an optional mode after a colon, in German
// or English. Without a mode, "15" means the same as "15:beginn-ab-ende-auf". Unlike format names,
// modes must be in lower case: "15:auf" would pass, "15:Auf" does not.
TEST(FilterValues, RoundingAndRateBecomeTheBillingRules) {
    using Rounding = BillingRules::Rounding;
    // In refused rows the minutes and the mode are fillers that the loop never reads.
    struct RoundCase {
        std::string value;
        bool taken;
        int minutes;
        Rounding rounding;
    };
    const std::vector<RoundCase> rounds = {
        {"15", true, 15, Rounding::BeginDownEndUp},
        {"15:beginn-ab-ende-auf", true, 15, Rounding::BeginDownEndUp},
        {"6:begin-down-end-up", true, 6, Rounding::BeginDownEndUp},
        {"30:naechste", true, 30, Rounding::Nearest},
        {"30:n\xC3\xA4"
         "chste",
         true, 30, Rounding::Nearest},
        {"1:nearest", true, 1, Rounding::Nearest},
        {"10:ab", true, 10, Rounding::Down},
        {"10:down", true, 10, Rounding::Down},
        {"1440:auf", true, 1440, Rounding::Up},
        {"5:up", true, 5, Rounding::Up},
        {"0", false, 0, Rounding::None},
        {"1441", false, 0, Rounding::None},
        {"-5", false, 0, Rounding::None},
        {"15:", false, 0, Rounding::None},
        {"15:Auf", false, 0, Rounding::None},
        {"15:rund", false, 0, Rounding::None},
        {":auf", false, 0, Rounding::None},
        {"1,5", false, 0, Rounding::None},
        {"", false, 0, Rounding::None},
    };
    for (const RoundCase& each : rounds) {
        const CommandLine line = parse({"--round=" + each.value});
        if (!each.taken) {
            EXPECT_EQ(line.action, CommandLine::Action::WrongCall) << each.value;
            EXPECT_TRUE(line.error.starts_with("Ung\xC3\xBCltige Rundung: " + each.value + " ("))
                << line.error;
            continue;
        }
        ASSERT_EQ(line.action, CommandLine::Action::Convert) << each.value;
        EXPECT_EQ(line.options.billing.roundingMinutes, each.minutes) << each.value;
        EXPECT_EQ(line.options.billing.rounding, each.rounding) << each.value;
    }
    // Amounts are whole cents, so no floating point enters the comparison. -1 can mark a refused
    // row because a negative rate such as "-85" is itself refused.
    struct RateCase {
        std::string value;
        std::int64_t cents; // -1: a wrong call
    };
    // Comma and point both separate decimals, and a single decimal means tenths: "85,5" is 85 *
    // 100 + 50 = 8550. A third decimal is refused, not rounded, and so is a thousands separator.
    // The largest rate here is 9999999,99; "10000000" is one cent more.
    const std::vector<RateCase> rates = {
        {"85", 8500},
        {"85,50", 8550},
        {"85.50", 8550},
        {"85,5", 8550},
        {"0", 0},
        {"0,01", 1},
        {"9999999,99", 999999999},
        {"85,505", -1},
        {"85,", -1},
        {",50", -1},
        {"-85", -1},
        {"1.000,50", -1},
        {"85 \xE2\x82\xAC", -1},
        {"", -1},
        {"10000000", -1},
        {"8e1", -1},
    };
    for (const RateCase& each : rates) {
        const CommandLine line = parse({"--rate=" + each.value});
        if (each.cents < 0) {
            EXPECT_EQ(line.action, CommandLine::Action::WrongCall) << each.value;
            EXPECT_TRUE(line.error.starts_with("Ung\xC3\xBCltiger Stundensatz: " + each.value))
                << line.error;
            continue;
        }
        ASSERT_EQ(line.action, CommandLine::Action::Convert) << each.value;
        EXPECT_EQ(line.options.billing.rateCents, each.cents) << each.value;
    }
    // Without the options, no rule.
    const CommandLine plain = parse({});
    EXPECT_EQ(plain.options.billing.rounding, Rounding::None);
    // -1 stands for no rate, which keeps it apart from "0", a given rate of 0 cents.
    EXPECT_EQ(plain.options.billing.rateCents, -1);
}

// These calls go straight to parseCommandLine, because both actions take exactly one source and
// parse would add two paths.
TEST(FilterValues, SplitAndListingTakeTheirPaths) {
    const CommandLine split =
        parseCommandLine({"kvconv-cli", "--split", "-o", "aus", "-f", "pdf", "q.kvf"});
    ASSERT_EQ(split.action, CommandLine::Action::ConvertSplit);
    EXPECT_EQ(split.outputFolder, "aus");
    EXPECT_EQ(split.paths, std::vector<std::string>{"q.kvf"});
    const CommandLine listing = parseCommandLine({"kvconv-cli", "--list-projects", "q.kvf"});
    ASSERT_EQ(listing.action, CommandLine::Action::ListProjects);
    EXPECT_EQ(listing.paths, std::vector<std::string>{"q.kvf"});
    // In order: --split without a folder, without a source and with two sources; then
    // --list-projects without a source, with two sources and with a folder it has no use for.
    for (const std::vector<std::string>& wrong : std::vector<std::vector<std::string>>{
             {"kvconv-cli", "--split", "q.kvf", "z.pdf"},
             {"kvconv-cli", "--split", "-o", "aus"},
             {"kvconv-cli", "--split", "-o", "aus", "a.kvf", "b.kvf"},
             {"kvconv-cli", "--list-projects"},
             {"kvconv-cli", "--list-projects", "a.kvf", "b.kvf"},
             {"kvconv-cli", "--list-projects", "-o", "aus", "a.kvf"}}) {
        const CommandLine line = parseCommandLine(wrong);
        EXPECT_EQ(line.action, CommandLine::Action::WrongCall) << wrong.back();
        EXPECT_FALSE(line.error.empty());
    }
}

// The target is ziel.csv, so every name other than csv also shows that -f wins over the extension.
TEST(FilterValues, FormatNamesInAnyCase) {
    for (const std::string name : {"CSV", "csv", "Csv", "JSON", "Xml", "KVX", "Pdf"}) {
        const CommandLine line = parse({"-f", name});
        ASSERT_EQ(line.action, CommandLine::Action::Convert) << name;
        EXPECT_TRUE(line.formatGiven);
        // The expected name is the given one with A to Z lowered by hand: "KVX" must find the
        // format called "kvx".
        std::string lower;
        for (const char letter : name)
            lower +=
                static_cast<char>(letter >= 'A' && letter <= 'Z' ? letter - 'A' + 'a' : letter);
        EXPECT_EQ(line.options.format->name, lower);
    }
    const CommandLine unknown = parse({"--format=ODT"});
    EXPECT_EQ(unknown.action, CommandLine::Action::WrongCall);
    // The message keeps the name as typed, in capitals.
    EXPECT_EQ(unknown.error, "Unbekanntes Format: ODT");
}

// Each wrong call has its one line to say, the number of paths included.
TEST(FilterValues, EveryWrongCallSaysWhatIsWrong) {
    // The full argument lists are written out here, since the paths that parse appends would
    // change the count or serve as the missing value of "-o" or "--project".
    for (const std::vector<std::string>& arguments :
         std::vector<std::vector<std::string>>{{"kvconv-cli"},
                                               {"kvconv-cli", "eins"},
                                               {"kvconv-cli", "eins", "zwei", "drei"},
                                               {"kvconv-cli", "--hilfe", "a", "b"},
                                               {"kvconv-cli", "-o"},
                                               {"kvconv-cli", "-o", "aus"},
                                               {"kvconv-cli", "a", "b", "--project"}}) {
        const CommandLine line = parseCommandLine(arguments);
        EXPECT_EQ(line.action, CommandLine::Action::WrongCall) << arguments.size();
        EXPECT_FALSE(line.error.empty()) << arguments.size();
        // A line break inside the message would make it more than the one line promised.
        EXPECT_EQ(line.error.find('\n'), std::string::npos);
    }
}

} // namespace
} // namespace kvconv::cli
