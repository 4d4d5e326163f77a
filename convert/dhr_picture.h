#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "convert/indexed_picture.h"

namespace brackwater {

// A double hi-res screen as a file holds it: the auxiliary bank's HIRES page,
// then the main bank's.
inline constexpr std::size_t kDhrScreenBytes = 16384;
inline constexpr std::size_t kDhrPageBytes = 8192;
inline constexpr int kDhrWidth = 560;
inline constexpr int kDhrHeight = 192;

// The 16 colours by their double hi-res number (the first dot of a group of
// four the high bit): the Apple IIgs master colour values of the lo-res
// colours they show.
inline constexpr std::array<RgbColour, 16> kDhrPalette = {{
    {0x00, 0x00, 0x00},  // black
    {0xDD, 0x00, 0x33},  // deep red
    {0x88, 0x55, 0x00},  // brown
    {0xFF, 0x66, 0x00},  // orange
    {0x00, 0x77, 0x22},  // dark green
    {0x55, 0x55, 0x55},  // dark grey
    {0x11, 0xDD, 0x00},  // light green
    {0xFF, 0xFF, 0x00},  // yellow
    {0x00, 0x00, 0x99},  // dark blue
    {0xDD, 0x22, 0xDD},  // purple
    {0xAA, 0xAA, 0xAA},  // light grey
    {0xFF, 0x99, 0x88},  // pink
    {0x22, 0x22, 0xFF},  // medium blue
    {0x66, 0xAA, 0xFF},  // light blue
    {0x44, 0xFF, 0x99},  // aquamarine
    {0xFF, 0xFF, 0xFF},  // white
}};

// Makes `picture` the 560x192 picture, 16 colours at 4 bits a pixel, that
// `screen` holds. Each row is 80 bytes, aux byte 0, main byte 0, aux byte 1,
// ..., each giving 7 dots from bit 0 (bit 7 unseen); every fixed group of
// four dots is one colour, numbered 8, 4, 2, 1 by its dots from the left,
// painted over its four dots. Bytes missing from a shorter screen count as 0.
void renderDoubleHiresPicture(std::span<const std::uint8_t> screen, IndexedPicture& picture);

}  // namespace brackwater
