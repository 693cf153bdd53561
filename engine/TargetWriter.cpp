#include "TargetWriter.h"

#include "AllocationHook.h"
#include "FileAccess.h"
#include "KVError.h"
#include "MemoryPages.h"
#include "Parallel.h"
#include "Timestamp.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <string_view>
#include <thread>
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

// A piece of the document under construction. It grows as needed and is
// handed on whole, so that neither many small writes nor many small
// reallocations happen; kept small enough to lie in the processor's cache
// when the system copies it away.
class DocumentOutput {
public:
    DocumentOutput() { grow(kInitialCapacity); }

    // Room for Count more bytes; Advance() then takes what was written.
    char* room(std::size_t count) {
        if (m_capacity - m_used < count)
            grow(m_used + count);
        return m_buffer.get() + m_used;
    }
    void advance(std::size_t count) { m_used += count; }

    void append(std::string_view bytes) {
        std::memcpy(room(bytes.size()), bytes.data(), bytes.size());
        m_used += bytes.size();
    }

    const char* data() const { return m_buffer.get(); }
    std::size_t size() const { return m_used; }
    void clear() { m_used = 0; }

private:
    static constexpr std::size_t kInitialCapacity = std::size_t(1) << 19;

    void grow(std::size_t needed) {
        allocationPoint();
        const std::size_t newCapacity = std::max(needed, 2 * m_capacity);
        std::unique_ptr<char[]> grown(new char[newCapacity]);
        if (m_used > 0)
            std::memcpy(grown.get(), m_buffer.get(), m_used);
        m_buffer = std::move(grown);
        m_capacity = newCapacity;
    }

    std::unique_ptr<char[]> m_buffer;
    std::size_t m_capacity = 0;
    std::size_t m_used = 0;
};

// Where the finished pieces go, in document order.
class DocumentSink {
public:
    virtual ~DocumentSink() = default;
    virtual void deliver(const char* data, std::size_t count) = 0;
};

class FileSink final : public DocumentSink {
public:
    explicit FileSink(TargetFile& file) : m_file(file) {}
    void deliver(const char* data, std::size_t count) override { m_file.write(data, count); }

private:
    TargetFile& m_file;
};

class StringSink final : public DocumentSink {
public:
    explicit StringSink(std::string& text) : m_text(text) {}
    void deliver(const char* data, std::size_t count) override {
        allocationPoint();
        m_text.append(data, count);
    }

private:
    std::string& m_text;
};

char* put(char* out, std::string_view bytes) {
    std::memcpy(out, bytes.data(), bytes.size());
    return out + bytes.size();
}

void putItem(DocumentOutput& output, TimestampWriter& times, const Entry& item) {
    constexpr std::size_t kHeadRoom = kItemStart.size() + kItemMiddle.size() + kItemHeadEnd.size() +
                                      2 * kMaxTimestampLength + kCommentStart.size() +
                                      kEmptyComment.size() + kItemEnd.size();
    char* const start = output.room(kHeadRoom);
    char* cursor = put(start, kItemStart);
    cursor += times.write(item.startTime, cursor);
    cursor = put(cursor, kItemMiddle);
    cursor += times.write(item.endTime, cursor);
    cursor = put(cursor, kItemHeadEnd);
    if (item.comment.empty()) {
        cursor = put(cursor, kEmptyComment);
        cursor = put(cursor, kItemEnd);
        output.advance(static_cast<std::size_t>(cursor - start));
        return;
    }
    cursor = put(cursor, kCommentStart);
    output.advance(static_cast<std::size_t>(cursor - start));
    output.append(item.comment);
    output.append(kCommentEnd);
    output.append(kItemEnd);
}

// The entries in document order: those of project 0, then those of project 1,
// 2 and so on, each group in ItemList order. One counting pass replaces a scan
// of all entries per project. Entries of no listed project are left out.
class ProjectGroups {
public:
    explicit ProjectGroups(const Store& store) : m_projectCount(store.projectList.size()) {
        const EntryList& Items = store.itemList;
        // Large lists are counted and sorted in parts, one per thread; each
        // part's entries then follow those of the parts before it in every group.
        const std::size_t Parts = threadsFor(Items.size(), kEntriesPerPart);
        std::vector<std::vector<std::size_t>> Counts(Parts);
        // Whether a part's entries are all written and already in document
        // order (as a legacy file's always are); its first and last project.
        // One byte each: the parts set them at the same time, and the bits of
        // a vector<bool> share words.
        std::vector<unsigned char> PartInOrder(Parts, 1);
        std::vector<std::int32_t> FirstProject(Parts, 0);
        std::vector<std::int32_t> LastProject(Parts, 0);
        auto partBegin = [&](std::size_t part) { return Items.size() * part / Parts; };
        // Each entry's group (or -1 for none), so that sorting need not read
        // the entries a second time.
        allocationPoint();
        const std::unique_ptr<std::int32_t[]> Slots(new std::int32_t[Items.size()]);
        runInParallel(Parts, [&](std::size_t part) {
            std::vector<std::size_t>& count = Counts[part];
            allocationPoint();
            count.assign(m_projectCount + 1, 0);
            bool inOrder = true;
            const std::size_t begin = partBegin(part);
            const std::size_t end = partBegin(part + 1);
            std::int32_t previous = begin < end ? Items[begin].project : 0;
            for (std::size_t index = begin; index < end; ++index) {
                // One entry to a cache line, read in order: fetched well ahead,
                // as the processor's own fetching stops at every page.
                if (end - index > kCountAhead)
                    __builtin_prefetch(&Items[index + kCountAhead]);
                const Entry& item = Items[index];
                if (!isWritten(item)) {
                    Slots[index] = -1;
                    inOrder = false;
                    continue;
                }
                Slots[index] = item.project;
                // Checked before anything is written, so that a bad time leaves every file alone.
                if (!isTimestampFormattable(item.startTime) ||
                    !isTimestampFormattable(item.endTime))
                    throw ConversionError(kTextInvalidFloat);
                ++count[static_cast<std::size_t>(item.project)];
                inOrder = inOrder && item.project >= previous;
                previous = item.project;
            }
            PartInOrder[part] = inOrder ? 1 : 0;
            if (begin < end) {
                FirstProject[part] = Items[begin].project;
                LastProject[part] = Items[end - 1].project;
            }
        });
        allocationPoint();
        m_groupStart.assign(m_projectCount + 2, 0);
        // Each part's count becomes the place where its next entry of the group goes.
        std::size_t written = 0;
        for (std::size_t project = 0; project <= m_projectCount; ++project) {
            m_groupStart[project] = written;
            for (std::vector<std::size_t>& count : Counts) {
                const std::size_t inPart = count[project];
                count[project] = written;
                written += inPart;
            }
        }
        m_groupStart[m_projectCount + 1] = written;
        // Entries already in document order are written as they stand.
        bool inOrder = true;
        std::int32_t lastSoFar = 0;
        for (std::size_t part = 0; part < Parts; ++part) {
            if (partBegin(part) == partBegin(part + 1))
                continue;
            inOrder = inOrder && PartInOrder[part] != 0 && lastSoFar <= FirstProject[part];
            lastSoFar = LastProject[part];
        }
        if (inOrder) {
            m_listed = Items.data();
            return;
        }
        // Left unset until each part puts its entries in place, so that the
        // parts also share the work of backing it with fresh pages.
        allocationPoint();
        m_ordered.reset(new const Entry*[written]);
        adviseLargePages(m_ordered.get(), written * sizeof(m_ordered[0]));
        runInParallel(Parts, [&](std::size_t part) {
            std::vector<std::size_t>& next = Counts[part];
            for (std::size_t index = partBegin(part); index < partBegin(part + 1); ++index) {
                const std::int32_t slot = Slots[index];
                if (slot >= 0)
                    m_ordered[next[static_cast<std::size_t>(slot)]++] = &Items[index];
            }
        });
    }

    std::size_t projects() const { return m_projectCount; }
    std::size_t groupBegin(std::size_t project) const { return m_groupStart[project]; }
    std::size_t groupEnd(std::size_t project) const { return m_groupStart[project + 1]; }

    // Entries Begin to End (exclusive) in document order.
    void writeEntries(DocumentOutput& output, TimestampWriter& times, std::size_t begin,
                      std::size_t end) const {
        for (std::size_t index = begin; index < end; ++index) {
            // A group's entries lie scattered over the whole store, so waiting
            // for memory would dominate: fetch the entries ahead (the fields
            // written reach into a second cache line), and the first and last
            // bytes of their comments once the entries have arrived. Fetching
            // runs on across the ends of groups and pieces alike.
            if (index + kPrefetchEntries < size()) {
                const Entry* ahead = entry(index + kPrefetchEntries);
                __builtin_prefetch(ahead);
                __builtin_prefetch(reinterpret_cast<const char*>(&ahead->comment + 1) - 1);
            }
            if (index + kPrefetchComments < size()) {
                const SharedText& ahead = entry(index + kPrefetchComments)->comment;
                __builtin_prefetch(ahead.data());
                __builtin_prefetch(ahead.data() + ahead.size());
            }
            putItem(output, times, *entry(index));
        }
    }

private:
    bool isWritten(const Entry& item) const {
        return item.project >= 0 && static_cast<std::size_t>(item.project) <= m_projectCount;
    }

    std::size_t size() const { return m_groupStart[m_projectCount + 1]; }
    const Entry* entry(std::size_t index) const {
        return m_listed != nullptr ? m_listed + index : m_ordered[index];
    }

    static constexpr std::size_t kPrefetchEntries = 16;
    static constexpr std::size_t kPrefetchComments = 8;
    static constexpr std::size_t kEntriesPerPart = std::size_t(1) << 16;
    static constexpr std::size_t kCountAhead = 32;

    std::size_t m_projectCount;
    std::vector<std::size_t> m_groupStart;
    std::unique_ptr<const Entry*[]> m_ordered;
    // The store's own list where that is already in document order; Ordered then stays empty.
    const Entry* m_listed = nullptr;
};

// One piece of the document: from entry FirstEntry of project FirstProject up
// to entry EndEntry (exclusive) of project LastProject, entries counted in
// document order. A piece that begins at the start of a group carries the
// group's project element head, one that ends at its end carries its close;
// a group is only ever cut between two of its entries.
struct Piece {
    std::size_t firstProject = 0;
    std::size_t firstEntry = 0;
    std::size_t lastProject = 0;
    std::size_t endEntry = 0;
};

// Cuts the document into pieces of about the same size, so that they can be
// formatted apart and written in order.
std::vector<Piece> cutDocument(const ProjectGroups& groups) {
    // Rough sizes: an entry's element takes about three times a project's head and close.
    constexpr std::size_t kEntryUnits = 3;
    constexpr std::size_t kProjectUnits = 1;
    constexpr std::size_t kPieceUnits = 12288;
    std::vector<Piece> Pieces;
    Piece Piece;
    std::size_t units = 0;
    auto cut = [&](std::size_t project, std::size_t entry, std::size_t nextProject) {
        Piece.lastProject = project;
        Piece.endEntry = entry;
        allocationPoint();
        Pieces.push_back(Piece);
        Piece.firstProject = nextProject;
        Piece.firstEntry = entry;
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
    return Pieces;
}

void formatPiece(const Store& store, const ProjectGroups& groups, const Piece& piece, bool isFirst,
                 bool isLast, DocumentOutput& output, TimestampWriter& times) {
    if (isFirst)
        output.append(kHead);
    for (std::size_t project = piece.firstProject; project <= piece.lastProject; ++project) {
        const std::size_t begin =
            project == piece.firstProject ? piece.firstEntry : groups.groupBegin(project);
        const std::size_t end =
            project == piece.lastProject ? piece.endEntry : groups.groupEnd(project);
        if (project > 0 && begin == groups.groupBegin(project)) {
            output.append(kProjectStart);
            output.append(store.projectList[project - 1].caption);
            const bool isDefault = store.defaultProject > 0 &&
                                   static_cast<std::size_t>(store.defaultProject) == project;
            output.append(isDefault ? kProjectDefault : kProjectPlain);
        }
        groups.writeEntries(output, times, begin, end);
        if (project > 0 && end == groups.groupEnd(project))
            output.append(kProjectEnd);
    }
    if (isLast)
        output.append(kTail);
}

// A second thread pays off only from a few pieces on.
constexpr std::size_t kPiecesPerThread = 4;

// The turn to deliver, passed from piece to piece. A thread whose turn is
// near watches for it rather than sleeping: being woken by the system costs
// more than the wait itself, which is about the time that the system takes
// to copy one piece. Between looks it yields, so that a thread it waits for
// on the same processor goes on; only past a while does it sleep. (Sleeping
// uses a lock and condition of its own: the library's waiting on atomics of
// this compiler generation can miss a wake-up where it has no futex.)
class Turns {
public:
    // False when the work has failed and the turn will not come.
    bool waitFor(std::size_t index) {
        const auto until = std::chrono::steady_clock::now() + kWatchTime;
        for (unsigned look = 1;; ++look) {
            const std::size_t current = m_next.load();
            if (current == index)
                return true;
            if (current == kFailed)
                return false;
            if (look % 16 == 0 && std::chrono::steady_clock::now() > until)
                break;
            std::this_thread::yield();
        }
        std::unique_lock<std::mutex> guard(m_lock);
        // Counted before Next is looked at again, so that a change made after
        // this look finds a sleeper to wake.
        m_sleepers.fetch_add(1);
        m_woken.wait(guard, [&] {
            const std::size_t current = m_next.load();
            return current == index || current == kFailed;
        });
        m_sleepers.fetch_sub(1);
        return m_next.load() == index;
    }
    // Once failed, the turns stop for good.
    void pass(std::size_t index) {
        std::size_t expected = index;
        m_next.compare_exchange_strong(expected, index + 1);
        wakeSleepers();
    }
    void fail() {
        m_next.store(kFailed);
        wakeSleepers();
    }

private:
    static constexpr std::size_t kFailed = SIZE_MAX;
    static constexpr std::chrono::microseconds kWatchTime{300};

    void wakeSleepers() {
        if (m_sleepers.load() == 0)
            return;
        // Taking the lock waits out a sleeper between its look and its sleep.
        { const std::lock_guard<std::mutex> guard(m_lock); }
        m_woken.notify_all();
    }

    std::atomic<std::size_t> m_next{0};
    std::atomic<unsigned> m_sleepers{0};
    std::mutex m_lock;
    std::condition_variable m_woken;
};

// Each thread formats the next piece nobody has taken yet and then waits for
// its turn to deliver it: while one thread hands a piece to the system, the
// other is already formatting.
void writeDocument(const Store& Store, const ProjectGroups& Groups, DocumentSink& Sink) {
    const std::vector<Piece> pieces = cutDocument(Groups);
    std::atomic<std::size_t> NextPiece{0};
    Turns Turns;
    auto work = [&](std::size_t) {
        try {
            DocumentOutput output;
            TimestampWriter times;
            for (;;) {
                const std::size_t index = NextPiece.fetch_add(1);
                if (index >= pieces.size())
                    return;
                output.clear();
                formatPiece(Store, Groups, pieces[index], index == 0, index + 1 == pieces.size(),
                            output, times);
                if (!Turns.waitFor(index))
                    return;
                Sink.deliver(output.data(), output.size());
                Turns.pass(index);
            }
        } catch (...) {
            Turns.fail();
            throw;
        }
    };
    runInParallel(threadsFor(pieces.size(), kPiecesPerThread), work);
}

} // namespace

void writeTargetFile(const Store& store, const std::string& path) {
    writeTargetFile(store, path, [] {});
}

void writeTargetFile(const Store& store, const std::string& path,
                     const std::function<void()>& beforeCommit) {
    const ProjectGroups groups(store);
    TargetFile file(path);
    FileSink sink(file);
    writeDocument(store, groups, sink);
    beforeCommit();
    file.commit();
}

std::string buildTargetDocument(const Store& store) {
    const ProjectGroups groups(store);
    std::string document;
    StringSink sink(document);
    writeDocument(store, groups, sink);
    return document;
}

void writeItems(MemoryStream& stream, const EntrySelection& list) {
    constexpr std::size_t kDeliverySize = std::size_t(1) << 16;
    DocumentOutput output;
    TimestampWriter times;
    for (const Entry* item : list) {
        putItem(output, times, *item);
        if (output.size() >= kDeliverySize) {
            stream.write(output.data(), static_cast<std::int64_t>(output.size()));
            output.clear();
        }
    }
    stream.write(output.data(), static_cast<std::int64_t>(output.size()));
}

} // namespace kvconv
