#pragma once

#include <optional>

#include "host/file_system.h"
#include "host/stream_slots.h"
#include "image/disk_image.h"
#include "report/run_events.h"
#include "report/run_settings.h"
#include "volume/track_sector_map.h"

namespace brackwater {

// What every per-file step of a run works with: the settings, the disk, the
// one track/sector map, the run's events, the host's files and the stream
// slots.
struct Extraction {
  const RunSettings& settings;
  const DiskImage& image;
  TrackSectorMap& map;
  RunEvents& events;
  FileSystem& files;
  StreamSlots& slots;
  std::optional<FileIdentity> imageIdentity;  // no output file may replace the image
};

}  // namespace brackwater
