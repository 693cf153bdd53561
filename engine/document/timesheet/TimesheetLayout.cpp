/*
 * Turns texts into measured pango layouts and computes the left edges of the table's columns. The
 * constructor of the text class prepares one context, one reusable layout per slot and the fonts;
 * the other methods then fill a slot's layout, or a copy of one for a text that must outlive the
 * slot's next call. Both ways go through setLayout, so font, width, alignment and line limit are
 * set alike. Short repeated texts are cached by their content, while a store text is translated
 * into a shared buffer first and, when long, laid out part by part.
 */
#include "document/timesheet/TimesheetLayout.h"

#include "document/timesheet/SafeText.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <memory>
#include <new>

namespace kvconv::timesheet {

namespace {

// Chosen by its family name through fontconfig; the Debian package depends
// on fonts-dejavu-core, which has it, and every character a store text can
// hold (Windows-1252, U+FFFD).
constexpr const char* kFontFamily = "DejaVu Sans";

struct StyleFont {
    double size;
    bool bold;
};
// One entry per TextStyle, in the enumerators' order. A style added without an entry would still
// compile and get size 0, not bold.
constexpr StyleFont kStyleFonts[static_cast<std::size_t>(TextStyle::Count)] = {
    {15, true}, {10, true}, {10, false}, {9, true}, {9, false}, {9, true}, {10, true}, {8, false}};

// A store text is laid out in parts of this many bytes: pango's memory for a
// text grows with its length, and a comment may hold hundreds of megabytes.
constexpr std::size_t kTextPartBytes = 16384;

} // namespace

void PangoLayoutDeleter::operator()(PangoLayout* layout) const { g_object_unref(layout); }

// Edges are a running sum and a column's width is the difference of two, so a hidden column is
// simply one of width 0. With all columns shown at their fixed widths, 346 of the 496 points of
// text width are taken and about 150 remain for the activity; a wider start or end column takes
// its extra from there.
TableColumns::TableColumns(bool withAmount, std::int64_t beginWidth, std::int64_t endWidth,
                           bool withMarks) {
    // The widths of the columns before the activity, in points.
    constexpr double kWidths[Activity] = {68, 28, 48, 70, 54, 66, 12};
    m_left[0] = kLeftMargin;
    for (int column = 0; column < Activity; ++column) {
        std::int64_t width = points(kWidths[column]);
        if (column == Begin)
            width = std::max(width, beginWidth);
        if (column == End)
            width = std::max(width, endWidth);
        if ((column == Amount && !withAmount) || (column == Mark && !withMarks))
            width = 0;
        m_left[column + 1] = m_left[column] + width;
    }
    // The last edge is fixed at the right margin rather than summed, which is how the activity, as
    // the last column, gets the rest.
    m_left[ColumnCount] = kLeftMargin + kTextWidth;
}

TextLayout::TextLayout(cairo_t* target) {
    PangoFontMap* const fontMap = pango_cairo_font_map_new();
    m_context = pango_font_map_create_context(fontMap);
    g_object_unref(fontMap); // the context keeps it
    if (m_context == nullptr)
        throw std::bad_alloc();
    // Points as the unit, the target's font options (a PDF's: no hinting).
    pango_cairo_context_set_resolution(m_context, 72);
    pango_cairo_update_context(target, m_context);
    pango_context_set_language(m_context, pango_language_from_string("de-de"));
    PangoAttrList* const attributes = pango_attr_list_new();
    pango_attr_list_insert(attributes, pango_attr_insert_hyphens_new(FALSE));
    for (LayoutPointer& layout : m_layouts) {
        layout.reset(pango_layout_new(m_context));
        pango_layout_set_attributes(layout.get(), attributes);
        pango_layout_set_wrap(layout.get(), PANGO_WRAP_WORD_CHAR);
    }
    // The reference from pango_attr_list_new is kept here until the destructor; each layout holds
    // one of its own to the same shared list.
    m_baseAttributes = attributes;
    // Copied while the activity's slot has no text yet; the measuring below uses only kOtherSlot.
    m_emptyText.reset(pango_layout_copy(m_layouts[Activity].get()));
    for (std::size_t style = 0; style < static_cast<std::size_t>(TextStyle::Count); ++style) {
        PangoFontDescription* const font = pango_font_description_new();
        pango_font_description_set_family_static(font, kFontFamily);
        pango_font_description_set_size(font,
                                        static_cast<int>(kStyleFonts[style].size * PANGO_SCALE));
        pango_font_description_set_weight(font, kStyleFonts[style].bold ? PANGO_WEIGHT_BOLD
                                                                        : PANGO_WEIGHT_NORMAL);
        // Stored before the measuring, because layOut reads the font from m_fonts.
        m_fonts[style] = font;
        PangoLayout* const layout =
            layOut(kOtherSlot, static_cast<TextStyle>(style), "0", kTextWidth);
        int width = 0;
        int height = 0;
        pango_layout_get_size(layout, &width, &height);
        m_lineHeight[style] = height;
        m_ascent[style] = pango_layout_get_baseline(layout);
    }
}

// The layouts cached in m_cells are released only after this body, with the members. Each holds
// its own reference to the context, so giving up ours first does not invalidate them.
TextLayout::~TextLayout() {
    for (LayoutPointer& layout : m_layouts)
        layout.reset();
    m_emptyText.reset();
    if (m_baseAttributes != nullptr)
        pango_attr_list_unref(m_baseAttributes);
    for (PangoFontDescription* font : m_fonts)
        if (font != nullptr)
            pango_font_description_free(font);
    if (m_context != nullptr)
        g_object_unref(m_context);
}

PangoLayout* TextLayout::layOut(int slot, TextStyle style, std::string_view utf8,
                                std::int64_t width, PangoAlignment alignment, int maxLines) {
    // The slot is about to lose the text that forEachTextLine remembers. The width -1 stops that
    // text from being taken as still laid out; forEachTextLine sets it again after its own call.
    if (slot == Activity)
        m_laidWidth = -1;
    PangoLayout* const layout = m_layouts[slot].get();
    setLayout(layout, style, utf8, width, alignment, maxLines);
    return layout;
}

// The attributes are left as they are: a layout given a second style by setStyleFrom keeps it for
// its next text too.
void TextLayout::setLayout(PangoLayout* layout, TextStyle style, std::string_view utf8,
                           std::int64_t width, PangoAlignment alignment, int maxLines) const {
    pango_layout_set_font_description(layout, m_fonts[index(style)]);
    pango_layout_set_width(layout, static_cast<int>(width));
    pango_layout_set_alignment(layout, alignment);
    // Pango reads a negative height as a number of lines per paragraph, so maxLines 2 becomes -2.
    // It takes effect only with ellipsizing on.
    pango_layout_set_height(layout, maxLines > 0 ? -maxLines : -1);
    pango_layout_set_ellipsize(layout, maxLines > 0 ? PANGO_ELLIPSIZE_END : PANGO_ELLIPSIZE_NONE);
    pango_layout_set_text(layout, utf8.data(), static_cast<int>(utf8.size()));
}

std::int64_t TextLayout::textWidth(TextStyle style, std::string_view utf8) {
    // Bounded, as the cells' layouts are.
    constexpr std::size_t kWidthsKept = 4096;
    auto& widths = m_widths[index(style)];
    const auto found = widths.find(std::string(utf8));
    if (found != widths.end())
        return found->second;
    if (widths.size() >= kWidthsKept)
        widths.clear();
    // Width -1 turns wrapping off. A text not yet cached overwrites kOtherSlot, so a layout
    // obtained from that slot earlier then shows this text.
    PangoLayout* const layout = layOut(kOtherSlot, style, utf8, -1);
    int width = 0;
    int height = 0;
    pango_layout_get_size(layout, &width, &height);
    widths.emplace(std::string(utf8), width);
    return width;
}

// The base list is shared by the layouts, so a copy is extended. It replaces the layout's list as
// a whole: a second call moves the change of style instead of adding another.
void TextLayout::setStyleFrom(PangoLayout* layout, std::size_t from, TextStyle style) const {
    PangoAttrList* const attributes = pango_attr_list_copy(m_baseAttributes);
    PangoAttribute* const size = pango_attr_font_desc_new(m_fonts[index(style)]);
    size->start_index = static_cast<guint>(from);
    size->end_index = PANGO_ATTR_INDEX_TO_TEXT_END;
    pango_attr_list_insert(attributes, size);
    pango_layout_set_attributes(layout, attributes);
    pango_attr_list_unref(attributes);
}

LayoutPointer TextLayout::makeLayout(TextStyle style, std::string_view utf8, std::int64_t width,
                                     PangoAlignment alignment, int maxLines) {
    LayoutPointer layout(pango_layout_copy(m_layouts[kOtherSlot].get()));
    setLayout(layout.get(), style, utf8, width, alignment, maxLines);
    return layout;
}

// The text alone is the key: a hit returns the layout at the width it was first laid out with, so
// a column must keep one width for the life of this object.
PangoLayout* TextLayout::cellLayout(Column column, std::string_view utf8, std::int64_t width) {
    // Bounded: durations with seconds may all differ.
    constexpr std::size_t kCellsKept = 4096;
    auto& cells = m_cells[column];
    const auto found = cells.find(std::string(utf8));
    if (found != cells.end())
        return found->second.get();
    // Destroys the column's layouts, including those whose pointers were handed out before.
    if (cells.size() >= kCellsKept)
        cells.clear();
    LayoutPointer layout =
        makeLayout(TextStyle::Cell, utf8, width,
                   column == Duration || column == Amount ? PANGO_ALIGN_RIGHT : PANGO_ALIGN_LEFT);
    PangoLayout* const laid = layout.get();
    cells.emplace(std::string(utf8), std::move(layout));
    return laid;
}

LayoutPointer TextLayout::keptTextLayout(std::string_view bytes, const ByteTranslation& translation,
                                         std::int64_t width, std::uint64_t& replaced) {
    // Checked before anything is counted, so a null result leaves `replaced` unchanged.
    if (bytes.size() > kTextPartBytes)
        return nullptr;
    m_text.clear();
    replaced += translation.append(m_text, bytes);
    breakLongWords(m_text);
    LayoutPointer layout(pango_layout_copy(m_emptyText.get()));
    setLayout(layout.get(), TextStyle::Cell, m_text, width);
    return layout;
}

std::int64_t TextLayout::lineCount(PangoLayout* layout) {
    return pango_layout_get_line_count(layout);
}

std::int64_t
TextLayout::forEachLine(PangoLayout* layout,
                        const std::function<void(PangoLayoutLine*, std::int64_t)>& onLine) {
    std::int64_t count = 0;
    PangoLayoutIter* const iterator = pango_layout_get_iter(layout);
    // Freed also when drawing a line fails.
    const std::unique_ptr<PangoLayoutIter, void (*)(PangoLayoutIter*)> owned(
        iterator, pango_layout_iter_free);
    do {
        PangoRectangle logical;
        pango_layout_iter_get_line_extents(iterator, nullptr, &logical);
        // An empty onLine only counts. An empty text still has one line, hence the loop that tests
        // at its end.
        if (onLine)
            onLine(pango_layout_iter_get_line_readonly(iterator), logical.x);
        ++count;
    } while (pango_layout_iter_next_line(iterator));
    return count;
}

std::int64_t TextLayout::forEachTextLine(
    std::string_view bytes, const ByteTranslation& translation, std::int64_t width,
    const std::function<void(PangoLayoutLine*, std::int64_t)>& onLine, std::uint64_t& replaced) {
    std::int64_t lines = 0;
    // The text is recognised by address and length, not by content: its bytes must stay in place
    // and unchanged between the calls.
    if (bytes.size() <= kTextPartBytes && bytes.data() == m_laidText.data() &&
        bytes.size() == m_laidText.size() && width == m_laidWidth) {
        // Translated again only for the count; the layout is drawn as it stands.
        std::string counted;
        replaced += translation.append(counted, bytes);
        return forEachLine(m_layouts[Activity].get(), onLine);
    }
    for (;;) {
        const bool isLast = bytes.size() <= kTextPartBytes;
        const std::string_view part = isLast ? bytes : bytes.substr(0, kTextPartBytes);
        m_text.clear();
        const std::uint64_t partReplaced = translation.append(m_text, part);
        const bool broken = breakLongWords(m_text) > 0;
        PangoLayout* const layout = layOut(Activity, TextStyle::Cell, m_text, width);
        if (isLast) {
            replaced += partReplaced;
            // Each earlier pass adds at least one line, so 0 means that this part is the whole
            // text. After a long text the slot holds only its tail, which must not be remembered.
            if (lines == 0) {
                m_laidText = bytes;
                m_laidWidth = width;
            }
            return lines + forEachLine(layout, onLine);
        }
        // The part's last two lines may have been broken by the part's end
        // (a word cut in two there fits where the whole would not): the
        // next part begins with them. Lines before depend only on the text
        // before.
        const int count = pango_layout_get_line_count(layout);
        const int kept = count > 2 ? count - 2 : 1;
        const int resume = kept < count ? pango_layout_get_line_readonly(layout, kept)->start_index
                                        : static_cast<int>(m_text.size());
        int line = 0;
        forEachLine(layout, [&](PangoLayoutLine* laid, std::int64_t x) {
            if (line++ < kept && onLine)
                onLine(laid, x);
        });
        lines += kept;
        // Each byte of a store text is one character of the translation.
        // (The zero-width spaces that break a long word are not.)
        const auto consumed = static_cast<std::size_t>(g_utf8_strlen(m_text.data(), resume)) -
                              (broken ? breaksBefore(m_text, static_cast<std::size_t>(resume)) : 0);
        // Only consumed bytes are counted, as the rest is translated again in the next part. If
        // 16000 characters precede `resume` and 10 of them are inserted breaks, 15990 bytes are
        // consumed and the part's other 394 are counted later.
        std::string counted;
        replaced += translation.append(counted, part.substr(0, consumed));
        bytes.remove_prefix(consumed);
    }
}

} // namespace kvconv::timesheet
