#include "convert/printshop_picture.h"

namespace brackwater {

void renderPrintShopPicture(std::span<const std::uint8_t> graphic, IndexedPicture& picture) {
  picture.reset(kPrintShopWidth, kPrintShopHeight, kPrintShopPalette);
  // A row is 88 pixels, 11 bytes both in the graphic and at one bit a pixel,
  // so the record becomes the picture byte for byte, ink (1) turned to index 0.
  const std::size_t rowBytes = picture.rowBytes();
  const std::size_t available =
      graphic.size() < kPrintShopPictureBytes ? graphic.size() : kPrintShopPictureBytes;
  for (int y = 0; y < kPrintShopHeight; ++y) {
    std::uint8_t* out = picture.row(y);
    const std::size_t start = static_cast<std::size_t>(y) * rowBytes;
    for (std::size_t i = 0; i < rowBytes; ++i) {
      out[i] = static_cast<std::uint8_t>(start + i < available ? ~graphic[start + i] : 0xFF);
    }
  }
}

}  // namespace brackwater
