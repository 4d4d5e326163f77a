// The facts of a long text file: its length is where its first zero byte
// lies, so reading them scans every sector of the file (after its map).

#include <benchmark/benchmark.h>

#include <memory>

#include "bench/bench_fixture.h"
#include "extract/output_settings.h"
#include "fs/dos/file_facts.h"
#include "fs/dos/track_sector_map.h"

namespace brackwater::bench {
namespace {

// Argument: which of the three long text files (200, 150, 100 sectors).
void BM_TextLengthScan(benchmark::State& state) {
  const LoadedDisk& disk = longText();
  const CatalogEntry& entry = disk.files[static_cast<std::size_t>(state.range(0))];
  DiscardingConsole console;
  TextRenderer events(console);
  auto map = std::make_unique<TrackSectorMap>();
  FileEntry facts = describeEntry(entry);
  if (readFileFacts(*disk.image, events, *map, entry, facts) != FactsOutcome::Ready) {
    state.SkipWithError("no map");
    return;
  }
  for (auto _ : state) {
    benchmark::DoNotOptimize(readFileFacts(*disk.image, events, *map, entry, facts));
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * facts.dataLength);
  state.counters["sectors"] = map->count();
}
BENCHMARK(BM_TextLengthScan)->DenseRange(0, 2);

}  // namespace
}  // namespace brackwater::bench
