#pragma once

// Thread bodies that are whole streams of a general-purpose compressor:
// deflate inside a zlib stream (RFC 1950) and bzip2. Each expands to
// exactly `length` bytes; a stream that ends before that, or that holds
// more than that, is damage. `length` must already be within the caller's
// memory cap.

#include <cstddef>
#include <cstdint>
#include <span>

#include "compress/expansion.h"

namespace brackwater {

Expansion expandZlibStream(std::span<const std::uint8_t> stream, std::size_t length);
Expansion expandBzip2Stream(std::span<const std::uint8_t> stream, std::size_t length);

}  // namespace brackwater
