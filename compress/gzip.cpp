/*
 * Inflates gzip data, including several members one after another, into a buffer capped at a
 * caller's limit. InflateStream owns the zlib stream and ends it on every return path. inflateGzip
 * sizes its first buffer from the last member's trailer, grows it as zlib fills it, and returns
 * Inflated, TooLarge or Damaged. hasGzipSignature checks only the two leading magic bytes.
 */
#include "compress/gzip.h"

#include <zlib.h>

#include <algorithm>
#include <climits>

namespace brackwater {
namespace {

constexpr std::uint8_t kGzipFirst = 0x1F;
constexpr std::uint8_t kGzipSecond = 0x8B;
// Adding 16 to the window bits makes zlib accept only a gzip wrapper and check its trailer.
constexpr int kGzipOnlyWindow = 16 + MAX_WBITS;
// The first buffer size when there is no trailer to guess from, and the smallest step of growth.
constexpr std::size_t kGrowth = 256u << 10;

// Owns a zlib inflate stream.
class InflateStream {
 public:
  InflateStream() { ready_ = inflateInit2(&stream_, kGzipOnlyWindow) == Z_OK; }
  ~InflateStream() {
    if (ready_) inflateEnd(&stream_);
  }
  InflateStream(const InflateStream&) = delete;
  InflateStream& operator=(const InflateStream&) = delete;

  bool ready() const { return ready_; }
  z_stream& stream() { return stream_; }

 private:
  z_stream stream_{};
  bool ready_ = false;
};

// Asked after a member ends: bytes that do not start another member are left unread and ignored.
bool startsMember(const z_stream& stream) {
  return stream.avail_in >= 2 && stream.next_in[0] == kGzipFirst && stream.next_in[1] == kGzipSecond;
}

Inflation damaged(std::string problem) {
  Inflation result;
  result.outcome = Inflation::Outcome::Damaged;
  result.problem = std::move(problem);
  return result;
}

}  // namespace

bool hasGzipSignature(std::span<const std::uint8_t> bytes) {
  return bytes.size() >= 2 && bytes[0] == kGzipFirst && bytes[1] == kGzipSecond;
}

Inflation inflateGzip(std::span<const std::uint8_t> compressed, std::size_t limit) {
  // avail_in is a uInt, so larger input cannot be handed to zlib in one piece.
  if (compressed.size() > UINT_MAX) return damaged("the compressed data are larger than zlib takes at once");
  InflateStream inflater;
  if (!inflater.ready()) return damaged("zlib could not start");
  z_stream& stream = inflater.stream();
  stream.next_in = const_cast<Bytef*>(compressed.data());
  stream.avail_in = static_cast<uInt>(compressed.size());

  // The last member's trailer gives its size modulo 4 GiB: a good first
  // guess at the room needed, never trusted beyond the limit.
  std::size_t guess = kGrowth;
  // 18 bytes is a 10-byte header plus the 8-byte trailer, the smallest whole member.
  if (compressed.size() >= 18) {
    const std::uint8_t* tail = compressed.data() + compressed.size() - 4;
    guess = std::max<std::size_t>(
        1, tail[0] | tail[1] << 8 | tail[2] << 16 | static_cast<std::size_t>(tail[3]) << 24);
  }
  // The byte past the limit lets oversized output show up as produced > limit instead of a buffer
  // that merely filled.
  std::vector<std::uint8_t> out(std::min(guess, limit) + 1);
  std::size_t produced = 0;
  for (;;) {
    stream.next_out = out.data() + produced;
    stream.avail_out = static_cast<uInt>(out.size() - produced);
    const int result = inflate(&stream, Z_NO_FLUSH);
    produced = out.size() - stream.avail_out;
    if (produced > limit) {
      Inflation tooLarge;
      tooLarge.outcome = Inflation::Outcome::TooLarge;
      return tooLarge;
    }
    if (result == Z_STREAM_END) {
      if (!startsMember(stream)) break;
      if (inflateReset(&stream) != Z_OK) return damaged("zlib could not start the next member");
      continue;
    }
    if (result == Z_OK || result == Z_BUF_ERROR) {
      if (stream.avail_out == 0) {
        // A full 1,001-byte buffer grows by 256 KiB to 263,145 bytes; larger ones grow by half
        // their size, never past limit + 1.
        out.resize(std::min(out.size() + std::max(kGrowth, out.size() / 2), limit + 1));
        continue;
      }
      // Output room is left but zlib stopped, so either the input ran out early or zlib stalled.
      if (stream.avail_in == 0) return damaged("the compressed data end before the stream does");
      return damaged("zlib made no progress");
    }
    return damaged(stream.msg != nullptr ? stream.msg : "zlib reports an error");
  }
  out.resize(produced);
  Inflation inflated;
  inflated.outcome = Inflation::Outcome::Inflated;
  inflated.bytes = std::move(out);
  return inflated;
}

}  // namespace brackwater
