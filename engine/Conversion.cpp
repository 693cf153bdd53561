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

namespace {
bool IsSigned(TMemoryStream& Stream) {
    std::uint8_t Version = 0;
    std::uint8_t Flag = 0;
    const bool Signed = ReadFileHeader(Stream, Version, Flag);
    Stream.SetPosition(0);
    return Signed;
}
} // namespace

bool IsLegacyFile(const std::string& Path) {
    TSourceFile File(Path);
    char Head[6];
    TMemoryStream Stream;
    Stream.LoadFromBytes({Head, File.Read(Head, sizeof Head)});
    return !IsSigned(Stream);
}

bool LoadSourceFile(TKVStore& Store, TNotifier& Notifier, const std::string& Path) {
    // One read of the file serves both the probe and the reader.
    TMemoryStream Stream;
    Stream.LoadFromFile(Path);
    if (IsSigned(Stream))
        return LoadCurrentFile(Store, Notifier, Path, Stream);
    return LoadLegacyFile(Store, Stream);
}

bool RunConversion(TKVStore& Store, TNotifier& Notifier, const std::string& SourcePath,
                   const std::string& TargetPath) {
    try {
        if (!LoadSourceFile(Store, Notifier, SourcePath))
            return false;
        WriteTargetFile(Store, TargetPath);
    } catch (const std::bad_alloc&) {
        throw TKVError(KTextOutOfMemory);
    } catch (const std::length_error&) {
        throw TKVError(KTextOutOfMemory);
    }
    Notifier.ShowMessage(TMessageKind::Done, KTextConversionDone);
    return true;
}

} // namespace kvconv
