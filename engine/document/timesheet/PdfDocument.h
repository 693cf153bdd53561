// The timesheet's PDF drawn with cairo: a surface whose bytes go to the
// document's sink as cairo writes them (each page when it is shown, the
// fonts and the outline at the end), lines and laid-out text.
#pragma once

#include "document/DocumentSink.h"
#include "kvconv/DocumentFormats.h"
#include "system/MemoryBudget.h"

#include <cairo.h>
#include <pango/pango.h>

#include <cstdint>
#include <exception>
#include <string>
#include <string_view>

namespace kvconv::timesheet {

class PdfDocument {
public:
    // `title` (UTF-8) becomes the document's title; no date of creation is
    // written, so that the same source gives the same bytes.
    PdfDocument(DocumentSink& sink, std::string_view title);
    // Without finish(), the document is abandoned: nothing more reaches the sink.
    ~PdfDocument();
    PdfDocument(const PdfDocument&) = delete;
    PdfDocument& operator=(const PdfDocument&) = delete;

    cairo_t* context() const { return m_context; }
    // Ends the page being drawn; the next drawing goes on a new one.
    void showPage();
    // The page being drawn, counted from 1 over the whole document.
    int pageNumber() const { return m_pagesShown + 1; }
    // An entry of the outline below `parent` (0: at the top) that leads to
    // the page being drawn; returns its number, for entries below it.
    int addOutline(int parent, std::string_view utf8);
    // Writes the rest of the document (fonts, outline, cross-reference
    // table), then what cairo cannot write: the document's language
    // (German) and, with an outline, that a reader opens it with the
    // outline shown.
    void finish();

    // An element of the document's structure (a tagged PDF: "Document",
    // "H1", "P"), around what is drawn between begin and end.
    void beginStructure(const char* name);
    void endStructure(const char* name);

    // A line of laid-out text at `x`, its baseline at `baseline` (pango units).
    void drawLine(PangoLayoutLine* line, std::int64_t x, std::int64_t baseline) const;
    // A horizontal rule from `left` to `right` at `y`, `width` points thick.
    void drawRule(std::int64_t left, std::int64_t right, std::int64_t y, double width,
                  double gray = 0.0) const;

private:
    static cairo_status_t write(void* closure, const unsigned char* data, unsigned int length);
    // Raises what made the surface fail: the sink's own error first.
    void checkStatus() const;

    // Flushes the collected bytes to the sink.
    void deliver();
    // Keeps what the catalog update needs of what cairo writes when it finishes.
    void watchEnd(std::string_view bytes);
    // The catalog again with the language and the page mode, as an incremental
    // update after cairo's end; empty where cairo's end is not as expected.
    std::string catalogUpdate() const;

    DocumentSink& m_sink;
    // cairo writes a few dozen bytes at a time: they go to the sink in pieces of kPieceBytes.
    // Measured: handing on each write makes a timesheet of 20 000 entries take 10 to 14 % longer.
    static constexpr std::size_t kPieceBytes = std::size_t(256) << 10;
    std::string m_piece;
    cairo_surface_t* m_surface = nullptr;
    cairo_t* m_context = nullptr;
    int m_pagesShown = 0;
    // What cairo keeps of every page and outline entry until the end.
    MemoryGrowth m_kept;
    bool m_hasOutline = false;
    // The bytes cairo has written, and while it finishes: its catalog object
    // and the last bytes (its trailer), and the bytes before them (to find
    // the catalog's first line).
    std::uint64_t m_written = 0;
    bool m_finishing = false;
    std::string m_catalog;
    bool m_catalogWhole = false;
    std::string m_before;
    std::string m_tail;
    bool m_abandoned = false;
    std::exception_ptr m_failure;
};

} // namespace kvconv::timesheet
