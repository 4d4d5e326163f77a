#include "convert/dhr_picture.h"

#include <algorithm>

#include "convert/hires_picture.h"

namespace brackwater {

void renderDoubleHiresPicture(std::span<const std::uint8_t> screen, IndexedPicture& picture) {
  picture.reset(kDhrWidth, kDhrHeight, kDhrPalette);
  std::array<std::uint8_t, kDhrScreenBytes> padded{};
  std::copy_n(screen.begin(), std::min(screen.size(), kDhrScreenBytes), padded.begin());
  constexpr int kBytesPerPage = 40;
  for (int y = 0; y < kDhrHeight; ++y) {
    const std::size_t offset = hiresRowOffset(y);
    // The row's 560 dots, 28 at a time: four screen bytes (aux, main, aux,
    // main) are 28 dots, seven groups of four.
    std::uint8_t* out = picture.row(y);
    for (int j = 0; j < kBytesPerPage; j += 2) {
      const std::uint8_t bytes[4] = {padded[offset + j], padded[kDhrPageBytes + offset + j],
                                     padded[offset + j + 1], padded[kDhrPageBytes + offset + j + 1]};
      std::uint32_t dots = 0;  // dot d in bit d
      for (int b = 0; b < 4; ++b) dots |= static_cast<std::uint32_t>(bytes[b] & 0x7F) << (7 * b);
      for (int group = 0; group < 7; ++group) {
        const unsigned four = dots >> (4 * group);
        const unsigned colour = (four & 1) << 3 | (four & 2) << 1 | (four & 4) >> 1 | (four & 8) >> 3;
        // Four pixels of 4 bits: two bytes.
        const auto pair = static_cast<std::uint8_t>(colour << 4 | colour);
        *out++ = pair;
        *out++ = pair;
      }
    }
  }
}

}  // namespace brackwater
