#include "Conversion.h"

#include "FileAccess.h"
#include "FileHeader.h"
#include "KVError.h"
#include "LegacyReader.h"
#include "MemoryStream.h"
#include "TargetWriter.h"

#include <new>
#include <stdexcept>

namespace kvconv {

bool isLegacyFile(const std::string& path) {
    SourceFile file(path);
    char head[6];
    return !hasSignedHeader({head, file.read(head, sizeof head)});
}

bool loadSourceFile(Store& store, Notifier& notifier, const std::string& path) {
    // The file is opened and read once: the probe's bytes are the first ones
    // the reader gets. A signed file is read into memory whole, as its texts
    // stay there; legacy records pass through a small buffer.
    SourceFile file(path);
    char head[6];
    const std::string_view headBytes(head, file.read(head, sizeof head));
    if (hasSignedHeader(headBytes)) {
        store.reset();
        MemoryStream stream;
        stream.loadFromFile(file, headBytes);
        return loadCurrentFile(store, notifier, path, stream);
    }
    return loadLegacyFile(store, file, headBytes);
}

bool runConversion(Store& store, Notifier& notifier, const std::string& sourcePath,
                   const std::string& targetPath) {
    // A mapped source that shrank under the conversion was read as zero
    // bytes in part: that fails like a file that shrinks while it is read.
    const std::uint64_t faultsBefore = sourceReadFaults();
    const auto checkSource = [faultsBefore] {
        if (sourceReadFaults() != faultsBefore)
            throw ConversionError(kTextStreamReadError);
    };
    try {
        if (!loadSourceFile(store, notifier, sourcePath))
            return false;
        checkSource();
        writeTargetFile(store, targetPath, checkSource);
    } catch (const std::bad_alloc&) {
        throw ConversionError(kTextOutOfMemory);
    } catch (const std::length_error&) {
        throw ConversionError(kTextOutOfMemory);
    }
    notifier.showMessage(MessageKind::Done, kTextConversionDone);
    return true;
}

} // namespace kvconv
