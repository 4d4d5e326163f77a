#include "image/disk_bytes.h"

#include <cstring>

namespace brackwater {
namespace {

// The value of each disk byte under an encoding; bytes the encoding never
// writes carry a flag above the value's bits, so that one OR over a whole
// field tells whether any byte was foreign.
constexpr std::uint16_t kNotADataByte = 0x100;

// 6-and-2 values come shifted left two places, ready to become a data
// byte's top six bits; the chaining XOR works the same on shifted values.
// That leaves their two low bits free: a byte the encoding never writes
// has the lowest one set. The first such byte in a field sets it in the
// running value there, whatever came before, so one OR over all the
// running values tells whether any byte was foreign.
constexpr std::uint8_t kNotASixAndTwoByte = 0x01;
constexpr std::uint8_t kSixAndTwoFlags = 0x03;
constexpr std::array<std::uint8_t, 256> kSixAndTwoShiftedValues = [] {
  std::array<std::uint8_t, 256> values{};
  values.fill(kNotASixAndTwoByte);
  for (std::size_t value = 0; value < 64; ++value) {
    values[kSixAndTwoDiskBytes[value]] = static_cast<std::uint8_t>(value << 2);
  }
  return values;
}();

constexpr std::array<std::uint16_t, 256> kFiveAndThreeValues = [] {
  std::array<std::uint16_t, 256> values{};
  values.fill(kNotADataByte);
  for (std::size_t value = 0; value < 32; ++value)
    values[kFiveAndThreeDiskBytes[value]] = static_cast<std::uint16_t>(value);
  return values;
}();

constexpr std::size_t kAuxiliaryValues = 86;

SectorStatus checkEnd(const std::uint8_t* end, std::uint16_t foreign, std::uint16_t running,
                      std::uint16_t checksum) {
  if ((foreign | checksum) & kNotADataByte) return SectorStatus::BadDiskByte;
  if (running != checksum) return SectorStatus::DataChecksum;
  if (end[0] != 0xDE || end[1] != 0xAA) return SectorStatus::DataEpilogueMissing;
  return SectorStatus::Read;
}

}  // namespace

// Undoes `count` links of the 6-and-2 chain from `running` on, storing
// each running value; returns the last. Eight links a step: the chain
// itself cannot be cut shorter, but the loop's own bookkeeping can. Kept
// out of line so that the compiler, not knowing whether `to` overlaps
// `from`, stores each value as it comes rather than gathering eight into a
// word with a shift and an OR each.
template <std::size_t count>
[[gnu::noinline]] std::uint8_t undoChain(const std::uint8_t* from, std::uint8_t* to, std::uint8_t running) {
  const auto& values = kSixAndTwoShiftedValues;
  std::size_t k = 0;
  for (; k + 8 <= count; k += 8) {
    for (std::size_t link = 0; link < 8; ++link) {
      running ^= values[from[k + link]];
      to[k + link] = running;
    }
  }
  for (; k < count; ++k) {
    running ^= values[from[k]];
    to[k] = running;
  }
  return running;
}

// Eight low-bit pairs at once: from eight auxiliary values (kept shifted
// like the others), pair `shift` / 2 - 1 of each, its two bits swapped.
inline std::uint64_t lowBitPairs(const std::uint8_t* auxiliary, unsigned shift) {
  constexpr std::uint64_t kLowBits = 0x0101010101010101;
  std::uint64_t values;
  std::memcpy(&values, auxiliary, 8);
  values >>= shift;
  return (values & kLowBits) << 1 | ((values >> 1) & kLowBits);
}

// OR of `count` bytes (a multiple of eight), folded into one byte.
inline std::uint8_t orOfBytes(const std::uint8_t* bytes, std::size_t count) {
  std::uint64_t all = 0;
  for (std::size_t at = 0; at < count; at += 8) {
    std::uint64_t word;
    std::memcpy(&word, bytes + at, 8);
    all |= word;
  }
  all |= all >> 32;
  all |= all >> 16;
  all |= all >> 8;
  return static_cast<std::uint8_t>(all);
}

// The chain is undone a disk byte at a time, each running value stored as
// it comes (the auxiliary values, then the bytes' top six bits); the low
// bit pairs are then laid over the top bits eight bytes at a time.
SectorStatus decodeSixAndTwoField(const std::uint8_t* field, std::uint8_t* into) {
  const auto& values = kSixAndTwoShiftedValues;
  std::uint8_t running = 0;
  // Auxiliary value k carries the low bit pairs of bytes k, k + 86 and
  // k + 172; the 256 values after them are the bytes' top six bits. Both
  // arrays have room for whole words past their ends: the two auxiliary
  // values past the 86 are zero, so the words that reach into the next
  // group of 86 bytes add nothing there.
  std::uint8_t auxiliary[kAuxiliaryValues + 2];
  std::uint8_t bytes[256 + 8];
  running = undoChain<kAuxiliaryValues>(field, auxiliary, running);
  auxiliary[kAuxiliaryValues] = auxiliary[kAuxiliaryValues + 1] = 0;
  std::memset(bytes + 256, 0, 8);
  running = undoChain<256>(field + kAuxiliaryValues, bytes, running);
  const std::uint8_t checksum = values[field[kSixAndTwoFieldBytes - 1]];
  const std::uint8_t flags = (orOfBytes(auxiliary, sizeof auxiliary) | orOfBytes(bytes, 256) | checksum) &
                             kSixAndTwoFlags;
  for (std::size_t pair = 0; pair < 3; ++pair) {
    std::uint8_t* to = bytes + pair * kAuxiliaryValues;
    const unsigned shift = static_cast<unsigned>(2 + 2 * pair);
    for (std::size_t k = 0; k < kAuxiliaryValues; k += 8) {
      std::uint64_t word;
      std::memcpy(&word, to + k, 8);
      word |= lowBitPairs(auxiliary + k, shift);
      std::memcpy(to + k, &word, 8);
    }
  }
  std::memcpy(into, bytes, 256);
  if (flags != 0) return SectorStatus::BadDiskByte;
  return checkEnd(field + kSixAndTwoFieldBytes, 0, running, checksum);
}

SectorStatus decodeFiveAndThreeField(const std::uint8_t* field, std::uint8_t* into) {
  constexpr std::size_t kValueCount = kFiveAndThreeFieldBytes - 1;  // 410
  std::uint16_t foreign = 0;
  std::uint16_t running = 0;
  std::uint8_t values[kValueCount];
  auto undo = [&](std::uint8_t diskByte) {
    const std::uint16_t value = kFiveAndThreeValues[diskByte];
    foreign |= value;
    running ^= value;
    return static_cast<std::uint8_t>(running);
  };
  for (std::size_t i = 0; i < kValueCount; i += 2) {
    values[i] = undo(field[i]);
    values[i + 1] = undo(field[i + 1]);
  }
  const SectorStatus status =
      checkEnd(field + kFiveAndThreeFieldBytes, foreign, running, kFiveAndThreeValues[field[kValueCount]]);
  // A field whose epilogue alone is wrong still gives its bytes.
  if (status != SectorStatus::Read && status != SectorStatus::DataEpilogueMissing) return status;
  // The disk holds the 154 low-bit values last one first, then the 256 top
  // parts in order. Bytes 0-254 go in groups of five; group g uses entry
  // 50 - g of each 51-entry section. The low three bits of a group's first
  // three bytes sit whole in bits 4-2 of its three low-bit values; those of
  // the fourth and fifth are spread one bit each over bits 1 and 0.
  const std::uint8_t* top = values + 154;
  auto low = [&values](int index) { return values[153 - index]; };
  for (int group = 0; group < 51; ++group) {
    const int entry = 50 - group;
    const std::uint8_t first = low(entry), second = low(entry + 51), third = low(entry + 102);
    std::uint8_t* bytes = into + 5 * group;
    bytes[0] = static_cast<std::uint8_t>((top[entry] << 3) | ((first >> 2) & 7));
    bytes[1] = static_cast<std::uint8_t>((top[entry + 51] << 3) | ((second >> 2) & 7));
    bytes[2] = static_cast<std::uint8_t>((top[entry + 102] << 3) | ((third >> 2) & 7));
    bytes[3] = static_cast<std::uint8_t>((top[entry + 153] << 3) | (first & 2) << 1 | (second & 2) |
                                         (third & 2) >> 1);
    bytes[4] = static_cast<std::uint8_t>((top[entry + 204] << 3) | (first & 1) << 2 | (second & 1) << 1 |
                                         (third & 1));
  }
  into[255] = static_cast<std::uint8_t>((top[255] << 3) | (low(153) & 7));
  return status;
}

}  // namespace brackwater
