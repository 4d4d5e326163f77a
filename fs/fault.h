#pragma once

#include <cstdint>
#include <string_view>

#include "image/disk_image.h"

namespace brackwater {

// Something wrong with the volume, found while reading it. The reader records
// it and says whether it can go on; the renderer decides how it is shown.
enum class FaultKind : std::uint8_t {
  TrackOffTheDisk,      // a link names a track past the volume's last
  SectorOffTheDisk,     // a link names a sector past the track's last
  SectorUnreadable,     // the container could not give the sector (see `status`)
  ListMissing,          // a track/sector list could not be reached
  ListLoops,            // a list chain comes back to a list already read
  TooManySectors,       // the lists reach past the last file position
  CatalogLoops,         // the catalog chain comes back to a sector already read
  NoFirstDataSector,    // a binary or BASIC file whose first data position is a hole
  DosRelease,           // the VTOC's DOS release (`value`) is not one DOS 3.3 writes
  TracksPerDisk,        // a VTOC field (`value`) differs from what it must be (`needed`)
  SectorsPerTrack,
  BytesPerSector,
  NotDos33,             // the verdict after VTOC faults
  // Volumes of 512-byte blocks (ProDOS): `block` is where the fault lies.
  DirectoryLinkOffVolume,  // the directory block `block` links to block `value`, past the volume (`needed` blocks)
  DirectoryLoops,          // the directory chain comes back to `block`
  NotADirectory,           // a subdirectory's key block `block` holds no subdirectory header
  DirectoryLayoutWrong,    // the header in `block` gives entries of `value` bytes, `needed` to a block
  DirectoryTooDeep,        // the subdirectory at `block` lies deeper than any path reaches
  KeyBlockZero,            // the entry in directory block `block` names block 0 as its key block
  BlockOffTheVolume,       // `block` (an index, or the entry's directory block) names block `value`, past `needed`
  BlockUnreadable,         // the image could not give block `block`
  UnknownStorageType,      // the entry in `block` has storage type `value`
  ForksUnreadable,         // the extended key block `block` does not describe two forks
  VolumeCutShort,          // the image holds `value` of the volume's `needed` blocks
  // Volumes of files that are runs of blocks (Apple Pascal).
  FileRunWrong,            // the entry gives blocks `block` up to `value`, which hold no block after the directory
  FilePastVolume,          // the run from `block` up to `value` reaches past the volume's `needed` blocks
  // Archives of files (NuFX, Binary II): `detail` says what the archive's
  // reader found.
  ArchiveRecordDamaged,    // a record whose fork fails its checks: nothing of it is written
  ArchiveDamaged,          // the archive itself: the records after it cannot be found, or it ends early
};

enum class Severity : std::uint8_t {
  Note,     // worth saying; the step goes on
  Failure,  // the step that met it cannot finish
};

struct Fault {
  FaultKind kind;
  Severity severity = Severity::Failure;
  SectorRef sector{};           // the sector it concerns, where there is one
  std::uint32_t value = 0;      // what the disk says
  std::uint32_t needed = 0;     // what it should say
  SectorStatus status = SectorStatus::Read;  // why a sector could not be read
  std::uint32_t block = 0;      // the block it concerns, on a volume of blocks
  std::string_view detail{};    // archives: the reader's own words, valid while the fault is reported
};

}  // namespace brackwater
