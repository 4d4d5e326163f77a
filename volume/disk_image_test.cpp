/*
 * Checks locateSector on a disk whose every byte is derived from its place. Each link on the disk
 * except (0, 0) must give a pointer into the image at track * 4096 + sector * 256 and print
 * nothing. (0, 0) must give nothing silently, and each link off the disk must give nothing with
 * one message, naming the track if it is bad and otherwise the sector.
 */
#include "volume/disk_image.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

namespace brackwater {
namespace {

// Every sector of the disk filled with a byte of its own, so a sector read
// from the wrong place shows.
std::unique_ptr<DiskImage> numberedDisk() {
  auto image = std::make_unique<DiskImage>();
  for (std::size_t i = 0; i < kDiskImageSize; ++i) {
    // Byte i gets seven times its sector number plus i mod 3: byte 300, in sector 1, holds 7.
    image->bytes()[i] = static_cast<std::uint8_t>(i / kSectorSize * 7 + i % 3);
  }
  return image;
}

std::string refusal(const char* what, unsigned track, unsigned sector) {
  char text[100];
  // The track is printed as two hex digits, the sector as at least one: track 35 and sector 16
  // read "$23" and "$10".
  std::snprintf(text, sizeof text, "Bad %s requested for track $%02X, sector $%X.\n", what, track, sector);
  return text;
}

TEST(LocateSector, FindsEverySectorOnTheDiskInPlaceInDosOrder) {
  auto image = numberedDisk();
  CapturingConsole console;
  for (unsigned track = 0; track < 35; ++track) {
    for (unsigned sector = 0; sector < 16; ++sector) {
      if (track == 0 && sector == 0) continue;
      SectorRef ref{static_cast<std::uint8_t>(track), static_cast<std::uint8_t>(sector)};
      const Sector* found = locateSector(*image, console, ref);
      ASSERT_NE(found, nullptr) << track << "/" << sector;
      EXPECT_EQ(found->data(), image->bytes() + track * 4096 + sector * 256) << track << "/" << sector;
    }
  }
  EXPECT_EQ(console.text(), "");

  const Sector* first = locateSector(*image, console, {0, 1});
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->data(), image->bytes() + 256);
  const Sector* last = locateSector(*image, console, {34, 15});
  ASSERT_NE(last, nullptr);
  // The last sector must end exactly at byte 143,360, the end of the image.
  EXPECT_EQ(last->data() + kSectorSize, image->bytes() + 143360);
}

TEST(LocateSector, TrackZeroSectorZeroIsNoSectorAndSaysNothing) {
  auto image = numberedDisk();
  CapturingConsole console;
  EXPECT_EQ(locateSector(*image, console, {0, 0}), nullptr);
  EXPECT_EQ(console.text(), "");
}

TEST(LocateSector, RefusesEveryTrackAndSectorOffTheDiskWithOneMessage) {
  auto image = numberedDisk();
  // The track is checked first: both out of range names the track only.
  {
    CapturingConsole console;
    EXPECT_EQ(locateSector(*image, console, {35, 16}), nullptr);
    EXPECT_EQ(console.text(), "Bad track requested for track $23, sector $10.\n");
  }
  for (unsigned track = 35; track <= 255; ++track) {
    for (unsigned sector : {0u, 1u, 15u, 16u, 255u}) {
      CapturingConsole console;
      SectorRef ref{static_cast<std::uint8_t>(track), static_cast<std::uint8_t>(sector)};
      EXPECT_EQ(locateSector(*image, console, ref), nullptr);
      EXPECT_EQ(console.text(), refusal("track", track, sector));
    }
  }
  // Tracks on the disk with sectors 16 and up are refused for the sector alone.
  for (unsigned sector = 16; sector <= 255; ++sector) {
    for (unsigned track : {0u, 1u, 17u, 34u}) {
      CapturingConsole console;
      SectorRef ref{static_cast<std::uint8_t>(track), static_cast<std::uint8_t>(sector)};
      EXPECT_EQ(locateSector(*image, console, ref), nullptr);
      EXPECT_EQ(console.text(), refusal("sector", track, sector));
    }
  }
}

}  // namespace
}  // namespace brackwater
