#include "compress/shrinkit_lzw.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>

#include "compress/crc16.h"

namespace brackwater {
namespace {

constexpr unsigned kClearCode = 0x100;
constexpr unsigned kFirstEntry = 0x101;
constexpr unsigned kLastEntry = 0xFFF;
constexpr std::size_t kLzw1Header = 4;  // CRC(2) volume(1) escape(1)
constexpr std::size_t kLzw2Header = 2;  // volume(1) escape(1)
constexpr unsigned kLzw2LengthMask = 0x1FFF;
constexpr unsigned kLzw2UsedBit = 0x8000;

unsigned little16(std::span<const std::uint8_t> bytes, std::size_t at) {
  return bytes[at] | static_cast<unsigned>(bytes[at + 1]) << 8;
}

// Codes packed least significant bit first, from a byte boundary.
class BitReader {
 public:
  BitReader(std::span<const std::uint8_t> bytes, std::size_t start) : bytes_(bytes), byte_(start) {}

  bool read(unsigned width, unsigned& code) {
    if (!peek(width, code)) return false;
    const std::size_t bit = bit_ + width;
    byte_ += bit >> 3;
    bit_ = static_cast<unsigned>(bit & 7);
    return true;
  }

  bool peek(unsigned width, unsigned& code) const {
    if (bytes_.size() >= 4 && byte_ <= bytes_.size() - 4) {
      // Away from the end, one load holds the whole code (at most 7 + 12 bits).
      const std::uint8_t* at = bytes_.data() + byte_;
      const std::uint32_t window = at[0] | static_cast<std::uint32_t>(at[1]) << 8 | static_cast<std::uint32_t>(at[2]) << 16;
      code = (window >> bit_) & ((1u << width) - 1);
      return true;
    }
    const std::size_t available = (bytes_.size() - std::min(byte_, bytes_.size())) * 8;
    if (available < bit_ + width) return false;
    std::uint32_t window = 0;
    const std::size_t needed = (bit_ + width + 7) / 8;
    for (std::size_t i = 0; i < needed; ++i) window |= static_cast<std::uint32_t>(bytes_[byte_ + i]) << (8 * i);
    code = (window >> bit_) & ((1u << width) - 1);
    return true;
  }

  // The first byte after the codes read: a chunk's unused high bits are padding.
  std::size_t end() const { return byte_ + (bit_ != 0 ? 1 : 0); }

  // For a loop that reads codes itself and hands the position back.
  std::span<const std::uint8_t> bytes() const { return bytes_; }
  std::size_t byte() const { return byte_; }
  unsigned bit() const { return bit_; }
  void moveTo(std::size_t byte, unsigned bit) {
    byte_ = byte;
    bit_ = bit;
  }

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t byte_;
  unsigned bit_ = 0;
};

unsigned codeWidth(unsigned nextEntry) {
  if (nextEntry + 1 < 0x200) return 9;
  if (nextEntry + 1 < 0x400) return 10;
  if (nextEntry + 1 < 0x800) return 11;
  return 12;
}

// The string table and what the decoder carries from code to code (and,
// for LZW/2, from chunk to chunk).
class LzwDecoder {
 public:
  LzwDecoder() {
    for (unsigned byte = 0; byte < 256; ++byte) {
      suffix_[byte] = static_cast<std::uint8_t>(byte);
      first_[byte] = static_cast<std::uint8_t>(byte);
      length_[byte] = 1;
    }
  }

  void startFresh() {
    next_ = kFirstEntry;
    fresh_ = true;
  }

  // Decodes codes until exactly `want` bytes are in `out`. The state lives
  // in locals for the loop: stores through `out` may alias anything, and
  // would otherwise make every member be read again after each byte.
  template <bool kClearCodes>
  bool decode(BitReader& reader, std::uint8_t* out, std::size_t want, std::string& problem) {
    const std::uint8_t* const data = reader.bytes().data();
    const std::size_t size = reader.bytes().size();
    std::size_t byte = reader.byte();
    unsigned bit = reader.bit();
    unsigned next = next_;
    unsigned previous = previous_;
    bool fresh = fresh_;
    std::uint16_t* const prefix = prefix_.data();
    std::uint8_t* const suffix = suffix_.data();
    std::uint8_t* const first = first_.data();
    std::uint16_t* const length = length_.data();
    std::size_t produced = 0;
    // The width changes only when `next` reaches a power of two less one,
    // or goes back to the first entry.
    unsigned width = 0;
    unsigned widthEnds = 0;
    unsigned mask = 0;
    const auto widthFor = [&] {
      width = codeWidth(next);
      widthEnds = width == 12 ? kLastEntry + 2 : (1u << width) - 1;
      mask = (1u << width) - 1;
    };
    widthFor();
    while (produced < want) {
      std::uint32_t window = 0;
      if (byte + 3 <= size) {
        // Away from the end, three bytes hold the whole code (at most 7 + 12 bits).
        window = data[byte] | static_cast<std::uint32_t>(data[byte + 1]) << 8 |
                 static_cast<std::uint32_t>(data[byte + 2]) << 16;
      } else {
        const std::size_t available = (size - std::min(byte, size)) * 8;
        if (available < bit + width) {
          problem = "the input ends inside a code";
          return false;
        }
        for (std::size_t i = 0; byte + i < size && i < 3; ++i) window |= static_cast<std::uint32_t>(data[byte + i]) << (8 * i);
      }
      const unsigned code = (window >> bit) & mask;
      bit += width;
      byte += bit >> 3;
      bit &= 7;
      if (kClearCodes && code == kClearCode) {
        next = kFirstEntry;
        fresh = true;
        widthFor();
        continue;
      }
      if (fresh) {
        if (code > 0xFF) {
          problem = "a fresh table starts with a code that is not a byte";
          return false;
        }
        out[produced++] = static_cast<std::uint8_t>(code);
        previous = code;
        fresh = false;
        continue;
      }
      if (code > next || code == kClearCode) {
        problem = "a code names no entry of the table";
        return false;
      }
      if (next > kLastEntry) {
        problem = "the string table overflows";
        return false;
      }
      // The new entry's first byte is the previous string's; set first, it
      // is also the last byte when the code names the entry being made.
      first[next] = first[previous];
      prefix[next] = static_cast<std::uint16_t>(previous);
      suffix[next] = first[code];
      length[next] = static_cast<std::uint16_t>(length[previous] + 1);
      if (++next >= widthEnds) widthFor();
      const std::size_t stringSize = length[code];
      if (stringSize > want - produced) {
        problem = "a code's string runs past its chunk";
        return false;
      }
      std::uint8_t* at = out + produced + stringSize - 1;
      unsigned walk = code;
      while (walk > 0xFF) {
        *at-- = suffix[walk];
        walk = prefix[walk];
      }
      *at = static_cast<std::uint8_t>(walk);
      produced += stringSize;
      previous = code;
    }
    reader.moveTo(byte, bit);
    next_ = next;
    previous_ = previous;
    fresh_ = fresh;
    return true;
  }

  unsigned nextEntry() const { return next_; }
  bool fresh() const { return fresh_; }

 private:
  std::array<std::uint16_t, kLastEntry + 2> prefix_{};
  std::array<std::uint8_t, kLastEntry + 2> suffix_{};
  std::array<std::uint8_t, kLastEntry + 2> first_{};
  std::array<std::uint16_t, kLastEntry + 2> length_{};
  unsigned next_ = kFirstEntry;
  unsigned previous_ = 0;
  bool fresh_ = true;
};

// Undoes a chunk's run-length pass: escape, byte, count - 1 stands for a
// run. The result must fill the chunk exactly, from every input byte.
bool expandRuns(const std::uint8_t* in, std::size_t size, std::uint8_t escape, std::uint8_t* out,
                std::string& problem) {
  std::size_t produced = 0;
  for (std::size_t i = 0; i < size;) {
    if (in[i] != escape) {
      // Bytes up to the next escape stand for themselves: copy them at once.
      const void* found = std::memchr(in + i, escape, size - i);
      const std::size_t literals = (found != nullptr ? static_cast<const std::uint8_t*>(found) - in : size) - i;
      if (literals > kShrinkItChunk - produced) {
        problem = "a chunk's runs make more than 4,096 bytes";
        return false;
      }
      std::memcpy(out + produced, in + i, literals);
      produced += literals;
      i += literals;
      continue;
    }
    if (size - i < 3) {
      problem = "a run is cut short at the end of its chunk";
      return false;
    }
    const std::size_t count = static_cast<std::size_t>(in[i + 2]) + 1;
    if (count > kShrinkItChunk - produced) {
      problem = "a chunk's runs make more than 4,096 bytes";
      return false;
    }
    std::memset(out + produced, in[i + 1], count);
    produced += count;
    i += 3;
  }
  if (produced != kShrinkItChunk) {
    problem = "a chunk's runs make fewer than 4,096 bytes";
    return false;
  }
  return true;
}

// The pieces both formats share: a chunk's bytes after LZW and, for the
// last chunk when the thread ends inside it, its 4,096 bytes of output.
// Every other chunk is expanded straight into the thread's output.
struct ChunkBuffers {
  std::array<std::uint8_t, kShrinkItChunk> afterLzw{};
  std::array<std::uint8_t, kShrinkItChunk> lastChunk{};
};

// Where the chunk starting at `produced` is expanded: in place when all of
// it is due, in the spare buffer when the thread ends inside it.
std::uint8_t* chunkOutput(std::vector<std::uint8_t>& out, std::size_t produced, ChunkBuffers& buffers) {
  return out.size() - produced >= kShrinkItChunk ? out.data() + produced : buffers.lastChunk.data();
}

// Turns a chunk's bytes after LZW into its 4,096 bytes at `output`.
bool finishChunk(const std::uint8_t* afterLzw, std::size_t afterLzwLength, std::uint8_t escape, std::uint8_t* output,
                 std::string& problem) {
  if (afterLzwLength == kShrinkItChunk) {
    if (afterLzw != output) std::memcpy(output, afterLzw, kShrinkItChunk);
    return true;
  }
  return expandRuns(afterLzw, afterLzwLength, escape, output, problem);
}

// Counts the chunk at `produced` as output, copying it from the spare
// buffer when the thread ends inside it; returns the new count.
std::size_t placeChunk(std::vector<std::uint8_t>& out, std::size_t produced, const std::uint8_t* output) {
  const std::size_t take = std::min(kShrinkItChunk, out.size() - produced);
  if (output != out.data() + produced) std::memcpy(out.data() + produced, output, take);
  return produced + take;
}

}  // namespace

Expansion expandLzw1(std::span<const std::uint8_t> thread, std::size_t length) {
  Expansion result;
  if (length == 0) {
    result.outcome = Expansion::Outcome::Expanded;
    return result;
  }
  if (thread.size() < kLzw1Header) return expansionDamaged("the LZW/1 header is cut short");
  const unsigned storedCrc = little16(thread, 0);
  const std::uint8_t escape = thread[3];
  auto decoder = std::make_unique<LzwDecoder>();
  auto buffers = std::make_unique<ChunkBuffers>();
  result.bytes.resize(length);
  std::uint16_t crc = 0;
  std::size_t at = kLzw1Header;
  std::size_t produced = 0;
  std::string problem;
  while (produced < length) {
    if (thread.size() - at < 3) return expansionDamaged("the input ends before a chunk header");
    const std::size_t afterRle = little16(thread, at);
    const std::uint8_t lzwUsed = thread[at + 2];
    at += 3;
    if (afterRle == 0 || afterRle > kShrinkItChunk) return expansionDamaged("a chunk's length is out of range");
    if (lzwUsed > 1) return expansionDamaged("a chunk's LZW flag is neither 0 nor 1");
    std::uint8_t* const output = chunkOutput(result.bytes, produced, *buffers);
    const std::uint8_t* afterLzw = nullptr;
    if (lzwUsed == 1) {
      decoder->startFresh();
      BitReader reader(thread, at);
      // Without the run-length pass the codes make the chunk's output itself.
      std::uint8_t* const target = afterRle == kShrinkItChunk ? output : buffers->afterLzw.data();
      if (!decoder->decode<false>(reader, target, afterRle, problem)) return expansionDamaged(problem);
      at = reader.end();
      afterLzw = target;
    } else {
      if (thread.size() - at < afterRle) return expansionDamaged("the input ends inside a stored chunk");
      afterLzw = thread.data() + at;
      at += afterRle;
    }
    if (!finishChunk(afterLzw, afterRle, escape, output, problem)) return expansionDamaged(problem);
    crc = crc16Xmodem(std::span<const std::uint8_t>(output, kShrinkItChunk), crc);
    produced = placeChunk(result.bytes, produced, output);
  }
  result.outcome = crc == storedCrc ? Expansion::Outcome::Expanded : Expansion::Outcome::ChecksumWrong;
  if (crc != storedCrc) result.problem = "the LZW/1 CRC does not match";
  return result;
}

Expansion expandLzw2(std::span<const std::uint8_t> thread, std::size_t length) {
  Expansion result;
  if (length == 0) {
    result.outcome = Expansion::Outcome::Expanded;
    return result;
  }
  if (thread.size() < kLzw2Header) return expansionDamaged("the LZW/2 header is cut short");
  const std::uint8_t escape = thread[1];
  auto decoder = std::make_unique<LzwDecoder>();
  auto buffers = std::make_unique<ChunkBuffers>();
  result.bytes.resize(length);
  std::size_t at = kLzw2Header;
  std::size_t produced = 0;
  std::string problem;
  while (produced < length) {
    if (thread.size() - at < 2) return expansionDamaged("the input ends before a chunk header");
    const std::size_t chunkStart = at;
    const unsigned word = little16(thread, at);
    const std::size_t afterRle = word & kLzw2LengthMask;
    at += 2;
    if (afterRle == 0 || afterRle > kShrinkItChunk) return expansionDamaged("a chunk's length is out of range");
    std::uint8_t* const output = chunkOutput(result.bytes, produced, *buffers);
    const std::uint8_t* afterLzw = nullptr;
    if ((word & kLzw2UsedBit) != 0) {
      if (thread.size() - at < 2) return expansionDamaged("the input ends before a chunk header");
      // The chunk's stored length: some writers stored it big-endian, so it
      // only confirms a clear code after the last one that made output.
      const std::size_t statedEnd = chunkStart + little16(thread, at);
      at += 2;
      BitReader reader(thread, at);
      // Without the run-length pass the codes make the chunk's output itself.
      std::uint8_t* const target = afterRle == kShrinkItChunk ? output : buffers->afterLzw.data();
      if (!decoder->decode<true>(reader, target, afterRle, problem)) return expansionDamaged(problem);
      unsigned code = 0;
      if (!decoder->fresh() && statedEnd > reader.end() && statedEnd - reader.end() <= 2 &&
          statedEnd <= thread.size() && reader.peek(codeWidth(decoder->nextEntry()), code) && code == kClearCode) {
        reader.read(codeWidth(decoder->nextEntry()), code);
        decoder->startFresh();
      }
      at = reader.end();
      afterLzw = target;
    } else {
      if (thread.size() - at < afterRle) return expansionDamaged("the input ends inside a stored chunk");
      afterLzw = thread.data() + at;
      at += afterRle;
      decoder->startFresh();
    }
    if (!finishChunk(afterLzw, afterRle, escape, output, problem)) return expansionDamaged(problem);
    produced = placeChunk(result.bytes, produced, output);
  }
  result.outcome = Expansion::Outcome::Expanded;
  return result;
}

}  // namespace brackwater
