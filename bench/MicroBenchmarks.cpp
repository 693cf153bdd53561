// Micro-benchmarks of the conversion's hot paths: timestamp text, both source
// readers and the document writer, each on data held in memory or in the
// system's file cache.
#include "DocumentOf.h"
#include "SourceGenerator.h"

#include "check/RecordCheck.h"
#include "document/DocumentWriter.h"
#include "kvconv/Conversion.h"
#include "model/Store.h"
#include "source/MemoryStream.h"
#include "source/SourceLoader.h"
#include "source/Version1Reader.h"
#include "time/Timestamp.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace kvconv;
using namespace kvconv::testsupport;

// The bytes as the whole content of a stream, with the position at the start.
MemoryStream streamOfBytes(const std::string& bytes) {
    MemoryStream stream;
    stream.write(bytes.data(), static_cast<std::int64_t>(bytes.size()));
    stream.setPosition(0);
    return stream;
}

// A store as a conversion leaves it for the writer.
Store loadGeneratedStore(std::uint32_t entries, std::uint32_t projects) {
    MemoryStream stream = streamOfBytes(generatedSignedFile(entries, projects));
    stream.setPosition(6);
    Store store;
    readVersion1Body(store, stream);
    return store;
}

// The times of this many entries, start and end each: a power of two, so that
// stepping round them takes a mask rather than a division, which would cost
// more than some of the work measured.
constexpr std::size_t kSampleEntries = 4096;
constexpr std::size_t kSampleMask = 2 * kSampleEntries - 1;

std::vector<double> sampleTimes(std::size_t count) {
    SourceRandom random(1);
    std::vector<double> times;
    times.reserve(count);
    for (std::size_t index = 0; index < count; ++index) {
        double start = 0;
        double end = 0;
        generatedTimes(random, index, start, end);
        times.push_back(start);
        times.push_back(end);
    }
    return times;
}

void bmFormatTimestampTo(benchmark::State& state) {
    const std::vector<double> times = sampleTimes(kSampleEntries);
    char text[kMaxTimestampLength];
    std::size_t next = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(formatTimestampTo(times[next], text));
        benchmark::DoNotOptimize(text);
        next = (next + 1) & kSampleMask;
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(bmFormatTimestampTo);

// The millisecond count on its own, which every timestamp text starts from.
void bmCountMilliseconds(benchmark::State& state) {
    const std::vector<double> times = sampleTimes(kSampleEntries);
    std::size_t next = 0;
    for (auto _ : state) {
        std::uint64_t milliseconds = 0;
        benchmark::DoNotOptimize(countMilliseconds(times[next], milliseconds));
        benchmark::DoNotOptimize(milliseconds);
        next = (next + 1) & kSampleMask;
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(bmCountMilliseconds);

void bmFormatTimestamp(benchmark::State& state) {
    const std::vector<double> times = sampleTimes(kSampleEntries);
    std::size_t next = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(formatTimestamp(times[next]));
        next = (next + 1) & kSampleMask;
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(bmFormatTimestamp);

void bmReadVersion1Body(benchmark::State& state) {
    const auto entries = static_cast<std::uint32_t>(state.range(0));
    const auto projects = static_cast<std::uint32_t>(state.range(1));
    const std::string bytes = generatedSignedFile(entries, projects);
    MemoryStream stream = streamOfBytes(bytes);
    for (auto _ : state) {
        Store store;
        stream.setPosition(6);
        readVersion1Body(store, stream);
        benchmark::DoNotOptimize(store.entries.data());
        // Releasing the store belongs to a conversion too.
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * entries);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(bytes.size()));
}
BENCHMARK(bmReadVersion1Body)
    ->Args({10000, 50})
    ->Args({100000, 50})
    ->Args({1000000, 50})
    ->Args({100000, 10000})
    ->Unit(benchmark::kMillisecond);

// A legacy file loaded as a conversion loads it, from a file the system
// holds in its cache: large files are mapped, and the comments view them there.
void bmLoadLegacyFile(benchmark::State& state) {
    const auto records = static_cast<std::uint32_t>(state.range(0));
    const std::string bytes = generatedLegacyFile(records);
    const std::filesystem::path source =
        std::filesystem::temp_directory_path() / "kvconv-microbench-legacy.kvf";
    std::ofstream(source, std::ios::binary | std::ios::trunc)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    for (auto _ : state) {
        Store store;
        loadSourceFile(store, source.string());
        benchmark::DoNotOptimize(store.entries.data());
    }
    std::filesystem::remove(source);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * records);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(bytes.size()));
}
BENCHMARK(bmLoadLegacyFile)->Arg(100000)->Unit(benchmark::kMillisecond);

void bmWriteDocument(benchmark::State& state) {
    const auto entries = static_cast<std::uint32_t>(state.range(0));
    const auto projects = static_cast<std::uint32_t>(state.range(1));
    const Store store = loadGeneratedStore(entries, projects);
    std::size_t documentBytes = 0;
    for (auto _ : state) {
        StringSink sink;
        writeDocument(store, sink);
        documentBytes = sink.text.size();
        benchmark::DoNotOptimize(sink.text.data());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * entries);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(documentBytes));
}
// The document built whole in one string: the writer's formatting without the file.
BENCHMARK(bmWriteDocument)
    ->Args({10000, 50})
    ->Args({100000, 50})
    ->Args({100000, 10000})
    ->Unit(benchmark::kMillisecond);

// The writer as a conversion runs it: streamed through a temporary file and
// moved over the target.
void bmWriteTargetFile(benchmark::State& state) {
    const auto entries = static_cast<std::uint32_t>(state.range(0));
    const auto projects = static_cast<std::uint32_t>(state.range(1));
    const Store store = loadGeneratedStore(entries, projects);
    const std::filesystem::path target =
        std::filesystem::temp_directory_path() / "kvconv-microbench-target.kvx";
    for (auto _ : state)
        writeTargetFile(store, target.string());
    const auto documentBytes = static_cast<std::int64_t>(std::filesystem::file_size(target));
    std::filesystem::remove(target);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * entries);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * documentBytes);
}
BENCHMARK(bmWriteTargetFile)
    ->Args({1000000, 0})
    ->Args({10000, 50})
    ->Args({100000, 50})
    ->Args({1000000, 50})
    ->Args({1000000, 10000})
    ->Unit(benchmark::kMillisecond);

// The check of the records of a generated store, every date plausible (the
// generated days run to the year 2460), with and without the working-time rules.
void bmCheckRecords(benchmark::State& state) {
    const auto entries = static_cast<std::uint32_t>(state.range(0));
    const Store store = loadGeneratedStore(entries, 50);
    CheckOptions options;
    options.workingTime = state.range(1) != 0;
    const WallSecond farAhead = WallSecond(182625) * 86400; // 1 January 2400
    for (auto _ : state) {
        const RecordCheck check = checkRecords(store, options, farAhead);
        benchmark::DoNotOptimize(check.counts.data());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * entries);
}
BENCHMARK(bmCheckRecords)->Args({1000000, 0})->Args({1000000, 1})->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
