// The documents for everyday tools beside the .kvx document: standard XML,
// CSV and JSON, all UTF-8. Each formats the pieces the document writer asks
// for (head, project start, item, project end, tail) in the writer's order;
// captions and comments are decoded from Windows-1252, the five bytes it
// leaves undefined standing for the code points of the same number.
#pragma once

#include "Store.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kvconv {

// How each byte of a caption or comment is written in one kind of text:
// bytes marked plain are copied, every other byte is replaced by its text.
class ByteTranslation {
public:
    // Windows-1252 decoded to UTF-8.
    ByteTranslation();
    // `byte` written as `text` (at most 8 bytes); `counted` marks a replacement worth telling.
    void set(unsigned char byte, std::string_view text, bool counted = false);

    // Appends `text` translated; returns how many bytes were counted as replaced.
    std::uint64_t append(std::string& out, std::string_view text) const;

private:
    std::array<bool, 256> m_plain{};
    std::array<bool, 256> m_counted{};
    std::array<std::uint8_t, 256> m_length{};
    std::array<std::array<char, 8>, 256> m_text{};
};

// Standard XML: the elements, attributes and order of the .kvx document,
// with a declaration; characters XML 1.0 forbids become U+FFFD.
class XmlFormat {
public:
    explicit XmlFormat(const Store& store) : m_store(store) {}
    void head(std::string& out, std::uint64_t& replaced) const;
    void projectStart(std::string& out, std::size_t project, std::uint64_t& replaced) const;
    void item(std::string& out, const Entry& entry, std::size_t project, std::size_t index,
              std::uint64_t& replaced) const;
    void projectEnd(std::string& out) const;
    void tail(std::string& out) const;

private:
    const Store& m_store;
};

// One row per entry after a header row, with a byte-order mark and CR LF rows.
// `separator` ';' goes with a decimal comma, ',' with a decimal point.
class CsvFormat {
public:
    CsvFormat(const Store& store, char separator);
    void head(std::string& out, std::uint64_t& replaced) const;
    void projectStart(std::string&, std::size_t, std::uint64_t&) const {}
    void item(std::string& out, const Entry& entry, std::size_t project, std::size_t index,
              std::uint64_t& replaced) const;
    void projectEnd(std::string&) const {}
    void tail(std::string&) const {}

private:
    char m_separator;
    char m_decimalPoint;
    // Per project number (0 = none): the row's first three fields and their separators.
    std::vector<std::string> m_projectFields;
};

// One JSON object: the default project, the projects and the entries.
class JsonFormat {
public:
    explicit JsonFormat(const Store& store) : m_store(store) {}
    void head(std::string& out, std::uint64_t& replaced) const;
    void projectStart(std::string&, std::size_t, std::uint64_t&) const {}
    void item(std::string& out, const Entry& entry, std::size_t project, std::size_t index,
              std::uint64_t& replaced) const;
    void projectEnd(std::string&) const {}
    void tail(std::string& out) const;

private:
    const Store& m_store;
};

// The project number the document gives as default, 0 for none.
std::size_t documentDefaultProject(const Store& store);

} // namespace kvconv
