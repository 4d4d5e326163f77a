/*
 * Turns a sector link into a pointer to that sector in the image. The range is checked before the
 * (0, 0) test, so every off-disk link is reported and index() never runs past the image.
 */
#include "volume/disk_image.h"

#include "common/bounded_text.h"

namespace brackwater {

const Sector* locateSector(const DiskImage& image, Console& console, SectorRef ref) {
  if (ref.track >= kTracksPerDisk || ref.sector >= kSectorsPerTrack) {
    Message message;
    message << (ref.track >= kTracksPerDisk ? "Bad track" : "Bad sector") << " requested for track $"
            << TrackHex{ref.track} << ", sector $" << Hex{ref.sector} << ".\n";
    console.write(message.view());
    return nullptr;
  }
  if (ref.isNone()) return nullptr;
  return &image.sectorAt(ref);
}

}  // namespace brackwater
