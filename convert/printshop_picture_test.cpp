// Print Shop graphics as one-bit pictures: 11 bytes a row, high bit first,
// a set bit ink.

#include "convert/printshop_picture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

namespace brackwater {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The record is exactly 572 random bytes, so every pixel comes from the graphic and none from the
// paper padding. The fixed seed keeps the run repeatable.
TEST(PrintShopPicture, BitsBecomePixels) {
  std::mt19937 random(5);
  Bytes graphic(kPrintShopPictureBytes);
  for (auto& byte : graphic) byte = static_cast<std::uint8_t>(random());
  IndexedPicture picture;
  renderPrintShopPicture(graphic, picture);
  ASSERT_EQ(picture.width(), 88);
  ASSERT_EQ(picture.height(), 52);
  ASSERT_EQ(picture.bitDepth(), 1);
  ASSERT_EQ(picture.palette().size(), 2u);
  EXPECT_EQ(picture.palette()[0], (RgbColour{0, 0, 0}));
  EXPECT_EQ(picture.palette()[1], (RgbColour{0xFF, 0xFF, 0xFF}));
  for (int y = 0; y < kPrintShopHeight; ++y) {
    for (int x = 0; x < kPrintShopWidth; ++x) {
      // Pixel x of row y is bit 7 - x % 8 of byte 11y + x / 8. For example, x 10 of row 2 reads
      // bit 5 of byte 23. A set bit is ink, which the picture holds as index 0.
      const bool ink = (graphic[static_cast<std::size_t>(11 * y + x / 8)] >> (7 - x % 8)) & 1;
      ASSERT_EQ(picture.pixel(x, y), ink ? 0 : 1) << "x " << x << ", y " << y;
    }
  }
}

TEST(PrintShopPicture, InkAtTheTopLeft) {
  Bytes graphic(kPrintShopPictureBytes, 0x00);
  graphic[0] = 0xC0;
  IndexedPicture picture;
  renderPrintShopPicture(graphic, picture);
  // The picture's row bytes are the record's bytes inverted, so 0xC0 becomes 0x3F: two ink pixels
  // at index 0, then paper.
  EXPECT_EQ(picture.row(0)[0], 0x3F);
  for (int y = 0; y < kPrintShopHeight; ++y) {
    for (int x = 0; x < kPrintShopWidth; ++x) {
      ASSERT_EQ(picture.pixel(x, y), y == 0 && x < 2 ? 0 : 1) << "x " << x << ", y " << y;
    }
  }
}

// Missing bytes are paper; bytes past the 572 of the record are ignored.
TEST(PrintShopPicture, ShortAndLongRecords) {
  // All ink, with 40 bytes past the record that must change nothing, so the last row stays ink.
  Bytes graphic(kPrintShopPictureBytes + 40, 0xFF);
  IndexedPicture full;
  renderPrintShopPicture(graphic, full);
  IndexedPicture cut;
  // 11 * 51 + 3 = 564 bytes: rows 0-50 whole, then 3 bytes (24 pixels) of row 51. Row 51 is ink up
  // to x 24 and paper after.
  renderPrintShopPicture(std::span(graphic).first(11 * 51 + 3), cut);
  for (int x = 0; x < kPrintShopWidth; ++x) {
    ASSERT_EQ(full.pixel(x, 51), 0);
    ASSERT_EQ(cut.pixel(x, 50), 0);
    ASSERT_EQ(cut.pixel(x, 51), x < 24 ? 0 : 1) << "x " << x;
  }
}

}  // namespace
}  // namespace brackwater
