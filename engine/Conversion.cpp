#include "Conversion.h"

#include "ConversionError.h"
#include "DocumentWriter.h"
#include "LegacyReader.h"
#include "MemoryStream.h"
#include "SignedFile.h"
#include "SourceFile.h"

#include <new>
#include <stdexcept>

namespace kvconv {

bool loadSourceFile(Store& store, Notifier& notifier, const std::string& path) {
    // The file is opened and read once: the probe's bytes are the first ones
    // the reader gets.
    SourceFile file(path);
    char head[6];
    const std::string_view headBytes(head, file.read(head, sizeof head));
    if (!hasSignedHeader(headBytes)) {
        loadLegacyFile(store, file, headBytes);
        return true;
    }
    store.clear();
    MemoryStream stream;
    stream.loadFromFile(file, headBytes);
    return loadSignedFile(store, notifier, path, stream);
}

bool runConversion(Store& store, Notifier& notifier, const std::string& sourcePath,
                   const std::string& targetPath) {
    return runConversion(store, notifier, sourcePath, targetPath, DocumentOptions{});
}

bool runConversion(Store& store, Notifier& notifier, const std::string& sourcePath,
                   const std::string& targetPath, const DocumentOptions& options,
                   DocumentReport* report) {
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
        const DocumentReport written = writeTargetFile(store, targetPath, checkSource, options);
        if (report != nullptr)
            *report = written;
    } catch (const std::bad_alloc&) {
        throw ConversionError(kTextOutOfMemory);
    } catch (const std::length_error&) {
        throw ConversionError(kTextOutOfMemory);
    }
    notifier.showMessage(MessageKind::Done, kTextConversionDone);
    return true;
}

} // namespace kvconv
