// The libFuzzer entry point for NuFX archives and ShrinkIt's expanders. The
// first byte picks what the rest is: 0 (and anything not listed) an archive
// file, read with every thread expanded; 1 an LZW/1 thread, 2 an LZW/2
// thread, 3 a zlib stream, 4 a bzip2 stream, each expanded to the length in
// the next two bytes (times 16). Checks what each promises; a broken
// promise aborts.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>

#include "archive/nufx/nufx_archive.h"
#include "compress/shrinkit_lzw.h"
#include "compress/stream_threads.h"

namespace brackwater::fuzzing {
namespace {

void require(bool holds, const char* promise) {
  if (holds) return;
  std::fprintf(stderr, "broken promise: %s\n", promise);
  std::abort();
}

// Small enough to fuzz quickly, large enough for an 800 KB disk.
constexpr std::size_t kFuzzLimit = std::size_t{2} << 20;

void checkFork(const nufx::Fork& fork) {
  if (fork.good) {
    require(!fork.fault.has_value(), "a good fork has no fault");
  } else if (fork.present) {
    require(fork.bytes.empty(), "a bad fork hands on no bytes");
  }
}

void exerciseArchive(std::span<const std::uint8_t> bytes) {
  const std::optional<nufx::Archive> archive = nufx::readArchive(bytes, kFuzzLimit);
  require(archive.has_value() == nufx::locateArchive(bytes).has_value(), "an archive is read where one is found");
  if (!archive) return;
  require(archive->records.size() <= archive->statedRecords, "no more records than the master header counts");
  std::size_t expanded = 0;
  for (const nufx::Record& record : archive->records) {
    require(record.offset < bytes.size(), "a record starts inside the file");
    for (const nufx::Fork* fork : {&record.data, &record.resource, &record.disk}) {
      checkFork(*fork);
      expanded += fork->bytes.size();
      if (fork->good && fork != &record.disk) require(fork->bytes.size() == fork->threadEof, "a fork is its thread EOF long");
    }
    if (record.disk.good) {
      require(record.disk.bytes.size() % 256 == 0 || record.storageType > 13, "a disk is whole blocks");
    }
    for (const std::string& part : record.pathParts) require(!part.empty(), "no empty path component");
  }
  require(expanded <= kFuzzLimit, "expansion stays within the limit");
  for (const nufx::Fault& fault : archive->faults) {
    if (fault.record) require(*fault.record <= archive->records.size(), "a fault names a record that was read or the next");
  }
}

void exerciseStream(std::uint8_t kind, std::span<const std::uint8_t> bytes) {
  if (bytes.size() < 2) return;
  const std::size_t length = (bytes[0] | static_cast<std::size_t>(bytes[1]) << 8) * 16;
  const std::span<const std::uint8_t> stream = bytes.subspan(2);
  Expansion result;
  switch (kind) {
    case 1: result = expandLzw1(stream, length); break;
    case 2: result = expandLzw2(stream, length); break;
    case 3: result = expandZlibStream(stream, length); break;
    default: result = expandBzip2Stream(stream, length); break;
  }
  if (result.outcome != Expansion::Outcome::Damaged) {
    require(result.bytes.size() == length, "an expansion is exactly the length asked for");
  } else {
    require(!result.problem.empty(), "damage says what it is");
  }
}

}  // namespace
}  // namespace brackwater::fuzzing

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::span<const std::uint8_t> rest(data + 1, size - 1);
  if (data[0] >= 1 && data[0] <= 4) {
    brackwater::fuzzing::exerciseStream(data[0], rest);
  } else {
    brackwater::fuzzing::exerciseArchive(rest);
  }
  return 0;
}
