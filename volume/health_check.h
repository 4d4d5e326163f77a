#pragma once

#include <cstdint>
#include <vector>

#include "image/disk_image.h"
#include "volume/catalog_entry.h"
#include "volume/fault.h"

namespace brackwater {

// What a health check of a volume finds. Each finding names the sectors,
// files and lists it concerns; the renderer words it.
enum class FindingKind : std::uint8_t {
  UsedButMarkedFree,   // a file, the catalog or DOS uses sectors the VTOC marks free
  LostSectors,         // sectors marked in use that nothing owns
  CrossLinked,         // a sector that two files claim (`file` and `otherFile`)
  ListChainBroken,     // a file's list chain loops or leaves the disk (`fault` says how)
  CatalogChainBroken,  // the catalog chain loops or leaves the disk
  ListOffsetWrong,     // a list whose sector offset is not 122 x its place in the chain
  EntryAfterNeverUsed, // a live entry after a never-used one (DOS stops at the first)
  UnreadableSectors,   // sectors the container could not give
};

struct HealthFinding {
  FindingKind kind;
  FileName file;                    // the file it concerns, as the listing names it
  FileName otherFile;               // the second file of a cross-link
  std::vector<SectorRef> sectors;   // the sectors concerned, in disk order
  SectorRef list{};                 // the list of a list finding, or the entry's catalog sector
  int entryIndex = 0;               // the entry's place in its catalog sector
  std::int32_t offsetFound = 0;     // a list's sector offset as stored
  std::int32_t offsetExpected = 0;  // the one its place in the chain gives
  Fault fault{FaultKind::ListMissing};  // how a chain broke
};

struct HealthReport {
  std::vector<HealthFinding> findings;
  int freeSectors = 0;   // as the VTOC's free-sector map counts them
  bool dosOnDisk = false;  // tracks 0 to 2 hold a DOS image, so they count as owned
  bool problems() const { return !findings.empty(); }
};

// Checks the volume whose VTOC has already passed `checkVolume`: the
// free-sector map against what the catalog, the lists and DOS own, the
// chains, the lists' offsets, the entries' order, the unreadable sectors.
HealthReport checkVolumeHealth(const DiskImage& image);

}  // namespace brackwater
