// The filters' values on the command line: which are taken, as what, and
// which make a wrong call.
#include "CommandLine.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace kvconv::cli {
namespace {

// Taken by value, so the list can be completed in place: the program name goes to the front and
// two paths to the end. With these the call is whole, and a WrongCall can only come from the
// options a test passes. Calls that need another number of paths must go to parseCommandLine
// directly.
CommandLine parse(std::vector<std::string> options) {
    options.insert(options.begin(), "kvconv-cli");
    options.push_back("quelle.kvf");
    options.push_back("ziel.csv");
    return parseCommandLine(options);
}

// One date as typed and the text the parser should store for it, which is the same date without
// its hyphens.
struct DateCase {
    std::string value;
    std::string digits; // empty: a wrong call
};

TEST(FilterValues, DatesMustExistInTheCalendar) {
    // The refused rows cover three things: days and months outside the calendar, the year 0000,
    // and spellings other than four, two and two digits with hyphens. A trailing space or a
    // leading plus sign is refused too, not skipped.
    const std::vector<DateCase> cases = {
        {"2004-01-15", "20040115"}, {"2004-02-29", "20040229"}, // leap year
        {"2000-02-29", "20000229"},                             // divisible by 400
        {"1900-02-28", "19000228"}, {"2003-12-31", "20031231"}, {"0001-01-01", "00010101"},
        {"9999-12-31", "99991231"}, {"2004-02-30", ""},         {"2003-02-29", ""},
        {"1900-02-29", ""}, // divisible by 100, not by 400
        {"2004-13-01", ""},         {"2004-00-10", ""},         {"2004-01-00", ""},
        {"2004-04-31", ""},         {"2004-99-99", ""},         {"0000-01-01", ""},
        {"2004-1-15", ""},          {"2004/01/15", ""},         {"20040115", ""},
        {"2004-01-15 ", ""},        {"+004-01-15", ""},         {"", ""},
    };
    for (const DateCase& each : cases) {
        // Both options must take and refuse the same dates. Joining with an equals sign keeps the
        // empty value and the one with a trailing space inside a single argument.
        for (const std::string option : {"--from", "--to"}) {
            const CommandLine line = parse({option + "=" + each.value});
            if (each.digits.empty()) {
                EXPECT_EQ(line.action, CommandLine::Action::WrongCall) << option << each.value;
                // The message repeats the value exactly as typed, so for the empty date it ends
                // after the colon and space. The two escaped bytes are the UTF-8 form of the u
                // umlaut; the escape ends at the l, which is no hexadecimal digit.
                EXPECT_EQ(line.error, "Ung\xC3\xBCltiges Datum: " + each.value);
            } else {
                // Stops the test here if the call was refused, since the stored date says nothing
                // then.
                ASSERT_EQ(line.action, CommandLine::Action::Convert) << option << each.value;
                EXPECT_EQ(option == "--from" ? line.options.fromDate : line.options.toDate,
                          each.digits);
            }
        }
    }
}

TEST(FilterValues, FromAfterToIsAWrongCall) {
    // One date is joined to its option and the other follows as its own argument, so the
    // comparison is tested across both spellings.
    const CommandLine later = parse({"--from=2004-03-01", "--to", "2004-02-29"});
    EXPECT_EQ(later.action, CommandLine::Action::WrongCall);
    // The message shows the dates with their hyphens, although the options hold them as eight
    // digits.
    EXPECT_EQ(later.error, "--from 2004-03-01 liegt nach --to 2004-02-29");
    // The order on the command line plays no part.
    EXPECT_EQ(parse({"--to=2003-12-31", "--from=2004-01-01"}).action,
              CommandLine::Action::WrongCall);
    // The same day on both sides is a valid range of one day. The year 0999 shows that the leading
    // zero counts: 09991231 sorts before 10000101 as text, while 9991231 would sort after it.
    for (const std::vector<std::string>& fine :
         std::vector<std::vector<std::string>>{{"--from=2004-02-29", "--to=2004-02-29"},
                                               {"--from=2003-12-31", "--to=2004-01-01"},
                                               {"--from=0999-12-31", "--to=1000-01-01"}}) {
        const CommandLine line = parse(fine);
        EXPECT_EQ(line.action, CommandLine::Action::Convert) << fine[0];
    }
}

// For a value that is not taken, number is left at 0 and never compared.
struct ProjectCase {
    std::string value;
    bool taken;
    std::int32_t number;
};

TEST(FilterValues, ProjectsTakeEvery32BitSignedNumber) {
    // The range ends exactly at the limits of 32 bits: 2147483647 is taken and 2147483648 is not,
    // -2147483648 is taken and -2147483649 is not. A minus sign is the only sign allowed, and the
    // whole text must be digits after it, so 5x is refused rather than read as 5.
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
        {"+5", false, 0},
        {" 5", false, 0},
        {"5 ", false, 0},
        {"5x", false, 0},
        {"x", false, 0},
        {"-", false, 0},
        {"", false, 0},
        {"1.5", false, 0},
    };
    for (const ProjectCase& each : cases) {
        const CommandLine line = parse({"--project=" + each.value});
        if (!each.taken) {
            EXPECT_EQ(line.action, CommandLine::Action::WrongCall) << each.value;
            EXPECT_EQ(line.error, "Ung\xC3\xBCltige Projektnummer: " + each.value);
            continue;
        }
        ASSERT_EQ(line.action, CommandLine::Action::Convert) << each.value;
        // The braces make a list holding this one number, not a list of that length, so the check
        // also shows that nothing else was added.
        EXPECT_EQ(line.options.projects, std::vector<std::int32_t>{each.number});
    }
    // A negative number as the separate value of the option, not as an option of its own.
    const CommandLine separate = parse({"--project", "-3", "--project", "4"});
    ASSERT_EQ(separate.action, CommandLine::Action::Convert);
    // Repeating the option adds to the list in the order given; the second value does not replace
    // the first.
    EXPECT_EQ(separate.options.projects, (std::vector<std::int32_t>{-3, 4}));
}

TEST(FilterValues, FormatNamesInAnyCase) {
    for (const std::string name : {"CSV", "csv", "Csv", "JSON", "Xml", "KVX", "Pdf"}) {
        const CommandLine line = parse({"-f", name});
        ASSERT_EQ(line.action, CommandLine::Action::Convert) << name;
        EXPECT_TRUE(line.formatGiven);
        std::string lower;
        // Lowers the ASCII letters by arithmetic, so the expected name does not depend on the
        // locale: C becomes C - A + a, which is c.
        for (const char letter : name)
            lower +=
                static_cast<char>(letter >= 'A' && letter <= 'Z' ? letter - 'A' + 'a' : letter);
        EXPECT_EQ(line.options.format->name, lower);
    }
    const CommandLine unknown = parse({"--format=ODT"});
    EXPECT_EQ(unknown.action, CommandLine::Action::WrongCall);
    // The unknown name comes back in the case it was typed in, not lowered.
    EXPECT_EQ(unknown.error, "Unbekanntes Format: ODT");
}

// Each wrong call has its one line to say, the number of paths included.
TEST(FilterValues, EveryWrongCallSaysWhatIsWrong) {
    // These go to parseCommandLine without the helper, which would add two paths and so hide a
    // wrong number of them. The unknown --hilfe and the final --project without a value come with
    // two paths, so there the paths cannot be the reason for the refusal.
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
        EXPECT_EQ(line.error.find('\n'), std::string::npos);
    }
}

} // namespace
} // namespace kvconv::cli
