// The disk image: room sized by the volume's shape, and 512-byte blocks read
// through ProDOS's sector order.

#include "image/disk_image.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>

namespace brackwater {
namespace {

// Every byte says which DOS sector it lies in.
DiskImage numberedImage(Geometry geometry) {
  DiskImage image(geometry);
  for (int index = 0; index < geometry.sectorCount(); ++index) {
    for (std::size_t at = 0; at < kSectorSize; ++at) {
      image.bytes()[static_cast<std::size_t>(index) * kSectorSize + at] = static_cast<std::uint8_t>(index);
    }
  }
  return image;
}

TEST(DiskImage, BlocksGatherTheirTwoSectorsInProdosOrder) {
  DiskImage image = numberedImage(kDos33Geometry);
  EXPECT_EQ(image.blockCount(), 280u);
  // Block b of a track is DOS sectors (0,13,11,9,7,5,3,1)[b] then (14,12,10,8,6,4,2,15)[b].
  struct Row {
    std::uint32_t block;
    int firstSector;
    int secondSector;
  } rows[] = {{0, 0, 14}, {2, 11, 10}, {7, 1, 15}, {8 * 17 + 4, 17 * 16 + 7, 17 * 16 + 6}, {279, 34 * 16 + 1, 34 * 16 + 15}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.block);
    std::array<std::uint8_t, kBlockSize> block{};
    ASSERT_EQ(image.readBlock(row.block, block.data()).access, SectorAccess::Found);
    EXPECT_EQ(block[0], static_cast<std::uint8_t>(row.firstSector));
    EXPECT_EQ(block[255], static_cast<std::uint8_t>(row.firstSector));
    EXPECT_EQ(block[256], static_cast<std::uint8_t>(row.secondSector));
    EXPECT_EQ(block[511], static_cast<std::uint8_t>(row.secondSector));
  }
}

TEST(DiskImage, BlocksPastTheVolumeOrWithAnUnreadableHalfAreNotRead) {
  DiskImage image = numberedImage(kDos33Geometry);
  std::array<std::uint8_t, kBlockSize> block{};
  EXPECT_EQ(image.readBlock(280, block.data()).access, SectorAccess::OffTheDisk);
  image.markUnreadable(10, SectorStatus::DataChecksum);  // track 0, sector 10: block 2's second half
  BlockLookup lookup = image.readBlock(2, block.data());
  EXPECT_EQ(lookup.access, SectorAccess::Unreadable);
  EXPECT_EQ(lookup.status, SectorStatus::DataChecksum);
  EXPECT_EQ(DiskImage({35, 13}).blockCount(), 0u);
}

TEST(DiskImage, HoldsAsManyTracksAsItIsGiven) {
  DiskImage image = numberedImage({50, 16});
  SectorLookup last = image.lookup({49, 15});
  ASSERT_EQ(last.access, SectorAccess::Found);
  EXPECT_EQ((*last.sector)[0], static_cast<std::uint8_t>(49 * 16 + 15));
  EXPECT_EQ(image.lookup({50, 0}).access, SectorAccess::OffTheDisk);
  // Track 0, sector 0 is a sector like any other here.
  EXPECT_EQ(image.lookup({0, 0}).access, SectorAccess::Found);
  EXPECT_EQ(image.blockCount(), 400u);
}

}  // namespace
}  // namespace brackwater
