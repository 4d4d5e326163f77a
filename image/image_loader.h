#pragma once

#include <optional>
#include <string>

#include "host/file_system.h"
#include "host/stream_slots.h"
#include "image/disk_image.h"
#include "image/load_events.h"

namespace brackwater {

// Reads the image file into `image`. The stream sits in the image slot while
// the file is open; a step that fails leaves it there for the run to close.
// On success the image file's identity is kept, so output files never
// replace it.
struct ImageLoad {
  const std::string& imageName;
  FileSystem& files;
  LoadEvents& events;
  StreamSlots& slots;
};

bool loadDiskImage(const ImageLoad& load, DiskImage& image, std::optional<FileIdentity>& imageIdentity);

}  // namespace brackwater
