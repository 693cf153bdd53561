// kvconv-bench-generate: writes the large source files that bench/run.sh times.
//   kvconv-bench-generate signed FILE ENTRIES PROJECTS
//   kvconv-bench-generate generated FILE ENTRIES HIGHEST_PROJECT
//   kvconv-bench-generate legacy FILE RECORDS
#include "SourceFiles.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

int Usage() {
    std::fputs("usage: kvconv-bench-generate signed FILE ENTRIES PROJECTS\n"
               "       kvconv-bench-generate generated FILE ENTRIES HIGHEST_PROJECT\n"
               "       kvconv-bench-generate legacy FILE RECORDS\n",
               stderr);
    return 64;
}

bool ParseCount(const char* Text, std::uint32_t Limit, std::uint32_t& Value) {
    char* End = nullptr;
    const unsigned long long Parsed = std::strtoull(Text, &End, 10);
    if (End == Text || *End != '\0' || Parsed > Limit)
        return false;
    Value = static_cast<std::uint32_t>(Parsed);
    return true;
}

bool WriteFile(const char* Path, const std::string& Bytes) {
    std::FILE* File = std::fopen(Path, "wb");
    if (File == nullptr)
        return false;
    const bool Written = std::fwrite(Bytes.data(), 1, Bytes.size(), File) == Bytes.size();
    return std::fclose(File) == 0 && Written;
}

} // namespace

int main(int argc, char** argv) {
    using namespace kvconv::bench;
    if (argc < 4)
        return Usage();
    const std::string_view Kind = argv[1];
    std::uint32_t First = 0;
    std::uint32_t Second = 0;
    std::string Bytes;
    if (Kind == "signed" && argc == 5 && ParseCount(argv[3], UINT32_MAX, First) &&
        ParseCount(argv[4], INT32_MAX, Second)) {
        Bytes = MakeSignedFile(First, Second);
    } else if (Kind == "generated" && argc == 5 && ParseCount(argv[3], UINT32_MAX, First) &&
               ParseCount(argv[4], INT32_MAX, Second) && First > 0) {
        Bytes = MakeGeneratedProjectsFile(First, static_cast<std::int32_t>(Second));
    } else if (Kind == "legacy" && argc == 4 && ParseCount(argv[3], UINT32_MAX, First)) {
        Bytes = MakeLegacyFile(First);
    } else {
        return Usage();
    }
    if (!WriteFile(argv[2], Bytes)) {
        std::perror(argv[2]);
        return 1;
    }
    return 0;
}
