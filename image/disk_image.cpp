/*
 * Gives the image its zeroed room and reads 512-byte blocks. reset allocates the sector, status
 * and decoded-mark arrays through calloc, or zeroes the old arrays when the sector count is
 * unchanged; a zero status means Read. readBlock turns a block into a track and two ProDOS
 * positions, maps each to a DOS sector, and fetches both through lookup, so sectors from a track
 * source are decoded on demand.
 */
#include "image/disk_image.h"

#include <cstring>
#include <new>

#include "image/sector_order.h"

namespace brackwater {
namespace {

template <typename T>
T* zeroedRoom(std::size_t count) {
  // A zero count asks for one element, so a null return can only mean the allocation failed.
  void* room = std::calloc(count == 0 ? 1 : count, sizeof(T));
  if (room == nullptr) throw std::bad_alloc();
  return static_cast<T*>(room);
}

}  // namespace

void DiskImage::reset(Geometry geometry) {
  // A negative sector count gets no room at all.
  auto count = static_cast<std::size_t>(geometry.sectorCount() > 0 ? geometry.sectorCount() : 0);
  // A volume of the same shape reuses its room, zeroed again.
  if (sectors_ == nullptr || geometry.sectorCount() != geometry_.sectorCount()) {
    sectors_.reset(zeroedRoom<Sector>(count));
    statuses_.reset(zeroedRoom<SectorStatus>(count));
    decoded_.reset(zeroedRoom<bool>(count));
  } else {
    std::memset(static_cast<void*>(sectors_.get()), 0, count * sizeof(Sector));
    std::memset(static_cast<void*>(statuses_.get()), 0, count * sizeof(SectorStatus));
    std::memset(static_cast<void*>(decoded_.get()), 0, count * sizeof(bool));
  }
  static_assert(static_cast<int>(SectorStatus::Read) == 0, "zeroed statuses say every sector was read");
  geometry_ = geometry;
  lenientSectors_ = 0;
  // Dropping the source stops lookup from decoding into the new room from the old container.
  source_ = nullptr;
}

std::uint32_t DiskImage::blockCount() const {
  if (geometry_.sectorsPerTrack != kLargestSectorsPerTrack) return 0;
  // A 35-track disk gives 35 * 8 = 280 blocks.
  return static_cast<std::uint32_t>(geometry_.tracks) * 8;
}

BlockLookup DiskImage::readBlock(std::uint32_t block, std::uint8_t* into) const {
  if (block >= blockCount()) return {SectorAccess::OffTheDisk, SectorStatus::Read};
  auto track = static_cast<std::uint8_t>(block / 8);
  // Block 20: track 2, positions 8 and 9.
  auto position = static_cast<std::size_t>(block % 8) * 2;
  for (std::size_t half = 0; half < 2; ++half) {
    // ProDOS order's map between its positions and DOS sectors is its own inverse.
    SectorRef ref{track, kProdosPositionOfDosSector[position + half]};
    SectorLookup lookup = this->lookup(ref);
    // A second half that fails leaves the first half already copied into `into`.
    if (lookup.access != SectorAccess::Found) return {lookup.access, lookup.status};
    std::memcpy(into + half * kSectorSize, lookup.sector->data(), kSectorSize);
  }
  return {SectorAccess::Found, SectorStatus::Read};
}

}  // namespace brackwater
