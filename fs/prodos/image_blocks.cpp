#include "fs/prodos/image_blocks.h"

#include <cstdlib>
#include <new>

#include "fs/prodos/format.h"

namespace brackwater::prodos {

void DiskImageBlocks::Free::operator()(std::uint8_t* room) const { std::free(room); }

DiskImageBlocks::DiskImageBlocks(const DiskImage& image) : image_(image), count_(image.blockCount()) {}

BlockLookup DiskImageBlocks::block(std::uint32_t number) const {
  if (number >= count_) return {nullptr, BlockStatus::OffTheVolume};
  if (state_.empty()) {
    auto* room = static_cast<std::uint8_t*>(std::calloc(count_, format::kBlockSize));
    if (room == nullptr) throw std::bad_alloc();
    gathered_.reset(room);
    state_.assign(count_, 0);
  }
  std::uint8_t* into = gathered_.get() + std::size_t{number} * format::kBlockSize;
  std::uint8_t& state = state_[number];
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
    case SectorAccess::OffTheDisk:
      break;
  }
  return {nullptr, BlockStatus::OffTheVolume};
}

}  // namespace brackwater::prodos
