// The writers of the table of formats, declared once: each writer file
// includes this header and defines its function, and the table's rows
// (DocumentFormats.cpp) name them.
#pragma once

#include "document/DocumentSink.h"
#include "document/EntryGroups.h"
#include "kvconv/DocumentFormats.h"
#include "model/Store.h"

namespace kvconv {

using DocumentWriterFunction = DocumentCounts (*)(const Store&, const EntryGroups&,
                                                  const DocumentOptions&, DocumentSink&);

// What stands behind a row's writer: the programs only ask whether there is one.
struct DocumentWriter {
    DocumentWriterFunction write;
};

DocumentCounts writeKvxDocument(const Store& store, const EntryGroups& groups,
                                const DocumentOptions& options, DocumentSink& sink);
DocumentCounts writeXmlDocument(const Store& store, const EntryGroups& groups,
                                const DocumentOptions& options, DocumentSink& sink);
DocumentCounts writeCsvDocument(const Store& store, const EntryGroups& groups,
                                const DocumentOptions& options, DocumentSink& sink);
DocumentCounts writeJsonDocument(const Store& store, const EntryGroups& groups,
                                 const DocumentOptions& options, DocumentSink& sink);
// Built only with zlib.
DocumentCounts writeXlsxDocument(const Store& store, const EntryGroups& groups,
                                 const DocumentOptions& options, DocumentSink& sink);
DocumentCounts writeOdsDocument(const Store& store, const EntryGroups& groups,
                                const DocumentOptions& options, DocumentSink& sink);
// Built only with cairo and pango.
DocumentCounts writeTimesheetDocument(const Store& store, const EntryGroups& groups,
                                      const DocumentOptions& options, DocumentSink& sink);
// The formats for other programs; iCalendar and Timewarrior only with the zone rules.
DocumentCounts writeTimeclockDocument(const Store& store, const EntryGroups& groups,
                                      const DocumentOptions& options, DocumentSink& sink);
DocumentCounts writeIcsDocument(const Store& store, const EntryGroups& groups,
                                const DocumentOptions& options, DocumentSink& sink);
DocumentCounts writeTimewarriorDocument(const Store& store, const EntryGroups& groups,
                                        const DocumentOptions& options, DocumentSink& sink);

} // namespace kvconv
