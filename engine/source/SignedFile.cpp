/*
 * Checks the six header bytes at the stream's current position, which must be the file's start,
 * and hands the rest to the version-1 reader or returns a refusal in the result.
 */
#include "source/SignedFile.h"

#include "source/Version1Reader.h"
#include "texts/ConversionTexts.h"

#include <cstring>

namespace kvconv {

namespace {
constexpr unsigned char kSignature[4] = {0x03, 0x6B, 0x76, 0x66};
}

bool readFileHeader(MemoryStream& stream, std::uint8_t& version, std::uint8_t& flag) {
    unsigned char signature[4];
    if (stream.read(signature, 4) < 4)
        return false;
    if (std::memcmp(signature, kSignature, 4) != 0)
        return false;
    // A five-byte file yields a version but no flag, and so counts as having no header.
    const bool gotVersion = stream.read(&version, 1) == 1;
    const bool gotFlag = stream.read(&flag, 1) == 1;
    return gotVersion && gotFlag;
}

// Version and flag values are not compared: version 2 passes here and is refused in
// loadSignedFile.
bool hasSignedHeader(std::string_view head) {
    return head.size() >= 6 && std::memcmp(head.data(), kSignature, 4) == 0;
}

SourceReading loadSignedFile(Store& store, const std::string& path, MemoryStream& stream,
                             ProgressMeter* progress) {
    // Cleared before the header check, so a refusal leaves no earlier entries behind.
    store.clear();
    std::uint8_t version = 0;
    std::uint8_t flag = 0;
    SourceReading refused;
    if (!readFileHeader(stream, version, flag)) {
        refused.refusal = {Refusal::Reason::UnsupportedFormat, unsupportedFormatText(path)};
        return refused;
    }
    // One refusal even when both the version and the flag are wrong.
    if (version != 1 || flag != 0) {
        refused.refusal = {Refusal::Reason::UnsupportedVersion, unsupportedVersionText(path)};
        return refused;
    }
    return readVersion1Body(store, stream, progress);
}

} // namespace kvconv
