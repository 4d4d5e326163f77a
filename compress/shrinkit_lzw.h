#pragma once

// ShrinkIt's LZW/1 (P8 ShrinkIt) and LZW/2 (GS/ShrinkIt, NuLib2) thread
// expanders. A thread is a short header, then one chunk per 4,096 bytes of
// output: each chunk is run-length encoded, then optionally LZW coded with
// 9- to 12-bit codes. LZW/1 starts a fresh table in every chunk and ends
// with a CRC of its own; LZW/2 keeps its table across chunks until a clear
// code or a chunk stored without LZW.
//
// Both trust no length in the input: output stops at `length` bytes
// whatever the stream says, and input that ends early, a code past the
// table, a string or run past its chunk are damage. `length` is the
// thread's expanded length and must already be within the caller's
// memory cap: it is the most either expander allocates.

#include <cstddef>
#include <cstdint>
#include <span>

#include "compress/expansion.h"

namespace brackwater {

inline constexpr std::size_t kShrinkItChunk = 4096;
inline constexpr std::uint8_t kShrinkItEscape = 0xDB;

Expansion expandLzw1(std::span<const std::uint8_t> thread, std::size_t length);
Expansion expandLzw2(std::span<const std::uint8_t> thread, std::size_t length);

}  // namespace brackwater
