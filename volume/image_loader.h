#pragma once

#include <memory>
#include <string>

#include "common/console.h"
#include "common/file_system.h"
#include "common/stream_slots.h"
#include "volume/disk_image.h"

namespace brackwater {

// Reads the image file whole into `image`, refusing any file that is not
// exactly one disk long. The stream sits in the image slot while the file is
// open; a step that fails leaves it there for the run to close. On success
// the image file's identity is kept, so output files never replace it.
struct ImageLoad {
  const std::string& imageName;
  bool verbose;
  FileSystem& files;
  Console& console;
  StreamSlots& slots;
};

bool loadDiskImage(const ImageLoad& load, DiskImage& image, std::optional<FileIdentity>& imageIdentity);

}  // namespace brackwater
