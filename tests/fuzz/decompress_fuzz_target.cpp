// The libFuzzer entry point for every thread decompressor on its own. The
// first byte picks one (modulo 7): SQueeze, LZW/1, LZW/2, UNIX compress
// with 12- and with 16-bit codes, deflate in a zlib stream, bzip2. The
// next three bytes (little-endian, modulo 1 MiB + 1) are the length asked
// for; the rest is the stream. Checks what every expander promises; a
// broken promise aborts.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>

#include "compress/expansion.h"
#include "compress/shrinkit_lzw.h"
#include "compress/squeeze.h"
#include "compress/stream_threads.h"
#include "compress/unix_compress.h"

namespace brackwater::fuzzing {
namespace {

constexpr std::size_t kLengthCap = std::size_t{1} << 20;
constexpr std::size_t kPrefix = 4;  // kind, then three length bytes

void require(bool holds, const char* promise) {
  if (holds) return;
  std::fprintf(stderr, "broken promise: %s\n", promise);
  std::abort();
}

void checkExpansion(const Expansion& result, std::size_t length) {
  if (result.outcome == Expansion::Outcome::Damaged) {
    require(!result.problem.empty(), "damage says what it is");
  } else {
    require(result.bytes.size() == length, "an expansion is exactly the length asked for");
  }
}

void exercise(unsigned kind, std::size_t length, std::span<const std::uint8_t> stream) {
  switch (kind) {
    case 0: {
      const Unsqueezing result = unsqueezeStream(stream, length);
      require(result.bytes.size() <= length, "unsqueezing stops at the length asked for");
      if (result.ok()) require(result.bytes.size() == length, "an unsqueezed stream is exactly the length asked for");
      break;
    }
    case 1: {
      const Expansion result = expandLzw1(stream, length);
      checkExpansion(result, length);
      break;
    }
    case 2:
      checkExpansion(expandLzw2(stream, length), length);
      break;
    case 3: {
      const Expansion narrow = expandUnixCompress(stream, length, 12);
      checkExpansion(narrow, length);
      // A stream a 12-bit thread accepts reads the same as a 16-bit thread.
      if (narrow.expanded()) {
        const Expansion wide = expandUnixCompress(stream, length, 16);
        require(wide.expanded() && wide.bytes == narrow.bytes, "the widest code allowed only refuses streams");
      }
      break;
    }
    case 4:
      checkExpansion(expandUnixCompress(stream, length, 16), length);
      break;
    case 5:
      checkExpansion(expandZlibStream(stream, length), length);
      break;
    default:
      checkExpansion(expandBzip2Stream(stream, length), length);
      break;
  }
}

}  // namespace
}  // namespace brackwater::fuzzing

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < brackwater::fuzzing::kPrefix) return 0;
  const unsigned kind = data[0] % 7u;
  const std::size_t stated = data[1] | static_cast<std::size_t>(data[2]) << 8 | static_cast<std::size_t>(data[3]) << 16;
  const std::size_t length = stated % (brackwater::fuzzing::kLengthCap + 1);
  brackwater::fuzzing::exercise(kind, length, std::span<const std::uint8_t>(data + 4, size - 4));
  return 0;
}
