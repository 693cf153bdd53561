// Micro-benchmarks of the conversion's hot paths: timestamp text, both source
// readers and the document writer, each on data held in memory.
#include "SourceFiles.h"

#include "LegacyReader.h"
#include "MemoryStream.h"
#include "Notifier.h"
#include "Store.h"
#include "TargetWriter.h"
#include "Timestamp.h"
#include "Version1Reader.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace kvconv;

class TSilentNotifier final : public TNotifier {
public:
    void ShowMessage(TMessageKind, const std::string&) override {}
};

// A store as a conversion leaves it for the writer.
TKVStore LoadGeneratedStore(std::uint32_t Entries, std::uint32_t Projects) {
    TMemoryStream Stream;
    Stream.LoadFromBytes(bench::MakeSignedFile(Entries, Projects));
    Stream.SetPosition(6);
    TSilentNotifier Notifier;
    TKVStore Store;
    ReadVersion1Body(Store, Notifier, Stream);
    return Store;
}

// The times of this many entries, start and end each: a power of two, so that
// stepping round them takes a mask rather than a division, which would cost
// more than some of the work measured.
constexpr std::size_t KSampleEntries = 4096;
constexpr std::size_t KSampleMask = 2 * KSampleEntries - 1;

std::vector<double> SampleTimes(std::size_t Count) {
    bench::TRandom Random(1);
    std::vector<double> Times;
    Times.reserve(Count);
    for (std::size_t Index = 0; Index < Count; ++Index) {
        double Start = 0;
        double End = 0;
        bench::MakeTimes(Random, Index, Start, End);
        Times.push_back(Start);
        Times.push_back(End);
    }
    return Times;
}

void BM_FormatTimestampTo(benchmark::State& State) {
    const std::vector<double> Times = SampleTimes(KSampleEntries);
    char Text[KMaxTimestampLength];
    std::size_t Next = 0;
    for (auto _ : State) {
        benchmark::DoNotOptimize(FormatTimestampTo(Times[Next], Text));
        benchmark::DoNotOptimize(Text);
        Next = (Next + 1) & KSampleMask;
    }
    State.SetItemsProcessed(static_cast<std::int64_t>(State.iterations()));
}
BENCHMARK(BM_FormatTimestampTo);

// The millisecond count on its own: the way the build takes, and the integer
// way every platform has, on the same values.
template <bool (*Count)(double, std::uint64_t&)> void BM_Count(benchmark::State& State) {
    const std::vector<double> Times = SampleTimes(KSampleEntries);
    std::size_t Next = 0;
    for (auto _ : State) {
        std::uint64_t Milliseconds = 0;
        benchmark::DoNotOptimize(Count(Times[Next], Milliseconds));
        benchmark::DoNotOptimize(Milliseconds);
        Next = (Next + 1) & KSampleMask;
    }
    State.SetItemsProcessed(static_cast<std::int64_t>(State.iterations()));
}
BENCHMARK(BM_Count<CountMilliseconds>)->Name("BM_CountMilliseconds");
BENCHMARK(BM_Count<CountMillisecondsByIntegers>)->Name("BM_CountMillisecondsByIntegers");

// Times in document order through one writer, which remembers the last date.
void BM_TimestampWriter(benchmark::State& State) {
    const std::vector<double> Times = SampleTimes(KSampleEntries);
    TTimestampWriter Writer;
    char Text[KMaxTimestampLength];
    std::size_t Next = 0;
    for (auto _ : State) {
        benchmark::DoNotOptimize(Writer.Write(Times[Next], Text));
        benchmark::DoNotOptimize(Text);
        Next = (Next + 1) & KSampleMask;
    }
    State.SetItemsProcessed(static_cast<std::int64_t>(State.iterations()));
}
BENCHMARK(BM_TimestampWriter);

void BM_FormatTimestamp(benchmark::State& State) {
    const std::vector<double> Times = SampleTimes(KSampleEntries);
    std::size_t Next = 0;
    for (auto _ : State) {
        benchmark::DoNotOptimize(FormatTimestamp(Times[Next]));
        Next = (Next + 1) & KSampleMask;
    }
    State.SetItemsProcessed(static_cast<std::int64_t>(State.iterations()));
}
BENCHMARK(BM_FormatTimestamp);

void BM_ReadVersion1Body(benchmark::State& State) {
    const auto Entries = static_cast<std::uint32_t>(State.range(0));
    const auto Projects = static_cast<std::uint32_t>(State.range(1));
    const std::string Bytes = bench::MakeSignedFile(Entries, Projects);
    TMemoryStream Stream;
    Stream.LoadFromBytes(Bytes);
    TSilentNotifier Notifier;
    for (auto _ : State) {
        TKVStore Store;
        Stream.SetPosition(6);
        ReadVersion1Body(Store, Notifier, Stream);
        benchmark::DoNotOptimize(Store.ItemList.data());
        // Releasing the store belongs to a conversion too.
    }
    State.SetItemsProcessed(static_cast<std::int64_t>(State.iterations()) * Entries);
    State.SetBytesProcessed(static_cast<std::int64_t>(State.iterations()) *
                            static_cast<std::int64_t>(Bytes.size()));
}
BENCHMARK(BM_ReadVersion1Body)
    ->Args({10000, 50})
    ->Args({100000, 50})
    ->Args({1000000, 50})
    ->Args({100000, 10000})
    ->Unit(benchmark::kMillisecond);

void BM_LoadLegacy(benchmark::State& State) {
    const auto Records = static_cast<std::uint32_t>(State.range(0));
    const std::string Bytes = bench::MakeLegacyFile(Records);
    TMemoryStream Stream;
    Stream.LoadFromBytes(Bytes);
    for (auto _ : State) {
        TKVStore Store;
        LoadLegacyFile(Store, Stream);
        benchmark::DoNotOptimize(Store.ItemList.data());
    }
    State.SetItemsProcessed(static_cast<std::int64_t>(State.iterations()) * Records);
    State.SetBytesProcessed(static_cast<std::int64_t>(State.iterations()) *
                            static_cast<std::int64_t>(Bytes.size()));
}
BENCHMARK(BM_LoadLegacy)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_BuildTargetDocument(benchmark::State& State) {
    const auto Entries = static_cast<std::uint32_t>(State.range(0));
    const auto Projects = static_cast<std::uint32_t>(State.range(1));
    const TKVStore Store = LoadGeneratedStore(Entries, Projects);
    std::size_t DocumentBytes = 0;
    for (auto _ : State) {
        const std::string Document = BuildTargetDocument(Store);
        DocumentBytes = Document.size();
        benchmark::DoNotOptimize(Document.data());
    }
    State.SetItemsProcessed(static_cast<std::int64_t>(State.iterations()) * Entries);
    State.SetBytesProcessed(static_cast<std::int64_t>(State.iterations()) *
                            static_cast<std::int64_t>(DocumentBytes));
}
// The document built whole in one string: the writer's formatting without the file.
BENCHMARK(BM_BuildTargetDocument)
    ->Args({10000, 50})
    ->Args({100000, 50})
    ->Args({100000, 10000})
    ->Unit(benchmark::kMillisecond);

// The writer as a conversion runs it: streamed through a temporary file and
// moved over the target.
void BM_WriteTargetFile(benchmark::State& State) {
    const auto Entries = static_cast<std::uint32_t>(State.range(0));
    const auto Projects = static_cast<std::uint32_t>(State.range(1));
    const TKVStore Store = LoadGeneratedStore(Entries, Projects);
    const std::filesystem::path Target =
        std::filesystem::temp_directory_path() / "kvconv-microbench-target.kvx";
    for (auto _ : State)
        WriteTargetFile(Store, Target.string());
    const auto DocumentBytes = static_cast<std::int64_t>(std::filesystem::file_size(Target));
    std::filesystem::remove(Target);
    State.SetItemsProcessed(static_cast<std::int64_t>(State.iterations()) * Entries);
    State.SetBytesProcessed(static_cast<std::int64_t>(State.iterations()) * DocumentBytes);
}
BENCHMARK(BM_WriteTargetFile)
    ->Args({1000000, 0})
    ->Args({10000, 50})
    ->Args({100000, 50})
    ->Args({1000000, 50})
    ->Args({1000000, 10000})
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
