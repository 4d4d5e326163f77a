// The libFuzzer entry point for Apple Pascal volumes: the first byte says
// how the rest is laid out (bit 0 set: a 140 KB dump in DOS sector order,
// else a block image), the rest is the image. Reads the directory, opens
// the volume, walks it reading every file whole and to its last block, and
// checks its health, checking what each promises; a broken promise aborts.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <vector>

#include "fs/dos/quiet_volume_events.h"
#include "fs/health_report.h"
#include "fs/pascal/pascal_volume.h"

namespace brackwater::fuzzing {
namespace {

void require(bool holds, const char* promise) {
  if (holds) return;
  std::fprintf(stderr, "broken promise: %s\n", promise);
  std::abort();
}

void exercise(std::unique_ptr<PascalVolume> volume, bool detected, bool allocated) {
  require((volume != nullptr) == detected, "the volume opens where detection finds it");
  if (!volume) return;
  const pascal::Directory& directory = volume->directory();
  require(directory.files.size() <= pascal::kMostFiles, "77 files at most");
  require(volume->freeBlocks() <= directory.totalBlocks, "no more free blocks than blocks");
  volume->setAllocatedBlocksWanted(allocated);
  bool walked = volume->walk([&](VolumeEntry& entry) {
    FileEntry facts = entry.describe();
    require(facts.shownName.size() <= 15, "names are at most 15 characters");
    if (entry.open(facts) != FactsOutcome::Ready) return true;
    require(facts.dataLength <= facts.spannedLength, "a file ends in its last block");
    FileReader& reader = volume->reader();
    require(reader.chunkCount() * 512 >= facts.dataLength, "the reader covers the file");
    for (int piece = 0; piece < reader.chunkCount(); ++piece) (void)reader.chunk(piece);
    return true;
  });
  (void)walked;
  HealthReport report = volume->checkHealth();
  require(report.freeBlocks <= report.totalBlocks, "the check's counts hold");
}

}  // namespace
}  // namespace brackwater::fuzzing

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace brackwater;
  if (size < 1) return 0;
  const std::span<const std::uint8_t> image(data + 1, size - 1);
  // Every entry of whatever the directory blocks hold, volume or not.
  (void)pascal::readDirectory(image.subspan(0, std::min(image.size(), pascal::kDirectoryBytes)));
  QuietVolumeEvents events;
  const bool allocated = (data[0] & 2) != 0;
  if ((data[0] & 1) != 0) {
    DiskImage disk(kDos33Geometry);
    std::copy_n(image.begin(), std::min(image.size(), kDiskImageSize), disk.bytes());
    const bool detected = holdsPascalVolume(disk);
    fuzzing::exercise(openPascalVolume(disk, events), detected, allocated);
  } else {
    BlockImage blocks;
    blocks.viewBytes(image, 0, static_cast<std::uint32_t>(image.size() / kBlockSize));
    const bool detected = holdsPascalVolume(blocks);
    fuzzing::exercise(openPascalVolume(blocks, events), detected, allocated);
  }
  return 0;
}
