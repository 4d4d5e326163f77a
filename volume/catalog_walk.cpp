/*
 * Walks the catalog chain from the VTOC's first catalog sector, passing each of the seven 35-byte
 * entries at offsets 11, 46 and so on up to 221 to the caller's step, then following the link in
 * bytes 1 and 2. A bitset of the sector indices already read stops a chain that loops. A link that
 * locateSector cannot resolve ends the walk with success; only a step that returns false ends it
 * with failure.
 */
#include "volume/catalog_walk.h"

#include <bitset>

#include "common/bounded_text.h"
#include "volume/vtoc.h"

namespace brackwater {
namespace {

constexpr int kEntriesPerCatalogSector = 7;
constexpr std::size_t kFirstEntryOffset = 11;

void sayCatalogSector(Console& console, std::string_view before, SectorRef link, std::string_view after) {
  Message message;
  message << before << TrackHex{link.track} << '/' << Hex{link.sector} << after;
  console.write(message.view());
}

}  // namespace

bool walkCatalog(const DiskImage& image, Console& console, bool verbose, CatalogEntryStep step) {
  std::bitset<kSectorsPerDisk> visited;
  SectorRef link = Vtoc(image.sectorAt(Vtoc::kLocation)).firstCatalogSector();
  for (;;) {
    if (verbose) sayCatalogSector(console, "Now doing directory sector $", link, ":\n");
    const Sector* sector = locateSector(image, console, link);
    // Null means a (0, 0) link or one off the disk; locateSector has already reported the second
    // kind.
    if (sector == nullptr) return true;
    // The loop test comes after locateSector, so index() is only taken for a link on the disk.
    if (visited.test(static_cast<std::size_t>(link.index()))) {
      sayCatalogSector(console, "The catalog chain loops back to directory sector $", link,
                       ", which was already read; the catalog ends here.\n");
      return true;
    }
    visited.set(static_cast<std::size_t>(link.index()));
    for (int i = 0; i < kEntriesPerCatalogSector; ++i) {
      CatalogEntry entry(sector->data() + kFirstEntryOffset + CatalogEntry::kSize * i);
      if (!step(entry)) return false;
    }
    link = {(*sector)[1], (*sector)[2]};
  }
}

}  // namespace brackwater
