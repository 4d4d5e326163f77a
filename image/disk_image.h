#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "image/sector_status.h"

namespace brackwater {

// Sectors are 256 bytes on every Apple II 5.25" disk. The image holds at
// most 40 tracks of 16 sectors; a standard DOS 3.3 disk is 35 x 16.
inline constexpr std::size_t kSectorSize = 256;
inline constexpr int kMaxTracks = 40;
inline constexpr int kMaxSectorsPerTrack = 16;
inline constexpr int kMaxSectors = kMaxTracks * kMaxSectorsPerTrack;
inline constexpr Geometry kDos33Geometry{35, 16};
inline constexpr std::size_t kDiskImageSize = 35 * 16 * kSectorSize;  // 143,360: a DOS 3.3 dump

using Sector = std::array<std::uint8_t, kSectorSize>;

// A sector link as the disk stores it: track, then sector. (0, 0) means "no
// sector", so track 0 sector 0 is never reached through a link.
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

// What asking for a sector gives.
enum class SectorAccess : std::uint8_t {
  Found,       // the sector's bytes
  NoSector,    // the link is (0, 0)
  OffTheDisk,  // the track or the sector lies past the volume's geometry
  Unreadable,  // the container could not give the sector's bytes
};

struct SectorLookup {
  const Sector* sector = nullptr;  // only when found
  SectorAccess access = SectorAccess::NoSector;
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
// sector. Filled by the loader, then only read.
class DiskImage {
 public:
  std::uint8_t* bytes() { return sectors_[0].data(); }
  const std::uint8_t* bytes() const { return sectors_[0].data(); }
  Geometry geometry() const { return geometry_; }
  void setGeometry(Geometry geometry) { geometry_ = geometry; }

  bool contains(SectorRef ref) const {
    return ref.track < geometry_.tracks && ref.sector < geometry_.sectorsPerTrack;
  }
  // Index of a sector in DOS order; only for sectors the volume contains.
  int indexOf(SectorRef ref) const { return ref.track * geometry_.sectorsPerTrack + ref.sector; }
  // The sector in place, with no check at all: for sectors known to be found.
  const Sector& sectorAt(SectorRef ref) const { return sectors_[static_cast<std::size_t>(indexOf(ref))]; }

  // The one way to reach a sector by its link.
  SectorLookup lookup(SectorRef ref) const {
    if (!contains(ref)) return {nullptr, SectorAccess::OffTheDisk, SectorStatus::Read};
    if (ref.isNone()) return {nullptr, SectorAccess::NoSector, SectorStatus::Read};
    if (source_ != nullptr) decodeOnce(ref);
    std::size_t index = static_cast<std::size_t>(indexOf(ref));
    if (statuses_[index] != SectorStatus::Read) return {nullptr, SectorAccess::Unreadable, statuses_[index]};
    return {&sectors_[index], SectorAccess::Found, SectorStatus::Read};
  }

  // The status of a sector the volume contains, decoding its track if need be.
  SectorStatus statusOf(SectorRef ref) const {
    if (source_ != nullptr) decodeOnce(ref);
    return statuses_[static_cast<std::size_t>(indexOf(ref))];
  }
  // Ready for a new volume: every sector read, no track source.
  void reset(Geometry geometry) {
    geometry_ = geometry;
    statuses_.fill(SectorStatus::Read);
    decoded_.fill(false);
    lenientSectors_ = 0;
    source_ = nullptr;
  }
  void markUnreadable(int index, SectorStatus status) { statuses_[static_cast<std::size_t>(index)] = status; }
  // Tracks come from `source` as they are first needed; null: all are loaded.
  void attachTrackSource(const TrackSource* source) { source_ = source; }
  void detachTrackSource() { source_ = nullptr; }
  // How many of the volume's sectors could not be read, every track decoded.
  int unreadableSectorCount() const {
    decodeAllTracks();
    int unreadable = 0;
    for (int index = 0; index < geometry_.sectorCount(); ++index) {
      unreadable += statuses_[static_cast<std::size_t>(index)] != SectorStatus::Read;
    }
    return unreadable;
  }
  // How many of the volume's sectors were read with odd epilogues, every
  // track decoded.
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

  mutable std::array<Sector, kMaxSectors> sectors_{};  // sectors decoded on demand land here
  mutable std::array<SectorStatus, kMaxSectors> statuses_{};
  mutable std::array<bool, kMaxSectors> decoded_{};
  mutable int lenientSectors_ = 0;
  const TrackSource* source_ = nullptr;
  Geometry geometry_ = kDos33Geometry;
};

}  // namespace brackwater
