/*
 * Checks a file's six-byte header and hands the stream to the version 1 reader only when
 * signature, version and flag fit. The path overload loads the file, then calls the stream
 * overload, which shows one refusal and returns false otherwise. The store is reset before the
 * check, so a refused file leaves no earlier content.
 */
#include "FileHeader.h"

#include "Version1Reader.h"

#include <cstring>

namespace kvconv {

namespace {
constexpr unsigned char KSignature[4] = {0x03, 0x6B, 0x76, 0x66};
}

std::string UnsupportedFormatText(const std::string& Path) {
    // The escapes are the UTF-8 bytes of "ü"; the "t" after them is no hex digit and so ends the
    // second.
    return "Dateiformat der Datei \"" + Path + "\" wird nicht unterst\xC3\xBCtzt!";
}

std::string UnsupportedVersionText(const std::string& Path) {
    return "Version des Dateiformates der Datei \"" + Path + "\" wird nicht unterst\xC3\xBCtzt!";
}

bool ReadFileHeader(TMemoryStream& Stream, std::uint8_t& Version, std::uint8_t& Flag) {
    unsigned char Signature[4];
    if (Stream.Read(Signature, 4) < 4)
        return false;
    if (std::memcmp(Signature, KSignature, 4) != 0)
        return false;
    const bool GotVersion = Stream.Read(&Version, 1) == 1;
    const bool GotFlag = Stream.Read(&Flag, 1) == 1;
    return GotVersion && GotFlag;
}

bool HasSignedHeader(std::string_view Head) {
    // Six is four signature bytes plus version and flag, whose values are not checked here.
    return Head.size() >= 6 && std::memcmp(Head.data(), KSignature, 4) == 0;
}

bool LoadCurrentFile(TKVStore& Store, TNotifier& Notifier, const std::string& Path) {
    Store.Reset();
    TMemoryStream Stream;
    Stream.LoadFromFile(Path);
    return LoadCurrentFile(Store, Notifier, Path, Stream);
}

bool LoadCurrentFile(TKVStore& Store, TNotifier& Notifier, const std::string& Path,
                     TMemoryStream& Stream) {
    Store.Reset();
    std::uint8_t Version = 0;
    std::uint8_t Flag = 0;
    if (!ReadFileHeader(Stream, Version, Flag)) {
        Notifier.ShowMessage(TMessageKind::Refusal, UnsupportedFormatText(Path));
        return false;
    }
    // One message even when both the version and the flag are wrong.
    if (Version != 1 || Flag != 0) {
        Notifier.ShowMessage(TMessageKind::Refusal, UnsupportedVersionText(Path));
        return false;
    }
    // The header reads have left the stream at the seventh byte, where the body begins.
    ReadVersion1Body(Store, Notifier, Stream);
    return true;
}

} // namespace kvconv
