#include "document/timesheet/PdfDocument.h"

#include "base/ConversionError.h"
#include "document/timesheet/TimesheetLayout.h"

#include <cairo-pdf.h>
#include <pango/pangocairo.h>

#include <new>
#include <string>

namespace kvconv::timesheet {

PdfDocument::PdfDocument(DocumentSink& sink, std::string_view title) : m_sink(sink) {
    m_surface = cairo_pdf_surface_create_for_stream(&PdfDocument::write, this, kPageWidthPoints,
                                                    kPageHeightPoints);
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
    if (m_surface != nullptr)
        cairo_surface_destroy(m_surface);
}

cairo_status_t PdfDocument::write(void* closure, const unsigned char* data, unsigned int length) {
    auto* const document = static_cast<PdfDocument*>(closure);
    if (document->m_abandoned || document->m_failure)
        return CAIRO_STATUS_WRITE_ERROR;
    // No exception may pass through cairo: it is kept and raised once cairo returns.
    try {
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
        throw ConversionError(cairo_status_to_string(status));
}

void PdfDocument::showPage() {
    cairo_show_page(m_context);
    ++m_pagesShown;
    checkStatus();
}

int PdfDocument::addOutline(int parent, std::string_view utf8) {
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
    cairo_surface_finish(m_surface);
    checkStatus();
    deliver();
}

void PdfDocument::drawLine(PangoLayoutLine* line, std::int64_t x, std::int64_t baseline) const {
    cairo_move_to(m_context, toPoints(x), toPoints(baseline));
    pango_cairo_show_layout_line(m_context, line);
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
}

} // namespace kvconv::timesheet
