/*
 * Reads the VTOC and decides whether the volume is one this DOS reader handles, reporting each
 * field that disagrees with the image's geometry before a final not-DOS 3.3 fault; on success it
 * reports the volume's name, number, release, first catalog sector, free count and geometry. The
 * free count adds up the VTOC's free bits, track by track.
 */
#include "fs/dos/vtoc.h"

#include <bit>

#include "fs/dos/locate_sector.h"

namespace brackwater {
namespace {

// Reports the field's value and the value it needed, both at the VTOC's location.
bool fieldIsAsNeeded(VolumeEvents& events, FaultKind kind, unsigned value, unsigned needed) {
  if (value == needed) return true;
  events.fault({kind, Severity::Failure, format::kVtocLocation, value, needed});
  return false;
}

}  // namespace

bool checkVolume(const DiskImage& image, VolumeEvents& events) {
  const Sector* sector = locateSector(image, events, format::kVtocLocation);
  if (sector == nullptr) return false;
  Vtoc vtoc(*sector);
  Geometry geometry = image.geometry();
  bool good = true;
  // DOS 3.3 writes release 3 (4 on some later masters); a 13-sector volume
  // is DOS 3.2's, release 2, and only then is that release right.
  bool thirteenSectors = geometry.sectorsPerTrack == 13;
  // A 16-sector volume claiming release 2 fails here, and the fault names 3 as needed, though 4
  // passes too.
  bool releaseRight = thirteenSectors ? vtoc.dosRelease() == 2 : vtoc.dosRelease() == 3 || vtoc.dosRelease() == 4;
  if (!releaseRight) {
    events.fault({FaultKind::DosRelease, Severity::Failure, format::kVtocLocation, vtoc.dosRelease(),
                  thirteenSectors ? 2u : 3u});
    good = false;
  }
  if (events.wantsSteps()) events.step({VolumeStep::Kind::VolumeNumber, {}, vtoc.volumeNumber()});
  // `&=` on bool still calls each check, so every wrong field gets its own fault before the
  // summary one.
  good &= fieldIsAsNeeded(events, FaultKind::TracksPerDisk, vtoc.tracksPerDisk(),
                          static_cast<unsigned>(geometry.tracks));
  good &= fieldIsAsNeeded(events, FaultKind::SectorsPerTrack, vtoc.sectorsPerTrack(),
                          static_cast<unsigned>(geometry.sectorsPerTrack));
  good &= fieldIsAsNeeded(events, FaultKind::BytesPerSector, vtoc.bytesPerSector(), kSectorSize);
  if (!good) {
    events.fault({FaultKind::NotDos33, Severity::Failure, format::kVtocLocation});
    return false;
  }
  events.volumeRead({geometry.sectorsPerTrack == 13 ? "DOS 3.2" : "DOS 3.3", vtoc.volumeNumber(), vtoc.dosRelease(),
                     vtoc.firstCatalogSector(), vtoc.countFreeSectors(geometry), geometry, {}, 0, 0});
  return true;
}

int Vtoc::countFreeSectors(Geometry geometry) const {
  // Clamped to the fixed limits, so a larger geometry never asks freeBitsOf past them.
  int tracks = geometry.tracks < kMaxTracks ? geometry.tracks : kMaxTracks;
  int sectors = geometry.sectorsPerTrack < kMaxSectorsPerTrack ? geometry.sectorsPerTrack : kMaxSectorsPerTrack;
  int freeCount = 0;
  for (int track = 0; track < tracks; ++track) freeCount += std::popcount(freeBitsOf(track, sectors));
  return freeCount;
}

}  // namespace brackwater
