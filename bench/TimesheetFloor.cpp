// kvconv-bench-timesheet-floor SOURCE TARGET.pdf
// The floor of the PDF timesheet (bench/timesheet.sh): the same pages, with
// the engine's own texts of their rows, laid out by pango and drawn by cairo
// with nothing else, as a program that only prints them would do at best:
// one pass, each activity laid out once and drawn at once, repeated cells
// and the head's fixed texts laid out once, a page break by plain height;
// each page with its head (title, month, project, period, name, the
// columns' titles) and a foot, each timesheet with its total and the two
// signature captions; no page count, carried sums, outline or tags.
#include "document/EntryGroups.h"
#include "document/StandardText.h"
#include "document/timesheet/TimesheetRows.h"
#include "kvconv/DocumentFormats.h"
#include "model/Store.h"
#include "source/SourceLoader.h"

#include <cairo-pdf.h>
#include <cairo.h>
#include <pango/pangocairo.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <unordered_map>

namespace {

using namespace kvconv;
using namespace kvconv::timesheet;

// The timesheet's geometry in points: A4, its margins, its columns.
constexpr double kPageWidth = 595.2756;
constexpr double kPageHeight = 841.8898;
constexpr double kLeft = 56.69;
constexpr double kTop = 42.52;
// The last y a row may reach, 779.3698: the bottom margin of 42.52 and 20 points for the foot are
// taken off the page height.
constexpr double kBottom = kPageHeight - 42.52 - 20;
// The widths of the columns left of the activity text. A zero width takes no room and gets no
// title of its own. The activity column has no entry because it takes what is left: it starts at
// 334.69 and, less 6 points of padding, wraps at about 212.07 points.
constexpr double kWidths[Activity] = {68, 28, 48, 80, 54, 0};
constexpr double kTextRight = kPageWidth - 42.52;

// Writes the pages in one forward pass. writeSheet opens a page and sends each row to writeRow,
// which advances m_y and changes pages through breakIfFull or, inside a long activity, by itself.
// Call finish once after the last sheet; the destructor then completes the file.
class FloorWriter {
public:
    explicit FloorWriter(const char* target) {
        m_surface = cairo_pdf_surface_create(target, kPageWidth, kPageHeight);
        m_cairo = cairo_create(m_surface);
        PangoFontMap* const fonts = pango_cairo_font_map_new();
        m_context = pango_font_map_create_context(fonts);
        // The context holds its own reference to the font map, so the map lives on after this one
        // is dropped.
        g_object_unref(fonts);
        // At 72 dots per inch one font point equals one unit of the PDF surface, so font sizes and
        // the page geometry share a scale.
        pango_cairo_context_set_resolution(m_context, 72);
        pango_cairo_update_context(m_cairo, m_context);
        pango_context_set_language(m_context, pango_language_from_string("de-de"));
        m_attributes = pango_attr_list_new();
        // A word too long for the activity column is broken between characters, and this keeps
        // pango from adding a hyphen there. The list takes ownership of the attribute.
        pango_attr_list_insert(m_attributes, pango_attr_insert_hyphens_new(FALSE));
        m_cell = pango_font_description_from_string("DejaVu Sans 9");
        m_bold = pango_font_description_from_string("DejaVu Sans Bold 9");
        m_title = pango_font_description_from_string("DejaVu Sans Bold 15");
        m_layout = newLayout(m_cell, -1);
        m_activity = newLayout(m_cell, columnLeft(Activity));
        pango_layout_set_wrap(m_activity, PANGO_WRAP_WORD_CHAR);
        // One digit in the cell font gives the line height that page breaks and row advances are
        // reckoned with, so no row has to be measured for it.
        PangoLayout* const probe = newLayout(m_cell, -1);
        pango_layout_set_text(probe, "0", 1);
        int width = 0;
        int height = 0;
        pango_layout_get_size(probe, &width, &height);
        // Pango reports sizes in units of 1/PANGO_SCALE point; dividing as double keeps the
        // fraction, which would otherwise add up over a page of lines.
        m_lineHeight = height / double(PANGO_SCALE);
        g_object_unref(probe);
        const char* const fixed[12] = {"Stundennachweis",
                                       "Projekt:",
                                       "Zeitraum:",
                                       "Name:",
                                       "Datum",
                                       "Tag",
                                       "Beginn",
                                       "Ende",
                                       "Dauer",
                                       "T\xC3\xA4tigkeit",
                                       "Ort, Datum, Unterschrift Auftragnehmer",
                                       "Ort, Datum, Unterschrift Auftraggeber"};
        for (int at = 0; at < 12; ++at) {
            // Index 0 gets the title font, 1 to 9 (the head's labels and column titles) the bold
            // one, and 10 and 11 (the signature captions) the plain cell font.
            m_fixed[at] = newLayout(at == 0 ? m_title : at < 10 ? m_bold : m_cell, -1);
            pango_layout_set_text(m_fixed[at], fixed[at], -1);
        }
        // The layout spans from the left margin to 6 points short of the right one, so right
        // alignment puts the month on the title's line at the opposite side.
        m_month = newLayout(m_title, kLeft);
        pango_layout_set_alignment(m_month, PANGO_ALIGN_RIGHT);
        for (PangoLayout*& value : m_values)
            value = newLayout(m_cell, kLeft + 62);
    }

    // Each layout is owned here through one reference, the cached cells included. Finishing the
    // surface writes out the rest of the PDF, so the file is complete only after this has run.
    ~FloorWriter() {
        for (auto& cells : m_cells)
            for (auto& [text, layout] : cells)
                g_object_unref(layout);
        g_object_unref(m_layout);
        g_object_unref(m_activity);
        for (PangoLayout* layout : m_fixed)
            g_object_unref(layout);
        for (PangoLayout* layout : m_values)
            g_object_unref(layout);
        g_object_unref(m_month);
        pango_font_description_free(m_cell);
        pango_font_description_free(m_bold);
        pango_font_description_free(m_title);
        pango_attr_list_unref(m_attributes);
        g_object_unref(m_context);
        cairo_destroy(m_cairo);
        cairo_surface_finish(m_surface);
        cairo_surface_destroy(m_surface);
    }

    void writeSheet(const Store& store, const Sheet& sheet) {
        // m_y is negative only before the first page, when there is nothing to close. Each later
        // sheet closes its predecessor's last page, so sheets never share one.
        if (m_y >= 0)
            endPage();
        std::uint64_t replaced = 0;
        const std::string values[3] = {projectCaptionText(store, sheet, replaced) + "  " +
                                           projectNumberText(sheet),
                                       periodText(sheet), "Anna M\xC3\xBCller"};
        // The values and the month are set before beginPage and stay unchanged for the whole
        // sheet, because every continuation page draws the same layouts again.
        for (int field = 0; field < 3; ++field)
            pango_layout_set_text(m_values[field], values[field].data(), int(values[field].size()));
        const std::string month = monthText(sheet);
        pango_layout_set_text(m_month, month.data(), int(month.size()));
        beginPage();
        forEachRow(sheet, {}, [&](const Row& row) { writeRow(row); });
    }

    void finish() { endPage(); }

private:
    // Adds up the widths before the column: column 2 starts at 56.69 + 68 + 28 = 152.69.
    static double columnLeft(int column) {
        double left = kLeft;
        for (int at = 0; at < column; ++at)
            left += kWidths[at];
        return left;
    }

    // A layout in `font`, wrapped from `left` to the right margin (unwrapped for a negative one).
    PangoLayout* newLayout(PangoFontDescription* font, double left) const {
        PangoLayout* const layout = pango_layout_new(m_context);
        pango_layout_set_font_description(layout, font);
        pango_layout_set_width(layout, left < 0 ? -1 : int((kTextRight - left - 6) * PANGO_SCALE));
        pango_layout_set_attributes(layout, m_attributes);
        return layout;
    }

    // Draws the head from the layouts writeSheet has filled and sets m_y to the first row's place,
    // 42.52 + 96 = 138.52. The three fields stand 15 points apart, at 68.52, 83.52 and 98.52.
    void beginPage() {
        show(m_fixed[0], kLeft, kTop);
        show(m_month, kLeft, kTop);
        for (int field = 0; field < 3; ++field) {
            show(m_fixed[1 + field], kLeft, kTop + 26 + field * 15);
            show(m_values[field], kLeft + 62, kTop + 26 + field * 15);
        }
        for (int column = 0; column < Activity; ++column)
            if (kWidths[column] > 0)
                show(m_fixed[4 + column], columnLeft(column) + 3, kTop + 80);
        // The activity title stands apart from the loop, which skips columns of zero width; it is
        // drawn at the left edge of the activity text.
        show(m_fixed[4 + Amount], columnLeft(Activity) + 3, kTop + 80);
        rule(kTop + 94);
        m_y = kTop + 96;
    }

    // Draws the foot and emits the page. The number runs on across sheets. m_y keeps its old
    // value, so a caller that goes on writing must call beginPage next.
    void endPage() {
        const std::string foot = "Seite " + std::to_string(++m_pages);
        pango_layout_set_font_description(m_layout, m_cell);
        pango_layout_set_text(m_layout, foot.data(), int(foot.size()));
        rule(kBottom + 6);
        show(m_layout, kTextRight - 60, kBottom + 8);
        cairo_show_page(m_cairo);
    }

    // A rule as the timesheet draws one: thin and gray, its state kept around it.
    void rule(double y) {
        cairo_save(m_cairo);
        cairo_set_source_rgb(m_cairo, 0.6, 0.6, 0.6);
        cairo_set_line_width(m_cairo, 0.25);
        cairo_move_to(m_cairo, kLeft, y);
        cairo_line_to(m_cairo, kTextRight, y);
        cairo_stroke(m_cairo);
        cairo_restore(m_cairo);
    }

    // Here y is the top of the layout, unlike the line-wise drawing in writeRow, where it is the
    // baseline.
    void show(PangoLayout* layout, double x, double y) {
        cairo_move_to(m_cairo, x, y);
        pango_cairo_show_layout(m_cairo, layout);
    }

    void writeRow(const Row& row) {
        if (row.kind == Row::Kind::Total) {
            pango_layout_set_font_description(m_layout, m_bold);
            pango_layout_set_text(m_layout, row.cells[0].data(), int(row.cells[0].size()));
            breakIfFull(100);
            show(m_layout, kLeft + 3, m_y + 10);
            rule(m_y + 70);
            show(m_fixed[10], kLeft, m_y + 72);
            show(m_fixed[11], kLeft + 250, m_y + 72);
            m_y += 100;
            return;
        }
        // Rows of the remaining kinds use only their first and duration cells and are ruled above,
        // where an entry is ruled below.
        if (row.kind != Row::Kind::Entry) {
            pango_layout_set_font_description(m_layout, m_bold);
            pango_layout_set_text(m_layout, row.cells[0].data(), int(row.cells[0].size()));
            breakIfFull(m_lineHeight + 4);
            rule(m_y);
            show(m_layout, kLeft + 3, m_y + 2);
            pango_layout_set_text(m_layout, row.cells[Duration].data(),
                                  int(row.cells[Duration].size()));
            show(m_layout, columnLeft(Duration) + 3, m_y + 2);
            m_y += m_lineHeight + 4;
            return;
        }
        m_text.clear();
        pageText().append(m_text, row.comment);
        pango_layout_set_text(m_activity, m_text.data(), int(m_text.size()));
        // An empty comment still counts as one line, so such an entry keeps the height of its
        // cells.
        const int lines = pango_layout_get_line_count(m_activity);
        breakIfFull(lines * m_lineHeight + 4);
        for (int column = 0; column < Duration + 1; ++column)
            show(cellLayout(column, row.cells[column]), columnLeft(column) + 3, m_y + 2);
        // Line by line, so that a row longer than a page goes on over pages.
        const double ascent = pango_layout_get_baseline(m_activity) / double(PANGO_SCALE);
        // The iterator is valid only while m_activity stays unchanged. Page changes inside the
        // loop are possible because endPage and beginPage work on other layouts.
        PangoLayoutIter* const lineAt = pango_layout_get_iter(m_activity);
        double y = m_y + 2;
        do {
            if (y + m_lineHeight > kBottom) {
                endPage();
                beginPage();
                y = m_y;
            }
            // A single line is drawn from its baseline, so the first line's ascent is added to the
            // line's top.
            cairo_move_to(m_cairo, columnLeft(Activity) + 3, y + ascent);
            pango_cairo_show_layout_line(m_cairo, pango_layout_iter_get_line_readonly(lineAt));
            y += m_lineHeight;
        } while (pango_layout_iter_next_line(lineAt));
        pango_layout_iter_free(lineAt);
        m_y = y + 2;
        rule(m_y);
    }

    // Returns a layout the cache owns; the caller must not release it and should draw it before
    // the next call for the same column, which may empty that cache.
    PangoLayout* cellLayout(int column, const std::string& text) {
        auto& cells = m_cells[column];
        if (const auto found = cells.find(text); found != cells.end())
            return found->second;
        // Bounds the memory for columns with many different texts: at 4096 entries the column's
        // whole cache is released and filled anew.
        if (cells.size() >= 4096) {
            for (auto& [cell, layout] : cells)
                g_object_unref(layout);
            cells.clear();
        }
        PangoLayout* const layout = newLayout(m_cell, -1);
        pango_layout_set_text(layout, text.data(), int(text.size()));
        cells.emplace(text, layout);
        return layout;
    }

    void breakIfFull(double height) {
        // A row that would not fit on a fresh page either (more than 779.37 - 138.52 = 640.85
        // points) causes no break; it starts where it is and is split line by line. At m_y 700, a
        // row of 100 points would reach 800 and moves to the next page.
        if (m_y + height > kBottom && height <= kBottom - kTop - 96) {
            endPage();
            beginPage();
        }
    }

    cairo_surface_t* m_surface = nullptr;
    cairo_t* m_cairo = nullptr;
    PangoContext* m_context = nullptr;
    PangoAttrList* m_attributes = nullptr;
    PangoFontDescription* m_cell = nullptr;
    PangoFontDescription* m_bold = nullptr;
    PangoFontDescription* m_title = nullptr;
    PangoLayout* m_layout = nullptr;
    PangoLayout* m_activity = nullptr;
    double m_lineHeight = 0;
    // Top of the next row in points from the page's top; -1 until the first page is begun.
    double m_y = -1;
    int m_pages = 0;
    // The title, the head's labels, the columns' titles, the signatures' captions.
    PangoLayout* m_fixed[12] = {};
    PangoLayout* m_month = nullptr;
    PangoLayout* m_values[3] = {};
    // A member rather than a local, so that its buffer is reused from one entry to the next.
    std::string m_text;
    std::unordered_map<std::string, PangoLayout*> m_cells[Activity];
};

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fputs("usage: kvconv-bench-timesheet-floor SOURCE TARGET.pdf\n", stderr);
        return 64;
    }
    // The time covers loading the source, grouping and writing the PDF, but not the argument
    // check.
    const auto began = std::chrono::steady_clock::now();
    Store store;
    loadSourceFile(store, argv[1]);
    DocumentOptions options;
    options.format = findDocumentFormat("pdf");
    const EntryGroups groups(store, options);
    {
        // The block ends the writer's life before the clock is read, so the time includes
        // completing the file.
        FloorWriter writer(argv[2]);
        // The bound is inclusive: the unlisted group is visited too, as the last one.
        for (std::size_t group = groups.nextGroup(0); group <= groups.unlistedGroup();
             group = groups.nextGroup(group + 1)) {
            if (groups.groupBegin(group) == groups.groupEnd(group))
                continue;
            const GroupSheets sheets(groups, group);
            for (const Sheet& sheet : sheets.sheets())
                writer.writeSheet(store, sheet);
        }
        writer.finish();
    }
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - began;
    std::printf("%.2f\n", took.count());
    return 0;
}
