#pragma once

#include <cstdint>
#include <vector>

#include "convert/indexed_picture.h"

namespace brackwater {

// Encodes `picture` as a PNG file into `out` (replacing what it held; its
// storage is reused). Indexed colour (type 3) at the picture's bit depth with
// its palette as PLTE, except that a palette of black then white at 1 bit is
// written as greyscale (type 0, 0 black, 1 white) without PLTE. No ancillary
// chunks: the same picture always gives the same bytes. Every pixel's index
// must lie inside the palette. Fails, leaving `out` empty, only when memory
// runs out or the picture is empty.
bool encodePng(const IndexedPicture& picture, std::vector<std::uint8_t>& out);

}  // namespace brackwater
