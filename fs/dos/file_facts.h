#pragma once

#include <cstdint>

#include "image/disk_image.h"
#include "fs/dos/catalog_entry.h"
#include "fs/file_entry.h"
#include "fs/fault.h"
#include "fs/dos/track_sector_map.h"
#include "fs/volume_events.h"

namespace brackwater {

// The facts the entry itself holds: names, type, lock, sector count.
FileEntry describeEntry(const CatalogEntry& entry);


// The header words of a binary or BASIC file from its first data sector, once
// its map is built; other files have none, and nothing is read for them.
bool readFileHeader(const DiskImage& image, VolumeEvents& events, const TrackSectorMap& map, FileEntry& facts);

// Reads the lists of the file `entry` names into `map`, placing their pairs
// as `placement` says, then its header and its length. Lists placed by
// chain against their own offsets are reported once, under the file's name.
FactsOutcome readFileFacts(const DiskImage& image, VolumeEvents& events, TrackSectorMap& map,
                           const CatalogEntry& entry, FileEntry& facts,
                           ListPlacement placement = ListPlacement::ByOffset);

}  // namespace brackwater
