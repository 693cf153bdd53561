#include "SourceLoader.h"

#include "LegacyReader.h"
#include "MemoryStream.h"
#include "SignedFile.h"
#include "SourceFile.h"

namespace kvconv {

bool loadSourceFile(Store& store, Notifier& notifier, const FileLocation& source,
                    std::atomic<std::uint64_t>* lostReads, SourceCounts* counts,
                    ProgressMeter* progress) {
    // The file is opened and read once: the probe's bytes are the first ones
    // the reader gets.
    SourceFile file(source, lostReads);
    char head[6];
    const std::string_view headBytes(head, file.read(head, sizeof head));
    if (!hasSignedHeader(headBytes)) {
        const SourceCounts read = loadLegacyFile(store, file, headBytes, progress);
        if (counts != nullptr)
            *counts = read;
        return true;
    }
    store.clear();
    MemoryStream stream;
    stream.loadFromFile(file, headBytes);
    return loadSignedFile(store, notifier, source.path, stream, counts, progress);
}

} // namespace kvconv
