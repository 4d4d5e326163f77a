#pragma once

// A SQueeze compressor for the tests: the run-length pass as compressors
// write it (runs of 3 to 255, each 0x90 as 90 00), Huffman codes from the
// symbols' counts, the node table with the root first. Streams can also be
// written node by node, to make trees no compressor would.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace brackwater::testing {

// A node's children: 0 or more a node's index, -1 - symbol a leaf (256 stops).
struct SqueezeNode {
  std::int16_t zero = 0;
  std::int16_t one = 0;
};
inline constexpr std::int16_t squeezeLeaf(int symbol) { return static_cast<std::int16_t>(-1 - symbol); }

// The bare stream of a NuFX thread: node count, nodes, codes. Without the
// stop code the codes simply end (padded to a whole byte).
std::vector<std::uint8_t> squeezeStream(std::span<const std::uint8_t> data, bool stopCode = true);

// A stream of the given nodes followed by the given code bytes as they are.
std::vector<std::uint8_t> rawSqueezeStream(const std::vector<SqueezeNode>& nodes,
                                           const std::vector<std::uint8_t>& codes);

struct SqueezedFileFields {
  std::string name = "FILE";
  std::optional<std::uint16_t> sum = std::nullopt;  // unset: the sum of the data
  bool nameTerminated = true;
};

// A stand-alone squeezed file: 76 FF, the sum, the name and its NUL, the stream.
std::vector<std::uint8_t> squeezeFile(std::span<const std::uint8_t> data, const SqueezedFileFields& fields = {});

}  // namespace brackwater::testing
