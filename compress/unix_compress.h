#pragma once

// UNIX compress (.Z, "LZC"): a 3-byte header (1F 9D, then a byte whose
// low five bits are the widest code and whose bit 7 allows clear codes),
// then LZW codes packed least significant bit first. Codes start 9 bits
// wide and widen when the next free entry no longer fits; in block mode
// code 256 clears the table and new entries start at 257. compress(1)
// writes codes in groups of eight of one width: when the width changes or
// the table is cleared, the rest of the current group is padding.
//
// NuFX threads of formats 4 (12-bit codes) and 5 (16-bit codes) hold a
// whole .Z stream. There is no end marker and no checksum: the output is
// exactly `length` bytes, and input that ends before that, a code past the
// table or a string that runs past `length` is damage. Input after the
// last byte due is ignored. `length` must already be within the caller's
// memory cap: it is the most the expander allocates besides its table.

#include <cstddef>
#include <cstdint>
#include <span>

#include "compress/expansion.h"

namespace brackwater {

inline constexpr unsigned kUnixCompressNarrowest = 9;

// `widestAllowed` is the widest code the thread format admits (12 or 16);
// a header asking for wider codes is damage.
Expansion expandUnixCompress(std::span<const std::uint8_t> stream, std::size_t length, unsigned widestAllowed);

}  // namespace brackwater
