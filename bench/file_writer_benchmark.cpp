// The write loop: a file's sectors in map order straight from the image into
// an output stream, text converted on the way under CONVERTTEXT, then the
// comment trailer. The output files here keep nothing, so what is timed is
// the loop itself; bench/run measures the whole process on real files.

#include <benchmark/benchmark.h>

#include <memory>

#include "bench/bench_fixture.h"
#include "common/run_settings.h"
#include "common/stream_slots.h"
#include "extract/catalog_entry_processor.h"
#include "extract/extraction.h"
#include "extract/file_writer.h"
#include "extract/library_pair.h"
#include "extract/listing_line.h"
#include "extract/write_plan.h"
#include "volume/track_sector_map.h"

namespace brackwater::bench {
namespace {

enum class Source { BigFile, LongText, LongTextConverted };

// One file written over and over, its map built and its plan computed once.
void writeOneFile(benchmark::State& state, Source source) {
  const LoadedDisk& disk = source == Source::BigFile ? bigFile() : longText();
  const CatalogEntry& entry = disk.files[0];
  RunSettings settings;
  settings.dumpFiles = true;
  settings.convertText = source == Source::LongTextConverted;
  DiscardingConsole console;
  DiscardingFileSystem files;
  StreamSlots slots;
  auto map = std::make_unique<TrackSectorMap>();
  Extraction run{settings, *disk.image, *map, console, files, slots, std::nullopt};

  FileName shownName = catalogName(entry);
  FileName hostName = fixedName(shownName);
  ListingLine line = startListingLine(entry, shownName);
  HeaderWords words;
  WritePlan prepared;
  if (!buildTrackSectorMap(*map, *disk.image, console, false, entry.firstList()) ||
      !completeListingLine(line, entry.typeByte(), *map, *disk.image, console, words) ||
      !computeWritePlan(entry.typeByte(), words, *map, *disk.image, console, settings, prepared)) {
    state.SkipWithError("cannot plan the file");
    return;
  }
  prepared.outputName << hostName.view();
  const NameRecord nameRecord = nameRecordOf(shownName);
  for (auto _ : state) {
    WritePlan plan = prepared;
    benchmark::DoNotOptimize(writeOutputFile(run, plan, entry.typeByte(), hostName, line, nameRecord));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(files.taken()));
}
BENCHMARK_CAPTURE(writeOneFile, big_file, Source::BigFile);
BENCHMARK_CAPTURE(writeOneFile, long_text, Source::LongText);
BENCHMARK_CAPTURE(writeOneFile, long_text_converttext, Source::LongTextConverted);

enum class Mode { List, DumpFiles, DumpFilesConvertText };

// Every entry of the full catalog through the whole per-file step, as a run
// does it, without the process and the host's files around it.
void fullCatalogRun(benchmark::State& state, Mode mode) {
  const LoadedDisk& disk = fullCatalog();
  RunSettings settings;
  settings.dumpFiles = mode != Mode::List;
  settings.convertText = mode == Mode::DumpFilesConvertText;
  DiscardingConsole console;
  DiscardingFileSystem files;
  StreamSlots slots;
  auto map = std::make_unique<TrackSectorMap>();
  Extraction run{settings, *disk.image, *map, console, files, slots, std::nullopt};
  for (auto _ : state) {
    benchmark::DoNotOptimize(walkCatalog(*disk.image, console, false, [&run](const CatalogEntry& entry) {
      return processCatalogEntry(run, entry);
    }));
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(disk.files.size()));
  if (mode != Mode::List) state.SetBytesProcessed(static_cast<std::int64_t>(files.taken()));
}
BENCHMARK_CAPTURE(fullCatalogRun, list, Mode::List);
BENCHMARK_CAPTURE(fullCatalogRun, dumpfiles, Mode::DumpFiles);
BENCHMARK_CAPTURE(fullCatalogRun, dumpfiles_converttext, Mode::DumpFilesConvertText);

}  // namespace
}  // namespace brackwater::bench
