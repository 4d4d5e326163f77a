#pragma once

// Archives around a disk image or of files (NuFX, Binary II, DiskCopy 4.2,
// zip) are read a layer above the images; the loader meets them among the
// containers, by their signatures, and hands them over through this.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace brackwater {

// What an archive held, for the loader.
struct ArchiveUnwrapping {
  enum class Holds : std::uint8_t {
    Disk,     // `disk`: an image file inside, read as if it were the file
    Files,    // records, kept by the archives for the volume they make
    Refused,  // `refusal` says why nothing is read
  };
  Holds holds = Holds::Refused;
  std::string format;                 // "NuFX", "Binary II", "DiskCopy 4.2", "zip"
  std::vector<std::uint8_t> disk;
  // Disk: the inner file's name, which decides a 140 KB dump's order as a
  // file name does; bare 512-byte blocks (a NuFX disk record, a DiskCopy
  // image) are in ProDOS order whatever the name.
  std::string diskName;
  bool bareBlocks = false;
  std::vector<std::string> notes;     // remarks that do not stop the load, one sentence each
  std::string refusal;                // Refused: one line, no newline
};

class ImageArchives {
 public:
  // Whether `bytes` start as an archive read here does.
  virtual bool recognises(std::span<const std::uint8_t> bytes) const = 0;
  // Reads the archive in `bytes`, the file (or inner file) `fileName`.
  virtual ArchiveUnwrapping unwrap(std::vector<std::uint8_t> bytes, std::string_view fileName) = 0;

 protected:
  ~ImageArchives() = default;
};

}  // namespace brackwater
