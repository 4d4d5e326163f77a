#pragma once

// SQueeze: a run-length pass (0x90 repeats the byte before it) then Huffman
// codes read from a table of nodes, bits taken least significant first.
// NuFX threads hold the bare stream (a node count, the nodes, the codes);
// stand-alone squeezed files (Binary II ".QQ" entries) put before it the
// bytes 76 FF, the 16-bit sum of every expanded byte and a NUL-terminated
// file name.
//
// Nothing in the stream is trusted: the output stops at the length asked
// for or at the cap, a tree whose nodes lead back to each other ends when
// the input does, and every failure says what went wrong with the bytes
// expanded so far kept.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace brackwater {

// The most a squeezed stream may expand to unless the caller asks for less.
inline constexpr std::size_t kUnsqueezedLimit = 32u << 20;
// No expected length: expand up to the stop code.
inline constexpr std::size_t kToStopCode = static_cast<std::size_t>(-1);

enum class SqueezeOutcome : std::uint8_t {
  Expanded,          // the stop code was read, or the length asked for reached
  NoFileHeader,      // a stand-alone file that does not start 76 FF
  NameUnterminated,  // a stand-alone file whose name runs to the end
  TreeDamaged,       // a node count above 256, or a child naming no node or symbol
  RunWithoutByte,    // a 0x90 run before any byte to repeat
  InputEnded,        // the codes end before the stop code or the length asked for
  TooLarge,          // the output would pass the cap
  ChecksumWrong,     // a stand-alone file's sum does not match what it expands to
};

struct Unsqueezing {
  SqueezeOutcome outcome = SqueezeOutcome::InputEnded;
  std::vector<std::uint8_t> bytes;  // the expanded bytes, as far as they went
  // Stand-alone files only.
  std::string name;                 // the stored name, bytes as they are
  std::uint16_t storedSum = 0;
  std::uint16_t computedSum = 0;    // over `bytes`

  bool ok() const { return outcome == SqueezeOutcome::Expanded; }
};

// A NuFX thread: node count, nodes, codes. With `length`, the output is cut
// there and reaching it is success even before the stop code; with no
// length the stop code ends it. Bytes after the end are ignored.
Unsqueezing unsqueezeStream(std::span<const std::uint8_t> stream, std::size_t length = kToStopCode,
                            std::size_t limit = kUnsqueezedLimit);

// A stand-alone squeezed file: header, name, then the stream up to its stop
// code; the sum is checked.
Unsqueezing unsqueezeFile(std::span<const std::uint8_t> file, std::size_t limit = kUnsqueezedLimit);

bool hasSqueezedFileHeader(std::span<const std::uint8_t> bytes);

// The 16-bit sum of bytes a stand-alone squeezed file carries.
std::uint16_t squeezeSum(std::span<const std::uint8_t> bytes);

}  // namespace brackwater
