#include "ProgressLine.h"

#include <cstdio>

namespace kvconv::cli {

void ProgressLine::draw(std::size_t done) {
    if (!m_shown || done >= m_total)
        return;
    m_text = std::to_string(done) + "/" + std::to_string(m_total);
    std::fputc('\r', stderr);
    std::fputs(m_text.c_str(), stderr);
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
