#pragma once

// The volume bitmap against the blocks the tree reaches: which entry claims
// each block, and what disagrees. Memory is a few bytes per block and the
// time bounded by the blocks (an index block claimed before is not walked
// again), so a 65,535-block volume costs little.

#include <cstdint>
#include <vector>

#include "fs/prodos/block_source.h"
#include "fs/prodos/fault.h"
#include "fs/prodos/tree.h"

namespace brackwater::prodos {

enum class BitmapBit : std::uint8_t { Used, Free, Unknown };  // Unknown: its bitmap block was unreadable

struct VolumeBitmap {
  std::vector<BitmapBit> bits;  // one per block below total_blocks
  std::uint32_t freeBlocks = 0;
  std::vector<Fault> faults;
};

VolumeBitmap readVolumeBitmap(const BlockSource& source, const VolumeHeader& volume);
// The same count of free blocks, eight at a time, for a listing's totals.
std::uint32_t countFreeBlocks(const BlockSource& source, const VolumeHeader& volume);

enum class BlockUse : std::uint8_t {
  Unclaimed,
  Boot,             // blocks 0 and 1
  VolumeDirectory,
  Bitmap,
  Directory,        // a subdirectory's chain
  ExtendedKey,
  MasterIndex,
  Index,
  Data,
};

struct BlockClaim {
  BlockUse use = BlockUse::Unclaimed;
  std::int32_t entry = -1;  // the claiming entry; -1 for the volume's own blocks
};

inline constexpr std::size_t kClaimantsShown = 4;  // per block claimed twice

struct Usage {
  VolumeBitmap bitmap;
  std::vector<BlockClaim> claims;  // the first claim on each block below total_blocks
  std::vector<Fault> findings;     // index walk faults, counts and the bitmap's disagreements
};

Usage checkUsage(const BlockSource& source, const Tree& tree);

}  // namespace brackwater::prodos
