#pragma once

#include "image/disk_image.h"
#include "fs/dos/format.h"
#include "fs/volume_events.h"

namespace brackwater {

// The volume table of contents: track 17, sector 0, read in place.
struct Vtoc {
  explicit Vtoc(const Sector& sector) : bytes(sector) {}

  SectorRef firstCatalogSector() const {
    return {bytes[format::kVtocFirstCatalogLink], bytes[format::kVtocFirstCatalogLink + 1]};
  }
  std::uint8_t dosRelease() const { return bytes[format::kVtocDosRelease]; }
  std::uint8_t volumeNumber() const { return bytes[format::kVtocVolumeNumber]; }
  std::uint8_t tracksPerDisk() const { return bytes[format::kVtocTracksPerDisk]; }
  std::uint8_t sectorsPerTrack() const { return bytes[format::kVtocSectorsPerTrack]; }
  std::uint16_t bytesPerSector() const { return readWord(&bytes[format::kVtocBytesPerSector]); }
  // The free-sector map's word for a track: bit S set when sector S is
  // free. Of the map's first two bytes, read as a big-endian word, sector S
  // of a track of n sectors is bit S + 16 - n: bit S on a 16-sector disk;
  // on a 13-sector one the sectors sit in the top 13 bits.
  std::uint16_t freeBitsOf(int track, int sectorsPerTrack = 16) const {
    if (track < 0 || track >= 50 || sectorsPerTrack <= 0 || sectorsPerTrack > 16) return 0;  // the map's room ends with track 49
    std::size_t at = format::kVtocFreeSectorMap + format::kVtocFreeSectorMapBytesPerTrack * static_cast<std::size_t>(track);
    unsigned bits = static_cast<unsigned>(bytes[at] << 8 | bytes[at + 1]);
    unsigned mask = (1u << sectorsPerTrack) - 1u;
    return static_cast<std::uint16_t>((bits >> (16 - sectorsPerTrack)) & mask);
  }
  // Whether the free-sector map marks the sector free.
  bool isMarkedFree(SectorRef ref, int sectorsPerTrack = 16) const {
    return ((freeBitsOf(ref.track, sectorsPerTrack) >> ref.sector) & 1u) != 0;
  }
  // The sectors the map marks free on a disk of this geometry.
  int countFreeSectors(Geometry geometry) const;
  const Sector& bytes;
};

// Checks that the disk looks like a DOS 3.3 disk: every check reports its
// own fault, then one verdict for all of them.
bool checkVolume(const DiskImage& image, VolumeEvents& events);

}  // namespace brackwater
