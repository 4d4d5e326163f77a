/*
 * Tests locateSector on a DOS 3.3 image whose bytes depend on their sector index. Every link on
 * the disk must return the sector at its offset in DOS order with nothing printed. (0, 0) must
 * give null silently. Every link off the disk must give null with exactly one message naming the
 * track or the sector.
 */
#include "fs/dos/locate_sector.h"

#include <gtest/gtest.h>

#include "tests/printed_events.h"

#include <cstdio>
#include <memory>
#include <string>

namespace brackwater {
namespace {

// Every sector of the disk filled with a byte of its own, so a sector read
// from the wrong place shows.
std::unique_ptr<DiskImage> numberedDisk() {
  auto image = std::make_unique<DiskImage>(kDos33Geometry);
  for (std::size_t i = 0; i < kDiskImageSize; ++i) {
    // Byte 300 lies in sector 1 at offset 44, so it holds 1 * 7 + 44 % 3 = 9.
    image->bytes()[i] = static_cast<std::uint8_t>(i / kSectorSize * 7 + i % 3);
  }
  return image;
}

std::string refusal(const char* what, unsigned track, unsigned sector) {
  char text[100];
  // The expected refusal text shows the track as two hex digits and the sector as at least one, so
  // sector 255 prints as $FF.
  std::snprintf(text, sizeof text, "Bad %s requested for track $%02X, sector $%X.\n", what, track, sector);
  return text;
}

TEST(LocateSector, FindsEverySectorOnTheDiskInPlaceInDosOrder) {
  auto image = numberedDisk();
  testing::PrintedEvents events;
  for (unsigned track = 0; track < 35; ++track) {
    for (unsigned sector = 0; sector < 16; ++sector) {
      if (track == 0 && sector == 0) continue;
      SectorRef ref{static_cast<std::uint8_t>(track), static_cast<std::uint8_t>(sector)};
      const Sector* found = locateSector(*image, events.renderer, ref);
      ASSERT_NE(found, nullptr) << track << "/" << sector;
      // Sectors sit in place in the image: track 17, sector 15 starts at 17 * 4096 + 15 * 256 =
      // 73,472.
      EXPECT_EQ(found->data(), image->bytes() + track * 4096 + sector * 256) << track << "/" << sector;
    }
  }
  EXPECT_EQ(events.text(), "");

  const Sector* first = locateSector(*image, events.renderer, {0, 1});
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->data(), image->bytes() + 256);
  const Sector* last = locateSector(*image, events.renderer, {34, 15});
  ASSERT_NE(last, nullptr);
  // The last sector ends at byte 143,360, which is the whole image of 35 * 16 * 256 bytes.
  EXPECT_EQ(last->data() + kSectorSize, image->bytes() + 143360);
}

TEST(LocateSector, TrackZeroSectorZeroIsNoSectorAndSaysNothing) {
  auto image = numberedDisk();
  testing::PrintedEvents events;
  EXPECT_EQ(locateSector(*image, events.renderer, {0, 0}), nullptr);
  EXPECT_EQ(events.text(), "");
}

TEST(LocateSector, RefusesEveryTrackAndSectorOffTheDiskWithOneMessage) {
  auto image = numberedDisk();
  // The track is checked first: both out of range names the track only.
  {
    testing::PrintedEvents events;
    EXPECT_EQ(locateSector(*image, events.renderer, {35, 16}), nullptr);
    // $23 and $10 are 35 and 16, the first track and the first sector off the disk.
    EXPECT_EQ(events.text(), "Bad track requested for track $23, sector $10.\n");
  }
  for (unsigned track = 35; track <= 255; ++track) {
    for (unsigned sector : {0u, 1u, 15u, 16u, 255u}) {
      testing::PrintedEvents events;
      SectorRef ref{static_cast<std::uint8_t>(track), static_cast<std::uint8_t>(sector)};
      EXPECT_EQ(locateSector(*image, events.renderer, ref), nullptr);
      EXPECT_EQ(events.text(), refusal("track", track, sector));
    }
  }
  for (unsigned sector = 16; sector <= 255; ++sector) {
    // Sectors 16 and up must be refused on tracks spread from the first to the last.
    for (unsigned track : {0u, 1u, 17u, 34u}) {
      testing::PrintedEvents events;
      SectorRef ref{static_cast<std::uint8_t>(track), static_cast<std::uint8_t>(sector)};
      EXPECT_EQ(locateSector(*image, events.renderer, ref), nullptr);
      EXPECT_EQ(events.text(), refusal("sector", track, sector));
    }
  }
}

}  // namespace
}  // namespace brackwater
