#pragma once

// An Apple Pascal volume behind the file-system face: its directory read
// once when it is opened, one folder of files, each file a run of whole
// blocks read as it is wanted.

#include <memory>
#include <vector>

#include "fs/pascal/directory.h"
#include "fs/volume.h"
#include "fs/volume_events.h"
#include "image/block_image.h"
#include "image/disk_image.h"

namespace brackwater {

namespace pascal {
// Where the volume's 512-byte blocks come from: a disk's sectors, or a
// block image.
class Blocks {
 public:
  virtual ~Blocks() = default;
  virtual std::uint32_t count() const = 0;
  // Block `number` into `into` (512 bytes); false when it cannot be had.
  virtual bool read(std::uint32_t number, std::uint8_t* into) const = 0;
};
}  // namespace pascal

class PascalFileReader final : public FileReader {
 public:
  PascalFileReader(const pascal::Blocks& blocks, VolumeEvents& events) : blocks_(blocks), events_(events) {}
  // `length` bytes from block `first` on.
  void aim(std::uint32_t first, std::uint32_t length) {
    first_ = first;
    length_ = length;
  }
  int chunkSize() const override { return static_cast<int>(kBlockSize); }
  int chunkCount() const override { return static_cast<int>((length_ + kBlockSize - 1) / kBlockSize); }
  bool isHole(int) const override { return false; }
  bool hasHoles() const override { return false; }
  const std::uint8_t* chunk(int piece) override;

 private:
  const pascal::Blocks& blocks_;
  VolumeEvents& events_;
  std::uint32_t first_ = 0;
  std::uint32_t length_ = 0;
  std::uint8_t block_[kBlockSize] = {};
};

class PascalVolume final : public Volume {
 public:
  PascalVolume(std::unique_ptr<pascal::Blocks> blocks, pascal::Directory directory, Geometry geometry,
               VolumeEvents& events);
  std::string_view fileSystemName() const override { return "Apple Pascal"; }
  Geometry geometry() const override { return geometry_; }
  void setAllocatedBlocksWanted(bool wanted) override { allocatedWanted_ = wanted; }
  bool walk(VolumeEntryStep step) override;
  FileReader& reader() override { return reader_; }
  HealthReport checkHealth() override;

  const pascal::Directory& directory() const { return directory_; }
  std::uint32_t freeBlocks() const { return freeBlocks_; }
  // The blocks files may lie in: the volume's, as far as the image holds them.
  std::uint32_t usableBlocks() const;

 private:
  class Entry;
  std::unique_ptr<pascal::Blocks> blocks_;
  pascal::Directory directory_;
  Geometry geometry_;
  VolumeEvents& events_;
  PascalFileReader reader_;
  std::uint32_t freeBlocks_ = 0;
  bool allocatedWanted_ = false;
};

// The Pascal volume of a 5.25-inch disk's image or of a block image; none
// when block 2 holds no Pascal volume entry. Says nothing when it finds none.
std::unique_ptr<PascalVolume> openPascalVolume(const DiskImage& image, VolumeEvents& events);
std::unique_ptr<PascalVolume> openPascalVolume(const BlockImage& image, VolumeEvents& events);
bool holdsPascalVolume(const DiskImage& image);
bool holdsPascalVolume(const BlockImage& image);

// The name of a file's kind as the catalog's type column shows it ("TEXT",
// "CODE"...), and the kind's own name ("text", "code"...).
std::string_view pascalKindLetters(std::uint8_t kind);
std::string_view pascalKindName(std::uint8_t kind);

}  // namespace brackwater
