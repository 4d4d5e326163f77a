// The libFuzzer entry point for CP/M volumes: the input is the volume's
// blocks in order, 1 KB each (the directory first), laid on a 140 KB disk
// through the SoftCard's skew. Opens the volume, opens and reads every
// file, checks its health, checking what each promises; a broken promise
// aborts.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "fs/cpm/cpm_volume.h"
#include "fs/dos/quiet_volume_events.h"
#include "fs/health_report.h"

namespace brackwater::fuzzing {
namespace {

namespace f = cpm::format;

void require(bool holds, const char* promise) {
  if (holds) return;
  std::fprintf(stderr, "broken promise: %s\n", promise);
  std::abort();
}

// Copies the input onto the disk byte by byte, four 1 KB blocks to a track starting at
// kFirstTrack; input past kBlocks * kBlockSize is ignored. For example, a byte in block 5 lands on
// track kFirstTrack + 1, in CP/M sector kSectorsPerBlock + within / kSectorSize, which
// kDosSectorOf maps to the DOS sector actually written.
void layBlocks(const std::uint8_t* data, std::size_t size, DiskImage& image) {
  for (std::size_t at = 0; at < size && at < f::kBlocks * f::kBlockSize; ++at) {
    const std::size_t block = at / f::kBlockSize;
    const std::size_t within = at % f::kBlockSize;
    const std::size_t cpmSector = f::kSectorsPerBlock * (block % 4) + within / kSectorSize;
    const std::size_t track = f::kFirstTrack + block / 4;
    const SectorRef ref{static_cast<std::uint8_t>(track), f::kDosSectorOf[cpmSector]};
    // sectorAt hands back a const reference, so the byte is written through a cast into the
    // image's sector.
    const_cast<Sector&>(image.sectorAt(ref))[within % kSectorSize] = data[at];
  }
}

}  // namespace
}  // namespace brackwater::fuzzing

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace brackwater;
  using namespace brackwater::fuzzing;
  DiskImage image(kDos33Geometry);
  layBlocks(data, size, image);
  QuietVolumeEvents events;
  std::unique_ptr<CpmVolume> volume = openCpmVolume(image, events);
  // Detection and opening must agree both ways: a detected volume that fails to open, or an opened
  // one that detection rejects, aborts.
  require((volume != nullptr) == holdsCpmVolume(image), "the volume opens when detection accepts it");
  if (!volume) return 0;
  require(volume->freeBlocks() <= f::kBlocks - f::kDirectoryBlocks, "the directory is never free");
  // Data is asked for before the walk, whose opens then check each file's reader.
  volume->setDataWanted(true);
  int files = 0;
  volume->walk([&](VolumeEntry& entry) {
    ++files;
    FileEntry facts = entry.describe();
    require(facts.eof <= f::kExtentsOnDisk * f::kRecordsPerExtent * f::kRecordSize, "no file is longer than the disk reaches");
    require(facts.eof % f::kRecordSize == 0, "a file is whole records");
    // A file that does not open Ready is still counted in files but its reader goes unchecked.
    if (entry.open(facts) != FactsOutcome::Ready) return true;
    require(static_cast<std::uint32_t>(facts.dataLength) == facts.eof, "the length opened is the one listed");
    FileReader& reader = volume->reader();
    // The product is taken in 64 bits so a large chunk count times chunk size cannot overflow int.
    require(std::int64_t{reader.chunkCount()} * reader.chunkSize() >= facts.dataLength, "the pieces cover the file");
    for (int piece = 0; piece < reader.chunkCount(); ++piece) require(reader.chunk(piece) != nullptr, "every piece reads");
    return true;
  });
  // Every entry the walk visited must match the volume's own file list in number.
  require(files == static_cast<int>(volume->files().size()), "the walk hands out every file");
  HealthReport report = volume->checkHealth();
  for (const HealthFinding& finding : report.findings) {
    require(finding.block + finding.blockCount <= f::kBlocks, "findings name blocks of the volume");
    if (finding.kind == FindingKind::BlocksClaimedTwice) require(finding.claimants >= 2, "a shared block has two claimants");
  }
  return 0;
}
