/*
 * Block sources over bytes already in memory. BlockImageSource views a flat image in place.
 * DosOrderSource copies a 140 KB dump into block order once at construction, using halfOffset to
 * find the two 256-byte sectors that make up each 512-byte block. gatherDosOrder and
 * scatterToDosOrder are inverse mappings over the same halfOffset arithmetic, from dump to blocks
 * and back.
 */
#include "fs/prodos/memory_blocks.h"

#include <algorithm>
#include <cstring>

#include "fs/prodos/format.h"

namespace brackwater::prodos {

namespace {
// 143,360 bytes divided by 512 gives 280 blocks.
constexpr std::size_t kFloppyBlocks = format::kFloppyBytes / format::kBlockSize;

// Where the two halves of block `number` sit in a DOS-order dump.
std::size_t halfOffset(std::size_t number, bool second) {
  // A track holds eight blocks, so block n lies on track n / 8. Slot n % 8 picks the DOS sector
  // from the first-half or second-half table, and the byte offset is (track × 16 + sector) × 256.
  const std::size_t track = number / format::kBlocksPerTrack;
  const std::size_t inTrack = number % format::kBlocksPerTrack;
  const std::uint8_t sector =
      second ? format::kSecondHalfDosSector[inTrack] : format::kFirstHalfDosSector[inTrack];
  return (track * format::kSectorsPerTrack + sector) * format::kSectorSize;
}
}  // namespace

std::uint32_t BlockImageSource::blockCount() const {
  // Integer division drops a short last block, so that block counts as off the volume.
  return static_cast<std::uint32_t>(bytes_.size() / format::kBlockSize);
}

BlockLookup BlockImageSource::block(std::uint32_t number) const {
  // Past the last whole block the default lookup is returned, which carries no bytes.
  if (number >= blockCount()) return {};
  return {bytes_.data() + std::size_t{number} * format::kBlockSize, BlockStatus::Read};
}

std::vector<std::uint8_t> gatherDosOrder(std::span<const std::uint8_t> dump) {
  // Only whole blocks of at most one floppy count: a 1000-byte dump gives one block, a larger one
  // at most 280.
  const std::size_t count = std::min(dump.size(), format::kFloppyBytes) / format::kBlockSize;
  std::vector<std::uint8_t> blocks(count * format::kBlockSize);
  for (std::size_t n = 0; n < count; ++n) {
    for (bool second : {false, true}) {
      const std::size_t from = halfOffset(n, second);
      // A half whose sector lies past the dump's end is skipped and stays zero.
      if (from + format::kSectorSize > dump.size()) continue;
      std::memcpy(blocks.data() + n * format::kBlockSize + (second ? format::kSectorSize : 0),
                  dump.data() + from, format::kSectorSize);
    }
  }
  return blocks;
}

std::vector<std::uint8_t> scatterToDosOrder(std::span<const std::uint8_t> blocks) {
  // The result is always a full 143,360-byte dump; blocks it lacks stay zeros, and blocks past 280
  // are dropped.
  std::vector<std::uint8_t> dump(format::kFloppyBytes, 0);
  const std::size_t count = std::min(blocks.size() / format::kBlockSize, kFloppyBlocks);
  for (std::size_t n = 0; n < count; ++n) {
    for (bool second : {false, true}) {
      std::memcpy(dump.data() + halfOffset(n, second),
                  blocks.data() + n * format::kBlockSize + (second ? format::kSectorSize : 0),
                  format::kSectorSize);
    }
  }
  return dump;
}

// The dump is gathered into owned block order once, so lookups are plain offsets.
DosOrderSource::DosOrderSource(std::span<const std::uint8_t> dump) : blocks_(gatherDosOrder(dump)) {}

std::uint32_t DosOrderSource::blockCount() const {
  return static_cast<std::uint32_t>(blocks_.size() / format::kBlockSize);
}

BlockLookup DosOrderSource::block(std::uint32_t number) const {
  if (number >= blockCount()) return {};
  return {blocks_.data() + std::size_t{number} * format::kBlockSize, BlockStatus::Read};
}

}  // namespace brackwater::prodos
