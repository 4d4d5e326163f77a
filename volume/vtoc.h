#pragma once

#include "common/console.h"
#include "volume/disk_image.h"

namespace brackwater {

// The volume table of contents: track 17, sector 0. Only the fields the
// program checks or follows are read.
struct Vtoc {
  static constexpr SectorRef kLocation{17, 0};

  explicit Vtoc(const Sector& sector) : bytes(sector) {}

  SectorRef firstCatalogSector() const { return {bytes[1], bytes[2]}; }
  std::uint8_t dosRelease() const { return bytes[3]; }
  std::uint8_t volumeNumber() const { return bytes[6]; }
  std::uint8_t tracksPerDisk() const { return bytes[52]; }
  std::uint8_t sectorsPerTrack() const { return bytes[53]; }
  std::uint16_t bytesPerSector() const { return readWord(&bytes[54]); }

  const Sector& bytes;
};

// Checks that the disk looks like a DOS 3.3 disk: every check reports its
// own fault, then one verdict line for all of them.
bool checkVolume(const DiskImage& image, Console& console, bool verbose);

}  // namespace brackwater
