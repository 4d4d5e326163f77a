#pragma once

#include <cstdint>
#include <vector>

#include "image/disk_image.h"
#include "fs/dos/catalog_entry.h"
#include "fs/dos/file_facts.h"
#include "fs/dos/track_sector_map.h"
#include "fs/recovery.h"

namespace brackwater {

class SectorOwnership;  // volume/sector_ownership.h: which live file, list or DOS owns each sector


// The facts of a deleted entry under its name as it was: its first 29
// characters and a blank, since the last byte of the name field holds the
// list's track. Its map is not read.
FileEntry describeDeletedEntry(const CatalogEntry& entry);

// What the program can tell about a deleted file: first its list chain from
// (entry byte 32, entry byte 1), followed quietly (a deleted file's broken
// chain is no fault of the volume), then, where the chain holds, its facts
// into `facts` and `map` by the same rules as a live file's, and which of its
// sectors are in doubt. `facts` comes from describeDeletedEntry; where the
// chain breaks it is left as it was. The lists' pairs are placed as
// `placement` says.
DeletedFileRecovery recoverDeletedFile(const DiskImage& image, const SectorOwnership& owners,
                                       const CatalogEntry& entry, TrackSectorMap& map, FileEntry& facts,
                                       ListPlacement placement = ListPlacement::ByOffset);

}  // namespace brackwater
