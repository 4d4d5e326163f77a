// Double hi-res screens: each group of four dots one colour, read back from
// the PNG against the colours the test put in.

#include "convert/dhr_picture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "convert/png_encoder.h"
#include "tests/picture_encoder.h"

namespace brackwater {
namespace {

using Bytes = std::vector<std::uint8_t>;

void expectGroups(const Bytes& file, const testing::DhrGroups& groups) {
  IndexedPicture picture;
  renderDoubleHiresPicture(file, picture);
  Bytes png;
  ASSERT_TRUE(encodePng(picture, png));
  const testing::DecodedPng read = testing::decodePng(png);
  ASSERT_TRUE(read.ok);
  ASSERT_EQ(read.width, 560);
  ASSERT_EQ(read.height, 192);
  for (int y = 0; y < 192; ++y) {
    for (int x = 0; x < 560; ++x) {
      ASSERT_EQ(read.at(x, y), testing::dhrColour(groups[static_cast<std::size_t>(y)][static_cast<std::size_t>(x / 4)]))
          << "x " << x << ", y " << y;
    }
  }
}

TEST(DoubleHiresPicture, RandomGroupsComeBackAsTheirColours) {
  std::mt19937 random(3);
  testing::DhrGroups groups;
  for (auto& row : groups) {
    for (std::uint8_t& group : row) group = static_cast<std::uint8_t>(random() % 16);
  }
  Bytes file = testing::dhrScreenFile(groups);
  // Bit 7 of every byte is not shown.
  for (std::size_t i = 0; i < file.size(); i += 3) file[i] |= 0x80;
  expectGroups(file, groups);
}

TEST(DoubleHiresPicture, TheColourTablesPatternsFillRowsWithTheirColour) {
  // Each colour's repeating aux, main, aux, main bytes: row y shows colour
  // y mod 16 across its 560 dots.
  const std::uint8_t patterns[16][4] = {
      {0x00, 0x00, 0x00, 0x00}, {0x08, 0x11, 0x22, 0x44}, {0x44, 0x08, 0x11, 0x22}, {0x4C, 0x19, 0x33, 0x66},
      {0x22, 0x44, 0x08, 0x11}, {0x2A, 0x55, 0x2A, 0x55}, {0x66, 0x4C, 0x19, 0x33}, {0x6E, 0x5D, 0x3B, 0x77},
      {0x11, 0x22, 0x44, 0x08}, {0x19, 0x33, 0x66, 0x4C}, {0x55, 0x2A, 0x55, 0x2A}, {0x5D, 0x3B, 0x77, 0x6E},
      {0x33, 0x66, 0x4C, 0x19}, {0x3B, 0x77, 0x6E, 0x5D}, {0x77, 0x6E, 0x5D, 0x3B}, {0x7F, 0x7F, 0x7F, 0x7F}};
  Bytes file(16384, 0);
  testing::DhrGroups groups;
  for (int y = 0; y < 192; ++y) {
    const std::size_t offset = static_cast<std::size_t>(1024 * (y % 8) + 128 * ((y / 8) % 8) + 40 * (y / 64));
    const auto& pattern = patterns[y % 16];
    for (std::size_t j = 0; j < 80; ++j) file[(j % 2 == 0 ? 0 : 8192) + offset + j / 2] = pattern[j % 4];
    groups[static_cast<std::size_t>(y)].fill(static_cast<std::uint8_t>(y % 16));
  }
  expectGroups(file, groups);
  // A shorter file: what is missing is black (row 191 is white above).
  const Bytes cut(file.begin(), file.begin() + 100);
  IndexedPicture picture;
  renderDoubleHiresPicture(cut, picture);
  EXPECT_EQ(picture.pixel(559, 191), 0);
  EXPECT_EQ(picture.pixel(0, 0), 0);
}

}  // namespace
}  // namespace brackwater
