// The write plan of a long text file: its length is where its first zero
// byte lies, so the plan scans every sector of the file.

#include <benchmark/benchmark.h>

#include <memory>

#include "bench/bench_fixture.h"
#include "common/run_settings.h"
#include "extract/listing_line.h"
#include "extract/write_plan.h"
#include "volume/track_sector_map.h"

namespace brackwater::bench {
namespace {

// Argument: which of the three long text files (200, 150, 100 sectors).
void BM_TextLengthScan(benchmark::State& state) {
  const LoadedDisk& disk = longText();
  const CatalogEntry& entry = disk.files[static_cast<std::size_t>(state.range(0))];
  DiscardingConsole console;
  RunSettings settings;
  auto map = std::make_unique<TrackSectorMap>();
  if (!buildTrackSectorMap(*map, *disk.image, console, false, entry.firstList())) {
    state.SkipWithError("no map");
    return;
  }
  HeaderWords words;
  WritePlan plan;
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        computeWritePlan(entry.typeByte(), words, *map, *disk.image, console, settings, plan));
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * plan.writeLength);
  state.counters["sectors"] = map->count();
}
BENCHMARK(BM_TextLengthScan)->DenseRange(0, 2);

}  // namespace
}  // namespace brackwater::bench
