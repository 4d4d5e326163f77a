/*
 * Checks the volume table of contents against the image's own geometry: it must be reachable, name
 * DOS release 3 or 4, and match tracks, sectors per track and sector size, each mismatch reporting
 * its own fault.
 */
#include "volume/vtoc.h"

namespace brackwater {
namespace {

bool fieldIsAsNeeded(VolumeEvents& events, FaultKind kind, unsigned value, unsigned needed) {
  if (value == needed) return true;
  events.fault({kind, Severity::Failure, format::kVtocLocation, value, needed});
  return false;
}

}  // namespace

bool checkVolume(const DiskImage& image, VolumeEvents& events) {
  const Sector* sector = locateSector(image, events, format::kVtocLocation);
  // An unreachable VTOC returns at once, with no closing NotDos33 fault.
  if (sector == nullptr) return false;
  Vtoc vtoc(*sector);
  Geometry geometry = image.geometry();
  bool good = true;
  // Either release passes, but the fault names 3 as needed.
  if (vtoc.dosRelease() != 3 && vtoc.dosRelease() != 4) {
    events.fault({FaultKind::DosRelease, Severity::Failure, format::kVtocLocation, vtoc.dosRelease(), 3});
    good = false;
  }
  if (events.wantsSteps()) events.volumeNumberRead(vtoc.volumeNumber());
  // &= rather than && keeps every later check running, so each mismatch is reported, not just the
  // first.
  good &= fieldIsAsNeeded(events, FaultKind::TracksPerDisk, vtoc.tracksPerDisk(),
                          static_cast<unsigned>(geometry.tracks));
  good &= fieldIsAsNeeded(events, FaultKind::SectorsPerTrack, vtoc.sectorsPerTrack(),
                          static_cast<unsigned>(geometry.sectorsPerTrack));
  good &= fieldIsAsNeeded(events, FaultKind::BytesPerSector, vtoc.bytesPerSector(), kSectorSize);
  if (!good) events.fault({FaultKind::NotDos33, Severity::Failure, format::kVtocLocation});
  return good;
}

}  // namespace brackwater
