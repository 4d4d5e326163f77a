#pragma once

// A ProDOS block image in memory with some blocks that cannot be read, as a
// NIB or WOZ image's bad sectors would leave them.

#include <cstdint>
#include <set>
#include <vector>

#include "fs/prodos/block_source.h"
#include "fs/prodos/memory_blocks.h"

namespace brackwater::testing::prodos {

class DamagedSource final : public brackwater::prodos::BlockSource {
 public:
  DamagedSource(const std::vector<std::uint8_t>& bytes, std::set<std::uint32_t> unreadable)
      : image_(bytes), unreadable_(std::move(unreadable)) {}
  std::uint32_t blockCount() const override { return image_.blockCount(); }
  brackwater::prodos::BlockLookup block(std::uint32_t number) const override {
    if (unreadable_.count(number) != 0) return {nullptr, brackwater::prodos::BlockStatus::Unreadable};
    return image_.block(number);
  }

 private:
  brackwater::prodos::BlockImageSource image_;
  std::set<std::uint32_t> unreadable_;
};

}  // namespace brackwater::testing::prodos
