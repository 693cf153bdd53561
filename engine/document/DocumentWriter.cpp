#include "DocumentWriter.h"

#include "AllocationFailure.h"
#include "ConversionError.h"
#include "LargePages.h"
#include "Parallel.h"
#include "StandardFormats.h"
#include "TargetFile.h"
#include "Timestamp.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string_view>
#include <vector>

namespace kvconv {

namespace {

constexpr std::string_view kHead = "<kvx version=\"1.0\">\r\n<data>\r\n";
constexpr std::string_view kTail = "</data>\r\n</kvx>";
constexpr std::string_view kItemStart = "<item starttime=\"";
constexpr std::string_view kItemMiddle = "\" endtime=\"";
constexpr std::string_view kItemHeadEnd = "\">\r\n";
constexpr std::string_view kEmptyComment = "<comment/>";
constexpr std::string_view kCommentStart = "<comment><![CDATA[";
constexpr std::string_view kCommentEnd = "]]></comment>";
constexpr std::string_view kItemEnd = "\r\n</item>\r\n";
constexpr std::string_view kProjectStart = "<project caption=\"";
constexpr std::string_view kProjectDefault = "\" default=\"1\">\r\n";
constexpr std::string_view kProjectPlain = "\">\r\n";
constexpr std::string_view kProjectEnd = "</project>\r\n";

// Which entries the options let through; with no filter given, every one.
class EntryFilter {
public:
    EntryFilter(const DocumentOptions& options, std::size_t projectCount)
        : m_from(options.fromDate), m_to(options.toDate) {
        if (!options.projects.empty()) {
            m_projects.assign(projectCount + 1, false);
            for (const std::int32_t project : options.projects)
                if (project >= 0 && static_cast<std::size_t>(project) <= projectCount)
                    m_projects[static_cast<std::size_t>(project)] = true;
        }
        m_active = !m_from.empty() || !m_to.empty() || !options.projects.empty();
    }

    bool active() const { return m_active; }

    // For an entry of a listed project whose times have a text.
    bool passes(const Entry& entry) const {
        if (!m_projects.empty() && !m_projects[static_cast<std::size_t>(entry.project)])
            return false;
        if (m_from.empty() && m_to.empty())
            return true;
        char text[kMaxTimestampLength];
        const std::string_view date(text, formatTimestampTo(entry.startTime, text) - 6);
        return (m_from.empty() || !isEarlier(date, m_from)) &&
               (m_to.empty() || !isEarlier(m_to, date));
    }

private:
    // Dates as digits: a longer year is the later one.
    static bool isEarlier(std::string_view left, std::string_view right) {
        return left.size() != right.size() ? left.size() < right.size() : left < right;
    }

    std::string m_from;
    std::string m_to;
    std::vector<bool> m_projects; // by project number; empty: every project
    bool m_active = false;
};

// The entries in document order: those of project 0, then those of project
// 1, 2 and so on, each group in store order. One counting pass replaces a
// scan of all entries per project. Entries of no listed project are left out.
class ProjectGroups {
public:
    ProjectGroups(const Store& store, const EntryFilter& filter)
        : m_projectCount(store.projects.size()) {
        const std::vector<Entry>& entries = store.entries;
        // Large stores are counted and placed in parts, one per processor;
        // each part's entries follow those of the parts before it in every group.
        // Measured: with one thread a conversion of a million entries takes 11 to 14 % longer.
        constexpr std::size_t kEntriesPerPart = std::size_t(1) << 16;
        const std::size_t parts = threadsFor(entries.size(), kEntriesPerPart);
        const auto partBegin = [&](std::size_t part) { return entries.size() * part / parts; };
        allocationPoint();
        std::vector<std::vector<std::size_t>> next(parts,
                                                   std::vector<std::size_t>(m_projectCount + 1));
        parallelFor(parts, [&](std::size_t part) {
            std::vector<std::size_t>& count = next[part];
            for (std::size_t index = partBegin(part); index < partBegin(part + 1); ++index) {
                const Entry& entry = entries[index];
                if (!isListed(entry))
                    continue;
                // Checked before anything is written, so that a bad time leaves every file alone.
                if (!isTimestampFormattable(entry.startTime) ||
                    !isTimestampFormattable(entry.endTime))
                    throw ConversionError(kTextInvalidFloat);
                if (filter.active() && !filter.passes(entry))
                    continue;
                ++count[static_cast<std::size_t>(entry.project)];
            }
        });
        // Each part's count becomes the place where its next entry of the group goes.
        allocationPoint();
        m_groupStart.assign(m_projectCount + 2, 0);
        std::size_t placed = 0;
        for (std::size_t project = 0; project <= m_projectCount; ++project) {
            m_groupStart[project] = placed;
            for (std::vector<std::size_t>& count : next) {
                const std::size_t inPart = count[project];
                count[project] = placed;
                placed += inPart;
            }
        }
        m_groupStart[m_projectCount + 1] = placed;
        allocationPoint();
        m_ordered.reset(new const Entry*[placed]);
        adviseLargePages(m_ordered.get(), placed * sizeof(const Entry*));
        parallelFor(parts, [&](std::size_t part) {
            std::vector<std::size_t>& place = next[part];
            for (std::size_t index = partBegin(part); index < partBegin(part + 1); ++index) {
                const Entry& entry = entries[index];
                if (isListed(entry) && (!filter.active() || filter.passes(entry)))
                    m_ordered[place[static_cast<std::size_t>(entry.project)]++] = &entry;
            }
        });
    }

    std::size_t projects() const { return m_projectCount; }
    std::size_t groupBegin(std::size_t project) const { return m_groupStart[project]; }
    std::size_t groupEnd(std::size_t project) const { return m_groupStart[project + 1]; }
    std::size_t size() const { return m_groupStart.back(); }
    const Entry& entry(std::size_t index) const { return *m_ordered[index]; }

private:
    bool isListed(const Entry& entry) const {
        return entry.project >= 0 && static_cast<std::size_t>(entry.project) <= m_projectCount;
    }

    std::size_t m_projectCount;
    std::vector<std::size_t> m_groupStart; // where each project's group begins, and the end
    std::unique_ptr<const Entry*[]> m_ordered;
};

char* put(char* out, std::string_view bytes) {
    std::memcpy(out, bytes.data(), bytes.size());
    return out + bytes.size();
}

void appendKvxItem(std::string& out, const Entry& entry) {
    char head[kItemStart.size() + kItemMiddle.size() + kItemHeadEnd.size() +
              2 * kMaxTimestampLength + kEmptyComment.size() + kItemEnd.size()];
    char* cursor = put(head, kItemStart);
    cursor += formatTimestampTo(entry.startTime, cursor);
    cursor = put(cursor, kItemMiddle);
    cursor += formatTimestampTo(entry.endTime, cursor);
    cursor = put(cursor, kItemHeadEnd);
    if (entry.comment.empty()) {
        cursor = put(cursor, kEmptyComment);
        cursor = put(cursor, kItemEnd);
        out.append(head, static_cast<std::size_t>(cursor - head));
        return;
    }
    out.append(head, static_cast<std::size_t>(cursor - head));
    out.append(kCommentStart);
    out.append(entry.comment);
    out.append(kCommentEnd);
    out.append(kItemEnd);
}

// The .kvx document, byte for byte as the programs that read it expect:
// captions and comments go in unchanged.
class KvxFormat {
public:
    explicit KvxFormat(const Store& store) : m_store(store) {}
    void head(std::string& out, std::uint64_t&) const { out.append(kHead); }
    void projectStart(std::string& out, std::size_t project, std::uint64_t&) const {
        out.append(kProjectStart);
        out.append(m_store.projects[project - 1].caption);
        const bool isDefault = m_store.defaultProject > 0 &&
                               static_cast<std::size_t>(m_store.defaultProject) == project;
        out.append(isDefault ? kProjectDefault : kProjectPlain);
    }
    void item(std::string& out, const Entry& entry, std::size_t, std::size_t,
              std::uint64_t&) const {
        appendKvxItem(out, entry);
    }
    void projectEnd(std::string& out) const { out.append(kProjectEnd); }
    void tail(std::string& out) const { out.append(kTail); }

private:
    const Store& m_store;
};

// One piece of the document: from entry firstEntry of project firstProject up
// to entry endEntry (exclusive) of project lastProject, entries counted in
// document order. A piece that begins at the start of a group carries the
// group's project element head, one that ends at its end carries its close;
// a group is only ever cut between two of its entries.
struct Piece {
    std::size_t firstProject = 0;
    std::size_t firstEntry = 0;
    std::size_t lastProject = 0;
    std::size_t endEntry = 0;
};

// Cuts the document into pieces of about the same size (about half a MiB),
// so that they can be formatted apart and written in order.
std::vector<Piece> cutDocument(const ProjectGroups& groups) {
    // Rough sizes: an entry's element takes about three times a project's head and close.
    constexpr std::size_t kEntryUnits = 3;
    constexpr std::size_t kProjectUnits = 1;
    constexpr std::size_t kPieceUnits = 12288;
    std::vector<Piece> pieces;
    Piece piece;
    std::size_t units = 0;
    const auto cut = [&](std::size_t project, std::size_t entry, std::size_t nextProject) {
        piece.lastProject = project;
        piece.endEntry = entry;
        allocationPoint();
        pieces.push_back(piece);
        piece.firstProject = nextProject;
        piece.firstEntry = entry;
        units = 0;
    };
    for (std::size_t project = 0; project <= groups.projects(); ++project) {
        if (project > 0) {
            if (units >= kPieceUnits)
                cut(project - 1, groups.groupBegin(project), project);
            units += kProjectUnits;
        }
        std::size_t entry = groups.groupBegin(project);
        const std::size_t end = groups.groupEnd(project);
        for (;;) {
            const std::size_t room = units < kPieceUnits ? (kPieceUnits - units) / kEntryUnits : 0;
            const std::size_t take = std::max<std::size_t>(room, 1);
            if (end - entry <= take) {
                units += (end - entry) * kEntryUnits;
                break;
            }
            entry += take;
            cut(project, entry, project);
        }
    }
    cut(groups.projects(), groups.groupEnd(groups.projects()), 0);
    return pieces;
}

template <typename Format>
void formatEntries(const ProjectGroups& groups, const Format& format, std::size_t project,
                   std::size_t begin, std::size_t end, std::string& out, std::uint64_t& replaced) {
    // A group's entries lie scattered over the whole store, so waiting for
    // memory would dominate: the entries ahead are fetched early (the fields
    // written reach into a second cache line), and the first and last bytes
    // of their comments once the entries have arrived.
    // Measured: without it a conversion of a million entries takes 9 to 40 % longer.
    constexpr std::size_t kEntriesAhead = 16;
    constexpr std::size_t kCommentsAhead = 8;
    for (std::size_t index = begin; index < end; ++index) {
        if (index + kEntriesAhead < groups.size()) {
            const Entry& ahead = groups.entry(index + kEntriesAhead);
            __builtin_prefetch(&ahead);
            __builtin_prefetch(&ahead.comment + 1);
        }
        if (index + kCommentsAhead < groups.size()) {
            const std::string_view ahead = groups.entry(index + kCommentsAhead).comment;
            __builtin_prefetch(ahead.data());
            __builtin_prefetch(ahead.data() + ahead.size());
        }
        format.item(out, groups.entry(index), project, index, replaced);
    }
}

template <typename Format>
void formatPiece(const ProjectGroups& groups, const Format& format, const Piece& piece,
                 bool isFirst, bool isLast, std::string& out, std::uint64_t& replaced) {
    if (isFirst)
        format.head(out, replaced);
    for (std::size_t project = piece.firstProject; project <= piece.lastProject; ++project) {
        const std::size_t begin =
            project == piece.firstProject ? piece.firstEntry : groups.groupBegin(project);
        const std::size_t end =
            project == piece.lastProject ? piece.endEntry : groups.groupEnd(project);
        if (project > 0 && begin == groups.groupBegin(project))
            format.projectStart(out, project, replaced);
        formatEntries(groups, format, project, begin, end, out, replaced);
        if (project > 0 && end == groups.groupEnd(project))
            format.projectEnd(out);
    }
    if (isLast)
        format.tail(out);
}

class FileSink final : public DocumentSink {
public:
    explicit FileSink(TargetFile& file) : m_file(file) {}
    void deliver(const char* data, std::size_t count) override { m_file.write(data, count); }

private:
    TargetFile& m_file;
};

template <typename Format>
std::uint64_t writePieces(const ProjectGroups& groups, const Format& format, DocumentSink& sink) {
    const std::vector<Piece> pieces = cutDocument(groups);
    // Every thread formats the next piece nobody has taken yet and then waits
    // for its turn to deliver it: while one hands a piece to the system, the
    // others are already formatting.
    // Measured: with one thread a conversion of a million entries takes 16 to 31 % longer.
    constexpr std::size_t kPiecesPerThread = 4;
    std::atomic<std::size_t> nextPiece{0};
    std::atomic<std::uint64_t> replacedTotal{0};
    OrderedTurns turns;
    parallelFor(threadsFor(pieces.size(), kPiecesPerThread), [&](std::size_t) {
        std::uint64_t replaced = 0;
        try {
            std::string out;
            for (;;) {
                const std::size_t index = nextPiece.fetch_add(1);
                if (index >= pieces.size())
                    break;
                out.clear();
                allocationPoint();
                formatPiece(groups, format, pieces[index], index == 0, index + 1 == pieces.size(),
                            out, replaced);
                if (!turns.waitFor(index))
                    return;
                sink.deliver(out.data(), out.size());
                turns.pass(index);
            }
        } catch (...) {
            turns.abandon();
            throw;
        }
        replacedTotal += replaced;
    });
    return replacedTotal;
}

DocumentReport writeFormatted(const Store& store, const ProjectGroups& groups,
                              const DocumentOptions& options, DocumentSink& sink) {
    DocumentReport report;
    switch (options.format) {
    case DocumentFormat::Kvx:
        report.replacedCharacters = writePieces(groups, KvxFormat(store), sink);
        break;
    case DocumentFormat::Xml:
        report.replacedCharacters = writePieces(groups, XmlFormat(store), sink);
        break;
    case DocumentFormat::Csv:
        report.replacedCharacters =
            writePieces(groups, CsvFormat(store, options.csvSeparator), sink);
        break;
    case DocumentFormat::Json:
        report.replacedCharacters = writePieces(groups, JsonFormat(store), sink);
        break;
    }
    return report;
}

} // namespace

DocumentReport writeDocument(const Store& store, DocumentSink& sink,
                             const DocumentOptions& options) {
    const ProjectGroups groups(store, EntryFilter(options, store.projects.size()));
    return writeFormatted(store, groups, options, sink);
}

DocumentReport writeTargetFile(const Store& store, const FileLocation& target,
                               const std::function<void()>& beforeCommit,
                               const DocumentOptions& options) {
    // Grouping checks every time first, so that a bad one leaves the target folder untouched.
    const ProjectGroups groups(store, EntryFilter(options, store.projects.size()));
    TargetFile file(target);
    FileSink sink(file);
    const DocumentReport report = writeFormatted(store, groups, options, sink);
    if (beforeCommit)
        beforeCommit();
    file.commit();
    return report;
}

} // namespace kvconv
