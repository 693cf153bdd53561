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

bool IsLegacyFile(const std::string& Path) {
    TSourceFile File(Path);
    char Head[6];
    return !HasSignedHeader({Head, File.Read(Head, sizeof Head)});
}

bool LoadSourceFile(TKVStore& Store, TNotifier& Notifier, const std::string& Path) {
    // The file is opened and read once: the probe's bytes are the first ones
    // the reader gets. A signed file is read into memory whole, as its texts
    // stay there; legacy records pass through a small buffer.
    TSourceFile File(Path);
    char Head[6];
    const std::string_view HeadBytes(Head, File.Read(Head, sizeof Head));
    if (HasSignedHeader(HeadBytes)) {
        Store.Reset();
        TMemoryStream Stream;
        Stream.LoadFromFile(File, HeadBytes);
        return LoadCurrentFile(Store, Notifier, Path, Stream);
    }
    return LoadLegacyFile(Store, File, HeadBytes);
}

bool RunConversion(TKVStore& Store, TNotifier& Notifier, const std::string& SourcePath,
                   const std::string& TargetPath) {
    // A mapped source that shrank under the conversion was read as zero
    // bytes in part: that fails like a file that shrinks while it is read.
    const std::uint64_t FaultsBefore = SourceReadFaults();
    const auto CheckSource = [FaultsBefore] {
        if (SourceReadFaults() != FaultsBefore)
            throw TKVError(KTextStreamReadError);
    };
    try {
        if (!LoadSourceFile(Store, Notifier, SourcePath))
            return false;
        CheckSource();
        WriteTargetFile(Store, TargetPath, CheckSource);
    } catch (const std::bad_alloc&) {
        throw TKVError(KTextOutOfMemory);
    } catch (const std::length_error&) {
        throw TKVError(KTextOutOfMemory);
    }
    Notifier.ShowMessage(TMessageKind::Done, KTextConversionDone);
    return true;
}

} // namespace kvconv
