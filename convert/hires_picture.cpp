#include "convert/hires_picture.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace brackwater {
namespace {

// The colour of one pixel from its own bit (cur), its neighbours' (left,
// right), its byte's palette bit and whether its column is odd.
constexpr std::uint8_t pixelColour(bool left, bool cur, bool right, bool palette, bool odd) {
  const auto lone = [palette](bool oddColumn) {
    if (palette) return oddColumn ? kHiresOrange : kHiresBlue;
    return oddColumn ? kHiresGreen : kHiresViolet;
  };
  if (cur) return left || right ? kHiresWhite : lone(odd);
  return left && right ? lone(!odd) : kHiresBlack;
}

// The seven 4-bit indices of one screen byte's pixels, leftmost in the top
// nibble of 28 bits, looked up by: bits 0-7 the screen byte itself (pixels
// and palette bit), bit 8 the pixel left of it, bit 9 the pixel right of it,
// bit 10 set when the byte's first column is odd.
constexpr std::array<std::uint32_t, 2048> makeByteColours() {
  std::array<std::uint32_t, 2048> table{};
  for (unsigned key = 0; key < table.size(); ++key) {
    // The byte's pixels with their neighbours: bit 0 the left one, bit 8 the right one.
    const unsigned run = (key >> 8 & 1) | (key & 0x7F) << 1 | (key >> 9 & 1) << 8;
    const bool palette = (key >> 7) & 1;
    const bool oddStart = (key >> 10) & 1;
    std::uint32_t nibbles = 0;
    for (unsigned j = 0; j < 7; ++j) {
      const std::uint8_t colour = pixelColour((run >> j) & 1, (run >> (j + 1)) & 1, (run >> (j + 2)) & 1,
                                              palette, oddStart != (j % 2 == 1));
      nibbles = nibbles << 4 | colour;
    }
    table[key] = nibbles;
  }
  return table;
}

constexpr std::array<std::uint32_t, 2048> kByteColours = makeByteColours();

constexpr int kBytesPerRow = 40;
constexpr std::size_t kRowBytes = kHiresWidth / 2;

void storeBigEndian(std::uint8_t* at, std::uint64_t value) {
  if constexpr (std::endian::native == std::endian::little) value = __builtin_bswap64(value);
  std::memcpy(at, &value, 8);
}

}  // namespace

void renderHiresPicture(std::span<const std::uint8_t> screen, IndexedPicture& picture) {
  picture.reset(kHiresWidth, kHiresHeight, kHiresPalette);
  std::array<std::uint8_t, kHiresScreenBytes> padded;
  const std::uint8_t* memory = screen.data();
  if (screen.size() < kHiresScreenBytes) {
    std::fill(std::copy(screen.begin(), screen.end(), padded.begin()), padded.end(), std::uint8_t{0});
    memory = padded.data();
  }
  for (int y = 0; y < kHiresHeight; ++y) {
    const std::uint8_t* bytes = memory + hiresRowOffset(y);
    // Two screen bytes are 14 pixels, 7 output bytes at 4 bits a pixel. Each
    // pair is stored as 8 bytes, the eighth overwritten by the next pair, so
    // the row is built with a byte to spare and then copied.
    std::array<std::uint8_t, kRowBytes + 1> line;
    unsigned left = 0;  // the rightmost pixel of the byte before
    for (int i = 0; i < kBytesPerRow; i += 2) {
      const unsigned first = bytes[i];
      const unsigned second = bytes[i + 1];
      const unsigned afterSecond = i + 2 < kBytesPerRow ? bytes[i + 2] & 1 : 0;
      const std::uint32_t a = kByteColours[first | left << 8 | (second & 1) << 9];
      const std::uint32_t b = kByteColours[second | (first >> 6 & 1) << 8 | afterSecond << 9 | 1u << 10];
      storeBigEndian(line.data() + i / 2 * 7, (static_cast<std::uint64_t>(a) << 28 | b) << 8);
      left = (second >> 6) & 1;
    }
    std::memcpy(picture.row(y), line.data(), kRowBytes);
  }
}

}  // namespace brackwater
