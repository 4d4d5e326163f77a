#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "image/sector_status.h"

namespace brackwater {

// Sectors are 256 bytes on every Apple II 5.25" disk, blocks 512: two
// sectors. A 5.25" track holds at most 16 sectors; a standard DOS 3.3 disk
// is 35 x 16.
inline constexpr std::size_t kSectorSize = 256;
inline constexpr std::size_t kBlockSize = 512;
inline constexpr int kLargestSectorsPerTrack = 16;
inline constexpr Geometry kDos33Geometry{35, 16};
inline constexpr std::size_t kDiskImageSize = 35 * 16 * kSectorSize;  // 143,360: a DOS 3.3 dump

using Sector = std::array<std::uint8_t, kSectorSize>;

// A sector by track and sector number, as the disk's links name it. Some
// file systems give (0, 0) a meaning of its own (DOS: no sector).
struct SectorRef {
  std::uint8_t track = 0;
  std::uint8_t sector = 0;

  constexpr bool isNone() const { return track == 0 && sector == 0; }
  friend bool operator==(const SectorRef&, const SectorRef&) = default;
};

// Reads a little-endian 16-bit word, as every word on the disk is stored.
inline std::uint16_t readWord(const std::uint8_t* bytes) {
  return static_cast<std::uint16_t>(bytes[0] | (bytes[1] << 8));
}

// What asking for a sector or a block gives.
enum class SectorAccess : std::uint8_t {
  Found,       // the sector's bytes
  OffTheDisk,  // the track or the sector lies past the volume's geometry
  Unreadable,  // the container could not give the sector's bytes
};

// A 512-byte block, gathered from its two sectors.
struct BlockLookup {
  SectorAccess access = SectorAccess::OffTheDisk;
  SectorStatus status = SectorStatus::Read;  // why an unreadable half is missing
};

struct SectorLookup {
  const Sector* sector = nullptr;  // only when found
  SectorAccess access = SectorAccess::OffTheDisk;
  SectorStatus status = SectorStatus::Read;  // why an unreadable sector is missing
};

// Fills the image's sectors from a container that decodes them one at a
// time (nibble and bit-stream images): a sector is decoded the first time
// it is asked for.
class TrackSource {
 public:
  virtual ~TrackSource() = default;
  // Returns whether the sector was read only by passing over odd epilogues.
  virtual bool decodeSector(int track, int sector, std::uint8_t* into, SectorStatus& status) const = 0;
};

// The whole volume in memory, in DOS logical sector order: sector s of track
// t starts at byte (t * sectorsPerTrack + s) * 256, with a status for every
// sector; as many tracks as the container hands over. Filled by the loader,
// then only read. Blocks of 512 bytes are read through ProDOS's sector
// order: block b of a 16-sector disk is two sectors of track b / 8.
class DiskImage {
 public:
  // No room yet: the loader resets it to the shape of what it loads.
  constexpr DiskImage() = default;
  // A volume of this shape, all zeros.
  explicit DiskImage(Geometry geometry) { reset(geometry); }

  std::uint8_t* bytes() { return sectors_.get()->data(); }
  const std::uint8_t* bytes() const { return sectors_.get()->data(); }
  Geometry geometry() const { return geometry_; }

  bool contains(SectorRef ref) const {
    return ref.track < geometry_.tracks && ref.sector < geometry_.sectorsPerTrack;
  }
  // Index of a sector in DOS order; only for sectors the volume contains.
  int indexOf(SectorRef ref) const { return ref.track * geometry_.sectorsPerTrack + ref.sector; }
  // The sector in place, with no check at all: for sectors known to be found.
  const Sector& sectorAt(SectorRef ref) const { return sectors_[static_cast<std::size_t>(indexOf(ref))]; }

  // The one way to reach a sector by its number.
  SectorLookup lookup(SectorRef ref) const {
    if (!contains(ref)) return {nullptr, SectorAccess::OffTheDisk, SectorStatus::Read};
    if (source_ != nullptr) decodeOnce(ref);
    std::size_t index = static_cast<std::size_t>(indexOf(ref));
    if (statuses_[index] != SectorStatus::Read) return {nullptr, SectorAccess::Unreadable, statuses_[index]};
    return {&sectors_[index], SectorAccess::Found, SectorStatus::Read};
  }

  // How many 512-byte blocks the volume holds: eight a track on a 16-sector
  // disk, none on a 13-sector one.
  std::uint32_t blockCount() const;
  // Block `block` into `into` (512 bytes): its first half from the sector
  // ProDOS order puts there, its second from the next.
  BlockLookup readBlock(std::uint32_t block, std::uint8_t* into) const;

  // The status of a sector the volume contains, decoding it if need be.
  SectorStatus statusOf(SectorRef ref) const {
    if (source_ != nullptr) decodeOnce(ref);
    return statuses_[static_cast<std::size_t>(indexOf(ref))];
  }
  // Ready for a new volume of this shape: room for its sectors (zeros), every
  // sector read, no track source.
  void reset(Geometry geometry);
  void markUnreadable(int index, SectorStatus status) { statuses_[static_cast<std::size_t>(index)] = status; }
  // Sectors come from `source` as they are first needed; null: all are loaded.
  void attachTrackSource(const TrackSource* source) { source_ = source; }
  void detachTrackSource() { source_ = nullptr; }
  // How many of the volume's sectors could not be read, every sector decoded.
  int unreadableSectorCount() const {
    decodeAllTracks();
    int unreadable = 0;
    for (int index = 0; index < geometry_.sectorCount(); ++index) {
      unreadable += statuses_[static_cast<std::size_t>(index)] != SectorStatus::Read;
    }
    return unreadable;
  }
  // How many of the volume's sectors were read with odd epilogues, every
  // sector decoded.
  int lenientSectorCount() const {
    decodeAllTracks();
    return lenientSectors_;
  }
  // Every sector decoded now, so that all statuses are known.
  void decodeAllTracks() const {
    if (source_ == nullptr) return;
    for (int track = 0; track < geometry_.tracks; ++track) {
      for (int sector = 0; sector < geometry_.sectorsPerTrack; ++sector) {
        decodeOnce({static_cast<std::uint8_t>(track), static_cast<std::uint8_t>(sector)});
      }
    }
  }

 private:
  void decodeOnce(SectorRef ref) const {
    const auto index = static_cast<std::size_t>(indexOf(ref));
    if (decoded_[index]) return;
    decoded_[index] = true;
    lenientSectors_ += source_->decodeSector(ref.track, ref.sector, sectors_[index].data(), statuses_[index]);
  }

  // Room for the sectors, one status and one "decoded yet" mark each; the
  // room of a large volume comes as pages the system zeroes.
  struct Free {
    void operator()(void* room) const { std::free(room); }
  };
  std::unique_ptr<Sector[], Free> sectors_;  // sectors decoded on demand land here
  std::unique_ptr<SectorStatus[], Free> statuses_;
  std::unique_ptr<bool[], Free> decoded_;
  mutable int lenientSectors_ = 0;
  const TrackSource* source_ = nullptr;
  Geometry geometry_{0, 0};
};

}  // namespace brackwater
