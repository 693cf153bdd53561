// A CSV reader of the tests' own, strict where RFC 4180 is: the documents
// are read back by it rather than by the code that wrote them.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace kvconv {

// Rows of fields as RFC 4180 defines them; a stray quote fails the test.
inline std::vector<std::vector<std::string>> readCsvRows(std::string_view text, char separator) {
    std::vector<std::vector<std::string>> rows;
    std::vector<std::string> row;
    std::string field;
    std::size_t at = 0;
    while (at < text.size()) {
        if (text[at] == '"') {
            ++at;
            for (;;) {
                if (at >= text.size()) {
                    ADD_FAILURE() << "unclosed quote";
                    return rows;
                }
                if (text[at] == '"') {
                    if (at + 1 < text.size() && text[at + 1] == '"') {
                        field += '"';
                        at += 2;
                        continue;
                    }
                    ++at;
                    break;
                }
                field += text[at++];
            }
        } else {
            while (at < text.size() && text[at] != separator && text[at] != '\r') {
                EXPECT_NE(text[at], '"') << "quote in an unquoted field";
                EXPECT_NE(text[at], '\n') << "line break in an unquoted field";
                field += text[at++];
            }
        }
        row.push_back(std::move(field));
        field.clear();
        if (at < text.size() && text[at] == separator) {
            ++at;
            continue;
        }
        EXPECT_EQ(text.substr(at, 2), "\r\n") << "row not ended by CR LF";
        at += 2;
        rows.push_back(std::move(row));
        row.clear();
    }
    return rows;
}

} // namespace kvconv
