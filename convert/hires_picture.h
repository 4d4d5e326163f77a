#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "convert/indexed_picture.h"

namespace brackwater {

inline constexpr std::size_t kHiresScreenBytes = 8192;
inline constexpr int kHiresWidth = 280;
inline constexpr int kHiresHeight = 192;

// Palette indices of the HIRES picture, in the order of its PLTE.
enum HiresColour : std::uint8_t {
  kHiresBlack = 0,
  kHiresWhite = 1,
  kHiresViolet = 2,
  kHiresGreen = 3,
  kHiresBlue = 4,
  kHiresOrange = 5,
};

// The Apple IIgs master colour values of the four lo-res hues that HIRES
// shows, with black and white.
inline constexpr std::array<RgbColour, 6> kHiresPalette = {{
    {0x00, 0x00, 0x00},
    {0xFF, 0xFF, 0xFF},
    {0xDD, 0x22, 0xDD},
    {0x11, 0xDD, 0x00},
    {0x22, 0x22, 0xFF},
    {0xFF, 0x66, 0x00},
}};

// Offset in screen memory of the 40 bytes of row y (0 = top, 0-191).
constexpr std::size_t hiresRowOffset(int y) {
  return static_cast<std::size_t>(1024 * (y % 8) + 128 * ((y / 8) % 8) + 40 * (y / 64));
}

// Makes `picture` the 280x192 picture, 6-entry palette at 4 bits a pixel, that
// `screen` holds: a pixel is on when its bit is set, two on pixels side by
// side are white, a lone on pixel takes the colour of its column's parity
// and its byte's palette bit, and an off pixel between two on ones takes
// the colour of the column after it. Only the first 8,192 bytes count; bytes
// missing from a shorter screen (an 8,184-byte file) count as 0.
void renderHiresPicture(std::span<const std::uint8_t> screen, IndexedPicture& picture);

}  // namespace brackwater
