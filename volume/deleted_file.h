#pragma once

#include <cstdint>
#include <vector>

#include "image/disk_image.h"
#include "volume/catalog_entry.h"
#include "volume/file_facts.h"
#include "volume/track_sector_map.h"

namespace brackwater {

class SectorOwnership;  // volume/sector_ownership.h: which live file, list or DOS owns each sector

// A deleted entry as DOS left it: byte 0 set to 0xFF, the first list's track
// moved into the last byte of the name field. What can be known of the file
// it was, and how far its sectors can still be trusted.
struct DeletedFileRecovery {
  SectorRef firstList{};          // the list the entry named before deletion
  bool listsReadable = false;     // the whole list chain can still be followed
  FactsOutcome outcome = FactsOutcome::Failed;  // the facts read through that chain
  int dataSectors = 0;            // data sectors the lists name
  // Sectors of the file that now belong to a live file or are marked in use
  // in the VTOC: someone else's data may stand there.
  std::vector<SectorRef> doubtfulSectors;
};

// The facts of a deleted entry under its name as it was (29 characters: the
// last byte of the name field holds the list's track).
FileFacts describeDeletedEntry(const CatalogEntry& entry);

// What the program can tell about a deleted file: first its list chain,
// followed quietly (a deleted file's broken chain is no fault of the
// volume), then, where the chain holds, its facts into `facts` and `map`,
// and which of its sectors are in doubt.
DeletedFileRecovery recoverDeletedFile(const DiskImage& image, const SectorOwnership& owners,
                                       const CatalogEntry& entry, TrackSectorMap& map, FileFacts& facts);

}  // namespace brackwater
