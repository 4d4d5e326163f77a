#pragma once

// Block sources over bytes already in memory: a block image (block N at
// N*512), and a 140 KB dump in DOS sector order, whose blocks are gathered
// from two sectors each.

#include <cstdint>
#include <span>
#include <vector>

#include "fs/prodos/block_source.h"

namespace brackwater::prodos {

// Block N at byte N*512; a short last block is off the volume.
class BlockImageSource final : public BlockSource {
 public:
  explicit BlockImageSource(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  std::uint32_t blockCount() const override;
  BlockLookup block(std::uint32_t number) const override;

 private:
  std::span<const std::uint8_t> bytes_;
};

// A 143,360-byte dump in DOS 3.3 logical sector order, gathered into 280
// blocks once. A shorter input gives one block per 512 bytes it holds, with
// any half it lacks read as zeros.
class DosOrderSource final : public BlockSource {
 public:
  explicit DosOrderSource(std::span<const std::uint8_t> dump);
  std::uint32_t blockCount() const override;
  BlockLookup block(std::uint32_t number) const override;

 private:
  std::vector<std::uint8_t> blocks_;
};

// The bytes of a 280-block image laid out in DOS sector order, and back.
std::vector<std::uint8_t> gatherDosOrder(std::span<const std::uint8_t> dump);
std::vector<std::uint8_t> scatterToDosOrder(std::span<const std::uint8_t> blocks);

}  // namespace brackwater::prodos
