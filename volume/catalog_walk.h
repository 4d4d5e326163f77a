#pragma once

#include "common/console.h"
#include "common/function_ref.h"
#include "volume/catalog_entry.h"
#include "volume/disk_image.h"

namespace brackwater {

// What to do with one catalog entry; false stops the walk with failure.
using CatalogEntryStep = FunctionRef<bool(const CatalogEntry&)>;

// Follows the chain of catalog sectors from the VTOC and hands all seven
// entries of every catalog sector, unused and deleted ones included, to
// `step`. The chain ends, with success, at a link that leads nowhere (no
// sector, or one off the disk) or back to a catalog sector already read.
bool walkCatalog(const DiskImage& image, Console& console, bool verbose, CatalogEntryStep step);

}  // namespace brackwater
