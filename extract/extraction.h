#pragma once

#include <optional>

#include "common/console.h"
#include "common/file_system.h"
#include "common/run_settings.h"
#include "common/stream_slots.h"
#include "volume/disk_image.h"
#include "volume/track_sector_map.h"

namespace brackwater {

// What every per-file step of a run works with: the settings, the disk, the
// one track/sector map, the console, the host's files and the stream slots.
struct Extraction {
  const RunSettings& settings;
  const DiskImage& image;
  TrackSectorMap& map;
  Console& console;
  FileSystem& files;
  StreamSlots& slots;
  std::optional<FileIdentity> imageIdentity;  // no output file may replace the image
};

}  // namespace brackwater
