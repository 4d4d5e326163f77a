#pragma once

// Gzip-compressed disk images (.dsk.gz, .woz.gz ...), inflated in memory.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace brackwater {

// The most an image may inflate to: the largest ProDOS volume (65,535
// blocks) in a 2IMG, far less than a decompression bomb would ask for.
inline constexpr std::size_t kGzipInflatedLimit = 32u << 20;

bool hasGzipSignature(std::span<const std::uint8_t> bytes);

struct Inflation {
  enum class Outcome { Inflated, TooLarge, Damaged } outcome = Outcome::Damaged;
  std::vector<std::uint8_t> bytes;  // when Inflated
  std::string problem;              // when Damaged: what zlib or the stream said, lower case, no full stop
};

// Inflates every gzip member of `compressed` in turn. Bytes after the last
// member that do not start another are ignored, as gzip itself does.
Inflation inflateGzip(std::span<const std::uint8_t> compressed, std::size_t limit = kGzipInflatedLimit);

}  // namespace brackwater
