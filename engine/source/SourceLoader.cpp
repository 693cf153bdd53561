#include "source/SourceLoader.h"

#include "source/LegacyReader.h"
#include "source/MemoryStream.h"
#include "source/SignedFile.h"
#include "source/SourceFile.h"

namespace kvconv {

SourceReading loadSourceFile(Store& store, const FileLocation& source,
                             std::atomic<std::uint64_t>* lostReads, ProgressMeter* progress) {
    // The file is opened and read once: the probe's bytes are the first ones
    // the reader gets.
    SourceFile file(source, lostReads);
    char head[6];
    const std::string_view headBytes(head, file.read(head, sizeof head));
    if (!hasSignedHeader(headBytes)) {
        SourceReading reading = loadLegacyFile(store, file, headBytes, progress);
        reading.legacy = true;
        return reading;
    }
    store.clear();
    MemoryStream stream;
    stream.loadFromFile(file, headBytes);
    return loadSignedFile(store, source.path, stream, progress);
}

} // namespace kvconv
