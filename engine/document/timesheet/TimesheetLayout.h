// The timesheet's texts laid out with pango: the page's geometry, the fonts,
// and the lines a text takes in a width. What is laid out here is drawn as
// it was measured (PdfDocument.h); the page break is decided in
// PageFiller.h.
#pragma once

#include "document/StandardText.h"
#include "document/timesheet/TimesheetRows.h"

#include <cairo.h>
#include <pango/pango.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

namespace kvconv::timesheet {

// Lengths in pango units, 1/1024 point.
constexpr std::int64_t points(double value) {
    return static_cast<std::int64_t>(value * PANGO_SCALE + (value < 0 ? -0.5 : 0.5));
}
constexpr double toPoints(std::int64_t units) { return static_cast<double>(units) / PANGO_SCALE; }

// A4 portrait; a wider margin on the left for a file's punched holes.
inline constexpr double kPageWidthPoints = 595.2756;
inline constexpr double kPageHeightPoints = 841.8898;
inline constexpr std::int64_t kPageWidth = points(kPageWidthPoints);
inline constexpr std::int64_t kPageHeight = points(kPageHeightPoints);
inline constexpr std::int64_t kLeftMargin = points(56.69);  // 20 mm
inline constexpr std::int64_t kRightMargin = points(42.52); // 15 mm
inline constexpr std::int64_t kTopMargin = points(42.52);
inline constexpr std::int64_t kBottomMargin = points(42.52);
inline constexpr std::int64_t kTextWidth = kPageWidth - kLeftMargin - kRightMargin;

inline constexpr std::int64_t kCellPadding = points(3); // left and right of a cell's text
inline constexpr std::int64_t kRowPadding = points(4);  // above and below a row's lines together

// Where the table's columns lie across the page: fixed widths, the amount's
// only with a rate, the activity what is left.
class TableColumns {
public:
    // The start's and the end's columns at least `beginWidth` and
    // `endWidth` wide, for a time and its mark of a later day; the column of
    // the check's marks only `withMarks`.
    TableColumns(bool withAmount, std::int64_t beginWidth, std::int64_t endWidth,
                 bool withMarks = false);
    std::int64_t left(Column column) const { return m_left[column]; }
    std::int64_t width(Column column) const { return m_left[column + 1] - m_left[column]; }
    // The width a cell's text may take.
    std::int64_t textWidth(Column column) const { return width(column) - 2 * kCellPadding; }
    bool shown(Column column) const { return width(column) > 0; }

private:
    std::int64_t m_left[ColumnCount + 1] = {};
};

enum class TextStyle {
    Title,     // "Stundennachweis" and the month
    HeadLabel, // "Projekt:", "Zeitraum:", "Name:"
    HeadValue,
    TableHead, // the table's column titles
    Cell,
    CellBold, // the sums
    Total,    // the month's sum
    Small,    // the signatures' captions, the page's foot
    Count
};

struct PangoLayoutDeleter {
    void operator()(PangoLayout* layout) const;
};
using LayoutPointer = std::unique_ptr<PangoLayout, PangoLayoutDeleter>;

// Lays out texts for one cairo target, with the font options it draws with
// (a PDF's: no hinting), so that what is measured is what is drawn.
class TextLayout {
public:
    explicit TextLayout(cairo_t* target);
    ~TextLayout();
    TextLayout(const TextLayout&) = delete;
    TextLayout& operator=(const TextLayout&) = delete;

    // A line of the style: its height and its baseline below its top.
    std::int64_t lineHeight(TextStyle style) const { return m_lineHeight[index(style)]; }
    std::int64_t ascent(TextStyle style) const { return m_ascent[index(style)]; }

    // `utf8` (valid UTF-8) in `style`, wrapped within `width` at words and,
    // where a word is wider than the width, within it, never hyphenated (a
    // copied text stays the text); at most `maxLines` lines when positive,
    // the last one then ellipsized. Each slot (a column of the table, or
    // kOtherSlot) has a layout of its own, valid until the slot's next call.
    static constexpr int kOtherSlot = ColumnCount;
    PangoLayout* layOut(int slot, TextStyle style, std::string_view utf8, std::int64_t width,
                        PangoAlignment alignment = PANGO_ALIGN_LEFT, int maxLines = 0);
    // The width `utf8` takes on one line in `style`; each text is measured
    // once (the sums' captions and durations repeat).
    // Measured: measuring the sums anew (and the total twice) made a timesheet of 20 000 entries
    // take 13 % longer.
    std::int64_t textWidth(TextStyle style, std::string_view utf8);
    // Shows the text from byte `from` on in `style` in the layout (set by
    // setLayout) instead of in the layout's own style.
    void setStyleFrom(PangoLayout* layout, std::size_t from, TextStyle style) const;

    // The same in a layout of its own, for a text drawn on many pages.
    LayoutPointer makeLayout(TextStyle style, std::string_view utf8, std::int64_t width,
                             PangoAlignment alignment = PANGO_ALIGN_LEFT, int maxLines = 0);
    void setLayout(PangoLayout* layout, TextStyle style, std::string_view utf8, std::int64_t width,
                   PangoAlignment alignment = PANGO_ALIGN_LEFT, int maxLines = 0) const;

    // A fixed cell's text (not the activity) laid out in its column, `width`
    // wide: dates, times and durations repeat from row to row, and each is
    // laid out once. Valid until the next call for the column.
    // Measured: laying out every cell and each page's head anew made a timesheet of 20 000
    // entries take 1.5 times as long.
    PangoLayout* cellLayout(Column column, std::string_view utf8, std::int64_t width);

    // A store text that fits one part (see forEachTextLine) laid out in a
    // layout of its own, so that what was measured is kept and drawn as it
    // is; null for a longer text, which forEachTextLine lays out in parts
    // whenever it is needed. `replaced` counts as there.
    // Measured: laying out each activity again to draw it made a timesheet of 100 000 entries
    // take 10 to 13 % longer (processor time 16.5 s against 15.0 s, wall 14.1 s against 12.5 s).
    LayoutPointer keptTextLayout(std::string_view bytes, const ByteTranslation& translation,
                                 std::int64_t width, std::uint64_t& replaced);

    // The lines of a store text (Windows-1252 bytes, translated by
    // `translation`) in the cell style within `width`, in the activity's
    // slot, in order: onLine(line, x) with x the line's offset from the
    // cell's left. A long text is laid out in parts, so that its memory stays
    // bounded whatever its length; the parts break into the same lines as the
    // whole would. A text that fits one part and is the slot's last is not
    // laid out again. Returns the number of lines (at least 1) and adds the
    // characters the translation counts to `replaced`.
    std::int64_t forEachTextLine(std::string_view bytes, const ByteTranslation& translation,
                                 std::int64_t width,
                                 const std::function<void(PangoLayoutLine*, std::int64_t)>& onLine,
                                 std::uint64_t& replaced);

    // The lines of the layout, in order: onLine(line, x) as above.
    static std::int64_t
    forEachLine(PangoLayout* layout,
                const std::function<void(PangoLayoutLine*, std::int64_t)>& onLine);
    static std::int64_t lineCount(PangoLayout* layout);

private:
    static std::size_t index(TextStyle style) { return static_cast<std::size_t>(style); }

    PangoContext* m_context = nullptr;
    LayoutPointer m_layouts[kOtherSlot + 1];
    // Wrapping and attributes as the slots have them, no text: copied for a kept text.
    LayoutPointer m_emptyText;
    // What every layout is given: no hyphens where a word is broken.
    PangoAttrList* m_baseAttributes = nullptr;
    // The store text the activity's slot holds laid out whole, and its width.
    std::string_view m_laidText;
    std::int64_t m_laidWidth = -1;
    PangoFontDescription* m_fonts[static_cast<std::size_t>(TextStyle::Count)] = {};
    std::int64_t m_lineHeight[static_cast<std::size_t>(TextStyle::Count)] = {};
    std::int64_t m_ascent[static_cast<std::size_t>(TextStyle::Count)] = {};
    std::string m_text; // a store text's part, translated
    std::unordered_map<std::string, LayoutPointer> m_cells[Activity];
    std::unordered_map<std::string, std::int64_t>
        m_widths[static_cast<std::size_t>(TextStyle::Count)];
};

} // namespace kvconv::timesheet
