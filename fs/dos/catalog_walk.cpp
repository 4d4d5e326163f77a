#include "fs/dos/catalog_walk.h"
#include "fs/dos/format.h"
#include "fs/dos/locate_sector.h"

#include <bitset>

#include "fs/dos/vtoc.h"

namespace brackwater {

bool walkCatalog(const DiskImage& image, VolumeEvents& events, CatalogEntryStep step, bool stopAtNeverUsed) {
  std::bitset<kMaxSectors> visited;
  SectorRef link = Vtoc(image.sectorAt(format::kVtocLocation)).firstCatalogSector();
  for (;;) {
    if (events.wantsSteps()) events.step({VolumeStep::Kind::DirectorySector, link});
    // A (0, 0) link ends the catalog; one that leads off the disk or to a
    // sector that cannot be read loses every entry after it.
    if (link.isNone()) return true;
    const Sector* sector = locateSector(image, events, link);
    if (sector == nullptr) return false;
    std::size_t index = static_cast<std::size_t>(image.indexOf(link));
    if (visited.test(index)) {
      events.fault({FaultKind::CatalogLoops, Severity::Note, link});
      return true;
    }
    visited.set(index);
    for (int i = 0; i < format::kEntriesPerCatalogSector; ++i) {
      CatalogEntry entry(sector->data() + format::kFirstEntryOffset + CatalogEntry::kSize * static_cast<std::size_t>(i));
      if (stopAtNeverUsed && entry.isNeverUsed()) return true;
      if (!step(entry)) return false;
    }
    link = {(*sector)[format::kCatalogNextLink], (*sector)[format::kCatalogNextLink + 1]};
  }
}

}  // namespace brackwater
