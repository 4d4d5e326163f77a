// PNG files from indexed pictures, read back with libpng: the pictures'
// colours survive pixel for pixel, the format fits the palette, and the
// same picture always gives the same bytes.

#include "convert/png_encoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "convert/hires_picture.h"
#include "convert/printshop_picture.h"
#include "tests/picture_encoder.h"

namespace brackwater {
namespace {

using Bytes = std::vector<std::uint8_t>;

// `type` is the four-character chunk name and `data` its payload, without the length and CRC
// fields.
struct Chunk {
  std::string type;
  Bytes data;
};

// The chunks of a PNG file, in order; empty when the signature is wrong or a
// chunk runs past the end.
std::vector<Chunk> chunks(const Bytes& file) {
  // The eight-byte PNG signature that every file must start with.
  const Bytes signature = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
  if (file.size() < 8 || !std::equal(signature.begin(), signature.end(), file.begin())) return {};
  std::vector<Chunk> found;
  std::size_t at = 8;
  // Each chunk needs 12 bytes around its data: a 4-byte length, a 4-byte type and a 4-byte CRC.
  // The loop ends when fewer than 12 bytes remain.
  while (file.size() - at >= 12) {
    // Chunk lengths are big-endian.
    const std::size_t length = std::size_t{file[at]} << 24 | std::size_t{file[at + 1]} << 16 |
                               std::size_t{file[at + 2]} << 8 | file[at + 3];
    // The length is compared with what is left after the framing, rather than adding 12 to it, so
    // a huge length cannot wrap past the check.
    if (file.size() - at - 12 < length) return {};
    const auto* type = reinterpret_cast<const char*>(&file[at + 4]);
    found.push_back(
        {std::string(type, 4), Bytes(file.begin() + static_cast<std::ptrdiff_t>(at + 8),
                                     file.begin() + static_cast<std::ptrdiff_t>(at + 8 + length))});
    // The CRC is skipped here; decode() below is where CRCs are checked.
    at += 12 + length;
  }
  // Leftover bytes too short to make a chunk mean a malformed file, which gives an empty list.
  if (at != file.size()) return {};
  return found;
}

struct Header {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  int bitDepth = 0;
  int colourType = 0;
};

// IHDR must come first and be 13 bytes long: big-endian width at 0, height at 4, bit depth at 8
// and colour type at 9. Otherwise every field is zero, and the checks on them then fail.
Header header(const Bytes& file) {
  const std::vector<Chunk> all = chunks(file);
  if (all.empty() || all.front().type != "IHDR" || all.front().data.size() != 13) return {};
  const Bytes& data = all.front().data;
  auto word = [&](std::size_t at) {
    return std::uint32_t{data[at]} << 24 | std::uint32_t{data[at + 1]} << 16 |
           std::uint32_t{data[at + 2]} << 8 | data[at + 3];
  };
  return {word(0), word(4), data[8], data[9]};
}

// libpng's own reading, every CRC checked, as 8-bit RGB.
using Decoded = testing::DecodedPng;
Decoded decode(const Bytes& file) { return testing::decodePng(file); }

constexpr RgbColour kBlack{0x00, 0x00, 0x00};
constexpr RgbColour kWhite{0xFF, 0xFF, 0xFF};

// The HIRES colour rule read straight off the screen bits, one pixel at a
// time.
RgbColour hiresColour(const Bytes& screen, int x, int y) {
  // HIRES rows are interleaved: each step in y % 8 adds 1024, each step in (y / 8) % 8 adds 128,
  // and each step in y / 64 adds 40. For y = 9 the row starts at 1024 + 128 = 1152.
  const std::size_t row = static_cast<std::size_t>(1024 * (y % 8) + 128 * ((y / 8) % 8) + 40 * (y / 64));
  // A screen column is bit column % 7 of byte column / 7 in the row, with the low bit leftmost.
  // Columns outside 0-279 count as off.
  auto on = [&](int column) {
    return column >= 0 && column < 280 &&
           ((screen[row + static_cast<std::size_t>(column / 7)] >> (column % 7)) & 1);
  };
  // The palette bit is the high bit of the byte that holds column x.
  const bool palette = screen[row + static_cast<std::size_t>(x / 7)] & 0x80;
  // The colour of a lit pixel that has no lit neighbour depends on whether its column is even or
  // odd, and on the palette bit.
  auto lone = [palette](int column) {
    if (column % 2 == 0) return palette ? RgbColour{0x22, 0x22, 0xFF} : RgbColour{0xDD, 0x22, 0xDD};
    return palette ? RgbColour{0xFF, 0x66, 0x00} : RgbColour{0x11, 0xDD, 0x00};
  };
  // A lit pixel next to another lit pixel is white; a lone lit pixel takes its column's colour.
  if (on(x)) return on(x - 1) || on(x + 1) ? kWhite : lone(x);
  // An unlit pixel between two lit ones takes the colour of its neighbours' column parity, which
  // is why lone() is called with x + 1.
  return on(x - 1) && on(x + 1) ? lone(x + 1) : kBlack;
}

Bytes randomBytes(std::size_t size, unsigned seed) {
  std::mt19937 random(seed);
  Bytes bytes(size);
  for (auto& byte : bytes) byte = static_cast<std::uint8_t>(random());
  return bytes;
}

TEST(PngEncoder, HiresPicturesReadBackPixelForPixel) {
  Bytes example(kHiresScreenBytes, 0x00);
  const Bytes exampleRow = {0x05, 0x03, 0xAA, 0x81};
  // Only the first four bytes of row 0 are set, so just a few pixels light on a black screen.
  std::copy(exampleRow.begin(), exampleRow.end(), example.begin());
  const std::vector<std::pair<const char*, Bytes>> screens = {
      {"violet, white and orange", example},
      {"random bytes", randomBytes(kHiresScreenBytes, 1)},
      {"alternating pixels, palette 0", Bytes(kHiresScreenBytes, 0x55)},
      {"alternating pixels, palette 1", Bytes(kHiresScreenBytes, 0xAA)},
      {"all on", Bytes(kHiresScreenBytes, 0xFF)},
  };
  IndexedPicture picture;
  Bytes file;
  for (const auto& [label, screen] : screens) {
    SCOPED_TRACE(label);
    renderHiresPicture(screen, picture);
    ASSERT_TRUE(encodePng(picture, file));
    const Header ihdr = header(file);
    EXPECT_EQ(ihdr.width, 280u);
    EXPECT_EQ(ihdr.height, 192u);
    // Six palette colours do not fit in 2 bits, so the depth is 4.
    EXPECT_EQ(ihdr.bitDepth, 4);
    EXPECT_EQ(ihdr.colourType, 3);
    const std::vector<Chunk> all = chunks(file);
    ASSERT_GE(all.size(), 2u);
    ASSERT_EQ(all[1].type, "PLTE");
    // PLTE holds the six colours in palette order, 3 bytes each, 18 bytes in all.
    EXPECT_EQ(all[1].data, (Bytes{0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xDD, 0x22, 0xDD, 0x11, 0xDD, 0x00,
                                  0x22, 0x22, 0xFF, 0xFF, 0x66, 0x00}));
    const Decoded decoded = decode(file);
    ASSERT_TRUE(decoded.ok);
    ASSERT_EQ(decoded.width, 280);
    ASSERT_EQ(decoded.height, 192);
    for (int y = 0; y < 192; ++y) {
      for (int x = 0; x < 280; ++x) {
        // Every pixel is checked against the colour worked out straight from the screen bits, not
        // from the rendered picture.
        ASSERT_EQ(decoded.at(x, y), hiresColour(screen, x, y)) << "x " << x << ", y " << y;
      }
    }
  }
}

TEST(PngEncoder, PrintShopPictureIsOneBitGreyscale) {
  const Bytes graphic = randomBytes(kPrintShopPictureBytes, 2);
  IndexedPicture picture;
  renderPrintShopPicture(graphic, picture);
  Bytes file;
  ASSERT_TRUE(encodePng(picture, file));
  const Header ihdr = header(file);
  EXPECT_EQ(ihdr.width, 88u);
  EXPECT_EQ(ihdr.height, 52u);
  EXPECT_EQ(ihdr.bitDepth, 1);
  EXPECT_EQ(ihdr.colourType, 0);
  const Decoded decoded = decode(file);
  ASSERT_TRUE(decoded.ok);
  ASSERT_EQ(decoded.width, 88);
  ASSERT_EQ(decoded.height, 52);
  for (int y = 0; y < 52; ++y) {
    for (int x = 0; x < 88; ++x) {
      // The graphic has 11 bytes per 88-pixel row, with the high bit leftmost. A set bit is ink
      // and reads back black, because a black-then-white palette is written as greyscale.
      const bool ink = (graphic[static_cast<std::size_t>(11 * y + x / 8)] >> (7 - x % 8)) & 1;
      ASSERT_EQ(decoded.at(x, y), ink ? kBlack : kWhite) << "x " << x << ", y " << y;
    }
  }
}

// The smallest depth that holds the palette; a width that leaves part of a
// byte at each row's end.
TEST(PngEncoder, BitDepthFollowsThePalette) {
  struct Case {
    std::size_t paletteSize;
    bool blackThenWhite;
    int bitDepth;
    int colourType;
  };
  // Depth 1 holds 2 colours, 2 holds 4, 4 holds 16 and 8 holds 256. Only an exact black-then-white
  // palette gives colour type 0.
  const Case cases[] = {
      {1, false, 1, 3}, {2, false, 1, 3},  {2, true, 1, 0},   {3, false, 2, 3},   {4, false, 2, 3},
      {5, false, 4, 3}, {16, false, 4, 3}, {17, false, 8, 3}, {256, false, 8, 3},
  };
  std::mt19937 random(4);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.paletteSize);
    std::vector<RgbColour> palette;
    for (std::size_t i = 0; i < c.paletteSize; ++i) {
      // Blue is always 0x40, so no generated palette can be black then white, and these cases stay
      // colour type 3.
      palette.push_back({static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(255 - i), 0x40});
    }
    if (c.blackThenWhite) palette = {kBlack, kWhite};
    IndexedPicture picture;
    // A width of 13 fills 13 bits at depth 1 and 6.5 bytes at depth 4, so each row ends partway
    // through a byte.
    picture.reset(13, 5, palette);
    for (int y = 0; y < 5; ++y) {
      for (int x = 0; x < 13; ++x)
        picture.setPixel(x, y, static_cast<std::uint8_t>(random() % c.paletteSize));
    }
    Bytes file;
    ASSERT_TRUE(encodePng(picture, file));
    const Header ihdr = header(file);
    EXPECT_EQ(ihdr.bitDepth, c.bitDepth);
    EXPECT_EQ(ihdr.colourType, c.colourType);
    const Decoded decoded = decode(file);
    ASSERT_TRUE(decoded.ok);
    for (int y = 0; y < 5; ++y) {
      for (int x = 0; x < 13; ++x) ASSERT_EQ(decoded.at(x, y), palette[picture.pixel(x, y)]);
    }
  }
}

// No time stamp or text: the same picture gives the same bytes, and only
// critical chunks are written.
TEST(PngEncoder, SamePictureSameBytes) {
  IndexedPicture picture;
  renderHiresPicture(randomBytes(kHiresScreenBytes, 6), picture);
  Bytes first;
  ASSERT_TRUE(encodePng(picture, first));
  // `second` starts with 50000 unrelated bytes, so matching `first` shows that the output replaces
  // the vector's contents rather than adding to them.
  Bytes second = randomBytes(50000, 7);
  ASSERT_TRUE(encodePng(picture, second));
  EXPECT_EQ(first, second);
  for (const Chunk& chunk : chunks(first)) {
    EXPECT_TRUE(chunk.type == "IHDR" || chunk.type == "PLTE" || chunk.type == "IDAT" || chunk.type == "IEND")
        << chunk.type;
  }
  EXPECT_EQ(chunks(first).back().type, "IEND");
}

TEST(PngEncoder, EmptyPictureFails) {
  IndexedPicture picture;
  // `file` starts out non-empty, so the check below shows that a failure empties it.
  Bytes file = {1, 2, 3};
  EXPECT_FALSE(encodePng(picture, file));
  EXPECT_TRUE(file.empty());
  // A zero width also fails, even with a palette in place.
  picture.reset(0, 10, std::vector<RgbColour>{kBlack});
  EXPECT_FALSE(encodePng(picture, file));
}

}  // namespace
}  // namespace brackwater
