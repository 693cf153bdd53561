// The target document written the plain way, as it is defined: the entries of
// project 0, then for every listed project its opening line, a fresh selection
// of its entries in store order and its closing line. The engine's writer
// groups the entries in one pass and formats pieces on several threads; tests
// hold it against this. Standard C++ only: the fuzzers include it too.
#pragma once

#include "DocumentOf.h"
#include "document/DocumentWriter.h"
#include "model/Store.h"
#include "time/Timestamp.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace kvconv::testsupport {

using EntrySelection = std::vector<const Entry*>;

// The entries whose project is `number`, in store order; whatever the
// selection held before is dropped.
inline void selectProjectItems(const Store& store, std::int32_t number, EntrySelection& selection) {
    selection.clear();
    for (const Entry& entry : store.entries)
        if (entry.project == number)
            selection.push_back(&entry);
}

// Appends one item element per selected entry, in selection order.
inline void writeItems(std::string& out, const EntrySelection& selection) {
    for (const Entry* entry : selection) {
        out += "<item starttime=\"" + formatTimestamp(entry->startTime) + "\" endtime=\"" +
               formatTimestamp(entry->endTime) + "\">\r\n";
        if (entry->comment.empty()) {
            out += "<comment/>";
        } else {
            out += "<comment><![CDATA[";
            out += entry->comment;
            out += "]]></comment>";
        }
        out += "\r\n</item>\r\n";
    }
}

// The projects as the document lists them: the listed ones, then those
// generated up to store.generatedProjectsUpTo, captioned "Project N".
inline std::size_t projectCountOf(const Store& store) {
    return std::max<std::size_t>(
        store.projects.size(), static_cast<std::size_t>(std::max(store.generatedProjectsUpTo, 0)));
}

inline std::string captionOf(const Store& store, std::size_t number) {
    return number <= store.projects.size() ? std::string(store.projects[number - 1].caption)
                                           : "Project " + std::to_string(number);
}

inline std::string definitionDocument(const Store& store) {
    std::string out = "<kvx version=\"1.0\">\r\n<data>\r\n";
    EntrySelection selection;
    selectProjectItems(store, 0, selection);
    writeItems(out, selection);
    const auto count = static_cast<std::int32_t>(projectCountOf(store));
    for (std::int32_t number = 1; number <= count; ++number) {
        out += "<project caption=\"";
        out += captionOf(store, static_cast<std::size_t>(number));
        out += number == store.defaultProject ? "\" default=\"1\">\r\n" : "\">\r\n";
        selectProjectItems(store, number, selection);
        writeItems(out, selection);
        out += "</project>\r\n";
    }
    out += "</data>\r\n</kvx>";
    return out;
}

// What the engine's writer delivers for the store, in one string.
inline std::string buildTargetDocument(const Store& store) { return documentOf(store); }

} // namespace kvconv::testsupport
