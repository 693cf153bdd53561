#include "document/timesheet/PdfDocument.h"

#include "base/ConversionError.h"
#include "document/timesheet/TimesheetLayout.h"

#include <cairo-pdf.h>
#include <pango/pangocairo.h>

#include <cstdio>
#include <new>
#include <string>

namespace kvconv::timesheet {

namespace {
const char* const kTextDrawingFailed =
    "Der Stundennachweis lie\xC3\x9F sich nicht zeichnen (die Zeichenbibliothek cairo meldet den "
    "Fehler oben); nichts wurde geschrieben.";
} // namespace

namespace {
// What cairo keeps until the end of the document, measured with /usr/bin/time:
// 0.34 KiB for a page of one entry with its outline entry (80 000 months:
// 47.2 MiB against 24.5 MiB for 20 000, the entries' own 40 bytes each taken
// off). Planned with room to spare: 512 bytes a page, 256 an outline entry
// and its text, looked at every MiB, with 8 MiB for the end (the fonts, the
// outline and the page tree are written then).
constexpr std::uint64_t kKeptPerPage = 512;
constexpr std::uint64_t kKeptPerOutlineEntry = 256;
constexpr std::uint64_t kKeptLookStep = std::uint64_t(1) << 20;
constexpr std::uint64_t kReservedForTheEnd = std::uint64_t(8) << 20;
} // namespace

PdfDocument::PdfDocument(DocumentSink& sink, std::string_view title)
    : m_sink(sink), m_kept(kKeptLookStep, kReservedForTheEnd) {
    m_kept.grow(kKeptPerPage);
    m_surface = cairo_pdf_surface_create_for_stream(&PdfDocument::write, this, kPageWidthPoints,
                                                    kPageHeightPoints);
    checkStatus();
    const std::string titleText(title);
    cairo_pdf_surface_set_metadata(m_surface, CAIRO_PDF_METADATA_TITLE, titleText.c_str());
    cairo_pdf_surface_set_metadata(m_surface, CAIRO_PDF_METADATA_CREATOR, "kvconv");
    // An empty date is no date: cairo then writes none (by default it writes the time of day).
    cairo_pdf_surface_set_metadata(m_surface, CAIRO_PDF_METADATA_CREATE_DATE, "");
    m_context = cairo_create(m_surface);
    checkStatus();
}

PdfDocument::~PdfDocument() {
    // Destroying the surface finishes it, which would write the rest of the
    // document: after a failure, the sink must not be called again.
    m_abandoned = true;
    if (m_context != nullptr)
        cairo_destroy(m_context);
    // A failed surface is left as it is: destroying it finishes it, and
    // finishing a failed PDF surface has crashed and asserted inside cairo.
    // Its memory goes back with the process.
    if (m_surface != nullptr && cairo_surface_status(m_surface) == CAIRO_STATUS_SUCCESS)
        cairo_surface_destroy(m_surface);
}

cairo_status_t PdfDocument::write(void* closure, const unsigned char* data, unsigned int length) {
    auto* const document = static_cast<PdfDocument*>(closure);
    if (document->m_abandoned || document->m_failure)
        return CAIRO_STATUS_WRITE_ERROR;
    // No exception may pass through cairo: it is kept and raised once cairo returns.
    try {
        document->m_written += length;
        if (document->m_finishing)
            document->watchEnd({reinterpret_cast<const char*>(data), length});
        document->m_piece.append(reinterpret_cast<const char*>(data), length);
        if (document->m_piece.size() >= kPieceBytes)
            document->deliver();
        return CAIRO_STATUS_SUCCESS;
    } catch (...) {
        document->m_failure = std::current_exception();
        return CAIRO_STATUS_WRITE_ERROR;
    }
}

void PdfDocument::deliver() {
    m_sink.deliver(m_piece.data(), m_piece.size());
    m_piece.clear();
}

void PdfDocument::checkStatus() const {
    if (m_failure)
        std::rethrow_exception(m_failure);
    cairo_status_t status = cairo_surface_status(m_surface);
    if (status == CAIRO_STATUS_SUCCESS && m_context != nullptr)
        status = cairo_status(m_context);
    if (status == CAIRO_STATUS_NO_MEMORY)
        throw std::bad_alloc();
    if (status != CAIRO_STATUS_SUCCESS)
        throw ConversionError(std::string(cairo_status_to_string(status)) + "\n" +
                              kTextDrawingFailed);
}

void PdfDocument::showPage() {
    cairo_show_page(m_context);
    ++m_pagesShown;
    checkStatus();
    m_kept.grow(kKeptPerPage);
}

void PdfDocument::beginStructure(const char* name) { cairo_tag_begin(m_context, name, ""); }

void PdfDocument::endStructure(const char* name) { cairo_tag_end(m_context, name); }

int PdfDocument::addOutline(int parent, std::string_view utf8) {
    m_kept.grow(kKeptPerOutlineEntry + utf8.size());
    m_hasOutline = true;
    const std::string text(utf8);
    const std::string link = "page=" + std::to_string(pageNumber());
    const int id = cairo_pdf_surface_add_outline(m_surface, parent, text.c_str(), link.c_str(),
                                                 static_cast<cairo_pdf_outline_flags_t>(0));
    checkStatus();
    return id;
}

void PdfDocument::finish() {
    cairo_destroy(m_context);
    m_context = nullptr;
    m_finishing = true;
    cairo_surface_finish(m_surface);
    checkStatus();
    m_piece += catalogUpdate();
    deliver();
}

void PdfDocument::watchEnd(std::string_view bytes) {
    constexpr std::size_t kKept = 1024;
    if (!m_catalogWhole) {
        if (m_catalog.empty()) {
            const std::string window = m_before + std::string(bytes);
            const std::size_t type = window.find("<< /Type /Catalog");
            const std::size_t object =
                type == std::string::npos ? type : window.rfind(" 0 obj", type);
            if (object != std::string::npos) {
                const std::size_t line = window.rfind('\n', object);
                m_catalog = window.substr(line == std::string::npos ? 0 : line + 1);
            } else {
                m_before = window.substr(window.size() > 64 ? window.size() - 64 : 0);
            }
        } else {
            m_catalog.append(bytes);
        }
        if (const std::size_t end = m_catalog.find("endobj"); end != std::string::npos) {
            m_catalog.resize(end);
            m_catalogWhole = true;
        }
    }
    m_tail.append(bytes);
    if (m_tail.size() > 4 * kKept)
        m_tail.erase(0, m_tail.size() - kKept);
}

namespace {

// The number after `key` in `text` (from `from` on); -1 for none.
long long numberAfter(const std::string& text, std::string_view key, std::size_t from = 0) {
    const std::size_t at = text.find(key, from);
    if (at == std::string::npos)
        return -1;
    std::size_t digits = at + key.size();
    while (digits < text.size() && (text[digits] == ' ' || text[digits] == '\n'))
        ++digits;
    long long value = -1;
    for (; digits < text.size() && text[digits] >= '0' && text[digits] <= '9'; ++digits)
        value = (value < 0 ? 0 : value * 10) + (text[digits] - '0');
    return value;
}

} // namespace

std::string PdfDocument::catalogUpdate() const {
    // cairo 1.16 writes a classic cross-reference table and trailer, and the
    // catalog as a plain object: anything else is left as cairo wrote it.
    const std::size_t trailer = m_tail.rfind("trailer");
    const std::size_t close = m_catalog.rfind(">>");
    if (!m_catalogWhole || trailer == std::string::npos || close == std::string::npos)
        return {};
    const long long object = numberAfter(m_catalog, "");
    const long long root = numberAfter(m_tail, "/Root", trailer);
    const long long size = numberAfter(m_tail, "/Size", trailer);
    const long long info = numberAfter(m_tail, "/Info", trailer);
    const long long previous = numberAfter(m_tail, "startxref", trailer);
    if (object < 0 || object != root || size < 0 || previous < 0)
        return {};
    std::string update = m_catalog.substr(0, close);
    update += "   /Lang (de-DE)\n";
    if (m_hasOutline)
        update += "   /PageMode /UseOutlines\n";
    update += m_catalog.substr(close);
    update += "endobj\n";
    const std::uint64_t crossReference = m_written + update.size();
    char entry[32];
    std::snprintf(entry, sizeof entry, "%010llu 00000 n \n",
                  static_cast<unsigned long long>(m_written));
    update += "xref\n" + std::to_string(object) + " 1\n" + entry;
    update += "trailer\n<< /Size " + std::to_string(size) + "\n   /Root " + std::to_string(root) +
              " 0 R\n";
    if (info >= 0)
        update += "   /Info " + std::to_string(info) + " 0 R\n";
    update += "   /Prev " + std::to_string(previous) + "\n>>\nstartxref\n" +
              std::to_string(crossReference) + "\n%%EOF\n";
    return update;
}

void PdfDocument::drawLine(PangoLayoutLine* line, std::int64_t x, std::int64_t baseline) const {
    cairo_move_to(m_context, toPoints(x), toPoints(baseline));
    pango_cairo_show_layout_line(m_context, line);
    checkStatus();
}

void PdfDocument::drawRule(std::int64_t left, std::int64_t right, std::int64_t y, double width,
                           double gray) const {
    cairo_save(m_context);
    cairo_set_source_rgb(m_context, gray, gray, gray);
    cairo_set_line_width(m_context, width);
    cairo_move_to(m_context, toPoints(left), toPoints(y));
    cairo_line_to(m_context, toPoints(right), toPoints(y));
    cairo_stroke(m_context);
    cairo_restore(m_context);
    checkStatus();
}

} // namespace kvconv::timesheet
