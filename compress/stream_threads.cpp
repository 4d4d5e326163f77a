/*
 * Expands a whole zlib or bzip2 stream into exactly `length` bytes in one pass. Each expander
 * wraps the library stream in a small owner that runs init and end, points it at all the input and
 * at an output buffer one byte longer than `length`, and runs the decoder. It then hands
 * `finished` the byte count produced and whether the stream reached its end. `finished` turns
 * these into either damage or a result trimmed to `length`. The spare byte is what tells a stream
 * that holds exactly `length` bytes from one that holds more.
 */
#include "compress/stream_threads.h"

#include <bzlib.h>
#include <zlib.h>

#include <climits>

namespace brackwater {
namespace {

// Owns a zlib inflate stream that expects the zlib header.
class ZlibInflater {
 public:
  // If init fails, ready_ stays false, so the destructor never calls inflateEnd on a stream that
  // was never set up.
  ZlibInflater() { ready_ = inflateInit(&stream_) == Z_OK; }
  ~ZlibInflater() {
    if (ready_) inflateEnd(&stream_);
  }
  // Copying is deleted because two owners would both end the same library state.
  ZlibInflater(const ZlibInflater&) = delete;
  ZlibInflater& operator=(const ZlibInflater&) = delete;
  bool ready() const { return ready_; }
  z_stream& stream() { return stream_; }

 private:
  // Value-initialised so zalloc, zfree and opaque are null, which makes inflateInit use zlib's
  // default allocator.
  z_stream stream_{};
  bool ready_ = false;
};

// Owns a libbz2 decompression stream.
class Bzip2Decompressor {
 public:
  // The two zeros are libbz2's verbosity and small-memory arguments: no diagnostics, and the
  // faster decoder that uses more memory.
  Bzip2Decompressor() { ready_ = BZ2_bzDecompressInit(&stream_, 0, 0) == BZ_OK; }
  ~Bzip2Decompressor() {
    if (ready_) BZ2_bzDecompressEnd(&stream_);
  }
  Bzip2Decompressor(const Bzip2Decompressor&) = delete;
  Bzip2Decompressor& operator=(const Bzip2Decompressor&) = delete;
  bool ready() const { return ready_; }
  bz_stream& stream() { return stream_; }

 private:
  // Value-initialised so bzalloc, bzfree and opaque are null, and libbz2 uses its default
  // allocator.
  bz_stream stream_{};
  bool ready_ = false;
};

// One byte more room than asked for shows a stream that holds more.
constexpr std::size_t kSpare = 1;

// The overlong check comes first. Example with length 10 and an 11-byte buffer: 11 produced is
// damage even if the stream ended, 10 produced without the end is cut short, and 10 produced with
// the end succeeds. On success the spare byte is dropped.
Expansion finished(std::vector<std::uint8_t> out, std::size_t produced, std::size_t length, bool ended) {
  if (produced > length) return expansionDamaged("the stream holds more than the thread's length");
  if (produced < length || !ended) return expansionDamaged("the stream ends before the thread's length");
  Expansion result;
  result.outcome = Expansion::Outcome::Expanded;
  out.resize(length);
  result.bytes = std::move(out);
  return result;
}

}  // namespace

Expansion expandZlibStream(std::span<const std::uint8_t> input, std::size_t length) {
  // Both libraries count in unsigned int, so a size above UINT_MAX would be truncated by the casts
  // below; length + kSpare is the output buffer's size.
  if (input.size() > UINT_MAX || length + kSpare > UINT_MAX) return expansionDamaged("the stream is larger than zlib takes at once");
  ZlibInflater inflater;
  if (!inflater.ready()) return expansionDamaged("zlib could not start");
  std::vector<std::uint8_t> out(length + kSpare);
  z_stream& stream = inflater.stream();
  // next_in is not const in zlib's struct, but inflate only reads through it.
  stream.next_in = const_cast<Bytef*>(input.data());
  stream.avail_in = static_cast<uInt>(input.size());
  stream.next_out = out.data();
  stream.avail_out = static_cast<uInt>(out.size());
  // All input and all output room are given at once, so one Z_FINISH call suffices. Z_BUF_ERROR
  // and Z_OK mean it stopped short for lack of input or room, which `finished` judges by the
  // counts.
  const int status = inflate(&stream, Z_FINISH);
  if (status != Z_STREAM_END && status != Z_BUF_ERROR && status != Z_OK) {
    return expansionDamaged(stream.msg != nullptr ? stream.msg : "the deflate stream is damaged");
  }
  // The bytes written are the buffer size less the room left.
  const std::size_t produced = out.size() - stream.avail_out;
  return finished(std::move(out), produced, length, status == Z_STREAM_END);
}

Expansion expandBzip2Stream(std::span<const std::uint8_t> input, std::size_t length) {
  if (input.size() > UINT_MAX || length + kSpare > UINT_MAX) return expansionDamaged("the stream is larger than libbz2 takes at once");
  Bzip2Decompressor decompressor;
  if (!decompressor.ready()) return expansionDamaged("libbz2 could not start");
  std::vector<std::uint8_t> out(length + kSpare);
  bz_stream& stream = decompressor.stream();
  stream.next_in = reinterpret_cast<char*>(const_cast<std::uint8_t*>(input.data()));
  stream.avail_in = static_cast<unsigned>(input.size());
  stream.next_out = reinterpret_cast<char*>(out.data());
  stream.avail_out = static_cast<unsigned>(out.size());
  int status = BZ_OK;
  // libbz2 returns BZ_OK while it makes progress; stop when it makes none.
  for (;;) {
    const unsigned inBefore = stream.avail_in;
    const unsigned outBefore = stream.avail_out;
    status = BZ2_bzDecompress(&stream);
    if (status != BZ_OK) break;
    // A full buffer means the spare byte was used, so the stream holds more than `length`;
    // `finished` reports that.
    if (stream.avail_out == 0 || (stream.avail_in == inBefore && stream.avail_out == outBefore)) break;
  }
  // BZ_OK here means the loop stopped on a full buffer or on no progress, and `finished` decides
  // by the counts.
  if (status != BZ_OK && status != BZ_STREAM_END) return expansionDamaged("the bzip2 stream is damaged");
  const std::size_t produced = out.size() - stream.avail_out;
  return finished(std::move(out), produced, length, status == BZ_STREAM_END);
}

}  // namespace brackwater
