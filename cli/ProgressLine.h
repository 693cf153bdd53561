// A line below the program's other lines that shows how far it has come,
// redrawn in place on a terminal: the batch's count of finished sources
// ("17/240"), one conversion's share done ("42 %").
#pragma once

#include <string>

namespace kvconv::cli {

class ProgressLine {
public:
    // A line that is not shown draws nothing (standard error is no terminal).
    explicit ProgressLine(bool shown) : m_shown(shown) {}

    // Shows `text` in place of what the line showed.
    void draw(const std::string& text);
    // Leaves the line empty, for the next line printed to stand there.
    void clear();

private:
    bool m_shown;
    std::string m_text;
};

} // namespace kvconv::cli
