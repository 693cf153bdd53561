// A line below the program's other lines that shows how far it has come,
// redrawn in place on a terminal.
#pragma once

#include <cstddef>
#include <string>

namespace kvconv::cli {

// The count of finished sources below the lines, redrawn in place.
class ProgressLine {
public:
    ProgressLine(bool shown, std::size_t total) : m_shown(shown), m_total(total) {}

    void draw(std::size_t done);
    void clear();

private:
    bool m_shown;
    std::size_t m_total;
    std::string m_text;
};

} // namespace kvconv::cli
