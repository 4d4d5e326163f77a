#pragma once

#include "host/function_ref.h"
#include "image/disk_image.h"
#include "fs/dos/catalog_entry.h"
#include "fs/volume_events.h"

namespace brackwater {

// What to do with one catalog entry; false stops the walk with failure.
using CatalogEntryStep = FunctionRef<bool(const CatalogEntry&)>;

// Follows the chain of catalog sectors from the VTOC and hands all seven
// entries of every catalog sector, unused and deleted ones included, to
// `step`. The chain ends, with success, at a (0, 0) link or one back to a
// catalog sector already read; a link off the disk or to an unreadable
// sector ends it with failure.
//
// With `stopAtNeverUsed`, as DOS's CATALOG reads it: the walk ends, with
// success, at the first entry never used (a list track of 0), which is not
// handed over, and nothing after it is read.
bool walkCatalog(const DiskImage& image, VolumeEvents& events, CatalogEntryStep step, bool stopAtNeverUsed = false);

}  // namespace brackwater
