#pragma once

// A CP/M volume of the Apple II SoftCard behind the file-system face: its
// directory read once when it is opened, each file of each user number
// gathered from its extents in extent order, read in 128-byte records.

#include <array>
#include <memory>
#include <vector>

#include "fs/cpm/directory.h"
#include "fs/volume.h"
#include "fs/volume_events.h"
#include "image/disk_image.h"

namespace brackwater {

// Reads one CP/M file, its records gathered when first asked for.
class CpmFileReader final : public FileReader {
 public:
  CpmFileReader(const DiskImage& image, VolumeEvents& events) : image_(image), events_(events) {}
  void aim(const cpm::File& file);
  // Gathers the file's records: false after a fault was reported.
  bool load();
  const std::vector<std::uint8_t>& bytes() const { return bytes_; }
  int chunkSize() const override { return static_cast<int>(kBlockSize); }
  int chunkCount() const override;
  bool isHole(int) const override { return false; }
  bool hasHoles() const override { return false; }
  const std::uint8_t* chunk(int piece) override;

 private:
  const DiskImage& image_;
  VolumeEvents& events_;
  const cpm::File* file_ = nullptr;
  std::uint32_t length_ = 0;
  enum class State : std::uint8_t { Aimed, Loaded, Failed } state_ = State::Aimed;
  std::vector<std::uint8_t> bytes_;
};

class CpmVolume final : public Volume {
 public:
  CpmVolume(const DiskImage& image, std::span<const std::uint8_t> directory, VolumeEvents& events);
  std::string_view fileSystemName() const override { return "CP/M"; }
  Geometry geometry() const override { return image_.geometry(); }
  void setWalkOrder(WalkOrder order) override { order_ = order; }
  void setDataWanted(bool wanted) override { dataWanted_ = wanted; }
  bool walk(VolumeEntryStep step) override;
  FileReader& reader() override { return reader_; }
  HealthReport checkHealth() override;

  const std::vector<cpm::File>& files() const { return files_; }
  std::uint32_t freeBlocks() const { return freeBlocks_; }

 private:
  class Entry;
  // Who claims each block: files by their place in files_, -1 the
  // directory, -2 an entry of user 16-31 (no file).
  std::vector<std::vector<int>> claims() const;

  const DiskImage& image_;
  VolumeEvents& events_;
  std::array<std::uint8_t, cpm::format::kDirectorySize> directory_{};
  std::vector<cpm::File> files_;
  CpmFileReader reader_;
  WalkOrder order_ = WalkOrder::DirectoryByDirectory;
  bool dataWanted_ = false;
  std::uint32_t freeBlocks_ = 0;
};

// The CP/M volume on a 16-sector disk's image; none when track 3 holds no
// CP/M directory. Says nothing when it finds none.
std::unique_ptr<CpmVolume> openCpmVolume(const DiskImage& image, VolumeEvents& events);
// Whether track 3, read through the SoftCard's skew, holds a CP/M directory.
bool holdsCpmVolume(const DiskImage& image);
// The same for a 143,360-byte dump's bytes taken as ProDOS order (block N
// at N * 512).
bool holdsCpmVolumeInProdosOrder(std::span<const std::uint8_t> dump);

}  // namespace brackwater
