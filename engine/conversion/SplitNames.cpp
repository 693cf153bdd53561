#include "kvconv/SplitConversion.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>

namespace kvconv {

namespace {

// The code point of the UTF-8 sequence at `at` and its length; a byte that
// begins no valid sequence is one of its own, with no code point (-1).
std::pair<std::int32_t, std::size_t> codePointAt(std::string_view text, std::size_t at) {
    const auto byte = [&text](std::size_t index) {
        return static_cast<unsigned char>(text[index]);
    };
    const unsigned char first = byte(at);
    if (first < 0x80)
        return {first, 1};
    std::size_t length = 0;
    std::int32_t point = 0;
    std::int32_t smallest = 0;
    if ((first & 0xE0) == 0xC0) {
        length = 2;
        point = first & 0x1F;
        smallest = 0x80;
    } else if ((first & 0xF0) == 0xE0) {
        length = 3;
        point = first & 0x0F;
        smallest = 0x800;
    } else if ((first & 0xF8) == 0xF0) {
        length = 4;
        point = first & 0x07;
        smallest = 0x10000;
    } else {
        return {-1, 1};
    }
    if (at + length > text.size())
        return {-1, 1};
    for (std::size_t index = 1; index < length; ++index) {
        if ((byte(at + index) & 0xC0) != 0x80)
            return {-1, 1};
        point = (point << 6) | (byte(at + index) & 0x3F);
    }
    if (point < smallest || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF))
        return {-1, 1};
    return {point, length};
}

// Characters no file name of either system may hold, or that would make a
// name show other than it is: control characters and the marks that turn
// the direction of the text after them (a caption ending in U+202E "fdp"
// would show as a name ending in "pdf").
bool isRefused(std::int32_t point) {
    if (point < 0x20 || point == 0x7F || (point >= 0x80 && point < 0xA0))
        return true;
    switch (point) {
    case '/':
    case '\\':
    case ':':
    case '*':
    case '?':
    case '"':
    case '<':
    case '>':
    case '|':
    case 0x061C:
    case 0x200E:
    case 0x200F:
        return true;
    default:
        break;
    }
    return (point >= 0x202A && point <= 0x202E) || (point >= 0x2066 && point <= 0x2069);
}

bool isSpace(std::int32_t point) {
    return point == ' ' || point == 0xA0 || (point >= 0x2000 && point <= 0x200B) ||
           point == 0x3000 || point == 0x202F || point == 0x205F;
}

// The text with refused characters as "_" and every run of spaces one space.
std::string cleanCharacters(std::string_view text) {
    std::string clean;
    bool afterSpace = false;
    for (std::size_t at = 0; at < text.size();) {
        const auto [point, length] = codePointAt(text, at);
        if (point >= 0 && isSpace(point)) {
            if (!afterSpace)
                clean += ' ';
            afterSpace = true;
        } else {
            afterSpace = false;
            if (point < 0 || isRefused(point))
                clean += '_';
            else
                clean.append(text.substr(at, length));
        }
        at += length;
    }
    return clean;
}

void trimSpacesAndDots(std::string& text) {
    while (!text.empty() && (text.back() == ' ' || text.back() == '.'))
        text.pop_back();
    std::size_t first = 0;
    while (first < text.size() && (text[first] == ' ' || text[first] == '.'))
        ++first;
    text.erase(0, first);
}

// At most `bytes` bytes of clean text, cut between characters.
void cutToBytes(std::string& text, std::size_t bytes) {
    if (text.size() <= bytes)
        return;
    std::size_t end = bytes;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    text.resize(end);
}

bool isReservedStem(std::string stem) {
    while (!stem.empty() && stem.back() == ' ')
        stem.pop_back();
    for (char& letter : stem)
        if (letter >= 'a' && letter <= 'z')
            letter = static_cast<char>(letter - 'a' + 'A');
    for (const char* reserved : {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"})
        if (stem == reserved)
            return true;
    // COM1 to COM9 and LPT1 to LPT9, and with the superscript digits Windows also takes.
    if (stem.size() >= 4 && (stem.starts_with("COM") || stem.starts_with("LPT"))) {
        const std::string digit = stem.substr(3);
        if (digit.size() == 1 && digit[0] >= '0' && digit[0] <= '9')
            return true;
        if (digit == "\xC2\xB9" || digit == "\xC2\xB2" || digit == "\xC2\xB3")
            return true;
    }
    return false;
}

} // namespace

std::string safeFileName(std::string_view name) {
    std::string safe = cleanCharacters(name);
    trimSpacesAndDots(safe);
    // One byte is kept for the mark of a reserved name.
    cutToBytes(safe, kMaxFileNameBytes - 1);
    trimSpacesAndDots(safe);
    if (safe.empty())
        return "_";
    const std::size_t dot = std::min(safe.find('.'), safe.size());
    if (!isReservedStem(safe.substr(0, dot)))
        return safe;
    std::string marked(safe, 0, dot);
    marked += '_';
    marked.append(safe, dot, std::string::npos);
    return marked;
}

std::string splitFileName(const DocumentFormat& format, CalendarMonth month,
                          std::string_view projectName) {
    char monthText[32];
    std::snprintf(monthText, sizeof monthText, "%04d-%02d", month.year, month.month);
    const std::string head =
        std::string(format.name == "pdf" ? "Stundennachweis " : "Zeiten ") + monthText + " ";
    const std::string extension(format.extension);
    std::string project = cleanCharacters(projectName);
    trimSpacesAndDots(project);
    // The caption gives way, so that the month and the extension always stand.
    cutToBytes(project, kMaxFileNameBytes - 1 - head.size() - extension.size());
    trimSpacesAndDots(project);
    if (project.empty())
        project.push_back('_');
    std::string name = head;
    name += project;
    name += extension;
    return safeFileName(name);
}

} // namespace kvconv
