/*
 * Expands SQueeze data. expand() checks the node count and node table, then for each symbol walks
 * the tree from node 0 with bits from BitReader and passes the symbol to RunExpander, which undoes
 * the 0x90 runs straight into the caller's vector. RunExpander's `want` and `limit` decide when
 * output stops: reaching `want` is success, passing `limit` is TooLarge. unsqueezeStream expands a
 * bare stream to the asked length; unsqueezeFile first reads the 76 FF header, the stored sum and
 * the NUL-terminated name, expands to the stop code and then compares sums.
 */
#include "compress/squeeze.h"

#include <array>

namespace brackwater {
namespace {

// A following 0 writes 0x90 itself; any other byte is a run count.
constexpr std::uint8_t kRunMark = 0x90;
// One past the byte values, so a leaf can name it; reading it ends the stream.
constexpr int kStopSymbol = 256;
// The node array has this many entries, and every child index is checked against `count`, which is
// at most this.
constexpr std::size_t kMostNodes = 256;
constexpr std::uint8_t kFileMagic0 = 0x76;
constexpr std::uint8_t kFileMagic1 = 0xFF;

// Reads the codes one bit at a time, least significant bit of each byte first.
class BitReader {
 public:
  explicit BitReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  // -1 when the input has run out.
  int next() {
    if (at_ >= bytes_.size()) return -1;
    const int bit = (bytes_[at_] >> shift_) & 1;
    if (++shift_ == 8) {
      shift_ = 0;
      ++at_;
    }
    return bit;
  }

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t at_ = 0;
  int shift_ = 0;
};

// Collects the run-length pass's output up to the wanted length or the cap.
class RunExpander {
 public:
  // Appends straight into the caller's vector, so whatever was written stays there when expansion
  // stops early.
  RunExpander(std::vector<std::uint8_t>& out, std::size_t want, std::size_t limit)
      : out_(out), want_(want), limit_(limit) {}

  bool full() const { return out_.size() >= want_; }

  // Takes one decoded symbol (0-255); false with `outcome` set to stop.
  bool take(int symbol, SqueezeOutcome& outcome) {
    if (!runPending_) {
      if (symbol == kRunMark) {
        runPending_ = true;
        return true;
      }
      last_ = static_cast<std::uint8_t>(symbol);
      haveLast_ = true;
      return put(last_, 1, outcome);
    }
    runPending_ = false;
    // 0x90 then 0 is a literal 0x90, and it becomes the byte that a later run repeats.
    if (symbol == 0) {
      last_ = kRunMark;
      haveLast_ = true;
      return put(kRunMark, 1, outcome);
    }
    if (!haveLast_) {
      outcome = SqueezeOutcome::RunWithoutByte;
      return false;
    }
    // The byte before the mark is already out, so a count of 4 adds three more and a count of 1
    // adds none; last_ is unchanged, so back-to-back runs repeat the same byte.
    return put(last_, static_cast<std::size_t>(symbol) - 1, outcome);
  }

 private:
  bool put(std::uint8_t byte, std::size_t count, SqueezeOutcome& outcome) {
    for (std::size_t i = 0; i < count; ++i) {
      // Reaching `want` is checked before the cap, so when the two coincide the result is success.
      if (full()) {
        outcome = SqueezeOutcome::Expanded;
        return false;
      }
      if (out_.size() >= limit_) {
        outcome = SqueezeOutcome::TooLarge;
        return false;
      }
      out_.push_back(byte);
    }
    return true;
  }

  std::vector<std::uint8_t>& out_;
  std::size_t want_;
  std::size_t limit_;
  std::uint8_t last_ = 0;
  bool haveLast_ = false;
  bool runPending_ = false;
};

std::uint16_t littleWord(std::span<const std::uint8_t> bytes, std::size_t at) {
  return static_cast<std::uint16_t>(bytes[at] | bytes[at + 1] << 8);
}

SqueezeOutcome expand(std::span<const std::uint8_t> stream, std::size_t want, std::size_t limit,
                      std::vector<std::uint8_t>& out) {
  // Nothing wanted is success before the stream is even looked at.
  if (want == 0) return SqueezeOutcome::Expanded;
  if (stream.size() < 2) return SqueezeOutcome::InputEnded;
  const std::size_t count = littleWord(stream, 0);
  if (count > kMostNodes) return SqueezeOutcome::TreeDamaged;
  if (count == 0) return want == kToStopCode ? SqueezeOutcome::Expanded : SqueezeOutcome::InputEnded;
  // The count word plus two 16-bit children per node: up to 1,026 bytes for 256 nodes.
  if (stream.size() < 2 + 4 * count) return SqueezeOutcome::InputEnded;

  std::array<std::array<std::int16_t, 2>, kMostNodes> nodes{};
  for (std::size_t node = 0; node < count; ++node) {
    for (std::size_t side = 0; side < 2; ++side) {
      // Read as signed: zero or more names a node, below zero a leaf for symbol -(child+1), so -1
      // is byte 0 and -257 is the stop symbol.
      const auto child = static_cast<std::int16_t>(littleWord(stream, 2 + 4 * node + 2 * side));
      if (child >= 0 ? static_cast<std::size_t>(child) >= count : -(child + 1) > kStopSymbol) {
        return SqueezeOutcome::TreeDamaged;
      }
      nodes[node][side] = child;
    }
  }

  BitReader bits(stream.subspan(2 + 4 * count));
  RunExpander runs(out, want, limit);
  SqueezeOutcome outcome = SqueezeOutcome::Expanded;
  for (;;) {
    if (runs.full()) return SqueezeOutcome::Expanded;
    std::int16_t child = 0;
    int node = 0;
    // Each symbol walks from node 0, and every step spends a bit, so nodes that point back to each
    // other end with InputEnded instead of looping forever.
    do {
      const int bit = bits.next();
      if (bit < 0) return SqueezeOutcome::InputEnded;
      child = nodes[static_cast<std::size_t>(node)][static_cast<std::size_t>(bit)];
      node = child;
    } while (child >= 0);
    const int symbol = -(child + 1);
    // With a length asked, the full() check above would already have returned, so a stop code here
    // means the stream ended short of it.
    if (symbol == kStopSymbol) return want == kToStopCode ? SqueezeOutcome::Expanded : SqueezeOutcome::InputEnded;
    if (!runs.take(symbol, outcome)) return outcome;
  }
}

}  // namespace

Unsqueezing unsqueezeStream(std::span<const std::uint8_t> stream, std::size_t length, std::size_t limit) {
  Unsqueezing result;
  result.outcome = expand(stream, length, limit, result.bytes);
  return result;
}

bool hasSqueezedFileHeader(std::span<const std::uint8_t> bytes) {
  return bytes.size() >= 2 && bytes[0] == kFileMagic0 && bytes[1] == kFileMagic1;
}

std::uint16_t squeezeSum(std::span<const std::uint8_t> bytes) {
  std::uint16_t sum = 0;
  for (std::uint8_t byte : bytes) sum = static_cast<std::uint16_t>(sum + byte);
  return sum;
}

Unsqueezing unsqueezeFile(std::span<const std::uint8_t> file, std::size_t limit) {
  Unsqueezing result;
  if (!hasSqueezedFileHeader(file) || file.size() < 4) {
    result.outcome = SqueezeOutcome::NoFileHeader;
    return result;
  }
  result.storedSum = littleWord(file, 2);
  std::size_t at = 4;
  while (at < file.size() && file[at] != 0) ++at;
  if (at >= file.size()) {
    result.outcome = SqueezeOutcome::NameUnterminated;
    return result;
  }
  result.name.assign(file.begin() + 4, file.begin() + static_cast<std::ptrdiff_t>(at));
  result.outcome = expand(file.subspan(at + 1), kToStopCode, limit, result.bytes);
  // Summed even on failure, over the bytes that were expanded; only a success is turned into
  // ChecksumWrong.
  result.computedSum = squeezeSum(result.bytes);
  if (result.ok() && result.computedSum != result.storedSum) result.outcome = SqueezeOutcome::ChecksumWrong;
  return result;
}

}  // namespace brackwater
