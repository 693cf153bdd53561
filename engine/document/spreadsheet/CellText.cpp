#include "document/spreadsheet/CellText.h"

#include "document/StandardText.h"

#include <algorithm>
#include <utility>

namespace kvconv {

namespace {

// Markup escaped; a CR as a character reference, which XML readers would
// otherwise turn into a LF.
void escapeMarkup(ByteTranslation& translation) {
    translation.set('\r', "&#13;");
    translation.set('&', "&amp;");
    translation.set('<', "&lt;");
    translation.set('>', "&gt;");
}

// A store text (Windows-1252) as a cell's XML text: UTF-8, control characters
// replaced, markup escaped.
const ByteTranslation& cellXml() {
    static const ByteTranslation translation = [] {
        ByteTranslation built;
        replaceControlCharacters(built);
        escapeMarkup(built);
        return built;
    }();
    return translation;
}

// The same for a text that is already UTF-8 and has no control characters.
const ByteTranslation& utf8Xml() {
    static const ByteTranslation translation = [] {
        ByteTranslation built;
        for (unsigned byte = 0x80; byte < 0x100; ++byte) {
            const char same = static_cast<char>(byte);
            built.set(static_cast<unsigned char>(byte), std::string_view(&same, 1));
        }
        escapeMarkup(built);
        return built;
    }();
    return translation;
}

// A store text as UTF-8 with control characters replaced, before its cut.
const ByteTranslation& cellUtf8() {
    static const ByteTranslation translation = [] {
        ByteTranslation built;
        replaceControlCharacters(built);
        return built;
    }();
    return translation;
}

bool isHexDigit(char character) {
    return (character >= '0' && character <= '9') || (character >= 'a' && character <= 'f') ||
           (character >= 'A' && character <= 'F');
}

bool isSpace(char character) {
    return character == ' ' || character == '\t' || character == '\n' || character == '\r';
}

} // namespace

void appendCellText(std::string& out, std::string_view bytes, TextCounts& counts) {
    // Each byte of the store's text is one character: a short text without
    // "_x" needs neither escape nor cut.
    if (bytes.size() <= kCellCharacters && bytes.find("_x") == std::string_view::npos) {
        out += isSpace(bytes.front()) || isSpace(bytes.back()) ? "<is><t xml:space=\"preserve\">"
                                                               : "<is><t>";
        counts.replaced += cellXml().append(out, bytes);
        out += "</t></is>";
        return;
    }
    // Each byte of the store's text is one character, and the cut counts the
    // characters a reader shows: before the escape, which readers undo.
    std::string text;
    counts.replaced += cellUtf8().append(text, bytes.substr(0, kCellCharacters));
    const bool cut = bytes.size() > kCellCharacters;
    if (text.find("_x") != std::string::npos) {
        std::string escaped;
        for (std::size_t at = 0; at < text.size(); ++at) {
            if (text[at] == '_' && at + 6 < text.size() && text[at + 1] == 'x' &&
                isHexDigit(text[at + 2]) && isHexDigit(text[at + 3]) && isHexDigit(text[at + 4]) &&
                isHexDigit(text[at + 5]) && text[at + 6] == '_')
                escaped += "_x005F";
            escaped += text[at];
        }
        text = std::move(escaped);
    }
    out += isSpace(text.front()) || isSpace(text.back()) ? "<is><t xml:space=\"preserve\">"
                                                         : "<is><t>";
    utf8Xml().append(out, text);
    out += "</t></is>";
    counts.cut += cut ? 1 : 0;
}

void appendNameXml(std::string& out, std::string_view name) {
    const auto byte = [&](std::size_t at) { return static_cast<unsigned char>(name[at]); };
    for (std::size_t at = 0; at < name.size();) {
        const unsigned char lead = byte(at);
        // The length of a well-formed UTF-8 character beginning here, 0 for none.
        std::size_t length = 0;
        std::uint32_t code = 0;
        if (lead < 0x80) {
            length = 1;
            code = lead;
        } else if (lead >= 0xC2 && lead <= 0xF4) {
            length = lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
            code = lead & (0x3F >> (length - 1));
            for (std::size_t next = 1; next < length; ++next) {
                if (at + next >= name.size() || (byte(at + next) & 0xC0) != 0x80) {
                    length = 0;
                    break;
                }
                code = (code << 6) | (byte(at + next) & 0x3F);
            }
            // Overlong forms, surrogates and values past U+10FFFF are no characters.
            if (length != 0 && ((length == 3 && code < 0x800) || (length == 4 && code < 0x10000) ||
                                (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF))
                length = 0;
        }
        if (length == 0 || code < 0x20 || (code >= 0x7F && code < 0xA0)) {
            out += kReplacementCharacter;
            at += length == 0 ? 1 : length;
            continue;
        }
        switch (code) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out.append(name.substr(at, length));
        }
        at += length;
    }
}

const ByteTranslation& cellCharacters() { return cellUtf8(); }

// Each byte at most five, "&amp;", and the escape of "_x" less than that.
std::uint64_t cellTextBound(std::size_t bytes) {
    return 64 + 6 * std::uint64_t(std::min(bytes, kCellCharacters));
}

} // namespace kvconv
