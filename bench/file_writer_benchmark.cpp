// The write loop: a file's sectors in map order straight from the image into
// an output stream, text converted on the way under CONVERTTEXT, then the
// comment trailer. The output files here keep nothing, so what is timed is
// the loop itself; bench/run measures the whole process on real files.

#include <benchmark/benchmark.h>

#include <memory>

#include "bench/bench_fixture.h"
#include "extract/output_settings.h"
#include "host/stream_slots.h"
#include "app/run_driver.h"
#include "extract/exporter.h"
#include "extract/extraction.h"
#include "extract/raw_exporter.h"
#include "fs/dos/dos_volume.h"
#include "fs/dos/file_facts.h"
#include "fs/dos/track_sector_map.h"

namespace brackwater::bench {
namespace {

enum class Source { BigFile, LongText, LongTextConverted };

// One file written over and over, its map built and its plan computed once.
void writeOneFile(benchmark::State& state, Source source) {
  const LoadedDisk& disk = source == Source::BigFile ? bigFile() : longText();
  const CatalogEntry& entry = disk.files[0];
  OutputSettings settings;
  settings.dumpFiles = true;
  settings.convertText = source == Source::LongTextConverted;
  DiscardingConsole console;
  TextRenderer events(console);
  DiscardingFileSystem files;
  StreamSlots slots;
  auto map = std::make_unique<TrackSectorMap>();
  Extraction run{settings, events, files, slots};
  DosFileReader reader(*disk.image, events, *map);
  run.reader = &reader;

  FileEntry facts = describeEntry(entry);
  if (readFileFacts(*disk.image, events, *map, entry, facts) != FactsOutcome::Ready) {
    state.SkipWithError("cannot plan the file");
    return;
  }
  const WritePlan prepared = planCopy(facts, settings);
  const RawExporter raw;
  for (auto _ : state) {
    WritePlan plan = prepared;
    benchmark::DoNotOptimize(exportPlanned(run, raw, facts, plan));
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
  OutputSettings settings;
  settings.dumpFiles = mode != Mode::List;
  settings.convertText = mode == Mode::DumpFilesConvertText;
  DiscardingConsole console;
  TextRenderer events(console);
  DiscardingFileSystem files;
  StreamSlots slots;
  Extraction run{settings, events, files, slots};
  DosVolume volume(*disk.image, events);
  run.reader = &volume.reader();
  for (auto _ : state) {
    benchmark::DoNotOptimize(volume.walk([&run](VolumeEntry& entry) { return processEntry(run, entry); }));
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(disk.files.size()));
  if (mode != Mode::List) state.SetBytesProcessed(static_cast<std::int64_t>(files.taken()));
}
BENCHMARK_CAPTURE(fullCatalogRun, list, Mode::List);
BENCHMARK_CAPTURE(fullCatalogRun, dumpfiles, Mode::DumpFiles);
BENCHMARK_CAPTURE(fullCatalogRun, dumpfiles_converttext, Mode::DumpFilesConvertText);

}  // namespace
}  // namespace brackwater::bench
