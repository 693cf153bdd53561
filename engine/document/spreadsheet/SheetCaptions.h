// The project captions of a spreadsheet's rows: which project numbers have
// one, and how many bytes of cell markup each takes at most, so that the rows
// are cut into pieces of about the same size.
#pragma once

#include "model/Store.h"

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace kvconv {

class SheetCaptions {
public:
    // `textBound` is the format's bound of a text cell for a text of so many bytes.
    using TextBound = std::uint64_t (*)(std::size_t bytes);

    SheetCaptions(const Store& store, TextBound textBound)
        : m_store(store), m_textBound(textBound) {
        m_bounds.reserve(store.projects.size() + 1);
        m_bounds.push_back(0);
        for (const Project& project : store.projects)
            m_bounds.push_back(textBound(project.caption.size()));
    }

    // A project number of the list (or one past it, whose caption is made):
    // its row has a caption; an unlisted number's has none.
    bool hasCaption(std::int64_t project) const {
        return project >= 1 && static_cast<std::size_t>(project) <= m_store.projectCount();
    }

    std::uint64_t bound(std::int64_t project) const {
        if (!hasCaption(project))
            return 0;
        return static_cast<std::size_t>(project) < m_bounds.size()
                   ? m_bounds[static_cast<std::size_t>(project)]
                   : m_textBound(sizeof(CaptionRoom));
    }

    // The caption of a project that has one; `room` holds a made one.
    std::string_view caption(std::int64_t project, CaptionRoom& room) const {
        return m_store.projectCaption(static_cast<std::size_t>(project), room);
    }

private:
    const Store& m_store;
    TextBound m_textBound;
    std::vector<std::uint64_t> m_bounds;
};

} // namespace kvconv
