#pragma once

#include <cstdint>

#include "image/disk_image.h"
#include "image/load_events.h"
#include "volume/fault.h"

namespace brackwater {

class TrackSectorMap;
struct Vtoc;

// What reading a volume reports as it goes: its faults, and the steps that a
// verbose run shows. The reader only tells; whoever listens decides what is
// printed, and how.
class VolumeEvents : public LoadEvents {
 public:
  // wantsSteps(): whether anyone listens to the steps; a reader may skip
  // work done only for them.
  virtual void fault(const Fault& fault) = 0;
  // The VTOC passed its checks: what it says of the volume, on a disk of
  // this geometry.
  virtual void volumeRead(const Vtoc& vtoc, Geometry geometry) = 0;

  // ---- Steps.
  virtual void volumeNumberRead(std::uint8_t volumeNumber) = 0;
  virtual void catalogSectorReached(SectorRef sector) = 0;
  virtual void listReached(SectorRef list) = 0;
  virtual void listRead(int sectorOffset, int nonZeroPairs) = 0;
  virtual void mapTrimmed(int positionsBefore, int positionsAfter) = 0;
  virtual void mapBuilt(const TrackSectorMap& map) = 0;
};

// Reaches a sector through its link: the sector in place, or nothing. A link
// off the disk or an unreadable sector is reported as a fault; (0, 0) gives
// nothing without a word.
const Sector* locateSector(const DiskImage& image, VolumeEvents& events, SectorRef ref);

}  // namespace brackwater
