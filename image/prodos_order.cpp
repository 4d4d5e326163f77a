/*
 * Reorders a track's 16 sectors between ProDOS and DOS order by kProdosPositionOfDosSector, either
 * copying one track out or swapping every track of an image in place.
 */
#include "image/prodos_order.h"

#include <algorithm>
#include <cstring>

#include "image/sector_order.h"

namespace brackwater {

void prodosTrackToDosOrder(const std::uint8_t* prodosTrack, std::uint8_t* dosTrack) {
  constexpr std::size_t kSectorBytes = 256;
  for (std::size_t sector = 0; sector < 16; ++sector) {
    std::memcpy(dosTrack + sector * kSectorBytes,
                prodosTrack + kProdosPositionOfDosSector[sector] * kSectorBytes, kSectorBytes);
  }
}

void swapSectorOrder(DiskImage& image) {
  const int tracks = image.geometry().tracks;
  for (int track = 0; track < tracks; ++track) {
    std::uint8_t* start = image.bytes() + static_cast<std::size_t>(track) * 16 * kSectorSize;
    for (std::size_t sector = 0; sector < 16; ++sector) {
      std::size_t other = kProdosPositionOfDosSector[sector];
      // The map pairs sector 1 with 14, 2 with 13 and so on, so swapping only when other exceeds
      // sector exchanges each pair once, where a second swap would undo it.
      if (other > sector) {
        std::swap_ranges(start + sector * kSectorSize, start + (sector + 1) * kSectorSize,
                         start + other * kSectorSize);
      }
    }
  }
}

}  // namespace brackwater
