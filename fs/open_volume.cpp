#include "fs/open_volume.h"

#include "fs/dos/dos_volume.h"

namespace brackwater {

std::unique_ptr<Volume> openVolume(const DiskImage& image, VolumeEvents& events) {
  if (holdsDosVolume(image, events)) return std::make_unique<DosVolume>(image, events);
  return nullptr;
}

}  // namespace brackwater
