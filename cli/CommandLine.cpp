#include "CommandLine.h"

#include "kvconv/Calendar.h"
#include "texts/CommandLineTexts.h"
#include "texts/ConversionTexts.h"

#include <charconv>
#include <cstdint>
#include <string>
#include <string_view>
#include <system_error>

namespace kvconv::cli {

namespace {

// "YYYY-MM-DD" of a day that exists (years 1 to 9999, leap years as the
// Gregorian calendar has them) as the date digits of the timestamp text;
// false for any other text.
bool dateDigits(std::string_view text, std::string& digits) {
    if (text.size() != 10 || text[4] != '-' || text[7] != '-')
        return false;
    std::string found;
    for (std::size_t index = 0; index < text.size(); ++index) {
        if (index == 4 || index == 7)
            continue;
        if (text[index] < '0' || text[index] > '9')
            return false;
        found += text[index];
    }
    const auto number = [&found](std::size_t from, std::size_t count) {
        int value = 0;
        for (std::size_t index = from; index < from + count; ++index)
            value = value * 10 + (found[index] - '0');
        return value;
    };
    const int year = number(0, 4);
    if (year < 1 || !isCalendarDay(year, number(4, 2), number(6, 2)))
        return false;
    digits = std::move(found);
    return true;
}

// Any 32-bit signed number in decimal, a minus sign allowed.
bool projectNumber(std::string_view text, std::int32_t& number) {
    const char* const end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, number);
    return !text.empty() && error == std::errc() && stop == end;
}

// A positive number of hours, with a decimal point or comma ("12", "0,5").
bool hoursNumber(std::string_view text, double& hours) {
    std::string digits(text);
    for (char& character : digits)
        if (character == ',')
            character = '.';
    const char* const end = digits.data() + digits.size();
    double value = 0;
    const auto [stop, error] = std::from_chars(digits.data(), end, value);
    if (digits.empty() || error != std::errc() || stop != end || !(value > 0) || value > 1.0e6)
        return false;
    hours = value;
    return true;
}

// Walks the arguments; an option's value comes after "=" or, for the forms
// without it, as the next argument.
class ArgumentReader {
public:
    explicit ArgumentReader(const std::vector<std::string>& arguments) : m_arguments(arguments) {}

    bool next() { return ++m_index < m_arguments.size(); }
    const std::string& current() const { return m_arguments[m_index]; }

    // True when the current argument is the option; `value` then holds its
    // value, or is null when none was given.
    bool isOption(std::string_view longName, std::string_view shortName,
                  const std::string** value) {
        const std::string& argument = current();
        *value = nullptr;
        if (argument.starts_with(longName) && argument.size() > longName.size() &&
            argument[longName.size()] == '=') {
            m_inlineValue = argument.substr(longName.size() + 1);
            *value = &m_inlineValue;
            return true;
        }
        if (argument != longName && (shortName.empty() || argument != shortName))
            return false;
        if (m_index + 1 < m_arguments.size())
            *value = &m_arguments[++m_index];
        return true;
    }

private:
    const std::vector<std::string>& m_arguments;
    std::size_t m_index = 0;
    std::string m_inlineValue;
};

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
    ArgumentReader reader(arguments);
    while (reader.next()) {
        const std::string& argument = reader.current();
        const std::string* value = nullptr;
        // "-" alone is no option but standard input or output.
        if (optionsEnded || argument.size() <= 1 || argument.front() != '-') {
            line.paths.push_back(argument);
        } else if (argument == "--") {
            optionsEnded = true;
        } else if (argument == "--help" || argument == "-h") {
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
            const bool isFrom = argument.starts_with("--from");
            std::string& bound = isFrom ? line.options.fromDate : line.options.toDate;
            if (value == nullptr || !dateDigits(*value, bound))
                return wrongCall(kTextInvalidDate + (value != nullptr ? *value : std::string()));
            (isFrom ? fromText : toText) = *value;
        } else if (reader.isOption("--project", "", &value)) {
            std::int32_t number = 0;
            if (value == nullptr || !projectNumber(*value, number))
                return wrongCall(kTextInvalidProject + (value != nullptr ? *value : std::string()));
            line.options.projects.push_back(number);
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
            return wrongCall(kTextUnknownOption + argument);
        }
    }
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
    if (folderGiven) {
        if (line.paths.empty())
            return wrongCall(kTextFolderWithoutSource);
        for (const std::string& path : line.paths)
            if (path == "-")
                return wrongCall(kTextStandardInputInFolderCall);
        line.action = CommandLine::Action::ConvertIntoFolder;
        return line;
    }
    if (line.paths.size() != 2)
        return wrongCall(kTextWrongPathCount);
    if (!line.formatGiven)
        if (const DocumentFormat* format = findDocumentFormatOfPath(line.paths[1])) {
            if (!format->writable())
                return wrongCall(unavailableFormatText(format->name, format->libraries));
            line.options.format = format;
        }
    return line;
}

} // namespace kvconv::cli
