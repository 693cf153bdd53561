// What the documents for everyday tools share: UTF-8 text decoded from the
// store's Windows-1252 bytes (the five bytes it leaves undefined standing for
// the code points of the same number), dates as "YYYY-MM-DD hh:mm:ss" and
// plain decimal numbers.
#pragma once

#include "Store.h"
#include "Timestamp.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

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

// U+FFFD, for the characters a format cannot hold.
inline constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";

inline char* putBytes(char* out, std::string_view bytes) {
    std::memcpy(out, bytes.data(), bytes.size());
    return out + bytes.size();
}

// The timestamp text of `value` as "YYYY-MM-DD hh:mm:ss" with `between` in
// place of the space, written to `out` (kDateTimeLength bytes); `instant`
// receives the moment it shows, as formatTimestampTo gives it.
inline constexpr std::size_t kDateTimeLength = kMaxTimestampLength + 5;
std::size_t putDateTime(char* out, double value, char between, std::int64_t& instant);

void appendNumber(std::string& out, std::uint64_t number);

// The project number the document gives as default, 0 for none.
std::size_t documentDefaultProject(const Store& store);

} // namespace kvconv
