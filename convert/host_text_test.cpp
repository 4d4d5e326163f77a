// Apple II text as host text, whole and a chunk at a time.

#include "convert/host_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

namespace brackwater {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Convert = std::size_t (*)(std::span<const std::uint8_t>, std::span<std::uint8_t>);

// Runs a converter into an output as long as the input, filled with 0xEE, then cuts it to the
// returned count. Bytes left unwritten past that count therefore never enter the comparison.
Bytes converted(Convert convert, const Bytes& in) {
  Bytes out(in.size(), 0xEE);
  out.resize(convert(in, out));
  return out;
}

TEST(HostText, Conversions) {
  struct Case {
    const char* label;
    Convert convert;
    Bytes in;
    Bytes out;
  };
  // The cases cover high-bit and plain returns, other codes keeping only their low 7 bits, zeros
  // kept by the sequential converter and dropped by the random-access one, and empty input.
  const Case cases[] = {
      {"high-bit text and return", convertSequentialText, {0xC8, 0xC9, 0x8D}, {'H', 'I', '\n'}},
      {"plain text and return", convertSequentialText, {'h', 'i', 0x0D}, {'h', 'i', '\n'}},
      {"line feeds and other codes stay",
       convertSequentialText,
       {0x8A, 0x87, 0xFF, 0x0A},
       {0x0A, 0x07, 0x7F, 0x0A}},
      {"sequential keeps zero bytes", convertSequentialText, {0xC1, 0x00, 0x80}, {'A', 0x00, 0x00}},
      {"records padded with zeros",
       convertRandomAccessText,
       {0xC1, 0x8D, 0x00, 0x00, 0x00, 0xC2, 0x8D, 0x00, 0x00, 0x00},
       {'A', '\n', 'B', '\n'}},
      {"only zeros", convertRandomAccessText, {0x00, 0x00, 0x00}, {}},
      {"nothing", convertRandomAccessText, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(converted(c.convert, c.in), c.out);
  }
}

// A sector at a time, in place, gives what the whole file gives.
TEST(HostText, ChunksInPlaceMatchTheWhole) {
  std::mt19937 random(9);
  // Five full sectors and a 17-byte tail, so the last chunk is short.
  Bytes file(256 * 5 + 17);
  // About one byte in three is zero, so the random-access converter drops padding on both sides of
  // sector boundaries.
  for (auto& byte : file) byte = static_cast<std::uint8_t>(random() % 3 == 0 ? 0 : random());
  for (Convert convert : {convertSequentialText, convertRandomAccessText}) {
    const Bytes whole = converted(convert, file);
    Bytes chunked;
    for (std::size_t start = 0; start < file.size(); start += 256) {
      Bytes sector(file.begin() + static_cast<std::ptrdiff_t>(start),
                   file.begin() + static_cast<std::ptrdiff_t>(std::min(start + 256, file.size())));
      // Converts each sector in place. The result must equal the whole-file conversion because
      // each byte is handled on its own, and the random-access converter's write index never
      // passes its read index.
      const std::size_t written = convert(sector, sector);
      chunked.insert(chunked.end(), sector.begin(), sector.begin() + static_cast<std::ptrdiff_t>(written));
    }
    EXPECT_EQ(chunked, whole);
  }
}

// An output shorter than the input limits the count instead of letting the converter write past
// the output's end.
TEST(HostText, ShortOutputTakesWhatFits) {
  const Bytes in = {0xC1, 0xC2, 0xC3, 0xC4};
  Bytes out(2);
  EXPECT_EQ(convertSequentialText(in, out), 2u);
  EXPECT_EQ(out, (Bytes{'A', 'B'}));
}

}  // namespace
}  // namespace brackwater
