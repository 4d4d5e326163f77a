#pragma once

// The blocks of a loaded image as a ProDOS volume reads them: a 5.25-inch
// disk's through its sectors (each block gathered from two, once, the first
// time it is needed), or a block image's as they lie.

#include <cstdint>
#include <memory>
#include <vector>

#include "fs/prodos/block_source.h"
#include "host/zeroed_room.h"
#include "image/block_image.h"
#include "image/disk_image.h"

namespace brackwater::prodos {

class DiskImageBlocks final : public BlockSource {
 public:
  explicit DiskImageBlocks(const DiskImage& image);
  std::uint32_t blockCount() const override { return count_; }
  BlockLookup block(std::uint32_t number) const override;

 private:
  const DiskImage& image_;
  std::uint32_t count_;
  // count_ blocks, in room that stays zeroed pages until a block is gathered.
  mutable ZeroedRoom gathered_;
  mutable std::vector<std::uint8_t> state_;     // per block: 0 not yet, 1 read, 2 unreadable
};

class BlockImageBlocks final : public BlockSource {
 public:
  explicit BlockImageBlocks(const BlockImage& image) : image_(image) {}
  std::uint32_t blockCount() const override { return image_.blockCount(); }
  BlockLookup block(std::uint32_t number) const override;

 private:
  const BlockImage& image_;
};

}  // namespace brackwater::prodos
