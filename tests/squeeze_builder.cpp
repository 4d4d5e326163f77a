/*
 * Builds SQueeze data for the tests by running data through a run-length pass, turning the symbol
 * counts into a Huffman tree and packing each symbol's code into bytes. squeezeStream drives the
 * steps in order: runLengthSymbols, the tree built in a priority queue, renumbering so the root is
 * node 0, a walk that collects codes, then rawSqueezeStream to write the node table ahead of the
 * packed bits. squeezeFile wraps that stream in the stand-alone file header.
 */
#include "tests/squeeze_builder.h"

#include <algorithm>
#include <array>
#include <functional>
#include <queue>
#include <utility>

namespace brackwater::testing {
namespace {

// The marker byte of the run-length pass. Symbols 0 to 255 are bytes and 256 is the stop code, so
// there are 257 symbols in all.
constexpr std::uint8_t kRunMark = 0x90;
constexpr int kStop = 256;
constexpr int kSymbols = 257;

std::vector<int> runLengthSymbols(std::span<const std::uint8_t> data) {
  std::vector<int> symbols;
  for (std::size_t i = 0; i < data.size();) {
    const std::uint8_t byte = data[i];
    // A literal 0x90 always becomes 90 00 and is never folded into a run, so runs of 0x90 cost two
    // symbols per byte.
    if (byte == kRunMark) {
      symbols.push_back(kRunMark);
      symbols.push_back(0);
      ++i;
      continue;
    }
    // The run counts the first byte too: 41 41 41 41 gives 41 90 04, a run of 300 gives 41 90 FF
    // then 41 90 2D.
    std::size_t run = 1;
    while (i + run < data.size() && data[i + run] == byte && run < 255) ++run;
    symbols.push_back(byte);
    if (run >= 3) {
      symbols.push_back(kRunMark);
      symbols.push_back(static_cast<int>(run));
    } else {
      // Runs of two are not folded: only one byte is emitted here and the next loop turns handles
      // the second.
      run = 1;
    }
    i += run;
  }
  return symbols;
}

// Little-endian, low byte first.
void putWord(std::vector<std::uint8_t>& out, std::uint16_t word) {
  out.push_back(static_cast<std::uint8_t>(word));
  out.push_back(static_cast<std::uint8_t>(word >> 8));
}

}  // namespace

std::vector<std::uint8_t> rawSqueezeStream(const std::vector<SqueezeNode>& nodes,
                                           const std::vector<std::uint8_t>& codes) {
  std::vector<std::uint8_t> out;
  putWord(out, static_cast<std::uint16_t>(nodes.size()));
  for (const SqueezeNode& node : nodes) {
    // Leaves are negative, so the cast writes them in two's complement: the stop leaf, -257,
    // becomes FF FE.
    putWord(out, static_cast<std::uint16_t>(node.zero));
    putWord(out, static_cast<std::uint16_t>(node.one));
  }
  out.insert(out.end(), codes.begin(), codes.end());
  return out;
}

std::vector<std::uint8_t> squeezeStream(std::span<const std::uint8_t> data, bool stopCode) {
  std::vector<int> symbols = runLengthSymbols(data);
  std::array<std::size_t, kSymbols> counts{};
  for (int symbol : symbols) ++counts[static_cast<std::size_t>(symbol)];
  ++counts[kStop];  // always in the tree, so that it has two leaves or more

  // Huffman: trees as child values (a leaf or a node built so far), lightest
  // first; ties by the order they were made, so the result is repeatable.
  using Tree = std::pair<std::size_t, std::pair<int, std::int16_t>>;  // weight, (order, child value)
  std::priority_queue<Tree, std::vector<Tree>, std::greater<>> queue;
  int order = 0;
  for (int symbol = 0; symbol < kSymbols; ++symbol) {
    if (counts[static_cast<std::size_t>(symbol)] != 0) {
      // The queue compares weight, then order. Orders are unique, so the child value never decides
      // a tie.
      queue.push({counts[static_cast<std::size_t>(symbol)], {order++, squeezeLeaf(symbol)}});
    }
  }
  // Only empty data reaches this, with the stop code alone. A second, zero-weight stop leaf gives
  // the root two children, and the walk keeps the code of its one side, "1".
  if (queue.size() == 1) queue.push({0, {order++, squeezeLeaf(kStop)}});
  std::vector<SqueezeNode> built;  // in the order made: the root last
  while (queue.size() > 1) {
    const Tree a = queue.top();
    queue.pop();
    const Tree b = queue.top();
    queue.pop();
    // The lighter tree is popped first and becomes the zero branch.
    built.push_back({a.second.second, b.second.second});
    queue.push({a.first + b.first, {order++, static_cast<std::int16_t>(built.size() - 1)}});
  }
  // The root first: node i becomes node n - 1 - i.
  const auto n = static_cast<std::int16_t>(built.size());
  std::vector<SqueezeNode> nodes(built.rbegin(), built.rend());
  for (SqueezeNode& node : nodes) {
    // Children were always made before their parent. With three nodes, the root at 2 becomes 0 and
    // a child at 0 becomes 2.
    if (node.zero >= 0) node.zero = static_cast<std::int16_t>(n - 1 - node.zero);
    if (node.one >= 0) node.one = static_cast<std::int16_t>(n - 1 - node.one);
  }

  std::array<std::vector<bool>, kSymbols> codes;
  std::function<void(std::int16_t, std::vector<bool>&)> walk = [&](std::int16_t child, std::vector<bool>& path) {
    if (child < 0) {
      codes[static_cast<std::size_t>(-1 - child)] = path;
      return;
    }
    for (int side = 0; side < 2; ++side) {
      path.push_back(side == 1);
      walk(side == 0 ? nodes[static_cast<std::size_t>(child)].zero : nodes[static_cast<std::size_t>(child)].one, path);
      path.pop_back();
    }
  };
  std::vector<bool> path;
  walk(0, path);

  if (stopCode) symbols.push_back(kStop);
  std::vector<std::uint8_t> bytes;
  // Bits go into each byte from the lowest bit up. The last byte is padded with zero bits.
  int shift = 8;
  for (int symbol : symbols) {
    for (bool bit : codes[static_cast<std::size_t>(symbol)]) {
      if (shift == 8) {
        bytes.push_back(0);
        shift = 0;
      }
      if (bit) bytes.back() = static_cast<std::uint8_t>(bytes.back() | 1 << shift);
      ++shift;
    }
  }
  return rawSqueezeStream(nodes, bytes);
}

std::vector<std::uint8_t> squeezeFile(std::span<const std::uint8_t> data, const SqueezedFileFields& fields) {
  const std::vector<std::uint8_t> stream = squeezeStream(data);
  std::vector<std::uint8_t> out;
  out.reserve(5 + fields.name.size() + stream.size());
  // Written low byte first, this gives 76 FF.
  putWord(out, 0xFF76);
  std::uint16_t sum = 0;
  // The sum covers the raw data before the run-length pass and wraps at 65536.
  for (std::uint8_t byte : data) sum = static_cast<std::uint16_t>(sum + byte);
  putWord(out, fields.sum.value_or(sum));
  out.insert(out.end(), fields.name.begin(), fields.name.end());
  // An unterminated name ends the file after the name, with no stream.
  if (!fields.nameTerminated) return out;
  out.push_back(0);
  out.insert(out.end(), stream.begin(), stream.end());
  return out;
}

}  // namespace brackwater::testing
