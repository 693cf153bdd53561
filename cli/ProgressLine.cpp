#include "ProgressLine.h"

#include <cstdio>

namespace kvconv::cli {

void ProgressLine::draw(const std::string& text) {
    if (!m_shown)
        return;
    std::string shown = "\r" + text;
    // A shorter text covers the end of the one before it.
    if (text.size() < m_text.size())
        shown += std::string(m_text.size() - text.size(), ' ') + '\r' + text;
    m_text = text;
    std::fputs(shown.c_str(), stderr);
    std::fflush(stderr);
}

void ProgressLine::clear() {
    if (m_text.empty())
        return;
    std::string blank(m_text.size() + 2, ' ');
    blank.front() = blank.back() = '\r';
    std::fputs(blank.c_str(), stderr);
    m_text.clear();
}

} // namespace kvconv::cli
