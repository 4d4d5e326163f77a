#pragma once

#include <memory>

#include "fs/volume.h"
#include "fs/volume_events.h"
#include "image/disk_image.h"
#include "image/image_loader.h"

namespace brackwater {

// The volume the image holds, asking each file system the program reads
// in turn: DOS 3.3 (and 3.2). When none holds it, nothing, after the last
// file system's checks have reported why.
std::unique_ptr<Volume> openVolume(const DiskImage& image, VolumeEvents& events);

// For a 143,360-byte dump, which carries no mark of its sector order: the
// file systems' judgement of which order holds the volume (today DOS's:
// the order whose catalog chain gives more sound entries).
const SectorOrderJudge& catalogOrderJudge();

}  // namespace brackwater
