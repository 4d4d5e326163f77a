#include "tests/unix_compress_encoder.h"

#include <stdexcept>
#include <unordered_map>

namespace brackwater::testing {
namespace {

constexpr unsigned kClearCode = 256;

class GroupedCodeWriter {
 public:
  explicit GroupedCodeWriter(std::vector<std::uint8_t>& out) : out_(out) {}

  void write(unsigned code, unsigned width) {
    accumulator_ |= static_cast<std::uint64_t>(code) << pending_;
    pending_ += width;
    while (pending_ >= 8) {
      out_.push_back(static_cast<std::uint8_t>(accumulator_));
      accumulator_ >>= 8;
      pending_ -= 8;
    }
    inGroup_ = (inGroup_ + 1) % 8;
  }

  // Ends the current group: the codes it still had room for are padding
  // (zero bits here; a reader must not look at them).
  bool endGroup(unsigned width) {
    if (inGroup_ == 0) return false;
    const unsigned missing = 8 - inGroup_;
    for (unsigned i = 0; i < missing; ++i) write(0, width);
    inGroup_ = 0;
    return true;
  }

  void finish() {
    if (pending_ > 0) out_.push_back(static_cast<std::uint8_t>(accumulator_));
    pending_ = 0;
    accumulator_ = 0;
  }

 private:
  std::vector<std::uint8_t>& out_;
  std::uint64_t accumulator_ = 0;
  unsigned pending_ = 0;
  unsigned inGroup_ = 0;
};

}  // namespace

std::vector<std::uint8_t> compressUnix(const std::vector<std::uint8_t>& data, UnixCompressOptions options,
                                       UnixCompressStats* stats) {
  if (options.widest < 9 || options.widest > 16) throw std::invalid_argument("code width out of range");
  UnixCompressStats local;
  UnixCompressStats& counts = stats != nullptr ? *stats : local;
  std::vector<std::uint8_t> out{0x1F, 0x9D,
                                static_cast<std::uint8_t>(options.widest | (options.blockMode ? 0x80 : 0))};
  if (data.empty()) return out;

  const unsigned tableSize = 1u << options.widest;
  const unsigned firstEntry = options.blockMode ? kClearCode + 1 : kClearCode;
  std::unordered_map<std::uint32_t, unsigned> table;  // (code << 8 | byte) -> entry
  unsigned next = firstEntry;
  unsigned width = 9;
  GroupedCodeWriter writer(out);

  // As compress(1): after each code, the width grows once the next entry
  // no longer fits (the entry for this code is not made yet), and a clear
  // code always ends its group and goes back to 9 bits.
  auto emit = [&](unsigned code, bool clearing) {
    writer.write(code, width);
    if (clearing) {
      if (writer.endGroup(width)) ++counts.paddedGroups;
      width = 9;
      return;
    }
    const unsigned widest = width == options.widest ? tableSize : (1u << width) - 1;
    if (width < options.widest && next > widest) {
      if (writer.endGroup(width)) ++counts.paddedGroups;
      ++width;
      ++counts.widthChanges;
    }
  };

  unsigned current = data[0];
  for (std::size_t i = 1; i < data.size(); ++i) {
    const std::uint8_t byte = data[i];
    const std::uint32_t key = current << 8 | byte;
    if (const auto found = table.find(key); found != table.end()) {
      current = found->second;
      continue;
    }
    emit(current, false);
    current = byte;
    if (next < tableSize) {
      table.emplace(key, next++);
    } else if (options.blockMode) {
      emit(kClearCode, true);
      table.clear();
      next = firstEntry;
      ++counts.clearCodes;
    }
  }
  emit(current, false);
  writer.finish();
  return out;
}

}  // namespace brackwater::testing
