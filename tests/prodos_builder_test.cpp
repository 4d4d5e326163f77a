// Checks the ProDOS builder against the format's own worked example: the
// key block and bitmap of a freshly formatted 140 KB volume, byte by byte.

#include "tests/prodos_builder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace brackwater::testing::prodos {
namespace {

TEST(ProdosBuilder, FormatsABlankVolumeAsProdosDoes) {
  // 280 blocks with no files: the four default directory blocks 2-5, bitmap block 6, and nothing
  // after.
  VolumeLayout layout = volume("BLANK", 280, {});
  layout.created = Stamp{2019, 8, 14, 11, 15};
  const BuiltVolume built = buildVolume(layout);
  ASSERT_EQ(built.image.size(), 280u * 512);
  const std::vector<std::uint8_t> key = {
      0x00, 0x00, 0x03, 0x00, 0xF5, 0x42, 0x4C, 0x41, 0x4E, 0x4B, 0x00, 0x00, 0x00, 0x00, 0x00,
      0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x0E, 0x27,
      0x0F, 0x0B, 0x00, 0x00, 0xC3, 0x27, 0x0D, 0x00, 0x00, 0x06, 0x00, 0x18, 0x01};
  // Compares block 2 from byte 0: the 4 link bytes and the header through its total-blocks field
  // at 0x25, 43 bytes in all.
  EXPECT_EQ(std::vector<std::uint8_t>(built.image.begin() + 1024, built.image.begin() + 1024 + 43), key);
  // Blocks 3-5 link back and forward, and block 5 ends the chain with next 0.
  const std::vector<std::vector<std::uint8_t>> links = {{2, 0, 4, 0}, {3, 0, 5, 0}, {4, 0, 0, 0}};
  for (std::size_t i = 0; i < links.size(); ++i) {
    const auto at = built.image.begin() + static_cast<std::ptrdiff_t>((3 + i) * 512);
    EXPECT_EQ(std::vector<std::uint8_t>(at, at + 4), links[i]);
  }
  const auto bitmap = built.image.begin() + 6 * 512;
  EXPECT_EQ(bitmap[0], 0x01);  // blocks 0-6 used
  // Bytes 1-34 cover blocks 8-279, all free; bytes from 35 on lie past the volume and stay zero.
  EXPECT_TRUE(std::all_of(bitmap + 1, bitmap + 35, [](std::uint8_t b) { return b == 0xFF; }));
  EXPECT_TRUE(std::all_of(bitmap + 35, bitmap + 512, [](std::uint8_t b) { return b == 0; }));
}

TEST(ProdosBuilder, LaysOutIndexBlocksLowBytesThenHighBytes) {
  // 300 positions need a tree, with 256 pointers in the first index and 44 in the second.
  const BuiltVolume built = buildVolume(volume("V", 1600, {file("BIG", pattern(300 * 512, 1))}));
  const Placed& big = built.placed.at("BIG");
  const std::uint8_t* entry = built.image.data() + big.entryBlock * 512 + 4 + big.slot * 0x27;
  EXPECT_EQ(entry[0], 0x33);  // a tree named with three letters
  const std::uint8_t* master = built.image.data() + big.keyBlock * 512;
  const std::uint16_t firstIndex = static_cast<std::uint16_t>(master[0] | master[256] << 8);
  // The first index is allocated right after the master, then its data, so blocks[1] is the index
  // and blocks[2] its first data block.
  EXPECT_EQ(firstIndex, big.blocks[1]);
  const std::uint8_t* index = built.image.data() + firstIndex * 512;
  EXPECT_EQ(index[0] | index[256] << 8, big.blocks[2]);
  // Master, two indexes and 300 data blocks.
  EXPECT_EQ(big.blocks.size(), 1u + 2 + 300);
}

}  // namespace
}  // namespace brackwater::testing::prodos
