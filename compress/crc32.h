#pragma once

// The CRC32 of WOZ files (the common reflected one, polynomial 0xEDB88320,
// as zlib computes it), taken over a whole file at once.

#include <cstdint>
#include <span>

namespace brackwater {

std::uint32_t crc32Of(std::span<const std::uint8_t> bytes);

}  // namespace brackwater
