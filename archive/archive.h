#pragma once

// File archives: NuFX (ShrinkIt), Binary II, DiskCopy 4.2 and zip, known
// by their signatures whatever the file is called. An archive either
// carries a disk image, whose bytes are then read as if they were the image
// file, or files, whose records stand behind the file-system face as a
// volume of their own.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "archive/archived_files.h"
#include "fs/volume.h"
#include "fs/volume_events.h"
#include "image/image_archives.h"

namespace brackwater {

// What every archive of a run is read through: the loader hands it what it
// recognises, and the run asks it for the volume of an archive of files.
class Archives final : public ImageArchives {
 public:
  bool recognises(std::span<const std::uint8_t> bytes) const override;
  ArchiveUnwrapping unwrap(std::vector<std::uint8_t> bytes, std::string_view fileName) override;

  // After unwrap() said Files: the records as a volume, reporting to `events`.
  std::unique_ptr<Volume> filesVolume(VolumeEvents& events);

 private:
  ArchivedFiles files_;
};

}  // namespace brackwater
