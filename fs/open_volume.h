#pragma once

#include <memory>

#include "fs/volume.h"
#include "fs/volume_events.h"
#include "image/block_image.h"
#include "image/disk_image.h"
#include "image/image_loader.h"

namespace brackwater {

// The volume the image holds, asking each file system the program reads
// in a fixed order: a volume of blocks is ProDOS's; on a disk, DOS 3.3 (and
// 3.2) when its VTOC passes its check, then ProDOS. When none holds it,
// nothing, after DOS's checks have reported why.
std::unique_ptr<Volume> openVolume(const DiskImage& image, const BlockImage& blocks, VolumeEvents& events);

// For a 143,360-byte dump, which carries no mark of its sector order: the
// file systems' judgement of which order holds the volume (DOS's: the order
// whose catalog chain gives more sound entries; failing that, the order
// that puts a ProDOS volume directory in block 2).
const SectorOrderJudge& catalogOrderJudge();

// For the loader: whether a file of blocks holds a volume read here.
const BlockVolumeProbe& blockVolumeProbe();

}  // namespace brackwater
