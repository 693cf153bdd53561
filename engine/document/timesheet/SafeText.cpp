/*
 * Cleans text for layout and puts break points into overlong words. safeText cuts its input into
 * valid stretches and hands each to appendChecked, which copies, replaces or drops one character
 * at a time; the two nesting depths live in safeText, so they carry on across invalid bytes.
 * breakLongWords edits a string in place and steps by lead bytes, so it needs valid UTF-8, such as
 * safeText returns. breaksBefore and longWordsIn only count, and no state is kept between calls.
 */
#include "document/timesheet/SafeText.h"

#include <glib.h>

namespace kvconv::timesheet {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

bool isNoncharacter(gunichar character) {
    // The mask drops the plane and the lowest bit: 0x1FFFE and 0x1FFFF both give 0xFFFE.
    return (character & 0xFFFE) == 0xFFFE || (character >= 0xFDD0 && character <= 0xFDEF);
}

bool isControl(gunichar character) {
    // Tab and line feed fall under this too, so neither survives in a safe text.
    return character < 0x20 || (character >= 0x7F && character < 0xA0);
}

// Embeddings and overrides (LRE, RLE, LRO, RLO) and isolates (LRI, RLI, FSI).
bool opensBidiLevel(gunichar character) {
    // U+202C lies inside this range but closes a level, hence the exception.
    return (character >= 0x202A && character <= 0x202E && character != 0x202C) ||
           (character >= 0x2066 && character <= 0x2068);
}

// PDF closes an embedding or override, PDI an isolate.
bool closesBidiLevel(gunichar character) { return character == 0x202C || character == 0x2069; }

// Appends the valid UTF-8 of `valid`, each character checked.
void appendChecked(std::string_view valid, SafeText& safe, int& keptDepth, int& droppedDepth) {
    for (const char* at = valid.data(); at < valid.data() + valid.size();) {
        const char* const next = g_utf8_next_char(at);
        const gunichar character = g_utf8_get_char(at);
        if (isControl(character) || isNoncharacter(character)) {
            safe.utf8 += kReplacement;
            ++safe.replaced;
        } else if (opensBidiLevel(character) && keptDepth >= kBidiDepthKept) {
            // Openers dropped are the innermost, so the next closers belong to them and go first.
            // With ten openers in a row eight stay and two go; of ten closers after them the first
            // two go and eight stay.
            ++droppedDepth;
            ++safe.replaced;
        } else if (closesBidiLevel(character) && droppedDepth > 0) {
            --droppedDepth;
            ++safe.replaced;
        } else {
            // A closer without an opener is copied, and the depth stays at 0.
            if (opensBidiLevel(character))
                ++keptDepth;
            else if (closesBidiLevel(character) && keptDepth > 0)
                --keptDepth;
            safe.utf8.append(at, static_cast<std::size_t>(next - at));
        }
        at = next;
    }
}

} // namespace

SafeText safeText(std::string_view given) {
    SafeText safe;
    safe.utf8.reserve(given.size());
    int keptDepth = 0;
    int droppedDepth = 0;
    // As g_utf8_make_valid does it: each byte where a valid character cannot
    // begin becomes U+FFFD, and the checking goes on after it.
    while (!given.empty()) {
        // On failure this points at the first offending byte, a NUL included, so at least one byte
        // is left to skip below.
        const gchar* end = nullptr;
        const bool valid =
            g_utf8_validate_len(given.data(), static_cast<gsize>(given.size()), &end);
        const auto validBytes = static_cast<std::size_t>(end - given.data());
        appendChecked(given.substr(0, validBytes), safe, keptDepth, droppedDepth);
        if (valid)
            break;
        safe.utf8 += kReplacement;
        ++safe.replaced;
        given.remove_prefix(validBytes + 1);
    }
    return safe;
}

namespace {
constexpr std::string_view kZeroWidthSpace = "\xE2\x80\x8B";
}

std::size_t breakLongWords(std::string& utf8) {
    // Most texts have no such word: they are left as they are, untouched.
    std::size_t run = 0;
    bool any = false;
    for (const char byte : utf8) {
        // Continuation bytes (10xxxxxx) add nothing, so the run counts characters, not bytes.
        run = byte == ' ' ? 0 : run + ((static_cast<unsigned char>(byte) & 0xC0) != 0x80);
        if (run > kLongestWord) {
            any = true;
            break;
        }
    }
    if (!any)
        return 0;
    std::string broken;
    broken.reserve(utf8.size() + utf8.size() / kWordPiece * kZeroWidthSpace.size());
    std::size_t inserted = 0;
    std::size_t begin = 0;
    while (begin < utf8.size()) {
        std::size_t end = utf8.find(' ', begin);
        if (end == std::string::npos)
            end = utf8.size();
        const std::string_view word(utf8.data() + begin, end - begin);
        const auto characters =
            static_cast<std::size_t>(g_utf8_strlen(word.data(), static_cast<gssize>(word.size())));
        if (characters <= kLongestWord) {
            broken.append(word);
        } else {
            std::size_t counted = 0;
            for (const char* at = word.data(); at < word.data() + word.size();) {
                const char* const next = g_utf8_next_char(at);
                // Breaks go before a character, so none starts or ends a word: 1025 characters get
                // 256, the last before the final character.
                if (counted > 0 && counted % kWordPiece == 0) {
                    broken.append(kZeroWidthSpace);
                    ++inserted;
                }
                broken.append(at, static_cast<std::size_t>(next - at));
                ++counted;
                at = next;
            }
        }
        if (end < utf8.size())
            broken += ' ';
        // Without a further space this passes the end and stops the loop.
        begin = end + 1;
    }
    utf8.swap(broken);
    return inserted;
}

std::size_t breaksBefore(std::string_view utf8, std::size_t bytes) {
    std::size_t count = 0;
    // A zero-width space cut by the limit is not counted.
    const std::string_view head = utf8.substr(0, bytes);
    for (std::size_t at = head.find(kZeroWidthSpace); at != std::string_view::npos;
         at = head.find(kZeroWidthSpace, at + kZeroWidthSpace.size()))
        ++count;
    return count;
}

std::uint64_t longWordsIn(std::string_view bytes) {
    std::uint64_t words = 0;
    std::size_t run = 0;
    for (const char byte : bytes) {
        run = byte == ' ' ? 0 : run + 1;
        // Equality counts a word once, at its 1025th byte, however long it runs on.
        if (run == kLongestWord + 1)
            ++words;
    }
    return words;
}

} // namespace kvconv::timesheet
