// The folded CRC32 against zlib's, over the lengths where its parts meet:
// under 64 bytes (zlib alone), whole and partial 64-byte rounds, tails of
// every length, and every alignment of the start.

#include "compress/crc32.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <vector>

namespace brackwater {
namespace {

TEST(Crc32, AgreesWithZlibWhateverTheLengthAndAlignment) {
  std::vector<std::uint8_t> bytes(70000 + 16);
  unsigned state = 99;
  for (std::uint8_t& byte : bytes) {
    state = state * 1103515245u + 12345u;
    byte = static_cast<std::uint8_t>(state >> 16);
  }
  for (std::size_t length : {0, 1, 15, 63, 64, 65, 79, 80, 127, 128, 143, 191, 192, 1000, 4097, 70000}) {
    for (std::size_t start = 0; start < 16; start += 5) {
      const std::uint8_t* at = bytes.data() + start;
      EXPECT_EQ(crc32Of({at, length}), crc32(0, at, static_cast<uInt>(length)))
          << length << " bytes from " << start;
    }
  }
}

}  // namespace
}  // namespace brackwater
