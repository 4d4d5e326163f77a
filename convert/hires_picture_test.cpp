// HIRES screen memory as an indexed picture: where each row lies in memory
// and the colour every pixel gets from its neighbours and palette bit.

#include "convert/hires_picture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace brackwater {
namespace {

using Bytes = std::vector<std::uint8_t>;

// One letter a pixel: K black, W white, V violet, G green, B blue, O orange.
std::string colours(const IndexedPicture& picture, int y, int from, int count) {
  std::string letters;
  for (int x = from; x < from + count; ++x) letters.push_back("KWVGBO"[picture.pixel(x, y)]);
  return letters;
}

TEST(HiresPicture, RowsLieWhereTheScreenKeepsThem) {
  const std::pair<int, std::size_t> rows[] = {{0, 0x0000},   {1, 0x0400},   {7, 0x1C00},
                                              {8, 0x0080},   {63, 0x1F80},  {64, 0x0028},
                                              {127, 0x1FA8}, {128, 0x0050}, {191, 0x1FD0}};
  for (const auto& [y, offset] : rows) EXPECT_EQ(hiresRowOffset(y), offset) << "row " << y;

  // Row y gets one lone pixel, at x = y; the 8 bytes after each 120 are no
  // part of the picture and are filled to show it.
  Bytes screen(kHiresScreenBytes, 0x00);
  for (std::size_t block = 0; block < kHiresScreenBytes; block += 128) {
    for (std::size_t i = 120; i < 128; ++i) screen[block + i] = 0xFF;
  }
  for (int y = 0; y < kHiresHeight; ++y)
    screen[hiresRowOffset(y) + y / 7] = static_cast<std::uint8_t>(1 << (y % 7));
  IndexedPicture picture;
  renderHiresPicture(screen, picture);
  ASSERT_EQ(picture.width(), 280);
  ASSERT_EQ(picture.height(), 192);
  ASSERT_EQ(picture.bitDepth(), 4);
  ASSERT_EQ(picture.palette().size(), 6u);
  for (int y = 0; y < kHiresHeight; ++y) {
    for (int x = 0; x < kHiresWidth; ++x) {
      const std::uint8_t expected = x != y ? kHiresBlack : x % 2 == 0 ? kHiresViolet : kHiresGreen;
      ASSERT_EQ(picture.pixel(x, y), expected) << "x " << x << ", y " << y;
    }
  }
}

TEST(HiresPicture, ColourRule) {
  struct Case {
    const char* label;
    Bytes row;  // the first bytes of row 0, or all 40 to test its right edge
    int from;
    const char* colours;
  };
  const Case cases[] = {
      // Pixels 1010000 1100000 0101010 1000000, palette bits 0, 0, 1, 1.
      {"violet, white and orange",
       {0x05, 0x03, 0xAA, 0x81},
       0,
       "VVVKKKK"
       "WWKKKKK"
       "KOOOOOO"
       "OKKKKKK"},
      {"lone even pixel, palette 0", {0x04}, 0, "KKVKKKK"},
      {"lone odd pixel, palette 0", {0x02}, 0, "KGKKKKK"},
      {"lone even pixel, palette 1", {0x84}, 0, "KKBKKKK"},
      {"lone odd pixel, palette 1", {0x82}, 0, "KOKKKKK"},
      {"palette bit alone lights nothing", {0x80, 0x80}, 0, "KKKKKKKKKKKKKK"},
      {"alternate pixels from an even column: one band", {0x55}, 0, "VVVVVVVK"},
      {"alternate pixels from an odd column", {0x2A}, 0, "KGGGGGK"},
      {"alternate pixels, palette 1", {0xD5, 0x80}, 0, "BBBBBBBK"},
      {"touching pixels are white", {0x07}, 0, "WWWKKKK"},
      {"touching pixels across a byte edge", {0x40, 0x01}, 0, "KKKKKKWWKKKKKK"},
      {"gap takes the next column's colour with its own palette bit", {0x40, 0x82}, 0, "KKKKKKVBBKKKKK"},
      {"gap in a palette-0 byte after a palette-1 pixel", {0xC0, 0x02}, 0, "KKKKKKBVVKKKKK"},
      {"wider gaps stay black", {0x09}, 0, "VKKGKKK"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Bytes screen(kHiresScreenBytes, 0x00);
    std::copy(c.row.begin(), c.row.end(), screen.begin());
    IndexedPicture picture;
    renderHiresPicture(screen, picture);
    const std::string expected = c.colours;
    EXPECT_EQ(colours(picture, 0, c.from, static_cast<int>(expected.size())), expected);
  }
}

// Outside the row counts as off, at both ends.
TEST(HiresPicture, RowEdges) {
  struct Case {
    const char* label;
    std::uint8_t first;
    std::uint8_t last;
    const char* leftEnd;   // pixels 0-2
    const char* rightEnd;  // pixels 277-279
  };
  const Case cases[] = {
      {"lone pixels at both ends", 0x01, 0x40, "VKK", "KKG"},
      {"off end pixels next to one on pixel", 0x02, 0x20, "KGK", "KVK"},
      {"on pairs at both ends", 0x03, 0x60, "WWK", "KWW"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Bytes screen(kHiresScreenBytes, 0x00);
    screen[hiresRowOffset(100)] = c.first;
    screen[hiresRowOffset(100) + 39] = c.last;
    IndexedPicture picture;
    renderHiresPicture(screen, picture);
    EXPECT_EQ(colours(picture, 100, 0, 3), c.leftEnd);
    EXPECT_EQ(colours(picture, 100, 277, 3), c.rightEnd);
  }
}

// An 8,184-byte file lacks the last 8 bytes, which the screen never shows.
TEST(HiresPicture, ShortScreenIsPaddedWithZeros) {
  std::mt19937 random(3);
  Bytes screen(kHiresScreenBytes);
  for (auto& byte : screen) byte = static_cast<std::uint8_t>(random());
  for (std::size_t i = 8184; i < kHiresScreenBytes; ++i) screen[i] = 0;
  IndexedPicture whole;
  renderHiresPicture(screen, whole);
  IndexedPicture cut;
  renderHiresPicture(std::span(screen).first(8184), cut);
  for (int y = 0; y < kHiresHeight; ++y) {
    ASSERT_EQ(Bytes(whole.row(y), whole.row(y) + whole.rowBytes()),
              Bytes(cut.row(y), cut.row(y) + cut.rowBytes()));
  }

  IndexedPicture empty;
  renderHiresPicture({}, empty);
  for (int y = 0; y < kHiresHeight; ++y) ASSERT_EQ(colours(empty, y, 0, 280), std::string(280, 'K'));
}

}  // namespace
}  // namespace brackwater
