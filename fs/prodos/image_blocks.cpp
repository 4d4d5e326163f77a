/*
 * Presents the two loaded image kinds as block sources. DiskImageBlocks reads each block through
 * the disk image into one buffer sized for the whole volume. It keeps a per-block outcome, so a
 * block is gathered at most once and a failed read is never retried. BlockImageBlocks passes the
 * block image's bytes through as they are and only translates its access result.
 */
#include "fs/prodos/image_blocks.h"

#include "fs/prodos/format.h"

namespace brackwater::prodos {

DiskImageBlocks::DiskImageBlocks(const DiskImage& image) : image_(image), count_(image.blockCount()) {}

BlockLookup DiskImageBlocks::block(std::uint32_t number) const {
  if (number >= count_) return {nullptr, BlockStatus::OffTheVolume};
  // The buffer and the state list are made on the first lookup, so opening a volume takes no room
  // until a block is asked for.
  if (state_.empty()) {
    gathered_ = ZeroedRoom(std::size_t{count_} * format::kBlockSize);
    state_.assign(count_, 0);
  }
  std::uint8_t* into = gathered_.data() + std::size_t{number} * format::kBlockSize;
  std::uint8_t& state = state_[number];
  // A block is read only when its state is 0. The state then becomes 1 (read) or 2 (unreadable),
  // and both stick.
  if (state == 0) state = image_.readBlock(number, into).access == SectorAccess::Found ? 1 : 2;
  if (state == 2) return {nullptr, BlockStatus::Unreadable};
  return {into, BlockStatus::Read};
}

BlockLookup BlockImageBlocks::block(std::uint32_t number) const {
  BlockImage::Lookup lookup = image_.block(number);
  switch (lookup.access) {
    case SectorAccess::Found:
      return {lookup.bytes, BlockStatus::Read};
    case SectorAccess::Unreadable:
      return {nullptr, BlockStatus::Unreadable};
    // Off the disk falls out of the switch to the off-the-volume answer below.
    case SectorAccess::OffTheDisk:
      break;
  }
  return {nullptr, BlockStatus::OffTheVolume};
}

}  // namespace brackwater::prodos
