#pragma once

#include <cstdint>
#include <vector>

#include "image/disk_image.h"
#include "fs/dos/catalog_entry.h"
#include "fs/fault.h"
#include "fs/dos/sector_ownership.h"
#include "fs/health_report.h"

namespace brackwater {

// Checks the volume whose VTOC has already passed `checkVolume`: the
// free-sector map against what the catalog, the lists and DOS own (see
// SectorOwnership for who owns what), the chains, the lists' offsets, the
// entries' order, the unreadable sectors. The findings come in this order:
// the catalog chain's, then each live file's in catalog order (entry, list
// chain, offsets), the cross-links, the sectors used but marked free (files
// in catalog order, then the catalog, the VTOC and DOS), the lost sectors,
// the unreadable ones. Prints nothing.
HealthReport checkVolumeHealth(const DiskImage& image);

}  // namespace brackwater
