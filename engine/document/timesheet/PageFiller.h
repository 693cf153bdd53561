// Where the rows of one timesheet go on its pages: the one place that decides
// a page break. Lengths are whole units (the layout's, 1/1024 point), so
// that the measuring pass and the drawing pass break at the same lines.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace kvconv {

// A row as a page sees it: `lines` lines of `lineHeight` each and `padding`
// above and below them together. A splittable row (an entry's) is cut
// between two lines, and only when it is taller than a page; any other row
// (a week's sum, the total with the signatures) stays whole.
struct RowShape {
    std::int64_t lines = 1;
    std::int64_t lineHeight = 0;
    std::int64_t padding = 0;
    bool splittable = false;
    // The height of the rows after it that must share its page (the last
    // entry goes with the week's sum and the total): a row that fits but
    // leaves no room for them goes to the next page.
    std::int64_t keptBelow = 0;

    std::int64_t height() const { return lines * lineHeight + padding; }
};

// One part of a row on one page: the page (from 0, within the timesheet),
// the part's top within the page's body, and its lines.
struct RowPart {
    std::size_t page = 0;
    std::int64_t top = 0;
    std::int64_t firstLine = 0;
    std::int64_t lineCount = 0;

    bool operator==(const RowPart&) const = default;
};

// Fills the bodies of a timesheet's pages row after row.
class PageFiller {
public:
    // A row taller than a page begins on the page it comes to only where at
    // least this many of its lines still fit there.
    static constexpr std::int64_t kLinesBeforeSplit = 3;

    // Every page after the first begins its body with `continuedTop` taken
    // (the sum carried over from the page before).
    explicit PageFiller(std::int64_t bodyHeight, std::int64_t continuedTop = 0)
        : m_bodyHeight(bodyHeight), m_continuedTop(continuedTop) {}

    // Places the next row; calls onPart(const RowPart&) for each of its
    // parts, in order (one, unless the row is taller than a page).
    template <typename OnPart> void place(const RowShape& row, OnPart&& onPart) {
        const std::int64_t height = row.height();
        const bool taller = row.splittable && height > m_bodyHeight - pageTop();
        if (m_used > pageTop() && (taller ? linesFitting(row) < kLinesBeforeSplit
                                          : m_used + height + row.keptBelow > m_bodyHeight))
            nextPage();
        if (!row.splittable || m_used + height <= m_bodyHeight) {
            onPart(RowPart{m_page, m_used, 0, row.lines});
            m_used += height;
            return;
        }
        for (std::int64_t first = 0; first < row.lines;) {
            // At least one line a page, so that a page too short for any still moves on.
            std::int64_t count =
                std::min(std::max<std::int64_t>(linesFitting(row), 1), row.lines - first);
            // The last part leaves lines for the next page where what it keeps below does not
            // fit after it, so that those rows never stand alone there.
            if (first + count == row.lines && count > 1 &&
                m_used + count * row.lineHeight + row.padding + row.keptBelow > m_bodyHeight)
                count -= std::min(count - 1, kLinesBeforeSplit);
            onPart(RowPart{m_page, m_used, first, count});
            m_used += count * row.lineHeight + row.padding;
            first += count;
            if (first < row.lines)
                nextPage();
        }
    }

    // The pages used so far (a timesheet has at least one).
    std::size_t pages() const { return m_page + 1; }

private:
    std::int64_t linesFitting(const RowShape& row) const {
        const std::int64_t room = m_bodyHeight - m_used - row.padding;
        return room > 0 && row.lineHeight > 0 ? room / row.lineHeight : 0;
    }
    std::int64_t pageTop() const { return m_page == 0 ? 0 : m_continuedTop; }
    void nextPage() {
        ++m_page;
        m_used = m_continuedTop;
    }

    std::int64_t m_bodyHeight;
    std::int64_t m_continuedTop;
    std::size_t m_page = 0;
    std::int64_t m_used = 0;
};

} // namespace kvconv
