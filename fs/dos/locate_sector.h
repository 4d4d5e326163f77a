#pragma once

#include "fs/volume_events.h"
#include "image/disk_image.h"

namespace brackwater {

// Reaches a sector through its link: the sector in place, or nothing. A link
// off the disk or an unreadable sector is reported as a fault; (0, 0) gives
// nothing without a word.
const Sector* locateSector(const DiskImage& image, VolumeEvents& events, SectorRef ref);

}  // namespace brackwater
