#pragma once

// A volume kept as 512-byte blocks in their own order (a ProDOS-order image
// of any size: .po, .hdv, 800 KB and hard-disk images, 2IMG, gzip), read
// block by block as the run first needs each one: a 32 MiB image whose
// catalog is all that is wanted costs the few blocks it reads.

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "host/file_system.h"
#include "host/zeroed_room.h"
#include "image/disk_image.h"

namespace brackwater {

// The largest block image read: 65,535 blocks, the most a ProDOS volume has.
inline constexpr std::uint64_t kLargestBlockImage = 65535ull * kBlockSize;

class BlockImage {
 public:
  BlockImage() = default;
  BlockImage(const BlockImage&) = delete;
  BlockImage& operator=(const BlockImage&) = delete;

  // The blocks of `file` from byte `offset` on, read as they are asked for.
  void readFrom(std::unique_ptr<InputFile> file, std::uint64_t offset, std::uint32_t blocks);
  // The blocks of `bytes` from byte `offset` on, kept here.
  void holdBytes(std::vector<std::uint8_t> bytes, std::size_t offset, std::uint32_t blocks);
  // The same, looked at where they are: they must outlive the image.
  void viewBytes(std::span<const std::uint8_t> bytes, std::size_t offset, std::uint32_t blocks);
  // Hands back the file given to readFrom(), and forgets the blocks.
  std::unique_ptr<InputFile> releaseFile();
  void clear();

  bool loaded() const { return loaded_; }
  std::uint32_t blockCount() const { return blocks_; }
  // Block `number`'s 512 bytes, which stay where they are until clear(); or
  // nothing with why: past the image, or the host would not give them.
  struct Lookup {
    const std::uint8_t* bytes = nullptr;
    SectorAccess access = SectorAccess::OffTheDisk;
  };
  Lookup block(std::uint32_t number) const;

 private:
  bool loaded_ = false;
  std::uint32_t blocks_ = 0;
  // From a file: its blocks, fetched once each into room that stays zeroed
  // pages until touched.
  std::unique_ptr<InputFile> file_;
  std::uint64_t offset_ = 0;
  ZeroedRoom room_;
  mutable std::vector<std::uint8_t> state_;  // per block: 0 not yet, 1 read, 2 unreadable
  // From memory: the blocks in view, and the bytes when they are kept here.
  std::vector<std::uint8_t> owned_;
  std::span<const std::uint8_t> view_;
};

// Asked by the loader, which knows no file system: whether blocks hold a
// volume that some file system reads. Looks at a few blocks at most.
class BlockVolumeProbe {
 public:
  virtual ~BlockVolumeProbe() = default;
  virtual bool holdsVolume(const BlockImage& image) const = 0;
};

}  // namespace brackwater
