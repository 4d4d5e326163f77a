#pragma once

// File archives: NuFX (ShrinkIt), Binary II and their kin hand out records
// rather than sectors. An archive either carries a disk image, whose bytes
// are then read as if they were the image file, or files, whose records
// stand behind the file-system face as a volume of their own.

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "fs/volume.h"
#include "fs/volume_events.h"

namespace brackwater {

// What an archive format makes of a file's bytes.
struct ArchiveOpening {
  enum class Holds : std::uint8_t {
    NotThisFormat,  // the bytes are no archive of the format
    DiskImage,      // `diskImage`: the image inside, to be loaded as the file
    Files,          // `files`: the records as a volume
    Damaged,        // an archive of the format that cannot be read; the fault was reported
  };
  Holds holds = Holds::NotThisFormat;
  std::vector<std::uint8_t> diskImage;
  std::unique_ptr<Volume> files;
};

// One archive format: recognised by its signature, whatever the file's name.
class ArchiveFormat {
 public:
  virtual ~ArchiveFormat() = default;
  virtual std::string_view name() const = 0;  // "NuFX", "Binary II"
  virtual ArchiveOpening open(std::span<const std::uint8_t> bytes, VolumeEvents& events) const = 0;
};

}  // namespace brackwater
