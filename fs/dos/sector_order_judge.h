#pragma once

// Which order a 143,360-byte dump holds its DOS volume in. The VTOC (track
// 17, sector 0) and the first catalog sector (17/15) sit at the same place
// in DOS and ProDOS order, so the name of the file decides unless the
// catalog chain says otherwise: the order in which it gives more sound
// entries wins.

#include "image/disk_image.h"

namespace brackwater {

// How a sector link is looked up in the image: as the image holds it, or
// with each track's sectors taken in the other order (DOS sector S at the
// image's sector kProdosPositionOfDosSector[S]).
enum class SectorView : std::uint8_t { AsHeld, OtherOrder };

// The sector a link names, read through `view`; null when it is (0, 0), off
// the disk or unreadable.
const Sector* sectorThrough(const DiskImage& image, SectorView view, SectorRef ref);

// The live entries of the catalog chain, read through `view`, that look like
// a DOS file's: every name character printable (bit 7 aside), the first
// track/sector list on the disk, and that list's next link and pairs on the
// disk too, one pair at least naming a sector. The chain is followed from
// the VTOC until it ends, loops, or leaves the disk; a 16-sector volume only
// (0 otherwise). The count stops once it reaches `enough`.
int countSoundCatalogEntries(const DiskImage& image, SectorView view, int enough = 1 << 30);

struct OrderVerdict {
  // The count in the order held stops at the other order's: exact only
  // where the other order wins.
  int entriesAsHeld = 0;
  int entriesInOtherOrder = 0;
  // The order the name gave wins ties.
  bool otherOrderWins() const { return entriesInOtherOrder > entriesAsHeld; }
};

OrderVerdict judgeSectorOrder(const DiskImage& image);

}  // namespace brackwater
