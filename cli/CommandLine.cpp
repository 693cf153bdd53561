/*
 * Turns the program's arguments into one CommandLine, without converting or printing anything. The
 * parser walks the arguments once through ArgumentReader, hands option values to small helper
 * functions and stores what they return. Flags that matter only in combination wait in local
 * variables until the walk is over; the checks after the loop then refuse combinations that do not
 * fit and choose the action. The first mistake found ends the parsing with a fresh WrongCall
 * result, so its message is the one the user sees.
 */
#include "CommandLine.h"

#include "kvconv/Calendar.h"
#include "kvconv/SourceOverview.h"
#include "texts/CommandLineTexts.h"
#include "texts/ConversionTexts.h"

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <system_error>

namespace kvconv::cli {

namespace {

// The number of 1 to `most` digits, all of the text; -1 for any other text.
int digitsNumber(std::string_view text, std::size_t most) {
    // Empty text is refused here, or it would count as 0. The size limit also keeps the sum below
    // within an int: the callers ask for at most 7 digits.
    if (text.empty() || text.size() > most)
        return -1;
    int value = 0;
    for (const char digit : text) {
        if (digit < '0' || digit > '9')
            return -1;
        // "85" gives 0 * 10 + 8 = 8, then 8 * 10 + 5 = 85. Leading zeros are accepted, so "08" is
        // 8.
        value = value * 10 + (digit - '0');
    }
    return value;
}

// A day as the options take it: "JJJJ-MM-TT", or "TT.MM.JJJJ" as Germans
// write it (day and month also with one digit). `error` says what is wrong
// with any other text: a form not taken, or a day the month does not have.
bool dayDigits(const std::string& text, std::string& digits, std::string& error) {
    // The -1 stays when neither form below matches, so the range check refuses unknown forms and
    // wrong digits alike.
    int year = -1;
    int month = -1;
    int day = -1;
    if (text.size() == 10 && text[4] == '-' && text[7] == '-') {
        year = digitsNumber(std::string_view(text).substr(0, 4), 4);
        month = digitsNumber(std::string_view(text).substr(5, 2), 2);
        day = digitsNumber(std::string_view(text).substr(8, 2), 2);
    } else if (const std::size_t first = text.find('.'), second = text.rfind('.');
               first != std::string::npos && second != first && second + 5 == text.size()) {
        // The condition above demands exactly four characters after the last point. For "1.2.2024"
        // the points are at 1 and 3, and 3 + 5 is the size 8. A third point would end up in the
        // month's text, which digitsNumber then refuses.
        day = digitsNumber(std::string_view(text).substr(0, first), 2);
        month = digitsNumber(std::string_view(text).substr(first + 1, second - first - 1), 2);
        year = digitsNumber(std::string_view(text).substr(second + 1), 4);
    }
    if (year < 1 || month < 1 || month > 12 || day < 1) {
        error = invalidDateText(text);
        return false;
    }
    // Asked only after the month is known to be 1 to 12, so daysInMonth gets a real month. This
    // case has its own message because the form was right.
    if (day > daysInMonth(year, month)) {
        error = dayNotInCalendarText(text, year, month);
        return false;
    }
    char found[40];
    // Fixed widths with leading zeros make the text sort like the days: "1.2.2024" becomes
    // "20240201". The comparison of both bounds in parseCommandLine relies on this.
    std::snprintf(found, sizeof found, "%04d%02d%02d", year, month, day);
    digits = found;
    return true;
}

// "JJJJ-MM", a month of the years 1 to 9999.
bool monthOf(std::string_view text, CalendarMonth& month) {
    if (text.size() != 7 || text[4] != '-')
        return false;
    // `month` is written before it is checked and may hold -1 afterwards, so callers may use it
    // only when the result is true.
    month.year = digitsNumber(text.substr(0, 4), 4);
    month.month = digitsNumber(text.substr(5, 2), 2);
    return month.year >= 1 && month.month >= 1 && month.month <= 12;
}

// "JJJJ-MM" or a range "JJJJ-MM..JJJJ-MM" as the first and the last day.
bool monthRange(const std::string& text, std::string& from, std::string& to, std::string& error) {
    const std::size_t dots = text.find("..");
    CalendarMonth first;
    CalendarMonth last;
    // Without ".." the same text is read twice, so "2024-02" runs from the first to the last day
    // of that month. In "2024-01..2024-03" the dots are at 7 and the second month starts at 9. An
    // open range such as "2024-01.." fails because its second part is empty.
    const bool formed = dots == std::string::npos
                            ? monthOf(text, first) && monthOf(text, last)
                            : monthOf(std::string_view(text).substr(0, dots), first) &&
                                  monthOf(std::string_view(text).substr(dots + 2), last);
    if (!formed) {
        error = invalidMonthText(text);
        return false;
    }
    // Equal months pass, so "2024-02..2024-02" means the same as "2024-02".
    if (last < first) {
        error = monthRangeBackwardsText(text);
        return false;
    }
    from = firstDayOf(first);
    to = lastDayOf(last);
    return true;
}

// "MINUTEN" or "MINUTEN:ART"; the modes in German and English words.
bool roundingRule(std::string_view text, BillingRules& rules) {
    const std::size_t colon = text.find(':');
    // Without a colon the length is npos and substr takes the whole text. Four digits would allow
    // 9999, so the range is checked separately; 1440 minutes are one day.
    const int minutes = digitsNumber(text.substr(0, colon), 4);
    if (minutes < 1 || minutes > 1440)
        return false;
    using Rounding = BillingRules::Rounding;
    Rounding rounding = Rounding::BeginDownEndUp;
    if (colon != std::string_view::npos) {
        // "15:" leaves an empty mode, which matches no word and is refused. The literal with the
        // umlaut is written in two pieces because a hex escape would otherwise swallow the "c"
        // after it as a further digit.
        const std::string_view mode = text.substr(colon + 1);
        if (mode == "beginn-ab-ende-auf" || mode == "begin-down-end-up")
            rounding = Rounding::BeginDownEndUp;
        else if (mode == "naechste" ||
                 mode == "n\xC3\xA4"
                         "chste" ||
                 mode == "nearest")
            rounding = Rounding::Nearest;
        else if (mode == "ab" || mode == "down")
            rounding = Rounding::Down;
        else if (mode == "auf" || mode == "up")
            rounding = Rounding::Up;
        else
            return false;
    }
    // Written only once both parts are valid, so a refused text leaves `rules` as it was.
    rules.roundingMinutes = minutes;
    rules.rounding = rounding;
    return true;
}

// Euros per hour, "85", "85,50", "85.5": up to two places after a comma or a point.
bool rateCents(std::string_view text, std::int64_t& cents) {
    const std::size_t mark = text.find_first_of(",.");
    const std::string_view euros = text.substr(0, mark);
    const std::string_view places =
        mark == std::string_view::npos ? std::string_view() : text.substr(mark + 1);
    // Refuses ",50" and "85,", where one side of the mark is missing. Only the first mark splits
    // the text: "1.234,50" leaves "234,50" as places, which is too long for digitsNumber.
    if (euros.empty() || euros.size() > 7 || (mark != std::string_view::npos && places.empty()))
        return false;
    const int whole = digitsNumber(euros, 7);
    const int part = places.empty() ? 0 : digitsNumber(places, 2);
    if (whole < 0 || part < 0)
        return false;
    // A single place means tens of cents: "85,5" is 8500 + 5 * 10 = 8550, while "85,05" is 8500 +
    // 5 = 8505.
    cents = std::int64_t(whole) * 100 + (places.size() == 1 ? part * 10 : part);
    return true;
}

// Any 32-bit signed number in decimal, a minus sign allowed.
bool projectNumber(std::string_view text, std::int32_t& number) {
    const char* const end = text.data() + text.size();
    // from_chars skips no spaces, takes no plus sign and reports a number beyond 32 bits as an
    // error. It stops at the first character that does not fit, hence the comparison of `stop`
    // with the end.
    const auto [stop, error] = std::from_chars(text.data(), end, number);
    return !text.empty() && error == std::errc() && stop == end;
}

// A positive number of hours, with a decimal point or comma ("12", "0,5").
bool hoursNumber(std::string_view text, double& hours) {
    // from_chars knows only the point, whatever the locale, so commas are replaced in a copy.
    // "1,5,5" becomes "1.5.5", stops at the second point and is refused.
    std::string digits(text);
    for (char& character : digits)
        if (character == ',')
            character = '.';
    const char* const end = digits.data() + digits.size();
    double value = 0;
    const auto [stop, error] = std::from_chars(digits.data(), end, value);
    // Written as !(value > 0) so that "nan", which from_chars accepts, is refused too; "inf" fails
    // at the upper limit.
    if (digits.empty() || error != std::errc() || stop != end || !(value > 0) || value > 1.0e6)
        return false;
    hours = value;
    return true;
}

// Walks the arguments; an option's value comes after "=" or, for the forms
// without it, as the next argument.
class ArgumentReader {
public:
    // Keeps a reference only, so the vector must outlive the reader.
    explicit ArgumentReader(const std::vector<std::string>& arguments) : m_arguments(arguments) {}

    // Counts up before comparing, which skips the program's name at index 0. It must have returned
    // true before current() is called.
    bool next() { return ++m_index < m_arguments.size(); }
    const std::string& current() const { return m_arguments[m_index]; }

    // True when the current argument is the option; `value` then holds its
    // value, or is null when none was given.
    bool isOption(std::string_view longName, std::string_view shortName,
                  const std::string** value) {
        const std::string& argument = current();
        *value = nullptr;
        // The "=" must follow the name directly, so a longer option that merely starts with
        // `longName` does not match. Short names have no such form: "-f=x" is not recognised.
        if (argument.starts_with(longName) && argument.size() > longName.size() &&
            argument[longName.size()] == '=') {
            // "--name=" yields an empty text, not null. The value lives in a member that the next
            // such option overwrites, so callers copy what they keep.
            m_inlineValue = argument.substr(longName.size() + 1);
            *value = &m_inlineValue;
            return true;
        }
        if (argument != longName && (shortName.empty() || argument != shortName))
            return false;
        // Takes the next argument whatever it looks like, so "--project -5" works. The index moves
        // on with it, and the loop does not see the value again as a path or an option.
        if (m_index + 1 < m_arguments.size())
            *value = &m_arguments[++m_index];
        return true;
    }

private:
    const std::vector<std::string>& m_arguments;
    std::size_t m_index = 0;
    std::string m_inlineValue;
};

// Starts from an empty CommandLine, so nothing read before the mistake reaches the caller.
CommandLine wrongCall(std::string error) {
    CommandLine wrong;
    wrong.action = CommandLine::Action::WrongCall;
    wrong.error = std::move(error);
    return wrong;
}

} // namespace

CommandLine parseCommandLine(const std::vector<std::string>& arguments) {
    CommandLine line;
    bool folderGiven = false;
    bool checkOnly = false;
    bool optionsEnded = false;
    std::string fromText; // the bounds as given, for the message
    std::string toText;
    bool datesGiven = false;
    bool monthGiven = false;
    bool split = false;
    bool listProjects = false;
    ArgumentReader reader(arguments);
    while (reader.next()) {
        // Refers to the element itself, so it still names the option after isOption has moved on
        // to the value; the error messages depend on that.
        const std::string& argument = reader.current();
        const std::string* value = nullptr;
        // "-" alone is no option but standard input or output.
        if (optionsEnded || argument.size() <= 1 || argument.front() != '-') {
            line.paths.push_back(argument);
        } else if (argument == "--") {
            optionsEnded = true;
        } else if (argument == "--help" || argument == "-h") {
            // Returns at once: later arguments are not looked at, but a mistake before this one
            // has already been reported.
            line.action = CommandLine::Action::ShowHelp;
            return line;
        } else if (argument == "--version" || argument == "-V") {
            line.action = CommandLine::Action::ShowVersion;
            return line;
        } else if (argument == "--quiet" || argument == "-q") {
            line.quiet = true;
        } else if (reader.isOption("--format", "-f", &value)) {
            if (value == nullptr)
                return wrongCall(kTextOptionWithoutValue + argument);
            const DocumentFormat* format = findDocumentFormat(*value);
            if (format == nullptr)
                return wrongCall(kTextUnknownFormat + *value);
            // A format can be known by name and still not be writable here; the message then names
            // the libraries concerned.
            if (!format->writable())
                return wrongCall(unavailableFormatText(format->name, format->libraries));
            line.options.format = format;
            line.formatGiven = true;
        } else if (reader.isOption("--output-dir", "-o", &value)) {
            if (value == nullptr || value->empty())
                return wrongCall(kTextOptionWithoutValue + argument);
            line.outputFolder = *value;
            folderGiven = true;
        } else if (reader.isOption("--from", "", &value) || reader.isOption("--to", "", &value)) {
            // Only the two names tested above can arrive here, with or without "=", so the prefix
            // is enough to tell them apart.
            const bool isFrom = argument.starts_with("--from");
            std::string& bound = isFrom ? line.options.fromDate : line.options.toDate;
            if (value == nullptr)
                return wrongCall(kTextOptionWithoutValue + argument);
            if (std::string error; !dayDigits(*value, bound, error))
                return wrongCall(error);
            (isFrom ? fromText : toText) = *value;
            datesGiven = true;
        } else if (reader.isOption("--month", "", &value)) {
            if (value == nullptr)
                return wrongCall(kTextOptionWithoutValue + argument);
            if (std::string error;
                !monthRange(*value, line.options.fromDate, line.options.toDate, error))
                return wrongCall(error);
            fromText = toText = *value;
            // Month and dates fill the same two fields, so the later one would overwrite the
            // earlier. The flags let the check after the loop refuse the mix in either order.
            monthGiven = true;
        } else if (reader.isOption("--project", "", &value)) {
            if (value == nullptr || value->empty())
                return wrongCall(kTextInvalidProject + (value != nullptr ? *value : std::string()));
            // Digits (a minus sign before them allowed) are a project's number, any other
            // text its caption.
            const std::string_view digits =
                std::string_view(*value).substr(value->front() == '-' ? 1 : 0);
            // "-5" and "12" are numbers; "12a" and a lone "-" are captions.
            const bool isNumber =
                !digits.empty() && digits.find_first_not_of("0123456789") == std::string_view::npos;
            std::int32_t number = 0;
            // Digits that do not fit 32 bits are refused rather than taken as a caption.
            if (isNumber && !projectNumber(*value, number))
                return wrongCall(kTextInvalidProject + *value);
            if (isNumber)
                line.options.projects.push_back(number);
            else
                line.options.projectCaptions.push_back(*value);
        } else if (reader.isOption("--round", "", &value)) {
            if (value == nullptr || !roundingRule(*value, line.options.billing))
                return wrongCall(invalidRoundingText(value != nullptr ? *value : std::string()));
        } else if (reader.isOption("--rate", "", &value)) {
            if (value == nullptr || !rateCents(*value, line.options.billing.rateCents))
                return wrongCall(invalidRateText(value != nullptr ? *value : std::string()));
        } else if (argument == "--split") {
            split = true;
        } else if (argument == "--list-projects") {
            listProjects = true;
        } else if (reader.isOption("--csv-separator", "", &value)) {
            if (value == nullptr || (*value != ";" && *value != ","))
                return wrongCall(kTextUnknownSeparator +
                                 (value != nullptr ? *value : std::string()));
            line.options.csvSeparator = value->front();
        } else if (reader.isOption("--name", "", &value)) {
            if (value == nullptr)
                return wrongCall(kTextOptionWithoutValue + argument);
            line.options.name = *value;
        } else if (argument == "--check") {
            checkOnly = true;
        } else if (argument == "--working-time") {
            line.options.check.workingTime = true;
        } else if (reader.isOption("--longest", "", &value)) {
            if (value == nullptr || !hoursNumber(*value, line.options.check.longestHours))
                return wrongCall(kTextInvalidLongest + (value != nullptr ? *value : std::string()));
        } else if (reader.isOption("--timezone", "", &value)) {
            // Checked before anything is read, as the other values are.
            if (value == nullptr || !isKnownTimeZone(*value))
                return wrongCall(systemTimeZoneName().empty() && value != nullptr
                                     ? std::string(kTextNoTimeZones) + *value
                                     : kTextUnknownTimeZone +
                                           (value != nullptr ? *value : std::string()));
            line.options.timeZone = *value;
        } else if (argument == "--csv-raw") {
            line.options.csvRaw = true;
        } else {
            // Flags that take no value end here when given one, as in "--quiet=1".
            return wrongCall(kTextUnknownOption + argument);
        }
    }
    // The order of the blocks from here on decides which action wins, since each one returns.
    // Listing comes first and so is not subject to the date checks below.
    if (listProjects) {
        if (line.paths.size() != 1 || folderGiven || split)
            return wrongCall(kTextListProjectsCall);
        line.action = CommandLine::Action::ListProjects;
        return line;
    }
    if (monthGiven && datesGiven)
        return wrongCall(kTextMonthWithDates);
    // Digits of equal length compare as the days they name.
    if (!line.options.fromDate.empty() && !line.options.toDate.empty() &&
        line.options.fromDate > line.options.toDate)
        return wrongCall(fromAfterToText(fromText, toText));
    if (checkOnly) {
        if (folderGiven || line.paths.size() != 1)
            return wrongCall(kTextCheckPathCount);
        line.action = CommandLine::Action::Check;
        return line;
    }
    // Must stand before the plain folder case: splitting needs a folder too, and would otherwise
    // be taken for a conversion into it.
    if (split) {
        if (!folderGiven)
            return wrongCall(kTextSplitWithoutFolder);
        if (line.paths.size() != 1)
            return wrongCall(line.paths.empty() ? std::string(kTextFolderWithoutSource)
                                                : std::string(kTextSplitWithSeveralSources));
        line.action = CommandLine::Action::ConvertSplit;
        return line;
    }
    if (folderGiven) {
        if (line.paths.empty())
            return wrongCall(kTextFolderWithoutSource);
        // Standard input is refused among the sources of a folder call, though splitting and
        // checking accept "-" as their one source.
        for (const std::string& path : line.paths)
            if (path == "-")
                return wrongCall(kTextStandardInputInFolderCall);
        line.action = CommandLine::Action::ConvertIntoFolder;
        return line;
    }
    if (line.paths.size() != 2)
        return wrongCall(kTextWrongPathCount);
    // The target's extension counts only without --format. If it names no format, options.format
    // keeps the value it had.
    if (!line.formatGiven)
        if (const DocumentFormat* format = findDocumentFormatOfPath(line.paths[1])) {
            if (!format->writable())
                return wrongCall(unavailableFormatText(format->name, format->libraries));
            line.options.format = format;
        }
    return line;
}

} // namespace kvconv::cli
