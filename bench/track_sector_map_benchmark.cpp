// The track/sector map build: the step every live file of a run goes
// through. The map has 65,536 entries (128 KiB) and serves the whole run;
// each build clears only the positions the previous build wrote. The
// "full fill" variants zero the whole map before each build, as a build that
// cleared everything would, to show what clearing only the written part saves.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <type_traits>

#include "bench/bench_fixture.h"
#include "fs/dos/track_sector_map.h"

namespace brackwater::bench {
namespace {

// Against clearing only what the last file wrote: a whole new map, its
// 65,536 positions zero.
void fillWholeMap(TrackSectorMap& map) { map = TrackSectorMap(); }

bool build(TrackSectorMap& map, const LoadedDisk& disk, std::size_t file) {
  DiscardingConsole console;
  TextRenderer events(console);
  return buildTrackSectorMap(map, *disk.image, events, disk.files[file].firstList());
}

// The full catalog's first file: one data sector, one list.
constexpr std::size_t kSmallFile = 0;
// Another one-sector file, built before it in the "after a small file" case.
constexpr std::size_t kOtherSmallFile = 6;

enum class Before { SmallFile, BigFile };

// Times only the build of a small file's map, made right after the map held
// a small file or the 491-sector file (whose five lists wrote 610 positions).
void smallFileMap(benchmark::State& state, Before before, bool fullFill) {
  const LoadedDisk& catalog = fullCatalog();
  const LoadedDisk& big = bigFile();
  auto map = std::make_unique<TrackSectorMap>();
  for (auto _ : state) {
    bool ready = before == Before::BigFile ? build(*map, big, 0) : build(*map, catalog, kOtherSmallFile);
    auto start = std::chrono::steady_clock::now();
    if (fullFill) fillWholeMap(*map);
    bool built = build(*map, catalog, kSmallFile);
    auto end = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(ready && built);
    state.SetIterationTime(std::chrono::duration<double>(end - start).count());
  }
  if (map->count() != 1) state.SkipWithError("the small file's map is wrong");
}

void BM_SmallFileMapAfterSmallFile(benchmark::State& state) { smallFileMap(state, Before::SmallFile, false); }
void BM_SmallFileMapAfterBigFile(benchmark::State& state) { smallFileMap(state, Before::BigFile, false); }
void BM_SmallFileMapFullFill(benchmark::State& state) { smallFileMap(state, Before::BigFile, true); }
BENCHMARK(BM_SmallFileMapAfterSmallFile)->UseManualTime();
BENCHMARK(BM_SmallFileMapAfterBigFile)->UseManualTime();
BENCHMARK(BM_SmallFileMapFullFill)->UseManualTime();

// The 491-sector file over and over: five lists followed, 610 positions
// cleared and written again each time.
void BM_BigFileMap(benchmark::State& state) {
  const LoadedDisk& big = bigFile();
  auto map = std::make_unique<TrackSectorMap>();
  for (auto _ : state) benchmark::DoNotOptimize(build(*map, big, 0));
  if (map->count() != kBigFileDataSectors) state.SkipWithError("the big file's map is wrong");
  state.SetItemsProcessed(state.iterations() * kBigFileDataSectors);
}
BENCHMARK(BM_BigFileMap);

// Every file of the full catalog in catalog order, as a listing run builds
// them; argument 1 adds the whole-map fill before each build.
void BM_FullCatalogMaps(benchmark::State& state) {
  const LoadedDisk& catalog = fullCatalog();
  const bool fullFill = state.range(0) != 0;
  auto map = std::make_unique<TrackSectorMap>();
  for (auto _ : state) {
    for (std::size_t file = 0; file < catalog.files.size(); ++file) {
      if (fullFill) fillWholeMap(*map);
      benchmark::DoNotOptimize(build(*map, catalog, file));
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(catalog.files.size()));
}
BENCHMARK(BM_FullCatalogMaps)->ArgName("full_fill")->Arg(0)->Arg(1);

}  // namespace
}  // namespace brackwater::bench
