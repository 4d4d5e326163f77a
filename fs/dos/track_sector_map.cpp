#include "fs/dos/track_sector_map.h"
#include "fs/dos/locate_sector.h"

#include <algorithm>
#include <bit>
#include <bitset>
#include <cstring>

#include "fs/dos/format.h"

namespace brackwater {
namespace {

// A track/sector list sector: the next list, the file position of its first
// pair, and 122 sector pairs.
constexpr int kPairsPerList = format::kPairsPerList;
constexpr std::size_t kSectorOffsetAt = format::kListSectorOffset;
constexpr std::size_t kFirstPairAt = format::kListFirstPair;
static_assert(sizeof(SectorRef) == 2, "map entries are stored exactly as the list's pairs");

SectorRef nextList(const Sector& list) { return {list[format::kListNextLink], list[format::kListNextLink + 1]}; }

bool hasNonZeroPair(const Sector& list) {
  for (int k = 0; k < kPairsPerList; ++k) {
    std::size_t at = kFirstPairAt + 2 * static_cast<std::size_t>(k);
    if ((list[at] | list[at + 1]) != 0) return true;
  }
  return false;
}

int countNonZeroPairs(const Sector& list) {
  int nonZero = 0;
  for (int k = 0; k < kPairsPerList; ++k) {
    std::size_t at = kFirstPairAt + 2 * static_cast<std::size_t>(k);
    nonZero += (list[at] | list[at + 1]) != 0;
  }
  return nonZero;
}

}  // namespace

void TrackSectorMap::clear() {
  if (writtenEnd_ > writtenBegin_) {
    std::memset(static_cast<void*>(&entries_[static_cast<std::size_t>(writtenBegin_)]), 0,
                sizeof(SectorRef) * static_cast<std::size_t>(writtenEnd_ - writtenBegin_));
  }
  writtenBegin_ = writtenEnd_ = 0;
  count_ = 0;
  isEmpty_ = false;
  listCount_ = 0;
  firstListOffset_ = 0;
  offsetContradicted_ = false;
}

bool TrackSectorMap::storeList(const Sector& list, VolumeEvents& events, bool steps, ListPlacement placement) {
  int sectorOffset = readWord(&list[kSectorOffsetAt]);
  if (placement == ListPlacement::ByChain) {
    // List k of the chain holds positions 122k on. The first list to reach
    // past position 65,535 ends the build below, so a place is always one
    // of the map's positions.
    int place = listCount_ * kPairsPerList;
    if (sectorOffset != place) offsetContradicted_ = true;
    sectorOffset = place;
  }
  if (listCount_++ == 0) firstListOffset_ = sectorOffset;
  // A list for the file's first positions without a single pair marks the
  // file empty; the pairs are counted only for the verbose message.
  if (sectorOffset == 0 && !hasNonZeroPair(list)) isEmpty_ = true;
  if (steps) events.step({VolumeStep::Kind::IndexRead, {}, sectorOffset, countNonZeroPairs(list)});
  int stored = std::min(kPairsPerList, kPositions - sectorOffset);
  if (writtenEnd_ == writtenBegin_) writtenBegin_ = sectorOffset;
  writtenBegin_ = std::min(writtenBegin_, sectorOffset);
  writtenEnd_ = std::max(writtenEnd_, sectorOffset + stored);
  std::memcpy(&entries_[static_cast<std::size_t>(sectorOffset)], &list[kFirstPairAt],
              sizeof(SectorRef) * static_cast<std::size_t>(stored));
  if (stored < kPairsPerList) {
    events.fault({FaultKind::TooManySectors, Severity::Failure, {}, static_cast<std::uint32_t>(kPositions)});
    return false;
  }
  count_ = std::max(count_, sectorOffset + kPairsPerList);
  return true;
}

namespace {

// Whether the entries in [from, to) are all (0, 0), compared with a block
// of zeros a piece at a time.
bool allEmpty(const SectorRef* from, const SectorRef* to) {
  static constexpr SectorRef kEmpty[256]{};
  while (from < to) {
    std::size_t count = std::min<std::size_t>(static_cast<std::size_t>(to - from), std::size(kEmpty));
    if (std::memcmp(from, kEmpty, count * sizeof(SectorRef)) != 0) return false;
    from += count;
  }
  return true;
}

// Where the map ends when its data lies in one run from the first position
// written: the first empty entry from there, once everything after it is
// empty too; -1 for any other map.
int endOfSingleRun(const SectorRef* entries, int writtenBegin, int count) {
  int firstEmpty = writtenBegin;
  if constexpr (std::endian::native == std::endian::little) {
    // Four entries at a time, as the 16-bit lanes of a word: the lowest
    // lane that is zero is the first empty entry.
    constexpr std::uint64_t kLanes = 0x0001000100010001u;
    while (firstEmpty + 4 <= count) {
      std::uint64_t four;
      std::memcpy(&four, entries + firstEmpty, sizeof four);
      std::uint64_t empty = (four - kLanes) & ~four & 0x8000 * kLanes;
      if (empty != 0) {
        firstEmpty += std::countr_zero(empty) / 16;
        break;
      }
      firstEmpty += 4;
    }
  }
  while (firstEmpty < count && !entries[firstEmpty].isNone()) ++firstEmpty;
  if (!allEmpty(entries + firstEmpty, entries + count)) return -1;
  // Before the first position written every entry is empty.
  return firstEmpty == writtenBegin ? 0 : firstEmpty;
}

}  // namespace

void TrackSectorMap::trim(VolumeEvents& events, bool steps) {
  int spanned = endOfSingleRun(entries_.data(), writtenBegin_, count_);
  if (spanned < 0) spanned = trailingEnd();
  if (steps) events.step({VolumeStep::Kind::IndexTrimmed, {}, count_, spanned});
  count_ = spanned;
  // A random-access text file whose records all lie far from its start has
  // a first list with no pairs, which marks the file empty; a map that still
  // holds a sector after the trim is not empty all the same.
  if (count_ > 0) isEmpty_ = false;
}

int TrackSectorMap::trailingEnd() const {
  int spanned = count_;
  // Most files end well inside their last list: step back over runs of
  // 32 empty entries at a time, then four, before looking at single ones.
  while (spanned >= 32) {
    std::uint64_t words[8];
    std::memcpy(words, &entries_[static_cast<std::size_t>(spanned - 32)], sizeof words);
    if ((words[0] | words[1] | words[2] | words[3] | words[4] | words[5] | words[6] | words[7]) != 0) break;
    spanned -= 32;
  }
  while (spanned >= 4) {
    std::uint64_t fourEntries;
    std::memcpy(&fourEntries, &entries_[static_cast<std::size_t>(spanned - 4)], sizeof fourEntries);
    if (fourEntries != 0) {
      if constexpr (std::endian::native == std::endian::little) {
        // Entry spanned - 4 + k is the word's k-th 16-bit lane.
        spanned += (63 - std::countl_zero(fourEntries)) / 16 - 3;
      }
      break;
    }
    spanned -= 4;
  }
  while (spanned > 0 && entries_[static_cast<std::size_t>(spanned - 1)].isNone()) --spanned;
  return spanned;
}

bool buildTrackSectorMap(TrackSectorMap& map, const DiskImage& image, VolumeEvents& events, SectorRef firstList,
                         ListPlacement placement) {
  map.clear();
  // Whether the steps are wanted does not change during the build.
  const bool steps = events.wantsSteps();
  std::bitset<kMaxSectors> visited;
  for (SectorRef at = firstList; !at.isNone();) {
    if (steps) events.step({VolumeStep::Kind::IndexReached, at});
    const Sector* list = locateSector(image, events, at);
    if (list == nullptr) {
      events.fault({FaultKind::ListMissing, Severity::Failure, at});
      return false;
    }
    std::size_t index = static_cast<std::size_t>(image.indexOf(at));
    if (visited.test(index)) {
      events.fault({FaultKind::ListLoops, Severity::Failure, at});
      return false;
    }
    visited.set(index);
    if (!map.storeList(*list, events, steps, placement)) return false;
    at = nextList(*list);
  }
  map.trim(events, steps);
  if (steps) events.step({VolumeStep::Kind::FilePlaces, {}, 0, 0, map.places()});
  return true;
}

}  // namespace brackwater
