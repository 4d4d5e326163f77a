#pragma once

// The walk from a fork's key block through its index blocks to its data
// blocks, shared by the file reader, the usage map and recovery. A
// seedling's key block is its one data block; a sapling's is an index
// block of 256 pointers; a tree's a master index of up to 128 index blocks.
// Pointer 0 is a hole. A fork has at most 1 + 128 index blocks, so the walk
// is bounded whatever the pointers say.

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "fs/prodos/block_source.h"
#include "fs/prodos/fault.h"
#include "fs/prodos/format.h"
#include "fs/prodos/tree.h"

namespace brackwater::prodos {

inline constexpr std::uint32_t kAllPositions =
    static_cast<std::uint32_t>(format::kUsableMasterPointers * format::kPointersPerIndex);

// Data positions (512-byte blocks of the fork) that `eof` bytes cover.
inline std::uint32_t positionsFor(std::uint32_t eof) {
  return static_cast<std::uint32_t>((std::uint64_t{eof} + format::kBlockSize - 1) / format::kBlockSize);
}

enum class IndexKind : std::uint8_t { Index, MasterIndex };

// Calls visitor.index(block, kind) for each index block before reading it
// (false: do not read or follow it) and visitor.data(position, block) for
// each data block below `positions`. With kAllPositions it also reports
// master index pointers past the 128 a tree can use. Faults (pointers off
// the volume, unreadable index blocks, a storage type that is no fork's)
// are appended with `path`; the walk goes on past them.
template <typename Visitor>
void walkFork(const BlockSource& source, std::uint32_t totalBlocks, const Fork& fork, std::uint32_t positions,
              Visitor& visitor, std::vector<Fault>& faults, const std::string& path) {
  auto fault = [&](FaultKind kind, std::uint32_t block, std::uint32_t value) {
    faults.push_back(Fault{kind, block, path, value, 0, {}});
  };
  auto onVolume = [&](std::uint32_t pointer, std::uint32_t where) {
    if (pointer < totalBlocks) return true;
    fault(FaultKind::PointerOffVolume, where, pointer);
    return false;
  };
  if (fork.storageType < format::kSeedling || fork.storageType > format::kTree) {
    fault(FaultKind::StorageTypeWrong, fork.keyBlock, fork.storageType);
    return;
  }
  if (fork.keyBlock == 0) {
    fault(FaultKind::KeyPointerZero, 0, 0);
    return;
  }
  if (!onVolume(fork.keyBlock, fork.keyBlock)) return;
  if (fork.storageType == format::kSeedling) {
    if (positions > 0) visitor.data(0u, std::uint32_t{fork.keyBlock});
    return;
  }
  // Reads one index block and visits the data blocks it names, positions
  // from `first` on.
  auto walkIndex = [&](std::uint32_t block, std::uint32_t first) {
    if (!visitor.index(block, IndexKind::Index)) return;
    const BlockLookup lookup = source.block(block);
    if (lookup.status != BlockStatus::Read) {
      fault(FaultKind::BlockUnreadable, block, 0);
      return;
    }
    const std::uint32_t count =
        first >= positions ? 0 : std::min<std::uint32_t>(format::kPointersPerIndex, positions - first);
    for (std::uint32_t i = 0; i < count; ++i) {
      const std::uint32_t pointer = format::indexPointer(lookup.bytes, i);
      if (pointer != 0 && onVolume(pointer, block)) visitor.data(first + i, pointer);
    }
  };
  if (fork.storageType == format::kSapling) {
    walkIndex(fork.keyBlock, 0);
    return;
  }
  if (!visitor.index(std::uint32_t{fork.keyBlock}, IndexKind::MasterIndex)) return;
  const BlockLookup master = source.block(fork.keyBlock);
  if (master.status != BlockStatus::Read) {
    fault(FaultKind::BlockUnreadable, fork.keyBlock, 0);
    return;
  }
  const std::uint32_t indexes = std::min<std::uint32_t>(
      format::kUsableMasterPointers, (positions + format::kPointersPerIndex - 1) / format::kPointersPerIndex);
  for (std::uint32_t m = 0; m < indexes; ++m) {
    const std::uint32_t pointer = format::indexPointer(master.bytes, m);
    if (pointer != 0 && onVolume(pointer, fork.keyBlock)) {
      walkIndex(pointer, m * static_cast<std::uint32_t>(format::kPointersPerIndex));
    }
  }
  if (positions >= kAllPositions) {
    for (std::uint32_t m = format::kUsableMasterPointers; m < format::kPointersPerIndex; ++m) {
      if (format::indexPointer(master.bytes, m) != 0) {
        fault(FaultKind::StorageTypeWrong, fork.keyBlock, m);
        break;
      }
    }
  }
}

}  // namespace brackwater::prodos
