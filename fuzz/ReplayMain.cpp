// The main of a fuzzer built without libFuzzer: every file named on the
// command line, or found in a folder named there, goes once through the
// fuzzer's entry point, so that ctest replays the seed corpus with any
// compiler. A violated property aborts, as it does under libFuzzer.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);
// libFuzzer calls it where a fuzzer defines it; a weak declaration tells
// whether this one does.
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* argc, char*** argv);

namespace {

bool readFile(const std::filesystem::path& path, std::vector<std::uint8_t>& bytes) {
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return false;
    bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    return !file.bad();
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s FILE-OR-FOLDER...\n", argv[0]);
        return 64;
    }
    if (LLVMFuzzerInitialize != nullptr)
        LLVMFuzzerInitialize(&argc, &argv);
    std::vector<std::filesystem::path> inputs;
    for (int index = 1; index < argc; ++index) {
        const std::filesystem::path named = argv[index];
        std::error_code error;
        if (std::filesystem::is_directory(named, error)) {
            for (const auto& item : std::filesystem::directory_iterator(named, error))
                if (item.is_regular_file())
                    inputs.push_back(item.path());
        } else {
            inputs.push_back(named);
        }
        if (error) {
            std::fprintf(stderr, "%s: %s\n", named.string().c_str(), error.message().c_str());
            return 1;
        }
    }
    // In name order, so that a failure names the same input on every run.
    std::sort(inputs.begin(), inputs.end());
    if (inputs.empty()) {
        std::fputs("no input to replay\n", stderr);
        return 1;
    }
    std::vector<std::uint8_t> bytes;
    for (const std::filesystem::path& input : inputs) {
        if (!readFile(input, bytes)) {
            std::fprintf(stderr, "cannot read %s\n", input.string().c_str());
            return 1;
        }
        // Named before it runs: after an abort the last name is the input that caused it.
        std::fprintf(stderr, "%s\n", input.string().c_str());
        // Never a null pointer, also for an empty input, as libFuzzer passes it.
        static const std::uint8_t kNoByte = 0;
        LLVMFuzzerTestOneInput(bytes.empty() ? &kNoByte : bytes.data(), bytes.size());
    }
    std::printf("replayed %zu inputs\n", inputs.size());
    return 0;
}
