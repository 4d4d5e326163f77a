/*
 * Turns a sector link into the image's sector, giving null and a failure fault when the lookup
 * fails.
 */
#include "fs/dos/locate_sector.h"

namespace brackwater {

const Sector* locateSector(const DiskImage& image, VolumeEvents& events, SectorRef ref) {
  // (0, 0) names no sector: track 0, sector 0 is never reached by a link.
  if (ref.isNone()) return nullptr;
  SectorLookup lookup = image.lookup(ref);
  switch (lookup.access) {
    case SectorAccess::Found:
      return lookup.sector;
    case SectorAccess::OffTheDisk: {
      // When both track and sector are out of range, the track is tested on its own, so the fault
      // names the track.
      bool trackOff = ref.track >= image.geometry().tracks;
      events.fault({trackOff ? FaultKind::TrackOffTheDisk : FaultKind::SectorOffTheDisk, Severity::Failure, ref});
      return nullptr;
    }
    case SectorAccess::Unreadable:
      events.fault({FaultKind::SectorUnreadable, Severity::Failure, ref, 0, 0, lookup.status});
      return nullptr;
  }
  return nullptr;
}

}  // namespace brackwater
