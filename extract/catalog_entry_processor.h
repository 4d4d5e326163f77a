#pragma once

#include "extract/extraction.h"
#include "volume/catalog_entry.h"

namespace brackwater {

// Everything done for one catalog entry: names, map, listing line, lengths,
// picture filters, the written file, and last the listing line printed.
// Deleted and unused entries are passed over. Fails when the map cannot be
// built, a sector the listing or the length needs is off the disk, or the
// file cannot be written whole; the run ends there.
bool processCatalogEntry(Extraction& run, const CatalogEntry& entry);

}  // namespace brackwater
