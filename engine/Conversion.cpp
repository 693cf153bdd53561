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

bool loadSourceFile(Store& store, Notifier& notifier, const FileLocation& source) {
    // The file is opened and read once: the probe's bytes are the first ones
    // the reader gets.
    SourceFile file(source);
    char head[6];
    const std::string_view headBytes(head, file.read(head, sizeof head));
    if (!hasSignedHeader(headBytes)) {
        loadLegacyFile(store, file, headBytes);
        return true;
    }
    store.clear();
    MemoryStream stream;
    stream.loadFromFile(file, headBytes);
    return loadSignedFile(store, notifier, source.path, stream);
}

bool runConversion(Store& store, Notifier& notifier, const FileLocation& source,
                   const FileLocation& target) {
    return runConversion(store, notifier, source, target, DocumentOptions{});
}

bool runConversion(Store& store, Notifier& notifier, const FileLocation& source,
                   const FileLocation& target, const DocumentOptions& options,
                   DocumentReport* report) {
    // A mapped source that shrank under the conversion was read as zero
    // bytes in part: that fails like a file that shrinks while it is read.
    const std::uint64_t faultsBefore = sourceReadFaults();
    const auto checkSource = [faultsBefore] {
        if (sourceReadFaults() != faultsBefore)
            throw ConversionError(kTextStreamReadError);
    };
    try {
        if (!loadSourceFile(store, notifier, source))
            return false;
        checkSource();
        const DocumentReport written = writeTargetFile(store, target, checkSource, options);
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
