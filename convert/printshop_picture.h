#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "convert/indexed_picture.h"

namespace brackwater {

inline constexpr std::size_t kPrintShopPictureBytes = 572;
inline constexpr int kPrintShopWidth = 88;
inline constexpr int kPrintShopHeight = 52;

// Index 0 is the ink, 1 the paper: the black and white of a 1-bit greyscale
// PNG.
inline constexpr std::array<RgbColour, 2> kPrintShopPalette = {{{0x00, 0x00, 0x00}, {0xFF, 0xFF, 0xFF}}};

// Makes `picture` the 88x52 one-bit picture of a Print Shop graphic: 11 bytes
// a row from the top, the high bit of each byte the leftmost pixel, a set bit
// ink. `graphic` is the 572-byte picture record (data bytes 0-571 of a
// 576-byte file, 33-604 of a 605-byte one); bytes missing from a shorter
// one count as paper, bytes past 572 are ignored.
void renderPrintShopPicture(std::span<const std::uint8_t> graphic, IndexedPicture& picture);

}  // namespace brackwater
