// PackBytes unpacking: every run form, streams that cross any boundary, and
// streams that run past their output or end early, never touching a byte
// outside the two buffers.

#include "convert/packbytes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "tests/picture_encoder.h"

namespace brackwater {
namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(PackBytes, EachFormUnpacksAndAnyPackingGivesTheSameBytes) {
  const Bytes example = {0x02, 0x0A, 0x0B, 0x0C, 0x42, 0xFF, 0x81, 0x01, 0x02, 0x03, 0x04, 0xC1, 0x77};
  const Bytes expected = {0x0A, 0x0B, 0x0C, 0xFF, 0xFF, 0xFF, 0x01, 0x02, 0x03, 0x04,
                          0x01, 0x02, 0x03, 0x04, 0x77, 0x77, 0x77, 0x77, 0x77, 0x77, 0x77, 0x77};
  Bytes out(expected.size());
  UnpackResult result = unpackBytes(example, out);
  EXPECT_EQ(out, expected);
  EXPECT_TRUE(result.complete());
  EXPECT_EQ(result.consumed, example.size());

  // Longest counts (64, 64 bytes, 256 bytes of a group, 256 of one byte)
  // and random packings of bytes with runs in them.
  std::mt19937 random(7);
  Bytes data;
  for (int block = 0; block < 60; ++block) {
    const unsigned kind = random() % 3;
    const std::size_t length = 1 + random() % 300;
    const auto value = static_cast<std::uint8_t>(random());
    for (std::size_t i = 0; i < length; ++i) {
      data.push_back(kind == 0 ? value : kind == 1 ? static_cast<std::uint8_t>(value + i % 4)
                                                   : static_cast<std::uint8_t>(random()));
    }
  }
  for (std::uint32_t seed = 0; seed < 20; ++seed) {
    const Bytes packed = testing::packBytes(data, seed);
    Bytes unpacked(data.size(), 0xEE);
    result = unpackBytes(packed, unpacked);
    ASSERT_EQ(unpacked, data) << "seed " << seed;
    EXPECT_TRUE(result.complete());
  }
  const Bytes longest = {0x3F, 0x00, 0x00, 0x00, 0x00};  // 64 literal bytes, cut off after 4
  Bytes cut(64, 0xEE);
  result = unpackBytes(longest, cut);
  EXPECT_TRUE(result.cutShort);
  EXPECT_EQ(result.produced, 4u);
  const Bytes big = {0x7F, 0x21, 0xBF, 1, 2, 3, 4, 0xFF, 0x99};
  Bytes full(64 + 256 + 256);
  result = unpackBytes(big, full);
  EXPECT_TRUE(result.complete());
  EXPECT_EQ(full[63], 0x21);
  EXPECT_EQ(full[64 + 255], 4);
  EXPECT_EQ(full.back(), 0x99);
}

TEST(PackBytes, StreamsThatOverrunOrEndEarlySayWhereTheyStopped) {
  struct Case {
    const char* label;
    Bytes packed;
    std::size_t room;
    Bytes written;  // the output after unpacking (room bytes, 0xEE where untouched)
    bool overran;
    bool cutShort;
  };
  const std::uint8_t u = 0xEE;
  const Case cases[] = {
      {"a repeat runs past the output", {0x43, 0x05}, 3, {5, 5, 5}, true, false},
      {"a group runs past the output", {0x81, 1, 2, 3, 4}, 6, {1, 2, 3, 4, 1, 2}, true, false},
      {"literal bytes run past the output", {0x03, 1, 2, 3, 4}, 2, {1, 2}, true, false},
      {"a run is left after the output is full", {0x41, 9, 0x00, 7}, 2, {9, 9}, true, false},
      {"the data ends before the output is full", {0x41, 9}, 4, {9, 9, u, u}, false, true},
      {"the data ends inside literal bytes", {0x03, 1, 2}, 4, {1, 2, u, u}, false, true},
      {"the data ends inside a group", {0x80, 1, 2, 3}, 4, {u, u, u, u}, false, true},
      {"the data ends after a flag", {0x00, 8, 0xC0}, 5, {8, u, u, u, u}, false, true},
      {"no data at all", {}, 2, {u, u}, false, true},
      {"no room at all", {0x00, 1}, 0, {}, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Exact-size buffers: a read or write past either is the sanitizers' to catch.
    Bytes in = c.packed;
    Bytes out(c.room, u);
    const UnpackResult result = unpackBytes(in, out);
    EXPECT_EQ(out, c.written);
    EXPECT_EQ(result.overran, c.overran);
    EXPECT_EQ(result.cutShort, c.cutShort);
    EXPECT_LE(result.consumed, in.size());
  }
}

}  // namespace
}  // namespace brackwater
