#include "CommandLine.h"

#include "UserTexts.h"

#include <cstdint>
#include <string_view>

namespace kvconv::cli {

namespace {

// "YYYY-MM-DD" as the date digits of the timestamp text; false for any other text.
bool dateDigits(std::string_view text, std::string& digits) {
    if (text.size() != 10 || text[4] != '-' || text[7] != '-')
        return false;
    digits.clear();
    for (std::size_t index = 0; index < text.size(); ++index) {
        if (index == 4 || index == 7)
            continue;
        if (text[index] < '0' || text[index] > '9')
            return false;
        digits += text[index];
    }
    return true;
}

bool projectNumber(std::string_view text, std::int32_t& number) {
    if (text.empty() || text.size() > 9)
        return false;
    number = 0;
    for (const char digit : text) {
        if (digit < '0' || digit > '9')
            return false;
        number = number * 10 + (digit - '0');
    }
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
    bool optionsEnded = false;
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
            if (format == nullptr || *value != format->name)
                return wrongCall(kTextUnknownFormat + *value);
            if (format->write == nullptr)
                return wrongCall(unavailableFormatText(format->name));
            line.options.format = format;
            line.formatGiven = true;
        } else if (reader.isOption("--output-dir", "-o", &value)) {
            if (value == nullptr || value->empty())
                return wrongCall(kTextOptionWithoutValue + argument);
            line.outputFolder = *value;
            folderGiven = true;
        } else if (reader.isOption("--from", "", &value) || reader.isOption("--to", "", &value)) {
            std::string& bound =
                argument.starts_with("--from") ? line.options.fromDate : line.options.toDate;
            if (value == nullptr || !dateDigits(*value, bound))
                return wrongCall(kTextInvalidDate + (value != nullptr ? *value : std::string()));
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
        } else if (argument == "--csv-raw") {
            line.options.csvRaw = true;
        } else {
            return wrongCall(kTextUnknownOption + argument);
        }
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
        return wrongCall(std::string());
    if (!line.formatGiven)
        if (const DocumentFormat* format = findDocumentFormatOfPath(line.paths[1])) {
            if (format->write == nullptr)
                return wrongCall(unavailableFormatText(format->name));
            line.options.format = format;
        }
    return line;
}

} // namespace kvconv::cli
