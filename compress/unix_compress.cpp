/*
 * Expands a .Z stream into exactly `length` bytes. It checks the 3-byte header, then builds an LZW
 * table in four parallel arrays. Codes come from CodeReader, which keeps a bit position so that
 * group padding can be skipped by arithmetic alone. Each code's string is written straight into
 * the preallocated output by following prefix links back from its last byte, so no stack is
 * needed. The loop stops once `length` bytes are out, and every way the input falls short returns
 * damage.
 */
#include "compress/unix_compress.h"

#include <algorithm>
#include <memory>

namespace brackwater {
namespace {

constexpr std::uint8_t kMagic0 = 0x1F;
constexpr std::uint8_t kMagic1 = 0x9D;
constexpr std::size_t kHeaderSize = 3;
constexpr std::uint8_t kWidthMask = 0x1F;
constexpr std::uint8_t kBlockModeBit = 0x80;
constexpr unsigned kWidest = 16;
constexpr unsigned kClearCode = 256;
constexpr unsigned kCodesPerGroup = 8;

// Codes least significant bit first, counted in bits from the first code.
class CodeReader {
 public:
  // bits_ is the total count of bits the codes span.
  explicit CodeReader(std::span<const std::uint8_t> codes) : codes_(codes), bits_(codes.size() * 8) {}

  bool read(unsigned width, unsigned& code) {
    // min keeps the subtraction from wrapping once skip has moved at_ past the end; in that case
    // no bits remain.
    if (bits_ - std::min(at_, bits_) < width) return false;
    const std::size_t byte = at_ >> 3;
    const unsigned shift = static_cast<unsigned>(at_ & 7);
    std::uint32_t window = codes_[byte];
    // A code of up to 16 bits starting inside a byte spans at most 3 bytes.
    if (byte + 1 < codes_.size()) window |= static_cast<std::uint32_t>(codes_[byte + 1]) << 8;
    if (byte + 2 < codes_.size()) window |= static_cast<std::uint32_t>(codes_[byte + 2]) << 16;
    // Example: at_ 13, width 9 gives byte 1 and shift 5, and the code is window bits 5 to 13,
    // which come from bytes 1 and 2. A shift of at most 7 plus a width of at most 16 fits in the
    // 24 bits loaded.
    code = (window >> shift) & ((1u << width) - 1);
    at_ += width;
    return true;
  }

  // Passes over `codes` unused codes of `width` bits: a group's padding.
  void skip(unsigned codes, unsigned width) { at_ += static_cast<std::size_t>(codes) * width; }

 private:
  std::span<const std::uint8_t> codes_;
  std::size_t bits_;
  std::size_t at_ = 0;
};

}  // namespace

Expansion expandUnixCompress(std::span<const std::uint8_t> stream, std::size_t length, unsigned widestAllowed) {
  Expansion result;
  // An empty thread expands to nothing without the header being looked at, so even empty input
  // succeeds.
  if (length == 0) {
    result.outcome = Expansion::Outcome::Expanded;
    return result;
  }
  if (stream.size() < kHeaderSize) return expansionDamaged("the compress header is cut short");
  if (stream[0] != kMagic0 || stream[1] != kMagic1) return expansionDamaged("the stream does not start 1F 9D");
  const unsigned widest = stream[2] & kWidthMask;
  const bool blockMode = (stream[2] & kBlockModeBit) != 0;
  // The widest code must lie between 9 and 16 and within the thread format's limit; a width of 12
  // gives a table of 4096 entries.
  if (widest < kUnixCompressNarrowest || widest > kWidest || widest > widestAllowed) {
    return expansionDamaged("the stream's widest code is out of range for its format");
  }
  const unsigned tableSize = 1u << widest;
  // In block mode, 256 is the clear code, so new entries start at 257.
  const unsigned firstEntry = blockMode ? kClearCode + 1 : kClearCode;

  // The table: each entry's code before its last byte, that byte, its
  // string's first byte and length. Strings are written backwards into
  // place, straight into the output.
  auto prefix = std::make_unique<std::uint16_t[]>(tableSize);
  auto suffix = std::make_unique<std::uint8_t[]>(tableSize);
  auto first = std::make_unique<std::uint8_t[]>(tableSize);
  auto stringLength = std::make_unique<std::uint16_t[]>(tableSize);
  // Only the 256 byte entries need values up front; every higher entry is written before any code
  // may name it, because codes above next are rejected.
  for (unsigned byte = 0; byte < 256; ++byte) {
    suffix[byte] = static_cast<std::uint8_t>(byte);
    first[byte] = static_cast<std::uint8_t>(byte);
    stringLength[byte] = 1;
  }

  result.bytes.resize(length);
  std::uint8_t* const out = result.bytes.data();
  CodeReader reader(stream.subspan(kHeaderSize));
  unsigned width = kUnixCompressNarrowest;
  unsigned inGroup = 0;  // codes read in the current group of eight
  unsigned next = firstEntry;
  unsigned previous = 0;
  bool fresh = true;  // the next code is a byte and makes no entry
  std::size_t produced = 0;
  while (produced < length) {
    // Widen before reading once next no longer fits: at width 9, next 512 exceeds 511, so codes
    // become 10 bits. The rest of the current group of eight is padding at the old width and is
    // skipped first.
    if (width < widest && next > (1u << width) - 1) {
      if (inGroup != 0) reader.skip(kCodesPerGroup - inGroup, width);
      inGroup = 0;
      ++width;
    }
    unsigned code = 0;
    if (!reader.read(width, code)) return expansionDamaged("the input ends before the thread's length");
    inGroup = (inGroup + 1) % kCodesPerGroup;
    // A clear code resets the width and the next free entry. The following code must be a plain
    // byte, and, like widening, the clear code ends its group.
    if (blockMode && code == kClearCode) {
      if (inGroup != 0) reader.skip(kCodesPerGroup - inGroup, width);
      inGroup = 0;
      width = kUnixCompressNarrowest;
      next = firstEntry;
      fresh = true;
      continue;
    }
    if (fresh) {
      if (code > 0xFF) return expansionDamaged("a fresh table starts with a code that is not a byte");
      out[produced++] = static_cast<std::uint8_t>(code);
      previous = code;
      fresh = false;
      continue;
    }
    // code == next is the case where a string is the previous one plus its own first byte; it is
    // allowed only while next is a free slot. Once next reaches tableSize, no entries are added
    // and codes must be below tableSize.
    if (code > next || (code == next && next >= tableSize)) {
      return expansionDamaged("a code names no entry of the table");
    }
    if (next < tableSize) {
      prefix[next] = static_cast<std::uint16_t>(previous);
      // When code == next, the entry is the one being made, so its last byte is the previous
      // string's first byte: previous "AB" gives "ABA".
      suffix[next] = code == next ? first[previous] : first[code];
      first[next] = first[previous];
      stringLength[next] = static_cast<std::uint16_t>(stringLength[previous] + 1);
      ++next;
    }
    const std::size_t size = stringLength[code];
    // Written as length - produced so the comparison cannot overflow.
    if (size > length - produced) return expansionDamaged("a code's string runs past the thread's length");
    // The string is filled from its last byte back to its first, so following prefix links needs
    // no stack.
    std::uint8_t* at = out + produced + size - 1;
    unsigned walk = code;
    while (walk > 0xFF) {
      *at-- = suffix[walk];
      walk = prefix[walk];
    }
    *at = static_cast<std::uint8_t>(walk);
    produced += size;
    previous = code;
  }
  result.outcome = Expansion::Outcome::Expanded;
  return result;
}

}  // namespace brackwater
