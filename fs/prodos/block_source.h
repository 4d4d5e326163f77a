#pragma once

// Where a ProDOS volume's 512-byte blocks come from: an image's block view,
// or plain bytes in memory.

#include <cstdint>

namespace brackwater::prodos {

enum class BlockStatus : std::uint8_t { Read, OffTheVolume, Unreadable };

struct BlockLookup {
  const std::uint8_t* bytes = nullptr;
  BlockStatus status = BlockStatus::OffTheVolume;
};

class BlockSource {
 public:
  virtual ~BlockSource() = default;
  virtual std::uint32_t blockCount() const = 0;               // blocks the image holds
  virtual BlockLookup block(std::uint32_t number) const = 0;  // 512 bytes, or why not
};

}  // namespace brackwater::prodos
