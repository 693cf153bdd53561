// kvconv-fuzz-seeds FOLDER: adds generated sources to the seed corpus that
// fuzz/make-corpus.sh writes, for the fuzzers whose input is a source file
// (conversion/) or a version-1 body (version1-body/). They stay below 4 KiB,
// the fuzzers' usual largest input.
#include "SourceGenerator.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    using namespace kvconv::testsupport;
    if (argc != 2) {
        std::fputs("usage: kvconv-fuzz-seeds FOLDER\n", stderr);
        return 64;
    }
    const std::string folder = argv[1];
    const std::string signedFile = generatedSignedFile(40, 4);
    const std::string captionsFile = generatedCaptionsFile(30, 200);
    const std::size_t headerSize = signedHeader().size();
    // The body fuzzer's first byte: 7f reads the file into memory, ff maps it,
    // both without a failing allocation; 02 fails the third allocation point.
    const bool written =
        writeGeneratedFile(folder + "/conversion/generated-signed.kvf", signedFile) &&
        writeGeneratedFile(folder + "/conversion/generated-captions.kvf", captionsFile) &&
        writeGeneratedFile(folder + "/conversion/generated-legacy.kvf", generatedLegacyFile(12)) &&
        writeGeneratedFile(folder + "/version1-body/generated-signed-read",
                           "\x7F" + signedFile.substr(headerSize)) &&
        writeGeneratedFile(folder + "/version1-body/generated-signed-mapped",
                           "\xFF" + signedFile.substr(headerSize)) &&
        writeGeneratedFile(folder + "/version1-body/generated-captions-fail-02",
                           "\x02" + captionsFile.substr(headerSize));
    return written ? 0 : 1;
}
