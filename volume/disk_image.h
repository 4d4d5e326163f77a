#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "common/console.h"

namespace brackwater {

// Geometry of a DOS 3.3 disk: 35 tracks of 16 sectors of 256 bytes.
inline constexpr int kTracksPerDisk = 35;
inline constexpr int kSectorsPerTrack = 16;
inline constexpr std::size_t kSectorSize = 256;
inline constexpr int kSectorsPerDisk = kTracksPerDisk * kSectorsPerTrack;
inline constexpr std::size_t kDiskImageSize = kSectorsPerDisk * kSectorSize;  // 143,360

using Sector = std::array<std::uint8_t, kSectorSize>;

// A sector link as the disk stores it: track, then sector. (0, 0) means "no
// sector", so track 0 sector 0 is never reached through a link.
struct SectorRef {
  std::uint8_t track = 0;
  std::uint8_t sector = 0;

  bool isNone() const { return track == 0 && sector == 0; }
  bool isOnDisk() const { return track < kTracksPerDisk && sector < kSectorsPerTrack; }
  // Index of the sector in DOS order; only for links that are on the disk.
  int index() const { return track * kSectorsPerTrack + sector; }
  friend bool operator==(const SectorRef&, const SectorRef&) = default;
};

// Reads a little-endian 16-bit word, as every word on the disk is stored.
inline std::uint16_t readWord(const std::uint8_t* bytes) {
  return static_cast<std::uint16_t>(bytes[0] | (bytes[1] << 8));
}

// The whole disk in memory, in DOS logical sector order: sector s of track t
// starts at byte t * 4096 + s * 256. Filled once, then only read.
class DiskImage {
 public:
  std::uint8_t* bytes() { return sectors_[0].data(); }
  const std::uint8_t* bytes() const { return sectors_[0].data(); }
  const Sector& sectorAt(SectorRef ref) const { return sectors_[static_cast<std::size_t>(ref.index())]; }

 private:
  std::array<Sector, kSectorsPerDisk> sectors_{};
};
static_assert(sizeof(DiskImage) == kDiskImageSize);

// The one way to reach a sector: the sector the link names, read in place,
// or nothing. A link off the disk is reported on the console; (0, 0) gives
// nothing without a word.
const Sector* locateSector(const DiskImage& image, Console& console, SectorRef ref);

}  // namespace brackwater
