#pragma once

#include <optional>
#include <string>
#include <unordered_set>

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

  // A file that was to be written and was not fails the run at its end.
  bool outputFailed = false;
  // The output names written so far: a later file never replaces an earlier one.
  std::unordered_set<std::string> writtenNames{};
  std::string temporaryPath{};  // of the output being written

  // KEEPGOING's count: live files met, and those that failed.
  int liveFiles = 0;
  int failedFiles = 0;
};

}  // namespace brackwater
